#include "LabelPrint.h"

#include <cstring>
#include <cstdlib>

SheetGeometry SheetGeometryOf(CDC* pDC)
{
    SheetGeometry g;
    HDC attrib = pDC->m_hAttribDC ? pDC->m_hAttribDC : pDC->m_hDC;
    // Device pixels to 0.1 mm, as the printer's MM_LOMETRIC mapping does.
    int saved = ::SaveDC(attrib);
    ::SetMapMode(attrib, MM_LOMETRIC);
    POINT size{::GetDeviceCaps(attrib, HORZRES), ::GetDeviceCaps(attrib, VERTRES)};
    POINT zero{0, 0};
    ::DPtoLP(attrib, &zero, 1);
    ::DPtoLP(attrib, &size, 1);
    ::RestoreDC(attrib, saved);
    g.width = std::abs(size.x - zero.x);
    g.height = std::abs(size.y - zero.y);
    g.rows = std::abs(g.height / SheetGeometry::kBands);
    // One image row is two model units: a band spans exactly its rows (no drift, no seams).
    g.bandUnits = 2 * g.rows;
    return g;
}

SheetResult PrintLabelSheet(CDC* pDC, CLabelTemplate tmpl, ILabelSheetSource& source, bool rowByRow)
{
    tmpl.StartElements();
    source.SetActivePrinting(1);
    const SheetGeometry g = SheetGeometryOf(pDC);

    // The parts draw into a memory DC of the printer's kind, in a preview too (whose output
    // is a screen bitmap, the printer its attribute DC): texts take their size from the
    // DC's pixels per inch, so the preview shows them as they are printed.
    CDC mem;
    HDC kind = pDC->m_hAttribDC ? pDC->m_hAttribDC : pDC->m_hDC;
    if (g.width <= 0 || g.rows <= 0 || !mem.Attach(::CreateCompatibleDC(kind))) {
        source.EndPrinting();
        return SheetResult::kNoDC;
    }
    mem.SetMapMode(MM_ANISOTROPIC);
    mem.SetWindowExt(2 * g.width, 2 * g.height);
    mem.SetViewportExt(g.width, g.height);

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = g.width;
    bmi.bmiHeader.biHeight = g.rows;  // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP band = ::CreateDIBSection(pDC->m_hDC, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!band || !bits) {
        if (band)
            ::DeleteObject(band);
        source.EndPrinting();
        return SheetResult::kNoBand;
    }
    const size_t stride = (size_t(g.width) * 3 + 3) & ~size_t(3);
    HGDIOBJ oldBitmap = ::SelectObject(mem.m_hDC, band);

    HPALETTE halftone = ::CreateHalftonePalette(pDC->m_hDC);
    for (int i = 0; i < SheetGeometry::kBands; ++i) {
        const int bandTop = i * g.bandUnits;
        ::GdiFlush();
        memset(bits, 0xFF, stride * size_t(g.rows));
        mem.SetWindowOrg(0, bandTop);
        CLabelTemplate walk = tmpl;
        source.BeginElements();
        for (walk.StartElements(); !walk.AtEnd(); walk.NextElement()) {
            source.ActivateElement(walk.ElementType());
            int x = 0, y = 0;
            walk.ElementPosition(x, y);
            // The part's corner (100, 100) lands at (x, y) 0.1 mm on the sheet.
            mem.SetWindowOrg(100 - 2 * x, bandTop - 2 * y + 100);
            source.SetActivePrinting(1);
            int saved = mem.SaveDC();
            source.DrawActive(&mem);
            mem.RestoreDC(saved);
            mem.SetWindowOrg(0, bandTop);
        }
        ::GdiFlush();

        HPALETTE oldPal = halftone ? ::SelectPalette(pDC->m_hDC, halftone, FALSE) : nullptr;
        ::RealizePalette(pDC->m_hDC);
        pDC->SetStretchBltMode(HALFTONE);
        ::SetBrushOrgEx(pDC->m_hDC, 0, 0, nullptr);
        pDC->SetMapMode(MM_LOMETRIC);
        if (rowByRow) {
            for (int r = 0; r < g.rows; ++r)
                ::StretchDIBits(pDC->m_hDC, 0, -(g.rows * i) - r, g.width, -1, 0, g.rows - 1 - r, g.width, 1, bits, &bmi,
                                DIB_RGB_COLORS, SRCCOPY);
        } else {
            ::StretchDIBits(pDC->m_hDC, 0, -(g.rows * i), g.width, -g.rows, 0, 0, g.width, g.rows, bits, &bmi,
                            DIB_RGB_COLORS, SRCCOPY);
        }
        if (oldPal)
            ::SelectPalette(pDC->m_hDC, oldPal, FALSE);
    }
    source.EndPrinting();
    ::SelectObject(mem.m_hDC, oldBitmap);
    ::DeleteObject(band);
    if (halftone)
        ::DeleteObject(halftone);
    return SheetResult::kPrinted;
}
