// Fuzzes the audio components' plain PCM WAV reader on a file: a file it takes gives at most
// the frames its header promised, in whole frames, and then ends.
#include "VavDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vav {
HRESULT TraceHr(HRESULT hr, const char*, int) { return hr; }
}  // namespace vav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/fuzz_vav_wave.wav";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    std::unique_ptr<vav::SourceReader> reader;
    const std::wstring wide(path.begin(), path.end());
    if (vav::OpenWaveReader(wide, &reader) != S_OK)
        return 0;
    const vav::PcmLayout layout = reader->Layout();
    if (!layout.Valid())
        __builtin_trap();
    const int64_t frames = reader->Frames();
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
    if (frames < 0 || total > frames)
        __builtin_trap();
    return 0;
}
