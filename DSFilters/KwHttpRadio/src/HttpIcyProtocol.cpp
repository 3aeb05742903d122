/*
 * Turns the raw bytes of a reply into results the caller can act on. HeaderCollector gathers
 * chunks until header and body can be told apart; the header text then goes to ParseReply, which
 * looks up its lines through FindHeader and answers with a notification code. The metaint it
 * yields is what MetadataStripper::Reset takes, and a block passed on by Strip can be given to
 * StreamTitleOf. Only the collector and the stripper keep state between calls, so each needs its
 * Reset before it serves another stream.
 */
#include "HttpIcyProtocol.h"

#include <cctype>
#include <cstring>

namespace HttpIcy {

// The order is fixed: ParseReply stores the value of name i in fields[i] and treats index 3 as the
// content type.
const char* const kFieldNames[Reply::kFieldCount] = {
    "icy-name", "icy-genre", "icy-url", "content-type", "icy-br", "icy-notice1", "icy-notice2",
};

namespace {

char Lower(char c)
{
    // The cast keeps bytes above 127 from reaching tolower as negative numbers, for which its
    // behaviour is undefined.
    return char(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // Testing the position first keeps the subtraction from wrapping around.
    if (at > text.size() || text.size() - at < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(text[at + i]) != Lower(prefix[i]))
            return false;
    return true;
}

} // namespace

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && StartsWithNoCase(text, text.size() - n, suffix);
}

bool ContainsNoCase(const std::string& text, const char* part)
{
    const size_t n = std::strlen(part);
    // Adding n to i, not subtracting it from the size, avoids wrap-around when the text is shorter
    // than the part. An empty part matches at once.
    for (size_t i = 0; i + n <= text.size(); ++i)
        if (StartsWithNoCase(text, i, part))
            return true;
    return false;
}

bool LooksLikeHeaderLines(const uint8_t* data, size_t length)
{
    if (length == 0)
        return false;
    if (data[0] == '\r' || data[0] == '\n')
        return true;
    size_t i = 0;
    while (i < length && (std::isalnum(data[i]) || data[i] == '-' || data[i] == '_'))
        ++i;
    // A chunk that ends inside the name still counts, so "icy-na" is accepted, while "icy na"
    // stops at the blank and is not.
    return i > 0 && (i == length || data[i] == ':');
}

bool SplitUrl(const std::string& url, UrlParts* parts)
{
    if (url.empty() || url.size() > kMaxUrl)
        return false;
    std::string rest = url;
    if (rest.compare(0, 7, "HTTP://") == 0 || rest.compare(0, 7, "Http://") == 0 || rest.compare(0, 7, "http://") == 0)
        rest.erase(0, 7);
    const size_t slash = rest.find('/');
    parts->path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    // Without a slash the count is npos, so everything left is the authority.
    std::string authority = rest.substr(0, slash);
    // The port belongs to the host part only; a colon in the path is part of the path.
    const size_t colon = authority.find(':');
    parts->port = 80;
    if (colon != std::string::npos)
    {
        unsigned long port = 0;
        for (size_t i = colon + 1; i < authority.size() && std::isdigit(static_cast<unsigned char>(authority[i])); ++i)
        {
            port = port * 10 + unsigned(authority[i] - '0');
            // Checked after every digit, so port stays below 655360 and cannot overflow however
            // many digits follow.
            if (port > 65535)
                return false;
        }
        // A colon without digits gives 0 here, whereas no colon at all leaves 80.
        parts->port = unsigned(port);
        authority.erase(colon);
    }
    parts->host = authority;
    // By now parts is already filled in, so a false result does not mean it is unchanged.
    return !parts->host.empty();
}

// ---- reply header --------------------------------------------------------------------

void HeaderCollector::Reset()
{
    m_data.clear();
    m_header.clear();
    m_body.clear();
    m_scanned = 0;
}

// Every chunk is appended before anything is judged, so the header may be split anywhere. On
// kNeedMore the bytes stay in m_data for the next call; on kComplete and kNoHeader they have moved
// to the header and body.
HeaderCollector::Result HeaderCollector::Feed(const uint8_t* bytes, size_t count)
{
    m_data.insert(m_data.end(), bytes, bytes + count);
    // Decide first whether a header comes at all: it begins with "ICY" or "HTTP".
    static const char* const kStarts[] = {"ICY", "HTTP"};
    bool possible = false, sure = false;
    for (const char* s : kStarts)
    {
        const size_t n = std::strlen(s);
        // Compares only what has arrived: "HT" makes a header possible, "HTTP" makes it sure and
        // "HX" rules it out.
        const size_t m = m_data.size() < n ? m_data.size() : n;
        if (std::memcmp(m_data.data(), s, m) == 0)
        {
            possible = true;
            sure = sure || m == n;
        }
    }
    if (!possible)
    {
        m_body.swap(m_data);
        m_data.clear();
        return kNoHeader;
    }
    if (!sure)
        return kNeedMore;
    // Look for the blank line in what is new (and the three bytes before it).
    size_t from = m_scanned > 3 ? m_scanned - 3 : 0;
    // The blank line must end within kMaxHeader bytes, even if one large chunk brings more.
    const size_t limit = m_data.size() < kMaxHeader ? m_data.size() : kMaxHeader;
    // After 100 scanned bytes the search resumes at 97, where a blank line with three old bytes
    // and one new one would begin.
    for (size_t i = from; i + 4 <= limit; ++i)
    {
        if (std::memcmp(m_data.data() + i, "\r\n\r\n", 4) == 0)
        {
            m_header.assign(reinterpret_cast<const char*>(m_data.data()), i + 4);
            m_body.assign(m_data.begin() + long(i + 4), m_data.end());
            m_data.clear();
            return kComplete;
        }
    }
    m_scanned = limit;
    return m_data.size() >= kMaxHeader ? kTooLong : kNeedMore;
}

// The text may lack its blank line, which the parser tolerates because its searches also stop at
// the end of the string. With nothing collected there is no header to hand out, hence kNeedMore.
HeaderCollector::Result HeaderCollector::Finish()
{
    if (m_data.empty())
        return kNeedMore;
    m_header.assign(reinterpret_cast<const char*>(m_data.data()), m_data.size());
    m_data.clear();
    return kComplete;
}

bool FindHeader(const std::string& header, const char* name, std::string* value)
{
    size_t line = header.find('\n');   // the status line is no header
    while (line != std::string::npos)
    {
        const size_t at = line + 1;
        if (StartsWithNoCase(header, at, name))
        {
            size_t p = at + std::strlen(name);
            // So far only a prefix has matched; asking for a separator keeps "icy-name" from
            // matching "icy-names: x".
            if (p < header.size() && (header[p] == ':' || header[p] == ' ' || header[p] == '\t'))
            {
                while (p < header.size() && (header[p] == ' ' || header[p] == ':' || header[p] == '\t'))
                    ++p;
                size_t end = p;
                while (end < header.size() && header[end] != '\r' && header[end] != '\n')
                    ++end;
                // A null value turns the call into a mere test for presence. An empty value still
                // counts as found.
                if (value)
                    value->assign(header, p, end - p);
                return true;
            }
        }
        // Searching from the start of the line just examined finds that line's own end, and so the
        // next line. The first matching line wins over later duplicates.
        line = header.find('\n', at);
    }
    return false;
}

int ParseReply(const std::string& header, Reply* reply)
{
    *reply = Reply();
    const bool http = header.compare(0, 4, "HTTP") == 0;
    reply->icy = header.compare(0, 3, "ICY") == 0;
    if (!http && !reply->icy)
        return kNotIcy;
    // Status: the three characters after the first blank of the status line.
    const size_t lineEnd = header.find_first_of("\r\n");
    const std::string statusLine = header.substr(0, lineEnd);
    const size_t blank = statusLine.find(' ');
    // Three characters must follow the blank: in "ICY 200" the blank is at 3 and the size is 7,
    // which just passes.
    if (blank == std::string::npos || statusLine.size() < blank + 4)
        return reply->icy ? kIcyHeader : kNotIcy;
    for (size_t i = blank + 1; i < blank + 4; ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(statusLine[i])))
            return reply->icy ? kIcyHeader : kNotIcy;
        reply->status = reply->status * 10 + (statusLine[i] - '0');
    }
    // Filled before the status is judged, so the notice texts are also there when the result is
    // kServerFull.
    for (int i = 0; i < Reply::kFieldCount; ++i)
        reply->present[i] = FindHeader(header, kFieldNames[i], &reply->fields[i]);
    if (http)
    {
        if (reply->status == 302)
        {
            if (!FindHeader(header, "location", &reply->location) || reply->location.empty())
                return kNotIcy;
            if (reply->location.size() > kMaxUrl)
                return kBadUrl;
            return kRedirected;
        }
        if (reply->status != 200)
            return kNotIcy;
        bool stream = false;
        // Index 3 is left out because ordinary web replies carry a content type too; its value is
        // tested below instead.
        for (int i = 0; i < Reply::kFieldCount; ++i)
            stream = stream || (i != 3 && reply->present[i]);
        const std::string& type = reply->fields[3];
        stream = stream || ContainsNoCase(type, "audio/") || ContainsNoCase(type, "ogg");
        if (!stream)
            return kNotIcy;
    }
    else if (reply->status == 400)
        return kServerFull;
    else if (reply->status != 200)
        return kIcyHeader;

    std::string metaint;
    // Without this line metaint stays 0, and Strip then passes chunks through untouched. A line
    // without a usable number is an error, since the metadata could not be located.
    if (FindHeader(header, "icy-metaint", &metaint))
    {
        size_t p = 0;
        while (p < metaint.size() && !std::isdigit(static_cast<unsigned char>(metaint[p])))
            ++p;
        if (p == metaint.size())
            return kIcyMetaint;
        uint64_t value = 0;
        for (; p < metaint.size() && std::isdigit(static_cast<unsigned char>(metaint[p])); ++p)
        {
            value = value * 10 + uint64_t(metaint[p] - '0');
            // Tested per digit, so the 64-bit value cannot overflow: 2147483647 is accepted,
            // 2147483648 is not.
            if (value > 0x7FFFFFFF)
                return kIcyMetaint;
        }
        reply->metaint = uint32_t(value);
    }
    return kGoOn;
}

// ---- metadata ------------------------------------------------------------------------

void MetadataStripper::Reset(uint32_t metaint)
{
    m_metaint = metaint;
    // Counting starts with the first byte given to Strip, so the body bytes collected along with
    // the header must go through it too. With 16000, byte 16001 is the first length byte.
    m_toNext = metaint;
    m_phase = kAudio;
    m_blockNeed = 0;
    m_block.clear();
}

bool StreamTitleOf(const char* block, size_t length, std::string* title)
{
    size_t n = 0;
    // Stops at a zero byte or at length, so the block needs no terminator.
    while (n < length && block[n])
        ++n;
    const std::string text(block, n);
    const size_t open = text.find('\'');
    if (open == std::string::npos)
        return false;
    // Looking for the pair, not a lone quote, lets an apostrophe stand: 'Don't Go'; gives Don't
    // Go.
    const size_t close = text.find("';", open + 1);
    if (close == std::string::npos)
        return false;
    title->assign(text, open + 1, close - open - 1);
    return true;
}

// ---- Vorbis identification -----------------------------------------------------------

bool FindVorbisIdent(const uint8_t* data, size_t length, VorbisIdent* ident)
{
    static const uint8_t kMagic[7] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    // magic, version (4), channels (1), rate (4), max, nominal, min (4 each)
    const size_t need = 7 + 4 + 1 + 4 + 12;
    // All 28 bytes must be present, which covers every read below; a header cut off by the end of
    // the data is not reported.
    for (size_t i = 0; i + need <= length; ++i)
    {
        if (std::memcmp(data + i, kMagic, 7) != 0)
            continue;
        const uint8_t* p = data + i + 7;
        // Built byte by byte, so alignment and host byte order do not matter. The result is
        // signed: four 0xFF bytes give -1, which VorbisKbps takes as not given.
        auto le32 = [](const uint8_t* q) {
            return int32_t(uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24);
        };
        ident->channels = p[4];
        ident->rate = le32(p + 5);
        ident->bitrateMax = le32(p + 9);
        ident->bitrateNominal = le32(p + 13);
        ident->bitrateMin = le32(p + 17);
        return true;
    }
    return false;
}

int VorbisKbps(const VorbisIdent& v)
{
    long bps = 0;
    // Halving both limits before adding keeps the sum within a 32-bit long: 256000 and 128000 give
    // 192000.
    if (v.bitrateNominal > 0)
        bps = v.bitrateNominal;
    else if (v.bitrateMax > 0 && v.bitrateMin > 0)
        bps = (v.bitrateMax / 2) + (v.bitrateMin / 2);
    else if (v.bitrateMax > 0)
        bps = v.bitrateMax;
    else if (v.bitrateMin > 0)
        bps = v.bitrateMin;
    // Anything below 1000 would divide to 0, so it falls through to the estimate like a missing
    // rate.
    if (bps >= 1000)
        return int(bps / 1000);
    // Estimate: about what quality 4 gives (128 kbit/s for 44.1 kHz stereo). Channels and
    // rate come from the stream as they are: the product is taken in 64 bits.
    const uint64_t kbps = uint64_t(uint8_t(v.channels)) * uint64_t(uint32_t(v.rate)) / 690;
    // 2 * 44100 / 690 gives 127; mono at 8000 Hz gives 11 and is raised to 32. The upper bound
    // also keeps the conversion to int in range.
    return int(std::clamp<uint64_t>(kbps, 32, 320));
}

} // namespace HttpIcy
