// Device-independent bitmaps in memory (header, colour table, bits; the bits allocated
// here or owned by a DIB section), their BMP file image, and the rotation used by pictures
// and text effects.
#pragma once

#include <afxwin.h>

#include <vector>

class CDib : public CObject {
    DECLARE_SERIAL(CDib)
public:
    CDib();
    ~CDib() override;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // An empty image: a 40-byte header (one plane, no compression, colours used and
    // important = the colour count) with a zeroed colour table and no bits.
    BOOL CreateEmpty(int bitCount, int width, int height);
    // Bits from a DIB section made on the DC (the screen when none is given).
    BOOL CreateSection(HDC hdc = nullptr);
    // Bits allocated here, zeroed.
    BOOL AllocateBits();
    // Takes the block (at least the image size) as its own bits, without a copy.
    BOOL AdoptBits(std::vector<BYTE>&& bits);
    // Takes a copy of a packed header with colour table and bits.
    BOOL CopyFrom(const BITMAPINFOHEADER* header, const void* bits);
    void Empty();

    // The BMP file image: 14-byte file header, 40-byte header and colour table, the image.
    // Read errors show "Lesefehler", write errors "Fehler beim Schreiben"; false then.
    BOOL Read(CArchive& ar);
    BOOL Write(CArchive& ar);
    void Serialize(CArchive& ar) override;

    BITMAPINFOHEADER* Header() const { return m_header.empty() ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(const_cast<BYTE*>(m_header.data())); }
    BITMAPINFO* Info() const { return reinterpret_cast<BITMAPINFO*>(Header()); }
    RGBQUAD* ColorTable() const { return m_header.empty() ? nullptr : reinterpret_cast<RGBQUAD*>(const_cast<BYTE*>(m_header.data()) + sizeof(BITMAPINFOHEADER)); }
    BYTE* Bits() const { return m_bits; }
    HBITMAP Section() const { return m_section; }
    HPALETTE Palette() const { return m_palette; }
    int Width() const { return Header() ? Header()->biWidth : 0; }
    int Height() const { return Header() ? Header()->biHeight : 0; }
    int BitCount() const { return Header() ? Header()->biBitCount : 0; }
    DWORD ImageSize() const { return m_imageSize; }
    int ColorCount() const { return m_colors; }
    int Stride() const { return ((BitCount() * std::abs(Width()) + 31) / 32) * 4; }

    // Colour count and image size as the header gives them (see the members).
    static int ColorCountOf(const BITMAPINFOHEADER& h);
    static DWORD ImageSizeOf(const BITMAPINFOHEADER& h);

private:
    void ComputeMetrics();
    void MakePalette();

    std::vector<BYTE> m_header;  // BITMAPINFOHEADER + colour table
    BYTE* m_bits = nullptr;
    std::vector<BYTE> m_ownBits;
    HBITMAP m_section = nullptr;
    DWORD m_imageSize = 0;
    int m_colors = 0;
    HPALETTE m_palette = nullptr;
};

// The image turned by angle (radians) round its origin into a new image of the same bit
// depth: only uncompressed or bit-field images stored bottom-up are taken (else nullptr).
// Pixels outside the source take the background colour; 24-bit pixels are multiplied by
// brightness per channel, limited to 254. The last column and row of the result stay empty.
CDib* RotateDib(const BITMAPINFOHEADER* header, const BYTE* bits, double angle, COLORREF background,
                double brightness);
