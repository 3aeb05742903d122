#include "KWFTasksPane.h"

#include "KWFVisualManager.h"

IMPLEMENT_DYNAMIC(CKWFTasksPane, CBCGTasksPane)

BEGIN_MESSAGE_MAP(CKWFTasksPane, CBCGTasksPane)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CKWFTasksPane::CKWFTasksPane() : m_nHighlightedGroup(-1), m_nHighlightedTask(-1), m_nHighlightEdge(0)
{
    if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance()) {
        vm->m_clrKeptFace[0] = globalData.clrBtnFace;
        vm->m_clrKeptFace[1] = globalData.clrBarFace;
        vm->m_clrKeptFace[2] = globalData.clrBarLight;
        LOGBRUSH lb{BS_SOLID, globalData.clrBarFace, 0};
        if (globalData.brBarFace.m_hObject)
            ::GetObject(globalData.brBarFace.m_hObject, sizeof lb, &lb);
        vm->m_lbKeptFace = lb;
    }
}

CKWFTasksPane::~CKWFTasksPane() = default;

void CKWFTasksPane::SetHighlightedTask(int nGroup, int nTask, UINT nEdge)
{
    CRect rc;
    if (m_hWnd && GetTaskRect(m_nHighlightedGroup, m_nHighlightedTask, rc))
        InvalidateRect(&rc, TRUE);
    m_nHighlightedGroup = nGroup;
    m_nHighlightedTask = nTask;
    m_nHighlightEdge = nEdge;
    if (GetTaskRect(nGroup, nTask, rc)) {
        if (m_hWnd)
            InvalidateRect(&rc, TRUE);
    } else {
        m_nHighlightedGroup = m_nHighlightedTask = -1;
    }
}

void CKWFTasksPane::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    CBCGTasksPane::OnUpdateCmdUI(pTarget, FALSE);
}

BOOL CKWFTasksPane::OnEraseBkgnd(CDC* pDC)
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (vm && vm->m_clrTasksPaneFace != (COLORREF)-1) {
        // The kit's panes fill with the face colours: while this pane draws they are the
        // pane's colour; the manager's tasks-pane fill puts the kept ones back.
        COLORREF face = vm->m_clrTasksPaneFace;
        globalData.clrBtnFace = globalData.clrBarFace = globalData.clrBarLight = face;
        globalData.brBarFace.DeleteObject();
        globalData.brBarFace.CreateSolidBrush(face);
        return TRUE;
    }
    return CBCGTasksPane::OnEraseBkgnd(pDC);
}

// The kit's work-area drawing offers no step between a task's clip and its drawing, and the
// highlight's edge lies under the task's icon and text: so the work area is drawn here in the
// kit's order, with the edge added and the highlighted task never drawn hot.
void CKWFTasksPane::OnEraseWorkArea(CDC* pDC, CRect rectWorkArea)
{
    CBCGTask* pHighlighted = GetTask(m_nHighlightedGroup, m_nHighlightedTask);
    if (!pHighlighted || !pDC) {
        CBCGTasksPane::OnEraseWorkArea(pDC, rectWorkArea);
        return;
    }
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
                if (pTask == pHighlighted) {
                    CRect rc = pTask->m_rect;
                    pDC->DrawEdge(&rc, m_nHighlightEdge, BF_RECT);
                }
                vm->OnDrawTask(pDC, pTask, &m_lstIcons, pTask == m_pHotTask && pTask != pHighlighted);
                pDC->RestoreDC(saved);
            }
        } else {
            vm->OnDrawTasksGroupCaption(pDC, pGroup, pGroup == m_pHotGroupCaption, FALSE, m_bCanCollapse);
        }
    }
    DrawScrollButtons(pDC);
}
