/*
 * Turns an Ogg byte stream into 16-bit PCM with libogg and libvorbis, and keeps the same pages as
 * raw bytes for a saver. Probe runs first: it reads a title's three header packets, fixes the
 * output format and leaves the audio packets it met queued in the Ogg stream. Decode drains that
 * queue, then cuts its input into pages, pages into packets and packets into samples, starting
 * over whenever a chained title begins. ReadComments publishes the tags in the owner's record
 * block, and its verdict on whether they changed decides how KeepPage passes on the header pages.
 */
#include "HttpOggVorbisDecoder.h"
#include "HttpInfo.h"

#include <algorithm>
#include <cstring>

namespace {

struct LanguageRow
{
    const char* name;
    int id;
};

// Croatian and Serbian share id 26, so row order matters: HttpLanguageName(26) stops at the
// earlier row and gives "Croatian". No row has id 0, which stands for an unknown language.
const LanguageRow kLanguages[] = {
    {"Afrikaans", 54}, {"Albanian", 28}, {"Arabic", 1},      {"Basque", 45},     {"Belarusian", 35},
    {"Bulgarian", 2},  {"Catalan", 3},   {"Chinese", 4},     {"Croatian", 26},   {"Czech", 5},
    {"Danish", 6},     {"Dutch", 19},    {"English", 9},     {"Estonian", 37},   {"Faeroese", 56},
    {"Farsi", 41},     {"Finnish", 11},  {"French", 12},     {"German", 7},      {"Greek", 8},
    {"Hebrew", 13},    {"Hungarian", 14}, {"Icelandic", 15}, {"Indonesian", 33}, {"Italian", 16},
    {"Japanese", 17},  {"Korean", 18},   {"Latvian", 38},    {"Lithuanian", 39}, {"Malay", 62},
    {"Norwegian", 20}, {"Polish", 21},   {"Portuguese", 22}, {"Romanian", 24},   {"Russian", 25},
    {"Serbian", 26},   {"Slovak", 27},   {"Slovenian", 36},  {"Spanish", 10},    {"Swahili", 65},
    {"Swedish", 29},   {"Thai", 30},     {"Turkish", 31},    {"Ukrainian", 34},
};

// Entry i fills szTags[i] of the station info, so the order here is the order of the slots there.
const char* const kTagNames[HTTPRADIO_TAG_COUNT] = {"ARTIST",    "TITLE",     "VERSION", "TRACKNUMBER",
                                                    "PERFORMER", "COPYRIGHT", "LICENSE", "ORGANIZATION",
                                                    "GENRE",     "DESCRIPTION"};

// Plain ASCII and independent of the locale: bytes of UTF-8 sequences pass unchanged.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Vorbis header packets have types 1, 3 and 5, all odd, while an audio packet has the lowest bit
// of its first byte clear. An empty packet counts as no header.
bool IsHeaderPacket(const ogg_packet& p)
{
    return p.bytes > 0 && (p.packet[0] & 1);
}

} // namespace

// ---- languages ----------------------------------------------------------------------

int HttpLanguageCodeFromText(const std::string& text)
{
    // Also guards the access to t[0] below.
    if (text.empty())
        return 0;
    std::string t = text;
    t[0] = AsciiUpper(t[0]);
    for (size_t i = 1; i < t.size(); ++i)
        t[i] = AsciiLower(t[i]);
    // Only the start of the text has to match a row: "ENGLISH (US)" becomes "English (us)" and
    // gives 9, while the shorter "Eng" matches nothing and gives 0.
    for (const LanguageRow& row : kLanguages)
        if (t.compare(0, std::strlen(row.name), row.name) == 0)
            return row.id;
    return 0;
}

const char* HttpLanguageName(int code)
{
    for (const LanguageRow& row : kLanguages)
        if (row.id == code)
            return row.name;
    return "";
}

// ---- embedded stream header -------------------------------------------------------

bool ParseHttpOggStreamHeader(const uint8_t* packet, size_t length, HttpOggStreamHeader* header,
                              std::vector<uint8_t>* extra)
{
    // Cleared before any check, so a caller never keeps the extra bytes of an earlier packet; the
    // header argument, by contrast, is written only on success.
    if (extra)
        extra->clear();
    // One packet type byte precedes the structure, hence the 1 here and in every offset below.
    if (!packet || length < 1 + sizeof(HttpOggStreamHeader))
        return false;
    HttpOggStreamHeader h;
    // Copied out because packet + 1 need not be aligned for the structure.
    std::memcpy(&h, packet + 1, sizeof(h));
    const bool video = std::memcmp(h.streamType, "video", 5) == 0;
    const bool audio = std::memcmp(h.streamType, "audio", 5) == 0;
    const bool text = std::memcmp(h.streamType, "text", 4) == 0;
    if (!video && !audio && !text)
        return false;
    if (audio && extra)
    {
        // The header's size counts the extra bytes; take no more than the packet holds.
        const size_t available = length - 1 - sizeof(HttpOggStreamHeader);
        // A size at or below the structure's own, negative ones included, means no extra bytes. If
        // the size declares 20 extra bytes and the packet holds 12 after the structure, 12 are
        // taken.
        const size_t declared = h.size > int32_t(sizeof(HttpOggStreamHeader))
                                    ? size_t(h.size) - sizeof(HttpOggStreamHeader)
                                    : 0;
        const size_t n = std::min(available, declared);
        const uint8_t* from = packet + 1 + sizeof(HttpOggStreamHeader);
        extra->assign(from, from + n);
    }
    if (header)
        *header = h;
    return true;
}

// ---- comments -----------------------------------------------------------------------

CHttpVorbisComments::CHttpVorbisComments()
{
    InitializeCriticalSection(&m_lock);
}

CHttpVorbisComments::~CHttpVorbisComments()
{
    DeleteCriticalSection(&m_lock);
}

// Matches "NAME=value" without regard to ASCII case: for name "TITLE", "title=Foo" yields "Foo"
// and "TITLE=" yields an empty value, while "TITLES=x" fails because the sign is not at index 5.
// On a mismatch the value is left as it was, which Lookup relies on.
bool CHttpVorbisComments::MatchComment(const char* comment, size_t length, const char* name, std::string* value)
{
    const size_t n = std::strlen(name);
    if (!comment || length < n + 1 || comment[n] != '=')
        return false;
    for (size_t i = 0; i < n; ++i)
        if (AsciiLower(comment[i]) != AsciiLower(name[i]))
            return false;
    if (value)
        value->assign(comment + n + 1, comment + length);
    return true;
}

// Strings are built from their stated lengths rather than up to a zero byte. The list is complete
// before the other overload takes the lock, so the lock is held only for the exchange.
void CHttpVorbisComments::Load(const vorbis_comment& vc)
{
    std::vector<std::string> list;
    for (int i = 0; i < vc.comments; ++i)
    {
        if (!vc.user_comments[i] || vc.comment_lengths[i] < 0)
            continue;
        list.emplace_back(vc.user_comments[i], size_t(vc.comment_lengths[i]));
    }
    Load(list, vc.vendor ? vc.vendor : "");
}

void CHttpVorbisComments::Load(const std::vector<std::string>& comments, const std::string& vendor)
{
    EnterCriticalSection(&m_lock);
    m_comments = comments;
    m_vendor = vendor;
    m_language = 0;
    std::string language;
    for (const std::string& c : m_comments)
        if (MatchComment(c.data(), c.size(), "LANGUAGE", &language))
        {
            // "off" is stored as 9, the id of English in kLanguages. The first LANGUAGE comment
            // decides, even if its text is unknown and gives 0.
            m_language = (_stricmp(language.c_str(), "off") == 0) ? 9 : HttpLanguageCodeFromText(language);
            break;
        }
    LeaveCriticalSection(&m_lock);
}

// Returns the first match as a copy made under the lock, so the result stays valid when a later
// title replaces the list. A missing comment and one with an empty value look the same to the
// caller.
std::string CHttpVorbisComments::Lookup(const char* name) const
{
    std::string value;
    EnterCriticalSection(&m_lock);
    for (const std::string& c : m_comments)
        if (MatchComment(c.data(), c.size(), name, &value))
            break;
    LeaveCriticalSection(&m_lock);
    return value;
}

int CHttpVorbisComments::LanguageCode() const
{
    EnterCriticalSection(&m_lock);
    int code = m_language;
    LeaveCriticalSection(&m_lock);
    return code;
}

std::string CHttpVorbisComments::Vendor() const
{
    EnterCriticalSection(&m_lock);
    std::string v = m_vendor;
    LeaveCriticalSection(&m_lock);
    return v;
}

// ---- decoder ------------------------------------------------------------------------

CHttpOggVorbisDecoder::CHttpOggVorbisDecoder(CHttpInfo* owner)
    : m_owner(owner), m_previousTags(new char[HTTPRADIO_TAG_COUNT][4080]())
{
    ogg_sync_init(&m_sync);
}

CHttpOggVorbisDecoder::~CHttpOggVorbisDecoder()
{
    // The synthesis and stream state go first, then the page buffer.
    ResetStream();
    ogg_sync_clear(&m_sync);
    delete[] m_previousTags;
}

// Full scale is 32767 both ways: 1.0 gives 32767, -1.0 gives -32767, and 0.5 (16383.5) gives
// 16383. Louder samples are clamped before the cast, which would otherwise wrap them round.
int16_t CHttpOggVorbisDecoder::ToPcm16(float sample)
{
    const double v = double(sample) * 32767.0;
    if (v >= 32767.0)
        return 32767;
    if (v <= -32768.0)
        return -32768;
    return static_cast<int16_t>(static_cast<int>(v));   // truncates towards zero
}

void CHttpOggVorbisDecoder::ClearSynthesis()
{
    if (m_synthesisReady)
    {
        // The block goes before the dsp state it was set up from. The dsp state in turn refers to
        // m_info, so callers must run ClearSynthesis before vorbis_info_clear.
        vorbis_block_clear(&m_block);
        vorbis_dsp_clear(&m_dsp);
        m_synthesisReady = false;
    }
}

// Frees the libvorbis and libogg stream state and forgets the current title. The flags make
// repeated calls harmless. m_headerKind, the format, the previous tags and the page buffers are
// left alone; Reset deals with those.
void CHttpOggVorbisDecoder::ResetStream()
{
    ClearSynthesis();
    if (m_vorbisInit)
    {
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
        m_vorbisInit = false;
    }
    if (m_streamInit)
    {
        ogg_stream_clear(&m_stream);
        m_streamInit = false;
    }
    // -1 means no title has been started; Probe then waits for a beginning-of-stream page.
    m_serial = -1;
    m_lastPageNo = -1;
    m_linkHeaders = 0;
    m_headersComplete = false;
    m_linkDecodable = false;
}

// Prepares for a wholly new stream. With the previous tags zeroed, the first title that has tags
// counts as changed. m_outputActive and m_pagePause keep their settings.
void CHttpOggVorbisDecoder::Reset()
{
    ResetStream();
    ogg_sync_reset(&m_sync);
    m_headerKind = 255;
    m_format = WAVEFORMATEX{};
    m_embedded = HttpOggStreamHeader{};
    m_embeddedExtra.clear();
    m_firstPage = true;
    m_firstData = true;
    m_probeLeftovers = false;
    m_probeEos = false;
    m_probeGranule = -1;
    m_linkFromStart = false;
    m_linkSamples = 0;
    m_pcm.clear();
    m_accumulator.Clear();
    m_pages.Clear();
    m_headerPagesBuf.Clear();
    m_linkHeaderPages.clear();
    m_linkHeaderPhase = false;
    m_linkBosPage.clear();
    m_newHeaderPages = false;
    m_newComments = false;
    m_commentsChanged = true;
    std::memset(m_previousTags, 0, sizeof(char[HTTPRADIO_TAG_COUNT][4080]));
    m_incompleteHeaderSearches = 0;
}

// Starts a logical stream: fresh info and comment structures, packet state bound to the new
// serial, counters at zero. m_format is not touched, since the output format outlives a title, and
// neither is m_headersComplete, which belongs to the probe.
void CHttpOggVorbisDecoder::BeginLink(int serial)
{
    ClearSynthesis();
    if (m_vorbisInit)
    {
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comment);
    m_vorbisInit = true;
    // Resetting the serial also drops packets still queued from the title before.
    if (m_streamInit)
        ogg_stream_reset_serialno(&m_stream, serial);
    else
        ogg_stream_init(&m_stream, serial);
    m_streamInit = true;
    m_serial = serial;
    m_lastPageNo = -1;
    m_linkHeaders = 0;
    m_linkDecodable = false;
    m_linkSamples = 0;
    // From here pages are gathered in m_linkHeaderPages until the headers are complete or the
    // attempt is given up.
    m_linkHeaderPhase = true;
    m_linkHeaderPages.clear();
}

// Used by Probe alone; later titles have their headers read in DrainPackets. The packet must not
// be empty, which IsHeaderPacket has ensured.
void CHttpOggVorbisDecoder::HandleHeaderPacket(ogg_packet& packet)
{
    const int type = packet.packet[0] & 7;
    if (type == 1)
    {
        static const char kEmbedded[] = "Direct Show Samples embedded in Ogg";
        const size_t n = sizeof(kEmbedded) - 1;
        const bool embeddedText = size_t(packet.bytes) >= 1 + n && std::memcmp(packet.packet + 1, kEmbedded, n) == 0;
        if (embeddedText || ParseHttpOggStreamHeader(packet.packet, size_t(packet.bytes), &m_embedded, &m_embeddedExtra))
        {
            m_headerKind = 1;   // such a stream is not decoded here
            // Marking the headers complete ends the probe's packet loop; MakeSynthesisReady then
            // refuses any kind other than 0, so Probe returns a failure and m_headerKind tells
            // why.
            m_headersComplete = true;
            return;
        }
        if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) != 0)
        {
            m_headerKind = 255;
            m_headersComplete = true;
            m_format = WAVEFORMATEX{};
            return;
        }
        m_headerPackets[0].assign(packet.packet, packet.packet + packet.bytes);
        m_format = WAVEFORMATEX{};
        m_format.wFormatTag = WAVE_FORMAT_PCM;
        m_format.nChannels = static_cast<WORD>(m_info.channels);
        m_format.nSamplesPerSec = static_cast<DWORD>(m_info.rate);
        m_format.wBitsPerSample = 16;
        // Two bytes per sample and channel: 44100 Hz stereo gives a block of 4 bytes and 176400
        // bytes a second.
        m_format.nBlockAlign = static_cast<WORD>(m_info.channels * 2);
        m_format.nAvgBytesPerSec = m_format.nBlockAlign * m_format.nSamplesPerSec;
        m_headerKind = 0;
        m_linkHeaders = 1;
    }
    else if (type == 3)
    {
        if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0)
        {
            m_headerPackets[1].assign(packet.packet, packet.packet + packet.bytes);
            // The maximum keeps a repeated comment header from lowering the count.
            m_linkHeaders = std::max(m_linkHeaders, 2);
        }
    }
    else if (type == 5 && m_headerKind == 0)
    {
        if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0)
        {
            m_headerPackets[2].assign(packet.packet, packet.packet + packet.bytes);
            m_linkHeaders = 3;
        }
    }
}

// Needs all three headers, since the decoder's tables come from the setup header. If it fails
// after the synthesis was set up, m_synthesisReady is already true, so the ResetStream in Probe
// frees it.
HRESULT CHttpOggVorbisDecoder::MakeSynthesisReady()
{
    if (m_headerKind != 0 || !m_headersComplete || !m_streamInit || m_linkHeaders < 3)
        return E_FAIL;
    if (m_info.channels <= 0)
        return E_FAIL;
    // Sample frames that fit the 4096-entry conversion area in SynthesizePacket: 2048 for stereo,
    // 682 for six channels.
    m_samplesPerConversion = 4096 / m_info.channels;
    if (vorbis_synthesis_init(&m_dsp, &m_info) != 0)
        return E_FAIL;
    vorbis_block_init(&m_dsp, &m_block);
    m_synthesisReady = true;
    m_linkDecodable = true;
    try
    {
        m_pcm.clear();
        // Room for 20 seconds, 3528000 bytes at 44100 Hz stereo, so that appending samples seldom
        // reallocates.
        m_pcm.reserve(size_t(20) * m_format.nAvgBytesPerSec);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// S_OK means ready to decode, S_FALSE that more data is needed, and a failure code that the stream
// cannot be decoded here. Nothing is carried over from an S_FALSE call, so the next one must again
// bring the data from its beginning. Once it has succeeded, further calls return at once.
HRESULT CHttpOggVorbisDecoder::Probe(const uint8_t* bytes, size_t count)
{
    if (m_headersComplete && m_synthesisReady)
        return S_OK;
    if (!bytes || count < 4)
        return S_FALSE;
    count = std::min<size_t>(count, 65536);

    ResetStream();
    m_headerKind = 255;
    ogg_sync_reset(&m_sync);
    char* buffer = ogg_sync_buffer(&m_sync, long(count));
    std::memcpy(buffer, bytes, count);
    ogg_sync_wrote(&m_sync, long(count));

    m_pages.Clear();
    m_headerPagesBuf.Clear();
    m_linkHeaderPages.clear();
    m_newHeaderPages = false;

    ogg_page page;
    int rc;
    while ((rc = ogg_sync_pageout(&m_sync, &page)) != 0)
    {
        if (rc < 0)
            continue;
        if (m_serial == -1)
        {
            if (!ogg_page_bos(&page))
                continue;   // a stream joined in its middle has no headers to start from
            BeginLink(ogg_page_serialno(&page));
        }
        if (ogg_page_serialno(&page) != m_serial)
        {
            if (m_headersComplete)
                break;      // the next title begins: decoding takes it from here
            // Before the headers are complete, pages of other serials are passed over, as they may
            // belong to streams multiplexed with this one.
            continue;
        }
        // Settled before the packets are read, so the page that completes the third header still
        // counts as a header page. Vorbis starts its audio on a fresh page, so the two kinds do
        // not mix.
        const bool headerPage = !m_headersComplete && m_linkHeaders < 3;
        if (ogg_page_bos(&page))
            m_linkBosPage.assign(page.header, page.header + page.header_len);
        ogg_stream_pagein(&m_stream, &page);
        m_lastPageNo = ogg_page_pageno(&page);
        m_probeEos = ogg_page_eos(&page) != 0;
        m_probeGranule = ogg_page_granulepos(&page);
        if (headerPage)
            AppendPage(m_linkHeaderPages, page);
        else
        {
            std::vector<uint8_t> bytesOfPage;
            AppendPage(bytesOfPage, page);
            m_pages.Append(bytesOfPage.data(), long(bytesOfPage.size()));
        }
        ogg_packet packet;
        int prc;
        // Packets are peeked at first and removed only when they prove to be headers. Once the
        // headers are complete the loop no longer runs, and the audio packets of later pages
        // simply queue up in m_stream.
        while (!m_headersComplete && (prc = ogg_stream_packetpeek(&m_stream, &packet)) != 0)
        {
            if (prc < 0)
            {
                ogg_stream_packetout(&m_stream, &packet);
                continue;
            }
            if (!IsHeaderPacket(packet))
            {
                // The first audio packet ends the headers; it stays in the stream so
                // that decoding starts with it.
                m_headersComplete = true;
                break;
            }
            ogg_stream_packetout(&m_stream, &packet);
            HandleHeaderPacket(packet);
        }
    }

    // Three headers alone are not enough: the flag is set by the first packet that is not a
    // header, so the probed data must reach the audio.
    if (!m_headersComplete)
    {
        ResetStream();
        m_pages.Clear();
        m_linkHeaderPages.clear();
        return S_FALSE;
    }
    HRESULT hr = MakeSynthesisReady();
    if (FAILED(hr))
    {
        // The kind outlives the failure, so that an embedded stream (1) can be told from an
        // unrecognised one (255).
        const int kind = m_headerKind;
        ResetStream();
        m_pages.Clear();
        m_linkHeaderPages.clear();
        m_format = WAVEFORMATEX{};
        m_headerKind = kind;
        return hr;
    }
    m_linkFromStart = true;
    m_linkSamples = 0;
    m_probeLeftovers = true;
    // Must come before the test of m_commentsChanged below, which it sets.
    ReadComments();
    // Drops a partly received page and any unread rest. Decode expects these bytes again and skips
    // pages by number: if the probe took pages 0 to 4, decoding goes on with page 5.
    ogg_sync_reset(&m_sync);
    m_firstPage = true;
    m_firstData = true;
    // Header pages for the saver; the audio pages of the probed data follow them.
    m_headerPagesBuf.Assign(m_linkHeaderPages.data(), long(m_linkHeaderPages.size()));
    if (m_commentsChanged)
        m_newHeaderPages = true;
    else if (!m_linkHeaderPages.empty())
    {
        // Unchanged tags start no new file, so the header pages are put in front of the audio
        // pages and stay part of the page run.
        std::vector<uint8_t> all = m_linkHeaderPages;
        all.insert(all.end(), m_pages.Data(), m_pages.Data() + m_pages.Size());
        m_pages.Assign(all.data(), long(all.size()));
    }
    m_linkHeaderPages.clear();
    m_linkHeaderPhase = false;
    return S_OK;
}

void CHttpOggVorbisDecoder::ReadComments()
{
    m_comments.Load(m_comment);
    HttpRadioInfoBlock* block = m_owner->RecordBlock();
    HttpRadioStationInfo& info = block->info;
    // Lookup takes the lock of m_comments while this one is held, so code that needs both must
    // take the block's lock first.
    EnterCriticalSection(&block->lock);
    bool changed = false, allEmpty = true;
    for (int i = 0; i < HTTPRADIO_TAG_COUNT; ++i)
    {
        const std::string value = m_comments.Lookup(kTagNames[i]);
        CHttpInfo::CopyText(info.szTags[i], sizeof(info.szTags[i]), value.c_str());
        if (info.szTags[i][0])
            allEmpty = false;
        // The stored text is compared, after CopyText has fitted it to the field, and not the raw
        // comment.
        if (std::strcmp(info.szTags[i], m_previousTags[i]) != 0)
            changed = true;
    }
    info.nTagsState = 2;
    if (allEmpty)
    {
        // A title without any tags keeps the texts of the one before and counts as unchanged, so
        // it does not call for new header pages.
        changed = false;
        for (int i = 0; i < HTTPRADIO_TAG_COUNT; ++i)
            std::memcpy(info.szTags[i], m_previousTags[i], sizeof(info.szTags[i]));
    }
    else
    {
        for (int i = 0; i < HTTPRADIO_TAG_COUNT; ++i)
            std::memcpy(m_previousTags[i], info.szTags[i], sizeof(info.szTags[i]));
    }
    m_commentsChanged = changed;
    std::memset(info.szLanguage, 0, sizeof(info.szLanguage));
    CHttpInfo::CopyText(info.szLanguage, sizeof(info.szLanguage), HttpLanguageName(m_comments.LanguageCode()));
    info.nReserved3 = 0;
    LeaveCriticalSection(&block->lock);
    // Set even when the texts are the same: it reports that comments were read, whereas
    // m_commentsChanged tells whether they differ.
    m_newComments = true;
}

void CHttpOggVorbisDecoder::SynthesizePacket(ogg_packet& packet)
{
    // Titles whose format differs from the output end here; their pages are still kept for the
    // saver.
    if (!m_synthesisReady || !m_linkDecodable)
        return;
    if (vorbis_synthesis(&m_block, &packet) != 0)
        return;
    vorbis_synthesis_blockin(&m_dsp, &m_block);
    float** pcm;
    int samples;
    const int channels = m_info.channels;
    int16_t conversion[4096];
    // libvorbis offers what it has ready and vorbis_synthesis_read says how much was used. With
    // 3000 stereo samples waiting, the first round takes 2048 and the second 952.
    while ((samples = vorbis_synthesis_pcmout(&m_dsp, &pcm)) > 0)
    {
        const int n = std::min(samples, m_samplesPerConversion);
        // While the output is active the samples are interleaved straight into the PCM
        // block; otherwise into the conversion area, and only the link's count goes on.
        int16_t* to = conversion;
        if (m_outputActive)
        {
            const size_t at = m_pcm.size();
            // m_pcm counts bytes: 2048 stereo samples add 8192. The pointer is taken after the
            // resize, which may move the data.
            m_pcm.resize(at + size_t(n) * channels * 2);
            to = reinterpret_cast<int16_t*>(m_pcm.data() + at);
        }
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                to[i * channels + c] = ToPcm16(pcm[c][i]);
        // Counted per channel and even while the output is off, because TrimAtEnd compares the sum
        // with a granule position.
        m_linkSamples += n;
        vorbis_synthesis_read(&m_dsp, n);
    }
}

// Empties m_stream and returns the number of packets, headers included; gaps are not counted.
// Decode uses the number to judge its first page.
int CHttpOggVorbisDecoder::DrainPackets()
{
    int packets = 0;
    ogg_packet packet;
    int prc;
    while ((prc = ogg_stream_packetout(&m_stream, &packet)) != 0)
    {
        if (prc < 0)
            continue;
        ++packets;
        if (IsHeaderPacket(packet))
        {
            const int type = packet.packet[0] & 7;
            // The headers must arrive in the order 1, 3, 5, each accepted by libvorbis, and
            // m_linkHeaders records how far they have come.
            if (m_linkHeaders < 3)
            {
                if (type == 1 && vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0)
                    m_linkHeaders = 1;
                else if (type == 3 && m_linkHeaders == 1 &&
                         vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0)
                {
                    m_linkHeaders = 2;
                    // Runs before the third header is accepted, so m_commentsChanged is already
                    // right when KeepPage finds the headers complete.
                    ReadComments();
                }
                else if (type == 5 && m_linkHeaders == 2 &&
                         vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0)
                {
                    m_linkHeaders = 3;
                    // The output format is fixed; a title of another format is skipped.
                    if (m_info.channels == m_format.nChannels && DWORD(m_info.rate) == m_format.nSamplesPerSec &&
                        vorbis_synthesis_init(&m_dsp, &m_info) == 0)
                    {
                        vorbis_block_init(&m_dsp, &m_block);
                        m_synthesisReady = true;
                        m_linkDecodable = true;
                    }
                }
                else
                    m_linkHeaderPhase = false;   // not a Vorbis title: its pages pass as they are
            }
            else if (type == 3)
            {
                // New comments in the middle of a title: the structure still holds the old ones
                // and is emptied so that the new set replaces them.
                vorbis_comment_clear(&m_comment);
                vorbis_comment_init(&m_comment);
                if (vorbis_synthesis_headerin(&m_info, &m_comment, &packet) == 0)
                    ReadComments();
            }
            continue;
        }
        // Audio before the third header means the headers will not be completed; KeepPage then
        // releases the pages gathered so far.
        if (m_linkHeaders < 3)
            m_linkHeaderPhase = false;
        SynthesizePacket(packet);
    }
    return packets;
}

void CHttpOggVorbisDecoder::TrimAtEnd(bool eos, int64_t granule)
{
    // The last page of a title ends it at its granule position.
    if (eos && m_linkFromStart && granule >= 0 && m_linkSamples > granule)
    {
        const size_t excess = size_t(m_linkSamples - granule) * m_info.channels * 2;
        // The block may hold less than the excess, for instance when the output is off, so the
        // size stops at zero.
        m_pcm.resize(m_pcm.size() > excess ? m_pcm.size() - excess : 0);
        m_linkSamples = granule;
    }
}

// Needs a successful Probe, which sets the format that titles are held to. Returns S_FALSE with no
// PCM while the output is off, though comments, sample counts and pages are still kept up. Without
// input it still handles what is already buffered.
HRESULT CHttpOggVorbisDecoder::Decode(const uint8_t* bytes, size_t count, std::vector<uint8_t>& pcm)
{
    pcm.clear();
    m_pcm.clear();
    if (bytes && count)
    {
        // The first call asks for 64 KB extra to spare early regrowth; only the bytes really
        // copied are reported to libogg.
        char* buffer = ogg_sync_buffer(&m_sync, long(count + (m_firstData ? 65536 : 0)));
        if (!buffer)
            return E_OUTOFMEMORY;
        std::memcpy(buffer, bytes, count);
        ogg_sync_wrote(&m_sync, long(count));
        m_firstData = false;
    }

    // Packets of the pages the probe took in come first.
    if (m_probeLeftovers && m_streamInit)
    {
        m_probeLeftovers = false;
        DrainPackets();
        // Uses the end mark and granule of the last page the probe took in, after its packets have
        // been counted.
        TrimAtEnd(m_probeEos, m_probeGranule);
    }

    // Every complete page is decoded, in stream order.
    ogg_page page;
    int rc;
    while ((rc = ogg_sync_pageout(&m_sync, &page)) != 0)
    {
        if (rc < 0)
            continue;
        const int serial = ogg_page_serialno(&page);
        const long pageNo = ogg_page_pageno(&page);
        const bool bos = ogg_page_bos(&page) != 0;
        // A chained title may reuse the serial, so a beginning page that differs from the current
        // one also starts a new link. The same beginning page fed again after the probe is
        // recognised and skipped by its number.
        if (serial == m_serial && !(bos && !SameAsLinkBos(page)))
        {
            if (pageNo <= m_lastPageNo)
                continue;   // already seen (by the probe)
        }
        else
        {
            if (!bos)
                continue;   // a stream whose headers were never seen
            BeginLink(serial);   // a new logical stream of a chain (next title)
            m_linkFromStart = true;
        }
        if (bos)
            m_linkBosPage.assign(page.header, page.header + page.header_len);
        // Noted before draining, which may end the phase; the page itself still belongs with the
        // gathered headers.
        const bool headerPhase = m_linkHeaderPhase;
        ogg_stream_pagein(&m_stream, &page);
        m_lastPageNo = pageNo;

        const int packets = DrainPackets();
        KeepPage(page, headerPhase);
        if (m_firstPage)
        {
            m_firstPage = false;
            // The first page that was not skipped has to complete at least one packet, or the call
            // fails.
            if (packets == 0)
                return E_FAIL;
        }
        TrimAtEnd(ogg_page_eos(&page) != 0, ogg_page_granulepos(&page));
        if (m_pagePause)
            Sleep(m_pagePause);
    }

    // Counts the calls that ended with a title's headers still unfinished.
    if (m_linkHeaderPhase)
        ++m_incompleteHeaderSearches;
    if (!m_outputActive)
        return S_FALSE;
    // Hands over the block without copying and takes the caller's emptied vector in exchange.
    pcm.swap(m_pcm);
    return S_OK;
}

bool CHttpOggVorbisDecoder::TakeNewComments()
{
    const bool v = m_newComments;
    m_newComments = false;
    return v;
}

// In whole kbit/s, so 128000 gives 128. It is 0 when the stream names no nominal rate, and also
// while a new title's headers are being read, since BeginLink has cleared the synthesis.
int CHttpOggVorbisDecoder::Bitrate() const
{
    if (!m_synthesisReady || m_info.bitrate_nominal <= 0)
        return 0;
    return int(m_info.bitrate_nominal / 1000);
}

// Gives out the decoder's own buffers, not copies. After using them the caller should call
// ReleasePages, which empties the page run and the flag but keeps the header pages.
void CHttpOggVorbisDecoder::GetPages(CHttpLockedBuffer** pages, CHttpLockedBuffer** headerPages, bool* newHeaderPages)
{
    if (pages)
        *pages = &m_pages;
    if (headerPages)
        *headerPages = &m_headerPagesBuf;
    if (newHeaderPages)
        *newHeaderPages = m_newHeaderPages;
}

void CHttpOggVorbisDecoder::ReleasePages()
{
    m_pages.Clear();
    m_newHeaderPages = false;
}

bool CHttpOggVorbisDecoder::SameAsLinkBos(const ogg_page& page) const
{
    // The page header contains a checksum over the whole page, so equal headers stand for equal
    // pages without a stored body.
    return size_t(page.header_len) == m_linkBosPage.size() &&
           std::memcmp(page.header, m_linkBosPage.data(), m_linkBosPage.size()) == 0;
}

void CHttpOggVorbisDecoder::AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    // libogg keeps header and body behind separate pointers; joined they are the page as it came
    // in the stream.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Hands a decoded page to the saver's buffers: the pages of a title's headers are kept
// apart until the headers are complete; they become the header pages (and, when the tag
// texts did not change, also stay in the stream as a new logical stream of the same file).
void CHttpOggVorbisDecoder::KeepPage(const ogg_page& page, bool headerPhase)
{
    if (!headerPhase)
    {
        std::vector<uint8_t> bytes;
        AppendPage(bytes, page);
        m_pages.Append(bytes.data(), long(bytes.size()));
        return;
    }
    AppendPage(m_linkHeaderPages, page);
    // With changed tags the header pages go only to m_headerPagesBuf, and the flag announces them.
    // m_pages may then still hold the end of the old title, followed by the new title's audio.
    if (m_linkHeaders == 3)
    {
        m_headerPagesBuf.Assign(m_linkHeaderPages.data(), long(m_linkHeaderPages.size()));
        if (m_commentsChanged)
            m_newHeaderPages = true;
        else
            m_pages.Append(m_linkHeaderPages.data(), long(m_linkHeaderPages.size()));
        m_linkHeaderPages.clear();
        m_linkHeaderPhase = false;
    }
    else if (!m_linkHeaderPhase || m_linkHeaderPages.size() > kMaxHeaderPages)
    {
        // Not a Vorbis title, or too many bytes without a third header: the gathered pages join
        // the run in their order, so none is lost to the saver.
        m_pages.Append(m_linkHeaderPages.data(), long(m_linkHeaderPages.size()));
        m_linkHeaderPages.clear();
        m_linkHeaderPhase = false;
    }
}
