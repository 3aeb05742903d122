// Shapes drawn into a 24-bit DIB at 4 model units per pixel, and the hit tests of shapes and
// the selection tracker.
#include <gtest/gtest.h>

#include "ShapeObjects.h"
#include "plakdor_test_util.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace plakdor_test;

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kInk = RGB(200, 0, 0);
const COLORREF kFill = RGB(0, 0, 180);

// Draws a rectangle of (40, 40)-(360, 360) model units = pixels 10..90.
void DrawRect(Canvas& c, int thickness, int pattern, int fill)
{
    CRectObject r;
    r.rect.SetRect(40, 40, 360, 360);
    r.props.lineThickness = thickness;
    r.props.linePattern = pattern;
    r.props.fillStyle = fill;
    r.props.lineColour = kInk;
    r.props.fillColour = kFill;
    c.Scale4();
    CDC dc;
    dc.Attach(c.dc);
    r.Draw(&dc);
    dc.Detach();
}

// Run lengths of ink along the top edge row (y = 10), x 12..88.
std::vector<int> InkRuns(const Canvas& c, bool ink)
{
    std::vector<int> runs;
    int run = 0;
    for (int x = 12; x < 88; ++x) {
        const bool on = c.At(x, 10) == kInk;
        if (on == ink) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run)
        runs.push_back(run);
    return runs;
}

} // namespace

// Pen width 4 x thickness + 1 units: thickness t draws t pixels (+-1) at 4 units per pixel.
TEST(LabelShapes, ThicknessInPixels)
{
    for (int t = 1; t <= 5; ++t) {
        SCOPED_TRACE(t);
        Canvas c(100, 100);
        DrawRect(c, t, 0, 1);
        int width = 0;
        for (int x = 0; x < 30; ++x)
            width += c.At(x, 50) == kInk;
        EXPECT_NEAR(width, t, 1);
    }
    // stored thickness out of range draws clamped
    Canvas c(100, 100);
    DrawRect(c, 40, 0, 1);
    int width = 0;
    for (int x = 0; x < 30; ++x)
        width += c.At(x, 50) == kInk;
    EXPECT_NEAR(width, 5, 1);
}

// Solid lines have no gaps; dash, dot and dash-dot have their own periods.
TEST(LabelShapes, LinePatterns)
{
    std::vector<std::vector<int>> ink(4), gaps(4);
    for (int p = 0; p < 4; ++p) {
        Canvas c(100, 100);
        DrawRect(c, 1, p, 1);
        ink[p] = InkRuns(c, true);
        gaps[p] = InkRuns(c, false);
    }
    EXPECT_EQ(ink[0].size(), 1u);
    EXPECT_TRUE(gaps[0].empty());
    for (int p = 1; p < 4; ++p)
        EXPECT_GE(gaps[p].size(), 2u) << "pattern " << p << " has gaps";
    const int dashMax = *std::max_element(ink[1].begin(), ink[1].end());
    const int dotMax = *std::max_element(ink[2].begin(), ink[2].end());
    EXPECT_GT(dashMax, 2 * dotMax) << "dashes are longer than dots";
    // dash-dot: long and short marks
    const int ddMax = *std::max_element(ink[3].begin(), ink[3].end());
    const int ddMin = *std::min_element(ink[3].begin() + 1, ink[3].end() - 1);
    EXPECT_GT(ddMax, 2 * ddMin);
}

// Fill styles: 1 hollow, 2 backward diagonal hatch, 3 cross, 4 diagonal cross, others solid;
// hatches in the fill colour over an untouched background.
TEST(LabelShapes, FillStyles)
{
    struct Case {
        int style;
        const char* what;
    } cases[] = {{0, "solid"}, {1, "hollow"}, {2, "diagonal"}, {3, "cross"}, {4, "diagcross"}, {7, "solid"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c(100, 100);
        DrawRect(c, 1, 0, k.style);
        int fill = 0, white = 0, other = 0, fullRows = 0, slash = 0, backslash = 0;
        for (int y = 20; y < 80; ++y) {
            int rowFill = 0;
            for (int x = 20; x < 80; ++x) {
                const COLORREF v = c.At(x, y);
                if (v == kFill) {
                    ++fill;
                    ++rowFill;
                    slash += c.At(x + 1, y - 1) == kFill;
                    backslash += c.At(x + 1, y + 1) == kFill;
                } else if (v == kWhite) {
                    ++white;
                } else {
                    ++other;
                }
            }
            fullRows += rowFill == 60;
        }
        EXPECT_EQ(other, 0);
        if (std::string(k.what) == "solid") {
            EXPECT_EQ(white, 0);
        } else if (std::string(k.what) == "hollow") {
            EXPECT_EQ(fill, 0);
        } else {
            EXPECT_GT(fill, 200);
            EXPECT_GT(white, 1000);
            if (std::string(k.what) == "diagonal") {
                EXPECT_EQ(fullRows, 0);
                EXPECT_GT(slash, fill * 9 / 10) << "lines run from bottom-left to top-right";
                EXPECT_LT(backslash, fill / 10);
            } else if (std::string(k.what) == "cross") {
                EXPECT_GT(fullRows, 3);
            } else {
                EXPECT_EQ(fullRows, 0);
                EXPECT_GT(slash, fill / 3);
                EXPECT_GT(backslash, fill / 3);
            }
        }
    }
}

// Hit tests: tracker handles before the inside, handles of a zero-size object, the ellipse
// at its centre and near a corner of its box, the line's direction flip.
TEST(LabelShapes, HitTable)
{
    CRectObject rect;
    rect.rect.SetRect(100, 100, 500, 300);
    CSelectionTracker tr(&rect);
    struct Case {
        CPoint p;
        int code;
        int handle;
    } cases[] = {
        {{110, 110}, 2, 0}, {{90, 90}, 2, 0}, {{495, 105}, 4, 1}, {{100, 300}, 8, 2}, {{519, 319}, 6, 3},
        {{300, 200}, 1, 4}, {{50, 50}, 0, -1}, {{521, 200}, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.p.x << "," << k.p.y);
        EXPECT_EQ(tr.HitTest(k.p), k.code);
        if (k.handle >= 0) {
            EXPECT_EQ(tr.LastHandle(), k.handle);
        }
    }
    // overlapping handle squares: the first in order wins
    CRectObject tiny;
    tiny.rect.SetRect(200, 200, 210, 200);
    CSelectionTracker tt(&tiny);
    EXPECT_EQ(tt.HitTest({205, 200}), 2);
    EXPECT_EQ(tt.HitTest({215, 215}), 2) << "in all four squares: top-left first";
    EXPECT_EQ(tt.HitTest({225, 215}), 4) << "only the right-hand squares: top-right first";
    EXPECT_EQ(tiny.HitTest({205, 201}), 0) << "a zero-high object has no inside";
    CRectObject zero;
    zero.rect.SetRect(300, 300, 300, 400);
    CSelectionTracker tz(&zero);
    EXPECT_EQ(tz.HitTest({310, 410}), 8) << "bottom-left before bottom-right";
    EXPECT_EQ(tz.HitTest({290, 300}), 2);

    CEllipseObject e;
    e.rect.SetRect(0, 0, 400, 200);
    EXPECT_EQ(e.HitTest({200, 100}), 1) << "the centre";
    EXPECT_EQ(e.HitTest({200, 10}), 1) << "straight above the centre";
    EXPECT_EQ(e.HitTest({200, -5}), 0);
    EXPECT_EQ(e.HitTest({390, 100}), 1);
    EXPECT_EQ(e.HitTest({20, 10}), 0) << "near the box corner, outside the ellipse";
    EXPECT_EQ(e.HitTest({380, 190}), 0);
    CEllipseObject dot;
    dot.rect.SetRect(50, 50, 50, 50);
    EXPECT_EQ(dot.HitTest({50, 50}), 1);
    EXPECT_EQ(dot.HitTest({51, 50}), 0);

    // tracker inside takes the object's own result
    CSelectionTracker te(&e);
    EXPECT_EQ(te.HitTest({200, 100}), 1);
    EXPECT_EQ(te.HitTest({40, 30}), 1) << "inside the box but not the ellipse: move";

    // a line dragged from (1000, 1000) to (500, 1500): "/" after the first hit test
    CLineObject line;
    line.rect.SetRect(1000, 1000, 500, 1500);
    EXPECT_EQ(line.HitTest({750, 1250}), 1);
    EXPECT_EQ(line.direction, 1);
    EXPECT_EQ(line.rect, CRect(500, 1000, 1000, 1500));
    CLineObject both;
    both.rect.SetRect(1000, 1500, 500, 1000);
    both.HitTest({0, 0});
    EXPECT_EQ(both.direction, 0) << "inverted on both axes: the same diagonal";
}

// A "/" line keeps its direction through the stored record and draws the same pixels.
TEST(LabelShapes, SlashLineSurvivesWriteAndRead)
{
    CLineObject line;
    line.rect.SetRect(40, 40, 360, 360);
    line.direction = 1;
    line.props.lineColour = kInk;
    const auto bytes = StoreBytes([&](CArchive& ar) { line.Serialize(ar); });
    CLineObject back;
    ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); }));
    Canvas a(100, 100), b(100, 100);
    a.Scale4();
    b.Scale4();
    CDC da, db;
    da.Attach(a.dc);
    db.Attach(b.dc);
    line.Draw(&da);
    back.Draw(&db);
    da.Detach();
    db.Detach();
    EXPECT_EQ(b.At(12, 88), kInk) << "starts bottom-left";
    EXPECT_EQ(b.At(88, 12), kInk) << "ends top-right";
    EXPECT_EQ(b.At(12, 12), kWhite);
    EXPECT_EQ(std::memcmp(a.bits, b.bits, size_t(a.stride) * 100), 0);
    back.HitTest({0, 0});
    EXPECT_EQ(back.direction, 1);
    EXPECT_EQ(back.rect, line.rect);
    // copy keeps the direction
    std::unique_ptr<CLabelObject> copy(line.Copy());
    EXPECT_EQ(static_cast<CLineObject*>(copy.get())->direction, 1);
}
