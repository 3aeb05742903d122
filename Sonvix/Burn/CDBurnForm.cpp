// The "CD/DVD erstellen" task page: set-up, target format, writer and speed, disc name, the
// settings dialog, start and end of the job (the list: CDBurnFormList.cpp).
#include "CDBurnForm.h"

#include <shlobj.h>

#include "BurnResource.h"
#include "BurnSettingsDlg.h"
#include "BurnTask.h"
#include "KWFAppUtil.h"
#include "KWFEditFileOrFolder.h"
#include "KWFResource.h"
#include "KWFTaskProgressDialog.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "OptavoDevices.h"
#include "ProjectTypeTable.h"
#include "SonvixApp.h"
#include "SonvixGlobals.h"
#include "SonvixResource.h"
#include "TasksPaneView.h"

namespace {

// Shows the burn page and turns its list of files into a disc job. A change of writers runs
// OnWritersChanged, which goes on through OnWriterChanged to the speeds and the meter's scale.
// OnStart checks the choices, builds the file tree, moves it into a task and hands that to the
// progress dialog, whose closing message brings the page back to idle. Three flags gate these
// paths: m_bBurning holds off writer refreshes during a job, m_bBusy a nested mode switch, and
// m_bInitialised device changes that come before the controls are set up.
const char kSource[] = "CDBurnForm";
// Compared with the task pane's current task, so a device change is followed only while this page
// is the current one.
constexpr int kBurnTask = 6;
// Every command that answers only while a job runs.
constexpr UINT kIdWhileBurning = 59392;

// DropFilter is a static callback without an object of its own, so it finds the page here. The
// constructor sets it, and the destructor clears it only while it still points to the page being
// destroyed.
CCDBurnForm* g_pCDBurnForm = nullptr;

}  // namespace

// The entries stand without separators, each beginning at its dot. DropFilter depends on this form
// and tests the last entry apart, since no dot follows it.
const char CCDBurnForm::kAudioExtensions[] = ".wav.mp3.wmv.wma.asf";

IMPLEMENT_DYNAMIC(CCDBurnForm, CVixFormView)

BEGIN_MESSAGE_MAP(CCDBurnForm, CVixFormView)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_COMMAND(ID_FILES_ADD, OnAddFiles)
    ON_COMMAND(ID_BURN_ADD_FILES, OnAddFiles)
    ON_COMMAND(ID_FILES_REMOVE, OnRemoveFiles)
    ON_COMMAND(ID_BURN_REMOVE_FILES, OnRemoveFiles)
    ON_COMMAND(ID_FILES_UP, OnMoveUp)
    ON_COMMAND(ID_BURN_MOVE_UP, OnMoveUp)
    ON_COMMAND(ID_FILES_DOWN, OnMoveDown)
    ON_COMMAND(ID_BURN_MOVE_DOWN, OnMoveDown)
    ON_UPDATE_COMMAND_UI(kIdWhileBurning, OnUpdateWhileBurning)
    ON_BN_CLICKED(IDC_BURN_START, OnStart)
    ON_BN_CLICKED(IDC_BURN_MORE, OnMore)
    ON_BN_CLICKED(IDC_BURN_AUDIO, OnAudioMode)
    ON_BN_CLICKED(IDC_BURN_DATA, OnDataMode)
    ON_CBN_SELCHANGE(IDC_BURN_WRITER, OnWriterSelected)
    ON_EN_CHANGE(IDC_BURN_DISCNAME, OnDiscNameChanged)
    ON_COMMAND(ID_BURN_SETTINGS, OnSettings)
    ON_MESSAGE(WM_FILES_DROPPED, OnFilesDropped)
    ON_MESSAGE(WM_BURN_REPAINT_SIZE, OnRepaintSize)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_BURN_LIST, OnListBeginDrag)
    ON_NOTIFY(LVN_KEYDOWN, IDC_BURN_LIST, OnListKeyDown)
    ON_NOTIFY(NM_RCLICK, IDC_BURN_LIST, OnListRightClick)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_REGISTERED_MESSAGE(g_uiRegMsgStopWriting, OnStopWriting)
    ON_MESSAGE(WM_TASK_PROGRESS_CLOSED, OnProgressClosed)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCDBurnForm::CCDBurnForm() : CVixFormView(IDD), m_fileTree(nullptr, nullptr, -1)
{
    g_pCDBurnForm = this;
    // The owner asks for the file an image entry writes (a save dialog, not an open one).
    m_writerDoc.m_bImageIsTarget = true;
    // Taken back in the destructor. Device changes can arrive before the controls exist;
    // OnDeviceChange then finds m_bInitialised false and does nothing.
    if (CKWFDeviceChangeHandler* handler = GetDeviceChangeHandler())
        handler->AddObserver(this);
}

CCDBurnForm::~CCDBurnForm()
{
    delete m_pDropTarget;
    if (CKWFDeviceChangeHandler* handler = GetDeviceChangeHandler())
        handler->RemoveObserver(this);
    if (m_pProgress) {
        m_pProgress->DestroyWindow();
        delete m_pProgress;
    }
    delete m_pDragImage;
    if (g_pCDBurnForm == this)
        g_pCDBurnForm = nullptr;
}

bool CCDBurnForm::DropFilter(void*, LPCSTR path)
{
    if (!g_pCDBurnForm || !g_pCDBurnForm->IsAudioMode())
        return true;
    const char* dot = path ? strrchr(path, '.') : nullptr;
    // A slash after the last dot means the dot belongs to a folder: in C:/a.b/song it is followed
    // by b/song, so the file has no extension and is refused.
    if (!dot || strpbrk(dot, "\\/"))
        return false;
    CString ext = dot;
    // The list is in lower case and Find minds the case, so without this .WAV would be refused.
    ext.MakeLower();
    // One whole entry of the list: ".wav" is taken, ".wa" and ".wav.x" are not.
    return CString(kAudioExtensions).Find(ext + ".") >= 0 || CString(kAudioExtensions).Right(ext.GetLength()) == ext;
}

bool CCDBurnForm::IsAudioMode() const
{
    return GetSafeHwnd() && IsDlgButtonChecked(IDC_BURN_AUDIO) == BST_CHECKED;
}

// The permanent map yields the CKWFPhyDriveCombo object itself, while GetDlgItem alone may give a
// temporary CWnd that the cast would reject. The result is null when no such object is attached.
CKWFPhyDriveCombo* CCDBurnForm::WriterCombo() const
{
    CWnd* control = GetDlgItem(IDC_BURN_WRITER);
    return control ? dynamic_cast<CKWFPhyDriveCombo*>(CWnd::FromHandlePermanent(control->m_hWnd)) : nullptr;
}

bool CCDBurnForm::IsImageEntrySelected() const
{
    CKWFPhyDriveCombo* combo = WriterCombo();
    const int sel = combo ? combo->GetCurSel() : -1;
    return sel >= 0 && combo->GetItemData(sel) == KWF_PHYDRIVE_IMAGE;
}

DWORD CCDBurnForm::SelectedMediumType() const
{
    CKWFPhyDriveCombo* combo = WriterCombo();
    const int sel = combo ? combo->GetCurSel() : -1;
    // No selection and entries with bit 0x80 in their data give 0 here, without a device being
    // asked; the data of the others is unpacked as a device address.
    if (sel < 0 || combo->GetItemData(sel) & 0x80)
        return 0;
    return Optavo::g_Devices.GetMediumType(UnpackDeviceAddress(static_cast<DWORD>(combo->GetItemData(sel))));
}

void CCDBurnForm::SetMediumKindFromDisc()
{
    m_meter.SetMediumKind(sonvix::MediumKindOfType(SelectedMediumType()), TRUE);
}

void CCDBurnForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();

    // 1. Mode, skins, hidden controls, section labels.
    CheckDlgButton(IDC_BURN_EJECT, BST_CHECKED);
    CheckDlgButton(IDC_BURN_DATA, BST_CHECKED);
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    const UINT skin = vm ? vm->GetDialogBackgroundPngId() : IDP_KWF_PUSHBUTTON;
    for (auto [button, id] : {std::pair{&m_start, IDC_BURN_START}, std::pair{&m_more, IDC_BURN_MORE},
                              std::pair{&m_settings, ID_BURN_SETTINGS}}) {
        button->SubclassDlgItem(id, this);
        button->LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
    }
    for (int id : {IDC_BURN_FILESYSTEM, IDC_BURN_FILESYSTEM_LABEL})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    sonvix::StyleSectionLabel(m_targetLabel, this, IDC_BURN_TARGET_LABEL, IDP_ICON_BURN_TARGET);
    sonvix::StyleSectionLabel(m_filesLabel, this, IDC_BURN_FILES_LABEL, IDP_ICON_DATA_FILES);
    sonvix::StyleSectionLabel(m_sizeLabel, this, IDC_BURN_SIZE_LABEL, 0);
    sonvix::StyleSectionLabel(m_writerLabel, this, IDC_BURN_WRITER_LABEL, IDP_ICON_RECORDER);

    // 2. Toolbar in place of its placeholder (at its right and bottom edge), list, images.
    if (CWnd* placeholder = GetDlgItem(IDC_BURN_TOOLBAR)) {
        CRect place;
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
        // The toolbar takes over this ID, so the hidden placeholder has to give it up; otherwise
        // GetDlgItem and the layout below could find the wrong window.
        placeholder->SetDlgCtrlID(0);
        if (m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, IDC_BURN_TOOLBAR)) {
            m_toolbar.SetOwner(this);
            // With this and the owner set above, the buttons' commands go to the page and not to
            // the frame window.
            m_toolbar.SetRouteCommandsViaFrame(FALSE);
            m_toolbar.LoadToolBar(IDR_FILE_LIST_TOOLBAR);
            const CSize size = m_toolbar.CalcFixedLayout(FALSE, TRUE);
            m_toolbar.SetWindowPos(nullptr, place.right - size.cx, place.bottom - size.cy, size.cx, size.cy,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    m_list.SubclassDlgItem(IDC_BURN_LIST, this);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 20);
    // The path takes the rest of the width (a scroll bar's room kept free for long lists).
    m_list.InsertColumn(1, LoadText(IDS_BURN_COLUMN_PATH), LVCFMT_LEFT,
                        client.Width() - 20 - ::GetSystemMetrics(SM_CXVSCROLL));
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    {
        CClientDC dc(this);
        const bool manyColours = dc.GetDeviceCaps(BITSPIXEL) * dc.GetDeviceCaps(PLANES) > 8;
        m_images.Create(16, 16, (manyColours ? ILC_COLOR32 : ILC_COLOR4) | ILC_MASK, 2, 1);
        CBitmap bitmap;
        if (bitmap.LoadBitmap(IDB_BURN_LIST_IMAGES)) {
            m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
            m_images.Add(&bitmap, RGB(255, 0, 255));
        }
        m_list.SetImageList(&m_images, LVSIL_SMALL);
    }
    m_meter.SubclassDlgItem(IDC_BURN_METER, this);
    m_speed.SubclassDlgItem(IDC_BURN_SPEED, this);

    // 3. The writers, the list, the progress (hidden; its texts are still written).
    m_progress.SubclassDlgItem(IDC_BURN_PROGRESS, this);
    UpdateData(FALSE);
    // The limit holds for typing only; text set by the program, as in step 6 or after the settings
    // dialog, is not cut by it.
    if (CWnd* name = GetDlgItem(IDC_BURN_DISCNAME))
        name->SendMessage(EM_LIMITTEXT, 16);
    FillList();
    // Has to be set before the next call, which returns at once while it is false. The list, the
    // meter and the speed box are attached by now, so the refresh can use them.
    m_bInitialised = true;
    OnWritersChanged(1);
    m_progress.SetShowText(TRUE);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    SetDlgItemText(IDC_BURN_STATUS, "");
    for (int id : {IDC_BURN_STATUS, IDC_BURN_PROGRESS})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);

    // 4. Dropping onto the list; the cursor for rows dragged out of it.
    m_pDropTarget = new CKWFFileDropTarget(&m_list, this, WM_FILES_DROPPED);
    m_pDropTarget->m_pfnFilter = &CCDBurnForm::DropFilter;
    m_hRemoveCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_BURN_REMOVE_CURSOR));

    // 5. Layout.
    for (int id : {IDC_BURN_TARGET_LABEL, IDC_BURN_FILES_LABEL})
        BindControlByFactors(id, 0, 0, 1, 0);
    BindControlByFactors(IDC_BURN_LIST, {0, 1}, 0, 0, 1, 1);  // the path column takes the width
    BindControlByFactors(IDC_BURN_TOOLBAR, 1, 0, 0, 0);
    for (int id : {IDC_BURN_SIZE_LABEL, IDC_BURN_DISCNAME_LABEL, IDC_BURN_DISCNAME})
        BindControlByFactors(id, 0, 1, 0, 0);
    for (int id : {IDC_BURN_SIZE, IDC_BURN_SPEED, IDC_BURN_START, IDC_BURN_EJECT, IDC_BURN_MORE, ID_BURN_SETTINGS})
        BindControlByFactors(id, 1, 1, 0, 0);
    for (int id : {IDC_BURN_METER, IDC_BURN_WRITER_LABEL, IDC_BURN_WRITER, IDC_BURN_STATUS, IDC_BURN_PROGRESS})
        BindControlByFactors(id, 0, 1, 1, 0);

    // 6. Disc name and data mode.
    SetDlgItemText(IDC_BURN_DISCNAME, "MyDisc");
    OnDataMode();
}

void CCDBurnForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    DDX_PhyDriveCombo(pDX, IDC_BURN_WRITER, &m_writerDoc, Optavo::kRecorders, false, false, true);
}

void CCDBurnForm::OnDestroy()
{
    // The row drag and the drop target belong to the window, so both end here while it still
    // exists; the destructor only frees the objects.
    EndRowDrag();
    if (m_pDropTarget)
        m_pDropTarget->Revoke();
    CVixFormView::OnDestroy();
}

LRESULT CCDBurnForm::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // FALSE leaves controls without an update handler as they are instead of disabling them.
    UpdateDialogControls(this, FALSE);
    if (m_toolbar.GetSafeHwnd())
        m_toolbar.OnUpdateCmdUI(reinterpret_cast<CFrameWnd*>(this), FALSE);
    return 0;
}

void CCDBurnForm::OnUpdateWhileBurning(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bBurning); }

void CCDBurnForm::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    auto name = [](CView* view) { return view ? view->GetRuntimeClass()->m_lpszClassName : "NONE"; };
    TraceMessage(g_Trace, 2, "CCDBurnForm::OnActivateView(%s,Activate(%p)=%s, Deactivate(%p)=%s)\n",
                 bActivate ? "Activate" : "Deactivate", static_cast<void*>(pActivateView), name(pActivateView),
                 static_cast<void*>(pDeactiveView), name(pDeactiveView));
    // Selects the first row only when the page is entered from another view; an empty list has no
    // row 0 to select.
    if (bActivate && pActivateView == this && pDeactiveView != this && !m_compilation.empty()) {
        m_list.SelectItem(0, TRUE);
        m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    }
}

// ---- writers ------------------------------------------------------------------------------

void CCDBurnForm::OnDeviceChange(WPARAM wParam, LPARAM)
{
    if (wParam != DBT_DEVNODES_CHANGED && wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE)
        return;
    if (m_bInitialised && g_pTasksPaneView && g_pTasksPaneView->GetCurrentTask() == kBurnTask)
        OnWritersChanged(1);
}

void CCDBurnForm::OnWritersChanged(int)
{
    // During a job the writer, its speeds and the Start button must stay as they are, so a device
    // change is not followed.
    if (m_bBurning || !m_bInitialised)
        return;
    if (IsAudioMode())
        m_meter.SetMediumKind(0, TRUE);
    else
        OnDataMode();
    OnWriterChanged(false);
    CKWFPhyDriveCombo* combo = WriterCombo();
    // OnDataMode returns early for an empty combo, so the sizes are recomputed here. Start is
    // turned off, since there is nothing to write to.
    if (!combo || combo->GetCount() == 0) {
        m_start.EnableWindow(FALSE);
        RecomputeSizes();
    } else {
        m_start.EnableWindow(TRUE);
    }
}

void CCDBurnForm::OnWriterSelected() { OnWriterChanged(true); }

// chosen tells a deliberate choice from a refresh: only a choice may open the file dialog, while
// OnWritersChanged passes false and never brings it up.
void CCDBurnForm::OnWriterChanged(bool chosen)
{
    CKWFPhyDriveCombo* combo = WriterCombo();
    if (!combo)
        return;
    // 1. The image entry: the file to write (asked for when the user chose the entry).
    if (IsImageEntrySelected()) {
        if (!chosen)
            return;
        // The image chosen before, else the disc's name in the user's documents.
        CString name = m_imagePath;
        if (name.IsEmpty()) {
            char documents[MAX_PATH] = "";
            CString disc;
            GetDlgItemText(IDC_BURN_DISCNAME, disc);
            // Characters that Windows forbids in file names become underscores: Mix:1? gives
            // Mix_1_.
            for (const char c : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'})
                disc.Replace(c, '_');
            if (disc.IsEmpty())
                disc = "MyDisc";
            if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents)))
                name = CString(documents) + "\\";
            name += disc + ".iso";
        }
        CKWFGetFilenameDlg dialog(FALSE, "iso", name, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                                  "*.iso|*.iso||", this);
        // After Cancel the entry before the last is selected, given two or more: of 3 entries,
        // index 1.
        if (dialog.DoModal() == IDOK) {
            m_imagePath = dialog.GetPathName();
            combo->ShowImage(m_imagePath);  // the entry names the file from now on
        } else if (combo->GetCount() >= 2)
            combo->SetCurSel(combo->GetCount() - 2);
        return;
    }
    // 2. - 4. The writer's speeds.
    const int sel = combo->GetCurSel();
    if (sel < 0)
        return;
    m_writerDoc.m_nSelection = static_cast<DWORD>(combo->GetItemData(sel));
    const OptavoDeviceAddress address = UnpackDeviceAddress(static_cast<DWORD>(combo->GetItemData(sel)));
    DeviceInfo info;
    const HRESULT hr = Optavo::g_Devices.GetDeviceInfo(address, info);
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
        return;
    }
    sonvix::FillWriteSpeeds(m_speed, info, Optavo::g_Devices.GetMediumType(address));
    // 5. The meter's scale.
    if (IsAudioMode())
        m_meter.SetMediumKind(0, TRUE);
    else
        OnDataMode();
}

void CCDBurnForm::OnDiscNameChanged() { sonvix::FilterDiscNameEdit(GetDlgItem(IDC_BURN_DISCNAME)); }

// ---- target format ------------------------------------------------------------------------

void CCDBurnForm::OnAudioMode()
{
    // m_bBusy keeps this method and OnDataMode from running while the folders are being removed;
    // it is cleared again before the sizes are recomputed.
    if (m_bBusy)
        return;
    m_bBusy = true;
    CWaitCursor wait;
    m_filesLabel.LoadIcon(IDP_ICON_AUDIO_FILES);
    m_filesLabel.Invalidate();
    for (int id : {IDC_BURN_DISCNAME_LABEL, IDC_BURN_DISCNAME})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    m_meter.SetMediumKind(0, TRUE);
    // Folders cannot be tracks.
    std::vector<CString> folders;
    // The paths are collected first and removed in a second loop, so the list does not change
    // while it is walked.
    for (const Entry& entry : m_compilation) {
        const DWORD attributes = ::GetFileAttributesA(entry.path);
        // INVALID_FILE_ATTRIBUTES has all bits set and would pass for a folder, so it is excluded
        // first. A path that cannot be read thus stays in the list.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            folders.push_back(entry.path);
    }
    for (const CString& folder : folders)
        RemovePath(folder);
    FillList();
    m_bBusy = false;
    RecomputeSizes();
}

void CCDBurnForm::OnDataMode()
{
    CKWFPhyDriveCombo* combo = WriterCombo();
    if (m_bBusy || !combo || combo->GetCount() == 0)
        return;
    CWaitCursor wait;
    m_filesLabel.LoadIcon(IDP_ICON_DATA_FILES);
    m_filesLabel.Invalidate();
    for (int id : {IDC_BURN_DISCNAME_LABEL, IDC_BURN_DISCNAME})
        GetDlgItem(id)->ShowWindow(SW_SHOW);
    SetMediumKindFromDisc();
    RecomputeSizes();
}

void CCDBurnForm::OnMore()
{
    if (CSonvixApp* app = GetSonvixApp())
        app->SwitchTask(sonvix::kGeneralSettingsTask);
}

// ---- settings dialog ----------------------------------------------------------------------

void CCDBurnForm::OnSettings()
{
    CKWFPhyDriveCombo* combo = WriterCombo();
    CDlgQuorinCDBurnSettings dialog(this);
    dialog.m_pMeter = &m_meter;
    dialog.m_nWriter = combo ? combo->GetCurSel() : -1;
    dialog.m_nSpeed = m_speed.GetCurSel();
    dialog.m_bAudio = IsDlgButtonChecked(IDC_BURN_AUDIO) == BST_CHECKED;
    dialog.m_bData = IsDlgButtonChecked(IDC_BURN_DATA) == BST_CHECKED;
    dialog.m_bEject = IsDlgButtonChecked(IDC_BURN_EJECT) == BST_CHECKED;
    GetDlgItemText(IDC_BURN_DISCNAME, dialog.m_strDiscName);
    if (dialog.DoModal() != IDOK)
        return;
    // The writer comes first, because OnWriterChanged can fill the speed list anew and the speed
    // index below has to be applied to that new list. An index outside the combo is ignored.
    if (combo && dialog.m_nWriter >= 0 && dialog.m_nWriter < combo->GetCount()) {
        combo->SetCurSel(dialog.m_nWriter);
        UpdateData(TRUE);
        OnWriterChanged(true);
    }
    if (dialog.m_nSpeed >= 0 && dialog.m_nSpeed < m_speed.GetCount())
        m_speed.SetCurSel(dialog.m_nSpeed);
    SetDlgItemText(IDC_BURN_DISCNAME, dialog.m_strDiscName);
    OnDiscNameChanged();
    CheckDlgButton(IDC_BURN_EJECT, dialog.m_bEject ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_BURN_AUDIO, dialog.m_bAudio ? BST_CHECKED : BST_UNCHECKED);
    if (dialog.m_bAudio)
        OnAudioMode();
    CheckDlgButton(IDC_BURN_DATA, dialog.m_bData ? BST_CHECKED : BST_UNCHECKED);
    // Passes false, so that the image entry does not ask for its file a second time.
    if (dialog.m_bData)
        OnWriterChanged(false);
    RecomputeSizes();
}

// ---- the job ------------------------------------------------------------------------------

void CCDBurnForm::SetStatus(UINT statusId)
{
    SetDlgItemText(IDC_BURN_STATUS, LoadText(statusId));
}

void CCDBurnForm::EnableJobControls(bool enable)
{
    for (int id : {IDC_BURN_AUDIO, IDC_BURN_DATA, IDC_BURN_EJECT, IDC_BURN_START, IDC_BURN_WRITER, IDC_BURN_SPEED,
                   IDC_BURN_DISCNAME})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

// Brings only the page back to idle. The mark set by SetDiscJobRunning is not touched, so OnStart
// clears it itself when a start fails.
void CCDBurnForm::ResetForm(UINT statusId)
{
    SetStatus(statusId);
    m_bBurning = false;
    EnableJobControls(true);
}

// On false, failedPath tells the two cases apart: empty when the tree could not be created, else
// the item that was refused. OnStart adds that path to its message.
bool CCDBurnForm::BuildFileTree(CString* failedPath)
{
    if (!m_fileTree.Create(1, 0, 0, 1, false))
        return false;
    for (const Entry& entry : m_compilation) {
        const CString& path = entry.path;
        const DWORD attributes = ::GetFileAttributesA(path);
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        CString name = path;
        name.TrimRight("\\/");
        name = name.Mid(name.ReverseFind('\\') + 1);
        // A folder goes in with everything below it. A file that cannot go in stops the job:
        // a disc without it would look complete.
        if (!m_fileTree.AddItem(path, name, 0, folder ? OPTAVO_ITEM_FOLDER_TREE : OPTAVO_ITEM_FILE)) {
            *failedPath = path;
            // The half-filled tree is dropped, so nothing can be written from it and the next
            // start creates a new one.
            m_fileTree.Close();
            return false;
        }
    }
    return true;
}

// First come the checks, which can end the start with no busy state to undo, then the busy state,
// the tree and the task. The tree is built anew from the list at each start, and its handle moves
// into the task.
void CCDBurnForm::OnStart()
{
    // 1. A job of this page is running: Start stops waiting for it.
    if (m_bBurning) {
        ResetForm(IDS_BURN_CANCELLED);
        return;
    }
    CSonvixApp* app = GetSonvixApp();
    const bool image = IsImageEntrySelected();
    // 2. - 3. What must hold before anything starts.
    const bool audio = IsAudioMode();
    // Only a disc job is held to the meter's upper mark, since an image file needs no disc; a size
    // equal to the mark passes.
    if (!image && m_meter.m_nUsedSize > CKwfMediaLevelCtrl::ScaleOf(m_meter.m_nMediumKind).upperMark) {
        AfxMessageBox(IDS_BURN_TOO_MUCH, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_compilation.empty()) {
        AfxMessageBox(IDS_BURN_NO_FILE, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // WriteAudio has the same limit for session at once, but tests it only after the drive has
    // been prepared; here the user learns it before anything runs.
    if (audio && m_compilation.size() > OPTAVO_MAX_TRACKS) {
        AfxMessageBox(IDS_BURN_TOO_MUCH, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (image && m_imagePath.IsEmpty()) {
        // The image entry without a file: ask for it now.
        OnWriterChanged(true);
        // Cancel in the file dialog can select a writer instead; going on then would burn a disc
        // where the user wanted a file.
        if (!IsImageEntrySelected() || m_imagePath.IsEmpty())
            return;
    }
    if (sonvix::RefuseWhileDiscJob())
        return;
    if (app)
        app->GetProfileInt("Settings", "SimulateBurning", 0);  // read, but every job writes for real

    // 4. The page is busy from here on.
    sonvix::SetDiscJobRunning(true);
    m_bBurning = true;
    SetStatus(IDS_BURN_STARTING);
    m_progress.SetWindowText("0 %");
    m_progress.SetPos(0);
    EnableJobControls(false);

    // 5. The file tree; when it cannot be made, nothing runs.
    CString failedPath;
    if (!BuildFileTree(&failedPath)) {
        CString text = LoadText(IDS_BURN_CANCELLED);
        if (!failedPath.IsEmpty())
            text += " (" + failedPath + ")";
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        ResetForm(IDS_BURN_CANCELLED);
        sonvix::SetDiscJobRunning(false);
        return;
    }

    // 6. - 7. The job.
    if (m_pProgress) {
        m_pProgress->DestroyWindow();
        delete m_pProgress;
        m_pProgress = nullptr;
    }
    auto* task = new TaskBurnCreatedTree;
    CString name;
    GetDlgItemText(IDC_BURN_DISCNAME, name);
    task->discName = name;
    // The handle moves, it is not shared: m_fileTree is left without one and can be created again,
    // and the task closes the tree even if it never runs.
    task->m_tree.AttachHandle(m_fileTree.DetachHandle());
    task->simulate = false;
    UINT titleId;
    if (image) {
        task->imageTarget = true;
        task->imagePath = m_imagePath;
        titleId = IDS_BURN_TITLE_ISO;
    } else {
        CKWFPhyDriveCombo* combo = WriterCombo();
        task->targetDevice = UnpackDeviceAddress(static_cast<DWORD>(combo->GetItemData(combo->GetCurSel())));
        task->bufferUnderrunProtection = app ? app->m_bBufferUnderrunProtection : true;
        task->ejectAfter = IsDlgButtonChecked(IDC_BURN_EJECT) == BST_CHECKED;
        const int speed = m_speed.GetCurSel();
        // Without a selected speed the task gets 0, and Run then skips SetSpeeds.
        task->writeSpeed = speed >= 0 ? static_cast<int>(m_speed.GetItemData(speed)) : 0;
        if (audio) {
            task->audioCd = true;
            // Together with the pause this decides the write mode: a pause of 0 and a count other
            // than 1 let WriteAudio use disc at once.
            task->trackCount = static_cast<int>(m_compilation.size());
            task->pregapSeconds = app ? app->m_nTrackPregap : 2;
            titleId = IDS_BURN_TITLE_AUDIO;
        } else {
            titleId = IDS_BURN_TITLE_DATA;
        }
    }
    m_pTask = task;
    // 8. The progress dialog runs it.
    m_pProgress = sonvix::StartDiscJob(this, task, IDS_TASK_BURN, LoadText(titleId));
    // Without a dialog no closing message will come, so the page is reset right here.
    if (!m_pProgress) {
        m_pTask = nullptr;
        ResetForm(IDS_BURN_CANCELLED);
        sonvix::SetDiscJobRunning(false);
    }
}

LRESULT CCDBurnForm::OnProgressClosed(WPARAM, LPARAM)
{
    m_pTask = nullptr;  // the dialog's task
    ResetForm(IDS_BURN_COMPLETE);
    sonvix::EndDiscJob(m_pProgress);
    return 0;
}

// Only the page goes back to idle: this handler does not stop the task, and m_pTask and
// m_pProgress keep their values.
LRESULT CCDBurnForm::OnStopWriting(WPARAM, LPARAM)
{
    ResetForm(IDS_BURN_CANCELLED);
    return 0;
}
