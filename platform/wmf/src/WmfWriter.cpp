// The stand-in's writer: takes a profile, one input per stream, hands each sample to its
// file sinks (encoding raw video to Motion JPEG where the profile asks for it), and the
// sample buffers and input properties it gives out.
#include "MjpegEncoder.h"
#include "WmfStandIn.h"

#include <amvideo.h>
#include <mmreg.h>
#include <nserror.h>
#include <uuids.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace kwwmf {
namespace {

// The block of the last sample buffer released, kept for the next one: large frames then
// reuse warm memory instead of fresh pages each time.
struct Block {
    std::unique_ptr<BYTE[]> data;
    // The allocated capacity, which may exceed what the buffer now using the block was asked for.
    DWORD size = 0;
};
// Holds at most one block and owns it. It is accessed by atomic exchange alone, so buffers can be
// created and released on different threads without a lock.
std::atomic<Block*> g_spare{nullptr};

Block* TakeBlock(DWORD size)
{
    // Swapping in null takes ownership in one step, so two threads can't both get the same block.
    Block* b = g_spare.exchange(nullptr);
    if (b && b->size >= size)
        return b;
    // Reached when there was no spare or it was too small. A spare of 500,000 bytes, for example,
    // is dropped for a request of 900,000 but serves one of 400,000.
    delete b;
    b = new (std::nothrow) Block;
    if (b) {
        // Allocates at least one byte, so a buffer of size 0 still has a valid data pointer.
        b->data.reset(new (std::nothrow) BYTE[size ? size : 1]);
        b->size = size;
        if (!b->data) {
            delete b;
            b = nullptr;
        }
    }
    return b;
}

// Stores the newest block as the spare and frees the one it displaces. Null is ignored so that a
// buffer without a block doesn't throw the spare away.
void GiveBlock(Block* b)
{
    if (b)
        delete g_spare.exchange(b);
}

class CBuffer final : public INSSBuffer {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_INSSBuffer) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<INSSBuffer*>(this);
        AddRef();
        return S_OK;
    }
    KWWMF_REFCOUNT;
    STDMETHODIMP GetLength(DWORD* p) override { return p ? (*p = m_length, S_OK) : E_POINTER; }
    STDMETHODIMP SetLength(DWORD n) override
    {
        // The limit is the size asked for at creation, not the capacity of a reused block.
        if (n > m_size)
            return E_INVALIDARG;
        m_length = n;
        return S_OK;
    }
    STDMETHODIMP GetMaxLength(DWORD* p) override { return p ? (*p = m_size, S_OK) : E_POINTER; }
    STDMETHODIMP GetBuffer(BYTE** p) override { return p ? (*p = m_data, S_OK) : E_POINTER; }
    STDMETHODIMP GetBufferAndLength(BYTE** p, DWORD* n) override
    {
        if (!p || !n)
            return E_POINTER;
        *p = m_data;
        *n = m_length;
        return S_OK;
    }
    Block* m_block = nullptr;   // not cleared: the caller fills it
    BYTE* m_data = nullptr;
    DWORD m_size = 0;
    // Starts at 0, so the caller has to call SetLength after filling the buffer; WriteSample takes
    // the sample's size from it.
    DWORD m_length = 0;

private:
    // Runs on the last Release. Pointers from GetBuffer are invalid from then on, as the block may
    // go to the next buffer.
    ~CBuffer() { GiveBlock(m_block); }
};

// A detached copy of an input's media type. Editing it changes nothing in the writer until it is
// passed to SetInputProps.
class CInputProps final : public IWMInputMediaProps {
public:
    CInputProps(const MediaType& mt, DWORD input) : m_mt(mt), m_input(input) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IWMMediaProps && riid != IID_IWMInputMediaProps) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IWMInputMediaProps*>(this);
        AddRef();
        return S_OK;
    }
    KWWMF_REFCOUNT;
    STDMETHODIMP GetType(GUID* p) override { return p ? (*p = m_mt.mt.majortype, S_OK) : E_POINTER; }
    STDMETHODIMP GetMediaType(WM_MEDIA_TYPE* p, DWORD* pcb) override { return m_mt.Get(p, pcb); }
    STDMETHODIMP SetMediaType(WM_MEDIA_TYPE* p) override { return m_mt.Set(p); }
    STDMETHODIMP GetConnectionName(WCHAR* p, WORD* pcch) override { return Name(p, pcch); }
    STDMETHODIMP GetGroupName(WCHAR* p, WORD* pcch) override { return Name(p, pcch); }

private:
    ~CInputProps() = default;
    // Uses the input's index as its name: input 0 is "0", which needs 2 characters with the
    // terminator. A null p asks for the length.
    HRESULT Name(WCHAR* p, WORD* pcch)
    {
        if (!pcch)
            return E_POINTER;
        // A DWORD has at most 10 decimal digits, so 16 characters leave room for the terminator.
        wchar_t s[16];
        swprintf(s, 16, L"%lu", m_input);
        const WORD need = WORD(wcslen(s) + 1);
        if (p && *pcch >= need)
            memcpy(p, s, need * sizeof(wchar_t));
        // Has to be worked out before *pcch is overwritten with the needed length.
        const bool small = p && *pcch < need;
        *pcch = need;
        return small ? NS_E_SDK_BUFFERTOOSMALL : S_OK;
    }
    MediaType m_mt;
    DWORD m_input;
};

HRESULT MediaTypeOf(IWMMediaProps* props, MediaType* out)
{
    DWORD cb = 0;
    HRESULT hr = props->GetMediaType(nullptr, &cb);
    if (FAILED(hr))
        return hr;
    // Guards both ends: less than the structure couldn't be read safely through the cast below,
    // and the upper bound limits what a foreign object can make this allocate.
    if (cb < sizeof(WM_MEDIA_TYPE) || cb > 0x100000)
        return E_UNEXPECTED;
    std::vector<BYTE> buf(cb);
    hr = props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buf.data()), &cb);
    return SUCCEEDED(hr) ? out->Set(reinterpret_cast<WM_MEDIA_TYPE*>(buf.data())) : hr;
}

// Gives a typed view into the media type's own format block, or null if the block is of another
// kind or too short. The pointer is valid only until that MediaType is changed or destroyed.
const VIDEOINFOHEADER* VideoInfo(const MediaType& m)
{
    return m.mt.formattype == FORMAT_VideoInfo && m.format.size() >= sizeof(VIDEOINFOHEADER)
               ? reinterpret_cast<const VIDEOINFOHEADER*>(m.format.data())
               : nullptr;
}

const WAVEFORMATEX* WaveFormat(const MediaType& m)
{
    // The block must hold the full 18-byte WAVEFORMATEX, including cbSize, which BeginWriting
    // reads. A 16-byte block without that field yields null.
    return m.mt.formattype == FORMAT_WaveFormatEx && m.format.size() >= sizeof(WAVEFORMATEX)
               ? reinterpret_cast<const WAVEFORMATEX*>(m.format.data())
               : nullptr;
}

// Translates a media type into the encoder's description of raw frames. Unsupported subtypes, or
// an RGB subtype whose bit count disagrees, get no kind assigned, which SetInputProps checks for.
RawVideoFormat RawOf(const MediaType& m)
{
    RawVideoFormat f;
    const VIDEOINFOHEADER* v = VideoInfo(m);
    if (!v || m.mt.majortype != WMMEDIATYPE_Video)
        return f;
    if (m.mt.subtype == MEDIASUBTYPE_RGB24 && v->bmiHeader.biBitCount == 24)
        f.kind = RawVideo::Rgb24;
    else if (m.mt.subtype == MEDIASUBTYPE_RGB32 && v->bmiHeader.biBitCount == 32)
        f.kind = RawVideo::Rgb32;
    else if (m.mt.subtype == MEDIASUBTYPE_YUY2)
        f.kind = RawVideo::Yuy2;
    f.width = v->bmiHeader.biWidth;
    // The sign is kept: for RGB bitmaps a positive height means bottom-up rows and a negative one
    // top-down.
    f.height = v->bmiHeader.biHeight;
    return f;
}

// What the profile says about one stream, read out in SetProfile. The writer doesn't look at the
// profile again, so later changes to it have no effect here.
struct Stream {
    GUID type{};
    WORD number = 0;
    DWORD bitrate = 0;
    DWORD window = 0;
    DWORD quality = 0;
    MediaType mt;
};

// What the caller delivers for the stream at the same index. Its type differs from the stream's
// when frames are encoded on the way.
struct Input {
    MediaType mt;
    bool encode = false;    // raw video to Motion JPEG
    RawVideoFormat raw;
};

// Moves samples from the caller to the sinks under one lock. SetProfile comes first, then
// SetInputProps where the default input doesn't suit, with AddSink and AddCodecInfo also before
// BeginWriting. BeginWriting describes the streams to the sinks, WriteSample encodes or passes on
// each sample, and EndWriting closes the run. While m_writing is set, calls that would contradict
// the description already given to the sinks are refused.
class CWriter final : public IWMWriter, public IWMWriterAdvanced3, public IWMHeaderInfo3 {
public:
    CWriter() { InitializeCriticalSection(&m_lock); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // The class has three COM bases, each with its own IUnknown part. IUnknown is answered
        // through IWMWriter so that its pointer stays the same for the object's lifetime.
        if (riid == IID_IUnknown || riid == IID_IWMWriter)
            *ppv = static_cast<IWMWriter*>(this);
        else if (riid == IID_IWMWriterAdvanced || riid == IID_IWMWriterAdvanced2 || riid == IID_IWMWriterAdvanced3)
            *ppv = static_cast<IWMWriterAdvanced3*>(this);
        else if (riid == IID_IWMHeaderInfo || riid == IID_IWMHeaderInfo2 || riid == IID_IWMHeaderInfo3)
            *ppv = static_cast<IWMHeaderInfo3*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    KWWMF_REFCOUNT;

    // ---- IWMWriter
    STDMETHODIMP SetProfileByID(REFGUID) override { return E_NOTIMPL; }
    STDMETHODIMP SetProfile(IWMProfile* profile) override;
    STDMETHODIMP SetOutputFilename(const WCHAR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputCount(DWORD* p) override
    {
        Guard g(this);
        if (!p)
            return E_POINTER;
        *p = DWORD(m_inputs.size());
        return S_OK;
    }
    STDMETHODIMP GetInputProps(DWORD i, IWMInputMediaProps** pp) override
    {
        Guard g(this);
        if (!pp)
            return E_POINTER;
        if (i >= m_inputs.size())
            return NS_E_INVALID_INPUT_FORMAT;
        *pp = new (std::nothrow) CInputProps(m_inputs[i].mt, i);
        return *pp ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP SetInputProps(DWORD i, IWMInputMediaProps* props) override;
    STDMETHODIMP GetInputFormatCount(DWORD i, DWORD* p) override
    {
        Guard g(this);
        if (!p)
            return E_POINTER;
        if (i >= m_inputs.size())
            return NS_E_INVALID_INPUT_FORMAT;
        *p = 1;
        return S_OK;
    }
    STDMETHODIMP GetInputFormat(DWORD i, DWORD n, IWMInputMediaProps** pp) override
    {
        // An input offers a single format, its current one, so only index 0 exists. The index of
        // the input is checked by GetInputProps, which also takes the lock.
        return n == 0 ? GetInputProps(i, pp) : E_INVALIDARG;
    }
    STDMETHODIMP BeginWriting() override;
    STDMETHODIMP EndWriting() override;
    STDMETHODIMP AllocateSample(DWORD size, INSSBuffer** pp) override { return CreateBuffer(size, pp); }
    STDMETHODIMP WriteSample(DWORD input, QWORD time, DWORD flags, INSSBuffer* sample) override;
    STDMETHODIMP Flush() override { return S_OK; }

    // ---- IWMWriterAdvanced(2, 3)
    STDMETHODIMP GetSinkCount(DWORD* p) override
    {
        Guard g(this);
        return p ? (*p = DWORD(m_sinks.size()), S_OK) : E_POINTER;
    }
    STDMETHODIMP GetSink(DWORD i, IWMWriterSink** pp) override
    {
        Guard g(this);
        if (!pp)
            return E_POINTER;
        if (i >= m_sinks.size())
            return E_INVALIDARG;
        m_sinks[i]->QueryInterface(IID_IWMWriterSink, reinterpret_cast<void**>(pp));
        return S_OK;
    }
    STDMETHODIMP AddSink(IWMWriterSink* sink) override
    {
        if (!sink)
            return E_POINTER;
        Guard g(this);
        // A sink added now would have missed BeginFile and couldn't write what follows.
        if (m_writing)
            return NS_E_INVALID_REQUEST;
        IKwAsfSink* own = nullptr;
        // Only the stand-in's file sinks write files; they take the samples directly.
        if (FAILED(sink->QueryInterface(IID_IKwAsfSink, reinterpret_cast<void**>(&own))))
            return E_NOINTERFACE;
        // The reference from QueryInterface moves into the list. RemoveSink or the destructor
        // gives it back.
        m_sinks.push_back(own);
        return S_OK;
    }
    STDMETHODIMP RemoveSink(IWMWriterSink* sink) override
    {
        Guard g(this);
        IKwAsfSink* own = nullptr;
        if (!sink || FAILED(sink->QueryInterface(IID_IKwAsfSink, reinterpret_cast<void**>(&own))))
            return E_INVALIDARG;
        // The list holds IKwAsfSink pointers, so the sink is looked up by that interface rather
        // than by the pointer passed in. The extra reference from the query is dropped once the
        // search is done.
        auto it = std::find(m_sinks.begin(), m_sinks.end(), own);
        own->Release();
        if (it == m_sinks.end())
            return E_INVALIDARG;
        (*it)->Release();
        m_sinks.erase(it);
        return S_OK;
    }
    STDMETHODIMP WriteStreamSample(WORD, QWORD, DWORD, QWORD, DWORD, INSSBuffer*) override { return E_NOTIMPL; }
    STDMETHODIMP SetLiveSource(WINBOOL) override { return S_OK; }
    STDMETHODIMP IsRealTime(WINBOOL* p) override { return p ? (*p = FALSE, S_OK) : E_POINTER; }
    STDMETHODIMP GetWriterTime(QWORD* p) override
    {
        Guard g(this);
        return p ? (*p = m_lastTime, S_OK) : E_POINTER;
    }
    STDMETHODIMP GetStatistics(WORD, WM_WRITER_STATISTICS*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSyncTolerance(DWORD ms) override { m_tolerance = ms; return S_OK; }
    STDMETHODIMP GetSyncTolerance(DWORD* p) override { return p ? (*p = m_tolerance, S_OK) : E_POINTER; }
    STDMETHODIMP GetInputSetting(DWORD, LPCWSTR, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetInputSetting(DWORD, LPCWSTR, WMT_ATTR_DATATYPE, const BYTE*, WORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetStatisticsEx(WORD, WM_WRITER_STATISTICS_EX*) override { return E_NOTIMPL; }
    STDMETHODIMP SetNonBlocking() override { return S_OK; }

    // ---- IWMHeaderInfo(2, 3): codec descriptions; attributes, markers and scripts are not kept
    STDMETHODIMP GetAttributeCount(WORD, WORD* p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    STDMETHODIMP GetAttributeByIndex(WORD, WORD*, WCHAR*, WORD*, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override
    {
        return E_INVALIDARG;
    }
    STDMETHODIMP GetAttributeByName(WORD*, LPCWSTR, WMT_ATTR_DATATYPE*, BYTE*, WORD*) override
    {
        return ASF_E_NOTFOUND_;
    }
    STDMETHODIMP SetAttribute(WORD, LPCWSTR, WMT_ATTR_DATATYPE, const BYTE*, WORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetMarkerCount(WORD* p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    STDMETHODIMP GetMarker(WORD, WCHAR*, WORD*, QWORD*) override { return E_INVALIDARG; }
    STDMETHODIMP AddMarker(LPCWSTR_WMSDK_TYPE_SAFE, QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveMarker(WORD) override { return E_INVALIDARG; }
    STDMETHODIMP GetScriptCount(WORD* p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    STDMETHODIMP GetScript(WORD, WCHAR*, WORD*, WCHAR*, WORD*, QWORD*) override { return E_INVALIDARG; }
    STDMETHODIMP AddScript(LPCWSTR_WMSDK_TYPE_SAFE, LPCWSTR_WMSDK_TYPE_SAFE, QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveScript(WORD) override { return E_INVALIDARG; }
    // Counts the entries from AddCodecInfo. Those BeginWriting adds for the built-in codecs go to
    // the sinks but don't appear here.
    STDMETHODIMP GetCodecInfoCount(DWORD* p) override
    {
        Guard g(this);
        return p ? (*p = DWORD(m_codecs.size()), S_OK) : E_POINTER;
    }
    STDMETHODIMP GetCodecInfo(DWORD i, WORD* nameLen, WCHAR* name, WORD* descLen, WCHAR* desc,
                              WMT_CODEC_INFO_TYPE* type, WORD* infoLen, BYTE* info) override;
    STDMETHODIMP GetAttributeCountEx(WORD, WORD* p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    STDMETHODIMP GetAttributeIndices(WORD, LPCWSTR, WORD*, WORD*, WORD*) override { return ASF_E_NOTFOUND_; }
    STDMETHODIMP GetAttributeByIndexEx(WORD, WORD, LPWSTR, WORD*, WMT_ATTR_DATATYPE*, WORD*, BYTE*, DWORD*) override
    {
        return E_INVALIDARG;
    }
    STDMETHODIMP ModifyAttribute(WORD, WORD, WMT_ATTR_DATATYPE, WORD, const BYTE*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddAttribute(WORD, LPCWSTR, WORD*, WMT_ATTR_DATATYPE, WORD, const BYTE*, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP DeleteAttribute(WORD, WORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddCodecInfo(LPCWSTR_WMSDK_TYPE_SAFE name, LPCWSTR_WMSDK_TYPE_SAFE desc, WMT_CODEC_INFO_TYPE type,
                              WORD infoLen, BYTE* info) override;

private:
    static constexpr HRESULT ASF_E_NOTFOUND_ = HRESULT(0xC00D07F0L);
    // Ties the lock to the scope, so the many early returns below can't leave it held.
    struct Guard {
        explicit Guard(CWriter* w) : m(w) { EnterCriticalSection(&m->m_lock); }
        ~Guard() { LeaveCriticalSection(&m->m_lock); }
        CWriter* m;
    };
    ~CWriter()
    {
        for (IKwAsfSink* s : m_sinks)
            s->Release();
        DeleteCriticalSection(&m_lock);
    }

    CRITICAL_SECTION m_lock;
    // m_streams and m_inputs have the same length and order: input i feeds stream i. SetProfile
    // replaces both together, and the other methods index one with a position checked against the
    // other.
    std::vector<Stream> m_streams;
    std::vector<Input> m_inputs;
    std::vector<IKwAsfSink*> m_sinks;
    std::vector<kwasf::CodecEntry> m_codecs;
    // Output of the JPEG encoder, kept as a member so its memory is reused from frame to frame.
    // The sinks are given a pointer into it, and the next encoded sample overwrites it.
    std::vector<uint8_t> m_encoded;
    bool m_writing = false;
    // Time of the last sample that the sinks accepted, in the caller's units; BeginWriting resets
    // it to 0.
    QWORD m_lastTime = 0;
    DWORD m_tolerance = 3000;
};

// Copies at most max characters and cuts off the rest; null gives an empty string. A Windows wide
// character is 16 bits, so the cast loses nothing.
std::u16string U16(LPCWSTR s, size_t max)
{
    std::u16string r;
    for (size_t i = 0; s && s[i] && i < max; ++i)
        r.push_back(char16_t(s[i]));
    return r;
}

// Reads the profile's streams and gives each a default input: RGB24 frames for Motion JPEG, the
// stream's own type for others. Inputs set earlier by SetInputProps are discarded.
HRESULT CWriter::SetProfile(IWMProfile* profile)
{
    if (!profile)
        return E_POINTER;
    Guard g(this);
    if (m_writing)
        return NS_E_INVALID_REQUEST;
    DWORD n = 0;
    HRESULT hr = profile->GetStreamCount(&n);
    if (FAILED(hr))
        return hr;
    if (n == 0 || n > 63)
        return NS_E_INVALID_STREAM;
    // Collected in locals and swapped in at the end, so a profile that fails halfway leaves the
    // previous one in place.
    std::vector<Stream> streams;
    std::vector<Input> inputs;
    for (DWORD i = 0; i < n; ++i) {
        IWMStreamConfig* c = nullptr;
        if (FAILED(hr = profile->GetStream(i, &c)))
            return hr;
        Stream s;
        IWMMediaProps* props = nullptr;
        hr = c->GetStreamType(&s.type);
        if (SUCCEEDED(hr))
            hr = c->GetStreamNumber(&s.number);
        if (SUCCEEDED(hr))
            hr = c->GetBitrate(&s.bitrate);
        if (SUCCEEDED(hr))
            hr = c->GetBufferWindow(&s.window);
        if (SUCCEEDED(hr) && SUCCEEDED(hr = c->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)))) {
            hr = MediaTypeOf(props, &s.mt);
            props->Release();
        }
        IWMVideoMediaProps* vp = nullptr;
        // Optional: without this interface the quality stays 0, which WriteSample turns into JPEG
        // quality 75.
        if (SUCCEEDED(hr) && SUCCEEDED(c->QueryInterface(IID_IWMVideoMediaProps, reinterpret_cast<void**>(&vp)))) {
            vp->GetQuality(&s.quality);
            vp->Release();
        }
        c->Release();
        if (FAILED(hr))
            return hr;
        if (s.number == 0 || s.number > 127)
            return NS_E_INVALID_STREAM;
        // Later code uses the results of VideoInfo and WaveFormat on stream types without a null
        // check. This test is what makes that possible, so it mustn't be loosened on its own.
        if (s.type == WMMEDIATYPE_Video ? !VideoInfo(s.mt) : !WaveFormat(s.mt))
            return NS_E_INVALID_INPUT_FORMAT;
        Input in;
        in.mt = s.mt;
        if (IsStandInVideoCodec(s.mt.mt)) {
            // The default input: RGB24 of the stream's picture size.
            const VIDEOINFOHEADER* v = VideoInfo(s.mt);
            // A local copy is edited because v points into the stream's type, which must go on
            // describing the compressed stream.
            VIDEOINFOHEADER vih = *v;
            vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            vih.bmiHeader.biBitCount = 24;
            vih.bmiHeader.biCompression = BI_RGB;
            vih.bmiHeader.biSizeImage = DWORD(RawVideoFormat{RawVideo::Rgb24, v->bmiHeader.biWidth, v->bmiHeader.biHeight}.frameBytes());
            WM_MEDIA_TYPE mt = s.mt.mt;
            mt.subtype = MEDIASUBTYPE_RGB24;
            mt.bFixedSizeSamples = TRUE;
            mt.bTemporalCompression = FALSE;
            mt.lSampleSize = vih.bmiHeader.biSizeImage;
            mt.cbFormat = sizeof vih;
            mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
            // Set copies the format block, so mt may point at the local vih.
            if (FAILED(hr = in.mt.Set(&mt)))
                return hr;
            in.encode = true;
            // Derived from the finished input type, so the encoder's description and what
            // GetInputProps reports agree.
            in.raw = RawOf(in.mt);
        }
        streams.push_back(std::move(s));
        inputs.push_back(std::move(in));
    }
    m_streams.swap(streams);
    m_inputs.swap(inputs);
    return S_OK;
}

// Changes what the caller will deliver, not what the file contains. The rules depend on the
// stream: raw frames for Motion JPEG, matching PCM for PCM, and the identical type for the rest.
HRESULT CWriter::SetInputProps(DWORD i, IWMInputMediaProps* props)
{
    Guard g(this);
    if (m_writing)
        return NS_E_INVALID_REQUEST;
    if (i >= m_inputs.size())
        return NS_E_INVALID_INPUT_FORMAT;
    Input& in = m_inputs[i];
    const Stream& s = m_streams[i];
    // For a Motion JPEG stream this switches the encoder off, so the caller then delivers JPEG
    // frames itself.
    if (!props) {   // samples go to the file as they are
        in.mt = s.mt;
        in.encode = false;
        return S_OK;
    }
    MediaType mt;
    HRESULT hr = MediaTypeOf(props, &mt);
    if (FAILED(hr))
        return hr;
    if (IsStandInVideoCodec(s.mt.mt)) {
        RawVideoFormat raw = RawOf(mt);
        const VIDEOINFOHEADER* v = VideoInfo(s.mt);
        // There is no scaling, so the picture size has to match. Heights are compared without
        // their sign, because the sign only gives the row order: -240 is accepted for a stream of
        // 240.
        if (raw.kind == RawVideo::None || raw.width != v->bmiHeader.biWidth ||
            std::abs(raw.height) != std::abs(v->bmiHeader.biHeight))
            return NS_E_INVALID_INPUT_FORMAT;
        in.mt = mt;
        in.encode = true;
        in.raw = raw;
        return S_OK;
    }
    if (IsStandInAudioCodec(s.mt.mt)) {
        const WAVEFORMATEX* a = WaveFormat(mt);
        const WAVEFORMATEX* b = WaveFormat(s.mt);
        // There is no resampling or conversion either, so channels, rate and sample width must
        // equal the stream's.
        if (!a || a->wFormatTag != WAVE_FORMAT_PCM || a->nChannels != b->nChannels ||
            a->nSamplesPerSec != b->nSamplesPerSec || a->wBitsPerSample != b->wBitsPerSample)
            return NS_E_INVALID_INPUT_FORMAT;
        in.mt = mt;
        in.encode = false;
        return S_OK;
    }
    // A stream the stand-in has no codec for takes its own type only, unchanged.
    if (mt.mt.majortype != s.mt.mt.majortype || mt.mt.subtype != s.mt.mt.subtype)
        return NS_E_INVALID_INPUT_FORMAT;
    // Takes the stream's type, not the caller's, so the format block stays the one from the
    // profile even if the caller's differed.
    in.mt = s.mt;
    in.encode = false;
    return S_OK;
}

// Turns the streams into the descriptions the sinks need and starts a file on each sink. Needs a
// profile and at least one sink, and fails if a run is already active.
HRESULT CWriter::BeginWriting()
{
    Guard g(this);
    if (m_writing || m_streams.empty() || m_sinks.empty())
        return NS_E_INVALID_REQUEST;
    std::vector<kwasf::StreamDesc> descs;
    // Works on a copy, so the entries added below don't pile up in m_codecs when the writer is
    // started again.
    std::vector<kwasf::CodecEntry> codecs = m_codecs;
    DWORD preroll = 0;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        const Stream& s = m_streams[i];
        kwasf::StreamDesc d;
        d.number = s.number;
        d.bitrate = s.bitrate;
        // The longest buffer window decides, with each one capped at 10 seconds: windows of 3000
        // and 15000 give 10000.
        preroll = std::max(preroll, std::min<DWORD>(s.window, 10000));
        if (s.type == WMMEDIATYPE_Video) {
            const VIDEOINFOHEADER* v = VideoInfo(s.mt);
            BITMAPINFOHEADER bih = v->bmiHeader;
            // Bytes behind the fixed header are codec data. They are carried over after the
            // BITMAPINFOHEADER, while the leading VIDEOINFOHEADER fields are left out.
            const size_t extra = s.mt.format.size() - sizeof(VIDEOINFOHEADER);
            // Keeps header and codec data together within 16 bits: with the 40-byte header, at
            // most 65,495 extra bytes.
            if (extra > 0xFFFF - sizeof bih)
                return NS_E_INVALID_INPUT_FORMAT;
            // biSize covers the codec data as well, so 12 extra bytes give 52.
            bih.biSize = DWORD(sizeof bih + extra);
            // When encoding, the header must describe the JPEG frames produced here. The image
            // size is the uncompressed one, for example 320 x 240 x 3 = 230,400.
            if (m_inputs[i].encode) {
                bih.biBitCount = 24;
                bih.biCompression = kFccMJPG;
                bih.biSizeImage = DWORD(bih.biWidth) * DWORD(std::abs(bih.biHeight)) * 3;
            }
            d.video = true;
            d.width = DWORD(bih.biWidth);
            d.height = DWORD(std::abs(bih.biHeight));
            // Zero stands for an unknown frame duration; negative values are treated the same way.
            d.frameDuration = v->AvgTimePerFrame > 0 ? QWORD(v->AvgTimePerFrame) : 0;
            const BYTE* p = reinterpret_cast<const BYTE*>(&bih);
            d.format.assign(p, p + sizeof bih);
            d.format.insert(d.format.end(), s.mt.format.begin() + sizeof(VIDEOINFOHEADER), s.mt.format.end());
        } else {
            const WAVEFORMATEX* w = WaveFormat(s.mt);
            // Trusts neither length alone. If cbSize claims 10 extra bytes but the block has only
            // 22 in total, size is 22 and not 28.
            const size_t size = std::min<size_t>(sizeof(WAVEFORMATEX) + w->cbSize, s.mt.format.size());
            d.format.assign(s.mt.format.begin(), s.mt.format.begin() + long(size));
            if (size >= sizeof(WAVEFORMATEX)) {   // the cbSize written matches the bytes written
                WORD cb = WORD(size - sizeof(WAVEFORMATEX));
                // cbSize sits at offset 16 of WAVEFORMATEX. In the example of 22 bytes it is
                // rewritten to 4.
                memcpy(d.format.data() + 16, &cb, 2);
            }
            d.avgBytesPerSec = w->nAvgBytesPerSec;
        }
        // The codecs the stand-in itself uses are described too.
        const bool mjpg = d.video && m_inputs[i].encode;
        const bool pcm = !d.video && IsStandInAudioCodec(s.mt.mt);
        if (mjpg || pcm) {
            kwasf::CodecEntry c;
            c.type = mjpg ? 1 : 2;
            c.name = mjpg ? u"Motion JPEG" : u"PCM";
            c.description = mjpg ? u"Baseline JPEG" : u"16 bit";
            if (mjpg)
                c.info = {'M', 'J', 'P', 'G'};
            else
                c.info = {1, 0};
            // Compares type and info, not the names, so an entry the caller added for the same
            // codec keeps its own wording. It also gives two PCM streams a single entry.
            bool have = false;
            for (const kwasf::CodecEntry& e : codecs)
                have = have || (e.type == c.type && e.info == c.info);
            if (!have)
                codecs.push_back(c);
        }
        descs.push_back(std::move(d));
    }
    for (IKwAsfSink* sink : m_sinks) {
        HRESULT hr = sink->BeginFile(&descs, &codecs, preroll);
        if (FAILED(hr))
            return hr;
    }
    // Set only after the sinks have accepted the start, because WriteSample relies on files being
    // open once this is true.
    m_writing = true;
    m_lastTime = 0;
    return S_OK;
}

// Ends the file on each sink even if an earlier one fails, and returns the first error.
HRESULT CWriter::EndWriting()
{
    Guard g(this);
    if (!m_writing)
        return NS_E_INVALID_REQUEST;
    m_writing = false;
    HRESULT result = S_OK;
    for (IKwAsfSink* sink : m_sinks) {
        HRESULT hr = sink->EndFile();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

// Runs entirely under the lock, including the encoding, so samples from several threads reach the
// sinks one after another. The sinks get a pointer to the sample's memory or to m_encoded, without
// a copy in between.
HRESULT CWriter::WriteSample(DWORD input, QWORD time, DWORD flags, INSSBuffer* sample)
{
    if (!sample)
        return E_POINTER;
    Guard g(this);
    if (!m_writing)
        return NS_E_INVALID_REQUEST;
    if (input >= m_inputs.size())
        return E_INVALIDARG;
    BYTE* data = nullptr;
    DWORD size = 0;
    // The size is the length set on the buffer, not its capacity.
    HRESULT hr = sample->GetBufferAndLength(&data, &size);
    if (FAILED(hr))
        return hr;
    const Input& in = m_inputs[input];
    const Stream& s = m_streams[input];
    // Audio samples count as key samples whatever the flags say; for video that isn't encoded here
    // the caller's flag decides.
    bool key = (flags & WM_SF_CLEANPOINT) != 0 || s.type == WMMEDIATYPE_Audio;
    if (in.encode) {
        // Maps the profile's 0 to 100 onto JPEG quality 75 to 95: 0 gives 75, 50 gives 85 and 100
        // gives 95. The clamp is needed because a foreign stream configuration may report more
        // than 100.
        const int quality = 75 + int(std::min<DWORD>(s.quality, 100)) / 5;
        if (!EncodeJpeg(in.raw, data, size, quality, m_encoded))
            return NS_E_INVALID_INPUT_FORMAT;
        data = m_encoded.data();
        size = DWORD(m_encoded.size());
        // Each frame is a complete JPEG that decodes without its neighbours.
        key = true;
    }
    for (IKwAsfSink* sink : m_sinks) {
        // Stops at the first sink that fails; m_lastTime then keeps its old value.
        if (FAILED(hr = sink->WriteMediaObject(s.number, time, key, data, size)))
            return hr;
    }
    m_lastTime = time;
    return S_OK;
}

// The four length and type pointers are required, while the three buffers may be null to ask for
// sizes. Text lengths include the terminator; the info length is a plain byte count.
HRESULT CWriter::GetCodecInfo(DWORD i, WORD* nameLen, WCHAR* name, WORD* descLen, WCHAR* desc,
                              WMT_CODEC_INFO_TYPE* type, WORD* infoLen, BYTE* info)
{
    Guard g(this);
    if (!nameLen || !descLen || !type || !infoLen)
        return E_POINTER;
    if (i >= m_codecs.size())
        return E_INVALIDARG;
    const kwasf::CodecEntry& c = m_codecs[i];
    // These fit a WORD: AddCodecInfo limits the texts to 256 characters, so at most 257 here, and
    // its info length is itself a WORD.
    const WORD nl = WORD(c.name.size() + 1), dl = WORD(c.description.size() + 1), il = WORD(c.info.size());
    // Checked for the three buffers before writing, so on failure no buffer is half filled. The
    // lengths aren't updated either; the sizes come from a call with null buffers.
    if ((name && *nameLen < nl) || (desc && *descLen < dl) || (info && *infoLen < il))
        return NS_E_SDK_BUFFERTOOSMALL;
    if (name)
        for (WORD k = 0; k < nl; ++k)
            name[k] = k + 1 < nl ? WCHAR(c.name[k]) : 0;
    if (desc)
        for (WORD k = 0; k < dl; ++k)
            desc[k] = k + 1 < dl ? WCHAR(c.description[k]) : 0;
    if (info && il)
        memcpy(info, c.info.data(), il);
    *nameLen = nl;
    *descLen = dl;
    *infoLen = il;
    *type = c.type == 1 ? WMT_CODECINFO_VIDEO : WMT_CODECINFO_AUDIO;
    return S_OK;
}

// Records a description for the file header. It has to come before BeginWriting, which passes the
// list to the sinks.
HRESULT CWriter::AddCodecInfo(LPCWSTR_WMSDK_TYPE_SAFE name, LPCWSTR_WMSDK_TYPE_SAFE desc, WMT_CODEC_INFO_TYPE type,
                              WORD infoLen, BYTE* info)
{
    if (!name || !desc || (infoLen && !info))
        return E_POINTER;
    if (type != WMT_CODECINFO_AUDIO && type != WMT_CODECINFO_VIDEO)
        return E_INVALIDARG;
    Guard g(this);
    if (m_writing)
        return NS_E_INVALID_REQUEST;
    kwasf::CodecEntry c;
    // Entries use 1 for video and 2 for audio; GetCodecInfo maps them back and BeginWriting
    // compares against the same values.
    c.type = type == WMT_CODECINFO_VIDEO ? 1 : 2;
    c.name = U16(name, 256);
    c.description = U16(desc, 256);
    c.info.assign(info, info + infoLen);
    m_codecs.push_back(std::move(c));
    return S_OK;
}

} // namespace

HRESULT CreateBuffer(DWORD size, INSSBuffer** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    CBuffer* b = new (std::nothrow) CBuffer;
    if (!b)
        return E_OUTOFMEMORY;
    // The contents may be left over from an earlier sample, since a reused block isn't cleared.
    b->m_block = TakeBlock(size);
    if (!b->m_block) {
        // The destructor runs with a null block here, which GiveBlock ignores.
        b->Release();
        return E_OUTOFMEMORY;
    }
    b->m_data = b->m_block->data.get();
    // Stores the requested size even when the block is larger, so GetMaxLength reports what the
    // caller asked for.
    b->m_size = size;
    *pp = b;
    return S_OK;
}

// The new writer has no profile and no sinks, so BeginWriting is refused until both are set. The
// caller owns its first reference.
HRESULT CreateWriter(IWMWriter** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = new (std::nothrow) CWriter;
    return *pp ? S_OK : E_OUTOFMEMORY;
}

} // namespace kwwmf
