// Decoded audio of a file at its own rate, before it is turned into CD audio (AudioSource):
// the readers of the supported file kinds, and the file access they share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "AudioSource.h"

namespace optavo {

// Interleaved float samples in [-1, 1) at the file's own rate and channel count.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    // Up to `max` frames (channels floats each) into out; *got is 0 at the end.
    virtual bool Read(float* out, size_t max, size_t* got, AudioError& err) = 0;

    int channels = 0;
    DWORD rate = 0;
    uint64_t frames = 0;  // the frames the file holds (for an MP3 file: as its frame headers count them)
};

// A file opened for sequential reading.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Open(const char* path, AudioError& err);
    uint64_t Size() const { return size_; }
    bool Seek(uint64_t pos, AudioError& err);
    // Reads up to n bytes; fewer only at the end of the file.
    bool Read(void* p, DWORD n, DWORD* got, AudioError& err);

private:
    bool Fail(const char* what, AudioError& err);

    HANDLE h_ = INVALID_HANDLE_VALUE;
    uint64_t size_ = 0;
    std::string path_;
};

// Readers; null with err set when the file is not of that kind or cannot be used.
std::unique_ptr<PcmSource> OpenWavPcm(std::unique_ptr<InputFile> file, AudioError& err);
std::unique_ptr<PcmSource> OpenMp3Pcm(std::unique_ptr<InputFile> file, AudioError& err);

// Error numbers of the library used by the readers.
constexpr DWORD kAudioInvalidInput = 2;
constexpr DWORD kAudioSystemCall = 5;
constexpr DWORD kAudioNotFound = 17;
constexpr DWORD kAudioTooBig = 18;

bool AudioFail(AudioError& err, DWORD en, const std::string& text, DWORD se = 0);

}  // namespace optavo
