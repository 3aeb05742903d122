// In-memory log of the media library, media-type descriptions and the text helpers for
// error codes, media GUIDs, bitmap compression codes and wave format tags.
#pragma once

#include "DSLibSystem.h"

#include <afx.h>

#include <vector>

class DSLibLog {
public:
    DSLibLog();
    virtual ~DSLibLog();
    DSLibLog(const DSLibLog&) = delete;
    DSLibLog& operator=(const DSLibLog&) = delete;

    // Formats into a 512-byte buffer; the text is not stored.
    virtual int Print(LPCSTR format, ...) __attribute__((format(ms_printf, 2, 3)));
    virtual void AddLine(LPCWSTR text);
    virtual void AddText(CString text);
    virtual int LogError(HRESULT code);
    virtual int GetCount();
    virtual LPCSTR GetLine(int index);
    virtual HRESULT Hook(DWORD_PTR value);
    virtual void Clear();
    virtual HRESULT DumpWaveFormat(const WAVEFORMATEX* pwfx);
    virtual HRESULT DumpBitmapInfoHeader(const BITMAPINFOHEADER* pbmi);
    virtual HRESULT DumpVideoInfoHeader(const VIDEOINFOHEADER* pvih);
    virtual HRESULT DumpVideoInfoHeader2(const VIDEOINFOHEADER2* pvih2);
    // The current local time as "hh:mm:ss".
    virtual CString GetTimeText();
    virtual HRESULT DumpMediaType(const AM_MEDIA_TYPE* pmt);
    virtual HRESULT DumpPinMediaType(IPin* pin);

    // "RGB", "RLE8", "RLE4", "BITF", else the code's four characters, lowest byte first.
    LPCSTR GetCompressionText(DWORD code);

private:
    std::vector<CString> m_lines;
    CRITICAL_SECTION m_lock;
    char m_szCompression[5] = {};
};

// The text of an error code; each call gives its own buffer.
struct DSLibErrorText {
    char text[160];
    operator LPCSTR() const { return text; }
};
DSLibErrorText GetErrorText(HRESULT code);

// The name of a media GUID ("MEDIATYPE_Audio" ...), "GUID_NULL", or "Unknown GUID Name".
LPCSTR GetGuidName(REFGUID guid);

// Wave format tags and their names.
struct WaveFormatTagName {
    int tag;
    char name[140];
};
extern const WaveFormatTagName g_WaveFormatTagNames[142];
// The row of the tag, or row 0 ("UNKNOWN").
const WaveFormatTagName& LookupWaveFormatTag(int tag);
