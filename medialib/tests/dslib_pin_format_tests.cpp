// Reading audio and video formats from pins, with format blocks of every length: a small
// stand-in pin offers the media types.
#include <gtest/gtest.h>

#include "DSLibGraph.h"

#include <cstring>
#include <vector>

namespace {

// The copy owns its memory: structure and format block are separate CoTaskMemAlloc allocations, as
// COM expects of a media type handed to a caller, who must free both.
AM_MEDIA_TYPE* CopyType(const AM_MEDIA_TYPE& mt)
{
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    *copy = mt;
    // The structure assignment copied pUnk without taking a reference, so it is cleared; otherwise
    // freeing the copy would release a reference it never held.
    copy->pUnk = nullptr;
    // Only cbFormat bytes are copied, so a reader of the copy never gets the rest of the record
    // that TypeOf keeps behind a shortened block. With cbFormat 0 the pointer stays as it came,
    // which is null for types made by TypeOf.
    if (mt.cbFormat > 0) {
        copy->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(mt.cbFormat));
        memcpy(copy->pbFormat, mt.pbFormat, mt.cbFormat);
    }
    return copy;
}

// Walks the pin's offered list and hands out deep copies. It lives on the heap and deletes itself
// at the last Release.
class CTypeEnum : public IEnumMediaTypes {
public:
    explicit CTypeEnum(const std::vector<AM_MEDIA_TYPE>& types) : m_types(types) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumMediaTypes)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override
    {
        ULONG n = 0;
        // Stops at the count asked for or at the end of the list, whichever comes first, so a
        // position that Skip has pushed past the end yields nothing.
        while (n < count && m_pos < m_types.size())
            types[n++] = CopyType(m_types[m_pos++]);
        if (fetched)
            *fetched = n;
        // S_FALSE reports a short read: asked for 3 with one type left, it stores one, sets
        // fetched to 1 and returns S_FALSE. That is still a success code, so a caller's loop has
        // to compare with S_OK to end.
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override
    {
        m_pos += count;
        return m_pos <= m_types.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMediaTypes**) override { return E_NOTIMPL; }

private:
    // A reference, not a copy: the vector given to the constructor has to outlive the enumerator
    // and must not change while it is being walked.
    const std::vector<AM_MEDIA_TYPE>& m_types;
    size_t m_pos = 0;
    // Starts at one, the reference that EnumMediaTypes passes to its caller; one Release without
    // further AddRef calls destroys the object.
    ULONG m_refs = 1;
};

// An unconnected output pin (or, with a connection type, a connected one).
class CFakePin : public IPin {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the tests keep the pin on the stack: its lifetime is the
    // scope's, and no Release may delete it. For the same reason QueryInterface does not call
    // AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    // Reports no peer even when the connected flag is set; the flag acts on ConnectionMediaType
    // alone.
    STDMETHODIMP ConnectedTo(IPin** pin) override
    {
        *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override
    {
        if (!connected)
            return VFW_E_NOT_CONNECTED;
        AM_MEDIA_TYPE* copy = CopyType(connection);
        *pmt = *copy;
        // Frees the outer structure only. The format block now belongs to the caller through pmt,
        // so freeing it here would leave pmt->pbFormat dangling.
        CoTaskMemFree(copy);
        return S_OK;
    }
    STDMETHODIMP QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override
    {
        *dir = direction;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override
    {
        *types = new CTypeEnum(offered);
        return S_OK;
    }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_NOTIMPL; }
    STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
    STDMETHODIMP EndFlush() override { return E_NOTIMPL; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

    // The tests set these fields directly; connection counts only while connected is true.
    PIN_DIRECTION direction = PINDIR_OUTPUT;
    std::vector<AM_MEDIA_TYPE> offered;
    bool connected = false;
    AM_MEDIA_TYPE connection = {};
};

// A media type whose format block is the first cb bytes of a record.
template <typename T>
AM_MEDIA_TYPE TypeOf(const GUID& major, const GUID& subtype, const GUID& format, const T& record, ULONG cb, std::vector<BYTE>& store)
{
    store.assign(reinterpret_cast<const BYTE*>(&record), reinterpret_cast<const BYTE*>(&record) + sizeof(T));
    // The store holds at least the whole record, even when cb is smaller. A cb beyond the record,
    // such as 136 for the 112-byte VIDEOINFOHEADER2, is filled up with 0xCD, so the announced
    // length is always backed by real bytes.
    store.resize(cb > sizeof(T) ? cb : sizeof(T), 0xCD);
    AM_MEDIA_TYPE mt = {};
    mt.majortype = major;
    mt.subtype = subtype;
    mt.formattype = format;
    mt.cbFormat = cb;
    // Points into the caller's store, which must stay alive and unchanged as long as the type is
    // in use. The pointer is taken after the resize, which may move the buffer.
    mt.pbFormat = cb ? store.data() : nullptr;
    return mt;
}

} // namespace

TEST(DSLibPinFormats, VideoHeaderByFormatType)
{
    VIDEOINFOHEADER vih = {};
    vih.AvgTimePerFrame = 400000;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = 720;
    vih.bmiHeader.biHeight = 576;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    VIDEOINFOHEADER2 vih2 = {};
    vih2.AvgTimePerFrame = 333667;
    vih2.bmiHeader = vih.bmiHeader;
    vih2.dwPictAspectRatioX = 16;
    vih2.dwPictAspectRatioY = 9;

    // One row per format type and block length. v2 picks the record to be cut to cb bytes, target
    // goes into the first record's rcTarget, and the rest is the expected answer.
    struct Case {
        const char* what;
        GUID format;
        bool v2;
        ULONG cb;
        RECT target;
        HRESULT hr;
        DWORD aspectX, aspectY;
        // Frames per second from 100 ns units: 10000000 / 400000 = 25, and 10000000 / 333667 is
        // about 29.97. The 50-byte row still expects 25 because AvgTimePerFrame ends at byte 48,
        // while the width lies beyond the block.
        double fps;
    } cases[] = {
        {"VideoInfo, empty rectangles", FORMAT_VideoInfo, false, sizeof(VIDEOINFOHEADER), {}, S_OK, 720, 576, 25.0},
        {"VideoInfo, target rectangle", FORMAT_VideoInfo, false, sizeof(VIDEOINFOHEADER), {0, 0, 768, 576}, S_OK, 768, 576, 25.0},
        {"VideoInfo, short block", FORMAT_VideoInfo, false, 50, {}, S_OK, 0, 0, 25.0},
        {"MPEGVideo too short", FORMAT_MPEGVideo, false, 100, {}, S_FALSE, 0, 0, 0.0},
        {"VideoInfo2", FORMAT_VideoInfo2, true, sizeof(VIDEOINFOHEADER2), {}, S_OK, 16, 9, 10000000.0 / 333667},
        {"MPEG2Video long enough", FORMAT_MPEG2Video, true, 136, {}, S_OK, 16, 9, 10000000.0 / 333667},
        {"MPEG2Video too short", FORMAT_MPEG2Video, true, 135, {}, S_FALSE, 0, 0, 0.0},
        {"WaveFormatEx", FORMAT_WaveFormatEx, false, sizeof(VIDEOINFOHEADER), {}, S_FALSE, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the pin, so the bytes its media type points to outlive it.
        std::vector<BYTE> store;
        CFakePin pin;
        VIDEOINFOHEADER v = vih;
        v.rcTarget = c.target;
        pin.offered.push_back(c.v2 ? TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, c.format, vih2, c.cb, store)
                                   : TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, c.format, v, c.cb, store));
        MediaVideoStreamInfo info;
        // Filled with junk so that each zero expected below must have been written by the call,
        // also when it returns S_FALSE.
        memset(&info, 0xEE, sizeof(info));
        EXPECT_EQ(c.hr, GetPinVideoStreamInfo(&info, &pin));
        EXPECT_EQ(584u, info.size);
        // With empty rectangles the aspect is the picture size, 720 x 576; a 768 x 576 target
        // rectangle replaces it. The second header version gives its own 16 x 9.
        EXPECT_EQ(c.aspectX, info.aspectX);
        EXPECT_EQ(c.aspectY, info.aspectY);
        EXPECT_DOUBLE_EQ(c.fps, info.frameRate);
        EXPECT_EQ(0u, info.reserved);
        // 88 is the size of a full VIDEOINFOHEADER, so among the accepted rows only the 50-byte
        // one goes to the other branch, together with the refused ones.
        if (c.hr == S_OK && c.cb >= 88) {
            EXPECT_EQ(720, info.width);
            EXPECT_EQ(576, info.height);
            EXPECT_EQ(24u, info.bitCount);
        } else {
            EXPECT_EQ(0, info.width);   // not covered by the block: zero, never beyond it
        }
    }
}

TEST(DSLibPinFormats, ConnectionTypeWinsAndInputPinsOfferNothing)
{
    VIDEOINFOHEADER offered = {};
    offered.bmiHeader.biWidth = 320;
    offered.bmiHeader.biHeight = 240;
    VIDEOINFOHEADER connected = offered;
    connected.bmiHeader.biWidth = 640;
    connected.bmiHeader.biHeight = 480;
    std::vector<BYTE> s1, s2;
    CFakePin pin;
    pin.offered.push_back(TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, offered, sizeof(offered), s1));
    VIDEOINFOHEADER2 out;
    ASSERT_EQ(S_OK, GetPinVideoHeader(&pin, &out));
    EXPECT_EQ(320, out.bmiHeader.biWidth);
    // The offered type stays at 320 x 240, so reading 640 afterwards shows that the connection's
    // type is preferred to the list.
    pin.connected = true;
    pin.connection = TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, connected, sizeof(connected), s2);
    ASSERT_EQ(S_OK, GetPinVideoHeader(&pin, &out));
    EXPECT_EQ(640, out.bmiHeader.biWidth);

    CFakePin input;
    input.direction = PINDIR_INPUT;
    // Same offers as the output pin, so only the direction can account for the S_FALSE results.
    // The copied entries still point into s1.
    input.offered = pin.offered;
    AM_MEDIA_TYPE mt = {};
    EXPECT_EQ(S_FALSE, GetPinMediaType(&input, &mt));
    EXPECT_EQ(S_FALSE, GetPinVideoHeader(&input, &out));
}

TEST(DSLibPinFormats, WaveFormatFromShortAndFullBlocks)
{
    // Consistent PCM values: 2 channels of 16 bits make 4 bytes a frame, and 48000 frames make
    // 192000 bytes a second.
    WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
    struct Case {
        ULONG cb;
        HRESULT hr;
        WORD channels;
        WORD cbSize;
    } cases[] = {
        {sizeof(WAVEFORMATEX), S_OK, 2, 0},
        {16, S_OK, 2, 0},          // a plain WAVEFORMAT: cbSize reads as zero, not beyond the block
        {8, S_OK, 2, 0},           // a truncated block: what it covers, zero for the rest
        {0, S_FALSE, 7, 7},        // no block: the record is untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cb);
        std::vector<BYTE> store;
        CFakePin pin;
        // A video type comes first, so the audio format is found only if the search passes over
        // entries of another major type.
        pin.offered.push_back(TypeOf(MEDIATYPE_Video, MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, wfx, sizeof(wfx), store));
        std::vector<BYTE> store2;
        pin.offered.push_back(TypeOf(MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx, wfx, c.cb, store2));
        WAVEFORMATEX out;
        memset(&out, 0, sizeof(out));
        // The sevens tell an untouched record from a filled one: they must survive the row without
        // a block, and give way to 2 and 0 in the others.
        out.nChannels = 7;
        out.cbSize = 7;
        EXPECT_EQ(c.hr, GetPinWaveFormat(&pin, &out));
        EXPECT_EQ(c.channels, out.nChannels);
        EXPECT_EQ(c.cbSize, out.cbSize);
        // Eight bytes end right after nSamplesPerSec, so the 192000 that follows in the source
        // record must not show up.
        if (c.cb == 8)
            EXPECT_EQ(0u, out.nAvgBytesPerSec);
    }
}

TEST(DSLibPinFormats, DvInfo)
{
    DVINFO dv = {};
    dv.dwDVAAuxSrc = 0x1234;
    struct Case {
        GUID major, subtype, format;
        HRESULT hr;
        // Expected kind: 2 for a video major type, 1 for interleaved, and -1 where the call must
        // leave the caller's value alone.
        int kind;
        // The dvhd row carries the same bytes but is labelled FORMAT_VideoInfo, so the kind is
        // reported while the DVINFO stays zero.
        DWORD aux;
    } cases[] = {
        {MEDIATYPE_Video, MEDIASUBTYPE_dvsd, FORMAT_DvInfo, S_OK, 2, 0x1234},
        {MEDIATYPE_Interleaved, MEDIASUBTYPE_dvsd, FORMAT_DvInfo, S_OK, 1, 0x1234},
        {MEDIATYPE_Video, MEDIASUBTYPE_dvhd, FORMAT_VideoInfo, S_OK, 2, 0},
        {MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_DvInfo, S_FALSE, -1, 0},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> store;
        CFakePin pin;
        pin.offered.push_back(TypeOf(c.major, c.subtype, c.format, dv, sizeof(dv), store));
        int kind = -1;
        DVINFO out = {};
        EXPECT_EQ(c.hr, GetDVInfo(&pin, &kind, &out));
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.aux, out.dwDVAAuxSrc);
    }
}
