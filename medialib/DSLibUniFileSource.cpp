#include "DSLibUniFileSource.h"
#include "DSLibDecoderChoice.h"
#include "DSLibGuids.h"
#include "DSLibLock.h"
#include "DSLibUniRecipe.h"
#include <dvdmedia.h>

using dslib::SafeRelease;

namespace {

// A pin reference released at scope end.
struct PinRef {
    IPin* p = nullptr;
    ~PinRef() { SafeRelease(p); }
};
struct FilterRef {
    IBaseFilter* p = nullptr;
    ~FilterRef() { SafeRelease(p); }
};

DWORD VideoFourcc(const AM_MEDIA_TYPE& mt)
{
    if (mt.pbFormat == nullptr)
        return 0;
    if ((IsEqualGUID(mt.formattype, FORMAT_VideoInfo) || IsEqualGUID(mt.formattype, FORMAT_MPEGVideo)) &&
        mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biCompression;
    if ((IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) || IsEqualGUID(mt.formattype, FORMAT_MPEG2Video)) &&
        mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader.biCompression;
    return 0;
}

// One of the pin's media types is plain PCM with its wave format: no decoder needed.
// S_OK: yes; S_FALSE: no; E_FAIL: such a type without format data.
HRESULT OffersPlainPcm(IPin* pin)
{
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types)) || types == nullptr)
        return S_FALSE;
    HRESULT result = S_FALSE;
    AM_MEDIA_TYPE* mt = nullptr;
    while (result == S_FALSE && types->Next(1, &mt, nullptr) == S_OK) {
        if (IsEqualGUID(mt->majortype, MEDIATYPE_Audio) && IsEqualGUID(mt->subtype, MEDIASUBTYPE_PCM) &&
            IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx))
            result = (mt->pbFormat != nullptr && mt->cbFormat >= sizeof(PCMWAVEFORMAT)) ? S_OK : E_FAIL;
        DSLibDeleteMediaType(mt);
    }
    types->Release();
    return result;
}

} // namespace

CDSLibUniFileSource::CDSLibUniFileSource(CDSLibGraph* graph) : CDSLibBaseFileSource(nullptr, graph) {}

CDSLibUniFileSource::~CDSLibUniFileSource()
{
    RemoveFilters();
}

void CDSLibUniFileSource::RemoveFilters()
{
    m_outputPins.Clear();
    m_sourcePins.Clear();
    if (m_pGraph != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    m_filters.Clear();
}

HRESULT CDSLibUniFileSource::AddNamed(REFCLSID clsid, LPCWSTR name, IBaseFilter** ppFilter)
{
    HRESULT hr = m_pGraph->AddFilterByClsid(ppFilter, clsid, name);
    if (FAILED(hr))
        return hr;
    m_filters.Add(*ppFilter);
    return S_OK;
}

HRESULT CDSLibUniFileSource::AppendOutput(IPin* pin)
{
    CDSLibCnPin entry;
    HRESULT hr = entry.Attach(pin, -1);
    return FAILED(hr) ? hr : m_outputPins.AddPin(entry);
}

HRESULT CDSLibUniFileSource::OpenReader(LPCWSTR path, IPin** ppOut)
{
    FilterRef reader;
    HRESULT hr = AddNamed(CLSID_AsyncReader, L"File Source", &reader.p);
    if (FAILED(hr))
        return hr;
    IFileSourceFilter* file = nullptr;
    hr = reader.p->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
    if (FAILED(hr))
        return hr;
    hr = file->Load(path, nullptr);
    file->Release();
    return FAILED(hr) ? hr : GetOutputPin(reader.p, 0, ppOut);
}

HRESULT CDSLibUniFileSource::BuildAviAudio(IPin* audioPin, IPin** ppOut)
{
    *ppOut = nullptr;
    CDSLibCnPin record;
    if (SUCCEEDED(record.Attach(audioPin, -1)))
        AppendPinRecord(&m_sourcePins, record);
    HRESULT hr = OffersPlainPcm(audioPin);
    if (FAILED(hr))
        return hr;
    if (hr == S_OK) {
        audioPin->AddRef();
        *ppOut = audioPin;
        return S_OK;
    }
    FilterRef decoder;
    hr = ChooseAudioDecoder(&decoder.p, m_pGraph->GetGraph(), audioPin);
    if (hr == S_FALSE) {   // the pin needs no decoder after all
        audioPin->AddRef();
        *ppOut = audioPin;
        return S_OK;
    }
    if (hr == S_OK) {
        hr = m_pGraph->GetGraph()->AddFilter(decoder.p, L"Audio Decoder");
        if (SUCCEEDED(hr))
            m_filters.Add(decoder.p);
    } else {
        SafeRelease(decoder.p);
        hr = AddNamed(CLSID_ACMWrapper, L"AVI AudioDec", &decoder.p);
    }
    if (FAILED(hr))
        return S_FALSE;   // no audio: the file is offered without it
    PinRef in;
    if (FAILED(GetInputPin(decoder.p, 0, &in.p)) || FAILED(m_pGraph->GetGraph()->Connect(audioPin, in.p))) {
        m_filters.Remove(m_pGraph->GetGraph(), decoder.p);
        return S_FALSE;
    }
    return GetOutputPin(decoder.p, 0, ppOut);
}

HRESULT CDSLibUniFileSource::BuildAviChain(LPCWSTR path)
{
    IGraphBuilder* graph = m_pGraph->GetGraph();
    PinRef readerOut;
    HRESULT hr = OpenReader(path, &readerOut.p);
    if (FAILED(hr))
        return hr;
    FilterRef splitter;
    if (FAILED(hr = AddNamed(CLSID_AviSplitter, L"AVI Splitter", &splitter.p)))
        return hr;
    PinRef splitterIn;
    if (FAILED(hr = GetInputPin(splitter.p, 0, &splitterIn.p)) || FAILED(hr = graph->Connect(readerOut.p, splitterIn.p)))
        return hr;

    // DV test: the first output pin that classifies as DV decides.
    int dvKind = 0;
    PinRef dvPin;
    for (int i = 0;; ++i) {
        PinRef pin;
        if (FAILED(GetOutputPin(splitter.p, i, &pin.p))) {
            if (i == 0)
                return E_FAIL;
            break;
        }
        DVINFO info;
        int kind = 0;
        if (SUCCEEDED(GetDVInfo(pin.p, &kind, &info)) && (kind == 1 || kind == 2)) {
            dvKind = kind;
            dvPin.p = pin.p;
            pin.p = nullptr;
            break;
        }
    }
    PinRef video, audio;
    if (dvKind == 1) {
        FilterRef dvSplitter;
        PinRef in;
        if (FAILED(hr = AddNamed(CLSID_DVSplitter, L"DV Splitter", &dvSplitter.p)) ||
            FAILED(hr = GetInputPin(dvSplitter.p, 0, &in.p)) || FAILED(hr = graph->Connect(dvPin.p, in.p)))
            return hr;
        if (FAILED(hr = FindPinByMediaType(dvSplitter.p, PINDIR_OUTPUT, 0, &video.p, MEDIATYPE_Video, nullptr)))
            return hr;
        FindPinByMediaType(dvSplitter.p, PINDIR_OUTPUT, 0, &audio.p, MEDIATYPE_Audio, nullptr);
    } else {
        if (dvKind == 2) {
            video.p = dvPin.p;
            dvPin.p = nullptr;
        } else if (FAILED(hr = FindPinByMediaType(splitter.p, PINDIR_OUTPUT, 0, &video.p, MEDIATYPE_Video, nullptr))) {
            return hr;
        }
        FindPinByMediaType(splitter.p, PINDIR_OUTPUT, 0, &audio.p, MEDIATYPE_Audio, nullptr);
    }

    CDSLibCnPin videoRecord;
    if (SUCCEEDED(videoRecord.Attach(video.p, -1)))
        AppendPinRecord(&m_sourcePins, videoRecord);
    AM_MEDIA_TYPE first = {};
    if (FAILED(hr = GetPinMediaType(video.p, &first)))
        return hr;

    FilterRef decoder;
    if (dvKind != 0) {
        PinRef in;
        if (FAILED(hr = AddNamed(CLSID_DVVideoCodec, L"DV Decoder", &decoder.p)) ||
            FAILED(hr = GetInputPin(decoder.p, 0, &in.p)) || FAILED(hr = graph->Connect(video.p, in.p))) {
            DSLibFreeMediaType(&first);
            return hr;
        }
    } else {
        UniVideoDecoder candidates[4];
        const int count = AviVideoDecoderCandidates(first.subtype, VideoFourcc(first), candidates);
        for (int i = 0; i < count && decoder.p == nullptr; ++i) {
            switch (candidates[i]) {
            case UniVideoDecoder::AviMjpeg:
                if (FAILED(AddNamed(CLSID_MjpegDec, L"AVI MJPEG Decoder", &decoder.p)) && decoder.p != nullptr) {
                    m_filters.Remove(graph, decoder.p);
                    SafeRelease(decoder.p);
                }
                break;
            case UniVideoDecoder::Mpeg4:
                if (FAILED(AddNamed(CLSID_DSLibMpeg4VideoDecoder, L"KVR9 Video Decoder", &decoder.p)))
                    SafeRelease(decoder.p);
                break;
            case UniVideoDecoder::AviDec:
                AddNamed(CLSID_AVIDec, L"AVI VideoDec", &decoder.p);
                break;
            default:   // the DivX decoder has no class id in the module table yet
                break;
            }
        }
        if (decoder.p == nullptr) {
            DSLibFreeMediaType(&first);
            return E_FAIL;
        }
        PinRef in;
        hr = GetInputPin(decoder.p, 0, &in.p);
        if (SUCCEEDED(hr))
            hr = m_pGraph->GetFilterGraph2()->ConnectDirect(video.p, in.p, &first);
        if (FAILED(hr)) {
            m_filters.Remove(graph, decoder.p);
            SafeRelease(decoder.p);
            SafeRelease(in.p);
            if (SUCCEEDED(hr = AddNamed(CLSID_AVIDec, L"AVI VideoDec", &decoder.p)) &&
                SUCCEEDED(hr = GetInputPin(decoder.p, 0, &in.p)))
                hr = m_pGraph->GetFilterGraph2()->ConnectDirect(video.p, in.p, &first);
        }
        if (FAILED(hr)) {
            DSLibFreeMediaType(&first);
            return hr;
        }
    }
    DSLibFreeMediaType(&first);
    PinRef videoOut, audioOut;
    if (FAILED(hr = GetOutputPin(decoder.p, 0, &videoOut.p)))
        return hr;
    if (audio.p != nullptr && FAILED(hr = BuildAviAudio(audio.p, &audioOut.p)))
        return hr;
    if (FAILED(hr = AppendOutput(videoOut.p)))
        return hr;
    if (audioOut.p != nullptr && FAILED(hr = AppendOutput(audioOut.p)))
        return hr;
    return S_OK;
}

HRESULT CDSLibUniFileSource::Open(LPCWSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    RemoveFilters();
    HRESULT hr = CDSLibBaseFileSource::Open(path);
    if (FAILED(hr))
        return hr;
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    // Only the AVI recipe is built so far; the other containers take the generic path.
    if (ChooseUniRecipe(m_info.kind) == UniRecipe::Avi && SUCCEEDED(BuildAviChain(m_szPath)))
        m_bLoaded = true;
    if (!m_bLoaded) {
        SafeRelease(m_pContent);
        SafeRelease(m_pStreamSelect);
        RemoveFilters();
        hr = RenderFileThroughProbe(m_szPath, m_pGraph->GetGraph(), &m_outputPins, &m_filters);
        if (SUCCEEDED(hr) && m_outputPins.GetCount(DSLIB_PINKIND_VIDEO) > 0) {
            m_bLoaded = true;
        } else {
            SafeRelease(m_pContent);
            SafeRelease(m_pStreamSelect);
            RemoveFilters();
        }
    }
    return S_OK;
}
