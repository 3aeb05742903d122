/*
 * Composes a window's background from a global set and the window's own set into one bitmap, then
 * paints from that bitmap until the size or a set changes. Paint compares the size and both
 * generations with the values it composed from and calls Compose when no valid bitmap is left.
 * Compose draws the fill, the global pictures, the own pictures, the rectangles and the size grip,
 * in that order. The methods that alter a set end in Changed(), which raises the generation and
 * lets an own set drop its manager's cache at once. Attach needs an existing window, since it
 * reads the styles and hooks the handle.
 */
#include "KWFDlgBackground.h"

#include "KWFBmpCaptionMgr.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cmath>

#include "KWFGdiPlus.h"
#include "KWFTrace.h"
#include "KWFUxTheme.h"
#include "KWFVisualManager.h"

namespace {

// COLORREF holds red in the lowest byte, ARGB holds blue there, so the two swap places and alpha
// becomes 255: 0x000080FF turns into 0xFFFF8000.
DWORD ToArgb(COLORREF c) { return 0xFF000000u | (DWORD)GetRValue(c) << 16 | (DWORD)GetGValue(c) << 8 | GetBValue(c); }
COLORREF FromArgb(DWORD a) { return RGB((a >> 16) & 255, (a >> 8) & 255, a & 255); }

// Integer division rounded half up (both operands non-negative).
int RoundDiv(long long num, long long den) { return den ? (int)((2 * num + den) / (2 * den)) : 0; }

// These are the rules in PlaceImage that keep a picture at the top edge without tying its height
// to the window's height, so the picture can form a header band.
bool IsBandMode(int mode) { return mode == 0 || mode == 1 || mode == 6 || mode == 12 || mode == 17; }

}  // namespace

// ---- DialogBackgroundSet ------------------------------------------------------------------------
DialogBackgroundSet::DialogBackgroundSet() : m_clr1(ToArgb(::GetSysColor(COLOR_BTNFACE))), m_clr2(0xFFFFFFFF) {}

DialogBackgroundSet::~DialogBackgroundSet() = default;

void DialogBackgroundSet::Changed()
{
    // Managers that share a set notice the change by comparing this number at their next paint. It
    // starts at 1 while the managers' copies start at 0, so the first comparison always differs.
    m_nGeneration++;
    if (m_pCacheOwner)
        m_pCacheOwner->OnSetChanged(this);
}

void DialogBackgroundSet::SetColor(COLORREF clr)
{
    // An active set supplies the fill in Compose; without this flag the global set's fill is used.
    m_bActive = TRUE;
    m_nFillMode = FILL_SOLID;
    m_nGradientMode = -1;
    m_clr1 = ToArgb(clr);
    m_clr2 = 0xFFFFFFFF;
    Changed();
}

void DialogBackgroundSet::SetGradient(COLORREF clr1, COLORREF clr2, int nGradientMode)
{
    m_bActive = TRUE;
    m_nFillMode = FILL_GRADIENT;
    // The value is used as a GDI+ LinearGradientMode. Modes 0 (horizontal) and 1 (vertical) can
    // take the fast path in FillGradientFast.
    m_nGradientMode = nGradientMode;
    m_clr1 = ToArgb(clr1);
    m_clr2 = ToArgb(clr2);
    Changed();
}

void DialogBackgroundSet::AddImage(int nResId, LPCSTR pszType, int nMode, int x, int y, bool bBand, DWORD clrKey)
{
    // Only the description is stored here. The picture itself is loaded by LoadPictures once it
    // sees the new generation. pszType is kept as a pointer, so it must stay valid as long as the
    // entry does.
    DialogBackgroundImage img;
    img.nResId = nResId;
    img.pszType = pszType;
    img.nMode = nMode;
    img.nOffsetX = x;
    img.nOffsetY = y;
    img.bBand = bBand ? TRUE : FALSE;
    img.clrKey = clrKey;
    img.pSet = this;
    m_images.push_back(img);
    Changed();
}

void DialogBackgroundSet::AddBitmapImage(int nResId, int nMode, int x, int y, bool bBand, DWORD clrKey)
{
    // RT_BITMAP is a resource number packed into a pointer, so the type must not be read as text.
    AddImage(nResId, RT_BITMAP, nMode, x, y, bBand, clrKey);
}

void DialogBackgroundSet::AddPngImage(int nResId, int nMode, int x, int y, bool bBand, DWORD clrKey)
{
    AddImage(nResId, "PNG", nMode, x, y, bBand, clrKey);
}

void DialogBackgroundSet::AddRect(int left, int top, int width, int height, DWORD clrArgb)
{
    // Compose draws rectangles from a window's own set only; those in the global set have no
    // effect.
    m_rects.push_back(DialogBackgroundRect{left, top, width, height, clrArgb});
    Changed();
}

void DialogBackgroundSet::ClearImages()
{
    // Rectangles added with AddRect stay.
    m_images.clear();
    Changed();
}

COLORREF DialogBackgroundSet::GetFillColor() const
{
    // -1 cannot be mistaken for a colour, because values made by RGB() have a zero top byte.
    return (m_nFillMode == FILL_SOLID || m_nFillMode == FILL_GRADIENT) ? FromArgb(m_clr1) : (COLORREF)-1;
}

// ---- CKwfDlgBackgroundMgr -------------------------------------------------------------------------
CKwfDlgBackgroundMgr::CKwfDlgBackgroundMgr(CWnd* pOwner, BYTE bSizeGrip) : m_pOwner(pOwner), m_bSizeGrip(bSizeGrip)
{
    // Lets a change to the own set drop the composed bitmap immediately instead of at the next
    // paint.
    m_ownSet.m_pCacheOwner = this;
}

CKwfDlgBackgroundMgr::~CKwfDlgBackgroundMgr()
{
    HookWindow(nullptr);
    // The composed bitmap works on the memory that ReleasePixels gives back, so it has to be
    // deleted first.
    FreeCache();
    ReleasePixels();
    FreePictures(m_globalPictures);
    FreePictures(m_ownPictures);
    // The global set (shared by every window) never points at one manager: managers follow
    // its generation instead, so nothing outlives this one pointing at it.
    m_ownSet.m_pCacheOwner = nullptr;
}

DialogBackgroundSet& CKwfDlgBackgroundMgr::GlobalSet()
{
    // Looked up on every call, so the result follows the visual manager that is current at that
    // moment.
    if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance())
        return vm->m_dialogBackground;
    static DialogBackgroundSet plain;  // button face, no pictures
    return plain;
}

void CKwfDlgBackgroundMgr::Attach()
{
    HWND h = m_pOwner ? m_pOwner->m_hWnd : nullptr;
    if (!h)
        return;
    LONG_PTR ex = ::GetWindowLongPtr(h, GWL_EXSTYLE);
    m_bRtl = (ex & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING)) ? TRUE : FALSE;
    LONG_PTR style = ::GetWindowLongPtr(h, GWL_STYLE);
    // The lookup by name gives null when the class is not registered in the program, hence the
    // null tests below. Form views and property sheets count as sizable even without a thick
    // frame.
    CRuntimeClass* pFormView = CRuntimeClass::FromName("CFormView");
    CRuntimeClass* pSheet = CRuntimeClass::FromName("CPropertySheet");
    bool sizable = (style & WS_THICKFRAME) || (pFormView && m_pOwner->IsKindOf(pFormView)) ||
                   (pSheet && m_pOwner->IsKindOf(pSheet));
    // A caption manager with a shaped frame has no grip; none is attached yet at this point.
    m_bSizable = sizable ? TRUE : FALSE;
    HookWindow(h);
}

LRESULT CKwfDlgBackgroundMgr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Drops the bitmap but not its pixel buffer, which Paint reuses if the size turns out to be
    // the same.
    if (message == WM_SIZE)
        FreeCache();
    if (m_pCaptionMgr) {
        // The bitmap caption sees the window's messages first.
        LRESULT result = 0;
        // When the caption manager handles a message, its result is final and the base class does
        // not see the message.
        if (m_pCaptionMgr->OnWndMsg(message, wParam, lParam, &result))
            return result;
    }
    return CKWFSubclassWnd::WindowProc(message, wParam, lParam);
}

void CKwfDlgBackgroundMgr::FreeCache()
{
    delete m_pCached;
    m_pCached = nullptr;
    // The graphics object draws on m_pComposed, so it goes before the bitmap. m_pBits stays
    // allocated for the next composition.
    delete m_pComposedGraphics;
    m_pComposedGraphics = nullptr;
    delete m_pComposed;
    m_pComposed = nullptr;
    m_bOpaque = FALSE;
}

void CKwfDlgBackgroundMgr::ReleasePixels()
{
    // Call this only after FreeCache, since m_pComposed uses this memory directly.
    if (m_pBits)
        ::VirtualFree(m_pBits, 0, MEM_RELEASE);
    m_pBits = nullptr;
    m_nBitsWidth = m_nBitsHeight = 0;
}

void CKwfDlgBackgroundMgr::Invalidate()
{
    FreeCache();
    if (m_pOwner && m_pOwner->m_hWnd)
        ::InvalidateRect(m_pOwner->m_hWnd, nullptr, TRUE);
}

void CKwfDlgBackgroundMgr::OnSetChanged(DialogBackgroundSet*)
{
    // Pictures follow the set's generation; the cache is rebuilt at the next paint.
    FreeCache();
}

void CKwfDlgBackgroundMgr::FreePictures(std::vector<Gdiplus::Bitmap*>& list)
{
    for (Gdiplus::Bitmap* p : list)
        delete p;
    list.clear();
}

void CKwfDlgBackgroundMgr::LoadPictures()
{
    auto load = [](DialogBackgroundSet& set, std::vector<Gdiplus::Bitmap*>& list, unsigned& gen) {
        // The size test also catches entries added to or removed from m_images without a call to
        // Changed().
        if (gen == set.GetGeneration() && list.size() == set.m_images.size())
            return;
        for (Gdiplus::Bitmap* p : list)
            delete p;
        list.clear();
        for (const DialogBackgroundImage& img : set.m_images) {
            auto* bmp = new Gdiplus::ResBitmap;
            if (!bmp->LoadFromResource((UINT)img.nResId, img.pszType) || bmp->GetWidth() == 0 ||
                bmp->GetHeight() == 0) {
                // A missing picture is left out; the rest of the background is still drawn.
                TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__,
                             HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
                delete bmp;
                bmp = nullptr;
            }
            // A null entry is stored too, because Compose and SetBandHeight match pictures to
            // m_images by index.
            list.push_back(bmp);
        }
        // Set even when a picture failed to load, so a missing one is not tried again at each
        // paint but only after the set changes.
        gen = set.GetGeneration();
    };
    load(GlobalSet(), m_globalPictures, m_nGlobalPicturesGen);
    load(m_ownSet, m_ownPictures, m_nOwnPicturesGen);
}

bool CKwfDlgBackgroundMgr::PlaceImage(int mode, int iw, int ih, int L, int T, int W, int H, int* px, int* py,
                                      int* pw, int* ph)
{
    // The default is the top left corner at the picture's own size, and each rule changes only
    // what differs. A 100 x 40 picture in a 300 x 200 area at the origin lands at (100, 80) under
    // rule 8. A picture larger than the area gets a negative shift when centred and overhangs
    // evenly on both sides.
    int x = L, y = T, w = iw, h = ih;
    switch (mode) {
    case 0: break;
    case 1: x = L + W - iw; break;
    case 2: y = T + H - ih; break;
    case 3: x = L + W - iw; y = T + H - ih; break;
    case 4: y = T + (H - ih) / 2; break;
    case 5: x = L + W - iw; y = T + (H - ih) / 2; break;
    case 6: x = L + (W - iw) / 2; break;
    case 7: x = L + (W - iw) / 2; y = T + H - ih; break;
    case 8: x = L + (W - iw) / 2; y = T + (H - ih) / 2; break;
    case 9:
    case 14: w = W; h = H; break;
    case 10: h = H; break;
    case 11: x = L + W - iw; h = H; break;
    case 12: w = W; break;
    case 13: y = T + H - ih; w = W; break;
    // The proportional rules take one side from the area and compute the other. For the same 100 x
    // 40 picture, height 200 gives a width of 500 here, and width 300 gives a height of 120 under
    // rule 17. The zero tests avoid a division by zero.
    case 15: h = H; w = ih ? RoundDiv((long long)H * iw, ih) : 0; break;
    case 16: h = H; w = ih ? RoundDiv((long long)H * iw, ih) : 0; x = L + W - w; break;
    case 17: w = W; h = iw ? RoundDiv((long long)W * ih, iw) : 0; break;
    case 18: w = W; h = iw ? RoundDiv((long long)W * ih, iw) : 0; y = T + H - h; break;
    case 19: {
        Gdiplus::Rect frame(L, T, W, H), obj(0, 0, iw, ih);
        FitRectKeepAspect(frame, &obj, 1, 0);
        x = obj.X; y = obj.Y; w = obj.Width; h = obj.Height;
        break;
    }
    // The outputs are not written in this case, so the result has to be checked before they are
    // read.
    default: return false;
    }
    *px = x; *py = y; *pw = w; *ph = h;
    return true;
}

void CKwfDlgBackgroundMgr::DrawImage(Gdiplus::Graphics* g, Gdiplus::Bitmap* bmp, const DialogBackgroundImage& img,
                                     const RECT& rc)
{
    // LoadPictures leaves null where a picture could not be loaded.
    if (!bmp)
        return;
    int iw = (int)bmp->GetWidth(), ih = (int)bmp->GetHeight();
    int x, y, w, h;
    if (!PlaceImage(img.nMode, iw, ih, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, &x, &y, &w, &h))
        return;
    x += img.nOffsetX;
    y += img.nOffsetY;
    Gdiplus::ImageAttributes attr;
    Gdiplus::InterpolationMode oldMode = g->GetInterpolationMode();
    // Both ends of the key range are the same colour, so only pixels with exactly this value
    // become transparent.
    if (img.clrKey != KWF_NO_COLOR_KEY) {
        attr.SetColorKey(Gdiplus::Color(img.clrKey), Gdiplus::Color(img.clrKey));
        // A scaled picture keeps its key pixels exact: no blend of key and picture colours.
        if (w != iw || h != ih)
            g->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    }
    // Rules 9 and up can stretch the picture. Tiling makes the filter sample the picture itself at
    // its borders, where it would otherwise blend with transparent pixels and leave soft edges.
    if (img.nMode >= 9)
        attr.SetWrapMode(Gdiplus::WrapModeTile);
    // Giving both rectangles in pixels keeps the resolution stored in the picture from changing
    // its drawn size.
    g->DrawImage(bmp, Gdiplus::Rect(x, y, w, h), 0, 0, iw, ih, Gdiplus::UnitPixel, &attr);
    g->SetInterpolationMode(oldMode);
}

void CKwfDlgBackgroundMgr::DrawGrip(Gdiplus::Graphics* g, const RECT& rc)
{
    DialogBackgroundSet& global = GlobalSet();
    const DialogBackgroundSet& colours = m_ownSet.m_bOwnGripColors ? m_ownSet : global;
    Gdiplus::SolidBrush a{Gdiplus::Color(colours.m_clrGripA)}, b{Gdiplus::Color(colours.m_clrGripB)};
    // Horizontal step between dots; the negative value mirrors the pattern for right-to-left
    // windows.
    int s = m_bRtl ? -4 : 4;
    auto dots = [&](Gdiplus::Brush& brush, int x, int y) {
        // Six dots in columns of three, two and one form a triangle whose right angle lies in the
        // corner. The x values count steps of s, the y values are pixels.
        const int pattern[6][2] = {{0, 0}, {0, -4}, {0, -8}, {-1, 0}, {-1, -4}, {-2, 0}};
        for (const auto& p : pattern)
            g->FillRectangle(&brush, x + p[0] * s, y + p[1], 2, 2);
    };
    // The second colour goes one pixel up and to the left and covers one pixel of each 2 x 2 dot
    // of the first, which leaves the first colour as an edge at the lower right.
    if (m_bRtl) {
        dots(a, rc.left + 2, rc.bottom - 3);
        dots(b, rc.left + 1, rc.bottom - 4);
    } else {
        dots(a, rc.right - 3, rc.bottom - 3);
        dots(b, rc.right - 4, rc.bottom - 4);
    }
}

void CKwfDlgBackgroundMgr::Compose(Gdiplus::Graphics* g, const RECT& rc)
{
    m_nComposed++;
    // A parent fill ends the composition: pictures, rectangles and grip are not drawn. It is
    // tested on the own set whether or not that set is active.
    if (m_ownSet.m_nFillMode == DialogBackgroundSet::FILL_PARENT) {
        HDC hdc = g->GetHDC();
        if (hdc) {
            HWND h = m_pOwner ? m_pOwner->m_hWnd : nullptr;
            RECT clip = rc;
            DrawParentBackground(h, hdc, &clip);
            // The graphics object cannot be used while its device context is handed out.
            g->ReleaseHDC(hdc);
        }
        return;
    }
    LoadPictures();
    DialogBackgroundSet& global = GlobalSet();
    // Only the fill is an either-or choice; the pictures of both sets are drawn even when the own
    // set is inactive.
    const DialogBackgroundSet& fill = m_ownSet.m_bActive ? m_ownSet : global;
    Gdiplus::Rect r(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    // A callback returning false skips the standard fill only, and the steps after it still run.
    if (!m_pfnFill || m_pfnFill(m_pCallbackUser, g, rc)) {
        if (fill.m_nFillMode == DialogBackgroundSet::FILL_GRADIENT) {
            // The fast path writes into m_pBits, which is right only when g draws on the composed
            // bitmap. When it declines, the brush does the work.
            if (g == m_pComposedGraphics && FillGradientFast(rc, fill.m_clr1, fill.m_clr2, fill.m_nGradientMode)) {
                // written straight into the pixels
            } else {
            Gdiplus::LinearGradientBrush brush(r, Gdiplus::Color(fill.m_clr1), Gdiplus::Color(fill.m_clr2),
                                               (Gdiplus::LinearGradientMode)fill.m_nGradientMode);
            brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
            g->FillRectangle(&brush, r);
            }
        } else if (fill.m_nFillMode == DialogBackgroundSet::FILL_SOLID) {
            Gdiplus::SolidBrush brush{Gdiplus::Color(fill.m_clr1)};
            g->FillRectangle(&brush, r);
        } else {
            // Reached when the global set has neither a solid nor a gradient fill; the pictures
            // and the grip are then left out as well.
            return;
        }
    }
    if (!m_pfnImages || m_pfnImages(m_pCallbackUser, g, rc)) {
        for (size_t i = 0; i < global.m_images.size() && i < m_globalPictures.size(); i++) {
            bool replaced = false;
            // An own picture with the same resource id takes the place of the global one, so a
            // window can override a single picture and keep the rest. Only the id is compared, not
            // the resource type.
            for (const DialogBackgroundImage& own : m_ownSet.m_images)
                replaced = replaced || own.nResId == global.m_images[i].nResId;
            if (!replaced)
                DrawImage(g, m_globalPictures[i], global.m_images[i], rc);
        }
        for (size_t i = 0; i < m_ownSet.m_images.size() && i < m_ownPictures.size(); i++)
            DrawImage(g, m_ownPictures[i], m_ownSet.m_images[i], rc);
    }
    // Rectangles lie above all pictures and are drawn even when the picture callback returns
    // false.
    for (const DialogBackgroundRect& rect : m_ownSet.m_rects) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(rect.clr)};
        g->FillRectangle(&brush, rect.left, rect.top, rect.width, rect.height);
    }
    // This callback runs last, also for windows without a grip, and returning false suppresses the
    // grip.
    bool drawn = !m_pfnDrawn || m_pfnDrawn(m_pCallbackUser, g, rc);
    if (drawn && m_bSizable && m_bSizeGrip)
        DrawGrip(g, rc);
}

// Horizontal and vertical gradients written straight into the composed pixels: the colour
// of each column or row at its pixel centre, as the GDI+ brush computes it.
bool CKwfDlgBackgroundMgr::FillGradientFast(const RECT& rc, DWORD clr1, DWORD clr2, int nMode)
{
    if (!m_pBits || !m_pComposed || (nMode != 0 && nMode != 1))
        return false;
    const int BW = (int)m_pComposed->GetWidth(), BH = (int)m_pComposed->GetHeight();
    RECT r;
    RECT bounds = {0, 0, BW, BH};
    // The area must lie wholly inside the bitmap, as the writes below have no clipping. An empty
    // area is refused too, so n is never 0 in the division.
    if (!::IntersectRect(&r, &rc, &bounds) || !::EqualRect(&r, &rc))
        return false;
    // Finishes pending GDI+ drawing before the pixels are written directly, so that it cannot land
    // on top of them later.
    m_pComposedGraphics->Flush(Gdiplus::FlushIntentionSync);
    const int W = r.right - r.left, H = r.bottom - r.top, n = nMode == 0 ? W : H;
    auto at = [&](int i) {
        DWORD out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            double a = (clr1 >> shift) & 255, b = (clr2 >> shift) & 255;
            // The half step samples the pixel's centre, so the ends do not quite reach the two
            // colours. From 0 to 255 over 4 pixels, the first gets 31.875, rounded to 32, and the
            // last 223.125, rounded to 223. Alpha is blended like the colour channels.
            double v = a + (b - a) * (i + 0.5) / n;
            out |= (DWORD)(int)(v + 0.5) << shift;
        }
        return out;
    };
    // Rows follow each other without padding, so the row step in DWORDs is the bitmap's width.
    DWORD* first = m_pBits + (size_t)r.top * BW + r.left;
    for (int y = 0; y < H; y++) {
        DWORD* row = first + (size_t)y * BW;
        if (nMode == 1) {
            DWORD c = at(y);
            for (int x = 0; x < W; x++)
                row[x] = c;
        } else if (y == 0) {
            for (int x = 0; x < W; x++)
                row[x] = at(x);
        } else {
            // In a horizontal gradient all rows are alike, so only the first is computed.
            memcpy(row, first, (size_t)W * 4);
        }
    }
    return true;
}

void CKwfDlgBackgroundMgr::Paint(CDC* pDC)
{
    if (!pDC || !m_pOwner || !m_pOwner->m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_pOwner->m_hWnd, &client);
    if (::IsRectEmpty(&client))
        return;
    DialogBackgroundSet& global = GlobalSet();
    // A size change drops the cache (WM_SIZE); a paint that comes before the window has
    // seen the message must not draw the old size either.
    if (m_pComposed && (m_nCachedGlobalGen != global.GetGeneration() || m_nCachedOwnGen != m_ownSet.GetGeneration() ||
                      !m_pComposed || (int)m_pComposed->GetWidth() != client.right ||
                      (int)m_pComposed->GetHeight() != client.bottom))
        FreeCache();
    // Drawn at the logical origin: a child painting its parent's background shifts the
    // context's window origin, which GDI+ honours.
    for (int attempt = 0; attempt < 2; attempt++) {
        // There are two attempts. If drawing fails, for instance because a cached bitmap no longer
        // suits the display's colour format, the cache is dropped and the second round composes
        // everything again.
        Gdiplus::Graphics screen(pDC->m_hDC);
        if (!m_pComposed) {
            const int W = client.right, H = client.bottom;
            if (!m_pBits || m_nBitsWidth != W || m_nBitsHeight != H) {
                ReleasePixels();
                // VirtualAlloc returns zeroed memory, so a new buffer starts fully transparent,
                // just like a reused one after the memset.
                m_pBits = (DWORD*)::VirtualAlloc(nullptr, (size_t)W * H * 4, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
                if (!m_pBits)
                    return;
                m_nBitsWidth = W;
                m_nBitsHeight = H;
            } else {
                memset(m_pBits, 0, (size_t)W * H * 4);  // transparent, as a fresh bitmap
            }
            // The bitmap does not copy the buffer but draws into it, so m_pBits must outlive it.
            m_pComposed = new Gdiplus::Bitmap(W, H, W * 4, PixelFormat32bppARGB, (BYTE*)m_pBits);
            m_pComposedGraphics = new Gdiplus::Graphics(m_pComposed);
            RECT paint = client;
            Compose(m_pComposedGraphics, paint);
            // All drawing must have reached the buffer before the loop below reads it.
            m_pComposedGraphics->Flush(Gdiplus::FlushIntentionSync);
            m_nCachedGlobalGen = global.GetGeneration();
            m_nCachedOwnGen = m_ownSet.GetGeneration();
            m_bOpaque = TRUE;
            // A single pixel with alpha below 255 makes the whole background count as not opaque,
            // since the direct copy further down ignores alpha.
            for (size_t i = 0, n = (size_t)W * H; i < n; i++)
                if ((m_pBits[i] >> 24) != 255) {
                    m_bOpaque = FALSE;
                    break;
                }
            // A cached bitmap is built for the format of one device, hence the screen graphics
            // here.
            if (!m_bOpaque)
                m_pCached = new Gdiplus::CachedBitmap(m_pComposed, &screen);
        }
        if (m_bOpaque) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof bi.bmiHeader;
            bi.bmiHeader.biWidth = client.right;
            bi.bmiHeader.biHeight = -client.bottom;  // top row first, as GDI+ lays out its pixels
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            if (::SetDIBitsToDevice(pDC->m_hDC, 0, 0, client.right, client.bottom, 0, 0, 0, client.bottom, m_pBits,
                                    &bi, DIB_RGB_COLORS) > 0)
                return;
        } else if (m_pCached && m_pCached->GetLastStatus() == Gdiplus::Ok &&
                   screen.DrawCachedBitmap(m_pCached, 0, 0) == Gdiplus::Ok) {
            return;
        }
        FreeCache();
    }
}

int CKwfDlgBackgroundMgr::SetBandHeight(DialogBackgroundSet& set, const std::vector<Gdiplus::Bitmap*>& pics,
                                        int* pOffset)
{
    // Stays zero when there is no window; a proportional picture then counts with height 0.
    RECT client{};
    if (m_pOwner && m_pOwner->m_hWnd)
        ::GetClientRect(m_pOwner->m_hWnd, &client);
    int best = 0, offset = 0;
    for (size_t i = 0; i < set.m_images.size() && i < pics.size(); i++) {
        const DialogBackgroundImage& img = set.m_images[i];
        if (!pics[i] || !img.bBand || !IsBandMode(img.nMode))
            continue;
        int iw = (int)pics[i]->GetWidth(), ih = (int)pics[i]->GetHeight();
        int x, y, w, h = ih;
        // Of the band rules only 17 gets here. Its height follows the window's width, while the
        // others keep the picture's own height.
        if (img.nMode >= 15)
            PlaceImage(img.nMode, iw, ih, 0, 0, client.right, client.bottom, &x, &y, &w, &h);
        // The strict comparison lets the first of several equally high pictures decide the offset.
        // The offset is reported separately and not added to the height.
        if (h > best) {
            best = h;
            offset = img.nOffsetY;
        }
    }
    if (pOffset)
        *pOffset = offset;
    return best;
}

int CKwfDlgBackgroundMgr::GetBandHeight(int* pOffset)
{
    // The height may be asked for before the first paint, when no pictures have been loaded yet.
    LoadPictures();
    int ownOffset = 0, globalOffset = 0;
    int own = SetBandHeight(m_ownSet, m_ownPictures, &ownOffset);
    int global = SetBandHeight(GlobalSet(), m_globalPictures, &globalOffset);
    if (pOffset)
        *pOffset = own >= global ? ownOffset : globalOffset;
    return own >= global ? own : global;
}
