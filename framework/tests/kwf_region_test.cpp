// Regions built from bitmaps with a key colour.
#include "KWFFontTool.h"
#include "KWFGdiPlus.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// The literal coordinates in isKey are laid out for this 20 by 10 size, so a change to W or H also
// moves the cuts relative to the edges.
constexpr int W = 20;
constexpr int H = 10;
// A COLORREF stores red in the low byte while the DIB pixels store blue there; magenta has equal
// red and blue, so 0x00FF00FF is the key in both orders.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A top-down 32-bit DIB section whose pixels (0x00RRGGBB) come from the function.
void makeBitmap(CBitmap& bitmap, const std::function<DWORD(int x, int y)>& pixel)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = W;
    // A negative height puts row 0 at the top, and 32-bit rows need no padding, so pixel (x, y) is
    // simply p[y * W + x].
    info.bmiHeader.biHeight = -H;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A fatal assertion compiles only in a function returning void, which is why the bitmap is
    // handed back through the parameter.
    ASSERT_NE(handle, nullptr);
    auto* p = static_cast<DWORD*>(bits);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p[y * W + x] = pixel(x, y);
    GdiFlush();
    // The CBitmap owns the handle from here and deletes it in its destructor.
    bitmap.Attach(handle);
}

bool isKey(int x, int y)
{
    // Column 0 and the last row are cut away (so the box shrinks), plus a hole of 5 x 4 pixels
    // and a notch reaching the right edge in row 1.
    return x == 0 || y == H - 1 || (x >= 5 && x < 10 && y >= 2 && y < 6) || (y == 1 && x >= 15);
}

// Adding x varies the blue byte from 0x99 to 0xAC across the columns, so kept pixels differ from
// each other but never equal the key.
DWORD keyedPixel(int x, int y) { return isKey(x, y) ? 0x00FF00FF : 0x00336699 + DWORD(x); }

void expectFullRect(const CRgn& region)
{
    CRgn full;
    full.CreateRectRgn(0, 0, W, H);
    EXPECT_TRUE(region.EqualRgn(&full));
}
}  // namespace

TEST(KwfRegion, KeyPixelsAreCutAwayExactly)
{
    CBitmap bitmap;
    makeBitmap(bitmap, keyedPixel);
    CRgn region;
    region.CreateRectRgn(0, 0, 1, 1);  // an earlier region is replaced
    ASSERT_TRUE(CreateRegionFromBitmap(&bitmap, &region, kMagenta, 0));
    RECT box{};
    EXPECT_EQ(region.GetRgnBox(&box), COMPLEXREGION);
    // Column 0 is cut in full, so the box starts at 1. The top stays 0 because row 0 keeps columns
    // 1 to 19, and the right edge stays W because the notch touches row 1 only.
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, W);
    EXPECT_EQ(box.bottom, H - 1);
    // Every pixel: inside exactly when it is not the key colour.
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (bool(region.PtInRegion(x, y)) == isKey(x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                // The sixth wrong pixel ends the test, so a wholly wrong region does not flood the
                // log.
                if (++wrong > 5)
                    return;
            }
    EXPECT_FALSE(region.PtInRegion(W, 0));
    EXPECT_FALSE(region.PtInRegion(1, H));
}

TEST(KwfRegion, BitmapsWithoutACutGiveTheFullRectangle)
{
    const struct {
        const char* name;
        DWORD pixel;
    } cases[] = {{"no key pixel", 0x00102030}, {"all key", 0x00FF00FF}, {"near key", 0x00FE00FF}};
    // A bitmap made up entirely of the key colour is expected to give the full rectangle, not an
    // empty region.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBitmap bitmap;
        makeBitmap(bitmap, [&](int, int) { return c.pixel; });
        CRgn region;
        ASSERT_TRUE(CreateRegionFromBitmap(&bitmap, &region, kMagenta, 0));
        expectFullRect(region);
    }
}

TEST(KwfRegion, MissingBitmapOrRegionFails)
{
    CRgn region;
    EXPECT_FALSE(CreateRegionFromBitmap(nullptr, &region, kMagenta, 0));
    // This object exists but has no GDI bitmap attached, a different case from the null pointer
    // above.
    CBitmap empty;
    EXPECT_FALSE(CreateRegionFromBitmap(&empty, &region, kMagenta, 0));
    EXPECT_EQ(region.GetSafeHandle(), nullptr);
    CBitmap bitmap;
    makeBitmap(bitmap, keyedPixel);
    EXPECT_FALSE(CreateRegionFromBitmap(&bitmap, nullptr, kMagenta, 0));
}

TEST(KwfRegion, RegionFromColorCanCoverTheKeyInstead)
{
    // GDI+ objects work only after startup, so the test stops here before constructing one.
    ASSERT_TRUE(g_InitGdiPlus.IsStarted());
    Gdiplus::Bitmap picture(W, H, PixelFormat32bppARGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture.SetPixel(x, y, Gdiplus::Color(isKey(x, y) ? 0xFFFF00FF : 0xFF336699));
    const Gdiplus::Color magenta(0xFFFF00FF);
    Gdiplus::Region differs, matches;
    // With false the region covers the pixels that differ from the key, with true those that match
    // it; the loop below checks that the two are exact complements.
    ASSERT_EQ(CreateRegionFromColor(&differs, &picture, magenta, false), Gdiplus::Ok);
    ASSERT_EQ(CreateRegionFromColor(&matches, &picture, magenta, true), Gdiplus::Ok);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            EXPECT_EQ(bool(differs.IsVisible(x, y)), !isKey(x, y)) << x << "," << y;
            EXPECT_EQ(bool(matches.IsVisible(x, y)), isKey(x, y)) << x << "," << y;
        }
    // A translucent magenta is not the opaque key.
    Gdiplus::Bitmap faint(2, 2, PixelFormat32bppARGB);
    for (int i = 0; i < 4; ++i)
        faint.SetPixel(i % 2, i / 2, Gdiplus::Color(0x80FF00FF));
    // Only this pixel becomes the opaque key; its neighbour (1, 0) keeps alpha 0x80 and must stay
    // in the region, so alpha counts in the comparison.
    faint.SetPixel(0, 0, magenta);
    ASSERT_EQ(CreateRegionFromColor(&differs, &faint, magenta, false), Gdiplus::Ok);
    EXPECT_FALSE(differs.IsVisible(0, 0));
    EXPECT_TRUE(differs.IsVisible(1, 0));
    EXPECT_EQ(CreateRegionFromColor(nullptr, &faint, magenta, false), Gdiplus::InvalidParameter);
    EXPECT_EQ(CreateRegionFromColor(&differs, nullptr, magenta, false), Gdiplus::InvalidParameter);
}
