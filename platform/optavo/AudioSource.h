// Audio files read as CD audio (44.1 kHz, 16-bit, stereo, little endian): uncompressed WAV
// files of any rate, sample size and channel count (PCM and floating point), and MP3 files
// decoded through the system's audio compression manager. Other files are refused.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace optavo {

// Why a file cannot be read: library error number, system error and text.
struct AudioError {
    DWORD en = 0;
    DWORD se = 0;
    std::string text;
};

class CdAudioSource {
public:
    virtual ~CdAudioSource() = default;
    // Bytes of CD audio the file gives in all (a multiple of 4, known when the file opens).
    uint64_t Size() const { return size_; }
    // Fills up to n bytes (rounded down to whole frames); *got is 0 once Size() bytes came.
    virtual bool Read(void* buffer, DWORD n, DWORD* got, AudioError& err) = 0;

protected:
    uint64_t size_ = 0;
};

// Opens a file of a supported kind; null (with err filled) when it cannot be read as audio.
std::unique_ptr<CdAudioSource> OpenCdAudio(const char* path, AudioError& err);

}  // namespace optavo
