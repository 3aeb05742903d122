// Rich text objects: window, in-place editing, drawing through the format-range call, the
// stored RTF, copies through RTF streams (the user's clipboard is left alone).
#include "RichTextObject.h"

#include "../resource.h"
#include "RtfPieces.h"

#include <BCGColorDialog.h>

#include <afxframe.h>

IMPLEMENT_DYNAMIC(CRichTextObject, CRichEditView)

namespace {

// The framework's standard editing commands.
constexpr UINT kEditClear = 57632, kEditCopy = 57634, kEditCut = 57635, kEditPaste = 57637, kEditSelectAll = 57642,
               kEditUndo = 57643;

DWORD CALLBACK AppendOut(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buf), size_t(cb));
    *pcb = cb;
    return 0;
}

DWORD CALLBACK PiecesOut(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb)
{
    reinterpret_cast<RtfPieceWriter*>(cookie)->Add(buf, size_t(cb));
    *pcb = cb;
    return 0;
}

struct Source {
    const std::string* data;
    size_t pos;
};

// Hands the control as much as it asks for, whatever the stored pieces were.
DWORD CALLBACK FeedIn(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb)
{
    auto* s = reinterpret_cast<Source*>(cookie);
    const size_t n = std::min(size_t(cb > 0 ? cb : 0), s->data->size() - s->pos);
    memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    *pcb = LONG(n);
    return 0;
}

} // namespace

CRichTextObject::CRichTextObject() : m_part(this) {}

void CRichTextObject::PostNcDestroy()
{
    // Views free themselves when their window goes.
    CRichEditView::PostNcDestroy();
}

CRichTextObject* CRichTextObject::CreateIn(CLabelPart* part, const CRect& rect)
{
    auto* o = new CRichTextObject;
    if (!o->AttachToPart(part, rect)) {
        delete o;
        return nullptr;
    }
    return o;
}

BOOL CRichTextObject::AttachToPart(CLabelPart* part, const CRect& rect)
{
    m_labelPart = part;
    CWnd* view = part ? part->GetPartView() : nullptr;
    if (!view)
        return FALSE;
    if (m_hWnd)
        return TRUE;
    m_dwDefaultStyle = WS_CHILD | ES_MULTILINE | ES_WANTRETURN | ES_NOHIDESEL;
    if (!Create(nullptr, nullptr, m_dwDefaultStyle, rect, view, kWindowId))
        return FALSE;
    GetRichEditCtrl().SetEventMask(0);
    return TRUE;
}

CRichTextObject* CRichTextObject::FromObject(CLabelObject* o)
{
    auto* part = dynamic_cast<CRichTextPart*>(o);
    return part ? part->Owner() : nullptr;
}

std::string CRichTextObject::GetRtf() const
{
    std::string rtf;
    EDITSTREAM es = {reinterpret_cast<DWORD_PTR>(&rtf), 0, AppendOut};
    GetRichEditCtrl().StreamOut(SF_RTF, es);
    return rtf;
}

void CRichTextObject::SetRtf(const std::string& rtf)
{
    Source s = {&rtf, 0};
    EDITSTREAM es = {reinterpret_cast<DWORD_PTR>(&s), 0, FeedIn};
    GetRichEditCtrl().StreamIn(SF_RTF, es);
}

void CRichTextObject::SetPlainText(LPCSTR text, const CHARFORMAT2A& cf, WORD align)
{
    CRichEditCtrl& ctrl = GetRichEditCtrl();
    ctrl.SetSel(0, -1);
    ctrl.ReplaceSel(text);
    ctrl.SetSel(0, -1);
    CHARFORMAT2A c = cf;
    ctrl.SetSelectionCharFormat(c);
    PARAFORMAT2 pf = {};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = align;
    ctrl.SetParaFormat(pf);
    ctrl.SetSel(0, 0);
}

void CRichTextObject::OnPaint()
{
    Default();
    // The label view must not paint over the edit window.
    if (CWnd* view = GetParent()) {
        CRect r;
        GetWindowRect(&r);
        view->ScreenToClient(&r);
        ::ValidateRect(view->m_hWnd, &r);
    }
}

void CRichTextObject::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (CWnd* view = GetParent()) {
        ClientToScreen(&point);
        view->ScreenToClient(&point);
        view->SendMessage(WM_RBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
    }
}

void CRichTextObject::OnRButtonUp(UINT nFlags, CPoint point)
{
    if (CWnd* view = GetParent()) {
        ClientToScreen(&point);
        view->ScreenToClient(&point);
        view->SendMessage(WM_RBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
    }
}

void CRichTextObject::OnCharColor()
{
    // The selection's colour, or none when it is automatic; automatic means the system
    // window-text colour.
    CHARFORMAT2A& cf = GetCharFormatSelection();
    const COLORREF start = (cf.dwEffects & CFE_AUTOCOLOR) ? COLORREF(-1) : cf.crTextColor;
    CBCGColorDialog dlg(start, 0, CWnd::FromHandle(::GetAncestor(m_hWnd, GA_ROOT)));
    if (dlg.DoModal() != IDOK)
        return;
    CHARFORMAT2A c = {};
    c.cbSize = sizeof c;
    c.dwMask = CFM_COLOR;
    c.crTextColor = dlg.GetColor();
    SetCharFormat(c);
}

void CRichTextObject::OnDeleteKey()
{
    // The program turns the Delete key into its delete-object command; while the text has
    // the focus the key belongs to the text.
    const LPARAM lp = 1 | LPARAM(::MapVirtualKeyA(VK_DELETE, MAPVK_VK_TO_VSC)) << 16 | LPARAM(1) << 24;
    DefWindowProc(WM_KEYDOWN, VK_DELETE, lp);
    DefWindowProc(WM_KEYUP, VK_DELETE, lp | LPARAM(3) << 30);
}

BEGIN_MESSAGE_MAP(CRichTextObject, CRichEditView)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_COMMAND(ID_CHAR_BOLD, OnCharBold)
    ON_COMMAND(ID_CHAR_ITALIC, OnCharItalic)
    ON_COMMAND(ID_CHAR_UNDERLINE, OnCharUnderline)
    ON_COMMAND(ID_CHAR_COLOR, OnCharColor)
    ON_COMMAND(ID_PARA_LEFT, OnParaLeft)
    ON_COMMAND(ID_PARA_CENTER, OnParaCenter)
    ON_COMMAND(ID_PARA_RIGHT, OnParaRight)
    ON_COMMAND(ID_INSERT_BULLET, OnBullet)
    ON_COMMAND_RANGE(ID_PART_FRONT, ID_PART_BACK, OnIgnoredCommand)
    ON_COMMAND_RANGE(57644, 57644, OnIgnoredCommand)  // Redo
    // The editing commands (the program's keys and menu) act on the text being edited.
    ON_COMMAND(kEditUndo, OnEditUndo)
    ON_COMMAND(kEditCut, OnEditCut)
    ON_COMMAND(kEditCopy, OnEditCopy)
    ON_COMMAND(kEditPaste, OnEditPaste)
    ON_COMMAND(kEditClear, OnEditClear)
    ON_COMMAND(kEditSelectAll, OnEditSelectAll)
    ON_COMMAND(ID_OBJECT_DELETE, OnDeleteKey)
END_MESSAGE_MAP()

// ---- the label object ---------------------------------------------------------------------

void CRichTextPart::SetSelected(BOOL b)
{
    CLabelObject::SetSelected(b);
    m_shown = FALSE;
}

void CRichTextPart::SetActive(BOOL b)
{
    CLabelObject::SetActive(b);
    m_shown = FALSE;
    if (m_owner->m_hWnd)
        m_owner->ShowWindow(SW_HIDE);
    // Editing made this the frame's active view; a hidden text hands the commands back to
    // the label view (the editing may end without a click in the view, e.g. a part switch).
    if (!b && m_owner->m_hWnd)
        if (CFrameWnd* frame = m_owner->GetParentFrame())
            if (frame->GetActiveView() == m_owner)
                if (auto* view = dynamic_cast<CView*>(m_owner->GetParent()))
                    frame->SetActiveView(view);
}

void CRichTextPart::SetRect(const CRect& r)
{
    rect = r;
    rect.NormalizeRect();
}

int CRichTextPart::HitTest(CPoint p)
{
    CRect n = rect;
    n.NormalizeRect();
    n.DeflateRect(3, 3);
    return p.x >= n.left && p.x <= n.right && p.y >= n.top && p.y <= n.bottom ? 1 : 0;
}

int CRichTextPart::MouseUp(CPoint p)
{
    CWnd* view = m_owner->GetParent();
    if (!view || !m_owner->m_hWnd)
        return 1;
    // Model point to the edit window's coordinates. Drawing placed the window over the object's
    // rect less 3 units, so the window itself gives the scale; the view's mapping lives in
    // its own drawing and is not known here.
    CRect inner = rect;
    inner.NormalizeRect();
    inner.DeflateRect(3, 3);
    CRect client;
    m_owner->GetClientRect(&client);
    CPoint dp(0, 0);
    if (inner.Width() > 0 && inner.Height() > 0) {
        dp.x = LONG(::MulDiv(p.x - inner.left, client.Width(), inner.Width()));
        dp.y = LONG(::MulDiv(p.y - inner.top, client.Height(), inner.Height()));
    }
    m_owner->ShowWindow(SW_SHOW);
    m_owner->SetFocus();
    if (CFrameWnd* frame = m_owner->GetParentFrame())
        frame->SetActiveView(m_owner);
    m_owner->EnableWindow(TRUE);
    m_owner->SetForegroundWindow();
    const LPARAM at = MAKELPARAM(dp.x + 3, dp.y + 3);
    m_owner->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    m_owner->PostMessage(WM_LBUTTONUP, 0, at);
    m_shown = TRUE;
    LabelRepaint(view);
    return 1;
}

void CRichTextPart::Draw(CDC* pDC)
{
    CRect n = rect;
    n.NormalizeRect();
    if (n.Width() <= 4 || n.Height() <= 4 || !m_owner->m_hWnd)
        return;
    CRichEditCtrl& ctrl = m_owner->GetRichEditCtrl();
    // 1. The edit window over the object, 3 model units inside it.
    CRect inner = n;
    inner.DeflateRect(3, 3);
    pDC->LPtoDP(&inner);
    inner.NormalizeRect();
    if (!printing)
        m_owner->SetWindowPos(nullptr, inner.left, inner.top, inner.Width(), inner.Height(),
                              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    CRect d = n;
    pDC->LPtoDP(&d);
    d.NormalizeRect();
    const int w = std::max<LONG>(1, d.Width()), h = std::max<LONG>(1, d.Height());
    // The image goes to the object's rect moved by (dx, dy) units. Only the part of it the
    // target can show is made (an object far larger than the label would take a bitmap of
    // its whole size): (ox, oy) is that part's corner in the whole image, vw x vh its size.
    const int dx = printing ? 3 : 6, dy = printing ? 0 : 3;
    CRect shown(d.left, d.top, d.left + w, d.top + h);
    CRect box;
    if (pDC->GetClipBox(&box) != ERROR) {
        box.OffsetRect(-dx, -dy);
        pDC->LPtoDP(&box);
        box.NormalizeRect();
        box.InflateRect(2, 2);
        if (!shown.IntersectRect(shown, box))
            return;
    }
    const int ox = shown.left - d.left, oy = shown.top - d.top, vw = shown.Width(), vh = shown.Height();
    // 2. The image.
    // Printing draws through a memory DC of the screen's kind: the rich text lays its lines
    // out at the screen's resolution whatever DC it draws into, so a DC of the printer's
    // resolution got glyphs of printer size on advances of screen size (characters running
    // into each other). The text is laid out as on the screen and scaled up to the band's
    // pixels instead, which keeps layout and glyphs in one measure.
    CDC mem;
    if (!mem.CreateCompatibleDC(printing ? nullptr : pDC)) {
        LabelMessage("DC");
        return;
    }
    HBITMAP bmp = nullptr;
    if (printing) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = vw;
        bi.bmiHeader.biHeight = vh;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 16;
        void* bits = nullptr;
        bmp = ::CreateDIBSection(pDC->m_hDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    } else {
        bmp = ::CreateCompatibleBitmap(pDC->m_hDC, vw, vh);
    }
    if (!bmp) {
        LabelMessage(printing ? "DC" : "Bitmap RichEdit");
        return;
    }
    HGDIOBJ old = ::SelectObject(mem.m_hDC, bmp);
    // 3. White.
    ::PatBlt(mem.m_hDC, 0, 0, vw, vh, WHITENESS);
    // 4. The text, characters 0..1000, into the page of the object's size in twips.
    const int ppiX = pDC->GetDeviceCaps(LOGPIXELSX), ppiY = pDC->GetDeviceCaps(LOGPIXELSY);
    LONG tw, th;
    if (printing) {
        // The page the screen lays the text out in (the object's size in screen pixels, at
        // the screen's resolution), its pixels scaled to the object's in the band: the text
        // as large on paper as on the screen (scaled by the band's pixels per inch, it came
        // out about 1.6 times as large).
        const int screenX = std::max(1, mem.GetDeviceCaps(LOGPIXELSX)), screenY = std::max(1, mem.GetDeviceCaps(LOGPIXELSY));
        const int sw = std::max(1, n.Width() / kScreenUnitsPerPixel), sh = std::max(1, n.Height() / kScreenUnitsPerPixel);
        tw = LONG(MulDiv(sw, 1440, screenX + 1));
        th = LONG(MulDiv(sh, 1440, screenY + 1));
        ::SetMapMode(mem.m_hDC, MM_ANISOTROPIC);
        ::SetWindowExtEx(mem.m_hDC, sw, sh, nullptr);
        ::SetViewportExtEx(mem.m_hDC, w, h, nullptr);
    } else {
        tw = LONG(MulDiv(w, 1440, ppiX + 1));
        th = LONG(MulDiv(h, 1440, ppiY + 1));
    }
    ::SetViewportOrgEx(mem.m_hDC, -ox, -oy, nullptr);
    FORMATRANGE fr = {};
    fr.hdc = fr.hdcTarget = mem.m_hDC;
    fr.rc = fr.rcPage = {0, 0, tw, th};
    fr.chrg = {0, 1000};
    ctrl.FormatRange(&fr, TRUE);
    ctrl.FormatRange(nullptr, FALSE);
    // The transfer below names the bitmap's pixels.
    ::SetViewportOrgEx(mem.m_hDC, 0, 0, nullptr);
    if (printing)
        ::SetMapMode(mem.m_hDC, MM_TEXT);
    // 5. Combined by AND (white stays transparent), never past the object's rect less 3.
    const int saved = pDC->SaveDC();
    CRect clip = n;
    clip.DeflateRect(3, 3);
    pDC->IntersectClipRect(clip);
    // The shown part goes to its place in the whole image's. On screen a block transfer pixel
    // for pixel: the source named in device pixels, so that a target with a scale of its own
    // takes the image at the object's size.
    pDC->SetStretchBltMode(COLORONCOLOR);
    pDC->StretchBlt(n.left + dx + MulDiv(ox, n.Width(), w), n.top + dy + MulDiv(oy, n.Height(), h),
                    MulDiv(vw, n.Width(), w), MulDiv(vh, n.Height(), h), &mem, 0, 0, vw, vh, SRCAND);
    pDC->RestoreDC(saved);
    ::SelectObject(mem.m_hDC, old);
    ::DeleteObject(bmp);
}

CLabelObject* CRichTextPart::Copy() const
{
    CRichTextObject* o = CRichTextObject::CreateIn(m_owner->LabelPart(), rect);
    if (!o)
        return nullptr;
    CopyInto(&o->Part());
    return &o->Part();
}

void CRichTextPart::CopyInto(CLabelObject* target) const
{
    CRichTextObject* to = CRichTextObject::FromObject(target);
    if (!to)
        return;
    to->Part().zIndex = zIndex;
    to->Part().type = type;
    to->Part().rect = rect;
    to->Part().props = props;
    to->Part().generated = generated;
    // The formatted text through an RTF stream: the user's clipboard stays as it is.
    to->SetRtf(m_owner->GetRtf());
    m_owner->GetRichEditCtrl().SetSel(0, 0);
    to->Part().Reload();
}

void CRichTextPart::Serialize(CArchive& ar)
{
    CLabelObject::Serialize(ar);
    if (ar.IsStoring()) {
        RtfPieceWriter writer;
        EDITSTREAM es = {reinterpret_cast<DWORD_PTR>(&writer), 0, PiecesOut};
        m_owner->GetRichEditCtrl().StreamOut(SF_RTF, es);
        for (const std::string& piece : writer.Finish()) {
            ar << LONG(piece.size());
            ar.Write(piece.data(), UINT(piece.size()));
        }
        return;
    }
    std::string rtf;
    const bool ok = ReadRtfPieces(
        [&](void* buf, size_t n) { return ar.Read(buf, UINT(n)) == n; }, rtf);
    if (!ok)
        AfxThrowArchiveException(CArchiveException::badSchema);
    m_owner->SetRtf(rtf);
}
