// Label templates: where up to three label parts lie on a sheet of label paper, and the
// template file that keeps them ("labels.cde"). Pure logic: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Element types of a template (what goes to element A, B or C of the sheet).
enum LabelElementType {
    kElementNothing = 0, kElementCurrent = 1, kElementCoverFront = 2, kElementCoverInside = 3, kElementCD = 4,
    kElementCoverBack = 5
};

struct CLabelTemplate {
    int elementCursor = 0;  // run time only: 0 A, 1 B, 2 C (3: past C)
    std::string name;
    double calibrationLeft = 0, calibrationTop = 0;
    double aLeft = 0, bLeft = 0, cLeft = 0;
    double aTop = 0, bTop = 0, cTop = 0;
    int spare1 = 0, spare2 = 0;
    double calibrationLeft2 = 0, calibrationTop2 = 0;
    int aType = kElementCurrent, bType = kElementNothing, cType = kElementNothing;

    // Element iteration for printing: starts at the first element whose type is not
    // "Nothing" (A included); Next moves on and returns false once C has been passed.
    void StartElements();
    bool AtEnd() const { return elementCursor > 2; }
    int ElementType() const;
    // Position of the current element in 0.1 mm, truncated; values that are not finite or lie
    // far off the sheet are clamped so they cannot wrap round when turned into model units.
    void ElementPosition(int& left, int& top) const;
    bool NextElement();

    int TypeOf(int element) const;
    double LeftOf(int element) const;
    double TopOf(int element) const;
};

// Decodes a template file. False (and the list left empty) when the bytes are not a whole,
// sane file: counts beyond the bytes left, strings past the end, doubles that are not finite.
bool DecodeLabelTemplates(const uint8_t* data, size_t size, std::vector<CLabelTemplate>& out);
std::vector<uint8_t> EncodeLabelTemplates(const std::vector<CLabelTemplate>& list);

// The stored active index when it names a template of the list, else -1.
int ValidTemplateIndex(long long index, size_t count);

// Units of the label view: model units of 0.05 mm, dialog values in 0.1 mm.
inline int DialogToModelPos(int v) { return v * 2 + 100; }
inline int ModelToDialogPos(int m) { return m / 2 - 50; }
inline int ModelToDialogSize(int d) { return d / 2; }
