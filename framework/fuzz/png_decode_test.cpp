// The plain PNG decoder: every row filter on RGB and RGBA pictures against the pixels they
// were made from, and the files it must leave to the system's decoder.
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KWFPngDecode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds small PNG files in memory, passes them to KWF::DecodePlainPng and compares the result
// with the samples they were made from. Random makes the samples, Encode filters and compresses
// them and wraps them in chunks through Chunk and Put32, and ExpectPixels checks size, alpha flag
// and colour order. The second test feeds in files the decoder must refuse and expects an empty
// result from each of the tabled ones. Put32 writes the highest byte first, as PNG requires: 258
// becomes 0, 0, 1, 2.
void Put32(Bytes& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// The length counts the body alone, while the CRC covers type and body. A three-byte tEXt body
// gives length 3, seven typed bytes and a four-byte CRC, 15 bytes in all.
void Chunk(Bytes& out, const char* type, const Bytes& body)
{
    Put32(out, uint32_t(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// The order of the comparisons settles ties: a before b before c. With a=12, b=9, c=10, p is 11
// and the distances are 1, 2, 1, so a wins over c. A decoder with another order would rebuild
// different bytes.
int Paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct Picture {
    uint32_t width, height;
    unsigned channels;
    std::vector<Bytes> rows;  // R, G, B(, A) as in the file
};

Picture Random(uint32_t width, uint32_t height, unsigned channels, unsigned seed)
{
    // The standard fixes the mt19937 sequence, so a seed gives the same picture on every run and a
    // failure can be repeated.
    std::mt19937 gen(seed);
    Picture p{width, height, channels, {}};
    for (uint32_t y = 0; y < height; ++y) {
        Bytes row(width * channels);
        for (auto& b : row)
            b = uint8_t(gen());
        p.rows.push_back(row);
    }
    return p;
}

// A PNG of the picture, row y filtered with filters[y % n]; extra chunks go before the data.
Bytes Encode(const Picture& p, const std::vector<int>& filters, const Bytes& extra = {}, uint8_t colour = 0,
             uint8_t interlace = 0)
{
    Bytes raw;
    // The row above the first one counts as zeros, so filter 2 leaves row 0 unchanged.
    Bytes prev(p.width * p.channels, 0);
    const int bpp = int(p.channels);
    for (uint32_t y = 0; y < p.height; ++y) {
        const Bytes& row = p.rows[y];
        const int f = filters[y % filters.size()];
        raw.push_back(uint8_t(f));
        for (size_t i = 0; i < row.size(); ++i) {
            // The left neighbour is one whole pixel back, not one byte, so red is predicted from
            // red. The first pixel of a row has no left neighbour and uses 0 for a and c.
            const int a = i >= size_t(bpp) ? row[i - bpp] : 0, b = prev[i], c = i >= size_t(bpp) ? prev[i - bpp] : 0;
            // Indexed by the PNG filter number: none, sub, up, average, Paeth. Entries in filters
            // must therefore lie in 0..4.
            const int pred[] = {0, a, b, (a + b) >> 1, Paeth(a, b, c)};
            // The difference wraps modulo 256: sample 3 with prediction 250 is stored as 9, and
            // 250 + 9 = 259 brings back 3.
            raw.push_back(uint8_t(row[i] - pred[f]));
        }
        // Predictions use the unfiltered row, since that is what a decoder has rebuilt by the time
        // it reaches the next one.
        prev = row;
    }
    // compressBound gives the worst case; compress then overwrites packedSize with the real
    // length, to which the buffer is cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Put32(header, p.width);
    Put32(header, p.height);
    // Bit depth 8, colour type, compression, filter method and interlace. A colour of 0 means
    // choose by channel count: 6 for RGBA, 2 for RGB.
    header.insert(header.end(), {8, uint8_t(colour ? colour : p.channels == 4 ? 6 : 2), 0, 0, interlace});
    Chunk(out, "IHDR", header);
    out.insert(out.end(), extra.begin(), extra.end());
    // The data in two pieces: a decoder must join them.
    const size_t half = packed.size() / 2;
    Chunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + half));
    Chunk(out, "IDAT", Bytes(packed.begin() + half, packed.end()));
    Chunk(out, "IEND", {});
    return out;
}

void ExpectPixels(const Picture& p, const KWF::PngPixels& png)
{
    ASSERT_EQ(png.width, p.width);
    ASSERT_EQ(png.height, p.height);
    ASSERT_EQ(png.alpha, p.channels == 4);
    // Checked before the pixel loop because the loop indexes png.rows by this size.
    ASSERT_EQ(png.rows.size(), size_t(p.width) * p.height * p.channels);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            // Rows lie end to end without padding or filter bytes: in a 7-wide RGBA picture, pixel
            // 2 of row 1 starts at (7 + 2) * 4 = 36.
            const uint8_t* got = &png.rows[(y * p.width + x) * p.channels];
            const uint8_t* want = &p.rows[y][x * p.channels];
            // The decoder delivers blue first, the file holds red first, so indices 0 and 2 are
            // crossed.
            ASSERT_EQ(got[0], want[2]) << "blue at " << x << "," << y;
            ASSERT_EQ(got[1], want[1]) << "green at " << x << "," << y;
            ASSERT_EQ(got[2], want[0]) << "red at " << x << "," << y;
            if (p.channels == 4)
                ASSERT_EQ(got[3], want[3]) << "alpha at " << x << "," << y;
        }
}

TEST(PlainPng, EveryFilterOnRgbAndRgbaGivesThePicturesPixels)
{
    struct Case {
        uint32_t width, height;
        unsigned channels;
        std::vector<int> filters;
    } cases[] = {
        {7, 5, 4, {0, 1, 2, 3, 4}}, {5, 5, 3, {4, 3, 2, 1, 0}}, {1, 3, 4, {4, 2, 3}},
        {300, 40, 3, {4}},          {63, 21, 4, {1, 4, 2}},      {1, 1, 3, {0}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        // ExpectPixels fails at the same source line for every picture; the trace tells which one
        // it was.
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.channels));
        const Picture p = Random(c.width, c.height, c.channels, seed++);
        const Bytes file = Encode(p, c.filters);
        KWF::PngPixels png;
        ASSERT_TRUE(KWF::DecodePlainPng(file.data(), file.size(), png));
        ExpectPixels(p, png);
    }
    // Chunks that change nothing the picture shows (text, resolution) are passed over.
    Bytes text;
    // Complete chunks, which Encode places between IHDR and the first IDAT.
    Chunk(text, "tEXt", Bytes{'C', 0, 'x'});
    Chunk(text, "pHYs", Bytes(9, 0));
    const Picture p = Random(4, 4, 3, 99);
    const Bytes file = Encode(p, {1}, text);
    KWF::PngPixels png;
    ASSERT_TRUE(KWF::DecodePlainPng(file.data(), file.size(), png));
    ExpectPixels(p, png);
}

TEST(PlainPng, OtherKindsAndDamagedFilesAreLeftToTheSystem)
{
    const Picture p = Random(6, 4, 3, 7);
    const Bytes good = Encode(p, {0, 1, 2, 4});
    Bytes gamma, palette;
    // 0xB18F is 45455, a gamma of 0.45455 in PNG's scale of 100000.
    Chunk(gamma, "gAMA", Bytes{0, 0, 0xB1, 0x8F});
    Chunk(palette, "PLTE", Bytes(3, 0));
    // An IEND chunk is 12 bytes: length, type and CRC of four bytes each, with no body.
    Bytes badFilter = good, badCrc = good, badSignature = good, noEnd(good.begin(), good.end() - 12);
    // Counting from the end, 12 bytes are IEND and 4 are the CRC of the last IDAT, so this index
    // falls on the fourth-last byte of that IDAT's body.
    badCrc[good.size() - 20] ^= 1;  // inside the data: its chunk's check no longer fits
    badSignature[1] = 'p';
    // The cuts follow the layout: 8 signature bytes and 25 of IHDR make 33, and 45 adds the length
    // and type of the first IDAT and four bytes of its body.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"gamma chunk", Encode(p, {0}, gamma)},
        {"palette chunk", Encode(p, {0}, palette)},
        {"grey samples", Encode(p, {0}, {}, 4)},
        {"interlaced", Encode(p, {0}, {}, 0, 1)},
        {"damaged check", badCrc},
        {"not a PNG", badSignature},
        {"no end chunk", noEnd},
        {"cut in the data", Bytes(good.begin(), good.begin() + 45)},
        {"header only", Bytes(good.begin(), good.begin() + 33)},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        KWF::PngPixels png;
        EXPECT_FALSE(KWF::DecodePlainPng(c.file.data(), c.file.size(), png)) << c.what;
        EXPECT_TRUE(png.rows.empty() && png.width == 0 && png.height == 0) << c.what;
    }
    // A filter number past Paeth.
    Bytes raw = {5, 1, 2, 3, 4, 5, 6};
    // Made by hand because Encode has no predictor for filter 5: one filter byte and six samples,
    // the exact size of a 2x1 RGB picture.
    uLongf n = compressBound(uLong(raw.size()));
    Bytes packed(n);
    compress(packed.data(), &n, raw.data(), uLong(raw.size()));
    packed.resize(n);
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, header;
    Put32(header, 2);
    Put32(header, 1);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    KWF::PngPixels png;
    EXPECT_FALSE(KWF::DecodePlainPng(file.data(), file.size(), png));
    // More data than the header's size: refused, not written past the rows.
    raw = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6};
    // n still holds the previous packed length and must be set to a bound again. The header stays
    // at 2x1, which needs 7 bytes, while raw now unpacks to 14.
    n = compressBound(uLong(raw.size()));
    packed.assign(n, 0);
    compress(packed.data(), &n, raw.data(), uLong(raw.size()));
    packed.resize(n);
    Bytes longer = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Chunk(longer, "IHDR", header);
    Chunk(longer, "IDAT", packed);
    Chunk(longer, "IEND", {});
    EXPECT_FALSE(KWF::DecodePlainPng(longer.data(), longer.size(), png));
}

}  // namespace
