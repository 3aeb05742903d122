// Fonts from the application's font record, text measuring and bitmap regions.
#include "KWFFontTool.h"
#include "KWFGdiPlus.h"
#include "KWFTrace.h"

#include <algorithm>

namespace {
// MulDiv rounds to the nearest pixel: 10 points at 96 dpi give 960 / 72 = 13. Zero points stay 0,
// so the callers' "keep the record's height" still works through the point variants.
int pointsToPixels(int points)
{
    HDC screen = ::GetDC(nullptr);
    int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return MulDiv(points, dpi, 72);
}

LOGFONTA fontFor(int angle, int heightPixels, const KWFFontRecord& record, int weight)
{
    LOGFONTA lf = record.lf;
    lf.lfEscapement = angle;
    lf.lfOrientation = angle;
    // A negative lfHeight asks for the character height; a positive one would mean the cell
    // height, which includes internal leading.
    if (heightPixels)
        lf.lfHeight = -heightPixels;
    if (weight)
        lf.lfWeight = weight;
    return lf;
}

// Takes the out pointer as void so that the GDI and GDI+ creators can share it. Both call it
// before they touch *font, so a refused call leaves the caller's pointer unchanged, while a later
// failure leaves it null.
HRESULT checkArguments(const KWFFontRecord& record, const void* out)
{
    if (!out)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_POINTER);
    if (!record.filled)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
    return S_OK;
}
}  // namespace

HRESULT CKWFFontTool::GetDefaultGuiFont(KWFFontRecord& record)
{
    if (record.filled)
        return S_FALSE;
    HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
    if (!stock)
        stock = ::GetStockObject(SYSTEM_FONT);
    // GetObject returns the number of bytes it stored; anything but a whole LOGFONTA leaves the
    // record unfilled, so a later call tries again.
    if (!stock || ::GetObjectA(stock, sizeof record.lf, &record.lf) != int(sizeof record.lf))
        return E_FAIL;
    record.filled = true;
    return S_OK;
}

HRESULT CKWFFontTool::CreateFont(int angle, int heightPixels, const KWFFontRecord& record, CFont** font, int weight)
{
    HRESULT hr = checkArguments(record, font);
    if (FAILED(hr))
        return hr;
    *font = nullptr;
    CFont* created = new CFont;
    LOGFONTA lf = fontFor(angle, heightPixels, record, weight);
    // When the font cannot be made with the requested weight, a second attempt uses the record's
    // own weight before giving up.
    if (!created->CreateFontIndirect(&lf)) {
        lf.lfWeight = record.lf.lfWeight;
        if (!created->CreateFontIndirect(&lf)) {
            delete created;
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
        }
    }
    *font = created;
    return S_OK;
}

HRESULT CKWFFontTool::CreateFontPoints(int angle, int heightPoints, const KWFFontRecord& record, CFont** font,
                                       int weight)
{
    return CreateFont(angle, pointsToPixels(heightPoints), record, font, weight);
}

HRESULT CKWFFontTool::CreateGdipFont(int angle, int heightPixels, const KWFFontRecord& record, Gdiplus::Font** font,
                                     int weight)
{
    HRESULT hr = checkArguments(record, font);
    if (FAILED(hr))
        return hr;
    *font = nullptr;
    HDC screen = ::GetDC(nullptr);
    LOGFONTA lf = fontFor(angle, heightPixels, record, weight);
    auto* created = new Gdiplus::Font(screen, &lf);
    // A GDI+ constructor reports failure through the object's status, so a failed font must still
    // be deleted. The retry is only worth making when a weight replaced the record's.
    if (created->GetLastStatus() != Gdiplus::Ok && weight) {
        delete created;
        lf.lfWeight = record.lf.lfWeight;
        created = new Gdiplus::Font(screen, &lf);
    }
    ::ReleaseDC(nullptr, screen);
    if (created->GetLastStatus() != Gdiplus::Ok) {
        delete created;
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, E_FAIL);
    }
    *font = created;
    return S_OK;
}

HRESULT CKWFFontTool::CreateGdipFontPoints(int angle, int heightPoints, const KWFFontRecord& record,
                                           Gdiplus::Font** font, int weight)
{
    return CreateGdipFont(angle, pointsToPixels(heightPoints), record, font, weight);
}

int GetMaxTextWidth(CWnd* window, const CStringArray& strings)
{
    HWND wnd = window ? window->GetSafeHwnd() : nullptr;
    HDC dc = ::GetDC(wnd);
    if (!dc)
        return 0;
    HGDIOBJ old = nullptr;
    // WM_GETFONT gives null for a window that uses the system font; the context then keeps the
    // font it came with.
    if (wnd)
        if (HFONT font = reinterpret_cast<HFONT>(::SendMessageA(wnd, WM_GETFONT, 0, 0)))
            old = ::SelectObject(dc, font);
    int widest = 0;
    for (INT_PTR i = 0; i < strings.GetSize(); ++i) {
        SIZE size{};
        const CString& s = strings[i];
        if (::GetTextExtentPoint32A(dc, s, s.GetLength(), &size))
            widest = std::max(widest, int(size.cx));
    }
    // The font belongs to the window: it is deselected before the context is released, and not
    // deleted here.
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(wnd, dc);
    return widest;
}

// GDI+ must be started before this is called.
bool CreateRegionFromBitmap(CBitmap* bitmap, CRgn* region, COLORREF colour, int /*tolerance*/)
{
    HBITMAP handle = bitmap ? static_cast<HBITMAP>(bitmap->GetSafeHandle()) : nullptr;
    if (!handle || !region)
        return false;
    Gdiplus::Bitmap picture(handle, nullptr);
    if (picture.GetLastStatus() != Gdiplus::Ok)
        return false;
    Gdiplus::Region shape;
    // The key is compared as a whole ARGB value, so it needs full alpha: RGB(255, 0, 255) becomes
    // 0xFFFF00FF.
    const Gdiplus::Color key(255, GetRValue(colour), GetGValue(colour), GetBValue(colour));
    if (CreateRegionFromColor(&shape, &picture, key, false) != Gdiplus::Ok)
        return false;
    Gdiplus::Graphics desktop(::GetDesktopWindow());
    HRGN converted = shape.GetHRGN(&desktop);  // a new region owned by us
    if (!converted)
        return false;
    // Attach hands the handle to the caller's CRgn, which must not hold a region already.
    region->Attach(converted);
    return true;
}
