// The framework's visual manager: the UI kit's default manager, a bag of colour, picture
// and caption settings the program fills at start-up, and drawing overrides that put
// those settings in place of the kit's colours while the kit draws.
#pragma once

#include <BCGKit.h>

#include "KWFDlgBackground.h"

// Caption settings of one bitmap caption variant.
struct KWFCaptionSettings {
    UINT nCaptionLeft = 0, nCaptionMiddle = 0, nCaptionRight = 0;
    UINT nBottomLeft = 0, nBottomMiddle = 0, nBottomRight = 0;
    double dGreyFactor = 0;  // -100..100
    BYTE bShapedFrame = FALSE;
    COLORREF clrFrameLine = 0;
    int nFrameLines = 0;
};

class CKWFVisualManager : public CBCGVisualManagerVS2005 {
    DECLARE_DYNCREATE(CKWFVisualManager)
public:
    CKWFVisualManager();
    ~CKWFVisualManager() override;

    // The kit's current manager when it is one of these, else null.
    static CKWFVisualManager* GetKWFInstance();

    // ---- drawing overrides (slot order)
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

    // ---- setters
    void SetTasksPaneBackgroundColors(COLORREF first, COLORREF second);
    void SetTasksGroupBorderColors(COLORREF a, COLORREF b, COLORREF c, COLORREF d);
    void SetTasksGroupInteriorColors(COLORREF first, COLORREF second);
    void SetPopupMenuBarColors(COLORREF first, COLORREF second);
    void SetTextProgressColors(COLORREF bar, COLORREF background, COLORREF text);
    void SetCaptionBitmaps(bool bMain, UINT nCaptionLeft, UINT nCaptionMiddle, UINT nCaptionRight, double dGreyFactor,
                           UINT nBottomLeft = 0, UINT nBottomMiddle = 0, COLORREF clrFrameLine = 0,
                           int nFrameLines = 0, BYTE bShapedFrame = FALSE, UINT nBottomRight = 0);
    void SetCaptionButtonImages(UINT nClose, UINT nMinimize, UINT nMaximize, UINT nRestore, UINT nMinToTray,
                                UINT nHelp);
    // The global dialog background: a gradient of two Windows colours in a GDI+ mode.
    void SetDialogBackground(COLORREF clr1, COLORREF clr2, int nGradientMode) {
        m_dialogBackground.SetGradient(clr1, clr2, nGradientMode);
    }
    // The collapse images of tasks groups (16 x 16) from a bitmap with a mask colour.
    BOOL LoadTasksGroupImages(UINT nBitmapId, COLORREF clrMask);

    // ---- getters
    void GetCaptionBitmaps(bool bMain, UINT* pCaptionLeft, UINT* pCaptionMiddle, UINT* pCaptionRight,
                           double* pGreyFactor = nullptr, UINT* pBottomLeft = nullptr, UINT* pBottomMiddle = nullptr,
                           COLORREF* pFrameLine = nullptr, int* pFrameLines = nullptr, BYTE* pShapedFrame = nullptr,
                           UINT* pBottomRight = nullptr) const;
    const KWFCaptionSettings& GetCaptionSettings(bool bMain) const { return bMain ? m_captionMain : m_captionSecond; }
    void GetCaptionButtonImages(UINT* pClose, UINT* pMinimize, UINT* pMaximize, UINT* pRestore, UINT* pMinToTray,
                                UINT* pHelp) const;
    int GetTitlePosition(bool bMain) const { return bMain ? m_nTitlePosMain : m_nTitlePosSecond; }
    COLORREF GetTitleColor(bool bMain) const { return bMain ? m_clrTitleMain : m_clrTitleSecond; }
    bool GetShowIcon(bool bMain) const { return (bMain ? m_bShowIconMain : m_bShowIconSecond) != 0; }
    double GetCaptionBrightness(bool bMain) const { return bMain ? m_dBrightnessMain : m_dBrightnessSecond; }
    CFont* GetCaptionFont(bool bMain);
    CString GetMessageBoxCaption() const { return m_strMessageBoxCaption; }
    UINT GetPushButtonSkinPngId() const { return m_nPushButtonPngId ? m_nPushButtonPngId : 28063; }
    UINT GetDialogBackgroundPngId() const { return GetPushButtonSkinPngId(); }
    // Dialogs get caption pictures from the second variant (its caption-left picture).
    bool HasSkinnedDialogBackground() const { return m_captionSecond.nCaptionLeft != 0; }
    COLORREF GetDialogBackgroundColor() const;
    CBrush* GetDialogBackgroundBrush();
    // Edit colours by the window's state (0 normal, 1 disabled, 2 read-only).
    static int GetEditState(HWND hWnd);
    COLORREF GetEditBkColor(HWND hWnd);
    COLORREF GetEditTextColor(HWND hWnd);
    CBrush* GetEditBrush(HWND hWnd);
    COLORREF GetTextProgressBarColor();
    COLORREF GetTextProgressBkColor();
    COLORREF GetTextProgressTextColor();

    // ---- paint callbacks (true when not set); the frame lines come before the third
    bool CallFillCallback(Gdiplus::Graphics* g, const RECT& rc);
    bool CallImagesCallback(Gdiplus::Graphics* g, const RECT& rc);
    bool CallDrawnCallback(Gdiplus::Graphics* g, const RECT& rc, bool bCaptionFrame);
    // The dialog frame lines of the shaped caption variants over the rectangle.
    void DrawDialogFrameLines(Gdiplus::Graphics* g, const RECT& rc, bool bCaptionFrame);

    // ---- settings (public: the program writes several directly); -1 / 0xFF000000: not set
    COLORREF m_clrTasksPaneFace = (COLORREF)-1;
    COLORREF m_clrGroupCaptionText = (COLORREF)-1, m_clrGroupCaptionTextSpecial = (COLORREF)-1;
    COLORREF m_clrTaskText = (COLORREF)-1;
    COLORREF m_clrPaneGradient1 = (COLORREF)-1, m_clrPaneGradient2 = (COLORREF)-1;
    COLORREF m_clrGroupA = (COLORREF)-1, m_clrGroupB = (COLORREF)-1, m_clrGroupC = (COLORREF)-1,
             m_clrGroupD = (COLORREF)-1;
    COLORREF m_clrGroupInterior1 = (COLORREF)-1, m_clrGroupInterior2 = (COLORREF)-1;
    COLORREF m_clrToolBar1 = (COLORREF)-1, m_clrToolBar2 = (COLORREF)-1;
    COLORREF m_clrToolBarSecond1 = (COLORREF)-1, m_clrToolBarSecond2 = (COLORREF)-1;
    COLORREF m_clrPopupMenuBar1 = (COLORREF)-1, m_clrPopupMenuBar2 = (COLORREF)-1;
    COLORREF m_clrHeaderBackground = (COLORREF)-1;
    COLORREF m_clrTextProgressBar = 0xFF000000, m_clrTextProgressBk = 0xFF000000,
             m_clrTextProgressText = 0xFF000000;
    COLORREF m_clrKeptFace[3] = {0, 0, 0};
    LOGBRUSH m_lbKeptFace = {0, 0, 0};
    CBrush* m_pDialogBackgroundBrush = nullptr;
    DialogBackgroundSet m_dialogBackground;
    KWFPaintCallback m_pfnFill = nullptr, m_pfnImages = nullptr, m_pfnDrawn = nullptr;
    void* m_pPaintUser = nullptr;
    COLORREF m_clrEditBk[3] = {0xFF000000, 0xFF000000, 0xFF000000};
    CBrush* m_pEditBrush[3] = {nullptr, nullptr, nullptr};
    COLORREF m_clrEditText[3] = {0xFF000000, 0xFF000000, 0xFF000000};
    BYTE m_bOwnLook = TRUE;
    int m_nGroupCaptionStyle = 0;
    int m_nGroupBorderLines = -1;
    int m_nImgCollapsed = 0, m_nImgCollapsedHot = 1, m_nImgExpanded = 2, m_nImgExpandedHot = 3;
    CImageList m_imlCollapse;
    KWFCaptionSettings m_captionMain, m_captionSecond;
    UINT m_nBtnClose = 0, m_nBtnMinimize = 0, m_nBtnMaximize = 0, m_nBtnRestore = 0, m_nBtnMinToTray = 0,
         m_nBtnHelp = 0;
    int m_nTitlePosMain = -1, m_nTitlePosSecond = -1;
    COLORREF m_clrTitleMain = RGB(255, 255, 255), m_clrTitleSecond = RGB(255, 255, 255);
    BYTE m_bShowIconMain = TRUE, m_bShowIconSecond = TRUE;
    UINT m_nPushButtonPngId = 0;
    CString m_strMessageBoxCaption;
    CFont* m_pCaptionFontMain = nullptr;
    CFont* m_pCaptionFontSecond = nullptr;
    BYTE m_bToolTips = TRUE;
    double m_dBrightnessMain = 0, m_dBrightnessSecond = 0;
    // Plain settings of the tasks pane's group captions and of the splitter and frame,
    // kept for the parts that draw them.
    COLORREF m_clrGroupCaptionBk = (COLORREF)-1, m_clrGroupCaptionBkSpecial = (COLORREF)-1;
    COLORREF m_clrSplitter = (COLORREF)-1, m_clrFrame = (COLORREF)-1;

private:
    void DrawOwnGroupCaption(CDC* pDC, CBCGTasksGroup* pGroup, BOOL bIsHighlighted, BOOL bCanCollapse);
};
