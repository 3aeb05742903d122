// The label test printer of the tests and the benchmark (installed by scripts/printer: Wine's
// PostScript driver with the label PPD, A4 and 150 x 150 mm, 300 dpi, colour), its port a
// file in the build's artifacts folder.
#pragma once

#include "test_printer.h"

#include <fstream>
#include <string>

using test_printer::Artifacts;
using test_printer::Env;
using test_printer::UnixToWindows;

inline const char* const kPrinter = test_printer::kLabel.name;

inline std::string PortFile() { return test_printer::PortFile(test_printer::kLabel); }

// Makes the label printer the default one and clears its port; false when it is missing.
inline bool UseLabelPrinter() { return test_printer::Use(test_printer::kLabel); }

// Takes the job the label printer wrote into its port to <artifacts>/<name>.ps.
inline bool CollectJob(const std::string& name) { return test_printer::CollectJob(test_printer::kLabel, name); }

// Writes the rectangle r of a screen capture (a uid::Image: pixels 0x00RRGGBB) as a binary
// PPM, for the fixture scripts.
template <class Image>
void WritePpm(const Image& img, const RECT& r, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << (r.right - r.left) << " " << (r.bottom - r.top) << "\n255\n";
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const auto c = img.At(x, y);
            const char px[3] = {char(c >> 16 & 255), char(c >> 8 & 255), char(c & 255)};
            out.write(px, 3);
        }
}
