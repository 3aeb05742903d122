/*
 * Puts the program's own colours, fonts, brushes and caption settings over a toolkit visual
 * manager, chiefly for bars, task panes and edit fields. Setters store values in members. A
 * drawing override then lends the set ones to the base class's colour fields, calls the base
 * implementation, and puts the fields back when its scope ends. Fonts, brushes and many default
 * colours are made on first request and kept in members, which the destructor frees where they are
 * owned. Dialog painting goes through optional callbacks that receive a GDI+ surface, with frame
 * lines drawn just before the last of them.
 */
#include "KWFVisualManager.h"

#include <objidl.h>
#include <gdiplus.h>

// Supplies the runtime class that GetKWFInstance tests with IsKindOf before it casts.
IMPLEMENT_DYNCREATE(CKWFVisualManager, CBCGVisualManagerVS2005)

namespace {

// Marks a colour nobody has set. RGB values have a zero top byte, so white (0x00FFFFFF) cannot be
// mistaken for it.
const COLORREF kUnset = (COLORREF)-1;
// A second marker, used by the edit and progress colours: a getter that finds it stores a system
// colour in its place. IsSet does not recognise it, so the two markers are not interchangeable.
const COLORREF kUnsetArgb = 0xFF000000;

bool IsSet(COLORREF c) { return c != kUnset; }

// COLORREF holds red in its lowest byte while GDI+ wants separate channels, so they are taken
// apart here: 0x000080FF becomes red 255, green 128, blue 0. Alpha 255 makes the result opaque.
Gdiplus::Color ToGdip(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

// Keeps a colour field and puts it back when the scope ends.
struct SavedColor {
    // A reference to the live field, not a copy, so the guarded object must outlive this one.
    // Declare the guard before changing the field, since the constructor takes the value to
    // restore.
    COLORREF& ref;
    COLORREF value;
    explicit SavedColor(COLORREF& r) : ref(r), value(r) {}
    ~SavedColor() { ref = value; }
    SavedColor(const SavedColor&) = delete;
    SavedColor& operator=(const SavedColor&) = delete;
};

// Overwrites the field only with a set colour; kUnset leaves the toolkit's own value, which is how
// unset program colours fall through to the base look.
void Replace(COLORREF& field, COLORREF value)
{
    if (IsSet(value))
        field = value;
}

}  // namespace

CKWFVisualManager::CKWFVisualManager() = default;

CKWFVisualManager::~CKWFVisualManager()
{
    delete m_pCaptionFontMain;
    delete m_pCaptionFontSecond;
    delete m_pDialogBackgroundBrush;
    // The edit brushes are created one state at a time on demand, so some entries may still be
    // null; delete accepts that.
    for (CBrush*& p : m_pEditBrush) {
        delete p;
        p = nullptr;
    }
    m_imlCollapse.DeleteImageList();
}

// Returns null when the active visual manager is of another class, so callers must check the
// result before using any of the program's settings.
CKWFVisualManager* CKWFVisualManager::GetKWFInstance()
{
    CBCGVisualManager* p = CBCGVisualManager::GetInstance();
    return p && p->IsKindOf(RUNTIME_CLASS(CKWFVisualManager)) ? static_cast<CKWFVisualManager*>(p) : nullptr;
}

// ---- setters ----------------------------------------------------------------------------------
void CKWFVisualManager::SetTasksPaneBackgroundColors(COLORREF first, COLORREF second)
{
    m_clrPaneGradient2 = second;
    // An unset first colour takes the second, which makes both ends of the gradient equal and the
    // fill flat. The interior and popup menu bar setters follow the same rule.
    m_clrPaneGradient1 = first == kUnset ? second : first;
}

// Normal groups use a for the top and left border and d for the bottom and right; special groups
// use b and c. With c and d unset, each kind gets one colour all round. The same fields also feed
// the group captions, so changing a border colour can change a caption.
void CKWFVisualManager::SetTasksGroupBorderColors(COLORREF a, COLORREF b, COLORREF c, COLORREF d)
{
    m_clrGroupA = a;
    m_clrGroupB = b;
    m_clrGroupD = d == kUnset ? a : d;
    m_clrGroupC = c == kUnset ? b : c;
}

void CKWFVisualManager::SetTasksGroupInteriorColors(COLORREF first, COLORREF second)
{
    m_clrGroupInterior2 = second;
    m_clrGroupInterior1 = first == kUnset ? second : first;
}

void CKWFVisualManager::SetPopupMenuBarColors(COLORREF first, COLORREF second)
{
    m_clrPopupMenuBar2 = second;
    m_clrPopupMenuBar1 = first == kUnset ? second : first;
}

// The getters compare these fields with kUnsetArgb, so that value, not kUnset, asks for the
// default colour.
void CKWFVisualManager::SetTextProgressColors(COLORREF bar, COLORREF background, COLORREF text)
{
    m_clrTextProgressBar = bar;
    m_clrTextProgressBk = background;
    m_clrTextProgressText = text;
}

void CKWFVisualManager::SetCaptionBitmaps(bool bMain, UINT nCaptionLeft, UINT nCaptionMiddle, UINT nCaptionRight,
                                          double dGreyFactor, UINT nBottomLeft, UINT nBottomMiddle,
                                          COLORREF clrFrameLine, int nFrameLines, BYTE bShapedFrame,
                                          UINT nBottomRight)
{
    KWFCaptionSettings& s = bMain ? m_captionMain : m_captionSecond;
    s.nCaptionLeft = nCaptionLeft;
    s.nCaptionMiddle = nCaptionMiddle;
    s.nCaptionRight = nCaptionRight;
    // The range is inclusive: 100 is kept, while 150 or -101 becomes 0 instead of being clamped to
    // the nearest limit.
    s.dGreyFactor = (dGreyFactor < -100.0 || dGreyFactor > 100.0) ? 0.0 : dGreyFactor;
    s.nBottomLeft = nBottomLeft;
    s.nBottomMiddle = nBottomMiddle;
    s.clrFrameLine = clrFrameLine;
    s.nFrameLines = nFrameLines;
    s.bShapedFrame = bShapedFrame;
    s.nBottomRight = nBottomRight;
}

void CKWFVisualManager::SetCaptionButtonImages(UINT nClose, UINT nMinimize, UINT nMaximize, UINT nRestore,
                                               UINT nMinToTray, UINT nHelp)
{
    m_nBtnClose = nClose;
    m_nBtnMinimize = nMinimize;
    m_nBtnMaximize = nMaximize;
    m_nBtnRestore = nRestore;
    m_nBtnMinToTray = nMinToTray;
    m_nBtnHelp = nHelp;
}

// Replaces the collapse and expand images with a strip of 16-pixel-wide images; a strip 64 pixels
// wide gives indexes 0 to 3. Returns FALSE if the list, the bitmap or the adding fails, and by
// then the previous images are already gone.
BOOL CKWFVisualManager::LoadTasksGroupImages(UINT nBitmapId, COLORREF clrMask)
{
    // CImageList::Create expects an object with no list attached, so the old one has to go first.
    m_imlCollapse.DeleteImageList();
    HDC hdc = ::GetDC(nullptr);
    // NUMCOLORS is -1 on displays with more than 8 bits per pixel; those get a 32-bit list, others
    // a 4-bit one. The mask is added either way because clrMask marks the transparent pixels.
    int numColors = ::GetDeviceCaps(hdc, NUMCOLORS);
    ::ReleaseDC(nullptr, hdc);
    UINT flags = (numColors == -1 ? ILC_COLOR32 : ILC_COLOR4) | ILC_MASK;
    if (!m_imlCollapse.Create(16, 16, flags, 4, 4))
        return FALSE;
    CBitmap bmp;
    if (!bmp.LoadBitmap(nBitmapId))
        return FALSE;
    // Add copies the pixels into the list, so the local bitmap may be destroyed on return. It
    // gives the index of the first new image, or -1 on failure.
    return m_imlCollapse.Add(&bmp, clrMask) >= 0;
}

// ---- getters -----------------------------------------------------------------------------------
void CKWFVisualManager::GetCaptionBitmaps(bool bMain, UINT* pCaptionLeft, UINT* pCaptionMiddle, UINT* pCaptionRight,
                                          double* pGreyFactor, UINT* pBottomLeft, UINT* pBottomMiddle,
                                          COLORREF* pFrameLine, int* pFrameLines, BYTE* pShapedFrame,
                                          UINT* pBottomRight) const
{
    const KWFCaptionSettings& s = bMain ? m_captionMain : m_captionSecond;
    // Each output pointer may be null, so a caller can ask for just the values it needs.
    if (pCaptionLeft) *pCaptionLeft = s.nCaptionLeft;
    if (pCaptionMiddle) *pCaptionMiddle = s.nCaptionMiddle;
    if (pCaptionRight) *pCaptionRight = s.nCaptionRight;
    if (pGreyFactor) *pGreyFactor = s.dGreyFactor;
    if (pBottomLeft) *pBottomLeft = s.nBottomLeft;
    if (pBottomMiddle) *pBottomMiddle = s.nBottomMiddle;
    if (pFrameLine) *pFrameLine = s.clrFrameLine;
    if (pFrameLines) *pFrameLines = s.nFrameLines;
    if (pShapedFrame) *pShapedFrame = s.bShapedFrame;
    if (pBottomRight) *pBottomRight = s.nBottomRight;
}

void CKWFVisualManager::GetCaptionButtonImages(UINT* pClose, UINT* pMinimize, UINT* pMaximize, UINT* pRestore,
                                               UINT* pMinToTray, UINT* pHelp) const
{
    if (pClose) *pClose = m_nBtnClose;
    if (pMinimize) *pMinimize = m_nBtnMinimize;
    if (pMaximize) *pMaximize = m_nBtnMaximize;
    if (pRestore) *pRestore = m_nBtnRestore;
    if (pMinToTray) *pMinToTray = m_nBtnMinToTray;
    if (pHelp) *pHelp = m_nBtnHelp;
}

// Creates the font on first use, separately for main and second captions, and keeps it. The
// manager owns it, so callers must not delete it. On failure the result is null and the field
// stays null, so the next call tries again.
CFont* CKWFVisualManager::GetCaptionFont(bool bMain)
{
    CFont*& font = bMain ? m_pCaptionFontMain : m_pCaptionFontSecond;
    if (!font) {
        // The program's default font face, 9 pixels high, bold.
        LOGFONT lf{};
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfHeight = -9;
        lf.lfWidth = 0;
        lf.lfWeight = FW_BOLD;
        auto* p = new CFont;
        if (!p->CreateFontIndirect(&lf)) {
            delete p;
            return nullptr;
        }
        font = p;
    }
    return font;
}

COLORREF CKWFVisualManager::GetDialogBackgroundColor() const
{
    COLORREF c = m_dialogBackground.GetFillColor();
    return c == kUnset ? ::GetSysColor(COLOR_BTNFACE) : c;
}

// The colour is read only while the field is null; after that the same brush is handed out. It
// belongs to the manager and must not be deleted by the caller.
CBrush* CKWFVisualManager::GetDialogBackgroundBrush()
{
    if (!m_pDialogBackgroundBrush) {
        m_pDialogBackgroundBrush = new CBrush;
        m_pDialogBackgroundBrush->CreateSolidBrush(GetDialogBackgroundColor());
    }
    return m_pDialogBackgroundBrush;
}

// Gives the index shared by the edit colour and brush arrays: 0 normal, 1 disabled, 2 read-only.
// Disabled is tested first, so a field that is both counts as disabled. A null or destroyed window
// counts as normal, which keeps the index valid.
int CKWFVisualManager::GetEditState(HWND hWnd)
{
    if (!hWnd || !::IsWindow(hWnd))
        return 0;
    LONG_PTR style = ::GetWindowLongPtr(hWnd, GWL_STYLE);
    if (style & WS_DISABLED)
        return 1;
    // This style bit means read-only for edit controls; other window classes give the same bit
    // their own meaning.
    if (style & ES_READONLY)
        return 2;
    return 0;
}

COLORREF CKWFVisualManager::GetEditBkColor(HWND hWnd)
{
    int s = GetEditState(hWnd);
    // The system colour is stored over the marker, so later calls for this state return the stored
    // value. Disabled and read-only fields share the button face colour.
    if (m_clrEditBk[s] == kUnsetArgb)
        m_clrEditBk[s] = ::GetSysColor(s == 0 ? COLOR_WINDOW : COLOR_BTNFACE);
    return m_clrEditBk[s];
}

COLORREF CKWFVisualManager::GetEditTextColor(HWND hWnd)
{
    int s = GetEditState(hWnd);
    // Only disabled fields get grey text; read-only ones keep the normal window text colour on
    // their button face background.
    if (m_clrEditText[s] == kUnsetArgb)
        m_clrEditText[s] = ::GetSysColor(s == 1 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    return m_clrEditText[s];
}

CBrush* CKWFVisualManager::GetEditBrush(HWND hWnd)
{
    int s = GetEditState(hWnd);
    // One brush per state, built from the colour GetEditBkColor gives at that moment. A later
    // change of the colour field alone does not alter a brush that already exists.
    if (!m_pEditBrush[s]) {
        m_pEditBrush[s] = new CBrush;
        m_pEditBrush[s]->CreateSolidBrush(GetEditBkColor(hWnd));
    }
    return m_pEditBrush[s];
}

COLORREF CKWFVisualManager::GetTextProgressBarColor()
{
    if (m_clrTextProgressBar == kUnsetArgb)
        m_clrTextProgressBar = ::GetSysColor(COLOR_HIGHLIGHT);
    return m_clrTextProgressBar;
}

COLORREF CKWFVisualManager::GetTextProgressBkColor()
{
    if (m_clrTextProgressBk == kUnsetArgb)
        m_clrTextProgressBk = ::GetSysColor(COLOR_WINDOW);
    return m_clrTextProgressBk;
}

COLORREF CKWFVisualManager::GetTextProgressTextColor()
{
    // The default text colour is the progress background, not the system's text colour. Going
    // through the getter resolves a background that is still unset first, so the marker itself is
    // never copied into the text field.
    if (m_clrTextProgressText == kUnsetArgb)
        m_clrTextProgressText = GetTextProgressBkColor();
    return m_clrTextProgressText;
}

// ---- paint callbacks and frame lines ---------------------------------------------------------
bool CKWFVisualManager::CallFillCallback(Gdiplus::Graphics* g, const RECT& rc)
{
    // With no callback registered the answer is true, the same as a callback that returned true.
    // The images and drawn callbacks work the same way.
    return !m_pfnFill || m_pfnFill(m_pPaintUser, g, rc);
}

bool CKWFVisualManager::CallImagesCallback(Gdiplus::Graphics* g, const RECT& rc)
{
    return !m_pfnImages || m_pfnImages(m_pPaintUser, g, rc);
}

bool CKWFVisualManager::CallDrawnCallback(Gdiplus::Graphics* g, const RECT& rc, bool bCaptionFrame)
{
    // The frame lines come first, so whatever the callback paints lands on top of them. They are
    // drawn even when no callback is registered.
    DrawDialogFrameLines(g, rc, bCaptionFrame);
    return !m_pfnDrawn || m_pfnDrawn(m_pPaintUser, g, rc);
}

// Draws vertical lines down both sides, using the main caption settings when bCaptionFrame is set
// and the second ones otherwise. Nothing is drawn without a shaped frame or with a line count of
// zero or less.
void CKWFVisualManager::DrawDialogFrameLines(Gdiplus::Graphics* g, const RECT& rc, bool bCaptionFrame)
{
    if (!g)
        return;
    const INT L = rc.left, T = rc.top, R = rc.right, B = rc.bottom, W = R - L;
    auto line = [g](Gdiplus::Pen& pen, INT x1, INT y1, INT x2, INT y2) { g->DrawLine(&pen, x1, y1, x2, y2); };
    if (bCaptionFrame) {
        const KWFCaptionSettings& s = m_captionMain;
        if (!s.bShapedFrame)
            return;
        Gdiplus::Pen pen(ToGdip(s.clrFrameLine), 1);
        for (INT k = s.nFrameLines; k >= 1; k--) {
            line(pen, L + W - k, T, L + W - k, B);
            line(pen, L + k, T, L + k, B);
        }
        return;
    }
    const KWFCaptionSettings& s = m_captionSecond;
    if (!s.bShapedFrame)
        return;
    Gdiplus::Pen pen(ToGdip(s.clrFrameLine), 1);
    // Works from the inside out. With L 0, R 100 and two lines, the right side gets x 98 and 99
    // and the left side 1 and 0.
    for (INT k = s.nFrameLines; k >= 1; k--) {
        line(pen, L + W - k, T, L + W - k, B);
        line(pen, L + k - 1, T, L + k - 1, B);
        // Bottom lines stand in only where no bottom-left bitmap is set; with two lines they lie
        // at B - 2 and B - 1.
        if (!s.nBottomLeft)
            line(pen, L, B - k, R, B - k);
    }
}

// ---- drawing overrides -------------------------------------------------------------------------
void CKWFVisualManager::OnFillBarBackground(CDC* pDC, CBCGControlBar* pBar, CRect rectClient, CRect rectClip,
                                            BOOL bNCArea)
{
    // All four fields are guarded before the bar type is known, so either branch may change them
    // and the base still sees its own values on the next call.
    SavedColor s1(m_clrBarGradient1), s2(m_clrBarGradient2), s3(m_clrBarGradientVert1), s4(m_clrBarGradientVert2);
    // The popup menu bar class derives from the toolbar class, so it must be tested first; the
    // other way round, menus would be painted in toolbar colours.
    if (pBar && pBar->IsKindOf(RUNTIME_CLASS(CBCGPopupMenuBar))) {
        Replace(m_clrBarGradient1, m_clrPopupMenuBar1);
        Replace(m_clrBarGradient2, m_clrPopupMenuBar2);
    } else if (pBar && pBar->IsKindOf(RUNTIME_CLASS(CBCGToolBar))) {
        Replace(m_clrBarGradient1, m_clrToolBar1);
        Replace(m_clrBarGradient2, m_clrToolBar2);
        Replace(m_clrBarGradientVert1, m_clrToolBarSecond1);
        Replace(m_clrBarGradientVert2, m_clrToolBarSecond2);
    }
    CBCGVisualManagerVS2005::OnFillBarBackground(pDC, pBar, rectClient, rectClip, bNCArea);
}

void CKWFVisualManager::OnFillHeaderCtrlBackground(CBCGHeaderCtrl*, CDC* pDC, CRect rect)
{
    if (!pDC)
        return;
    if (IsSet(m_clrHeaderBackground))
        pDC->FillSolidRect(&rect, m_clrHeaderBackground);
    else
        pDC->FillRect(&rect, &globalData.brBarFace);
}

void CKWFVisualManager::OnDrawHeaderCtrlBorder(CBCGHeaderCtrl* pCtrl, CDC* pDC, CRect& rect, BOOL bIsPressed,
                                               BOOL bIsHighlighted)
{
    // Names the root manager class on purpose: the call passes over the VS2005 class's header
    // border and uses the plain one.
    CBCGVisualManager::OnDrawHeaderCtrlBorder(pCtrl, pDC, rect, bIsPressed, bIsHighlighted);
}

void CKWFVisualManager::OnFillTasksPaneBackground(CDC* pDC, CRect rectWorkArea)
{
    // All zeros means that no face colours have been kept yet; restoring them then would turn the
    // toolkit's faces black.
    bool kept = m_clrKeptFace[0] || m_clrKeptFace[1] || m_clrKeptFace[2] || m_lbKeptFace.lbColor;
    if (IsSet(m_clrTasksPaneFace) && kept) {
        // The pane handed over the kit's face colours and brush; a face colour of the
        // program's may have replaced them meanwhile.
        globalData.clrBtnFace = m_clrKeptFace[0];
        globalData.clrBarFace = m_clrKeptFace[1];
        globalData.clrBarLight = m_clrKeptFace[2];
        // The old brush must be released before a new one is created, because a CBrush can hold
        // just one handle. Unlike the gradient fields below, these shared values are not put back
        // on return.
        globalData.brBarFace.DeleteObject();
        globalData.brBarFace.CreateBrushIndirect(&m_lbKeptFace);
    }
    SavedColor s1(m_clrTasksPaneGradient1), s2(m_clrTasksPaneGradient2);
    Replace(m_clrTasksPaneGradient1, m_clrPaneGradient1);
    Replace(m_clrTasksPaneGradient2, m_clrPaneGradient2);
    CBCGVisualManagerVS2005::OnFillTasksPaneBackground(pDC, rectWorkArea);
}

void CKWFVisualManager::OnFillTasksGroupInterior(CDC* pDC, CRect rect, BOOL bSpecial)
{
    SavedColor s1(m_clrTasksGroupInterior1), s2(m_clrTasksGroupInterior2), s3(m_clrTasksGroupInterior3),
        s4(m_clrTasksGroupInterior4);
    // Fields 1 and 3 take the first colour and 2 and 4 the second, whatever bSpecial says, so both
    // kinds of group get the same program colours.
    Replace(m_clrTasksGroupInterior1, m_clrGroupInterior1);
    Replace(m_clrTasksGroupInterior3, m_clrGroupInterior1);
    Replace(m_clrTasksGroupInterior2, m_clrGroupInterior2);
    Replace(m_clrTasksGroupInterior4, m_clrGroupInterior2);
    CBCGVisualManagerVS2005::OnFillTasksGroupInterior(pDC, rect, bSpecial);
}

void CKWFVisualManager::OnDrawTask(CDC* pDC, CBCGTask* pTask, CImageList* pIcons, BOOL bIsHighlighted,
                                   BOOL bIsSelected)
{
    SavedColor s(m_clrText);
    Replace(m_clrText, m_clrTaskText);
    CBCGVisualManagerVS2005::OnDrawTask(pDC, pTask, pIcons, bIsHighlighted, bIsSelected);
}

void CKWFVisualManager::OnDrawTasksGroupAreaBorder(CDC* pDC, CRect rect, BOOL bSpecial, BOOL bNoTitle)
{
    // A negative line count leaves the border to the base class, while zero draws no border at
    // all.
    if (m_nGroupBorderLines < 0 || !pDC) {
        CBCGVisualManagerVS2005::OnDrawTasksGroupAreaBorder(pDC, rect, bSpecial, bNoTitle);
        return;
    }
    COLORREF tl = bSpecial ? m_clrGroupB : m_clrGroupA;
    COLORREF br = bSpecial ? m_clrGroupC : m_clrGroupD;
    if (!IsSet(tl))
        tl = globalData.clrBarShadow;
    if (!IsSet(br))
        br = globalData.clrBarShadow;
    CRect rc = rect;
    // The rectangle shrinks on the left, right and bottom but keeps its top. Starting from
    // (0,0,10,10), the second round draws (1,0,9,9), so extra lines thicken the sides and bottom
    // only. The size test stops the loop once a small group is used up.
    for (int i = 0; i < m_nGroupBorderLines && rc.Width() > 0 && rc.Height() > 0; i++) {
        pDC->Draw3dRect(&rc, tl, br);
        rc.left++;
        rc.right--;
        rc.bottom--;
    }
}

// Style 0 draws either the program's own caption or the base one, style 1 a flat caption, and any
// other style nothing. The replaced colours hold for all of these paths and are put back at each
// return.
void CKWFVisualManager::OnDrawTasksGroupCaption(CDC* pDC, CBCGTasksGroup* pGroup, BOOL bIsHighlighted,
                                                BOOL bIsSelected, BOOL bCanCollapse)
{
    if (!pDC || !pGroup)
        return;
    SavedColor sText(m_clrText), sCap1(m_clrTaskGroupCaption1), sCap2(m_clrTaskGroupCaption2);
    Replace(m_clrText, m_clrGroupCaptionText);
    // The normal caption's gradient runs between border colours d and a, each replaced only if
    // set.
    Replace(m_clrTaskGroupCaption1, m_clrGroupD);
    Replace(m_clrTaskGroupCaption2, m_clrGroupA);
    if (m_nGroupCaptionStyle == 0) {
        if (m_bOwnLook)
            DrawOwnGroupCaption(pDC, pGroup, bIsHighlighted, bCanCollapse);
        else
            CBCGVisualManagerVS2005::OnDrawTasksGroupCaption(pDC, pGroup, bIsHighlighted, bIsSelected, bCanCollapse);
        return;
    }
    if (m_nGroupCaptionStyle != 1)
        return;
    // Style 1: a flat caption in colour C (special) or D (normal).
    CRect rc = pGroup->m_rect;
    COLORREF fill = pGroup->m_bIsSpecial ? m_clrGroupC : m_clrGroupD;
    // For a normal group this is reached with D unset, so Replace left m_clrTaskGroupCaption1
    // alone and the toolkit's colour is used.
    if (!IsSet(fill))
        fill = pGroup->m_bIsSpecial ? m_clrTaskGroupCaptionSpecial1 : m_clrTaskGroupCaption1;
    pDC->FillSolidRect(&rc, fill);
    // The caption height also serves as the width of a square at the right end that is kept free
    // for the collapse button.
    int h = rc.Height();
    int x = rc.left;
    // The icon is shown only if it leaves room for that square. It is aligned to the bottom, so
    // one taller than the caption rises above it: 32 pixels in a caption of 25 starts 7 above the
    // top.
    if (pGroup->m_hIcon && pGroup->m_sizeIcon.cx < rc.Width() - h) {
        ::DrawIconEx(pDC->m_hDC, rc.left + 1, rc.bottom - pGroup->m_sizeIcon.cy, pGroup->m_hIcon,
                     pGroup->m_sizeIcon.cx, pGroup->m_sizeIcon.cy, 0, nullptr, DI_NORMAL);
        x += pGroup->m_sizeIcon.cx + 16;
    } else {
        // An offset of -1 on the pane means it has none of its own, and the manager's offset
        // applies. The vertical offset below is chosen the same way.
        x += pGroup->m_pPane && pGroup->m_pPane->m_nGroupCaptionHorzOffset != -1
                 ? pGroup->m_pPane->m_nGroupCaptionHorzOffset
                 : m_nGroupCaptionHorzOffset;
    }
    int v = pGroup->m_pPane && pGroup->m_pPane->m_nGroupCaptionVertOffset != -1
                ? pGroup->m_pPane->m_nGroupCaptionVertOffset
                : m_nGroupCaptionVertOffset;
    COLORREF text = pGroup->m_bIsSpecial ? (IsSet(m_clrGroupCaptionTextSpecial) ? m_clrGroupCaptionTextSpecial
                                                                                : globalData.clrTextHilite)
                                         : m_clrText;
    CFont* pOld = pDC->SelectObject(&globalData.fontBold);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldText = pDC->SetTextColor(text);
    CRect rcText(x, rc.top + v, rc.right - h, rc.bottom);
    ::DrawTextA(pDC->m_hDC, pGroup->m_strName, -1, &rcText, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SetTextColor(oldText);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(pOld);
    if (bCanCollapse && !pGroup->m_strName.IsEmpty()) {
        CRect rcCtl(rc.right - h, rc.top, rc.right, rc.bottom);
        // The loaded images are used only with the program's own look; otherwise the toolkit's
        // menu arrows are drawn, with a raised frame 3 pixels inside the square while highlighted.
        if (m_bOwnLook && m_imlCollapse.m_hImageList) {
            int img = pGroup->m_bIsCollapsed ? (bIsHighlighted ? m_nImgCollapsedHot : m_nImgCollapsed)
                                             : (bIsHighlighted ? m_nImgExpandedHot : m_nImgExpanded);
            // Centres a 16-pixel image in the square, 8 being half its size. With h 25 it starts
            // 21 pixels from the right edge, leaving 4 pixels on its left and 5 on its right.
            m_imlCollapse.Draw(pDC, img, CPoint(rc.right - (h + 1) / 2 - 8, rc.bottom - (h + 1) / 2 - 8),
                               ILD_TRANSPARENT);
        } else {
            if (bIsHighlighted)
                pDC->Draw3dRect(rcCtl.left + 3, rcCtl.top + 3, rcCtl.Width() - 6, rcCtl.Height() - 6,
                                globalData.clrBarHilite, globalData.clrBarShadow);
            CMenuImages::Draw(pDC, pGroup->m_bIsCollapsed ? CMenuImages::IdArowDown : CMenuImages::IdArowUp, rcCtl,
                              text);
        }
    }
}

// Expects OnDrawTasksGroupCaption's replaced colours to be in place, because it reads m_clrText
// and the caption gradient fields directly. It also relies on that caller having checked both
// pointers for null.
void CKWFVisualManager::DrawOwnGroupCaption(CDC* pDC, CBCGTasksGroup* pGroup, BOOL bIsHighlighted, BOOL bCanCollapse)
{
    CRect rc = pGroup->m_rect;
    int h = rc.Height();
    // Rounded top-left corner.
    POINT pts[] = {{rc.left, rc.bottom},    {rc.left, rc.top + 4}, {rc.left + 1, rc.top + 2}, {rc.left + 2, rc.top + 1},
                   {rc.left + 4, rc.top},   {rc.right, rc.top},    {rc.right, rc.bottom}};
    // The polygon is in logical units; the clip region wants device units.
    POINT dev[7];
    memcpy(dev, pts, sizeof pts);
    ::LPtoDP(pDC->m_hDC, dev, 7);
    CRgn rgn;
    rgn.CreatePolygonRgn(dev, 7, WINDING);
    // Saves the existing clip region, which RestoreDC brings back at the end; without that, later
    // painting would stay confined to this caption.
    int saved = pDC->SaveDC();
    // RGN_AND intersects with the clip already set, so the caption cannot paint outside the area
    // being updated. Everything up to RestoreDC is cut to the rounded shape, icon and text
    // included.
    pDC->SelectClipRgn(&rgn, RGN_AND);

    if (pGroup->m_bIsSpecial)
        CBCGDrawManager(*pDC).FillGradient(rc, m_clrTaskGroupCaptionSpecial1, m_clrTaskGroupCaptionSpecial2, FALSE);
    else
        CBCGDrawManager(*pDC).FillGradient(rc, m_clrTaskGroupCaption1, m_clrTaskGroupCaption2, FALSE);

    int x;
    if (pGroup->m_hIcon && pGroup->m_sizeIcon.cx < rc.Width() - h) {
        ::DrawIconEx(pDC->m_hDC, rc.left + 1, rc.bottom - pGroup->m_sizeIcon.cy, pGroup->m_hIcon,
                     pGroup->m_sizeIcon.cx, pGroup->m_sizeIcon.cy, 0, nullptr, DI_NORMAL);
        x = rc.left + pGroup->m_sizeIcon.cx;
    } else {
        x = rc.left + (pGroup->m_pPane && pGroup->m_pPane->m_nGroupCaptionHorzOffset != -1
                           ? pGroup->m_pPane->m_nGroupCaptionHorzOffset
                           : m_nGroupCaptionHorzOffset);
    }
    int v = pGroup->m_pPane && pGroup->m_pPane->m_nGroupCaptionVertOffset != -1
                ? pGroup->m_pPane->m_nGroupCaptionVertOffset
                : m_nGroupCaptionVertOffset;
    COLORREF text = pGroup->m_bIsSpecial ? (IsSet(m_clrGroupCaptionTextSpecial) ? m_clrGroupCaptionTextSpecial
                                                                                : globalData.clrTextHilite)
                                         : m_clrText;
    CFont* pOld = pDC->SelectObject(&globalData.fontBold);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldText = pDC->SetTextColor(text);
    CRect rcText(x, rc.top + v, rc.right - h, rc.bottom);
    ::DrawTextA(pDC->m_hDC, pGroup->m_strName, -1, &rcText, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SetTextColor(oldText);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(pOld);

    if (bCanCollapse && !pGroup->m_strName.IsEmpty() && m_imlCollapse.m_hImageList) {
        int ix = rc.right - (h + 1) / 2 - 8, iy = rc.bottom - (h + 1) / 2 - 8;
        // Skips the image when it would start outside the caption. A height of 16 just fits, as 16
        // - 8 - 8 is 0; at 15 it would start one pixel above the top.
        if (ix >= rc.left && iy >= rc.top) {
            int img = pGroup->m_bIsCollapsed ? (bIsHighlighted ? m_nImgCollapsedHot : m_nImgCollapsed)
                                             : (bIsHighlighted ? m_nImgExpandedHot : m_nImgExpanded);
            m_imlCollapse.Draw(pDC, img, CPoint(ix, iy), ILD_TRANSPARENT);
        }
    }
    pDC->RestoreDC(saved);
}
