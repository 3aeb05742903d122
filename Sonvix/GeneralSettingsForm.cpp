// The "Allgemein" task page (see GeneralSettingsForm.h).
#include "GeneralSettingsForm.h"

#include <shlobj.h>

#include <cstdlib>

#include "KWFFileTool.h"
#include "KWFScopedCount.h"
#include "KWFWindowUtil.h"
#include "PageStyle.h"
#include "PagesHost.h"
#include "ProjectTypeTable.h"
#include "SonvixResource.h"

namespace {

const char kSection[] = "Settings";
// The position in this table is the stored PathNaming number, so reordering would change what
// existing settings mean. FillNamingChoices uses each text as a format string with the folder as
// its one argument.
const UINT kNamingChoices[] = {IDS_NAMING_ARTIST_TITLE, IDS_NAMING_ARTIST_FOLDER, IDS_NAMING_STATION_ARTIST_TITLE,
                               IDS_NAMING_STATION_ARTIST_FOLDER};
// Here too the position is the stored number (RipperPathNaming), but the texts are shown as they
// are, without formatting.
const UINT kRipNamingChoices[] = {IDS_RIP_NAMING_1, IDS_RIP_NAMING_2, IDS_RIP_NAMING_3, IDS_RIP_NAMING_4};

// Gives a control's rectangle in client coordinates of the parent; a control that does not exist
// gives an all-zero rectangle.
CRect ChildRect(CWnd* parent, int id)
{
    CRect rc;
    if (CWnd* child = parent->GetDlgItem(id)) {
        child->GetWindowRect(&rc);
        parent->ScreenToClient(&rc);
    }
    return rc;
}

} // namespace

// Values travel from the profile through Load into m_loaded and the controls, and back through
// ReadControls and Apply. The change handlers only mark the page as changed and keep dependent
// controls in step; they store nothing.
IMPLEMENT_DYNAMIC(CGeneralSettingsForm, CVixFormView)

BEGIN_MESSAGE_MAP(CGeneralSettingsForm, CVixFormView)
    ON_BN_CLICKED(IDC_PAGE_DEFAULTS, OnDefaults)
    ON_BN_CLICKED(IDC_PAGE_UNDO, OnUndo)
    ON_BN_CLICKED(IDC_PAGE_APPLY, OnApply)
    ON_BN_CLICKED(IDC_GS_BACK, OnBack)
    ON_CBN_SELCHANGE(IDC_GS_BANDWIDTH, OnBandwidthChanged)
    ON_EN_CHANGE(IDC_GS_KBIT, OnKbitChanged)
    ON_EN_CHANGE(IDC_GS_PREGAP, OnPregapChanged)
    ON_CBN_SELCHANGE(IDC_GS_NAMING, OnOtherChanged)
    ON_CBN_SELCHANGE(IDC_GS_RIP_NAMING, OnOtherChanged)
    ON_BN_CLICKED(IDC_GS_BUP, OnOtherChanged)
    ON_BN_CLICKED(IDC_GS_SKIP_ERRORS, OnOtherChanged)
    ON_BN_CLICKED(IDC_GS_HIDE_PREVIEW, OnOtherChanged)
END_MESSAGE_MAP()

void CGeneralSettingsForm::DoDataExchange(CDataExchange* pDX)
{
    CVixFormView::DoDataExchange(pDX);
    // Only labels and buttons are bound to members. The setting controls are reached by their ids
    // in ShowValues and ReadControls, so a data exchange here moves no setting.
    DDX_Control(pDX, IDC_GS_LABEL_RADIO, m_labelRadio);
    DDX_Control(pDX, IDC_GS_LABEL_BURN, m_labelBurn);
    DDX_Control(pDX, IDC_GS_LABEL_RIP, m_labelRip);
    DDX_Control(pDX, IDC_PAGE_DEFAULTS, m_defaultsButton);
    DDX_Control(pDX, IDC_PAGE_UNDO, m_undoButton);
    DDX_Control(pDX, IDC_PAGE_APPLY, m_applyButton);
    DDX_Control(pDX, IDC_GS_BACK, m_backButton);
}

// Styles the controls, fills the bandwidth list once, shows the values again and then fits the
// layout to the start task. The naming lists are not filled here but at each activation.
void CGeneralSettingsForm::OnInitialUpdate()
{
    CVixFormView::OnInitialUpdate();
    sonvix::StyleSectionLabel(m_labelRadio, IDP_ICON_SETTINGS_RADIO);
    sonvix::StyleSectionLabel(m_labelBurn, IDP_ICON_SETTINGS_BURN);
    sonvix::StyleSectionLabel(m_labelRip, IDP_ICON_SETTINGS_RIP);
    for (CKWFSkinButton* b : {&m_defaultsButton, &m_undoButton, &m_applyButton, &m_backButton})
        sonvix::SkinPageButton(*b);
    const sonvix::FormLook& look = sonvix::ProgramFormLook();
    const COLORREF normal = sonvix::ArgbToColorRef(look.bandEndColor);
    // The two formats order the bytes differently: with the start value 0xFFF7941D (red F7, green
    // 94, blue 1D) the matching COLORREF is 0x1D94F7. White, used for the pressed state, reads the
    // same in both.
    const COLORREF hot = sonvix::ArgbToColorRef(look.labelBandColor);
    const COLORREF pressed = 0xFFFFFF;
    m_backButton.SetTextColors(&normal, &hot, &pressed);

    FillBandwidthChoices();
    // The page shown at the start is activated (and has loaded its values) before this: the
    // choices just inserted show the loaded bandwidth.
    ShowValues(m_loaded);

    HideStartTaskGroups(sonvix::PulledPagesHost().startTask);

    for (int id : {IDC_GS_LABEL_RADIO, IDC_GS_LABEL_BURN, IDC_GS_LABEL_RIP, IDC_GS_NAMING, IDC_GS_RIP_NAMING})
        BindControlByFactors(id, 0, 0, 1, 0);
    BindControlByFactors(IDC_GS_BACK, 0, 1, 0, 0);
    for (int id : {IDC_PAGE_DEFAULTS, IDC_PAGE_UNDO, IDC_PAGE_APPLY})
        BindControlByFactors(id, 1, 1, 0, 0);
    BindControlByFactors(IDC_GS_BANDWIDTH, 0, 0, 0.5, 0);
    BindControlByFactors(IDC_GS_KBIT_LABEL, 0.5, 0, 0, 0);
    BindControlByFactors(IDC_GS_KBIT, 0.5, 0, 0.5, 0);
    SetChanged(false);
}

// Adds one row per table entry and keeps its kbit value as item data. ShowValues and OnKbitChanged
// select rows by table index, so the list must keep the table's order and must not sort. Nothing
// is cleared first: a second call would double the rows.
void CGeneralSettingsForm::FillBandwidthChoices()
{
    CKWFScopedCount quiet(m_nQuiet);
    if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_GS_BANDWIDTH))) {
        CString custom;
        custom.LoadString(IDS_BANDWIDTH_CUSTOM);
        for (const sonvix::BandwidthChoice& c : sonvix::kBandwidthChoices) {
            // An entry without a text of its own is the one for a freely typed bandwidth and takes
            // its name from the resources.
            const int i = combo->AddString(c.text ? c.text : static_cast<LPCSTR>(custom));
            combo->SetItemData(i, static_cast<DWORD_PTR>(c.kbit));
        }
    }
    // Seven characters allow at most 9999999, which std::atoi can return without overflowing an
    // int.
    if (CEdit* kbit = static_cast<CEdit*>(GetDlgItem(IDC_GS_KBIT)))
        kbit->SetLimitText(7);
}

// Started for one task, the page shows only what concerns it: the disc group goes for the
// internet radio, the radio group for disc burning (the controls below it move up; the
// buttons at the bottom stay near their place).
void CGeneralSettingsForm::HideStartTaskGroups(int startTask)
{
    // Only the left and right edges are used below; they are wide enough to span the page whatever
    // its present size.
    const CRect client(0, 0, 0x7FFF, 0x7FFF);
    if (startTask == sonvix::kInternetRadioTask) {
        // The area reaches one pixel past the top edges of its first and last control, so it
        // overlaps both without depending on their heights.
        const CRect area(client.left, ChildRect(this, IDC_GS_LABEL_BURN).top - 1, client.right,
                         ChildRect(this, IDC_GS_PREGAP).top + 1);
        ShowChildWindowsInRect(m_hWnd, area, true);
    } else if (startTask == 6) {
        const int radioTop = ChildRect(this, IDC_GS_LABEL_RADIO).top;
        const CRect area(client.left, radioTop - 1, client.right, ChildRect(this, IDC_GS_KBIT).top + 1);
        ShowChildWindowsInRect(m_hWnd, area, true);
        // Measured before anything moves. With the radio label at 10, the burn label at 150 and
        // the buttons at 300, the distance is 140: the first shift brings the buttons to 160, the
        // second moves them down by 130 to 290.
        const int distance = ChildRect(this, IDC_GS_LABEL_BURN).top - radioTop;
        ShiftChildWindows(m_hWnd, -distance, area.top, false);
        // The position of the buttons is read again here because the first shift has already moved
        // them; the old one would miss them.
        ShiftChildWindows(m_hWnd, distance - 10, ChildRect(this, IDC_PAGE_DEFAULTS).top - 10, false);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

CString CGeneralSettingsForm::MusicFolder()
{
    CWinApp* app = AfxGetApp();
    return ExistingFolderOrMusic(app ? app->GetProfileString(kSection, "MusicFolder", "") : CString());
}

// An empty name skips the file system query. The directory bit is tested as well, so a file of
// that name does not count as a folder. If the music folder cannot be found either, the result is
// empty.
CString CGeneralSettingsForm::ExistingFolderOrMusic(const CString& folder)
{
    const DWORD attributes = folder.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return folder;
    char own[MAX_PATH] = {};
    if (FAILED(CKWFFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC, nullptr, 0, own)))
        return CString();
    return own;
}

// Rebuilds both naming lists, since the first one contains the music folder, which can differ from
// one activation to the next.
void CGeneralSettingsForm::FillNamingChoices()
{
    const std::string shown = sonvix::ShortenFolderForChoice(static_cast<LPCSTR>(MusicFolder()));
    struct Fill {
        int id;
        const UINT* strings;
        bool withFolder;
    } fills[] = {{IDC_GS_NAMING, kNamingChoices, true}, {IDC_GS_RIP_NAMING, kRipNamingChoices, false}};
    CKWFScopedCount quiet(m_nQuiet);
    for (const Fill& f : fills) {
        CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(f.id));
        if (!combo)
            continue;
        // ResetContent drops the selection, so it is put back by index afterwards. On the first
        // fill it is CB_ERR (-1), which leaves nothing selected until Load shows the stored value.
        const int selected = combo->GetCurSel();
        combo->ResetContent();
        // Both tables must have exactly four entries, as this count is not derived from them.
        for (int i = 0; i < 4; ++i) {
            CString text;
            text.LoadString(f.strings[i]);
            if (f.withFolder) {
                // The result needs a string of its own because text is the format being read.
                CString formatted;
                formatted.Format(text, shown.c_str());
                text = formatted;
            }
            combo->AddString(text);
        }
        combo->SetCurSel(selected);
    }
}

// Writes a full set of values into the controls without marking the page as changed; callers set
// that state themselves. The combo boxes must exist, as they are used without a null test.
void CGeneralSettingsForm::ShowValues(const sonvix::GeneralSettings& v)
{
    // Setting the text of an edit box raises EN_CHANGE while the call is still running. Without
    // the count, OnKbitChanged and OnPregapChanged would treat the page's own writing as input.
    CKWFScopedCount quiet(m_nQuiet);
    static_cast<CComboBox*>(GetDlgItem(IDC_GS_NAMING))->SetCurSel(v.pathNaming);
    static_cast<CComboBox*>(GetDlgItem(IDC_GS_RIP_NAMING))->SetCurSel(v.ripperPathNaming);
    static_cast<CComboBox*>(GetDlgItem(IDC_GS_BANDWIDTH))->SetCurSel(static_cast<int>(sonvix::BandwidthChoiceOf(v.bandwidth)));
    SetDlgItemInt(IDC_GS_KBIT, static_cast<UINT>(v.bandwidth), TRUE);
    SetDlgItemInt(IDC_GS_PREGAP, static_cast<UINT>(v.trackPregap), TRUE);
    CheckDlgButton(IDC_GS_BUP, v.bup ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GS_SKIP_ERRORS, v.skipErrorMessages ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GS_HIDE_PREVIEW, v.hidePreview ? BST_CHECKED : BST_UNCHECKED);
}

// Starts from m_loaded, so a list without a selection keeps its loaded value. For example, a
// stored PathNaming of 7 selects no row among four; GetCurSel gives CB_ERR and 7 is kept.
sonvix::GeneralSettings CGeneralSettingsForm::ReadControls() const
{
    sonvix::GeneralSettings v = m_loaded;
    auto index = [this](int id, int fallback) {
        const int i = static_cast<CComboBox*>(GetDlgItem(id))->GetCurSel();
        return i == CB_ERR ? fallback : i;
    };
    v.pathNaming = index(IDC_GS_NAMING, v.pathNaming);
    v.ripperPathNaming = index(IDC_GS_RIP_NAMING, v.ripperPathNaming);
    CString text;
    GetDlgItemText(IDC_GS_KBIT, text);
    // Empty text or text that does not start with a number gives 0.
    v.bandwidth = std::atoi(text);
    GetDlgItemText(IDC_GS_PREGAP, text);
    v.trackPregap = std::atoi(text);
    v.bup = IsDlgButtonChecked(IDC_GS_BUP) == BST_CHECKED ? 1 : 0;
    v.skipErrorMessages = IsDlgButtonChecked(IDC_GS_SKIP_ERRORS) == BST_CHECKED ? 1 : 0;
    v.hidePreview = IsDlgButtonChecked(IDC_GS_HIDE_PREVIEW) == BST_CHECKED ? 1 : 0;
    return v;
}

// Reads the stored settings; a missing entry keeps the default that GeneralSettings starts with.
// It serves both activation and undo, so undo returns to what Apply last wrote.
void CGeneralSettingsForm::Load()
{
    sonvix::GeneralSettings v;
    if (CWinApp* app = AfxGetApp()) {
        auto get = [app](const char* key, int def) { return static_cast<int>(app->GetProfileInt(kSection, key, def)); };
        v.pathNaming = get("PathNaming", v.pathNaming);
        v.bandwidth = get("Bandwidth", v.bandwidth);
        v.bup = get("BUP", v.bup);
        v.skipErrorMessages = get("SkipErrorMessages", v.skipErrorMessages);
        v.hidePreview = get("HidePreview", v.hidePreview);
        v.trackPregap = get("AudioCDTrackPregap", v.trackPregap);
        v.ripperPathNaming = get("RipperPathNaming", v.ripperPathNaming);
    }
    m_loaded = v;
    ShowValues(v);
    SetChanged(false);
}

// Stores all seven values, whether or not anything was changed, since leaving the page also comes
// here.
void CGeneralSettingsForm::Apply()
{
    const sonvix::GeneralSettings v = ReadControls();
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileInt(kSection, "PathNaming", v.pathNaming);
        app->WriteProfileInt(kSection, "Bandwidth", v.bandwidth);
        app->WriteProfileInt(kSection, "BUP", v.bup);
        app->WriteProfileInt(kSection, "SkipErrorMessages", v.skipErrorMessages);
        app->WriteProfileInt(kSection, "HidePreview", v.hidePreview);
        app->WriteProfileInt(kSection, "AudioCDTrackPregap", v.trackPregap);
        app->WriteProfileInt(kSection, "RipperPathNaming", v.ripperPathNaming);
    }
    // The host record is filled from the profile by ReadPagesHostValues and does not follow later
    // writes by itself. The new values are therefore set here and then pushed.
    sonvix::PagesHost& host = sonvix::ProgramPagesHost();
    host.bandwidth = v.bandwidth;
    host.bufferUnderrunProtection = v.bup == 1;
    host.trackPregap = v.trackPregap;
    sonvix::PushPagesHost();
    // The stored values become the new base for the fallbacks in ReadControls.
    m_loaded = v;
    SetChanged(false);
}

// Undo and apply are usable only while there is something to undo or store; the defaults button is
// left alone.
void CGeneralSettingsForm::SetChanged(bool changed)
{
    m_bChanged = changed;
    for (int id : {IDC_PAGE_UNDO, IDC_PAGE_APPLY})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(changed);
}

void CGeneralSettingsForm::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CVixFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (pActivateView && pActivateView == pDeactiveView)
        return;  // the frame came back to the front: no page change
    if (bActivate) {
        // The lists must have their rows before Load selects one: a selection in an empty list has
        // no effect.
        FillNamingChoices();
        Load();
    } else {
        Apply();
    }
}

// Only shows the defaults. They are stored by Apply or on leaving the page, and until then undo
// brings the stored values back. The change is marked by hand because ShowValues is quiet.
void CGeneralSettingsForm::OnDefaults()
{
    ShowValues(sonvix::GeneralSettings{});
    SetChanged(true);
}

void CGeneralSettingsForm::OnUndo()
{
    Load();
}

void CGeneralSettingsForm::OnApply()
{
    Apply();
}

void CGeneralSettingsForm::OnBack()
{
    // The function object may be empty, and calling it then would throw.
    if (sonvix::ProgramPagesHost().switchToPreviousTask)
        sonvix::ProgramPagesHost().switchToPreviousTask();
}

void CGeneralSettingsForm::OnBandwidthChanged()
{
    if (m_nQuiet)
        return;
    SetChanged(true);
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_GS_BANDWIDTH));
    const int i = combo->GetCurSel();
    if (i == CB_ERR)
        return;
    const int kbit = static_cast<int>(combo->GetItemData(i));
    // 0 marks the row for a free bandwidth: the number already in the box stays for the user to
    // edit.
    if (kbit != 0) {
        // Keeps OnKbitChanged from answering this write by choosing a row again.
        CKWFScopedCount quiet(m_nQuiet);
        SetDlgItemInt(IDC_GS_KBIT, static_cast<UINT>(kbit), TRUE);
    }
}

// The reverse of OnBandwidthChanged: each edit selects the row that belongs to the number, so list
// and box agree while the user types.
void CGeneralSettingsForm::OnKbitChanged()
{
    if (m_nQuiet)
        return;
    CString text;
    GetDlgItemText(IDC_GS_KBIT, text);
    {
        CKWFScopedCount quiet(m_nQuiet);
        static_cast<CComboBox*>(GetDlgItem(IDC_GS_BANDWIDTH))
            ->SetCurSel(static_cast<int>(sonvix::BandwidthChoiceOf(std::atoi(text))));
    }
    SetChanged(true);
}

void CGeneralSettingsForm::OnPregapChanged()
{
    if (m_nQuiet)
        return;
    SetChanged(true);
    CString text;
    GetDlgItemText(IDC_GS_PREGAP, text);
    const int typed = std::atoi(text);
    const int kept = sonvix::ClampTrackPregap(typed);
    // The box is rewritten only if the limit changed the number; rewriting it at each key would
    // move the caret for valid input too. The quiet count stops the write from entering this
    // handler again.
    if (kept != typed) {
        CKWFScopedCount quiet(m_nQuiet);
        SetDlgItemInt(IDC_GS_PREGAP, static_cast<UINT>(kept), TRUE);
        if (CEdit* edit = static_cast<CEdit*>(GetDlgItem(IDC_GS_PREGAP)))
            edit->SetSel(edit->GetWindowTextLength(), edit->GetWindowTextLength());  // typing goes on at the end
    }
}

// Shared by the naming lists and check boxes, which have no dependent control to update.
void CGeneralSettingsForm::OnOtherChanged()
{
    if (!m_nQuiet)
        SetChanged(true);
}
