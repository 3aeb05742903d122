// The label test printer of the tests and the benchmark (installed by scripts/printer: Wine's
// PostScript driver with the label PPD, A4 and 150 x 150 mm, 300 dpi, colour), its port a
// file in the build's artifacts folder.
#pragma once

#include "test_printer.h"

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
