// The "CD Kopieren" task page (see CDCopyForm.h).
#include "CDCopyForm.h"

#include <algorithm>

#include "CopyResource.h"
#include "DiscJob.h"
#include "KWFAppUtil.h"
#include "KWFResource.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "SonvixResource.h"

namespace {

const char kSection[] = "CDCopy";
const char kImageKey[] = "Image";
// Doubles as a marker: OnStart deletes an image at this path after a copy from a drive, while an
// image under another name stays.
const char kDefaultImage[] = "c:\\temp.xmd";
constexpr UINT kImageFlags = 0x241;
// How long the target may take to become ready after the engine erased its disc.
constexpr DWORD kEraseWaitMs = 120000;

// One row of the table below: the byte of the engine's device, counted from its start, the bit
// within that byte, and the index of the program's flag that decides it.
struct CapabilityBit {
    size_t offset;
    BYTE bit;
    int flag;
};
// One flag may drive several bits: flag 10 appears three times, once for the write capabilities
// and twice for the media the drive writes. Flags 5 to 7 and 13 to 15 have no row, so they change
// nothing in the engine.
const CapabilityBit kCapabilityBits[] = {
    {kCopyDeviceReadCaps, 0, 0},  {kCopyDeviceReadCaps, 1, 1},  {kCopyDeviceReadCaps, 3, 2},
    {kCopyDeviceReadCaps, 4, 3},  {kCopyDeviceReadCaps, 5, 4},  {kCopyDeviceWriteCaps, 0, 8},
    {kCopyDeviceWriteCaps, 1, 9}, {kCopyDeviceWriteCaps, 4, 10}, {kCopyDeviceWriteCaps, 5, 11},
    {kCopyDeviceMediaRead, 0, 0}, {kCopyDeviceMediaRead, 1, 1}, {kCopyDeviceMediaRead, 2, 8},
    {kCopyDeviceMediaRead, 3, 9}, {kCopyDeviceMediaWrite, 0, 2}, {kCopyDeviceMediaWrite, 1, 3},
    {kCopyDeviceMediaWrite, 2, 3}, {kCopyDeviceMediaWrite, 3, 4}, {kCopyDeviceMediaWrite, 4, 10},
    {kCopyDeviceMediaWrite, 5, 10}, {kCopyDeviceMediaWrite, 6, 12}, {kCopyDeviceMediaWrite, 7, 11},
};

bool SameAddress(const OptavoDeviceAddress& a, const OptavoDeviceAddress& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

bool ValidAddress(const OptavoDeviceAddress& a)
{
    // Only an address with all four parts at 0xFF means "no device"; a single 0xFF among other
    // values still counts as an address.
    return !(a.port == 0xFF && a.path == 0xFF && a.target == 0xFF && a.lun == 0xFF);
}

OptavoDeviceAddress DeviceAddress(const CopyEngineDevice* device)
{
    // Copies the address out of the engine's structure by its byte offset. The device must not be
    // null; callers test that first.
    OptavoDeviceAddress a;
    memcpy(&a, reinterpret_cast<const BYTE*>(device) + kCopyDeviceAddressOffset, sizeof a);
    return a;
}

template <class Fn>
Fn As(FARPROC p)
{
    // Nothing checks that the type named by the caller fits the export: a wrong one compiles and
    // fails only when called.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

}  // namespace

// Carries the program's own findings about a drive into the engine's device. Any non-zero flag
// sets its bits and zero clears them, while bits without a table row keep the engine's value. With
// flags[10] = 1, the write capabilities gain 0x10 and the media-write byte gains 0x10 and 0x20.
void CopyDeviceCapabilities(const BYTE flags[16], BYTE* device)
{
    for (const CapabilityBit& c : kCapabilityBits) {
        const BYTE mask = static_cast<BYTE>(1u << c.bit);
        device[c.offset] = flags[c.flag] ? (device[c.offset] | mask) : (device[c.offset] & ~mask);
    }
}

IMPLEMENT_DYNAMIC(CCDCopyForm, CVixFormView)

BEGIN_MESSAGE_MAP(CCDCopyForm, CVixFormView)
    ON_BN_CLICKED(IDC_COPY_VIA_IMAGE, OnViaImage)
    ON_EN_CHANGE(IDC_COPY_IMAGE, OnImageChanged)
    ON_CBN_SELCHANGE(IDC_COPY_SOURCE, OnDriveChanged)
    ON_CBN_SELCHANGE(IDC_COPY_TARGET, OnDriveChanged)
    ON_BN_CLICKED(IDC_COPY_UPDATE, OnUpdateDiscName)
    ON_BN_CLICKED(IDC_COPY_START, OnStart)
END_MESSAGE_MAP()

CCDCopyForm::CCDCopyForm()
    : CVixFormView(IDD), m_source(IDD, IDC_COPY_SOURCE), m_target(IDD, IDC_COPY_TARGET), m_imageEdit(FALSE, kImageFlags)
{
    // Without an application object there is no profile to read, so the default path is taken
    // directly.
    m_strImage = AfxGetApp() ? AfxGetApp()->GetProfileString(kSection, kImageKey, kDefaultImage) : CString(kDefaultImage);
}

CCDCopyForm::~CCDCopyForm()
{
    // OnStart normally leaves the engine loaded when it returns, so the last one is released here.
    UnloadEngine();
}

// Besides moving values, this keeps the controls consistent, and it does so in both directions:
// each UpdateData call, saving or loading, applies the rules after the DDX lines. They come last
// because they need the drives and the tick already exchanged.
void CCDCopyForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COPY_SOURCE, m_source);
    DDX_Control(pDX, IDC_COPY_TARGET, m_target);
    DDX_Check(pDX, IDC_COPY_VIA_IMAGE, m_bViaImage);
    DDX_FileOrFolder(pDX, IDC_COPY_IMAGE, m_strImage, kImageFlags, m_imageEdit);
    // The same drive as source and target copies through the image only.
    const OptavoDeviceAddress src = m_source.GetSelectedDevice(), dst = m_target.GetSelectedDevice();
    const bool same = ValidAddress(src) && ValidAddress(dst) && SameAddress(src, dst);
    if (same) {
        // DDX_Check has already run, so the button must be ticked by hand to match the member. The
        // tick stays when different drives are chosen later; the user can then remove it.
        m_bViaImage = TRUE;
        CheckDlgButton(IDC_COPY_VIA_IMAGE, BST_CHECKED);
    }
    if (CWnd* via = GetDlgItem(IDC_COPY_VIA_IMAGE))
        via->EnableWindow(!same);
    m_imageEdit.EnableWindow(m_bViaImage);
    SetDlgItemText(IDC_COPY_DISC_NAME, m_strDiscName);
}

void CCDCopyForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    sonvix::StyleSectionLabel(m_targetHeader, this, IDC_COPY_TARGET_HEADER, IDP_COPY_ICON_TARGET);
    sonvix::StyleSectionLabel(m_header, this, IDC_COPY_HEADER, IDP_COPY_ICON_SOURCE);
    const int plain[] = {IDC_COPY_SOURCE_LABEL, IDC_COPY_PLAYER_LABEL, IDC_COPY_RECORDER_LABEL, IDC_COPY_NAME_LABEL,
                         IDC_COPY_IMAGE_LABEL};
    // The bound must equal the number of ids in `plain`, and m_labels needs a slot for each.
    for (int i = 0; i < 5; ++i)
        if (m_labels[i].SubclassDlgItem(plain[i], this))
            m_labels[i].SetTransparent(true, false);
    // The exchange attaches the two drive lists to their controls, so it runs before they are
    // filled.
    UpdateData(FALSE);
    m_source.FillDrives(Optavo::kAllDevices);
    m_target.FillDrives(Optavo::kRecorders);
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    m_start.SubclassDlgItem(IDC_COPY_START, this);
    m_start.LoadImages(0, vm ? vm->GetDialogBackgroundPngId() : IDP_KWF_PUSHBUTTON, CKWFSkinButton::PLACE_NINEGRID);
    BindControlByFactors(IDC_COPY_START, 1, 1, 0, 0);
    for (int id : {IDC_COPY_SOURCE, IDC_COPY_TARGET, IDC_COPY_IMAGE})
        BindControlByFactors(id, 0, 0, 1, 0);
    for (int id : {IDC_COPY_UPDATE, IDC_COPY_SPEED})
        BindControlByFactors(id, 1, 0, 0, 0);
    // Reads the source list's selection, so it has to follow the filling of the lists.
    UpdateDiscName();
}

void CCDCopyForm::UpdateDiscName()
{
    // Emptied first, so that a missing drive, an absent disc or an unreadable label shows as a
    // blank name and not as the previous disc's.
    m_strDiscName.Empty();
    const OptavoDeviceAddress src = m_source.GetSafeHwnd() ? m_source.GetSelectedDevice() : OptavoDeviceAddress{0xFF, 0xFF, 0xFF, 0xFF};
    if (ValidAddress(src)) {
        const CString root = Optavo::g_Devices.GetDriveOfDevice(src) + ":\\";
        char label[256] = {};
        // A length of 3 means that a drive letter was found: "D" gives "D:\", while an empty
        // answer gives only ":\" with length 2 and is skipped.
        if (root.GetLength() == 3 && GetVolumeInformationA(root, label, 255, nullptr, nullptr, nullptr, nullptr, 0))
            m_strDiscName = label;
    }
    // Writes every exchanged field back, not just the name, so the members must already hold what
    // the user entered.
    UpdateData(FALSE);
}

void CCDCopyForm::OnViaImage() { UpdateData(TRUE); UpdateData(FALSE); }
void CCDCopyForm::OnImageChanged() { UpdateData(TRUE); }
void CCDCopyForm::OnDriveChanged()
{
    // The controls are saved first; otherwise the write-back in UpdateDiscName would replace them
    // with older member values.
    UpdateData(TRUE);
    UpdateDiscName();
}
void CCDCopyForm::OnUpdateDiscName() { UpdateDiscName(); }

// Undoes LoadEngine, also when it stopped before a manager existed. The engine's dialog and
// manager are deleted while its code is still loaded, and the library is freed last. A second call
// finds no handle and does nothing.
void CCDCopyForm::UnloadEngine()
{
    if (!m_hEngine)
        return;
    try {
        if (m_pManager) {
            As<CopyEngine_Procedure>(m_engine.DeleteOperateDialog)();
            As<CopyEngine_Procedure>(m_engine.DeleteDeviceManager)();
        }
    } catch (...) {
    }
    // These pointers lead to the engine's devices and must not outlive it. The names stay, so
    // RebuildRecords can link the same records again.
    for (CopyDriveRecord& r : m_records)
        r.device = nullptr;
    m_pManager = nullptr;
    m_engine = Engine{};
    FreeLibrary(m_hEngine);
    m_hEngine = nullptr;
}

// Loads the engine from the program's folder. An engine that lacks one of its exports
// cannot be driven: it is unloaded again.
bool CCDCopyForm::LoadEngine()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    // Keeps the backslash: "C:\App\Sonvix.exe" becomes "C:\App\", ready for the file name.
    if (char* cut = strrchr(path, '\\'))
        cut[1] = '\0';
    CString file = CString(path) + COPYENGINE_FILE_NAME;
    m_hEngine = LoadLibraryA(file);
    if (!m_hEngine)
        return false;
    // The exports are gathered in a local table, so m_engine never holds a partly filled one.
    Engine e;
    bool complete = true;
// Expanded once for each name in the export list; the table's field and the export share that
// name. A miss does not stop the lookup, so the trace names every export that is lacking.
#define SV_COPY_ENGINE_LOOKUP(name)                                                          \
    e.name = GetProcAddress(m_hEngine, #name);                                               \
    if (!e.name) {                                                                           \
        TraceMessage(g_Trace, KWF_TRACE_GENERAL, "copy engine '%s' lacks '%s'\n", file.GetString(), #name); \
        complete = false;                                                                    \
    }
    COPYENGINE_EXPORTS(SV_COPY_ENGINE_LOOKUP)
#undef SV_COPY_ENGINE_LOOKUP
    if (!complete) {
        FreeLibrary(m_hEngine);
        m_hEngine = nullptr;
        return false;
    }
    m_engine = e;
    As<CopyEngine_SetResource>(m_engine.SetResource)(AfxGetResourceHandle());
    m_pManager = As<CopyEngine_InitDeviceManager>(m_engine.InitDeviceManager)();
    // The library is loaded but has no manager: UnloadEngine then skips the two delete calls and
    // only clears and frees.
    if (!m_pManager) {
        UnloadEngine();
        return false;
    }
    return true;
}

// Links the records to the engine's devices; `rescan` has the engine look for its devices anew
// first (which it must not do while another page's disc job uses a drive).
void CCDCopyForm::RebuildRecords(bool rescan)
{
    // Every record starts unlinked; those that no device claims in the loop are erased at the end.
    for (CopyDriveRecord& r : m_records)
        r.device = nullptr;
    if (rescan)
        As<CopyEngine_Procedure>(m_engine.RescanDevices)();
    CopyDeviceList* list = nullptr;
    // A null list is allowed: the loop is then skipped and all records go.
    memcpy(&list, reinterpret_cast<BYTE*>(m_pManager) + offsetof(CopyDeviceManager, list), sizeof list);
    for (DWORD i = 0; list && i < list->count; ++i) {
        CopyEngineDevice* device = list->devices[i];
        if (!device)
            continue;
        DeviceInfo info;
        // A device the program's own list does not know gets no record, so it cannot be source or
        // target.
        if (FAILED(Optavo::g_Devices.GetDeviceInfo(DeviceAddress(device), info)))
            continue;
        CopyDeviceCapabilities(info.m_Caps, reinterpret_cast<BYTE*>(device));
        // The display name is the key. FindRecord later compares the same name with the text shown
        // in the drive lists.
        auto it = std::find_if(m_records.begin(), m_records.end(),
                               [&](const CopyDriveRecord& r) { return r.name == info.m_strDisplayName; });
        if (it != m_records.end()) {
            it->device = device;
        } else {
            CopyDriveRecord r;
            r.name = info.m_strDisplayName;
            r.writable = info.CanWrite();
            r.device = device;
            m_records.push_back(r);
        }
    }
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(), [](const CopyDriveRecord& r) { return !r.device; }),
                    m_records.end());
}

// Returns a copy, so later changes to m_records do not touch it, but its device pointer is good
// only while the engine stays loaded. An unknown name gives a record that carries the "no device"
// text.
CopyDriveRecord CCDCopyForm::FindRecord(const CString& name) const
{
    for (const CopyDriveRecord& r : m_records)
        if (r.name == name)
            return r;
    CopyDriveRecord none;
    none.name = LoadText(IDS_COPY_NO_DEVICE);
    return none;
}

// Gives an empty name when no manager exists, since the engine cannot be asked then.
CString CCDCopyForm::EngineName(CopyEngineDevice* device) const
{
    char name[256] = {};
    if (m_pManager)
        As<CopyEngine_GetDeviceName>(m_engine.GetDeviceName)(device, 1, 1, name);
    return name;
}

// Runs the whole copy before returning: settings are saved, the engine is loaded afresh, the
// operation record is filled and CopyProcedure does the work. Each start unloads the previous
// engine first, so device pointers from an earlier run are never reused.
void CCDCopyForm::OnStart()
{
    CWaitCursor wait;
    // 1.
    if (m_source.GetCurSel() == CB_ERR)
        return;
    UpdateData(TRUE);
    // 2.
    if (AfxGetApp())
        AfxGetApp()->WriteProfileString(kSection, kImageKey, m_strImage);
    // 3. - 4.
    UnloadEngine();
    if (!LoadEngine())
        return;
    // 5. The engine was loaded anew: its devices are linked even while another page's disc
    // job runs (the records would otherwise name none), only the rescan waits.
    RebuildRecords(!sonvix::IsDiscJobRunning());
    // 6. - 7.
    CString sourceText, targetText;
    m_source.GetWindowText(sourceText);
    m_target.GetWindowText(targetText);
    const CopyDriveRecord source = FindRecord(sourceText), target = FindRecord(targetText);
    // The engine receives the address of this member, so it is reset completely before each run
    // and must stay in place during it.
    m_op = CopyOperationRecord{};
    const BYTE flags[10] = {1, 0, 0, 0, 1, 1, 0, 1, 1, 0};
    memcpy(m_op.flags, flags, sizeof flags);
    m_op.flag37 = 1;
    m_op.source = source.device;
    m_op.target = target.device;
    const CWnd* speed = GetDlgItem(IDC_COPY_SPEED);
    const LRESULT sel = speed ? speed->SendMessage(CB_GETCURSEL) : CB_ERR;
    // Without a speed control or a selection the value is CB_ERR, which is -1 and becomes 0xFFFF
    // as a WORD.
    m_op.speed = static_cast<WORD>(speed ? speed->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(sel)) : CB_ERR);
    m_op.color0 = 0xFFFFFF;
    for (DWORD& c : m_op.colors)
        c = 0xFF00FF;
    m_op.value5 = 5;
    m_nRuns = 0;
    m_bTargetRefused = false;
    // 8.
    if (source.device && target.device) {
        // Both drives are fetched only when both records have a device. When just an image is
        // written, m_targetDrive stays empty and PrepareTarget fetches the drive itself.
        Optavo::g_Devices.GetBurnerGrabber(DeviceAddress(source.device), m_sourceDrive, nullptr, nullptr);
        Optavo::g_Devices.GetBurnerGrabber(DeviceAddress(target.device), m_targetDrive, nullptr, nullptr);
    }
    // 9.
    CopyProcedure();
    // The drives are held only for the length of the copy.
    m_sourceDrive.Release();
    m_targetDrive.Release();
    // A copy from drive to drive through the built-in image path leaves no image behind: only
    // an image the user named is kept.
    if (m_op.source && m_strImage.CompareNoCase(kDefaultImage) == 0) {
        // The names are compared without regard to case, and the deletion follows failed copies
        // too. With no source device the image was the input, so it is kept.
        char companion[MAX_PATH + 8];
        CopyEngineCompanionPath(m_strImage, companion, sizeof companion);
        DeleteFileA(m_strImage);
        DeleteFileA(companion);
    }
    // A copy given up at the target is said as cancelled. The engine's dialog, which still shows
    // the read that went before, goes with the engine first.
    if (m_bTargetRefused) {
        UnloadEngine();
        CString text;
        text.Format(LoadText(IDS_KWF_TASK_CANCELLED), LoadText(IDS_TASK_COPYCD).GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

// With no source device this only writes an existing image. Otherwise it reads the disc into the
// image and then writes it; m_nRuns, zeroed by OnStart, keeps a source from being copied twice.
bool CCDCopyForm::CopyProcedure()
{
    if (!m_op.source)
        return WriteImage();
    if (m_nRuns != 0)
        return false;
    if (!ReadStep()) {
        ++m_nRuns;
        return As<CopyEngine_GetFailedCount>(m_engine.GetFailedCount)() == 0;
    }
    m_op.operation = kCopyOperationWrite;
    // One drive does both jobs, so the source disc must be swapped before the target is examined.
    // With two drives nothing is asked here.
    if (m_op.source == m_op.target)
        AfxMessageBox(LoadText(IDS_COPY_INSERT_BLANK) + "\n" + EngineName(m_op.target), MB_OK | MB_ICONINFORMATION);
    return WriteImage();
}

// Reads the source disc into the image. A failed read leaves the program-wide disc-job flag
// alone: this page never sets it, and another page's burn may be running.
bool CCDCopyForm::ReadStep()
{
    m_op.operation = kCopyOperationRead;
    if (!m_sourceDrive || !m_sourceDrive->TestUnitReady() || m_sourceDrive->IsMediumEmpty()) {
        AfxMessageBox(EngineName(m_op.source) + " - " + LoadText(IDS_COPY_NOT_READY), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    char companion[MAX_PATH + 8];
    CopyEngineCompanionPath(m_strImage, companion, sizeof companion);
    if (GetFileAttributesA(m_strImage) != INVALID_FILE_ATTRIBUTES) {
        // Tests write access before the long read begins. OPEN_ALWAYS leaves an existing sheet's
        // contents alone and reports through the last error whether the file was already there.
        HANDLE f = CreateFileA(companion, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            AfxMessageBox(IDS_MSG_NO_ACCESS, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // a sheet made only by this test goes again (a failed read leaves nothing behind)
        const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
        // Closed before the deletion, because the handle does not share delete access. The last
        // error had to be read before this call, which may change it.
        CloseHandle(f);
        if (made)
            DeleteFileA(companion);
    }
    CString path = m_strImage;
    // The engine gets a raw pointer into the local string, so that string must live, unchanged,
    // until the pointer is cleared below.
    m_op.imagePath = path.GetBuffer();
    bool ok = false;
    try {
        // The dialog takes the operation record first, then the reading runs, and only then does
        // the failed count tell the result. An exception from any of these calls counts as a
        // failed read.
        As<CopyEngine_InitOperateDialog>(m_engine.InitOperateDialog)(&m_op);
        As<CopyEngine_Procedure>(m_engine.DumpingProcedure)();
        As<CopyEngine_Procedure>(m_engine.ToggleCancelClose)();
        ok = As<CopyEngine_GetFailedCount>(m_engine.GetFailedCount)() == 0;
    } catch (...) {
        ok = false;
    }
    m_op.imagePath = nullptr;
    path.ReleaseBuffer();
    if (!ok)
        return false;
    As<CopyEngine_Procedure>(m_engine.BringToTop)();
    return true;
}

// Used both after a read and for an image alone. A refused target is noted in m_bTargetRefused,
// from which OnStart makes the cancelled message; a failure during the writing itself does not set
// it.
bool CCDCopyForm::WriteImage()
{
    m_op.operation = kCopyOperationWrite;
    if (!PrepareTarget()) {
        m_bTargetRefused = true;
        return false;
    }
    CString path = m_strImage;
    m_op.imagePath = path.GetBuffer();
    As<CopyEngine_InitOperateDialog>(m_engine.InitOperateDialog)(&m_op);
    As<CopyEngine_Procedure>(m_engine.RecordingProcedure)();
    As<CopyEngine_Procedure>(m_engine.ToggleCancelClose)();
    m_op.imagePath = nullptr;
    path.ReleaseBuffer();
    ++m_nRuns;
    return As<CopyEngine_GetFailedCount>(m_engine.GetFailedCount)() == 0;
}

// Returns true only with an empty medium in the drive or a drive that is ready again after
// erasing; false means that the user pressed Cancel. Each OK on a message leads to a new look at
// the drive.
bool CCDCopyForm::PrepareTarget()
{
    const CString name = EngineName(m_op.target);
    // Holds a drive fetched here until the function returns; `drive` is only a plain pointer to
    // it.
    Optavo::BurnerGrabberRef own;
    Optavo::BurnerGrabberEx* drive = m_targetDrive.Get();
    if (!drive && m_op.target && Optavo::g_Devices.GetBurnerGrabber(DeviceAddress(m_op.target), own, nullptr, nullptr))
        drive = own.Get();
    for (;;) {
        CWaitCursor wait;
        if (!drive || !drive->TestUnitReady()) {
            if (AfxMessageBox(name + " - " + LoadText(IDS_COPY_CHECK_DRIVE), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return false;
            continue;
        }
        if (drive->IsMediumEmpty())
            return true;
        OptavoDiscInformation info{};
        // The erase question comes only when the disc information could be read and names the disc
        // erasable. Declining it leads on to the request for a blank disc.
        if (drive->ReadDiscInformation(&info) && info.erasable &&
            AfxMessageBox(LoadText(IDS_TASK_ERASE), MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
            m_op.target->Erase(1, 1);
            // wait for the drive, within a bound
            const DWORD start = GetTickCount();
            bool ready = false;
            // Readiness is tested before the time, so at least one test is made. The unsigned
            // difference also holds when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32
            // ms. After a timeout the user is asked for a blank disc.
            while (!(ready = drive->TestUnitReady()) && GetTickCount() - start < kEraseWaitMs)
                Sleep(100);
            if (ready)
                return true;
        }
        if (AfxMessageBox(LoadText(IDS_COPY_INSERT_BLANK) + " " + name, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return false;
    }
}
