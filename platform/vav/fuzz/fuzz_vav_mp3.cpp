// Fuzzes the audio components' MPEG audio reader (over libmpg123) on a file: a file it takes
// has a layout the editor can hold and gives whole frames, no more than asked for, until it
// ends.
#include "FuzzReader.h"

#include <cwctype>

namespace vav {
// The file name rule of the target formats: the extension in lower case.
std::wstring LowerExtension(const std::wstring& path)
{
    const size_t dot = path.find_last_of(L".\\/");
    std::wstring e = dot == std::wstring::npos || path[dot] != L'.' ? std::wstring() : path.substr(dot);
    for (wchar_t& c : e)
        c = wchar_t(towlower(c));
    return e;
}
}  // namespace vav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return vavfuzz::ReadWhole(data, size, "fuzz_vav_mp3.mp3", vav::OpenMp3Reader, false);
}
