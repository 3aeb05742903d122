// The protocol pieces of the radio reader that need no network: splitting the station
// URL, collecting and parsing the reply header, removing the in-band metadata from the
// stream and reading the Vorbis identification header. Free of Windows headers so that
// they can be tested and fuzzed on their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HttpIcy {

// Results of the reply parser; the values are the radio notification codes.
enum : int
{
    kGoOn = 1224,            // reply accepted, audio follows
    kRedirected = 1245,
    kBadUrl = 1265,
    kNotIcy = 1282,
    kIcyHeader = 1283,
    kIcyMetaint = 1284,
    kServerFull = 1287,
};

constexpr size_t kMaxUrl = 2047;          // longest URL the reader accepts
constexpr size_t kMaxHeader = 16384;      // longest reply header collected

struct UrlParts
{
    std::string host;
    unsigned port = 80;   // 0: the protocol's default
    std::string path;
};

// Splits "[http://]host[:port][/path]". False for an empty or over-long URL, an empty
// host or a port above 65535.
bool SplitUrl(const std::string& url, UrlParts* parts);

// Collects the first bytes of the reply until its header is complete.
class HeaderCollector
{
public:
    enum Result
    {
        kNeedMore,    // the header is not complete yet
        kComplete,    // header() holds it, through the blank line; body() the bytes after it
        kNoHeader,    // the reply has no header: everything collected is audio (body())
        kTooLong,     // no blank line within kMaxHeader bytes
    };

    Result Feed(const uint8_t* bytes, size_t count);
    // Finishes early (the connection ended): a partial header counts as a whole one.
    Result Finish();
    const std::string& header() const { return m_header; }
    const std::vector<uint8_t>& body() const { return m_body; }
    void Reset();

private:
    std::vector<uint8_t> m_data;
    std::string m_header;
    std::vector<uint8_t> m_body;
    size_t m_scanned = 0;
};

struct Reply
{
    int status = 0;                // numeric status of the status line
    bool icy = false;              // "ICY" status line
    std::string location;          // of a redirect
    uint32_t metaint = 0;          // 0: no in-band metadata
    // Header values in the order of the record's text areas: icy-name, icy-genre,
    // icy-url, content-type, icy-br, icy-notice1, icy-notice2; present[i] says whether seen.
    static constexpr int kFieldCount = 7;
    std::string fields[kFieldCount];
    bool present[kFieldCount] = {};
};

extern const char* const kFieldNames[Reply::kFieldCount];

// Parses a complete reply header (status line, header lines, blank line). Returns kGoOn,
// kRedirected (location set), kNotIcy, kIcyHeader, kIcyMetaint, kServerFull or kBadUrl
// (a redirect location longer than kMaxUrl). An "HTTP/1.x 200" reply is taken like
// "ICY 200" when it announces a stream (an icy- header or an audio or Ogg content type).
int ParseReply(const std::string& header, Reply* reply);

// Value of a header line (name matched in any case at a line start), cut at the line end.
bool FindHeader(const std::string& header, const char* name, std::string* value);

// Removes the metadata blocks from the stream in place, across any chunk boundaries.
class MetadataStripper
{
public:
    static constexpr size_t kBlockMax = 255 * 16;

    void Reset(uint32_t metaint);
    // Strips one chunk; returns the number of audio bytes left at its front. onBlock is
    // called for every complete block with its bytes (length 0 to 4080).
    template <class F> size_t Strip(uint8_t* chunk, size_t count, F&& onBlock);
    bool InBlock() const { return m_phase != kAudio; }

private:
    enum Phase { kAudio, kLength, kBlock };
    uint32_t m_metaint = 0;
    uint64_t m_toNext = 0;         // audio bytes before the next length byte
    Phase m_phase = kAudio;
    size_t m_blockNeed = 0;
    std::vector<uint8_t> m_block;
};

template <class F> size_t MetadataStripper::Strip(uint8_t* chunk, size_t count, F&& onBlock)
{
    if (m_metaint == 0)
        return count;
    size_t in = 0, out = 0;
    while (in < count)
    {
        switch (m_phase)
        {
        case kAudio:
        {
            size_t n = count - in;
            if (n > m_toNext)
                n = size_t(m_toNext);
            if (out != in && n)
                std::copy(chunk + in, chunk + in + n, chunk + out);
            in += n;
            out += n;
            m_toNext -= n;
            if (m_toNext == 0)
                m_phase = kLength;
            break;
        }
        case kLength:
            m_blockNeed = size_t(chunk[in++]) * 16;
            m_block.clear();
            if (m_blockNeed == 0)
            {
                onBlock(static_cast<const uint8_t*>(nullptr), size_t(0));
                m_toNext = m_metaint;
                m_phase = kAudio;
            }
            else
                m_phase = kBlock;
            break;
        case kBlock:
        {
            size_t n = count - in;
            if (n > m_blockNeed - m_block.size())
                n = m_blockNeed - m_block.size();
            m_block.insert(m_block.end(), chunk + in, chunk + in + n);
            in += n;
            if (m_block.size() == m_blockNeed)
            {
                onBlock(static_cast<const uint8_t*>(m_block.data()), m_block.size());
                m_toNext = m_metaint;
                m_phase = kAudio;
            }
            break;
        }
        }
    }
    return out;
}

// StreamTitle of a metadata block: the text between the first "'" and the next "';",
// looked for only within the given bytes. False when there is no such pair.
bool StreamTitleOf(const char* block, size_t length, std::string* title);

// The Vorbis identification header found in Ogg data: channels, rate and the three
// bitrates (bit/s; 0 or less when not given).
struct VorbisIdent
{
    int channels = 0;
    long rate = 0;
    long bitrateMax = 0, bitrateNominal = 0, bitrateMin = 0;
};
bool FindVorbisIdent(const uint8_t* data, size_t length, VorbisIdent* ident);
// Kilobits per second of a Vorbis stream: nominal; else the mean of upper and lower, or
// the one given; else an estimate from channels and rate.
int VorbisKbps(const VorbisIdent& ident);

// Whether data begins like header lines ("Name:" or a blank line) rather than audio.
bool LooksLikeHeaderLines(const uint8_t* data, size_t length);

// Whether a text ends with a suffix, in any case.
bool EndsWithNoCase(const std::string& text, const char* suffix);
bool ContainsNoCase(const std::string& text, const char* part);

} // namespace HttpIcy
