// The "Info über..." task page (see AboutForm.h).
#include "AboutForm.h"

#include <shellapi.h>

#include "KWFWindowUtil.h"
#include "PageStyle.h"
#include "PagesHost.h"
#include "SonvixResource.h"

// Fills the page once in OnInitialUpdate and afterwards refreshes the version text whenever the
// window is shown. The three link buttons get their captions from kAboutLinks, and those captions
// are also the data for clicks: link and logo handlers alike end in OpenText, which reads the
// address back from a button and hands it to the shell. DDX_Control has to attach the control
// members before OnInitialUpdate styles them.
IMPLEMENT_DYNAMIC(CAboutForm, CVixFormView)

BEGIN_MESSAGE_MAP(CAboutForm, CVixFormView)
    ON_WM_SHOWWINDOW()
    ON_BN_CLICKED(IDC_ABOUT_LINK_1, OnLink1)
    ON_BN_CLICKED(IDC_ABOUT_LINK_2, OnLink2)
    ON_BN_CLICKED(IDC_ABOUT_LINK_3, OnLink3)
    ON_STN_CLICKED(IDC_ABOUT_LOGO, OnLogoClicked)
    ON_STN_CLICKED(IDC_ABOUT_SECOND_LOGO, OnSecondLogoClicked)
END_MESSAGE_MAP()

void CAboutForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    // DDX_Control subclasses a control on the first exchange and leaves an attached one alone, so
    // later UpdateData calls are harmless here.
    DDX_Control(pDX, IDC_ABOUT_LOGO, m_logo);
    DDX_Control(pDX, IDC_ABOUT_SECOND_LOGO, m_secondLogo);
    DDX_Control(pDX, IDC_ABOUT_LINK_1, m_links[0]);
    DDX_Control(pDX, IDC_ABOUT_LINK_2, m_links[1]);
    DDX_Control(pDX, IDC_ABOUT_LINK_3, m_links[2]);
    DDX_Control(pDX, IDC_ABOUT_SUPPORT, m_labelSupport);
    DDX_Control(pDX, IDC_ABOUT_PRODUCT, m_labelProduct);
    DDX_Control(pDX, IDC_ABOUT_SUPPORT_MAIL, m_supportMail);
    DDX_Control(pDX, IDC_ABOUT_SUPPORT_WEB, m_supportWeb);
    DDX_Control(pDX, IDC_ABOUT_SUPPORT_HOURS, m_supportHours);
    DDX_Control(pDX, IDC_ABOUT_VERSION_LABEL, m_versionLabel);
}

void CAboutForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    CString header;
    header.LoadString(IDS_TASK_ABOUT);
    SetDlgItemText(IDC_FORM_HEADER, header);

    for (int i = 0; i < 3; ++i) {
        // The caption is what OpenText later opens, so changing this text changes the target of
        // the click.
        m_links[i].SetWindowText(sonvix::kAboutLinks[i]);
        sonvix::LinkLookButton(m_links[i]);
    }
    // Size and transparency are set before the bitmaps are loaded below; magenta is the colour
    // treated as see-through.
    for (CKWFStaticBmp* logo : {&m_logo, &m_secondLogo}) {
        logo->m_bNaturalSize = TRUE;
        logo->m_bTransparent = TRUE;
        logo->m_transparentColor = RGB(255, 0, 255);
    }
    m_logo.LoadBitmap(IDB_ABOUT_LOGO);
    m_secondLogo.LoadBitmap(IDB_ABOUT_SECOND_LOGO);

    // The support block is shown; the credit block goes and what lies below the support
    // lines moves up to 10 pixels under them.
    for (int id : {IDC_ABOUT_SUPPORT, IDC_ABOUT_SUPPORT_MAIL, IDC_ABOUT_SUPPORT_WEB, IDC_ABOUT_SUPPORT_HOURS})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_SHOWNA);
    // The two hidden link buttons keep their captions, which remain readable through
    // GetDlgItemText.
    for (int id : {IDC_ABOUT_CREDIT, IDC_ABOUT_TEXT, IDC_ABOUT_SECOND_LOGO, IDC_ABOUT_LINK_2, IDC_ABOUT_LINK_1})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    CRect hours, product;
    GetDlgItem(IDC_ABOUT_SUPPORT_HOURS)->GetWindowRect(&hours);
    GetDlgItem(IDC_ABOUT_PRODUCT)->GetWindowRect(&product);
    ScreenToClient(&hours);
    ScreenToClient(&product);
    // The distance is negative when the block moves up: with hours.bottom at 200 and product.top
    // at 290 it is 200 + 10 - 290 = -80, which puts the product label at 210. Both rectangles must
    // be in client coordinates first.
    ShiftChildWindows(m_hWnd, hours.bottom + 10 - product.top, hours.bottom, false);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);

    sonvix::StyleSectionLabel(m_labelSupport, 0);
    sonvix::StyleSectionLabel(m_labelProduct, 0);
    // Holds a reference, so the loop changes the member labels themselves; an icon of 0 means that
    // no icon is loaded.
    struct Line {
        CKWFLabel& label;
        UINT icon;
    } lines[] = {{m_supportMail, IDP_ICON_ABOUT_MAIL},
                 {m_supportWeb, IDP_ICON_ABOUT_WEB},
                 {m_supportHours, 0},
                 {m_versionLabel, IDP_ICON_ABOUT_VERSION}};
    for (Line& l : lines) {
        l.label.SetTransparent(true);
        l.label.SetIconSpacing(2);
        if (l.icon)
            l.label.LoadIcon(l.icon);
    }
    BindControlBySpec(IDC_ABOUT_LEGAL, "CX");
}

void CAboutForm::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CVixFormView::OnShowWindow(bShow, nStatus);
    // Read from the host at each showing rather than once at creation, so the page displays the
    // value held at that moment.
    if (bShow)
        SetDlgItemText(IDC_ABOUT_VERSION, sonvix::PulledPagesHost().versionNo);
}

void CAboutForm::OpenText(int buttonId)
{
    CString address;
    GetDlgItemText(buttonId, address);
    if (!address.IsEmpty())
        ::ShellExecuteA(m_hWnd, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}
