// Fuzzes the editor's reading of wave data from the clipboard (a whole RIFF/WAVE file in one
// block): data it takes has a layout the editor can hold and whole frames, no more samples
// than the block holds bytes for.
#include "VavClipWave.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A block of its own, so that a read past its end is caught.
    unsigned char* block = static_cast<unsigned char*>(malloc(size ? size : 1));
    if (size)
        memcpy(block, data, size);
    vav::PcmLayout layout;
    std::vector<int16_t> samples;
    const HRESULT hr = vav::ParseWave(block, size, &layout, samples);
    free(block);
    if (FAILED(hr))
        return 0;
    if (hr != S_OK || !layout.Valid() || samples.size() % size_t(layout.channels) != 0 || samples.size() > size)
        __builtin_trap();
    return 0;
}
