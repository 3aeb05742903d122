// The radio reader's protocol pieces: URL split, reply header collection and parsing,
// metadata removal across chunk boundaries, Vorbis bitrate fallback.
#include "HttpIcyProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace HttpIcy;

namespace {

// Scheme, port and path are optional: "radio" alone means port 80 and "/". The scheme matches in
// any case, and a colon with no digits behind it gives port 0, not 80.
TEST(KwHttpRadioReaderUrl, Split)
{
    struct Row
    {
        const char* url;
        bool ok;
        const char* host;
        unsigned port;
        const char* path;
    } rows[] = {
        {"http://radio:8000/stream", true, "radio", 8000, "/stream"},
        {"radio", true, "radio", 80, "/"},
        {"http://radio", true, "radio", 80, "/"},
        {"Http://radio/a:b", true, "radio", 80, "/a:b"},      // a colon in the path is no port
        {"HTTP://radio:/x", true, "radio", 0, "/x"},
        {"http://radio:65535/", true, "radio", 65535, "/"},
        {"http://radio:65536/", false, "", 0, ""},              // refused, never wrapped
        {"http://radio:99999999999999999999/", false, "", 0, ""},
        {"http://:8000/", false, "", 0, ""},
        {"", false, "", 0, ""},
    };
    for (const Row& r : rows)
    {
        UrlParts p;
        ASSERT_EQ(SplitUrl(r.url, &p), r.ok) << r.url;
        // After a refusal the parts are not compared, so the host, port and path of those rows are
        // mere fillers.
        if (!r.ok)
            continue;
        EXPECT_EQ(p.host, r.host) << r.url;
        EXPECT_EQ(p.port, r.port) << r.url;
        EXPECT_EQ(p.path, r.path) << r.url;
    }
    UrlParts p;
    EXPECT_TRUE(SplitUrl("http://h/" + std::string(kMaxUrl - 9, 'a'), &p));
    EXPECT_FALSE(SplitUrl("http://h/" + std::string(kMaxUrl - 8, 'a'), &p));
}

// The reply header is found wherever the reads split it, and only the bytes after it are audio.
TEST(KwHttpRadioReaderReply, CollectedAcrossAnySplit)
{
    // The blank line at the end belongs to the header, which is 50 bytes long here; the audio adds
    // 16.
    const std::string header = "ICY 200 OK\r\nicy-name:Station\r\nicy-metaint:8192\r\n\r\n";
    const std::string audio = "\xFF\xFB\x90\x64 audio bytes";
    const std::string reply = header + audio;
    for (size_t cut1 = 1; cut1 < reply.size(); ++cut1)
    {
        // The offsets 1 and 3 put a second cut inside or just behind the final "\r\n\r\n". For
        // cut1 = 49 and cut2 = 52 the second piece completes the header and leaves 2 bytes of
        // audio in the body.
        for (size_t cut2 : {cut1, cut1 + 1, cut1 + 3, reply.size()})
        {
            if (cut2 > reply.size() || cut2 < cut1)
                continue;
            HeaderCollector c;
            size_t fed = cut1;
            HeaderCollector::Result r = c.Feed(reinterpret_cast<const uint8_t*>(reply.data()), cut1);
            // Feeding goes on only while the collector asks for more; once the header is complete,
            // later bytes no longer pass through it. fed records how much it has seen, which the
            // body check needs.
            if (r == HeaderCollector::kNeedMore && cut2 > cut1)
                fed = cut2, r = c.Feed(reinterpret_cast<const uint8_t*>(reply.data()) + cut1, cut2 - cut1);
            if (r == HeaderCollector::kNeedMore && cut2 < reply.size())
                fed = reply.size(), r = c.Feed(reinterpret_cast<const uint8_t*>(reply.data()) + cut2, reply.size() - cut2);
            ASSERT_EQ(r, HeaderCollector::kComplete) << cut1 << "/" << cut2;
            EXPECT_EQ(c.header(), header);
            // Exactly the bytes after the header that have come so far are stream data.
            EXPECT_EQ(std::string(c.body().begin(), c.body().end()), reply.substr(header.size(), fed - header.size()));
        }
    }
}

TEST(KwHttpRadioReaderReply, NoHeaderAndOverlong)
{
    HeaderCollector c;
    const uint8_t frame[] = {0xFF, 0xFB, 0x90, 0x64};
    // The first bytes are neither "ICY" nor "HTTP", so the answer comes at once. They stay in the
    // body, as they are already audio.
    EXPECT_EQ(c.Feed(frame, 4), HeaderCollector::kNoHeader);
    EXPECT_EQ(c.body().size(), 4u);

    HeaderCollector d;
    // No blank line ever comes, so only the size limit can end the loop below.
    std::string big = "ICY 200 OK\r\nicy-notice1:" + std::string(kMaxHeader, 'x');
    HeaderCollector::Result r = HeaderCollector::kNeedMore;
    for (size_t at = 0; at < big.size() && r == HeaderCollector::kNeedMore; at += 4096)
        r = d.Feed(reinterpret_cast<const uint8_t*>(big.data()) + at, std::min<size_t>(4096, big.size() - at));
    EXPECT_EQ(r, HeaderCollector::kTooLong);

    // A header longer than one read, but within the limit, is collected whole.
    HeaderCollector e;
    // The header has 9040 bytes and the "A" follows it, so the reads are 4096, 4096 and 849 bytes.
    std::string longer = "ICY 200 OK\r\nicy-notice1:" + std::string(9000, 'n') + "\r\nicy-br:128\r\n\r\nA";
    r = HeaderCollector::kNeedMore;
    for (size_t at = 0; at < longer.size() && r == HeaderCollector::kNeedMore; at += 4096)
        r = e.Feed(reinterpret_cast<const uint8_t*>(longer.data()) + at, std::min<size_t>(4096, longer.size() - at));
    ASSERT_EQ(r, HeaderCollector::kComplete);
    Reply reply;
    EXPECT_EQ(ParseReply(e.header(), &reply), kGoOn);
    EXPECT_EQ(reply.fields[4], "128");
    EXPECT_EQ(e.body().size(), 1u);
}

TEST(KwHttpRadioReaderReply, StatusTable)
{
    struct Row
    {
        const char* header;
        int code;
    } rows[] = {
        {"ICY 200 OK\r\nicy-name:A\r\n\r\n", kGoOn},
        {"ICY 401 Service Unavailable\r\n\r\n", kIcyHeader},
        {"ICY 400 Server Full\r\n\r\n", kServerFull},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", kNotIcy},
        {"HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint:16000\r\n\r\n", kGoOn},
        {"HTTP/1.0 200 OK\r\nContent-Type: application/ogg\r\n\r\n", kGoOn},
        {"HTTP/1.0 302 Found\r\nLocation: http://other:8000/x\r\n\r\n", kRedirected},
        {"HTTP/1.0 302 Found\r\n\r\n", kNotIcy},
        {"HTTP/1.0 404 Not Found\r\nicy-name:A\r\n\r\n", kNotIcy},
        {"ICY 200 OK\r\nicy-metaint:\r\n\r\n", kIcyMetaint},
        {"ICY 200 OK\r\nicy-metaint:99999999999\r\n\r\n", kIcyMetaint},
        {"ICY\r\n\r\n", kIcyHeader},
    };
    // A plain HTTP 200 needs an audio or Ogg content type, so text/html is refused. A 302 counts
    // as a redirect only with a Location, and a 404 is refused even with an icy-name. A metaint
    // that is empty or beyond 32 bits is an error, as guessing it would mix metadata into the
    // sound.
    for (const Row& r : rows)
    {
        Reply reply;
        EXPECT_EQ(ParseReply(r.header, &reply), r.code) << r.header;
    }
    Reply reply;
    // Header names match in any case, and the spaces after the colon are not part of the value.
    ASSERT_EQ(ParseReply("HTTP/1.0 302 Found\r\nLOCATION:  http://other:8000/x\r\n\r\n", &reply), kRedirected);
    EXPECT_EQ(reply.location, "http://other:8000/x");
    const std::string tooFar = "HTTP/1.0 302 Found\r\nLocation: http://h/" + std::string(kMaxUrl, 'a') + "\r\n\r\n";
    EXPECT_EQ(ParseReply(tooFar, &reply), kBadUrl);

    // The indexes below follow a fixed order of fields, not the order in the reply. No line here
    // belongs to index 2, so its present flag must be false.
    ASSERT_EQ(ParseReply("ICY 200 OK\r\nIcy-Name: My Station\r\nICY-GENRE:Rock\r\ncontent-type:audio/mpeg\r\n"
                         "icy-br:128\r\nIcy-MetaInt: 8192\r\nicy-notice2:SHOUTcast\r\n\r\n",
                         &reply),
              kGoOn);
    EXPECT_EQ(reply.fields[0], "My Station");
    EXPECT_EQ(reply.fields[1], "Rock");
    EXPECT_EQ(reply.fields[3], "audio/mpeg");
    EXPECT_EQ(reply.fields[4], "128");
    EXPECT_EQ(reply.fields[6], "SHOUTcast");
    EXPECT_FALSE(reply.present[2]);
    EXPECT_EQ(reply.metaint, 8192u);
}

// A stream with metadata every 16 bytes, stripped in every way the reads may cut it.
TEST(KwHttpRadioReaderMeta, StrippedAcrossAnyChunking)
{
    const uint32_t metaint = 16;
    std::string stream, audio;
    std::vector<std::string> blocks;
    // These are the length bytes, in units of 16: 2 stands for 32 bytes, 255 for 4080, and 0 for
    // no block at all.
    const int lengths[] = {2, 0, 255, 1, 0, 3};
    for (int i = 0; i < 6; ++i)
    {
        std::string a(metaint, char('a' + i));
        audio += a;
        stream += a;
        std::string block(size_t(lengths[i]) * 16, '\0');
        const std::string text = "StreamTitle='Title " + std::to_string(i) + "';";
        if (!block.empty())
            std::memcpy(&block[0], text.data(), std::min(text.size(), block.size()));
        if (lengths[i] == 255)
            std::fill(block.begin(), block.end(), 'M');   // a full block has no terminator
        stream += char(lengths[i]);
        stream += block;
        blocks.push_back(block);
    }
    // The stream stops 4 bytes into a stretch of 16, and these must come out without waiting for
    // the rest.
    stream += "tail";
    audio += "tail";
    // Size 1 cuts everywhere, 16 equals the interval, and 17 is one stretch with its length byte.
    // The stream has 4282 bytes, so even 4096 needs two chunks, with the cut inside the 4080-byte
    // block.
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(16), size_t(17), size_t(33), size_t(4096)})
    {
        MetadataStripper s;
        // Reset once per stream: the position inside a stretch or block has to carry over from one
        // Strip call to the next.
        s.Reset(metaint);
        std::string out;
        std::vector<std::string> seen;
        for (size_t at = 0; at < stream.size(); at += chunk)
        {
            std::vector<uint8_t> buf(stream.begin() + long(at), stream.begin() + long(std::min(stream.size(), at + chunk)));
            // Strip moves the audio to the front of buf and returns its length, which is why each
            // chunk is a copy.
            const size_t n = s.Strip(buf.data(), buf.size(), [&](const uint8_t* b, size_t len) {
                // The pointer may be null for an empty block, so an empty string stands in for it.
                seen.emplace_back(reinterpret_cast<const char*>(b ? b : reinterpret_cast<const uint8_t*>("")), len);
            });
            out.append(reinterpret_cast<const char*>(buf.data()), n);
        }
        EXPECT_EQ(out, audio) << "chunk " << chunk;
        // Empty blocks are reported as well, so seen has six entries, two of them empty.
        EXPECT_EQ(seen, blocks) << "chunk " << chunk;
    }
    std::string title;
    EXPECT_TRUE(StreamTitleOf(blocks[0].data(), blocks[0].size(), &title));
    EXPECT_EQ(title, "Title 0");
    EXPECT_FALSE(StreamTitleOf(blocks[2].data(), blocks[2].size(), &title));
}

TEST(KwHttpRadioReaderOgg, BitrateFallback)
{
    VorbisIdent v;
    v.channels = 2;
    v.rate = 44100;
    v.bitrateNominal = 160000;
    EXPECT_EQ(VorbisKbps(v), 160);
    v.bitrateNominal = 0;
    v.bitrateMax = 192000;
    v.bitrateMin = 64000;
    // Without a nominal rate the mean of the bounds counts: (192000 + 64000) / 2 gives 128.
    EXPECT_EQ(VorbisKbps(v), 128);
    v.bitrateMin = -1;
    // A lower bound of -1 means unset, so the upper one is used alone.
    EXPECT_EQ(VorbisKbps(v), 192);
    v.bitrateMax = 0;
    // No bitrate is left, so the result is estimated from rate and channels and held between 32
    // and 320.
    const int estimate = VorbisKbps(v);
    EXPECT_GE(estimate, 32);
    EXPECT_LE(estimate, 320);
    // A hostile identification header: the estimate's product does not wrap to a small one.
    v.bitrateMin = 0;
    v.channels = 2;
    v.rate = 0x7FFFFFFF;
    EXPECT_EQ(VorbisKbps(v), 320);
    v.channels = 255;
    // long has 32 bits on Windows, so this rate is stored as a negative number and still has to
    // end at the upper bound.
    v.rate = long(0x80000001u);
    EXPECT_EQ(VorbisKbps(v), 320);

    // The identification header as it sits in the first page.
    std::vector<uint8_t> page(40, 0);
    // Behind the type byte, "vorbis" and four version bytes come one channel and the rate, low
    // byte first: 0x5622 is 22050. The three bitrates are zero. The 40 bytes in front make
    // FindVorbisIdent search for the header.
    const uint8_t ident[] = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1, 0x22, 0x56, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    page.insert(page.end(), ident, ident + sizeof(ident));
    VorbisIdent found;
    ASSERT_TRUE(FindVorbisIdent(page.data(), page.size(), &found));
    EXPECT_EQ(found.channels, 1);
    EXPECT_EQ(found.rate, 22050);
    EXPECT_EQ(found.bitrateNominal, 0);
}

} // namespace
