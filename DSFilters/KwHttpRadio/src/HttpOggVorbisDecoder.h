// Ogg Vorbis stream decoder of the radio source: format probe, decoding to 16-bit PCM,
// Vorbis comments into the station record, and cutting of whole pages for the saver.
#pragma once

#include "HttpLockedBuffer.h"

#include <windows.h>
#include <mmreg.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <string>
#include <vector>

class CHttpInfo;

// Language names of the comment "LANGUAGE" and their primary language identifiers.
int HttpLanguageCodeFromText(const std::string& text);
const char* HttpLanguageName(int code);   // empty text when the code has no row

// The stream header of DirectShow samples embedded in Ogg (56 bytes, natural layout).
struct HttpOggStreamHeader
{
    char    streamType[8];
    char    subType[4];
    int32_t size;
    int64_t timeUnit;
    int64_t samplesPerUnit;
    int32_t defaultLength;
    int32_t bufferSize;
    int16_t bitsPerSample;
    int16_t padding;
    union
    {
        struct { int32_t width, height; } video;
        struct { int16_t channels, blockAlign; int32_t avgBytesPerSec; } audio;
    };
};
static_assert(sizeof(HttpOggStreamHeader) == 56);

// Reads the stream header that follows the type byte of an identification packet. An
// audio header's extra bytes are taken as far as the packet holds them. False when the
// packet is too short or not such a header.
bool ParseHttpOggStreamHeader(const uint8_t* packet, size_t length, HttpOggStreamHeader* header,
                              std::vector<uint8_t>* extra);

// The comments of a Vorbis stream ("NAME=value"), the vendor and the language code.
class CHttpVorbisComments
{
public:
    CHttpVorbisComments();
    ~CHttpVorbisComments();
    void Load(const vorbis_comment& vc);
    void Load(const std::vector<std::string>& comments, const std::string& vendor);
    // Value of the first comment that begins with "NAME=" (any case); empty when none.
    std::string Lookup(const char* name) const;
    int LanguageCode() const;
    std::string Vendor() const;

    // The lookup on a single comment of a given length (no terminator needed).
    static bool MatchComment(const char* comment, size_t length, const char* name, std::string* value);

private:
    std::vector<std::string> m_comments;
    std::string m_vendor;
    int m_language = 0;
    mutable CRITICAL_SECTION m_lock;
};

class CHttpOggVorbisDecoder
{
public:
    explicit CHttpOggVorbisDecoder(CHttpInfo* owner);
    ~CHttpOggVorbisDecoder();
    CHttpOggVorbisDecoder(const CHttpOggVorbisDecoder&) = delete;
    CHttpOggVorbisDecoder& operator=(const CHttpOggVorbisDecoder&) = delete;

    // Forgets the previous stream entirely (format, headers, pages, comments): the reader
    // calls it when a run starts, so that a reused filter takes the new station's format.
    void Reset();
    // S_OK when the data holds complete Vorbis headers, S_FALSE when not yet, else an error.
    // Within one run the first complete result stands.
    HRESULT Probe(const uint8_t* bytes, size_t count);
    // Decodes a received chunk: S_OK with the PCM while the output is active, else S_FALSE.
    HRESULT Decode(const uint8_t* bytes, size_t count, std::vector<uint8_t>& pcm);

    bool TakeNewComments();
    void GetPages(CHttpLockedBuffer** pages, CHttpLockedBuffer** headerPages, bool* newHeaderPages);
    void ReleasePages();
    void SetOutputActive(bool active) { m_outputActive = active; }
    const WAVEFORMATEX& OutputFormat() const { return m_format; }
    // Nominal bitrate in kbit/s once synthesis is ready, else 0.
    int Bitrate() const;
    size_t PcmCapacity() const { return m_pcm.capacity(); }
    int HeaderKind() const { return m_headerKind; }
    int IncompleteHeaderSearches() const { return m_incompleteHeaderSearches; }
    // The pause after each decoded page (5 ms; it keeps the reader thread from hogging a core).
    void SetPagePause(DWORD ms) { m_pagePause = ms; }

    // 16-bit conversion of one float sample.
    static int16_t ToPcm16(float sample);

private:
    void ResetStream();
    void BeginLink(int serial);
    // Handles one header packet; false when the stream cannot be decoded.
    void HandleHeaderPacket(ogg_packet& packet);
    HRESULT MakeSynthesisReady();
    void ClearSynthesis();
    void ReadComments();
    void SynthesizePacket(ogg_packet& packet);
    int DrainPackets();
    void TrimAtEnd(bool eos, int64_t granule);
    bool SameAsLinkBos(const ogg_page& page) const;
    static void AppendPage(std::vector<uint8_t>& out, const ogg_page& page);
    void KeepPage(const ogg_page& page, bool headerPhase);

    static constexpr size_t kMaxHeaderPages = 256 * 1024;

    CHttpInfo* m_owner;
    ogg_sync_state m_sync{};
    bool m_commentsChanged = true;
    char (*m_previousTags)[4080];
    int m_serial = -1;
    bool m_headersComplete = false;
    int m_headerKind = 255;          // 0 Vorbis, 1 other embedded stream, 255 none or failed
    bool m_firstPage = true;
    bool m_firstData = true;
    bool m_streamInit = false;
    ogg_stream_state m_stream{};
    long m_lastPageNo = -1;          // last page of the current serial fed to the stream
    bool m_probeLeftovers = false;   // the probe left packets in the stream
    bool m_probeEos = false;
    int64_t m_probeGranule = -1;
    HttpOggStreamHeader m_embedded{};
    std::vector<uint8_t> m_embeddedExtra;
    std::vector<uint8_t> m_headerPackets[3];
    vorbis_info m_info{};
    vorbis_comment m_comment{};
    bool m_vorbisInit = false;
    int m_linkHeaders = 0;           // Vorbis headers read of the current link
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    bool m_synthesisReady = false;
    bool m_linkDecodable = false;    // the link's format equals the output format
    bool m_linkFromStart = false;    // the link was seen from its first page
    int64_t m_linkSamples = 0;
    int m_samplesPerConversion = 0;
    std::vector<uint8_t> m_pcm;
    WAVEFORMATEX m_format{};
    CHttpLockedBuffer m_accumulator;
    CHttpVorbisComments m_comments;
    bool m_newComments = false;
    volatile bool m_outputActive = false;
    CHttpLockedBuffer m_pages;
    CHttpLockedBuffer m_headerPagesBuf;
    int m_incompleteHeaderSearches = 0;
    std::vector<uint8_t> m_linkHeaderPages;   // pages of the current title's headers so far
    bool m_linkHeaderPhase = false;
    std::vector<uint8_t> m_linkBosPage;       // page header of the current title's first page
    bool m_newHeaderPages = false;
    DWORD m_pagePause = 5;
};
