/*
 * Caches the system colours, brushes and GUI fonts in one global object and draws gradients and
 * small menu glyphs. The cache is filled when globalData is constructed and does not follow later
 * system changes by itself, so UpdateSysColors and UpdateFonts have to be called again then. The
 * glyphs take their default colour from this cache.
 */
#include "BCGGlobals.h"

BCGGLOBAL_DATA globalData;

BCGGLOBAL_DATA::BCGGLOBAL_DATA()
{
    UpdateSysColors();
    UpdateFonts();
}

void BCGGLOBAL_DATA::UpdateSysColors()
{
    clrBtnFace = ::GetSysColor(COLOR_BTNFACE);
    clrBtnShadow = ::GetSysColor(COLOR_BTNSHADOW);
    clrBtnHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    clrBtnText = ::GetSysColor(COLOR_BTNTEXT);
    clrBtnDkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    clrBtnLight = ::GetSysColor(COLOR_3DLIGHT);
    clrWindow = ::GetSysColor(COLOR_WINDOW);
    clrWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
    clrGrayedText = ::GetSysColor(COLOR_GRAYTEXT);
    clrHilite = ::GetSysColor(COLOR_HIGHLIGHT);
    clrTextHilite = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    clrHotText = ::GetSysColor(COLOR_HOTLIGHT);
    clrActiveCaption = ::GetSysColor(COLOR_ACTIVECAPTION);
    clrCaptionText = ::GetSysColor(COLOR_CAPTIONTEXT);

    // The bar colours are plain copies of the button colours, so each update overwrites any value
    // set on them from outside. They must be assigned before the brushes below, which use them.
    clrBarFace = clrBtnFace;
    clrBarLight = clrBtnLight;
    clrBarShadow = clrBtnShadow;
    clrBarHilite = clrBtnHilite;
    clrBarDkShadow = clrBtnDkShadow;
    clrBarText = clrBtnText;

    // Each brush is deleted before it is created again, because a CBrush that still holds a handle
    // cannot take a new one.
    brBtnFace.DeleteObject();
    brBtnFace.CreateSolidBrush(clrBtnFace);
    brBarFace.DeleteObject();
    brBarFace.CreateSolidBrush(clrBarFace);
    brLight.DeleteObject();
    brLight.CreateSolidBrush(clrBarLight);
}

void BCGGLOBAL_DATA::UpdateFonts()
{
    LOGFONT lf{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    fontRegular.DeleteObject();
    fontRegular.CreateFontIndirect(&lf);
    // The bold font differs from the regular one in weight alone, as the same LOGFONT is reused.
    lf.lfWeight = FW_BOLD;
    fontBold.DeleteObject();
    fontBold.CreateFontIndirect(&lf);
}

void CBCGDrawManager::FillGradient(CRect rect, COLORREF colorStart, COLORREF colorFinish, BOOL bHorz)
{
    // bHorz means horizontal lines, so the colour then changes from top to bottom and the height
    // gives the number of steps.
    int n = bHorz ? rect.Height() : rect.Width();
    if (n <= 0 || rect.IsRectEmpty())
        return;
    int r1 = GetRValue(colorStart), g1 = GetGValue(colorStart), b1 = GetBValue(colorStart);
    int r2 = GetRValue(colorFinish), g2 = GetGValue(colorFinish), b2 = GetBValue(colorFinish);
    for (int i = 0; i < n; i++) {
        // First and last line take the end colours exactly.
        int num = n > 1 ? i : 0, den = n > 1 ? n - 1 : 1;
        // Multiplying before dividing keeps the integer steps even: a channel going from 0 to 255
        // over five lines takes 0, 63, 127, 191 and 255. A single line gets the start colour.
        COLORREF c = RGB(r1 + (r2 - r1) * num / den, g1 + (g2 - g1) * num / den, b1 + (b2 - b1) * num / den);
        if (bHorz)
            m_dc.FillSolidRect(rect.left, rect.top + i, rect.Width(), 1, c);
        else
            m_dc.FillSolidRect(rect.left + i, rect.top, 1, rect.Height(), c);
    }
}

void CMenuImages::Draw(CDC* pDC, IMAGES_IDS id, const CRect& rectImage, COLORREF color)
{
    if (!pDC)
        return;
    // A colour of -1 stands for the current button text colour.
    if (color == (COLORREF)-1)
        color = globalData.clrBtnText;
    CPoint c = rectImage.CenterPoint();
    CPen pen(PS_SOLID, 1, color);
    CBrush brush(color);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    auto triangle = [&](int dx, int dy, int ox, int oy) {
        // A triangle of half-width 3 pointing in (dx, dy), shifted by (ox, oy).
        POINT p[3];
        if (dy != 0) {
            // The base lies one pixel behind the centre and the tip two ahead. Pointing down at
            // (10, 10), the corners are (7, 9), (13, 9) and (10, 12).
            p[0] = {c.x - 3 + ox, c.y - dy + oy};
            p[1] = {c.x + 3 + ox, c.y - dy + oy};
            p[2] = {c.x + ox, c.y + 2 * dy + oy};
        } else {
            p[0] = {c.x - dx + ox, c.y - 3 + oy};
            p[1] = {c.x - dx + ox, c.y + 3 + oy};
            p[2] = {c.x + 2 * dx + ox, c.y + oy};
        }
        pDC->Polygon(p, 3);
    };
    switch (id) {
    case IdArowDown: triangle(0, 1, 0, 0); break;
    case IdArowUp: triangle(0, -1, 0, 0); break;
    case IdArowLeft: triangle(-1, 0, 0, 0); break;
    case IdArowRight: triangle(1, 0, 0, 0); break;
    // The offsets differ between the two double arrows because the triangle is not symmetric about
    // the centre; both pairs end up covering rows -4 to -1 and 1 to 4.
    case IdArowDownDouble: triangle(0, 1, 0, -3); triangle(0, 1, 0, 2); break;
    case IdArowUpDouble: triangle(0, -1, 0, -2); triangle(0, -1, 0, 3); break;
    case IdCheck: {
        POINT p[] = {{c.x - 3, c.y - 1}, {c.x - 1, c.y + 1}, {c.x + 3, c.y - 3}};
        // Three passes, each a pixel lower, give the tick its thickness. LineTo leaves out its end
        // pixel, so the last stroke aims one step further along the diagonal.
        for (int k = 0; k < 3; k++) {
            pDC->MoveTo(p[0].x, p[0].y + k);
            pDC->LineTo(p[1].x, p[1].y + k);
            pDC->LineTo(p[2].x + 1, p[2].y + k - 1);
        }
        break;
    }
    }
    // The old objects go back into the DC before the local pen and brush are destroyed at the end
    // of the function.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}
