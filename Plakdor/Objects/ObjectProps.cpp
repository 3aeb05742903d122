// The property record: defaults, stored order, change test.
#include "ObjectProps.h"

#include <cmath>
#include <cstring>

// Fills, stores, compares and limits the settings an object is drawn with. Serialize moves the
// fields through an archive in one fixed order and takes values as they come, without clamping.
// Limits apply later, on the way out: SafeCharFormat corrects a copy and SafeDouble returns a
// usable number, so the record itself keeps what was read.
bool CPictureAdjust::operator==(const CPictureAdjust& o) const
{
    return brightness == o.brightness && cropBottom == o.cropBottom && cropLeft == o.cropLeft &&
           cropRight == o.cropRight && cropTop == o.cropTop && rotate90 == o.rotate90 &&
           mirrorVertical == o.mirrorVertical && mirrorHorizontal == o.mirrorHorizontal;
}

CObjectProps::CObjectProps()
{
    // A new record's format block: height 720 twips, face "Arial", every other byte 0
    // (size and mask too: the block is stored as it lies in memory).
    std::memset(&charFormat, 0, sizeof charFormat);
    charFormat.yHeight = 720;
    std::strcpy(charFormat.szFaceName, "Arial");
}

// Both branches must name the same fields in the same order, as the record holds no field names or
// version; one field out of place shifts the rest. tool is not stored.
void CObjectProps::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << LONG(lineColour) << LONG(fillColour) << spare << lineThickness << linePattern << fillStyle;
        ar << text;
        ar << ringInner << ringOuter << angleStart << angleSpan << rotationAngle << radius;
        ar << effectType << effectQuality << serialSource << serialStart << pictureKind;
        BYTE block[kCharFormatStoredBytes] = {};
        std::memcpy(block, &charFormat, sizeof charFormat);
        ar.Write(block, sizeof block);
        ar << adjust.cropBottom << adjust.cropLeft << adjust.cropRight << adjust.cropTop;
        ar << adjust.rotate90 << adjust.mirrorVertical << adjust.mirrorHorizontal;
        ar << adjust.brightness;
    } else {
        LONG lc = 0, fc = 0;
        ar >> lc >> fc >> spare >> lineThickness >> linePattern >> fillStyle;
        lineColour = COLORREF(lc);
        fillColour = COLORREF(fc);
        ar >> text;
        ar >> ringInner >> ringOuter >> angleStart >> angleSpan >> rotationAngle >> radius;
        ar >> effectType >> effectQuality >> serialSource >> serialStart >> pictureKind;
        BYTE block[kCharFormatStoredBytes];
        // All 510 bytes are consumed though only the first 84 are used, so that cropBottom is read
        // next. A short read throws with the earlier fields already replaced.
        if (ar.Read(block, sizeof block) != sizeof block)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        std::memcpy(&charFormat, block, sizeof charFormat);
        ar >> adjust.cropBottom >> adjust.cropLeft >> adjust.cropRight >> adjust.cropTop;
        ar >> adjust.rotate90 >> adjust.mirrorVertical >> adjust.mirrorHorizontal;
        ar >> adjust.brightness;
    }
}

bool CObjectProps::PictureFieldsDiffer(const CObjectProps& o) const
{
    return lineColour != o.lineColour || fillColour != o.fillColour || spare != o.spare ||
           lineThickness != o.lineThickness || linePattern != o.linePattern || text != o.text ||
           adjust != o.adjust;
}

CHARFORMAT2A CObjectProps::SafeCharFormat() const
{
    CHARFORMAT2A cf = charFormat;
    cf.cbSize = sizeof(CHARFORMAT2A);
    cf.szFaceName[sizeof cf.szFaceName - 1] = '\0';
    if (cf.yHeight < 0)
        cf.yHeight = 0;
    if (cf.yHeight > 32760)
        cf.yHeight = 32760;
    // Unlike the height, an offset out of range is dropped, not clamped: yHeight 40000 becomes
    // 32760, yOffset 40000 becomes 0.
    if (cf.yOffset < -32760 || cf.yOffset > 32760)
        cf.yOffset = 0;
    return cf;
}

double SafeDouble(double v, double lo, double hi, double fallback)
{
    // Tested first because comparisons with NaN are false, so the clamp below would return the NaN
    // itself.
    if (!std::isfinite(v))
        return fallback;
    return v < lo ? lo : v > hi ? hi : v;
}
