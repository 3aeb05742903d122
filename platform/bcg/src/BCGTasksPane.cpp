/*
 * Shows pages of task groups in a child window, each group under a foldable caption unless its
 * name is empty. The pane owns the groups and each group owns its tasks; callers address both by
 * index. RecalcLayout turns groups, scroll offset and client size into rectangles, and drawing and
 * hit testing read only those, so a change to the content shows up after the next layout. A press
 * remembers the task or caption under the mouse; a release on the same item sends the command to
 * the owner or folds the group. Idle updates enable and disable tasks through MFC command routing.
 */
#include "BCGTasksPane.h"

#include <algorithm>

#include "BCGGlobals.h"
#include "BCGVisualManager.h"

BEGIN_MESSAGE_MAP(CBCGTasksPane, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CBCGTasksGroup::~CBCGTasksGroup()
{
    for (CBCGTask* p : m_lstTasks)
        delete p;
}

// Page 0 exists from the start, without a name, so the AddGroup without a page index has a valid
// page and the first AddPage returns 1.
CBCGTasksPane::CBCGTasksPane() { m_lstPages.push_back(CString()); }

CBCGTasksPane::~CBCGTasksPane()
{
    for (CBCGTasksGroup* p : m_lstTaskGroups)
        delete p;
}

BOOL CBCGTasksPane::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (m_hWnd || !pParentWnd)
        return FALSE;
    // The low 16 bits of dwStyle are kept aside and only the high 16 bits reach the window:
    // 0x50002000 stores 0x2000 and passes on 0x50000000, to which the child and clip styles are
    // added.
    m_dwBarStyle = dwStyle & 0xFFFF;
    // No double clicks: a quick second click on a caption folds the group back.
    LPCSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    DWORD style = (dwStyle & 0xFFFF0000) | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (!CreateEx(0, cls, nullptr, style, rect, pParentWnd, nID))
        return FALSE;
    RecalcLayout(FALSE);
    return TRUE;
}

BOOL CBCGTasksPane::SetIconsList(UINT uiImageListResID, int cx, COLORREF clrTransparent)
{
    // The old icons and their size go before the new ones are loaded, so after a failed load the
    // next layout takes the task height from the text alone.
    m_lstIcons.DeleteImageList();
    m_sizeIcon = CSize(0, 0);
    if (cx <= 0 || !m_lstIcons.Create(uiImageListResID, cx, 0, clrTransparent))
        return FALSE;
    int w = 0, h = 0;
    ImageList_GetIconSize(m_lstIcons.m_hImageList, &w, &h);
    m_sizeIcon = CSize(w, h);
    if (m_hWnd)
        RecalcLayout();
    return TRUE;
}

// ---- pages, groups and tasks ---------------------------------------------------------------------
int CBCGTasksPane::AddPage(LPCSTR lpszName)
{
    m_lstPages.push_back(CString(lpszName ? lpszName : ""));
    return int(m_lstPages.size()) - 1;
}

// Starts at the top of the new page. Asking for the page already shown changes nothing, so its
// scroll position survives.
void CBCGTasksPane::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount() || nPage == m_nActivePage)
        return;
    m_nActivePage = nPage;
    m_nScrollOffset = 0;
    SetHot(nullptr, nullptr);
    RecalcLayout();
}

int CBCGTasksPane::AddGroup(LPCSTR lpszName, BOOL bBottomLocation, BOOL bSpecial, HICON hIcon)
{
    return AddGroup(0, lpszName, bBottomLocation, bSpecial, hIcon);
}

// Appends the group and returns its index in the one list shared by all pages, not its position on
// the page: after two groups on page 0, the first group of page 1 gets index 2. No layout happens
// here, so the group is placed only by the next RecalcLayout.
int CBCGTasksPane::AddGroup(int nPageIdx, LPCSTR lpszName, BOOL, BOOL bSpecial, HICON hIcon)
{
    if (nPageIdx < 0 || nPageIdx >= GetPageCount())
        return -1;
    auto* pGroup = new CBCGTasksGroup(lpszName ? lpszName : "", bSpecial, hIcon);
    pGroup->m_pPane = this;
    pGroup->m_nPageID = nPageIdx;
    m_lstTaskGroups.push_back(pGroup);
    return int(m_lstTaskGroups.size()) - 1;
}

int CBCGTasksPane::AddTask(int nGroup, LPCSTR lpszName, int nIcon, UINT uiCommandID)
{
    CBCGTasksGroup* pGroup = GetGroup(nGroup);
    if (!pGroup)
        return -1;
    pGroup->m_lstTasks.push_back(new CBCGTask(pGroup, lpszName ? lpszName : "", nIcon, uiCommandID));
    return int(pGroup->m_lstTasks.size()) - 1;
}

// Deletes the groups of one page. The hot, clicked and animated pointers are cleared first,
// whichever page they belong to, because SetHot still reads the old rectangles and later mouse
// messages would otherwise reach freed objects. The remaining groups move up, so indexes held by
// callers can change: removing the page of groups 0 and 1 turns group 2 into group 0.
void CBCGTasksPane::RemoveAllGroups(int nPageIdx)
{
    SetHot(nullptr, nullptr);
    m_pClickedTask = nullptr;
    m_pClickedGroup = nullptr;
    m_pAnimatedGroup = nullptr;
    std::vector<CBCGTasksGroup*> keep;
    for (CBCGTasksGroup* p : m_lstTaskGroups) {
        if (p->m_nPageID == nPageIdx)
            delete p;
        else
            keep.push_back(p);
    }
    m_lstTaskGroups.swap(keep);
    m_nScrollOffset = 0;
    if (m_hWnd)
        RecalcLayout();
}

CBCGTasksGroup* CBCGTasksPane::GetGroup(int nGroup) const
{
    return nGroup >= 0 && nGroup < GetGroupCount() ? m_lstTaskGroups[size_t(nGroup)] : nullptr;
}

int CBCGTasksPane::GetTaskCount(int nGroup) const
{
    CBCGTasksGroup* pGroup = GetGroup(nGroup);
    return pGroup ? int(pGroup->m_lstTasks.size()) : 0;
}

CBCGTask* CBCGTasksPane::GetTask(int nGroup, int nTask) const
{
    CBCGTasksGroup* pGroup = GetGroup(nGroup);
    if (!pGroup || nTask < 0 || nTask >= int(pGroup->m_lstTasks.size()))
        return nullptr;
    return pGroup->m_lstTasks[size_t(nTask)];
}

BOOL CBCGTasksPane::GetTaskRect(int nGroup, int nTask, CRect& rect) const
{
    CBCGTask* pTask = GetTask(nGroup, nTask);
    if (!pTask)
        return FALSE;
    rect = pTask->m_rect;
    return TRUE;
}

BOOL CBCGTasksPane::GetGroupRect(int nGroup, CRect& rectCaption, CRect& rectInterior) const
{
    CBCGTasksGroup* pGroup = GetGroup(nGroup);
    if (!pGroup)
        return FALSE;
    rectCaption = pGroup->m_rect;
    // For a folded group the interior is an empty strip directly below the caption.
    rectInterior = pGroup->m_rectGroup;
    return TRUE;
}

// ---- layout ------------------------------------------------------------------------------------------
void CBCGTasksPane::RecalcLayout(BOOL bRedraw)
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    int textHeight = 13;
    if (HDC hdc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = ::SelectObject(hdc, globalData.fontRegular.m_hObject);
        TEXTMETRIC tm{};
        if (::GetTextMetrics(hdc, &tm))
            textHeight = tm.tmHeight;
        ::SelectObject(hdc, old);
        ::ReleaseDC(m_hWnd, hdc);
    }
    // The larger of icon and text height plus the spacing: a 16 pixel icon, 13 pixel text and a
    // spacing of 4 give 20.
    const int taskHeight = std::max(int(m_sizeIcon.cy), textHeight) + m_nTasksIconVertOffset;
    const int left = client.left + m_nHorzMargin, right = std::max(left, int(client.right) - m_nHorzMargin);

    // The second pass runs only when the first finds the pane scrolled past its end; it repeats
    // the layout from the corrected offset. The offset is changed in pass 0 only, so two passes
    // are enough.
    for (int pass = 0; pass < 2; ++pass) {
        int y = client.top + m_nVertMargin - m_nScrollOffset;
        for (CBCGTasksGroup* pGroup : m_lstTaskGroups) {
            if (pGroup->m_nPageID != m_nActivePage) {
                pGroup->m_rect.SetRectEmpty();
                pGroup->m_rectGroup.SetRectEmpty();
                for (CBCGTask* pTask : pGroup->m_lstTasks)
                    pTask->m_rect.SetRectEmpty();
                continue;
            }
            bool hasCaption = !pGroup->m_strName.IsEmpty();
            pGroup->m_rect.SetRect(left, y, right, hasCaption ? y + m_nGroupCaptionHeight : y);
            y = pGroup->m_rect.bottom;
            // A group without a caption offers nothing to click for unfolding, so it counts as
            // open whatever its collapsed flag says.
            bool open = !pGroup->m_bIsCollapsed || !hasCaption;
            int top = y;
            // An open group starting at y 10 with a caption of 25, a padding of 6 and two tasks of
            // 20 gets its caption at 10 to 35, tasks at 41 and 61, and an interior from 35 to 87.
            if (open)
                y += m_nGroupPadding;
            for (CBCGTask* pTask : pGroup->m_lstTasks) {
                if (!open || !pTask->m_bVisible) {
                    pTask->m_rect.SetRectEmpty();
                    continue;
                }
                pTask->m_rect.SetRect(left + m_nTasksHorzOffset, y, std::max(left + m_nTasksHorzOffset,
                                                                             right - m_nTasksHorzOffset),
                                      y + taskHeight);
                y += taskHeight;
            }
            if (open)
                y += m_nGroupPadding;
            pGroup->m_rectGroup.SetRect(left, top, right, open ? y : top);
            y += m_nGroupVertOffset;
        }
        // Content below the pane: the lower scroll button; none left above: no offset.
        int contentBottom = y - m_nGroupVertOffset + m_nVertMargin;
        int overflow = contentBottom - client.bottom;
        if (pass == 0 && m_nScrollOffset > 0 && overflow < 0) {
            // The blank space below the content is taken off the offset: with 25 pixels free, an
            // offset of 60 becomes 35 and an offset of 10 becomes 0.
            m_nScrollOffset = std::max(0, m_nScrollOffset + overflow);
            continue;  // scrolled too far: lay out again from the corrected offset
        }
        m_bScrollDn = overflow > 0;
        break;
    }
    // The buttons lie over the content along the top and bottom edge. An empty rectangle stands
    // for a button that is not shown, and PtInRect never matches it.
    m_rectScrollUp.SetRectEmpty();
    m_rectScrollDn.SetRectEmpty();
    if (m_nScrollOffset > 0)
        m_rectScrollUp.SetRect(client.left, client.top, client.right, client.top + m_nScrollButtonHeight);
    if (m_bScrollDn)
        m_rectScrollDn.SetRect(client.left, client.bottom - m_nScrollButtonHeight, client.right, client.bottom);
    if (bRedraw)
        Invalidate(FALSE);
}

void CBCGTasksPane::OnSize(UINT nType, int, int)
{
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

// ---- drawing ----------------------------------------------------------------------------------------------
BOOL CBCGTasksPane::OnEraseBkgnd(CDC*)
{
    return TRUE;  // the paint covers the whole work area
}

void CBCGTasksPane::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    // Drawn off screen, then copied in one go.
    CDC mem;
    CBitmap bmp;
    if (!mem.CreateCompatibleDC(&dc) || !bmp.CreateCompatibleBitmap(&dc, client.Width(), client.Height())) {
        OnEraseWorkArea(&dc, client);
        return;
    }
    CBitmap* pOld = mem.SelectObject(&bmp);
    OnEraseWorkArea(&mem, client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory context first: bmp is declared after mem and so destroyed
    // before it, and GDI does not delete a bitmap that is still selected.
    mem.SelectObject(pOld);
}

// Paints back to front: the background, then the groups of the active page, and last the scroll
// buttons, which must cover the content scrolled beneath them. Nothing is measured here; the
// rectangles come from RecalcLayout.
void CBCGTasksPane::OnEraseWorkArea(CDC* pDC, CRect rectWorkArea)
{
    if (!pDC)
        return;
    CBCGVisualManager* vm = CBCGVisualManager::GetInstance();
    vm->OnFillTasksPaneBackground(pDC, rectWorkArea);
    for (CBCGTasksGroup* pGroup : m_lstTaskGroups) {
        if (pGroup->m_nPageID != m_nActivePage)
            continue;
        bool hasCaption = !pGroup->m_strName.IsEmpty();
        if (!pGroup->m_bIsCollapsed || !hasCaption || pGroup == m_pAnimatedGroup) {
            vm->OnFillTasksGroupInterior(pDC, pGroup->m_rectGroup, pGroup->m_bIsSpecial);
            if (hasCaption)
                vm->OnDrawTasksGroupCaption(pDC, pGroup, pGroup == m_pHotGroupCaption, FALSE, m_bCanCollapse);
            vm->OnDrawTasksGroupAreaBorder(pDC, pGroup->m_rectGroup, pGroup->m_bIsSpecial, !hasCaption);
            for (CBCGTask* pTask : pGroup->m_lstTasks) {
                if (!pTask->m_bVisible || pTask->m_rect.IsRectEmpty())
                    continue;
                int saved = pDC->SaveDC();
                pDC->IntersectClipRect(&pTask->m_rect);
                vm->OnDrawTask(pDC, pTask, &m_lstIcons, pTask == m_pHotTask);
                pDC->RestoreDC(saved);
            }
        } else {
            vm->OnDrawTasksGroupCaption(pDC, pGroup, pGroup == m_pHotGroupCaption, FALSE, m_bCanCollapse);
        }
    }
    DrawScrollButtons(pDC);
}

void CBCGTasksPane::DrawScrollButtons(CDC* pDC)
{
    auto draw = [&](const CRect& rc, CMenuImages::IMAGES_IDS id) {
        if (rc.IsRectEmpty())
            return;
        pDC->FillRect(&rc, &globalData.brBarFace);
        pDC->Draw3dRect(&rc, globalData.clrBarHilite, globalData.clrBarShadow);
        CMenuImages::Draw(pDC, id, rc, globalData.clrBarText);
    };
    if (m_nScrollOffset > 0)
        draw(m_rectScrollUp, CMenuImages::IdArowUp);
    if (m_bScrollDn)
        draw(m_rectScrollDn, CMenuImages::IdArowDown);
}

// ---- mouse --------------------------------------------------------------------------------------------------
CBCGTask* CBCGTasksPane::TaskFromPoint(CPoint pt) const
{
    // The scroll buttons overlay the content, so a point on them belongs to no task even if one
    // lies beneath.
    if (m_rectScrollUp.PtInRect(pt) || m_rectScrollDn.PtInRect(pt))
        return nullptr;
    for (CBCGTasksGroup* pGroup : m_lstTaskGroups)
        if (pGroup->m_nPageID == m_nActivePage)
            for (CBCGTask* pTask : pGroup->m_lstTasks)
                if (pTask->m_bVisible && pTask->m_rect.PtInRect(pt))
                    return pTask;
    return nullptr;
}

CBCGTasksGroup* CBCGTasksPane::CaptionFromPoint(CPoint pt) const
{
    if (m_rectScrollUp.PtInRect(pt) || m_rectScrollDn.PtInRect(pt))
        return nullptr;
    for (CBCGTasksGroup* pGroup : m_lstTaskGroups)
        if (pGroup->m_nPageID == m_nActivePage && !pGroup->m_strName.IsEmpty() && pGroup->m_rect.PtInRect(pt))
            return pGroup;
    return nullptr;
}

// Moves the highlight. Old and new items are invalidated while both sets of pointers are at hand,
// so only their rectangles are repainted. The pointers are not owned: code that deletes groups has
// to call this with nulls first.
void CBCGTasksPane::SetHot(CBCGTasksGroup* pGroup, CBCGTask* pTask)
{
    if (pGroup == m_pHotGroupCaption && pTask == m_pHotTask)
        return;
    if (m_hWnd) {
        if (m_pHotGroupCaption)
            InvalidateRect(&m_pHotGroupCaption->m_rect, FALSE);
        if (m_pHotTask)
            InvalidateRect(&m_pHotTask->m_rect, FALSE);
        if (pGroup)
            InvalidateRect(&pGroup->m_rect, FALSE);
        if (pTask)
            InvalidateRect(&pTask->m_rect, FALSE);
    }
    m_pHotGroupCaption = pGroup;
    m_pHotTask = pTask;
}

void CBCGTasksPane::OnMouseMove(UINT, CPoint pt)
{
    // TrackMouseEvent reports a single leave; OnMouseLeave then clears the flag and the next move
    // asks again. A failed call leaves the flag FALSE, so the next move retries.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    CBCGTask* pTask = TaskFromPoint(pt);
    if (pTask && !pTask->m_bEnabled)
        pTask = nullptr;
    SetHot(m_bCanCollapse ? CaptionFromPoint(pt) : nullptr, pTask);
}

void CBCGTasksPane::OnMouseLeave()
{
    m_bTracking = FALSE;
    SetHot(nullptr, nullptr);
}

void CBCGTasksPane::OnLButtonDown(UINT, CPoint pt)
{
    if (m_rectScrollUp.PtInRect(pt) || m_rectScrollDn.PtInRect(pt)) {
        // One click scrolls by a caption height. Only the lower limit is applied here;
        // RecalcLayout pulls the offset back when it goes past the end of the content.
        int step = m_nGroupCaptionHeight;
        m_nScrollOffset = std::max(0, m_nScrollOffset + (m_rectScrollUp.PtInRect(pt) ? -step : step));
        SetHot(nullptr, nullptr);
        RecalcLayout();
        return;
    }
    m_pClickedTask = TaskFromPoint(pt);
    if (m_pClickedTask && !m_pClickedTask->m_bEnabled)
        m_pClickedTask = nullptr;
    m_pClickedGroup = m_pClickedTask || !m_bCanCollapse ? nullptr : CaptionFromPoint(pt);
    if (m_pClickedTask || m_pClickedGroup)
        SetCapture();
}

void CBCGTasksPane::OnLButtonUp(UINT, CPoint pt)
{
    // Copied because ReleaseCapture sends WM_CAPTURECHANGED at once and OnCaptureChanged clears
    // the members. A release outside the pressed item cancels the click.
    CBCGTask* pTask = m_pClickedTask;
    CBCGTasksGroup* pGroup = m_pClickedGroup;
    m_pClickedTask = nullptr;
    m_pClickedGroup = nullptr;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (pTask && TaskFromPoint(pt) == pTask) {
        UINT id = pTask->m_uiCommandID;
        // The owner may rebuild the pane while it handles the command: nothing of the
        // task is used afterwards.
        CWnd* pOwner = GetOwner();
        if (id && pOwner && pOwner->m_hWnd)
            pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        return;
    }
    if (pGroup && CaptionFromPoint(pt) == pGroup) {
        pGroup->m_bIsCollapsed = !pGroup->m_bIsCollapsed;
        RecalcLayout();
    }
}

void CBCGTasksPane::OnCaptureChanged(CWnd* pWnd)
{
    if (pWnd != this) {
        m_pClickedTask = nullptr;
        m_pClickedGroup = nullptr;
    }
    Default();
}

BOOL CBCGTasksPane::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT) {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        // The hand appears only where a click has an effect: on an enabled task with a command, or
        // on a caption when folding is allowed.
        CBCGTask* pTask = TaskFromPoint(pt);
        if ((pTask && pTask->m_bEnabled && pTask->m_uiCommandID) || (m_bCanCollapse && CaptionFromPoint(pt))) {
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

// ---- command state ----------------------------------------------------------------------------------------
namespace {
// Lets MFC command update handlers set the enabled state of a task; check, radio and text updates
// are ignored. m_pTask has to be set before each DoUpdate, because Enable writes to it.
class CTaskCmdUI : public CCmdUI {
public:
    CBCGTask* m_pTask = nullptr;
    BOOL m_bChanged = FALSE;
    void Enable(BOOL bOn) override
    {
        // Tells DoUpdate that a handler has decided the state; otherwise DoUpdate may go on to
        // derive it from whether the command has a handler.
        m_bEnableChanged = TRUE;
        if (m_pTask->m_bEnabled != bOn) {
            m_pTask->m_bEnabled = bOn;
            m_bChanged = TRUE;
        }
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
};
}  // namespace

// Asks pTarget about each task with a command, on all pages, so a page shown later already has
// current states. The pane is repainted once at the end, and only if some task changed.
void CBCGTasksPane::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return;
    CTaskCmdUI state;
    for (CBCGTasksGroup* pGroup : m_lstTaskGroups)
        for (CBCGTask* pTask : pGroup->m_lstTasks) {
            if (!pTask->m_uiCommandID)
                continue;
            state.m_pTask = pTask;
            state.m_nID = pTask->m_uiCommandID;
            state.DoUpdate(pTarget, bDisableIfNoHndler);
        }
    if (state.m_bChanged)
        Invalidate(FALSE);
}

LRESULT CBCGTasksPane::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // MFC sends this message when the application goes idle; wParam says whether commands without
    // a handler are to be disabled. The target is the owner if it is a frame, otherwise the parent
    // frame.
    if (::IsWindowVisible(m_hWnd)) {
        CWnd* pOwner = GetOwner();
        CFrameWnd* pTarget = pOwner && pOwner->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(pOwner)
                                                                                     : GetParentFrame();
        OnUpdateCmdUI(pTarget, (BOOL)wParam);
    }
    return 0;
}
