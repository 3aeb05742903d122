// The visualisation filter.
#include "Visualization.h"
#include "KwVisualization.h"

#include <cstring>
#include <new>

namespace {

// The PCM sub-format of WAVEFORMATEXTENSIBLE.
constexpr GUID kSubFormatPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Returns null unless the type carries a block large enough for WAVEFORMATEX; a bare 16-byte
// PCMWAVEFORMAT is therefore refused. The pointer goes into the media type's own block and is
// valid as long as that block is.
const WAVEFORMATEX* WaveFormat(const CMediaType& mt)
{
    if (!IsEqualGUID(*mt.FormatType(), FORMAT_WaveFormatEx) || mt.FormatLength() < sizeof(WAVEFORMATEX) ||
        mt.Format() == nullptr)
        return nullptr;
    return reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
}

// Picture type number `position`: 0 YUY2, 1 RGB32; 320x240 at 25 frames a second.
void MakeVideoType(int position, CMediaType* pmt)
{
    pmt->InitMediaType();
    // If the allocation fails, the type is left without a format block, which GetMediaType
    // recognises and reports as E_OUTOFMEMORY.
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (vih == nullptr)
        return;
    std::memset(vih, 0, sizeof(*vih));
    const bool yuy2 = position == 0;
    // UNITS is one second in 100 ns steps, so a picture lasts 10,000,000 / 25 = 400,000.
    vih->AvgTimePerFrame = UNITS / vis::kFramesPerSecond;
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = vis::kWidth;
    // A positive height means bottom-up rows for RGB32; DeliverFrame reads the sign again to
    // choose the row order.
    bih.biHeight = vis::kHeight;
    bih.biPlanes = 1;
    bih.biBitCount = yuy2 ? 16 : 32;
    bih.biCompression = yuy2 ? MAKEFOURCC('Y', 'U', 'Y', '2') : BI_RGB;
    // 153,600 bytes for YUY2 and 307,200 for RGB32.
    bih.biSizeImage = static_cast<DWORD>(vis::kWidth * vis::kHeight * (yuy2 ? 2 : 4));
    vih->dwBitRate = static_cast<DWORD>(bih.biSizeImage * 8 * vis::kFramesPerSecond);
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(yuy2 ? &MEDIASUBTYPE_YUY2 : &MEDIASUBTYPE_RGB32);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(bih.biSizeImage);
}

// The picture format of a type, when it is one we draw: YUY2 or RGB32, 240 rows, rows of at
// least 320 pixels (a renderer may ask for a wider stride).
const BITMAPINFOHEADER* PictureFormat(const CMediaType& mt)
{
    if (!IsEqualGUID(*mt.Type(), MEDIATYPE_Video) || !IsEqualGUID(*mt.FormatType(), FORMAT_VideoInfo) ||
        mt.FormatLength() < sizeof(VIDEOINFOHEADER) || mt.Format() == nullptr)
        return nullptr;
    const BITMAPINFOHEADER* bih = &reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format())->bmiHeader;
    const bool yuy2 = IsEqualGUID(*mt.Subtype(), MEDIASUBTYPE_YUY2);
    const bool rgb = IsEqualGUID(*mt.Subtype(), MEDIASUBTYPE_RGB32);
    if (yuy2 && (bih->biCompression != MAKEFOURCC('Y', 'U', 'Y', '2') || bih->biBitCount != 16))
        return nullptr;
    if (rgb && (bih->biCompression != BI_RGB || bih->biBitCount != 32))
        return nullptr;
    // The converters write exactly 240 rows of 320 pixels, so the height must match in size while
    // the width may be larger. The sign of the height is free because RGB32 can be written in
    // either direction. The upper limit on the width bounds a frame at 8192 * 4 * 240 bytes, which
    // fits a long.
    if ((!yuy2 && !rgb) || bih->biWidth < vis::kWidth || bih->biWidth > 8192 ||
        (bih->biHeight != vis::kHeight && bih->biHeight != -vis::kHeight))
        return nullptr;
    return bih;
}

// Meant for formats that passed PictureFormat. A width of 384 in RGB32 gives 1536 bytes a row, of
// which the picture fills the first 1280.
size_t Stride(const BITMAPINFOHEADER* bih) { return static_cast<size_t>(bih->biWidth) * (bih->biBitCount / 8); }

} // namespace

// ---- input -----------------------------------------------------------------------------------

CVisInputPin::CVisInputPin(CVisualization* filter, HRESULT* phr)
    : CBaseInputPin(NAME("Visualisation input"), filter, &filter->m_csFilter, phr, L"Audio In"), m_pVis(filter)
{
}

// The streaming code builds on these limits without testing them again: a non-zero rate and block
// size for its divisions, two bytes per channel for its pointer steps, and no more channels than
// the meter has room for. The lowest rate, 1000, still gives 40 sample frames to a picture.
HRESULT CVisInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (pmt == nullptr)
        return E_POINTER;
    if (!IsEqualGUID(*pmt->Type(), MEDIATYPE_Audio) || !IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_PCM))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const WAVEFORMATEX* wfx = WaveFormat(*pmt);
    if (wfx == nullptr)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // WAVEFORMATEXTENSIBLE is read just after the length shows that the whole structure is there.
    const bool pcm = wfx->wFormatTag == WAVE_FORMAT_PCM ||
                     (wfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && pmt->FormatLength() >= sizeof(WAVEFORMATEXTENSIBLE) &&
                      IsEqualGUID(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx)->SubFormat, kSubFormatPcm));
    if (!pcm || wfx->wBitsPerSample != 16 || wfx->nChannels < 1 || wfx->nChannels > vis::kMaxChannels ||
        wfx->nBlockAlign != wfx->nChannels * 2 || wfx->nSamplesPerSec < 1000 || wfx->nSamplesPerSec > 384000)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CVisInputPin::CompleteConnect(IPin* pin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(pin);
    if (FAILED(hr))
        return hr;
    // A new input type: an audio output of the old one connects again.
    if (m_pVis->m_audio.IsConnected() && m_pVis->m_audio.Type() != m_mt)
        m_pVis->ReconnectPin(&m_pVis->m_audio, &m_mt);
    return S_OK;
}

STDMETHODIMP CVisInputPin::Receive(IMediaSample* sample)
{
    // This lock serialises samples, end of stream and new segments, and guards the meter and the
    // counters against a reset from another thread.
    CAutoLock lock(&m_pVis->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(sample);
    // S_FALSE, which the base class returns during a flush, goes back unchanged as well, so that
    // upstream stops sending.
    if (hr != S_OK)
        return hr;
    return m_pVis->Process(sample);
}

STDMETHODIMP CVisInputPin::EndOfStream()
{
    CAutoLock lock(&m_pVis->m_csReceive);
    // An end of stream that arrives while the filter is stopped or flushing is not passed on.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    return m_pVis->EndOfStream();
}

STDMETHODIMP CVisInputPin::BeginFlush()
{
    // The receive lock is deliberately not taken here: the streaming thread may hold it while it
    // waits in a delivery downstream, and the flush sent on below is what ends that wait.
    CAutoLock lock(&m_pVis->m_csFilter);
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    if (m_pVis->m_video.IsConnected())
        m_pVis->m_video.DeliverBeginFlush();
    if (m_pVis->m_audio.IsConnected())
        m_pVis->m_audio.DeliverBeginFlush();
    return S_OK;
}

STDMETHODIMP CVisInputPin::EndFlush()
{
    CAutoLock lock(&m_pVis->m_csFilter);
    {
        // Waiting for the receive lock lets a Process call that is still running finish before its
        // state is cleared. The order, filter lock and then receive lock, is the same as in Stop
        // and Pause.
        CAutoLock receive(&m_pVis->m_csReceive);
        m_pVis->ResetStream();
    }
    if (m_pVis->m_video.IsConnected())
        m_pVis->m_video.DeliverEndFlush();
    if (m_pVis->m_audio.IsConnected())
        m_pVis->m_audio.DeliverEndFlush();
    // The base class call makes the input accept samples again, so it comes last, when the
    // downstream pins have already left the flush.
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CVisInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate)
{
    CAutoLock lock(&m_pVis->m_csReceive);
    CBasePin::NewSegment(tStart, tStop, rate);
    // Half a picture from the old segment must not mix with the new one, and sample positions
    // count from zero again.
    m_pVis->ResetStream();
    if (m_pVis->m_video.IsConnected())
        m_pVis->m_video.DeliverNewSegment(tStart, tStop, rate);
    if (m_pVis->m_audio.IsConnected())
        m_pVis->m_audio.DeliverNewSegment(tStart, tStop, rate);
    return S_OK;
}

// ---- outputs ---------------------------------------------------------------------------------

CVisOutputPin::CVisOutputPin(CVisualization* filter, HRESULT* phr, LPCWSTR name, bool video)
    : CBaseOutputPin(video ? NAME("Visualisation video") : NAME("Visualisation audio"), filter, &filter->m_csFilter,
                     phr, name),
      m_pVis(filter), m_bVideo(video), m_pPosition(nullptr)
{
}

CVisOutputPin::~CVisOutputPin()
{
    if (m_pPosition != nullptr)
        m_pPosition->Release();
}

STDMETHODIMP CVisOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IMediaSeeking)) {
        // The seeking helper is created at the first request and shared by later ones; the lock
        // stops two threads from creating it twice. It passes seeking calls upstream through the
        // input pin, and the destructor releases the reference held here.
        CAutoLock lock(m_pLock);
        if (m_pPosition == nullptr) {
            HRESULT hr = CreatePosPassThru(GetOwner(), FALSE, &m_pVis->m_input, &m_pPosition);
            if (FAILED(hr))
                return hr;
        }
        return m_pPosition->QueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CVisOutputPin::CheckConnect(IPin* pin)
{
    // The audio goes out in the input's type: it must be known first.
    if (!m_bVideo && !m_pVis->m_input.IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CVisOutputPin::CheckMediaType(const CMediaType* pmt)
{
    if (pmt == nullptr)
        return E_POINTER;
    if (m_bVideo)
        return PictureFormat(*pmt) != nullptr ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    if (!m_pVis->m_input.IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The whole type is compared because DeliverAudio copies the bytes without converting them.
    return *pmt == m_pVis->m_input.Type() ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVisOutputPin::GetMediaType(int position, CMediaType* pmt)
{
    if (position < 0)
        return E_INVALIDARG;
    if (m_bVideo) {
        // The two picture types are positions 0 and 1; the success code for no more items ends the
        // enumeration.
        if (position > 1)
            return VFW_S_NO_MORE_ITEMS;
        MakeVideoType(position, pmt);
        return pmt->Format() != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    if (!m_pVis->m_input.IsConnected())
        return VFW_E_NOT_CONNECTED;
    *pmt = m_pVis->m_input.Type();
    return S_OK;
}

HRESULT CVisOutputPin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props)
{
    if (m_bVideo) {
        const BITMAPINFOHEADER* bih = PictureFormat(m_mt);
        if (bih == nullptr)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // The size is set outright, not just raised to a minimum: 640 * 240 = 153,600 bytes for
        // plain YUY2.
        props->cbBuffer = static_cast<long>(Stride(bih) * vis::kHeight);
        // With two buffers the next picture can be drawn while the renderer still holds the last
        // one.
        if (props->cBuffers < 2)
            props->cBuffers = 2;
    } else {
        const WAVEFORMATEX* wfx = WaveFormat(m_mt);
        if (wfx == nullptr)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Half a second; larger input samples go out in pieces.
        long size = static_cast<long>(wfx->nAvgBytesPerSec / 2 / wfx->nBlockAlign * wfx->nBlockAlign);
        // A byte rate of zero would make the size zero. DeliverAudio rounds down to whole blocks,
        // so its loop would not advance with a buffer smaller than one block.
        if (size < wfx->nBlockAlign)
            size = wfx->nBlockAlign;
        if (props->cbBuffer < size)
            props->cbBuffer = size;
        if (props->cBuffers < 4)
            props->cBuffers = 4;
    }
    if (props->cbAlign < 1)
        props->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = alloc->SetProperties(props, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may grant less than was asked for; a smaller buffer is refused here rather than
    // found out while streaming.
    if (actual.cbBuffer < props->cbBuffer)
        return E_FAIL;
    return S_OK;
}

// ---- filter ----------------------------------------------------------------------------------

CUnknown* WINAPI CVisualization::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CVisualization* filter = new (std::nothrow) CVisualization(outer, phr);
    if (filter == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CVisualization::CVisualization(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("Audio visualisation"), outer, &m_csFilter, CLSID_KwVisualization), m_input(this, phr),
      m_video(this, phr, L"Video", true), m_audio(this, phr, L"Audio", false)
{
}

CBasePin* CVisualization::GetPin(int n)
{
    switch (n) {
    case 0: return &m_input;
    case 1: return &m_video;
    case 2: return &m_audio;
    default: return nullptr;
    }
}

STDMETHODIMP CVisualization::Stop()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    // The input refuses samples and the outputs' allocators let go of a waiting delivery, so
    // the streaming thread leaves the receive lock soon.
    m_input.Inactive();
    m_video.Inactive();
    m_audio.Inactive();
    // Taken after the pins have become inactive; taking it before would mean waiting for a
    // delivery that nothing has released yet.
    CAutoLock receive(&m_csReceive);
    ResetStream();
    return CBaseFilter::Stop();
}

STDMETHODIMP CVisualization::Pause()
{
    CAutoLock lock(&m_csFilter);
    // The state is cleared just on the way out of stopped. Pausing a running graph keeps the
    // half-collected picture and the position, so the pictures continue without a break.
    if (m_State == State_Stopped) {
        CAutoLock receive(&m_csReceive);
        ResetStream();
    }
    return CBaseFilter::Pause();
}

// Callers hold m_csReceive. While the input is not connected the meter is set up for two channels
// as a placeholder.
void CVisualization::ResetStream()
{
    const WAVEFORMATEX* wfx = m_input.IsConnected() ? WaveFormat(m_input.Type()) : nullptr;
    m_meter.Reset(wfx ? wfx->nChannels : 2);
    m_nextSample = 0;
    m_frame = 0;
    m_bEnded = false;
}

// Passes the audio on and then cuts the same samples into spans of one picture each. Positions are
// counted in sample frames from time zero, and m_frame is the number of the picture being
// collected. One input sample may complete several pictures or none; what is left stays in the
// meter for the next call.
HRESULT CVisualization::Process(IMediaSample* sample)
{
    const WAVEFORMATEX* wfx = WaveFormat(m_input.Type());
    if (wfx == nullptr)
        return VFW_E_NOT_CONNECTED;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    const long bytes = sample->GetActualDataLength();
    const LONGLONG rate = wfx->nSamplesPerSec;
    const LONGLONG count = bytes / wfx->nBlockAlign;

    // Where the samples lie: from the time stamp, else right after the previous ones.
    REFERENCE_TIME start = 0, stop = 0;
    hr = sample->GetTime(&start, &stop);
    const bool timed = SUCCEEDED(hr);
    LONGLONG first = m_nextSample;
    if (timed) {
        // Rounds to the nearest sample frame, because time stamps are usually cut to whole 100 ns
        // steps. At 44,100 Hz, sample frame 1 is stamped 226; 226 * 44,100 / 10,000,000 is 0.997,
        // which would become 0 without the added half. A start before zero is measured from
        // position 0.
        first = start >= 0 ? (start * rate + UNITS / 2) / UNITS : 0;
        if (hr == VFW_S_NO_STOP_TIME)
            stop = start + count * UNITS / rate;
    } else {
        start = first * UNITS / rate;
        stop = (first + count) * UNITS / rate;
    }

    if (m_audio.IsConnected()) {
        // A start of -1 tells DeliverAudio to leave the copy without a time stamp, as the input
        // was. A result other than S_OK, S_FALSE included, ends the work before any picture is
        // drawn.
        hr = DeliverAudio(sample, timed ? start : -1, stop);
        if (hr != S_OK)
            return hr;
    }

    // A jump to another frame (after a gap): the frame collected so far is complete.
    const LONGLONG frameOfFirst = first * vis::kFramesPerSecond / rate;
    // At 48,000 Hz a picture spans 1920 sample frames, so a sample starting at 4800 belongs to
    // picture 2.
    if (frameOfFirst != m_frame) {
        // After a jump forward the unfinished picture is still sent; after a jump back its levels
        // are dropped by Take. No pictures are made for the frames in between.
        if (m_meter.Count() > 0 && frameOfFirst > m_frame) {
            hr = DeliverFrame();
            if (hr != S_OK)
                return hr;
        }
        m_meter.Take();
        m_frame = frameOfFirst;
    }
    const int16_t* pcm = reinterpret_cast<const int16_t*>(data);
    LONGLONG pos = first, done = 0;
    while (done < count) {
        // The end is worked out from the picture number instead of adding a fixed length, so
        // rounding does not build up. At 48,000 Hz, 4800 sample frames from position 0 give
        // pictures ending at 1920 and 3840 and leave 960 in the meter.
        const LONGLONG frameEnd = (m_frame + 1) * rate / vis::kFramesPerSecond;
        LONGLONG n = frameEnd - pos;
        if (n > count - done)
            n = count - done;
        if (n > 0) {
            m_meter.Add(pcm + done * wfx->nChannels, static_cast<size_t>(n));
            pos += n;
            done += n;
        }
        // A picture goes out as soon as its span is full, even when the input sample ends exactly
        // there.
        if (pos >= frameEnd) {
            hr = DeliverFrame();
            if (hr != S_OK)
                return hr;
            ++m_frame;
        }
    }
    // A following sample without a time stamp is placed here.
    m_nextSample = pos;
    return S_OK;
}

// Copies the audio into buffers of the output's own allocator, in several pieces if it does not
// fit one. The body runs at least once, so an empty sample is passed on too, with its flags and
// times.
HRESULT CVisualization::DeliverAudio(IMediaSample* in, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    BYTE* src = nullptr;
    in->GetPointer(&src);
    const long total = in->GetActualDataLength();
    const WAVEFORMATEX* wfx = WaveFormat(m_input.Type());
    AM_MEDIA_TYPE* changed = nullptr;
    // S_OK means a type change is attached, and the copy received must be freed, which happens
    // after the loop.
    if (in->GetMediaType(&changed) != S_OK)
        changed = nullptr;
    LONGLONG mediaStart = 0, mediaStop = 0;
    const bool mediaTimed = in->GetMediaTime(&mediaStart, &mediaStop) == S_OK;
    long done = 0;
    HRESULT hr = S_OK;
    do {
        IMediaSample* out = nullptr;
        hr = m_audio.GetDeliveryBuffer(&out, nullptr, nullptr, 0);
        if (FAILED(hr))
            break;
        BYTE* dst = nullptr;
        out->GetPointer(&dst);
        // A piece that does not fit is cut to whole blocks, so the channels of one sample frame
        // stay together.
        long n = total - done;
        if (n > out->GetSize())
            n = out->GetSize() / wfx->nBlockAlign * wfx->nBlockAlign;
        std::memcpy(dst, src + done, static_cast<size_t>(n));
        out->SetActualDataLength(n);
        if (start >= 0) {
            // A piece of a larger sample: its share of the time span.
            REFERENCE_TIME s = start, e = stop;
            if (n != total) {
                // The share follows the byte position, and the end of one piece is computed like
                // the start of the next, so they meet without a gap. One second of 176,400 bytes
                // in buffers of 88,200 gives 0 to 5,000,000 and 5,000,000 to 10,000,000.
                s = start + (stop - start) * done / total;
                e = start + (stop - start) * (done + n) / total;
            }
            out->SetTime(&s, &e);
        }
        // Media times are passed on when the sample stays whole; they are not divided among
        // pieces.
        if (mediaTimed && n == total)
            out->SetMediaTime(&mediaStart, &mediaStop);
        // A discontinuity or a new type applies where the input sample begins, so it goes with the
        // first piece. Later pieces follow on directly, and PCM can be picked up at any block.
        if (done == 0) {
            out->SetSyncPoint(in->IsSyncPoint() == S_OK);
            out->SetDiscontinuity(in->IsDiscontinuity() == S_OK);
            out->SetPreroll(in->IsPreroll() == S_OK);
            if (changed != nullptr)
                out->SetMediaType(changed);
        } else {
            out->SetSyncPoint(TRUE);
        }
        hr = m_audio.Deliver(out);
        // Deliver leaves our reference in place, so it is given back whether or not the delivery
        // succeeded.
        out->Release();
        done += n;
    } while (hr == S_OK && done < total);
    if (changed != nullptr)
        DeleteMediaType(changed);
    return hr;
}

HRESULT CVisualization::DeliverFrame()
{
    // The levels are taken before the connection is tested, so the meter starts afresh for the
    // next picture even when no video is connected.
    const vis::Levels levels = m_meter.Take();
    if (!m_video.IsConnected())
        return S_OK;
    // Picture 3 runs from 1,200,000 to 1,600,000. Both ends come from the picture number, so
    // neighbouring pictures meet exactly.
    REFERENCE_TIME start = m_frame * UNITS / vis::kFramesPerSecond;
    REFERENCE_TIME stop = (m_frame + 1) * UNITS / vis::kFramesPerSecond;
    IMediaSample* out = nullptr;
    HRESULT hr = m_video.GetDeliveryBuffer(&out, &start, &stop, 0);
    if (FAILED(hr))
        return hr;
    // A renderer may hand a new format (such as a wider stride) with the buffer.
    AM_MEDIA_TYPE* changed = nullptr;
    if (out->GetMediaType(&changed) == S_OK && changed != nullptr) {
        CMediaType mt(*changed);
        // A format we cannot draw is ignored and the current one stays in force. A usable one
        // becomes the pin's type and holds for later pictures too.
        if (PictureFormat(mt) != nullptr)
            m_video.SetType(mt);
        DeleteMediaType(changed);
    }
    const BITMAPINFOHEADER* bih = PictureFormat(m_video.Type());
    BYTE* dst = nullptr;
    out->GetPointer(&dst);
    const size_t stride = bih ? Stride(bih) : 0;
    // The format may have just changed to a wider one, so the buffer is measured against it before
    // drawing; without this the converters could write past its end. The sample has to be released
    // on this way out as well.
    if (bih == nullptr || static_cast<size_t>(out->GetSize()) < stride * vis::kHeight) {
        out->Release();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // m_pixels is a member so that its memory is reused from picture to picture.
    vis::DrawLevels(levels, &m_pixels);
    // The sign of the height matters for RGB32 alone; YUY2 rows are written top first either way.
    if (IsEqualGUID(*m_video.Type().Subtype(), MEDIASUBTYPE_YUY2))
        vis::ToYuy2(m_pixels, dst, stride);
    else
        vis::ToRgb32(m_pixels, dst, stride, bih->biHeight < 0);
    out->SetActualDataLength(static_cast<long>(stride * vis::kHeight));
    out->SetTime(&start, &stop);
    // Each picture is complete in itself, so a decoder or renderer can start at any of them.
    out->SetSyncPoint(TRUE);
    hr = m_video.Deliver(out);
    out->Release();
    return hr;
}

HRESULT CVisualization::EndOfStream()
{
    // The flag keeps a repeated end of stream from sending another last picture; ResetStream
    // clears it.
    if (!m_bEnded) {
        m_bEnded = true;
        // Audio rarely ends on a picture boundary, so the part collected so far becomes the last
        // picture. Its result is not looked at, because the end of stream must reach both outputs
        // even if the picture fails.
        if (m_meter.Count() > 0)
            DeliverFrame();
    }
    if (m_video.IsConnected())
        m_video.DeliverEndOfStream();
    if (m_audio.IsConnected())
        m_audio.DeliverEndOfStream();
    return S_OK;
}
