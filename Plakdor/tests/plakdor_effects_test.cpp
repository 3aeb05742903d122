// Text effects and serial numbers: the circle warp's geometry, render sizes by quality, the
// rotated band, stored text effects, serial values from numbers and files.
#include <gtest/gtest.h>

#include "RichTextObject.h"
#include "SerialNumberObject.h"
#include "TextEffectObject.h"
#include "Warps.h"
#include "Dib.h"
#include <cstring>
#include "plakdor_test_util.h"

#include <climits>
#include <numbers>
#include <cmath>
#include <cstdio>

using namespace plakdor_test;

namespace {

std::vector<std::string> g_messages;
void Collect(const char* text) { g_messages.push_back(text); }

constexpr double kTurn = 6.283;  // two of the warp's pi (3.1415)

double CircularDiff(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 2 * std::numbers::pi);
    return std::min(d, 2 * std::numbers::pi - d);
}

class Effects : public testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        SetLabelMessageSink(Collect);
        ASSERT_NE(part.view.m_hWnd, nullptr);
    }
    void TearDown() override { SetLabelMessageSink(nullptr); }
    TestPart part;
};

} // namespace

// A marker column of the band lands on the circle at the angle its column gives, counted
// from the offset, for offsets of 0, 90, 180 and 270 degrees; markers near the band's end
// land too (angles before the offset wrap round).
TEST(Warps, MarkerColumnLandsWherePredicted)
{
    for (double degrees : {0.0, 90.0, 180.0, 270.0}) {
        for (double m : {0.1, 0.5, 0.9}) {
            SCOPED_TRACE(testing::Message() << degrees << " deg, marker " << m);
            WarpImage band;
            ASSERT_TRUE(band.Create(2500, 250, 32));
            for (int y = 0; y < 250; ++y)
                for (int x = 0; x < 2500; ++x)
                    band.Set(x, y, std::abs(x - int(m * 2500)) <= 6 ? 0 : 0xFFFFFF);
            const double r1 = 320, r2 = 388, offset = degrees * 3.14 / 180 - 1.57;
            WarpImage out = BendTextAlongCircle(band, 0, 0, 2500, 250, 0, 0, 800, 800, r1, r2, offset, 0xFFFFFF);
            ASSERT_EQ(out.width, 800);
            ASSERT_EQ(out.height, 800);
            double se = 0, sd = 0, sr = 0;
            int n = 0;
            for (int i = 0; i < 800; ++i)
                for (int k = 0; k < 800; ++k)
                    if (out.Get(k, i) == 0) {
                        const double E = k - 400.0, D = i - 400.0;
                        se += E;
                        sd += D;
                        sr += std::sqrt(E * E + D * D);
                        ++n;
                    }
            ASSERT_GT(n, 200);
            // clockwise from the left: left 0, up pi/2, right pi, down 3pi/2
            double measured = std::atan2(sd / n, -se / n);
            measured = measured < 0 ? -measured : 2 * std::numbers::pi - measured;
            measured = std::fmod(2 * std::numbers::pi - measured, 2 * std::numbers::pi);
            const double predicted = std::fmod(offset + m * kTurn + 2 * kTurn, kTurn);
            EXPECT_LT(CircularDiff(measured, predicted), 0.03) << measured << " vs " << predicted;
            EXPECT_NEAR(sr / n, (r1 + r2) / 2, 3);
        }
    }
}

// The ring holds the band's rows outward from the inner radius; outside it the background.
TEST(Warps, RingInFloatingPoint)
{
    WarpImage band;
    ASSERT_TRUE(band.Create(100, 10, 8));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x)
            band.Set(x, y, uint32_t(y + 1));
    WarpImage out = BendTextAlongCircle(band, 0, 0, 100, 10, 0, 0, 200, 200, 50.5, 60.5, 0, 0);
    ASSERT_EQ(out.width, 200);
    EXPECT_EQ(out.Get(100, 100), 0u) << "centre";
    EXPECT_EQ(out.Get(100 - 50, 100), 0u) << "50 < 50.5";
    EXPECT_EQ(out.Get(100 - 51, 100), 1u) << "first band row at the inner radius";
    EXPECT_EQ(out.Get(100 - 60, 100), 10u) << "last band row below the outer radius";
    EXPECT_EQ(out.Get(100 - 61, 100), 0u);
    // bad rings give nothing
    EXPECT_EQ(BendTextAlongCircle(band, 0, 0, 100, 10, 0, 0, 200, 200, 60, 60, 0, 0).width, 0);
    EXPECT_EQ(BendTextAlongCircle(band, 0, 0, 100, 10, 0, 0, 200, 200, NAN, 60, 0, 0).width, 0);
}

// A text effect's frame is its text's bounds: every dark pixel it draws lies inside the frame
// (give or take a pixel), the frame keeps close to them (its room, the letters' paler edges and
// a turned text's box: at most 12 pixels), and it lies inside the object; for Round and
// Rotated texts, turned and mirrored.
TEST_F(Effects, FrameIsTheTextsBounds)
{
    struct Case {
        int type;
        double angle;
        bool mirrorV, mirrorH;
    } cases[] = {{0, 0, false, false}, {0, 90, false, true}, {0, 200, true, false},
                 {1, 0, false, false}, {1, 30, true, false}, {1, 90, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " angle " << k.angle << " mirrored " << k.mirrorV
                                        << k.mirrorH);
        CTextEffectObject t;
        t.props.text = "ARC TEXT";
        t.props.effectType = k.type;
        t.props.effectQuality = 2;
        t.props.rotationAngle = k.angle;
        t.props.ringInner = 0.8;
        t.props.ringOuter = 0.97;
        t.props.adjust.mirrorVertical = k.mirrorV;
        t.props.adjust.mirrorHorizontal = k.mirrorH;
        t.props.charFormat.cbSize = sizeof(CHARFORMAT2A);
        t.props.charFormat.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET;
        t.rect.SetRect(200, 200, 2400, 2400);
        ASSERT_TRUE(t.AttachPart(&part));
        EXPECT_EQ(t.Frame(), t.rect) << "before the first rendering";
        Canvas c(700, 700);
        c.Scale4();
        CDC dc;
        dc.Attach(c.dc);
        t.Draw(&dc);
        dc.Detach();
        // The dark pixels (the band's grey frame left out) in model units.
        CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const BYTE* px = c.bits + size_t(y) * c.stride + size_t(x) * 3;
                if (px[0] < 90 && px[1] < 90 && px[2] < 90) {
                    ink.left = std::min<LONG>(ink.left, x * 4);
                    ink.top = std::min<LONG>(ink.top, y * 4);
                    ink.right = std::max<LONG>(ink.right, x * 4 + 4);
                    ink.bottom = std::max<LONG>(ink.bottom, y * 4 + 4);
                }
            }
        ASSERT_LT(ink.left, ink.right) << "no text drawn";
        const CRect f = t.Frame();
        EXPECT_LE(f.left, ink.left + 4);
        EXPECT_LE(f.top, ink.top + 4);
        EXPECT_GE(f.right, ink.right - 4);
        EXPECT_GE(f.bottom, ink.bottom - 4);
        EXPECT_GE(f.left, ink.left - 48);
        EXPECT_GE(f.top, ink.top - 48);
        EXPECT_LE(f.right, ink.right + 48);
        EXPECT_LE(f.bottom, ink.bottom + 48);
        EXPECT_TRUE(f.left >= t.rect.left && f.top >= t.rect.top && f.right <= t.rect.right &&
                    f.bottom <= t.rect.bottom)
            << "the frame reaches out of the object";
    }
}

// A Round text renders into 1200, 1000 or 800 pixels by quality (out-of-range: Low); a
// Rotated one at 90 degrees exchanges the band's width and height; both draw ink.
TEST_F(Effects, RenderSizesAndInk)
{
    struct Case {
        int type, quality;
        double angle;
        int w, h;
    } cases[] = {{0, 0, 0, 1200, 1200}, {0, 1, 0, 1000, 1000}, {0, 2, 0, 800, 800}, {0, 9, 0, 800, 800},
                 {1, 2, 0, 2500, 250}, {1, 2, 90, 250, 2500}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " quality " << k.quality << " angle " << k.angle);
        CTextEffectObject t;
        t.props.text = "Rund um die Scheibe HHHH";
        t.props.effectType = k.type;
        t.props.effectQuality = k.quality;
        t.props.rotationAngle = k.angle;
        t.props.ringInner = 0.8;
        t.props.ringOuter = 0.97;
        t.props.charFormat.cbSize = sizeof(CHARFORMAT2A);
        t.props.charFormat.dwMask = CFM_SIZE | CFM_FACE | CFM_CHARSET;  // as the dialog sets it
        t.rect.SetRect(200, 200, 2400, 2400);
        ASSERT_TRUE(t.AttachPart(&part));
        Canvas c(700, 700);
        c.Scale4();
        CDC dc;
        dc.Attach(c.dc);
        t.Draw(&dc);
        dc.Detach();
        ASSERT_NE(t.Rendered(), nullptr);
        // the turn is by angle x 3.14 / 180: a few pixels beyond the exact extents
        EXPECT_NEAR(t.Rendered()->Width(), k.w, k.type == 1 ? 5 : 0);
        EXPECT_NEAR(t.Rendered()->Height(), k.h, k.type == 1 ? 5 : 0);
        EXPECT_GT(c.CountNot(RGB(255, 255, 255)), 100) << "the text is drawn";
        if (getenv("PLAKDOR_SHOTS")) {
            CDib shot;
            shot.CreateEmpty(24, c.w, c.h);
            shot.AllocateBits();
            for (int y = 0; y < c.h; ++y)
                memcpy(shot.Bits() + size_t(c.h - 1 - y) * shot.Stride(), c.bits + size_t(y) * c.stride, size_t(c.w) * 3);
            CFile out;
            char name[MAX_PATH];
            sprintf(name, "%s\\effect_%d_%d_%d.bmp", getenv("PLAKDOR_SHOTS"), k.type, k.quality, int(k.angle));
            if (out.Open(name, CFile::modeCreate | CFile::modeWrite)) {
                CArchive ar(&out, CArchive::store);
                shot.Write(ar);
                ar.Close();
            }
        }
    }
    EXPECT_TRUE(g_messages.empty());
}

// A stored text effect holds its inner rich text; it reads back to the same bytes.
TEST_F(Effects, StoredTextEffect)
{
    CTextEffectObject t;
    t.props.text = "Gr\xFC\xDF" "e {und} Klammern";
    t.props.effectType = 1;
    t.props.effectQuality = 2;
    t.props.radius = 900;
    t.rect.SetRect(400, 400, 2200, 2200);
    ASSERT_TRUE(t.AttachPart(&part));
    const auto bytes = StoreBytes([&](CArchive& ar) { t.Serialize(ar); });
    CTextEffectObject back;
    ASSERT_TRUE(back.AttachPart(&part));
    LONGLONG left = -1;
    ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); }, &left));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(back.props.effectType, 1) << "Rotated stays Rotated";
    EXPECT_EQ(back.props.effectQuality, 2) << "Low stays Low";
    EXPECT_EQ(back.type, kTypeTextEffect);
    EXPECT_TRUE(StoreBytes([&](CArchive& ar) { back.Serialize(ar); }) == bytes);
    const std::string dir = FixtureDir();
    if (!dir.empty())
        WriteFileBytes(dir + "\\type6_rotated.obj", bytes);
}

// Generated numbers count up from the start; 64-bit beyond the int range.
TEST_F(Effects, SerialGeneratedNumbers)
{
    CSerialNumberObject s;
    s.props.serialSource = 1;
    s.props.serialStart = 1000;
    s.rect.SetRect(100, 100, 1500, 500);
    ASSERT_TRUE(s.AttachPart(&part));
    for (int copy = 0; copy < 3; ++copy) {
        s.SetSerialIndex(copy);
        EXPECT_EQ(s.CurrentValue(), std::to_string(1000 + copy));
    }
    s.SetSerialIndex(400);
    EXPECT_EQ(s.CurrentValue(), "1000") << "the 401st copy starts again";
    s.SetSerialIndex(-7);
    EXPECT_EQ(s.CurrentValue(), "1000");
    s.props.serialStart = INT_MAX;
    s.Refresh();
    s.SetSerialIndex(1);
    EXPECT_EQ(s.CurrentValue(), "2147483648");
    // drawn: ink, and the inner text holds the value
    Canvas c(400, 200);
    c.Scale4();
    CDC dc;
    dc.Attach(c.dc);
    s.Draw(&dc);
    dc.Detach();
    EXPECT_GT(c.CountNot(RGB(255, 255, 255)), 20);
    char text[64] = {};
    s.Inner()->GetWindowTextA(text, sizeof text);
    EXPECT_STREQ(text, "2147483648");
}

// Lines of a file: three lines over five copies, a start line, a missing file.
TEST_F(Effects, SerialFileValues)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "ser", 0, path);
    FILE* f = std::fopen(path, "w");
    std::fputs("erste\nzweite\ndritte\n", f);
    std::fclose(f);
    CSerialNumberObject s;
    s.props.serialSource = 0;
    s.props.text = path;
    s.rect.SetRect(0, 0, 800, 300);
    ASSERT_TRUE(s.AttachPart(&part));
    EXPECT_EQ(s.Count(), 3);
    const char* expect[] = {"erste", "zweite", "dritte", "Dateiende erreicht", "erste"};
    for (int copy = 0; copy < 5; ++copy) {
        s.SetSerialIndex(copy);
        EXPECT_EQ(s.CurrentValue(), expect[copy]) << copy;
    }
    s.props.serialStart = 2;
    s.Refresh();
    s.SetSerialIndex(0);
    EXPECT_EQ(s.CurrentValue(), "dritte");
    s.SetSerialIndex(1);
    EXPECT_EQ(s.CurrentValue(), "Dateiende erreicht") << "after a settings change, once";
    DeleteFileA(path);
    EXPECT_TRUE(g_messages.empty());

    CSerialNumberObject missing;
    missing.props.serialSource = 0;
    missing.props.text = std::string(std::string(dir) + "keine-solche-datei.txt").c_str();
    missing.rect.SetRect(0, 0, 800, 300);
    ASSERT_TRUE(missing.AttachPart(&part));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("was not found"), std::string::npos) << g_messages[0];
    EXPECT_TRUE(missing.Values().empty());
    Canvas c(300, 100);
    c.Scale4();
    CDC dc;
    dc.Attach(c.dc);
    missing.Draw(&dc);
    dc.Detach();
    EXPECT_EQ(c.CountNot(RGB(255, 255, 255)), 0) << "no values: nothing drawn";
}

// The warp visits only the columns of each row that can lie in the ring; the result must be the
// one a walk over every pixel of the square gives (depths, rings touching the square's edge or
// with no hole, odd and even squares, offsets).
TEST(Warps, RingSpansEqualEveryPixelWalk)
{
    struct Case {
        int bpp, side;
        double r1, r2, offset;
    } const cases[] = {{32, 1200, 480, 582, -1.57}, {24, 301, 0, 150, 0.4}, {8, 200, 50.5, 60.5, 0},
                       {16, 257, 100, 140, 3.0}, {4, 120, 10, 75, -4.0}, {1, 99, 30.2, 47.9, 1.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE("bpp " + std::to_string(k.bpp) + " side " + std::to_string(k.side));
        WarpImage band;
        ASSERT_TRUE(band.Create(333, 41, k.bpp));
        unsigned seed = 777;
        for (auto& b : band.bits) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        const int a = 3, b = 2, c = 330, d = 40;
        const uint32_t bg = k.bpp == 1 ? 1 : 5;
        const WarpImage out = BendTextAlongCircle(band, a, b, c, d, 0, 0, k.side, k.side, k.r1, k.r2, k.offset, bg);
        ASSERT_EQ(out.width, k.side);
        const double cx = k.side / 2.0, cy = k.side / 2.0, pi = 3.1415;
        int wrong = 0;
        for (int i = 0; i < k.side; ++i)
            for (int x = 0; x < k.side; ++x) {
                uint32_t want = bg;
                const double D = i - cy, E = x - cx, F = std::sqrt(D * D + E * E);
                if (i >= 2 && i < k.side - 3 && x >= 2 && x < k.side - 3 && F >= k.r1 && F < k.r2) {
                    const double N = (F - k.r1) / (k.r2 - k.r1) * (d - b);
                    double K = E == 0 ? 1.5707963267948966 : std::fabs(std::atan(D / E));
                    K = D < 0 && E >= 0 ? K + pi : D < 0 && E < 0 ? 2 * pi - K : D >= 0 && E >= 0 ? pi - K : K;
                    double M = (K - k.offset) * 0.1592356687898089;
                    M = M >= 1 ? M - 1 : M;
                    M = M < 0 ? M + 1 : M;
                    const double pos = M * (c - a);
                    const int px = int(pos) + a, py = int(N) + b;
                    if (!(pos < 0 || N < 0 || px < 0 || py < 0 || px >= c || py >= d))
                        want = band.Get(px, py);
                }
                wrong += out.Get(x, i) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}
