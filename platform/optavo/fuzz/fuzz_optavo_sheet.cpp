// Fuzzes the disc library's reading of CUE sheets from a file: an ".xmd" image's sheet (taken
// whole, and an audio disc's FILE name replaced by disc.bin on its own line) and a video CD's
// sheet (every file it names kept as it stands or placed in the sheet's folder).
#include "DiscSheet.h"
#include "FuzzInput.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = svfuzz::InputFile(data, size, "fuzz_optavo_sheet.xmf");
    if (path.empty())
        return 0;
    std::string sheet;
    if (optavo::ReadImageSheet(path, &sheet) != optavo::SheetRead::Read)
        __builtin_trap();  // the fuzzer's inputs stay far below the sheet's limit
    if (sheet.size() != size)
        __builtin_trap();
    if (optavo::RenameSheetFile(&sheet, "disc.bin")) {
        const size_t at = sheet.find("FILE \"disc.bin\"");
        if (at == std::string::npos || sheet.find_first_of("\r\n", at) < at + 15)
            __builtin_trap();
    }
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    const std::string folder = "C:\\cd\\";
    std::vector<std::string> files;
    optavo::CueFiles(f, folder, &files);
    fclose(f);
    for (const std::string& name : files)
        if (name.compare(0, folder.size(), folder) != 0 && name.find(':') == std::string::npos && name.rfind("\\", 0) != 0)
            __builtin_trap();
    return 0;
}
