// Fuzzes the audio components' Ogg Vorbis reader (over libvorbisfile) on a file: a file it
// takes has a layout the editor can hold and gives whole frames, no more than asked for, until
// it ends.
#include "VavDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vav {
HRESULT TraceHr(HRESULT hr, const char*, int) { return hr; }
}  // namespace vav

// libvorbis 1.3.7 loses the serial number list of a link whose headers cannot be read while
// it bisects a seekable file (vorbisfile.c, _bisect_forward_serialno): 8 bytes per broken file,
// inside the library, whatever its caller does. Any other leak still stops the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:_bisect_forward_serialno\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/fuzz_vav_vorbis.ogg";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    std::unique_ptr<vav::SourceReader> reader;
    const std::wstring wide(path.begin(), path.end());
    if (vav::OpenVorbisReader(wide, &reader) != S_OK)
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
