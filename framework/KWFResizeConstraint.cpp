/*
 * Turns layout specs into constraint flags and factors, and computes from them where a control
 * goes when its owner's client size changes. A constraint is filled by parsing a spec or directly
 * from factors, then handed to ComputeBoundPlacement with the initial rectangle and both owner
 * sizes. Placement always starts from the initial geometry, so rounding does not build up over
 * many size changes. List-view columns are computed separately, from one factor each.
 */
#include "KWFResizeConstraint.h"

#include <cstdlib>
#include <cstring>
#include <string>

double ParseGeometryFactor(const char* p)
{
    if (p && *p == '[')
        return std::atof(p + 1);
    return 1.0;
}

// Works on the flags gathered so far, not just the current token: "X+MCX" marks both X and CX as
// proportional, "MX+CX" only X.
static void MarkProportional(CResizeConstraint& c)
{
    if (c.flags & CResizeConstraint::CX)
        c.flags |= CResizeConstraint::PROP_CX;
    if (c.flags & CResizeConstraint::CY)
        c.flags |= CResizeConstraint::PROP_CY;
    if (c.flags & CResizeConstraint::X)
        c.flags |= CResizeConstraint::PROP_X;
    if (c.flags & CResizeConstraint::Y)
        c.flags |= CResizeConstraint::PROP_Y;
}

bool ParseGeometrySpec(CResizeConstraint& c, const char* spec)
{
    c.Clear();
    if (!spec)
        return false;
    size_t len = std::strlen(spec);
    if (len > (size_t)kMaxGeometrySpec)
        return false;
    std::string text(spec, len);
    size_t pos = 0;
    // For "X+Y" pos goes 0, 2, 4 and the loop ends past size 3. Empty tokens are skipped, so an
    // empty spec succeeds without flags.
    while (pos <= text.size()) {
        size_t end = text.find('+', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string token = text.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty())
            continue;
        const char* p = token.c_str();
        if (*p == 'M') {
            c.flags |= CResizeConstraint::MARK;
            ++p;
        }
        switch (*p) {
        case 'C':
            if (p[1] == 'X') {
                c.flags |= CResizeConstraint::CX;
                c.cxFactor = ParseGeometryFactor(p + 2);
            } else if (p[1] == 'Y') {
                c.flags |= CResizeConstraint::CY;
                c.cyFactor = ParseGeometryFactor(p + 2);
            } else {
                c.flags &= (uint16_t)~CResizeConstraint::MARK;
                return false;
            }
            break;
        case 'X':
            c.flags |= CResizeConstraint::X;
            c.xFactor = ParseGeometryFactor(p + 1);
            break;
        case 'Y':
            c.flags |= CResizeConstraint::Y;
            c.yFactor = ParseGeometryFactor(p + 1);
            break;
        case 'x':
            c.flags |= CResizeConstraint::CENTER_X;
            break;
        case 'y':
            c.flags |= CResizeConstraint::CENTER_Y;
            break;
        // Unknown letters are ignored and do not make the spec fail.
        default:
            break;
        }
        if (c.flags & CResizeConstraint::MARK) {
            MarkProportional(c);
            c.flags &= (uint16_t)~CResizeConstraint::MARK;
        }
    }
    // Proportional beats centring, and centring beats the plain bits, separately for each axis:
    // "x+MX" keeps X and PROP_X, while "x+X" keeps only CENTER_X.
    if (c.flags & (CResizeConstraint::PROP_X | CResizeConstraint::PROP_CX))
        c.flags &= (uint16_t)~CResizeConstraint::CENTER_X;
    if (c.flags & (CResizeConstraint::PROP_Y | CResizeConstraint::PROP_CY))
        c.flags &= (uint16_t)~CResizeConstraint::CENTER_Y;
    if (c.flags & CResizeConstraint::CENTER_X)
        c.flags &= (uint16_t)~(CResizeConstraint::X | CResizeConstraint::CX);
    if (c.flags & CResizeConstraint::CENTER_Y)
        c.flags &= (uint16_t)~(CResizeConstraint::Y | CResizeConstraint::CY);
    return true;
}

bool MakeConstraintFromSpec(CResizeConstraint& c, const char* spec, const std::vector<double>& columnFactors)
{
    bool ok = ParseGeometrySpec(c, spec);
    // Must follow the parse, which clears the whole constraint. The column factors are stored even
    // when the spec is refused.
    c.columnFactors = columnFactors;
    return ok;
}

void MakeConstraintFromFactors(CResizeConstraint& c, const std::vector<double>& columnFactors, double x, double y,
                               double cx, double cy)
{
    c.Clear();
    // Sets the four plain bits at once; a factor of 0 keeps its edge or size unchanged.
    c.flags = CResizeConstraint::CX | CResizeConstraint::CY | CResizeConstraint::X | CResizeConstraint::Y;
    c.xFactor = x;
    c.yFactor = y;
    c.cxFactor = cx;
    c.cyFactor = cy;
    c.columnFactors = columnFactors;
}

CLayoutPlacement ComputeBoundPlacement(const CResizeConstraint& c, int l, int t, int r, int b, int W, int H, int W0,
                                       int H0)
{
    const int dx = W - W0, dy = H - H0;
    int x = l, y = t, w = r - l, h = b - t;
    // Multiplying before dividing keeps the integer result exact: 10 * 300 / 200 is 15, whereas
    // 300 / 200 first would give 1.
    if (c.flags & CResizeConstraint::PROP_X)
        x = l * W / W0;
    if (c.flags & CResizeConstraint::PROP_CX)
        w = (r - l) * W / W0;
    if (c.flags & CResizeConstraint::PROP_Y)
        y = t * H / H0;
    if (c.flags & CResizeConstraint::PROP_CY)
        h = (b - t) * H / H0;
    if (c.flags & CResizeConstraint::CENTER_X)
        x += dx / 2;
    if (c.flags & CResizeConstraint::CENTER_Y)
        y += dy / 2;
    // With l = 10, r = 110, W0 = 200 and W = 300, "CX[0.5]" widens the control from 100 to 150.
    // The cast drops fractions towards zero.
    if (c.flags & CResizeConstraint::CX)
        w += (int)(dx * c.cxFactor);
    if (c.flags & CResizeConstraint::CY)
        h += (int)(dy * c.cyFactor);
    if (c.flags & CResizeConstraint::X)
        x += (int)(dx * c.xFactor);
    if (c.flags & CResizeConstraint::Y)
        y += (int)(dy * c.yFactor);
    // When the owner shrinks to W = 100, "X[0.5]" gives 10 - 50 = -40, which is raised to the
    // initial 10.
    if (x < l)
        x = l;
    if (y < t)
        y = t;
    if (w < r - l)
        w = r - l;
    if (h < b - t)
        h = b - t;
    return {x, y, w, h};
}

int ComputeColumnWidth(double factor, int dx, double cxFactor, int initialWidth)
{
    // Written as a negated range so that NaN also keeps the initial width.
    if (!(factor > 0.0 && factor <= 1.0))
        return initialWidth;
    // Factor 0.25 with dx = 100, cxFactor 0.5 and width 80 gives 92.5, cut to 92. A negative dx
    // makes the column narrower than at first.
    return (int)(factor * (dx * cxFactor) + initialWidth);
}
