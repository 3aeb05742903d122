// MP3 stream decoder: drives an MPEG Layer-3 codec of the Audio Compression Manager.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
#include <cstdint>
#include <functional>
#include <vector>

class CHttpInfo;

class CHttpMp3AcmDecoder
{
public:
    explicit CHttpMp3AcmDecoder(CHttpInfo* owner);
    ~CHttpMp3AcmDecoder();
    CHttpMp3AcmDecoder(const CHttpMp3AcmDecoder&) = delete;
    CHttpMp3AcmDecoder& operator=(const CHttpMp3AcmDecoder&) = delete;

    // Opens a conversion for input blocks of blockSize bytes with the channels, sample
    // rate and bitrate of the owner's record. S_OK or E_FAIL.
    HRESULT Prepare(DWORD blockSize);
    // Decodes one received chunk; out receives the PCM (empty on a converter failure).
    HRESULT Convert(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out);
    void Close();

    const WAVEFORMATEX& OutputFormat() const { return m_outFormat; }
    bool Prepared() const { return m_prepared; }
    MMRESULT LastResult() const { return m_lastResult; }
    // Receives the PCM bytes per second when Prepare builds the output format.
    void SetPcmRateSink(std::function<void(DWORD)> sink) { m_pcmRateSink = std::move(sink); }

    // Number of installed codecs that handle WAVE_FORMAT_MPEGLAYER3.
    static int CountMp3Codecs();

private:
    bool ConvertBlock(DWORD length, std::vector<uint8_t>& out, DWORD* used);

    CHttpInfo* m_owner;
    DWORD m_blockSize = 0;
    WAVEFORMATEX m_outFormat{};
    MMRESULT m_lastResult = 0;
    HACMSTREAM m_stream = nullptr;
    std::vector<uint8_t> m_src;
    std::vector<uint8_t> m_dst;
    ACMSTREAMHEADER m_header{};
    bool m_prepared = false;
    // Source bytes the converter left unconsumed, handed to it with the next chunk.
    std::vector<uint8_t> m_pending;
    std::function<void(DWORD)> m_pcmRateSink;
};
