/*
 * Builds, inside a filter graph, the chain of reader, splitter and decoders that turns a media
 * file into decoded output pins. Open picks a builder by m_info.kind; if none fits or the builder
 * fails, it clears the graph and lets RenderFileThroughProbe try. The builders share m_filters,
 * which lists what has to leave the graph again, and m_outputPins, which takes the decoded ends;
 * all but the MP4 builder also record the undecoded pins in m_sourcePins. A failing builder may
 * return with its filters still in place, because Open calls RemoveFilters before going on.
 */
#include "DSLibUniFileSource.h"
#include "DSLibDecoderChoice.h"
#include "DSLibGuids.h"
#include "DSLibLock.h"
#include "DSLibMpeg4DecoderSettings.h"
#include "DSLibUniRecipe.h"
#include <dmodshow.h>
#include <dmoreg.h>
#include <dvdmedia.h>
#include <wmcodecdsp.h>

using dslib::SafeRelease;

namespace {

// A pin reference released at scope end.
struct PinRef {
    // Must be null before its address is passed as an output argument, or the old reference is
    // lost. To hand the pin on, copy p and then set it to null, as BuildAviChain does with dvPin.
    IPin* p = nullptr;
    ~PinRef() { SafeRelease(p); }
};
// The same for a filter. The graph holds its own reference to an added filter, so leaving the
// scope does not take the filter out of the graph.
struct FilterRef {
    IBaseFilter* p = nullptr;
    ~FilterRef() { SafeRelease(p); }
};

// Returns biCompression from the format block, or 0 when the block is missing, too short or of
// another format type. The MPEG-1 and MPEG-2 format blocks begin with VIDEOINFOHEADER and
// VIDEOINFOHEADER2, which is why they can share the casts.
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
    // A pin that cannot list its types counts as "no", so the caller goes on to look for a
    // decoder.
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types)) || types == nullptr)
        return S_FALSE;
    HRESULT result = S_FALSE;
    AM_MEDIA_TYPE* mt = nullptr;
    while (result == S_FALSE && types->Next(1, &mt, nullptr) == S_OK) {
        // Either result ends the loop, since it runs only while result is S_FALSE: the first PCM
        // wave type decides, even if a later one would carry format data.
        if (IsEqualGUID(mt->majortype, MEDIATYPE_Audio) && IsEqualGUID(mt->subtype, MEDIASUBTYPE_PCM) &&
            IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx))
            result = (mt->pbFormat != nullptr && mt->cbFormat >= sizeof(PCMWAVEFORMAT)) ? S_OK : E_FAIL;
        DSLibDeleteMediaType(mt);
    }
    types->Release();
    return result;
}

// The MPEG-4 video decoder's two settings calls: option 3 with the first field 5, then,
// only when that succeeded, option 5 with the second and eighth fields cleared.
HRESULT ConfigureMpeg4Decoder(IBaseFilter* decoder)
{
    IDSLibMpeg4DecoderSettings* settings = nullptr;
    HRESULT hr = decoder->QueryInterface(IID_IDSLibMpeg4DecoderSettings, reinterpret_cast<void**>(&settings));
    if (FAILED(hr))
        return hr;
    if (settings == nullptr)
        return E_NOINTERFACE;
    Mpeg4DecoderRecord record = {};
    record.fields[0] = 5;
    hr = settings->SetOption(3, &record, 0);
    if (SUCCEEDED(hr)) {
        // The record is used again, so fields[0] and whatever the first call left in the other
        // fields go into this call too; just these two are reset.
        record.fields[1] = 0;
        record.fields[7] = 0;
        hr = settings->SetOption(5, &record, 0);
    }
    settings->Release();
    return hr;
}

} // namespace

CDSLibUniFileSource::CDSLibUniFileSource(CDSLibGraph* graph) : CDSLibBaseFileSource(nullptr, graph) {}

CDSLibUniFileSource::~CDSLibUniFileSource()
{
    RemoveFilters();
}

// Takes the chain down: first the pin records, then the filters themselves. Without a graph the
// lists are still emptied. It runs in the destructor, at the start of Open and after each failed
// attempt there.
void CDSLibUniFileSource::RemoveFilters()
{
    m_outputPins.Clear();
    m_sourcePins.Clear();
    if (m_pGraph != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
    m_filters.Clear();
}

// Creates the filter in the graph and lists it in m_filters, so that RemoveFilters finds it later.
// The caller gets a reference through ppFilter and has to release it. m_pGraph must not be null;
// Open checks that before it calls a builder.
HRESULT CDSLibUniFileSource::AddNamed(REFCLSID clsid, LPCWSTR name, IBaseFilter** ppFilter)
{
    HRESULT hr = m_pGraph->AddFilterByClsid(ppFilter, clsid, name);
    if (FAILED(hr))
        return hr;
    m_filters.Add(*ppFilter);
    return S_OK;
}

// A pin that cannot be attached is not listed, and the error goes back to the builder.
HRESULT CDSLibUniFileSource::AppendOutput(IPin* pin)
{
    CDSLibCnPin entry;
    HRESULT hr = entry.Attach(pin, -1);
    return FAILED(hr) ? hr : m_outputPins.AddPin(entry);
}

// Hands out the reader's first output pin, which the caller releases.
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
    // The file must be loaded before the pin is requested, because the system's file reader has no
    // output pin until it has a file.
    hr = file->Load(path, nullptr);
    file->Release();
    return FAILED(hr) ? hr : GetOutputPin(reader.p, 0, ppOut);
}

// Has three outcomes. S_OK puts a pin with its own reference into *ppOut, either the splitter's
// pin or a decoder's output. S_FALSE leaves *ppOut null, and the file plays without sound. A
// failure, such as a PCM type without format data, ends the whole AVI recipe.
HRESULT CDSLibUniFileSource::BuildAviAudio(IPin* audioPin, IPin** ppOut)
{
    *ppOut = nullptr;
    CDSLibCnPin record;
    // This record is optional: a pin that cannot be attached is skipped and the sound is still
    // built.
    if (SUCCEEDED(record.Attach(audioPin, -1)))
        AppendPinRecord(&m_sourcePins, record);
    HRESULT hr = OffersPlainPcm(audioPin);
    if (FAILED(hr))
        return hr;
    if (hr == S_OK) {
        // The caller holds this pin in two PinRefs, audio and audioOut, and both release it, so
        // the second needs a reference of its own.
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
    // S_OK means a decoder was created but is not yet in the graph. A failed choice falls back to
    // the ACM wrapper, while a chosen decoder that the graph refuses leads to a file without
    // sound.
    if (hr == S_OK) {
        hr = m_pGraph->GetGraph()->AddFilter(decoder.p, L"Audio Decoder");
        if (SUCCEEDED(hr))
            m_filters.Add(decoder.p);
    } else {
        // Cleared first, because decoder.p is about to be used again as an output argument.
        SafeRelease(decoder.p);
        hr = AddNamed(CLSID_ACMWrapper, L"AVI AudioDec", &decoder.p);
    }
    if (FAILED(hr))
        return S_FALSE;   // no audio: the file is offered without it
    PinRef in;
    if (FAILED(GetInputPin(decoder.p, 0, &in.p)) || FAILED(m_pGraph->GetGraph()->Connect(audioPin, in.p))) {
        // The file goes on without sound, so the decoder that could not be connected must not stay
        // behind in the graph.
        m_filters.Remove(m_pGraph->GetGraph(), decoder.p);
        return S_FALSE;
    }
    return GetOutputPin(decoder.p, 0, ppOut);
}

// Connects reader and splitter, looks for DV, finds the video and audio pins, attaches a decoder
// to each and appends the decoded ends. DV always goes to the DV decoder; other video goes through
// ConnectAviVideoDecoder.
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
    // Walks the output pins until an index has none. If already index 0 fails, the splitter found
    // no stream and the recipe ends.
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
            // The reference moves to dvPin; without the null, pin would release it at the end of
            // this pass and dvPin once more later.
            dvPin.p = pin.p;
            pin.p = nullptr;
            break;
        }
    }
    PinRef video, audio;
    // With kind 1 a second splitter follows, and both video and sound come from it. With kind 2
    // the pin already is the video, and the sound is a separate pin of the AVI splitter.
    if (dvKind == 1) {
        FilterRef dvSplitter;
        PinRef in;
        if (FAILED(hr = AddNamed(CLSID_DVSplitter, L"DV Splitter", &dvSplitter.p)) ||
            FAILED(hr = GetInputPin(dvSplitter.p, 0, &in.p)) || FAILED(hr = graph->Connect(dvPin.p, in.p)))
            return hr;
        if (FAILED(hr = FindPinByMediaType(dvSplitter.p, PINDIR_OUTPUT, 0, &video.p, MEDIATYPE_Video, nullptr)))
            return hr;
        // The result is ignored on purpose: without an audio pin audio.p stays null and the steps
        // for sound are skipped.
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

    // Records the pin in front of the decoder; a failure here does not stop the recipe.
    CDSLibCnPin videoRecord;
    if (SUCCEEDED(videoRecord.Attach(video.p, -1)))
        AppendPinRecord(&m_sourcePins, videoRecord);
    // From here this type owns a format block, so each way out below has to free it.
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
    } else if (FAILED(hr = ConnectAviVideoDecoder(video.p, first, &decoder.p))) {
        DSLibFreeMediaType(&first);
        return hr;
    }
    DSLibFreeMediaType(&first);
    PinRef videoOut, audioOut;
    if (FAILED(hr = GetOutputPin(decoder.p, 0, &videoOut.p)))
        return hr;
    // S_FALSE passes this test with audioOut.p still null, so a file whose sound cannot be decoded
    // gets a video output alone.
    if (audio.p != nullptr && FAILED(hr = BuildAviAudio(audio.p, &audioOut.p)))
        return hr;
    // Video is appended before audio, as in the other builders.
    if (FAILED(hr = AppendOutput(videoOut.p)))
        return hr;
    if (audioOut.p != nullptr && FAILED(hr = AppendOutput(audioOut.p)))
        return hr;
    return S_OK;
}

// Takes the first candidate that can be added to the graph and connects it with the pin's own
// first type. If that connection fails, the general AVI decoder gets one try. On success the
// caller owns the reference in *ppDecoder.
HRESULT CDSLibUniFileSource::ConnectAviVideoDecoder(IPin* video, const AM_MEDIA_TYPE& first, IBaseFilter** ppDecoder)
{
    IGraphBuilder* graph = m_pGraph->GetGraph();
    FilterRef decoder;
    // The capacity is fixed: AviVideoDecoderCandidates may fill in at most four entries.
    UniVideoDecoder candidates[4];
    const int count = AviVideoDecoderCandidates(first.subtype, VideoFourcc(first), candidates);
    // The loop tests only whether a candidate can be added. Once one is in the graph the rest are
    // not tried, even if its connection fails below.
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
            else
                ConfigureMpeg4Decoder(decoder.p);   // a missing interface or failing call is no obstacle here
            break;
        case UniVideoDecoder::Divx:
            if (FAILED(AddNamed(CLSID_DSLibVideoDecoderMpeg4Asp, L"DIVX VideoDecoder", &decoder.p)))
                SafeRelease(decoder.p);
            break;
        case UniVideoDecoder::AviDec:
            if (FAILED(AddNamed(CLSID_AVIDec, L"AVI VideoDec", &decoder.p)))
                SafeRelease(decoder.p);
            break;
        default:
            break;
        }
    }
    if (decoder.p == nullptr)
        return E_FAIL;
    PinRef in;
    HRESULT hr = GetInputPin(decoder.p, 0, &in.p);
    // ConnectDirect puts no other filter between the two pins and uses exactly this type, so the
    // decoder either accepts the stream itself or fails.
    if (SUCCEEDED(hr))
        hr = m_pGraph->GetFilterGraph2()->ConnectDirect(video, in.p, &first);
    if (FAILED(hr)) {
        // The refused decoder leaves the graph, and both references are cleared, because decoder.p
        // and in.p serve again as output arguments for the second try.
        m_filters.Remove(graph, decoder.p);
        SafeRelease(decoder.p);
        SafeRelease(in.p);
        if (SUCCEEDED(hr = AddNamed(CLSID_AVIDec, L"AVI VideoDec", &decoder.p)) && SUCCEEDED(hr = GetInputPin(decoder.p, 0, &in.p)))
            hr = m_pGraph->GetFilterGraph2()->ConnectDirect(video, in.p, &first);
        if (FAILED(hr))
            return hr;
    }
    *ppDecoder = decoder.p;
    // The reference now belongs to the caller; the null keeps FilterRef from releasing it.
    decoder.p = nullptr;
    return S_OK;
}

// Opens the file in the base class, then builds its chain under the lock. Once the base class has
// succeeded and a graph exists, the result is S_OK even if no chain could be built; m_bLoaded
// tells whether there is one.
HRESULT CDSLibUniFileSource::Open(LPCWSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    // Clears the chain of the previous file first, or its filters and pins would mix with the new
    // ones.
    RemoveFilters();
    HRESULT hr = CDSLibBaseFileSource::Open(path);
    if (FAILED(hr))
        return hr;
    if (m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    HRESULT built = E_FAIL;
    switch (ChooseUniRecipe(m_info.kind)) {
    case UniRecipe::Mpeg1: built = BuildMpegChain(m_szPath, false); break;
    case UniRecipe::Mpeg2: built = BuildMpegChain(m_szPath, true); break;
    case UniRecipe::Avi: built = BuildAviChain(m_szPath); break;
    case UniRecipe::Asf: built = BuildAsfChain(m_szPath); break;
    case UniRecipe::Mp4: built = BuildMp4Chain(m_szPath); break;
    default: break;
    }
    if (SUCCEEDED(built))
        m_bLoaded = true;
    // Reached when no recipe fits the kind or the recipe failed partway. The splitter's interfaces
    // and the partial chain go first, so that the probe starts without them.
    if (!m_bLoaded) {
        SafeRelease(m_pContent);
        SafeRelease(m_pStreamSelect);
        RemoveFilters();
        hr = RenderFileThroughProbe(m_szPath, m_pGraph->GetGraph(), &m_outputPins, &m_filters);
        // The probe's result counts only with at least one video pin; a file that yields sound
        // alone is taken down again and stays unloaded.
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

// The counterpart of AddNamed for a filter that already exists, such as one from a decoder choice
// or a DMO wrapper. A filter the graph refuses is not listed, and the caller's reference is
// unaffected either way.
HRESULT CDSLibUniFileSource::AddListed(IBaseFilter* filter, LPCWSTR name)
{
    HRESULT hr = m_pGraph->GetGraph()->AddFilter(filter, name);
    if (SUCCEEDED(hr))
        m_filters.Add(filter);
    return hr;
}

// Connects the pin to the filter's first input and then hands out its first output, so a failed
// connection never yields an output pin. The filter must already be in the graph.
HRESULT CDSLibUniFileSource::ConnectThrough(IPin* out, IBaseFilter* filter, IPin** ppOut)
{
    PinRef in;
    HRESULT hr = GetInputPin(filter, 0, &in.p);
    if (SUCCEEDED(hr))
        hr = m_pGraph->GetGraph()->Connect(out, in.p);
    return FAILED(hr) ? hr : GetOutputPin(filter, 0, ppOut);
}

// Stricter than BuildAviAudio, which passes the pin on when no decoder is needed: here that case
// fails and ends the MPEG or MP4 recipe, after which Open turns to the probe.
HRESULT CDSLibUniFileSource::AddChosenAudioDecoder(IPin* audioPin, IPin** ppOut)
{
    FilterRef decoder;
    HRESULT hr = ChooseAudioDecoder(&decoder.p, m_pGraph->GetGraph(), audioPin);
    if (hr != S_OK)
        return E_FAIL;   // also when the choice finds that none is needed
    if (FAILED(hr = AddListed(decoder.p, L"Audio Decoder")))
        return hr;
    return ConnectThrough(audioPin, decoder.p, ppOut);
}

// Unlike the AVI builder, which ignores a failed record, the callers of this method end their
// recipe on an error.
HRESULT CDSLibUniFileSource::AppendSource(IPin* pin)
{
    CDSLibCnPin record;
    HRESULT hr = record.Attach(pin, -1);
    return FAILED(hr) ? hr : AppendPinRecord(&m_sourcePins, record);
}

// Both MPEG kinds share the same steps; the flag selects just the splitter and the video decoder.
HRESULT CDSLibUniFileSource::BuildMpegChain(LPCWSTR path, bool mpeg2)
{
    if (m_pGraph->GetFilterGraph2() == nullptr)
        return E_POINTER;
    PinRef readerOut;
    HRESULT hr = OpenReader(path, &readerOut.p);
    if (FAILED(hr))
        return hr;
    FilterRef splitter;
    hr = mpeg2 ? AddNamed(CLSID_MMSPLITTER, m_szMpeg2SplitterName, &splitter.p)
               : AddNamed(CLSID_MPEG1Splitter, L"MS MPEG1 Splitter", &splitter.p);
    if (FAILED(hr))
        return hr;
    PinRef splitterIn;
    if (FAILED(hr = GetInputPin(splitter.p, 0, &splitterIn.p)) ||
        FAILED(hr = m_pGraph->GetGraph()->Connect(readerOut.p, splitterIn.p)))
        return hr;
    // Both members are about to be overwritten, so references from an earlier splitter have to be
    // released first.
    SafeRelease(m_pContent);
    SafeRelease(m_pStreamSelect);
    // The results need no check: a failed QueryInterface sets the pointer to null, and the
    // splitter may lack either interface.
    splitter.p->QueryInterface(IID_IAMMediaContent, reinterpret_cast<void**>(&m_pContent));
    splitter.p->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(&m_pStreamSelect));

    PinRef video, audio;
    if (FAILED(hr = FindPinByMediaType(splitter.p, PINDIR_OUTPUT, 0, &video.p, MEDIATYPE_Video, nullptr)))
        return hr;
    // Sound is optional only at this point. If the pin exists, a failure to record or decode it
    // ends the recipe.
    if (FAILED(FindPinByMediaType(splitter.p, PINDIR_OUTPUT, 0, &audio.p, MEDIATYPE_Audio, nullptr)))
        SafeRelease(audio.p);
    if (FAILED(hr = AppendSource(video.p)) || (audio.p != nullptr && FAILED(hr = AppendSource(audio.p))))
        return hr;

    PinRef audioOut;
    if (audio.p != nullptr && FAILED(hr = AddChosenAudioDecoder(audio.p, &audioOut.p)))
        return hr;
    FilterRef decoder;
    hr = mpeg2 ? AddNamed(CLSID_DSLibMpegVideoDecoderAlt, L"KW MPEG Video Decoder", &decoder.p)
               : AddNamed(CLSID_CMpegVideoCodec, L"MS MPEG1 Decoder", &decoder.p);
    PinRef videoOut;
    if (FAILED(hr) || FAILED(hr = ConnectThrough(video.p, decoder.p, &videoOut.p)))
        return hr;
    if (FAILED(hr = AppendOutput(videoOut.p)) || (audioOut.p != nullptr && FAILED(hr = AppendOutput(audioOut.p))))
        return hr;
    return S_OK;
}

// The DMO kinds select a class id and a name, and share the wrapper code at the end; Mpeg4 is a
// complete filter and returns early. None and the kinds used just for AVI end in E_FAIL.
HRESULT CDSLibUniFileSource::AddVideoDecoder(UniVideoDecoder kind, IBaseFilter** ppDecoder)
{
    const GUID* dmo = nullptr;
    LPCWSTR name = L"WMF Video Decoder";
    switch (kind) {
    case UniVideoDecoder::DmoMpeg43: dmo = &CLSID_CMpeg43DecMediaObject; name = L"Mpeg43 DMO Video Decoder"; break;
    case UniVideoDecoder::DmoMpeg4: dmo = &CLSID_CMpeg4DecMediaObject; name = L"Mpeg43 DMO Video Decoder"; break;
    case UniVideoDecoder::DmoWmv: dmo = &CLSID_CWMVDecMediaObject; break;
    case UniVideoDecoder::DmoMpeg4s: dmo = &CLSID_CMpeg4sDecMediaObject; break;
    case UniVideoDecoder::Mpeg4: {
        HRESULT hr = AddNamed(CLSID_DSLibMpeg4VideoDecoder, L"KVR9 Video Decoder", ppDecoder);
        return FAILED(hr) ? hr : ConfigureMpeg4Decoder(*ppDecoder);   // here its failure ends the recipe
    }
    default:
        return E_FAIL;
    }
    // A DMO is not a filter, so a wrapper filter has to host it before it can join the graph.
    HRESULT hr = CreateDmoWrapperFilter(ppDecoder, *dmo, DMOCATEGORY_VIDEO_DECODER);
    return FAILED(hr) ? hr : AddListed(*ppDecoder, name);
}

// The reader also separates the streams, so no splitter follows. The sound branch is completed
// first, then the video decoder is chosen by the pin's first media type.
HRESULT CDSLibUniFileSource::BuildAsfChain(LPCWSTR path)
{
    FilterRef reader;
    HRESULT hr = AddNamed(CLSID_WMAsfReader, L"WMF Reader", &reader.p);
    if (FAILED(hr))
        return hr;
    IFileSourceFilter* file = nullptr;
    if (FAILED(hr = reader.p->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))))
        return hr;
    // The reader creates its output pins from the file's streams, so the pin searches below depend
    // on this call.
    hr = file->Load(path, nullptr);
    file->Release();
    if (FAILED(hr))
        return hr;
    PinRef video, audio;
    if (FAILED(hr = FindPinByMediaType(reader.p, PINDIR_OUTPUT, 0, &video.p, MEDIATYPE_Video, nullptr)) ||
        FAILED(hr = AppendSource(video.p)))
        return hr;
    if (FAILED(FindPinByMediaType(reader.p, PINDIR_OUTPUT, 0, &audio.p, MEDIATYPE_Audio, nullptr)))
        SafeRelease(audio.p);

    PinRef audioOut;
    if (audio.p != nullptr) {
        if (FAILED(hr = AppendSource(audio.p)))
            return hr;
        WAVEFORMATEX format = {};
        if (FAILED(hr = GetPinWaveFormat(audio.p, &format)))
            return hr;
        // The wave format tag picks one of three ways: hand the reader's pin out as it is, decode
        // with the WMA DMO, or let ChooseAudioDecoder find a filter.
        switch (ChooseAsfAudio(format.wFormatTag)) {
        case UniAsfAudio::Direct:
            // audio and audioOut both release this pin at the end, hence the extra reference.
            audio.p->AddRef();
            audioOut.p = audio.p;
            break;
        case UniAsfAudio::WmaDmo: {
            FilterRef decoder;
            if (FAILED(hr = CreateDmoWrapperFilter(&decoder.p, CLSID_CWMADecMediaObject, DMOCATEGORY_AUDIO_DECODER)) ||
                FAILED(hr = AddListed(decoder.p, L"WMF Audio Decoder")) ||
                FAILED(hr = ConnectThrough(audio.p, decoder.p, &audioOut.p)))
                return hr;
            break;
        }
        case UniAsfAudio::Chosen: {
            FilterRef decoder;
            if (FAILED(hr = ChooseAudioDecoder(&decoder.p, m_pGraph->GetGraph(), audio.p)))
                return hr;
            // S_FALSE, the answer that no decoder is needed, counts as a failure here, since the
            // format tag already asked for one.
            if (hr != S_OK)
                return E_FAIL;
            if (FAILED(hr = AddListed(decoder.p, L"Audio Decoder")) ||
                FAILED(hr = ConnectThrough(audio.p, decoder.p, &audioOut.p)))
                return hr;
            break;
        }
        }
    }

    AM_MEDIA_TYPE first = {};
    if (FAILED(hr = GetPinMediaType(video.p, &first)))
        return hr;
    UniVideoDecoder kind = UniVideoDecoder::None;
    FilterRef decoder;
    PinRef in, videoOut;
    // Each step runs only if the one before succeeded, so all paths meet at the single release of
    // the type. The type that chose the decoder is also the one it must accept in the connection.
    hr = ChooseAsfVideoDecoder(&first, &kind);
    if (SUCCEEDED(hr))
        hr = AddVideoDecoder(kind, &decoder.p);
    if (SUCCEEDED(hr))
        hr = GetInputPin(decoder.p, 0, &in.p);
    if (SUCCEEDED(hr))
        hr = m_pGraph->GetFilterGraph2()->ConnectDirect(video.p, in.p, &first);
    DSLibFreeMediaType(&first);
    if (FAILED(hr) || FAILED(hr = GetOutputPin(decoder.p, 0, &videoOut.p)))
        return hr;
    if (FAILED(hr = AppendOutput(videoOut.p)) || (audioOut.p != nullptr && FAILED(hr = AppendOutput(audioOut.p))))
        return hr;
    return S_OK;
}

// The source filter reads and separates the file itself, so neither a reader nor a splitter is
// needed. Video must be present and decodable; sound may be absent, but if its pin exists it must
// decode too.
HRESULT CDSLibUniFileSource::BuildMp4Chain(LPCWSTR path)
{
    FilterRef source;
    HRESULT hr = AddNamed(CLSID_DSLibMp4Source, nullptr, &source.p);
    if (FAILED(hr))
        return hr;
    IFileSourceFilter* file = nullptr;
    if (FAILED(hr = source.p->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file))))
        return hr;
    hr = file->Load(path, nullptr);
    file->Release();
    if (FAILED(hr))
        return hr;
    PinRef video, audio;
    if (FAILED(hr = FindPinByMediaType(source.p, PINDIR_OUTPUT, 0, &video.p, MEDIATYPE_Video, nullptr)))
        return hr;
    if (FAILED(FindPinByMediaType(source.p, PINDIR_OUTPUT, 0, &audio.p, MEDIATYPE_Audio, nullptr)))
        SafeRelease(audio.p);

    FilterRef videoDecoder;
    PinRef videoOut;
    // Anything but S_OK ends the recipe, including the answer that no decoder is needed, because
    // the steps below need a filter to connect.
    if (ChooseVideoDecoder(&videoDecoder.p, m_pGraph->GetGraph(), video.p) != S_OK)
        return E_FAIL;
    if (FAILED(hr = AddListed(videoDecoder.p, L"Video Decoder")) ||
        FAILED(hr = ConnectThrough(video.p, videoDecoder.p, &videoOut.p)) || FAILED(hr = AppendOutput(videoOut.p)))
        return hr;
    // The video output is already listed by now. If the sound fails, Open removes it together with
    // the rest through RemoveFilters.
    if (audio.p != nullptr) {
        PinRef audioOut;
        if (FAILED(hr = AddChosenAudioDecoder(audio.p, &audioOut.p)) || FAILED(hr = AppendOutput(audioOut.p)))
            return hr;
    }
    return S_OK;
}
