// Fuzzes the audio components' MPEG audio reader (over libmpg123) on a file: a file it
// takes has a layout the editor can hold and gives whole frames, no more than asked for, until
// it ends.
#include "VavDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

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
HRESULT TraceHr(HRESULT hr, const char*, int) { return hr; }
}  // namespace vav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/fuzz_vav_mp3.mp3";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    std::unique_ptr<vav::SourceReader> reader;
    const std::wstring wide(path.begin(), path.end());
    if (vav::OpenMp3Reader(wide, &reader) != S_OK)
        return 0;
    const vav::PcmLayout layout = reader->Layout();
    if (!layout.Valid())
        __builtin_trap();
    std::vector<int16_t> buf(size_t(4096) * size_t(layout.channels));
    int64_t total = 0;
    for (;;) {
        size_t got = 0;
        if (FAILED(reader->Read(buf.data(), 4096, &got)) || got == 0)
            break;
        if (got > 4096)
            __builtin_trap();
        total += int64_t(got);
    }
    (void)total;
    return 0;
}
