/*
 * Runs one fuzz input through whichever reader the given open function makes, trapping when its
 * results break the checks, and defines the trace hook as a plain pass-through.
 */
#include "FuzzReader.h"

#include "FuzzInput.h"

#include <vector>

namespace vav {
HRESULT TraceHr(HRESULT hr, const char*, int) { return hr; }
}  // namespace vav

namespace vavfuzz {

int ReadWhole(const uint8_t* data, size_t size, const char* fileName, OpenReader open, bool framesBound)
{
    const std::string path = svfuzz::InputFile(data, size, fileName);
    if (path.empty())
        return 0;
    std::unique_ptr<vav::SourceReader> reader;
    const std::wstring wide(path.begin(), path.end());
    if (open(wide, &reader) != S_OK)
        return 0;
    const vav::PcmLayout layout = reader->Layout();
    if (!layout.Valid())
        __builtin_trap();
    const int64_t frames = reader->Frames();
    // Read counts frames, not samples, so stereo needs 4096 * 2 = 8192 values.
    std::vector<int16_t> buf(size_t(4096) * size_t(layout.channels));
    int64_t total = 0;
    for (;;) {
        size_t got = 0;
        // A failed read ends the loop just as the end of data does, and the total is still
        // checked.
        if (FAILED(reader->Read(buf.data(), 4096, &got)) || got == 0)
            break;
        if (got > 4096)
            __builtin_trap();
        total += int64_t(got);
    }
    // Fewer frames than announced are accepted.
    if (framesBound && (frames < 0 || total > frames))
        __builtin_trap();
    return 0;
}

}  // namespace vavfuzz
