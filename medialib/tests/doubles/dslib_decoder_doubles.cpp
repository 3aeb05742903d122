// Stand-ins for the outside video decoder modules of the filter table, the DivX decoder and
// the MPEG-4 decoder, and for the system's MJPEG decoder (which Wine lacks). Each takes a compressed video stream in a video-info format and offers
// RGB24 of the same size (the pictures stay black: the tests inspect graphs, they do not
// judge pictures). The MPEG-4 one answers the module's settings interface and logs each call.
#include <streams.h>
#include <dvdmedia.h>

#include "../../DSLibMpeg4DecoderSettings.h"
#include "dslib_doubles.h"

#include <new>
#include <vector>

namespace {

// One class plays all three decoders; m_settings decides whether the settings and call log
// interfaces are visible. The transform base class drives it: CheckInputType accepts the input,
// GetMediaType offers the one output type, DecideBufferSize sizes the samples for it and Transform
// fills them.
class CDecoderDouble : public CTransformFilter, public IDSLibMpeg4DecoderSettings, public IDSLibDoubleCallLog {
public:
    CDecoderDouble(LPUNKNOWN outer, REFCLSID clsid, bool settings)
        : CTransformFilter(NAME("Decoder double"), outer, clsid), m_settings(settings)
    {
    }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // Without m_settings both interface ids fall through to the base class, which does not
        // know them, so the query fails as on a decoder without settings.
        if (m_settings && riid == IID_IDSLibMpeg4DecoderSettings)
            return GetInterface(static_cast<IDSLibMpeg4DecoderSettings*>(this), ppv);
        if (m_settings && riid == IID_IDSLibDoubleCallLog)
            return GetInterface(static_cast<IDSLibDoubleCallLog*>(this), ppv);
        return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP SetOption(LONG option, Mpeg4DecoderRecord* record, LONG reserved) override
    {
        if (record == nullptr)
            return E_POINTER;
        CAutoLock lock(&m_csFilter);
        DSLibDoubleCall call = {};
        call.option = option;
        // Copies the record's fields, so the log stays right if the caller reuses or frees the
        // record afterwards.
        memcpy(call.record, record->fields, sizeof call.record);
        call.reserved = reserved;
        m_calls.push_back(call);
        return S_OK;
    }
    STDMETHODIMP GetCalls(DSLibDoubleCall* calls, int max, int* count) override
    {
        if (count == nullptr || (calls == nullptr && max > 0))
            return E_POINTER;
        CAutoLock lock(&m_csFilter);
        // At most max entries are copied, but count receives the total: with three calls logged
        // and a max of 2, two are copied and count is 3. A max of 0 with null calls just asks for
        // the number.
        for (int i = 0; i < max && i < static_cast<int>(m_calls.size()); ++i)
            calls[i] = m_calls[i];
        *count = static_cast<int>(m_calls.size());
        return S_OK;
    }

    HRESULT CheckInputType(const CMediaType* mt) override
    {
        // The length test has to come before the cast below, which reads a whole VIDEOINFOHEADER.
        if (*mt->Type() != MEDIATYPE_Video || *mt->FormatType() != FORMAT_VideoInfo || mt->Format() == nullptr ||
            mt->FormatLength() < sizeof(VIDEOINFOHEADER))
            return VFW_E_TYPE_NOT_ACCEPTED;
        const BITMAPINFOHEADER& bmi = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format())->bmiHeader;
        // Width runs from 1 to 4096 and height from -4096 to 4096 without 0. The largest RGB24
        // picture is then 12288 * 4096 bytes, about 50 million, so the size computed in
        // GetMediaType fits in 32 bits.
        if (bmi.biCompression == BI_RGB || bmi.biCompression == BI_BITFIELDS || bmi.biWidth <= 0 || bmi.biWidth > 4096 ||
            bmi.biHeight == 0 || bmi.biHeight > 4096 || bmi.biHeight < -4096)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override
    {
        return SUCCEEDED(CheckInputType(in)) && *out->Type() == MEDIATYPE_Video && *out->Subtype() == MEDIASUBTYPE_RGB24
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        // The output type is derived from the input's format, so it exists only once the input is
        // connected; CheckInputType has by then tested that format.
        if (!m_pInput->IsConnected())
            return E_UNEXPECTED;
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        const BITMAPINFOHEADER& in = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().Format())->bmiHeader;
        const VIDEOINFOHEADER* inVih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pInput->CurrentMediaType().Format());
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (vih == nullptr)
            return E_OUTOFMEMORY;
        memset(vih, 0, sizeof *vih);
        vih->AvgTimePerFrame = inVih->AvgTimePerFrame;
        vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih->bmiHeader.biWidth = in.biWidth;
        // A negative height marks a top-down picture; the output is bottom-up with the same number
        // of lines.
        vih->bmiHeader.biHeight = in.biHeight < 0 ? -in.biHeight : in.biHeight;
        vih->bmiHeader.biPlanes = 1;
        vih->bmiHeader.biBitCount = 24;
        vih->bmiHeader.biCompression = BI_RGB;
        // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, padded to 16, and
        // with 4 lines the image takes 64.
        vih->bmiHeader.biSizeImage = static_cast<DWORD>(((in.biWidth * 3 + 3) & ~3) * vih->bmiHeader.biHeight);
        mt->SetType(&MEDIATYPE_Video);
        mt->SetSubtype(&MEDIASUBTYPE_RGB24);
        mt->SetFormatType(&FORMAT_VideoInfo);
        mt->SetSampleSize(vih->bmiHeader.biSizeImage);
        mt->SetTemporalCompression(FALSE);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pOutput->CurrentMediaType().Format());
        request->cBuffers = 1;
        request->cbBuffer = vih->bmiHeader.biSizeImage;
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = allocator->SetProperties(request, &actual);
        // An allocator may grant less than asked and still succeed, so the actual size is checked
        // against one full picture.
        return FAILED(hr) ? hr : (actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK);
    }
    HRESULT Transform(IMediaSample*, IMediaSample* out) override
    {
        BYTE* data = nullptr;
        HRESULT hr = out->GetPointer(&data);
        if (FAILED(hr))
            return hr;
        // Zero is black in RGB24, so clearing the sample is enough and the input need not be read.
        memset(data, 0, out->GetSize());
        return out->SetActualDataLength(out->GetSize());
    }

private:
    bool m_settings;
    std::vector<DSLibDoubleCall> m_calls;
};

// Settings is fixed at compile time, which leaves the factory functions below with the plain
// two-parameter form that the base classes' factory templates call.
template <bool Settings>
CUnknown* Make(LPUNKNOWN outer, HRESULT* phr, REFCLSID clsid)
{
    CDecoderDouble* decoder = new (std::nothrow) CDecoderDouble(outer, clsid, Settings);
    // On success *phr is left as the caller set it.
    if (decoder == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return decoder;
}

} // namespace

// {D7801C28-9C1A-4BAB-A5E7-8F3FE5E7B9E6}: the DivX video decoder's row.
extern const CLSID CLSID_DoubleDivxDecoder = {0xd7801c28, 0x9c1a, 0x4bab, {0xa5, 0xe7, 0x8f, 0x3f, 0xe5, 0xe7, 0xb9, 0xe6}};
// {831C2957-6E7F-4239-B2EC-A4E4F042BCBC}: the MPEG-4 video decoder's row.
extern const CLSID CLSID_DoubleMpeg4Decoder = {0x831c2957, 0x6e7f, 0x4239, {0xb2, 0xec, 0xa4, 0xe4, 0xf0, 0x42, 0xbc, 0xbc}};

CUnknown* WINAPI CreateDivxDecoderDouble(LPUNKNOWN outer, HRESULT* phr) { return Make<false>(outer, phr, CLSID_DoubleDivxDecoder); }
CUnknown* WINAPI CreateMjpegDecoderDouble(LPUNKNOWN outer, HRESULT* phr) { return Make<false>(outer, phr, CLSID_MjpegDec); }
CUnknown* WINAPI CreateMpeg4DecoderDouble(LPUNKNOWN outer, HRESULT* phr) { return Make<true>(outer, phr, CLSID_DoubleMpeg4Decoder); }
