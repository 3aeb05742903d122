// Fonts from the application's font record (GDI and GDI+), text measuring and window regions
// from key-coloured bitmaps.
#pragma once

#include <afxcoll.h>
#include <afxwin.h>

namespace Gdiplus {
class Font;
}

// The application's default GUI font, filled once.
struct KWFFontRecord {
    LOGFONTA lf;
    bool filled;
};

class CKWFFontTool {
public:
    // Fills the record from DEFAULT_GUI_FONT (else SYSTEM_FONT); S_FALSE when already filled.
    static HRESULT GetDefaultGuiFont(KWFFontRecord& record);
    // A new font from the record with escapement and orientation = angle; height in pixels
    // (0 keeps the record's) and weight (0 keeps the record's). The caller deletes *font.
    static HRESULT CreateFont(int angle, int heightPixels, const KWFFontRecord& record, CFont** font, int weight = 0);
    static HRESULT CreateFontPoints(int angle, int heightPoints, const KWFFontRecord& record, CFont** font,
                                    int weight = 0);
    // The same as GDI+ fonts (GDI+ must be started). The caller deletes *font.
    static HRESULT CreateGdipFont(int angle, int heightPixels, const KWFFontRecord& record, Gdiplus::Font** font,
                                  int weight = 0);
    static HRESULT CreateGdipFontPoints(int angle, int heightPoints, const KWFFontRecord& record,
                                        Gdiplus::Font** font, int weight = 0);
};

// Width of the widest string measured on the window's device context with the window's
// font (null window: the desktop).
int GetMaxTextWidth(CWnd* window, const CStringArray& strings);

// Sets *region to the area of the bitmap without the pixels of the key colour (an all-key bitmap
// gives the whole rectangle). The tolerance is not used: the key matches exactly. False for a
// missing bitmap or region, or when the region cannot be built.
bool CreateRegionFromBitmap(CBitmap* bitmap, CRgn* region, COLORREF colour, int tolerance = 0);
