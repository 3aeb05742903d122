/*
 * Paints the bars, headers, tasks panes and tasks of the kit through one replaceable manager
 * object. The base class draws flat in the shared globalData colours, and the VS2005 class
 * overrides the same calls with gradients between colour fields set up in its constructor, going
 * back to the base for caption contents, task rows and group borders. The current object is held
 * in s_pInstance and is built on first request from the class in s_pDefaultClass. Changing the
 * manager deletes the old object, so fetch it through GetInstance when needed and do not keep the
 * pointer.
 */
#include "BCGVisualManager.h"

#include "BCGHeaderCtrl.h"
#include "BCGTasksPane.h"
#include "BCGToolBar.h"

IMPLEMENT_DYNCREATE(CBCGVisualManager, CObject)
IMPLEMENT_DYNCREATE(CBCGVisualManagerVS2005, CBCGVisualManager)

CBCGVisualManager* CBCGVisualManager::s_pInstance = nullptr;
// Null makes GetInstance build the base manager. The class is remembered apart from the instance,
// so a destroyed instance can be built again with the same look.
CRuntimeClass* CBCGVisualManager::s_pDefaultClass = nullptr;

namespace {
// Deletes the current manager when the program ends.
struct ManagerCleanup {
    ~ManagerCleanup() { CBCGVisualManager::DestroyInstance(); }
} s_cleanup;
}  // namespace

CBCGVisualManager::CBCGVisualManager() = default;

CBCGVisualManager::~CBCGVisualManager()
{
    // A manager that is deleted directly takes itself out of s_pInstance, so GetInstance builds a
    // new one and does not return a dangling pointer. The comparison leaves the current manager in
    // place when some other manager object dies.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void CBCGVisualManager::SetDefaultManager(CRuntimeClass* pRTI)
{
    // A class that is not a manager, or that has no creation function, is turned down and the
    // current manager stays. The static_cast in GetInstance relies on this check. Null passes and
    // selects the base manager.
    if (pRTI && (!pRTI->IsDerivedFrom(RUNTIME_CLASS(CBCGVisualManager)) || !pRTI->m_pfnCreateObject))
        return;
    // The old instance has to go first, because GetInstance builds a new one only while
    // s_pInstance is null.
    DestroyInstance();
    s_pDefaultClass = pRTI;
    GetInstance();
}

CBCGVisualManager* CBCGVisualManager::GetInstance()
{
    if (!s_pInstance) {
        CObject* p = s_pDefaultClass ? s_pDefaultClass->CreateObject() : nullptr;
        // If CreateObject gives null, the base manager steps in, so callers do not have to test
        // the result for null.
        s_pInstance = p ? static_cast<CBCGVisualManager*>(p) : new CBCGVisualManager;
    }
    return s_pInstance;
}

void CBCGVisualManager::DestroyInstance()
{
    CBCGVisualManager* p = s_pInstance;
    // The pointer is cleared before the delete, so code that runs during destruction does not find
    // the dying object here. A second call deletes null, which does nothing.
    s_pInstance = nullptr;
    delete p;
}

// ---- base manager: flat, system colours ---------------------------------------------------
void CBCGVisualManager::OnFillBarBackground(CDC* pDC, CBCGControlBar*, CRect rectClient, CRect, BOOL)
{
    if (pDC)
        pDC->FillRect(&rectClient, &globalData.brBarFace);
}

void CBCGVisualManager::OnFillHeaderCtrlBackground(CBCGHeaderCtrl*, CDC* pDC, CRect rect)
{
    if (pDC)
        pDC->FillRect(&rect, &globalData.brBarFace);
}

void CBCGVisualManager::OnDrawHeaderCtrlBorder(CBCGHeaderCtrl*, CDC* pDC, CRect& rect, BOOL bIsPressed, BOOL)
{
    if (!pDC)
        return;
    // Draw3dRect takes the colour of the left and top edges first. Swapping light and shadow makes
    // a pressed header look sunken.
    if (bIsPressed)
        pDC->Draw3dRect(&rect, globalData.clrBarShadow, globalData.clrBarHilite);
    else
        pDC->Draw3dRect(&rect, globalData.clrBarHilite, globalData.clrBarShadow);
}

void CBCGVisualManager::OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea)
{
    if (pDC)
        pDC->FillRect(&rectWorkArea, &globalData.brBarFace);
}

// Draws what lies on top of the caption's fill: icon, name and arrow. Both managers call it after
// painting their own background, and it does not test pDC or pGroup, so the caller must have done
// that. The caption height h doubles as the width of the square kept at the right end for the
// arrow.
void CBCGVisualManager::DrawGroupCaptionContent(CDC* pDC, CBCGTasksGroup* pGroup, COLORREF textColor,
                                                BOOL bIsHighlighted, BOOL bCanCollapse)
{
    CRect rc = pGroup->m_rect;
    int h = rc.Height();
    int x = rc.left;
    // The icon is left out unless it is narrower than the space beside the arrow square: a caption
    // 200 wide and 24 high takes icons less than 176 wide. It is aligned to the bottom, so a
    // 32-pixel icon in that caption starts 8 pixels above the caption's top.
    if (pGroup->m_hIcon && pGroup->m_sizeIcon.cx < rc.Width() - h) {
        ::DrawIconEx(pDC->m_hDC, rc.left + 1, rc.bottom - pGroup->m_sizeIcon.cy, pGroup->m_hIcon,
                     pGroup->m_sizeIcon.cx, pGroup->m_sizeIcon.cy, 0, nullptr, DI_NORMAL);
        x += pGroup->m_sizeIcon.cx;
    } else {
        // An offset of -1 in the pane means not set, so the manager's own value is used; 0 is a
        // real offset. The horizontal offset counts only when no icon is drawn.
        int off = pGroup->m_pPane && pGroup->m_pPane->m_nGroupCaptionHorzOffset != -1
                      ? pGroup->m_pPane->m_nGroupCaptionHorzOffset
                      : m_nGroupCaptionHorzOffset;
        x += off;
    }
    int voff = pGroup->m_pPane && pGroup->m_pPane->m_nGroupCaptionVertOffset != -1
                   ? pGroup->m_pPane->m_nGroupCaptionVertOffset
                   : m_nGroupCaptionVertOffset;
    CFont* pOld = pDC->SelectObject(&globalData.fontBold);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldText = pDC->SetTextColor(textColor);
    // There is no vertical centring, so voff alone sets the height of the text. The right edge
    // stops h short even when no arrow is drawn, and a longer name ends in an ellipsis there.
    CRect rcText(x, rc.top + voff, rc.right - h, rc.bottom);
    ::DrawTextA(pDC->m_hDC, pGroup->m_strName, -1, &rcText, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SetTextColor(oldText);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(pOld);
    // A group without a name gets no arrow, even when it can collapse.
    if (bCanCollapse && !pGroup->m_strName.IsEmpty()) {
        CRect rcArrow(rc.right - h, rc.top, rc.right, rc.bottom);
        if (bIsHighlighted)
            pDC->Draw3dRect(rcArrow.left + 3, rcArrow.top + 3, rcArrow.Width() - 6, rcArrow.Height() - 6,
                            globalData.clrBarHilite, globalData.clrBarShadow);
        CMenuImages::Draw(pDC, pGroup->m_bIsCollapsed ? CMenuImages::IdArowDownDouble : CMenuImages::IdArowUpDouble,
                          rcArrow, textColor);
    }
}

void CBCGVisualManager::OnDrawTasksGroupCaption(CDC* pDC, CBCGTasksGroup* pGroup, BOOL bIsHighlighted, BOOL,
                                                BOOL bCanCollapse)
{
    if (!pDC || !pGroup)
        return;
    pDC->FillSolidRect(&pGroup->m_rect, pGroup->m_bIsSpecial ? globalData.clrHilite : globalData.clrBarShadow);
    DrawGroupCaptionContent(pDC, pGroup, pGroup->m_bIsSpecial ? globalData.clrTextHilite : globalData.clrBarHilite,
                            bIsHighlighted, bCanCollapse);
}

void CBCGVisualManager::OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL)
{
    if (pDC)
        pDC->FillSolidRect(&rect, globalData.clrBarHilite);
}

void CBCGVisualManager::OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL, BOOL)
{
    if (!pDC)
        return;
    // Left, right and bottom; the caption closes the top.
    CPen pen(PS_SOLID, 1, globalData.clrBarShadow);
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->MoveTo(rect.left, rect.top);
    pDC->LineTo(rect.left, rect.bottom - 1);
    pDC->LineTo(rect.right - 1, rect.bottom - 1);
    // LineTo does not paint its end point, so the line aims one pixel above the top in order to
    // colour the top row as well.
    pDC->LineTo(rect.right - 1, rect.top - 1);
    // The pen is local and its destructor deletes the GDI object, so it must be out of the DC
    // before the function ends.
    pDC->SelectObject(pOld);
}

void CBCGVisualManager::OnDrawTask(CDC* pDC, CBCGTask* pTask, CImageList* pIcons, BOOL bIsHighlighted, BOOL)
{
    if (!pDC || !pTask)
        return;
    CRect rc = pTask->m_rect;
    // Without an image list or with a negative icon index, the text gets the whole row. Otherwise
    // the icon is centred in height, (20 - 16) / 2 = 2 pixels down for a 16-pixel icon in a
    // 20-pixel row, and the text starts 5 pixels behind it.
    if (pIcons && pIcons->m_hImageList && pTask->m_nIcon >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(pIcons->m_hImageList, &cx, &cy);
        pIcons->Draw(pDC, pTask->m_nIcon, CPoint(rc.left, rc.top + (rc.Height() - cy) / 2), ILD_TRANSPARENT);
        rc.left += cx + 5;
    }
    // A disabled task stays grey even when highlighted. clrBarText is read at the time of the
    // call, and the VS2005 override depends on that.
    COLORREF text = pTask->m_bEnabled ? (bIsHighlighted ? globalData.clrHotText : globalData.clrBarText)
                                      : globalData.clrGrayedText;
    CFont* pOld = pDC->SelectObject(pTask->m_bIsBold ? &globalData.fontBold : &globalData.fontRegular);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldText = pDC->SetTextColor(text);
    ::DrawTextA(pDC->m_hDC, pTask->m_strName, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SetTextColor(oldText);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(pOld);
}

// ---- VS2005 manager: gradients from its colour fields ------------------------------------
CBCGVisualManagerVS2005::CBCGVisualManagerVS2005() { UpdateColors(); }

// Moves each channel from a towards b: 0 percent gives a, 100 gives b. The difference is signed,
// so b may be darker, and the division drops the fraction. From 212 to 255 at 60 percent gives 212
// + 2580 / 100 = 237.
static COLORREF Mix(COLORREF a, COLORREF b, int percentOfB)
{
    auto ch = [&](int x, int y) { return x + (y - x) * percentOfB / 100; };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

// Copies and mixes the globalData colours as they are now; a later change there reaches these
// fields only through another call. A derived class can set its own colours in its constructor,
// since this has already run by then, but calling it again overwrites them.
void CBCGVisualManagerVS2005::UpdateColors()
{
    const COLORREF face = globalData.clrBarFace, white = RGB(255, 255, 255);
    m_clrBarGradient1 = Mix(face, white, 60);
    m_clrBarGradient2 = face;
    m_clrBarGradientVert1 = Mix(face, white, 60);
    m_clrBarGradientVert2 = face;
    m_clrTasksPaneGradient1 = Mix(face, globalData.clrHilite, 25);
    m_clrTasksPaneGradient2 = Mix(face, globalData.clrHilite, 45);
    // Both ends of each interior pair are equal, so the gradient comes out as one plain colour
    // until a derived class sets them apart.
    m_clrTasksGroupInterior1 = Mix(face, white, 80);
    m_clrTasksGroupInterior2 = Mix(face, white, 80);
    m_clrTasksGroupInterior3 = Mix(face, white, 70);
    m_clrTasksGroupInterior4 = Mix(face, white, 70);
    m_clrTaskGroupCaption1 = white;
    m_clrTaskGroupCaption2 = Mix(face, globalData.clrHilite, 20);
    m_clrTaskGroupCaptionSpecial1 = globalData.clrHilite;
    m_clrTaskGroupCaptionSpecial2 = Mix(globalData.clrHilite, white, 40);
    m_clrText = globalData.clrBarText;
}

void CBCGVisualManagerVS2005::OnFillBarBackground(CDC* pDC, CBCGControlBar* pBar, CRect rectClient, CRect, BOOL)
{
    if (!pDC)
        return;
    CBCGDrawManager dm(*pDC);
    // Popup menus are picked out before IsVertical is asked. They take the colours of a horizontal
    // bar with the direction flag of a vertical one. A null pBar is painted as a horizontal bar.
    if (pBar && pBar->IsKindOf(RUNTIME_CLASS(CBCGPopupMenuBar)))
        dm.FillGradient(rectClient, m_clrBarGradient1, m_clrBarGradient2, FALSE);
    else if (pBar && pBar->IsVertical())
        dm.FillGradient(rectClient, m_clrBarGradientVert1, m_clrBarGradientVert2, FALSE);
    else
        dm.FillGradient(rectClient, m_clrBarGradient1, m_clrBarGradient2, TRUE);
}

void CBCGVisualManagerVS2005::OnFillHeaderCtrlBackground(CBCGHeaderCtrl*, CDC* pDC, CRect rect)
{
    if (!pDC)
        return;
    CBCGDrawManager(*pDC).FillGradient(rect, m_clrBarGradient1, m_clrBarGradient2, TRUE);
}

void CBCGVisualManagerVS2005::OnDrawHeaderCtrlBorder(CBCGHeaderCtrl*, CDC* pDC, CRect& rect, BOOL bIsPressed, BOOL)
{
    if (!pDC)
        return;
    // One separator line at the right and the bottom line.
    COLORREF line = bIsPressed ? globalData.clrBarDkShadow : globalData.clrBarShadow;
    // This overload takes x, y, width and height. The separator stays 2 pixels clear at both ends,
    // so a header 20 high gets a line of 16.
    pDC->FillSolidRect(rect.right - 1, rect.top + 2, 1, rect.Height() - 4, line);
    pDC->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, line);
}

void CBCGVisualManagerVS2005::OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea)
{
    if (pDC)
        CBCGDrawManager(*pDC).FillGradient(rectWorkArea, m_clrTasksPaneGradient1, m_clrTasksPaneGradient2, TRUE);
}

void CBCGVisualManagerVS2005::OnDrawTasksGroupCaption(CDC* pDC, CBCGTasksGroup* pGroup, BOOL bIsHighlighted, BOOL,
                                                      BOOL bCanCollapse)
{
    if (!pDC || !pGroup)
        return;
    if (pGroup->m_bIsSpecial)
        CBCGDrawManager(*pDC).FillGradient(pGroup->m_rect, m_clrTaskGroupCaptionSpecial1,
                                           m_clrTaskGroupCaptionSpecial2, FALSE);
    else
        CBCGDrawManager(*pDC).FillGradient(pGroup->m_rect, m_clrTaskGroupCaption1, m_clrTaskGroupCaption2, FALSE);
    DrawGroupCaptionContent(pDC, pGroup, pGroup->m_bIsSpecial ? globalData.clrTextHilite : m_clrText,
                            bIsHighlighted, bCanCollapse);
}

void CBCGVisualManagerVS2005::OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL bSpecial)
{
    if (!pDC)
        return;
    if (bSpecial)
        CBCGDrawManager(*pDC).FillGradient(rect, m_clrTasksGroupInterior3, m_clrTasksGroupInterior4, TRUE);
    else
        CBCGDrawManager(*pDC).FillGradient(rect, m_clrTasksGroupInterior1, m_clrTasksGroupInterior2, TRUE);
}

void CBCGVisualManagerVS2005::OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial, BOOL bNoTitle)
{
    CBCGVisualManager::OnDrawTasksGroupAreaBorder(pDC, rect, bSpecial, bNoTitle);
}

void CBCGVisualManagerVS2005::OnDrawTask(CDC* pDC, CBCGTask* pTask, CImageList* pIcons, BOOL bIsHighlighted,
                                         BOOL bIsSelected)
{
    if (!pDC || !pTask)
        return;
    // The base draws in the bar text colour; this manager's text colour stands in for it.
    COLORREF saved = globalData.clrBarText;
    // Only an enabled task that is not highlighted changes colour by this, as the base uses other
    // fields for the rest. The field is shared with other drawing code, so the old value goes back
    // straight after the call.
    globalData.clrBarText = m_clrText;
    CBCGVisualManager::OnDrawTask(pDC, pTask, pIcons, bIsHighlighted, bIsSelected);
    globalData.clrBarText = saved;
}
