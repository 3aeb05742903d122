// Layout constraints of resizeable windows: how a bound control's position and size follow
// the change of its owner's client size, the "$Geometry:" spec grammar that describes
// one, and the placement arithmetic. Free of Windows headers.
#pragma once

#include <cstdint>
#include <vector>

struct CResizeConstraint {
    enum : uint16_t {
        CX = 0x0001,        // width grows by dx * cx factor
        CY = 0x0002,        // height grows by dy * cy factor
        X = 0x0004,         // left edge moves by dx * x factor
        Y = 0x0008,         // top edge moves by dy * y factor
        CENTER_X = 0x0010,  // left edge moves by dx / 2
        CENTER_Y = 0x0020,  // top edge moves by dy / 2
        PROP_CX = 0x0100,   // proportional variants (always with their plain bit)
        PROP_CY = 0x0200,
        PROP_X = 0x0400,
        PROP_Y = 0x0800,
        MARK = 0x8000,      // transient: a leading M while parsing
    };

    uint16_t flags = 0;
    double xFactor = 0, yFactor = 0, cxFactor = 0, cyFactor = 0;
    std::vector<double> columnFactors;  // one per list-view column

    void Clear() { *this = CResizeConstraint(); }
};

// The longest spec text accepted (longer texts are refused).
constexpr int kMaxGeometrySpec = 255;

// The number after a '[' directly at p (read as atof reads it, so "[0.5]" is 0.5), else 1.0.
double ParseGeometryFactor(const char* p);
// Parses a spec such as "X+Y", "CX[0.5]+X[0.5]" or "MX+MCX". False when a token is "C"
// followed by neither "X" nor "Y" (the flags parsed before it stay, the centring rules are
// not applied) and for a null or over-long spec (the constraint stays cleared).
bool ParseGeometrySpec(CResizeConstraint& constraint, const char* spec);
bool MakeConstraintFromSpec(CResizeConstraint& constraint, const char* spec, const std::vector<double>& columnFactors);
void MakeConstraintFromFactors(CResizeConstraint& constraint, const std::vector<double>& columnFactors, double x,
                               double y, double cx, double cy);

// Where a bound control goes: initial rectangle (l, t, r, b) in the owner's client
// coordinates, new client size (W, H), initial client size (W0, H0). Never left of or
// above the initial place, never smaller than initially. W0 and H0 must not be 0.
struct CLayoutPlacement {
    int x, y, cx, cy;
};
CLayoutPlacement ComputeBoundPlacement(const CResizeConstraint& c, int l, int t, int r, int b, int W, int H, int W0,
                                       int H0);
// Width of a list-view column after a pass: factor in (0, 1], else the width stays.
int ComputeColumnWidth(double factor, int dx, double cxFactor, int initialWidth);
