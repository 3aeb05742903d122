// MP3 stream decoder: drives an MPEG Layer-3 codec of the Audio Compression Manager.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
#include <cstdint>
#include <functional>
#include <memory>

#include "Mp3BlockFeed.h"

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
    // Decodes one received chunk. *pcm and *size receive the PCM, decoded straight into the
    // decoder's output buffer; it stays valid until the next call. A converter failure drops
    // the rest of the chunk.
    HRESULT Convert(const uint8_t* bytes, size_t count, const uint8_t** pcm, size_t* size);
    void Close();

    const WAVEFORMATEX& OutputFormat() const { return m_outFormat; }
    bool Prepared() const { return m_prepared; }
    MMRESULT LastResult() const { return m_lastResult; }
    // Receives the PCM bytes per second when Prepare builds the output format.
    void SetPcmRateSink(std::function<void(DWORD)> sink) { m_pcmRateSink = std::move(sink); }

    // Number of installed codecs that handle WAVE_FORMAT_MPEGLAYER3.
    static int CountMp3Codecs();

private:
    bool ConvertBlock(const uint8_t* src, size_t length, size_t* used);
    void ReserveOutput(size_t bytes);

    CHttpInfo* m_owner;
    DWORD m_blockSize = 0;
    WAVEFORMATEX m_outFormat{};
    MMRESULT m_lastResult = 0;
    HACMSTREAM m_stream = nullptr;
    // Room for the PCM of one block.
    DWORD m_dstSize = 0;
    // The output buffer: the converter writes each block's PCM behind the previous one's.
    std::unique_ptr<uint8_t[]> m_out;
    size_t m_outCapacity = 0;
    size_t m_produced = 0;
    bool m_prepared = false;
    // Source bytes the converter left unconsumed go to it first with the next chunk.
    CMp3BlockFeed m_feed;
    std::function<void(DWORD)> m_pcmRateSink;
};
