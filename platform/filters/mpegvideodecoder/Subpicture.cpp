/*
 * Collects sub-picture packets, decodes them into indexed bitmaps with a time span, and mixes the
 * one due into a video frame. AddPiece gathers bytes until the length in the packet's header is
 * reached, then Parse walks the control sequences and has DecodeField fill the pixels. Finished
 * images wait in m_images until Expire or Reset removes them, and Blend looks there by time. Blend
 * draws nothing before SetPalette has been called. The class takes no lock itself, so its callers
 * must serialise access.
 */
#include "Subpicture.h"

#include <cstddef>
#include <cstring>

namespace {

inline unsigned Be16(const uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

// Nibble reader bounded by [pos, end) of the packet.
struct NibbleReader {
    const uint8_t* p;
    size_t pos2;    // in nibbles
    size_t end2;
    bool ok = true;
    // Past the end this yields 0 and clears ok for good, so a caller can put a whole code together
    // and test ok once.
    unsigned Next()
    {
        if (pos2 >= end2) {
            ok = false;
            return 0;
        }
        uint8_t b = p[pos2 >> 1];
        unsigned v = (pos2 & 1) ? (b & 0x0F) : (b >> 4);
        ++pos2;
        return v;
    }
    void AlignByte() { pos2 = (pos2 + 1) & ~size_t(1); }
};

// One field's lines (every second row from first).
bool DecodeField(const uint8_t* p, size_t start, size_t end, int first, SubpictureImage* img)
{
    NibbleReader r{p, start * 2, end * 2};
    for (int row = first; row < img->height; row += 2) {
        int x = 0;
        uint8_t* line = img->pixels.data() + size_t(row) * size_t(img->width);
        while (x < img->width) {
            // A code takes one to four nibbles, more of them the smaller the value read so far;
            // the low two bits are the pixel value and the rest is the run. Nibble B is a run of 2
            // with value 3; nibbles 1 and 6 make 0x16, a run of 5 with value 2.
            unsigned v = r.Next();
            if (v < 0x4) {
                v = v << 4 | r.Next();
                if (v < 0x10) {
                    v = v << 4 | r.Next();
                    if (v < 0x40)
                        v = v << 4 | r.Next();
                }
            }
            if (!r.ok)
                return false;
            int run = int(v >> 2);
            uint8_t c = uint8_t(v & 3);
            // A run of 0 fills the rest of the line, as in the four-nibble code 0002, which fills
            // it with value 2. Cutting longer runs to the same length keeps memset inside the row.
            if (run == 0 || x + run > img->width)
                run = img->width - x;   // to the end of the line
            memset(line + x, c, size_t(run));
            x += run;
        }
        // Each line starts on a whole byte, so an odd nibble left over is skipped.
        r.AlignByte();
    }
    return true;
}

}  // namespace

// Reorders the entries to Y, Cb, Cr, the order in which Blend uses them.
void SubpictureDecoder::SetPalette(const uint8_t palette[16][4])
{
    for (int i = 0; i < 16; ++i) {
        m_palette[i][0] = palette[i][1];
        m_palette[i][1] = palette[i][3];
        m_palette[i][2] = palette[i][2];
    }
    m_hasPalette = true;
}

// The palette survives a reset, so it need not be sent again after a flush.
void SubpictureDecoder::Reset()
{
    m_packet.clear();
    m_expected = 0;
    m_haveTime = false;
    m_images.clear();
}

void SubpictureDecoder::AddPiece(const uint8_t* data, size_t cb, bool hasTime, int64_t time)
{
    // An empty m_packet means a new packet starts here. Its first piece must hold both length
    // bytes, and only that piece's time counts. If the length is under 4, m_packet stays empty and
    // the next piece is tried as a start.
    if (m_packet.empty()) {
        if (cb < 2)
            return;
        m_expected = Be16(data);
        if (m_expected < 4)
            return;
        m_haveTime = hasTime;
        m_time = time;
    }
    // m_packet is shorter than m_expected here, so the subtraction can't wrap. Bytes beyond the
    // packet's end are dropped, not kept for the next one.
    size_t take = cb < m_expected - m_packet.size() ? cb : m_expected - m_packet.size();
    m_packet.insert(m_packet.end(), data, data + take);
    if (m_packet.size() < m_expected)
        return;
    SubpictureImage img;
    // A packet without a time is still gathered to its end, which keeps the following pieces in
    // step, but gives no image.
    if (m_haveTime && Parse(m_packet.data(), m_packet.size(), m_time, &img)) {
        // A new image ends the one before it.
        for (SubpictureImage& old : m_images)
            if (old.stop < 0 || old.stop > img.start)
                old.stop = img.start;
        m_images.push_back(std::move(img));
    }
    m_packet.clear();
    m_expected = 0;
}

bool SubpictureDecoder::Parse(const uint8_t* p, size_t cb, int64_t pts, SubpictureImage* out)
{
    if (cb < 4)
        return false;
    size_t size = Be16(p);
    if (size > cb || size < 4)
        return false;
    // Pixel data lies between the 4-byte header and ctrl, and the control sequences from ctrl on.
    size_t ctrl = Be16(p + 2);
    if (ctrl + 4 > size || ctrl < 4)
        return false;
    SubpictureImage img;
    bool started = false, haveArea = false, haveOffsets = false;
    size_t off1 = 0, off2 = 0;
    int64_t start = -1, stop = -1;
    // Control sequences: delay, next sequence, commands; the last links to itself.
    size_t seq = ctrl;
    // The walk ends after at most 64 sequences. All of them write to the same img, so later
    // colours, contrast or area replace earlier ones.
    for (int guard = 0; guard < 64; ++guard) {
        if (seq + 4 > size)
            return false;
        // Delays count units of 1024 ticks of the 90 kHz clock from pts, not from the sequence
        // before: 88 becomes 10012444, about one second. The 64-bit type holds the product before
        // the division.
        int64_t delay = int64_t(Be16(p + seq)) * 1024 * 10000000 / 90000;
        size_t next = Be16(p + seq + 2);
        size_t i = seq + 4;
        bool end = false;
        while (!end) {
            if (i >= size)
                return false;
            uint8_t cmd = p[i++];
            switch (cmd) {
            case 0x00:   // forced start
            case 0x01:   // start
                if (!started) {
                    start = pts + delay;
                    started = true;
                }
                break;
            case 0x02:   // stop
                if (stop < 0)
                    stop = pts + delay;
                break;
            case 0x03:   // colours
                if (i + 2 > size)
                    return false;
                img.color[3] = p[i] >> 4;
                img.color[2] = p[i] & 0x0F;
                img.color[1] = p[i + 1] >> 4;
                img.color[0] = p[i + 1] & 0x0F;
                i += 2;
                break;
            case 0x04:   // contrast
                if (i + 2 > size)
                    return false;
                img.alpha[3] = p[i] >> 4;
                img.alpha[2] = p[i] & 0x0F;
                img.alpha[1] = p[i + 1] >> 4;
                img.alpha[0] = p[i + 1] & 0x0F;
                i += 2;
                break;
            case 0x05: {   // display area
                if (i + 6 > size)
                    return false;
                // Two 12-bit numbers share three bytes: 00 02 CF gives x1 = 0 and x2 = 719. Both
                // ends are inclusive, so the width is 720.
                int x1 = int(p[i] << 4 | p[i + 1] >> 4), x2 = int((p[i + 1] & 0x0F) << 8 | p[i + 2]);
                int y1 = int(p[i + 3] << 4 | p[i + 4] >> 4), y2 = int((p[i + 4] & 0x0F) << 8 | p[i + 5]);
                i += 6;
                if (x2 < x1 || y2 < y1)
                    return false;
                img.x = x1;
                img.y = y1;
                img.width = x2 - x1 + 1;
                img.height = y2 - y1 + 1;
                haveArea = true;
                break;
            }
            case 0x06:   // field offsets
                if (i + 4 > size)
                    return false;
                off1 = Be16(p + i);
                off2 = Be16(p + i + 2);
                i += 4;
                haveOffsets = true;
                break;
            case 0x07: {   // colour and contrast changes: skipped whole
                if (i + 2 > size)
                    return false;
                // The length counts its own two bytes, hence the minimum of 2.
                size_t n = Be16(p + i);
                if (n < 2 || i + n > size)
                    return false;
                i += n;
                break;
            }
            case 0xFF:
                end = true;
                break;
            default:
                return false;
            }
        }
        if (next == seq)
            break;
        if (next <= seq)
            return false;   // sequences only go forward
        seq = next;
    }
    if (!started || !haveArea || !haveOffsets || off1 < 4 || off2 < 4 || off1 >= ctrl || off2 >= ctrl)
        return false;
    // Twelve-bit coordinates could ask for 4096 x 4096 pixels; this bounds the allocation below.
    if (img.width > 1920 || img.height > 1088)
        return false;
    img.pixels.assign(size_t(img.width) * size_t(img.height), 0);
    // The first field fills rows 0, 2, 4 and so on, the second the odd rows. Both may read up to
    // ctrl, and out is written only when both succeed.
    if (!DecodeField(p, off1, ctrl, 0, &img) || !DecodeField(p, off2, ctrl, 1, &img))
        return false;
    img.start = start;
    img.stop = stop;
    *out = std::move(img);
    return true;
}

// An image with no stop time stays until AddPiece gives it one.
void SubpictureDecoder::Expire(int64_t t)
{
    for (size_t i = 0; i < m_images.size();) {
        if (m_images[i].stop >= 0 && m_images[i].stop <= t)
            m_images.erase(m_images.begin() + ptrdiff_t(i));
        else
            ++i;
    }
}

bool SubpictureDecoder::Blend(int64_t t, uint8_t* py, int yStride, uint8_t* pu, uint8_t* pv, int cStride, int width,
                              int height) const
{
    // When several images cover t, the one added last wins. The start belongs to the span and the
    // stop doesn't, so an image cut off by its successor is not shown at the same instant.
    const SubpictureImage* shown = nullptr;
    for (const SubpictureImage& img : m_images)
        if (img.start <= t && (img.stop < 0 || t < img.stop))
            shown = &img;
    if (!shown || !m_hasPalette)
        return false;
    const SubpictureImage& s = *shown;
    for (int row = 0; row < s.height; ++row) {
        int fy = s.y + row;
        if (fy < 0 || fy >= height)
            continue;
        const uint8_t* src = s.pixels.data() + size_t(row) * size_t(s.width);
        for (int col = 0; col < s.width; ++col) {
            int fx = s.x + col;
            if (fx < 0 || fx >= width)
                continue;
            int a = s.alpha[src[col]];
            if (a == 0)
                continue;
            const uint8_t* c = m_palette[s.color[src[col]]];
            // Weights are fifteenths: luma 100 under palette luma 200 with a = 5 becomes (1000 +
            // 1000) / 15 = 133.
            uint8_t* d = py + fy * yStride + fx;
            *d = uint8_t((*d * (15 - a) + c[0] * a) / 15);
            // Chroma is mixed once for each 2x2 block, from the pixel at even frame coordinates.
            // Testing the frame position, not the image's, keeps this right for images at odd
            // offsets.
            if (!(fx & 1) && !(fy & 1)) {
                uint8_t* du = pu + (fy >> 1) * cStride + (fx >> 1);
                uint8_t* dv = pv + (fy >> 1) * cStride + (fx >> 1);
                *du = uint8_t((*du * (15 - a) + c[1] * a) / 15);
                *dv = uint8_t((*dv * (15 - a) + c[2] * a) / 15);
            }
        }
    }
    return true;
}
