#include "KWFPngDecode.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace KWF {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A resource picture is far smaller; the cap keeps a damaged header from asking for more.
constexpr uint64_t kMaxPixels = 4096u * 4096u;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCheckCrc = false;  // a fuzzer's changes would hardly ever get past the checks
#else
constexpr bool kCheckCrc = true;
#endif

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Chunks that change the colours a full decoder shows, or a transparent colour key: such
// a file is left to the system's decoder.
bool ChangesColours(const uint8_t* type)
{
    for (const char* name : {"gAMA", "cHRM", "iCCP", "sRGB", "sBIT", "tRNS"})
        if (IsType(type, name))
            return true;
    return false;
}

uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

struct Inflater {
    z_stream z{};
    bool ready = false;
    bool ended = false;
    Inflater() { ready = inflateInit(&z) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&z);
    }

    // Inflates one piece onto the end of out; false when the data is damaged or would
    // grow out beyond limit.
    bool Feed(const uint8_t* in, uint32_t size, std::vector<uint8_t>& out, size_t limit)
    {
        if (ended)
            return size == 0;
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = size;
        uint8_t piece[32768];
        for (;;) {
            z.next_out = piece;
            z.avail_out = sizeof piece;
            const int r = inflate(&z, Z_NO_FLUSH);
            const size_t got = sizeof piece - z.avail_out;
            if (got > limit - out.size())
                return false;
            out.insert(out.end(), piece, piece + got);
            if (r == Z_STREAM_END) {
                ended = true;
                return z.avail_in == 0;
            }
            if (r == Z_BUF_ERROR && z.avail_in == 0)
                return true;  // wants the next piece
            if (r != Z_OK)
                return false;
            if (z.avail_in == 0 && z.avail_out != 0)
                return true;
        }
    }
};

// Undoes the row filters in place (rows of 1 + stride bytes) and writes the rows in GDI+'s
// byte order.
bool Unfilter(std::vector<uint8_t>& raw, PngPixels& out, size_t stride, unsigned channels)
{
    out.rows.resize(stride * out.height);
    const uint8_t* prev = nullptr;
    for (uint32_t y = 0; y < out.height; ++y) {
        uint8_t* row = raw.data() + y * (stride + 1);
        const uint8_t filter = row[0];
        uint8_t* cur = row + 1;
        for (size_t i = 0; i < stride; ++i) {
            const int left = i >= channels ? cur[i - channels] : 0;
            const int up = prev ? prev[i] : 0;
            const int upLeft = prev && i >= channels ? prev[i - channels] : 0;
            switch (filter) {
            case 0: break;
            case 1: cur[i] = uint8_t(cur[i] + left); break;
            case 2: cur[i] = uint8_t(cur[i] + up); break;
            case 3: cur[i] = uint8_t(cur[i] + ((left + up) >> 1)); break;
            case 4: cur[i] = uint8_t(cur[i] + Paeth(left, up, upLeft)); break;
            default: return false;
            }
        }
        uint8_t* dst = out.rows.data() + y * stride;
        for (size_t i = 0; i < stride; i += channels) {
            dst[i] = cur[i + 2];
            dst[i + 1] = cur[i + 1];
            dst[i + 2] = cur[i];
            if (channels == 4)
                dst[i + 3] = cur[i + 3];
        }
        prev = cur;
    }
    return true;
}

bool Decode(const uint8_t* data, size_t size, PngPixels& out)
{
    if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return false;
    Inflater inflater;
    if (!inflater.ready)
        return false;
    std::vector<uint8_t> raw;
    size_t expected = 0, stride = 0;
    unsigned channels = 0;
    bool header = false, end = false;
    for (size_t pos = sizeof kSignature; !end;) {
        if (size - pos < 12)
            return false;
        const uint32_t length = Be32(data + pos);
        if (length > size - pos - 12)
            return false;
        const uint8_t* type = data + pos + 4;
        const uint8_t* body = type + 4;
        if (kCheckCrc && crc32(crc32(0, nullptr, 0), type, length + 4) != Be32(body + length))
            return false;
        if (!header) {
            // The header comes first: 8-bit RGB (2) or RGBA (6), standard compression and
            // filtering, no interlacing.
            if (!IsType(type, "IHDR") || length != 13)
                return false;
            out.width = Be32(body);
            out.height = Be32(body + 4);
            const uint8_t depth = body[8], colour = body[9];
            if (out.width == 0 || out.height == 0 || uint64_t(out.width) * out.height > kMaxPixels || depth != 8 ||
                (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            out.alpha = colour == 6;
            channels = out.alpha ? 4 : 3;
            stride = size_t(out.width) * channels;
            expected = (stride + 1) * out.height;
            header = true;
        } else if (IsType(type, "IDAT")) {
            if (!inflater.Feed(body, length, raw, expected))
                return false;
        } else if (IsType(type, "IEND")) {
            end = true;
        } else if (!(type[0] & 0x20) || ChangesColours(type)) {
            return false;  // another critical chunk (a palette, a second header) or colours
        }
        pos += size_t(length) + 12;
    }
    return inflater.ended && raw.size() == expected && Unfilter(raw, out, stride, channels);
}

}  // namespace

bool DecodePlainPng(const uint8_t* data, size_t size, PngPixels& out)
{
    out = PngPixels();
    if (Decode(data, size, out))
        return true;
    out = PngPixels();  // a refused file leaves nothing half-decoded behind
    return false;
}

}  // namespace KWF
