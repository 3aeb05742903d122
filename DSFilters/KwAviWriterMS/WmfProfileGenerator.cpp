/*
 * Builds a Windows Media profile stream by stream and remembers each accepted record, so that the
 * same streams can be replayed into an empty profile. ResetProfile must succeed first, as adding a
 * stream needs a profile. Each Add method copies the record, has Build turn it into a stream
 * through AddNewStream, and only then stores it. GetProfile hands out the result, and when it is
 * given codec data it first rebuilds everything so that pass-through MPEG-4 video can carry that
 * data. The public methods take the lock; the private helpers rely on the caller holding it.
 */
#include "WmfProfileGenerator.h"
#include "Avi2Helpers.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstring>
#include <cwchar>
#include <new>

using avi2::AutoLock;
using avi2::SafeRelease;
#define TRACED(hr) avi2::Traced((hr), "WmfProfileGenerator.cpp", __LINE__)

namespace {

// The media type of a codec format or stream configuration, in one block.
HRESULT GetMediaTypeOf(IUnknown* obj, std::vector<BYTE>& buf)
{
    IWMMediaProps* props = nullptr;
    HRESULT hr = obj->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props));
    if (FAILED(hr))
        return hr;
    DWORD cb = 0;
    // The first call, without a buffer, only asks for the size; the second one fills the buffer.
    hr = props->GetMediaType(nullptr, &cb);
    // A size below the structure could not be read as a media type, and one above 1 MiB is refused
    // before memory is allocated for it.
    if (SUCCEEDED(hr) && (cb < sizeof(WM_MEDIA_TYPE) || cb > 0x100000))
        hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        buf.assign(cb, 0);
        hr = props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buf.data()), &cb);
    }
    props->Release();
    if (SUCCEEDED(hr)) {
        const WM_MEDIA_TYPE* mt = reinterpret_cast<const WM_MEDIA_TYPE*>(buf.data());
        // The format block must lie inside buf, behind the structure, because buf is all that
        // outlives props. Callers can then read cbFormat bytes at pbFormat without further bounds
        // checks.
        if (mt->cbFormat && (!mt->pbFormat || mt->pbFormat < buf.data() + sizeof(WM_MEDIA_TYPE) ||
                             mt->pbFormat + mt->cbFormat > buf.data() + buf.size()))
            hr = E_UNEXPECTED;
    }
    return hr;
}

// Walks the codecs' formats of one media type until `accept` takes one; its media type ends in
// `chosen`. accept(configuration, media type) answers S_OK to take the format, S_FALSE to go on,
// a failure to stop. Failures come back traced; no format taken: VFW_E_NO_ACCEPTABLE_TYPES.
template <class Accept>
HRESULT ChooseCodecFormat(IWMProfileManager* manager, REFGUID type, std::vector<BYTE>& chosen, Accept accept)
{
    IWMCodecInfo3* info = nullptr;
    HRESULT hr = manager->QueryInterface(IID_IWMCodecInfo3, reinterpret_cast<void**>(&info));
    if (FAILED(hr))
        return TRACED(hr);
    DWORD codecs = 0;
    hr = info->GetCodecInfoCount(type, &codecs);
    for (DWORD c = 0; SUCCEEDED(hr) && chosen.empty() && c < codecs; ++c) {
        DWORD formats = 0;
        if (FAILED(hr = info->GetCodecFormatCount(type, c, &formats)))
            break;
        for (DWORD f = 0; f < formats && chosen.empty(); ++f) {
            IWMStreamConfig* cfg = nullptr;
            // This break leaves only the inner loop; the failed hr then stops the outer one.
            if (FAILED(hr = info->GetCodecFormat(type, c, f, &cfg)))
                break;
            std::vector<BYTE> buf;
            hr = GetMediaTypeOf(cfg, buf);
            if (SUCCEEDED(hr))
                hr = accept(cfg, *reinterpret_cast<const WM_MEDIA_TYPE*>(buf.data()));
            cfg->Release();
            if (FAILED(hr))
                break;
            // A swap hands over the same heap block, so pbFormat, which points into it, stays
            // valid. Copying the vector would leave that pointer aimed at the old block.
            if (hr == S_OK)
                chosen.swap(buf);
        }
    }
    info->Release();
    if (FAILED(hr))
        return TRACED(hr);
    // hr may be S_FALSE here from the last rejected format, so an empty chosen is what tells that
    // nothing matched.
    if (chosen.empty())
        return TRACED(VFW_E_NO_ACCEPTABLE_TYPES);
    return S_OK;
}

// The picture part of a video stream's format, as both kinds of video stream fill it.
void FillVideoInfo(VIDEOINFOHEADER* vih, const WmfVideoStreamConfig& r)
{
    // Video subtype GUIDs made from a FOURCC carry it in Data1, which is also what biCompression
    // expects.
    const DWORD fourcc = r.subtype.Data1;
    SetRectEmpty(&vih->rcSource);
    SetRect(&vih->rcTarget, 0, 0, LONG(r.width), LONG(r.height));
    vih->dwBitRate = r.bitrate;
    // Frame duration in 100 ns units, truncated: 25 fps gives 400000 and 29.97 fps gives 333667. A
    // rate of 0.1 or less, zero included, falls back to 400000, which also avoids a division by
    // zero.
    vih->AvgTimePerFrame = r.frameRate > 0.1 ? LONGLONG(10000000.0 / r.frameRate) : 400000;
    // biSize is not set here: BuildPassVideo sets it itself, and BuildWmVideo keeps the one from
    // the codec's format.
    vih->bmiHeader.biWidth = LONG(r.width);
    vih->bmiHeader.biHeight = LONG(r.height);
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biCompression = fourcc;
    // The size of an uncompressed 24-bit picture: 640 x 480 gives 921600 bytes.
    vih->bmiHeader.biSizeImage = r.width * r.height * 3;
}

} // namespace

CWmfProfileGenerator::CWmfProfileGenerator() { InitializeCriticalSection(&m_lock); }

CWmfProfileGenerator::~CWmfProfileGenerator()
{
    SafeRelease(m_profile);
    SafeRelease(m_manager);
    DeleteCriticalSection(&m_lock);
}

HRESULT CWmfProfileGenerator::ResetProfile(WMT_VERSION version)
{
    AutoLock l(m_lock);
    // The old profile and records go before anything can fail. After a failure m_profile is null,
    // and the Add methods answer VFW_E_WRONG_STATE until a reset succeeds.
    SafeRelease(m_profile);
    SafeRelease(m_manager);
    m_streams.clear();
    const WmfFunctions* f = nullptr;
    HRESULT hr = WmfGetFunctions(&f);
    if (FAILED(hr))
        return TRACED(hr);
    if (FAILED(hr = f->CreateProfileManager(&m_manager)))
        return TRACED(hr);
    if (FAILED(hr = m_manager->CreateEmptyProfile(version, &m_profile))) {
        m_profile = nullptr;
        return TRACED(hr);
    }
    // Kept for Rebuild, which has to create its empty profile with the same version.
    m_version = version;
    return S_OK;
}

HRESULT CWmfProfileGenerator::Store(std::unique_ptr<Stored> s)
{
    // push_back can throw while the vector grows; callers expect an HRESULT, so the exception ends
    // here.
    try {
        m_streams.push_back(std::move(s));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CWmfProfileGenerator::AddAudioStream(const WmfAudioStreamConfig* record)
{
    if (!record)
        return E_POINTER;
    AutoLock l(m_lock);
    if (!m_profile)
        return VFW_E_WRONG_STATE;
    std::unique_ptr<Stored> s(new (std::nothrow) Stored);
    if (!s)
        return E_OUTOFMEMORY;
    s->config.audio = *record;
    // Set here whatever the caller filled in, because Build takes a nonzero audio size as the sign
    // of an audio record.
    s->config.audio.size = sizeof(WmfAudioStreamConfig);
    if (record->format) {
        // Passed-through streams read 18 + cbSize bytes of the format: a shorter one is refused.
        const DWORD n = record->formatSize;
        // The first test also protects the last one: cbSize is read only when at least the 18
        // bytes of WAVEFORMATEX are there. With cbSize 12 the format needs 30 bytes or more.
        if (n < sizeof(WAVEFORMATEX) || n > kMaxFormatSize || n < sizeof(WAVEFORMATEX) + record->format->cbSize)
            return TRACED(E_INVALIDARG);
        const BYTE* p = reinterpret_cast<const BYTE*>(record->format);
        s->format.assign(p, p + n);
        // The stored record points at its own copy, so the caller may free its format after the
        // call. Stored objects stay put on the heap, so the pointer survives growth of m_streams
        // and lasts until the record is destroyed, for example by ResetProfile.
        s->config.audio.format = reinterpret_cast<WAVEFORMATEX*>(s->format.data());
    } else {
        // Both audio builders refuse a null format with E_POINTER, so such a record is never
        // stored.
        s->config.audio.format = nullptr;
        s->config.audio.formatSize = 0;
    }
    // Building comes before storing, so a record that the run time refuses is not replayed by
    // Rebuild.
    HRESULT hr = Build(*s);
    if (FAILED(hr))
        return hr;
    return Store(std::move(s));
}

HRESULT CWmfProfileGenerator::AddVideoStream(const WmfVideoStreamConfig* record)
{
    if (!record)
        return E_POINTER;
    AutoLock l(m_lock);
    if (!m_profile)
        return VFW_E_WRONG_STATE;
    std::unique_ptr<Stored> s(new (std::nothrow) Stored);
    if (!s)
        return E_OUTOFMEMORY;
    s->config.video = *record;
    s->config.video.size = sizeof(WmfVideoStreamConfig);
    HRESULT hr = Build(*s);
    if (FAILED(hr))
        return hr;
    return Store(std::move(s));
}

int CWmfProfileGenerator::GetStreamCount()
{
    AutoLock l(m_lock);
    return int(m_streams.size());
}

bool CWmfProfileGenerator::GetStreamConfig(int i, WmfStreamConfig* out)
{
    AutoLock l(m_lock);
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    if (!out || i < 0 || size_t(i) >= m_streams.size())
        return false;
    *out = m_streams[size_t(i)]->config;
    return true;
}

HRESULT CWmfProfileGenerator::GetProfile(IWMProfile** ppProfile, CDSFSimpleBuffer* codecData)
{
    AutoLock l(m_lock);
    if (!ppProfile || !m_profile)
        return E_POINTER;
    *ppProfile = nullptr;
    // Null or empty codec data leaves the current profile and any data from an earlier call as
    // they are.
    if (codecData && codecData->GetData() && codecData->GetUsedSize()) {
        const UINT32 n = codecData->GetUsedSize();
        HRESULT hr = m_codecData.Allocate(n);
        if (FAILED(hr))
            return TRACED(hr);
        memcpy(m_codecData.GetData(), codecData->GetData(), n);
        // The data must be in place before Rebuild, since BuildPassVideo reads m_codecData while
        // the streams are made again.
        m_codecData.SetUsedSize(n);
        if (FAILED(hr = Rebuild()))
            return TRACED(hr);
    }
    *ppProfile = m_profile;
    m_profile->AddRef();
    return S_OK;
}

HRESULT CWmfProfileGenerator::Rebuild()
{
    std::vector<std::unique_ptr<Stored>> old;
    // Store appends to m_streams, so the records are moved out first; looping over the vector
    // while it grows would invalidate the iterators.
    old.swap(m_streams);
    IWMProfile* fresh = nullptr;
    HRESULT hr = m_manager ? m_manager->CreateEmptyProfile(m_version, &fresh) : E_POINTER;
    if (FAILED(hr))
        return hr;
    // A caller who got the former profile keeps it alive through its own reference, but sees none
    // of the rebuilt streams.
    SafeRelease(m_profile);
    m_profile = fresh;
    // Replayed in the order of adding, so the streams keep their order in the new profile.
    for (std::unique_ptr<Stored>& s : old) {
        if (FAILED(hr = Build(*s)))
            return hr;
        if (FAILED(hr = Store(std::move(s))))
            return hr;
    }
    return S_OK;
}

HRESULT CWmfProfileGenerator::Build(const Stored& s)
{
    if (s.config.audio.size) {
        const WmfAudioStreamConfig& a = s.config.audio;
        // A nonzero kind looks for a codec format of the run time; zero describes the stream as
        // already encoded.
        return a.kind ? BuildWmAudio(a) : BuildPassAudio(a);
    }
    const WmfVideoStreamConfig& v = s.config.video;
    return v.kind ? BuildWmVideo(v) : BuildPassVideo(v);
}

HRESULT CWmfProfileGenerator::AddNewStream(REFGUID type, const WM_MEDIA_TYPE& mt, DWORD bitrate,
                                           const WCHAR* profileName, const WCHAR* profileDescription, bool video,
                                           LONGLONG keySpacing)
{
    IWMStreamConfig* config = nullptr;
    IWMMediaProps* props = nullptr;
    HRESULT hr = m_profile->CreateNewStream(type, &config);
    if (FAILED(hr))
        return TRACED(hr);
    // SetMediaType takes a non-const pointer, hence the copy. It is shallow: pbFormat still points
    // at the caller's block, which must live until this method returns.
    WM_MEDIA_TYPE copy = mt;
    if (SUCCEEDED(hr = config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props)))) {
        hr = props->SetMediaType(&copy);
        props->Release();
    }
    if (SUCCEEDED(hr))
        hr = config->SetBufferWindow(kBufferWindowMs);
    if (SUCCEEDED(hr))
        hr = config->SetBitrate(bitrate);
    if (SUCCEEDED(hr) && video) {
        IWMVideoMediaProps* vp = nullptr;
        if (SUCCEEDED(hr = config->QueryInterface(IID_IWMVideoMediaProps, reinterpret_cast<void**>(&vp)))) {
            hr = vp->SetQuality(100);
            if (SUCCEEDED(hr))
                hr = vp->SetMaxKeyFrameSpacing(keySpacing);
            vp->Release();
        }
    }
    // The name and description belong to the profile, not to the stream, so those of the last
    // stream added remain.
    if (SUCCEEDED(hr))
        hr = m_profile->SetName(profileName);
    if (SUCCEEDED(hr))
        hr = m_profile->SetDescription(profileDescription);
    // Done last, once the configuration is complete, so a stream that failed an earlier step does
    // not enter the profile.
    if (SUCCEEDED(hr))
        hr = m_profile->AddStream(config);
    config->Release();
    return TRACED(hr);
}

HRESULT CWmfProfileGenerator::BuildWmAudio(const WmfAudioStreamConfig& r)
{
    if (!r.format)
        return TRACED(E_POINTER);
    const WAVEFORMATEX& want = *r.format;
    // Bytes per second to bits per second: 16000 becomes 128000.
    const DWORD target = want.nAvgBytesPerSec * 8;
    std::vector<BYTE> chosen;
    HRESULT hr = ChooseCodecFormat(m_manager, WMMEDIATYPE_Audio, chosen,
                                   [&](IWMStreamConfig* cfg, const WM_MEDIA_TYPE& mt) -> HRESULT {
        DWORD rate = 0;
        const HRESULT got = cfg->GetBitrate(&rate);
        if (FAILED(got))
            return got;
        // 16 bytes reach just to the end of wBitsPerSample, the last field compared; cbSize is not
        // needed.
        if (mt.cbFormat < 16 || !mt.pbFormat)
            return S_FALSE;
        const WAVEFORMATEX* w = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        // The values are unsigned, so the smaller is subtracted from the larger to avoid wrapping
        // round.
        const DWORD diff = rate > target ? rate - target : target - rate;
        // The first format within 5 percent of the target wins, not the closest: for 128000 any
        // rate from 121600 to 134400 will do. The products are 64-bit because 100 times a DWORD
        // can overflow.
        return w->nChannels == want.nChannels && w->nSamplesPerSec == want.nSamplesPerSec &&
                       w->wBitsPerSample == want.wBitsPerSample && mt.subtype.Data1 == r.formatTag &&
                       ULONGLONG(diff) * 100 <= ULONGLONG(target) * 5
                   ? S_OK
                   : S_FALSE;
    });
    if (FAILED(hr))
        return hr;
    WM_MEDIA_TYPE* mt = reinterpret_cast<WM_MEDIA_TYPE*>(chosen.data());
    if (mt->formattype != FORMAT_WaveFormatEx)
        return TRACED(E_INVALIDARG);
    mt->pUnk = nullptr;
    // The stream gets the bitrate that was asked for, not the slightly different one of the codec
    // format.
    return AddNewStream(WMMEDIATYPE_Audio, *mt, target, L"Windows Media Audio Stream", L"Windows Media Audio Stream",
                        false, 0);
}

HRESULT CWmfProfileGenerator::BuildPassAudio(const WmfAudioStreamConfig& r)
{
    if (!r.format)
        return TRACED(E_POINTER);
    const WAVEFORMATEX& w = *r.format;
    WM_MEDIA_TYPE mt{};
    mt.majortype = WMMEDIATYPE_Audio;
    mt.subtype = WMMEDIASUBTYPE_PCM;
    // Wave subtypes share the tail of the PCM GUID and differ in Data1, which is the format tag;
    // tag 0x55 thus gives the MP3 subtype.
    mt.subtype.Data1 = w.wFormatTag;
    mt.bFixedSizeSamples = TRUE;
    mt.bTemporalCompression = w.wFormatTag != WAVE_FORMAT_PCM;
    mt.lSampleSize = w.nBlockAlign;
    mt.formattype = FORMAT_WaveFormatEx;
    // AddAudioStream has made sure that the stored block is at least this long.
    mt.cbFormat = sizeof(WAVEFORMATEX) + w.cbSize;
    mt.pbFormat = reinterpret_cast<BYTE*>(const_cast<WAVEFORMATEX*>(&w));
    WCHAR desc[80];
    swprintf(desc, 80, L"Audio stream tag[0x%x]", unsigned(w.wFormatTag));
    return AddNewStream(WMMEDIATYPE_Audio, mt, w.nAvgBytesPerSec * 8, L"Audio", desc, false, 0);
}

HRESULT CWmfProfileGenerator::BuildWmVideo(const WmfVideoStreamConfig& r)
{
    std::vector<BYTE> chosen;
    HRESULT hr = ChooseCodecFormat(m_manager, WMMEDIATYPE_Video, chosen, [&](IWMStreamConfig*, const WM_MEDIA_TYPE& mt) {
        // Only the FOURCC is compared, and the first format that has it is taken; picture size,
        // bitrate and frame rate are overwritten below.
        return mt.subtype.Data1 == r.subtype.Data1 ? S_OK : S_FALSE;
    });
    if (FAILED(hr))
        return hr;
    WM_MEDIA_TYPE* mt = reinterpret_cast<WM_MEDIA_TYPE*>(chosen.data());
    // Checked before FillVideoInfo writes a whole VIDEOINFOHEADER into the block. Codec bytes
    // after the header are left as the run time gave them.
    if (mt->formattype != FORMAT_VideoInfo || mt->cbFormat < sizeof(VIDEOINFOHEADER))
        return TRACED(E_INVALIDARG);
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    FillVideoInfo(vih, r);
    mt->bFixedSizeSamples = FALSE;
    mt->bTemporalCompression = TRUE;
    mt->pUnk = nullptr;
    // The key frame distance is given in frames and passed on as time: 50 frames at 400000 each
    // are 20000000, or 2 seconds. The cast comes first so that the product is 64-bit.
    return AddNewStream(WMMEDIATYPE_Video, *mt, r.bitrate, L"Windows Media Video Stream",
                        L"Windows Media Video Stream", true, LONGLONG(r.keyFrameSpacing) * vih->AvgTimePerFrame);
}

HRESULT CWmfProfileGenerator::BuildPassVideo(const WmfVideoStreamConfig& r)
{
    const bool mp4s = r.subtype.Data1 == MAKEFOURCC('M', 'P', '4', 'S');
    // Only MP4S streams carry the codec data; for other subtypes, or before GetProfile has
    // received any, the format is the bare header.
    const UINT32 extra = mp4s && m_codecData.GetData() ? m_codecData.GetUsedSize() : 0;
    std::vector<BYTE> format(sizeof(VIDEOINFOHEADER) + extra, 0);
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(format.data());
    FillVideoInfo(vih, r);
    // The extra bytes count as part of the bitmap header. With 30 of them biSize is 70, and the
    // whole format is 88 + 30 = 118 bytes.
    vih->bmiHeader.biSize = DWORD(sizeof(BITMAPINFOHEADER) + extra);
    if (extra)
        memcpy(format.data() + sizeof(VIDEOINFOHEADER), m_codecData.GetData(), extra);
    WM_MEDIA_TYPE mt{};
    mt.majortype = WMMEDIATYPE_Video;
    mt.subtype = r.subtype;
    mt.bFixedSizeSamples = FALSE;
    mt.bTemporalCompression = TRUE;
    mt.lSampleSize = 1;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = ULONG(format.size());
    // Points into the local vector, which stays alive until AddNewStream has returned.
    mt.pbFormat = format.data();
    return AddNewStream(WMMEDIATYPE_Video, mt, r.bitrate, L"ASF Video Stream", L"ASF Video Stream", true,
                        LONGLONG(r.keyFrameSpacing) * vih->AvgTimePerFrame);
}
