// The "$Geometry:" grammar and the placement arithmetic of the layout engine (no windows).
#include <gtest/gtest.h>

#include <string>

#include "KWFResizeConstraint.h"

namespace {

using C = CResizeConstraint;

// One row of the grammar table. The return value and the flags are compared in each row, also when
// the parse fails. A factor is compared only where its flag is set, so a 0 beside an unset flag is
// filler and says nothing about the stored factor.
struct SpecCase {
    const char* spec;
    bool ok;
    unsigned flags;
    double x, y, cx, cy;  // factors (checked where the flag is set)
};

class GeometrySpec : public ::testing::TestWithParam<SpecCase> {};

TEST_P(GeometrySpec, Parses)
{
    const SpecCase& t = GetParam();
    CResizeConstraint c;
    c.flags = 0xFFFF;  // cleared by the parse
    EXPECT_EQ(ParseGeometrySpec(c, t.spec), t.ok);
    // On a failed parse this pins what is left behind: "X+CZ+Y" returns false, keeps the X read
    // before CZ and has no Y.
    EXPECT_EQ(c.flags, t.flags) << "spec " << t.spec;
    if (c.flags & C::X) EXPECT_DOUBLE_EQ(c.xFactor, t.x);
    if (c.flags & C::Y) EXPECT_DOUBLE_EQ(c.yFactor, t.y);
    if (c.flags & C::CX) EXPECT_DOUBLE_EQ(c.cxFactor, t.cx);
    if (c.flags & C::CY) EXPECT_DOUBLE_EQ(c.cyFactor, t.cy);
}

// Token order matters in these rows. The M mark takes the axes read before it as well: "X+MY"
// marks both, "MX+Y" only X. Dropping X or CX beside a centring letter happens after a complete
// parse: "x+X" ends as CENTER_X, while "x+X+C" fails at C and keeps both flags.
INSTANTIATE_TEST_SUITE_P(
    Table, GeometrySpec,
    ::testing::Values(
        SpecCase{"", true, 0, 0, 0, 0, 0},
        SpecCase{"CX", true, C::CX, 0, 0, 1, 0},
        SpecCase{"CY", true, C::CY, 0, 0, 0, 1},
        SpecCase{"X+Y", true, C::X | C::Y, 1, 1, 0, 0},
        SpecCase{"X[0.5]+CX[0.5]", true, C::X | C::CX, 0.5, 0, 0.5, 0},
        SpecCase{"CX[0.25]+CY[0.75]+Y", true, C::CX | C::CY | C::Y, 0, 1, 0.25, 0.75},
        SpecCase{"X[2]", true, C::X, 2, 0, 0, 0},
        SpecCase{"X[abc]", true, C::X, 0, 0, 0, 0},              // atof of nothing numeric
        SpecCase{"X0.5", true, C::X, 1, 0, 0, 0},                // no "[": factor 1
        SpecCase{"++X++", true, C::X, 1, 0, 0, 0},               // empty tokens skipped
        SpecCase{"MX+MCX", true, C::X | C::CX | C::PROP_X | C::PROP_CX, 1, 0, 1, 0},
        SpecCase{"MY", true, C::Y | C::PROP_Y, 0, 1, 0, 0},
        SpecCase{"X+MY", true, C::X | C::Y | C::PROP_X | C::PROP_Y, 1, 1, 0, 0},  // the mark takes all so far
        SpecCase{"MX+Y", true, C::X | C::Y | C::PROP_X, 1, 1, 0, 0},
        SpecCase{"x", true, C::CENTER_X, 0, 0, 0, 0},
        SpecCase{"y+CX", true, C::CENTER_Y | C::CX, 0, 0, 1, 0},
        SpecCase{"x+X", true, C::CENTER_X, 0, 0, 0, 0},          // centring drops X and CX
        SpecCase{"x+CX+Y", true, C::CENTER_X | C::Y, 0, 1, 0, 0},
        SpecCase{"Mx+X", true, C::CENTER_X, 0, 0, 0, 0},         // the mark found nothing to take
        SpecCase{"x+MX", true, C::X | C::PROP_X, 1, 0, 0, 0},    // proportional X drops the centring
        SpecCase{"y+MCY", true, C::CY | C::PROP_CY, 0, 0, 0, 1},
        SpecCase{"Q+Z+X", true, C::X, 1, 0, 0, 0},               // unknown letters ignored
        SpecCase{"X+CZ+Y", false, C::X, 1, 0, 0, 0},             // stops at CZ
        SpecCase{"x+CZ", false, C::CENTER_X, 0, 0, 0, 0},        // centring rules not applied
        SpecCase{"x+X+C", false, C::CENTER_X | C::X, 1, 0, 0, 0},
        SpecCase{"MCZ", false, 0, 0, 0, 0, 0}));

// One constraint object is reused, so the order of the calls counts. The X left by the accepted
// spec shows that refusing the 301-character one also clears the flags. The null call starts from
// flags that are already 0.
TEST(GeometrySpecLimits, OverlongSpecIsRefusedAndNullIsFalse)
{
    CResizeConstraint c;
    std::string spec(255, '+');
    // The 254 leading plus signs are empty tokens, which the parser skips, so the result is just
    // X.
    spec.replace(spec.size() - 1, 1, "X");  // exactly 255 characters: fine
    EXPECT_TRUE(ParseGeometrySpec(c, spec.c_str()));
    EXPECT_EQ(c.flags, C::X);
    std::string longer = std::string(300, '+') + "X";
    EXPECT_FALSE(ParseGeometrySpec(c, longer.c_str()));
    EXPECT_EQ(c.flags, 0);
    EXPECT_FALSE(ParseGeometrySpec(c, nullptr));
    EXPECT_EQ(c.flags, 0);
}

TEST(GeometrySpecLimits, FactorsAndColumnFactorsAreCopied)
{
    CResizeConstraint c;
    EXPECT_DOUBLE_EQ(ParseGeometryFactor("[0.125]"), 0.125);
    EXPECT_DOUBLE_EQ(ParseGeometryFactor(""), 1.0);
    // The bracket must be the first character: with a blank before it the 2 is not read and the
    // factor is the default 1.
    EXPECT_DOUBLE_EQ(ParseGeometryFactor(" [2]"), 1.0);
    EXPECT_TRUE(MakeConstraintFromSpec(c, "CX", {0.5, 0.5}));
    EXPECT_EQ(c.columnFactors.size(), 2u);
    // One of the four factors is 0 and still all four flags are expected, so a flag here does not
    // mean a factor other than 0.
    MakeConstraintFromFactors(c, {}, 0, 1, 1, 0.5);
    EXPECT_EQ(c.flags, C::CX | C::CY | C::X | C::Y);
    EXPECT_DOUBLE_EQ(c.cyFactor, 0.5);
}

// Placement: control initially at (l, t, r, b) = (10, 20, 60, 40) in a 200 x 100 client.
struct PlaceCase {
    const char* spec;
    // New client size. The growth is taken against 200 x 100, so W = 301 means dx = 101.
    int W, H;
    // Expected left, top, width and height, not right and bottom.
    int x, y, cx, cy;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, FollowsTheClientSize)
{
    const PlaceCase& t = GetParam();
    CResizeConstraint c;
    ParseGeometrySpec(c, t.spec);
    CLayoutPlacement p = ComputeBoundPlacement(c, 10, 20, 60, 40, t.W, t.H, 200, 100);
    EXPECT_EQ(p.x, t.x) << t.spec;
    EXPECT_EQ(p.y, t.y) << t.spec;
    EXPECT_EQ(p.cx, t.cx) << t.spec;
    EXPECT_EQ(p.cy, t.cy) << t.spec;
}

// The M rules scale the initial value by new size / old size and then add the growth. For "MY+MCY"
// at H = 300 the scale is 3 and dy is 200, so the top is 3 * 20 + 200 = 260 and the height is also
// 3 * 20 + 200 = 260. When the client shrinks, the result is held at the initial value: "MX+MCX"
// at W = 100 would give a left of 5 - 100 = -95 and stays at 10.
INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(
        PlaceCase{"CX", 200, 100, 10, 20, 50, 20},                // initial size: initial place
        PlaceCase{"X+Y+CX+CY", 200, 100, 10, 20, 50, 20},
        PlaceCase{"CX", 300, 150, 10, 20, 150, 20},
        PlaceCase{"X+Y", 300, 150, 110, 70, 50, 20},
        PlaceCase{"X[0.5]+CX[0.5]", 301, 100, 60, 20, 100, 20},   // trunc(50.5) each
        PlaceCase{"CY[0.5]", 200, 151, 10, 20, 50, 45},
        PlaceCase{"MCX", 400, 100, 10, 20, 300, 20},              // 2 * (r - l) + dx
        PlaceCase{"MX+MCX", 400, 100, 220, 20, 300, 20},          // 2 * l + dx
        PlaceCase{"MY+MCY", 200, 300, 10, 260, 50, 260},
        PlaceCase{"x", 301, 100, 60, 20, 50, 20},                 // dx / 2 truncated
        PlaceCase{"y", 200, 181, 10, 60, 50, 20},
        PlaceCase{"X+Y+CX+CY", 100, 50, 10, 20, 50, 20},          // shrink: clamped to the initial rect
        PlaceCase{"MX+MCX", 100, 100, 10, 20, 50, 20},
        PlaceCase{"x+y", 150, 60, 10, 20, 50, 20},
        PlaceCase{"X[-1]", 300, 100, 10, 20, 50, 20},             // never left of its place
        PlaceCase{"", 500, 500, 10, 20, 50, 20}));

// The width grows by the product of the first three arguments: 0.3 * 10 * 1.0 added to 80 gives
// 83. The first argument must be above 0 and at most 1; for 0, 1.5 and -0.5 the initial 80 comes
// back unchanged.
TEST(ColumnWidths, OnlyFactorsInTheUnitIntervalChangeAColumn)
{
    EXPECT_EQ(ComputeColumnWidth(0.5, 100, 1.0, 80), 130);
    EXPECT_EQ(ComputeColumnWidth(1.0, 100, 0.5, 80), 130);
    EXPECT_EQ(ComputeColumnWidth(0.3, 10, 1.0, 80), 83);
    EXPECT_EQ(ComputeColumnWidth(0.0, 100, 1.0, 80), 80);
    EXPECT_EQ(ComputeColumnWidth(1.5, 100, 1.0, 80), 80);
    EXPECT_EQ(ComputeColumnWidth(-0.5, 100, 1.0, 80), 80);
}

}  // namespace
