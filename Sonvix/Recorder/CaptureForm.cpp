// The "Audio aufzeichnen" task page (see CaptureForm.h): construction, set-up, the input
// sources and the controls.
#include "CaptureForm.h"

#include <comdef.h>

#include <string>

#include "FormLook.h"
#include "GeneralSettingsForm.h"
#include "KWFResource.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "QuietTimer.h"
#include "RecorderResource.h"
#include "ScheduleDlg.h"
#include "SonvixGlobals.h"
#include "SonvixResource.h"
#include "VAVHelper.h"

// Runs the recording page: it lists the recorder's inputs, keeps format, file name and schedule in
// step with the controls, and monitors the chosen input while the page is the active view.
// OnInitialUpdate builds everything in a fixed order, and a failure at the visualisation, the
// recorder or the format object ends it early, without the schedule timer and with m_bInitialised
// still false. Each entry of the source list carries its device and source number, which
// SelectSource hands back to the recorder. The destination folder lives in the profile: the
// constructor reads it and edits of the file name write it.
IMPLEMENT_DYNAMIC(CCaptureForm, CVixFormView)

namespace {

const char kSource[] = "CaptureForm";
const char kSection[] = "Settings";
const char kFolderKey[] = "CaptureDefaultDestinationDir";

// The output formats in list order: text and extension.
struct OutputFormat {
    UINT text;
    const char* extension;
};
// The position counts: the format list is filled in this order and its selected index goes
// straight to SetExtension, so the list control must not sort its entries.
constexpr OutputFormat kFormats[] = {
    {IDS_REC_FORMAT_WAV, ".wav"}, {IDS_REC_FORMAT_MP3, ".mp3"}, {IDS_REC_FORMAT_OGG, ".ogg"}};

// Takes ownership of the string and frees it, so the caller must not use or free it afterwards. A
// null gives an empty text.
CString Text(BSTR b)
{
    CString s(b ? b : L"");
    ::SysFreeString(b);
    return s;
}

// For the trace's "%S".
std::wstring Wide(const CString& s)
{
    // One wide character per byte is the upper bound, so a single conversion call is enough and
    // the string then shrinks to the count really written.
    std::wstring w(size_t(s.GetLength()), L'\0');
    if (!w.empty())
        w.resize(size_t(::MultiByteToWideChar(CP_ACP, 0, s, s.GetLength(), w.data(), int(w.size()))));
    return w;
}

}  // namespace

// ---- the recorder's event sink ----------------------------------------------------------

VAVAudioRecord2Impl::~VAVAudioRecord2Impl()
{
    if (!m_pRecorder)
        return;
    // The event connection is cut while the recorder is still referenced; after the release the
    // pointer could no longer be used for it.
    VAVHelper::Unadvise(m_pRecorder, DIID_IVavRecorderEvents, &m_dwRecorderCookie);
    m_pRecorder->Release();
    m_pRecorder = nullptr;
}

// The event's arguments are ignored, so the two handlers have to fetch what they need themselves.
// Other events are accepted without effect.
STDMETHODIMP VAVAudioRecord2Impl::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    if (id == VAV_REC_EV_DATA)
        OnDataReady();
    else if (id == VAV_REC_EV_SAMPLES)
        OnSamplesReady();
    return S_OK;
}

// ---- the page ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCaptureForm, CVixFormView)
    ON_BN_CLICKED(IDC_REC_START, OnStartClicked)
    ON_CBN_SELCHANGE(IDC_REC_SOURCES, OnSourceChanged)
    ON_CBN_SELCHANGE(IDC_REC_FORMATS, OnFormatChanged)
    ON_CBN_SELCHANGE(IDC_REC_VISU_LIST, OnVisualisationChanged)
    ON_EN_CHANGE(IDC_REC_FILE, OnFileChanged)
    ON_BN_CLICKED(IDC_REC_SCHED_CHANGE, OnScheduleClicked)
    ON_NOTIFY(UDN_DELTAPOS, IDC_REC_SPIN_FIRST, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_REC_SPIN_SECOND, OnSpin)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(kMsgWriteFailed, OnWriteFailed)
    ON_MESSAGE(kMsgLengthReached, OnLengthReached)
END_MESSAGE_MAP()

CCaptureForm::CCaptureForm()
    : CVixFormView(IDD), m_visu("LastCaptureVisualization"), m_schedule(CScheduleData::KIND_RECORDER), m_file(FALSE, 0)
{
    CWinApp* app = AfxGetApp();
    const CString folder =
        CGeneralSettingsForm::ExistingFolderOrMusic(app ? app->GetProfileString(kSection, kFolderKey, "") : CString());
    // Stores the folder that is really used, so the profile agrees with the page even when the
    // stored one was replaced.
    if (app)
        app->WriteProfileString(kSection, kFolderKey, folder);
    CString name;
    name.LoadString(IDS_REC_NEW_FILE);
    m_strFile = folder;
    // A drive root such as "C:\" already ends in a backslash and gets no second one; with an empty
    // folder the bare file name remains.
    if (!m_strFile.IsEmpty() && m_strFile[m_strFile.GetLength() - 1] != '\\')
        m_strFile += '\\';
    m_strFile += name;
}

CCaptureForm::~CCaptureForm()
{
    // Only the format object is released here; the recorder belongs to the event sink's
    // destructor.
    if (m_pFormat)
        m_pFormat->Release();
}

void CCaptureForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    DDX_FileOrFolder(pDX, IDC_REC_FILE, m_strFile, 0, m_file);
}

void CCaptureForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    // 1. The visualisation, 2. the recorder with its events.
    HRESULT hr = m_visu.CreateControls(this, IDC_REC_VISU_PLACE, IDC_REC_DISPLAY, IDC_REC_VISUALIZATION,
                                       IDC_REC_VISUALIZATION_EX);
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
        return;
    }
    const DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    hr = VAVHelper::CreateObject(CLSID_VavRecorder, IID_IVavRecorder, context, reinterpret_cast<void**>(&m_pRecorder));
    // From here on the recorder's events arrive at Invoke of this object, until the sink's
    // destructor disconnects it.
    if (SUCCEEDED(hr))
        hr = VAVHelper::Advise(m_pRecorder, DIID_IVavRecorderEvents, static_cast<IDispatch*>(this), &m_dwRecorderCookie);
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
        return;
    }
    // 3. The sources, 4. the recorder's interval and option.
    m_sources.SubclassDlgItem(IDC_REC_SOURCES, this);
    m_formats.SubclassDlgItem(IDC_REC_FORMATS, this);
    m_presets.SubclassDlgItem(IDC_REC_VISU_LIST, this);
    EnumerateSources();
    try {
        // A provisional interval: step 8 replaces it once the visualisation's preset is known. A
        // recorder that refuses either value does not stop the set-up.
        VAVHelper::Put(m_pRecorder, VAV_REC_INTERVAL, 50);
        VAVHelper::Put(m_pRecorder, VAV_REC_OPTION, -1);
    } catch (const _com_error&) {
    }
    // 5. The format object, the format list and the output file.
    hr = VAVHelper::CreateObject(CLSID_VavFormat, IID_IVavFormat, context, reinterpret_cast<void**>(&m_pFormat));
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
        return;
    }
    for (const OutputFormat& f : kFormats) {
        CString text;
        text.LoadString(f.text);
        m_formats.AddString(text);
    }
    // Index 1 is MP3 in kFormats. Setting the selection by code sends no change message, so
    // SetExtension is called by hand below.
    m_formats.SetCurSel(1);
    // Must come before SetExtension, which reads the name from the edit control and not from
    // m_strFile.
    UpdateData(FALSE);
    SetExtension(1);

    // 6. Styles.
    const sonvix::FormLook& look = sonvix::ProgramFormLook();
    struct Section {
        CKWFLabel* label;
        int id;
        UINT icon;
    };
    for (const Section& s : {Section{&m_outputSection, IDC_REC_OUTPUT_LABEL, IDP_ICON_TARGET_FORMAT},
                             Section{&m_sourceSection, IDC_REC_SOURCE_SECTION, IDP_ICON_SOURCE_SELECTION}}) {
        s.label->SubclassDlgItem(s.id, this);
        s.label->SetTransparent(true, false);
        s.label->SetFontBold(true, false);
        s.label->SetTextColors(look.labelTextColor, COLORREF(-1), COLORREF(-1));
        s.label->SetGradientBackground(2, look.labelBandColor, 0x00FFFFFF, look.labelBandHeight, 0);
        s.label->SetIconSpacing(2, false);
        s.label->LoadIcon(s.icon);
    }
    m_start.SubclassDlgItem(IDC_REC_START, this);
    m_scheduleButton.SubclassDlgItem(IDC_REC_SCHED_CHANGE, this);
    for (CKWFSkinButton* b : {&m_start, &m_scheduleButton})
        b->LoadImages(0, IDP_KWF_PUSHBUTTON, CKWFSkinButton::PLACE_NINEGRID);
    // The list index is the preset number; OnVisualisationChanged passes it on unchanged.
    for (int p = 0; p < VAVAudioVisu::kPresetCount; ++p) {
        CString text;
        text.LoadString(VAVAudioVisu::PresetTextId(p));
        m_presets.AddString(text);
    }
    m_scheduleText.SubclassDlgItem(IDC_REC_SCHED_TEXT, this);
    m_scheduleText.SetTransparent(true, false);
    ShowScheduleText();
    // In planner mode the schedule starts the recording, so the button is locked;
    // OnScheduleClicked applies the same rule after a change.
    m_start.EnableWindow(m_schedule.m_nMode != CScheduleData::MODE_PLANNER);
    m_spinFirst.SubclassDlgItem(IDC_REC_SPIN_FIRST, this);
    m_spinSecond.SubclassDlgItem(IDC_REC_SPIN_SECOND, this);
    m_spinFirst.SetRange32(-150, 150);
    m_spinFirst.SetPos32(100);
    m_spinSecond.SetRange32(-150, 150);
    m_spinSecond.SetPos32(0);

    // 7. Layout.
    for (int id : {IDC_REC_SOURCE_SECTION, IDC_REC_SOURCES, IDC_REC_VISU_LIST})
        BindControlByFactors(id, 0, 0, 1, 0);
    for (int id : {IDC_REC_DISPLAY, IDC_REC_VISUALIZATION, IDC_REC_VISUALIZATION_EX})
        BindControlByFactors(id, 0, 0, 1, 1);
    BindControlByFactors(IDC_REC_SPIN_FIRST, 1, 0, 0, 0);
    BindControlByFactors(IDC_REC_VISU_SIDE, 1, 0, 0, 1);
    BindControlByFactors(IDC_REC_SPIN_SECOND, 1, 1, 0, 0);
    for (int id : {IDC_REC_OUTPUT_LABEL, IDC_REC_FORMATS, IDC_REC_FILE, IDC_REC_SCHED_TEXT})
        BindControlByFactors(id, 0, 1, 1, 0);
    for (int id : {IDC_REC_FORMATS_LABEL, IDC_REC_FILE_LABEL, IDC_REC_SCHED_LABEL})
        BindControlByFactors(id, 0, 1, 0, 0);
    for (int id : {IDC_REC_SCHED_CHANGE, IDC_REC_START})
        BindControlByFactors(id, 1, 1, 0, 0);

    // 8. The visualisation's preset and the recorder's interval to it.
    m_visu.RestoreVisualisation(5);
    try {
        VAVHelper::Put(m_pRecorder, VAV_REC_INTERVAL, m_visu.GetRefreshInterval());
    } catch (const _com_error&) {
    }
    // Has to follow the restore above, which settles the preset to be shown.
    m_presets.SetCurSel(m_visu.GetPreset());

    // 9. The schedule check.
    SetTimer(TIMER_SCHEDULE, 500, nullptr);
    sonvix::MarkQuietTimer(m_hWnd, TIMER_SCHEDULE);
    // Set last: until now OnFileChanged ignores the change messages that the set-up's own texts
    // raise in the file field.
    m_bInitialised = true;
}

// The recorder is queried through its current device and source, so each must be selected before
// its name or state is read. Walking the list therefore changes the recorder's selection.
void CCaptureForm::EnumerateSources()
{
    try {
        // Used as the highest device index, not as a count: the loop includes n and the trace
        // prints n + 1.
        const long n = VAVHelper::Get(m_pRecorder, VAV_REC_DEVICE_COUNT);
        TraceMessage(g_Trace, KWF_TRACE_ERRORS, "AudioCapture: found %d input devices\n", int(n + 1));
        int selected = -1;
        for (long d = 0; d <= n; ++d) {
            VAVHelper::Put(m_pRecorder, VAV_REC_DEVICE, d);
            const bool enabled = VAVHelper::Get(m_pRecorder, VAV_REC_DEVICE_ENABLED) != 0;
            BSTR b = nullptr;
            VAVHelper::Call(m_pRecorder, VAV_REC_DEVICE_NAME, &b);
            const CString device = Text(b);
            const long sources = VAVHelper::Get(m_pRecorder, VAV_REC_SOURCE_COUNT);
            TraceMessage(g_Trace, KWF_TRACE_ERRORS, "AudioCapture: device %d (%S) has %d sources and is%s enabled for recording\n",
                         int(d), Wide(device).c_str(), int(sources), enabled ? "" : " NOT");
            // The sound mapper only forwards to another device, so it is dropped when there is
            // choice enough: with n = 2 (three devices) it is skipped, with n = 1 it stays in the
            // list.
            if (!enabled || (n > 1 && (device.CompareNoCase("Microsoft Soundmapper") == 0 ||
                                       device.CompareNoCase("Microsoft Sound Mapper") == 0 ||
                                       device.CompareNoCase("Microsoft ") == 0)))
                continue;
            for (long s = 0; s < sources; ++s) {
                VAVHelper::Put(m_pRecorder, VAV_REC_SOURCE, s);
                b = nullptr;
                VAVHelper::Call(m_pRecorder, VAV_REC_SOURCE_NAME, &b);
                const CString source = Text(b);
                const bool selectable = VAVHelper::Get(m_pRecorder, VAV_REC_SOURCE_SELECTABLE) != 0;
                const bool on = VAVHelper::Get(m_pRecorder, VAV_REC_SOURCE_ON - 1) != 0;
                TraceMessage(g_Trace, KWF_TRACE_ERRORS,
                             "AudioCapture: device %d (%S) source %d (%S) is%s selectable (currently%s selected)\n",
                             int(d), Wide(device).c_str(), int(s), Wide(source).c_str(),
                             selectable ? "" : " NOT", on ? "" : " NOT");
                if (!selectable)
                    continue;
                const int item = m_sources.AddString(device + " - " + source);
                // Device in the upper half, source in the lower: device 2, source 3 becomes
                // 0x00020003. SelectSource takes it apart the same way, so both must change
                // together.
                m_sources.SetItemData(item, DWORD_PTR((DWORD(d) << 16) | DWORD(s & 0xFFFF)));
                // If several sources are on, the one listed last wins; if none is, the first entry
                // is selected below.
                if (on)
                    selected = item;
            }
        }
        m_sources.SetCurSel(selected >= 0 ? selected : 0);
    } catch (const _com_error&) {
    }
    // Counted outside the try block, so sources added before a failed call still make the page
    // usable.
    m_bHasSources = m_sources.GetCount() > 0;
}

// Makes the given entry the only source switched on for its device. Mere monitoring is halted for
// the switch and resumed afterwards.
void CCaptureForm::SelectSource(DWORD_PTR data)
{
    if (!m_pRecorder)
        return;
    const bool monitoring = m_bMonitorOnly && VAVHelper::Get(m_pRecorder, VAV_REC_STATE) == 0;
    if (monitoring)
        StopCapturing();
    try {
        // The device goes first, because the source count and the source numbers below refer to
        // the current device.
        VAVHelper::Put(m_pRecorder, VAV_REC_DEVICE, long(data >> 16));
        const long sources = VAVHelper::Get(m_pRecorder, VAV_REC_SOURCE_COUNT);
        // Switches every source off before the chosen one goes on; otherwise the earlier choice
        // would stay on beside it.
        for (long s = 0; s < sources; ++s) {
            VAVHelper::Put(m_pRecorder, VAV_REC_SOURCE, s);
            VAVHelper::Put(m_pRecorder, VAV_REC_SOURCE_ON, 0);
        }
        VAVHelper::Put(m_pRecorder, VAV_REC_SOURCE, long(data & 0xFFFF));
        VAVHelper::Put(m_pRecorder, VAV_REC_SOURCE_ON, -1);
        if (monitoring && m_bHasSources)
            VAVHelper::Call(m_pRecorder, VAV_REC_START);
    } catch (const _com_error&) {
    }
}

void CCaptureForm::SetExtension(int format)
{
    // Also catches the -1 that GetCurSel returns when nothing is selected.
    if (format < 0 || format >= int(std::size(kFormats)))
        return;
    CString text;
    m_file.GetWindowText(text);
    const int slash = text.ReverseFind('\\');
    const int dot = text.ReverseFind('.');
    // Only a dot behind the last backslash starts an extension. In "C:\my.music\take" the dot (5)
    // lies before the backslash (11), so ".mp3" is just appended; "C:\a\take.wav" (9 after 4)
    // loses ".wav" first.
    if (dot > slash)
        text.Truncate(dot);
    text += kFormats[format].extension;
    // Control and member are set together, so no data exchange is needed afterwards. The new text
    // also raises OnFileChanged.
    m_file.SetWindowText(text);
    m_strFile = text;
}

void CCaptureForm::ShowScheduleText()
{
    if (!m_scheduleText.GetSafeHwnd())
        return;
    m_scheduleText.SetText(m_schedule.GetStatusText());
    m_scheduleText.Invalidate();
}

// The start button is left out, as its state depends on the schedule mode. Controls without a
// window yet are passed over.
void CCaptureForm::EnableRunControls(BOOL enable)
{
    for (CWnd* w : {static_cast<CWnd*>(&m_file), static_cast<CWnd*>(&m_sources), static_cast<CWnd*>(&m_formats),
                    static_cast<CWnd*>(&m_scheduleButton)})
        if (w->GetSafeHwnd())
            w->EnableWindow(enable);
}

void CCaptureForm::OnSourceChanged()
{
    const int sel = m_sources.GetCurSel();
    if (sel >= 0)
        SelectSource(m_sources.GetItemData(sel));
}

void CCaptureForm::OnFormatChanged() { SetExtension(m_formats.GetCurSel()); }

void CCaptureForm::OnVisualisationChanged()
{
    m_visu.SetVisualisation(m_presets.GetCurSel(), true);
    try {
        // The interval depends on the preset, so the recorder is told on each change. It can be
        // null when the set-up ended early.
        if (m_pRecorder)
            VAVHelper::Put(m_pRecorder, VAV_REC_INTERVAL, m_visu.GetRefreshInterval());
    } catch (const _com_error&) {
    }
}

void CCaptureForm::OnFileChanged()
{
    if (!m_bInitialised)
        return;
    CString text;
    m_file.GetWindowText(text);
    // "C:\Music\take.mp3" stores "C:\Music". This runs on every edit, so a half-typed folder can
    // be stored too; the constructor passes the value through ExistingFolderOrMusic before using
    // it.
    const int slash = text.ReverseFind('\\');
    if (slash >= 0 && AfxGetApp())
        AfxGetApp()->WriteProfileString(kSection, kFolderKey, text.Left(slash));
}

void CCaptureForm::OnScheduleClicked()
{
    // The dialog works on m_schedule itself through the pointer, so the mode read below is already
    // the new one.
    CScheduleDlg dlg(this, &m_schedule, &m_sources);
    if (dlg.DoModal() == IDOK) {
        ShowScheduleText();
        if (m_schedule.m_nMode == CScheduleData::MODE_PLANNER) {
            // Fetches the typed name into m_strFile and fits its extension first, so the existence
            // test looks at the file that the recording will use. The question is asked now, while
            // the user is at the page, since a planned recording starts by itself later.
            UpdateData(TRUE);
            SetExtension(m_formats.GetCurSel());
            if (::GetFileAttributesA(m_strFile) != INVALID_FILE_ATTRIBUTES &&
                AfxMessageBox(IDS_REC_FILE_EXISTS, MB_ICONQUESTION | MB_YESNO) != IDYES)
                m_file.OnBrowse();
        }
        m_start.EnableWindow(m_schedule.m_nMode != CScheduleData::MODE_PLANNER);
        m_bPlannedRun = false;
    }
    // Runs after a cancel as well, and applies a new schedule without waiting for the next timer
    // tick.
    CheckSchedule();
}

void CCaptureForm::OnSpin(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMUPDOWN* ud = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    if (pNMHDR->idFrom == IDC_REC_SPIN_FIRST)
        m_visu.AdjustFirst(ud->iDelta);
    else
        m_visu.AdjustSecond(ud->iDelta);
    *pResult = 0;
}

void CCaptureForm::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // The framework passes the same view twice when only the frame window gains or loses
    // activation. That is no change of page, so monitoring goes on.
    if (pActivateView == pDeactiveView)
        return;
    const bool active = bActivate && pActivateView == this;
    // Repeated calls with the same state end here, so monitoring is not started twice.
    if (active == m_bViewActive)
        return;
    // Noted before the next test, so the state stays right even when there are no sources or a
    // recording is running.
    m_bViewActive = active;
    // A recording is left alone when the user changes pages; only monitoring follows the active
    // view.
    if (!m_bHasSources || m_bRecording)
        return;
    if (active)
        Start(true);
    else
        StopCapturing();
}

void CCaptureForm::OnDestroy()
{
    // The timer goes first, so no schedule check can start a recording during the teardown.
    KillTimer(TIMER_SCHEDULE);
    sonvix::ForgetQuietTimers(m_hWnd);
    if (m_hEventCarrier)
        sonvix::ForgetQuietMessages(m_hEventCarrier);
    // A recording is ended before capturing as such; StopCapturing then also covers mere
    // monitoring. Both come before the visualisation's controls are released, and all of it before
    // the base class handles the destruction.
    if (m_bRecording)
        Stop();
    StopCapturing();
    m_visu.ReleaseControls();
    CVixFormView::OnDestroy();
}
