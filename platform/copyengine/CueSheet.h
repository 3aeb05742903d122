// The CUE sheets of the copy engine: the sheet beside an image (".xmf") and the one a drive
// keeps beside its audio disc (disc.cue).
#pragma once

#include <cstddef>
#include <string>

namespace copyengine {

// Reads a CUE sheet of at most 64 KiB.
bool ReadSheet(const std::string& path, std::string* sheet);
// The quoted name of a sheet's first FILE line, and where it stands.
bool FileName(const std::string& sheet, size_t* begin, size_t* end);
// The TRACK lines of a sheet, each as one line of `out`; their number.
int SheetTracks(const std::string& sheet, std::string* out);

}  // namespace copyengine
