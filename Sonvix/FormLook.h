// Colours shared by every form of the main program (the application holds one record).
// Values marked ARGB are GDI+ colours, the others COLORREF.
#pragma once
#include <cstdint>

namespace sonvix {

struct FormLook {
    std::uint32_t panelColor = 0xF0F0F0;          // audio editor panels
    std::uint32_t frameColor = 0xCDCDCD;          // border of list and visualisation frames
    std::uint32_t labelTextColor = 0;             // section labels
    std::uint32_t headerTextColor = 0;            // form header label
    std::uint32_t labelBandColor = 0xFFFDB813;    // ARGB, first colour of the section label band
    std::uint32_t bandEndColor = 0xFF000000;      // ARGB, second gradient colour of some labels
    std::uint32_t headerBandColor = 0xFFF7941D;   // ARGB, form header gradient
    int labelBandHeight = 2;                      // band under section labels, pixels

    // The start values the application sets once it starts (before any form exists).
    void ApplyStartValues()
    {
        labelBandColor = 0xFFF7941D;
        headerBandColor = 0xFFF7941D;
        frameColor = 0xCDCDCD;
    }
};

// Top edge of every form: four one-pixel lines at y = 0..3, dark to light (ARGB).
constexpr std::uint32_t kFormTopEdge[4] = {0xFF818181, 0xFFA8A8A8, 0xFFC3C3C3, 0xFFE2E2E2};

} // namespace sonvix
