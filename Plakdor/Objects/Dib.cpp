// CDib: metrics, palette, BMP file image; RotateDib.
#include "Dib.h"

#include "LabelObject.h"

#include <cmath>
#include <cstring>

IMPLEMENT_SERIAL(CDib, CObject, 0)

namespace {
// Bounds for images read from outside: no side beyond this, no image beyond 512 MB.
constexpr LONG kMaxSide = 65500;
constexpr ULONGLONG kMaxImageBytes = 512ull << 20;

bool PlausibleHeader(const BITMAPINFOHEADER& h)
{
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 ||
        h.biHeight > kMaxSide || h.biHeight < -kMaxSide || h.biPlanes != 1)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    const ULONGLONG stride = ((ULONGLONG(h.biBitCount) * h.biWidth + 31) / 32) * 4;
    return stride * ULONGLONG(std::abs(h.biHeight)) <= kMaxImageBytes && h.biClrUsed <= 256;
}
} // namespace

CDib::CDib() = default;

CDib::~CDib() { Empty(); }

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
    if (h.biSizeImage)
        return h.biSizeImage;
    return DWORD(((DWORD(h.biBitCount) * DWORD(h.biWidth) + 31) / 32) * 4 * DWORD(std::abs(h.biHeight)));
}

void CDib::ComputeMetrics()
{
    m_colors = ColorCountOf(*Header());
    m_imageSize = ImageSizeOf(*Header());
}

void CDib::MakePalette()
{
    if (m_palette) {
        ::DeleteObject(m_palette);
        m_palette = nullptr;
    }
    if (m_colors <= 0)
        return;
    std::vector<BYTE> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * m_colors);
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(m_colors);
    const RGBQUAD* t = ColorTable();
    for (int i = 0; i < m_colors; ++i) {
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
    if (!PlausibleHeader(h))
        return FALSE;
    const int colors = ColorCountOf(h);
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
    m_bits = m_ownBits.data();
    MakePalette();
    return TRUE;
}

BOOL CDib::CopyFrom(const BITMAPINFOHEADER* header, const void* bits)
{
    Empty();
    if (!header || !PlausibleHeader(*header))
        return FALSE;
    const int colors = ColorCountOf(*header);
    const size_t masks = header->biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
    m_header.assign(reinterpret_cast<const BYTE*>(header),
                    reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER) + masks + sizeof(RGBQUAD) * colors);
    reinterpret_cast<BITMAPINFOHEADER*>(m_header.data())->biSize = sizeof(BITMAPINFOHEADER);
    ComputeMetrics();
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
    try {
        BITMAPFILEHEADER fh;
        if (ar.Read(&fh, sizeof fh) != sizeof fh || fh.bfType != 19778)
            AfxThrowArchiveException(CArchiveException::badSchema);
        // The header and colour table lie between the file header and the pixels: at least
        // the 40-byte header, at most a full colour table with masks.
        const DWORD headerBytes = fh.bfOffBits - 14;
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
        if (sizeof(BITMAPINFOHEADER) + masks + 4ull * colors > headerBytes)
            AfxThrowArchiveException(CArchiveException::badSchema);
        const DWORD image = ImageSizeOf(*h);
        if (image > kMaxImageBytes)
            AfxThrowArchiveException(CArchiveException::badSchema);
        const LONGLONG remaining = ar.GetRemaining();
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

inline DWORD GetPixelAt(const BYTE* row, int x, int bpp)
{
    switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (DWORD(row[3 * x + 2]) << 16);
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (DWORD(row[4 * x + 2]) << 16) | (DWORD(row[4 * x + 3]) << 24);
    }
}

inline void SetPixelAt(BYTE* row, int x, int bpp, DWORD v)
{
    switch (bpp) {
    case 1: {
        const BYTE m = BYTE(0x80 >> (x & 7));
        row[x >> 3] = BYTE(v & 1 ? row[x >> 3] | m : row[x >> 3] & ~m);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = BYTE((row[x >> 1] & 0xF0) | (v & 15));
        else
            row[x >> 1] = BYTE((row[x >> 1] & 0x0F) | ((v & 15) << 4));
        break;
    case 8: row[x] = BYTE(v); break;
    case 16: row[2 * x] = BYTE(v); row[2 * x + 1] = BYTE(v >> 8); break;
    case 24: row[3 * x] = BYTE(v); row[3 * x + 1] = BYTE(v >> 8); row[3 * x + 2] = BYTE(v >> 16); break;
    default:
        row[4 * x] = BYTE(v); row[4 * x + 1] = BYTE(v >> 8); row[4 * x + 2] = BYTE(v >> 16); row[4 * x + 3] = BYTE(v >> 24);
        break;
    }
}

// The pixel value of a colour in an image of the depth: the palette index for 1-8 bits.
DWORD BackgroundValue(const CDib& dib, COLORREF c)
{
    const int bpp = dib.BitCount();
    if (bpp <= 8) {
        const RGBQUAD* t = dib.ColorTable();
        for (int i = 0; i < dib.ColorCount(); ++i)
            if (t[i].rgbRed == GetRValue(c) && t[i].rgbGreen == GetGValue(c) && t[i].rgbBlue == GetBValue(c))
                return DWORD(i);
        return 0;
    }
    if (bpp == 16)
        return DWORD(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
    return DWORD(GetBValue(c) | (GetGValue(c) << 8) | (DWORD(GetRValue(c)) << 16));
}

} // namespace

CDib* RotateDib(const BITMAPINFOHEADER* header, const BYTE* bits, double angle, COLORREF background,
                double brightness)
{
    if (!header || !bits || !PlausibleHeader(*header) || header->biHeight <= 0 ||
        (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS))
        return nullptr;
    if (!std::isfinite(angle) || !std::isfinite(brightness))
        return nullptr;
    const int bpp = header->biBitCount;
    const int sw = header->biWidth, sh = header->biHeight;
    const double c = std::cos(angle), s = std::sin(angle);
    const double xs[4] = {0, sw * c, -sh * s, sw * c - sh * s};
    const double ys[4] = {0, sw * s, sh * c, sw * s + sh * c};
    double minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, xs[i]); maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]); maxY = std::max(maxY, ys[i]);
    }
    const int w = int(std::lround(maxX - minX)), h = int(std::lround(maxY - minY));
    if (w <= 0 || h <= 0)
        return nullptr;

    auto* out = new CDib;
    if (!out->CreateEmpty(bpp, w, h) || !out->AllocateBits()) {
        delete out;
        return nullptr;
    }
    const int colors = CDib::ColorCountOf(*header);
    if (colors > 0) {
        const auto* srcTable = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
        std::memcpy(out->ColorTable(), srcTable, sizeof(RGBQUAD) * std::min(colors, out->ColorCount()));
    }
    const DWORD bg = BackgroundValue(*out, background);
    const int srcStride = ((bpp * sw + 31) / 32) * 4;
    const int dstStride = out->Stride();
    BYTE* dst = out->Bits();
    if (bpp <= 8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixelAt(dst + size_t(y) * dstStride, x, bpp, bg);
    }
    const bool scale = bpp == 24;
    for (int y = 0; y < h - 1; ++y) {
        BYTE* drow = dst + size_t(y) * dstStride;
        const double Y = y + minY;
        for (int x = 0; x < w - 1; ++x) {
            const double X = x + minX;
            const long sx = std::lround(Y * s + X * c);
            const long sy = std::lround(Y * c - X * s);
            DWORD v;
            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) {
                v = bg;
            } else {
                v = GetPixelAt(bits + size_t(sy) * srcStride, int(sx), bpp);
                if (scale) {
                    DWORD r = 0;
                    for (int k = 0; k < 3; ++k) {
                        double ch = double((v >> (8 * k)) & 0xFF) * brightness;
                        ch = ch > 254 ? 254 : ch < 0 ? 0 : ch;
                        r |= DWORD(ch) << (8 * k);
                    }
                    v = r;
                }
            }
            SetPixelAt(drow, x, bpp, v);
        }
    }
    return out;
}
