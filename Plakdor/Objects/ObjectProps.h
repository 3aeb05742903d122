// The property record shared by every label object, the toolbox, the parts and the edit
// controller, and the picture adjustment it holds. Stored with every object (little-endian
// archive record, 654 bytes plus the text's archive string).
#pragma once

#include <afx.h>
#include <afxarch.h>
#include <richedit.h>

#include <cstddef>

// The character format block as stored: CHARFORMAT2A keeps its 32-bit layout on 64 bit
// (all members are 32 bits or smaller). In C++ it extends CHARFORMATA, whose 60 bytes end
// with two padding bytes after the face name (58-59); wWeight follows at 60.
static_assert(sizeof(CHARFORMAT2A) == 84, "CHARFORMAT2A stored as 84 bytes");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CHARFORMAT2A, szFaceName) == 26 && offsetof(CHARFORMAT2A, wWeight) == 60 &&
                  offsetof(CHARFORMAT2A, sSpacing) == 62 && offsetof(CHARFORMAT2A, crBackColor) == 64 &&
                  offsetof(CHARFORMAT2A, bRevAuthor) == 82,
              "CHARFORMAT2A offsets as stored");
#pragma GCC diagnostic pop

struct CPictureAdjust {
    double brightness = 1.0;  // factor on every channel of 24-bit pictures, 0..10
    double cropBottom = 0, cropLeft = 0, cropRight = 0, cropTop = 0;  // 0..120, one unit = 10 model units
    int rotate90 = 0;
    int mirrorVertical = 0;    // drawn right to left
    int mirrorHorizontal = 0;  // drawn bottom to top

    bool operator==(const CPictureAdjust& o) const;
    bool operator!=(const CPictureAdjust& o) const { return !(*this == o); }
};

// Tools of a part or the toolbox.
enum LabelTool {
    kToolRect = 0, kToolEllipse = 1, kToolLine = 2, kToolRichText = 3, kToolTextEffect = 4,
    kToolPicture = 5, kToolSerial = 7, kToolSelect = 8
};

class CObjectProps {
public:
    CObjectProps();

    COLORREF lineColour = 0;
    COLORREF fillColour = 0;
    int spare = 0;
    int lineThickness = 1;  // 1..5; pen width 4 x thickness + 1 model units
    int linePattern = 0;    // 0 solid, 1 dash, 2 dot, 3 dash-dot
    int fillStyle = 0;      // 0 solid, 1 none, 2 diagonal, 3 cross, 4 diagonal cross
    double ringInner = 0, ringOuter = 0, angleStart = 0, angleSpan = 0;
    double rotationAngle = 0;  // degrees
    double radius = 1100.0;
    int effectType = 0;     // 0 Round, 1 Rotated
    int effectQuality = 2;  // 0 High, 1 Medium, 2 Low
    CHARFORMAT2A charFormat;
    int serialSource = 1;   // 0 file, 1 generated
    int serialStart = 0;
    CString text;
    CPictureAdjust adjust;
    int pictureKind = 0;    // 0 JPEG, 1 BMP
    int tool = kToolSelect;
    void* toolboxLink = nullptr;  // run time only, never stored

    // Reads or writes the record in its stored order.
    void Serialize(CArchive& ar);
    // The picture's change test: line and fill fields, spare, the text and the adjustment.
    bool PictureFieldsDiffer(const CObjectProps& o) const;

    // The character format as handed to a rich edit control: size 84, face terminated,
    // height within what the control takes. The stored block stays as read.
    CHARFORMAT2A SafeCharFormat() const;
    // Values clamped for drawing (stored values are kept).
    int DrawThickness() const { return lineThickness < 1 ? 1 : lineThickness > 5 ? 5 : lineThickness; }
    int DrawQuality() const { return effectQuality >= 0 && effectQuality <= 2 ? effectQuality : 2; }
};

// Stored size of the character format: 255 16-bit words, the block first, zeros after.
constexpr UINT kCharFormatStoredBytes = 510;
// A finite double within [lo, hi], else fallback (NaN and infinities from files).
double SafeDouble(double v, double lo, double hi, double fallback);
