// GDI+ support: rectangle helpers as tables, exact text bounds checked by the ink GDI+
// really draws, greyed copies, resource bitmaps, font conversion, and double-buffered
// painting of real windows under the window manager.
#include "KWFGdiPlus.h"
#include "KWFResource.h"
#include "kwf_pictures_test_res.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <shlwapi.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using Gdiplus::Rect;
using Gdiplus::RectF;

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

TEST(GdiPlusRects, FitKeepAspect)
{
    const struct {
        RECT frame, object;
        int align, inset;
        RECT expected;
    } cases[] = {
        // zero sizes leave the object unchanged
        {{0, 0, 0, 50}, {0, 0, 10, 20}, 1, 0, {0, 0, 10, 20}},
        {{0, 0, 100, 50}, {5, 5, 5, 20}, 1, 0, {5, 5, 5, 20}},
        {{0, 0, 100, 50}, {5, 5, 40, 5}, 1, 0, {5, 5, 40, 5}},
        // a wide object in a tall frame: full width, placed top / centre / bottom
        {{0, 0, 100, 200}, {0, 0, 40, 20}, 0, 0, {0, 0, 100, 50}},
        {{0, 0, 100, 200}, {0, 0, 40, 20}, 1, 0, {0, 75, 100, 125}},
        {{0, 0, 100, 200}, {0, 0, 40, 20}, 2, 0, {0, 150, 100, 200}},
        // a tall object in a wide frame: full height, placed left / centre / right
        {{10, 20, 210, 120}, {0, 0, 10, 20}, 0, 0, {10, 20, 60, 120}},
        {{10, 20, 210, 120}, {0, 0, 10, 20}, 1, 0, {85, 20, 135, 120}},
        {{10, 20, 210, 120}, {0, 0, 10, 20}, 2, 0, {160, 20, 210, 120}},
        // inset on every side; a reversed frame is normalised first
        {{0, 0, 120, 120}, {0, 0, 30, 10}, 1, 10, {10, 43, 110, 76}},  // h = 33, offset (100 - 33) / 2
        {{120, 120, 0, 0}, {0, 0, 30, 10}, 1, 10, {10, 43, 110, 76}},
        // an inset that eats the frame changes nothing
        {{0, 0, 10, 10}, {0, 0, 3, 4}, 1, 6, {0, 0, 3, 4}},
    };
    for (auto& c : cases) {
        // The function changes the rectangle in place, so each row works on a copy and keeps the
        // table's input for the message.
        RECT object = c.object;
        FitRectKeepAspectRect(c.frame, &object, c.align, c.inset);
        EXPECT_TRUE(SameRect(object, c.expected))
            << "frame " << c.frame.left << "," << c.frame.top << "," << c.frame.right << "," << c.frame.bottom
            << " align " << c.align << " inset " << c.inset << " -> " << object.left << "," << object.top << ","
            << object.right << "," << object.bottom;
    }
    // The GDI+ form converts and gives the same answer.
    Rect object(0, 0, 40, 20);
    // Gdiplus::Rect holds width and height instead of right and bottom, so the edges 75 and 125
    // from the table appear here as Y 75 and height 50.
    FitRectKeepAspect(Rect(0, 0, 100, 200), &object, 1, 0);
    EXPECT_TRUE(object.Equals(Rect(0, 75, 100, 50)));
}

// Edges are converted, not sizes: 1.4 + 3.2 = 4.6 rounds to 5, and 5 - 1 gives width 4, where
// rounding 3.2 alone would give 3. Without rounding, each edge moves one unit away from zero and
// is then truncated: 1.4 becomes 2, and -2.4 becomes -3.
TEST(GdiPlusRects, RectFToRectRoundsOrMovesOutward)
{
    const struct {
        RectF in;
        bool round;
        Rect expected;
    } cases[] = {
        {RectF(1.4f, 2.5f, 3.2f, 4.4f), true, Rect(1, 3, 5 - 1, 7 - 3)},          // edges 1.4 2.5 4.6 6.9
        {RectF(-1.5f, -2.4f, 1.0f, 1.0f), true, Rect(-2, -2, -1 - -2, -1 - -2)},  // halves away from zero
        {RectF(1.4f, 2.5f, 3.2f, 4.4f), false, Rect(2, 3, 5 - 2, 7 - 3)},         // one unit outward, truncated
        {RectF(-1.5f, -2.4f, 1.0f, 1.0f), false, Rect(-2, -3, -1 - -2, -2 - -3)},
        {RectF(0, 0, 2, 2), false, Rect(-1, -1, 4, 4)},                           // zero counts as not positive
    };
    for (auto& c : cases) {
        Rect out;
        RectFToRect(c.in, &out, c.round);
        EXPECT_TRUE(out.Equals(c.expected)) << c.in.X << "," << c.in.Y << " " << c.in.Width << "x" << c.in.Height
                                            << (c.round ? " rounded" : " outward") << " -> " << out.X << ","
                                            << out.Y << " " << out.Width << "x" << out.Height;
    }
    // A RECT holds edges: 3 + 5 = 8 on the right and 4 + 6 = 10 at the bottom. The way back must
    // return the same position and size.
    RECT win;
    RectToWinRect(Rect(3, 4, 5, 6), &win);
    EXPECT_TRUE(SameRect(win, RECT{3, 4, 8, 10}));
    Rect back;
    WinRectToRect(&win, &back);
    EXPECT_TRUE(back.Equals(Rect(3, 4, 5, 6)));
    RECT reversed{8, 10, 3, 4};
    NormalizeRect(&reversed);
    EXPECT_TRUE(SameRect(reversed, RECT{3, 4, 8, 10}));
}

TEST(GdiPlusRects, TransformRectMovesBothCorners)
{
    Gdiplus::Matrix m;
    m.Translate(10, 20);
    m.Scale(2, 3);  // prepended: scale first, then move
    RectF r(1, 2, 3, 4);
    // The corner (1,2) goes to (1*2+10, 2*3+20) = (12,26) and the opposite corner (4,6) to
    // (18,38). Their difference is the new size, 6x12.
    TransformRect(&r, &m);
    EXPECT_FLOAT_EQ(r.X, 12);
    EXPECT_FLOAT_EQ(r.Y, 26);
    EXPECT_FLOAT_EQ(r.Width, 6);
    EXPECT_FLOAT_EQ(r.Height, 12);
    Rect ri(1, 2, 3, 4);
    TransformRect(&ri, &m);
    EXPECT_TRUE(ri.Equals(Rect(12, 26, 6, 12)));
}

// Ink bounds of what a drawing left on a white ARGB bitmap.
RECT InkOf(Gdiplus::Bitmap& bmp)
{
    // Starts inside out so that the first ink pixel sets all four edges. A bitmap without ink
    // returns these extreme values unchanged, which fails the comparisons of the callers.
    RECT ink{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (UINT y = 0; y < bmp.GetHeight(); ++y)
        for (UINT x = 0; x < bmp.GetWidth(); ++x) {
            Gdiplus::Color c;
            bmp.GetPixel(INT(x), INT(y), &c);
            // Every pixel that is not opaque white counts, including the pale ones of smoothed
            // edges, so the canvas must be cleared to white first. Right and bottom are the last
            // ink pixels themselves, not one past them.
            if (c.GetValue() != 0xFFFFFFFF) {
                ink.left = std::min<LONG>(ink.left, x), ink.right = std::max<LONG>(ink.right, x);
                ink.top = std::min<LONG>(ink.top, y), ink.bottom = std::max<LONG>(ink.bottom, y);
            }
        }
    return ink;
}

struct TextFixture : ::testing::Test {
    std::unique_ptr<Gdiplus::Font> font;
    void SetUp() override
    {
        HFONT gdi = CreateFontA(-18, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
        // The GDI+ font does not depend on the GDI handle once it is made, so the handle can be
        // deleted at once.
        font.reset(CreateFontFromHFont(gdi));
        DeleteObject(gdi);
        ASSERT_TRUE(font);
    }
};

// Measures first, then draws the same text with the same font, origin and format on an empty
// canvas, and compares the box with the ink found there. The tolerance of one pixel takes in the
// fractional box and the inclusive edges of InkOf.
TEST_F(TextFixture, MeasuredInkBoxHoldsTheDrawnInkInAllNineAlignments)
{
    const Gdiplus::StringAlignment aligns[] = {Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter,
                                               Gdiplus::StringAlignmentFar};
    for (auto h : aligns)
        for (auto v : aligns) {
            SCOPED_TRACE(::testing::Message() << "alignment " << h << "/" << v);
            Gdiplus::Bitmap canvas(300, 200, PixelFormat32bppARGB);
            Gdiplus::Graphics g(&canvas);
            g.Clear(Gdiplus::Color(0xFFFFFFFF));
            Gdiplus::StringFormat fmt;
            fmt.SetAlignment(h);
            fmt.SetLineAlignment(v);
            Gdiplus::PointF origin(150, 100);
            RectF out;
            MeasureStringExact(&origin, &out, &g, "Größe Äg", font.get(), &fmt);
            EXPECT_GT(out.Width, 40);
            EXPECT_GT(out.Height, 8);
            // The box sits at the origin as the alignment says.
            const float expectX = h == 0 ? 150 : h == 1 ? 150 - out.Width / 2 : 150 - out.Width;
            // Near, centre and far have the values 0, 1 and 2. A box 20 high is thus expected at
            // 100, 90 or 80, since the origin marks its top, middle or bottom.
            const float expectY = v == 0 ? 100 : v == 1 ? 100 - out.Height / 2 : 100 - out.Height;
            EXPECT_NEAR(out.X, expectX, 1);
            EXPECT_NEAR(out.Y, expectY, 1);
            Gdiplus::SolidBrush black(Gdiplus::Color(0xFF000000));
            g.DrawString(L"Größe Äg", -1, font.get(), origin, &fmt, &black);
            const RECT ink = InkOf(canvas);
            EXPECT_NEAR(ink.left, out.X, 1);
            EXPECT_NEAR(ink.top, out.Y, 1);
            EXPECT_NEAR(ink.right, out.X + out.Width, 1);
            EXPECT_NEAR(ink.bottom, out.Y + out.Height, 1);
        }
}

TEST_F(TextFixture, TextBoxPadsTheInkAndDrawsWhatTheFlagsAsk)
{
    const Gdiplus::StringAlignment aligns[] = {Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter,
                                               Gdiplus::StringAlignmentFar};
    for (auto h : aligns)
        for (auto v : aligns) {
            SCOPED_TRACE(::testing::Message() << "alignment " << h << "/" << v);
            Gdiplus::Bitmap canvas(300, 200, PixelFormat32bppARGB);
            Gdiplus::Graphics g(&canvas);
            g.Clear(Gdiplus::Color(0xFFFFFFFF));
            Gdiplus::StringFormat fmt;
            fmt.SetAlignment(h);
            fmt.SetLineAlignment(v);
            RectF box;
            // The four paddings are left 6, right 4, top 3 and bottom 5. They all differ, so a
            // mix-up of two sides shows in the checks below.
            DrawTextBox(&box, &g, "Kapitel 7", font.get(), Gdiplus::Point(150, 100), &fmt,
                        Gdiplus::Color(0xFF000000), Gdiplus::Color(0xFFFFFF00), Gdiplus::Color(0xFF0000FF), 6, 4, 3,
                        5, TEXTBOX_FILL | TEXTBOX_FRAME | TEXTBOX_TEXT);
            // Everything drawn lies in the box (the frame's pen covers its right and bottom edge).
            const RECT drawn = InkOf(canvas);
            EXPECT_NEAR(drawn.left, box.X, 1);
            EXPECT_NEAR(drawn.top, box.Y, 1);
            EXPECT_NEAR(drawn.right, box.X + box.Width, 1);
            EXPECT_NEAR(drawn.bottom, box.Y + box.Height, 1);
            // Black text ink keeps the padding from the frame: none in the left 6 / top 3 px.
            RECT text{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
            // The scan starts one pixel inside the box to pass over the frame's left and top
            // lines.
            for (INT y = INT(box.Y) + 1; y < INT(box.Y + box.Height); ++y)
                for (INT x = INT(box.X) + 1; x < INT(box.X + box.Width); ++x) {
                    Gdiplus::Color c;
                    canvas.GetPixel(x, y, &c);
                    // Needs all three channels to be dark. The yellow fill fails on red and green
                    // and the blue frame on blue, so only text pixels are gathered.
                    if (c.GetRed() < 100 && c.GetGreen() < 100 && c.GetBlue() < 100)
                        text.left = std::min<LONG>(text.left, x), text.top = std::min<LONG>(text.top, y),
                        text.right = std::max<LONG>(text.right, x), text.bottom = std::max<LONG>(text.bottom, y);
                }
            EXPECT_NEAR(text.left - box.X, 6, 1);
            EXPECT_NEAR(text.top - box.Y, 3, 1);
            EXPECT_NEAR(box.X + box.Width - text.right, 4, 1);
            EXPECT_NEAR(box.Y + box.Height - text.bottom, 5, 1);
            Gdiplus::Color fill;
            // Two pixels in from the corner is past the frame but still within the left padding of
            // 6 and the top padding of 3, so no text can colour this pixel.
            canvas.GetPixel(INT(box.X) + 2, INT(box.Y) + 2, &fill);
            EXPECT_EQ(fill.GetValue(), 0xFFFFFF00u);
            Gdiplus::Color frame;
            canvas.GetPixel(INT(box.X), INT(box.Y + box.Height / 2), &frame);
            EXPECT_EQ(frame.GetValue(), 0xFF0000FFu);
        }
}

TEST(GdiPlusPictures, GreyedCopyIsLuminanceWithTheKeyTransparent)
{
    Gdiplus::ResBitmap source(GetModuleHandleA(nullptr), IDP_TEST_KEY, "PNG");
    ASSERT_EQ(source.GetWidth(), 8u);
    const Gdiplus::Color magenta(0xFFFF00FF);
    std::unique_ptr<Gdiplus::Bitmap> grey(CreateGrayedBitmap(&source, magenta, magenta));
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->GetWidth(), 8u);
    // Counts the key pixels, so that a test picture without the key colour cannot pass the
    // transparency check unnoticed.
    int keyed = 0;
    for (INT y = 0; y < 8; ++y)
        for (INT x = 0; x < 8; ++x) {
            Gdiplus::Color in, out;
            source.GetPixel(x, y, &in);
            grey->GetPixel(x, y, &out);
            if (in.GetValue() == magenta.GetValue()) {
                EXPECT_EQ(out.GetAlpha(), 0) << x << "," << y;
                ++keyed;
                continue;
            }
            // GDI+ truncates the weighted sum.
            const double lum = std::floor(0.3 * in.GetRed() + 0.59 * in.GetGreen() + 0.11 * in.GetBlue());
            // Pixels outside the key stay opaque and carry the same grey in all channels. Pure
            // red, for example, gives 0.3 * 255 = 76.5, cut to 76.
            EXPECT_EQ(out.GetAlpha(), 255);
            EXPECT_NEAR(out.GetRed(), lum, 1) << x << "," << y;
            EXPECT_NEAR(out.GetGreen(), lum, 1);
            EXPECT_NEAR(out.GetBlue(), lum, 1);
        }
    EXPECT_GT(keyed, 10);
}

// Committed private memory (Wine reports it as the page-file usage; PrivateUsage reads 0).
SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PagefileUsage;
}

TEST(GdiPlusPictures, ReloadingABitmapReplacesTheImageWithoutLeakingIt)
{
    HMODULE self = GetModuleHandleA(nullptr);
    // The three pictures differ in width (63, 13 and 20), so the width alone proves that a load
    // replaced the image. They also switch between the PNG and the bitmap resource type on one
    // object.
    Gdiplus::ResBitmap bitmap(self, IDP_KWF_PUSHBUTTON, "PNG");
    EXPECT_EQ(bitmap.GetWidth(), 63u);
    ASSERT_TRUE(bitmap.LoadFromResource(IDB_TEST_RGB, RT_BITMAP, self));
    EXPECT_EQ(bitmap.GetWidth(), 13u);
    ASSERT_TRUE(bitmap.LoadFromResource(IDP_TEST_ALPHA, "PNG", self));
    EXPECT_EQ(bitmap.GetWidth(), 20u);
    // No resource: false, with the status; id 0: false.
    EXPECT_FALSE(bitmap.LoadFromResource(4711, "PNG", self));
    // The failed load leaves its reason in the object's status. A picture constructed from a
    // missing resource can still be asked for its size and answers 0x0.
    EXPECT_EQ(bitmap.GetLastStatus(), Gdiplus::InvalidParameter);
    EXPECT_FALSE(bitmap.LoadFromResource(0, "PNG", self));
    Gdiplus::ResBitmap missing(self, 4711, "PNG");
    EXPECT_EQ(missing.GetWidth(), 0u);
    EXPECT_EQ(missing.GetHeight(), 0u);

    // Thousands of reloads of both kinds: the old images are disposed, memory stays flat
    // (a leaked 64x16 image and stream per load would add several megabytes).
    for (int i = 0; i < 200; ++i)
        bitmap.LoadFromResource(i % 2 ? IDP_KWF_PUSHBUTTON : IDB_KWF_TASKS_COLLAPSE, i % 2 ? "PNG" : RT_BITMAP, self);
    // The baseline is taken after 200 loads, so memory that the first loads take once and keep is
    // not counted as growth.
    const SIZE_T before = PrivateBytes();
    for (int i = 0; i < 3000; ++i)
        bitmap.LoadFromResource(i % 2 ? IDP_KWF_PUSHBUTTON : IDB_KWF_TASKS_COLLAPSE, i % 2 ? "PNG" : RT_BITMAP, self);
    const SIZE_T after = PrivateBytes();
    // The sizes are unsigned, so a shrinking value is turned into 0 before the comparison. The
    // limit is 2 MB. A 64x16 image at 4 bytes a pixel takes 4096 bytes, so 1500 leaked ones would
    // already make about 6 MB.
    EXPECT_LT(after > before ? after - before : 0, SIZE_T(2) << 20) << "private bytes grew from " << before << " to "
                                                                   << after;
}

// The program's own PNGs are decoded without the system's codecs, and a picture loaded
// again is a copy of the first decode: both give the pixel format and every pixel the
// system's decoder gives (an RGBA and two RGB pictures).
TEST(GdiPlusPictures, OwnDecodingGivesWhatTheSystemDecoderGives)
{
    HMODULE self = GetModuleHandleA(nullptr);
    for (UINT id : {UINT(IDP_TEST_ALPHA), UINT(IDP_TEST_KEY), UINT(IDP_KWF_PUSHBUTTON)}) {
        SCOPED_TRACE(id);
        HRSRC res = FindResourceA(self, MAKEINTRESOURCEA(id), "PNG");
        ASSERT_TRUE(res);
        const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(self, res)));
        // The stream works on its own copy of the resource bytes.
        IStream* stream = SHCreateMemStream(bytes, SizeofResource(self, res));
        ASSERT_TRUE(stream);
        std::unique_ptr<Gdiplus::Bitmap> system(Gdiplus::Bitmap::FromStream(stream));
        ASSERT_TRUE(system && system->GetLastStatus() == Gdiplus::Ok);
        const UINT w = system->GetWidth(), h = system->GetHeight();
        Gdiplus::Rect whole(0, 0, INT(w), INT(h));
        Gdiplus::BitmapData want{};
        // Both sides are read as 32 bit ARGB, so the bytes can be compared whatever format each
        // bitmap has inside. This lock is held over both rounds and released after them.
        ASSERT_EQ(system->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &want), Gdiplus::Ok);
        // The second round loads a picture that has just been loaded, so it tests the copy of the
        // earlier decode.
        for (int round = 0; round < 2; ++round) {
            Gdiplus::ResBitmap ours(self, id, "PNG");
            ASSERT_EQ(ours.GetLastStatus(), Gdiplus::Ok);
            ASSERT_EQ(ours.GetWidth(), w);
            ASSERT_EQ(ours.GetHeight(), h);
            EXPECT_EQ(ours.GetPixelFormat(), system->GetPixelFormat());
            Gdiplus::BitmapData got{};
            ASSERT_EQ(ours.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &got), Gdiplus::Ok);
            // Compares row by row, since the two bitmaps may have different strides. The signed
            // row index keeps the offset right for a negative stride too. Only the w * 4 bytes of
            // pixels count, not the padding behind them.
            for (UINT y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(static_cast<BYTE*>(got.Scan0) + INT_PTR(y) * got.Stride,
                                      static_cast<BYTE*>(want.Scan0) + INT_PTR(y) * want.Stride, w * 4),
                          0)
                    << "row " << y << ", load " << round + 1;
            ours.UnlockBits(&got);
        }
        system->UnlockBits(&want);
        // GDI+ may read from the stream for as long as the bitmap lives, so the bitmap has to go
        // before the stream is released.
        system.reset();
        stream->Release();
    }
}

TEST(GdiPlusFonts, ConversionFallsBackAndANullFamilyGivesNoFont)
{
    HFONT gdi = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    std::unique_ptr<Gdiplus::Font> font(CreateFontFromHFont(gdi));
    DeleteObject(gdi);
    ASSERT_TRUE(font);
    Gdiplus::FontFamily family;
    font->GetFamily(&family);
    WCHAR name[LF_FACESIZE] = L"";
    family.GetFamilyName(name);
    EXPECT_STREQ(name, L"Tahoma");
    EXPECT_TRUE(font->GetStyle() & Gdiplus::FontStyleBold);

    // No handle: the stock GUI font.
    std::unique_ptr<Gdiplus::Font> stock(CreateFontFromHFont(nullptr));
    // A null HFONT and a null CFont must both still give a usable font.
    EXPECT_TRUE(stock);
    std::unique_ptr<Gdiplus::Font> none(CreateFontFromCFont(nullptr));
    EXPECT_TRUE(none);

    // The last fall-back: the generic sans-serif family (Tahoma with Wine's fonts); a
    // missing family gives no font rather than a crash.
    const Gdiplus::FontFamily* sans = Gdiplus::FontFamily::GenericSansSerif();
    // The generic family belongs to GDI+, so it is not deleted here. The fonts made from it belong
    // to the caller.
    ASSERT_NE(sans, nullptr);
    std::unique_ptr<Gdiplus::Font> generic(CreateFontFromFamily(sans, 13));
    ASSERT_TRUE(generic);
    EXPECT_FLOAT_EQ(generic->GetSize(), 13);
    EXPECT_EQ(generic->GetUnit(), Gdiplus::UnitPixel);
    EXPECT_EQ(CreateFontFromFamily(nullptr, 13), nullptr);
}

// ---- double buffering on real windows ------------------------------------------------

// A window painted through the mix-in: OnDraw fills it with one colour and counts calls.
struct Host : CGdiPlusDoubleBuffering {
    HWND wnd = nullptr;
    // Counts real drawing only, while `paints` counts each WM_PAINT that reaches Proc. The gap
    // between the two shows how many paints the cache served.
    int draws = 0;
    int itemDraws = 0;
    UINT lastState = 0;
    int paints = 0;
    Gdiplus::Color colour{0xFF2050A0};
    // Runs in the middle of OnDraw, so a test can call back into the buffering while its cache is
    // being built.
    std::function<void()> inDraw;
    WNDPROC oldProc = nullptr;  // when subclassing a control

    void OnDraw(Gdiplus::Graphics* g, const Gdiplus::Rect& client) override
    {
        ++draws;
        Gdiplus::SolidBrush b(colour);
        g->FillRectangle(&b, client);
        if (inDraw)
            inDraw();
    }
    // The fill starts at 0,0 and not at the item's own position, because the drawing surface
    // covers just the item.
    void OnDrawItem(Gdiplus::Graphics* g, const Gdiplus::Rect& item, UINT, UINT, UINT state, ULONG_PTR) override
    {
        ++itemDraws;
        lastState = state;
        Gdiplus::SolidBrush b(colour);
        g->FillRectangle(&b, Gdiplus::Rect(0, 0, item.Width, item.Height));
    }

    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        // The Host is found through a window property. Messages sent during creation, before
        // Create has set it, go to DefWindowProc.
        auto* self = reinterpret_cast<Host*>(GetPropA(w, "KwfHost"));
        if (self) {
            if (msg == WM_PAINT)
                ++self->paints;
            // Windows sends WM_DRAWITEM to the parent of an owner-drawn control. The parent looks
            // up the Host attached to the control and lets that one draw; a control without a Host
            // is left undrawn.
            if (msg == WM_DRAWITEM) {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
                if (auto* child = reinterpret_cast<Host*>(GetPropA(dis->hwndItem, "KwfHost")))
                    child->DrawItem(dis);
                return TRUE;
            }
            LRESULT result = 0;
            // The mix-in sees each message first. What it does not handle goes to the control's
            // former procedure, or to the default one for a window of this class.
            if (self->OnWndMsg(w, msg, &result))
                return result;
            if (self->oldProc)
                return CallWindowProcA(self->oldProc, w, msg, wp, lp);
        }
        return DefWindowProcA(w, msg, wp, lp);
    }

    // Called for each window. After the first time RegisterClass fails because the class exists,
    // and the result is ignored on purpose, as the existing class serves as well.
    static void Register()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "KwfBufferHost";
        RegisterClassA(&wc);
    }
    void Create(int w, int h, HWND parent = nullptr)
    {
        Register();
        wnd = CreateWindowExA(0, "KwfBufferHost", "Puffer", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE, 50,
                              60, w, h, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetPropA(wnd, "KwfHost", this);
    }
    void Subclass(HWND control)
    {
        // The property is set before the procedure is swapped, so Proc finds its Host from the
        // first message on.
        wnd = control;
        SetPropA(wnd, "KwfHost", this);
        oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, LONG_PTR(Proc)));
    }
    ~Host()
    {
        // The window may already be gone, destroyed by the test or along with its parent. The
        // property is removed first, so messages sent during DestroyWindow no longer reach this
        // dying object. A subclassed control gets its procedure back and lives on.
        if (wnd && IsWindow(wnd)) {
            RemovePropA(wnd, "KwfHost");
            if (oldProc)
                SetWindowLongPtrA(wnd, GWLP_WNDPROC, LONG_PTR(oldProc));
            else
                DestroyWindow(wnd);
        }
    }
};

// Empties the queue at least once, even for 0 ms. The unsigned difference of the tick counts stays
// right when the counter wraps.
void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// Reads the desktop's pixels and not the window's buffer, so it checks what is really visible. The
// window must not be covered at that point.
COLORREF ScreenPixel(HWND wnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(wnd, &p);
    HDC dc = GetDC(nullptr);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    return c;
}

TEST(GdiPlusBuffering, UnchangedWindowIsDrawnOnceAndAResizeRebuilds)
{
    Host host;
    host.Create(120, 80);
    PumpFor(200);
    ASSERT_EQ(host.draws, 1);
    EXPECT_EQ(ScreenPixel(host.wnd, 60, 40), RGB(0x20, 0x50, 0xA0));
    for (int i = 0; i < 3; ++i) {
        InvalidateRect(host.wnd, nullptr, TRUE);
        // UpdateWindow sends WM_PAINT straight away. Without it the three invalidations would
        // merge into a single paint, and the count of 4 below (one at the start, three here) would
        // not be reached.
        UpdateWindow(host.wnd);
    }
    EXPECT_EQ(host.draws, 1) << "repaints of an unchanged window come from the cache";
    EXPECT_GE(host.paints, 4);
    EXPECT_EQ(ScreenPixel(host.wnd, 60, 40), RGB(0x20, 0x50, 0xA0));

    SetWindowPos(host.wnd, nullptr, 0, 0, 160, 90, SWP_NOMOVE | SWP_NOZORDER);
    UpdateWindow(host.wnd);
    PumpFor(100);
    EXPECT_EQ(host.draws, 2);
    // This point lies outside the old 120x80 area, so it has the colour only if the buffer was
    // rebuilt in the new size.
    EXPECT_EQ(ScreenPixel(host.wnd, 150, 85), RGB(0x20, 0x50, 0xA0));

    // A changed look: the host frees the cache and invalidates.
    host.colour = Gdiplus::Color(0xFF30A040);
    // Needed because the cache does not notice a new colour: without it the next paint would show
    // the old picture again.
    host.FreeCache();
    InvalidateRect(host.wnd, nullptr, TRUE);
    UpdateWindow(host.wnd);
    PumpFor(100);
    EXPECT_EQ(host.draws, 3);
    EXPECT_EQ(ScreenPixel(host.wnd, 10, 10), RGB(0x30, 0xA0, 0x40));
}

TEST(GdiPlusBuffering, FreeCacheInsideOnDrawIsIgnored)
{
    Host host;
    // Frees the cache while it is being filled. The second paint below still leaves the count at
    // 1, so the buffer has survived the call.
    host.inDraw = [&] { host.FreeCache(); };
    host.Create(100, 50);
    PumpFor(150);
    ASSERT_EQ(host.draws, 1);
    InvalidateRect(host.wnd, nullptr, TRUE);
    UpdateWindow(host.wnd);
    EXPECT_EQ(host.draws, 1);
}

TEST(GdiPlusBuffering, ZeroSizeWindowPaintsNothingAndIsValidated)
{
    Host host;
    host.Create(0, 40);
    InvalidateRect(host.wnd, nullptr, TRUE);
    PumpFor(300);
    EXPECT_EQ(host.draws, 0);
    // Windows sends WM_PAINT again for as long as an update region remains, so a window left
    // unvalidated would collect many paints in the 300 ms.
    EXPECT_LE(host.paints, 2) << "WM_PAINT kept coming: the update region was never validated";
    RECT update;
    // FALSE from GetUpdateRect means that nothing is left to repaint.
    EXPECT_FALSE(GetUpdateRect(host.wnd, &update, FALSE));
}

TEST(GdiPlusBuffering, OwnerDrawnButtonIsDrawnOnlyThroughDrawItemFromItsCache)
{
    Host parent;
    parent.Create(200, 120);
    HWND button = CreateWindowExA(0, "BUTTON", "Start", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 20, 20, 90, 30,
                                  parent.wnd, HMENU(1001), GetModuleHandleA(nullptr), nullptr);
    // Attached to the button itself, while `parent` only passes the draw request on. Its own
    // colour tells its drawing apart from the parent's background.
    Host skin;
    skin.colour = Gdiplus::Color(0xFFC04020);
    skin.Subclass(button);
    InvalidateRect(button, nullptr, TRUE);
    PumpFor(200);
    EXPECT_EQ(skin.draws, 0) << "WM_PAINT of an owner-drawn button is left to the button";
    ASSERT_GE(skin.itemDraws, 1);
    // The number of draws up to here depends on how many requests arrived with differing states,
    // so later checks compare with this value instead of a fixed 1.
    const int first = skin.itemDraws;
    EXPECT_EQ(ScreenPixel(button, 45, 15), RGB(0xC0, 0x40, 0x20));

    // The same record again: served from the cache.
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
    PumpFor(50);
    EXPECT_EQ(skin.itemDraws, first);
    EXPECT_EQ(ScreenPixel(button, 45, 15), RGB(0xC0, 0x40, 0x20));

    // A focus change alters the item state: rebuilt.
    SetForegroundWindow(parent.wnd);
    // The focus sets ODS_FOCUS in the draw request. This differs from the state the cache was made
    // for, so the item must be drawn afresh.
    SetFocus(button);
    PumpFor(100);
    EXPECT_GT(skin.itemDraws, first);
    EXPECT_TRUE(skin.lastState & ODS_FOCUS);
    // Destroyed before the two Hosts go out of scope; the destructor of `skin` then finds no
    // window and leaves it alone.
    DestroyWindow(button);
}

}  // namespace
