// The list's input: clicks on check boxes and drop buttons, the drop-down's reports,
// in-place editing, header check boxes, cell tooltips and the window's life.
#include <algorithm>
#include <cstring>

#include "XListCtrl.h"

namespace {
constexpr UINT_PTR kTimerButton = 1;   // watches the pressed drop button / keeps the list focused
constexpr UINT_PTR kTimerClose = 2;    // closes the drop-down (escape)
constexpr UINT_PTR kTimerCommit = 3;   // takes the drop-down's choice
constexpr UINT_PTR kTimerPreview = 4;  // shows the drop-down's choice in the cell
constexpr UINT kButtonMs = 100;
// For the close, commit and preview timers. OnTimer kills each at its first tick, so the work runs
// once, after the drop-down's message handler has returned.
constexpr UINT kOneShotMs = 50;

// An in-place edit of a numbers-only cell: at least one digit, no letter, none of the
// symbols below.
bool IsNumericText(const char* text)
{
    // Null, empty and digit-free text all fail here.
    if (!text || !*text || !std::strpbrk(text, "0123456789"))
        return false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        // "12.5" passes, since the point is not in the set; "-5", "1,5" and "1e3" fail. The loop
        // stops before the terminator, which strchr would otherwise count as a match.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || std::strchr("`~[]{}-_=+\\|'/?>,<", c))
            return false;
    }
    return true;
}
}  // namespace

// The _EX handlers decide by their result whether a notification travels on: TRUE ends it here,
// FALSE lets the parent have it too. OnClick and OnColumnClick return FALSE.
BEGIN_MESSAGE_MAP(CXListCtrl, CBCGListCtrl)
    ON_WM_CREATE()
    ON_NOTIFY_REFLECT_EX(NM_CUSTOMDRAW, OnCustomDraw)
    ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT_EX(LVN_BEGINLABELEDITA, OnBeginLabelEdit)
    ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDITA, OnEndLabelEdit)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFFFFFF, OnToolTipText)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_VK_ESCAPE, OnComboEscape)
    ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_VK_RETURN, OnComboReturn)
    ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_LBUTTONUP, OnComboLButtonUp)
    ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_KEYDOWN, OnComboKeyDown)
END_MESSAGE_MAP()

void CXListCtrl::PreSubclassWindow()
{
    CBCGListCtrl::PreSubclassWindow();
    // Covers a control attached to an existing window, which gets no WM_CREATE. When the window is
    // created through MFC this runs before the header exists, so OnCreate sets the flag again.
    m_bHeaderIsSubclassed = GetHeaderCtrl().GetSafeHwnd() != nullptr;
}

int CXListCtrl::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CBCGListCtrl::OnCreate(lpcs) == -1)
        return -1;
    m_bHeaderIsSubclassed = GetHeaderCtrl().GetSafeHwnd() != nullptr;
    return 0;
}

// ---- clicks ----------------------------------------------------------------------------------

void CXListCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Finds the row by its bounds, so a click on any column counts, not just one on the label. The
    // search covers the visible rows plus two for partly shown ones: with top 10 and 20 per page,
    // rows 10 to 31.
    int nItem = -1;
    const int count = CListCtrl::GetItemCount();
    const int top = GetTopIndex();
    const int last = std::min(count, top + GetCountPerPage() + 2);
    for (int i = std::max(0, top); i < last; ++i) {
        CRect bounds;
        if (GetItemRect(i, &bounds, LVIR_BOUNDS) && bounds.PtInRect(point)) {
            nItem = i;
            break;
        }
    }
    // A click beside the rows cancels an open drop-down and restores its cell's text.
    if (nItem < 0) {
        if (m_pComboList)
            OnComboEscape(0, 0);
        CBCGListCtrl::OnLButtonDown(nFlags, point);
        return;
    }
    XListCell* cells = GetCells(nItem);
    // A row without cells or a disabled one gets the base class's handling and nothing else.
    if (!cells || !cells[0].bEnabled) {
        CBCGListCtrl::OnLButtonDown(nFlags, point);
        return;
    }
    int nSubItem = -1;
    CRect rect;
    for (int c = 0; c < GetColumnCount() && c < cells[0].nCells; ++c) {
        if (GetCellRect(nItem, c, LVIR_BOUNDS, rect) && rect.PtInRect(point)) {
            nSubItem = c;
            break;
        }
    }
    if (nSubItem < 0) {
        if (m_pComboList)
            OnComboEscape(0, 0);
        CBCGListCtrl::OnLButtonDown(nFlags, point);
        return;
    }
    XListCell& cell = cells[nSubItem];
    // The new state is stored before the parent hears of the click, and the header's box is
    // brought up to date last.
    if (cell.nCheckState == 0 || cell.nCheckState == 1) {
        cell.nCheckState = cell.nCheckState ? 0 : 1;
        InvalidateCell(nItem, nSubItem);
        SendToParent(WM_XLISTCTRL_CHECKBOX_CLICKED, (WPARAM)nItem, (LPARAM)nSubItem);
        UpdateHeaderCheck(nSubItem);
    } else if (cell.nCheckState == 2) {
        // Shown pushed and flat: not for the user to change.
    } else if (cell.bCombo) {
        // Must come before the members below take the new cell, since closing resets the button of
        // the cell they still name.
        if (m_pComboList)
            CloseComboList(FALSE);
        // With right 100 and height 20 the button takes clicks from x 80 to 100. A click elsewhere
        // in the cell just goes on to the base class.
        if (point.x >= rect.right - rect.Height() && point.x <= rect.right) {
            m_bComboIsClicked = TRUE;
            // The list is not opened here. The base call at the end selects the row, the repaint
            // finds this flag in DrawComboCell, and that draws the pressed button and opens the
            // list.
            cell.bComboButtonPressed = 1;
            m_nComboItem = nItem;
            m_nComboSubItem = nSubItem;
            InvalidateCell(nItem, nSubItem);
            SetTimer(kTimerButton, kButtonMs, nullptr);
        }
    } else {
        if (m_pComboList)
            OnComboEscape(0, 0);
        if (cell.bEditable) {
            LVHITTESTINFO hti{};
            hti.pt = point;
            SubItemHitTest(&hti);
            if (hti.iItem == nItem && (hti.flags & LVHT_ONITEM)) {
                // Editing takes two clicks on the same cell: the first records row and column, the
                // second starts the edit. A click on another editable cell starts the count
                // afresh.
                if (m_nLastClickedItem == nItem && m_nEditSubItem == nSubItem) {
                    CBCGListCtrl::OnLButtonDown(nFlags, point);
                    // The list view edits a label just when it has the focus.
                    SetFocus();
                    EditLabel(nItem);
                } else {
                    CBCGListCtrl::OnLButtonDown(nFlags, point);
                    m_nLastClickedItem = nItem;
                    m_nEditSubItem = nSubItem;
                    // Remembered because OnEndLabelEdit checks the text without looking at the
                    // cell again.
                    m_bEditNumericOnly = cell.bNumericOnly;
                }
                // The base class has already had this click.
                return;
            }
        }
    }
    CBCGListCtrl::OnLButtonDown(nFlags, point);
}

void CXListCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CBCGListCtrl::OnLButtonDblClk(nFlags, point);
}

BOOL CXListCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
    // Lets the drop button up after the click. The list itself stays open, and the button timer
    // goes on to its second phase.
    ResetComboButton();
    *pResult = 0;
    return FALSE;
}

// ---- the drop-down ---------------------------------------------------------------------------

void CXListCtrl::ResetComboButton()
{
    // Keeps a nested call from running the reset again while it is under way.
    if (m_bResetting)
        return;
    m_bResetting = TRUE;
    const BOOL bWasDown = m_bComboIsClicked;
    m_bComboIsClicked = FALSE;
    // GetCell and SetItemText take the column first and the row second; InvalidateCell takes them
    // the other way round.
    if (XListCell* cell = GetCell(m_nComboSubItem, m_nComboItem); cell && cell->bComboButtonPressed) {
        cell->bComboButtonPressed = 0;
        InvalidateCell(m_nComboItem, m_nComboSubItem);
    } else if (bWasDown) {
        InvalidateCell(m_nComboItem, m_nComboSubItem);
    }
    m_bResetting = FALSE;
}

// Safe to call without an open list, in which case it just stops the timer and resets the button.
// With bEscape the cell first gets back the text it had when the list opened.
void CXListCtrl::CloseComboList(BOOL bEscape)
{
    KillTimer(kTimerButton);
    if (bEscape)
        SetItemText(m_nComboSubItem, m_nComboItem, m_strInitialString);
    // Comes before the pointer is cleared: a repaint that found the button pressed and no list
    // would open a new one.
    ResetComboButton();
    if (m_pComboList) {
        CXComboList* pList = m_pComboList;
        // Cleared before the window goes, so code that runs during the destruction no longer sees
        // the list.
        m_pComboList = nullptr;
        if (pList->GetSafeHwnd())
            pList->DestroyWindow();
        delete pList;
    }
}

// Takes the selected entry into the cell, closes the list and then tells the parent. Without a
// selection the list just closes and the cell keeps the text it shows.
void CXListCtrl::CommitComboChoice()
{
    if (!m_pComboList)
        return;
    CListBox& box = m_pComboList->GetListBox();
    const int sel = box.GetSafeHwnd() ? box.GetCurSel() : LB_ERR;
    const int nItem = m_nComboItem, nSubItem = m_nComboSubItem;
    XListCell* cell = GetCell(nSubItem, nItem);
    if (sel != LB_ERR && cell) {
        // The text is copied out while the list box still exists; closing destroys it.
        CString text;
        box.GetText(sel, text);
        cell->nComboCurrent = sel;
        SetItemText(nSubItem, nItem, text);
        CloseComboList(FALSE);
        SendToParent(WM_XLISTCTRL_COMBO_SELECTION, (WPARAM)nItem, (LPARAM)nSubItem);
        return;
    }
    CloseComboList(FALSE);
}

// Restores the text at once but leaves the closing to the timer. OnLButtonDown calls it directly
// as well, for clicks away from a drop-down cell.
LRESULT CXListCtrl::OnComboEscape(WPARAM, LPARAM)
{
    KillTimer(kTimerButton);
    if (m_pComboList)
        SetItemText(m_nComboSubItem, m_nComboItem, m_strInitialString);
    SetTimer(kTimerClose, kOneShotMs, nullptr);
    return 0;
}

LRESULT CXListCtrl::OnComboReturn(WPARAM, LPARAM)
{
    KillTimer(kTimerButton);
    SetTimer(kTimerCommit, kOneShotMs, nullptr);
    return 0;
}

LRESULT CXListCtrl::OnComboLButtonUp(WPARAM, LPARAM)
{
    KillTimer(kTimerButton);
    SetTimer(kTimerCommit, kOneShotMs, nullptr);
    return 0;
}

LRESULT CXListCtrl::OnComboKeyDown(WPARAM, LPARAM)
{
    // The selection is read when the timer fires, not now. Setting a running timer again restarts
    // it, so keys that follow within 50 ms share one preview.
    SetTimer(kTimerPreview, kOneShotMs, nullptr);
    return 0;
}

void CXListCtrl::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    // Two phases: while the button is down, it is released once the cursor leaves the rectangle
    // stored by DrawComboCell; after that an open list is shown again at every tick. With neither
    // left the timer stops itself.
    case kTimerButton:
        if (m_bComboIsClicked) {
            CPoint pt;
            ::GetCursorPos(&pt);
            ScreenToClient(&pt);
            if (!m_rectComboButton.PtInRect(pt))
                ResetComboButton();
        } else if (m_pComboList) {
            m_pComboList->ShowDropDown();
        } else {
            KillTimer(kTimerButton);
        }
        return;
    case kTimerClose:
        KillTimer(kTimerClose);
        // No restoring here, as OnComboEscape has already put the text back.
        CloseComboList(FALSE);
        return;
    case kTimerCommit:
        KillTimer(kTimerCommit);
        CommitComboChoice();
        return;
    case kTimerPreview:
        KillTimer(kTimerPreview);
        if (m_pComboList && m_pComboList->GetListBox().GetSafeHwnd()) {
            CListBox& box = m_pComboList->GetListBox();
            const int sel = box.GetCurSel();
            if (sel != LB_ERR) {
                CString text;
                box.GetText(sel, text);
                // Changes just the text. nComboCurrent waits for the commit, so escape has nothing
                // else to undo.
                SetItemText(m_nComboSubItem, m_nComboItem, text);
            }
        }
        return;
    default:
        CBCGListCtrl::OnTimer(nIDEvent);
    }
}

// ---- in-place editing ------------------------------------------------------------------------

BOOL CXListCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pdi = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    const int nItem = pdi->item.iItem;
    XListCell* cell = GetCell(m_nEditSubItem, nItem);
    // Allows an edit solely for the cell that OnLButtonDown recorded, so an edit begun for another
    // row is refused.
    if (nItem != m_nLastClickedItem || !cell || !cell->bEditable) {
        *pResult = TRUE;  // refused
        return TRUE;
    }
    HWND hEdit = (HWND)SendMessage(LVM_GETEDITCONTROL);
    CRect rect;
    if (!hEdit || !GetCellRect(nItem, m_nEditSubItem, LVIR_BOUNDS, rect)) {
        *pResult = TRUE;
        return TRUE;
    }
    // A CWnd can hold one window at a time, so a leftover edit control is let go first.
    if (m_edit.GetSafeHwnd())
        m_edit.UnsubclassWindow();
    m_edit.SubclassWindow(hEdit);
    OSVERSIONINFOA vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
    ::GetVersionExA(&vi);
    const int inset = vi.dwMajorVersion >= 5 ? 2 : 6;
    // The list view opens its edit control over the first column's label. It is moved to the
    // clicked cell here and given that cell's text.
    m_edit.SetForcedPosition(rect.left + inset, rect.top, rect.right - inset - rect.left, rect.Height());
    m_edit.SetWindowText(cell->strText);
    CClientDC dc(this);
    // Blanks the cell so its old text does not show around the edit control.
    dc.FillSolidRect(&rect, m_crWindow);
    *pResult = FALSE;
    return TRUE;
}

BOOL CXListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pdi = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    const char* text = pdi->item.pszText;
    // The text is null when the edit was cancelled. In that case, or when a numbers-only cell gets
    // other text, the cell keeps what it had and the parent hears nothing.
    if (text && (!m_bEditNumericOnly || IsNumericText(text))) {
        if (SetItemText(m_nEditSubItem, m_nLastClickedItem, text))
            SendToParent(WM_XLISTCTRL_END_LABEL_EDIT, (WPARAM)m_nLastClickedItem, (LPARAM)m_nEditSubItem);
    }
    if (m_edit.GetSafeHwnd())
        m_edit.UnsubclassWindow();
    m_nEditSubItem = 0;
    *pResult = FALSE;  // the cell was set directly
    return TRUE;
}

// ---- header check boxes ----------------------------------------------------------------------

BOOL CXListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    CBCGListCtrl::OnColumnClick(pNMHDR, pResult);
    const int nSubItem = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    const int state = GetHeaderCheckState(nSubItem);
    if (state != 0) {
        // Header states are 0 for no box, 1 for unchecked and 2 for checked, so bChecked is the
        // state after the click. Cells count differently: 0 unchecked, 1 checked, -1 no box.
        const BOOL bChecked = state == 1;
        SetHeaderCheckState(nSubItem, bChecked ? 2 : 1);
        // Shows the new box before the loop, which can take a while on a long list.
        GetHeaderCtrl().UpdateWindow();
        const int count = CListCtrl::GetItemCount();
        for (int i = 0; i < count; ++i) {
            XListCell* cell = GetCell(nSubItem, i);
            if (cell && cell->nCheckState != -1) {
                cell->nCheckState = bChecked ? 1 : 0;
                InvalidateCell(i, nSubItem);
            }
        }
    }
    *pResult = 0;
    return FALSE;
}

// ---- tooltips --------------------------------------------------------------------------------

INT_PTR CXListCtrl::OnToolHitTest(CPoint point, TTTOOLINFOA* pTI) const
{
    LVHITTESTINFO hti{};
    hti.pt = point;
    ::SendMessage(m_hWnd, LVM_SUBITEMHITTEST, 0, (LPARAM)&hti);
    if (hti.iItem < 0 || !(hti.flags & LVHT_ONITEMLABEL))
        return -1;
    if (pTI) {
        pTI->hwnd = m_hWnd;
        // The number tells the cells apart, so moving to another one brings up a new tip: row 2,
        // column 1 gives 2002. This holds for fewer than 1000 columns. The added 1 keeps the first
        // cell from being 0.
        pTI->uId = (UINT_PTR)(hti.iItem * 1000 + hti.iSubItem + 1);
        // The text is asked for later, through OnToolTipText.
        pTI->lpszText = LPSTR_TEXTCALLBACKA;
        GetClientRect(&pTI->rect);
    }
    return hti.iItem * 1000 + hti.iSubItem + 1;
}

BOOL CXListCtrl::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    const DWORD pos = ::GetMessagePos();
    // The casts to short keep negative coordinates, which occur on a monitor left of or above the
    // main one.
    CPoint pt((short)LOWORD(pos), (short)HIWORD(pos));
    ScreenToClient(&pt);
    LVHITTESTINFO hti{};
    hti.pt = pt;
    SendMessage(LVM_SUBITEMHITTEST, 0, (LPARAM)&hti);
    XListCell* cell = hti.iItem >= 0 ? GetCell(hti.iSubItem, hti.iItem) : nullptr;
    if (!cell || cell->strToolTip.IsEmpty())
        return FALSE;
    // The tooltip gets a pointer, not a copy, so the text must stay in a member after the return.
    // Longer text is cut to the buffer.
    lstrcpynA(m_szToolTip, cell->strToolTip, sizeof m_szToolTip);
    if (pNMHDR->code == TTN_NEEDTEXTA) {
        auto* pTTT = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        pTTT->lpszText = m_szToolTip;
    } else {
        auto* pTTT = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        ::MultiByteToWideChar(CP_ACP, 0, m_szToolTip, -1, m_wszToolTip, (int)(sizeof m_wszToolTip / sizeof(WCHAR)));
        pTTT->lpszText = m_wszToolTip;
    }
    *pResult = 0;
    return TRUE;
}

// ---- the window ------------------------------------------------------------------------------

void CXListCtrl::OnSize(UINT nType, int cx, int cy)
{
    if (::GetFocus() != m_hWnd)
        SetFocus();
    CBCGListCtrl::OnSize(nType, cx, cy);
}

void CXListCtrl::OnSysColorChange()
{
    CBCGListCtrl::OnSysColorChange();
    // The draw methods take their colours from members, so a system change shows up after these
    // are loaded again.
    LoadSysColors();
}

void CXListCtrl::OnPaint()
{
    // Hands the message straight to the list view's own procedure and bypasses the base class's
    // painting. The control then sends the custom-draw notifications that OnCustomDraw answers.
    Default();
}

void CXListCtrl::OnDestroy()
{
    // Relies on the four timer numbers being consecutive.
    for (UINT_PTR id = kTimerButton; id <= kTimerPreview; ++id)
        KillTimer(id);
    if (m_pComboList)
        CloseComboList(FALSE);
    if (m_edit.GetSafeHwnd())
        m_edit.UnsubclassWindow();
    // Follows the closing of the drop-down, which still looks up its cell to reset the button.
    FreeAllCells();
    CBCGListCtrl::OnDestroy();
}
