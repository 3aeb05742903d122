// Pictures: JPEG decoding and BMP files against ImageMagick's decoding (fixtures made by
// plakdor_fixtures.py), rotation, mirrors, crop and brightness, damaged files.
#include <gtest/gtest.h>

#include "Dib.h"
#include "JpegImage.h"
#include "PictureObject.h"
#include "Pixels.h"
#include "plakdor_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace plakdor_test;

namespace {

std::vector<std::string> g_messages;
void Collect(const char* text) { g_messages.push_back(text); }

std::string Fix(const char* name) { return FixtureDir() + "\\" + name; }

// The DIB pixel (x from the left, y from the top) as RGB bytes.
void PixelOf(const BITMAPINFOHEADER* h, const BYTE* bits, int x, int y, BYTE rgb[3])
{
    const int stride = ((h->biBitCount * h->biWidth + 31) / 32) * 4;
    const BYTE* row = bits + size_t(h->biHeight - 1 - y) * stride;
    if (h->biBitCount == 24) {
        rgb[0] = row[3 * x + 2];
        rgb[1] = row[3 * x + 1];
        rgb[2] = row[3 * x];
        return;
    }
    const RGBQUAD* t = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(h) + h->biSize);
    int idx = 0;
    if (h->biBitCount == 8)
        idx = row[x];
    else if (h->biBitCount == 4)
        idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    else
        idx = (row[x / 8] >> (7 - x % 8)) & 1;
    rgb[0] = t[idx].rgbRed;
    rgb[1] = t[idx].rgbGreen;
    rgb[2] = t[idx].rgbBlue;
}

// Largest channel difference between a DIB and ImageMagick's raw RGB of the same file.
int MaxDiff(const BITMAPINFOHEADER* h, const BYTE* bits, const std::vector<BYTE>& raw)
{
    int worst = 0;
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x) {
            BYTE p[3];
            PixelOf(h, bits, x, y, p);
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(p[k]) - int(raw[(size_t(y) * h->biWidth + x) * 3 + k])));
        }
    return worst;
}

class Pictures : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(FixtureDir().empty()) << "run through plakdor_fixtures.py";
        g_messages.clear();
        SetLabelMessageSink(Collect);
    }
    void TearDown() override { SetLabelMessageSink(nullptr); }
};

// Draws a picture object of the BMP or JPEG at 1:1 into a white canvas and returns the
// colour at the middle of each quadrant: top-left, top-right, bottom-left, bottom-right.
std::vector<COLORREF> Quadrants(const char* file, int kind, void (*adjust)(CPictureAdjust&))
{
    CPictureObject pic;
    pic.props.text = Fix(file).c_str();
    pic.props.pictureKind = kind;
    adjust(pic.props.adjust);
    pic.rect.SetRect(0, 0, 200, 200);
    pic.Reload();
    Canvas c(200, 200);
    CDC dc;
    dc.Attach(c.dc);
    pic.Draw(&dc);
    dc.Detach();
    return {c.At(50, 50), c.At(150, 50), c.At(50, 150), c.At(150, 150)};
}

const COLORREF R = RGB(254, 0, 0), G = RGB(0, 254, 0), B = RGB(0, 0, 254), W = RGB(254, 254, 254);

} // namespace

// Decoded JPEGs equal ImageMagick's decoding: RGB +-1, grey as an 8-bit DIB with a 256-step
// grey table, CMYK +-2 (its colours, not inverted ones).
TEST_F(Pictures, JpegDecodeMatchesImageMagick)
{
    struct Case {
        const char* name;
        int bpp;
        int tolerance;
    } cases[] = {{"rgb", 24, 1}, {"grey", 8, 1}, {"cmyk", 24, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CJpegImage img;
        ASSERT_TRUE(img.Load(Fix((std::string(k.name) + ".jpg").c_str()).c_str())) << img.Message().GetString();
        EXPECT_EQ(img.Header()->biBitCount, k.bpp);
        const auto raw = ReadFileBytes(Fix((std::string(k.name) + ".rgb").c_str()));
        ASSERT_EQ(raw.size(), size_t(img.Width()) * img.Height() * 3);
        EXPECT_LE(MaxDiff(img.Header(), img.Bits(), raw), k.tolerance);
        if (k.bpp == 8) {
            EXPECT_EQ(img.Header()->biClrUsed, 256u);
            const auto* t = reinterpret_cast<const RGBQUAD*>(img.Header() + 1);
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(t[i].rgbRed == i && t[i].rgbGreen == i && t[i].rgbBlue == i) << i;
        }
    }
}

// Rotation by 90 degrees and the two mirrors move the four quadrants where they belong;
// 24-bit channels are capped at 254.
TEST_F(Pictures, QuadrantsThroughTurnsAndMirrors)
{
    struct Case {
        const char* what;
        void (*adjust)(CPictureAdjust&);
        std::vector<COLORREF> expect;
    } cases[] = {
        {"plain", [](CPictureAdjust&) {}, {R, G, B, W}},
        {"mirror vertical (right to left)", [](CPictureAdjust& a) { a.mirrorVertical = 1; }, {G, R, W, B}},
        {"mirror horizontal (bottom to top)", [](CPictureAdjust& a) { a.mirrorHorizontal = 1; }, {B, W, R, G}},
        {"both mirrors", [](CPictureAdjust& a) { a.mirrorVertical = a.mirrorHorizontal = 1; }, {W, B, G, R}},
        {"rotate 90 (counter-clockwise)", [](CPictureAdjust& a) { a.rotate90 = 1; }, {G, W, R, B}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(Quadrants("quad.bmp", 1, k.adjust), k.expect);
    }
}

// Crop, brightness and proportions as the adjustment says.
TEST_F(Pictures, CropBrightnessProportions)
{
    CPictureObject pic;
    pic.props.text = Fix("quad.bmp").c_str();
    pic.props.pictureKind = 1;
    pic.rect.SetRect(0, 0, 1000, 750);
    pic.props.adjust.cropLeft = 10;
    pic.Reload();
    pic.Render();
    ASSERT_NE(pic.Rendered(), nullptr);
    EXPECT_EQ(pic.SourceRect(), CRect(4, 0, 36, 30)) << "one tenth of 40 columns cut on the left";
    // A new crop or mirror keeps the turned image (a mark in it survives) and moves the
    // source rectangle; a new turn makes a new image.
    const_cast<BYTE*>(pic.Rendered()->Bits())[0] = 0x5A;
    CObjectProps crop = pic.props;
    crop.adjust.cropLeft = 20;
    crop.adjust.mirrorVertical = 1;
    pic.SetProps(crop);
    pic.Render();
    ASSERT_NE(pic.Rendered(), nullptr);
    EXPECT_EQ(pic.Rendered()->Bits()[0], 0x5A) << "the picture was turned again for a crop";
    EXPECT_EQ(pic.SourceRect(), CRect(8, 0, 32, 30));
    crop.adjust.rotate90 = 1;
    pic.SetProps(crop);
    pic.Render();
    ASSERT_NE(pic.Rendered(), nullptr);
    EXPECT_EQ(pic.Rendered()->Width(), 30);
    EXPECT_EQ(pic.Rendered()->Height(), 40);
    crop.adjust = pic.props.adjust;
    crop.adjust.rotate90 = 0;
    crop.adjust.cropLeft = 10;
    crop.adjust.mirrorVertical = 0;
    pic.SetProps(crop);
    pic.Render();
    EXPECT_NE(pic.Rendered()->Bits()[0], 0x5A) << "turning back made a fresh image";

    // landscape picture: the height follows in floating point
    pic.rect.SetRect(100, 100, 1100, 100);
    pic.FitProportions();
    EXPECT_EQ(pic.rect.bottom, 100 + 750);
    pic.props.adjust.rotate90 = 1;
    pic.FitProportions();
    EXPECT_EQ(pic.rect.bottom, 100 + 1333);

    CPictureObject mid;
    mid.props.text = Fix("mid.bmp").c_str();
    mid.props.pictureKind = 1;
    mid.props.adjust.brightness = 2;
    mid.rect.SetRect(0, 0, 100, 100);
    mid.Reload();
    mid.Render();
    ASSERT_NE(mid.Rendered(), nullptr);
    BYTE p[3];
    PixelOf(mid.Rendered()->Header(), mid.Rendered()->Bits(), 3, 3, p);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 120);
    EXPECT_EQ(p[2], 254) << "130 x 2 capped at 254";
    // a changed adjustment renews the rendering
    CObjectProps q = mid.props;
    q.adjust.brightness = 0.5;
    mid.SetProps(q);
    mid.Render();
    PixelOf(mid.Rendered()->Header(), mid.Rendered()->Bits(), 3, 3, p);
    EXPECT_EQ(p[0], 50);
}

// Top-down and RLE bitmaps are not drawn; a missing BMP is reported.
TEST_F(Pictures, TopDownAndRleNotDrawn)
{
    for (const char* name : {"topdown.bmp", "rle.bmp"}) {
        SCOPED_TRACE(name);
        CPictureObject pic;
        pic.props.text = Fix(name).c_str();
        pic.props.pictureKind = 1;
        pic.rect.SetRect(0, 0, 100, 100);
        pic.Reload();
        Canvas c(120, 120);
        CDC dc;
        dc.Attach(c.dc);
        pic.Draw(&dc);
        dc.Detach();
        EXPECT_EQ(c.CountNot(RGB(255, 255, 255)), 0);
    }
    EXPECT_TRUE(g_messages.empty());
    CPictureObject missing;
    missing.props.text = Fix("nothere.bmp").c_str();
    missing.props.pictureKind = 1;
    missing.Reload();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Error, Bitmap not loadable");
}

// BMP files through CDib: ImageMagick's files read to the same pixels, and CDib's files are
// left for the script to decode with ImageMagick.
TEST_F(Pictures, DibFilesBothWays)
{
    for (const char* name : {"d24", "d8", "d4", "d1"}) {
        SCOPED_TRACE(name);
        CFile in;
        ASSERT_TRUE(in.Open(Fix((std::string(name) + ".bmp").c_str()).c_str(), CFile::modeRead));
        CDib dib;
        {
            CArchive ar(&in, CArchive::load);
            ASSERT_TRUE(dib.Read(ar));
            ar.Close();
        }
        in.Close();
        const auto raw = ReadFileBytes(Fix((std::string(name) + ".rgb").c_str()));
        EXPECT_EQ(MaxDiff(dib.Header(), dib.Bits(), raw), 0);
        CFile out;
        ASSERT_TRUE(out.Open(Fix((std::string("cdib_") + name + ".bmp").c_str()).c_str(),
                             CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&out, CArchive::store);
        ASSERT_TRUE(dib.Write(ar));
        ar.Close();
        out.Close();
    }
    EXPECT_TRUE(g_messages.empty());
}

// Damaged files fail cleanly: JPEGs report failure, BMP files show "Lesefehler".
TEST_F(Pictures, DamagedFilesFail)
{
    for (const char* name : {"bad.jpg", "junk.jpg", "nothere.jpg", "d24.bmp"}) {
        SCOPED_TRACE(name);
        CJpegImage img;
        EXPECT_FALSE(img.Load(Fix(name).c_str()));
        EXPECT_EQ(img.Header(), nullptr);
    }
    for (const char* name : {"badoff.bmp", "badoff2.bmp", "short.bmp", "rgb.jpg"}) {
        SCOPED_TRACE(name);
        g_messages.clear();
        const auto bytes = ReadFileBytes(Fix(name));
        CDib dib;
        bool ok = true;
        LoadBytes(bytes, [&](CArchive& ar) { ok = dib.Read(ar) != FALSE; });
        EXPECT_FALSE(ok);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], "Lesefehler");
    }
    // a picture object with a damaged or missing JPEG says so once (its copies, made for the
    // undo history, do not repeat it) and draws nothing
    for (const char* name : {"bad.jpg", "nothere.jpg"}) {
        SCOPED_TRACE(name);
        g_messages.clear();
        CPictureObject pic;
        pic.props.text = Fix(name).c_str();
        pic.rect.SetRect(0, 0, 100, 100);
        pic.Reload();
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_NE(g_messages[0].find(Fix(name)), std::string::npos) << g_messages[0];
        std::unique_ptr<CLabelObject> copy(pic.Copy());
        pic.CopyInto(copy.get());
        EXPECT_EQ(g_messages.size(), 1u);
        Canvas c(120, 120);
        CDC dc;
        dc.Attach(c.dc);
        pic.Draw(&dc);
        dc.Detach();
        EXPECT_EQ(c.CountNot(RGB(255, 255, 255)), 0);
    }
}

// RotateDib turns 90 degrees with width and height exchanged and refuses top-down images.
TEST_F(Pictures, RotateDibShapes)
{
    CDib src;
    ASSERT_TRUE(src.CreateEmpty(24, 40, 30));
    ASSERT_TRUE(src.AllocateBits());
    std::unique_ptr<CDib> r(RotateDib(src.Header(), src.Bits(), 1.5707999467849731, RGB(255, 255, 255), 1.0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Width(), 30);
    EXPECT_EQ(r->Height(), 40);
    BITMAPINFOHEADER td = *src.Header();
    td.biHeight = -30;
    EXPECT_EQ(RotateDib(&td, src.Bits(), 0, 0, 1.0), nullptr);
    td = *src.Header();
    td.biCompression = BI_RLE8;
    EXPECT_EQ(RotateDib(&td, src.Bits(), 0, 0, 1.0), nullptr);
}

// The rotation walks the target in tiles; every pixel must be what a plain row-by-row walk of
// the same source positions gives (depths, angles, images larger than a tile, brightness).
TEST_F(Pictures, RotateDibEqualsPlainWalk)
{
    struct Case {
        int bpp;
        double angle, brightness;
    } const cases[] = {{1, 0.3, 1}, {4, 1.5707999467849731, 1}, {8, 3.14, 1}, {16, -2.0, 1},
                       {24, 1.5707999467849731, 1.5}, {24, 0.7, 0.5}, {32, -1.5708, 1}};
    const int sw = 150, sh = 70;
    for (const Case& k : cases) {
        SCOPED_TRACE("bpp " + std::to_string(k.bpp) + " angle " + std::to_string(k.angle));
        CDib src;
        ASSERT_TRUE(src.CreateEmpty(k.bpp, sw, sh));
        ASSERT_TRUE(src.AllocateBits());
        unsigned seed = 12345;
        for (DWORD i = 0; i < src.ImageSize(); ++i) {
            seed = seed * 1103515245u + 12345u;
            src.Bits()[i] = BYTE(seed >> 16);
        }
        const uint32_t white = k.bpp == 1 ? 1 : 3;  // white at this index, so the background is a real index
        if (k.bpp <= 8)
            src.ColorTable()[white] = RGBQUAD{255, 255, 255, 0};
        std::unique_ptr<CDib> r(RotateDib(src.Header(), src.Bits(), k.angle, RGB(255, 255, 255), k.brightness));
        ASSERT_NE(r, nullptr);
        // The plain walk.
        const double c = std::cos(k.angle), s = std::sin(k.angle);
        const double xs[4] = {0, sw * c, -sh * s, sw * c - sh * s}, ys[4] = {0, sw * s, sh * c, sw * s + sh * c};
        const double minX = *std::min_element(xs, xs + 4), minY = *std::min_element(ys, ys + 4);
        const int w = r->Width(), h = r->Height(), ss = src.Stride(), ds = r->Stride();
        const uint32_t bg = k.bpp <= 8 ? white : k.bpp == 16 ? 0x7FFF : 0xFFFFFF;
        int wrong = 0;
        for (int y = 0; y < h - 1; ++y) {
            const double Y = y + minY;
            double fx = Y * s + minX * c + 0.5, fy = Y * c - minX * s + 0.5;
            for (int x = 0; x < w - 1; ++x, fx += c, fy -= s) {
                const bool inside = fx >= 0 && fy >= 0 && fx < sw && fy < sh;
                uint32_t want = inside ? PixelAt(src.Bits() + size_t(int(fy)) * ss, int(fx), k.bpp) : bg;
                if (inside && k.bpp == 24) {
                    uint32_t v = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        const double m = double((want >> (8 * ch)) & 0xFF) * k.brightness;
                        v |= uint32_t(BYTE(m > 254 ? 254 : m)) << (8 * ch);
                    }
                    want = v;
                }
                wrong += PixelAt(r->Bits() + size_t(y) * ds, x, k.bpp) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}
