// The CUE sheets the disc library reads: the sheet beside an ".xmd" image (".xmf") and the
// sheet of a video CD, with the files it names.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace optavo {

enum class SheetRead { Absent, Read, Unreadable };
// Reads an image's sheet of less than 64 KiB; Absent when there is none.
SheetRead ReadImageSheet(const std::string& path, std::string* sheet);
// An image's sheet of an audio disc: its first FILE line's name replaced by `name`; false when
// it names no file.
bool RenameSheetFile(std::string* sheet, const char* name);
// The files a CUE sheet names on its FILE lines, read from `f` line by line: names with a
// drive or from the root as they stand, others in `folder`.
void CueFiles(FILE* f, const std::string& folder, std::vector<std::string>* files);

}  // namespace optavo
