// Fuzzes the audio components' WAV reader (16-bit PCM, float, A-law, mu-law) on a file: a
// file it takes gives at most the frames its header promised, in whole frames, and then ends.
#include "FuzzReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return vavfuzz::ReadWhole(data, size, "fuzz_vav_wave.wav", vav::OpenWaveReader, true);
}
