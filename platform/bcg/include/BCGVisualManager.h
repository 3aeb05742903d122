// The UI kit's visual manager: one instance, chosen by run-time class, draws the kit's bars,
// headers and tasks pane. The base manager draws flat in the system colours; the VS2005
// manager draws gradients from its colour fields, which a derived manager may change
// while it draws.
#pragma once

#include <afxwin.h>

#include "BCGGlobals.h"

class CBCGControlBar;
class CBCGHeaderCtrl;
class CBCGTasksGroup;
class CBCGTask;

class CBCGVisualManager : public CObject {
    DECLARE_DYNCREATE(CBCGVisualManager)
public:
    CBCGVisualManager();
    ~CBCGVisualManager() override;

    // Makes a manager of the class the current one (the previous one is deleted). The class
    // must be dynamically creatable and derive from CBCGVisualManager; null: the base.
    static void SetDefaultManager(CRuntimeClass* pRTI);
    // The current manager, created from the default class on first use.
    static CBCGVisualManager* GetInstance();
    static void DestroyInstance();

    // Drawing operations, in this slot order.
    virtual void OnFillBarBackground(CDC* pDC, CBCGControlBar* pBar, CRect rectClient, CRect rectClip,
                                     BOOL bNCArea = FALSE);
    virtual void OnFillHeaderCtrlBackground(CBCGHeaderCtrl* pCtrl, CDC* pDC, CRect rect);
    virtual void OnDrawHeaderCtrlBorder(CBCGHeaderCtrl* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed,
                                        BOOL bIsHighlighted);
    virtual void OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea);
    virtual void OnDrawTasksGroupCaption(CDC* pDC, CBCGTasksGroup* pGroup, BOOL bIsHighlighted = FALSE,
                                         BOOL bIsSelected = FALSE, BOOL bCanCollapse = FALSE);
    virtual void OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL bSpecial = FALSE);
    virtual void OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial = FALSE, BOOL bNoTitle = FALSE);
    virtual void OnDrawTask(CDC* pDC, CBCGTask* pTask, CImageList* pIcons, BOOL bIsHighlighted = FALSE,
                            BOOL bIsSelected = FALSE);

    // Caption text offsets of tasks-pane groups when the pane sets none.
    int GetTasksPaneGroupCaptionHorzOffset() const { return m_nGroupCaptionHorzOffset; }
    int GetTasksPaneGroupCaptionVertOffset() const { return m_nGroupCaptionVertOffset; }

    int m_nGroupCaptionHorzOffset = 13;
    int m_nGroupCaptionVertOffset = 5;

protected:
    // Caption text, icon and collapse arrow of a group in `textColor` (shared by managers).
    void DrawGroupCaptionContent(CDC* pDC, CBCGTasksGroup* pGroup, COLORREF textColor, BOOL bIsHighlighted,
                                 BOOL bCanCollapse);

private:
    static CBCGVisualManager* s_pInstance;
    static CRuntimeClass* s_pDefaultClass;
};

class CBCGVisualManagerVS2005 : public CBCGVisualManager {
    DECLARE_DYNCREATE(CBCGVisualManagerVS2005)
public:
    CBCGVisualManagerVS2005();

    void OnFillBarBackground(CDC* pDC, CBCGControlBar* pBar, CRect rectClient, CRect rectClip,
                             BOOL bNCArea = FALSE) override;
    void OnFillHeaderCtrlBackground(CBCGHeaderCtrl* pCtrl, CDC* pDC, CRect rect) override;
    void OnDrawHeaderCtrlBorder(CBCGHeaderCtrl* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed,
                                BOOL bIsHighlighted) override;
    void OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea) override;
    void OnDrawTasksGroupCaption(CDC* pDC, CBCGTasksGroup* pGroup, BOOL bIsHighlighted = FALSE,
                                 BOOL bIsSelected = FALSE, BOOL bCanCollapse = FALSE) override;
    void OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL bSpecial = FALSE) override;
    void OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial = FALSE, BOOL bNoTitle = FALSE) override;
    void OnDrawTask(CDC* pDC, CBCGTask* pTask, CImageList* pIcons, BOOL bIsHighlighted = FALSE,
                    BOOL bIsSelected = FALSE) override;

    // Reads the colours again from the system colours.
    void UpdateColors();

    // Bars: horizontal bars run from colour 1 (top row) to colour 2 (bottom row); vertical
    // bars use the second pair from left to right; popup menu bars use the first pair from
    // left to right.
    COLORREF m_clrBarGradient1, m_clrBarGradient2;
    COLORREF m_clrBarGradientVert1, m_clrBarGradientVert2;
    // Tasks pane, top to bottom.
    COLORREF m_clrTasksPaneGradient1, m_clrTasksPaneGradient2;
    // Group interiors, top to bottom: 1 and 2 normal groups, 3 and 4 special groups.
    COLORREF m_clrTasksGroupInterior1, m_clrTasksGroupInterior2;
    COLORREF m_clrTasksGroupInterior3, m_clrTasksGroupInterior4;
    // Group captions, left to right: normal and special.
    COLORREF m_clrTaskGroupCaption1, m_clrTaskGroupCaption2;
    COLORREF m_clrTaskGroupCaptionSpecial1, m_clrTaskGroupCaptionSpecial2;
    // Text of tasks and group captions.
    COLORREF m_clrText;
};
