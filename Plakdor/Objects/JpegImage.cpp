// CJpegImage: the decoded JPEG as a packed DIB header with colour table and bits.
#include "JpegImage.h"

#include "JpegDecode.h"

#include <cstring>

namespace {
BOOL Take(bool ok, DecodedJpeg& d, std::vector<BYTE>& header, std::vector<BYTE>& bits, CString& message)
{
    header.clear();
    bits.clear();
    if (!ok) {
        message = d.message.c_str();
        return FALSE;
    }
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof bih;
    bih.biWidth = d.width;
    bih.biHeight = d.height;
    bih.biPlanes = 1;
    bih.biBitCount = WORD(d.bpp);
    bih.biCompression = BI_RGB;
    bih.biSizeImage = DWORD(d.bits.size());
    bih.biClrUsed = bih.biClrImportant = DWORD(d.colors);
    header.resize(sizeof bih + d.table.size());
    std::memcpy(header.data(), &bih, sizeof bih);
    if (!d.table.empty())
        std::memcpy(header.data() + sizeof bih, d.table.data(), d.table.size());
    bits = std::move(d.bits);
    message.Empty();
    return TRUE;
}
} // namespace

BOOL CJpegImage::Load(LPCSTR path)
{
    DecodedJpeg d;
    const bool ok = DecodeJpegFile(path, d);
    return Take(ok, d, m_header, m_bits, m_message);
}

BOOL CJpegImage::LoadMemory(const BYTE* data, size_t size)
{
    DecodedJpeg d;
    const bool ok = DecodeJpegMemory(data, size, d);
    return Take(ok, d, m_header, m_bits, m_message);
}
