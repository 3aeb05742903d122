// The "Audio konvertieren" task page (see ConvertForm.h): construction, set-up, data exchange,
// the target format and its parameter lists, the destination folder and the settings dialog.
#include "ConvertForm.h"

#include <algorithm>

#include <comdef.h>

#include <utility>

#include "ConvertRates.h"
#include "ConvertResource.h"
#include "ConvertSettingsDlg.h"
#include "DSLibAudioEncoder.h"
#include "GeneralSettingsForm.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "SonvixGlobals.h"
#include "SonvixResource.h"
#include "VAVHelper.h"

// Sets up the conversion page and keeps its settings members, its controls and the stored folder
// in step. OnInitialUpdate creates the two format objects, then the toolbar, the list, the
// parameter lists and the drop target; a failure on the way leaves m_initialised false, and the
// folder handlers then do nothing. Settings pass through DoDataExchange in both directions.
// Set-up, a format click and the settings dialog meet in ChangeFormat, which refills the channel
// list, shows the controls the format uses and writes the members back. OnDestroy ends what is
// tied to the window, and the destructor frees the rest.
IMPLEMENT_DYNAMIC(CConvertForm, CVixFormView)

namespace {

const char kSource[] = "ConvertForm";
const char kSection[] = "Settings";
const char kFolderKey[] = "ConvertDestinationFolder";
// Folder mode: an existing folder is required; the browse button's chooser gets the same.
constexpr UINT kFolderFlags = CKWFEditFileOrFolder::FOLDER_DEFAULT_FLAGS;
// Pixels of this colour in the status bitmap become transparent when SetUpList adds it to the
// image list.
constexpr UINT kStatusMask = RGB(255, 0, 255);

// The parameter controls a format change shows or hides.
constexpr int kRateControls[] = {IDC_CONV_RATE_LABEL, IDC_CONV_RATE};
// ChangeFormat passes the lengths of these arrays as plain numbers (2, 2 and 4), so a control
// added here also needs the count raised there.
constexpr int kBitrateControls[] = {IDC_CONV_BITRATE_LABEL, IDC_CONV_BITRATE};
constexpr int kMinMaxControls[] = {IDC_CONV_MIN_LABEL, IDC_CONV_MIN, IDC_CONV_MAX_LABEL, IDC_CONV_MAX};

} // namespace

// The toolbar and menu commands (ID_FILES_...) and the page's own commands (ID_CONV_...) share
// their handlers, so both ways in behave alike.
BEGIN_MESSAGE_MAP(CConvertForm, CVixFormView)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_COMMAND(ID_FILES_ADD, OnAddFiles)
    ON_COMMAND(ID_CONV_ADD, OnAddFiles)
    ON_COMMAND(ID_FILES_REMOVE, OnRemoveFiles)
    ON_COMMAND(ID_CONV_REMOVE, OnRemoveFiles)
    ON_COMMAND(ID_FILES_UP, OnMoveUp)
    ON_COMMAND(ID_CONV_UP, OnMoveUp)
    ON_COMMAND(ID_FILES_DOWN, OnMoveDown)
    ON_COMMAND(ID_CONV_DOWN, OnMoveDown)
    ON_UPDATE_COMMAND_UI(59392, OnUpdateAlways)
    ON_BN_CLICKED(IDC_CONV_START, OnStartStop)
    // The skinned button draws itself, and such a button reports a second press soon after the
    // first as a double click: it counts as a press, as on a plain push button (a short run is
    // over before a user presses again).
    ON_BN_DOUBLECLICKED(IDC_CONV_START, OnStartStop)
    ON_COMMAND(ID_CONV_SETTINGS, OnSettings)
    ON_COMMAND_RANGE(IDC_CONV_FORMAT_MP3, IDC_CONV_FORMAT_WMA, OnFormatClicked)
    ON_BN_CLICKED(IDC_CONV_SAME_FOLDER, OnSameFolderClicked)
    ON_EN_CHANGE(IDC_CONV_FOLDER, OnFolderChange)
    ON_REGISTERED_MESSAGE(CKWFEditFileOrFolder::s_uiRegMsgId_Clicked, OnFolderChosen)
    ON_EN_CHANGE(IDC_CONV_QUALITY, OnQualityChange)
    ON_MESSAGE(WM_FILES_DROPPED, OnFilesDropped)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_CONV_LIST, OnListBeginDrag)
    ON_NOTIFY(LVN_KEYDOWN, IDC_CONV_LIST, OnListKeyDown)
    ON_NOTIFY(NM_RCLICK, IDC_CONV_LIST, OnListRightClick)
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CConvertForm::CConvertForm() : CVixFormView(IDD), m_folderEdit(TRUE, kFolderFlags)
{
    // Without an application object the folder starts empty. The stored one may have gone since it
    // was saved, so either value passes through ExistingFolderOrMusic before the page uses it.
    m_folder = AfxGetApp() ? AfxGetApp()->GetProfileString(kSection, kFolderKey, "") : CString();
    m_folder = CGeneralSettingsForm::ExistingFolderOrMusic(m_folder);
}

CConvertForm::~CConvertForm()
{
    // Deleting a null pointer does nothing, so a page whose set-up stopped early can come through
    // here. m_infoEncoder is normally null already, because AddFile deletes it after each file,
    // and EndDrag does the same with the drag picture.
    delete m_dropTarget;
    delete m_infoEncoder;
    delete m_dragImage;
    if (m_input)
        m_input->Release();
    if (m_output)
        m_output->Release();
}

// The flag is a global, not a member, so the answer holds for the whole program and not just for
// this page object.
bool CConvertForm::IsRunning() const { return g_bConversionRunning; }

// The order matters when reading: a folder that fails its check ends the exchange by an exception,
// which UpdateData catches. By then the format, both check boxes and the folder text are in their
// members, while the quality and the parameter lists keep their old values.
void CConvertForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_CONV_FORMAT_MP2, m_format);
    DDX_Check(pDX, IDC_CONV_DELETE_SOURCES, m_deleteSources);
    DDX_Check(pDX, IDC_CONV_SAME_FOLDER, m_sameFolder);
    DDX_FileOrFolder(pDX, IDC_CONV_FOLDER, m_folder, kFolderFlags, m_folderEdit);
    // OnFolderChange switches this check off while the user types; other exchanges run with it on.
    if (m_checkFolder)
        DDV_FileOrFolder(pDX, m_folderEdit);
    DDX_Text(pDX, IDC_CONV_QUALITY, m_quality);
    DDV_MinMaxInt(pDX, m_quality, 0, 100);
    // The combo box members get their windows only during OnInitialUpdate. An exchange before that
    // stops here, so the two parameter routines can count on attached controls.
    if (!m_channelsCombo.m_hWnd)
        return;
    if (pDX->m_bSaveAndValidate)
        ReadParameterControls();
    else
        WriteParameterControls();
}

// Stores the lists' choices in the members. The first list has two meanings: WMA profiles when the
// format is WMA, channel modes otherwise. Both are numbered from 1, so index 1 becomes profile 2
// or stereo (2). With nothing selected, the member keeps its value.
void CConvertForm::ReadParameterControls()
{
    const int sel = m_channelsCombo.GetCurSel();
    if (sel != CB_ERR) {
        if (m_format == FORMAT_WMA)
            m_wmaProfile = sel + 1;
        else
            m_channels = sel + 1;
    }
    // The channel choice has to be stored before this, since ReadSampleRate is told whether it is
    // stereo.
    m_sampleRate = convertrates::ReadSampleRate(m_rateCombo, m_channels == 2);
    m_bitrate = convertrates::ReadBitrate(m_bitrateCombo);
    m_minBitrate = convertrates::ReadBitrate(m_minCombo);
    m_maxBitrate = convertrates::ReadBitrate(m_maxCombo);
}

// The reverse of ReadParameterControls: the values numbered from 1 go back to indexes from 0, so
// profile 3 selects entry 2. The lists must already hold the entries of m_format, which is why
// ChangeFormat fills them before it calls UpdateData(FALSE).
void CConvertForm::WriteParameterControls()
{
    if (m_format == FORMAT_WMA)
        m_channelsCombo.SetCurSel(m_wmaProfile - 1);
    else if (m_channelsCombo.SetCurSel(m_channels - 1) == CB_ERR)
        m_channelsCombo.SetCurSel(1);   // "Joint Stereo" kept from MP2 shows "Stereo"
    convertrates::SelectByValue(m_rateCombo, m_sampleRate);
    convertrates::SelectByValue(m_bitrateCombo, m_bitrate);
    convertrates::SelectByValue(m_minCombo, m_minBitrate);
    convertrates::SelectByValue(m_maxCombo, m_maxBitrate);
}

void CConvertForm::StyleSectionLabel(CKWFLabel& label, int id, UINT icon)
{
    // A label that the template lacks, or that cannot be subclassed, is left unstyled; the calls
    // below need an attached window.
    if (!GetDlgItem(id) || !label.SubclassDlgItem(id, this))
        return;
    const sonvix::FormLook& look = sonvix::ProgramFormLook();
    label.SetTransparent(true, false);
    label.SetFontBold(true, false);
    label.SetTextColors(look.headerTextColor, COLORREF(-1), COLORREF(-1));
    label.SetGradientBackground(2, look.labelBandColor, 0x00FFFFFF, look.labelBandHeight, 0);
    label.SetIconSpacing(2, false);
    label.LoadIcon(icon);
}

// The steps depend on each other: the format objects come before the list of formats, the label
// texts and combo boxes before the first ChangeFormat, and m_initialised before the first
// OnSameFolderClicked. An early return leaves the later controls without their windows attached,
// which the list routines check through m_list.m_hWnd.
void CConvertForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    StyleSectionLabel(m_sourceLabel, IDC_CONV_SOURCE_LABEL, IDP_ICON_FILES);
    StyleSectionLabel(m_folderLabel, IDC_CONV_FOLDER_LABEL, 208);
    StyleSectionLabel(m_formatLabel, IDC_CONV_FORMAT_LABEL, IDP_ICON_TARGET_FORMAT);

    // The two format objects: the output encodes through the library (choice 2).
    HRESULT hr = VAVHelper::CreateObject(CLSID_VavFormat, IID_IVavFormat, CLSCTX_INPROC_SERVER,
                                         reinterpret_cast<void**>(&m_output));
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, 459, hr);
        return;
    }
    hr = VAVHelper::CreateObject(CLSID_VavFormat, IID_IVavFormat, CLSCTX_INPROC_SERVER, reinterpret_cast<void**>(&m_input));
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, 461, hr);
        return;
    }
    // An error in one of these calls skips those after it, but the set-up goes on.
    try {
        VAVHelper::Put(m_output, VAV_FMT_ENCODER_CHOICE, 2);
        VAVHelper::Put(m_output, VAV_FMT_OPTION, -1);
        VAVHelper::Put(m_input, VAV_FMT_OPTION, -1);
    } catch (const _com_error&) {
    }

    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    for (auto [button, id] : {std::pair{&m_start, IDC_CONV_START}, std::pair{&m_settingsButton, ID_CONV_SETTINGS}}) {
        button->SubclassDlgItem(id, this);
        if (vm)
            button->LoadImages(0, vm->GetDialogBackgroundPngId(), CKWFSkinButton::PLACE_NINEGRID);
    }
    // The button reads as it will after every run from the first: one text for starting.
    CString startText;
    startText.LoadString(IDS_START);
    m_start.SetWindowText(startText);
    CreateToolbar();
    // CreateToolbar reports failure only by leaving the toolbar without a window.
    if (!m_toolbar.GetSafeHwnd())
        return;

    SetUpList();
    // The template's own label text is kept here because ChangeFormat replaces it with the profile
    // text for WMA and needs it again for the other formats.
    GetDlgItemText(IDC_CONV_CHANNELS_LABEL, m_channelsLabelText);
    m_profileLabelText.LoadString(IDS_CONV_PROFILE);

    convertrates::SetUpFormatLists(*this, m_channelsCombo, m_rateCombo, m_bitrateCombo, m_minCombo, m_maxCombo);

    // No exchange first: the members still hold their starting values, and reading the controls
    // now would overwrite those instead of showing them.
    ChangeFormat(FORMAT_MP3, false);
    if (CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_CONV_QUALITY_SPIN)))
        spin->SetRange32(0, 1000);
    // OnSameFolderClicked returns at once while this is false, so it must be set before the call
    // that gives the folder box its first enabled state.
    m_initialised = true;
    OnSameFolderClicked();

    m_progress.SubclassDlgItem(IDC_CONV_PROGRESS, this);
    m_progress.SetShowText(TRUE);
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);

    m_dropTarget = new CKWFFileDropTarget(&m_list, this, WM_FILES_DROPPED);
    // The lambda captures nothing, so it converts to the plain function pointer that the drop
    // target holds.
    m_dropTarget->m_pfnFilter = [](void*, LPCSTR path) { return CConvertForm::AcceptsDroppedFile(path); };
    m_removeCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(28020));

    BindControlByFactors(IDC_CONV_SOURCE_LABEL, 0, 0, 1, 0);
    BindControlByFactors(IDC_CONV_TOOLBAR, 1, 0, 0, 0);
    for (int id : {IDC_CONV_DELETE_SOURCES, IDC_CONV_FOLDER_LABEL, IDC_CONV_FOLDER, IDC_CONV_SAME_FOLDER,
                   IDC_CONV_FORMAT_LABEL})
        BindControlByFactors(id, 0, 1, 1, 0);
    for (int id : {IDC_CONV_FORMAT_MP2, IDC_CONV_FORMAT_MP3, IDC_CONV_FORMAT_OGG, IDC_CONV_FORMAT_WAV,
                   IDC_CONV_FORMAT_WMA, IDC_CONV_CHANNELS_LABEL, IDC_CONV_RATE_LABEL, IDC_CONV_BITRATE_LABEL,
                   IDC_CONV_MIN_LABEL, IDC_CONV_MAX_LABEL, IDC_CONV_QUALITY_LABEL})
        BindControlByFactors(id, 0, 1, 0, 0);
    for (int id : {IDC_CONV_CHANNELS, IDC_CONV_RATE, IDC_CONV_BITRATE, IDC_CONV_MIN, IDC_CONV_MAX, IDC_CONV_QUALITY,
                   IDC_CONV_PROGRESS})
        BindControlByFactors(id, 0, 1, 1, 0);
    for (int id : {IDC_CONV_QUALITY_SPIN, ID_CONV_SETTINGS, IDC_CONV_START})
        BindControlByFactors(id, 1, 1, 0, 0);
}

// Puts the real toolbar where the template has a placeholder. The placeholder's rectangle is read
// first, then its window is destroyed, because the toolbar takes over the same control ID. On
// failure no toolbar window remains, and OnInitialUpdate stops there.
void CConvertForm::CreateToolbar()
{
    CWnd* placeholder = GetDlgItem(IDC_CONV_TOOLBAR);
    if (!placeholder)
        return;
    CRect place;
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    placeholder->DestroyWindow();
    if (!m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, IDC_CONV_TOOLBAR))
        return;
    // With the page as owner and routing through the frame switched off, the buttons' commands
    // arrive in this page's message map.
    m_toolbar.SetOwner(this);
    m_toolbar.SetRouteCommandsViaFrame(FALSE);
    if (!m_toolbar.LoadToolBar(IDR_FILE_LIST_TOOLBAR)) {
        m_toolbar.DestroyWindow();
        return;
    }
    // At the placeholder's right and bottom edge.
    const CSize size = m_toolbar.CalcFixedLayout(FALSE, TRUE);
    // The toolbar grows to the left and upwards from the corner: with a right edge of 400 and a
    // width of 92 it starts at 308.
    m_toolbar.SetWindowPos(nullptr, place.right - size.cx, place.bottom - size.cy, size.cx, size.cy,
                           SWP_NOZORDER | SWP_NOACTIVATE);
}

// Attaches the list control, makes its nine columns and loads the status pictures. Column 0 holds
// picture and status; FillList relies on the order of the others, so a change here needs the same
// change there.
void CConvertForm::SetUpList()
{
    m_list.SubclassDlgItem(IDC_CONV_LIST, this);
    CRect client;
    m_list.GetClientRect(&client);
    // A list 540 pixels wide gives 60 to each of these columns, unless the header needs more.
    const int ninth = client.Width() / 9;
    struct Column {
        UINT text;
        int width;
    };
    const Column columns[] = {{0, kStatusColumnWidth},
                              {IDS_COL_PATH, ninth},
                              {IDS_CONV_COL_TYPE, ninth},
                              {IDS_CONV_COL_AUTHOR, ninth},
                              {IDS_CONV_COL_TITLE, ninth},
                              {IDS_CONV_COL_LENGTH, ninth},
                              {IDS_CONV_COL_CHANNELS, ninth},
                              {IDS_CONV_COL_RATE, ninth},
                              {IDS_CONV_COL_BITRATE, LVSCW_AUTOSIZE_USEHEADER}};
    int index = 0;
    for (const Column& c : columns) {
        CString text;
        if (c.text)
            text.LoadString(c.text);
        // A ninth of a narrow list is less than some headers need ("Abtastrate"): such a
        // column takes its header's width.
        int width = c.width == LVSCW_AUTOSIZE_USEHEADER ? ninth : c.width;
        if (!text.IsEmpty())
            width = std::max(width, StringWidth(m_list, text) + 16);
        m_list.InsertColumn(index++, text, LVCFMT_LEFT, width);
    }
    // On the last column this value makes the control use up the width that the other columns
    // leave free.
    m_list.SetColumnWidth(8, LVSCW_AUTOSIZE_USEHEADER);

    CClientDC dc(this);
    // GetDeviceCaps gives -1 for NUMCOLORS on devices with more than 8 bits per pixel; only
    // displays with fewer colours get the 4-bit list.
    const UINT depth = dc.GetDeviceCaps(NUMCOLORS) == -1 || dc.GetDeviceCaps(BITSPIXEL) > 8 ? ILC_COLOR32 : ILC_COLOR4;
    m_images.Create(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), depth | ILC_MASK, 3, 1);
    CBitmap bitmap;
    // The pictures in the bitmap must stand in the order of the Image enum, whose values are used
    // as indexes into this list.
    if (bitmap.LoadBitmap(IDB_CONV_STATUS))
        m_images.Add(&bitmap, kStatusMask);
    m_images.SetBkColor(::GetSysColor(COLOR_WINDOW));
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    FillList();
    // Of what the list gains or loses in width: path 0.4, author 0.3, title 0.3.
    BindControlByFactors(IDC_CONV_LIST, {0, 0.4, 0, 0.3, 0.3, 0, 0, 0, 0}, 0, 0, 1, 1);
}

// The entries must stand in the order of the m_channels values: mono at index 0 for 1, stereo at 1
// for 2. Joint stereo at index 2 is offered for MP2 only.
void CConvertForm::FillChannels(int format)
{
    m_channelsCombo.ResetContent();
    CString text;
    text.LoadString(IDS_MONO);
    m_channelsCombo.AddString(text);
    text.LoadString(IDS_STEREO);
    m_channelsCombo.AddString(text);
    if (format == FORMAT_MP2) {
        text.LoadString(IDS_CONV_JOINT_STEREO);
        m_channelsCombo.AddString(text);
    }
}

// Makes the page show the given format. It fills the first list with profiles or channel modes,
// shows or hides the parameter controls, and at the end writes the members to the controls, which
// also sets the radio button and the selections in the refilled lists.
void CConvertForm::ChangeFormat(int format, bool exchangeFirst)
{
    if (exchangeFirst)
        UpdateData(TRUE);   // a folder that does not exist stops the exchange; the change goes on
    // Set after the exchange, which stores the radio button's state in the same member; the
    // caller's choice wins.
    m_format = format;
    const bool wma = format == FORMAT_WMA;
    auto show = [this](const int* ids, size_t n, bool visible) {
        for (size_t i = 0; i < n; ++i)
            if (CWnd* w = GetDlgItem(ids[i]))
                w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    if (wma) {
        SetLabelText(IDC_CONV_CHANNELS_LABEL, m_profileLabelText);
        m_channelsCombo.ResetContent();
        if (m_output) {
            try {
                // The object is asked for its profiles by number, from 1 to at most 50. A
                // _com_error from one of the calls ends the loop, and the names added up to then
                // stay in the list.
                for (long n = 1; n <= 50; ++n) {
                    VAVHelper::Call(m_output, VAV_FMT_WMA_PROFILE, n);
                    BSTR name = nullptr;
                    VAVHelper::Call(m_output, VAV_FMT_NAME, &name);
                    m_channelsCombo.AddString(CString(name));
                    ::SysFreeString(name);
                }
                VAVHelper::Call(m_output, VAV_FMT_WMA_PROFILE, long(m_wmaProfile));
            } catch (const _com_error&) {
            }
            // The loop has changed the profile set in m_output, the object that also encodes
            // during a run, and the page stays usable while a run goes on. This call stands after
            // the catch so that it also follows a failed loop.
            RestoreRunConfiguration();
        }
        show(kRateControls, 2, false);
        show(kBitrateControls, 2, false);
        show(kMinMaxControls, 4, false);
        if (CWnd* w = GetDlgItem(IDC_CONV_QUALITY_LABEL))
            w->ShowWindow(SW_HIDE);
    } else {
        FillChannels(format);
        SetLabelText(IDC_CONV_CHANNELS_LABEL, m_channelsLabelText);
        // The rate applies to the four formats other than WMA, the bitrate to all of these but
        // WAV, and the minimum and maximum to Ogg only.
        show(kRateControls, 2, true);
        show(kBitrateControls, 2, format != FORMAT_WAV);
        show(kMinMaxControls, 4, format == FORMAT_OGG);
        if (format != FORMAT_OGG)
            if (CWnd* w = GetDlgItem(IDC_CONV_QUALITY_LABEL))
                w->ShowWindow(SW_HIDE);
    }
    for (int id : {IDC_CONV_QUALITY, IDC_CONV_QUALITY_SPIN})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    UpdateData(FALSE);
}

void CConvertForm::SetLabelText(int id, const CString& text)
{
    CWnd* label = GetDlgItem(id);
    if (!label)
        return;
    CString old;
    label->GetWindowText(old);
    // An unchanged text needs no repainting, so the label does not flicker when one MPEG format
    // follows another.
    if (old == text)
        return;
    // The label draws on the page's background without filling it, and the page does not
    // paint under a visible child: the old text goes with the background painted while the
    // label is hidden, or the new one is drawn over it.
    const bool visible = (label->GetStyle() & WS_VISIBLE) != 0;
    // The label's own style bit is tested: IsWindowVisible would also say no while the whole page
    // is hidden, and the label would then not be treated as shown.
    if (visible)
        label->ShowWindow(SW_HIDE);
    label->SetWindowText(text);
    if (visible) {
        CRect rc;
        label->GetWindowRect(&rc);
        ScreenToClient(&rc);
        // The background has to be painted at once, while the label is still hidden; a paint left
        // for later would come after the label is shown again.
        RedrawWindow(&rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        label->ShowWindow(SW_SHOW);
    }
}

void CConvertForm::OnFormatClicked(UINT id)
{
    switch (id) {
    case IDC_CONV_FORMAT_MP2: ChangeFormat(FORMAT_MP2, true); break;
    case IDC_CONV_FORMAT_MP3: ChangeFormat(FORMAT_MP3, true); break;
    case IDC_CONV_FORMAT_OGG: ChangeFormat(FORMAT_OGG, true); break;
    case IDC_CONV_FORMAT_WAV: ChangeFormat(FORMAT_WAV, true); break;
    case IDC_CONV_FORMAT_WMA: ChangeFormat(FORMAT_WMA, true); break;
    default: break;
    }
}

// The check box is read before the folder is checked in DoDataExchange, so m_sameFolder is current
// here even when the folder does not exist.
void CConvertForm::OnSameFolderClicked()
{
    if (!m_initialised)
        return;
    UpdateData(TRUE);
    if (CWnd* folder = GetDlgItem(IDC_CONV_FOLDER))
        folder->EnableWindow(m_sameFolder ? FALSE : TRUE);
}

void CConvertForm::OnFolderChange()
{
    // Notifications raised while the page is being set up are ignored, so they neither read
    // half-prepared controls nor overwrite the stored folder.
    if (!m_initialised)
        return;
    // While the user types, a path is not yet whole: it is not checked on every key.
    m_checkFolder = false;
    // The flag is off for this one exchange only. The text is stored after each change, complete
    // or not; the constructor has it checked when the page is next made.
    UpdateData(TRUE);
    m_checkFolder = true;
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kSection, kFolderKey, m_folder);
}

// The chooser has supplied a whole path, so unlike in OnFolderChange the exchange runs with the
// folder check on.
LRESULT CConvertForm::OnFolderChosen(WPARAM, LPARAM)
{
    if (!m_initialised)
        return 0;
    UpdateData(TRUE);
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kSection, kFolderKey, m_folder);
    return 0;
}

void CConvertForm::OnQualityChange()
{
    CString text;
    GetDlgItemText(IDC_CONV_QUALITY, text);
    // An empty box is left alone, so that the user can clear it and type a new number.
    if (text.IsEmpty())
        return;
    const int value = atoi(text);
    // Setting the text raises the change notification again. The second call finds a value inside
    // the limits and does nothing: -5 becomes 0, and 0 stays.
    if (value < 0)
        SetDlgItemText(IDC_CONV_QUALITY, "0");
    else if (value > 350)
        SetDlgItemText(IDC_CONV_QUALITY, "350");
}

// Hands the page's format object, texts and list selections to the modal dialog, then takes over
// the format and selections it leaves. The result of DoModal is not looked at, so what the dialog
// holds on closing is applied either way.
void CConvertForm::OnSettings()
{
    CDlgQuorinConvSettings dlg(this);
    dlg.m_pFormatObject = m_output;
    // The dialog's pointer gets its own reference, apart from the one the page releases in its
    // destructor.
    if (m_output)
        m_output->AddRef();
    dlg.m_strChannelsLabel = m_channelsLabelText;
    dlg.m_strProfileLabel = m_profileLabelText;
    dlg.m_nWmaProfile = m_wmaProfile;
    dlg.m_nFormat = m_format;
    CComboBox* lists[] = {&m_channelsCombo, &m_rateCombo, &m_bitrateCombo, &m_minCombo, &m_maxCombo};
    // The order of lists fixes what each entry of m_selections means, both here and when they are
    // read back below.
    for (int i = 0; i < 5; ++i)
        dlg.m_selections[i] = lists[i]->GetCurSel();
    dlg.DoModal();
    RestoreRunConfiguration();
    ChangeFormat(dlg.m_nFormat, true);
    // ChangeFormat refills the first list and selects by the members, so the dialog's selections
    // have to be set after it. SetCurSel sends no notification; the members take these values at
    // the next UpdateData(TRUE).
    for (int i = 0; i < 5; ++i)
        lists[i]->SetCurSel(dlg.m_selections[i]);
}

LRESULT CConvertForm::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // FALSE leaves controls without a command handler as they are instead of disabling them.
    UpdateDialogControls(this, FALSE);
    return 0;
}

void CConvertForm::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CConvertForm::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Both view pointers are the same when only the frame is activated again. The selection then
    // stays; the first row is selected only on a change from another view.
    if (bActivate && pActivateView != pDeactiveView && !m_items.empty() && m_list.m_hWnd) {
        m_list.SelectItem(0, TRUE);
        m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    }
}

void CConvertForm::OnDestroy()
{
    // The page's window and its child list still exist at this point, so the capture can be
    // released and the drop target revoked before the list window goes.
    EndDrag(false);
    if (m_dropTarget)
        m_dropTarget->Revoke();
    CVixFormView::OnDestroy();
}
