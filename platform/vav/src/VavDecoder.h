// Decoding an audio file into interleaved 16-bit blocks. The media library's audio file
// source opens the file through the library's reader module (WAV and its compressed kinds,
// Windows Media, whatever it builds a chain for) and its decoded output runs into a queue; MPEG audio files are decoded with
// libmpg123 (the library's chain hands their frames between threads one by one), Ogg Vorbis
// files, for which the library builds no chain, with libvorbisfile, and 16-bit PCM, float,
// A-law and mu-law WAV files straight from their data. The blocks come out in the source's own
// layout, or converted to one the caller sets.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VavErrors.h"
#include "VavPcmConvert.h"

namespace vav {

// One way of reading decoded frames of a file.
class SourceReader {
public:
    virtual ~SourceReader() = default;
    virtual PcmLayout Layout() const = 0;
    // Frames of the whole file, -1 when not known.
    virtual int64_t Frames() const = 0;
    // The name of the file's own format ("PCM", "MPEGLAYER3", "Ogg Vorbis" ...).
    virtual std::string FormatName() const = 0;
    // Up to maxFrames frames; *got 0 (with S_OK) at the end of the file.
    virtual HRESULT Read(int16_t* dst, size_t maxFrames, size_t* got) = 0;
};

class AudioDecoder {
public:
    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Opens the file; a failure leaves the decoder closed. VAV_E_NO_DECODER when the file's
    // kind is known but nothing here decodes it.
    HRESULT Open(const std::wstring& path);
    void Close();
    bool IsOpen() const { return m_reader != nullptr; }

    PcmLayout SourceLayout() const;
    // The layout of the blocks Read gives: the source's, unless set otherwise.
    PcmLayout OutputLayout() const { return m_converter.Output(); }
    HRESULT SetOutputLayout(PcmLayout layout);
    // Frames of the whole file in the output layout, -1 when not known.
    int64_t OutputFrames() const;
    std::string FormatName() const;

    // Appends up to maxSamples samples (whole frames of the output layout) to `out`; fewer
    // only at the end of the file, nothing once it is over.
    HRESULT Read(size_t maxSamples, std::vector<int16_t>& out);
    // The same into `dst` (room for maxSamples); *got samples were written.
    HRESULT Read(int16_t* dst, size_t maxSamples, size_t* got);

private:
    std::unique_ptr<SourceReader> m_reader;
    PcmConverter m_converter;
    std::vector<int16_t> m_pending;   // converted samples not handed out yet
    std::vector<int16_t> m_raw;
    bool m_sourceDone = false;
    uint64_t m_decodedFrames = 0;
};

// The readers (VavMediaReader.cpp, VavMp3Reader.cpp, VavVorbisReader.cpp, VavWaveReader.cpp).
// The wave reader answers S_FALSE for a file that is not a wave file or a well-formed one of
// another coding than 16-bit PCM, 32- or 64-bit float, A-law or mu-law, the MP3 reader for one not named as MPEG audio (or MPEG audio
// in another container), the Vorbis reader for one that does not begin with an Ogg page; their
// other failures say why a file of their kind cannot be read (VAV_E_NOT_AUDIO: no valid stream
// in it, a damaged header; VAV_E_NO_DECODER: Ogg pages of another codec).
HRESULT OpenMediaReader(const std::wstring& path, std::unique_ptr<SourceReader>* reader, bool* isOgg);
HRESULT OpenMp3Reader(const std::wstring& path, std::unique_ptr<SourceReader>* reader);
HRESULT OpenVorbisReader(const std::wstring& path, std::unique_ptr<SourceReader>* reader);
HRESULT OpenWaveReader(const std::wstring& path, std::unique_ptr<SourceReader>* reader);

}  // namespace vav
