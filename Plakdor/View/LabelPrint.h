// Printing one sheet of labels: up to three label parts placed at the positions of a label
// template, rendered in sixteen bands of 24-bit images that go to the printer row by row
// through a halftone palette.
#pragma once

#include <afxwin.h>

#include "LabelTemplate.h"

// What the sheet printer needs of the document.
class ILabelSheetSource {
public:
    virtual ~ILabelSheetSource() = default;
    // Before the elements of each band: the part active when printing started is the
    // current one again (an element of the band before may have made another one current).
    virtual void BeginElements() = 0;
    // Types 2..5 make parts 0..3 current; type 1 ("Current side") keeps the current part.
    virtual void ActivateElement(int elementType) = 0;
    // Print mode on the current part.
    virtual void SetActivePrinting(int flag) = 0;
    // Print mode off on every part.
    virtual void EndPrinting() = 0;
    virtual void DrawActive(CDC* pDC) = 0;
};

enum class SheetResult { kPrinted, kNoDC, kNoBand };

struct SheetGeometry {
    int width = 0, height = 0;  // printable area in 0.1 mm (absolute)
    int rows = 0;               // image rows of one band (|height / 16|)
    int bandUnits = 0;          // band height in model units: 2 x rows
    static constexpr int kBands = 16;
};
// The printable area of the printer (its attribute DC) and the band layout.
SheetGeometry SheetGeometryOf(CDC* pDC);

// Draws the sheet into pDC (a printer, or a preview with the printer as its attribute DC).
// The printer side is left in MM_LOMETRIC. Each band is copied row by row; whole bands
// when rowByRow is false (a preview at screen scale, where one row is below a pixel).
SheetResult PrintLabelSheet(CDC* pDC, CLabelTemplate tmpl, ILabelSheetSource& source, bool rowByRow = true);
