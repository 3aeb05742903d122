// The settings interface of the MPEG-4 video decoder module: its first method takes an
// option number, a 44-byte record whose meaning belongs to the option, and a reserved 0.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {4C1C2E8A-7D0B-4F38-9E4A-2B6F8D0E5C31}
inline constexpr IID IID_IDSLibMpeg4DecoderSettings =
    {0x4c1c2e8a, 0x7d0b, 0x4f38, {0x9e, 0x4a, 0x2b, 0x6f, 0x8d, 0x0e, 0x5c, 0x31}};

struct Mpeg4DecoderRecord {
    DWORD fields[11];
};
static_assert(sizeof(Mpeg4DecoderRecord) == 44, "MPEG-4 decoder settings record");

struct IDSLibMpeg4DecoderSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetOption(LONG option, Mpeg4DecoderRecord* record, LONG reserved) = 0;
};
