// The "Internetradio" task page: set-up, settings, music folder, the stations' events and the
// recording timer (commands and keys: IRadioFormCommands.cpp).
#include "IRadioForm.h"

#include <shlobj.h>

#include <algorithm>
#include <string>

#include <KwHttpRadio2.h>

#include "DSLibHttpRadio2.h"
#include "KWFAppUtil.h"
#include "KWFResource.h"
#include "KWFWindowPlacement.h"
#include "QuietTimer.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "RadioFormLogic.h"
#include "RadioListDialogs.h"
#include "RadioSettings.h"
#include "RadioStation.h"
#include "ScheduleDlg.h"
#include "SonvixHooks.h"
#include "StationDialogs.h"

// Drives the radio page: it builds the controls, loads settings and stations, and turns stream
// notifications into station state, labels, tray state and recording changes. A notification
// arrives as a posted message with a heap copy of its data and a station id; OnRadioEvent finds
// the station, HandleRadioEvent applies the event, shows the result and releases the radio after
// an error. A lost stream comes back through Retry, which posts restart messages. The handlers
// share m_recording, the list's current station, and each station's connection flag and reconnect
// budget. A one-second timer ends timed recordings and checks the schedule.
CIRadioForm* CIRadioForm::s_pProgramPage = nullptr;
// Initialised for its side effect: the hooks are bound while static objects are set up, before a
// page exists. They do nothing until the constructor sets s_pProgramPage.
const bool CIRadioForm::s_bHooksBound = CIRadioForm::BindProgramHooks();
// Milliseconds that the two restart handlers wait before they connect again.
DWORD CIRadioForm::s_restartWaitMs = 5000;

namespace {

// The folder chooser's flags for the music folder: without bit 0, so that reading the
// controls while the user types does not check (and complain about) a half-typed folder.
constexpr int kMusicFolderFlags = CKWFEditFileOrFolder::FOLDER_DEFAULT_FLAGS & ~1;

CString UserMusicFolder()
{
    // The TRUE asks Windows to create the folder if it is missing. On failure the result is empty,
    // which callers must expect.
    char path[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathA(nullptr, path, CSIDL_MYMUSIC, TRUE))
        return CString();
    return path;
}

bool FolderExists(LPCSTR path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
    // test a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CString FormatMessageText(UINT id, LPCSTR arg)
{
    CString text;
    // The resource text uses numbered inserts such as %1 instead of printf fields.
    text.FormatMessage(LoadText(id), arg);
    return text;
}

// The reconnect budget of a station (read from the profile only by the events that use it,
// not by every progress event).
int ReconnectCount() { return radiosettings::GetInt("ReconnectCount", 10); }

// Whether a station that lost its stream connects again: it plays or records and has tries left.
bool MayRetry(const RadioStation* station)
{
    return (station->IsPlaying() || station->IsRecording()) && station->m_nReconnectBudget > 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(CIRadioForm, CVixFormView)

// A transparent label shows a new text over the page's background (not over its old text).
void CIRadioForm::SetLabelText(CKWFLabel& label, LPCSTR text)
{
    // Before OnInitialUpdate has attached the label there is no window to write to or repaint.
    if (label.GetSafeHwnd() == nullptr)
        return;
    label.SetText(text);
    CWnd* parent = label.GetParent();
    CRect rect;
    label.GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // TRUE has the parent erase its background in the label's area; otherwise the old text would
    // show through the new one.
    parent->InvalidateRect(&rect, TRUE);
}

// ---- settings -----------------------------------------------------------------------------

void CIRadioForm::CSettings::Load()
{
    using namespace radiosettings;
    // Each value has its own default for a missing profile entry; the destructor later writes
    // nearly all of them back through Save.
    m_strSelectedUrl = GetString("SelectedURL", "");
    m_nStartWithLastSettings = GetInt("StartWithLastSettings", 1);
    m_nPathNaming = GetInt("PathNaming", 0);
    m_nOverwriteFiles = GetInt("OverwriteFiles", 0);
    m_nCompleteFileRecording = GetInt("CompleteFileRecording", 0);
    m_nBufferSize = GetInt("BufferSize", 2048);
    m_nDSBuffSizeInSamples = GetInt("DSBuffSizeInSamples", 48);
    m_nRepositoryBuffSizeInBytes = GetInt("RepositoryBuffSizeInBytes", 2048);
    m_nAddBufferSize = GetInt("AddBufferSize", 2048);
    m_nOffsetPreviousTrack = GetInt("OffsetPreviousTrack", 5000);
    m_nOffsetNextTrack = GetInt("OffsetNextTrack", 5000);
}

void CIRadioForm::CSettings::Save() const
{
    using namespace radiosettings;
    // PathNaming is left out on purpose of keeping the profile's own value: GetSavingPattern reads
    // it afresh, and the copy held here may be older.
    SetString("SelectedURL", m_strSelectedUrl);
    SetInt("StartWithLastSettings", m_nStartWithLastSettings);
    SetInt("OverwriteFiles", m_nOverwriteFiles);
    SetInt("CompleteFileRecording", m_nCompleteFileRecording);
    SetInt("BufferSize", m_nBufferSize);
    SetInt("DSBuffSizeInSamples", m_nDSBuffSizeInSamples);
    SetInt("RepositoryBuffSizeInBytes", m_nRepositoryBuffSizeInBytes);
    SetInt("AddBufferSize", m_nAddBufferSize);
    SetInt("OffsetPreviousTrack", m_nOffsetPreviousTrack);
    SetInt("OffsetNextTrack", m_nOffsetNextTrack);
}

CString CIRadioForm::CSettings::GetSavingPattern()
{
    // Read again at each call, so a changed setting takes effect without reloading the page. A
    // missing entry counts as 1, which uses the default pattern along with any number not listed.
    m_nPathNaming = radiosettings::GetInt("PathNaming", 1);
    switch (m_nPathNaming) {
    case 0:
        return "%1 - %2";
    case 2:
        return "%S\\%1 - %2";
    case 3:
        return "%S\\%1\\%2";
    default:
        return "%1\\%2";
    }
}

// ---- life -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CIRadioForm, CVixFormView)
    ON_MESSAGE(WM_RADIO_EVENT, OnRadioEvent)
    ON_MESSAGE(WM_RADIO_RESTART_PLAYBACK, OnRestartPlayback)
    ON_MESSAGE(WM_RADIO_RESTART_RECORDING, OnRestartRecording)
    ON_MESSAGE(WM_RADIO_SELECT_FAVORITE, OnSelectFavorite)
    ON_REGISTERED_MESSAGE(BCGM_RESETTOOLBAR, OnResetToolbar)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_EN_CHANGE(IDC_RADIO_FOLDER, OnFolderChange)
    ON_EN_KILLFOCUS(IDC_RADIO_FOLDER, OnFolderKillFocus)
    ON_BN_CLICKED(IDC_RADIO_MUTE, OnMute)
    ON_BN_CLICKED(IDC_RADIO_SAVE_TITLE, OnSaveTitle)
    ON_BN_CLICKED(IDC_RADIO_SCHED_CHANGE, OnSchedule)
    ON_BN_CLICKED(IDC_RADIO_FILTER_CHANGE, OnFilter)
    ON_BN_CLICKED(IDC_RADIO_MORE, OnMore)
    ON_STN_CLICKED(IDC_RADIO_NAME, OnNameClicked)
    ON_NOTIFY_EX(NM_DBLCLK, IDC_RADIO_LIST, OnListDblClk)
    ON_NOTIFY_EX(NM_CLICK, IDC_RADIO_LIST, OnListClick)
    ON_NOTIFY_EX(LVN_KEYDOWN, IDC_RADIO_LIST, OnListKeyDown)
    ON_COMMAND(ID_RADIO_PLAY, OnPlay)
    ON_COMMAND(ID_RADIO_STOP, OnStop)
    ON_COMMAND(ID_RADIO_RECORD, OnRecord)
    ON_COMMAND(ID_RADIO_STOP_RECORD, OnStopRecord)
    ON_COMMAND(ID_RADIO_IMPORT, OnImport)
    ON_COMMAND(ID_RADIO_ADD_URL, OnAddUrl)
    ON_COMMAND(ID_RADIO_DELETE, OnDelete)
    ON_COMMAND(ID_RADIO_PROPERTIES, OnProperties)
    ON_COMMAND(ID_RADIO_UPDATE_LIST, OnUpdateList)
    ON_COMMAND(ID_RADIO_SEARCH, OnSearch)
    ON_COMMAND(ID_RADIO_FAVORITES, OnFavorites)
    ON_COMMAND(ID_RADIO_PREVIOUS, OnPrevious)
    ON_COMMAND(ID_RADIO_NEXT, OnNext)
    ON_COMMAND(ID_RADIO_SELECT_FAVORITE, OnSelectFavoriteCmd)
    ON_COMMAND(ID_RADIO_NEW_FAVORITE, OnNewFavorite)
    ON_COMMAND(ID_RADIO_REMOVE_FAVORITE, OnRemoveFavorite)
    ON_COMMAND(ID_RADIO_EXPORT, OnExport)
    ON_COMMAND(ID_RADIO_EXPORT_SELECTION, OnExportSelection)
    ON_COMMAND(ID_RADIO_ONLINE_SEARCH, OnOnlineSearch)
    ON_COMMAND_RANGE(100, 199, OnJoinFavorite)
    ON_COMMAND_RANGE(200, 299, OnNoAction)
    ON_UPDATE_COMMAND_UI(ID_RADIO_PLAY, OnUpdateOneSelected)
    ON_UPDATE_COMMAND_UI(ID_RADIO_RECORD, OnUpdateOneSelected)
    ON_UPDATE_COMMAND_UI(ID_RADIO_PROPERTIES, OnUpdateOneSelected)
    ON_UPDATE_COMMAND_UI(ID_RADIO_STOP, OnUpdateStop)
    ON_UPDATE_COMMAND_UI(ID_RADIO_STOP_RECORD, OnUpdateStopRecord)
    ON_UPDATE_COMMAND_UI(ID_RADIO_DELETE, OnUpdateAnySelected)
    ON_UPDATE_COMMAND_UI(ID_RADIO_NEW_FAVORITE, OnUpdateAnySelected)
    ON_UPDATE_COMMAND_UI(ID_RADIO_REMOVE_FAVORITE, OnUpdateAnySelected)
    ON_UPDATE_COMMAND_UI(ID_RADIO_EXPORT_SELECTION, OnUpdateAnySelected)
    ON_UPDATE_COMMAND_UI(ID_RADIO_IMPORT, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_ADD_URL, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_UPDATE_LIST, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_SEARCH, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_FAVORITES, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_SELECT_FAVORITE, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_EXPORT, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_ONLINE_SEARCH, OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(ID_RADIO_PREVIOUS, OnUpdatePrevious)
    ON_UPDATE_COMMAND_UI(ID_RADIO_NEXT, OnUpdateNext)
    ON_UPDATE_COMMAND_UI_RANGE(100, 299, OnUpdateRange)
END_MESSAGE_MAP()

CIRadioForm::CIRadioForm()
    : CVixFormView(IDD), m_folder(TRUE, kMusicFolderFlags), m_schedule(CScheduleData::KIND_RADIO)
{
    // The newest page takes over the program's hooks. The function registered next has no captures
    // and reads this pointer when it is called, so it can outlast the page and then returns
    // E_FAIL.
    s_pProgramPage = this;
    SetRadioOpenLocation(
        [](LPCSTR path) { return s_pProgramPage != nullptr ? s_pProgramPage->OpenLocation(path) : E_FAIL; });
    m_settings.Load();
    m_rules.Load(CTitleFilterRules::DefaultPath());
    // Needs no window: it only fills m_strMusicFolder, which OnInitialUpdate later puts into the
    // control.
    ReadMusicFolder();
}

CIRadioForm::~CIRadioForm()
{
    m_settings.Save();
    // The program's hooks and the open-location path test the pointer: never leave it to a
    // page that is gone (a frame rebuilt in one process makes a new page).
    if (s_pProgramPage == this)
        s_pProgramPage = nullptr;
}

// The program's hooks lead to the page once it exists (it lives as long as the main frame).
bool CIRadioForm::BindProgramHooks()
{
    // None of the lambdas captures a page; each looks at s_pProgramPage when it runs, so one
    // binding serves every page that comes and goes.
    sonvix::ProgramHooks& hooks = sonvix::Hooks();
    hooks.idleSave = [] {
        if (s_pProgramPage != nullptr)
            s_pProgramPage->IdleSave();
    };
    hooks.openLocation = [](const char* path) {
        if (s_pProgramPage != nullptr)
            s_pProgramPage->OpenLocation(path);
    };
    hooks.toggleRecording = [] {
        if (s_pProgramPage != nullptr)
            s_pProgramPage->ToggleSaveTitle();
    };
    hooks.stopOnClose = [] {
        if (s_pProgramPage != nullptr)
            s_pProgramPage->StopPlayback();
    };
    hooks.onlineSearch = [] {
        // The command goes through the window's message map, which is why this hook tests the
        // window handle as well as the page pointer.
        if (s_pProgramPage != nullptr && s_pProgramPage->GetSafeHwnd() != nullptr)
            s_pProgramPage->SendMessage(WM_COMMAND, ID_RADIO_ONLINE_SEARCH, 0);
    };
    hooks.visualisationSource = [] { return s_pProgramPage != nullptr ? s_pProgramPage->SamplesSource() : nullptr; };
    return true;
}

CDSLibHttpRadio2* CIRadioForm::SamplesSource()
{
    // The current station comes first, then the first recording station that has a radio object. A
    // station can be without one while it reconnects, so each is tested; nullptr means there are
    // no samples to show.
    if (RadioStation* current = GetCurrentStation())
        if (current->GetRadio() != nullptr)
            return current->GetRadio();
    for (RadioStation* station : GetRecordingStations())
        if (station != nullptr && station->GetRadio() != nullptr)
            return station->GetRadio();
    return nullptr;
}

void CIRadioForm::ReadMusicFolder()
{
    const CString music = UserMusicFolder();
    m_strMusicFolder = radiosettings::GetString("MusicFolder", music);
    // A stored folder that no longer exists, on a removed drive for example, is replaced in memory
    // only. The profile keeps its entry until the folder field changes.
    if (!FolderExists(m_strMusicFolder))
        m_strMusicFolder = music;
}

void CIRadioForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    DDX_FileOrFolder(pDX, IDC_RADIO_FOLDER, m_strMusicFolder, kMusicFolderFlags, m_folder);
    DDV_FileOrFolder(pDX, m_folder);
}

void CIRadioForm::OnInitialUpdate()
{
    CBCGToolBar::AddToolBarForImageCollection(IDR_RADIO_TOOLBAR);
    CVixFormView::OnInitialUpdate();
    m_start.SubclassDlgItem(IDC_RADIO_START, this);

    // The toolbar in place of its placeholder.
    if (CWnd* placeholder = GetDlgItem(IDC_RADIO_TOOLBAR)) {
        // The rectangle comes in screen coordinates and must be converted before it can place a
        // child of this form.
        CRect place;
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->ShowWindow(SW_HIDE);
        // Gives up the id, so that IDC_RADIO_TOOLBAR finds the real toolbar from here on and not
        // the hidden placeholder.
        placeholder->SetDlgCtrlID(0);
        if (m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, IDC_RADIO_TOOLBAR)) {
            m_toolbar.SetOwner(this);
            // Together with the owner set above, this brings the toolbar's commands to this form
            // instead of sending them through the frame.
            m_toolbar.SetRouteCommandsViaFrame(FALSE);
            m_toolbar.LoadToolBar(IDR_RADIO_TOOLBAR);
            // If loading has left a plain button where the favourites box belongs, the reset
            // handler is called directly to put the box in.
            if (m_toolbar.GetButton(m_toolbar.CommandToIndex(ID_RADIO_SELECT_FAVORITE)) != nullptr &&
                dynamic_cast<CFavoriteComboButton*>(
                    m_toolbar.GetButton(m_toolbar.CommandToIndex(ID_RADIO_SELECT_FAVORITE))) == nullptr)
                OnResetToolbar(IDR_RADIO_TOOLBAR, 0);
            const CSize size = m_toolbar.CalcFixedLayout(FALSE, TRUE);
            // The toolbar keeps the placeholder's position and width but takes the greater height:
            // with 28 calculated and 24 in the template it becomes 28.
            m_toolbar.SetWindowPos(nullptr, place.left, place.top, place.Width(), std::max<int>(size.cy, place.Height()),
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    m_volume.SubclassDlgItem(IDC_RADIO_VOLUME, this);
    m_volume.Initialize();
    m_volume.SetThumbColors(RGB(253, 185, 19), RGB(240, 169, 0));

    // Filling the control can raise change notifications. m_bInitialised is still false, so
    // OnFolderChange does not write these texts to the profile.
    m_folder.SetWindowText("");
    UpdateData(FALSE);
    m_folder.SetPathText(m_strMusicFolder);

    m_name.SubclassDlgItem(IDC_RADIO_NAME, this);
    m_title.SubclassDlgItem(IDC_RADIO_TITLE, this);
    m_info.SubclassDlgItem(IDC_RADIO_INFO, this);
    m_scheduleText.SubclassDlgItem(IDC_RADIO_SCHED_TEXT, this);
    m_filterText.SubclassDlgItem(IDC_RADIO_FILTER_TEXT, this);
    for (CKWFLabel* label : {&m_name, &m_title, &m_info}) {
        label->SetTransparent(true, false);
        label->SetFontHeavy(true, false);
    }
    m_scheduleText.SetTransparent(true, false);
    m_filterText.SetTransparent(true, false);
    const sonvix::FormLook& look = sonvix::ProgramFormLook();
    struct Section {
        CKWFLabel* label;
        int id;
        UINT icon;
    };
    for (const Section& s : {Section{&m_statusLabel, IDC_RADIO_STATUS_LABEL, IDI_RADIO_STATUS},
                             Section{&m_listLabel, IDC_RADIO_LIST_LABEL, IDI_RADIO_LIST},
                             Section{&m_recLabel, IDC_RADIO_REC_LABEL, IDI_RADIO_RECORDING}}) {
        s.label->SubclassDlgItem(s.id, this);
        s.label->SetTransparent(true, false);
        s.label->SetFontBold(true, false);
        s.label->SetTextColors(look.labelTextColor);
        s.label->SetGradientBackground(1, look.labelBandColor, look.bandEndColor, look.labelBandHeight);
        s.label->LoadIcon(s.icon);
        s.label->SetIconSpacing(2, false);
    }
    m_mute.SubclassDlgItem(IDC_RADIO_MUTE, this);
    m_mute.LoadImages(IDB_RADIO_SOUND_ON, IDP_KWF_PUSHBUTTON, 1);
    m_saveTitle.SubclassDlgItem(IDC_RADIO_SAVE_TITLE, this);
    m_saveTitle.LoadImages(0, IDB_RADIO_SAVE_STRIP, 1);
    m_saveTitle.SetToolTip(IDS_RADIO_SAVE_TITLE_TIP, true);
    // Stays disabled until SaveTitleCheck finds a title that can be saved.
    m_saveTitle.EnableWindow(FALSE);
    for (auto pair : {std::make_pair(&m_scheduleButton, IDC_RADIO_SCHED_CHANGE),
                      std::make_pair(&m_filterButton, IDC_RADIO_FILTER_CHANGE),
                      std::make_pair(&m_moreButton, IDC_RADIO_MORE)}) {
        pair.first->SubclassDlgItem(pair.second, this);
        pair.first->LoadImages(0, IDP_KWF_PUSHBUTTON, CKWFSkinButton::PLACE_NINEGRID);
    }

    // The station list.
    m_list.SubclassDlgItem(IDC_RADIO_LIST, this);
    // The list is loaded before the steps below, since the last selection, the favourites and the
    // schedule's station all refer to its entries.
    const CString listPath = GetUserDataFilePath("Station.pls", true);
    const DWORD favorite = DWORD(radiosettings::GetInt("Favorite", 0));
    m_list.CreateColumnsAndLoad(listPath, favorite);
    if (m_settings.m_nStartWithLastSettings)
        m_list.SelectByUrl(m_settings.m_strSelectedUrl);
    FillFavorites(LONG(favorite));
    // The schedule's station is matched with the loaded list first, so that the status text below
    // is made from the resolved entry.
    if (m_list.GetStationList() != nullptr)
        m_schedule.ResolveStationEntry(*m_list.GetStationList());
    SetLabelText(m_scheduleText, m_schedule.GetStatusText());
    SetLabelText(m_filterText, m_rules.Summary());

    // Must follow the creation of the toolbar, which is bound here under the id taken over from
    // the placeholder.
    for (int id : {IDC_RADIO_STATUS_LABEL, IDC_RADIO_NAME, IDC_RADIO_TITLE, IDC_RADIO_INFO, IDC_RADIO_LIST_LABEL,
                   IDC_RADIO_TOOLBAR})
        BindControlByFactors(id, 0, 0, 1, 0);
    for (int id : {IDC_RADIO_MUTE, IDC_RADIO_VOLUME, IDC_RADIO_SAVE_TITLE})
        BindControlByFactors(id, 1, 0, 0, 0);
    BindControlByFactors(IDC_RADIO_LIST, 0, 0, 1, 1);
    for (int id : {IDC_RADIO_REC_LABEL, IDC_RADIO_FOLDER, IDC_RADIO_SCHED_TEXT, IDC_RADIO_FILTER_TEXT})
        BindControlByFactors(id, 0, 1, 1, 0);
    for (int id : {IDC_RADIO_FOLDER_LABEL, IDC_RADIO_SCHED_LABEL, IDC_RADIO_FILTER_LABEL})
        BindControlByFactors(id, 0, 1, 0, 0);
    for (int id : {IDC_RADIO_SCHED_CHANGE, IDC_RADIO_FILTER_CHANGE, IDC_RADIO_MORE})
        BindControlByFactors(id, 1, 1, 0, 0);
    // One tick a second is enough for recordings measured in whole seconds. The timer is marked
    // quiet because RecordingEndsTick itself asks for an idle pass when it has changed something.
    SetTimer(TIMER_RECORDING, 1000, nullptr);
    sonvix::MarkQuietTimer(m_hWnd, TIMER_RECORDING);
    // Set last: from here on, edits of the folder field count as the user's and are saved.
    m_bInitialised = true;
}

void CIRadioForm::OnDestroy()
{
    KillTimer(TIMER_RECORDING);
    // The scan timer may not be running; KillTimer then merely returns FALSE.
    KillTimer(TIMER_SCAN);
    // Done while m_hWnd is still valid, since the marks are found by the handle.
    sonvix::ForgetQuietTimers(m_hWnd);
    // Filter rules and schedule are saved with the window, the page's other settings only in the
    // destructor.
    m_rules.Save(CTitleFilterRules::DefaultPath());
    m_schedule.Save();
    CVixFormView::OnDestroy();
}

LRESULT CIRadioForm::OnResetToolbar(WPARAM wParam, LPARAM)
{
    // wParam names the toolbar being reset, so the reset of another toolbar does not touch this
    // one. The handle test covers a reset before the toolbar exists.
    if (UINT(wParam) == IDR_RADIO_TOOLBAR && m_toolbar.GetSafeHwnd() != nullptr) {
        CFavoriteComboButton combo;
        m_toolbar.ReplaceButton(ID_RADIO_SELECT_FAVORITE, combo);
    }
    return 0;
}

void CIRadioForm::IdleSave()
{
    // The modified flag keeps repeated idle calls from writing an unchanged list.
    if (s_pProgramPage != nullptr && m_list.GetStationList() != nullptr && m_list.GetStationList()->IsModified())
        m_list.GetStationList()->Save();
}

HRESULT CIRadioForm::OpenLocation(LPCSTR location)
{
    // Only S_OK counts as success; S_FALSE also ends in E_FAIL and nothing is played.
    if (m_list.Import(location) != S_OK)
        return E_FAIL;
    PlaySelected();
    return S_OK;
}

// ---- music folder ---------------------------------------------------------------------

void CIRadioForm::OnFolderChange()
{
    if (!m_bInitialised)
        return;
    // Runs at every change, so a half-typed path is stored too. ReadMusicFolder makes up for that
    // at the next start by falling back when the folder does not exist.
    UpdateData(TRUE);
    radiosettings::SetString("MusicFolder", m_strMusicFolder);
}

void CIRadioForm::CheckMusicFolder()
{
    UpdateData(TRUE);
    m_strMusicFolder.Trim();
    // A field left empty or with blanks only gets the user's music folder, and the cleaned text
    // goes back into the control.
    if (m_strMusicFolder.IsEmpty())
        m_strMusicFolder = UserMusicFolder();
    m_folder.SetPathText(m_strMusicFolder);
}

void CIRadioForm::OnFolderKillFocus()
{
    CheckMusicFolder();
}

// ---- station events ---------------------------------------------------------------------

RadioStation* CIRadioForm::FindStation(UINT id) const
{
    // Id 0 stands for no station, so a message without an id matches nothing.
    if (id == 0)
        return nullptr;
    // Recording stations are tried first, which finds them even when no list entry leads to them.
    for (RadioStation* station : m_recording)
        if (station->GetId() == id)
            return station;
    const CStationList* list = m_list.GetStationList();
    // Entries without a station object are skipped. Messages carry the id and not the pointer
    // because a station can be deleted while they wait in the queue.
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
        if (RadioStation* station = list->GetEntry(i)->pStation; station != nullptr && station->GetId() == id)
            return station;
    return nullptr;
}

LRESULT CIRadioForm::OnRadioEvent(WPARAM wParam, LPARAM lParam)
{
    // The handler owns this block from here on, whether or not its station still exists.
    auto* info = reinterpret_cast<HttpRadioStationInfo*>(wParam);
    // A station deleted after the copy was posted is found no more: its events are dropped.
    if (RadioStation* station = FindStation(UINT(lParam)); info != nullptr && station != nullptr)
        HandleRadioEvent(*info, station);
    // Freed as the byte array it is handed over as, and only after the handler, which works on a
    // reference into it.
    delete[] reinterpret_cast<BYTE*>(info);
    return 0;
}

LRESULT CIRadioForm::OnRestartPlayback(WPARAM, LPARAM lParam)
{
    // A station that is already gone ends the call before the wait. After the wait it is looked up
    // again by id instead of using an older pointer.
    if (FindStation(UINT(lParam)) == nullptr)
        return 0;
    ::Sleep(s_restartWaitMs);
    if (RadioStation* station = FindStation(UINT(lParam)))
        station->Play(this);
    return 0;
}

LRESULT CIRadioForm::OnRestartRecording(WPARAM, LPARAM lParam)
{
    if (FindStation(UINT(lParam)) == nullptr)
        return 0;
    ::Sleep(s_restartWaitMs);
    RadioStation* station = FindStation(UINT(lParam));
    // Unlike playback, a recording must still be wanted after the wait: one that has ended in the
    // meantime is not resumed.
    if (station == nullptr || !station->IsRecording())
        return 0;
    // A station that only records has no radio object after the loss: make it again so
    // that the recording goes on.
    if (station->GetRadio() == nullptr && SUCCEEDED(station->StartPlaying(this)) && station->GetRadio() != nullptr)
        station->GetRadio()->SetDefFileName(station->GetDefaultFileName());
    // Reached with or without a new radio object. When the station also plays, Retry has posted
    // the playback restart first, so its radio object has normally been made by then.
    station->ResumeRecording();
    return 0;
}

void CIRadioForm::SetStatus(RadioStation* station, LPCSTR text)
{
    station->SetStatusText(text);
}

void CIRadioForm::SetStatus(RadioStation* station, UINT id)
{
    SetStatus(station, LoadText(id));
}

void CIRadioForm::CopyStreamDetails(const HttpRadioStationInfo& info, RadioStation* station)
{
    StationEntry* entry = station->GetEntry();
    // Empty texts and a zero bitrate mean that the event does not carry the value, so what the
    // entry already holds is kept.
    if (info.szGenre[0] != '\0')
        entry->strGenre = info.szGenre;
    // The comparison ignores case: "Audio/MPEG" becomes "mp3", while a type such as "audio/aac" is
    // stored as received.
    if (info.szContentType[0] != '\0')
        entry->strType = lstrcmpiA(info.szContentType, "audio/mpeg") == 0 ? CString("mp3") : CString(info.szContentType);
    if (info.nBitrate != 0)
        entry->strBitrate.Format("%d", int(info.nBitrate));
    station->TakeOverStreamDetails(entry->strGenre, entry->strType, entry->strBitrate);
    m_list.UpdateRow(station, m_bScan);
}

void CIRadioForm::SetCurrentTitle(const HttpRadioStationInfo& info, RadioStation* station)
{
    const std::string joined = radioform::JoinTagTexts(info.szTags[0], info.szTags[1], info.szTags[2]);
    // The text for an unknown title doubles as a marker: SaveTitleCheck and OnRecordingOff compare
    // with it to tell whether there is a title worth saving.
    station->m_strCurrentTitle = joined.empty() ? LoadText(IDS_RADIO_UNKNOWN) : CString(joined.c_str());
}

CString CIRadioForm::GetCurrentTitleText() const
{
    // With no current station the result is an empty string, not the text for an unknown title.
    const RadioStation* station = m_list.GetCurrentStation();
    return station != nullptr ? station->m_strCurrentTitle : CString();
}

CString CIRadioForm::GetStreamInfoText() const
{
    const RadioStation* station = m_list.GetCurrentStation();
    return station != nullptr ? station->m_strStreamInfo : CString();
}

CString CIRadioForm::RecordingStatusText(const HttpRadioStationInfo& info, bool skipping) const
{
    const std::string joined = radioform::JoinTagTexts(info.szTags[0], info.szTags[1], info.szTags[2]);
    // Without tags the file path is shown, and then the skipping flag makes no difference.
    if (joined.empty())
        return FormatMessageText(IDS_RADIO_SAVING, info.szFilePath);
    return FormatMessageText(skipping ? IDS_RADIO_SKIPPING : IDS_RADIO_SAVING, joined.c_str());
}

void CIRadioForm::SetSaveTitleAvailable(bool available)
{
    // The flag is kept even while the button has no window, so both agree once the button exists.
    m_bSaveTitleAvailable = available;
    if (m_saveTitle.GetSafeHwnd() != nullptr)
        m_saveTitle.EnableWindow(available);
}

bool CIRadioForm::SaveTitleCheck(const HttpRadioStationInfo& info, RadioStation* station)
{
    // A title can be saved only while sound is running, the title is known and the station plays
    // without a full recording, which would already write the titles to files.
    const bool ok = info.bOutputActive && station->m_strCurrentTitle != LoadText(IDS_RADIO_UNKNOWN) &&
                    station->IsPlaying() &&
                    !station->IsRecording();
    // More than a check: it also has the radio keep temporary copies, so it must run before the
    // user can ask to save the running title.
    if (ok && station->GetRadio() != nullptr)
        station->GetRadio()->SetSaveTempCopies(TRUE);
    SetSaveTitleAvailable(ok);
    return ok;
}

void CIRadioForm::SetSaveTitleMode(bool on)
{
    m_bSaveTitleOn = on;
    if (m_saveTitle.GetSafeHwnd() != nullptr) {
        if (on) {
            m_saveTitle.StartBlinking(0, IDB_RADIO_SAVING_STRIP, 500);
            m_saveTitle.SetToolTip(IDS_RADIO_STOP_SAVE_TIP, true);
            // While a title is being saved the button stops the saving, so it must work. When the
            // mode ends, its availability is left to SetSaveTitleAvailable.
            m_saveTitle.EnableWindow(TRUE);
        } else {
            m_saveTitle.StopBlinking();
            m_saveTitle.SetToolTip(IDS_RADIO_SAVE_TITLE_TIP, true);
        }
    }
    RadioFormHost().SetTrayRecording(on);
    // Ending the mode sets the tray to "plays" even if the station has stopped. A caller that
    // knows better must set the tray state afterwards, as OnReaderEnded does.
    RadioFormHost().SetTrayState(on ? RADIO_TRAY_TITLE_SAVING : RADIO_TRAY_TITLE_PLAYS);
}

void CIRadioForm::ShowNameAndTitle(LPCSTR name, LPCSTR title)
{
    // A missing name leaves the last one standing, while the title below is replaced in any case.
    if (name != nullptr && *name != '\0')
        SetLabelText(m_name, name);
    const std::string shown = radioform::IsUnknownTitle(title) ? std::string(LoadText(IDS_RADIO_UNKNOWN)) : title;
    SetLabelText(m_title, shown.c_str());
    IRadioFormHost& host = RadioFormHost();
    const CString app = host.GetApplicationTitle();
    // Without a title, caption and tip fall back to the bare application name, but the label above
    // already shows the text for an unknown title.
    if (title == nullptr || *title == '\0') {
        host.SetCaptionAndTip(app, app);
        return;
    }
    const int tray = host.GetTrayState();
    // The prefix follows the tray state, so an event must set that state before this runs;
    // HandleRadioEvent keeps that order. In other states the prefix is empty.
    const CString prefix = tray == RADIO_TRAY_TITLE_PLAYS    ? LoadText(IDS_RADIO_PLAYING_PREFIX)
                           : tray == RADIO_TRAY_TITLE_SAVING ? LoadText(IDS_RADIO_RECORDING_PREFIX)
                                                             : CString();
    const std::string tip = radioform::TrayTip(std::string(prefix), shown);
    // The caption shows the title without a prefix; only the tip says whether it is playing or
    // recording.
    host.SetCaptionAndTip(app + " - " + shown.c_str(), tip.c_str());
}

void CIRadioForm::Retry(RadioStation* station)
{
    // Callers ask MayRetry first, so the budget is above zero here. With the default of 10 there
    // are ten attempts until a started stream fills it again.
    --station->m_nReconnectBudget;
    // Both states are noted before the radio is released, so the release cannot influence which
    // restarts are posted.
    const bool playing = station->IsPlaying();
    const bool recording = station->IsRecording();
    station->ReleaseRadio();
    // Posted, not called: the current event is finished and shown first, and the wait happens in a
    // later message. Playback goes before recording so that the recording can use its radio
    // object.
    if (playing)
        PostMessage(WM_RADIO_RESTART_PLAYBACK, 0, LPARAM(station->GetId()));
    if (recording)
        PostMessage(WM_RADIO_RESTART_RECORDING, 0, LPARAM(station->GetId()));
    station->m_bConnected = FALSE;
    SetStatus(station, IDS_RADIO_DISCONNECTED);
}

void CIRadioForm::RemoveRecording(RadioStation* station)
{
    // A station that is not in the list is no error, so callers need not check first.
    m_recording.erase(std::remove(m_recording.begin(), m_recording.end(), station), m_recording.end());
    // The question asked on closing is dropped only with the last recording; others may still be
    // running.
    if (m_recording.empty())
        RadioFormHost().SetPendingCloseQuestion("");
}

void CIRadioForm::AddRecordingStation(RadioStation* station)
{
    // Keeps each station in the list at most once, however often its recording is started.
    if (std::find(m_recording.begin(), m_recording.end(), station) == m_recording.end())
        m_recording.push_back(station);
}

void CIRadioForm::ForgetStation(RadioStation* station)
{
    // Clears the page's pointers to the station and must come before its deletion. m_history needs
    // no care here because it holds list entries.
    if (m_list.GetCurrentStation() == station)
        m_list.SetCurrentStation(nullptr);
    RemoveRecording(station);
}

// ---- the radio filter's notifications ----------------------------------------------------

void CIRadioForm::HandleRadioEvent(const HttpRadioStationInfo& info, RadioStation* station)
{
    const int code = info.nNotifyCode;
    if (code == HTTPRADIO_THREAD_ENDED) {
        OnReaderEnded(station);   // the station may be gone: nothing else is run for it
        return;
    }
    // State first, then display: ShowEventResult reads the status, title and connection flag that
    // this call has just set.
    ApplyRadioEvent(info, station);
    ShowEventResult(station);
    // Retry may already have released the radio for the same event, so ReleaseRadio must accept a
    // second call.
    if (HttpRadioIsErrorCode(code))
        station->ReleaseRadio();
}

void CIRadioForm::ApplyRadioEvent(const HttpRadioStationInfo& info, RadioStation* station)
{
    const int code = info.nNotifyCode;
    switch (code) {
    case HTTPRADIO_CONNECTING:
        SetStatus(station, IDS_RADIO_INITIALIZING);
        break;
    case HTTPRADIO_TITLE_CHANGED:
        OnTitleChanged(info, station);
        break;
    case HTTPRADIO_STARTED:
        OnStreamStarted(info, station);
        break;
    case HTTPRADIO_STOPPED:
        OnStreamStopped(station);
        break;
    case HTTPRADIO_FILTER_RUN:
        OnOutputRuns(info, station);
        break;
    case HTTPRADIO_FILTER_STOP:
        // The empty title makes ShowNameAndTitle put the bare application name into caption and
        // tip.
        station->m_strCurrentTitle.Empty();
        break;
    case HTTPRADIO_RECORD_ON:
        OnRecordingOn(info, station);
        break;
    case HTTPRADIO_RECORD_OFF:
        OnRecordingOff(info, station);
        break;
    case HTTPRADIO_NEW_FILE:
    case HTTPRADIO_FILE_CHANGED:
        // A changed file is reported as skipping and a new one as saving. Stations that do not
        // record keep their status text.
        if (station->IsRecording())
            SetStatus(station, RecordingStatusText(info, code == HTTPRADIO_FILE_CHANGED));
        break;
    case HTTPRADIO_FILE_CLOSED:
        // A file closed with data ends the saving of a single title. One closed without any bytes
        // leaves the mode on.
        if (info.nBytesReceived != 0 && m_bSaveTitleOn)
            SetSaveTitleMode(false);
        break;
    case WM_DSLIB_ERROR_CONNECT:
        OnNetworkDown(station);
        break;
    case WM_DSLIB_ERROR_TIMEOUT:
        SetStatus(station, IDS_RADIO_TIMEOUT);
        break;
    case WM_DSLIB_ERROR_NO_DATA:
        // Missing data is the only error code here that leads to a new attempt; the other errors
        // just set a text. A plain stop retries in OnStreamStopped.
        if (MayRetry(station))
            Retry(station);
        else
            SetStatus(station, IDS_RADIO_NOT_AVAILABLE);
        break;
    case WM_DSLIB_ERROR_ICY_HEADER:
    case WM_DSLIB_ERROR_ICY_METAINT:
        SetStatus(station, IDS_RADIO_NOT_AVAILABLE);
        break;
    case WM_DSLIB_ERROR_SIZE_LIMIT:
        SetStatus(station, IDS_RADIO_BANDWIDTH);
        break;
    case WM_DSLIB_ERROR_ICY_HEADER_SERVER_FULL:
        OnServerFull(station);
        break;
    case WM_DSLIB_ERROR_FORMAT_NOT_ALLOWED:
        SetStatus(station, IDS_RADIO_BAD_FORMAT);
        break;
    default:
        // Every other failure the filter reports is shown in its own words.
        if (const UINT text = radioform::ErrorTextId(code))
            SetStatus(station, text);
        break;
    }
}

void CIRadioForm::OnTitleChanged(const HttpRadioStationInfo& info, RadioStation* station)
{
    TraceMessage(g_Trace, RADIO_TRACE, " MetaInfo from '%s' : '%s'\n", (LPCSTR)station->GetEntry()->strUrl,
                 info.szStreamTitle);
    // Details and title are stored before SaveTitleCheck, which judges the new title and not the
    // one before it.
    CopyStreamDetails(info, station);
    SetCurrentTitle(info, station);
    // The first title can come after the output started: the tray then learns here that
    // the station plays.
    IRadioFormHost& host = RadioFormHost();
    // SaveTitleCheck is skipped while there is no output. A tray that shows a title being saved is
    // left alone, since a new title does not end that mode by itself.
    if (info.bOutputActive && SaveTitleCheck(info, station) && host.GetTrayState() != RADIO_TRAY_TITLE_SAVING)
        host.SetTrayState(RADIO_TRAY_TITLE_PLAYS);
}

void CIRadioForm::OnStreamStarted(const HttpRadioStationInfo& info, RadioStation* station)
{
    station->m_bConnected = TRUE;
    station->m_dwConnectTime = ::GetTickCount();
    // A stream that has started earns the full number of attempts again, so the budget limits
    // failures in a row and not those of the whole session.
    station->m_nReconnectBudget = ReconnectCount();
    StationEntry* entry = station->GetEntry();
    // The name sent by the station is used only for an entry without a title; an existing title is
    // never overwritten.
    if (info.szStationName[0] != '\0' && entry->strTitle.IsEmpty()) {
        // Kept as the station list file keeps it, so that every list shows what is saved.
        const std::string name = radioform::OneLineName(info.szStationName);
        entry->strTitle = name.c_str();
        station->Rename(name.c_str());
    }
    CopyStreamDetails(info, station);
    SetStatus(station, IDS_RADIO_CONNECTED);
    CString text;
    // The casts matter: the arguments go through a variable argument list, where the inserts
    // expect plain int values.
    text.FormatMessage(LoadText(IDS_RADIO_STREAM_INFO), int(info.nBitrate), int(info.nChannels),
                       int(info.nSampleRate));
    station->m_strStreamInfo = text;
}

void CIRadioForm::OnStreamStopped(RadioStation* station)
{
    // Retry sets the flag and status itself, so the end of the stream is not reported a second
    // time below.
    if (MayRetry(station)) {
        Retry(station);
        return;
    }
    station->m_bConnected = FALSE;
    // A station that was stopped (by the user or at the end of its schedule) ended as asked:
    // it was not cut off.
    const bool stopped = !station->IsPlaying() && !station->IsRecording();
    SetStatus(station, stopped ? IDS_RADIO_STOPPED : IDS_RADIO_DISCONNECTED);
}

void CIRadioForm::OnReaderEnded(RadioStation* station)
{
    // Only a station that has given up: one still reconnecting keeps its object.
    if (station->m_nReconnectBudget != ReconnectCount() || station->m_bConnected)
        return;
    if (station->IsPlaying()) {
        // The order counts: ending the mode sets the tray to "plays", which the tray call below
        // then corrects to "nothing".
        SetSaveTitleMode(false);
        SetSaveTitleAvailable(false);
        RadioFormHost().SetTrayState(RADIO_TRAY_NOTHING);
        m_list.SetCurrentStation(nullptr);
    }
    if (station->IsRecording()) {
        SetStatus(station, IDS_RADIO_STOPPED);
        m_list.UpdateRow(station, false);
    }
    // From here the page no longer refers to the station, but the object must live on for the
    // status cell and the release before it is deleted.
    ForgetStation(station);
    m_list.UpdateStatusCell(station);
    station->ReleaseRadio();
    delete station;  // detaches it from its entry
}

void CIRadioForm::OnOutputRuns(const HttpRadioStationInfo& info, RadioStation* station)
{
    // The title is stored even without active output; only history and tray depend on the output.
    SetCurrentTitle(info, station);
    if (!info.bOutputActive)
        return;
    StationEntry* entry = station->GetEntry();
    // Each entry enters the history once, in the order of first playing; hearing it again does not
    // move it.
    if (std::find(m_history.begin(), m_history.end(), entry) == m_history.end())
        m_history.push_back(entry);
    // The check also fails for an unknown title, so the tray may show nothing at first.
    // OnTitleChanged corrects that when the title arrives.
    RadioFormHost().SetTrayState(SaveTitleCheck(info, station) ? RADIO_TRAY_TITLE_PLAYS : RADIO_TRAY_NOTHING);
}

void CIRadioForm::OnRecordingOn(const HttpRadioStationInfo& info, RadioStation* station)
{
    if (info.state[HTTPRADIO_STATE_RECORDING])
        SetStatus(station, RecordingStatusText(info, false));
    // While the current station records, saving a single title is switched off. Recordings of
    // other stations do not affect the button.
    if (station == m_list.GetCurrentStation())
        SetSaveTitleAvailable(!station->IsRecording());
    RadioFormHost().SetPendingCloseQuestion(LoadText(IDS_RADIO_CLOSE_QUESTION));
}

void CIRadioForm::OnRecordingOff(const HttpRadioStationInfo& info, RadioStation* station)
{
    // The recording ended; a station that still plays shows that it is connected.
    SetStatus(station, station->IsPlaying() && station->m_bConnected ? IDS_RADIO_CONNECTED : IDS_RADIO_STOPPED);
    m_list.UpdateStatusCell(station);
    RemoveRecording(station);
    IRadioFormHost& host = RadioFormHost();
    // Read before SetSaveTitleMode, which overwrites the tray state that the last line depends on.
    const int trayBefore = host.GetTrayState();
    // Single titles remain possible only if the station still plays and its title is known;
    // temporary copies and the button follow this one answer.
    const bool keep = station->m_strCurrentTitle != LoadText(IDS_RADIO_UNKNOWN) && station->IsPlaying();
    if (station->GetRadio() != nullptr)
        station->GetRadio()->SetSaveTempCopies(keep);
    if (keep)
        SetSaveTitleMode(info.state[HTTPRADIO_STATE_NEW_FILE] != 0);
    SetSaveTitleAvailable(keep);
    // If a title was being saved the tray goes back to "plays"; from any other state it goes to
    // "nothing".
    host.SetTrayState(trayBefore == RADIO_TRAY_TITLE_SAVING ? RADIO_TRAY_TITLE_PLAYS : RADIO_TRAY_NOTHING);
}

void CIRadioForm::OnNetworkDown(RadioStation* station)
{
    // A station that only records leaves the button and tray alone, as these belong to the one
    // being played.
    if (station->IsPlaying()) {
        SetSaveTitleAvailable(false);
        RadioFormHost().SetTrayState(RADIO_TRAY_NOTHING);
    }
    SetStatus(station, IDS_RADIO_NET_DOWN);
}

void CIRadioForm::OnServerFull(RadioStation* station)
{
    if (m_bScan)
        TraceMessage(g_Trace, RADIO_TRACE, ";%s; WM_DSLIB_ERROR_ICY_HEADER_SERVER_FULL\n",
                     (LPCSTR)station->GetEntry()->strUrl);
    SetStatus(station, IDS_RADIO_SERVER_FULL);
}

// What the form shows of a station after one of its events.
void CIRadioForm::ShowEventResult(RadioStation* station)
{
    // A recording station's row is refreshed even if another station is current; the labels below
    // belong to the current one alone.
    if (station->IsRecording())
        m_list.UpdateRowAndStatus(station);
    if (station != m_list.GetCurrentStation())
        return;
    if (station->m_bConnected) {
        ShowNameAndTitle(station->GetTitle(), station->m_strCurrentTitle);
        SetLabelText(m_info, station->m_strStreamInfo);
    } else {
        // The empty title clears the caption, and the info label carries the status text, so a
        // connection error becomes readable here.
        ShowNameAndTitle(station->GetTitle(), "");
        SetLabelText(m_info, station->GetStatusText());
    }
}

// ---- recording ends and the schedule ------------------------------------------------------

void CIRadioForm::RecordingEndsTick()
{
    // The tick is a quiet timer's: what it changes here asks for the commands' states anew.
    bool changed = false;
    // The starting count limits the loop to one visit per station. With A, B and C, if A has ended
    // it is erased and index stays 0, which is now B.
    const size_t steps = m_recording.size();
    for (size_t i = 0, index = 0; i < steps && index < m_recording.size(); ++i) {
        RadioStation* station = m_recording[index];
        if (station->IsTimed() && station->GetRemainingSeconds() == 0) {
            // StopRecording must leave m_recording alone, because the erase below goes by index
            // and would otherwise hit the next station.
            station->StopRecording();
            m_list.UpdateRow(station, false);
            m_recording.erase(m_recording.begin() + ptrdiff_t(index));
            changed = true;
        } else {
            ++index;
        }
    }
    if (m_recording.empty())
        RadioFormHost().SetPendingCloseQuestion("");
    // Checked after the ended recordings are removed. A result other than 0 means that the
    // schedule's text may have changed.
    if (CheckRadioSchedule(m_schedule, this) != 0) {
        SetLabelText(m_scheduleText, m_schedule.GetStatusText());
        changed = true;
    }
    if (changed)
        sonvix::KickIdle(m_hWnd);
}

void CIRadioForm::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_RECORDING)
        RecordingEndsTick();
    else if (nIDEvent == TIMER_SCAN)
        ScanTick();
    else
        CVixFormView::OnTimer(nIDEvent);
}

// ---- buttons ------------------------------------------------------------------------------

void CIRadioForm::OnSchedule()
{
    CScheduleDlg dlg(this, &m_schedule, m_list.GetStationList());
    // The dialog works on the page's own schedule, so only the text needs refreshing. Saving to
    // the profile waits for OnDestroy.
    if (dlg.DoModal() == IDOK)
        SetLabelText(m_scheduleText, m_schedule.GetStatusText());
}

void CIRadioForm::OnFilter()
{
    CDlgRadioFilter dlg(this, &m_rules);
    // The rules live in the page and are written to their file in OnDestroy; here only the summary
    // is renewed.
    if (dlg.DoModal() == IDOK)
        SetLabelText(m_filterText, m_rules.Summary());
}

void CIRadioForm::OnMore()
{
    // 13 is the number of the general settings task, kGeneralSettingsTask in the task table.
    RadioFormHost().SwitchToTask(13);
}

void CIRadioForm::OnNameClicked()
{
    RadioStation* current = m_list.GetCurrentStation();
    if (current == nullptr)
        return;
    CRadioWaitCursor wait;
    // The first attempt fails if the favourites filter keeps the station out of the list; the
    // filter is then removed and the selection tried again.
    if (m_list.SelectStation(current) != S_OK) {
        m_list.SetFavoriteFilter(0);
        m_list.SelectStation(current);
    }
}

CWnd* CIRadioForm::FrameOrNull() const
{
    // MFC returns NULL when no frame window is found above the page, so callers must check the
    // result.
    return GetParentFrame();
}
