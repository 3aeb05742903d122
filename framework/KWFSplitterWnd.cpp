/*
 * Runs a two-pane splitter, side by side or stacked, whose panes can hold several views or a
 * nested splitter and can be hidden. Child-window ids decide which window sits where, so hiding,
 * showing and switching views are exchanges of ids followed by RecalcLayout. Nested splitters are
 * linked both ways through m_pNested and m_pParentSplitter, and loading or saving the state walks
 * down these links. CreateSplit must come first; LoadPaneState belongs after the nested splitters
 * are made, because it visits only those already linked.
 */
#include "KWFSplitterWnd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CKWFSplitterWnd, CBCGSplitterWnd)

BEGIN_MESSAGE_MAP(CKWFSplitterWnd, CBCGSplitterWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
// Id of a view that is in a pane's list but not shown.
constexpr UINT kParkedViewId = 0;
}  // namespace

// Narrow implies flat, and "no bar" overrides both because its block runs last. Narrow gives a bar
// 2 pixels wide between columns but of height 0 between rows.
CKWFSplitterWnd::CKWFSplitterWnd(BOOL bFlat, BOOL bSaveOnDestroy, int nLevel, BOOL bNarrowBar, BOOL bNoBar)
    : m_bFlat(bFlat || bNarrowBar), m_bNarrowBar(bNarrowBar), m_bNoBar(bNoBar), m_bSaveOnDestroy(bSaveOnDestroy),
      m_nLevel(nLevel), m_nOrientation(orientSideBySide), m_nHiddenCol(-1), m_nHiddenRow(-1), m_nPaneSize{100, 100},
      m_nPaneMinSize{10, 10}, m_strSection("SplitterWnd"), m_nLocked(0), m_nCurView{-1, -1},
      m_pNested{nullptr, nullptr}, m_pParentSplitter(nullptr), m_nPosition(-1), m_bAutoDelete(FALSE)
{
    if (m_bNarrowBar) {
        m_cxSplitter = 2;
        m_cySplitter = 0;
        m_cxSplitterGap = 1;
        m_cySplitterGap = 0;
        m_cxBorder = m_cyBorder = 0;
        m_cxBorderShare = m_cyBorderShare = 0;
    } else if (m_bFlat) {
        m_cxSplitter = m_cySplitter = 5;
        m_cxSplitterGap = m_cySplitterGap = 5;
        m_cxBorder = m_cyBorder = 1;
        m_cxBorderShare = m_cyBorderShare = 0;
    }
    if (m_bNoBar) {
        m_cxSplitter = m_cySplitter = 0;
        m_cxSplitterGap = m_cySplitterGap = 0;
        m_cxBorder = m_cyBorder = 0;
        m_cxBorderShare = m_cyBorderShare = 0;
    }
}

// Unlinks in both directions, so neither parent nor children keep a pointer to a dead object,
// whichever goes first.
CKWFSplitterWnd::~CKWFSplitterWnd()
{
    if (m_pParentSplitter && m_nPosition >= 0 && m_nPosition < 2 && m_pParentSplitter->m_pNested[m_nPosition] == this)
        m_pParentSplitter->m_pNested[m_nPosition] = nullptr;
    for (CKWFSplitterWnd* p : m_pNested)
        if (p)
            p->m_pParentSplitter = nullptr;
}

// ---- creation ------------------------------------------------------------------------------------
BOOL CKWFSplitterWnd::CreateSplit(CCreateContext* pContext, CWnd* pParent, CRuntimeClass* pFirstView,
                                  CRuntimeClass* pSecondView, int nOrientation, UINT nID)
{
    // Anything other than orientStacked counts as side by side. A null view class leaves its pane
    // empty, to be filled by a nested splitter or by AddView.
    m_nOrientation = nOrientation == orientStacked ? orientStacked : orientSideBySide;
    bool sideBySide = m_nOrientation == orientSideBySide;
    if (!CreateStatic(pParent, sideBySide ? 1 : 2, sideBySide ? 2 : 1, WS_CHILD | WS_VISIBLE | WS_BORDER, nID))
        return FALSE;
    if (pFirstView)
        CreateView(0, 0, pFirstView, CSize(100, 100), pContext);
    if (pSecondView)
        CreateView(sideBySide ? 0 : 1, sideBySide ? 1 : 0, pSecondView, CSize(100, 100), pContext);
    return TRUE;
}

CKWFSplitterWnd* CKWFSplitterWnd::CreateNestedSplitter(int nPane, CKWFSplitterWnd* pParent, CRuntimeClass* pFirstView,
                                                       CRuntimeClass* pSecondView, CCreateContext* pContext,
                                                       int nOrientation)
{
    if (!pParent || !pParent->m_hWnd || nPane < 0 || nPane > 1 || pParent->m_pNested[nPane])
        return nullptr;
    BOOL bNoBar = pParent->m_bNoBar || (pParent->m_cxSplitter <= 0 && pParent->m_cySplitter <= 0);
    // The child gets FALSE for saving on destruction: the SavePaneState of its ancestor reaches it
    // through m_pNested. Its level is one deeper, and the level is part of its profile key.
    auto* p = new CKWFSplitterWnd(pParent->m_bFlat, FALSE, pParent->m_nLevel + 1, pParent->m_bNarrowBar, bNoBar);
    p->m_pParentSplitter = pParent;
    p->m_nPosition = nPane;
    pParent->m_pNested[nPane] = p;
    if (!p->CreateSplit(pContext, pParent, pFirstView, pSecondView, nOrientation, pParent->PaneId(nPane))) {
        delete p;  // clears the parent's record
        return nullptr;
    }
    // Set only after success: a failed creation may already run PostNcDestroy, and with the flag
    // set the object would be deleted there and again above.
    p->m_bAutoDelete = TRUE;
    pParent->RecalcLayout();
    return p;
}

void CKWFSplitterWnd::PostNcDestroy()
{
    // The base goes first, since nothing of the object may be used after the delete. A splitter
    // not made by CreateNestedSplitter starts with m_bAutoDelete FALSE and is left to its owner.
    CBCGSplitterWnd::PostNcDestroy();
    if (m_bAutoDelete)
        delete this;
}

// ---- panes and views -----------------------------------------------------------------------------
UINT CKWFSplitterWnd::PaneId(int nPane, bool* pHidden) const
{
    // Gives the id under which the pane's window is found at present. Side by side, pane 1 is
    // AFX_IDW_PANE_FIRST + 1; once pane 0 is hidden, pane 1 answers to AFX_IDW_PANE_FIRST and pane
    // 0 to AFX_IDW_PANE_FIRST + 2.
    bool sideBySide = m_nOrientation == orientSideBySide;
    int hidden = sideBySide ? m_nHiddenCol : m_nHiddenRow;
    if (pHidden)
        *pHidden = hidden == nPane;
    if (hidden == nPane)
        // Parked outside the grid while hidden (see HideColumn / HideRow).
        return sideBySide ? UINT(AFX_IDW_PANE_FIRST + m_nMaxCols) : UINT(AFX_IDW_PANE_FIRST + 16 * m_nMaxRows);
    if (hidden == 0 || nPane == 0)
        return UINT(IdFromRowCol(0, 0));  // pane 0 hidden: the pane moved to the first place
    return UINT(sideBySide ? IdFromRowCol(0, 1) : IdFromRowCol(1, 0));
}

// Goes by grid place, not by pane number: while pane 0 is hidden this returns the window of pane
// 1.
CWnd* CKWFSplitterWnd::GetFirstPane() const { return GetPane(0, 0); }

CWnd* CKWFSplitterWnd::GetSecondPane() const
{
    return m_nOrientation == orientSideBySide ? GetPane(0, 1) : GetPane(1, 0);
}

CKWFSplitterWnd* CKWFSplitterWnd::GetNestedSplitter(int nPane) const
{
    return nPane >= 0 && nPane < 2 ? m_pNested[nPane] : nullptr;
}

int CKWFSplitterWnd::GetViewCount(int nPane) const
{
    return nPane >= 0 && nPane < 2 ? int(m_views[nPane].size()) : 0;
}

int CKWFSplitterWnd::GetCurrentView(int nPane) const { return nPane >= 0 && nPane < 2 ? m_nCurView[nPane] : -1; }

CWnd* CKWFSplitterWnd::GetView(int nPane, int nView) const
{
    if (nPane < 0 || nPane > 1 || nView < 0 || nView >= int(m_views[nPane].size()))
        return nullptr;
    HWND h = m_views[nPane][size_t(nView)];
    return ::IsWindow(h) ? CWnd::FromHandle(h) : nullptr;
}

// Returns the new view's index in its pane, or -1. The new view becomes the current one even in a
// hidden pane, where it stays invisible. Views made by CreateSplit are not entered in the list and
// have no index.
int CKWFSplitterWnd::AddView(int nPane, CRuntimeClass* pViewClass, CCreateContext* pContext)
{
    if (nPane < 0 || nPane > 1 || !m_hWnd || !pViewClass)
        return -1;
    bool hidden = false;
    UINT id = PaneId(nPane, &hidden);
    HWND hOld = ::GetDlgItem(m_hWnd, int(id));
    if (hOld) {
        ::ShowWindow(hOld, SW_HIDE);
        ::SetWindowLongPtr(hOld, GWLP_ID, kParkedViewId);
    }
    // The view is made in the first place and then given the pane's id; the sizes the
    // splitter keeps are not the view's business.
    int row = 0, col = 0;
    CWnd* pFirst = GetPane(0, 0);
    HWND hFirst = pFirst ? pFirst->m_hWnd : nullptr;
    // CreateView refuses a place that already has a window, so the one in the first place takes
    // AFX_IDW_PANE_LAST for the moment.
    if (hFirst && hFirst != hOld)
        ::SetWindowLongPtr(hFirst, GWLP_ID, AFX_IDW_PANE_LAST);
    CRowColInfo colInfo = m_pColInfo[col], rowInfo = m_pRowInfo[row];
    BOOL made = CreateView(row, col, pViewClass, CSize(10, 10), pContext);
    m_pColInfo[col] = colInfo;
    m_pRowInfo[row] = rowInfo;
    HWND hNew = made ? ::GetDlgItem(m_hWnd, IdFromRowCol(0, 0)) : nullptr;
    // The new view gives up the first id before the former holder gets it back. For a visible pane
    // 1, the new view goes from AFX_IDW_PANE_FIRST to AFX_IDW_PANE_FIRST + 1, then pane 0 returns
    // from AFX_IDW_PANE_LAST to AFX_IDW_PANE_FIRST.
    if (hNew)
        ::SetWindowLongPtr(hNew, GWLP_ID, LONG_PTR(id));
    if (hFirst && hFirst != hOld)
        ::SetWindowLongPtr(hFirst, GWLP_ID, IdFromRowCol(0, 0));
    if (!hNew) {
        if (hOld) {  // the pane keeps its window
            ::SetWindowLongPtr(hOld, GWLP_ID, LONG_PTR(id));
            if (!hidden)
                ::ShowWindow(hOld, SW_SHOWNA);
        }
        return -1;
    }
    m_views[nPane].push_back(hNew);
    int index = int(m_views[nPane].size()) - 1;
    m_nCurView[nPane] = index;
    ::ShowWindow(hNew, hidden ? SW_HIDE : SW_SHOWNA);
    RecalcLayout();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return index;
}

// The view comes first and the pane second, unlike in AddView. -1 steps to the next view and
// wraps: with 3 views and number 2 current, (2 + 1) % 3 gives 0. An unknown index, a destroyed
// view or the current view changes nothing.
void CKWFSplitterWnd::SwitchView(int nView, int nPane)
{
    if (nPane < 0 || nPane > 1 || !m_hWnd)
        return;
    int count = int(m_views[nPane].size());
    if (count == 0 || nView == m_nCurView[nPane])
        return;
    if (nView == -1)
        nView = (m_nCurView[nPane] + 1) % count;
    if (nView < 0 || nView >= count || nView == m_nCurView[nPane])
        return;
    HWND hNew = m_views[nPane][size_t(nView)];
    if (!::IsWindow(hNew))
        return;
    bool hidden = false;
    UINT id = PaneId(nPane, &hidden);
    // The old holder gives up the id first, since two children with one id would make GetDlgItem
    // ambiguous.
    if (HWND hOld = ::GetDlgItem(m_hWnd, int(id))) {
        ::ShowWindow(hOld, SW_HIDE);
        ::SetWindowLongPtr(hOld, GWLP_ID, kParkedViewId);
    }
    ::SetWindowLongPtr(hNew, GWLP_ID, LONG_PTR(id));
    if (!hidden)
        ::ShowWindow(hNew, SW_SHOWNA);
    m_nCurView[nPane] = nView;
    RecalcLayout();
}

// ---- hiding and showing a pane ----------------------------------------------------------------------
void CKWFSplitterWnd::TogglePane(int nIndex)
{
    // Asking for one pane while the other is hidden does nothing, so the two are not hidden
    // together.
    if (nIndex < 0 || nIndex > 1)
        return;
    if (m_nOrientation == orientSideBySide) {
        if (m_nHiddenCol == -1)
            HideColumn(nIndex);
        else if (m_nHiddenCol == nIndex)
            ShowColumn();
    } else {
        if (m_nHiddenRow == -1)
            HideRow(nIndex);
        else if (m_nHiddenRow == nIndex)
            ShowRow();
    }
}

void CKWFSplitterWnd::HideColumn(int nCol)
{
    if (m_nHiddenCol != -1 || !m_hWnd || nCol < 0 || nCol >= m_nCols || m_nCols < 2)
        return;
    // Sizes the layout has not given yet (a splitter without room) are not read: the pane
    // sizes then keep the stored ones.
    CRect client;
    GetClientRect(&client);
    // SavePaneState writes these sizes while the pane is hidden, since ReadPaneSizes then leaves
    // them alone.
    if (client.Width() > 0)
        for (int i = 0; i < 2 && i < m_nCols; ++i)
            m_nPaneSize[i] = m_pColInfo[i].nCurSize;
    m_nHiddenCol = nCol;
    int row = 0, col = 0;
    // The active pane moves on while the ids still match the old grid; afterwards the same column
    // number could mean another window.
    if (GetActivePane(&row, &col) && col == nCol)
        SetActivePane(row, (nCol + 1) % m_nCols);
    // The leaving window takes its parked id before its neighbours move down. Hiding column 0 of
    // two: its window goes from AFX_IDW_PANE_FIRST to AFX_IDW_PANE_FIRST + 2, then column 1 takes
    // AFX_IDW_PANE_FIRST.
    for (int r = 0; r < m_nRows; ++r) {
        if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(r, nCol))) {
            ::ShowWindow(h, SW_HIDE);
            ::SetWindowLongPtr(h, GWLP_ID, AFX_IDW_PANE_FIRST + 16 * r + m_nCols);
        }
        for (int c = nCol + 1; c < m_nCols; ++c)
            if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c)))
                ::SetWindowLongPtr(h, GWLP_ID, IdFromRowCol(r, c - 1));
    }
    --m_nCols;
    m_pColInfo[m_nCols].nCurSize = m_pColInfo[nCol].nCurSize;
    RecalcLayout();
}

void CKWFSplitterWnd::ShowColumn()
{
    if (m_nHiddenCol == -1 || !m_hWnd || m_nCols >= m_nMaxCols)
        return;
    int nCol = m_nHiddenCol;
    // Raised before the search, because HideColumn formed the parked id from the larger count.
    ++m_nCols;
    for (int r = 0; r < m_nRows; ++r) {
        HWND hHidden = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST + 16 * r + m_nCols);
        if (hHidden)
            ::ShowWindow(hHidden, SW_SHOWNA);
        // Runs from the last column down, so each id is free before it is given out. With column 0
        // hidden, the window in place 0 moves to 1 and the hidden one then takes 0; with column 1
        // hidden, nothing has to move.
        for (int c = m_nCols - 2; c >= nCol; --c)
            if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c)))
                ::SetWindowLongPtr(h, GWLP_ID, IdFromRowCol(r, c + 1));
        if (hHidden)
            ::SetWindowLongPtr(hHidden, GWLP_ID, IdFromRowCol(r, nCol));
    }
    m_nHiddenCol = -1;
    RecalcLayout();
}

// The steps of HideColumn, applied to rows. Row ids lie 16 apart, so with two rows the parked id
// is AFX_IDW_PANE_FIRST + 32.
void CKWFSplitterWnd::HideRow(int nRow)
{
    if (m_nHiddenRow != -1 || !m_hWnd || nRow < 0 || nRow >= m_nRows || m_nRows < 2)
        return;
    CRect client;
    GetClientRect(&client);
    if (client.Height() > 0)
        for (int i = 0; i < 2 && i < m_nRows; ++i)
            m_nPaneSize[i] = m_pRowInfo[i].nCurSize;
    m_nHiddenRow = nRow;
    int row = 0, col = 0;
    if (GetActivePane(&row, &col) && row == nRow)
        SetActivePane((nRow + 1) % m_nRows, col);
    for (int c = 0; c < m_nCols; ++c) {
        if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(nRow, c))) {
            ::ShowWindow(h, SW_HIDE);
            ::SetWindowLongPtr(h, GWLP_ID, AFX_IDW_PANE_FIRST + 16 * m_nRows + c);
        }
        for (int r = nRow + 1; r < m_nRows; ++r)
            if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c)))
                ::SetWindowLongPtr(h, GWLP_ID, IdFromRowCol(r - 1, c));
    }
    --m_nRows;
    m_pRowInfo[m_nRows].nCurSize = m_pRowInfo[nRow].nCurSize;
    RecalcLayout();
}

void CKWFSplitterWnd::ShowRow()
{
    if (m_nHiddenRow == -1 || !m_hWnd || m_nRows >= m_nMaxRows)
        return;
    int nRow = m_nHiddenRow;
    // As in ShowColumn, the count must be back at its old value for the parked id to match: 16 * 2
    // with two rows.
    ++m_nRows;
    for (int c = 0; c < m_nCols; ++c) {
        HWND hHidden = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST + 16 * m_nRows + c);
        if (hHidden)
            ::ShowWindow(hHidden, SW_SHOWNA);
        for (int r = m_nRows - 2; r >= nRow; --r)
            if (HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c)))
                ::SetWindowLongPtr(h, GWLP_ID, IdFromRowCol(r + 1, c));
        if (hHidden)
            ::SetWindowLongPtr(hHidden, GWLP_ID, IdFromRowCol(nRow, c));
    }
    m_nHiddenRow = -1;
    RecalcLayout();
}

// ---- profile state ------------------------------------------------------------------------------------
CString CKWFSplitterWnd::GetProfileKey(int nPosition) const
{
    // A splitter of level 0 with position -1 gives Panes_0; one nested in its pane 1 gives
    // Panes_1_1.
    CString key;
    if (nPosition == 0 || nPosition == 1)
        key.Format("Panes_%d_%d", m_nLevel, nPosition);
    else
        key.Format("Panes_%d", m_nLevel);
    return key;
}

namespace {
// Four whole numbers separated by blanks; false when the text does not hold four.
bool ParsePaneState(const char* text, int values[4])
{
    // Text after the fourth number is ignored. "-1 150" fails at the third number with two values
    // already written, so the array counts only when the result is true.
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a
        // good number.
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < -1000000 || v > 1000000)
            return false;
        values[i] = int(v);
        p = end;
    }
    return true;
}
}  // namespace

void CKWFSplitterWnd::LoadPaneState(int nPosition)
{
    // Kept for OnDestroy, which then saves under the same key.
    m_nPosition = nPosition;
    if (m_hWnd) {
        CWinApp* pApp = AfxGetApp();
        CString value = pApp ? pApp->GetProfileString(m_strSection, GetProfileKey(nPosition), "-1 150 -1 150")
                             : CString("-1 150 -1 150");
        int v[4];
        int hiddenCol = -1, hiddenRow = -1;
        // The order is hidden column, size of pane 0, hidden row, size of pane 1. An unreadable
        // text hides nothing and leaves the sizes as they were.
        if (ParsePaneState(value, v)) {
            hiddenCol = v[0];
            hiddenRow = v[2];
            m_nPaneSize[0] = v[1];
            m_nPaneSize[1] = v[3];
        }
        // A foreign or damaged value may name a pane that does not exist.
        if (hiddenCol != 0 && hiddenCol != 1)
            hiddenCol = -1;
        if (hiddenRow != 0 && hiddenRow != 1)
            hiddenRow = -1;
        if (m_nOrientation == orientSideBySide) {
            for (int i = 0; i < 2 && i < m_nMaxCols; ++i) {
                m_pColInfo[i].nIdealSize = std::max(0, m_nPaneSize[i]);
                m_pColInfo[i].nMinSize = m_nPaneMinSize[i];
            }
            if (hiddenCol >= 0) {
                RecalcLayout();  // the current sizes are the loaded ones when the column hides
                TogglePane(hiddenCol);
            }
            // HideColumn has already laid out the grid, so this serves the case without a hidden
            // column.
            if (m_nHiddenCol == -1)
                RecalcLayout();
        } else {
            for (int i = 0; i < 2 && i < m_nMaxRows; ++i) {
                m_pRowInfo[i].nIdealSize = std::max(0, m_nPaneSize[i]);
                m_pRowInfo[i].nMinSize = m_nPaneMinSize[i];
            }
            if (hiddenRow >= 0) {
                RecalcLayout();
                TogglePane(hiddenRow);
            }
            if (m_nHiddenRow == -1)
                RecalcLayout();
        }
    }
    if (m_pNested[0])
        m_pNested[0]->LoadPaneState(0);
    if (m_pNested[1])
        m_pNested[1]->LoadPaneState(1);
}

void CKWFSplitterWnd::ReadPaneSizes()
{
    bool sideBySide = m_nOrientation == orientSideBySide;
    // A hidden pane has no place in the grid, so the sizes recorded when it was hidden stay.
    // Nested splitters are read in either case.
    if ((sideBySide ? m_nHiddenCol : m_nHiddenRow) == -1 && m_hWnd) {
        for (int i = 0; i < 2; ++i) {
            int cur = -1, min = 0;
            if (sideBySide)
                GetColumnInfo(i, cur, min);
            else
                GetRowInfo(i, cur, min);
            m_nPaneSize[i] = cur;
        }
    }
    for (CKWFSplitterWnd* p : m_pNested)
        if (p)
            p->ReadPaneSizes();
}

void CKWFSplitterWnd::SavePaneState(int nPosition)
{
    ReadPaneSizes();
    for (int& size : m_nPaneSize)
        if (size < 0)
            size = 100;  // not known
    CString value;
    // With nothing hidden and panes of 200 and 400 pixels the text is "-1 200 -1 400", in the
    // order LoadPaneState expects.
    value.Format("%d %d %d %d", m_nHiddenCol, m_nPaneSize[0], m_nHiddenRow, m_nPaneSize[1]);
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileString(m_strSection, GetProfileKey(nPosition), value);
    if (m_pNested[0])
        m_pNested[0]->SavePaneState(0);
    if (m_pNested[1])
        m_pNested[1]->SavePaneState(1);
}

void CKWFSplitterWnd::OnDestroy()
{
    // The panes and nested splitters still exist here.
    if (m_bSaveOnDestroy)
        SavePaneState(m_nPosition);
    CBCGSplitterWnd::OnDestroy();
}

// ---- layout and drawing -------------------------------------------------------------------------------
void CKWFSplitterWnd::RecalcLayout()
{
    // The base places the panes first, since the loop below widens the places it has just given.
    CBCGSplitterWnd::RecalcLayout();
    if (!m_bFlat || !m_hWnd)
        return;
    // A pane with a client edge, or a nested splitter with its border, reaches one pixel
    // past its place on each side, so its own edge does not double the splitter's.
    HDWP hdwp = ::BeginDeferWindowPos(m_nRows * m_nCols);
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c) {
            HWND h = ::GetDlgItem(m_hWnd, IdFromRowCol(r, c));
            if (!h || !(::GetWindowLongPtr(h, GWL_STYLE) & WS_VISIBLE))
                continue;
            CWnd* pWnd = CWnd::FromHandlePermanent(h);
            bool nested = pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CSplitterWnd));
            if (!nested && !(::GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
                continue;
            CRect rc;
            ::GetWindowRect(h, &rc);
            ScreenToClient(&rc);
            // A pane from 0 to 100 becomes -1 to 101, hence 102 wide. The base call places the
            // panes anew each time, so repeated layouts do not add up.
            rc.InflateRect(1, 1);
            hdwp = ::DeferWindowPos(hdwp, h, nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                                    SWP_NOZORDER | SWP_NOACTIVATE);
        }
    if (hdwp)
        ::EndDeferWindowPos(hdwp);
}

void CKWFSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    // Both sizes are 0 without a bar, so there is nothing to draw; narrow mode has 2 and 0 and
    // goes on.
    if (m_cxSplitter <= 0 && m_cySplitter <= 0)
        return;
    // MFC passes a null DC to have the rectangle invalidated instead of drawn; such calls go to
    // the base.
    if (m_bFlat && nType == splitBorder && pDC) {
        pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    CBCGSplitterWnd::OnDrawSplitter(pDC, nType, rect);
}

BOOL CKWFSplitterWnd::CreateScrollBarCtrl(DWORD dwStyle, UINT nID)
{
    return CBCGSplitterWnd::CreateScrollBarCtrl(dwStyle, nID);
}

// ---- the lock --------------------------------------------------------------------------------------------
void CKWFSplitterWnd::OnLButtonDown(UINT nFlags, CPoint pt)
{
    // While locked the click is dropped, so the base does not begin to drag the bar.
    if (!m_nLocked)
        CBCGSplitterWnd::OnLButtonDown(nFlags, pt);
}

void CKWFSplitterWnd::OnMouseMove(UINT nFlags, CPoint pt)
{
    // Default hands the message to the window procedure and skips the splitter's own tracking.
    if (m_nLocked)
        Default();
    else
        CBCGSplitterWnd::OnMouseMove(nFlags, pt);
}

BOOL CKWFSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The same detour keeps the splitter from showing its resize cursor over a bar that cannot be
    // moved.
    if (m_nLocked)
        return (BOOL)Default();
    return CBCGSplitterWnd::OnSetCursor(pWnd, nHitTest, message);
}
