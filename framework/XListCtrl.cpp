// The list's rows and cells: insertion, the cell arrays, the cell operations and sorting.
// Drawing is in XListCtrlDraw.cpp, mouse, editing and the drop-down in XListCtrlInput.cpp.
#include "XListCtrl.h"

#include <new>

#include "KWFGdiPlus.h"

const UINT WM_XLISTCTRL_CHECKBOX_CLICKED = ::RegisterWindowMessageA("WM_XLISTCTRL_CHECKBOX_CLICKED");
const UINT WM_XLISTCTRL_COMBO_SELECTION = ::RegisterWindowMessageA("WM_XLISTCTRL_COMBO_SELECTION");
const UINT WM_XLISTCTRL_END_LABEL_EDIT = ::RegisterWindowMessageA("WM_XLISTCTRL_END_LABEL_EDIT");

// A cell takes the system colours of the moment it is made. A later change of the system colours
// does not reach it unless its colours are set again.
XListCell::XListCell() : crText(::GetSysColor(COLOR_WINDOWTEXT)), crBackground(::GetSysColor(COLOR_WINDOW)) {}

XListCell::~XListCell()
{
    // The brush dies with its cell, and so when the row's array is deleted. GDI+ objects must be
    // deleted before GdiplusShutdown, so the rows have to be gone by then.
    delete pBrush;
}

IMPLEMENT_DYNAMIC(CXListCtrl, CBCGListCtrl)

CXListCtrl::CXListCtrl()
{
    LoadSysColors();
}

CXListCtrl::~CXListCtrl()
{
    // Destroyed here, while the cells' owner still handles WM_DESTROY.
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_pComboList;
    m_pComboList = nullptr;
}

void CXListCtrl::LoadSysColors()
{
    m_cr3DFace = ::GetSysColor(COLOR_3DFACE);
    m_cr3DHighLight = ::GetSysColor(COLOR_3DHIGHLIGHT);
    m_cr3DShadow = ::GetSysColor(COLOR_3DSHADOW);
    m_crBtnText = ::GetSysColor(COLOR_BTNTEXT);
    m_crGrayText = ::GetSysColor(COLOR_GRAYTEXT);
    m_crHighLight = ::GetSysColor(COLOR_HIGHLIGHT);
    m_crHighLightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crWindow = ::GetSysColor(COLOR_WINDOW);
    m_crWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
}

// ---- cell arrays ---------------------------------------------------------------------------

XListCell* CXListCtrl::AllocateCells(int nCount)
{
    // Returns null instead of throwing when memory runs out, which InsertItemWithColors relies on.
    // FreeCells uses delete[], so an override must allocate with new[] as well.
    return new (std::nothrow) XListCell[nCount];
}

XListCell* CXListCtrl::GetCells(int nItem) const
{
    if (!GetSafeHwnd() || nItem < 0 || nItem >= CListCtrl::GetItemCount())
        return nullptr;
    // The CListCtrl prefix matters: this class's own GetItemData takes a column and a row and
    // returns the user's value, not the array pointer.
    return reinterpret_cast<XListCell*>(CListCtrl::GetItemData(nItem));
}

XListCell* CXListCtrl::GetCell(int nSubItem, int nItem) const
{
    // Two limits apply: the columns the list has now and the number the row was made with. A row
    // made with 3 columns gives null for column 3 after a fourth was added.
    if (nSubItem < 0 || nSubItem >= GetColumnCount())
        return nullptr;
    XListCell* cells = GetCells(nItem);
    // A row made before a column was added has no cell for it.
    if (!cells || nSubItem >= cells[0].nCells)
        return nullptr;
    return &cells[nSubItem];
}

void CXListCtrl::FreeCells(int nItem)
{
    XListCell* cells = GetCells(nItem);
    if (!cells)
        return;
    // Cleared before the delete, so the row never points at freed memory and a second call for the
    // same row finds nothing to free.
    CListCtrl::SetItemData(nItem, 0);
    delete[] cells;
}

// The rows themselves remain, without cells: GetCell then returns null for them until they are
// deleted.
void CXListCtrl::FreeAllCells()
{
    const int count = GetSafeHwnd() ? CListCtrl::GetItemCount() : 0;
    for (int i = 0; i < count; ++i)
        FreeCells(i);
}

// Counts the header's items. Without a window or a header it answers 1, so that a row still gets
// one cell.
int CXListCtrl::GetColumnCount() const
{
    if (!GetSafeHwnd())
        return 1;
    HWND hHeader = (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0);
    if (!hHeader)
        return 1;
    return (int)::SendMessage(hHeader, HDM_GETITEMCOUNT, 0, 0);
}

// ---- rows ----------------------------------------------------------------------------------

int CXListCtrl::InsertItem(int nItem, LPCSTR lpszText)
{
    if (nItem < 0)
        return -1;
    return InsertItemWithColors(nItem, lpszText, m_crWindowText, m_crWindow);
}

int CXListCtrl::InsertItemWithColors(int nItem, LPCSTR lpszText, COLORREF crText, COLORREF crBackground)
{
    if (nItem < 0 || !GetSafeHwnd())
        return -1;
    LVITEM lvi{};
    lvi.mask = LVIF_TEXT;
    lvi.iItem = nItem;
    lvi.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    // The row exists before its cells do; until SetItemData below, GetCells returns null for it.
    // The control chooses the final index: asking for row 10 in a list of 3 gives 3, so the code
    // goes on with index, not nItem.
    const int index = CListCtrl::InsertItem(&lvi);
    if (index < 0)
        return index;
    const int columns = GetColumnCount();
    XListCell* cells = AllocateCells(columns);
    if (!cells) {
        // A row without cells would never be drawn: take it out again.
        CListCtrl::DeleteItem(index);
        return -1;
    }
    // Each cell holds the array's size, although GetCell and OnCompareItems read it from cell 0
    // only.
    for (int i = 0; i < columns; ++i)
        cells[i].nCells = columns;
    // The colours apply to column 0 alone; the other cells keep the system colours from their
    // constructor.
    cells[0].crText = crText;
    cells[0].crBackground = crBackground;
    cells[0].strText = lpszText ? lpszText : "";
    // The tip starts as a copy of the text. Later text changes leave it alone, so it has to be
    // updated with SetItemToolTipText.
    cells[0].strToolTip = cells[0].strText;
    CListCtrl::SetItemData(index, (DWORD_PTR)cells);
    return index;
}

BOOL CXListCtrl::DeleteItem(int nItem)
{
    if (!GetSafeHwnd() || nItem < 0 || nItem >= CListCtrl::GetItemCount())
        return FALSE;
    if (m_pComboList && nItem == m_nComboItem)
        CloseComboList(FALSE);
    // The item data hold the only pointer to the array, so it is freed while the row still exists.
    // Deleting the row through CListCtrl directly would leak it.
    FreeCells(nItem);
    return CListCtrl::DeleteItem(nItem);
}

BOOL CXListCtrl::DeleteAllItems()
{
    if (!GetSafeHwnd())
        return FALSE;
    if (m_pComboList)
        CloseComboList(FALSE);
    // Same order as in DeleteItem: once the control has dropped the rows, their arrays could not
    // be found any more.
    FreeAllCells();
    return CListCtrl::DeleteAllItems();
}

// ---- cells ---------------------------------------------------------------------------------

void CXListCtrl::StoreText(XListCell& cell, int nSubItem, int nItem, LPCSTR lpszText)
{
    cell.strText = lpszText ? lpszText : "";
    CListCtrl::SetItemText(nItem, nSubItem, cell.strText);
}

BOOL CXListCtrl::SetItemText(int nSubItem, int nItem, LPCSTR lpszText)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    StoreText(*cell, nSubItem, nItem, lpszText);
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

BOOL CXListCtrl::SetItemTextWithColors(int nSubItem, int nItem, LPCSTR lpszText, COLORREF crText,
                                       COLORREF crBackground)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    if (lpszText)
        StoreText(*cell, nSubItem, nItem, lpszText);
    // The colours are replaced even when the text is kept, so a call with null text and two -1
    // colours just resets the cell to the list's defaults.
    cell->crText = crText == (COLORREF)-1 ? m_crWindowText : crText;
    cell->crBackground = crBackground == (COLORREF)-1 ? m_crWindow : crBackground;
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

CString CXListCtrl::GetItemText(int nSubItem, int nItem) const
{
    XListCell* cell = GetCell(nSubItem, nItem);
    return cell ? cell->strText : CString();
}

BOOL CXListCtrl::SetItemImage(int nSubItem, int nItem, int nImage)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    cell->nImage = nImage;
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

BOOL CXListCtrl::SetCompactPath(int nSubItem, int nItem, BOOL bCompact)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    cell->bCompactPath = bCompact ? 1 : 0;
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

BOOL CXListCtrl::SetItemToolTipText(int nSubItem, int nItem, LPCSTR lpszToolTipText)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    // No repaint here, as the tip is not part of the cell's drawing.
    cell->strToolTip = lpszToolTipText ? lpszToolTipText : "";
    return TRUE;
}

CString CXListCtrl::GetItemToolTipText(int nSubItem, int nItem) const
{
    XListCell* cell = GetCell(nSubItem, nItem);
    return cell ? cell->strToolTip : CString();
}

// States 1 and 2 both count as checked: a column with 0, 1, 2 and -1 gives 2.
int CXListCtrl::CountCheckedItems(int nSubItem) const
{
    int n = 0;
    const int count = GetSafeHwnd() ? CListCtrl::GetItemCount() : 0;
    for (int i = 0; i < count; ++i)
        if (XListCell* cell = GetCell(nSubItem, i); cell && cell->nCheckState > 0)
            ++n;
    return n;
}

// Header state 0 means the column has no header check, and it stays that way. Otherwise 2 stands
// for all rows checked and 1 for fewer: 3 of 3 gives 2, 2 of 3 gives 1. A row without a check box
// counts as not checked.
void CXListCtrl::UpdateHeaderCheck(int nSubItem)
{
    if (GetHeaderCheckState(nSubItem) == 0)
        return;
    SetHeaderCheckState(nSubItem, CountCheckedItems(nSubItem) == CListCtrl::GetItemCount() ? 2 : 1);
}

BOOL CXListCtrl::SetCheckbox(int nSubItem, int nItem, int nCheckedState)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell || nCheckedState < -1 || nCheckedState > 2)
        return FALSE;
    cell->nCheckState = nCheckedState;
    // Recounts the whole column on each call, so setting the boxes of n rows costs about n * n
    // steps if the header has a check.
    UpdateHeaderCheck(nSubItem);
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

int CXListCtrl::GetCheckbox(int nSubItem, int nItem) const
{
    XListCell* cell = GetCell(nSubItem, nItem);
    return cell ? cell->nCheckState : -1;
}

BOOL CXListCtrl::SetCellEditable(int nSubItem, BOOL bEditable, int nItem, BOOL bNumericOnly)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    cell->bEditable = bEditable ? 1 : 0;
    cell->bNumericOnly = bNumericOnly ? 1 : 0;
    // The style belongs to the whole list, while bEditable belongs to the cell. Switching a cell
    // off clears only its flag, because other cells may still need the style.
    if (bEditable)
        ModifyStyle(0, LVS_EDITLABELS);
    return TRUE;
}

BOOL CXListCtrl::SetComboBox(int nInitialChoice, CStringArray* psa, int nItem, int nSubItem, BOOL bEnable,
                             int nComboRows, COLORREF crText, COLORREF crBackground, int nReserved)
{
    // This method takes the row before the column, unlike most others here, and swaps them for
    // GetCell. The array must outlive its use by the cell, since only its address is kept.
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell || !psa)
        return FALSE;
    const int items = (int)psa->GetSize();
    // With 4 items, 0 rows become 4 and an initial choice of 7 becomes 0.
    if (nComboRows <= 0)
        nComboRows = items;
    if (nInitialChoice < 0 || nInitialChoice >= items)
        nInitialChoice = 0;
    cell->bCombo = bEnable ? 1 : 0;
    cell->nComboReserved = nReserved;
    if (bEnable) {
        cell->pComboItems = psa;
        cell->nComboRows = nComboRows;
        cell->nComboInitial = nInitialChoice;
        cell->nComboCurrent = nInitialChoice;
        // False only for an empty array, where the choice is 0 and there is no item 0 to show. The
        // cell then keeps its text and is just repainted.
        if (nInitialChoice < items) {
            SetItemTextWithColors(nSubItem, nItem, psa->GetAt(nInitialChoice), crText, crBackground);
            return TRUE;
        }
    }
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

int CXListCtrl::GetComboCurrentChoice(int nSubItem, int nItem) const
{
    XListCell* cell = GetCell(nSubItem, nItem);
    // A cell that was never made a drop-down answers its default of 0; -1 stands for a missing
    // cell.
    return cell ? cell->nComboCurrent : -1;
}

BOOL CXListCtrl::SetProgress(int nSubItem, int nItem, BOOL bProgress, int nPercent, LPCSTR lpszFormat,
                             BOOL bShowText)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    cell->bProgress = bProgress ? 1 : 0;
    // Clamped to 0..100, so 150 is stored as 100. Format and text flag are overwritten too: an
    // update that omits them goes back to the defaults.
    cell->nPercent = nPercent < 0 ? 0 : nPercent > 100 ? 100 : nPercent;
    cell->strProgressFormat = lpszFormat ? lpszFormat : "";
    cell->bShowProgressText = bShowText ? 1 : 0;
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

BOOL CXListCtrl::SetItemEnabled(int nItem, BOOL bEnabled)
{
    XListCell* cells = GetCells(nItem);
    if (!cells)
        return FALSE;
    // The flag of column 0 speaks for the whole row, which is why the row is redrawn and not one
    // cell.
    cells[0].bEnabled = bEnabled ? 1 : 0;
    RedrawItems(nItem, nItem);
    UpdateWindow();
    return TRUE;
}

BOOL CXListCtrl::SetBold(int nSubItem, int nItem, BOOL bBold)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    cell->bBold = bBold ? 1 : 0;
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

BOOL CXListCtrl::SetItemBrush(int nSubItem, int nItem, Gdiplus::Brush* pBrush)
{
    XListCell* cell = GetCell(nSubItem, nItem);
    if (!cell)
        return FALSE;
    // Setting the same brush again must not delete it, or the cell would keep a dead pointer. The
    // cell owns the brush, so one brush must not be given to two cells; when the method returns
    // FALSE, it still belongs to the caller.
    if (cell->pBrush != pBrush)
        delete cell->pBrush;
    cell->pBrush = pBrush;
    InvalidateCell(nItem, nSubItem);
    return TRUE;
}

DWORD_PTR CXListCtrl::GetItemData(int nSubItem, int nItem) const
{
    XListCell* cell = GetCell(nSubItem, nItem);
    return cell ? cell->dwItemData : 0;
}

BOOL CXListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    // The user's value goes into the cell of column 0, because the control's own item data hold
    // the array pointer. Writing there through CListCtrl would lose the row's cells.
    XListCell* cell = GetCell(0, nItem);
    if (!cell)
        return FALSE;
    cell->dwItemData = dwData;
    return TRUE;
}

// ---- selection, header, geometry -----------------------------------------------------------

void CXListCtrl::SelectItem(int nItem, BOOL bEnsureVisible)
{
    if (!GetSafeHwnd() || nItem < 0 || nItem >= CListCtrl::GetItemCount())
        return;
    // Index -1 addresses all rows: the old selection and focus are cleared first, which leaves
    // just the new row selected.
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_nLastClickedItem = nItem;
    if (bEnsureVisible)
        EnsureVisible(nItem, FALSE);
}

int CXListCtrl::GetSelectedItem() const
{
    // Searches from the top, so with several rows selected it returns the first one, and -1 with
    // none.
    return GetSafeHwnd() ? GetNextItem(-1, LVNI_SELECTED) : -1;
}

int CXListCtrl::GetHeaderCheckState(int nSubItem) const
{
    HWND hHeader = GetSafeHwnd() ? (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0) : nullptr;
    if (!hHeader || nSubItem < 0 || nSubItem >= GetColumnCount())
        return 0;
    HDITEM hdi{};
    hdi.mask = HDI_IMAGE;
    if (!::SendMessage(hHeader, HDM_GETITEMA, (WPARAM)nSubItem, (LPARAM)&hdi))
        return 0;
    // The header item's image index serves as the check state, so nothing else has to store it.
    return hdi.iImage;
}

void CXListCtrl::SetHeaderCheckState(int nSubItem, int nCheckedState)
{
    HWND hHeader = GetSafeHwnd() ? (HWND)::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0) : nullptr;
    if (!hHeader || nSubItem < 0 || nSubItem >= GetColumnCount())
        return;
    HDITEM hdi{};
    hdi.mask = HDI_IMAGE | HDI_FORMAT;
    ::SendMessage(hHeader, HDM_GETITEMA, (WPARAM)nSubItem, (LPARAM)&hdi);
    hdi.iImage = nCheckedState;
    // The flag is added to the format just read, so the column's alignment and text flags survive
    // the write.
    hdi.fmt |= HDF_IMAGE;
    ::SendMessage(hHeader, HDM_SETITEMA, (WPARAM)nSubItem, (LPARAM)&hdi);
    ::InvalidateRect(hHeader, nullptr, TRUE);
}

BOOL CXListCtrl::GetCellRect(int nItem, int nSubItem, int nArea, CRect& rect) const
{
    if (!GetSafeHwnd() || nItem < 0 || nItem >= CListCtrl::GetItemCount() || nSubItem < 0 ||
        nSubItem >= GetColumnCount())
        return FALSE;
    if (!GetSubItemRect(nItem, nSubItem, nArea, rect))
        return FALSE;
    // Column 0's bounds are the whole row: they end where column 1 starts.
    if (nSubItem == 0 && GetColumnCount() > 1) {
        CRect next;
        // With column 0 at 0..100 and column 1 at 100..300, the control reports 0..300 for column
        // 0 and the right side is cut to 100.
        if (GetSubItemRect(nItem, 1, LVIR_BOUNDS, next))
            rect.right = next.left;
    }
    return TRUE;
}

void CXListCtrl::InvalidateCell(int nItem, int nSubItem)
{
    CRect rect;
    if (!GetCellRect(nItem, nSubItem, LVIR_BOUNDS, rect))
        return;
    // A cell scrolled out of sight needs no painting now.
    CRect client;
    GetClientRect(&client);
    if (!rect.IntersectRect(&rect, &client))
        return;
    // No background erase, which would flicker. UpdateWindow then paints before returning, so each
    // setter that ends here shows its change at once, and many calls in a row mean many paints.
    InvalidateRect(&rect, FALSE);
    UpdateWindow();
}

void CXListCtrl::SendToParent(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // Uses SendMessage, so the receiver has finished with the notification before the list goes
    // on.
    HWND hTarget = ::GetParent(m_hWnd);
    if (!hTarget)
        hTarget = ::GetWindow(m_hWnd, GW_OWNER);
    if (hTarget)
        ::SendMessage(hTarget, nMessage, wParam, lParam);
}

// ---- sorting -------------------------------------------------------------------------------

namespace {
// Looks at the first character only: "12 KB" counts as a number, while "-5" and an empty text do
// not.
bool StartsWithDigit(const CString& s)
{
    return !s.IsEmpty() && s[0] >= '0' && s[0] <= '9';
}
}  // namespace

int CXListCtrl::OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn)
{
    // The item data are the rows' cell arrays: compare the column's current texts.
    auto* a = reinterpret_cast<const XListCell*>(lParam1);
    auto* b = reinterpret_cast<const XListCell*>(lParam2);
    // A row without cells, or made before the column existed, compares as equal to the others.
    if (!a || !b || iColumn < 0 || iColumn >= a[0].nCells || iColumn >= b[0].nCells)
        return 0;
    const CString& s1 = a[iColumn].strText;
    const CString& s2 = b[iColumn].strText;
    // Numbers compare by value, so "9" comes before "10", which a text compare would reverse.
    // Parsing stops at the first non-digit, so "12 KB" and "12 MB" are equal. If just one side
    // starts with a digit, both compare as text without regard to case.
    if (StartsWithDigit(s1) && StartsWithDigit(s2)) {
        const long long n1 = _strtoi64(s1, nullptr, 10);
        const long long n2 = _strtoi64(s2, nullptr, 10);
        return n1 < n2 ? -1 : n1 > n2 ? 1 : 0;
    }
    return lstrcmpiA(s1, s2);
}
