// The stand-in's profile objects: profile manager (with the codec list), profile and
// stream configuration.
#include "WmfStandIn.h"

#include <amvideo.h>
#include <mmreg.h>
#include <nserror.h>
#include <uuids.h>

#include <cstring>
#include <new>

namespace kwwmf {

// Lets a caller build a set of stream descriptions in memory and read it back through COM
// interfaces. A stream starts in CreateStreamConfig or as a ready-made codec format from the
// manager, is edited through its setters, and is then copied into a profile by AddStream or
// ReconfigStream, so later edits to the caller's object don't reach the profile. Media types
// travel between objects through MediaType, which keeps the format block in its own vector. New
// objects start with one reference, owned by the caller, and a profile guards its names and stream
// list with its own lock.
HRESULT MediaType::Set(const WM_MEDIA_TYPE* src)
{
    if (!src)
        return E_POINTER;
    // A length without a pointer would make the copy below read from null. A pointer with length
    // zero is accepted and gives an empty block.
    if (src->cbFormat && !src->pbFormat)
        return E_INVALIDARG;
    // The limit is 1 MiB: a block of exactly 1,048,576 bytes passes, one byte more is refused
    // before memory is allocated for it.
    if (src->cbFormat > 0x100000)
        return E_INVALIDARG;
    try {
        // The block is copied before mt is touched, so mt changes only once the allocation has
        // succeeded.
        format.assign(src->pbFormat, src->pbFormat + src->cbFormat);
    } catch (...) {
        // A C++ exception must not leave through the COM methods that call this, so it becomes a
        // result code.
        return E_OUTOFMEMORY;
    }
    mt = *src;
    // Both pointers still belong to the caller. The vector holds the block now, and no reference
    // was taken on pUnk, so keeping either could leave it dangling.
    mt.pUnk = nullptr;
    mt.pbFormat = nullptr;
    return S_OK;
}

// Packs the structure and its format block into one caller buffer, block last. With an 88-byte
// VIDEOINFOHEADER the size asked for is sizeof(WM_MEDIA_TYPE) + 88. On success with a buffer,
// *pcbType is left as the caller passed it.
HRESULT MediaType::Get(WM_MEDIA_TYPE* pType, DWORD* pcbType) const
{
    if (!pcbType)
        return E_POINTER;
    const DWORD need = DWORD(sizeof(WM_MEDIA_TYPE) + format.size());
    if (!pType) {
        *pcbType = need;
        return S_OK;
    }
    // Too small a buffer gets the needed size back and is otherwise untouched, so the caller can
    // allocate and call again.
    if (*pcbType < need) {
        *pcbType = need;
        return NS_E_SDK_BUFFERTOOSMALL;
    }
    *pType = mt;
    pType->cbFormat = ULONG(format.size());
    // pbFormat points into the caller's own buffer, just behind the structure. It needs no freeing
    // of its own, but a bytewise copy of the buffer would still point into the old one.
    pType->pbFormat = format.empty() ? nullptr : reinterpret_cast<BYTE*>(pType + 1);
    if (!format.empty())
        memcpy(pType + 1, format.data(), format.size());
    pType->pUnk = nullptr;
    return S_OK;
}

bool IsStandInVideoCodec(const WM_MEDIA_TYPE& mt)
{
    // FourCC subtypes share the last 12 bytes of their GUID with the PCM subtype and differ in
    // Data1. Comparing Data1 with the FourCC and the rest with PCM's tail therefore recognises
    // MJPG without a GUID constant for it.
    return mt.majortype == WMMEDIATYPE_Video && mt.subtype.Data1 == kFccMJPG &&
           memcmp(&mt.subtype.Data2, &WMMEDIASUBTYPE_PCM.Data2, sizeof(GUID) - 4) == 0;
}

bool IsStandInAudioCodec(const WM_MEDIA_TYPE& mt) { return mt.majortype == WMMEDIATYPE_Audio && mt.subtype == WMMEDIASUBTYPE_PCM; }

namespace {

// Two-call string getter with a 16-bit length. Lengths count characters including the terminator,
// so "PCM" needs 4, and an empty string needs 1.
HRESULT CopyName(const std::wstring& s, WCHAR* out, WORD* pcch)
{
    if (!pcch)
        return E_POINTER;
    const size_t need = s.size() + 1;
    // The length has to fit the WORD the caller passes. A larger value would wrap and report a
    // buffer that is too small.
    if (need > 0xFFFF)
        return E_UNEXPECTED;
    if (!out) {
        *pcch = WORD(need);
        return S_OK;
    }
    if (*pcch < need) {
        *pcch = WORD(need);
        return NS_E_SDK_BUFFERTOOSMALL;
    }
    // c_str() is terminated, so copying need characters brings the zero along.
    memcpy(out, s.c_str(), need * sizeof(WCHAR));
    *pcch = WORD(need);
    return S_OK;
}

// The same contract as CopyName for interfaces that pass the length as a DWORD, which is why the
// 16-bit limit check is absent.
HRESULT CopyName32(const std::wstring& s, WCHAR* out, DWORD* pcch)
{
    if (!pcch)
        return E_POINTER;
    const DWORD need = DWORD(s.size() + 1);
    if (!out) {
        *pcch = need;
        return S_OK;
    }
    if (*pcch < need) {
        *pcch = need;
        return NS_E_SDK_BUFFERTOOSMALL;
    }
    memcpy(out, s.c_str(), need * sizeof(WCHAR));
    *pcch = need;
    return S_OK;
}

// Serves audio and video streams alike; the type fixed at construction decides which interfaces
// and media types it accepts. It has no lock of its own. IUnknown is inherited twice, so
// QueryInterface has to pick one base by a static_cast for each id.
class CStreamConfig final : public IWMStreamConfig, public IWMVideoMediaProps {
public:
    explicit CStreamConfig(REFGUID type) : m_type(type) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is answered through the same base each time, because COM compares IUnknown
        // pointers to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IWMStreamConfig)
            *ppv = static_cast<IWMStreamConfig*>(this);
        else if (riid == IID_IWMMediaProps || (riid == IID_IWMVideoMediaProps && m_type == WMMEDIATYPE_Video))
            *ppv = static_cast<IWMVideoMediaProps*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    KWWMF_REFCOUNT;

    // IWMStreamConfig
    STDMETHODIMP GetStreamType(GUID* p) override { return p ? (*p = m_type, S_OK) : E_POINTER; }
    STDMETHODIMP GetStreamNumber(WORD* p) override { return p ? (*p = m_number, S_OK) : E_POINTER; }
    STDMETHODIMP SetStreamNumber(WORD n) override
    {
        // Valid numbers run from 1 to 63. The initial 0 means "not numbered yet" and can't be set
        // again from outside; AddStream replaces it with a free number.
        if (n < 1 || n > 63)
            return NS_E_INVALID_STREAM;
        m_number = n;
        return S_OK;
    }
    STDMETHODIMP GetStreamName(WCHAR* p, WORD* pcch) override { return CopyName(m_name, p, pcch); }
    STDMETHODIMP SetStreamName(LPCWSTR_WMSDK_TYPE_SAFE p) override { return SetString(m_name, p); }
    STDMETHODIMP GetConnectionName(WCHAR* p, WORD* pcch) override { return CopyName(m_connection, p, pcch); }
    STDMETHODIMP SetConnectionName(LPCWSTR_WMSDK_TYPE_SAFE p) override { return SetString(m_connection, p); }
    STDMETHODIMP GetBitrate(DWORD* p) override { return p ? (*p = m_bitrate, S_OK) : E_POINTER; }
    STDMETHODIMP SetBitrate(DWORD v) override { m_bitrate = v; return S_OK; }
    STDMETHODIMP GetBufferWindow(DWORD* p) override { return p ? (*p = m_window, S_OK) : E_POINTER; }
    STDMETHODIMP SetBufferWindow(DWORD v) override { m_window = v; return S_OK; }

    // IWMMediaProps
    STDMETHODIMP GetType(GUID* p) override { return p ? (*p = m_type, S_OK) : E_POINTER; }
    STDMETHODIMP GetMediaType(WM_MEDIA_TYPE* p, DWORD* pcb) override { return m_mt.Get(p, pcb); }
    STDMETHODIMP SetMediaType(WM_MEDIA_TYPE* p) override
    {
        if (!p)
            return E_POINTER;
        // Keeps the media type in step with m_type, so a video stream can't be given an audio
        // format.
        if (p->majortype != m_type)
            return NS_E_INVALID_INPUT_FORMAT;
        return m_mt.Set(p);
    }
    // IWMVideoMediaProps
    STDMETHODIMP GetMaxKeyFrameSpacing(LONGLONG* p) override { return p ? (*p = m_keySpacing, S_OK) : E_POINTER; }
    STDMETHODIMP SetMaxKeyFrameSpacing(LONGLONG v) override { m_keySpacing = v; return S_OK; }
    STDMETHODIMP GetQuality(DWORD* p) override { return p ? (*p = m_quality, S_OK) : E_POINTER; }
    STDMETHODIMP SetQuality(DWORD v) override
    {
        // The range 0 to 100 matters to the writer, which scales this value into a JPEG quality.
        if (v > 100)
            return E_INVALIDARG;
        m_quality = v;
        return S_OK;
    }

    // A copy through the public interfaces of any stream configuration.
    static HRESULT CopyFrom(IWMStreamConfig* src, CStreamConfig** pp);

private:
    ~CStreamConfig() = default;
    static HRESULT SetString(std::wstring& s, LPCWSTR p)
    {
        if (!p)
            return E_POINTER;
        // Reads at most 0x8000 characters, so an unterminated string isn't followed further. The
        // longest accepted string has 32767 characters and needs 32768 with its terminator, which
        // still fits CopyName's WORD.
        size_t n = wcsnlen(p, 0x8000);
        if (n >= 0x8000)
            return E_INVALIDARG;
        s.assign(p, n);
        return S_OK;
    }

    GUID m_type;
    WORD m_number = 0;
    std::wstring m_name, m_connection;
    DWORD m_bitrate = 0;
    // In milliseconds; the writer derives the file's preroll from it.
    DWORD m_window = 3000;
    MediaType m_mt;
    LONGLONG m_keySpacing = 0;
    DWORD m_quality = 0;
};

// Works on an object through its public interface, so it doesn't depend on which class implements
// the stream. Asks for the size, fetches into a buffer of that size, then lets Set take a copy.
HRESULT GetMediaTypeOf(IUnknown* obj, MediaType* out)
{
    IWMMediaProps* props = nullptr;
    HRESULT hr = obj->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props));
    if (FAILED(hr))
        return hr;
    DWORD cb = 0;
    hr = props->GetMediaType(nullptr, &cb);
    std::vector<BYTE> buf;
    // A size below the bare structure would make the reads through the cast pointer run past the
    // buffer.
    if (SUCCEEDED(hr) && cb < sizeof(WM_MEDIA_TYPE))
        hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        buf.resize(cb);
        hr = props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buf.data()), &cb);
    }
    props->Release();
    // The type's pbFormat may point into buf, so Set has to copy the block before buf goes out of
    // scope.
    if (SUCCEEDED(hr))
        hr = out->Set(reinterpret_cast<WM_MEDIA_TYPE*>(buf.data()));
    return hr;
}

// Reads the source through its interfaces into a new object, so a profile can take in foreign
// implementations too. On success the caller owns the one reference in *pp; on failure *pp is not
// written. The connection name is not carried over.
HRESULT CStreamConfig::CopyFrom(IWMStreamConfig* src, CStreamConfig** pp)
{
    GUID type;
    HRESULT hr = src->GetStreamType(&type);
    if (FAILED(hr))
        return hr;
    CStreamConfig* c = new (std::nothrow) CStreamConfig(type);
    if (!c)
        return E_OUTOFMEMORY;
    WORD cch = 0;
    // The chain stops at the first failure with hr holding that error. The last call only asks for
    // the length of the name.
    if (SUCCEEDED(hr = src->GetStreamNumber(&c->m_number)) && SUCCEEDED(hr = src->GetBitrate(&c->m_bitrate)) &&
        SUCCEEDED(hr = src->GetBufferWindow(&c->m_window)) && SUCCEEDED(hr = src->GetStreamName(nullptr, &cch))) {
        // Keeps the vector non-empty even if the source reports length 0, so name.data() can be
        // read below.
        std::vector<WCHAR> name(cch ? cch : 1);
        hr = cch ? src->GetStreamName(name.data(), &cch) : S_OK;
        // wcsnlen bounds the search by the buffer, so a source that leaves out the terminator
        // can't cause a read past the end.
        if (SUCCEEDED(hr))
            c->m_name.assign(name.data(), wcsnlen(name.data(), name.size()));
    }
    if (SUCCEEDED(hr))
        hr = GetMediaTypeOf(src, &c->m_mt);
    IWMVideoMediaProps* vp = nullptr;
    // The video properties are optional. A source without this interface, such as an audio stream,
    // still copies successfully and keeps the zero defaults.
    if (SUCCEEDED(hr) && SUCCEEDED(src->QueryInterface(IID_IWMVideoMediaProps, reinterpret_cast<void**>(&vp)))) {
        vp->GetQuality(&c->m_quality);
        vp->GetMaxKeyFrameSpacing(&c->m_keySpacing);
        vp->Release();
    }
    if (FAILED(hr)) {
        // The destructor is private, so the half-filled copy is disposed of by dropping its only
        // reference.
        c->Release();
        return hr;
    }
    *pp = c;
    return S_OK;
}

// ---- profile --------------------------------------------------------------------------------

class CProfile final : public IWMProfile {
public:
    explicit CProfile(WMT_VERSION v) : m_version(v) { InitializeCriticalSection(&m_lock); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IWMProfile) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IWMProfile*>(this);
        AddRef();
        return S_OK;
    }
    KWWMF_REFCOUNT;

    STDMETHODIMP GetVersion(WMT_VERSION* p) override { return p ? (*p = m_version, S_OK) : E_POINTER; }
    STDMETHODIMP GetName(WCHAR* p, DWORD* pcch) override { Guard g(this); return CopyName32(m_name, p, pcch); }
    STDMETHODIMP SetName(const WCHAR* p) override { Guard g(this); return Assign(m_name, p); }
    STDMETHODIMP GetDescription(WCHAR* p, DWORD* pcch) override { Guard g(this); return CopyName32(m_desc, p, pcch); }
    STDMETHODIMP SetDescription(const WCHAR* p) override { Guard g(this); return Assign(m_desc, p); }
    STDMETHODIMP GetStreamCount(DWORD* p) override
    {
        Guard g(this);
        return p ? (*p = DWORD(m_streams.size()), S_OK) : E_POINTER;
    }
    // Hands out the profile's own object with an added reference, not a copy. Changes made through
    // it alter the profile at once, without ReconfigStream.
    STDMETHODIMP GetStream(DWORD i, IWMStreamConfig** pp) override
    {
        Guard g(this);
        if (!pp)
            return E_POINTER;
        if (i >= m_streams.size())
            return E_INVALIDARG;
        *pp = m_streams[i];
        (*pp)->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetStreamByNumber(WORD n, IWMStreamConfig** pp) override
    {
        Guard g(this);
        if (!pp)
            return E_POINTER;
        for (CStreamConfig* s : m_streams) {
            WORD k = 0;
            s->GetStreamNumber(&k);
            if (k == n) {
                *pp = s;
                s->AddRef();
                return S_OK;
            }
        }
        return NS_E_INVALID_STREAM;
    }
    // Matches by number, not by object: a different configuration with the same number removes the
    // stream as well. The lock is left to RemoveStreamByNumber.
    STDMETHODIMP RemoveStream(IWMStreamConfig* p) override
    {
        WORD n = 0;
        if (!p)
            return E_POINTER;
        p->GetStreamNumber(&n);
        return RemoveStreamByNumber(n);
    }
    STDMETHODIMP RemoveStreamByNumber(WORD n) override
    {
        Guard g(this);
        for (size_t i = 0; i < m_streams.size(); ++i) {
            WORD k = 0;
            m_streams[i]->GetStreamNumber(&k);
            if (k == n) {
                // Drops the list's reference only. A caller that got this stream from GetStream
                // can go on using it after the removal.
                m_streams[i]->Release();
                m_streams.erase(m_streams.begin() + long(i));
                return S_OK;
            }
        }
        return NS_E_INVALID_STREAM;
    }
    // Stores a private copy, numbered if the source had no number. The assigned number goes to the
    // copy alone; the caller's object keeps 0.
    STDMETHODIMP AddStream(IWMStreamConfig* p) override
    {
        if (!p)
            return E_POINTER;
        Guard g(this);
        // At most 63 streams, one for each number from 1 to 63. This also guarantees that the
        // search for a free number below ends within that range.
        if (m_streams.size() >= 63)
            return NS_E_INVALID_STREAM;
        CStreamConfig* c = nullptr;
        HRESULT hr = CStreamConfig::CopyFrom(p, &c);
        if (FAILED(hr))
            return hr;
        WORD n = 0;
        c->GetStreamNumber(&n);
        if (n == 0) {   // the next free number
            // Takes the lowest unused number: with 1, 2 and 4 taken, the new stream gets 3. The
            // copy isn't in the list yet, so it can't collide with itself.
            for (n = 1; Taken(n); ++n) {
            }
            c->SetStreamNumber(n);
        } else if (Taken(n)) {
            c->Release();
            return NS_E_INVALID_STREAM;
        }
        try {
            // On success the list takes over the reference made by CopyFrom, so there is no AddRef
            // here.
            m_streams.push_back(c);
        } catch (...) {
            c->Release();
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    // Replaces the stream that has the same number, at the same index.
    STDMETHODIMP ReconfigStream(IWMStreamConfig* p) override
    {
        if (!p)
            return E_POINTER;
        WORD n = 0;
        p->GetStreamNumber(&n);
        Guard g(this);
        for (CStreamConfig*& s : m_streams) {
            WORD k = 0;
            s->GetStreamNumber(&k);
            if (k == n) {
                CStreamConfig* c = nullptr;
                HRESULT hr = CStreamConfig::CopyFrom(p, &c);
                if (FAILED(hr))
                    return hr;
                // The old stream is released only after its replacement exists, so a failed copy
                // leaves the profile as it was.
                s->Release();
                s = c;
                return S_OK;
            }
        }
        return NS_E_INVALID_STREAM;
    }
    STDMETHODIMP CreateNewStream(REFGUID type, IWMStreamConfig** pp) override { return CreateStreamConfig(type, pp); }
    // The count is 0, which is why looking up or removing an exclusion by index or object reports
    // a bad argument.
    STDMETHODIMP GetMutualExclusionCount(DWORD* p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    STDMETHODIMP GetMutualExclusion(DWORD, IWMMutualExclusion**) override { return E_INVALIDARG; }
    STDMETHODIMP RemoveMutualExclusion(IWMMutualExclusion*) override { return E_INVALIDARG; }
    STDMETHODIMP AddMutualExclusion(IWMMutualExclusion*) override { return E_NOTIMPL; }
    STDMETHODIMP CreateNewMutualExclusion(IWMMutualExclusion**) override { return E_NOTIMPL; }

private:
    // Holds the profile's lock for the scope, so the early returns in the methods release it too.
    struct Guard {
        explicit Guard(CProfile* p) : m(p) { EnterCriticalSection(&m->m_lock); }
        ~Guard() { LeaveCriticalSection(&m->m_lock); }
        CProfile* m;
    };
    // Runs when the last reference goes. Streams still held by callers outlive the profile, since
    // only the list's references are dropped.
    ~CProfile()
    {
        for (CStreamConfig* s : m_streams)
            s->Release();
        DeleteCriticalSection(&m_lock);
    }
    // Expects the caller to hold the lock, as AddStream does, because it walks the stream list.
    bool Taken(WORD n)
    {
        for (CStreamConfig* s : m_streams) {
            WORD k = 0;
            s->GetStreamNumber(&k);
            if (k == n)
                return true;
        }
        return false;
    }
    // A string of 0x8000 characters or more is refused rather than cut, and the old text stays.
    static HRESULT Assign(std::wstring& s, const WCHAR* p)
    {
        if (!p)
            return E_POINTER;
        size_t n = wcsnlen(p, 0x8000);
        if (n >= 0x8000)
            return E_INVALIDARG;
        s.assign(p, n);
        return S_OK;
    }

    CRITICAL_SECTION m_lock;
    WMT_VERSION m_version;
    std::wstring m_name, m_desc;
    std::vector<CStreamConfig*> m_streams;
};

// ---- codec list and profile manager ---------------------------------------------------------

const DWORD kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
// Seven rates, each in mono and stereo, give 14 formats, with indexes 0 to 13.
constexpr DWORD kAudioFormats = DWORD(sizeof kRates / sizeof kRates[0]) * 2;

// Builds a fully set stream configuration for one codec format. For audio the index packs two
// choices: index / 2 picks the rate, index % 2 the channel count. The caller checks the range
// first; video ignores the index.
HRESULT MakeCodecFormat(bool video, DWORD index, IWMStreamConfig** pp)
{
    IWMStreamConfig* c = nullptr;
    HRESULT hr = CreateStreamConfig(video ? WMMEDIATYPE_Video : WMMEDIATYPE_Audio, &c);
    if (FAILED(hr))
        return hr;
    WM_MEDIA_TYPE mt{};
    if (video) {
        VIDEOINFOHEADER vih{};
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 320;
        vih.bmiHeader.biHeight = 240;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = kFccMJPG;
        vih.bmiHeader.biSizeImage = 320 * 240 * 3;
        // In units of 100 ns: 400,000 is 40 ms, or 25 frames per second, matching the 25 in the
        // bit rate below.
        vih.AvgTimePerFrame = 400000;
        // A quarter of the raw RGB24 rate: 230,400 bytes times 25 is 5,760,000 bytes per second, a
        // quarter is 1,440,000, and times 8 gives 11,520,000 bits per second.
        vih.dwBitRate = 320 * 240 * 3 * 25 / 4 * 8;
        mt.majortype = WMMEDIATYPE_Video;
        mt.subtype = WMMEDIASUBTYPE_PCM;
        // PCM's GUID supplies the shared tail and the FourCC replaces its first field, the form
        // IsStandInVideoCodec looks for.
        mt.subtype.Data1 = kFccMJPG;
        mt.bTemporalCompression = FALSE;
        mt.formattype = FORMAT_VideoInfo;
        mt.cbFormat = sizeof vih;
        // Points at a local structure, which is enough because SetMediaType copies the block
        // before this scope ends.
        mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
        hr = c->SetBitrate(vih.dwBitRate);
        IWMMediaProps* props = nullptr;
        if (SUCCEEDED(hr) && SUCCEEDED(hr = c->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)))) {
            hr = props->SetMediaType(&mt);
            props->Release();
        }
    } else {
        WAVEFORMATEX wf{};
        wf.wFormatTag = WAVE_FORMAT_PCM;
        // Index 11, for example, gives 11 % 2 + 1 = 2 channels and kRates[5] = 44100 Hz. The block
        // is then 4 bytes, the rate 176,400 bytes per second and the bit rate 1,411,200.
        wf.nChannels = WORD(index % 2 + 1);
        wf.nSamplesPerSec = kRates[index / 2];
        wf.wBitsPerSample = 16;
        wf.nBlockAlign = WORD(wf.nChannels * 2);
        wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
        mt.majortype = WMMEDIATYPE_Audio;
        mt.subtype = WMMEDIASUBTYPE_PCM;
        mt.bFixedSizeSamples = TRUE;
        mt.lSampleSize = wf.nBlockAlign;
        mt.formattype = FORMAT_WaveFormatEx;
        mt.cbFormat = sizeof wf;
        mt.pbFormat = reinterpret_cast<BYTE*>(&wf);
        hr = c->SetBitrate(wf.nAvgBytesPerSec * 8);
        IWMMediaProps* props = nullptr;
        if (SUCCEEDED(hr) && SUCCEEDED(hr = c->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)))) {
            hr = props->SetMediaType(&mt);
            props->Release();
        }
    }
    if (FAILED(hr)) {
        c->Release();
        return hr;
    }
    *pp = c;
    return S_OK;
}

// Offers profile creation and the codec list on one object. The codec methods share
// GetCodecFormatCount as their check of type and codec index, so a new codec kind has to be added
// there first.
class CProfileManager final : public IWMProfileManager, public IWMCodecInfo3 {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWMProfileManager)
            *ppv = static_cast<IWMProfileManager*>(this);
        else if (riid == IID_IWMCodecInfo || riid == IID_IWMCodecInfo2 || riid == IID_IWMCodecInfo3)
            *ppv = static_cast<IWMCodecInfo3*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    KWWMF_REFCOUNT;

    STDMETHODIMP CreateEmptyProfile(WMT_VERSION v, IWMProfile** pp) override
    {
        if (!pp)
            return E_POINTER;
        *pp = new (std::nothrow) CProfile(v);
        return *pp ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP LoadProfileByID(REFGUID, IWMProfile**) override { return E_NOTIMPL; }
    STDMETHODIMP LoadProfileByData(const WCHAR*, IWMProfile**) override { return E_NOTIMPL; }
    STDMETHODIMP SaveProfile(IWMProfile*, WCHAR*, DWORD*) override { return E_NOTIMPL; }
    // No system profiles exist here, hence the count of 0 and the bad-argument result for loading
    // one by index.
    STDMETHODIMP GetSystemProfileCount(DWORD* p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    STDMETHODIMP LoadSystemProfile(DWORD, IWMProfile**) override { return E_INVALIDARG; }

    // One codec per kind: "PCM" for audio, "Motion JPEG" for video.
    STDMETHODIMP GetCodecInfoCount(REFGUID guid, DWORD* count) override
    {
        if (!count)
            return E_POINTER;
        *count = guid == WMMEDIATYPE_Audio || guid == WMMEDIATYPE_Video ? 1 : 0;
        return S_OK;
    }
    STDMETHODIMP GetCodecFormatCount(REFGUID guid, DWORD codec, DWORD* count) override
    {
        if (!count)
            return E_POINTER;
        // Codec indexes start at 0 and there is one codec per kind, so another index is out of
        // range. An unknown type is an error here, while GetCodecInfoCount reports it as a count
        // of 0.
        if (codec != 0 || (guid != WMMEDIATYPE_Audio && guid != WMMEDIATYPE_Video))
            return E_INVALIDARG;
        *count = guid == WMMEDIATYPE_Audio ? kAudioFormats : 1;
        return S_OK;
    }
    STDMETHODIMP GetCodecFormat(REFGUID guid, DWORD codec, DWORD format, IWMStreamConfig** pp) override
    {
        if (!pp)
            return E_POINTER;
        DWORD n = 0;
        HRESULT hr = GetCodecFormatCount(guid, codec, &n);
        if (FAILED(hr))
            return hr;
        // Valid formats are 0 to n - 1: 0 to 13 for audio and just 0 for video. MakeCodecFormat
        // relies on this when it indexes the rate table.
        if (format >= n)
            return E_INVALIDARG;
        return MakeCodecFormat(guid == WMMEDIATYPE_Video, format, pp);
    }
    STDMETHODIMP GetCodecName(REFGUID guid, DWORD codec, WCHAR* name, DWORD* size) override
    {
        DWORD n = 0;
        HRESULT hr = GetCodecFormatCount(guid, codec, &n);
        // The size is counted in characters with the terminator: 4 for "PCM" and 12 for "Motion
        // JPEG".
        return FAILED(hr) ? hr : CopyName32(guid == WMMEDIATYPE_Video ? L"Motion JPEG" : L"PCM", name, size);
    }
    STDMETHODIMP GetCodecFormatDesc(REFGUID guid, DWORD codec, DWORD format, IWMStreamConfig** pp, WCHAR* desc,
                                    DWORD* size) override
    {
        HRESULT hr = pp ? GetCodecFormat(guid, codec, format, pp) : S_OK;
        if (FAILED(hr))
            return hr;
        wchar_t text[64];
        if (guid == WMMEDIATYPE_Video)
            wcscpy(text, L"Motion JPEG");
        else
            swprintf(text, 64, L"%lu Hz, %s, 16 bit", kRates[format / 2], format % 2 ? L"Stereo" : L"Mono");
        // Audio format 3 reads "11025 Hz, Stereo, 16 bit", from rate index 1 and odd for stereo. A
        // null size means the caller doesn't want the text.
        return size ? CopyName32(text, desc, size) : S_OK;
    }
    STDMETHODIMP GetCodecFormatProp(REFGUID, DWORD, DWORD, const WCHAR*, WMT_ATTR_DATATYPE*, BYTE*, DWORD*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetCodecProp(REFGUID, DWORD, const WCHAR*, WMT_ATTR_DATATYPE*, BYTE*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetCodecEnumerationSetting(REFGUID, DWORD, const WCHAR*, WMT_ATTR_DATATYPE, const BYTE*, DWORD) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetCodecEnumerationSetting(REFGUID, DWORD, const WCHAR*, WMT_ATTR_DATATYPE*, BYTE*, DWORD*) override
    {
        return E_NOTIMPL;
    }

private:
    ~CProfileManager() = default;
};

} // namespace

HRESULT CreateStreamConfig(REFGUID streamType, IWMStreamConfig** pp)
{
    if (!pp)
        return E_POINTER;
    // Restricts streams to the two kinds the rest of the code can describe. *pp is left alone on
    // this path.
    if (streamType != WMMEDIATYPE_Audio && streamType != WMMEDIATYPE_Video)
        return E_INVALIDARG;
    *pp = new (std::nothrow) CStreamConfig(streamType);
    return *pp ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateProfileManager(IWMProfileManager** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = new (std::nothrow) CProfileManager;
    return *pp ? S_OK : E_OUTOFMEMORY;
}

} // namespace kwwmf
