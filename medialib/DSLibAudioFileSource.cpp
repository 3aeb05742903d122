/*
 * Opens an audio file, builds a filter chain for it on the owner's graph and keeps the chain's
 * decoded output pin, a description of the stream and the tag texts. Open picks the chain by the
 * kind the base class found. A builder reads the format at the parser or reader into m_stream and
 * adds a decoder only when it is not PCM. The length is filled in next, and MPEG and Ogg files
 * then have their own headers read, which overwrite the format. This order matters, because the
 * format tag from the pin chooses the decoder.
 */
#include "DSLibAudioFileSource.h"
#include "DSLibFileTags.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <dmoreg.h>
#include <wmsdkidl.h>

#include <cstring>
#include <vector>

using dslib::SafeRelease;

namespace {

// {38BE3000-DBF4-11D0-860E-00A024CFEF6D}: the system's MPEG Layer-3 decoder filter.
constexpr CLSID kClsidMp3Decoder = {0x38be3000, 0xdbf4, 0x11d0, {0x86, 0x0e, 0x00, 0xa0, 0x24, 0xcf, 0xef, 0x6d}};
// The WMA decoder media object and the category it is registered in.
constexpr CLSID kClsidWmaDecoderDmo = {0x2eeb4adf, 0x4578, 0x4d10, {0xbc, 0xa7, 0xbb, 0x95, 0x5f, 0x56, 0x32, 0x0a}};

// Connects the first output pin of `from` to the first input pin of `to`.
HRESULT ConnectFirstPins(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to)
{
    IPin* out = nullptr;
    IPin* in = nullptr;
    HRESULT hr = GetOutputPin(from, 0, &out);
    if (SUCCEEDED(hr))
        hr = GetInputPin(to, 0, &in);
    // Connect may insert further filters when the two pins do not agree directly. The connection
    // outlives the two pin references released below.
    if (SUCCEEDED(hr))
        hr = graph->Connect(out, in);
    SafeRelease(out);
    SafeRelease(in);
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
}

HRESULT LoadFile(IBaseFilter* filter, LPCWSTR path)
{
    IFileSourceFilter* source = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    // With no type given, the filter works out the media type itself. Callers load the file before
    // they connect or ask for pins, since what the reader offers depends on the file.
    hr = source->Load(path, nullptr);
    source->Release();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
}

// The first type an output pin offers with an MPEG Layer-3 wave format.
bool FindLayer3Type(IPin* pin, MediaAudioStreamInfo* info)
{
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types)))
        return false;
    bool found = false;
    AM_MEDIA_TYPE* mt = nullptr;
    while (!found && types->Next(1, &mt, nullptr) == S_OK) {
        if (mt == nullptr)
            continue;
        // The size is tested before the tag is read. A bare 14-byte WAVEFORMAT passes here, but
        // FillAudioStreamFromType needs 16 bytes, so the search then goes on to the next type.
        if (IsEqualGUID(mt->majortype, MEDIATYPE_Audio) && IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) &&
            mt->pbFormat != nullptr && mt->cbFormat >= sizeof(WAVEFORMAT) &&
            reinterpret_cast<const WAVEFORMAT*>(mt->pbFormat)->wFormatTag == WAVE_FORMAT_MPEGLAYER3)
            found = FillAudioStreamFromType(mt, info);
        // The enumerator hands each type over to its caller; the fields wanted were copied before
        // this.
        DSLibDeleteMediaType(mt);
    }
    types->Release();
    return found;
}

} // namespace

bool FillAudioStreamFromType(const AM_MEDIA_TYPE* mt, MediaAudioStreamInfo* info)
{
    // When this returns false nothing in info has been changed, so a caller keeps what it had from
    // an earlier attempt.
    if (mt == nullptr || info == nullptr || mt->pbFormat == nullptr)
        return false;
    if (IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) && mt->cbFormat >= sizeof(PCMWAVEFORMAT)) {
        WAVEFORMATEX wfx = {};
        // Copies at most the 18 bytes of WAVEFORMATEX into a zeroed structure: a 16-byte PCM block
        // leaves cbSize 0, and of a 30-byte MP3 block only the common start is taken.
        memcpy(&wfx, mt->pbFormat, mt->cbFormat < sizeof wfx ? mt->cbFormat : sizeof wfx);
        info->formatTag = wfx.wFormatTag;
        info->channels = wfx.nChannels;
        info->samplesPerSec = wfx.nSamplesPerSec;
        info->avgBytesPerSec = wfx.nAvgBytesPerSec;
        info->bitsPerSample = wfx.wBitsPerSample;
        return true;
    }
    if (IsEqualGUID(mt->formattype, FORMAT_DSLibVorbis) && mt->cbFormat >= 4 * sizeof(DWORD)) {
        DWORD fields[4];
        memcpy(fields, mt->pbFormat, sizeof fields);
        info->formatTag = WAVE_FORMAT_DSLIB_OGG_VORBIS;
        info->channels = (WORD)fields[0];
        info->samplesPerSec = fields[1];
        // The block holds bits per second: 128000 becomes 16000 bytes per second.
        info->avgBytesPerSec = fields[3] / 8;
        info->bitsPerSample = 16;
        return true;
    }
    return false;
}

CDSLibAudioFileSource::CDSLibAudioFileSource(CDSLibGraph* graph) : CDSLibBaseFileSource(nullptr, graph), m_pOutputPin(nullptr)
{
    memset(&m_stream, 0, sizeof m_stream);
}

CDSLibAudioFileSource::~CDSLibAudioFileSource()
{
    Lock lock(&m_lock);
    // The output pin first: a parser taken out of the graph may free its pins.
    SafeRelease(m_pOutputPin);
    if (m_pGraph != nullptr && m_pGraph->GetGraph() != nullptr)
        m_filters.RemoveAllFromGraph(m_pGraph->GetGraph());
}

HRESULT CDSLibAudioFileSource::Open(LPCWSTR path)
{
    if (path == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    SafeRelease(m_pOutputPin);
    HRESULT hr = CDSLibBaseFileSource::Open(path);
    if (FAILED(hr))
        return hr;
    SafeRelease(m_pContent);
    for (auto& text : m_content.text)
        text[0] = L'\0';
    // Must be cleared before a chain is built: a format tag of 0 means unknown to the builders,
    // and a tag left from the last file would choose the wrong decoder.
    memset(&m_stream, 0, sizeof m_stream);
    m_stream.size = sizeof(MediaAudioStreamInfo);
    const GUID& kind = m_info.kind;
    if (IsEqualGUID(kind, MEDIASUBTYPE_WAVE) || IsEqualGUID(kind, MEDIASUBTYPE_AU) || IsEqualGUID(kind, MEDIASUBTYPE_AIFF))
        hr = BuildWaveChain();
    else if (IsEqualGUID(kind, MEDIASUBTYPE_MPEG1Audio))
        hr = BuildMpegChain();
    else if (IsEqualGUID(kind, MEDIASUBTYPE_Asf) || IsEqualGUID(kind, MEDIASUBTYPE_DSLibAsfStream))
        hr = BuildAsfChain();
    else if (IsEqualGUID(kind, MEDIASUBTYPE_DSLibOggStream)) {
        // No chain: the encoder's own graph reads Ogg files.
        m_stream.formatTag = WAVE_FORMAT_DSLIB_OGG_VORBIS;
        hr = S_OK;
    } else
        return E_FAIL;
    // The result is not looked at: a file whose length cannot be found still opens, with a
    // duration of 0.
    if (SUCCEEDED(hr))
        FillStream();
    // Comes last because the media detector in FillStream may write a format too, and the file's
    // own header has to win. ASF files got their texts from the reader's header in BuildAsfChain.
    if (SUCCEEDED(hr) && (IsEqualGUID(kind, MEDIASUBTYPE_MPEG1Audio) || IsEqualGUID(kind, MEDIASUBTYPE_DSLibOggStream)))
        ReadOwnTags(IsEqualGUID(kind, MEDIASUBTYPE_DSLibOggStream) != FALSE);
    return hr;
}

void CDSLibAudioFileSource::ReadOwnTags(bool ogg)
{
    // Sharing is wide because the chain's reader may have the same file open. If the file cannot
    // be opened, the stream and the texts stay as the chain left them.
    HANDLE file = CreateFileW(m_szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::vector<uint8_t> head(dslibtags::kHeadBytes);
    DWORD got = 0;
    // A failed read empties the buffer, so the header and tag readers below are given no data.
    if (!ReadFile(file, head.data(), DWORD(head.size()), &got, nullptr))
        got = 0;
    head.resize(got);
    uint8_t last[128] = {};
    size_t lastSize = 0;
    LARGE_INTEGER size = {}, at = {};
    // A version 1 ID3 tag is the last 128 bytes of a file, so in a file of 1000 bytes the read
    // starts at 872. Shorter files and incomplete reads leave lastSize at 0.
    at.QuadPart = -128;
    DWORD tailGot = 0;
    if (!ogg && GetFileSizeEx(file, &size) && size.QuadPart >= 128 && SetFilePointerEx(file, at, nullptr, FILE_END) &&
        ReadFile(file, last, sizeof last, &tailGot, nullptr) && tailGot == sizeof last)
        lastSize = sizeof last;
    CloseHandle(file);
    // The stream as the file itself describes it: a splitter or media detector that decodes on
    // its own reports PCM at the decoded rate instead of the file's format and bitrate.
    dslibtags::StreamHeader own;
    if (ogg ? dslibtags::ReadVorbisHeader(head.data(), head.size(), &own)
            : dslibtags::ReadMpegAudioHeader(head.data(), head.size(), &own)) {
        // Replaced only when the header could be read. Sample size and duration are not touched
        // here and keep the chain's values.
        m_stream.formatTag = own.formatTag;
        m_stream.channels = own.channels;
        m_stream.samplesPerSec = own.sampleRate;
        m_stream.avgBytesPerSec = own.bitsPerSecond / 8;
    }
    dslibtags::TagTexts tags;
    if (ogg) {
        dslibtags::ReadVorbisComments(head.data(), head.size(), &tags);
    } else {
        // Version 1 first: a version 2 tag's fields win over it.
        dslibtags::ReadId3v1(last, lastSize, &tags);
        dslibtags::TagTexts v2;
        if (dslibtags::ReadId3v2(head.data(), head.size(), &v2)) {
            // Only fields with text replace those of version 1; an empty title in the version 2
            // tag does not erase a good one.
            if (!v2.title.empty())
                tags.title = v2.title;
            if (!v2.author.empty())
                tags.author = v2.author;
        }
    }
    auto store = [this](int item, const std::string& utf8) {
        WCHAR* text = m_content.text[item];
        // The length is passed without a terminator, so the result needs one added below. A text
        // of more than 1023 characters makes the conversion return 0 and is stored as empty, not
        // cut.
        const int n = utf8.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text, 1023);
        text[n > 0 ? n : 0] = L'\0';
    };
    store(MEDIACONTENT_TITLE, tags.title);
    store(MEDIACONTENT_AUTHOR, tags.author);
}

HRESULT CDSLibAudioFileSource::AddListed(IBaseFilter** ppFilter, REFCLSID clsid, LPCWSTR name)
{
    // The caller receives a reference of its own and releases it once the chain is built; the
    // graph keeps the filter alive after that.
    HRESULT hr = CreateAndAddFilter(m_pGraph->GetGraph(), ppFilter, clsid, name);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    // Every filter of a chain is listed at once, so that the next Open takes it out again
    // whether the chain was finished or not.
    m_filters.Add(*ppFilter);
    return hr;
}

void CDSLibAudioFileSource::KeepContentInterface(IBaseFilter* filter)
{
    // The interface is optional. Without it GetContent falls back to the texts in m_content.
    SafeRelease(m_pContent);
    if (FAILED(filter->QueryInterface(IID_IAMMediaContent, reinterpret_cast<void**>(&m_pContent))))
        m_pContent = nullptr;
}

HRESULT CDSLibAudioFileSource::OpenThroughParser(REFCLSID parserClsid, LPCWSTR readerName, LPCWSTR parserName,
                                                 IBaseFilter** ppParser, IPin** ppParserOut)
{
    // Builds reader and parser, each step running only if the one before succeeded. The parser can
    // be set even when a later step failed, so callers release both the parser and the pin on
    // every path.
    if (m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr)
        return E_POINTER;
    if (m_szPath[0] == L'\0')
        return E_FAIL;
    IBaseFilter* reader = nullptr;
    HRESULT hr = AddListed(&reader, CLSID_AsyncReader, readerName);
    if (SUCCEEDED(hr))
        hr = LoadFile(reader, m_szPath);
    if (SUCCEEDED(hr))
        hr = AddListed(ppParser, parserClsid, parserName);
    if (SUCCEEDED(hr))
        hr = ConnectFirstPins(m_pGraph->GetGraph(), reader, *ppParser);
    if (SUCCEEDED(hr)) {
        // The output pin is asked for only after the connection, because a parser creates its
        // output pins from the data it reads at its input.
        KeepContentInterface(*ppParser);
        hr = GetOutputPin(*ppParser, 0, ppParserOut);
    }
    SafeRelease(reader);
    return hr;
}

HRESULT CDSLibAudioFileSource::UseOrDecode(IBaseFilter* parser, IPin*& parserOut, REFCLSID decoderClsid, LPCWSTR decoderName)
{
    // Tag 0 means that the format could not be read from the pin; the builders leave that check to
    // this method.
    if (m_stream.formatTag == 0)
        return E_FAIL;
    // PCM needs no decoder, so the parser's own pin becomes the output. The reference moves to the
    // member, and the caller's variable is cleared so that its SafeRelease does not drop it.
    if (m_stream.formatTag == WAVE_FORMAT_PCM) {
        m_pOutputPin = parserOut;
        parserOut = nullptr;
        return S_OK;
    }
    IBaseFilter* decoder = nullptr;
    HRESULT hr = AddListed(&decoder, decoderClsid, decoderName);
    if (SUCCEEDED(hr))
        hr = ConnectFirstPins(m_pGraph->GetGraph(), parser, decoder);
    // The reference obtained here stays in m_pOutputPin until the next Open or the destructor.
    if (SUCCEEDED(hr))
        hr = GetOutputPin(decoder, 0, &m_pOutputPin);
    SafeRelease(decoder);
    return hr;
}

HRESULT CDSLibAudioFileSource::BuildWaveChain()
{
    IBaseFilter* parser = nullptr;
    IPin* parserOut = nullptr;
    HRESULT hr = OpenThroughParser(CLSID_WAVEParser, L"Wave reader", L"Wave parser", &parser, &parserOut);
    if (SUCCEEDED(hr)) {
        GetPinAudioStreamInfo(&m_stream, parserOut);
        // The ACM wrapper decodes compressed wave formats with the system's installed ACM codecs,
        // so one filter serves them all.
        hr = UseOrDecode(parser, parserOut, CLSID_ACMWrapper, L"ACM Wrapper");
    }
    SafeRelease(parserOut);
    SafeRelease(parser);
    return hr;
}

HRESULT CDSLibAudioFileSource::BuildMpegChain()
{
    IBaseFilter* splitter = nullptr;
    IPin* splitterOut = nullptr;
    HRESULT hr = OpenThroughParser(CLSID_MPEG1Splitter, L"Mpeg reader", L"Mpeg Splitter", &splitter, &splitterOut);
    if (SUCCEEDED(hr)) {
        // The splitter can offer several types for one stream. A Layer-3 wave format is preferred,
        // since it picks the MP3 decoder below; otherwise the pin's general description decides.
        if (!FindLayer3Type(splitterOut, &m_stream))
            GetPinAudioStreamInfo(&m_stream, splitterOut);
        if (m_stream.formatTag == WAVE_FORMAT_MPEGLAYER3)
            hr = UseOrDecode(splitter, splitterOut, kClsidMp3Decoder, L"MP3 Decoder");
        else
            hr = UseOrDecode(splitter, splitterOut, CLSID_CMpegAudioCodec, L"MPeg1/2 Decoder");
    }
    SafeRelease(splitterOut);
    SafeRelease(splitter);
    return hr;
}

HRESULT CDSLibAudioFileSource::BuildAsfChain()
{
    if (m_pGraph == nullptr || m_pGraph->GetFilterGraph2() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    IBaseFilter* reader = nullptr;
    IBaseFilter* decoder = nullptr;
    IPin* readerOut = nullptr;
    HRESULT hr = AddListed(&reader, CLSID_WMAsfReader, L"WMAsfReader");
    // This reader also splits the file, so no parser follows; its output pins appear once the file
    // is loaded.
    if (SUCCEEDED(hr))
        hr = LoadFile(reader, m_szPath);
    if (SUCCEEDED(hr))
        hr = GetOutputPin(reader, 0, &readerOut);
    if (SUCCEEDED(hr)) {
        GetPinAudioStreamInfo(&m_stream, readerOut);
        if (m_stream.formatTag == 0) {
            hr = E_FAIL;
        } else if (m_stream.formatTag == WAVE_FORMAT_PCM) {
            // The reference moves to the member, as in UseOrDecode, so the release at the end
            // finds null.
            m_pOutputPin = readerOut;
            readerOut = nullptr;
        } else {
            // The decoder is a media object and needs a wrapper filter, so it cannot go through
            // AddListed; it is listed by hand once the graph has accepted it.
            hr = CreateDmoWrapperFilter(&decoder, kClsidWmaDecoderDmo, DMOCATEGORY_AUDIO_DECODER);
            if (SUCCEEDED(hr)) {
                hr = graph->AddFilter(decoder, L"WMF Audio Decoder");
                if (SUCCEEDED(hr))
                    m_filters.Add(decoder);
            }
            if (SUCCEEDED(hr))
                hr = ConnectFirstPins(graph, reader, decoder);
            if (SUCCEEDED(hr))
                hr = GetOutputPin(decoder, 0, &m_pOutputPin);
        }
    }
    if (SUCCEEDED(hr)) {
        IWMHeaderInfo* header = nullptr;
        // The header is a bonus: a reader without this interface leaves the texts empty and the
        // chain still counts as built.
        if (SUCCEEDED(reader->QueryInterface(__uuidof(IWMHeaderInfo), reinterpret_cast<void**>(&header)))) {
            for (auto& text : m_content.text)
                text[0] = L'\0';
            struct Attribute {
                LPCWSTR name;
                int item;
            } attributes[] = {
                {L"Title", MEDIACONTENT_TITLE},           {L"Author", MEDIACONTENT_AUTHOR},
                {L"Description", MEDIACONTENT_DESCRIPTION}, {L"Rating", MEDIACONTENT_RATING},
                {L"Copyright", MEDIACONTENT_COPYRIGHT},   {L"BannerImageURL", MEDIACONTENT_MOREINFOBANNERURL},
            };
            for (const Attribute& a : attributes) {
                // Stream 0 asks for attributes of the whole file. The call writes to these three
                // variables, so they are set again for each attribute.
                WORD stream = 0;
                WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
                // In bytes: room for 1023 wide characters, which leaves the last place of the
                // field for the terminator.
                WORD length = 2046;
                WCHAR* text = m_content.text[a.item];
                if (FAILED(header->GetAttributeByName(&stream, a.name, &type, reinterpret_cast<BYTE*>(text), &length)) ||
                    type != WMT_TYPE_STRING) {
                    // A failed call or a value of another type may have left bytes in the field;
                    // they must not show up as text.
                    text[0] = L'\0';
                    continue;
                }
                // The value comes as it is stored: terminate it within the field.
                size_t chars = length / sizeof(WCHAR);
                // A length of 12 bytes gives index 6; anything longer than the field is held at
                // 1023.
                text[chars < 1023 ? chars : 1023] = L'\0';
            }
            header->Release();
        }
    }
    SafeRelease(readerOut);
    SafeRelease(reader);
    SafeRelease(decoder);
    return hr;
}

HRESULT CDSLibAudioFileSource::FillStream()
{
    if (m_pGraph == nullptr)
        return E_POINTER;
    // Tries the sources of the length in turn and stops at the first that answers: the graph's
    // seeking, its position interface, its stop position, the output pin and at last the media
    // detector.
    IMediaSeeking* seeking = m_pGraph->GetSeeking();
    if (seeking != nullptr) {
        LONGLONG duration = 0;
        if (SUCCEEDED(seeking->GetDuration(&duration))) {
            // Seeking counts in units of 100 ns: 1800000000 become 180.0 seconds.
            m_stream.durationSeconds = (double)duration / 10000000.0;
            return S_OK;
        }
        IMediaPosition* position = m_pGraph->GetPosition();
        REFTIME length = 0;
        if (position != nullptr && SUCCEEDED(position->get_Duration(&length))) {
            // Already in seconds, so it is not divided like the others.
            m_stream.durationSeconds = length;
            return S_OK;
        }
        LONGLONG current = 0, stop = 0;
        if (SUCCEEDED(seeking->GetPositions(&current, &stop))) {
            // The stop position is taken for the length when neither duration call succeeded.
            m_stream.durationSeconds = (double)stop / 10000000.0;
            return S_OK;
        }
    }
    // A chain without a renderer gives the graph no length; the chain's own output pin
    // knows it without the second graph the media detector would build.
    if (m_pOutputPin != nullptr) {
        IMediaSeeking* pinSeeking = nullptr;
        if (SUCCEEDED(m_pOutputPin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&pinSeeking)))) {
            LONGLONG duration = 0;
            const HRESULT hr = pinSeeking->GetDuration(&duration);
            pinSeeking->Release();
            // A length of 0 counts as unknown here and passes the question on to the detector.
            if (SUCCEEDED(hr) && duration > 0) {
                m_stream.durationSeconds = (double)duration / 10000000.0;
                return S_OK;
            }
        }
    }
    return FillStreamFromDetector();
}

HRESULT CDSLibAudioFileSource::FillStreamFromDetector()
{
    IMediaDet* detector = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, reinterpret_cast<void**>(&detector));
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    BSTR name = SysAllocString(m_szPath);
    // A null string here can only mean that memory ran out, since m_szPath is an array;
    // SysFreeString accepts null.
    hr = name != nullptr ? detector->put_Filename(name) : E_OUTOFMEMORY;
    SysFreeString(name);
    LONG streams = 0;
    if (SUCCEEDED(hr))
        hr = detector->get_OutputStreams(&streams);
    bool found = false;
    // Streams that are not audio or cannot be selected are skipped. With several audio streams the
    // values of the last one remain.
    for (LONG i = 0; SUCCEEDED(hr) && i < streams; ++i) {
        GUID major = GUID_NULL;
        if (FAILED(detector->put_CurrentStream(i)) || FAILED(detector->get_StreamType(&major)) ||
            !IsEqualGUID(major, MEDIATYPE_Audio))
            continue;
        found = true;
        double length = 0;
        if (SUCCEEDED(detector->get_StreamLength(&length)))
            m_stream.durationSeconds = length;
        AM_MEDIA_TYPE mt = {};
        if (SUCCEEDED(detector->get_StreamMediaType(&mt))) {
            // Can replace the format read from the pin; if the type is not understood, the earlier
            // values stay. The format block belongs to this method and is freed next.
            FillAudioStreamFromType(&mt, &m_stream);
            DSLibFreeMediaType(&mt);
        }
    }
    detector->Release();
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    return found ? S_OK : E_FAIL;
}

STDMETHODIMP CDSLibAudioFileSource::GetAudioStreamInfo(int index, MediaAudioStreamInfo* info)
{
    if (info == nullptr)
        return E_POINTER;
    if (index != 0)
        return E_FAIL;
    *info = m_stream;
    // Set here as well, since m_stream is all zero until the first Open.
    info->size = sizeof(MediaAudioStreamInfo);
    return S_OK;
}

IPin* CDSLibAudioFileSource::GetDecodedPin()
{
    Lock lock(&m_lock);
    // The caller owns the reference it gets and must release it. The result is null before a file
    // is opened, after a failed Open and for Ogg files, which have no chain.
    if (m_pOutputPin != nullptr)
        m_pOutputPin->AddRef();
    return m_pOutputPin;
}

HRESULT CDSLibAudioFileSource::GetContent(int item, BSTR* text)
{
    Lock lock(&m_lock);
    HRESULT hr = CDSLibBaseFileSource::GetContent(item, text);
    // Guards the index into m_content below; such a request gets the base class's answer
    // unchanged.
    if (item < 0 || item >= MEDIACONTENT_COUNT || text == nullptr)
        return hr;
    // An empty answer of the chain's content interface leaves room for the file's own tags.
    if (SUCCEEDED(hr) && *text != nullptr && SysStringLen(*text) > 0)
        return hr;
    if (SUCCEEDED(hr) && *text != nullptr) {
        // The empty string would leak when the pointer is overwritten below.
        SysFreeString(*text);
        *text = nullptr;
    }
    *text = SysAllocString(m_content.text[item]);
    // A text that is empty here too still gives S_OK with an empty string; E_NOTIMPL is left for a
    // failed allocation.
    return *text != nullptr ? S_OK : E_NOTIMPL;
}
