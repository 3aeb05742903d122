// The "Audio auslesen" task page: controls, settings, source and destination, format and
// quality, layout (title list: ConvertDvdTitleList.cpp; conversion: ConvertDvdRun.cpp).
#include "ConvertDvdForm2.h"

#include <shlobj.h>

#include "ConvertDvdCommon.h"
#include "ConvertDvdResource.h"
#include "KWFScopedCount.h"
#include "KWFWindowPlacement.h"
#include "PageStyle.h"
#include "SonvixApp.h"

namespace {

// Runs the page on which a user picks a DVD source, a destination, an output format and a quality.
// The constructor creates the encoder and its callbacks; SetUpPage then attaches the controls and
// sets m_bInitialised last, on which the change handlers and the layout depend. A new source goes
// through the analysis into the title list and the preview player, while a format or quality
// change goes through m_nQualityStep into m_output and its description. Choices are kept in the
// profile, and source and destination stay fixed while m_bBusy is set.
const char kSection[] = "Settings";
constexpr UINT kSourceBrowseFlags = 0x241;
constexpr UINT kDestinationBrowseFlags = 0x51;
// A COLORREF holds blue in its high byte: 0x8E6226 is red 0x26, green 0x62, blue 0x8E.
constexpr COLORREF kThumbColour = 0x8E6226;
constexpr COLORREF kThumbPressedColour = 0xB98033;

// Without an application object the caller's default comes back, and the two writers below then do
// nothing.
int ProfileInt(LPCSTR key, int value)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? static_cast<int>(app->GetProfileInt(kSection, key, value)) : value;
}

CString ProfileString(LPCSTR key, LPCSTR value)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->GetProfileString(kSection, key, value) : CString(value);
}

void WriteInt(LPCSTR key, int value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, key, value);
}

void WriteString(LPCSTR key, LPCSTR value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kSection, key, value);
}

// Works on its own copy and takes off each trailing backslash: "D:\" becomes "D:", to which
// OnSourceChange can append "\VIDEO_TS".
CString WithoutTrailingBackslashes(CString path)
{
    path.TrimRight('\\');
    return path;
}

} // namespace

IMPLEMENT_DYNCREATE(CConvertDvdForm2, CVixFormView)

BEGIN_MESSAGE_MAP(CConvertDvdForm2, CVixFormView)
    ON_BN_CLICKED(IDC_DVD_CONVERT, OnConvert)
    ON_EN_CHANGE(IDC_DVD_SOURCE, OnSourceChange)
    ON_CBN_SELCHANGE(IDC_DVD_SOURCE_COMBO, OnSourceChange)
    ON_EN_CHANGE(IDC_DVD_DEST, OnDestinationChange)
    ON_CBN_SELCHANGE(IDC_DVD_FORMAT, OnFormatSelChange)
    ON_NOTIFY(NM_RELEASEDCAPTURE, IDC_DVD_QUALITY, OnQualityReleased)
    ON_WM_HSCROLL()
    ON_COMMAND(ID_DVD_SELECT_ALL, OnSelectAll)
    ON_COMMAND(ID_DVD_DESELECT_ALL, OnDeselectAll)
    ON_UPDATE_COMMAND_UI_RANGE(ID_DVD_FIRST_COMMAND, ID_DVD_LAST_COMMAND, OnUpdateCommands)
    ON_UPDATE_COMMAND_UI(59392, OnUpdateCommands)
    ON_MESSAGE(WM_DVDPROP_NOTIFY, OnDvdPropNotify)
    ON_MESSAGE(WM_DVD_RUN_PROGRESS, OnRunProgress)
    ON_MESSAGE(WM_DVD_RUN_ERROR, OnRunError)
    ON_MESSAGE(WM_DVD_RUN_FINISHED, OnRunFinished)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CConvertDvdForm2::CConvertDvdForm2()
    : CVixFormView(IDD), m_source(TRUE, kSourceBrowseFlags), m_destination(TRUE, kDestinationBrowseFlags),
      m_titleList(this)
{
    HRESULT hr = S_OK;
    m_encoder.reset(new CDSLibDvdAudioEncoder(&hr));
    if (FAILED(hr))
        CONVERTDVD_TRACEHR(hr);   // the encoder then refuses to start
    // The saved destination wins; the user's music folder is the fallback for an empty or absent
    // entry.
    m_strDestination = ProfileString("Dvd2DstPath", "");
    if (m_strDestination.IsEmpty())
        m_strDestination = GetAppSpecialFolder(CSIDL_MYMUSIC, false, false);
    ReadGeneralSettings();
    const auto user = reinterpret_cast<DWORD_PTR>(this);
    // The callbacks are static and get the page back from this value, so the page must outlive the
    // encoder's work.
    m_encoder->SetStartedCallback(StartedCallback, user);
    m_encoder->SetFinishedCallback(FinishedCallback, user);
    m_encoder->SetProgressCallback(ProgressCallback, user);
    m_encoder->SetErrorCallback(ErrorCallback, user);
}

CConvertDvdForm2::~CConvertDvdForm2()
{
    // The worker reports to this page: it ends before the page goes.
    m_bBusy = false;
    // OnDestroy has already done this for a page that had a window; here it also covers a page
    // whose window was never created.
    if (m_encoder)
        m_encoder->Stop();
    m_encoder.reset();
    CloseLog();
}

// Called again at each activation, so settings changed in the profile in the meantime take effect
// without a new page.
void CConvertDvdForm2::ReadGeneralSettings()
{
    m_nTagsMaxLength = ProfileInt("TagsMaxLength", 0);
    m_nNaming = ProfileInt("RipperPathNaming", 0);
    m_bSkipErrorMessages = ProfileInt("SkipErrorMessages", 0) != 0;
    m_bHidePreview = ProfileInt("HidePreview", 0) != 0;
}

void CConvertDvdForm2::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    // Both paths are exchanged together, so UpdateData(TRUE) in either change handler reads source
    // and destination.
    DDX_FileOrFolder(pDX, IDC_DVD_SOURCE, m_strSourcePath, kSourceBrowseFlags, m_source);
    DDX_FileOrFolder(pDX, IDC_DVD_DEST, m_strDestination, kDestinationBrowseFlags, m_destination);
}

void CConvertDvdForm2::OnInitialUpdate()
{
    {
        // Filling the controls can raise change notifications; while the count is above zero the
        // source and destination handlers return at once. The block ends before the layout is
        // applied.
        CKWFScopedCount quiet(m_nQuiet);
        SetUpPage();
    }
    ApplyLayout();
}

// The page's controls, their places and their first values.
void CConvertDvdForm2::SetUpPage()
{
    CVixFormView::OnInitialUpdate();

    // Has to come before FillFormatCombo, which builds its entries from m_mp3.
    if (CSonvixApp* app = GetSonvixApp())
        m_mp3 = DvdMp3Availability::Normalised(app->m_codecProbe.l3CodecaInstalled,
                                               app->m_codecProbe.l3CodecpInstalled, app->m_codecProbe.lameFound);

    // The slider must be attached before FillFormatCombo, which sets its range and position
    // through OnFormatChange.
    m_quality.SubclassDlgItem(IDC_DVD_QUALITY, this);
    m_quality.m_clrThumb = kThumbColour;
    m_quality.m_clrThumbPressed = kThumbPressedColour;

    struct Section {
        CKWFLabel* label;
        int id;
        UINT icon;
    };
    for (const Section& s : {Section{&m_targetLabel, IDC_DVD_TARGET_LABEL, IDP_DVD_ICON_TARGET},
                             Section{&m_outputLabel, IDC_DVD_OUTPUT_LABEL, IDP_DVD_ICON_OUTPUT},
                             Section{&m_sourceLabel, IDC_DVD_SOURCE_LABEL, IDP_DVD_ICON_SOURCE},
                             Section{&m_previewLabel, IDC_DVD_PREVIEW_LABEL, IDP_DVD_ICON_PREVIEW},
                             Section{&m_selectionLabel, IDC_DVD_SELECTION_LABEL, IDP_DVD_ICON_SELECTION}}) {
        s.label->SubclassDlgItem(s.id, this);
        sonvix::StyleSectionLabel(*s.label, s.icon);
    }
    for (auto pair : {std::make_pair(&m_elapsed, IDC_DVD_ELAPSED), std::make_pair(&m_remaining, IDC_DVD_ESTIMATE),
                      std::make_pair(&m_size, IDC_DVD_SIZE), std::make_pair(&m_currentFile, IDC_DVD_FILE),
                      std::make_pair(&m_qualityText, IDC_DVD_QUALITY_TEXT)}) {
        pair.first->SubclassDlgItem(pair.second, this);
        pair.first->SetTransparent(true, false);
    }
    m_progress.SubclassDlgItem(IDC_DVD_PROGRESS, this);
    m_convert.SubclassDlgItem(IDC_DVD_CONVERT, this);
    sonvix::SkinPageButton(m_convert);

    // The preview: the page's own transport pictures; its events need no answer.
    if (m_player.SubclassDlgItem(IDC_DVD_PLAYER, this)) {
        MediaPlayerSettings look;
        look.buttonImages[MediaPlayerSettings::KIND_PLAY] = IDP_DVD_PLAYER_PLAY;
        look.buttonImages[MediaPlayerSettings::KIND_STOP] = IDP_DVD_PLAYER_STOP;
        look.buttonImages[MediaPlayerSettings::KIND_PAUSE] = IDP_DVD_PLAYER_PAUSE;
        look.buttonImages[MediaPlayerSettings::KIND_STEP_BACK] = IDP_DVD_PLAYER_STEP_BACK;
        look.buttonImages[MediaPlayerSettings::KIND_STEP_FORWARD] = IDP_DVD_PLAYER_STEP_FORWARD;
        m_player.ApplySettings(look, true);
        m_player.SetCallback([](const MediaPlayerEvent*, void*) -> HRESULT { return S_OK; }, this);
        m_player.SetDiscMode(true);
    }

    // The title list in place of its placeholder.
    m_bDvdMode = true;
    // The placeholder gives the list its rectangle, converted from screen to page coordinates. It
    // is destroyed first because the list takes over its control ID, which later lookups use.
    if (CWnd* placeholder = GetDlgItem(IDC_DVD_TITLES)) {
        CRect place;
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->DestroyWindow();
        if (m_titleList.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, place, this, IDC_DVD_TITLES)) {
            m_titleList.SetFont(GetFont());
            m_titleList.EnableHeaderCtrl(FALSE);
            m_titleList.SetVSDotNetLook(FALSE);
            m_titleList.EnableDescriptionArea(FALSE);
            m_titleList.SetLeftColumnWidth(220);
            // Keep the tab order of the template: the list comes after the source chooser.
            if (CWnd* before = GetDlgItem(IDC_DVD_SELECTION_LABEL))
                m_titleList.SetWindowPos(before, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }

    for (int id : {IDC_DVD_SOURCE_LABEL, IDC_DVD_SELECTION_LABEL, IDC_DVD_SOURCE_PATH_LABEL})
        BindControlByFactors(id, 0, 0, 0, 0);
    BindControlByFactors(IDC_DVD_TITLES, 0, 0, 1, 1);
    for (int id : {IDC_DVD_SOURCE, IDC_DVD_SOURCE_COMBO})
        BindControlByFactors(id, 0, 0, 1, 0);
    for (int id : {IDC_DVD_TARGET_LABEL, IDC_DVD_PROGRESS, IDC_DVD_FILE})
        BindControlByFactors(id, 0, 1, 1, 0);
    for (int id : {IDC_DVD_OUTPUT_LABEL, IDC_DVD_ELAPSED, IDC_DVD_ESTIMATE, IDC_DVD_ESTIMATE_LABEL,
                   IDC_DVD_ELAPSED_LABEL, IDC_DVD_SIZE_LABEL, IDC_DVD_SIZE, IDC_DVD_FILE_LABEL, IDC_DVD_FORMAT_LABEL,
                   IDC_DVD_QUALITY_LABEL, IDC_DVD_QUALITY_TEXT, IDC_DVD_DEST_LABEL})
        BindControlByFactors(id, 0, 1, 0, 0);
    for (int id : {IDC_DVD_PREVIEW_LABEL, IDC_DVD_PLAYER, IDC_DVD_CONVERT})
        BindControlByFactors(id, 1, 1, 0, 0);

    FillFormatCombo();
    if (CWnd* combo = GetDlgItem(IDC_DVD_SOURCE_COMBO))
        combo->ShowWindow(SW_HIDE);
    // The last source becomes only the chooser's default folder, not m_strSourcePath, so opening
    // the page does not analyse a disc.
    m_source.m_strDefaultFolder = ProfileString("Dvd2SrcPath", "");
    UpdateData(FALSE);
    // Measured once, before ApplyLayout first resizes the combo; this width is the base of the
    // arithmetic there.
    if (CWnd* combo = GetDlgItem(IDC_DVD_FORMAT)) {
        CRect rc;
        combo->GetWindowRect(&rc);
        m_nDesignedComboWidth = rc.Width();
    }
    SwitchBusy(false);
    // Set last: size messages and notifications that arrive while the controls are being built
    // find it false, and no layout is computed from an unmeasured combo width.
    m_bInitialised = true;
}

void CConvertDvdForm2::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (!bActivate || !m_bInitialised)
        return;
    {
        CKWFScopedCount quiet(m_nQuiet);
        // The current path serves as default, so an absent entry changes nothing. A run in
        // progress keeps its destination, and the quiet count keeps SetPathText from being handled
        // as a user's change.
        const CString destination = ProfileString("Dvd2DstPath", m_strDestination);
        if (!m_bBusy && destination != m_strDestination) {
            m_strDestination = destination;
            m_destination.SetPathText(m_strDestination);
        }
    }
    ReadGeneralSettings();
    for (int id : {IDC_DVD_PREVIEW_LABEL, IDC_DVD_PLAYER})
        if (CWnd* wnd = GetDlgItem(id))
            wnd->ShowWindow(m_bHidePreview ? SW_HIDE : SW_SHOW);
    // Needed after the settings are read, because a hidden preview gives the format, quality and
    // destination controls more width.
    ApplyLayout();
}

// ---- format and quality ---------------------------------------------------------------------

int CConvertDvdForm2::SelectedItemData() const
{
    // Formats are told apart by item data, not by index, because the entries offered depend on
    // m_mp3. With no selection the answer is Ogg.
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_DVD_FORMAT));
    if (combo == nullptr || combo->GetCurSel() < 0)
        return kDvdItemOgg;
    return static_cast<int>(combo->GetItemData(combo->GetCurSel()));
}

void CConvertDvdForm2::FillFormatCombo()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_DVD_FORMAT));
    if (combo == nullptr)
        return;
    combo->ResetContent();
    // DvdFormatEntries must not deliver more than these seven entries.
    DvdFormatEntry entries[7];
    const int n = DvdFormatEntries(m_mp3, entries);
    for (int i = 0; i < n; ++i) {
        // The returned index is used for the item data, so text and data stay together wherever
        // the combo puts the entry.
        const int index = combo->AddString(LoadText(entries[i].stringId));
        combo->SetItemData(index, static_cast<DWORD_PTR>(entries[i].itemData));
    }
    // The profile holds an index, and the list may now be shorter than when it was saved: a saved
    // 5 with n = 4 becomes 0.
    int selection = ProfileInt("DvdComboSel", 0);
    if (selection < 0 || selection >= n)
        selection = 0;
    combo->SetCurSel(selection);
    // Read before OnFormatChange, which fits the slider to it. That call is made by hand because
    // SetCurSel sends no selection notification.
    m_nQualityStep = ProfileInt("DvdConvComboFormatIndex", 3);
    OnFormatChange();
}

void CConvertDvdForm2::OnFormatChange()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_DVD_FORMAT));
    if (combo == nullptr)
        return;
    m_nFormatSel = combo->GetCurSel();
    WriteInt("DvdComboSel", m_nFormatSel);
    int low = 0, high = 4;
    // The step goes in by pointer and may come back changed, which is why it is written to the
    // profile again below.
    DvdQualityRange(SelectedItemData(), m_mp3, &low, &high, &m_nQualityStep);
    m_quality.SetRange(low, high, FALSE);
    // A track bar places its thumb anew when its position changes, not when its range does:
    // a step kept across a new range (1 of WAV's 0-1, then of MP3's 0-4) would stay drawn
    // where it was, at the far right. It is moved off the step and back, then drawn.
    m_quality.SetPos(m_nQualityStep != low ? low : high);
    // With a range of 0 to 4, step 1 goes to 0 and then to 1, and step 0 goes to 4 and then to 0.
    m_quality.SetPos(m_nQualityStep);
    m_quality.Invalidate();
    WriteInt("DvdConvComboFormatIndex", m_nQualityStep);
    RefreshDescription();
}

void CConvertDvdForm2::ComputeOutputFormat()
{
    // Once attached, the slider decides: its position overwrites m_nQualityStep. A caller that
    // sets the step must therefore move the slider first, as OnFormatChange does.
    if (m_quality.GetSafeHwnd() != nullptr)
        m_nQualityStep = m_quality.GetPos();
    m_output = DvdComputeOutputFormat(SelectedItemData(), m_nQualityStep, m_mp3);
}

void CConvertDvdForm2::RefreshDescription()
{
    // m_output is brought up to date even when the text label is not attached; only the display is
    // skipped then.
    ComputeOutputFormat();
    if (m_qualityText.GetSafeHwnd() == nullptr)
        return;
    SetValueLabel(m_qualityText, DvdQualityDescription(SelectedItemData(), m_nQualityStep, m_output));
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CConvertDvdForm2::OnQualityReleased(NMHDR*, LRESULT* pResult)
{
    // With the mouse, the step is saved when the button is let go; while the thumb is dragged,
    // OnHScroll only refreshes the description.
    m_nQualityStep = m_quality.GetPos();
    WriteInt("DvdConvComboFormatIndex", m_nQualityStep);
    RefreshDescription();
    *pResult = 0;
}

void CConvertDvdForm2::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CVixFormView::OnHScroll(nSBCode, nPos, pScrollBar);
    if (pScrollBar != nullptr && pScrollBar->GetSafeHwnd() == m_quality.GetSafeHwnd()) {
        RefreshDescription();
        // A key moves the slider without a released capture: the step is chosen at once.
        if (nSBCode == TB_ENDTRACK) {
            m_nQualityStep = m_quality.GetPos();
            WriteInt("DvdConvComboFormatIndex", m_nQualityStep);
        }
    }
}

// ---- source and destination ---------------------------------------------------------------

bool CConvertDvdForm2::IsCdRomDrive(const CString& path)
{
    // Only the drive letter counts: "D:\VIDEO_TS" is asked about as "D:\", the root form
    // GetDriveType expects. A network or relative path has no colon in second place and is not
    // taken for a CD drive.
    if (path.GetLength() < 2 || path[1] != ':')
        return false;
    CString root;
    root.Format("%c:\\", path[0]);
    return ::GetDriveTypeA(root) == DRIVE_CDROM;
}

CString CConvertDvdForm2::DiscNameOf(const CString& discPath) const
{
    // On a CD drive the name is the volume label in lower case, or empty when the label cannot be
    // read, for example with no disc inserted.
    if (IsCdRomDrive(discPath)) {
        CString root;
        root.Format("%c:\\", discPath[0]);
        char label[512] = "";
        if (!::GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
            label[0] = '\0';
        CString name = label;
        name.MakeLower();
        return name;
    }
    // Elsewhere the name is the folder above the DVD folder: "C:\Filme\Urlaub\VIDEO_TS" is
    // lowered, loses its last 8 characters and the backslash, and yields "urlaub". "C:\VIDEO_TS"
    // shrinks to "c:", has no backslash left and yields an empty name.
    CString name = discPath;
    name.MakeLower();
    name.TrimRight('\\');
    for (LPCSTR tail : {"video_ts", "audio_ts"})
        if (name.Right(8) == tail) {
            name.Truncate(name.GetLength() - 8);
            break;
        }
    name.TrimRight('\\');
    const int slash = name.ReverseFind('\\');
    return slash < 0 ? CString() : name.Mid(slash + 1);
}

void CConvertDvdForm2::OnSourceChange()
{
    if (m_nQuiet > 0 || !m_bInitialised || m_bBusy)
        return;
    UpdateData(TRUE);
    if (m_strSourcePath.IsEmpty())
        return;
    if (FAILED(m_list.Analyze(m_strSourcePath))) {
        // Analysis data, visible list and selection indices are dropped together, so no index
        // points at a title that is gone.
        m_list.RemoveAll();
        m_titleList.RemoveAll();
        m_nSelTitle = m_nSelChapter = m_nLoadedTitle = -1;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        convertdvd::ShowBox(m_hWnd, IDS_DVD_CANNOT_LOAD, MB_OK);
        return;
    }
    // Only a source that could be analysed is remembered.
    WriteString("Dvd2SrcPath", m_strSourcePath);
    CString upper = WithoutTrailingBackslashes(m_strSourcePath);
    upper.MakeUpper();
    // The comparison ignores case and trailing backslashes: "D:\video_ts" stays as entered, while
    // "D:\" becomes "D:\VIDEO_TS".
    m_strDiscPath = upper.Right(8) == "VIDEO_TS" ? m_strSourcePath
                                                 : WithoutTrailingBackslashes(m_strSourcePath) + "\\VIDEO_TS";
    m_strDiscName = DiscNameOf(m_strDiscPath);
    BuildTitleList();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (m_player.m_hWnd != nullptr) {
        m_player.SetSource(m_strSourcePath);
        m_player.SetCaption(CString(), true);
    }
}

void CConvertDvdForm2::OnDestinationChange()
{
    if (m_nQuiet > 0 || !m_bInitialised)
        return;
    // SetPathText below changes the edit and would otherwise bring control back into this handler.
    CKWFScopedCount quiet(m_nQuiet);
    // During a run the field is put back to the path in use, before UpdateData could overwrite the
    // member.
    if (m_bBusy) {
        m_destination.SetPathText(m_strDestination);
        return;
    }
    const CString old = m_strDestination;
    UpdateData(TRUE);
    // Tests only for an empty path and for a CD drive; nothing is written to find out.
    const bool writable = !m_strDestination.IsEmpty() && !IsCdRomDrive(m_strDestination);
    if (!writable) {
        convertdvd::ShowBox(m_hWnd, IDS_DVD_DEST_NOT_WRITABLE, MB_OK);
        m_strDestination = old;
        m_destination.SetPathText(m_strDestination);
        // The count is released early so that a folder picked in the browse dialog comes through
        // this handler again, with the same checks and the same saving.
        quiet.Leave();
        m_destination.OnBrowse();
        return;
    }
    WriteString("Dvd2DstPath", m_strDestination);
}

// ---- layout and the rest ----------------------------------------------------------------------

void CConvertDvdForm2::ApplyLayout()
{
    // Size messages also arrive before the controls are set up.
    if (!m_bInitialised || AfxGetMainWnd() == nullptr)
        return;
    CRect main;
    AfxGetMainWnd()->GetWindowRect(&main);
    int preview = 0;
    if (CWnd* label = GetDlgItem(IDC_DVD_PREVIEW_LABEL)) {
        CRect rc;
        label->GetWindowRect(&rc);
        preview = rc.Width();
    }
    const int extra = m_bHidePreview ? preview + 10 : 0;
    // Widths follow the main window, not the page. With a main width of 1000 and a designed combo
    // of 200, format and quality get 420 and the destination 405; hiding a preview label 150 wide
    // adds 160 to each.
    const int wide = main.Width() + m_nDesignedComboWidth - 780 + extra;
    const int destination = main.Width() + m_nDesignedComboWidth - 795 + extra;
    struct Placed {
        int id, label, width;
    };
    for (const Placed& p : {Placed{IDC_DVD_FORMAT, IDC_DVD_FORMAT_LABEL, wide},
                            Placed{IDC_DVD_QUALITY, IDC_DVD_QUALITY_LABEL, wide},
                            Placed{IDC_DVD_DEST, IDC_DVD_DEST_LABEL, destination}}) {
        CWnd* wnd = GetDlgItem(p.id);
        CWnd* label = GetDlgItem(p.label);
        if (wnd == nullptr || label == nullptr)
            continue;
        CRect rc, labelRect;
        wnd->GetWindowRect(&rc);
        ScreenToClient(&rc);
        label->GetWindowRect(&labelRect);
        ScreenToClient(&labelRect);
        // Left edge and height are kept, and the top is aligned with the label. The lower limit of
        // 20 catches a narrow main window, for which the sum can turn negative.
        wnd->SetWindowPos(nullptr, rc.left, labelRect.top, std::max(p.width, 20), rc.Height(),
                          SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate();
}

void CConvertDvdForm2::OnSize(UINT nType, int cx, int cy)
{
    // The base class goes first because ApplyLayout starts from the places the controls have at
    // that moment.
    CVixFormView::OnSize(nType, cx, cy);
    ApplyLayout();
}

void CConvertDvdForm2::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_PREVIEW)
        PreviewTick();
    else if (nIDEvent == TIMER_RUN)
        RunClockTick();
    else
        CVixFormView::OnTimer(nIDEvent);
}

void CConvertDvdForm2::OnUpdateCommands(CCmdUI* pCmdUI)
{
    // The message map sends the page's whole command range and ID 59392 here, so they are all
    // disabled during a run.
    pCmdUI->Enable(!m_bBusy);
}

void CConvertDvdForm2::OnDestroy()
{
    // Timers and encoder are stopped while the window still exists, since ticks and run messages
    // are handled by it; the base class comes last.
    KillTimer(TIMER_PREVIEW);
    KillTimer(TIMER_RUN);
    m_bBusy = false;
    if (m_encoder)
        m_encoder->Stop();
    CloseLog();
    CVixFormView::OnDestroy();
}
