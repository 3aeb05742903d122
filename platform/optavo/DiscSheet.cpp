// The CUE sheets the disc library reads (see DiscSheet.h).
#include "DiscSheet.h"

#include <windows.h>

#include <cstring>

namespace optavo {

SheetRead ReadImageSheet(const std::string& path, std::string* sheet)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return SheetRead::Absent;
    std::vector<char> buf(64 * 1024);
    DWORD got = 0;
    // A completely filled buffer means 65536 bytes or more, so the sheet is refused instead of
    // being returned cut off.
    bool ok = ReadFile(f, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) && got < buf.size();
    CloseHandle(f);
    if (!ok)
        return SheetRead::Unreadable;
    sheet->assign(buf.data(), got);
    return SheetRead::Read;
}

bool RenameSheetFile(std::string* sheet, const char* name)
{
    size_t b = sheet->find("FILE \"");
    // Offset 6 skips FILE, the space and the opening quote. A missing FILE passes npos on to q, so
    // the next test covers both cases.
    size_t q = b == std::string::npos ? b : sheet->find('"', b + 6);
    // The closing quote must come before the line ends; otherwise the replacement would swallow
    // text of later lines.
    if (q == std::string::npos || sheet->find_first_of("\r\n", b) < q)
        return false;
    sheet->replace(b + 6, q - b - 6, name);
    return true;
}

void CueFiles(FILE* f, const std::string& folder, std::vector<std::string>* files)
{
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (_strnicmp(p, "FILE", 4) != 0)
            continue;
        const char* q1 = strchr(p, '"');
        const char* q2 = q1 ? strchr(q1 + 1, '"') : nullptr;
        if (!q2)
            continue;
        std::string name(q1 + 1, q2);
        // The folder is joined without adding a separator, so it has to end in one: "D:\disc\" and
        // "a.bin" give "D:\disc\a.bin".
        files->push_back(name.find(':') != std::string::npos || name.rfind("\\", 0) == 0 ? name : folder + name);
    }
}

}  // namespace optavo
