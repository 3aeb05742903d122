// DVD audio encoder: the graph's halves. The output chain (writer and encoder) stands for a
// whole job; the source chain (DVD source and decoder, or CD audio source and wave parser)
// is built for each segment and connected to it.
#include "DSLibDvdAudioEncoder.h"
#include "DSLibLock.h"

#include "DSLibFiltersManager.h"
#include "DSLibGraph.h"
#include "DSLibDvdAudioTrim.h"
#include "DSLibPcmConverter.h"
#include "DSLibTrace.h"

#include <DvdPlusInterfaces.h>
#include <KwAc3Decoder.h>
#include <KwAudioFilters.h>

#include <algorithm>
#include <cstring>

using dslib::SafeRelease;

namespace {

// How far before a chapter the source starts and after it the source stops (100-ns units):
// the decoders' lead-in (a frame or two) and the multiplex's lead of audio over video
// (about half a second) lie well within it.
const LONGLONG kLeadIn = 10000000;
const LONGLONG kRunOut = 10000000;

// Subtypes of the DVD source's audio pins that the toolchain's libraries do not all carry.
// {E06D802C-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeDolbyAc3 = {0xe06d802c, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {E06D802B-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeMpeg2Audio = {0xe06d802b, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {E06D8032-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeDvdLpcm = {0xe06d8032, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {E436EB80-524F-11CE-9F53-0020AF0BA770}, {E436EB81-...}
const GUID kSubtypeMpeg1Packet = {0xe436eb80, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const GUID kSubtypeMpeg1Payload = {0xe436eb81, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};

// The media subtype of a wave format tag.
GUID WaveSubtype(DWORD tag)
{
    GUID g = {tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    return g;
}

// The audio transformer, added to the graph: the PCM layout converter made in process, any
// other class through the table.
HRESULT AddTransformer(IGraphBuilder* graph, REFCLSID clsid, IBaseFilter** ppFilter)
{
    if (!IsEqualGUID(clsid, CLSID_DSLibPcmConverter))
        return CreateAndAddFilter(graph, ppFilter, clsid, L"AudioTransformer");
    *ppFilter = nullptr;
    IBaseFilter* filter = nullptr;
    HRESULT hr = CDSLibPcmConverter::Create(&filter);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(filter, L"AudioTransformer");
    if (FAILED(hr)) {
        SafeRelease(filter);
        return DSLIB_TRACEHR(hr);
    }
    *ppFilter = filter;
    return S_OK;
}

// The MP3 encoder library can be loaded: from the program's folder, else the system folder.
// Never by its bare name, which would search the current folder too.
bool Mp3LibraryLoads()
{
    CString path = CDSLibFiltersManager::GetProgramFolder() + "lame_enc.dll";
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        char system[MAX_PATH];
        UINT n = GetSystemDirectoryA(system, MAX_PATH);
        if (n > 0 && n < MAX_PATH - 16) {
            lstrcatA(system, "\\lame_enc.dll");
            module = LoadLibraryExA(system, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    if (!module)
        return false;
    FreeLibrary(module);
    return true;
}

// A choice on a source with the DVD-style interfaces (the DVD and the CD source): `select`
// makes it through the info and control interfaces, then it is applied. Failures traced.
template <class Select>
HRESULT SelectOnSource(IBaseFilter* source, Select select)
{
    IDvdPlusInfo2* info = nullptr;
    IDvdPlusControls2* controls = nullptr;
    HRESULT hr = source->QueryInterface(IID_IDvdPlusInfo2, reinterpret_cast<void**>(&info));
    if (SUCCEEDED(hr))
        hr = source->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls));
    if (SUCCEEDED(hr))
        hr = select(info, controls);
    if (SUCCEEDED(hr))
        hr = controls->ApplySelection();
    SafeRelease(info);
    SafeRelease(controls);
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
}

} // namespace

void CDSLibDvdAudioEncoder::ReleaseChain()
{
    SafeRelease(m_pSource);
    SafeRelease(m_pDecoder);
    SafeRelease(m_pWriter);
    SafeRelease(m_pEncoder);
    SafeRelease(m_pTransformer);
    SafeRelease(m_pTrim);
    m_trim = nullptr;
    if (m_haveConnectType) {
        DSLibFreeMediaType(&m_connectType);
        m_haveConnectType = false;
    }
    ZeroMemory(&m_connectType, sizeof(m_connectType));
}

// Stops the graph, then every filter in it itself: a Run that failed part of the way leaves
// the graph manager stopped while the filters it had already started keep streaming (the
// DVD source's output thread), and then its Stop reaches none of them.
HRESULT CDSLibDvdAudioEncoder::StopGraph()
{
    if (!m_graph)
        return E_POINTER;
    HRESULT hr = m_graph->GetControl()->Stop();
    IEnumFilters* filters = nullptr;
    if (SUCCEEDED(m_graph->GetGraph()->EnumFilters(&filters))) {
        IBaseFilter* filter = nullptr;
        while (filters->Next(1, &filter, nullptr) == S_OK) {
            FILTER_STATE state = State_Stopped;
            if (filter->GetState(0, &state) != S_OK || state != State_Stopped)
                filter->Stop();
            filter->Release();
        }
        filters->Release();
    }
    return hr;
}

HRESULT CDSLibDvdAudioEncoder::TearDownGraph()
{
    StopGraph();
    ReleaseChain();
    if (!m_graph)
        return E_POINTER;
    HRESULT hr = m_graph->RemoveAllFilters();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_OK;
}

// ---- output chain ------------------------------------------------------------------------

HRESULT CDSLibDvdAudioEncoder::BuildOutputChain(DvdAudioJob* job)
{
    if (!job || job->m_outputPath.empty())
        return E_POINTER;
    WCHAR path[MAX_PATH];
    // A path that does not fit is refused: cut short it would name another file.
    if (job->m_outputPath.size() >= MAX_PATH || FAILED(ToWideFileApi(path, MAX_PATH, job->GetOutputPath())))
        return DSLIB_TRACEHR(E_INVALIDARG);
    const GUID& format = job->m_outputFormat;
    if (!IsEqualGUID(format, OutputFormatWav) && !IsEqualGUID(format, OutputFormatOgg) &&
        !IsEqualGUID(format, OutputFormatWma) && !IsEqualGUID(format, OutputFormatMp3))
        return E_INVALIDARG;

    IGraphBuilder* graph = m_graph->GetGraph();
    HRESULT hr = CreateAndAddFilter(graph, &m_pWriter, CLSID_DSLibAudioFileWriter, L"KW Audio Writer");
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IFileSinkFilter2* sink = nullptr;
    hr = m_pWriter->QueryInterface(IID_IFileSinkFilter2, reinterpret_cast<void**>(&sink));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    hr = sink->SetFileName(path, nullptr);
    sink->Release();
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IKwAudioWriter* writer = nullptr;
    hr = m_pWriter->QueryInterface(IID_IKwAudioWriter, reinterpret_cast<void**>(&writer));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    hr = writer->SetOutputFormat(format);
    if (FAILED(hr)) {
        writer->Release();
        return DSLIB_TRACEHR(hr);
    }

    IKwAudioFormat* formatIf = nullptr;
    IKwAudioTags* tags = nullptr;
    if (IsEqualGUID(format, OutputFormatOgg)) {
        hr = CreateAndAddFilter(graph, &m_pEncoder, CLSID_DSLibVorbisEncoder, L"KW OggVorbisEncoder");
        if (SUCCEEDED(hr)) {
            m_pEncoder->QueryInterface(IID_IKwAudioFormat, reinterpret_cast<void**>(&formatIf));
            m_pEncoder->QueryInterface(IID_IKwAudioTags, reinterpret_cast<void**>(&tags));
        }
    } else if (IsEqualGUID(format, OutputFormatWma)) {
        writer->QueryInterface(IID_IKwAudioFormat, reinterpret_cast<void**>(&formatIf));
        writer->QueryInterface(IID_IKwAudioTags, reinterpret_cast<void**>(&tags));
    } else if (IsEqualGUID(format, OutputFormatMp3)) {
        if (Mp3LibraryLoads())
            hr = CreateAndAddFilter(graph, &m_pEncoder, CLSID_DSLibMp3EncoderLib, L"KW MP3 Encoder");
        else
            hr = CreateAndAddFilter(graph, &m_pEncoder, CLSID_DSLibMp3EncoderAcm, L"KW MP3 ACM");
        if (SUCCEEDED(hr)) {
            m_pEncoder->QueryInterface(IID_IKwAudioFormat, reinterpret_cast<void**>(&formatIf));
            writer->QueryInterface(IID_IKwAudioTags, reinterpret_cast<void**>(&tags));
        }
    }
    writer->Release();
    if (FAILED(hr)) {
        DSLIB_TRACEHR(hr);
        SafeRelease(formatIf);
        SafeRelease(tags);
        return hr;
    }

    if (tags) {
        unsigned count = 0;
        job->m_tags.GetCount(&count);
        for (unsigned i = 0; i < count; ++i) {
            char key[20], value[160];
            if (job->m_tags.GetTag(key, i, sizeof(key), value, sizeof(value)) == S_OK)
                tags->SetTag(key, value);
        }
        tags->Release();
    }
    if (formatIf) {
        hr = NegotiateFormat(job, formatIf);
        formatIf->Release();
        if (FAILED(hr))
            return hr;
    }

    SafeRelease(m_pTrim);
    m_trim = nullptr;
    hr = CDSLibDvdAudioTrim::Create(&m_pTrim, &m_trim);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_pTrim, L"Audio Trim");
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);

    if (m_haveConnectType) {
        DSLibFreeMediaType(&m_connectType);
        m_haveConnectType = false;
    }
    ZeroMemory(&m_connectType, sizeof(m_connectType));
    ZeroMemory(&m_pcmFormat, sizeof(m_pcmFormat));
    m_pcmFormat.wFormatTag = WAVE_FORMAT_PCM;
    m_pcmFormat.nChannels = static_cast<WORD>(job->m_channels);
    m_pcmFormat.nSamplesPerSec = static_cast<DWORD>(job->m_sampleRate);
    m_pcmFormat.wBitsPerSample = 16;
    m_pcmFormat.nBlockAlign = static_cast<WORD>(m_pcmFormat.nChannels * 16 / 8);
    m_pcmFormat.nAvgBytesPerSec = m_pcmFormat.nBlockAlign * m_pcmFormat.nSamplesPerSec;
    m_pcmFormat.cbSize = 0;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::NegotiateFormat(DvdAudioJob* job, IKwAudioFormat* format)
{
    int rate = job->m_sampleRate, channels = job->m_channels, bits = 16, bps = job->m_bitrate * 1000;
    const int mode = 3;
    const bool quality = job->m_qualityFlag == 1 || job->m_qualityFlag == 3;
    HRESULT hr = format->SetFormat(&rate, &channels, &bits, &bps, quality ? &mode : nullptr);
    // The job's values change under the job lock: GetJob may copy the job meanwhile.
    if (hr == S_FALSE) {
        EnterCriticalSection(&m_jobLock);
        job->SetAudioFormat(bps / 1000, channels, rate);
        LeaveCriticalSection(&m_jobLock);
        return S_OK;
    }
    if (SUCCEEDED(hr))
        return S_OK;
    EnterCriticalSection(&m_jobLock);
    job->SetAudioFormat(128, 2, 48000);
    LeaveCriticalSection(&m_jobLock);
    rate = 48000, channels = 2, bits = 16, bps = 128000;
    hr = format->SetFormat(&rate, &channels, &bits, &bps, nullptr);
    return FAILED(hr) ? E_FAIL : S_OK;
}

// ---- source chains -------------------------------------------------------------------------

void CDSLibDvdAudioEncoder::RemoveSourceFilters()
{
    IFilterGraph* graph = m_graph->GetGraph();
    for (IBaseFilter** filter : {&m_pSource, &m_pDecoder}) {
        if (*filter && IsFilterInGraph(*filter, graph) == 0)
            graph->RemoveFilter(*filter);
        SafeRelease(*filter);
    }
}

HRESULT CDSLibDvdAudioEncoder::LoadSourceFilter(REFCLSID clsid, const DvdAudioSegment* segment, bool titleSetFallback)
{
    RemoveSourceFilters();
    CDSLibFiltersManager manager;
    HRESULT hr = manager.CreateFilter(clsid, &m_pSource);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    WCHAR path[MAX_PATH];
    if (segment->m_sourcePath.size() >= MAX_PATH || FAILED(ToWideFileApi(path, MAX_PATH, segment->GetSourcePath())))
        return DSLIB_TRACEHR(E_INVALIDARG);
    // An audio CD named by its drive or folder: its first track's file opens the disc.
    WCHAR track[MAX_PATH] = L"";
    GUID kind = GUID_NULL;
    if (IsEqualGUID(clsid, CLSID_DSLibCdAudioSource) && SUCCEEDED(ClassifyMediaPath(path, &kind, track, MAX_PATH)) &&
        IsEqualGUID(kind, DSLIB_SOURCEKIND_AUDIOCD) && track[0] != L'\0')
        lstrcpynW(path, track, MAX_PATH);
    IFileSourceFilter* file = nullptr;
    hr = m_pSource->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    hr = file->Load(path, nullptr);
    if (FAILED(hr) && titleSetFallback) {
        WCHAR ifo[MAX_PATH + 16];
        _snwprintf(ifo, MAX_PATH + 16, L"%s\\VTS_01_1.IFO", path);
        ifo[MAX_PATH + 15] = L'\0';
        hr = file->Load(ifo, nullptr);
    }
    file->Release();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_OK;
}

HRESULT CDSLibDvdAudioEncoder::BuildDvdSourceChain(const DvdAudioSegment* segment)
{
    HRESULT hr = LoadSourceFilter(CLSID_KWDvdPlusSource, segment, true);
    if (FAILED(hr))
        return hr;

    // A chapter is played as a window of its whole title: the chapter's own sectors hold
    // the audio of about half a second before it and lack that of its last half second.
    // The source runs from a little before the window to a little after it, and the trim
    // cuts the decoded samples at the window's edges, so that the chapters either side of
    // a mark meet at the same sample. A title's own start and end are no cut: all the
    // audio of its cells is its own.
    LONGLONG chapterStart = 0, chapterStop = 0, titleLength = 0;
    hr = SelectOnSource(m_pSource, [&](IDvdPlusInfo2* info, IDvdPlusControls2* controls) {
        int titles = 0, chapters = 0;
        HRESULT selected = info->GetTitleCount(&titles);
        if (SUCCEEDED(selected) && (segment->m_title < 0 || segment->m_title >= titles))
            selected = E_FAIL;
        if (SUCCEEDED(selected))
            selected = info->GetChapterCount(segment->m_title, &chapters);
        if (SUCCEEDED(selected))
            selected = controls->SelectTitle(segment->m_title);
        if (SUCCEEDED(selected) && FAILED(info->GetTitleInfo(segment->m_title, nullptr, &titleLength, nullptr)))
            titleLength = 0;
        if (SUCCEEDED(selected) && segment->GetChapterCount() > 0) {
            const int chapter = segment->GetChapter(0);
            if (chapter < 0 || chapter >= chapters)
                selected = E_INVALIDARG;
            REFERENCE_TIME length = 0;
            for (int c = 0; SUCCEEDED(selected) && c <= chapter; ++c) {
                chapterStart += length;
                selected = info->GetChapterDuration(segment->m_title, c, 0, &length);
            }
            chapterStop = chapterStart + length;
        }
        return selected;
    });
    if (FAILED(hr))
        return hr;
    m_windowStart = chapterStart + std::max<LONGLONG>(segment->m_start, 0);
    m_windowStop = chapterStop;
    if (segment->m_stop > 0 && (chapterStop == 0 || chapterStart + segment->m_stop < chapterStop))
        m_windowStop = chapterStart + segment->m_stop;
    if (m_windowStop <= m_windowStart)
        m_windowStop = 0;
    // The title's end is no cut (the window keeps it for the progress).
    m_cutStop = titleLength > 0 && m_windowStop >= titleLength ? 0 : m_windowStop;
    m_seekStart = m_windowStart > 0 ? std::max<LONGLONG>(m_windowStart - kLeadIn, 0) : 0;
    m_seekStop = m_cutStop > 0 ? m_cutStop + kRunOut : 0;

    IGraphBuilder* graph = m_graph->GetGraph();
    hr = graph->AddFilter(m_pSource, L"KW DVD Source");
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);

    // The audio pin: by index, else by stream id, else the first one.
    IPin* pin = nullptr;
    if (segment->m_streamIndex >= 0) {
        hr = FindPinByMediaType(m_pSource, PINDIR_OUTPUT, segment->m_streamIndex, &pin, MEDIATYPE_Audio, nullptr);
    } else if (segment->m_streamId != 0) {
        for (int i = 0; !pin; ++i) {
            IPin* candidate = nullptr;
            if (FindPinByMediaType(m_pSource, PINDIR_OUTPUT, i, &candidate, MEDIATYPE_Audio, nullptr) != S_OK)
                break;
            IDvdPlusPinInfo* pinInfo = nullptr;
            DvdAudioStreamInfo stream = {};
            stream.dwSize = sizeof(stream);
            if (SUCCEEDED(candidate->QueryInterface(IID_IDvdPlusPinInfo, reinterpret_cast<void**>(&pinInfo)))) {
                if (SUCCEEDED(pinInfo->GetAudioInfo(&stream)) &&
                    static_cast<int>(stream.dwStreamId) == segment->m_streamId)
                    pin = candidate, candidate = nullptr;
                pinInfo->Release();
            }
            SafeRelease(candidate);
        }
        hr = pin ? S_OK : FindPinByMediaType(m_pSource, PINDIR_OUTPUT, 0, &pin, MEDIATYPE_Audio, nullptr);
    } else {
        return S_OK;   // no stream chosen: no decoder, so the segment does not connect
    }
    if (hr != S_OK || !pin) {
        SafeRelease(pin);
        return DSLIB_TRACEHR(FAILED(hr) ? hr : VFW_E_NOT_FOUND);
    }
    hr = AddDecoder(pin);
    pin->Release();
    // A DVD LPCM packet's time may belong to a sample inside it: its chapters are cut where
    // a stamped packet begins.
    if (SUCCEEDED(hr) && m_trim)
        m_trim->SetWindow(m_windowStart > 0 ? m_windowStart - m_seekStart : -1,
                          m_cutStop > 0 ? m_cutStop - m_seekStart : 0, m_lpcmDecoder);
    return hr;
}

HRESULT CDSLibDvdAudioEncoder::AddDecoder(IPin* audioPin)
{
    AM_MEDIA_TYPE mt = {};
    HRESULT hr = GetPinMediaType(audioPin, &mt);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    CLSID clsid = GUID_NULL;
    LPCWSTR name = nullptr;
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Audio)) {
        const GUID& s = mt.subtype;
        if (IsEqualGUID(s, kSubtypeDolbyAc3) || IsEqualGUID(s, WaveSubtype(0x92)) ||
            IsEqualGUID(s, WaveSubtype(0x240)) || IsEqualGUID(s, WaveSubtype(0x241)))
            clsid = CLSID_DSLibAc3Decoder, name = L"AC3 Decoder";
        else if (IsEqualGUID(s, kSubtypeMpeg1Packet) || IsEqualGUID(s, kSubtypeMpeg1Payload) ||
                 IsEqualGUID(s, kSubtypeMpeg2Audio) || IsEqualGUID(s, WaveSubtype(0x50)))
            clsid = CLSID_CMpegAudioCodec, name = L"MPEG Decoder";
        else if (IsEqualGUID(s, kSubtypeDvdLpcm))
            clsid = CLSID_KVR9LPCMDecoder, name = L"LPCM Decoder";
    }
    DSLibFreeMediaType(&mt);
    if (!name)
        return DSLIB_TRACEHR(E_FAIL);
    m_lpcmDecoder = IsEqualGUID(clsid, CLSID_KVR9LPCMDecoder) != FALSE;
    IGraphBuilder* graph = m_graph->GetGraph();
    hr = CreateAndAddFilter(graph, &m_pDecoder, clsid, name);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IPin* input = nullptr;
    hr = GetInputPin(m_pDecoder, 0, &input);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    hr = graph->Connect(audioPin, input);
    input->Release();
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    hr = ApplyAc3Settings();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_OK;
}

// The AC-3 decoder's settings: a read of the speaker layout, two switches on, level 6.
HRESULT CDSLibDvdAudioEncoder::ApplyAc3Settings()
{
    IDSLibAc3DecoderSettings* settings = nullptr;
    if (!m_pDecoder ||
        FAILED(m_pDecoder->QueryInterface(IID_IDSLibAc3DecoderSettings, reinterpret_cast<void**>(&settings))))
        return S_FALSE;
    LONG channels = 0, mask = 0;
    HRESULT hr = settings->GetSpeakerConfig(&channels, &mask);
    if (SUCCEEDED(hr))
        hr = settings->SetOption23(1);
    if (SUCCEEDED(hr))
        hr = settings->SetOption21(1);
    if (SUCCEEDED(hr))
        hr = settings->SetOutputLevel(6.0);
    settings->Release();
    return hr;
}

HRESULT CDSLibDvdAudioEncoder::BuildCdSourceChain(const DvdAudioSegment* segment)
{
    m_windowStart = m_windowStop = m_cutStop = m_seekStart = m_seekStop = 0;
    if (m_trim)
        m_trim->SetWindow(-1, 0);
    HRESULT hr = LoadSourceFilter(CLSID_DSLibCdAudioSource, segment, false);
    if (FAILED(hr))
        return hr;

    hr = SelectOnSource(m_pSource, [segment](IDvdPlusInfo2* info, IDvdPlusControls2* controls) {
        int tracks = 0;
        HRESULT selected = info->GetChapterCount(0, &tracks);
        if (SUCCEEDED(selected) && segment->GetChapterCount() > tracks)
            selected = E_INVALIDARG;
        if (SUCCEEDED(selected))
            selected = segment->GetChapterCount() > 0 ? controls->SelectChapter(0, segment->GetChapter(0))
                                                      : controls->SelectTitle(0);
        return selected;
    });
    if (FAILED(hr))
        return hr;

    IGraphBuilder* graph = m_graph->GetGraph();
    hr = graph->AddFilter(m_pSource, L"KW AudioCD Source");
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IPin* out = nullptr;
    hr = GetOutputPin(m_pSource, 0, &out);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    hr = CreateAndAddFilter(graph, &m_pDecoder, CLSID_WAVEParser, L"MS Wave parser");
    IPin* in = nullptr;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_pDecoder, 0, &in);
    if (SUCCEEDED(hr))
        hr = graph->Connect(out, in);
    SafeRelease(in);
    out->Release();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_OK;
}

// ---- connecting a segment ------------------------------------------------------------------

HRESULT CDSLibDvdAudioEncoder::ConnectSegment(const DvdAudioSegment* segment)
{
    if (!segment || !m_pSource)
        return E_POINTER;
    if (!m_pDecoder)
        return E_INVALIDARG;
    IGraphBuilder* graph = m_graph->GetGraph();
    // The samples go through the trim (the cut to the window) to the encoder or the writer.
    IBaseFilter* sink = m_pEncoder ? m_pEncoder : m_pWriter;
    IBaseFilter* target = m_pTransformer ? m_pTransformer : m_pTrim ? m_pTrim : sink;
    IPin* out = nullptr;
    IPin* in = nullptr;
    HRESULT hr = GetOutputPin(m_pDecoder, 0, &out);
    if (SUCCEEDED(hr))
        hr = GetInputPin(target, 0, &in);
    if (SUCCEEDED(hr) && !m_haveConnectType) {
        // The decoder's first type with the job's PCM format. Only the WAVEFORMATEX itself
        // (18 bytes, no extra data) is written, into a block at least that large.
        hr = GetPinMediaType(out, &m_connectType);
        if (SUCCEEDED(hr)) {
            m_haveConnectType = true;
            if (!m_connectType.pbFormat || m_connectType.cbFormat < sizeof(WAVEFORMATEX)) {
                hr = E_FAIL;
            } else {
                memcpy(m_connectType.pbFormat, &m_pcmFormat, sizeof(WAVEFORMATEX));
                m_connectType.cbFormat = sizeof(WAVEFORMATEX);
                m_connectType.lSampleSize = m_pcmFormat.nBlockAlign;
            }
        }
    }
    if (SUCCEEDED(hr)) {
        hr = graph->ConnectDirect(out, in, &m_connectType);
        if (FAILED(hr)) {
            // Through the audio transformer, which may change rate or channels.
            SafeRelease(in);
            if (m_pTransformer) {
                graph->RemoveFilter(m_pTransformer);
                SafeRelease(m_pTransformer);
            }
            hr = AddTransformer(graph, m_transformerClsid, &m_pTransformer);
            if (SUCCEEDED(hr))
                hr = GetInputPin(m_pTransformer, 0, &in);
            if (SUCCEEDED(hr)) {
                // A decoder that mixes the job's channels itself (at its own rate) does so, as
                // it does for a job at that rate; the transformer then changes the rate only.
                WAVEFORMATEX own = {};
                HRESULT mixed = GetPinWaveFormat(out, &own);
                if (SUCCEEDED(mixed) && own.nSamplesPerSec != m_pcmFormat.nSamplesPerSec) {
                    WAVEFORMATEX format = m_pcmFormat;
                    format.cbSize = 0;
                    format.nSamplesPerSec = own.nSamplesPerSec;
                    format.nAvgBytesPerSec = own.nSamplesPerSec * format.nBlockAlign;
                    AM_MEDIA_TYPE type = m_connectType;
                    type.pbFormat = reinterpret_cast<BYTE*>(&format);
                    type.cbFormat = sizeof(format);
                    mixed = graph->ConnectDirect(out, in, &type);
                } else {
                    mixed = E_FAIL;
                }
                hr = SUCCEEDED(mixed) ? mixed : graph->Connect(out, in);
            }
            IPin* tout = nullptr;
            IPin* tin = nullptr;
            if (SUCCEEDED(hr))
                hr = GetOutputPin(m_pTransformer, 0, &tout);
            if (SUCCEEDED(hr))
                hr = GetInputPin(m_pTrim ? m_pTrim : sink, 0, &tin);
            if (SUCCEEDED(hr))
                hr = graph->ConnectDirect(tout, tin, &m_connectType);
            SafeRelease(tout);
            SafeRelease(tin);
        }
    }
    SafeRelease(out);
    SafeRelease(in);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);

    if (m_pTrim) {
        IPin* tout = nullptr;
        IPin* sin = nullptr;
        IPin* peer = nullptr;
        hr = GetOutputPin(m_pTrim, 0, &tout);
        if (SUCCEEDED(hr) && tout->ConnectedTo(&peer) != S_OK) {
            hr = GetInputPin(sink, 0, &sin);
            if (SUCCEEDED(hr))
                hr = graph->ConnectDirect(tout, sin, &m_connectType);
        }
        SafeRelease(peer);
        SafeRelease(sin);
        SafeRelease(tout);
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }

    if (m_pEncoder) {
        IPin* eout = nullptr;
        IPin* win = nullptr;
        IPin* peer = nullptr;
        hr = GetOutputPin(m_pEncoder, 0, &eout);
        if (SUCCEEDED(hr) && eout->ConnectedTo(&peer) != S_OK) {
            hr = GetInputPin(m_pWriter, 0, &win);
            if (SUCCEEDED(hr))
                hr = graph->Connect(eout, win);
        }
        SafeRelease(peer);
        SafeRelease(win);
        SafeRelease(eout);
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }

    // A DVD title is always set from its start: its audio may begin a few milliseconds
    // before its first picture, and a source that was not set gives those packets times
    // before 0, which a decoder takes for the lead-in of a seek and drops.
    if (m_seekStart > 0 || m_seekStop > 0 || IsEqualGUID(segment->m_sourceKind, DSLIB_SOURCEKIND_DVD))
        return SeekSource();
    IMediaSeeking* seeking = m_graph->GetSeeking();
    LONGLONG zero = 0;
    if (!seeking || FAILED(seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
                                                 AM_SEEKING_NoPositioning)))
        return S_FALSE;
    return S_OK;
}

// The segment's window set on the source's connected pin, which owns its seeking: the graph
// passes positions on through its renderers only, and the writer is none.
HRESULT CDSLibDvdAudioEncoder::SeekSource()
{
    HRESULT hr = VFW_E_NOT_CONNECTED;
    IPin* pin = nullptr;
    for (int i = 0; GetOutputPin(m_pSource, i, &pin) == S_OK; ++i) {
        IPin* peer = nullptr;
        IMediaSeeking* seeking = nullptr;
        if (pin->ConnectedTo(&peer) == S_OK &&
            SUCCEEDED(pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
            LONGLONG start = m_seekStart, stop = m_seekStop;
            hr = seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, stop > 0 ? &stop : nullptr,
                                       stop > 0 ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning);
            seeking->Release();
        }
        SafeRelease(peer);
        SafeRelease(pin);
        if (hr != VFW_E_NOT_CONNECTED)
            break;
    }
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_OK;
}

// The append switch of a job of two or more segments: on before the first segment runs,
// off once the last one has started.
void CDSLibDvdAudioEncoder::SegmentBoundary(const DvdAudioJob* job, int segment, bool begin)
{
    const int count = job->GetSegmentCount();
    if (count < 2 || (begin && segment != 0) || (!begin && segment != count - 1))
        return;
    IBaseFilter* target = m_pEncoder ? m_pEncoder : m_pWriter;
    IKwAudioAppend* append = nullptr;
    if (target && SUCCEEDED(target->QueryInterface(IID_IKwAudioAppend, reinterpret_cast<void**>(&append)))) {
        append->SetAppend(begin ? TRUE : FALSE);
        append->Release();
    }
}
