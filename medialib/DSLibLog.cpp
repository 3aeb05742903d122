/*
 * Turns DirectShow values into readable text: error codes, GUIDs, wave format tags and media
 * types. The same class also keeps a list of text lines. Lookups go through static tables. A pin's
 * media type is fetched and passed to DumpMediaType, which picks the wave or video dump by format
 * type; the video dumps end in the bitmap header dump. These steps format their fields through
 * Print. One critical section covers the line list and the shared compression text, and nested
 * dumps enter it again on the same thread.
 */
#include "DSLibLog.h"
#include "DSLibLock.h"

#include <KWFTrace.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

using dslib::Lock;

namespace {

// A format block read as a record of type T: at most cbFormat bytes are taken, the rest of
// the record is zero.
template <typename T>
T ReadFormat(const AM_MEDIA_TYPE* pmt)
{
    T record;
    // Clearing first makes a short block usable: a 16-byte block read as the 18-byte WAVEFORMATEX
    // leaves cbSize at 0 instead of stack garbage.
    memset(&record, 0, sizeof(record));
    // Taking the smaller size keeps the copy inside both buffers. Of a 40-byte extensible wave
    // format, just the leading 18 bytes reach a WAVEFORMATEX. T must be a plain struct, since it
    // is filled bytewise.
    if (pmt->pbFormat != nullptr && pmt->cbFormat > 0)
        memcpy(&record, pmt->pbFormat, pmt->cbFormat < sizeof(T) ? pmt->cbFormat : sizeof(T));
    return record;
}

struct GuidName {
    const GUID* guid;
    const char* name;
};

// The # operator yields the identifier as spelled here, so the text reported for a GUID is its SDK
// name and cannot drift from the row's address.
#define DSLIB_GUID_NAME(x) {&x, #x}
// Major types, subtypes, format types, time formats and class ids share one table, so a lookup
// need not know which kind of GUID it has. The search is linear and the first match wins, which
// matters if two names stand for one value.
const GuidName kGuidNames[] = {
    DSLIB_GUID_NAME(MEDIATYPE_Video),
    DSLIB_GUID_NAME(MEDIATYPE_Audio),
    DSLIB_GUID_NAME(MEDIATYPE_Text),
    DSLIB_GUID_NAME(MEDIATYPE_Midi),
    DSLIB_GUID_NAME(MEDIATYPE_Stream),
    DSLIB_GUID_NAME(MEDIATYPE_Interleaved),
    DSLIB_GUID_NAME(MEDIATYPE_File),
    DSLIB_GUID_NAME(MEDIATYPE_ScriptCommand),
    DSLIB_GUID_NAME(MEDIATYPE_AUXLine21Data),
    DSLIB_GUID_NAME(MEDIATYPE_Timecode),
    DSLIB_GUID_NAME(MEDIATYPE_LMRT),
    DSLIB_GUID_NAME(MEDIATYPE_URL_STREAM),
    DSLIB_GUID_NAME(MEDIATYPE_AnalogVideo),
    DSLIB_GUID_NAME(MEDIATYPE_AnalogAudio),
    DSLIB_GUID_NAME(MEDIATYPE_MPEG2_PES),
    DSLIB_GUID_NAME(MEDIATYPE_DVD_ENCRYPTED_PACK),
    DSLIB_GUID_NAME(MEDIATYPE_MPEG1SystemStream),
    DSLIB_GUID_NAME(MEDIASUBTYPE_CLPL),
    DSLIB_GUID_NAME(MEDIASUBTYPE_YUYV),
    DSLIB_GUID_NAME(MEDIASUBTYPE_IYUV),
    DSLIB_GUID_NAME(MEDIASUBTYPE_YVU9),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Y411),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Y41P),
    DSLIB_GUID_NAME(MEDIASUBTYPE_YUY2),
    DSLIB_GUID_NAME(MEDIASUBTYPE_YVYU),
    DSLIB_GUID_NAME(MEDIASUBTYPE_UYVY),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Y211),
    DSLIB_GUID_NAME(MEDIASUBTYPE_YV12),
    DSLIB_GUID_NAME(MEDIASUBTYPE_CLJR),
    DSLIB_GUID_NAME(MEDIASUBTYPE_IF09),
    DSLIB_GUID_NAME(MEDIASUBTYPE_CPLA),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MJPG),
    DSLIB_GUID_NAME(MEDIASUBTYPE_TVMJ),
    DSLIB_GUID_NAME(MEDIASUBTYPE_WAKE),
    DSLIB_GUID_NAME(MEDIASUBTYPE_CFCC),
    DSLIB_GUID_NAME(MEDIASUBTYPE_IJPG),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Plum),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DVCS),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DVSD),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MDVF),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RGB1),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RGB4),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RGB8),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RGB565),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RGB555),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RGB24),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RGB32),
    DSLIB_GUID_NAME(MEDIASUBTYPE_ARGB32),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Overlay),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG1Packet),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG1Payload),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG1AudioPayload),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG1System),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG1VideoCD),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG1Video),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG1Audio),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Avi),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Asf),
    DSLIB_GUID_NAME(MEDIASUBTYPE_QTMovie),
    DSLIB_GUID_NAME(MEDIASUBTYPE_QTRpza),
    DSLIB_GUID_NAME(MEDIASUBTYPE_QTSmc),
    DSLIB_GUID_NAME(MEDIASUBTYPE_QTRle),
    DSLIB_GUID_NAME(MEDIASUBTYPE_QTJpeg),
    DSLIB_GUID_NAME(MEDIASUBTYPE_PCMAudio_Obsolete),
    DSLIB_GUID_NAME(MEDIASUBTYPE_PCM),
    DSLIB_GUID_NAME(MEDIASUBTYPE_WAVE),
    DSLIB_GUID_NAME(MEDIASUBTYPE_AU),
    DSLIB_GUID_NAME(MEDIASUBTYPE_AIFF),
    DSLIB_GUID_NAME(MEDIASUBTYPE_dvsd),
    DSLIB_GUID_NAME(MEDIASUBTYPE_dvhd),
    DSLIB_GUID_NAME(MEDIASUBTYPE_dvsl),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Line21_BytePair),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Line21_GOPPacket),
    DSLIB_GUID_NAME(MEDIASUBTYPE_Line21_VBIRawData),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DRM_Audio),
    DSLIB_GUID_NAME(MEDIASUBTYPE_IEEE_FLOAT),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DOLBY_AC3_SPDIF),
    DSLIB_GUID_NAME(MEDIASUBTYPE_RAW_SPORT),
    DSLIB_GUID_NAME(MEDIASUBTYPE_SPDIF_TAG_241h),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG2_VIDEO),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG2_AUDIO),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG2_PROGRAM),
    DSLIB_GUID_NAME(MEDIASUBTYPE_MPEG2_TRANSPORT),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DOLBY_AC3),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DVD_SUBPICTURE),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DVD_LPCM_AUDIO),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DTS),
    DSLIB_GUID_NAME(MEDIASUBTYPE_SDDS),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DVD_NAVIGATION_PCI),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DVD_NAVIGATION_DSI),
    DSLIB_GUID_NAME(MEDIASUBTYPE_DVD_NAVIGATION_PROVIDER),
    DSLIB_GUID_NAME(FORMAT_None),
    DSLIB_GUID_NAME(FORMAT_VideoInfo),
    DSLIB_GUID_NAME(FORMAT_VideoInfo2),
    DSLIB_GUID_NAME(FORMAT_WaveFormatEx),
    DSLIB_GUID_NAME(FORMAT_MPEGVideo),
    DSLIB_GUID_NAME(FORMAT_MPEGStreams),
    DSLIB_GUID_NAME(FORMAT_DvInfo),
    DSLIB_GUID_NAME(FORMAT_MPEG2Video),
    DSLIB_GUID_NAME(FORMAT_DolbyAC3),
    DSLIB_GUID_NAME(FORMAT_MPEG2Audio),
    DSLIB_GUID_NAME(FORMAT_DVD_LPCMAudio),
    DSLIB_GUID_NAME(FORMAT_AnalogVideo),
    DSLIB_GUID_NAME(TIME_FORMAT_NONE),
    DSLIB_GUID_NAME(TIME_FORMAT_FRAME),
    DSLIB_GUID_NAME(TIME_FORMAT_BYTE),
    DSLIB_GUID_NAME(TIME_FORMAT_SAMPLE),
    DSLIB_GUID_NAME(TIME_FORMAT_FIELD),
    DSLIB_GUID_NAME(TIME_FORMAT_MEDIA_TIME),
    DSLIB_GUID_NAME(CLSID_AsyncReader),
    DSLIB_GUID_NAME(CLSID_URLReader),
    DSLIB_GUID_NAME(CLSID_AviSplitter),
    DSLIB_GUID_NAME(CLSID_MPEG1Splitter),
    DSLIB_GUID_NAME(CLSID_CMpegAudioCodec),
    DSLIB_GUID_NAME(CLSID_CMpegVideoCodec),
    DSLIB_GUID_NAME(CLSID_ACMWrapper),
    DSLIB_GUID_NAME(CLSID_AVIDec),
    DSLIB_GUID_NAME(CLSID_DSoundRender),
    DSLIB_GUID_NAME(CLSID_AudioRender),
    DSLIB_GUID_NAME(CLSID_VideoRenderer),
    DSLIB_GUID_NAME(CLSID_FilterGraph),
};
#undef DSLIB_GUID_NAME

const char* const kUnknownGuid = "Unknown GUID Name";

} // namespace

// The size is fixed: more than 142 rows in the include fail to compile, while fewer would leave
// default-filled rows that the lookup still scans. Row 0 doubles as the answer for unknown tags,
// so it must keep its place.
const WaveFormatTagName g_WaveFormatTagNames[142] = {
#include "DSLibWaveTags.inc"
};

// Hands out a reference into the static table, valid for the life of the program. The first row
// with the tag wins.
const WaveFormatTagName& LookupWaveFormatTag(int tag)
{
    for (const auto& row : g_WaveFormatTagNames)
        if (row.tag == tag)
            return row;
    // An unknown tag gets row 0 rather than a failure; a caller who must tell the difference can
    // compare the row's tag with the one asked for.
    return g_WaveFormatTagNames[0];
}

// The text travels inside the returned struct, so concurrent calls share no buffer and the caller
// has nothing to free.
DSLibErrorText GetErrorText(HRESULT code)
{
    DSLibErrorText result;
    // Emptied beforehand so that the test below also works when the system call writes nothing.
    result.text[0] = '\0';
    DWORD n = AMGetErrorTextA(code, result.text, sizeof(result.text));
    // Codes without a system description still give a text, which carries the number in hex.
    if (n == 0 || result.text[0] == '\0')
        snprintf(result.text, sizeof(result.text), "Unknown Error: 0x%2x", (unsigned)code);
    result.text[sizeof(result.text) - 1] = '\0';
    CleanSystemText(result.text);
    return result;
}

LPCSTR GetGuidName(REFGUID guid)
{
    // Tested ahead of the table, so no row can give the null GUID another name.
    if (IsEqualGUID(guid, GUID_NULL))
        return "GUID_NULL";
    for (const auto& row : kGuidNames)
        if (IsEqualGUID(*row.guid, guid))
            return row.name;
    // Never null, so the result can go straight into a %s. Like the table names it is static and
    // must not be freed.
    return kUnknownGuid;
}

// ---- DSLibLog -------------------------------------------------------------------------------

DSLibLog::DSLibLog()
{
    // A critical section may be entered again by the thread that holds it. The dump methods depend
    // on this, as they call each other with the lock held; a non-recursive lock would deadlock
    // there.
    InitializeCriticalSection(&m_lock);
}

DSLibLog::~DSLibLog()
{
    // No other thread may still be inside a method or waiting for the lock at this point.
    DeleteCriticalSection(&m_lock);
}

// Works on a stack buffer alone, so it needs no lock and can be called with or without it.
// Arguments are not checked against the format, which is why callers cast DWORD and LONG fields to
// int for %d.
int DSLibLog::Print(LPCSTR format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, yet the result is the full length: a 600-character text
    // returns 600. A formatting error returns a negative number.
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return n;
}

// Converts the text to the ANSI code page and appends it to the list. A null pointer adds an empty
// line, so the count still grows by one.
void DSLibLog::AddLine(LPCWSTR text)
{
    Lock lock(&m_lock);
    char narrow[261] = {};
    // The limit of 260 includes the terminator, so up to 259 single-byte characters fit. The 261st
    // byte stays outside the conversion and is kept as a terminator, even when the conversion
    // fails for lack of room.
    if (text != nullptr)
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, 260, nullptr, nullptr);
    narrow[260] = '\0';
    m_lines.push_back(CString(narrow));
}

void DSLibLog::AddText(CString text)
{
    (void)text;
    Lock lock(&m_lock);
}

int DSLibLog::LogError(HRESULT code)
{
    // The temporary error text lives until the whole expression ends, so its pointer stays valid
    // throughout Print. The result is Print's length, not a status.
    return Print("Error[0x%x], desc.[%s].", (unsigned)code, (LPCSTR)GetErrorText(code));
}

int DSLibLog::GetCount()
{
    Lock lock(&m_lock);
    return (int)m_lines.size();
}

// The pointer leads into the stored line and the lock is released on return, so a caller must copy
// the text before the list can change.
LPCSTR DSLibLog::GetLine(int index)
{
    Lock lock(&m_lock);
    // With three lines, indexes 0 to 2 are valid; 3 and -1 both give null.
    if (index < 0 || index >= (int)m_lines.size())
        return nullptr;
    return m_lines[(size_t)index];
}

HRESULT DSLibLog::Hook(DWORD_PTR)
{
    return 0;
}

void DSLibLog::Clear()
{
    // Pointers obtained earlier from GetLine must not be used after this.
    Lock lock(&m_lock);
    m_lines.clear();
}

HRESULT DSLibLog::DumpWaveFormat(const WAVEFORMATEX* pwfx)
{
    if (pwfx == nullptr)
        return E_POINTER;
    // DumpMediaType arrives here already holding the lock; a direct caller takes it now.
    Lock lock(&m_lock);
    Print("Audio - stream format      [%d]", pwfx->wFormatTag);
    Print("Audio - number of channels [%d]", pwfx->nChannels);
    Print("Audio - samples per second [%d]", (int)pwfx->nSamplesPerSec);
    Print("Audio - bits per sample    [%d]", pwfx->wBitsPerSample);
    return S_OK;
}

HRESULT DSLibLog::DumpBitmapInfoHeader(const BITMAPINFOHEADER* pbmi)
{
    if (pbmi == nullptr)
        return E_POINTER;
    // Has to span the compression line below, because GetCompressionText returns a pointer to a
    // member buffer that another thread's call could overwrite before Print has read it.
    Lock lock(&m_lock);
    // The height is printed signed: a negative value marks a top-down bitmap.
    Print("Width: [%d], Height: [%d]", (int)pbmi->biWidth, (int)pbmi->biHeight);
    Print("Number of planes: [%d]", pbmi->biPlanes);
    Print("Number of bits per pixel: [%d]", pbmi->biBitCount);
    Print("Compression: [%d], FOURCC [%s]", (int)pbmi->biCompression, GetCompressionText(pbmi->biCompression));
    Print("Size of the image: [%d]", (int)pbmi->biSizeImage);
    Print("Horizontal resolution: [%d]", (int)pbmi->biXPelsPerMeter);
    Print("Vertical resolution: [%d]", (int)pbmi->biYPelsPerMeter);
    Print("biClrUsed: [%d]", (int)pbmi->biClrUsed);
    Print("biClrImportant : [%d]", (int)pbmi->biClrImportant);
    return S_OK;
}

namespace {
// VIDEOINFOHEADER and VIDEOINFOHEADER2 are unrelated structs that use the same names for these
// fields, so a template serves both. Callers hold the log's lock.
template <typename T>
void PrintVideoCommon(DSLibLog* log, const T* p)
{
    log->Print("Source video window: left[%d], right[%d], top[%d], bottom[%d]", (int)p->rcSource.left,
               (int)p->rcSource.right, (int)p->rcSource.top, (int)p->rcSource.bottom);
    log->Print("Destination  video window: left[%d], right[%d], top[%d], bottom[%d]", (int)p->rcTarget.left,
               (int)p->rcTarget.right, (int)p->rcTarget.top, (int)p->rcTarget.bottom);
    log->Print("Approximate data rate: [%d]", (int)p->dwBitRate);
    log->Print("Data error rate: [%d]", (int)p->dwBitErrorRate);
    // The unit is 100 nanoseconds: 400000 means 40 ms per frame, or 25 frames per second.
    log->Print("AvgTimePerFrame: [%I64d](UNITs)", (long long)p->AvgTimePerFrame);
}
} // namespace

HRESULT DSLibLog::DumpVideoInfoHeader(const VIDEOINFOHEADER* pvih)
{
    if (pvih == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    PrintVideoCommon(this, pvih);
    // The address of an embedded member is never null, so this ends in S_OK.
    return DumpBitmapInfoHeader(&pvih->bmiHeader);
}

HRESULT DSLibLog::DumpVideoInfoHeader2(const VIDEOINFOHEADER2* pvih2)
{
    if (pvih2 == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    // Fields common to both header versions come first, then those found just in version 2, then
    // the bitmap header.
    PrintVideoCommon(this, pvih2);
    Print("Specify how the video is interlaced: [%d]", (int)pvih2->dwInterlaceFlags);
    Print("Copy protection flags: [%d]", (int)pvih2->dwCopyProtectFlags);
    Print("The X dimension of picture aspect ratio: [%d]", (int)pvih2->dwPictAspectRatioX);
    Print("The Y dimension of picture aspect ratio: [%d]", (int)pvih2->dwPictAspectRatioY);
    return DumpBitmapInfoHeader(&pvih2->bmiHeader);
}

CString DSLibLog::GetTimeText()
{
    char buffer[16];
    // The time as hh:mm:ss takes 9 bytes with its terminator. CString copies it before the local
    // buffer goes away.
    return CString(_strtime(buffer));
}

// General fields come first, then the format block according to its format type. A missing block
// or a type not handled below still gives S_OK, with just the general fields.
HRESULT DSLibLog::DumpMediaType(const AM_MEDIA_TYPE* pmt)
{
    if (pmt == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    Print("%s", "");
    Print("Majortype: [%s]", GetGuidName(pmt->majortype));
    Print("Subtype: [%s]", GetGuidName(pmt->subtype));
    Print("bFixedSizeSamples: [%d]", (int)pmt->bFixedSizeSamples);
    Print("bTemporalCompression: [%d]", (int)pmt->bTemporalCompression);
    Print("lSampleSize: [%d]", (int)pmt->lSampleSize);
    Print("Formattype: [%s]", GetGuidName(pmt->formattype));
    // A short format block is read as far as it goes; the rest counts as zero.
    if (pmt->pbFormat == nullptr || pmt->cbFormat == 0)
        return S_OK;
    if (IsEqualGUID(pmt->formattype, FORMAT_WaveFormatEx)) {
        // Dumping a local copy rather than the block itself lets the dump read every field even
        // when the block is shorter than the struct.
        WAVEFORMATEX wfx = ReadFormat<WAVEFORMATEX>(pmt);
        DumpWaveFormat(&wfx);
    } else if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo)) {
        VIDEOINFOHEADER vih = ReadFormat<VIDEOINFOHEADER>(pmt);
        DumpVideoInfoHeader(&vih);
    } else if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo2)) {
        VIDEOINFOHEADER2 vih2 = ReadFormat<VIDEOINFOHEADER2>(pmt);
        DumpVideoInfoHeader2(&vih2);
    }
    return S_OK;
}

HRESULT DSLibLog::DumpPinMediaType(IPin* pin)
{
    if (pin == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    AM_MEDIA_TYPE mt = {};
    // On success the format block and pUnk belong to this method. An unconnected pin makes the
    // call fail, and its error code is passed on.
    HRESULT hr = pin->ConnectionMediaType(&mt);
    if (FAILED(hr))
        return hr;
    // Must come before the cleanup below, since it reads the format block. The AM_MEDIA_TYPE
    // itself is on the stack, so just what it points to is released.
    DumpMediaType(&mt);
    if (mt.pbFormat != nullptr)
        CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk != nullptr)
        mt.pUnk->Release();
    return S_OK;
}

// The result lives in a member buffer and holds until the next call, which overwrites it. No lock
// is taken here; DumpBitmapInfoHeader calls it with the lock held.
LPCSTR DSLibLog::GetCompressionText(DWORD code)
{
    switch (code) {
    case BI_RGB:
        strcpy(m_szCompression, "RGB");
        break;
    case BI_RLE8:
        strcpy(m_szCompression, "RLE8");
        break;
    case BI_RLE4:
        strcpy(m_szCompression, "RLE4");
        break;
    case BI_BITFIELDS:
        strcpy(m_szCompression, "BITF");
        break;
    default:
        // Other codes are read as four characters, lowest byte first: 0x32595559 gives 59 55 59
        // 32, which is "YUY2". A zero byte ends the text early, and unprintable bytes are kept as
        // they are.
        for (int i = 0; i < 4; ++i)
            m_szCompression[i] = (char)((code >> (8 * i)) & 0xFF);
        m_szCompression[4] = '\0';
        break;
    }
    return m_szCompression;
}
