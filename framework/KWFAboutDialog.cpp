/*
 * Shows an About box whose content is chosen by public settings filled in before the dialog opens.
 * The constructor loads default links, the setters replace them, and OnInitDialog turns the result
 * into shown, hidden and moved controls. Sections that are switched off are hidden and CloseGap
 * pulls the rest up, while extra legal text pushes controls down and makes the dialog taller. Both
 * paths adjust the resizable base's pending height growth together with the window, so the two
 * must stay in step. Clicks on logos, links and the update button all end in Open, which hands the
 * target to the shell.
 */
#include "KWFAboutDialog.h"

#include <shellapi.h>

#include <climits>

#include "KWFVisualManager.h"
#include "res/KWFResource.h"

// Both links start with the framework's defaults, so a caller who never calls SetWebLinks still
// gets the publisher and developer sections.
CKwfAboutDialog::CKwfAboutDialog(CWnd* pParent) : CKWFResizeableDialog(IDD_KWF_ABOUT, pParent, TRUE)
{
    m_strPublisherLink.LoadString(IDS_KWF_PUBLISHER_URL);
    m_strDeveloperLink.LoadString(IDS_KWF_DEVELOPER_URL);
}

// Replaces all three links at once. A null pointer is stored as an empty string, which
// OnInitDialog takes as the order to switch that section off, so pass the default again to keep
// it.
void CKwfAboutDialog::SetWebLinks(LPCSTR pszPublisher, LPCSTR pszDeveloper, LPCSTR pszInformation)
{
    m_strPublisherLink = pszPublisher ? pszPublisher : "";
    m_strDeveloperLink = pszDeveloper ? pszDeveloper : "";
    m_strInformationLink = pszInformation ? pszInformation : "";
}

void CKwfAboutDialog::SetLegalNotice(LPCSTR pszNotice, LPCSTR pszDeveloperName)
{
    m_strLegalNotice = pszNotice ? pszNotice : "";
    m_strDeveloperName = pszDeveloperName ? pszDeveloperName : "";
}

// Keeps text and section flag in step. Writing m_strVersion directly leaves m_bVersionSection as
// it was.
void CKwfAboutDialog::SetVersionText(LPCSTR pszVersion)
{
    m_strVersion = pszVersion ? pszVersion : "";
    m_bVersionSection = !m_strVersion.IsEmpty();
}

void CKwfAboutDialog::DoDataExchange(CDataExchange* pDX)
{
    CKWFResizeableDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_KWF_ABOUT_PUBLISHER_LOGO, m_publisherLogo);
    DDX_Control(pDX, IDC_KWF_ABOUT_DEVELOPER_LOGO, m_developerLogo);
    DDX_Control(pDX, IDC_KWF_ABOUT_PUBLISHER_LINK, m_publisherLinkButton);
    DDX_Control(pDX, IDC_KWF_ABOUT_DEVELOPER_LINK, m_developerLinkButton);
    DDX_Control(pDX, IDC_KWF_ABOUT_INFO_LINK, m_informationLinkButton);
    DDX_Control(pDX, IDC_KWF_ABOUT_OK, m_okButton);
    DDX_Control(pDX, IDC_KWF_ABOUT_UPDATE, m_updateButton);
}

// 0xFF000000 marks an unset colour and is passed on as a null pointer. A value made by RGB() has a
// zero top byte, so real black (0x00000000) is still usable.
void CKwfAboutDialog::ApplyLinkColors(CKWFSkinButton& button)
{
    const COLORREF* normal = m_clrLink[0] != 0xFF000000 ? &m_clrLink[0] : nullptr;
    const COLORREF* hot = m_clrLink[1] != 0xFF000000 ? &m_clrLink[1] : nullptr;
    button.SetTextColors(normal, hot, &m_clrLinkSetting);
}

// SW_SHOWNA shows the control without activating it. An id the template does not hold is ignored.
void CKwfAboutDialog::ShowItem(int nId, bool bShow)
{
    if (CWnd* item = GetDlgItem(nId))
        item->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
}

// Works in client coordinates, in two passes: find the section's extent and the next shown
// control, then shift. For a section from 40 to 90 and a next control at 100, the gap is 60: that
// control lands at 40 and the dialog loses 60 pixels. Each call measures current positions, so
// calls for several sections add up correctly.
void CKwfAboutDialog::CloseGap(std::initializer_list<int> ids)
{
    auto rectOf = [this](HWND child) {
        CRect rc;
        ::GetWindowRect(child, &rc);
        ScreenToClient(&rc);
        return rc;
    };
    auto isSection = [&ids](HWND child) {
        const int id = ::GetDlgCtrlID(child);
        for (int s : ids)
            if (s == id)
                return true;
        return false;
    };
    int top = INT_MAX, bottom = INT_MIN;
    for (int id : ids)
        if (CWnd* item = GetDlgItem(id)) {
            CRect rc = rectOf(item->m_hWnd);
            top = std::min(top, (int)rc.top);
            bottom = std::max(bottom, (int)rc.bottom);
        }
    // None of the ids exists in the dialog, so there is nothing to close.
    if (top == INT_MAX)
        return;
    // The section ends where the first shown control below it starts (the dialog itself is
    // not shown yet: the style tells).
    int next = INT_MAX;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (!isSection(child) && (::GetWindowLongPtrA(child, GWL_STYLE) & WS_VISIBLE)) {
            CRect rc = rectOf(child);
            // Controls that start beside the section, above its bottom edge, do not count as the
            // next one.
            if (rc.top >= bottom)
                next = std::min(next, (int)rc.top);
        }
    // With no shown control below the section, the dialog keeps its height.
    if (next == INT_MAX || next <= top)
        return;
    const int gap = next - top;
    // Hidden controls below move as well, so they keep their offset to their neighbours. The
    // section's own controls start above next and stay. SWP_NOZORDER matters here: the loop walks
    // the z-order, and a reordered child could be skipped or met twice.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CRect rc = rectOf(child);
        if (rc.top >= next)
            ::SetWindowPos(child, nullptr, rc.left, rc.top - gap, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The layout's recorded size shrinks first, so the smaller window is allowed.
    m_nPendingHeightGrowth -= gap;
    CRect wnd;
    GetWindowRect(&wnd);
    SetWindowPos(nullptr, 0, 0, wnd.Width(), wnd.Height() - gap, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Settles flags and texts first, then looks, then visibility and positions. The order counts,
// because the later steps measure what the earlier ones have moved.
BOOL CKwfAboutDialog::OnInitDialog()
{
    // Has to come first: MFC attaches the control members through DoDataExchange during the base
    // call, and everything below uses them.
    CKWFResizeableDialog::OnInitDialog();

    // The flags are only cleared here, so a section the caller switched off stays off even if it
    // has a link.
    if (m_strPublisherLink.IsEmpty())
        m_bPublisherSection = FALSE;
    if (m_strDeveloperLink.IsEmpty())
        m_bDeveloperSection = FALSE;
    if (m_strInformationLink.IsEmpty())
        m_bInformationSection = FALSE;
    // Without a title of its own the dialog keeps the template's caption, which the skinned
    // caption below needs as text too.
    if (m_strTitle.IsEmpty())
        GetWindowText(m_strTitle);
    SetWindowText(m_strTitle);

    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if ((vm && vm->HasSkinnedDialogBackground()) || m_bForceBmpCaption) {
        EnableBmpCaption(m_bCaptionMinMax, m_bCaptionMinMax, FALSE, TRUE, m_nCaptionIconMode, nullptr, this, this, TRUE);
        SetCaptionText(m_strTitle);
    }
    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }

    // Runs after the flags are settled, so reloading a default link does not bring its section
    // back.
    if (m_strPublisherLink.IsEmpty())
        m_strPublisherLink.LoadString(IDS_KWF_PUBLISHER_URL);
    if (m_strDeveloperLink.IsEmpty())
        m_strDeveloperLink.LoadString(IDS_KWF_DEVELOPER_URL);
    m_publisherLinkButton.SetWindowText(m_strPublisherLink);
    m_developerLinkButton.SetWindowText(m_strDeveloperLink);
    m_informationLinkButton.SetWindowText(m_strInformationLink);
    ApplyLinkColors(m_publisherLinkButton);
    ApplyLinkColors(m_developerLinkButton);
    ApplyLinkColors(m_informationLinkButton);

    // Three looks, first match wins: link colours, the caller's PNG, then the visual manager's
    // push button skin, or the framework's own picture when there is no manager.
    for (CKWFSkinButton* button : {&m_okButton, &m_updateButton}) {
        if (m_bLinkLookButtons)
            ApplyLinkColors(*button);
        else if (m_nButtonPngId)
            button->LoadImages(0, m_nButtonPngId, CKWFSkinButton::PLACE_NINEGRID);
        else
            button->LoadImages(0, vm ? vm->GetPushButtonSkinPngId() : IDP_KWF_PUSHBUTTON, CKWFSkinButton::PLACE_NINEGRID);
    }

    // Pairs each logo control with its setting: id -1 hides it, 0 loads the fallback bitmap, and
    // any other value is used as the bitmap's resource id.
    struct Logo {
        CKWFStaticBmp& control;
        int id;
        UINT fallback;
        int controlId;
    } logos[] = {{m_publisherLogo, m_nPublisherLogoId, IDB_KWF_LOGO_PUBLISHER, IDC_KWF_ABOUT_PUBLISHER_LOGO},
                 {m_developerLogo, m_nDeveloperLogoId, IDB_KWF_LOGO_DEVELOPER, IDC_KWF_ABOUT_DEVELOPER_LOGO}};
    for (Logo& logo : logos) {
        if (logo.id == -1) {
            ShowItem(logo.controlId, false);
            continue;
        }
        logo.control.m_bNaturalSize = TRUE;
        logo.control.m_bTransparent = TRUE;
        logo.control.m_transparentColor = RGB(255, 0, 255);
        logo.control.LoadBitmap(logo.id ? (UINT)logo.id : logo.fallback);
    }

    if (m_strLegalNotice.IsEmpty())
        ShowItem(IDC_KWF_ABOUT_LEGAL_NOTICE, false);
    else
        SetDlgItemText(IDC_KWF_ABOUT_LEGAL_NOTICE, m_strLegalNotice);

    // Comes after the legal notice was set, so a notice with text is hidden again together with
    // its section.
    if (!m_bPublisherSection) {
        ShowItem(IDC_KWF_ABOUT_PUBLISHER_LOGO, false);
        ShowItem(IDC_KWF_ABOUT_LEGAL_NOTICE, false);
        ShowItem(IDC_KWF_ABOUT_PUBLISHER_LINK, false);
        CloseGap({IDC_KWF_ABOUT_PUBLISHER_LOGO, IDC_KWF_ABOUT_LEGAL_NOTICE, IDC_KWF_ABOUT_PUBLISHER_LINK});
    }
    if (m_bDeveloperSection) {
        // The text of the template's line serves as the format string and receives the name as its
        // single string argument. Without a name only the link and the line vanish; the logo
        // stays, so no gap is closed.
        if (!m_strDeveloperName.IsEmpty()) {
            CString format, line;
            GetDlgItemText(IDC_KWF_ABOUT_DEVELOPER_LINE, format);
            line.Format(format, (LPCSTR)m_strDeveloperName);
            SetDlgItemText(IDC_KWF_ABOUT_DEVELOPER_LINE, line);
        } else {
            ShowItem(IDC_KWF_ABOUT_DEVELOPER_LINK, false);
            ShowItem(IDC_KWF_ABOUT_DEVELOPER_LINE, false);
        }
    } else {
        ShowItem(IDC_KWF_ABOUT_DEVELOPER_LOGO, false);
        ShowItem(IDC_KWF_ABOUT_DEVELOPER_LINK, false);
        ShowItem(IDC_KWF_ABOUT_DEVELOPER_LINE, false);
        CloseGap({IDC_KWF_ABOUT_DEVELOPER_LOGO, IDC_KWF_ABOUT_DEVELOPER_LINK, IDC_KWF_ABOUT_DEVELOPER_LINE});
    }
    if (!m_bInformationSection) {
        ShowItem(IDC_KWF_ABOUT_INFO_LABEL, false);
        ShowItem(IDC_KWF_ABOUT_INFO_LINK, false);
        CloseGap({IDC_KWF_ABOUT_INFO_LABEL, IDC_KWF_ABOUT_INFO_LINK});
    }
    if (m_bVersionSection) {
        SetDlgItemText(IDC_KWF_ABOUT_VERSION, m_strVersion);
    } else {
        ShowItem(IDC_KWF_ABOUT_VERSION_LABEL, false);
        ShowItem(IDC_KWF_ABOUT_VERSION, false);
    }

    // The extra text goes above the template's legal text, parted by a blank line, and the field
    // grows by 60 pixels to make room.
    if (!m_strExtraLegal.IsEmpty()) {
        CString legal;
        GetDlgItemText(IDC_KWF_ABOUT_LEGAL_TEXT, legal);
        SetDlgItemText(IDC_KWF_ABOUT_LEGAL_TEXT, m_strExtraLegal + "\r\n\r\n" + legal);
        CWnd* text = GetDlgItem(IDC_KWF_ABOUT_LEGAL_TEXT);
        CRect rc;
        text->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // Taken before the field grows. With an old bottom of 200, a control at 210 moves to 270;
        // tested against the new bottom of 260 it would be left behind under the field.
        const int oldBottom = rc.bottom;
        text->SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() + 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Everything below the text moves down with it; the dialog grows by as much.
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            CRect c;
            ::GetWindowRect(child, &c);
            ScreenToClient(&c);
            if (child != text->m_hWnd && c.top >= oldBottom)
                ::SetWindowPos(child, nullptr, c.left, c.top + 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // As in CloseGap, the recorded growth changes before the window does.
        m_nPendingHeightGrowth += 60;
        CRect wnd;
        GetWindowRect(&wnd);
        SetWindowPos(nullptr, 0, 0, wnd.Width(), wnd.Height() + 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    if (m_strUpdateCommand.IsEmpty())
        ShowItem(IDC_KWF_ABOUT_UPDATE, false);

    // Binding comes last, when every control stands at its final position for the opening size.
    BindControlByFactors(IDC_KWF_ABOUT_UPDATE, 1, 0, 0, 0);
    BindControlByFactors(IDC_KWF_ABOUT_LEGAL_TEXT, 0, 0, 1, 0);
    BindControlByFactors(IDC_KWF_ABOUT_DEVELOPER_LINE, 0, 0, 1, 0);
    BindControlByFactors(IDC_KWF_ABOUT_INFO_LABEL, 0, 0, 1, 0);
    BindControlByFactors(IDC_KWF_ABOUT_OK, 1, 1, 0, 0);
    return TRUE;
}

// Does nothing for a null or empty target. Empty parameters are passed as null, and the shell's
// result is not looked at.
void CKwfAboutDialog::Open(LPCSTR pszTarget, LPCSTR pszParameters)
{
    if (pszTarget && *pszTarget)
        ::ShellExecuteA(m_hWnd, "open", pszTarget, pszParameters && *pszParameters ? pszParameters : nullptr, nullptr,
                        SW_SHOWNORMAL);
}

void CKwfAboutDialog::OnPublisher() { Open(m_strPublisherLink); }
void CKwfAboutDialog::OnDeveloper() { Open(m_strDeveloperLink); }
void CKwfAboutDialog::OnInformation() { Open(m_strInformationLink); }
void CKwfAboutDialog::OnUpdate() { Open(m_strUpdateCommand, m_strUpdateParameters); }
void CKwfAboutDialog::OnOkButton() { EndDialog(IDOK); }

// Each logo shares the handler of its link. A static control sends STN_CLICKED only if the
// template gives it the SS_NOTIFY style.
BEGIN_MESSAGE_MAP(CKwfAboutDialog, CKWFResizeableDialog)
    ON_STN_CLICKED(IDC_KWF_ABOUT_PUBLISHER_LOGO, OnPublisher)
    ON_BN_CLICKED(IDC_KWF_ABOUT_PUBLISHER_LINK, OnPublisher)
    ON_STN_CLICKED(IDC_KWF_ABOUT_DEVELOPER_LOGO, OnDeveloper)
    ON_BN_CLICKED(IDC_KWF_ABOUT_DEVELOPER_LINK, OnDeveloper)
    ON_BN_CLICKED(IDC_KWF_ABOUT_INFO_LINK, OnInformation)
    ON_BN_CLICKED(IDC_KWF_ABOUT_UPDATE, OnUpdate)
    ON_BN_CLICKED(IDC_KWF_ABOUT_OK, OnOkButton)
END_MESSAGE_MAP()
