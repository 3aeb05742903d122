/*
 * Shows a modal message box with skinned buttons and an optional "don't ask again" check box, and
 * returns the chosen answer. KwfDoMessageBox prepares the owner window and help context, then
 * DoMessageBox turns the flags into members and starts the dialog. OnInitDialog fills the controls
 * from those members and LayOut sizes everything to the texts. Button i, m_answers[i] and
 * m_nDefault share one index order, which the click and Enter handling depend on. The ways out of
 * the box in this code go through EndWithAnswer, which may store the answer before closing.
 */
#include "KWFMessageBox.h"

#include <cmath>
#include <memory>
#include <string>

#include "KWFApp.h"
#include "KWFGdiPlus.h"
#include "KWFVisualManager.h"
#include "res/KWFResource.h"

namespace {

const int kGap = 6;      // between buttons, and around the button row
const int kMargin = 10;  // dialog edges
const int kIconSize = 32;

UINT IconPicture(UINT flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: return IDP_KWF_MB_HAND;
    case MB_ICONQUESTION: return IDP_KWF_MB_QUESTION;
    case MB_ICONEXCLAMATION: return IDP_KWF_MB_EXCLAMATION;
    case MB_ICONASTERISK: return IDP_KWF_MB_ASTERISK;
    default: return 0;
    }
}

// Width of a button text as the skin button draws it (GDI+, with its padding).
int SkinTextWidth(HWND hWnd, CFont* font, const CString& text)
{
    // Without a GDI+ font the result is 0, so in LayOut the width measured by GDI decides.
    std::unique_ptr<Gdiplus::Font> f(CreateFontFromCFont(font));
    if (!f || text.IsEmpty())
        return 0;
    // Code page 1252 has one byte per character, so the byte length is also the length of the wide
    // string.
    std::wstring wide((size_t)text.GetLength(), L'\0');
    ::MultiByteToWideChar(1252, 0, text, text.GetLength(), wide.data(), (int)wide.size());
    HDC hdc = ::GetDC(hWnd);
    Gdiplus::RectF box;
    {
        // The inner block ends the Graphics object before its device context is released.
        Gdiplus::Graphics g(hdc);
        Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericDefault());
        format.SetHotkeyPrefix(Gdiplus::HotkeyPrefixShow);
        g.MeasureString(wide.c_str(), (INT)wide.size(), f.get(), Gdiplus::PointF(0, 0), &format, &box);
    }
    ::ReleaseDC(hWnd, hdc);
    return (int)ceil(box.Width);
}

bool HasAnswer(const int* answers, int count, int answer)
{
    for (int i = 0; i < count; i++)
        if (answers[i] == answer)
            return true;
    return false;
}

}  // namespace

IMPLEMENT_DYNAMIC(CKwfMessageBox, CKWFResizeableDialog)

BEGIN_MESSAGE_MAP(CKwfMessageBox, CKWFResizeableDialog)
END_MESSAGE_MAP()

CKwfMessageBox::CKwfMessageBox(CWnd* pParent) : CKWFResizeableDialog(IDD_KWF_MESSAGEBOX, pParent, FALSE)
{
    // The box lays itself out; no header band moves its controls.
    m_bBandShift = FALSE;
}

CKwfMessageBox::~CKwfMessageBox()
{
    // The picture is allocated in OnInitDialog, and an icon from ExtractIconEx has to be destroyed
    // by its receiver.
    delete m_pIcon;
    if (m_hSmallIcon)
        ::DestroyIcon(m_hSmallIcon);
}

// Returns a non-zero answer from the table at once, without a dialog. Otherwise the members that
// OnInitDialog and LayOut read must all be set before DoModal, because both run inside it.
int CKwfMessageBox::DoMessageBox(LPCSTR lpszText, UINT nFlags, UINT nMessageId)
{
    if (CKwfMessageBoxTable* table = KwfGetAppMessageBoxTable())
        if (int answer = table->AutoAnswer(nMessageId))
            return answer;

    m_strText = lpszText ? lpszText : "";
    m_nFlags = nFlags;
    m_nMessageId = nMessageId;
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    m_strCaption = vm ? vm->GetMessageBoxCaption() : CString();
    if (m_strCaption.IsEmpty())
        m_strCaption = KwfGetAppTitle();

    // Fills m_answers and returns how many entries count; with none there is nothing to show, and
    // the caller gets IDCANCEL.
    m_nButtons = KwfGetButtonSet(nFlags, m_answers);
    if (m_nButtons == 0)
        return IDCANCEL;
    m_nButtonSet = (int)(nFlags & MB_TYPEMASK);
    m_bYesToAll = HasAnswer(m_answers, m_nButtons, KWF_IDYESTOALL);
    m_bNoToAll = HasAnswer(m_answers, m_nButtons, KWF_IDNOTOALL);
    m_nCheckKind = KwfGetCheckBoxKind(nFlags);
    m_nDefault = KwfGetDefaultButton(nFlags, m_nButtons);
    return (int)DoModal();
}

// The order matters: texts, icon, surplus buttons and the bold font must be settled before LayOut
// measures them, and the resize bindings follow once the controls are in place.
BOOL CKwfMessageBox::OnInitDialog()
{
    // A splash on top would hide the box.
    KwfCloseSplash();
    CKWFResizeableDialog::OnInitDialog();
    const bool english = (m_nFlags & KWF_MB_ENGLISH) != 0;

    // Text and separator without edges; the separator in the look's colours.
    for (int id : {IDC_KWF_MB_TEXT, IDC_KWF_MB_SEPARATOR})
        if (CWnd* p = GetDlgItem(id)) {
            p->ModifyStyle(SS_SUNKEN, 0);
            p->ModifyStyleEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
        }
    m_separator.SubclassDlgItem(IDC_KWF_MB_SEPARATOR, this);
    m_separator.SetBkColor(::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT), true, false);
    SetDlgItemText(IDC_KWF_MB_TEXT, m_strText);

    // Icon picture (drawn with the background) and the program's small icon.
    if (UINT png = IconPicture(m_nFlags)) {
        m_pIcon = new Gdiplus::ResBitmap();
        // A picture that fails to load leaves m_pIcon null, and LayOut then gives the text the
        // icon's room as well.
        if (!m_pIcon->LoadFromResource(png, "PNG") || m_pIcon->GetWidth() == 0) {
            delete m_pIcon;
            m_pIcon = nullptr;
        }
    }
    char exe[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
    if (::ExtractIconExA(exe, 0, nullptr, &m_hSmallIcon, 1) == 0)
        m_hSmallIcon = nullptr;
    if (m_hSmallIcon)
        SetIcon(m_hSmallIcon, FALSE);

    // Buttons in order; the rest go.
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    const UINT skin = vm ? vm->GetPushButtonSkinPngId() : IDP_KWF_PUSHBUTTON;
    for (int i = 0; i < MAX_BUTTONS; i++) {
        CWnd* p = GetDlgItem(IDC_KWF_MB_BUTTON1 + i);
        if (!p)
            continue;
        // The template holds MAX_BUTTONS buttons at most; destroying the surplus ones also takes
        // them out of the tab order.
        if (i >= m_nButtons) {
            p->DestroyWindow();
            continue;
        }
        p->SetWindowText(KwfGetButtonText(m_answers[i], english));
        m_buttons[i].SubclassDlgItem(IDC_KWF_MB_BUTTON1 + i, this);
        m_buttons[i].LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
    }
    const bool hasCancel = HasAnswer(m_answers, m_nButtons, IDCANCEL);
    m_bEscapeAllowed = hasCancel ? TRUE : FALSE;
    // With neither Cancel nor OK among the answers, as in a Yes/No box, closing has no meaning, so
    // the system menu's Close is greyed. OnCancel ignores Escape in the same case.
    if (!hasCancel && !HasAnswer(m_answers, m_nButtons, IDOK))
        if (CMenu* menu = GetSystemMenu(FALSE))
            menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

    // Check box.
    if (m_nCheckKind == 0) {
        // The check box is hidden, not destroyed, so later lookups by its id still find a window.
        GetDlgItem(IDC_KWF_MB_CHECK)->ShowWindow(SW_HIDE);
        m_separator.ShowWindow(SW_HIDE);
    } else {
        CString check;
        if (english)
            check = m_nCheckKind == 2 ? "Don't ask me again" : "Don't tell me again";
        else
            check.LoadString(m_nCheckKind == 2 ? IDS_KWF_MB_ASK_AGAIN : IDS_KWF_MB_TELL_AGAIN);
        SetDlgItemText(IDC_KWF_MB_CHECK, check);
    }

    // The default button: bold and focused.
    LOGFONT lf = {};
    if (CFont* font = GetFont())
        font->GetLogFont(&lf);
    // The bold font is the dialog's font with only the weight changed. It must exist before
    // LayOut, which measures the default button with it.
    lf.lfWeight = FW_BOLD;
    m_boldFont.CreateFontIndirect(&lf);
    for (int i = 0; i < m_nButtons; i++)
        m_buttons[i].SetButtonFont(i == m_nDefault ? &m_boldFont : GetFont());
    m_buttons[m_nDefault].SetFont(&m_boldFont);

    LayOut();
    // Resizing keeps the arrangement: text grows, the rest keeps to the bottom.
    BindControlByFactors(IDC_KWF_MB_TEXT, 0, 0, 1, 1);
    BindControlByFactors(IDC_KWF_MB_SEPARATOR, 0, 1, 1, 0);
    BindControlByFactors(IDC_KWF_MB_CHECK, 0, 1, 1, 0);
    for (int i = 0; i < m_nButtons; i++)
        BindControlByFactors(IDC_KWF_MB_BUTTON1 + i, 0.5, 1, 0, 0);
    // Called after LayOut and the bindings, so the positions captured are the final ones and not
    // those of the template.
    CaptureInitialLayout();

    SetWindowText(m_strCaption);
    // The look's bitmap caption, with the caption text.
    if (vm && vm->HasSkinnedDialogBackground() &&
        SUCCEEDED(EnableBmpCaption(FALSE, FALSE, FALSE, TRUE, 1, nullptr, nullptr, this, TRUE)))
        SetCaptionText(m_strCaption);
    CenterWindow();
    GotoDlgCtrl(&m_buttons[m_nDefault]);
    // The icon bits select the system sound; without an icon they are 0, which is the default
    // sound.
    if (!(m_nFlags & KWF_MB_NOBEEP))
        ::MessageBeep(m_nFlags & MB_ICONMASK);
    return FALSE;  // the focus is set
}

// Measures without drawing, as DT_CALCRECT only adjusts the rectangle. A null font means the
// dialog's font, and a maxWidth of 0 or less means practically no limit (32767), which suits
// single lines.
CSize CKwfMessageBox::TextExtent(const CString& text, CFont* pFont, UINT format, int maxWidth)
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(pFont ? pFont : GetFont());
    CRect rc(0, 0, maxWidth > 0 ? maxWidth : 0x7FFF, 0);
    dc.DrawText(text, &rc, format | DT_CALCRECT);
    dc.SelectObject(old);
    return rc.Size();
}

// Works from the inside out: button widths, wrapped text, check box and caption each may raise
// clientWidth, and only then are the controls placed from top to bottom. The window size comes
// last, as the client size plus the frame.
void CKwfMessageBox::LayOut()
{
    CRect work;
    if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        work.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));

    // Buttons: template size at least, wider for long texts.
    int buttonsWidth = 0, buttonHeight = 0;
    int widths[MAX_BUTTONS] = {};
    for (int i = 0; i < m_nButtons; i++) {
        CRect rc;
        m_buttons[i].GetWindowRect(&rc);
        CString text;
        m_buttons[i].GetWindowText(text);
        CFont* font = i == m_nDefault ? &m_boldFont : GetFont();
        CSize ext = TextExtent(text, font, DT_SINGLELINE);
        // The skin draws the text inside its picture's margins (3 pixels each side).
        int needed = std::max<int>(ext.cx + 10, SkinTextWidth(m_hWnd, font, text) + 6);
        // The larger of the GDI and GDI+ widths wins, since the two measure the same text
        // differently; the template's width is the lower limit.
        widths[i] = std::max<int>(rc.Width(), needed);
        buttonHeight = std::max<int>(buttonHeight, rc.Height());
        buttonsWidth += widths[i] + kGap;
    }
    // The sum includes a gap at both ends: two buttons of 75 give 2 * (75 + 6) + 6 = 168.
    buttonsWidth += kGap;

    // Text wrapped to at most 5/8 of the work area.
    UINT format = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
    if (GetExStyle() & WS_EX_LAYOUTRTL)
        format |= DT_RTLREADING;
    // On a work area 1920 wide the text wraps at 1200.
    const int maxText = work.Width() * 5 / 8;
    CSize text = TextExtent(m_strText, GetFont(), format, maxText);
    // Beside an icon the text starts at 10 + 32 + 10 = 52, otherwise at the margin of 10.
    const int textLeft = m_pIcon ? kMargin + kIconSize + kMargin : kMargin;
    int clientWidth = std::max<int>(textLeft + text.cx + kMargin, buttonsWidth);

    // Check box: its text, the box and a little air.
    CWnd* check = GetDlgItem(IDC_KWF_MB_CHECK);
    int checkHeight = 0;
    if (m_nCheckKind != 0) {
        CString checkText;
        check->GetWindowText(checkText);
        CSize ext = TextExtent(checkText, GetFont(), DT_SINGLELINE);
        checkHeight = std::max<int>(ext.cy + 4, ::GetSystemMetrics(SM_CYMENUCHECK) + 2);
        // The text height stands in for the width of the check square, with 5 pixels added between
        // square and text.
        clientWidth = std::max<int>(clientWidth, kMargin + ext.cx + ext.cy + 5 + kMargin);
    }

    // Caption: its text, the small icon and a caption button must fit the window's width.
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof ncm;
    int captionWidth = 0;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
        CFont captionFont;
        captionFont.CreateFontIndirect(&ncm.lfCaptionFont);
        captionWidth = TextExtent(m_strCaption, &captionFont, DT_SINGLELINE | DT_NOPREFIX).cx +
                       ::GetSystemMetrics(SM_CXSMICON) + ::GetSystemMetrics(SM_CXSIZE) + 10;
    }
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    const int frameWidth = window.Width() - client.Width();
    // The caption spans the whole window, so the frame's share is taken off before comparing with
    // the client width.
    clientWidth = std::max<int>(clientWidth, captionWidth - frameWidth);

    // Vertical: text (beside the icon), separator, check box, buttons.
    int y = kMargin;
    int textHeight = std::max<int>(text.cy, m_pIcon ? kIconSize : 0);
    // Text lower than the icon is centred beside it: 16 high gives (32 - 16) / 2 = 8, so it starts
    // at 18. Taller text starts at the margin.
    int textTop = y + (m_pIcon && text.cy < kIconSize ? (kIconSize - text.cy) / 2 : 0);
    m_rcIcon.SetRect(kMargin, y, kMargin + kIconSize, y + kIconSize);
    // clientWidth is at least textLeft + text.cx + kMargin, so the control is never narrower than
    // the measured text and the wrapping needs no further lines.
    GetDlgItem(IDC_KWF_MB_TEXT)->MoveWindow(textLeft, textTop, clientWidth - textLeft - kMargin, text.cy);
    y += textHeight + kMargin;
    if (m_nCheckKind != 0) {
        m_separator.MoveWindow(kMargin, y, clientWidth - 2 * kMargin, 2);
        y += 2 + kGap;
        check->MoveWindow(kMargin, y, clientWidth - 2 * kMargin, checkHeight);
        y += checkHeight + kGap;
    }
    // The outer gaps are taken off again to centre the row itself. For the 168 above and a client
    // width of 300, x is (300 - 156) / 2 = 72; the second button starts at 153 and ends at 228,
    // leaving 72 on the right.
    int x = (clientWidth - (buttonsWidth - 2 * kGap)) / 2;
    for (int i = 0; i < m_nButtons; i++) {
        m_buttons[i].MoveWindow(x, y, widths[i], buttonHeight);
        x += widths[i] + kGap;
    }
    y += buttonHeight + kMargin;

    // Only the size is set here; OnInitDialog centres the window afterwards.
    SetWindowPos(nullptr, 0, 0, clientWidth + frameWidth, y + window.Height() - client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CKwfMessageBox::OnBackgroundDrawn(Gdiplus::Graphics* g, const RECT& rect)
{
    bool result = CKWFResizeableDialog::OnBackgroundDrawn(g, rect);
    // Drawn after the base class, so the background does not cover the icon. m_rcIcon comes from
    // LayOut.
    if (m_pIcon && g)
        g->DrawImage(m_pIcon, m_rcIcon.left, m_rcIcon.top, kIconSize, kIconSize);
    return result;
}

BOOL CKwfMessageBox::PreTranslateMessage(MSG* pMsg)
{
    // Enter answers with the default button, whichever control has the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // Returning TRUE consumes the key, so a focused button other than the default is not
        // pressed by it.
        EndWithAnswer(m_answers[m_nDefault]);
        return TRUE;
    }
    return CKWFResizeableDialog::PreTranslateMessage(pMsg);
}

BOOL CKwfMessageBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    // Only ids of buttons in use are accepted, which keeps the index within the filled part of
    // m_answers. Other commands go to the base class.
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_KWF_MB_BUTTON1 && id < IDC_KWF_MB_BUTTON1 + (UINT)m_nButtons) {
        EndWithAnswer(m_answers[id - IDC_KWF_MB_BUTTON1]);
        return TRUE;
    }
    return CKWFResizeableDialog::OnCommand(wParam, lParam);
}

// The dialog manager's Enter without a focused button: the default answer, as the key does.
void CKwfMessageBox::OnOK() { EndWithAnswer(m_answers[m_nDefault]); }

void CKwfMessageBox::OnCancel()
{
    // Escape and Close give IDCANCEL where Cancel is offered, and IDOK where OK is the only
    // button.
    if (m_bEscapeAllowed)
        EndWithAnswer(IDCANCEL);
    else if (m_nButtonSet == MB_OK)
        EndWithAnswer(IDOK);
    // otherwise Escape and Close do nothing
}

// Stores the answer only if the box is ticked and the table has a record for this message id.
// Whatever the answer is gets stored, including IDCANCEL from Escape.
void CKwfMessageBox::EndWithAnswer(int nAnswer)
{
    if (m_nCheckKind != 0 && IsDlgButtonChecked(IDC_KWF_MB_CHECK) == BST_CHECKED)
        if (CKwfMessageBoxTable* table = KwfGetAppMessageBoxTable())
            if (KwfMessageBoxRecord* record = table->Find(m_nMessageId))
                record->remembered = nAnswer;
    EndDialog(nAnswer);
}

// Changes state around the box and restores it in the end: modeless windows, the help context and
// the top window. An early return added in between would have to undo the same steps.
int KwfDoMessageBox(LPCSTR lpszPrompt, UINT nFlags, UINT nMessageId)
{
    CWinApp* app = AfxGetApp();
    if (app)
        app->EnableModeless(FALSE);
    HWND hWndTop = nullptr;
    // MFC disables the top-level window here and hands it back in hWndTop; it is enabled again
    // after the box.
    HWND hOwner = CWnd::GetSafeOwner_(nullptr, &hWndTop);
    // The owner itself stays enabled, so that the focus comes back to it afterwards.
    if (hOwner && hOwner != hWndTop)
        ::EnableWindow(hOwner, TRUE);

    // The help context of the prompt while the box is up.
    DWORD* pContext = nullptr;
    if (hOwner)
        pContext = reinterpret_cast<DWORD*>(::SendMessage(hOwner, WM_HELPPROMPTADDR, 0, 0));
    // If the owner supplies no address, the application's own prompt context is used.
    if (!pContext && app)
        pContext = &app->m_dwPromptContext;
    DWORD oldContext = pContext ? *pContext : 0;
    // A message id of 0 leaves the context unchanged; an id of 0x10 sets 0x30010.
    if (pContext && nMessageId != 0)
        *pContext = 0x30000 + nMessageId;

    int answer;
    {
        CKwfMessageBox box(CWnd::FromHandle(hOwner));
        answer = box.DoMessageBox(lpszPrompt, KwfAddDefaultIcon(nFlags), nMessageId);
    }

    if (pContext)
        *pContext = oldContext;
    if (hWndTop)
        ::EnableWindow(hWndTop, TRUE);
    if (app)
        app->EnableModeless(TRUE);
    return answer;
}
