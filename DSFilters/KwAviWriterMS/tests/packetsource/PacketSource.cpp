// The packet source of the test module.
#include <initguid.h>
#include <streams.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AviChunkReader.h"
#include "PacketSource.h"

namespace {

constexpr DWORD kFccVids = 0x73646976;   // 'vids'
constexpr DWORD kFccAuds = 0x73647561;   // 'auds'

// Puts the code into the first field of the GUID pattern that DirectShow shares between video
// FOURCCs and wave format tags. Tag 0x55 gives 00000055-0000-0010-8000-00AA00389B71.
GUID FourccGuid(DWORD fcc)
{
    GUID g = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    g.Data1 = fcc;
    return g;
}

class CPacketSource;

// An output pin with its own worker thread, which pushes the chunks of one stream. Its single
// media type is built in the constructor and does not change. The stream and reader pointers are
// borrowed from the filter, which must keep both alive and in place as long as the pin exists.
class CPacketPin : public CBaseOutputPin, public CAMThread {
public:
    enum Command { CMD_RUN = 1, CMD_EXIT = 2 };

    CPacketPin(CPacketSource* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, AviChunkReader* reader,
               const AviStreamRef* stream);
    ~CPacketPin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    bool IsAudio() const { return m_stream->fccType == kFccAuds; }
    // Set to zero in Active before the worker starts, then raised by the worker after each
    // accepted sample. GetDelivered reads it while the worker runs.
    volatile LONG m_delivered = 0;
    volatile LONG m_inDeliver = 0;

private:
    DWORD ThreadProc() override;
    void Stream();
    REFERENCE_TIME TimeOf(size_t index, LONGLONG bytesBefore) const;

    CPacketSource* m_source;
    AviChunkReader* m_reader;
    const AviStreamRef* m_stream;
    CMediaType m_type;
};

// The filter owns the reader, the stream tables and the pins. It starts without pins; one
// successful call of SetFile or SetSynthetic makes them, and both refuse once pins exist. Settings
// that shape a media type must come before that call.
class CPacketSource : public CBaseFilter, public ISvPacketSource {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
    {
        CPacketSource* f = new (std::nothrow) CPacketSource(pUnk, phr);
        if (!f && phr)
            *phr = E_OUTOFMEMORY;
        return f;
    }
    // The base class gets just the address of m_lock, which is itself constructed later, as a
    // member.
    CPacketSource(LPUNKNOWN pUnk, HRESULT*) : CBaseFilter(NAME("Packet source"), pUnk, &m_lock, CLSID_SvPacketSource) {}
    ~CPacketSource() override
    {
        for (auto& p : m_pins)
            p->DisconnectInternal();
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_ISvPacketSource)
            return GetInterface(static_cast<ISvPacketSource*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return int(m_pins.size()); }
    // The pointer is lent without an added reference, as the base classes expect; an index out of
    // range gives NULL.
    CBasePin* GetPin(int n) override { return n >= 0 && size_t(n) < m_pins.size() ? m_pins[size_t(n)].get() : NULL; }

    STDMETHODIMP SetFile(LPCSTR path) override
    {
        CAutoLock l(&m_lock);
        if (!path || !m_pins.empty())
            return E_UNEXPECTED;
        std::string error;
        if (!m_reader.Open(path, &error))
            return E_FAIL;
        int n = 0;
        for (const AviStreamRef& s : m_reader.Streams()) {
            // Other stream types get no pin and use up no number. With streams vids, txts, auds,
            // the audio pin is "Stream 01" and has pin index 1, though it is stream 2 in the file.
            if (s.fccType != kFccVids && s.fccType != kFccAuds)
                continue;
            WCHAR name[32];
            swprintf(name, 32, L"Stream %02d", n++);
            HRESULT hr = S_OK;
            m_pins.emplace_back(new CPacketPin(this, &m_lock, &hr, name, &m_reader, &s));
            if (FAILED(hr))
                return hr;
        }
        // Tells pin enumerators already handed out that their list is out of date.
        IncrementPinVersion();
        return m_pins.empty() ? E_FAIL : S_OK;
    }
    STDMETHODIMP SetHoldAudio(BOOL hold) override
    {
        // The audio worker looks at this before each chunk, so it also takes effect in the middle
        // of a run. Clearing it does not wake a pin that is already held; that pin waits for the
        // stop.
        m_holdAudio = hold != FALSE;
        return S_OK;
    }
    STDMETHODIMP GetDelivered(int pin, LONG* count) override
    {
        CAutoLock l(&m_lock);
        if (!count || pin < 0 || size_t(pin) >= m_pins.size())
            return E_INVALIDARG;
        *count = m_pins[size_t(pin)]->m_delivered;
        // The count is filled in for both results. An unchanging count together with S_FALSE shows
        // that the pin is blocked downstream.
        return m_pins[size_t(pin)]->m_inDeliver ? S_FALSE : S_OK;
    }

    STDMETHODIMP SetSynthetic(LONG width, LONG height, LONG frames) override
    {
        CAutoLock l(&m_lock);
        if (width <= 0 || height <= 0 || frames <= 0 || !m_pins.empty())
            return E_INVALIDARG;
        BITMAPINFOHEADER bih = {};
        bih.biSize = sizeof bih;
        bih.biWidth = width;
        bih.biHeight = height;
        bih.biPlanes = 1;
        bih.biBitCount = 16;
        bih.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
        // YUY2 takes two bytes per pixel: 1024 x 768 gives 1,572,864 bytes.
        bih.biSizeImage = DWORD(width * height * 2);
        m_synthetic.fccType = kFccVids;
        m_synthetic.scale = 1;
        m_synthetic.rate = 25;
        m_synthetic.format.assign(reinterpret_cast<BYTE*>(&bih), reinterpret_cast<BYTE*>(&bih) + sizeof bih);
        // The offset of -1 marks a chunk with no data in a file; Stream tests for it and does not
        // call the reader.
        m_synthetic.chunks.assign(size_t(frames), AviChunkRef{-1, bih.biSizeImage, true});
        HRESULT hr = S_OK;
        m_pins.emplace_back(new CPacketPin(this, &m_lock, &hr, L"Video", &m_reader, &m_synthetic));
        IncrementPinVersion();
        return hr;
    }

    STDMETHODIMP SetFileBlockAlign(BOOL keep) override
    {
        CAutoLock l(&m_lock);
        // The pin's constructor reads this setting once, so a change after the pins exist would
        // have no effect and is refused.
        if (!m_pins.empty())
            return VFW_E_WRONG_STATE;
        m_fileBlockAlign = keep != FALSE;
        return S_OK;
    }

    volatile bool m_holdAudio = false;
    bool m_fileBlockAlign = false;

private:
    AviStreamRef m_synthetic;
    CCritSec m_lock;
    AviChunkReader m_reader;
    // Declared last so that the pins are destroyed first, while the lock, the reader and the
    // streams they point to still exist.
    std::vector<std::unique_ptr<CPacketPin>> m_pins;
};

CPacketPin::CPacketPin(CPacketSource* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, AviChunkReader* reader,
                       const AviStreamRef* stream)
    : CBaseOutputPin(NAME("Packet pin"), filter, lock, phr, name), m_source(filter), m_reader(reader), m_stream(stream)
{
    // Frame time in 100 ns units: scale 1 and rate 25 give 400,000; scale 1001 and rate 30000 give
    // 333,666. A rate of zero gives 0 instead of a division by zero.
    const REFERENCE_TIME frame = stream->rate ? REFERENCE_TIME(stream->scale) * UNITS / stream->rate : 0;
    if (stream->fccType == kFccVids) {
        if (stream->format.size() < sizeof(BITMAPINFOHEADER)) {
            *phr = E_FAIL;
            return;
        }
        const auto* bih = reinterpret_cast<const BITMAPINFOHEADER*>(stream->format.data());
        m_type.SetType(&MEDIATYPE_Video);
        if (bih->biCompression == BI_RGB && bih->biBitCount == 24)
            m_type.SetSubtype(&MEDIASUBTYPE_RGB24);
        else {
            GUID g = FourccGuid(bih->biCompression);
            m_type.SetSubtype(&g);
        }
        m_type.SetFormatType(&FORMAT_VideoInfo);
        // The whole stream format is placed from bmiHeader on, so bytes after the 40-byte header,
        // such as codec data, are kept. The vector zeroes the fields in front of it.
        std::vector<BYTE> vih(offsetof(VIDEOINFOHEADER, bmiHeader) + stream->format.size());
        auto* v = reinterpret_cast<VIDEOINFOHEADER*>(vih.data());
        v->AvgTimePerFrame = frame;
        memcpy(&v->bmiHeader, stream->format.data(), stream->format.size());
        m_type.SetFormat(vih.data(), ULONG(vih.size()));
        m_type.SetTemporalCompression(TRUE);
    } else {
        // The shorter WAVEFORMAT is enough here: wFormatTag and nBlockAlign, the two fields used
        // below, both lie within it.
        if (stream->format.size() < sizeof(WAVEFORMAT)) {
            *phr = E_FAIL;
            return;
        }
        const auto* w = reinterpret_cast<const WAVEFORMATEX*>(stream->format.data());
        m_type.SetType(&MEDIATYPE_Audio);
        GUID g = FourccGuid(w->wFormatTag);
        m_type.SetSubtype(&g);
        m_type.SetFormatType(&FORMAT_WaveFormatEx);
        // Works on a copy, so the stream's own format stays as the file has it.
        std::vector<BYTE> fmt = stream->format;
        // An MP3 stream is offered as DirectShow sources offer it: a block alignment of 1
        // (files carry the frame length there), unless the file's value was asked for.
        if (w->wFormatTag == WAVE_FORMAT_MPEGLAYER3 && !filter->m_fileBlockAlign)
            reinterpret_cast<WAVEFORMATEX*>(fmt.data())->nBlockAlign = 1;
        m_type.SetFormat(fmt.data(), ULONG(fmt.size()));
    }
}

CPacketPin::~CPacketPin() = default;

// The format block is compared too, so a type that differs just in its block alignment is turned
// down.
HRESULT CPacketPin::CheckMediaType(const CMediaType* pmt) { return pmt && *pmt == m_type ? S_OK : S_FALSE; }

HRESULT CPacketPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    *pmt = m_type;
    return S_OK;
}

HRESULT CPacketPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest)
{
    // Starts at 1 so that a stream without chunks still asks for a buffer size the allocator can
    // accept.
    DWORD largest = 1;
    for (const AviChunkRef& c : m_stream->chunks)
        largest = std::max(largest, c.size);
    ALLOCATOR_PROPERTIES req = *pRequest, actual = {};
    // Enough buffers that the writer's own queue limit is what holds the video back.
    req.cBuffers = std::max<long>(req.cBuffers, IsAudio() ? 16 : 200);
    req.cbBuffer = std::max<long>(req.cbBuffer, long(largest));
    if (req.cbAlign <= 0)
        req.cbAlign = 1;
    HRESULT hr = pAlloc->SetProperties(&req, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may settle on other values than those asked for, so the size it really gives
    // must hold the largest chunk.
    return actual.cbBuffer >= long(largest) ? S_OK : E_FAIL;
}

HRESULT CPacketPin::Active()
{
    // The base class commits the allocator. This has to come before the worker starts, or its
    // first GetDeliveryBuffer would fail and end the run.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    m_delivered = 0;
    if (!Create())
        return E_FAIL;
    CallWorker(CMD_RUN);
    return S_OK;
}

HRESULT CPacketPin::Inactive()
{
    // Decommitting the allocator comes first: it frees a worker waiting in GetDeliveryBuffer. With
    // CallWorker first, that worker could never reply and the stop would hang.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (ThreadExists()) {
        CallWorker(CMD_EXIT);
        // Waits for the thread to end, so no worker outlives the stop.
        Close();
    }
    return hr;
}

DWORD CPacketPin::ThreadProc()
{
    for (;;) {
        DWORD cmd = GetRequest();
        // Replies before the streaming starts, because CallWorker in Active waits for it; a later
        // reply would hold up Active for the whole run.
        Reply(S_OK);
        if (cmd == CMD_EXIT)
            return 0;
        if (cmd == CMD_RUN)
            Stream();
    }
}

REFERENCE_TIME CPacketPin::TimeOf(size_t index, LONGLONG bytesBefore) const
{
    if (!m_stream->rate)
        return 0;
    const double unit = double(m_stream->scale) * UNITS / m_stream->rate;
    // Audio with a fixed sample size is timed by bytes: with scale 4, rate 192000 and sample size
    // 4, 7680 bytes are 1920 blocks, or 40 ms. Other streams count one unit per chunk.
    if (IsAudio() && m_stream->sampleSize)
        return REFERENCE_TIME(double(bytesBefore) / m_stream->sampleSize * unit);
    return REFERENCE_TIME(double(index) * unit);
}

void CPacketPin::Stream()
{
    DeliverNewSegment(0, MAXLONGLONG, 1.0);
    LONGLONG bytes = 0;
    const std::vector<AviChunkRef>& chunks = m_stream->chunks;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // This just looks for a request and leaves it pending; ThreadProc then takes it with
        // GetRequest.
        if (CheckRequest(NULL))
            return;
        if (IsAudio() && m_source->m_holdAudio) {
            // Held: wait for the stop (the request that ends the run).
            while (!CheckRequest(NULL))
                Sleep(5);
            return;
        }
        IMediaSample* sample = NULL;
        if (FAILED(GetDeliveryBuffer(&sample, NULL, NULL, 0)))
            return;   // decommitted: stopping
        BYTE* p = NULL;
        sample->GetPointer(&p);
        if (chunks[i].offset < 0) {
            memcpy(p, &i, sizeof i);   // made up: only its number is written
        } else if (!m_reader->Read(chunks[i], p)) {
            sample->Release();
            return;
        }
        sample->SetActualDataLength(LONG(chunks[i].size));
        // The stop time uses the same arguments as the next chunk's start time, so the samples
        // join without gaps, and rounding does not add up.
        REFERENCE_TIME t0 = TimeOf(i, bytes), t1 = TimeOf(i + 1, bytes + chunks[i].size);
        sample->SetTime(&t0, &t1);
        sample->SetSyncPoint(chunks[i].key);
        sample->SetDiscontinuity(i == 0);
        bytes += chunks[i].size;
        InterlockedExchange(&m_inDeliver, 1);
        HRESULT hr = Deliver(sample);
        InterlockedExchange(&m_inDeliver, 0);
        sample->Release();
        // S_FALSE means that downstream wants no more data. Like an error, it ends the run without
        // an end of stream, and the sample is not counted.
        if (hr != S_OK)
            return;
        InterlockedIncrement(&m_delivered);
    }
    // Reached after the last chunk has been accepted; an empty stream gets here at once.
    DeliverEndOfStream();
}

// The real types depend on the file chosen later, so the registration names none.
const AMOVIESETUP_MEDIATYPE kAnyType = {&GUID_NULL, &GUID_NULL};
const AMOVIESETUP_PIN kPins[] = {{L"Output", FALSE, TRUE, FALSE, TRUE, &CLSID_NULL, NULL, 1, &kAnyType}};
// This merit keeps the graph builder from picking the filter by itself; it has to be created by
// its CLSID.
const AMOVIESETUP_FILTER kFilter = {&CLSID_SvPacketSource, L"Sv Test Packet Source", MERIT_DO_NOT_USE, 1, kPins};

} // namespace

// The DirectShow base classes look up this array and g_cTemplates by name, both to create objects
// and to register the filter.
CFactoryTemplate g_Templates[] = {
    {L"Sv Test Packet Source", &CLSID_SvPacketSource, CPacketSource::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    // The base classes' entry point must run, since it records the module handle that registration
    // uses.
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
