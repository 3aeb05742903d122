/*
 * Keeps a list control sorted by the column whose header was clicked, and shows the order with
 * header arrows and, when marking is on, a tinted column. A click goes through OnColumnClick to
 * Sort, which first records column and direction and then sorts the rows through CompareProc.
 * m_iSortColumn and m_bAscending are the shared state: the comparison, the arrows, the cell
 * drawing and the background fill all read them, so they have to be set before any of these run.
 */
#include "BCGListCtrl.h"

#include "BCGGlobals.h"

IMPLEMENT_DYNAMIC(CBCGListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CBCGListCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_SYSCOLORCHANGE()
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

namespace {

// The sorted column's tint: the window colour a little darker.
COLORREF SortedTint()
{
    COLORREF c = ::GetSysColor(COLOR_WINDOW);
    // Integer division drops the fraction: a channel of 255 becomes 255 * 94 / 100 = 239, and 0
    // stays 0.
    auto ch = [](int v) { return v * 94 / 100; };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

}  // namespace

CBCGListCtrl::CBCGListCtrl() : m_clrSortedColumn(SortedTint()) {}

// Treats all rows as equal, so this class on its own gives no order by content.
int CBCGListCtrl::OnCompareItems(LPARAM, LPARAM, int)
{
    return 0;
}

void CBCGListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // Created through CreateEx the header does not exist yet; OnCreate takes it then.
    if (m_hWnd && ::IsWindow(m_hWnd))
        InitHeader();
}

int CBCGListCtrl::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CListCtrl::OnCreate(lpcs) == -1)
        return -1;
    // The result is ignored because UpdateHeaderArrows tries again whenever the arrows change.
    InitHeader();
    return 0;
}

// Can be called repeatedly: a header that is already attached is kept, since a CWnd can subclass
// only one window. FALSE means the list has no header yet.
BOOL CBCGListCtrl::InitHeader()
{
    if (m_wndHeader.GetSafeHwnd())
        return TRUE;
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (!hHeader)
        return FALSE;
    return m_wndHeader.SubclassWindow(hHeader);
}

// The list passes the items' own lParam data here, not their row numbers. Sort hands over the
// object as the third argument.
int CALLBACK CBCGListCtrl::CompareProc(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    auto* self = reinterpret_cast<CBCGListCtrl*>(lParamSort);
    int r = self->OnCompareItems(lParam1, lParam2, self->m_iSortColumn);
    // Descending order negates the result: 5 becomes -5, and equal rows stay at 0.
    return self->m_bAscending ? r : -r;
}

// A negative column removes the current sort column but leaves the rows in their present order.
void CBCGListCtrl::Sort(int iColumn, BOOL bAscending, BOOL bAdd)
{
    SetSortColumn(iColumn, bAscending, bAdd);
    if (iColumn >= 0 && GetSafeHwnd())
        SortItems(&CBCGListCtrl::CompareProc, (DWORD_PTR)this);
}

// With bAdd the former column moves to m_mapAdded and keeps its arrow; this map affects only the
// arrows, not the comparison. Sorted by 2 ascending, a call with (0, FALSE, TRUE) leaves 2
// ascending in the map and makes 0 the descending sort column.
void CBCGListCtrl::SetSortColumn(int iColumn, BOOL bAscending, BOOL bAdd)
{
    if (bAdd && m_iSortColumn >= 0 && m_iSortColumn != iColumn)
        m_mapAdded[m_iSortColumn] = m_bAscending;
    else if (!bAdd)
        m_mapAdded.clear();
    if (iColumn >= 0)
        m_mapAdded.erase(iColumn);
    m_iSortColumn = iColumn;
    m_bAscending = bAscending ? TRUE : FALSE;
    UpdateHeaderArrows();
    if (GetSafeHwnd() && m_bMarkSortedColumn)
        Invalidate();
}

void CBCGListCtrl::UpdateHeaderArrows()
{
    if (!GetSafeHwnd())
        return;
    InitHeader();
    if (!m_wndHeader.GetSafeHwnd())
        return;
    int n = m_wndHeader.GetItemCount();
    for (int i = 0; i < n; ++i) {
        HDITEM hdi = {};
        hdi.mask = HDI_FORMAT;
        if (!m_wndHeader.GetItem(i, &hdi))
            continue;
        // Both arrow bits go first, so a column that is no longer sorted loses its arrow while its
        // alignment bits stay.
        int fmt = hdi.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == m_iSortColumn)
            fmt |= m_bAscending ? HDF_SORTUP : HDF_SORTDOWN;
        else if (auto it = m_mapAdded.find(i); it != m_mapAdded.end())
            fmt |= it->second ? HDF_SORTUP : HDF_SORTDOWN;
        if (fmt != hdi.fmt) {
            hdi.fmt = fmt;
            m_wndHeader.SetItem(i, &hdi);
        }
    }
    m_wndHeader.Invalidate();
}

void CBCGListCtrl::EnableMarkSortedColumn(BOOL bMark, BOOL bRedraw)
{
    m_bMarkSortedColumn = bMark ? TRUE : FALSE;
    if (bRedraw && GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

BOOL CBCGListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pnm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    int iColumn = pnm->iSubItem;
    // A click on the sorted column flips the direction; another column starts ascending.
    BOOL bAscending = iColumn == m_iSortColumn ? !m_bAscending : TRUE;
    Sort(iColumn, bAscending, FALSE);
    *pResult = 0;
    return FALSE;  // the parent learns of the click too
}

BOOL CBCGListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    // FALSE passes the notification on to the parent.
    if (!m_bMarkSortedColumn || m_iSortColumn < 0)
        return FALSE;
    auto* pcd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    switch (pcd->nmcd.dwDrawStage) {
    // Each stage has to ask for the next one, or the list would not send the per-cell stage that
    // sets the colour.
    case CDDS_PREPAINT:
        *pResult = CDRF_NOTIFYITEMDRAW;
        return TRUE;
    case CDDS_ITEMPREPAINT:
        *pResult = CDRF_NOTIFYSUBITEMDRAW;
        return TRUE;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        // Selected rows get no tint. The other cells need their colour set back, because the list
        // carries clrTextBk over to the following cells of the row.
        if (pcd->iSubItem == m_iSortColumn && !(GetItemState((int)pcd->nmcd.dwItemSpec, LVIS_SELECTED) & LVIS_SELECTED))
            pcd->clrTextBk = m_clrSortedColumn;
        else
            pcd->clrTextBk = GetBkColor();
        *pResult = CDRF_DODEFAULT;
        return TRUE;
    default:
        return FALSE;
    }
}

// Extends the tint below the last row, where no cell is drawn.
BOOL CBCGListCtrl::OnEraseBkgnd(CDC* pDC)
{
    if (!m_bMarkSortedColumn || m_iSortColumn < 0 || !m_wndHeader.GetSafeHwnd())
        return (BOOL)Default();
    CRect rcClient;
    GetClientRect(&rcClient);
    COLORREF clrBk = GetBkColor();
    if (clrBk == CLR_NONE)
        clrBk = ::GetSysColor(COLOR_WINDOW);
    pDC->FillSolidRect(rcClient, clrBk);
    CRect rcColumn;
    if (m_wndHeader.GetItemRect(m_iSortColumn, &rcColumn)) {
        // Header items are in header coordinates: shift by the horizontal scroll position.
        CRect rcHeader;
        m_wndHeader.GetWindowRect(&rcHeader);
        ScreenToClient(&rcHeader);
        // Scrolled right by 40, the header starts at -40, so a column at 100..180 is filled at
        // 60..140.
        rcColumn.OffsetRect(rcHeader.left, 0);
        rcColumn.top = rcHeader.bottom;
        rcColumn.bottom = rcClient.bottom;
        pDC->FillSolidRect(rcColumn, m_clrSortedColumn);
    }
    return TRUE;
}

void CBCGListCtrl::OnSysColorChange()
{
    CListCtrl::OnSysColorChange();
    m_clrSortedColumn = SortedTint();
}
