// The radio form's list dialogs and the favourites selector (see RadioListDialogs.h).
#include "RadioListDialogs.h"

#include <string>
#include <vector>

#include "KWFAppUtil.h"
#include "KWFRegistry.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "RadioFormLogic.h"
#include "RadioSettings.h"
#include "StationDialogs.h"
#include "StationList.h"
#include "StationListCtrl.h"

// The station-list folder used when the machine's "PlaylistURL" is not set.
static const char kBuiltInPlaylistFolder[] = "http://radio.example.org/playlists/";

// The placeholder only lends its position and id: the bar takes its size from its buttons and sits
// against the placeholder's right edge. Both dialogs that call this end with IDCANCEL when it
// returns false.
bool CreateListEditToolbar(CWnd* dialog, CBCGToolBar& bar, UINT placeholderId)
{
    CWnd* placeholder = dialog->GetDlgItem(int(placeholderId));
    if (placeholder == nullptr)
        return false;
    if (!bar.Create(dialog, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, placeholderId) ||
        !bar.LoadToolBar(IDR_LIST_EDIT_TOOLBAR))
        return false;
    // As owner, with routing through the frame off, the dialog receives the button commands in its
    // own message map.
    bar.SetOwner(dialog);
    bar.SetRouteCommandsViaFrame(FALSE);
    CRect place;
    placeholder->GetWindowRect(&place);
    dialog->ScreenToClient(&place);
    const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
    placeholder->ShowWindow(SW_HIDE);
    // The id moves from the hidden placeholder to the bar. Callers pass this id to
    // BindControlByFactors, and with two children sharing it a lookup by id could find the
    // placeholder.
    placeholder->SetDlgCtrlID(0);
    bar.SetDlgCtrlID(int(placeholderId));
    bar.SetWindowPos(nullptr, place.right - size.cx, place.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// ---- favourites -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFavoritesDlg, CKWFResizeableDialog)
    ON_COMMAND(ID_LIST_NEW_ENTRY, OnNewEntry)
    ON_COMMAND(ID_LIST_DELETE_ENTRY, OnDeleteEntries)
    ON_NOTIFY_EX(LVN_ENDLABELEDITA, IDC_FAV_LIST, OnEndLabelEdit)
    ON_NOTIFY_EX(NM_DBLCLK, IDC_FAV_LIST, OnDblClk)
END_MESSAGE_MAP()

BOOL CFavoritesDlg::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    SetUpRadioDialog(this);
    if (!CreateListEditToolbar(this, m_toolbar, IDC_FAV_TOOLBAR)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_list.SubclassDlgItem(IDC_FAV_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, LoadText(IDS_FAV_COL_NAME), LVCFMT_LEFT, client.Width() * 7 / 10);
    m_list.InsertColumn(1, LoadText(IDS_FAV_COL_USED), LVCFMT_LEFT, client.Width() * 3 / 10);
    // The item data keeps each favourite's bit, so OnOK can still tell which favourite a row
    // stands for after other rows are deleted. Favourite 1 gets 1u << 0 = 1, favourite 3 gets 4
    // and favourite 31 gets 1u << 30, which leaves bit 31 free.
    for (int n = 1; m_pList != nullptr && n <= m_pList->GetFavoriteCount() && n <= radioform::kMaxFavorites; ++n) {
        const DWORD bit = 1u << (n - 1);
        const int row = m_list.InsertItem(m_list.GetItemCount(), m_pList->GetFavoriteName(n));
        m_list.SetItemText(row, 1, LoadText(m_pList->AnyInFavorites(bit) ? IDS_FAV_YES : IDS_FAV_NO));
        m_list.SetItemData(row, bit);
    }
    BindControlByFactors(IDC_FAV_TOOLBAR, 1, 0, 0, 0);
    BindControlByFactors(IDC_FAV_LIST, 0, 0, 1, 1);
    if (m_bNewFavorite) {
        NewEntry();
        return FALSE;  // the focus stays in the new entry
    }
    return TRUE;
}

// The new row exists only in the dialog until OnOK. The limit counts the rows now shown, so
// deleting a row makes room for another.
void CFavoritesDlg::NewEntry()
{
    // At most 31 favourites: bit 31 is the search results' mark.
    if (m_list.GetItemCount() >= radioform::kMaxFavorites) {
        RadioFormHost().MessageBox(IDS_FAV_LIMIT, MB_ICONWARNING | MB_OK);
        return;
    }
    std::vector<std::string> names;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        names.emplace_back(m_list.GetItemText(row, 0));
    const std::string name = radioform::ProposeFavoriteName(std::string(LoadText(IDS_FAV_NEW_NAME)), names);
    const int row = m_list.InsertItem(m_list.GetItemCount(), name.c_str());
    m_list.SetItemText(row, 1, LoadText(IDS_FAV_NO));
    // Item data 0 tells PlanFavorites that the row has no favourite behind it yet.
    m_list.SetItemData(row, 0);
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_list.SetItemState(i, i == row ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
    // A list view starts label editing only while it has the focus.
    m_list.SetFocus();
    m_list.EditLabel(row);
}

void CFavoritesDlg::DeleteEntries()
{
    // A deletion moves the following rows up, so the search goes on from row - 1 and looks at the
    // same index again. With rows 1 and 2 selected, deleting 1 brings the old row 2 to index 1,
    // where GetNextItem(0) finds it.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;) {
        m_list.DeleteItem(row);
        row = m_list.GetNextItem(row - 1, LVNI_SELECTED);
    }
}

BOOL CFavoritesDlg::OnEndLabelEdit(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    // pszText is null when the editing was cancelled. TRUE as the result makes the list take the
    // new text; FALSE keeps the old one, so an empty name is refused as well.
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    *pResult = info->item.pszText != nullptr && info->item.pszText[0] != '\0';
    return TRUE;
}

BOOL CFavoritesDlg::OnDblClk(UINT, NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_list.GetSelectedCount() == 1)
        m_list.EditLabel(m_list.GetNextItem(-1, LVNI_SELECTED));
    return TRUE;
}

void CFavoritesDlg::OnOK()
{
    // Enter reaches the dialog as IDOK even while a label is being edited; without this test it
    // would close the dialog before the typed name is taken over.
    if (m_list.GetEditControl() != nullptr) {
        // Enter in the label editor ends the editing only.
        m_list.SetFocus();
        return;
    }
    std::vector<radioform::FavoriteRow> rows;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        rows.push_back({std::string(m_list.GetItemText(row, 0)), std::uint32_t(m_list.GetItemData(row))});
    const int count = m_pList ? m_pList->GetFavoriteCount() : 0;
    const radioform::FavoritePlan plan = radioform::PlanFavorites(count, rows);
    // The order matters. Renames carry the numbers from before the removal, so they come first:
    // with favourite 1 deleted and 3 renamed, the rename must still reach number 3. Additions come
    // last, behind the favourites that remain.
    if (m_pList != nullptr) {
        for (const auto& rename : plan.renames)
            m_pList->SetFavoriteName(rename.first, rename.second.c_str());
        if (plan.removedMask != 0)
            m_pList->RemoveFavorites(plan.removedMask);
        for (const std::string& name : plan.added)
            m_pList->AddFavorite(name.c_str());
        if (plan.removedMask != 0 || !plan.added.empty())
            m_pList->SetModified();
    }
    m_nNewFavorite = plan.newIndex;
    EndDialog(IDOK);
}

// ---- title filter rules -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgRadioFilter, CKWFResizeableDialog)
    ON_COMMAND(ID_LIST_NEW_ENTRY, OnNewRule)
    ON_COMMAND(ID_LIST_DELETE_ENTRY, OnDeleteRules)
END_MESSAGE_MAP()

BOOL CDlgRadioFilter::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    SetUpRadioDialog(this);
    if (!CreateListEditToolbar(this, m_toolbar, IDC_RULE_TOOLBAR)) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The index in these arrays is the number stored in nField and nMode. AddRow turns the number
    // into text and OnOK compares the text with entry 1 to get it back, so both arrays must be
    // filled before the first AddRow.
    m_fields.Add(RuleFieldName(0));
    m_fields.Add(RuleFieldName(1));
    m_modes.Add(RuleModeName(0));
    m_modes.Add(RuleModeName(1));
    m_list.SubclassDlgItem(IDC_RULE_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, LoadText(IDS_RULE_COL_FIELD), LVCFMT_LEFT, client.Width() / 3);
    m_list.InsertColumn(1, LoadText(IDS_RULE_COL_MODE), LVCFMT_LEFT, client.Width() / 3);
    m_list.InsertColumn(2, LoadText(IDS_RULE_COL_VALUE), LVCFMT_LEFT, client.Width() / 3);
    // m_pRules must not be null and must outlive the dialog: it is read here and written in OnOK.
    for (const TitleFilterRule& rule : m_pRules->m_rules)
        AddRow(rule.nField, rule.nMode, rule.strText);
    CheckDlgButton(IDC_RULE_ENABLED, m_pRules->m_bEnabled ? BST_CHECKED : BST_UNCHECKED);
    BindControlByFactors(IDC_RULE_TOOLBAR, 1, 0, 0, 0);
    BindControlByFactors(IDC_RULE_LIST, 0, 0, 1, 1);
    return TRUE;
}

void CDlgRadioFilter::AddRow(int field, int mode, LPCSTR text)
{
    // A number other than 1 is shown as entry 0, which keeps the index inside the two-entry
    // arrays. A stored mode of 7 thus appears as entry 0 and is saved as 0 on OK.
    const int row = m_list.InsertItem(m_list.GetItemCount(), m_fields[field == 1 ? 1 : 0]);
    m_list.SetItemText(1, row, m_modes[mode == 1 ? 1 : 0]);
    m_list.SetItemText(2, row, text);
    m_list.SetComboBox(field == 1 ? 1 : 0, &m_fields, row, 0);
    m_list.SetComboBox(mode == 1 ? 1 : 0, &m_modes, row, 1);
    // The first two columns offer a fixed choice and only the value is typed freely; OnOK relies
    // on this when it compares their texts.
    m_list.SetCellEditable(2, TRUE, row);
}

void CDlgRadioFilter::NewRule()
{
    AddRow(0, 0, "");
}

void CDlgRadioFilter::DeleteRules()
{
    // As in CFavoritesDlg::DeleteEntries, the same index is tried again because the next row has
    // moved into it.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;) {
        m_list.DeleteItem(row);
        row = m_list.GetNextItem(row - 1, LVNI_SELECTED);
    }
}

void CDlgRadioFilter::OnOK()
{
    // The rules are rebuilt from the rows in row order. Added, edited and deleted rows take effect
    // only here, so Cancel leaves the old rules as they were.
    m_pRules->m_rules.clear();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        TitleFilterRule rule;
        const CString field = m_list.GetItemText(0, row);
        rule.nField = field == m_fields[1] ? 1 : 0;
        rule.nMode = m_list.GetItemText(1, row) == m_modes[1] ? 1 : 0;
        rule.strText = m_list.GetItemText(2, row);
        m_pRules->m_rules.push_back(rule);
    }
    m_pRules->m_bEnabled = IsDlgButtonChecked(IDC_RULE_ENABLED) == BST_CHECKED;
    EndDialog(IDOK);
}

// ---- playlist update --------------------------------------------------------------------

const PlaylistGenre g_playlistGenres[23] = {
    {2055, "70s.pls", "Update70s"},
    {2268, "80s.pls", "Update80s"},
    {2061, "alternative.pls", "UpdateAlternative"},
    {2056, "ambient.pls", "UpdateAmbient"},
    {2269, "classical.pls", "UpdateClassical"},
    {2278, "comedy.pls", "UpdateComedy"},
    {2304, "country.pls", "UpdateCountry"},
    {2305, "dance.pls", "UpdateDance"},
    {2057, "electronic.pls", "UpdateElectronic"},
    {2306, "funk.pls", "UpdateFunk"},
    {2058, "industrial.pls", "UpdateIndustrial"},
    {2307, "jazz.pls", "UpdateJazz"},
    {2308, "metal.pls", "UpdateMetal"},
    {2309, "mixed.pls", "UpdateMixed"},
    {2310, "pop.pls", "UpdatePop"},
    {2059, "punk.pls", "UpdatePunk"},
    {2311, "rap.pls", "UpdateRap"},
    {2312, "rnb.pls", "UpdateRnb"},
    {2313, "rock.pls", "UpdateRock"},
    {2314, "talk.pls", "UpdateTalk"},
    {2315, "techno.pls", "UpdateTechno"},
    {2060, "wave.pls", "UpdateWave"},
    {2277, "world.pls", "UpdateWorld"},
};

BEGIN_MESSAGE_MAP(CDlgInternetUpdatePlaylist, CKWFResizeableDialog)
    ON_COMMAND(IDC_UPDATE_ALL, OnCheckAll)
    ON_COMMAND(IDC_UPDATE_NONE, OnUncheckAll)
END_MESSAGE_MAP()

BOOL CDlgInternetUpdatePlaylist::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    SetUpRadioDialog(this);
    m_list.SubclassDlgItem(IDC_UPDATE_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, LoadText(IDS_UPDATE_COL_GENRE), LVCFMT_LEFT, 200);
    m_list.InsertColumn(1, LoadText(IDS_UPDATE_COL_UPDATE), LVCFMT_LEFT, 60);
    // Row n stands for g_playlistGenres[n], and OnOK relies on it: the rows must be added in table
    // order and must not be sorted or removed. A genre without a stored value starts checked.
    for (const PlaylistGenre& genre : g_playlistGenres) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), LoadText(genre.textId));
        m_list.SetCheckbox(1, row, radiosettings::GetInt(genre.key, 1) ? 1 : 0);
    }
    BindControlByFactors(IDC_UPDATE_LIST, 0, 0, 1, 1);
    BindControlByFactors(IDC_UPDATE_ALL, 0, 1, 0, 0);
    BindControlByFactors(IDC_UPDATE_NONE, 0, 1, 0, 0);
    return TRUE;
}

void CDlgInternetUpdatePlaylist::CheckAll(int state)
{
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetCheckbox(1, row, state);
}

CString CDlgInternetUpdatePlaylist::BaseAddress()
{
    CString base;
    // A registry error and an empty value both lead to the built-in folder. OnOK appends the file
    // name directly, so a configured value has to end with "/".
    if (FAILED(CKWFRegistry::GetMachineEntry("Settings", "PlaylistURL", &base)) || base.IsEmpty())
        base = kBuiltInPlaylistFolder;
    return base;
}

void CDlgInternetUpdatePlaylist::OnOK()
{
    CRadioWaitCursor wait;
    const CString base = BaseAddress();
    // The bound 23 is the size of g_playlistGenres and has to change together with it.
    for (int row = 0; row < m_list.GetItemCount() && row < 23; ++row) {
        // A result of 0 or below counts as unchecked. The choice is stored for the next opening
        // even when there is no station list to load into.
        const int checked = m_list.GetCheckbox(1, row) > 0 ? 1 : 0;
        radiosettings::SetInt(g_playlistGenres[row].key, checked);
        if (checked && m_pStations != nullptr)
            m_pStations->AddUrl(base + g_playlistGenres[row].file);
    }
    EndDialog(IDOK);
}

// ---- favourites selector ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFavoriteComboBox, CComboBox)
    ON_CONTROL_REFLECT(CBN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

void CFavoriteComboBox::OnSelChange()
{
    // The command is posted, not sent, so the frame handles it after the box has finished its own
    // selection change. The high word of wParam is 0, which lets an ON_COMMAND entry match.
    if (CWnd* top = GetTopLevelParent())
        top->PostMessage(WM_COMMAND, ID_RADIO_SELECT_FAVORITE, reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CFavoriteComboBox::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // An open list closes first (with Enter on the chosen item, with Escape without a choice).
        if (GetDroppedState()) {
            // The command is queued before the box handles Enter, but the frame takes it from the
            // queue afterwards, when the list has closed on the chosen item.
            if (pMsg->wParam == VK_RETURN)
                if (CWnd* top = GetTopLevelParent())
                    top->PostMessage(WM_COMMAND, ID_RADIO_SELECT_FAVORITE, reinterpret_cast<LPARAM>(m_hWnd));
            return CComboBox::PreTranslateMessage(pMsg);
        }
        // With the list closed both keys are used up here: TRUE keeps them from being dispatched,
        // even without a top-level parent.
        CWnd* top = GetTopLevelParent();
        if (top != nullptr) {
            if (pMsg->wParam == VK_RETURN)
                top->PostMessage(WM_COMMAND, ID_RADIO_SELECT_FAVORITE, reinterpret_cast<LPARAM>(m_hWnd));
            else
                top->SetFocus();
        }
        return TRUE;
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

// Reading a stored button creates it through its run-time class, which needs the constructor
// without parameters; 1 is the schema number checked on reading.
IMPLEMENT_SERIAL(CFavoriteComboButton, CBCGToolbarComboBoxButton, 1)

CFavoriteComboButton::CFavoriteComboButton() : CBCGToolbarComboBoxButton(ID_RADIO_SELECT_FAVORITE, -1, CBS_DROPDOWNLIST)
{
    SetDropDownHeight(200);
}

// Overridden so that the toolbar button holds a CFavoriteComboBox, with its key handling, in place
// of the standard box.
CComboBox* CFavoriteComboButton::CreateCombo(CWnd* pWndParent, const CRect& rect)
{
    auto* combo = new CFavoriteComboBox;
    if (!combo->Create(m_dwStyle | WS_CHILD | WS_VISIBLE | WS_VSCROLL, rect, pWndParent, m_nID)) {
        // A CComboBox does not delete itself when its window cannot be created; on success the
        // object passes to the caller.
        delete combo;
        return nullptr;
    }
    return combo;
}
