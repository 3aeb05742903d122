#include "MpegVideoDecoder.h"

#include <dvdmedia.h>

#include <cstring>

#include <initguid.h>
#include "DvdPlusInterfaces.h"

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

namespace {

// {E06D8026-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {E06D80E3-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kFormatMpeg2Video = {0xe06d80e3, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {E06D802D-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeSubpicture = {0xe06d802d, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {AC390460-43AF-11D0-BD6A-003505C103A9}
const GUID kPropSetDvdSubPic = {0xac390460, 0x43af, 0x11d0, {0xbd, 0x6a, 0x00, 0x35, 0x05, 0xc1, 0x03, 0xa9}};
const DWORD kPropPalette = 0;   // AM_PROPERTY_DVDSUBPIC_PALETTE

// The class holds the libmpeg2 handle as a void pointer; this gives it its type back.
inline mpeg2dec_t* Dec(void* p) { return static_cast<mpeg2dec_t*>(p); }

// Output types in the order offered: each subtype with VIDEOINFOHEADER2, then VIDEOINFOHEADER.
struct OutputKind {
    const GUID* subtype;
    picture::Format format;
    WORD bits;
    DWORD compression;
};
// GetMediaType picks a row by index, CheckTransform and OutputLayout by subtype. A new row also
// changes the limit of 6 in GetMediaType, which is 3 rows times 2 header kinds.
const OutputKind kOutputs[3] = {
    {&MEDIASUBTYPE_YUY2, picture::Yuy2, 16, MAKEFOURCC('Y', 'U', 'Y', '2')},
    {&MEDIASUBTYPE_RGB32, picture::Rgb32, 32, BI_RGB},
    {&MEDIASUBTYPE_RGB24, picture::Rgb24, 24, BI_RGB},
};

// Finds the bitmap header inside either format block. Null means no block, another format type or
// a block too short for its header, so callers must test the result.
const BITMAPINFOHEADER* BitmapOf(const AM_MEDIA_TYPE* mt)
{
    if (!mt->pbFormat)
        return nullptr;
    if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo) && mt->cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
    if (IsEqualGUID(mt->formattype, FORMAT_VideoInfo2) && mt->cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader;
    return nullptr;
}

// Rows are padded to a multiple of 4 bytes, as Windows bitmaps need. At 3 bytes per pixel a width
// of 718 gives 2154 bytes and a stride of 2156.
int StrideOf(picture::Format f, LONG biWidth)
{
    return (int(biWidth) * picture::BytesPerPixel(f) + 3) & ~3;
}

}  // namespace

// =====================================================================================
// Sub-picture input
// =====================================================================================
CSubpicInputPin::CSubpicInputPin(CKwMpegVideoDecoder* pFilter, CCritSec* pLock, HRESULT* phr)
    : CBaseInputPin(NAME("Sub-picture input"), pFilter, pLock, phr, L"SubPicture"), m_pDecoder(pFilter) {}

STDMETHODIMP CSubpicInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (IsEqualIID(riid, IID_IKsPropertySet))
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSubpicInputPin::CheckMediaType(const CMediaType* pmt)
{
    if (!pmt)
        return E_POINTER;
    return IsEqualGUID(pmt->majortype, MEDIATYPE_Video) && IsEqualGUID(pmt->subtype, kSubtypeSubpicture)
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSubpicInputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr))
        return hr;
    // Only the presence of the interface on the upstream pin counts, so the pointer is released at
    // once. With it, Receive skips the first byte of each sample, which is not sub-picture data.
    IDvdPlusPinInfo* info = NULL;
    m_stripStreamId = pReceivePin &&
                      SUCCEEDED(pReceivePin->QueryInterface(IID_IDvdPlusPinInfo, reinterpret_cast<void**>(&info)));
    if (info)
        info->Release();
    return S_OK;
}

HRESULT CSubpicInputPin::BreakConnect()
{
    {
        // Without the input nothing is shown any more.
        CAutoLock l(&m_pDecoder->m_csSpu);
        m_pDecoder->m_spu.Reset();
    }
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP CSubpicInputPin::Receive(IMediaSample* pSample)
{
    // The base class answers S_FALSE during a flush, so a test for failure alone would let such
    // samples through.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    BYTE* p = NULL;
    pSample->GetPointer(&p);
    LONG cb = pSample->GetActualDataLength();
    if (!p || cb <= 0)
        return S_OK;
    if (m_stripStreamId) {
        ++p;
        --cb;
    }
    REFERENCE_TIME t0 = 0, t1 = 0;
    HRESULT hrTime = pSample->GetTime(&t0, &t1);
    CAutoLock l(&m_pDecoder->m_csSpu);
    // The reset comes before the new piece is added, so data from before the gap is not joined to
    // data after it.
    if (pSample->IsDiscontinuity() == S_OK)
        m_pDecoder->m_spu.Reset();
    m_pDecoder->m_spu.AddPiece(p, size_t(cb), hrTime == S_OK || hrTime == VFW_S_NO_STOP_TIME, t0);
    return S_OK;
}

STDMETHODIMP CSubpicInputPin::EndFlush()
{
    {
        CAutoLock l(&m_pDecoder->m_csSpu);
        m_pDecoder->m_spu.Reset();
    }
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CSubpicInputPin::Set(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD cbData)
{
    if (!IsEqualGUID(set, kPropSetDvdSubPic))
        return E_PROP_SET_UNSUPPORTED;
    if (id != kPropPalette)
        return E_PROP_ID_UNSUPPORTED;
    if (!data)
        return E_POINTER;
    // The palette is 16 entries of 4 bytes, so fewer than 64 bytes would be read past their end.
    // The instance data is ignored.
    if (cbData < 16 * 4)
        return E_INVALIDARG;
    CAutoLock l(&m_pDecoder->m_csSpu);
    m_pDecoder->m_spu.SetPalette(static_cast<const uint8_t(*)[4]>(data));
    return S_OK;
}

// The palette can be set but not read back: in the known set every id is answered as unsupported,
// which matches the set-only answer of QuerySupported.
STDMETHODIMP CSubpicInputPin::Get(REFGUID set, DWORD, LPVOID, DWORD, LPVOID, DWORD, DWORD*)
{
    return IsEqualGUID(set, kPropSetDvdSubPic) ? E_PROP_ID_UNSUPPORTED : E_PROP_SET_UNSUPPORTED;
}

STDMETHODIMP CSubpicInputPin::QuerySupported(REFGUID set, DWORD id, DWORD* pTypeSupport)
{
    if (!IsEqualGUID(set, kPropSetDvdSubPic))
        return E_PROP_SET_UNSUPPORTED;
    if (id != kPropPalette)
        return E_PROP_ID_UNSUPPORTED;
    if (pTypeSupport)
        *pTypeSupport = KSPROPERTY_SUPPORT_SET;
    return S_OK;
}

// =====================================================================================
// Filter
// =====================================================================================
CUnknown* WINAPI CKwMpegVideoDecoder::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CKwMpegVideoDecoder* p = new (std::nothrow) CKwMpegVideoDecoder(pUnk);
    // The constructor cannot report that libmpeg2 failed to open, so a null m_dec is checked here
    // and treated like a failed allocation.
    if (!p || !p->m_dec) {
        delete p;
        if (phr)
            *phr = E_OUTOFMEMORY;
        return NULL;
    }
    return p;
}

void* CKwMpegVideoDecoder::OpenDecoder()
{
    // The library's SSE2 inverse transform faults in 64-bit Windows code: it keeps to the
    // MMX and MMX extension paths, which every 64-bit x86 processor has. (The library
    // takes the first choice made in the process.)
    mpeg2_accel(MPEG2_ACCEL_X86_MMX | MPEG2_ACCEL_X86_MMXEXT);
    return mpeg2_init();
}

CKwMpegVideoDecoder::CKwMpegVideoDecoder(LPUNKNOWN pUnk)
    : CTransformFilter(NAME("KW MPEG Video Decoder"), pUnk, CLSID_KwMpegVideoDecoder), m_dec(OpenDecoder()) {}

CKwMpegVideoDecoder::~CKwMpegVideoDecoder()
{
    delete m_pSpu;
    if (m_dec)
        mpeg2_close(Dec(m_dec));
}

// Pin order is video input 0, sub-picture input 1, output 2. The base class knows only its input 0
// and output 1, so index 2 is mapped to its 1. The sub-picture pin is made on the first request,
// kept in m_pSpu and deleted by the destructor; if its construction fails, the caller gets NULL
// and a later call tries again.
CBasePin* CKwMpegVideoDecoder::GetPin(int n)
{
    if (n == 0)
        return CTransformFilter::GetPin(0);
    if (n == 2)
        return CTransformFilter::GetPin(1);
    if (n != 1)
        return NULL;
    if (!m_pSpu) {
        HRESULT hr = S_OK;
        m_pSpu = new (std::nothrow) CSubpicInputPin(this, &m_csFilter, &hr);
        if (m_pSpu && FAILED(hr)) {
            delete m_pSpu;
            m_pSpu = NULL;
        }
    }
    return m_pSpu;
}

STDMETHODIMP CKwMpegVideoDecoder::Stop()
{
    HRESULT hr = CTransformFilter::Stop();
    CAutoLock l(&m_csFilter);
    // The base class stops only its own two pins, so the sub-picture pin, with its allocator, has
    // to be made inactive here.
    if (m_pSpu)
        m_pSpu->Inactive();
    m_State = State_Stopped;
    return hr;
}

// Accepting a type also stores its picture size, frame time and display aspect. CheckTransform,
// GetMediaType, DecideBufferSize and DeliverPicture work from these values, not from the input
// type.
HRESULT CKwMpegVideoDecoder::CheckInputType(const CMediaType* mt)
{
    if (!mt)
        return E_POINTER;
    if (!IsEqualGUID(mt->majortype, MEDIATYPE_Video) || !mt->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const bool mpeg2 = IsEqualGUID(mt->subtype, kSubtypeMpeg2Video);
    const bool mpeg1 = IsEqualGUID(mt->subtype, MEDIASUBTYPE_MPEG1Payload) ||
                       IsEqualGUID(mt->subtype, MEDIASUBTYPE_MPEG1Packet) ||
                       IsEqualGUID(mt->subtype, MEDIASUBTYPE_MPEG1Video);
    if (!mpeg1 && !mpeg2)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* bmi = nullptr;
    REFERENCE_TIME frame = 0;
    DWORD ax = 0, ay = 0;
    // An MPEG2VIDEOINFO block begins with a VIDEOINFOHEADER2 and an MPEG1VIDEOINFO block with a
    // VIDEOINFOHEADER, so reading the common head is enough; the sequence header stored behind it
    // is not used.
    if (IsEqualGUID(mt->formattype, kFormatMpeg2Video) && mt->cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const VIDEOINFOHEADER2* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat);
        bmi = &v->bmiHeader;
        frame = v->AvgTimePerFrame;
        ax = v->dwPictAspectRatioX;
        ay = v->dwPictAspectRatioY;
    } else if (IsEqualGUID(mt->formattype, FORMAT_MPEGVideo) || IsEqualGUID(mt->formattype, FORMAT_VideoInfo)) {
        if (mt->cbFormat < sizeof(VIDEOINFOHEADER))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const VIDEOINFOHEADER* v = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        bmi = &v->bmiHeader;
        frame = v->AvgTimePerFrame;
    } else {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // A negative height only marks top-down rows, so its size is what counts.
    LONG w = bmi->biWidth, h = bmi->biHeight < 0 ? -bmi->biHeight : bmi->biHeight;
    if (w <= 0 || h <= 0 || w > 1920 || h > 1088 || (w & 1) || (h & 1))
        return VFW_E_TYPE_NOT_ACCEPTED;
    m_width = int(w);
    m_height = int(h);
    // Without a frame time 400000 units of 100 ns are assumed, that is 40 ms or 25 pictures a
    // second. The value must stay above zero because GetMediaType divides by it.
    m_frameTime = frame > 0 ? frame : 400000;
    // The display aspect: the stream's when known, else square pixels.
    if (ax && ay && ax != 393700) {
        m_aspectX = ax;
        m_aspectY = ay;
    } else if (ay == 295275) {
        // 393700 to 295275 is 4:3, and 393700 to 221456 is 16:9 after rounding, so these pairs are
        // stored as the small ratio. 393700 with another height falls through to the picture size.
        m_aspectX = 4;
        m_aspectY = 3;
    } else if (ay == 221456) {
        m_aspectX = 16;
        m_aspectY = 9;
    } else {
        m_aspectX = DWORD(w);
        m_aspectY = DWORD(h);
    }
    return S_OK;
}

HRESULT CKwMpegVideoDecoder::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (!mtIn || !mtOut)
        return E_POINTER;
    if (!IsEqualGUID(mtOut->majortype, MEDIATYPE_Video))
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* bmi = BitmapOf(mtOut);
    if (!bmi)
        return VFW_E_TYPE_NOT_ACCEPTED;
    for (const OutputKind& k : kOutputs) {
        if (!IsEqualGUID(mtOut->subtype, *k.subtype))
            continue;
        LONG h = bmi->biHeight < 0 ? -bmi->biHeight : bmi->biHeight;
        // The width may exceed the picture's, because a renderer can ask for longer rows: 736 for
        // a 720 picture is accepted, 704 is not. The height has to match exactly.
        if (bmi->biBitCount != k.bits || bmi->biWidth < m_width || h != m_height)
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Packed YUV goes top-down only; RGB only bottom-up.
        if (k.format != picture::Yuy2 && bmi->biHeight < 0)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CKwMpegVideoDecoder::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition >= 6)
        return VFW_S_NO_MORE_ITEMS;
    // Two positions share one row of the table, even ones with VIDEOINFOHEADER2 and odd ones with
    // VIDEOINFOHEADER. Position 3 gives row 1, RGB32, with VIDEOINFOHEADER.
    const OutputKind& k = kOutputs[iPosition / 2];
    const bool vih2 = (iPosition % 2) == 0;
    const int stride = StrideOf(k.format, m_width);
    BITMAPINFOHEADER bmi = {};
    bmi.biSize = sizeof(BITMAPINFOHEADER);
    bmi.biWidth = m_width;
    bmi.biHeight = m_height;
    bmi.biPlanes = 1;
    bmi.biBitCount = k.bits;
    bmi.biCompression = k.compression;
    bmi.biSizeImage = DWORD(stride) * DWORD(m_height);
    RECT rc = {0, 0, m_width, m_height};
    pmt->InitMediaType();
    pmt->majortype = MEDIATYPE_Video;
    pmt->subtype = *k.subtype;
    pmt->bFixedSizeSamples = TRUE;
    pmt->bTemporalCompression = FALSE;
    pmt->lSampleSize = LONG(bmi.biSizeImage);
    if (vih2) {
        pmt->formattype = FORMAT_VideoInfo2;
        VIDEOINFOHEADER2* v = reinterpret_cast<VIDEOINFOHEADER2*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        if (!v)
            return E_OUTOFMEMORY;
        ZeroMemory(v, sizeof(*v));
        v->rcSource = rc;
        v->rcTarget = rc;
        v->AvgTimePerFrame = m_frameTime;
        v->dwPictAspectRatioX = m_aspectX;
        v->dwPictAspectRatioY = m_aspectY;
        // The product needs 64 bits. A 720x576 YUY2 picture has 829440 bytes, which at 400000
        // units a picture makes 165888000 bits per second.
        v->dwBitRate = DWORD(UINT64(bmi.biSizeImage) * 8 * UNITS / UINT64(m_frameTime));
        v->bmiHeader = bmi;
    } else {
        pmt->formattype = FORMAT_VideoInfo;
        VIDEOINFOHEADER* v = reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!v)
            return E_OUTOFMEMORY;
        ZeroMemory(v, sizeof(*v));
        v->rcSource = rc;
        v->rcTarget = rc;
        v->AvgTimePerFrame = m_frameTime;
        v->dwBitRate = DWORD(UINT64(bmi.biSizeImage) * 8 * UNITS / UINT64(m_frameTime));
        v->bmiHeader = bmi;
    }
    return S_OK;
}

// Nothing is kept here: CheckInputType has stored the input's values, and OutputLayout reads the
// output pin's current type whenever it is needed.
HRESULT CKwMpegVideoDecoder::SetMediaType(PIN_DIRECTION, const CMediaType*)
{
    return S_OK;
}

// The stride comes from the connected type's width, not from m_width, since the renderer may have
// chosen longer rows than the picture fills.
HRESULT CKwMpegVideoDecoder::OutputLayout(picture::Format* fmt, int* stride)
{
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    const BITMAPINFOHEADER* bmi = BitmapOf(&mt);
    if (!bmi)
        return E_UNEXPECTED;
    for (const OutputKind& k : kOutputs) {
        if (IsEqualGUID(mt.subtype, *k.subtype)) {
            *fmt = k.format;
            *stride = StrideOf(k.format, bmi->biWidth);
            return S_OK;
        }
    }
    return E_UNEXPECTED;
}

HRESULT CKwMpegVideoDecoder::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    picture::Format f;
    int stride = 0;
    HRESULT hr = OutputLayout(&f, &stride);
    if (FAILED(hr))
        return hr;
    LONG size = LONG(stride) * m_height;
    // Values already in the request are raised where too low but never lowered, so a neighbour
    // that wants more or larger buffers gets them.
    if (pProp->cBuffers < 2)
        pProp->cBuffers = 2;
    if (pProp->cbBuffer < size)
        pProp->cbBuffer = size;
    if (pProp->cbAlign < 1)
        pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than asked; a buffer too small for one picture
    // fails the connection here.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

void CKwMpegVideoDecoder::ResetDecoder()
{
    // The 1 asks for a full reset: libmpeg2 drops its sequence state too and starts again at the
    // next sequence header.
    mpeg2_reset(Dec(m_dec), 1);
    m_waitKey = true;
    m_discontinuity = true;
    // The running time must not carry over, or the first picture without a time stamp would be
    // timed from the old position.
    m_haveTime = false;
}

HRESULT CKwMpegVideoDecoder::StartStreaming()
{
    ResetDecoder();
    return S_OK;
}

HRESULT CKwMpegVideoDecoder::EndFlush()
{
    {
        // After a flush or seek only whole pictures come out: from the next I-frame on.
        CAutoLock l(&m_csReceive);
        ResetDecoder();
    }
    return CTransformFilter::EndFlush();
}

HRESULT CKwMpegVideoDecoder::EndOfStream()
{
    // A sequence end code makes the decoder give out the picture it still holds.
    static const uint8_t kSequenceEnd[4] = {0x00, 0x00, 0x01, 0xB7};
    // Decode takes a writable pointer, hence the copy. It gets no time, so the held picture keeps
    // its own, and its result is ignored so that the end of stream is passed on in either case.
    uint8_t end[4];
    memcpy(end, kSequenceEnd, sizeof(end));
    Decode(end, sizeof(end), false, 0);
    return CTransformFilter::EndOfStream();
}

HRESULT CKwMpegVideoDecoder::Receive(IMediaSample* pIn)
{
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Samples of any stream other than the media stream are not video data and are passed on
    // unchanged.
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pIn);
    BYTE* src = NULL;
    pIn->GetPointer(&src);
    LONG len = pIn->GetActualDataLength();
    if (!src || len < 0)
        return E_UNEXPECTED;
    // While m_discontinuity is still set, no picture has been sent since the last reset, so a
    // second one is not needed.
    if (pIn->IsDiscontinuity() == S_OK && !m_discontinuity)
        ResetDecoder();
    REFERENCE_TIME t0 = 0, t1 = 0;
    HRESULT hrTime = pIn->GetTime(&t0, &t1);
    return Decode(src, len, hrTime == S_OK || hrTime == VFW_S_NO_STOP_TIME, t0);
}

HRESULT CKwMpegVideoDecoder::Decode(uint8_t* src, LONG len, bool hasTime, REFERENCE_TIME t0)
{
    mpeg2dec_t* dec = Dec(m_dec);
    // libmpeg2 carries two 32-bit tags with a picture through its reordering, so the 64-bit time
    // is split here and joined again below. A negative time survives this: -1 becomes two halves
    // of 0xFFFFFFFF and comes back as -1.
    if (hasTime)
        mpeg2_tag_picture(dec, uint32_t(uint64_t(t0)), uint32_t(uint64_t(t0) >> 32));
    mpeg2_buffer(dec, src, src + len);
    const mpeg2_info_t* info = mpeg2_info(dec);
    for (;;) {
        mpeg2_state_t state = mpeg2_parse(dec);
        // STATE_BUFFER means that the input has been used up; libmpeg2 keeps an unfinished picture
        // for the next call.
        if (state == STATE_BUFFER)
            break;
        // frame_period counts 27 MHz ticks, and 10/27 turns them into 100 ns units: 1080000
        // becomes 400000. The stream's own rate replaces the one from the media type.
        if (state == STATE_SEQUENCE && info->sequence && info->sequence->frame_period)
            m_frameTime = REFERENCE_TIME(info->sequence->frame_period) * 10 / 27;
        // A picture can be shown only after these states, and there may be none yet, because a
        // reference picture is held back until those displayed before it are out.
        if ((state != STATE_SLICE && state != STATE_END && state != STATE_INVALID_END) || !info->display_fbuf ||
            !info->display_picture)
            continue;
        const mpeg2_picture_t* pic = info->display_picture;
        if (m_waitKey) {
            if ((pic->flags & PIC_MASK_CODING_TYPE) != PIC_FLAG_CODING_TYPE_I)
                continue;
            m_waitKey = false;
        }
        REFERENCE_TIME t;
        // A picture without a tag follows the previous one by one frame time: after a tagged 0
        // come 400000 and 800000 at 25 pictures a second.
        if (pic->flags & PIC_FLAG_TAGS)
            t = REFERENCE_TIME((uint64_t(pic->tag2) << 32) | pic->tag);
        else if (m_haveTime)
            t = m_tNext;
        else
            continue;   // no time known yet
        m_haveTime = true;
        // The next time is set before the early exit below, so pictures dropped ahead of the
        // segment start still move the clock on.
        m_tNext = t + m_frameTime;
        if (t < 0)
            continue;   // before the segment start (a seek point)
        HRESULT hr = DeliverPicture(info->display_fbuf, t);
        // S_FALSE, the downstream filter's refusal of more data, ends the loop just as an error
        // does.
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT CKwMpegVideoDecoder::DeliverPicture(const void* fbufPtr, REFERENCE_TIME t)
{
    const mpeg2_fbuf_t* fbuf = static_cast<const mpeg2_fbuf_t*>(fbufPtr);
    const mpeg2_sequence_t* seq = mpeg2_info(Dec(m_dec))->sequence;
    if (!seq || !fbuf->buf[0])
        return S_OK;
    int width = int(seq->picture_width), height = int(seq->picture_height);
    if (width > m_width)
        width = m_width;
    if (height != m_height)
        return S_OK;   // a picture of another size does not fit the connected type

    IMediaSample* out = NULL;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, NULL, NULL, 0);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* changed = NULL;
    // The new type must be set before OutputLayout reads the pin's current type, because this very
    // sample already expects the new layout.
    if (out->GetMediaType(&changed) == S_OK && changed) {
        // The renderer asks for another layout (a wider stride).
        m_pOutput->SetMediaType(static_cast<CMediaType*>(changed));
        DeleteMediaType(changed);
    }
    picture::Format fmt;
    int stride = 0;
    hr = OutputLayout(&fmt, &stride);
    BYTE* dst = NULL;
    out->GetPointer(&dst);
    LONG need = LONG(stride) * m_height;
    // Convert writes whole rows up to the stride, so the buffer is measured first. The sample is
    // held here and has to be released on this path as well.
    if (FAILED(hr) || !dst || out->GetSize() < need) {
        out->Release();
        return FAILED(hr) ? hr : E_UNEXPECTED;
    }

    PlanarPicture pic;
    pic.y = fbuf->buf[0];
    pic.u = fbuf->buf[1];
    pic.v = fbuf->buf[2];
    pic.width = width;
    pic.height = height;
    // The planes are padded to whole macroblocks, so the row lengths are the sequence's padded
    // widths, while pic.width is the visible part.
    pic.yStride = int(seq->width);
    pic.cStride = int(seq->chroma_width);
    {
        // The sub-picture pin can add or reset data on another thread, so the lock is held from
        // Expire to the end of Blend.
        CAutoLock l(&m_csSpu);
        m_spu.Expire(t);
        if (m_spu.Images() > 0) {
            // The decoder's own pictures are references: blend into a copy.
            size_t ySize = size_t(pic.yStride) * size_t(seq->height);
            size_t cSize = size_t(pic.cStride) * size_t(seq->chroma_height);
            // The copy holds Y, then U, then V without gaps. For 720x576 with halved chroma that
            // is 414720 + 2 * 103680 = 622080 bytes.
            m_scratch.resize(ySize + 2 * cSize);
            memcpy(m_scratch.data(), pic.y, ySize);
            memcpy(m_scratch.data() + ySize, pic.u, cSize);
            memcpy(m_scratch.data() + ySize + cSize, pic.v, cSize);
            uint8_t* y = m_scratch.data();
            uint8_t* u = y + ySize;
            uint8_t* v = u + cSize;
            // If Blend returns false, pic still points at the decoder's planes and the copy goes
            // unused.
            if (m_spu.Blend(t, y, pic.yStride, u, v, pic.cStride, width, height)) {
                pic.y = y;
                pic.u = u;
                pic.v = v;
            }
        }
    }
    picture::Convert(pic, fmt, dst, stride);
    out->SetActualDataLength(need);
    REFERENCE_TIME tEnd = t + m_frameTime;
    out->SetTime(&t, &tEnd);
    // An uncompressed picture depends on no other, so each one is a sync point.
    out->SetSyncPoint(TRUE);
    // The flag is cleared only when a sample is about to go out, so pictures dropped earlier do
    // not use it up and the first one delivered after a reset carries the mark.
    out->SetDiscontinuity(m_discontinuity ? TRUE : FALSE);
    m_discontinuity = false;
    hr = m_pOutput->Deliver(out);
    out->Release();
    return hr;
}
