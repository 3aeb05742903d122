// The station list of the internet radio form: owns the station list, shows its stations
// filtered by a favourite mask with their status, name, URL, genre, bitrate and type, draws
// alternating rows, sorts by any column (URLs in natural order), takes dropped lists, shows
// the radio context menu and hosts the station search.
#pragma once

#include <unordered_map>

#include "XListCtrl.h"

#include "StationList.h"

class RadioStation;
class CDlgSearchStation;

// Notification of the list's search dialog to the form: select a favourite mask.
constexpr UINT WM_RADIO_SELECT_FAVORITE = 0x40B;

class CStationListCtrl : public CXListCtrl {
public:
    CStationListCtrl();
    ~CStationListCtrl() override;

    // Deletes a list loaded before, loads the file and applies the favourite filter; 0.
    HRESULT Load(LPCSTR path, DWORD favoriteMask);
    // The six columns, full-row selection, then Load when the path is not empty; 0.
    HRESULT CreateColumnsAndLoad(LPCSTR path, DWORD favoriteMask);
    // Shows every entry whose favourite bits meet the mask (every entry for 0).
    void SetFavoriteFilter(DWORD mask);
    DWORD GetFavoriteFilter() const { return m_dwFavoriteMask; }

    int GetSelectedCount() const { return int(GetSelectedCountRaw()); }
    // -1: the first selected row.
    StationEntry* GetEntry(int row) const;
    RadioStation* GetStation(int row, bool create);
    StationEntry* FindEntryByUrl(LPCSTR url) const;
    // 1 for an empty URL; E_FAIL when no row has it.
    HRESULT SelectByUrl(LPCSTR url);
    HRESULT SelectEntry(StationEntry* entry);
    HRESULT SelectStation(RadioStation* station);
    int FindRow(const StationEntry* entry) const;
    int AddRow(StationEntry* entry);
    // A station's row after a change: only cells whose text changed are written, and the row
    // is painted with the next paint of the list (events in a burst share one paint).
    HRESULT UpdateRow(RadioStation* station, bool full);
    HRESULT UpdateStatusCell(RadioStation* station);
    // Both in one: the status cell and the other cells as UpdateRow(station, false).
    HRESULT UpdateRowAndStatus(RadioStation* station);
    // 1 when the row is out of range or plays; 0 deleted; E_FAIL when the row stays.
    HRESULT DeleteRow(int row);
    // 1 for an invalid address (after the message), E_FAIL for a station already listed.
    HRESULT AddUrl(LPCSTR text);
    HRESULT Import(LPCSTR pathOrUrl);
    HRESULT Export(LPCSTR target, bool selectionOnly);
    HRESULT Properties(int row);
    void JoinFavorite(int number);
    // The search dialog (created on first use).
    void Search();
    void SearchAgain();
    // Searches from the row after the selected one; the row found (selected) or -1.
    int FindNext(LPCSTR text, bool byName, bool byGenre, bool byBitrate, bool byType, bool ignoreCase,
                 bool ignoreSpaces);
    // Marks the matching stations (bit 31) and clears the mark of the others; the number marked.
    int MarkResults(LPCSTR text, bool byName, bool byGenre, bool byBitrate, bool byType, bool ignoreCase,
                    bool ignoreSpaces);
    void ForgetSearchDialog() { m_pSearchDlg = nullptr; }
    CDlgSearchStation* GetSearchDialog() const { return m_pSearchDlg; }

    CStationList* GetStationList() const { return m_pList; }
    // The station that plays (set by play, cleared by stop and by its end).
    RadioStation* GetCurrentStation() const { return m_pCurrent; }
    void SetCurrentStation(RadioStation* station) { m_pCurrent = station; }
    CWnd* GetOwnerWindow() const;
    // Selects only this row.
    void SelectOnly(int row, bool ensureVisible = true);

    int OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn) override;

    // Colours of the rows (fixed, and the host's highlight colour).
    const COLORREF m_crSelectedText = RGB(32, 32, 32);
    COLORREF m_crSelectedBack;
    const COLORREF m_crEvenRow = RGB(232, 230, 216);

protected:
    UINT GetSelectedCountRaw() const { return GetSafeHwnd() ? UINT(SendMessage(LVM_GETSELECTEDCOUNT)) : 0; }
    // The row showing the entry and its cells (nullptr when none does); looked up where the
    // entry was found last, else row by row.
    XListCell* FindRowCells(const StationEntry* entry, int* row) const;
    // Writes the cell's text when it differs; true when it did.
    bool SetCellText(int row, XListCell* cells, int column, const CString& text);
    bool FillRow(int row, XListCell* cells, StationEntry* entry, bool full);
    void InvalidateRow(int row);
    // Draws a text cell with what the paint and its row looked up once (see OnCustomDraw);
    // false for a cell of another kind (drawn by the list as before).
    bool DrawTextCell(NMLVCUSTOMDRAW* pcd, int row, XListCell* cells, bool selected);
    void ShowContextMenu(CPoint screen);
    void ClearRows();

    // Tells the user once that the list file could not be read (posted after a load, so that
    // it comes when the program's window is there).
    afx_msg LRESULT OnReportLoadProblem(WPARAM, LPARAM);
    afx_msg BOOL OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnDropFiles(HDROP hDrop);
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    DECLARE_MESSAGE_MAP()

    CStationList* m_pList = nullptr;
    DWORD m_dwFavoriteMask = 0;
    CDlgSearchStation* m_pSearchDlg = nullptr;
    RadioStation* m_pCurrent = nullptr;
    // Where each entry's row was found last (checked on use: rows move when sorted or deleted).
    mutable std::unordered_map<const StationEntry*, int> m_rowHints;
    // Looked up once per paint and once per row, not once per cell (each look-up is a message
    // to the list, a dozen per cell when the list draws the cell itself).
    struct PaintState {
        bool valid = false;
        bool focus = false;
        bool enabled = true;
        DWORD style = 0;
        DWORD exStyle = 0;
        int columns = 0;
        UINT formats[8] = {};
        int row = -1;
        XListCell* cells = nullptr;
        bool selected = false;
        int column1Left = -1;
    } m_paint;
};

