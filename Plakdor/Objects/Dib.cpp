// CDib: metrics, palette, BMP file image; RotateDib.
#include "Dib.h"

#include "LabelObject.h"
#include "Pixels.h"

#include <cmath>
#include <cstring>

// Holds a bitmap as one packed header block plus pixels, stores it as a BMP image and turns images
// into new ones. CreateEmpty, CopyFrom or Read sets the header first, and the metrics computed
// from it give the size of the pixel block. The pixels lie either in m_ownBits or in a DIB
// section, and m_bits points at them in both cases. RotateDib builds its target with CreateEmpty
// and AllocateBits, then TurnTiles fills it by looking up a source pixel for each target pixel.
IMPLEMENT_SERIAL(CDib, CObject, 0)

namespace {
// Bounds for images read from outside: no side beyond this, no image beyond 512 MB.
constexpr LONG kMaxSide = 65500;
constexpr ULONGLONG kMaxImageBytes = 512ull << 20;

// A negative height passes, since it marks an image stored top-down, while the width must be
// positive. The limit of 256 on biClrUsed also bounds the colour table that is allocated or copied
// later.
bool PlausibleHeader(const BITMAPINFOHEADER& h)
{
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
        h.biHeight > kMaxSide || h.biHeight < -kMaxSide || h.biPlanes != 1)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, giving 16 bytes.
    // The sum runs in 64 bits because 65500 x 65500 at 32 bits is about 17 billion bytes, which
    // would wrap in 32 bits and could slip under the limit.
    const ULONGLONG stride = ((ULONGLONG(h.biBitCount) * h.biWidth + 31) / 32) * 4;
    return stride * ULONGLONG(std::abs(h.biHeight)) <= kMaxImageBytes && h.biClrUsed <= 256;
}
} // namespace

CDib::CDib() = default;

CDib::~CDib() { Empty(); }

// A section owns the memory of its pixels, so m_bits dangles once the section is deleted and has
// to be cleared with it. Calling this twice is harmless because the handles are nulled.
void CDib::Empty()
{
    if (m_section)
        ::DeleteObject(m_section);
    if (m_palette)
        ::DeleteObject(m_palette);
    m_section = nullptr;
    m_palette = nullptr;
    m_bits = nullptr;
    m_ownBits.clear();
    m_header.clear();
    m_imageSize = 0;
    m_colors = 0;
}

int CDib::ColorCountOf(const BITMAPINFOHEADER& h)
{
    // Zero in biClrUsed stands for the full table of the depth, so an 8-bit image then has 256
    // entries, and depths above 8 have none.
    if (h.biClrUsed)
        return int(h.biClrUsed);
    switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

DWORD CDib::ImageSizeOf(const BITMAPINFOHEADER& h)
{
    // A size given in the header wins over the computed one. Otherwise a 1-bit image 33 wide and
    // 10 high has rows of 8 bytes and takes 80 bytes.
    if (h.biSizeImage)
        return h.biSizeImage;
    return DWORD(((DWORD(h.biBitCount) * DWORD(h.biWidth) + 31) / 32) * 4 * DWORD(std::abs(h.biHeight)));
}

void CDib::ComputeMetrics()
{
    m_colors = ColorCountOf(*Header());
    m_imageSize = ImageSizeOf(*Header());
}

// Needs m_colors and the colour table in place, so the callers run ComputeMetrics first. Images
// without a table end up with no palette.
void CDib::MakePalette()
{
    if (m_palette) {
        ::DeleteObject(m_palette);
        m_palette = nullptr;
    }
    if (m_colors <= 0)
        return;
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * m_colors);
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(m_colors);
    const RGBQUAD* t = ColorTable();
    for (int i = 0; i < m_colors; ++i) {
        // The channels are copied by name because RGBQUAD starts with blue and PALETTEENTRY with
        // red.
        lp->palPalEntry[i].peRed = t[i].rgbRed;
        lp->palPalEntry[i].peGreen = t[i].rgbGreen;
        lp->palPalEntry[i].peBlue = t[i].rgbBlue;
        lp->palPalEntry[i].peFlags = 0;
    }
    m_palette = ::CreatePalette(lp);
}

BOOL CDib::CreateEmpty(int bitCount, int width, int height)
{
    Empty();
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitCount);
    h.biCompression = BI_RGB;
    // The old image is already gone here, so a refused size leaves the object empty.
    if (!PlausibleHeader(h))
        return FALSE;
    const int colors = ColorCountOf(h);
    // biSizeImage stays 0, so ImageSizeOf works the size out from the dimensions.
    h.biClrUsed = h.biClrImportant = DWORD(colors);
    m_header.assign(sizeof h + sizeof(RGBQUAD) * colors, 0);
    std::memcpy(m_header.data(), &h, sizeof h);
    ComputeMetrics();
    return TRUE;
}

BOOL CDib::CreateSection(HDC hdc)
{
    if (m_header.empty())
        return FALSE;
    HDC screen = hdc ? nullptr : ::GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(hdc ? hdc : screen, Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (screen)
        ::ReleaseDC(nullptr, screen);
    // The old section and bits are released only after this test, so a failure leaves the previous
    // pixels usable.
    if (!bmp)
        return FALSE;
    if (m_section)
        ::DeleteObject(m_section);
    m_ownBits.clear();
    m_section = bmp;
    m_bits = static_cast<BYTE*>(bits);
    MakePalette();
    return TRUE;
}

BOOL CDib::AllocateBits()
{
    if (m_header.empty())
        return FALSE;
    m_ownBits.assign(m_imageSize, 0);
    // The pointer is taken after assign, which may move the block.
    m_bits = m_ownBits.data();
    MakePalette();
    return TRUE;
}

BOOL CDib::AdoptBits(std::vector<BYTE>&& bits)
{
    // A block that is too small is refused before the move, so the caller still has it.
    if (m_header.empty() || bits.size() < m_imageSize)
        return FALSE;
    if (m_section)
        ::DeleteObject(m_section);
    m_section = nullptr;
    m_ownBits = std::move(bits);
    m_bits = m_ownBits.data();
    MakePalette();
    return TRUE;
}

BOOL CDib::CopyFrom(const BITMAPINFOHEADER* header, const void* bits)
{
    // Emptying comes first, so header and bits must not point into this object's own memory.
    Empty();
    if (!header || !PlausibleHeader(*header))
        return FALSE;
    const int colors = ColorCountOf(*header);
    // With bit fields, three 4-byte colour masks follow the 40-byte header, and the copied range
    // has to grow by these 12 bytes.
    const size_t masks = header->biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
    m_header.assign(reinterpret_cast<const BYTE*>(header),
                    reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER) + masks + sizeof(RGBQUAD) * colors);
    reinterpret_cast<BITMAPINFOHEADER*>(m_header.data())->biSize = sizeof(BITMAPINFOHEADER);
    ComputeMetrics();
    // The caller's block must hold at least m_imageSize bytes, as nothing here can check its
    // length.
    m_ownBits.assign(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + m_imageSize);
    m_bits = m_ownBits.data();
    MakePalette();
    return TRUE;
}

BOOL CDib::Write(CArchive& ar)
{
    if (m_header.empty() || !m_bits) {
        LabelMessage("Fehler beim Schreiben");
        return FALSE;
    }
    try {
        BITMAPFILEHEADER fh = {};
        fh.bfType = 19778;  // "BM"
        // 54 is the 14-byte file header plus the 40-byte info header; with 256 colours the pixels
        // start at 1078.
        fh.bfOffBits = DWORD(54 + 4 * m_colors);
        ar.Write(&fh, sizeof fh);
        ar.Write(m_header.data(), UINT(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * m_colors));
        ar.Write(m_bits, m_imageSize);
    } catch (CException* e) {
        e->Delete();
        LabelMessage("Fehler beim Schreiben");
        return FALSE;
    }
    return TRUE;
}

BOOL CDib::Read(CArchive& ar)
{
    Empty();
    // Every failed check throws, so the single handler below empties the object and reports the
    // error.
    try {
        BITMAPFILEHEADER fh;
        if (ar.Read(&fh, sizeof fh) != sizeof fh || fh.bfType != 19778)
            AfxThrowArchiveException(CArchiveException::badSchema);
        // The header and colour table lie between the file header and the pixels: at least
        // the 40-byte header, at most a full colour table with masks.
        const DWORD headerBytes = fh.bfOffBits - 14;
        // An offset below 14 would wrap the unsigned subtraction, but the test against 54 catches
        // it. An 8-bit image with offset 1078 has 1064 header bytes, within the limit of 1076.
        if (fh.bfOffBits < 54 || headerBytes > sizeof(BITMAPINFOHEADER) + 3 * 4 + 256 * 4)
            AfxThrowArchiveException(CArchiveException::badSchema);
        std::vector<BYTE> header(headerBytes);
        if (ar.Read(header.data(), headerBytes) != headerBytes)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
        if (h->biSize != sizeof(BITMAPINFOHEADER) || !PlausibleHeader(*h))
            AfxThrowArchiveException(CArchiveException::badSchema);
        const int colors = ColorCountOf(*h);
        const DWORD masks = h->biCompression == BI_BITFIELDS ? 12 : 0;
        // The table must lie wholly inside the bytes read, since MakePalette walks all its
        // entries.
        if (sizeof(BITMAPINFOHEADER) + masks + 4ull * colors > headerBytes)
            AfxThrowArchiveException(CArchiveException::badSchema);
        const DWORD image = ImageSizeOf(*h);
        // The size may come straight from biSizeImage, which PlausibleHeader does not look at, so
        // it needs its own limit.
        if (image > kMaxImageBytes)
            AfxThrowArchiveException(CArchiveException::badSchema);
        const LONGLONG remaining = ar.GetRemaining();
        // A size larger than the rest of the archive is refused before memory is taken for it; a
        // negative count skips the test.
        if (remaining >= 0 && LONGLONG(image) > remaining)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        m_header = std::move(header);
        ComputeMetrics();
        m_ownBits.resize(m_imageSize);
        if (ar.Read(m_ownBits.data(), m_imageSize) != m_imageSize)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        m_bits = m_ownBits.data();
        MakePalette();
    } catch (CException* e) {
        e->Delete();
        // Header and part of the pixels may already be set when the last read fails, so they are
        // dropped again.
        Empty();
        LabelMessage("Lesefehler");
        return FALSE;
    }
    return TRUE;
}

void CDib::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        Write(ar);
    else
        Read(ar);
}

// ---- rotation ------------------------------------------------------------------------------

namespace {

// What the rotation's loops need to know.
struct Turn {
    const BYTE* src;
    int srcStride, sw, sh;
    BYTE* dst;
    int dstStride, w, h;
    // Cosine and sine of the angle, and the top left corner of the turned image's bounding box,
    // which shifts target coordinates back to the source's origin.
    double c, s, minX, minY;
    DWORD bg;
    const BYTE* lut;  // 24 bit: channel x brightness
};

// The target is walked in square tiles, so the source rows a tile reads stay in the cache
// whatever the angle (at a quarter turn a target row runs down a source column). The source
// position of each target pixel is the same sum as in a plain row-by-row walk: it starts per
// row at (Y s + minX c + 0.5, Y c - minX s + 0.5) and moves by (c, -s) per column, carried
// over from tile to tile in the same order. Rounded as round-half-up; a negative rounded
// position lies outside.
template <int Bpp>
void TurnTiles(const Turn& t)
{
    constexpr int kTile = 64;
    double fxRow[kTile], fyRow[kTile];
    // Blue is the lowest byte, matching the value BackgroundValue returns for 24 bits.
    const BYTE b0 = BYTE(t.bg), b1 = BYTE(t.bg >> 8), b2 = BYTE(t.bg >> 16);
    for (int y0 = 0; y0 < t.h - 1; y0 += kTile) {
        const int y1 = std::min(t.h - 1, y0 + kTile);
        for (int y = y0; y < y1; ++y) {
            const double Y = y + t.minY;
            // Without a turn c is 1 and s, minX and minY are 0, so target pixel (3, 2) reads at
            // (3.5, 2.5), which truncates to source pixel (3, 2).
            fxRow[y - y0] = Y * t.s + t.minX * t.c + 0.5;
            fyRow[y - y0] = Y * t.c - t.minX * t.s + 0.5;
        }
        for (int x0 = 0; x0 < t.w - 1; x0 += kTile) {
            const int x1 = std::min(t.w - 1, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                BYTE* drow = t.dst + size_t(y) * t.dstStride;
                double fx = fxRow[y - y0], fy = fyRow[y - y0];
                for (int x = x0; x < x1; ++x, fx += t.c, fy -= t.s) {
                    // The test is made before the conversion to int, which truncates towards zero:
                    // -0.3 would otherwise become column 0 and smear the edge.
                    const bool inside = fx >= 0 && fy >= 0 && fx < t.sw && fy < t.sh;
                    if constexpr (Bpp == 24) {
                        BYTE* d = drow + 3 * x;
                        // The background is written as given; brightness applies to source pixels
                        // only.
                        if (!inside) {
                            d[0] = b0;
                            d[1] = b1;
                            d[2] = b2;
                        } else {
                            const BYTE* p = t.src + size_t(int(fy)) * t.srcStride + 3 * size_t(int(fx));
                            d[0] = t.lut[p[0]];
                            d[1] = t.lut[p[1]];
                            d[2] = t.lut[p[2]];
                        }
                    } else {
                        // Palette indexes are copied unchanged, which works because RotateDib
                        // gives the target the source's colour table.
                        SetPixel<Bpp>(drow, x, inside ? PixelAt<Bpp>(t.src + size_t(int(fy)) * t.srcStride, int(fx)) : t.bg);
                    }
                }
                fxRow[y - y0] = fx;
                fyRow[y - y0] = fy;
            }
        }
    }
}

// The pixel value of a colour in an image of the depth: the palette index for 1-8 bits.
DWORD BackgroundValue(const CDib& dib, COLORREF c)
{
    const int bpp = dib.BitCount();
    if (bpp <= 8) {
        const RGBQUAD* t = dib.ColorTable();
        // Only an exact match counts; a colour missing from the table falls back to index 0,
        // whatever colour that is.
        for (int i = 0; i < dib.ColorCount(); ++i)
            if (t[i].rgbRed == GetRValue(c) && t[i].rgbGreen == GetGValue(c) && t[i].rgbBlue == GetBValue(c))
                return DWORD(i);
        return 0;
    }
    // Five bits per channel with red on top: (255, 128, 0) becomes 31, 16, 0 and so 32256.
    if (bpp == 16)
        return DWORD(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
    return DWORD(GetBValue(c) | (GetGValue(c) << 8) | (DWORD(GetRValue(c)) << 16));
}

} // namespace

// The result is allocated with new and belongs to the caller; null means the input was refused or
// the target could not be made.
CDib* RotateDib(const BITMAPINFOHEADER* header, const BYTE* bits, double angle, COLORREF background,
                double brightness)
{
    if (!header || !bits || !PlausibleHeader(*header) || header->biHeight <= 0 ||
        (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS))
        return nullptr;
    // A NaN would pass the comparisons further down and reach conversions to integer that have no
    // defined result.
    if (!std::isfinite(angle) || !std::isfinite(brightness))
        return nullptr;
    const int bpp = header->biBitCount;
    const int sw = header->biWidth, sh = header->biHeight;
    const double c = std::cos(angle), s = std::sin(angle);
    // The four corners of the source after the turn; their extremes give the bounding box.
    const double xs[4] = {0, sw * c, -sh * s, sw * c - sh * s};
    const double ys[4] = {0, sw * s, sh * c, sw * s + sh * c};
    double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, xs[i]); maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]); maxY = std::max(maxY, ys[i]);
    }
    // A 4 x 2 image at a quarter turn spans x from -2 to 0 and y from 0 to 4, so the result is 2 x
    // 4. Rounding to nearest absorbs the tiny remainder the cosine leaves there.
    const int w = int(std::lround(maxX - minX)), h = int(std::lround(maxY - minY));
    if (w <= 0 || h <= 0)
        return nullptr;

    auto* out = new CDib;
    // The bounding box can be larger than the source, so CreateEmpty applies the size limits
    // again.
    if (!out->CreateEmpty(bpp, w, h) || !out->AllocateBits()) {
        delete out;
        return nullptr;
    }
    const int colors = CDib::ColorCountOf(*header);
    if (colors > 0) {
        const auto* srcTable = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
        // The target has the full table of its depth, so a source using 16 of 256 colours fills 16
        // entries and the rest stay black.
        std::memcpy(out->ColorTable(), srcTable, sizeof(RGBQUAD) * std::min(colors, out->ColorCount()));
    }
    // Has to follow the table copy, because the background is looked up in the target's own table.
    const DWORD bg = BackgroundValue(*out, background);
    const int srcStride = ((bpp * sw + 31) / 32) * 4;
    const int dstStride = out->Stride();
    BYTE* dst = out->Bits();
    // TurnTiles leaves out the last row and column, and their zeroed pixels would show colour 0
    // instead of the background.
    switch (bpp) {  // palette images: the background index everywhere first
    case 1: FillPixels<1>(dst, size_t(dstStride), w, h, bg); break;
    case 4: FillPixels<4>(dst, size_t(dstStride), w, h, bg); break;
    case 8: FillPixels<8>(dst, size_t(dstStride), w, h, bg); break;
    default: break;
    }
    // 24-bit channels through a table: multiplied by brightness, limited to 0..254.
    BYTE lut[256];
    for (int v = 0; v < 256; ++v) {
        double ch = double(v) * brightness;
        // At brightness 1.5 a value of 100 becomes 150 and 200 is held at 254; even at 1.0, 255
        // drops to 254.
        lut[v] = BYTE(ch > 254 ? 254 : ch < 0 ? 0 : ch);
    }
    const Turn t{bits, srcStride, sw, sh, dst, dstStride, w, h, c, s, minX, minY, bg, lut};
    switch (bpp) {
    case 1: TurnTiles<1>(t); break;
    case 4: TurnTiles<4>(t); break;
    case 8: TurnTiles<8>(t); break;
    case 16: TurnTiles<16>(t); break;
    case 24: TurnTiles<24>(t); break;
    // PlausibleHeader admits six depths, so only 32 bits can arrive here.
    default: TurnTiles<32>(t); break;
    }
    return out;
}
