// The "Medium löschen" task page (see BlankDiscForm.h).
#include "BlankDiscForm.h"

#include "BurnResource.h"
#include "BurnTask.h"
#include "KWFResource.h"
#include "KWFTaskProgressDialog.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "OptavoDevices.h"
#include "SonvixApp.h"
#include "SonvixGlobals.h"
#include "SonvixResource.h"

// Drives one erase job from the page's controls. OnStart reads the choices, marks a disc job as
// running, locks the controls and hands a TaskBurnCreatedTree in erase-only mode to a modeless
// progress dialog. The dialog reports back by messages: OnStopErase resets the form, and
// OnProgressClosed also drops the task pointer and ends the job. The running-job flag is shared
// with other disc work through the sonvix functions, so both ejecting and starting ask
// RefuseWhileDiscJob first.
IMPLEMENT_DYNAMIC(CBlankDiscForm, CVixFormView)

BEGIN_MESSAGE_MAP(CBlankDiscForm, CVixFormView)
    ON_BN_CLICKED(IDC_ERASE_EJECT, OnEject)
    ON_BN_CLICKED(IDC_ERASE_START, OnStart)
    ON_REGISTERED_MESSAGE(g_uiRegMsgStopErase, OnStopErase)
    ON_MESSAGE(WM_TASK_PROGRESS_CLOSED, OnProgressClosed)
END_MESSAGE_MAP()

CBlankDiscForm::CBlankDiscForm() : CVixFormView(IDD) {}

// The page holds the progress dialog object, so it has to delete it. The window is destroyed
// first, while the object is still complete and its overridden handlers can run.
CBlankDiscForm::~CBlankDiscForm()
{
    if (m_pProgress) {
        m_pProgress->DestroyWindow();
        delete m_pProgress;
    }
}

void CBlankDiscForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    // Drives that can write; an image file cannot be erased, so the chooser has no image entry.
    DDX_PhyDriveCombo(pDX, IDC_ERASE_DRIVE, &m_doc, Optavo::kRecorders, false, false, false);
    // DDX_Radio counts from the first button of the group: quick erase gives 0 and full erase
    // gives 1, which OnStart relies on.
    DDX_Radio(pDX, IDC_ERASE_QUICK, m_nMethod);
    DDX_Check(pDX, IDC_ERASE_EJECT_AFTER, m_bEjectAfter);
}

void CBlankDiscForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    // Without a visual manager the buttons fall back to the framework's standard push button
    // picture.
    const UINT skin = vm ? vm->GetDialogBackgroundPngId() : IDP_KWF_PUSHBUTTON;
    for (auto [button, id] : {std::pair{&m_eject, IDC_ERASE_EJECT}, std::pair{&m_start, IDC_ERASE_START}}) {
        button->SubclassDlgItem(id, this);
        button->LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
    }
    sonvix::StyleSectionLabel(m_drivesLabel, this, IDC_ERASE_DRIVES_LABEL, IDP_ICON_RECORDER);
    sonvix::StyleSectionLabel(m_methodLabel, this, IDC_ERASE_METHOD_LABEL, IDP_ICON_ERASE_METHOD);
    UpdateData(FALSE);
    // Called by hand to set the initial state of the start button. It needs m_start attached and
    // the chooser already filled by the exchange above.
    OnWritersChanged(1);
    m_progress.SubclassDlgItem(IDC_ERASE_PROGRESS, this);
    m_progress.SetShowText(TRUE);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    SetDlgItemText(IDC_ERASE_STATUS, "");
    for (int id : {IDC_ERASE_STATUS, IDC_ERASE_PROGRESS})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    for (int id : {IDC_ERASE_DRIVES_LABEL, IDC_ERASE_METHOD_LABEL, IDC_ERASE_DRIVE})
        BindControlByFactors(id, 0, 0, 1, 0);
    BindControlByFactors(IDC_ERASE_EJECT, 1, 0, 0, 0);
    for (int id : {IDC_ERASE_STATUS, IDC_ERASE_PROGRESS})
        BindControlByFactors(id, 0, 1, 1, 0);
    BindControlByFactors(IDC_ERASE_START, 1, 1, 0, 0);
}

// The argument is ignored: the chooser's current entry count decides, so one listed drive is
// enough to enable the start button and an empty list disables it.
void CBlankDiscForm::OnWritersChanged(int)
{
    const CWnd* drive = GetDlgItem(IDC_ERASE_DRIVE);
    m_start.EnableWindow(drive && drive->SendMessage(CB_GETCOUNT) > 0);
}

void CBlankDiscForm::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Either view pointer may be null on activation changes, so the name is looked up only for a
    // real view.
    auto name = [](CView* view) { return view ? view->GetRuntimeClass()->m_lpszClassName : "NONE"; };
    TraceMessage(g_Trace, 2, "CBlankDiscForm::OnActivateView(%s,Activate(%p)=%s, Deactivate(%p)=%s)\n",
                 bActivate ? "Activate" : "Deactivate", static_cast<void*>(pActivateView), name(pActivateView),
                 static_cast<void*>(pDeactiveView), name(pDeactiveView));
}

// Leaves *address untouched when it returns false, so callers must not use it then.
bool CBlankDiscForm::SelectedDrive(OptavoDeviceAddress* address) const
{
    const CWnd* drive = GetDlgItem(IDC_ERASE_DRIVE);
    const LRESULT sel = drive ? drive->SendMessage(CB_GETCURSEL) : CB_ERR;
    if (sel == CB_ERR)
        return false;
    const DWORD value = static_cast<DWORD>(drive->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(sel)));
    // Bit 0x80 marks an entry that is not a drive. A failed CB_GETITEMDATA returns CB_ERR, which
    // as a DWORD is 0xFFFFFFFF and has this bit set too, so it is turned down as well.
    if (value & 0x80)
        return false;
    *address = UnpackDeviceAddress(value);
    return true;
}

void CBlankDiscForm::EnableControls(bool enable)
{
    for (int id : {IDC_ERASE_EJECT, IDC_ERASE_START, IDC_ERASE_DRIVE, IDC_ERASE_QUICK, IDC_ERASE_FULL,
                   IDC_ERASE_EJECT_AFTER})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

void CBlankDiscForm::OnEject()
{
    if (sonvix::RefuseWhileDiscJob())
        return;
    UpdateData(TRUE);
    OptavoDeviceAddress address;
    if (!SelectedDrive(&address))
        return;
    // A drive that cannot be opened leaves the holder empty: then there is nothing to eject.
    Optavo::BurnerGrabberRef drive;
    // Both the result and the holder are tested before the drive is used.
    if (Optavo::g_Devices.GetBurnerGrabber(address, drive, nullptr, nullptr) && drive)
        drive->Eject();
}

void CBlankDiscForm::OnStart()
{
    // 1.
    if (!UpdateData(TRUE) || sonvix::RefuseWhileDiscJob())
        return;
    OptavoDeviceAddress address;
    if (!SelectedDrive(&address))
        return;
    // Set only after the last early return, so a refused start cannot leave the flag behind. From
    // here on, a failed start has to clear it again.
    sonvix::SetDiscJobRunning(true);
    CWaitCursor wait;
    // 2.
    EnableControls(false);
    m_progress.SetWindowText("0 %");
    m_progress.SetPos(0);
    CString status;
    status.LoadString(IDS_ERASE_ERASING);
    SetDlgItemText(IDC_ERASE_STATUS, status);
    // 3. - 4.
    if (m_pProgress) {
        // A dialog left from an earlier run is removed before its pointer is reused for the new
        // one.
        m_pProgress->DestroyWindow();
        delete m_pProgress;
        m_pProgress = nullptr;
    }
    // The burn task doubles as the erase task: eraseOnly selects erasing, and eraseWithoutAsking
    // is set because pressing the start button was already the user's decision.
    auto* task = new TaskBurnCreatedTree;
    task->targetDevice = address;
    task->simulate = false;
    CSonvixApp* app = GetSonvixApp();
    // Protection counts as on when there is no application object to ask.
    task->bufferUnderrunProtection = app ? app->m_bBufferUnderrunProtection : true;
    task->ejectAfter = m_bEjectAfter != FALSE;
    task->writeSpeed = -1;
    task->eraseOnly = true;
    task->eraseWithoutAsking = true;
    task->quickErase = m_nMethod == 0;
    m_pTask = task;
    // 5. The title is the chosen method.
    CString title;
    // Takes the caption of the chosen radio button, so the dialog title follows the page's own
    // wording.
    GetDlgItemText(m_nMethod == 0 ? IDC_ERASE_QUICK : IDC_ERASE_FULL, title);
    m_pProgress = sonvix::StartDiscJob(this, task, IDS_TASK_ERASE, title);
    // No dialog means that no job began and no closing message will arrive, so the controls and
    // the flag are released here.
    if (!m_pProgress) {
        m_pTask = nullptr;
        ResetForm();
        sonvix::SetDiscJobRunning(false);
    }
}

void CBlankDiscForm::ResetForm()
{
    CString status;
    status.LoadString(IDS_ERASE_COMPLETE);
    SetDlgItemText(IDC_ERASE_STATUS, status);
    EnableControls(true);
    // Must follow EnableControls(true), which enables the start button regardless of drives; this
    // disables it again if the chooser is empty.
    OnWritersChanged(1);
}

// Resets only the form. The task pointer and the job itself are dealt with in OnProgressClosed.
LRESULT CBlankDiscForm::OnStopErase(WPARAM, LPARAM)
{
    ResetForm();
    return 0;
}

LRESULT CBlankDiscForm::OnProgressClosed(WPARAM, LPARAM)
{
    m_pTask = nullptr;  // the dialog's task
    ResetForm();
    sonvix::EndDiscJob(m_pProgress);
    return 0;
}
