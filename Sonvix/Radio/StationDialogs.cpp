// Dialogs around the station list (see StationDialogs.h).
#include "StationDialogs.h"

#include "KWFAppUtil.h"
#include "KWFFileTool.h"
#include "KWFWindowPlacement.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "RadioSettings.h"
#include "RadioStation.h"
#include "StationListCtrl.h"

namespace {

constexpr UINT kAppIconId = 128;
RadioOpenLocationFn g_openLocation = nullptr;

}  // namespace

void SetRadioOpenLocation(RadioOpenLocationFn fn)
{
    g_openLocation = fn;
}

HRESULT RadioOpenLocation(LPCSTR path)
{
    // A function set with SetRadioOpenLocation replaces the host's way of opening completely;
    // setting nullptr brings the host back.
    if (g_openLocation != nullptr)
        return g_openLocation(path);
    return RadioFormHost().OpenFile(path) ? S_OK : E_FAIL;
}

void SetUpRadioDialog(CKWFResizeableDialog* dialog)
{
    // Sends to the dialog window and looks up its controls, so it must be called after the base
    // class's OnInitDialog. The buttons are tested because a dialog may lack one of them.
    HINSTANCE instance = AfxGetResourceHandle();
    if (HICON icon = ::LoadIcon(instance, MAKEINTRESOURCE(kAppIconId))) {
        dialog->SetIcon(icon, TRUE);
        dialog->SetIcon(icon, FALSE);
    }
    if (dialog->GetDlgItem(IDOK) != nullptr)
        dialog->BindControlByFactors(IDOK, 1, 1, 0, 0);
    if (dialog->GetDlgItem(IDCANCEL) != nullptr)
        dialog->BindControlByFactors(IDCANCEL, 1, 1, 0, 0);
}

void StyleSectionLabel(CWnd* dialog, CKWFLabel& label, int id, UINT iconId)
{
    // A dialog without this label is left as it is. The label object stays tied to the control, so
    // it must live as long as the dialog window; callers pass a member.
    if (dialog->GetDlgItem(id) == nullptr || !label.SubclassDlgItem(id, dialog))
        return;
    // The forms' section look: bold text over a band from orange to black, 2 pixels high.
    label.SetTransparent(true, false);
    label.SetFontBold(true, false);
    label.SetGradientBackground(1, 0xFFF7941D, 0xFF000000, 2);
    label.LoadIcon(iconId);
    label.SetIconSpacing(2, false);
}

// ---- add a station ------------------------------------------------------------------------

BOOL CAddStationDlg::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    SetUpRadioDialog(this);
    SetDlgItemText(IDC_ADD_URL, m_strUrl);
    if (CWnd* query = GetDlgItem(IDC_ADD_QUERY))
        query->ShowWindow(SW_HIDE);
    BindControlByFactors(IDC_ADD_URL, 0, 0, 1, 0);
    return TRUE;
}

void CAddStationDlg::OnOK()
{
    // The text is taken as typed, even when empty; checking it is left to the caller.
    GetDlgItemText(IDC_ADD_URL, m_strUrl);
    EndDialog(IDOK);
}

// ---- station properties -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStationPropertyDlg, CKWFResizeableDialog)
    ON_COMMAND(IDC_PROP_SPLIT_NONE, OnModeClicked)
    ON_COMMAND(IDC_PROP_SPLIT_TIME, OnModeClicked)
    ON_COMMAND(IDC_PROP_SPLIT_SIZE, OnModeClicked)
    ON_COMMAND(IDC_PROP_SPLIT_TITLE, OnModeClicked)
END_MESSAGE_MAP()

BOOL CStationPropertyDlg::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    SetUpRadioDialog(this);
    m_time.SubclassDlgItem(IDC_PROP_TIME, this);
    m_sizes.SubclassDlgItem(IDC_PROP_SIZE, this);
    m_sign.SubclassDlgItem(IDC_PROP_OFFSET_SIGN, this);
    StyleSectionLabel(this, m_stationLabel, IDC_PROP_SECTION, IDI_RADIO_STATION);
    StyleSectionLabel(this, m_splitLabel, IDC_PROP_SPLIT_SECTION, IDI_RADIO_SPLIT);

    const StationEntry& e = *m_pEntry;
    SetDlgItemText(IDC_PROP_NAME, e.strTitle);
    SetDlgItemText(IDC_PROP_URL, e.strUrl);
    // The number field shows the offset without its sign, and the box beside it holds the
    // direction: -5 is shown as 5 with the second entry selected. OnOK puts the two together
    // again.
    SetDlgItemInt(IDC_PROP_OFFSET, UINT(e.nOffset < 0 ? -e.nOffset : e.nOffset), FALSE);
    SetDlgItemInt(IDC_PROP_OVERLAP, UINT(e.nOverlap), FALSE);
    SetDlgItemText(IDC_PROP_BLACKLIST, e.strBlackList);
    m_sign.AddString(LoadText(IDS_PROP_BEFORE));
    m_sign.AddString(LoadText(IDS_PROP_AFTER));
    // Zero has no direction and gets the second entry; OnOK's minus then leaves it at 0.
    m_sign.SetCurSel(e.nOffset <= 0 ? 1 : 0);

    m_time.SetFormat("HH:mm:ss");
    // The picker needs a valid date as well, so today's is taken and only the time of day
    // replaced.
    SYSTEMTIME st = {};
    ::GetLocalTime(&st);
    // nSplitSize means seconds or KB depending on the split mode, so it is read as a time only in
    // time mode; otherwise the picker starts at 00:00:00.
    const int seconds = e.nSplitMode == SPLIT_TIME ? e.nSplitSize : 0;
    // 3725 seconds become 1:02:05. The picker can't show a day or more: 90000 seconds (25 hours)
    // appear as 1:00:00.
    st.wHour = WORD((seconds / 3600) % 24);
    st.wMinute = WORD((seconds / 60) % 60);
    st.wSecond = WORD(seconds % 60);
    st.wMilliseconds = 0;
    m_time.SetTime(&st);
    // The entry keeps KB, the box works in bytes. The product is made in 64 bits because an int
    // would overflow from 2097152 KB (2 GB) on.
    m_sizes.FillSizes(IDS_PROP_SIZES, e.nSplitMode == SPLIT_SIZE ? LONGLONG(e.nSplitSize) * 1024 : 0, false);

    // An unknown stored mode is treated as splitting by title. The sum below needs the four button
    // ids to follow one another in the order of the split modes, and CheckedMode reverses it.
    const int mode = (e.nSplitMode >= SPLIT_NONE && e.nSplitMode <= SPLIT_TITLE) ? e.nSplitMode : SPLIT_TITLE;
    CheckRadioButton(IDC_PROP_SPLIT_NONE, IDC_PROP_SPLIT_TITLE, IDC_PROP_SPLIT_NONE + mode);
    EnableForMode(mode);

    BindControlByFactors(IDC_PROP_NAME, 0, 0, 1, 0);
    BindControlByFactors(IDC_PROP_URL, 0, 0, 1, 0);
    BindControlByFactors(IDC_PROP_BLACKLIST_LABEL, 0.3, 0, 1, 0);
    BindControlByFactors(IDC_PROP_OFFSET_LABEL, 0.3, 0, 0, 0);
    BindControlByFactors(IDC_PROP_OFFSET_SIGN, 0.6, 0, 0, 0);
    BindControlByFactors(IDC_PROP_OVERLAP_LABEL, 0.9, 0, 0, 0);
    return TRUE;
}

int CStationPropertyDlg::CheckedMode() const
{
    const int id = GetCheckedRadioButton(IDC_PROP_SPLIT_NONE, IDC_PROP_SPLIT_TITLE);
    // 0 means that no button is checked, which counts as title mode as in OnInitDialog.
    return id == 0 ? SPLIT_TITLE : id - IDC_PROP_SPLIT_NONE;
}

void CStationPropertyDlg::EnableForMode(int mode)
{
    auto enable = [this](int id, bool on) {
        // Controls the template lacks are skipped.
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    enable(IDC_PROP_SIZE, mode == SPLIT_SIZE);
    enable(IDC_PROP_TIME, mode == SPLIT_TIME);
    enable(IDC_PROP_TIME_LABEL, mode == SPLIT_TIME);
    for (int id : {IDC_PROP_OFFSET, IDC_PROP_OFFSET_SIGN, IDC_PROP_OVERLAP, IDC_PROP_BLACKLIST})
        enable(id, mode == SPLIT_TITLE);
}

bool CStationPropertyDlg::ReadControls()
{
    // Uses MFC's exchange functions directly instead of UpdateData. On text that is no number or
    // lies outside 0 to 300 they show the message, put the focus in the field and throw; the
    // exception is caught here and turned into false. Fields read before the failure keep their
    // new value.
    CDataExchange dx(this, TRUE);
    try {
        DDX_Text(&dx, IDC_PROP_OFFSET, m_nOffset);
        DDV_MinMaxInt(&dx, m_nOffset, 0, 300);
        DDX_Text(&dx, IDC_PROP_OVERLAP, m_nOverlap);
        DDV_MinMaxInt(&dx, m_nOverlap, 0, 300);
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

void CStationPropertyDlg::OnModeClicked()
{
    // The result is ignored on purpose: a wrong number gets its message, but the mode still
    // changes. OnOK tests the numbers again.
    ReadControls();
    EnableForMode(CheckedMode());
}

void CStationPropertyDlg::OnOK()
{
    // All checks come before the first write to the entry, so a refused OK leaves it unchanged.
    if (!ReadControls())
        return;
    // A station without address would be lost: the list file keeps no row without one.
    CString url;
    GetDlgItemText(IDC_PROP_URL, url);
    // Trimmed on a copy: an address of blanks alone is refused, while the one stored stays as
    // typed.
    if (CString(url).Trim().IsEmpty()) {
        RadioFormHost().MessageBox(IDS_RADIO_INVALID_URL, MB_ICONERROR | MB_OK);
        GotoDlgCtrl(GetDlgItem(IDC_PROP_URL));
        return;
    }
    StationEntry& e = *m_pEntry;
    GetDlgItemText(IDC_PROP_NAME, e.strTitle);
    e.strUrl = url;
    e.nOverlap = m_nOverlap;
    e.nOffset = m_sign.GetCurSel() == 1 ? -m_nOffset : m_nOffset;
    const int mode = CheckedMode();
    // The size field is written only in the two modes that use it, in seconds or in KB: 1:02:05
    // gives 3725, and 5 MB gives 5120. In the other modes the old value stays.
    if (mode == SPLIT_TIME) {
        SYSTEMTIME st = {};
        if (m_time.GetTime(&st) == GDT_VALID)
            e.nSplitSize = st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
    } else if (mode == SPLIT_SIZE) {
        e.nSplitSize = int(m_sizes.GetSelectedSize() / 1024);
    }
    e.nSplitMode = mode;
    GetDlgItemText(IDC_PROP_BLACKLIST, e.strBlackList);
    // An entry without a run-time object needs nothing more. An existing one holds its own copies
    // of these values and would go on with the old ones.
    if (RadioStation* station = e.pStation) {
        station->Rename(e.strTitle);
        station->TakeOverProperties(e.strUrl, e.nOverlap, e.nOffset);
    }
    EndDialog(IDOK);
}

// ---- station search ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgSearchStation, CKWFResizeableDialog)
    ON_COMMAND(IDC_SEARCH_LIST, OnListResults)
END_MESSAGE_MAP()

CDlgSearchStation::CDlgSearchStation(CStationListCtrl* list) : CKWFResizeableDialog(IDD, nullptr), m_pList(list)
{
    // Each search field counts as switched on until the user has stored another choice. OnCancel
    // writes these values back under the same names.
    m_bByName = radiosettings::GetInt("StationSearchByName", 1);
    m_bByGenre = radiosettings::GetInt("StationSearchByGenre", 1);
    m_bByBitrate = radiosettings::GetInt("StationSearchByBitrate", 1);
    m_bByType = radiosettings::GetInt("StationSearchByType", 1);
    m_bIgnoreCase = radiosettings::GetInt("StationSearchIgnoreCase", 1);
    m_strText = radiosettings::GetString("StationSearchLastSearch", "");
}

BOOL CDlgSearchStation::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    SetUpRadioDialog(this);
    StyleSectionLabel(this, m_categoriesLabel, IDC_SEARCH_CATEGORIES, IDI_RADIO_LIST);
    StyleSectionLabel(this, m_searchForLabel, IDC_SEARCH_FOR, IDI_RADIO_SEARCH);
    CheckDlgButton(IDC_SEARCH_BY_NAME, m_bByName);
    CheckDlgButton(IDC_SEARCH_BY_GENRE, m_bByGenre);
    CheckDlgButton(IDC_SEARCH_BY_BITRATE, m_bByBitrate);
    CheckDlgButton(IDC_SEARCH_BY_TYPE, m_bByType);
    CheckDlgButton(IDC_SEARCH_IGNORE_CASE, m_bIgnoreCase);
    CheckDlgButton(IDC_SEARCH_IGNORE_SPACES, m_bIgnoreSpaces);
    SetDlgItemText(IDC_SEARCH_TEXT, m_strText);
    BindControlByFactors(IDC_SEARCH_TEXT, 0, 0, 1, 0);
    return TRUE;
}

void CDlgSearchStation::RestorePlacement()
{
    WINDOWPLACEMENT placement;
    InitWindowPlacement(placement);
    RestoreWindowPlacement(placement, m_hWnd, "PosDlgSearchStation");
}

BOOL CDlgSearchStation::PreTranslateMessage(MSG* pMsg)
{
    // Caught before the focused control sees the key, so F3 searches from any field of the dialog.
    // SW_RESTORE also brings back a minimized window.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F3) {
        ShowWindow(SW_RESTORE);
        DoSearch();
        return TRUE;
    }
    return CKWFResizeableDialog::PreTranslateMessage(pMsg);
}

void CDlgSearchStation::ReadControls()
{
    m_bByName = IsDlgButtonChecked(IDC_SEARCH_BY_NAME);
    m_bByGenre = IsDlgButtonChecked(IDC_SEARCH_BY_GENRE);
    m_bByBitrate = IsDlgButtonChecked(IDC_SEARCH_BY_BITRATE);
    m_bByType = IsDlgButtonChecked(IDC_SEARCH_BY_TYPE);
    m_bIgnoreCase = IsDlgButtonChecked(IDC_SEARCH_IGNORE_CASE);
    m_bIgnoreSpaces = IsDlgButtonChecked(IDC_SEARCH_IGNORE_SPACES);
    GetDlgItemText(IDC_SEARCH_TEXT, m_strText);
}

void CDlgSearchStation::DoSearch()
{
    ReadControls();
    // The button's text changes only once, at the first search; from then on it offers to search
    // again.
    if (!m_bSearched) {
        m_bSearched = true;
        SetDlgItemText(IDOK, LoadText(IDS_SEARCH_AGAIN));
    }
    m_pList->FindNext(m_strText, m_bByName, m_bByGenre, m_bByBitrate, m_bByType, m_bIgnoreCase, m_bIgnoreSpaces);
}

void CDlgSearchStation::ListResults()
{
    ReadControls();
    m_pList->MarkResults(m_strText, m_bByName, m_bByGenre, m_bByBitrate, m_bByType, m_bIgnoreCase,
                         m_bIgnoreSpaces);
    // Posted, not sent, so the owner handles it after this method has finished and the dialog is
    // hidden.
    if (CWnd* owner = m_pList->GetOwnerWindow())
        owner->PostMessage(WM_RADIO_SELECT_FAVORITE, 0x80000000u, 0);
    // Hidden, not destroyed: the texts and check marks are still there when the dialog is shown
    // again.
    ShowWindow(SW_HIDE);
}

void CDlgSearchStation::OnCancel()
{
    // Controls and placement must be read while the window exists, so DestroyWindow comes last. It
    // stands in for EndDialog, which would only hide a modeless dialog.
    ReadControls();
    WINDOWPLACEMENT placement;
    InitWindowPlacement(placement);
    if (GetWndPlacement(placement, m_hWnd))
        WriteWindowPlacement("PosDlgSearchStation", placement);
    radiosettings::SetInt("StationSearchByName", m_bByName);
    radiosettings::SetInt("StationSearchByGenre", m_bByGenre);
    radiosettings::SetInt("StationSearchByBitrate", m_bByBitrate);
    radiosettings::SetInt("StationSearchByType", m_bByType);
    radiosettings::SetInt("StationSearchIgnoreCase", m_bIgnoreCase);
    radiosettings::SetString("StationSearchLastSearch", m_strText);
    DestroyWindow();
}

void CDlgSearchStation::PostNcDestroy()
{
    // The list may already refer to another search dialog, so it forgets its pointer only if that
    // is this one.
    if (m_pList != nullptr && m_pList->GetSearchDialog() == this)
        m_pList->ForgetSearchDialog();
    // The object frees itself with its window. It must therefore be made with new, and nothing may
    // use it after DestroyWindow.
    delete this;
}

// ---- online search ----------------------------------------------------------------------

HRESULT COpenLinkHtmlCtrl::OnGetHostInfo(DOCHOSTUIINFO* pInfo)
{
    if (pInfo == nullptr)
        return E_POINTER;
    pInfo->cbSize = sizeof(DOCHOSTUIINFO);
    pInfo->dwFlags = 0x23;  // dialog-style host, no help menu, links in new windows
    return S_OK;
}

bool COpenLinkHtmlCtrl::OpenStationListLink(LPCSTR url)
{
    const CString path = CKWFFileTool::GetTempFileName("pls");
    // A failed download can leave part of a file behind, so the temporary file is removed on this
    // path too.
    if (path.IsEmpty() || !CKWFFileTool::DownloadUrlToFile(url, path)) {
        ::DeleteFileA(path);
        return false;
    }
    // The file is deleted right after this call, so whoever opens it must have finished reading on
    // return. The result is not passed on: true means that the link was downloaded, not that its
    // stations were accepted.
    RadioOpenLocation(path);
    ::DeleteFileA(path);
    return true;
}

void COpenLinkHtmlCtrl::OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName,
                                          CByteArray& baPostedData, LPCSTR lpszHeaders, BOOL* pbCancel)
{
    if (lpszURL != nullptr && strstr(lpszURL, "playlist.php?id=") != nullptr) {
        // Without the cancel flag the browser goes on to the address, so a failed download still
        // shows the user something.
        if (!OpenStationListLink(lpszURL))
            return;  // the directory's own page for the link is shown
        *pbCancel = TRUE;
    }
    // Ordinary links and links already handled both reach the base class; for the latter the
    // cancel flag is already set.
    CKWFHtmlCtrl::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, baPostedData, lpszHeaders, pbCancel);
}

BOOL CStationOnlineSearchDlg::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    SetUpRadioDialog(this);
    if (CWnd* link = GetDlgItem(IDC_ONLINE_LINK))
        link->ShowWindow(SW_HIDE);
    if (m_view.CreateFromControl(IDC_ONLINE_VIEW, this)) {
        // A start address set by the caller comes before the one from the string resources.
        const CString address = m_strStart.IsEmpty() ? LoadText(IDS_ONLINE_START_ADDRESS) : m_strStart;
        m_view.Navigate2(address, navNoHistory | navNoReadFromCache);
    }
    if (m_toolTip.Create(this)) {
        // Tips stay visible for 10 seconds (10000 ms).
        m_toolTip.SetDelayTime(TTDT_AUTOPOP, 10000);
        for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
            // A control's tip is the string resource with the same number as the control's id. A
            // control without such a string gets no tip, so a new one needs only a string, no
            // code.
            CString tip;
            if (tip.LoadString(UINT(child->GetDlgCtrlID())))
                m_toolTip.AddTool(child, tip);
        }
    }
    BindControlByFactors(IDC_ONLINE_VIEW, 0, 0, 1, 1);
    return TRUE;
}
