// The station list of the internet radio form (see StationListCtrl.h).
#include "StationListCtrl.h"

#include <shellapi.h>

#include <memory>

#include "KWFAppUtil.h"
#include "KWFWindowUtil.h"
#include "PlsFile.h"
#include "RadioCommon.h"
#include "RadioFormHost.h"
#include "RadioFormLogic.h"
#include "RadioFormResource.h"
#include "RadioStation.h"
#include "StationDialogs.h"

namespace {

// Returns only when the queue is empty. Export calls it after each row, so the window keeps
// repainting during a long export.
void PumpPending()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A row's cell text in its search form (upper-cased, blanks removed as asked).
bool MatchesNeedle(const CString& text, const std::string& needle, bool ignoreCase, bool ignoreSpaces)
{
    // The needle must already be in search form with the same two options; only the cell text is
    // converted here. An empty needle is found in any text.
    const std::string hay = radioform::SearchForm(std::string(text), ignoreCase, ignoreSpaces);
    return hay.find(needle) != std::string::npos;
}

}  // namespace

// Posted by the list to itself after loading a file that could not be read.
constexpr UINT WM_STATIONLIST_LOAD_PROBLEM = WM_APP + 0x308;

// The reflected custom-draw notification uses the _EX form, so the return value of OnCustomDraw
// decides whether the parent gets to see it too: TRUE ends it here.
BEGIN_MESSAGE_MAP(CStationListCtrl, CXListCtrl)
    ON_MESSAGE(WM_STATIONLIST_LOAD_PROBLEM, OnReportLoadProblem)
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, OnCustomDraw)
    ON_WM_CONTEXTMENU()
    ON_WM_DROPFILES()
    ON_WM_CREATE()
END_MESSAGE_MAP()

CStationListCtrl::CStationListCtrl() : m_crSelectedBack(RadioFormHost().GetHighlightColor()) {}

// Deleting the list also saves it and deletes the entries with their run-time stations.
CStationListCtrl::~CStationListCtrl()
{
    delete m_pList;
}

int CStationListCtrl::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CXListCtrl::OnCreate(lpcs) == -1)
        return -1;
    DragAcceptFiles(TRUE);
    return 0;
}

// The hints map entry addresses to row numbers. Both lose their meaning when the rows go, so the
// hints are dropped even when there is no window yet.
void CStationListCtrl::ClearRows()
{
    m_rowHints.clear();
    if (GetSafeHwnd() != nullptr)
        DeleteAllItems();
}

// Replaces the current list. The old one is saved by its destructor before the new file is read,
// so loading the same path again picks up the latest changes.
HRESULT CStationListCtrl::Load(LPCSTR path, DWORD favoriteMask)
{
    if (m_pList != nullptr) {
        // The rows hold pointers to entries of the old list, so they go before the entries do.
        // m_pCurrent is reset because its station is deleted together with its entry.
        ClearRows();
        m_pCurrent = nullptr;
        delete m_pList;
        m_pList = nullptr;
    }
    m_pList = new CStationList(path);
    SetFavoriteFilter(favoriteMask);
    if (m_pList->GetLoadState() != CStationList::LoadState::Clean && GetSafeHwnd() != nullptr)
        PostMessage(WM_STATIONLIST_LOAD_PROBLEM);
    return 0;
}

// Looks at the load state again on delivery, since another list may have been loaded after the
// message was posted. For a Clean list the text stays empty and no box is shown.
LRESULT CStationListCtrl::OnReportLoadProblem(WPARAM, LPARAM)
{
    if (m_pList == nullptr)
        return 0;
    CString text;
    if (m_pList->GetLoadState() == CStationList::LoadState::Damaged)
        text.FormatMessage(LoadText(IDS_RADIO_LIST_DAMAGED), (LPCSTR)m_pList->GetPath(),
                           (LPCSTR)m_pList->GetKeptCopy());
    else if (m_pList->GetLoadState() == CStationList::LoadState::Unreadable)
        text.FormatMessage(LoadText(IDS_RADIO_LIST_UNREADABLE), (LPCSTR)m_pList->GetPath());
    if (!text.IsEmpty())
        RadioFormHost().MessageBoxText(text, MB_ICONWARNING | MB_OK);
    return 0;
}

// Without a path only the columns are set up, and the control has no list until Load is called.
HRESULT CStationListCtrl::CreateColumnsAndLoad(LPCSTR path, DWORD favoriteMask)
{
    struct Column {
        UINT text;
        int width;
        int format;
    };
    // The order here fixes the column numbers 0 to 5 that AddRow, FillRow, FindNext and
    // OnCompareItems use, so a moved or added column has to be followed there.
    static const Column columns[] = {
        {IDS_COL_STATUS, 100, LVCFMT_LEFT}, {IDS_COL_NAME, 120, LVCFMT_LEFT},   {IDS_COL_URL, 120, LVCFMT_LEFT},
        {IDS_COL_GENRE, 75, LVCFMT_CENTER}, {IDS_COL_BITRATE, 60, LVCFMT_LEFT}, {IDS_COL_TYPE, 52, LVCFMT_LEFT},
    };
    for (int i = 0; i < int(std::size(columns)); ++i)
        InsertColumn(i, LoadText(columns[i].text), columns[i].format, columns[i].width);
    DragAcceptFiles(TRUE);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (path != nullptr && *path != '\0')
        return Load(path, favoriteMask);
    return 0;
}

// Rebuilds all rows from the list. A mask of 0 shows every station; otherwise one common bit is
// enough, so mask 5 shows the members of favourite 1 or 3. The selection is lost with the old
// rows, which is why callers select their entry again afterwards.
void CStationListCtrl::SetFavoriteFilter(DWORD mask)
{
    CRadioWaitCursor wait;
    m_dwFavoriteMask = mask;
    ClearRows();
    if (m_pList == nullptr || GetSafeHwnd() == nullptr)
        return;
    SetRedraw(FALSE);
    // Only one window can be locked at a time, so the result is kept and the unlock below runs
    // only for a lock taken here.
    const BOOL locked = LockWindowUpdate();
    SetItemCount(m_pList->GetCount());  // room for every row at once
    for (int i = 0; i < m_pList->GetCount(); ++i) {
        StationEntry* entry = m_pList->GetEntry(i);
        if (mask == 0 || (entry->dwFavorites & mask) != 0)
            AddRow(entry);
    }
    if (locked)
        UnlockWindowUpdate();
    SetRedraw(TRUE);
    Invalidate();
    // The rows were appended in list order, so a sorting chosen earlier has to be applied again.
    if (GetSortColumn() >= 0)
        Sort(GetSortColumn(), IsAscending());
}

// A row of -1 stands for the first selected row. With nothing selected it stays -1 and the range
// check returns null.
StationEntry* CStationListCtrl::GetEntry(int row) const
{
    if (GetSafeHwnd() == nullptr)
        return nullptr;
    if (row == -1)
        row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    // The entry pointer is kept in the row's first cell, where AddRow stores it.
    return reinterpret_cast<StationEntry*>(GetItemData(0, row));
}

// With create, a missing run-time station is made on demand. It belongs to the entry and is
// deleted with it, so callers must not delete it. Without create, null also means that the station
// is neither played nor recorded.
RadioStation* CStationListCtrl::GetStation(int row, bool create)
{
    StationEntry* entry = GetEntry(row);
    if (entry == nullptr)
        return nullptr;
    if (entry->pStation == nullptr && create)
        new RadioStation(entry);  // the station names itself in the entry
    return entry->pStation;
}

// Searches the shown rows only. A station hidden by the favourite filter is not found here, though
// CStationList::FindEntry would find it.
StationEntry* CStationListCtrl::FindEntryByUrl(LPCSTR url) const
{
    const int count = GetSafeHwnd() ? GetItemCount() : 0;
    for (int row = 0; row < count; ++row) {
        StationEntry* entry = GetEntry(row);
        if (entry != nullptr && entry->strUrl == url)
            return entry;
    }
    return nullptr;
}

// Returns the row's cell array and sets *row, or returns null and leaves *row alone when the entry
// has no row under the current filter.
XListCell* CStationListCtrl::FindRowCells(const StationEntry* entry, int* row) const
{
    if (entry == nullptr || GetSafeHwnd() == nullptr)
        return nullptr;
    // Every station event looks up its row: one message for the row where the entry was
    // last, instead of several per row for a search from the top.
    const int count = GetItemCount();
    // Compares addresses only and does not read the entry.
    const auto showsEntry = [entry](const XListCell* cells) {
        return cells != nullptr && cells[0].dwItemData == reinterpret_cast<DWORD_PTR>(entry);
    };
    // A hint is only a guess, because sorting and deleting move rows. It is used when the row
    // still exists and still shows this entry; otherwise the scan below finds the row and renews
    // the hint.
    const auto hint = m_rowHints.find(entry);
    if (hint != m_rowHints.end() && hint->second < count) {
        // Calls the base class on purpose: its item data is the cell array, while the entry
        // pointer sits inside the first cell.
        auto* cells = reinterpret_cast<XListCell*>(CListCtrl::GetItemData(hint->second));
        if (showsEntry(cells)) {
            *row = hint->second;
            return cells;
        }
    }
    for (int r = 0; r < count; ++r) {
        auto* cells = reinterpret_cast<XListCell*>(CListCtrl::GetItemData(r));
        if (showsEntry(cells)) {
            m_rowHints[entry] = r;
            *row = r;
            return cells;
        }
    }
    // The entry has no row, so an old hint would only cost a useless check next time.
    m_rowHints.erase(entry);
    return nullptr;
}

int CStationListCtrl::FindRow(const StationEntry* entry) const
{
    int row = -1;
    return FindRowCells(entry, &row) != nullptr ? row : -1;
}

// The row must be valid: the list view applies a state change for row -1 to all items. The callers
// here check for that first.
void CStationListCtrl::SelectOnly(int row, bool ensureVisible)
{
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
        SetItemState(i, 0, LVIS_SELECTED);
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (ensureVisible)
        EnsureVisible(row, FALSE);
}

// An empty URL returns 1, which is not a failure code; E_FAIL means that no shown row has this
// URL.
HRESULT CStationListCtrl::SelectByUrl(LPCSTR url)
{
    if (url == nullptr || *url == '\0')
        return 1;
    const int row = FindRow(FindEntryByUrl(url));
    if (row < 0)
        return E_FAIL;
    SelectOnly(row, false);
    return S_OK;
}

// Fails when the favourite filter hides the entry, even if it is in the list.
HRESULT CStationListCtrl::SelectEntry(StationEntry* entry)
{
    const int row = FindRow(entry);
    if (row < 0)
        return E_FAIL;
    SelectOnly(row);
    return S_OK;
}

HRESULT CStationListCtrl::SelectStation(RadioStation* station)
{
    return station != nullptr ? SelectEntry(station->GetEntry()) : E_FAIL;
}

// Appends the row at the end and leaves sorting to the caller. Returns the row number, or -1 when
// the row could not be inserted.
int CStationListCtrl::AddRow(StationEntry* entry)
{
    const int row = InsertItem(GetItemCount(), entry->pStation ? entry->pStation->GetStatusText() : CString(" "));
    if (row < 0)
        return -1;
    // A new row: its cells are written straight into the row's cell array, without the
    // cell-by-cell look-up and invalidation of SetItemText (the list draws the new row
    // anyway); the list keeps the same texts. Filling 10,000 rows takes a fifth of the
    // window messages this way.
    XListCell* cells = GetCells(row);
    if (cells == nullptr)
        return row;
    // This pointer ties the row to its entry; GetEntry, FindRowCells and the sorting all depend on
    // it.
    cells[0].dwItemData = reinterpret_cast<DWORD_PTR>(entry);
    RadioStation* station = entry->pStation;
    // A run-time station's values take precedence over the stored ones. texts[0] belongs to column
    // 1, since column 0 was filled by InsertItem.
    const CString texts[] = {
        station ? station->GetTitle() : entry->strTitle,  station ? station->GetUrl() : entry->strUrl,
        station ? station->GetGenre() : entry->strGenre,  station ? station->GetBitrate() : entry->strBitrate,
        station ? station->GetType() : entry->strType,
    };
    for (int column = 1; column <= int(std::size(texts)) && column < cells[0].nCells; ++column)
        StoreText(cells[column], column, row, texts[column - 1]);
    return row;
}

// Tells whether the text changed and does not repaint, so a caller can change several cells and
// invalidate the row once.
bool CStationListCtrl::SetCellText(int row, XListCell* cells, int column, const CString& text)
{
    if (column >= cells[0].nCells || cells[column].strText == text)
        return false;
    StoreText(cells[column], column, row, text);
    return true;
}

void CStationListCtrl::InvalidateRow(int row)
{
    // Painted with the list's next paint, not at once: the station events of one burst (every
    // recording station reports a new title at about the same time) share one paint.
    CRect rect;
    if (GetItemRect(row, &rect, LVIR_BOUNDS))
        InvalidateRect(&rect, FALSE);
}

// Writes columns 1 to 5 and leaves the status in column 0 alone. Without full, the URL is not
// touched and the title is filled only while its cell is empty, so a title already shown stays.
bool CStationListCtrl::FillRow(int row, XListCell* cells, StationEntry* entry, bool full)
{
    RadioStation* station = entry->pStation;
    bool changed = false;
    // The cell count is tested before cells[1] is read; SetCellText checks the range again.
    if (full || cells[0].nCells < 2 || cells[1].strText.IsEmpty())
        changed |= SetCellText(row, cells, 1, station ? station->GetTitle() : entry->strTitle);
    if (full)
        changed |= SetCellText(row, cells, 2, station ? station->GetUrl() : entry->strUrl);
    // The |= operator evaluates its right side every time, so each column is updated even after an
    // earlier one has changed.
    changed |= SetCellText(row, cells, 3, station ? station->GetGenre() : entry->strGenre);
    changed |= SetCellText(row, cells, 4, station ? station->GetBitrate() : entry->strBitrate);
    changed |= SetCellText(row, cells, 5, station ? station->GetType() : entry->strType);
    return changed;
}

// E_FAIL also comes back for a station without a row, for example one hidden by the filter.
// Nothing is repainted when all texts are the same.
HRESULT CStationListCtrl::UpdateRow(RadioStation* station, bool full)
{
    int row = -1;
    XListCell* cells = station ? FindRowCells(station->GetEntry(), &row) : nullptr;
    if (cells == nullptr)
        return E_FAIL;
    if (FillRow(row, cells, station->GetEntry(), full))
        InvalidateRow(row);
    return S_OK;
}

HRESULT CStationListCtrl::UpdateStatusCell(RadioStation* station)
{
    int row = -1;
    XListCell* cells = station ? FindRowCells(station->GetEntry(), &row) : nullptr;
    if (cells == nullptr)
        return E_FAIL;
    if (SetCellText(row, cells, 0, station->GetStatusText()))
        InvalidateRow(row);
    return S_OK;
}

HRESULT CStationListCtrl::UpdateRowAndStatus(RadioStation* station)
{
    int row = -1;
    XListCell* cells = station ? FindRowCells(station->GetEntry(), &row) : nullptr;
    if (cells == nullptr)
        return E_FAIL;
    const bool changed = FillRow(row, cells, station->GetEntry(), false);
    // SetCellText stands first in the condition so that it runs in any case; with `changed` in
    // front, || would skip the status update.
    if (SetCellText(row, cells, 0, station->GetStatusText()) || changed)
        InvalidateRow(row);
    return S_OK;
}

// Returns 0 when the row was deleted, 1 when the row number is out of range or the row holds the
// current station, and E_FAIL for other failures.
HRESULT CStationListCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return 1;
    StationEntry* entry = GetEntry(row);
    if (entry == nullptr || m_pList == nullptr)
        return E_FAIL;
    // The null test matters: entries without a run-time station would otherwise equal an empty
    // m_pCurrent, and none of them could be deleted while no station is current.
    if (m_pCurrent != nullptr && entry->pStation == m_pCurrent)
        return 1;
    m_pList->RemoveEntry(entry);
    if (!DeleteItem(row)) {
        RADIO_TRACEHR(E_FAIL);
        return E_FAIL;
    }
    // The page is repainted with its children: erasing it alone paints over the toolbar's
    // favourites box, which nothing would redraw.
    if (CWnd* parent = GetParent())
        parent->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    const int count = GetItemCount();
    // After the deletion the same number is the following row. If row 4 of 5 rows (0 to 4) went,
    // the count is 4 and row 3 is selected instead.
    if (count > 0 && GetNextItem(-1, LVNI_SELECTED) < 0)
        SelectOnly(row < count ? row : count - 1, false);
    return 0;
}

// An address classified as a list is passed to Import; one classified as a station is added
// directly and selected. S_OK means a new entry, while an address that is already listed is
// selected too but returns E_FAIL.
HRESULT CStationListCtrl::AddUrl(LPCSTR text)
{
    std::string url;
    switch (radioform::ClassifyAddUrl(text ? text : "", &url)) {
    case radioform::AddUrlKind::Invalid:
        RadioFormHost().MessageBox(IDS_RADIO_INVALID_URL, MB_ICONERROR);
        return 1;
    case radioform::AddUrlKind::Import:
        return Import(url.c_str());
    case radioform::AddUrlKind::Station:
        break;
    }
    if (m_pList == nullptr)
        return E_FAIL;
    // Searches the whole list, including the stations the filter hides.
    StationEntry* existing = m_pList->FindEntry(url.c_str());
    if (existing != nullptr) {
        // Listed already: the entry takes the shown favourite and is selected.
        m_pList->AddStation(url.c_str(), "", "", 0, SPLIT_TITLE, "", "", m_dwFavoriteMask, 0, "%1 - %2", "", 0,
                            10, true, false);
        m_pList->SetModified();
        // The entry now carries the shown favourite's bit, so it gets a row even if it was hidden
        // before, and SelectEntry can find it.
        SetFavoriteFilter(m_dwFavoriteMask);
        SelectEntry(existing);
        return E_FAIL;
    }
    // The duplicate check is off because FindEntry has just come back empty. The title is empty
    // too, which lets FillRow put in the station's own title later.
    StationEntry* entry = m_pList->AddStation(url.c_str(), "", "", 0, SPLIT_TITLE, "", "", m_dwFavoriteMask, 0,
                                              "%1 - %2", "", 0, 10, false, false);
    if (entry == nullptr)
        return E_FAIL;
    m_pList->SetModified();
    SetFavoriteFilter(m_dwFavoriteMask);
    SelectEntry(entry);
    return S_OK;
}

HRESULT CStationListCtrl::Import(LPCSTR pathOrUrl)
{
    if (m_pList == nullptr)
        return E_FAIL;
    CRadioWaitCursor wait;
    const int added = m_pList->Import(pathOrUrl, m_dwFavoriteMask);
    // For a list whose stations were all present already, this is the existing entry that was
    // matched last, so there is still a row to select when nothing was added.
    StationEntry* last = m_pList->GetLastEntry();
    SetFavoriteFilter(m_dwFavoriteMask);  // adds the rows of the new entries
    if (added > 0 && GetSortColumn() >= 0)
        Sort(GetSortColumn(), IsAscending());
    if (last == nullptr)
        return E_FAIL;
    SelectEntry(last);
    return S_OK;
}

// Writes the shown rows in their displayed order, so filter and sorting shape the exported file.
// Entries without a URL are left out.
HRESULT CStationListCtrl::Export(LPCSTR target, bool selectionOnly)
{
    std::unique_ptr<CRadioWaitCursor> wait;
    // The cursor object lives in the pointer, so the wait cursor lasts until the function returns.
    if (selectionOnly)
        wait = std::make_unique<CRadioWaitCursor>();
    CPlsFile file(target);
    file.SetPath(target);
    std::vector<StationEntry*> entries;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (selectionOnly && !(GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        StationEntry* entry = GetEntry(row);
        if (entry != nullptr && !entry->strUrl.IsEmpty())
            entries.push_back(entry);
    }
    // The entries are collected first because the number of rows must be known before fields are
    // set.
    file.ResizeRows(int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        const StationEntry* e = entries[i];
        CString n;
        file.SetField(i, pls::FIELD_FILE, e->strUrl);
        file.SetField(i, pls::FIELD_TITLE, e->strTitle);
        n.Format("%d", e->nSplitSize);
        file.SetField(i, pls::FIELD_SPLITSIZE, n);
        n.Format("%d", e->nSplitMode);
        file.SetField(i, pls::FIELD_SPLITMODE, n);
        file.SetField(i, pls::FIELD_TYPE, e->strType);
        file.SetField(i, pls::FIELD_BITRATE, e->strBitrate);
        file.SetField(i, pls::FIELD_GENRE, e->strGenre);
        file.SetField(i, pls::FIELD_TITLEFORMAT, e->strTitleFormat);
        n.Format("%d", e->nOffset);
        file.SetField(i, pls::FIELD_OFFSET, n);
        n.Format("%d", e->nOverlap);
        file.SetField(i, pls::FIELD_OVERLAP, n);
        n.Format("%d", e->nRating);
        file.SetField(i, pls::FIELD_RATING, n);
        // The bits refer to the favourite names of this list, so the exported stations belong to
        // no favourite.
        file.SetField(i, pls::FIELD_FAVORITES, "0");
        file.SetField(i, pls::FIELD_BLACKLIST, e->strBlackList);
        PumpPending();
    }
    return file.Write();
}

// A row of -1 means the first selected one. Cancelling the dialog returns S_FALSE and leaves the
// modified flag alone.
HRESULT CStationListCtrl::Properties(int row)
{
    if (row < -1)
        return E_FAIL;
    if (row == -1)
        row = GetNextItem(-1, LVNI_SELECTED);
    StationEntry* entry = GetEntry(row);
    if (entry == nullptr)
        return E_FAIL;
    CStationPropertyDlg dlg(GetOwnerWindow(), entry);
    if (dlg.DoModal() != IDOK)
        return S_FALSE;
    // A full refill, because the short form would leave the URL and an existing title unchanged in
    // the row.
    if (XListCell* cells = GetCells(row); cells != nullptr && FillRow(row, cells, entry, true))
        InvalidateRow(row);
    if (m_pList != nullptr)
        m_pList->SetModified();
    return S_OK;
}

// Counts from 0: number 2 sets bit 2, which is the third favourite. The mask 31 keeps the shift
// inside the 32 bits. The shown rows are not filtered again here.
void CStationListCtrl::JoinFavorite(int number)
{
    const DWORD bit = 1u << (number & 31);
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        if (StationEntry* entry = GetEntry(row))
            entry->dwFavorites |= bit;
    if (m_pList != nullptr)
        m_pList->SetModified();
}

CWnd* CStationListCtrl::GetOwnerWindow() const
{
    CWnd* owner = GetOwner();
    return owner != nullptr ? owner : GetParent();
}

// Returns the row it selected, or -1 when nothing matches, in which case the selection stays as it
// was.
int CStationListCtrl::FindNext(LPCSTR text, bool byName, bool byGenre, bool byBitrate, bool byType, bool ignoreCase,
                               bool ignoreSpaces)
{
    const std::string needle = radioform::SearchForm(text ? text : "", ignoreCase, ignoreSpaces);
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    const bool categories[4] = {byName, byGenre, byBitrate, byType};
    // Runs parallel to the categories above: name is column 1, genre 3, bitrate 4 and type 5.
    // Status and URL are not searched.
    const int columns[4] = {1, 3, 4, 5};
    for (int row : radioform::SearchOrder(GetItemCount(), selected)) {
        for (int c = 0; c < 4; ++c) {
            if (categories[c] && MatchesNeedle(GetItemText(columns[c], row), needle, ignoreCase, ignoreSpaces)) {
                SelectOnly(row);
                return row;
            }
        }
    }
    return -1;
}

// Covers the whole list, not just the shown rows, and returns the number of matches. It only sets
// the marks; to show the results, the caller has to filter by kSearchResultMask.
int CStationListCtrl::MarkResults(LPCSTR text, bool byName, bool byGenre, bool byBitrate, bool byType,
                                  bool ignoreCase, bool ignoreSpaces)
{
    if (m_pList == nullptr)
        return 0;
    CRadioWaitCursor wait;
    const std::string needle = radioform::SearchForm(text ? text : "", ignoreCase, ignoreSpaces);
    int marked = 0;
    for (int i = 0; i < m_pList->GetCount(); ++i) {
        StationEntry* e = m_pList->GetEntry(i);
        // The mark of the previous search is cleared first, otherwise old results would mix with
        // the new ones.
        e->dwFavorites &= ~radioform::kSearchResultMask;
        if ((byName && MatchesNeedle(e->strTitle, needle, ignoreCase, ignoreSpaces)) ||
            (byGenre && MatchesNeedle(e->strGenre, needle, ignoreCase, ignoreSpaces)) ||
            (byBitrate && MatchesNeedle(e->strBitrate, needle, ignoreCase, ignoreSpaces)) ||
            (byType && MatchesNeedle(e->strType, needle, ignoreCase, ignoreSpaces))) {
            e->dwFavorites |= radioform::kSearchResultMask;
            ++marked;
        }
    }
    // The marks are part of the favourite bits that Save writes, so they count as a change.
    m_pList->SetModified();
    return marked;
}

// The dialog is created at the first call and reused while m_pSearchDlg is set, so its stored
// placement is restored only for a new window.
void CStationListCtrl::Search()
{
    if (m_pSearchDlg == nullptr) {
        m_pSearchDlg = new CDlgSearchStation(this);
        if (!m_pSearchDlg->Create(CDlgSearchStation::IDD, GetOwnerWindow())) {
            delete m_pSearchDlg;
            m_pSearchDlg = nullptr;
            return;
        }
        m_pSearchDlg->RestorePlacement();
    }
    m_pSearchDlg->ShowWindow(m_pSearchDlg->IsIconic() ? SW_RESTORE : SW_SHOW);
    m_pSearchDlg->SetForegroundWindow();
}

void CStationListCtrl::SearchAgain()
{
    Search();
    // Search leaves the pointer null when the dialog could not be created.
    if (m_pSearchDlg != nullptr)
        m_pSearchDlg->DoSearch();
}

// The parameters are the cell arrays of two rows, but the comparison reads the entries behind
// them. Rows without an entry count as equal.
int CStationListCtrl::OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn)
{
    auto* a = reinterpret_cast<const XListCell*>(lParam1);
    auto* b = reinterpret_cast<const XListCell*>(lParam2);
    const auto* ea = a ? reinterpret_cast<const StationEntry*>(a[0].dwItemData) : nullptr;
    const auto* eb = b ? reinterpret_cast<const StationEntry*>(b[0].dwItemData) : nullptr;
    if (ea == nullptr || eb == nullptr)
        return 0;
    switch (iColumn) {
    case 0:
        return lstrcmpiA(ea->strStatus, eb->strStatus);
    case 1:
        return lstrcmpiA(ea->strTitle, eb->strTitle);
    case 2:
        return radioform::CompareStationUrls(ea->strUrl, eb->strUrl);
    case 3:
        return lstrcmpiA(ea->strGenre, eb->strGenre);
    // Compared as numbers, so "96" comes before "128", which text order would reverse. A bitrate
    // without leading digits counts as 0.
    case 4: {
        const int na = atoi(ea->strBitrate);
        const int nb = atoi(eb->strBitrate);
        return na < nb ? -1 : na > nb ? 1 : 0;
    }
    case 5:
        return lstrcmpiA(ea->strType, eb->strType);
    default:
        return 0;
    }
}

// Works in the three stages the list view announces: state common to the whole paint, then state
// common to a row, then the single cells. Reading this state once saves several window messages
// for each cell.
BOOL CStationListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pcd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    if (pcd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        m_paint = PaintState();
        m_paint.focus = ::GetFocus() == m_hWnd;
        m_paint.enabled = IsWindowEnabled() != FALSE;
        m_paint.style = GetStyle();
        m_paint.exStyle = GetExtendedStyle();
        m_paint.columns = GetColumnCount();
        HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
        // Takes the alignment of each column from the header and stores it as a DrawText flag,
        // left when the header does not answer.
        for (int c = 0; c < m_paint.columns && c < int(std::size(m_paint.formats)); ++c) {
            HDITEMA item{};
            item.mask = HDI_FORMAT;
            const int justify = header != nullptr && ::SendMessageA(header, HDM_GETITEMA, WPARAM(c), LPARAM(&item))
                                    ? (item.fmt & HDF_JUSTIFYMASK)
                                    : HDF_LEFT;
            m_paint.formats[c] = justify == HDF_CENTER ? DT_CENTER : justify == HDF_RIGHT ? DT_RIGHT : DT_LEFT;
        }
        // With more columns than the array holds, the collected state is not used and each cell
        // takes the slower path.
        m_paint.valid = m_paint.columns <= int(std::size(m_paint.formats));
        return CXListCtrl::OnCustomDraw(pNMHDR, pResult);
    }
    if (pcd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        m_paint.row = int(pcd->nmcd.dwItemSpec);
        m_paint.cells = GetCells(m_paint.row);
        m_paint.selected = m_paint.cells != nullptr && (GetItemState(m_paint.row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
        // -1 means not measured yet; DrawTextCell fills it in when it draws column 0 of this row.
        m_paint.column1Left = -1;
        return CXListCtrl::OnCustomDraw(pNMHDR, pResult);
    }
    if (pcd->nmcd.dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM))
        return CXListCtrl::OnCustomDraw(pNMHDR, pResult);
    const int row = int(pcd->nmcd.dwItemSpec);
    // The row state applies only to the row announced last; for another row, cells and selection
    // are looked up again.
    const bool known = m_paint.valid && row == m_paint.row;
    XListCell* cells = known ? m_paint.cells : GetCells(row);
    if (cells == nullptr)
        return CXListCtrl::OnCustomDraw(pNMHDR, pResult);
    const bool selected = known ? m_paint.selected : (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    if (selected) {
        for (int c = 0; c < cells[0].nCells; ++c) {
            cells[c].crText = m_crSelectedText;
            cells[c].crBackground = m_crSelectedBack;
        }
    } else {
        // The stripes follow the displayed row number, not the entry, so they still alternate
        // after sorting or filtering.
        const COLORREF back = (row % 2 == 0) ? m_crEvenRow : ::GetSysColor(COLOR_WINDOW);
        for (int c = 0; c < cells[0].nCells; ++c) {
            cells[c].crText = ::GetSysColor(COLOR_WINDOWTEXT);
            cells[c].crBackground = back;
        }
    }
    // Plain text cells end here. For the others the base class draws, using the colours just
    // stored in the cells.
    if (known && DrawTextCell(pcd, row, cells, selected)) {
        *pResult = CDRF_SKIPDEFAULT;
        return TRUE;
    }
    if (!selected)
        return CXListCtrl::OnCustomDraw(pNMHDR, pResult);
    // Drawn with the list's own selection colours, not the system's.
    const COLORREF keep[4] = {m_crHighLightText, m_crHighLight, m_crWindowText, m_cr3DFace};
    m_crHighLightText = m_crWindowText = m_crSelectedText;
    m_crHighLight = m_cr3DFace = m_crSelectedBack;
    const BOOL r = CXListCtrl::OnCustomDraw(pNMHDR, pResult);
    m_crHighLightText = keep[0];
    m_crHighLight = keep[1];
    m_crWindowText = keep[2];
    m_cr3DFace = keep[3];
    return r;
}

// False means nothing was painted and the base class has to draw the cell; true means the cell is
// done.
bool CStationListCtrl::DrawTextCell(NMLVCUSTOMDRAW* pcd, int row, XListCell* cells, bool selected)
{
    // The same picture as the list's own cell drawing, for the only kind of cell the station
    // list has: colours, then the text with the column's alignment, cut to the width.
    const int column = pcd->iSubItem;
    if (column < 0 || column >= cells[0].nCells || column >= m_paint.columns)
        return false;
    const XListCell& cell = cells[column];
    if (cell.bProgress || cell.bCombo || cell.nCheckState >= 0 || cell.pBrush != nullptr || cell.nImage >= 0 ||
        cell.bBold || cell.bCompactPath)
        return false;
    const bool rowEnabled = cells[0].bEnabled != 0;
    COLORREF text = rowEnabled ? cell.crText : m_crGrayText;
    COLORREF back = cell.crBackground;
    // The colour rules run from weak to strong and later ones win: cell colours, disabled list,
    // sorted column, selection.
    if (!m_paint.enabled) {
        text = selected ? m_crSelectedText : m_crWindowText;
        back = selected ? m_crSelectedBack : m_cr3DFace;
    }
    if (IsMarkSortedColumn() && GetSortColumn() == column)
        back = m_clrSortedColumn;
    // The cells of a selected row already carry these colours, so for an enabled row this mainly
    // takes the sorted column back from its own background. It needs the focus or
    // LVS_SHOWSELALWAYS.
    if (selected && (column == 0 || (m_paint.exStyle & LVS_EX_FULLROWSELECT) != 0) &&
        (m_paint.focus || (m_paint.style & LVS_SHOWSELALWAYS) != 0)) {
        text = m_crSelectedText;
        back = m_crSelectedBack;
    }
    pcd->clrText = text;
    pcd->clrTextBk = back;

    CRect rect;
    if (!GetSubItemRect(row, column, LVIR_BOUNDS, rect))
        return true;
    // Column 0's bounds are the whole row: they end where column 1 starts.
    if (column == 0 && m_paint.columns > 1) {
        if (m_paint.column1Left < 0) {
            CRect next;
            if (GetSubItemRect(row, 1, LVIR_BOUNDS, next))
                m_paint.column1Left = next.left;
        }
        if (m_paint.column1Left >= 0)
            rect.right = m_paint.column1Left;
    }
    // Leaves one pixel free at the left and the bottom, so that filling the cell does not cover
    // the grid lines.
    if (m_paint.exStyle & LVS_EX_GRIDLINES) {
        rect.left += 1;
        rect.bottom -= 1;
    }
    CDC* dc = CDC::FromHandle(pcd->nmcd.hdc);
    dc->FillSolidRect(&rect, back);
    rect.left += 4;
    if (rect.Width() <= 0 || cell.strText.IsEmpty())
        return true;
    // Shortened on a copy; the cell keeps the full text for searching and comparing.
    CString shown = cell.strText;
    if (dc->GetTextExtent(shown).cx > rect.Width())
        CompactTextToWidth(rect, dc, shown);
    // The device context belongs to the list's running paint, so text mode and colour are restored
    // after drawing. DT_NOPREFIX makes a title such as "R&B" appear with its ampersand.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(text);
    ::DrawTextA(dc->m_hDC, shown, shown.GetLength(), &rect,
                m_paint.formats[column] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    return true;
}

void CStationListCtrl::OnContextMenu(CWnd*, CPoint point)
{
    // Windows sends -1, -1 when the menu is opened by keyboard; it then appears 5 pixels inside
    // the list's top left corner.
    if (point.x == -1 && point.y == -1) {
        CRect rect;
        GetWindowRect(&rect);
        point = CPoint(rect.left + 5, rect.top + 5);
    }
    ShowContextMenu(point);
}

void CStationListCtrl::ShowContextMenu(CPoint screen)
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_RADIO_MENU));
    if (menu == nullptr)
        return;
    HMENU popup = ::GetSubMenu(menu, 0);
    // The entry at position 9 stays only while a real favourite is shown, not for the full list or
    // the search results. It is removed before the items are counted below.
    if (m_dwFavoriteMask == 0 || m_dwFavoriteMask == radioform::kSearchResultMask)
        ::RemoveMenu(popup, 9, MF_BYPOSITION);
    // The favourites submenu: "&Zu Favoriten hinzufügen".
    const int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count && m_pList != nullptr; ++i) {
        HMENU sub = ::GetSubMenu(popup, i);
        if (sub == nullptr)
            continue;
        // Favourite n gets the command 100 + n - 1, so the first is 100 and the third 102. The
        // menu is loaded anew for each call, so names do not pile up, and only the first submenu
        // is filled.
        for (int n = 1; n <= m_pList->GetFavoriteCount(); ++n)
            ::AppendMenuA(sub, MF_STRING, 100 + n - 1, m_pList->GetFavoriteName(n));
        break;
    }
    RadioFormHost().ShowContextMenu(popup, screen, GetOwnerWindow());
    ::DestroyMenu(menu);
}

// Each dropped file goes through Import, so its stations are added to the loaded list and the rows
// are rebuilt after each file.
void CStationListCtrl::OnDropFiles(HDROP hDrop)
{
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFileA(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH + 1] = {};
        if (::DragQueryFileA(hDrop, i, path, MAX_PATH) > 0)
            Import(path);
    }
    ::DragFinish(hDrop);
}
