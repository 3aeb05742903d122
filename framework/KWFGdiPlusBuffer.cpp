// Double-buffered GDI+ painting of windows and owner-drawn items through a cached bitmap.
#include "KWFGdiPlus.h"

#include <cstring>

CGdiPlusDoubleBuffering::CGdiPlusDoubleBuffering()
{
    // The null hDC left here marks that no item has been drawn yet, so the first DrawItem counts
    // as a change.
    std::memset(&m_savedItem, 0, sizeof m_savedItem);
}

CGdiPlusDoubleBuffering::~CGdiPlusDoubleBuffering()
{
    // FreeCache refuses to work while this flag is set, so it is cleared to make sure the objects
    // are released.
    m_drawing = 0;
    FreeCache();
}

void CGdiPlusDoubleBuffering::OnDraw(Gdiplus::Graphics*, const Gdiplus::Rect&) {}

void CGdiPlusDoubleBuffering::OnDrawItem(Gdiplus::Graphics*, const Gdiplus::Rect&, UINT, UINT, UINT, ULONG_PTR) {}

void CGdiPlusDoubleBuffering::FreeCache()
{
    // A drawing virtual that asks for a fresh cache while it fills this one is ignored.
    if (m_drawing)
        return;
    // The Graphics draws on the bitmap, so it goes first. Each pointer is nulled because
    // PaintCached takes a non-null m_backBitmap to mean that the cache is built.
    delete m_backGraphics;
    m_backGraphics = nullptr;
    delete m_backBitmap;
    m_backBitmap = nullptr;
    delete m_cachedBitmap;
    m_cachedBitmap = nullptr;
}

template <class DrawFn>
void CGdiPlusDoubleBuffering::PaintCached(Gdiplus::Graphics& screen, INT width, INT height, DrawFn draw)
{
    auto build = [&] {
        m_backBitmap = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
        m_backGraphics = new Gdiplus::Graphics(m_backBitmap);
        m_drawing = 1;
        try {
            draw(m_backGraphics);
        } catch (...) {
            m_drawing = 0;
            throw;
        }
        m_drawing = 0;
        // The copy is converted here to the format of the screen's device, so later paints only
        // transfer it. It must come after the drawing, as later changes to the back bitmap would
        // not reach it.
        m_cachedBitmap = new Gdiplus::CachedBitmap(m_backBitmap, &screen);
    };
    if (!m_backBitmap)
        build();
    if (screen.DrawCachedBitmap(m_cachedBitmap, 0, 0) != Gdiplus::Ok) {
        // Tied to the display's format (a display mode change invalidates it): once more.
        FreeCache();
        build();
        screen.DrawCachedBitmap(m_cachedBitmap, 0, 0);  // a second failure stays in the last status
    }
}

bool CGdiPlusDoubleBuffering::OnWndMsg(HWND wnd, UINT message, LRESULT* result)
{
    // Set before the switch, so a swallowed WM_ERASEBKGND or a finished WM_PAINT answers 0.
    if (result)
        *result = 0;
    switch (message) {
    case WM_DESTROY:
    case WM_SIZE:
        FreeCache();
        return false;
    case WM_ERASEBKGND:
        // The drawing covers the whole window.
        return true;
    case WM_PAINT:
        break;
    default:
        return false;
    }

    // Runs at the first WM_PAINT only; a later change of the window's style is not noticed.
    if (m_classCheckPending) {
        m_classCheckPending = 0;
        const LONG_PTR style = GetWindowLongPtrA(wnd, GWL_STYLE);
        char name[64] = "";
        GetClassNameA(wnd, name, sizeof name);
        // The control type is a number in the low style bits, not a flag, so the whole masked
        // field is compared: four bits for a button, five for a static.
        if ((lstrcmpiA(name, "Button") == 0 && (style & 0x0F) == BS_OWNERDRAW) ||
            (lstrcmpiA(name, "Static") == 0 && (style & 0x1F) == SS_OWNERDRAW))
            m_ownerDrawnControl = 1;
        else if ((lstrcmpiA(name, "ListBox") == 0 || lstrcmpiA(name, "ComboBox") == 0) && (style & 0x30))
            m_useCache = 0;  // their items change independently
    }
    if (m_ownerDrawnControl)
        return false;

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    bool handled = true;
    {
        // This scope ends the Graphics before EndPaint gives back the DC it draws on.
        Gdiplus::Graphics screen(dc);
        Gdiplus::Rect client;
        GetClientRectGdip(&client, wnd);
        if (client.Width > 0 && client.Height > 0) {
            try {
                if (m_useCache) {
                    PaintCached(screen, client.Width, client.Height, [&](Gdiplus::Graphics* g) { OnDraw(g, client); });
                } else {
                    m_drawing = 1;
                    OnDraw(&screen, client);
                    m_drawing = 0;
                }
            } catch (...) {
                // Swallowing the exception lets EndPaint below still run; false then leaves the
                // message to the host's own handling.
                m_drawing = 0;
                handled = false;
            }
        }
    }
    EndPaint(wnd, &ps);
    return handled;
}

void CGdiPlusDoubleBuffering::DrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item)
        return;
    // With the same state, action and rectangle as last time, the cached picture is drawn again
    // without calling OnDrawItem.
    const bool changed = !m_savedItem.hDC || m_savedItem.itemState != item->itemState ||
                         m_savedItem.itemAction != item->itemAction || !EqualRect(&m_savedItem.rcItem, &item->rcItem);
    if (changed) {
        m_savedItem = *item;
        FreeCache();
    }
    Gdiplus::Graphics screen(item->hDC);
    Gdiplus::Rect rect;
    WinRectToRect(&item->rcItem, &rect);
    if (rect.Width <= 0 || rect.Height <= 0)
        return;
    const DRAWITEMSTRUCT& saved = m_savedItem;
    try {
        if (m_useCache) {
            PaintCached(screen, rect.Width, rect.Height, [&](Gdiplus::Graphics* g) {
                OnDrawItem(g, rect, saved.itemID, saved.itemAction, saved.itemState, saved.itemData);
            });
        } else {
            m_drawing = 1;
            OnDrawItem(&screen, rect, item->itemID, item->itemAction, item->itemState, item->itemData);
            m_drawing = 0;
        }
    } catch (...) {
        m_drawing = 0;
    }
}

static_assert(sizeof(void*) != 8 || sizeof(DRAWITEMSTRUCT) == 64, "the saved draw-item record has the natural 64-bit layout");
