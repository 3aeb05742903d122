// A JPEG file decoded by libjpeg into a bottom-up DIB (header, colour table, rows).
#pragma once

#include <afxwin.h>

#include <vector>

class CJpegImage {
public:
    // Opens the file for binary reading and decodes it; false when it cannot be opened or
    // decoding fails (the message text then says why).
    BOOL Load(LPCSTR path);
    // Decodes a JPEG held in memory (same rules).
    BOOL LoadMemory(const BYTE* data, size_t size);

    const BITMAPINFOHEADER* Header() const { return m_header.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_header.data()); }
    const BYTE* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    int Width() const { return Header() ? Header()->biWidth : 0; }
    int Height() const { return Header() ? Header()->biHeight : 0; }
    const CString& Message() const { return m_message; }
    int quality = 75;  // not used when decoding

private:
    std::vector<BYTE> m_header;  // 40-byte header + colour table
    std::vector<BYTE> m_bits;
    CString m_message;
};
