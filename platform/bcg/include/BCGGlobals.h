// The UI kit's shared drawing state: system colours with their cached brushes, the kit's
// fonts, a gradient fill and the small menu images (arrows, check mark).
#pragma once

#include <afxwin.h>

struct BCGGLOBAL_DATA {
    BCGGLOBAL_DATA();
    ~BCGGLOBAL_DATA() = default;
    BCGGLOBAL_DATA(const BCGGLOBAL_DATA&) = delete;
    BCGGLOBAL_DATA& operator=(const BCGGLOBAL_DATA&) = delete;

    // System colours, read by UpdateSysColors.
    COLORREF clrBtnFace = 0, clrBtnShadow = 0, clrBtnHilite = 0, clrBtnText = 0, clrBtnDkShadow = 0, clrBtnLight = 0;
    COLORREF clrWindow = 0, clrWindowText = 0, clrGrayedText = 0, clrHilite = 0, clrTextHilite = 0;
    COLORREF clrHotText = 0, clrActiveCaption = 0, clrCaptionText = 0;
    // The three face colours of bars and panes and their brushes; brBarFace is the kit's
    // face brush (panes and bars fill with it).
    COLORREF clrBarFace = 0, clrBarLight = 0;
    COLORREF clrBarShadow = 0, clrBarHilite = 0, clrBarDkShadow = 0, clrBarText = 0;
    CBrush brBtnFace, brBarFace, brLight;

    // Fonts: the stock GUI font and its bold variant.
    CFont fontRegular;
    CFont fontBold;

    // Reads the system colours again and renews the brushes (after WM_SYSCOLORCHANGE).
    void UpdateSysColors();
    void UpdateFonts();
};

extern BCGGLOBAL_DATA globalData;

class CBCGDrawManager {
public:
    explicit CBCGDrawManager(CDC& dc) : m_dc(dc) {}
    // bHorz TRUE: horizontal bands, colorStart in the top row and colorFinish in the bottom
    // row; FALSE: vertical bands, colorStart in the left column, colorFinish in the right.
    void FillGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, BOOL bHorz = TRUE);
    // A frame of one-pixel lines, top-left and bottom-right in their own colours.
    void DrawRect3D(CRect rect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
        m_dc.Draw3dRect(&rect, clrTopLeft, clrBottomRight);
    }

private:
    CDC& m_dc;
};

// The kit's small images drawn as shapes in a rectangle's centre.
class CMenuImages {
public:
    enum IMAGES_IDS { IdArowDown, IdArowUp, IdArowLeft, IdArowRight, IdCheck, IdArowDownDouble, IdArowUpDouble };
    static const int Size = 9;
    // Draws the image centred in the rectangle in `color` (-1: the button text colour).
    static void Draw(CDC* pDC, IMAGES_IDS id, const CRect& rectImage, COLORREF color = (COLORREF)-1);
};
