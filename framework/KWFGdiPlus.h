// GDI+ support of the skinned controls: process-wide start-up, pictures from resources,
// double-buffered painting through a cached bitmap, and drawing helpers.
#pragma once

#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

// Starts GDI+ once for the process; the global instance g_InitGdiPlus is built by a static
// initialiser before any window exists and shuts GDI+ down at exit.
class InitGdiPlus {
public:
    InitGdiPlus() { Startup(); }
    virtual ~InitGdiPlus() { Shutdown(); }
    InitGdiPlus(const InitGdiPlus&) = delete;
    InitGdiPlus& operator=(const InitGdiPlus&) = delete;

    // GdiplusStartup with version 1; a second call does nothing.
    void Startup();
    // GdiplusShutdown when started; the token becomes zero.
    void Shutdown();
    bool IsStarted() const { return m_token != 0; }

private:
    ULONG_PTR m_token = 0;
};

extern InitGdiPlus g_InitGdiPlus;

namespace Gdiplus {

// A bitmap loaded from a module's resources: RT_BITMAP directly, any other type (normally
// "PNG") from the resource's bytes. A picture that cannot be loaded leaves an empty image
// (width and height 0) and the failing status as the last status.
class ResBitmap : public Bitmap {
public:
    ResBitmap(HMODULE module = nullptr, UINT id = 0, LPCSTR type = "PNG");
    ~ResBitmap() override;
    ResBitmap(const ResBitmap&) = delete;
    ResBitmap& operator=(const ResBitmap&) = delete;

    // Null module: MFC's current resource handle. Replaces an image loaded before.
    bool LoadFromResource(UINT id, LPCSTR type = "PNG", HMODULE module = nullptr);

private:
    void ReplaceImage(GpImage* image, Status status);

    IStream* m_stream = nullptr;  // the copied resource bytes; live as long as the image
                                  // (none when the picture was decoded here)
};

}  // namespace Gdiplus

// Paints a window or owner-drawn items from a GDI+ cached bitmap. The host window class
// derives from it, calls OnWndMsg first for every message (returning at once when it
// answers true), forwards DrawItem, overrides OnDraw or OnDrawItem, and calls FreeCache
// whenever its look changes, before invalidating.
class CGdiPlusDoubleBuffering {
public:
    CGdiPlusDoubleBuffering();
    virtual ~CGdiPlusDoubleBuffering();
    CGdiPlusDoubleBuffering(const CGdiPlusDoubleBuffering&) = delete;
    CGdiPlusDoubleBuffering& operator=(const CGdiPlusDoubleBuffering&) = delete;

    // Draws the whole window content; the base draws nothing.
    virtual void OnDraw(Gdiplus::Graphics* graphics, const Gdiplus::Rect& client);
    // Draws an owner-drawn item; the base draws nothing.
    virtual void OnDrawItem(Gdiplus::Graphics* graphics, const Gdiplus::Rect& item, UINT itemId, UINT itemAction,
                            UINT itemState, ULONG_PTR itemData);

    // WM_DESTROY and WM_SIZE free the cache (not handled), WM_ERASEBKGND is swallowed,
    // WM_PAINT paints (unless the window is an owner-drawn button or static).
    bool OnWndMsg(HWND wnd, UINT message, LRESULT* result);
    void DrawItem(const DRAWITEMSTRUCT* item);
    // Frees the back buffer and the cached bitmap; ignored while a drawing virtual runs.
    void FreeCache();

protected:
    Gdiplus::CachedBitmap* m_cachedBitmap = nullptr;
    Gdiplus::Graphics* m_backGraphics = nullptr;
    Gdiplus::Bitmap* m_backBitmap = nullptr;
    BYTE m_useCache = 1;
    BYTE m_ownerDrawnControl = 0;
    BYTE m_classCheckPending = 1;
    BYTE m_drawing = 0;
    DRAWITEMSTRUCT m_savedItem;  // natural 64-bit layout (64 bytes)

private:
    // Builds the cache when needed (drawing through `draw`) and draws it at (0, 0); a
    // cached bitmap that cannot be drawn is rebuilt once.
    template <class DrawFn> void PaintCached(Gdiplus::Graphics& screen, INT width, INT height, DrawFn draw);
};

// ---- utility functions (GDI+ objects they return belong to the caller) ------------------

// The client rectangle as {0, 0, width, height}.
bool GetClientRectGdip(Gdiplus::Rect* out, HWND wnd);
void RectToWinRect(const Gdiplus::Rect& rect, RECT* out);
void WinRectToRect(const RECT* rect, Gdiplus::Rect* out);
// Converts the edges separately: rounded to nearest (halves away from zero), or moved one
// unit away from zero and truncated.
void RectFToRect(const Gdiplus::RectF& rect, Gdiplus::Rect* out, bool round);
void NormalizeRect(RECT* rect);
// Places a rectangle with the aspect of `object` inside `frame` less `inset` on every
// side; alignment 0 top/left, 1 centre, 2 bottom/right. Zero-sized input: unchanged.
void FitRectKeepAspectRect(const RECT& frame, RECT* object, int alignment, int inset);
void FitRectKeepAspect(const Gdiplus::Rect& frame, Gdiplus::Rect* object, int alignment, int inset);
// Transforms the top-left and bottom-right corners; unchanged on failure.
void TransformRect(Gdiplus::RectF* rect, const Gdiplus::Matrix* matrix);
void TransformRect(Gdiplus::Rect* rect, const Gdiplus::Matrix* matrix);

// Makes *region the area of the bitmap whose pixels differ from the key colour (matchKey false)
// or equal it (matchKey true). When no run of such pixels exists at all, the region is the
// whole bitmap rectangle. Returns the first failing GDI+ status, else Ok.
Gdiplus::Status CreateRegionFromColor(Gdiplus::Region* region, Gdiplus::Bitmap* bitmap, Gdiplus::Color key,
                                      bool matchKey);
// A new bitmap: every pixel turned into its luminance, pixels in keyLow..keyHigh transparent.
Gdiplus::Bitmap* CreateGrayedBitmap(Gdiplus::Bitmap* source, Gdiplus::Color keyLow, Gdiplus::Color keyHigh);

// The exact ink bounds of `text` drawn at *origin; moves *origin so that drawing the text
// there with the same format puts its ink inside the result (also stored in *out).
Gdiplus::RectF MeasureStringExact(Gdiplus::PointF* origin, Gdiplus::RectF* out, Gdiplus::Graphics* graphics,
                                  LPCSTR text, const Gdiplus::Font* font,
                                  const Gdiplus::StringFormat* format = nullptr);
// Flags of DrawTextBox.
enum : UINT { TEXTBOX_FRAME = 1, TEXTBOX_FILL = 2, TEXTBOX_TEXT = 4 };
// A padded box around the text's ink at `origin`: filled, framed and the text drawn as
// the flags ask. Returns the box (also stored in *out).
Gdiplus::RectF DrawTextBox(Gdiplus::RectF* out, Gdiplus::Graphics* graphics, LPCSTR text, const Gdiplus::Font* font,
                           Gdiplus::Point origin, const Gdiplus::StringFormat* format, Gdiplus::Color textColor,
                           Gdiplus::Color fillColor, Gdiplus::Color frameColor, int padLeft, int padRight,
                           int padTop, int padBottom, UINT flags);

// A GDI+ font for a GDI font: the font's own description, else the stock GUI or system
// font's, else the generic sans-serif family at that height; null when none works.
Gdiplus::Font* CreateFontFromHFont(HFONT font);
class CFont;
Gdiplus::Font* CreateFontFromCFont(CFont* font);
// The first of regular, bold, italic that the family offers, `height` pixels high; null
// for a null family or when none can be made.
Gdiplus::Font* CreateFontFromFamily(const Gdiplus::FontFamily* family, Gdiplus::REAL height);
