// The "Update" task page (see UpdateForm.h).
#include "UpdateForm.h"

#include "InternetDlg.h"
#include "PageStyle.h"
#include "PagesHost.h"
#include "SonvixResource.h"

// Shows the language and version, opens the internet dialog from its button and edits the setting
// for the check at start. OnInitialUpdate fills in the texts and styles the controls; after that
// OnActivateView carries the setting, reading it from the registry when the page comes up and
// writing it back when the page is left.
IMPLEMENT_DYNAMIC(CUpdateForm, CVixFormView)

BEGIN_MESSAGE_MAP(CUpdateForm, CVixFormView)
    ON_BN_CLICKED(IDC_UPDATE_BUTTON, OnUpdate)
END_MESSAGE_MAP()

void CUpdateForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UPDATE_LABEL_VERSION, m_labelVersion);
    DDX_Control(pDX, IDC_UPDATE_LABEL_SECURITY, m_labelSecurity);
    DDX_Control(pDX, IDC_UPDATE_AT_START, m_checkAtStart);
    DDX_Control(pDX, IDC_UPDATE_BUTTON, m_updateButton);
}

void CUpdateForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    CString language;
    language.LoadString(IDS_LANGUAGE_NAME);
    SetDlgItemText(IDC_UPDATE_LANGUAGE, language);
    SetDlgItemText(IDC_UPDATE_VERSION, sonvix::PulledPagesHost().versionNo);
    sonvix::StyleSectionLabel(m_labelVersion, IDP_ICON_UPDATE_VERSION);
    sonvix::StyleSectionLabel(m_labelSecurity, IDP_ICON_UPDATE_SECURITY);
    sonvix::SkinPageButton(m_updateButton);
    BindControlByFactors(IDC_UPDATE_LABEL_VERSION, 0, 0, 1, 0);
    BindControlByFactors(IDC_UPDATE_LABEL_SECURITY, 0, 0, 1, 0);
    BindControlByFactors(IDC_UPDATE_BUTTON, 1, 1, 0, 0);
}

void CUpdateForm::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // The null test lets a page that is left without a successor go on to the save branch below.
    if (pActivateView && pActivateView == pDeactiveView)
        return;  // the frame came back to the front: no page change
    sonvix::PagesHost& host = sonvix::PulledPagesHost();
    CWinApp* app = AfxGetApp();
    if (bActivate) {
        // The host's present value is the default, so a missing registry entry leaves the setting
        // as it is.
        if (app)
            host.updateCheck = static_cast<int>(app->GetProfileInt("Settings", "UpdateCheck", host.updateCheck));
        sonvix::PushPagesHost();
        CheckDlgButton(IDC_UPDATE_AT_START, host.updateCheck ? BST_CHECKED : BST_UNCHECKED);
    } else {
        // The check box has no click handler: its state is taken over here, on leaving the page,
        // so a click alone does not reach the registry.
        host.updateCheck = IsDlgButtonChecked(IDC_UPDATE_AT_START) == BST_CHECKED ? 1 : 0;
        if (app)
            app->WriteProfileInt("Settings", "UpdateCheck", host.updateCheck);
        sonvix::PushPagesHost();
    }
}

void CUpdateForm::OnUpdate()
{
    CInternetDlg dlg(this);
    dlg.DoModal();
}
