// Fuzzes the copy engine's reading of a CUE sheet from a file, as copying a disc and listing
// an image's tracks use it: a sheet it takes is the whole file; the FILE name it finds lies
// inside the sheet, on one line, between quotes; every TRACK it counts is one line listed.
#include "CueSheet.h"
#include "FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = svfuzz::InputFile(data, size, "fuzz_copyengine_sheet.xmf");
    if (path.empty())
        return 0;
    std::string sheet;
    if (!copyengine::ReadSheet(path, &sheet))
        return 0;
    if (sheet.size() != size || sheet.compare(0, size, reinterpret_cast<const char*>(data), size) != 0)
        __builtin_trap();
    size_t b = 0, e = 0;
    if (copyengine::FileName(sheet, &b, &e)) {
        if (b < 6 || b >= e || e >= sheet.size() || sheet[e] != '"' || sheet.compare(b - 6, 6, "FILE \"") != 0 ||
            std::find_if(sheet.begin() + b, sheet.begin() + e, [](char c) { return c == '\r' || c == '\n'; }) !=
                sheet.begin() + e)
            __builtin_trap();
        // As a copy names its own image in the sheet it writes.
        sheet.replace(b, e - b, "copy.xmd");
    }
    std::string listed;
    const int tracks = copyengine::SheetTracks(sheet, &listed);
    if (tracks < 0 || std::count(listed.begin(), listed.end(), '\n') < tracks)
        __builtin_trap();
    return 0;
}
