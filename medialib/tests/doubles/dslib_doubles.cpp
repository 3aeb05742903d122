// Test-only module of stand-ins for outside filter modules the library names by class id
// but that are not built here: a DVD-VR source, and an MP4 source whose loaded file says
// which pins it offers (a file beginning with "NOPINS" gives none; any other gives a video
// pin with a VIDEOINFOHEADER2 type and a PCM audio pin, each 3 s long). The tests register
// the module in their prefix and unregister it again. Also a video tee under the system
// tee's class id (Wine has none): one input, two outputs that pass the upstream's samples
// on. It is never written to the registry; a test makes it known to its own process only
// (CoRegisterClassObject with the factory DllGetClassObject gives). The same holds for the
// DivX and MPEG-4 video decoder doubles (dslib_decoder_doubles.cpp). A loaded MP4 file
// beginning with "MP4V" offers compressed pins instead: XVID video and MPEG-1 layer 2 audio;
// one beginning with "VTAG" and a FOURCC offers only a video pin as an AVI splitter types it
// (that FOURCC's subtype, a video info header with the code as compression). An MJPEG
// decoder double under the system class id is made known to a test process the same way.
#include <initguid.h>
#include <streams.h>
#include <dvdmedia.h>
#include <mmreg.h>

#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// {A87A0A93-65ED-4CD4-8323-045A289C4960}
DEFINE_GUID(CLSID_DoubleMvrSource, 0xa87a0a93, 0x65ed, 0x4cd4, 0x83, 0x23, 0x04, 0x5a, 0x28, 0x9c, 0x49, 0x60);
// {38783D76-2FCA-4CDF-B949-EE17254EF217}
DEFINE_GUID(CLSID_DoubleMp4Source, 0x38783d76, 0x2fca, 0x4cdf, 0xb9, 0x49, 0xee, 0x17, 0x25, 0x4e, 0xf2, 0x17);

const LONGLONG kDuration = 30000000;   // 3 s

// An output pin that offers one media type and tells its duration.
class CDoublePin : public CBaseOutputPin, public IMediaSeeking {
public:
    // The pin keeps its own copy of the type, format block included, so a temporary such as
    // VideoType() may be passed in.
    CDoublePin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type)
        : CBaseOutputPin(NAME("Double pin"), filter, lock, phr, name), m_type(type)
    {
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
        return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
    }
    // CMediaType compares major type, subtype, format type and the bytes of the format block. A
    // type that differs in one field, say biWidth 321 instead of 320, is turned down with S_FALSE.
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = 1;
        request->cbBuffer = 65536;
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(request, &actual);
    }

    // The duration is the one ability claimed, in step with the methods below that return
    // E_NOTIMPL. The comma expression stores the answer and then yields S_OK.
    STDMETHODIMP GetCapabilities(DWORD* caps) override { return caps ? (*caps = AM_SEEKING_CanGetDuration, S_OK) : E_POINTER; }
    STDMETHODIMP CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP IsFormatSupported(const GUID* format) override { return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE; }
    STDMETHODIMP QueryPreferredFormat(GUID* format) override { return format ? (*format = TIME_FORMAT_MEDIA_TIME, S_OK) : E_POINTER; }
    STDMETHODIMP GetTimeFormat(GUID* format) override { return QueryPreferredFormat(format); }
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override { return IsFormatSupported(format); }
    STDMETHODIMP SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDuration(LONGLONG* duration) override { return duration ? (*duration = kDuration, S_OK) : E_POINTER; }
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override { return GetDuration(stop); }
    STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
    STDMETHODIMP GetRate(double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

private:
    CMediaType m_type;
};

CMediaType VideoType()
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    mt.SetFormatType(&FORMAT_VideoInfo2);
    // The media type owns this block and frees it. The memory comes uncleared, so the memset is
    // needed for the fields not set below; stray bytes there would also upset the byte comparison
    // in CheckMediaType.
    auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    memset(vih, 0, sizeof *vih);
    vih->AvgTimePerFrame = 400000;   // 25 frames per second
    vih->dwPictAspectRatioX = 16;
    vih->dwPictAspectRatioY = 9;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = 320;
    vih->bmiHeader.biHeight = 240;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 16;
    vih->bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    // Two bytes per pixel, in step with biBitCount 16: 320 * 240 * 2 = 153600 bytes.
    vih->bmiHeader.biSizeImage = 320 * 240 * 2;
    return mt;
}

CMediaType CompressedVideoType()
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    GUID subtype = MEDIASUBTYPE_YUY2;
    // Subtypes made from a FOURCC share one GUID pattern and differ in Data1 alone. YUY2 lends the
    // fixed part, and the new Data1 makes it the XVID subtype.
    subtype.Data1 = MAKEFOURCC('X', 'V', 'I', 'D');
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    memset(vih, 0, sizeof *vih);
    vih->AvgTimePerFrame = 400000;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = 160;
    vih->bmiHeader.biHeight = 120;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 12;
    vih->bmiHeader.biCompression = MAKEFOURCC('X', 'V', 'I', 'D');
    vih->bmiHeader.biSizeImage = 160 * 120 * 3 / 2;
    return mt;
}

CMediaType TaggedVideoType(const char* tag)
{
    // The XVID type serves as the base. The code has to go in twice, as subtype and as
    // biCompression, so that a reader of either finds the same one. tag needs four characters and
    // no terminator.
    CMediaType mt = CompressedVideoType();
    const DWORD code = MAKEFOURCC(tag[0], tag[1], tag[2], tag[3]);
    GUID subtype = MEDIASUBTYPE_YUY2;
    subtype.Data1 = code;
    mt.SetSubtype(&subtype);
    reinterpret_cast<VIDEOINFOHEADER*>(mt.Format())->bmiHeader.biCompression = code;
    return mt;
}

CMediaType CompressedAudioType()
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_MPEG1AudioPayload);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    auto* mp = reinterpret_cast<MPEG1WAVEFORMAT*>(mt.AllocFormatBuffer(sizeof(MPEG1WAVEFORMAT)));
    memset(mp, 0, sizeof *mp);
    mp->wfx.wFormatTag = WAVE_FORMAT_MPEG;
    mp->wfx.nChannels = 2;
    mp->wfx.nSamplesPerSec = 44100;
    mp->wfx.nAvgBytesPerSec = 192000 / 8;
    mp->wfx.nBlockAlign = 1;
    // cbSize counts the bytes that follow the WAVEFORMATEX part: 40 - 18 = 22. Readers use it to
    // tell that the layer and bit rate fields are there.
    mp->wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    mp->fwHeadLayer = ACM_MPEG_LAYER2;
    mp->dwHeadBitrate = 192000;
    mp->fwHeadMode = ACM_MPEG_STEREO;
    mp->wHeadEmphasis = 1;
    mp->fwHeadFlags = ACM_MPEG_ID_MPEG1;
    return mt;
}

CMediaType AudioType()
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    memset(wfx, 0, sizeof *wfx);
    wfx->wFormatTag = WAVE_FORMAT_PCM;
    wfx->nChannels = 2;
    wfx->nSamplesPerSec = 48000;
    wfx->wBitsPerSample = 16;
    // 2 channels of 16 bits make 4 bytes per sample frame, and 48000 frames of 4 bytes make the
    // 192000 bytes per second below.
    wfx->nBlockAlign = 4;
    wfx->nAvgBytesPerSec = 192000;
    return mt;
}

// A source filter that loads a file and offers the pins the file asks for.
class CDoubleSource : public CBaseFilter, public IFileSourceFilter {
public:
    // The base class gets the address of m_lock before that member is constructed. This works
    // because it just stores the address; nothing may take the lock until the constructor is
    // through.
    CDoubleSource(LPUNKNOWN outer, REFCLSID clsid, bool mp4)
        : CBaseFilter(NAME("Double source"), outer, &m_lock, clsid), m_mp4(mp4)
    {
    }
    // Pins pass their reference counts on to the filter, so the filter owns them and deletes them
    // when its own count ends. Either may be null.
    ~CDoubleSource() override
    {
        delete m_video;
        delete m_audio;
    }
    static CUnknown* WINAPI CreateMvr(LPUNKNOWN outer, HRESULT* phr) { return Make(outer, phr, CLSID_DoubleMvrSource, false); }
    static CUnknown* WINAPI CreateMp4(LPUNKNOWN outer, HRESULT* phr) { return Make(outer, phr, CLSID_DoubleMp4Source, true); }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return (m_video ? 1 : 0) + (m_audio ? 1 : 0); }
    CBasePin* GetPin(int n) override
    {
        // The base class's enumerator walks from 0 up to the count, so the indices may have no
        // gap. Load makes the audio pin only in the branch that also makes video, so a lone pin is
        // found at 0.
        if (n == 0)
            return m_video;
        if (n == 1)
            return m_audio;
        return nullptr;
    }

    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*) override
    {
        CAutoLock lock(&m_lock);
        if (fileName == nullptr)
            return E_POINTER;
        HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(GetLastError());
        // At most eleven bytes go into twelve zeroed ones, so head stays terminated and the
        // comparisons below also work on a short file. An empty MP4 file matches no mark and gets
        // the plain pair of pins.
        char head[12] = {};
        DWORD read = 0;
        ReadFile(file, head, sizeof head - 1, &read, nullptr);
        CloseHandle(file);
        lstrcpynW(m_name, fileName, MAX_PATH);
        // The mark and its code take eight bytes: "VTAGMJPG" gives one MJPG pin, while a bare
        // "VTAG" falls through to the next branch. Once a video pin exists, a further Load changes
        // the name but not the pins. With m_mp4 false both branches are skipped.
        if (m_mp4 && strncmp(head, "VTAG", 4) == 0 && read >= 8 && m_video == nullptr) {
            HRESULT hr = S_OK;
            m_video = new (std::nothrow) CDoublePin(this, &m_lock, &hr, L"Video", TaggedVideoType(head + 4));
            if (m_video == nullptr)
                return E_OUTOFMEMORY;
        } else if (m_mp4 && strncmp(head, "NOPINS", 6) != 0 && m_video == nullptr) {
            HRESULT hr = S_OK;
            const bool compressed = strncmp(head, "MP4V", 4) == 0;
            m_video = new (std::nothrow) CDoublePin(this, &m_lock, &hr, L"Video", compressed ? CompressedVideoType() : VideoType());
            m_audio = new (std::nothrow) CDoublePin(this, &m_lock, &hr, L"Audio", compressed ? CompressedAudioType() : AudioType());
            if (m_video == nullptr || m_audio == nullptr)
                return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* mt) override
    {
        if (fileName == nullptr)
            return E_POINTER;
        // The terminator is counted in: "a.mp4" takes (5 + 1) * 2 = 12 bytes. The caller frees the
        // block with CoTaskMemFree. Before any Load the name is empty and the call still succeeds.
        size_t bytes = (wcslen(m_name) + 1) * sizeof(WCHAR);
        *fileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (*fileName == nullptr)
            return E_OUTOFMEMORY;
        memcpy(*fileName, m_name, bytes);
        if (mt != nullptr)
            memset(mt, 0, sizeof *mt);
        return S_OK;
    }

private:
    static CUnknown* Make(LPUNKNOWN outer, HRESULT* phr, REFCLSID clsid, bool mp4)
    {
        // The new filter starts with a reference count of zero; the class factory takes the first
        // reference. On failure the null pointer is returned along with the code in phr.
        CDoubleSource* source = new (std::nothrow) CDoubleSource(outer, clsid, mp4);
        if (source == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return source;
    }

    CCritSec m_lock;
    bool m_mp4;
    WCHAR m_name[MAX_PATH] = {};
    CDoublePin* m_video = nullptr;
    CDoublePin* m_audio = nullptr;
};


// ---- the video tee -----------------------------------------------------------------------

class CTeeDouble;

class CTeeInput : public CBaseInputPin {
public:
    CTeeInput(CTeeDouble* tee, CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(NAME("Tee input"), filter, lock, phr, L"Input"), m_tee(tee)
    {
    }
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt->Type() == MEDIATYPE_Video ? S_OK : S_FALSE; }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // Null until the upstream connection has settled on an allocator. No reference is added, so a
    // caller that keeps the pointer must add its own, as DecideAllocator does.
    IMemAllocator* Allocator() const { return m_pAllocator; }
    const CMediaType& ConnectedType() const { return m_mt; }

private:
    CTeeDouble* m_tee;
};

class CTeeOutput : public CBaseOutputPin {
public:
    CTeeOutput(CTeeInput* input, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name)
        : CBaseOutputPin(NAME("Tee output"), filter, lock, phr, name), m_input(input)
    {
    }
    // The input's type, once the input is connected.
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        // The samples are passed on unconverted, so no type but the input's can be accepted. This
        // also fixes the order of connecting: the input first, then the outputs.
        return m_input->IsConnected() && *mt == m_input->ConnectedType() ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (!m_input->IsConnected())
            return VFW_E_NOT_CONNECTED;
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_input->ConnectedType();
        return S_OK;
    }
    // The upstream's samples go on as they are: its allocator serves both branches.
    HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** ppAlloc) override
    {
        // The reference added below belongs to the output pin, which releases it when its
        // connection breaks. TRUE marks the samples as read-only: both branches see the same
        // buffer, and one that wrote into it would change the other's picture.
        IMemAllocator* allocator = m_input->Allocator();
        if (allocator == nullptr)
            return VFW_E_NO_ALLOCATOR;
        allocator->AddRef();
        *ppAlloc = allocator;
        return pin->NotifyAllocator(allocator, TRUE);
    }
    // Pure virtual in the base, so it needs a body. DecideAllocator above does not call it, as the
    // upstream connection has already sized the buffers.
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
    // The shared allocator is the upstream's to commit and decommit.
    HRESULT Active() override { return S_OK; }
    HRESULT Inactive() override { return S_OK; }

private:
    CTeeInput* m_input;
};

// {F8388A40-D5BB-11D0-BE5A-0080C706568E}: the system tee's class id.
const CLSID kTeeClsid = {0xf8388a40, 0xd5bb, 0x11d0, {0xbe, 0x5a, 0x00, 0x80, 0xc7, 0x06, 0x56, 0x8e}};

class CTeeDouble : public CBaseFilter {
public:
    static CUnknown* WINAPI Create(LPUNKNOWN outer, HRESULT* phr)
    {
        CTeeDouble* tee = new (std::nothrow) CTeeDouble(outer, phr);
        if (tee == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return tee;
    }
    // Members are built in the order of their declaration, so m_input exists before the outputs
    // that take its address and is destroyed after them. The input gets this twice, as the tee and
    // as its base filter.
    CTeeDouble(LPUNKNOWN outer, HRESULT* phr)
        : CBaseFilter(NAME("Tee double"), outer, &m_lock, kTeeClsid), m_input(this, this, &m_lock, phr),
          m_out0(&m_input, this, &m_lock, phr, L"Output1"), m_out1(&m_input, this, &m_lock, phr, L"Output2")
    {
    }
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override
    {
        switch (n) {
        case 0: return &m_input;
        case 1: return &m_out0;
        case 2: return &m_out1;
        default: return nullptr;
        }
    }
    template <class F>
    HRESULT EachConnected(F f)
    {
        // The second output is tried even when the first one fails. The first failure is what
        // comes back: E_FAIL from Output1 and S_OK from Output2 give E_FAIL. S_FALSE counts as
        // success and is not passed up, and with no output connected the result is S_OK.
        HRESULT hr = S_OK;
        for (CTeeOutput* out : {&m_out0, &m_out1}) {
            if (out->IsConnected()) {
                HRESULT one = f(out);
                if (FAILED(one) && SUCCEEDED(hr))
                    hr = one;
            }
        }
        return hr;
    }

private:
    CCritSec m_lock;
    CTeeInput m_input;
    CTeeOutput m_out0;
    CTeeOutput m_out1;
};

STDMETHODIMP CTeeInput::Receive(IMediaSample* sample)
{
    // The base class checks the pin's state and the sample first. Anything but S_OK, such as
    // S_FALSE during a flush, keeps the sample from both outputs.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    return m_tee->EachConnected([&](CTeeOutput* out) { return out->Deliver(sample); });
}

STDMETHODIMP CTeeInput::EndOfStream()
{
    return m_tee->EachConnected([](CTeeOutput* out) { return out->DeliverEndOfStream(); });
}

STDMETHODIMP CTeeInput::BeginFlush()
{
    // The base marks the pin as flushing first, so Receive turns new samples away before the flush
    // goes downstream.
    CBaseInputPin::BeginFlush();
    return m_tee->EachConnected([](CTeeOutput* out) { return out->DeliverBeginFlush(); });
}

STDMETHODIMP CTeeInput::EndFlush()
{
    CBaseInputPin::EndFlush();
    return m_tee->EachConnected([](CTeeOutput* out) { return out->DeliverEndFlush(); });
}

// MERIT_DO_NOT_USE keeps the graph builder from picking the source by itself when it connects
// pins, so it has to be asked for by class id.
const AMOVIESETUP_FILTER sudMvr = {&CLSID_DoubleMvrSource, L"DSLib double DVD-VR source", MERIT_DO_NOT_USE, 0, nullptr};
const AMOVIESETUP_FILTER sudMp4 = {&CLSID_DoubleMp4Source, L"DSLib double MP4 source", MERIT_DO_NOT_USE, 0, nullptr};

} // namespace

extern const CLSID CLSID_DoubleDivxDecoder;
extern const CLSID CLSID_DoubleMpeg4Decoder;
CUnknown* WINAPI CreateDivxDecoderDouble(LPUNKNOWN outer, HRESULT* phr);
CUnknown* WINAPI CreateMjpegDecoderDouble(LPUNKNOWN outer, HRESULT* phr);
CUnknown* WINAPI CreateMpeg4DecoderDouble(LPUNKNOWN outer, HRESULT* phr);

// The base classes' DllGetClassObject searches this table by class id and needs the names
// g_Templates and g_cTemplates as they are. The two sources must stay the first rows, because
// RegisterSources cuts the table by count.
CFactoryTemplate g_Templates[] = {
    {L"DSLib double DVD-VR source", &CLSID_DoubleMvrSource, CDoubleSource::CreateMvr, NULL, &sudMvr},
    {L"DSLib double MP4 source", &CLSID_DoubleMp4Source, CDoubleSource::CreateMp4, NULL, &sudMp4},
    // The rest are never registered: a test makes them known to its own process.
    {L"DSLib double video tee", &kTeeClsid, CTeeDouble::Create, NULL, NULL},
    {L"DSLib double DivX decoder", &CLSID_DoubleDivxDecoder, CreateDivxDecoderDouble, NULL, NULL},
    {L"DSLib double MPEG-4 decoder", &CLSID_DoubleMpeg4Decoder, CreateMpeg4DecoderDouble, NULL, NULL},
    {L"DSLib double MJPEG decoder", &CLSID_MjpegDec, CreateMjpegDecoderDouble, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace {

// Registration covers the two sources only.
HRESULT RegisterSources(BOOL on)
{
    // AMovieDllRegisterServer2 goes through g_cTemplates rows, so a count of 2 keeps the other 4
    // of the 6 rows out of the registry. The full count is put back even after a failure; without
    // that DllGetClassObject would no longer find the tee and the decoders.
    const int all = g_cTemplates;
    g_cTemplates = 2;
    HRESULT hr = AMovieDllRegisterServer2(on);
    g_cTemplates = all;
    return hr;
}

} // namespace

STDAPI DllRegisterServer() { return RegisterSources(TRUE); }
STDAPI DllUnregisterServer() { return RegisterSources(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    // The base classes store the module handle here, and registration uses it later to find the
    // module's path.
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
