// Fuzzes the disc library's reading of the WAV files an audio disc is burned from, with their
// conversion to CD audio: a file it takes gives exactly the bytes of CD audio it announced, in
// whole frames, and then ends. (MP3 files go to the system's decoder, which is not here: they
// are refused in this build.)
#include "AudioPcm.h"
#include "AudioSource.h"
#include "FuzzInput.h"

#include <cstdio>
#include <string>
#include <vector>

namespace optavo {
std::unique_ptr<PcmSource> OpenMp3Pcm(std::unique_ptr<InputFile>, AudioError& err)
{
    err.en = 1;
    err.text = "no MP3 decoder in the fuzz build";
    return nullptr;
}
}  // namespace optavo

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = svfuzz::InputFile(data, size, "fuzz_optavo.wav");
    if (path.empty())
        return 0;
    optavo::AudioError err;
    std::unique_ptr<optavo::CdAudioSource> src = optavo::OpenCdAudio(path.c_str(), err);
    if (!src)
        return 0;
    const uint64_t announced = src->Size();
    // A bound on the work per input: a header may promise hours of audio.
    if (announced % 4 != 0)
        __builtin_trap();
    if (announced > (uint64_t(8) << 20))
        return 0;
    std::vector<uint8_t> buf(65536);
    uint64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!src->Read(buf.data(), DWORD(buf.size()), &got, err))
            return 0;
        if (got == 0)
            break;
        if (got % 4 != 0 || got > buf.size())
            __builtin_trap();
        total += got;
        if (total > announced)
            __builtin_trap();
    }
    if (total != announced)
        __builtin_trap();
    return 0;
}
