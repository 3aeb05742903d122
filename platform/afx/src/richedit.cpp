// Rich edit control, control views, the rich edit view and the font dialog.
#include "afxrich.h"

#include <textserv.h>

#include <string>

// Wraps the system rich edit control, hosts it as a view, and converts between its formats and the
// common font dialog. The control and the view both go through AfxInitRichEdit2 before a window is
// made, since loading the library is what registers the window class. The view's toggle commands
// read the selection's format into a member, decide on the change, and send back a structure whose
// mask limits what the control alters. The font dialog takes a character format in its
// constructor, runs modally, and gives a new format back from GetCharFormat.
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)
IMPLEMENT_DYNAMIC(CCtrlView, CView)
IMPLEMENT_DYNCREATE(CRichEditView, CCtrlView)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

namespace {
// Module handle of the rich edit library, null until a load succeeds. Nothing here frees it, so
// the window class stays registered; FormatRange also looks up an exported interface id through
// it.
HMODULE g_richEdit = nullptr;
}

BOOL AFXAPI AfxInitRichEdit2()
{
    // A failed load leaves the handle null, so the next call tries again; after a success the work
    // is skipped.
    if (!g_richEdit) {
        char path[MAX_PATH];
        // The 20 characters held back leave room for the 13 of the appended file name and its
        // terminator. The call returns 0 on failure and the needed size when the buffer is too
        // short, so both ends are tested below.
        const UINT n = ::GetSystemDirectoryA(path, MAX_PATH - 20);
        if (n == 0 || n >= MAX_PATH - 20)
            return FALSE;
        // A full path makes the loader take the system directory's copy instead of searching other
        // directories for the name.
        lstrcatA(path, "\\riched20.dll");
        g_richEdit = ::LoadLibraryA(path);
    }
    return g_richEdit != nullptr;
}

// ---- CRichEditCtrl ---------------------------------------------------------------------

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Must come before CWnd::Create, which fails on a window class that is not registered yet.
    if (!AfxInitRichEdit2())
        return FALSE;
    return CWnd::Create(RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const
{
    CHARRANGE cr = {};
    GetSel(cr);
    nStartChar = cr.cpMin;
    nEndChar = cr.cpMax;
}

BOOL CRichEditCtrl::SetSel(long nStartChar, long nEndChar)
{
    CHARRANGE cr = {nStartChar, nEndChar};
    return SetSel(cr);
}

CString CRichEditCtrl::GetSelText() const
{
    CHARRANGE cr = {};
    GetSel(cr);
    const long n = cr.cpMax - cr.cpMin;
    if (n <= 0)
        return CString();
    // EM_GETSELTEXT takes no buffer size, so the room must be there beforehand: two bytes for each
    // position, for double-byte characters, plus the terminator. A selection from 10 to 15 gives n
    // = 5 and a buffer of 12 bytes.
    std::string buf(size_t(n) * 2 + 2, '\0');
    const long got = (long)::SendMessageA(m_hWnd, EM_GETSELTEXT, 0, (LPARAM)buf.data());
    // The length comes from the control's count, not from n, because the two differ when
    // double-byte characters are present.
    return CString(buf.data(), int(got > 0 ? got : 0));
}

// dwFlags selects what is counted, characters or bytes. Flags that contradict each other come back
// as E_INVALIDARG, which is negative as a long.
long CRichEditCtrl::GetTextLengthEx(DWORD dwFlags, UINT uCodePage) const
{
    GETTEXTLENGTHEX g = {dwFlags, uCodePage};
    return (long)::SendMessageA(m_hWnd, EM_GETTEXTLENGTHEX, (WPARAM)&g, 0);
}

// The result is the mask of the attributes that are uniform over the selection; a clear bit means
// mixed values, and the matching field must not be relied on.
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2A& cf) const
{
    // The control tells the older, shorter structure from this one by cbSize, so it is set here
    // whatever the caller left in it.
    cf.cbSize = sizeof cf;
    return (DWORD)::SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}

// Alters only the attributes named in cf.dwMask. With an empty selection the format applies to the
// insertion point, that is, to text typed next.
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2A& cf)
{
    cf.cbSize = sizeof cf;
    return (BOOL)::SendMessageA(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2A& cf) const
{
    cf.cbSize = sizeof cf;
    return (DWORD)::SendMessageA(m_hWnd, EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2A& cf)
{
    cf.cbSize = sizeof cf;
    return (BOOL)::SendMessageA(m_hWnd, EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&cf);
}

// SCF_WORD widens the change to the word around the insertion point when nothing is selected.
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT2A& cf)
{
    cf.cbSize = sizeof cf;
    return (BOOL)::SendMessageA(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, (LPARAM)&cf);
}

DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT2& pf) const
{
    pf.cbSize = sizeof pf;
    return (DWORD)::SendMessageA(m_hWnd, EM_GETPARAFORMAT, 0, (LPARAM)&pf);
}

BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT2& pf)
{
    pf.cbSize = sizeof pf;
    return (BOOL)::SendMessageA(m_hWnd, EM_SETPARAFORMAT, 0, (LPARAM)&pf);
}

// Wine's ntdll exports wine_get_version and the Windows one does not. The lookup runs once, and
// the static keeps its answer for later calls.
BOOL CRichEditCtrl::NeedsFormatRangeStandIn()
{
    static const BOOL wine = ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

namespace {

// EM_STREAMOUT callback: the cookie is the std::string being filled, and each block is appended to
// it. Reporting all cb bytes as taken and returning 0 keeps the stream going.
DWORD CALLBACK CollectRtf(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buf), size_t(cb));
    *pcb = cb;
    return 0;
}

// Read position in an RTF string for FeedRtf. The string is borrowed and must outlive the
// EM_STREAMIN call.
struct RtfSource {
    const std::string* data;
    size_t pos;
};

DWORD CALLBACK FeedRtf(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb)
{
    auto* src = reinterpret_cast<RtfSource*>(cookie);
    // Never hands out more than is left. With 10000 bytes and blocks of 4096 the calls give 4096,
    // 4096, 1808 and then 0, and that zero count tells the control that the stream has ended.
    const size_t n = std::min(size_t(cb), src->data->size() - src->pos);
    memcpy(buf, src->data->data() + src->pos, n);
    src->pos += n;
    *pcb = LONG(n);
    return 0;
}

} // namespace

// Forwards to EM_FORMATRANGE except under Wine. There the range is copied as RTF into a hidden
// control, which draws it into the caller's rectangle; the result is cpMax when drawing succeeded
// and cpMin when it did not.
long CRichEditCtrl::FormatRange(FORMATRANGE* pfr, BOOL bDisplay)
{
    if (!NeedsFormatRangeStandIn())
        return (long)::SendMessageA(m_hWnd, EM_FORMATRANGE, bDisplay, (LPARAM)pfr);
    // A null range asks the control to drop its cached layout data; this path keeps none.
    if (!pfr)
        return 0;
    const long length = GetTextLength();
    long cpMin = std::max<long>(0, pfr->chrg.cpMin);
    // A negative or too large end means the end of the text. With 100 characters, {20, -1} becomes
    // 20 to 100, and {150, 300} becomes the empty range 100 to 100.
    long cpMax = pfr->chrg.cpMax < 0 || pfr->chrg.cpMax > length ? length : pfr->chrg.cpMax;
    if (cpMin > cpMax)
        cpMin = cpMax;
    if (!bDisplay)
        return cpMax;

    // The range as RTF (the selection is put back afterwards).
    std::string rtf;
    CHARRANGE kept = {};
    GetSel(kept);
    // Notifications are off while the selection is moved about, so the parent does not see changes
    // the user never made. The mask goes back only after the selection has been restored.
    const DWORD mask = SetEventMask(0);
    EDITSTREAM out = {reinterpret_cast<DWORD_PTR>(&rtf), 0, CollectRtf};
    if (cpMin == 0 && cpMax >= length) {
        StreamOut(SF_RTF, out);  // the whole text, with the formats of its last paragraph
    } else {
        SetSel(cpMin, cpMax);
        StreamOut(SF_RTF | SFF_SELECTION, out);
    }
    SetSel(kept);
    SetEventMask(mask);

    // The drawing rectangle: twips at the DC's pixels per inch.
    const int ppiX = std::max(1, ::GetDeviceCaps(pfr->hdc, LOGPIXELSX));
    const int ppiY = std::max(1, ::GetDeviceCaps(pfr->hdc, LOGPIXELSY));
    // There are 1440 twips to an inch: a right edge of 12240 twips at 600 pixels per inch becomes
    // 5100 pixels.
    RECTL bounds = {MulDiv(pfr->rc.left, ppiX, 1440), MulDiv(pfr->rc.top, ppiY, 1440),
                    MulDiv(pfr->rc.right, ppiX, 1440), MulDiv(pfr->rc.bottom, ppiY, 1440)};
    const int w = std::max<LONG>(1, bounds.right - bounds.left), h = std::max<LONG>(1, bounds.bottom - bounds.top);

    // A hidden scratch control of that size lays the range out and draws it through its
    // text services.
    HWND scratch = ::CreateWindowExA(0, RICHEDIT_CLASSA, nullptr, WS_POPUP | ES_MULTILINE, -32000, -32000, w, h,
                                     nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!scratch)
        return cpMin;
    // Both locals may be passed by address because EM_STREAMIN reads the whole stream before
    // SendMessage returns.
    RtfSource src = {&rtf, 0};
    EDITSTREAM in = {reinterpret_cast<DWORD_PTR>(&src), 0, FeedRtf};
    ::SendMessageA(scratch, EM_STREAMIN, SF_RTF, (LPARAM)&in);
    ::SendMessageA(scratch, EM_SETTARGETDEVICE, 0, 0);
    long result = cpMin;
    IUnknown* ole = nullptr;
    // The interface id is data that the library exports.
    const FARPROC exported = ::GetProcAddress(g_richEdit, "IID_ITextServices");
    const IID* iid = nullptr;
    // For a data export the returned address is that of the IID itself. Copying the pointer's
    // bytes avoids a cast from function to object pointer; if the export is absent, iid stays null
    // and nothing is drawn.
    memcpy(&iid, &exported, sizeof iid);
    if (iid && ::SendMessageA(scratch, EM_GETOLEINTERFACE, 0, (LPARAM)&ole) && ole) {
        ITextServices* services = nullptr;
        if (SUCCEEDED(ole->QueryInterface(*iid, reinterpret_cast<void**>(&services))) && services) {
            if (SUCCEEDED(services->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, pfr->hdc, pfr->hdcTarget, &bounds,
                                           nullptr, nullptr, nullptr, 0, TXTVIEW_INACTIVE)))
                result = cpMax;
            services->Release();
        }
        // The control handed out a counted reference, so it is released, after the services
        // pointer and before the window is destroyed.
        ole->Release();
    }
    ::DestroyWindow(scratch);
    return result;
}

// ---- CCtrlView, CRichEditView ----------------------------------------------------------

CCtrlView::CCtrlView(LPCSTR lpszClass, DWORD dwStyle) : m_strClass(lpszClass), m_dwDefaultStyle(dwStyle) {}

// Puts the wrapped control's class in place of the view's own and adds the default styles to those
// requested, before the base class sees the structure.
BOOL CCtrlView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = m_strClass;
    cs.style |= m_dwDefaultStyle;
    return CView::PreCreateWindow(cs);
}

// CView would paint through OnDraw; Default passes WM_PAINT to the control's window procedure,
// which draws its own content.
void CCtrlView::OnPaint() { Default(); }

BEGIN_MESSAGE_MAP(CCtrlView, CView)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CRichEditView::CRichEditView()
    : CCtrlView(RICHEDIT_CLASSA, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE |
                                     ES_NOHIDESEL | ES_WANTRETURN)
{
    memset(&m_charformat, 0, sizeof m_charformat);
    memset(&m_paraformat, 0, sizeof m_paraformat);
    m_charformat.cbSize = sizeof m_charformat;
    m_paraformat.cbSize = sizeof m_paraformat;
}

BOOL CRichEditView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!AfxInitRichEdit2())
        return FALSE;
    return CCtrlView::PreCreateWindow(cs);
}

int CRichEditView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CCtrlView::OnCreate(lpcs) == -1)
        return -1;
    // Raises the text limit to 134,217,727 characters; the control's default is far smaller.
    GetRichEditCtrl().LimitText(0x7FFFFFF);
    // A rich edit control sends no change notifications until its event mask asks for them.
    GetRichEditCtrl().SetEventMask(ENM_SELCHANGE | ENM_CHANGE);
    return 0;
}

// Returns the member itself, so the next call overwrites what an earlier reference shows; copy it
// to keep it.
CHARFORMAT2A& CRichEditView::GetCharFormatSelection()
{
    memset(&m_charformat, 0, sizeof m_charformat);
    GetRichEditCtrl().GetSelectionCharFormat(m_charformat);
    return m_charformat;
}

// Taken by value, so writing cbSize touches only the copy and m_charformat can be passed in.
void CRichEditView::SetCharFormat(CHARFORMAT2A cf)
{
    GetRichEditCtrl().SetSelectionCharFormat(cf);
}

PARAFORMAT2& CRichEditView::GetParaFormatSelection()
{
    memset(&m_paraformat, 0, sizeof m_paraformat);
    GetRichEditCtrl().GetParaFormat(m_paraformat);
    return m_paraformat;
}

void CRichEditView::SetParaFormat(PARAFORMAT2& pf) { GetRichEditCtrl().SetParaFormat(pf); }

void CRichEditView::OnCharEffect(DWORD dwMask, DWORD dwEffect)
{
    GetCharFormatSelection();
    // A mixed selection has its mask bit clear and so counts as not set. Partly bold text
    // therefore becomes all bold on the first call, and the second call finds it uniform and
    // clears it.
    const bool whollySet = (m_charformat.dwMask & dwMask) && (m_charformat.dwEffects & dwEffect);
    m_charformat.dwEffects = whollySet ? (m_charformat.dwEffects & ~dwEffect) : (m_charformat.dwEffects | dwEffect);
    // Narrowing the mask keeps the other attributes just read, such as face and size, from being
    // applied to a mixed selection.
    m_charformat.dwMask = dwMask;
    SetCharFormat(m_charformat);
}

void CRichEditView::OnParaAlign(WORD wAlign)
{
    PARAFORMAT2 pf = {};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = wAlign;
    SetParaFormat(pf);
}

void CRichEditView::OnBullet()
{
    GetParaFormatSelection();
    PARAFORMAT2 pf = {};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_NUMBERING | PFM_STARTINDENT | PFM_OFFSET;
    // Only paragraphs that are all bulleted lose their bullets; a mixed selection gets them
    // throughout. Both branches write the start indent, so an earlier indent is reset either way.
    if ((m_paraformat.dwMask & PFM_NUMBERING) && m_paraformat.wNumbering == PFN_BULLET) {
        pf.wNumbering = 0;
        pf.dxOffset = 0;
        pf.dxStartIndent = 0;
    } else {
        pf.wNumbering = PFN_BULLET;
        pf.dxOffset = m_nBulletIndent;
        pf.dxStartIndent = 0;
    }
    SetParaFormat(pf);
}

void CRichEditView::OnFormatFont()
{
    CFontDialog dlg(GetCharFormatSelection(), CF_BOTH | CF_NOOEMFONTS, nullptr, this);
    if (dlg.DoModal() != IDOK)
        return;
    CHARFORMAT2A cf;
    // cf needs no initial value, as GetCharFormat clears it first. Its mask covers face, size and
    // styles, so attributes that were mixed become uniform.
    dlg.GetCharFormat(cf);
    SetCharFormat(cf);
}

BEGIN_MESSAGE_MAP(CRichEditView, CCtrlView)
    ON_WM_CREATE()
END_MESSAGE_MAP()

// ---- CFontDialog -----------------------------------------------------------------------------

CFontDialog::CFontDialog(const CHARFORMAT2A& charformat, DWORD dwFlags, HDC hDCPrinter, CWnd* pParentWnd)
    : m_pParent(pParentWnd)
{
    memset(&m_cf, 0, sizeof m_cf);
    memset(&m_lf, 0, sizeof m_lf);
    m_cf.lStructSize = sizeof m_cf;
    // The structure points into this same object, so a bytewise copy of the dialog would still
    // refer to the first one's m_lf.
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags | CF_INITTOLOGFONTSTRUCT;
    m_cf.hDC = hDCPrinter;
    if (charformat.dwMask & CFM_FACE) {
        lstrcpynA(m_lf.lfFaceName, charformat.szFaceName, LF_FACESIZE);
        m_lf.lfPitchAndFamily = charformat.bPitchAndFamily;
    }
    if (charformat.dwMask & CFM_CHARSET)
        m_lf.lfCharSet = charformat.bCharSet;
    if (charformat.dwMask & CFM_SIZE) {
        HDC dc = ::GetDC(nullptr);
        // Negative heights mean character height without internal leading. Ten points is 200
        // twips, which at 96 pixels per inch gives -13.
        m_lf.lfHeight = -MulDiv(charformat.yHeight, ::GetDeviceCaps(dc, LOGPIXELSY), 1440);
        ::ReleaseDC(nullptr, dc);
    }
    if ((charformat.dwMask & CFM_BOLD) && (charformat.dwEffects & CFE_BOLD))
        m_lf.lfWeight = FW_BOLD;
    else
        m_lf.lfWeight = FW_NORMAL;
    m_lf.lfItalic = (charformat.dwMask & CFM_ITALIC) && (charformat.dwEffects & CFE_ITALIC);
    m_lf.lfUnderline = (charformat.dwMask & CFM_UNDERLINE) && (charformat.dwEffects & CFE_UNDERLINE);
    m_lf.lfStrikeOut = (charformat.dwMask & CFM_STRIKEOUT) && (charformat.dwEffects & CFE_STRIKEOUT);
    // A colour is passed on only when it is uniform. CF_EFFECTS also makes GetCharFormat report a
    // colour afterwards.
    if (charformat.dwMask & CFM_COLOR) {
        m_cf.rgbColors = charformat.crTextColor;
        m_cf.Flags |= CF_EFFECTS;
    }
}

CFontDialog::CFontDialog(LPLOGFONTA lplfInitial, DWORD dwFlags, HDC hDCPrinter, CWnd* pParentWnd)
    : m_pParent(pParentWnd)
{
    memset(&m_cf, 0, sizeof m_cf);
    memset(&m_lf, 0, sizeof m_lf);
    m_cf.lStructSize = sizeof m_cf;
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    m_cf.hDC = hDCPrinter;
    if (lplfInitial) {
        m_lf = *lplfInitial;
        // Set only when a font was supplied; otherwise the dialog would start from the zeroed
        // m_lf.
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    m_cf.hwndOwner = m_pParent ? m_pParent->GetSafeHwnd() : nullptr;
    // The owner must be the top-level window, so that the modal dialog disables the whole frame
    // and not just a child view.
    if (m_cf.hwndOwner)
        m_cf.hwndOwner = ::GetAncestor(m_cf.hwndOwner, GA_ROOT);
    // ChooseFont returns zero for a cancel and for an error alike, so both arrive as IDCANCEL.
    return ::ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}

void CFontDialog::GetCharFormat(CHARFORMAT2A& cf) const
{
    // Cleared effect bits matter here: the mask names the styles, so a zero bit switches that
    // style off. Call this after DoModal returned IDOK, since iPointSize is filled in by
    // ChooseFont.
    memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    cf.yHeight = 2 * m_cf.iPointSize;  // tenths of a point to twips
    lstrcpynA(cf.szFaceName, m_lf.lfFaceName, LF_FACESIZE);
    cf.bCharSet = m_lf.lfCharSet;
    cf.bPitchAndFamily = m_lf.lfPitchAndFamily;
    // Weights from 700 up count as bold; a semibold 600 comes back as not bold.
    if (m_lf.lfWeight >= FW_BOLD)
        cf.dwEffects |= CFE_BOLD;
    if (m_lf.lfItalic)
        cf.dwEffects |= CFE_ITALIC;
    if (m_lf.lfUnderline)
        cf.dwEffects |= CFE_UNDERLINE;
    if (m_lf.lfStrikeOut)
        cf.dwEffects |= CFE_STRIKEOUT;
    if (m_cf.Flags & CF_EFFECTS) {
        cf.dwMask |= CFM_COLOR;
        cf.crTextColor = m_cf.rgbColors;
    }
}
