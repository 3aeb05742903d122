// Base file source and audio file source on real files: chains built in Wine's filter
// graph, stream descriptions against ffprobe, re-opening, refused paths.
#include "dslib_media_test.h"

#include "DSLibAudioFileSource.h"
#include "DSLibFileTags.h"
#include "DSLibFiltersManager.h"
#include "DSLibGuids.h"

#include <algorithm>
#include <cmath>

using namespace dslibtest;

namespace {

using Names = std::vector<std::string>;

// Whether the one open output pin of the graph offers 16-bit PCM.
bool EndsInPcmPin(IFilterGraph* graph, std::string* why)
{
    std::vector<IPin*> open = OpenOutputPins(graph);
    bool pcm = false;
    if (open.size() == 1) {
        WAVEFORMATEX wfx = {};
        pcm = GetPinWaveFormat(open[0], &wfx) == S_OK && wfx.wFormatTag == WAVE_FORMAT_PCM;
        if (!pcm)
            *why = "the open pin's format tag is " + std::to_string(wfx.wFormatTag);
    } else {
        *why = std::to_string(open.size()) + " open output pins";
    }
    for (IPin* pin : open)
        pin->Release();
    return pcm;
}

class AudioFileSource : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        graph = new CDSLibGraph();
        source = new CDSLibAudioFileSource(graph);
    }
    void TearDown() override
    {
        delete source;
        delete graph;
        ComTest::TearDown();
    }
    Names GraphNames() { return FilterNames(graph->GetGraph()); }

    CDSLibGraph* graph = nullptr;
    CDSLibAudioFileSource* source = nullptr;
};

// ---- audio file source ----------------------------------------------------------------------

struct FileCase {
    const char* file;
    HRESULT open;
    Names filters;     // sorted
    WORD tag;          // of GetAudioStreamInfo(0) after a successful Open
    bool durationKnown = true;
    DWORD kbits = 0;   // the stream's bitrate where the file names one
};

// Under Wine the graph gives no duration without a renderer, so the length comes from the
// system's media detector, which reports the decoded format where it decodes through its own
// splitter: MPEG audio files are described by their own first frame instead. For MP3 in WAV
// the detector reports the parser's tag 0x55 and no length (Wine's wave parser gives that
// stream no duration either). MS-ADPCM comes out of Wine's wave parser without a format
// block: the source refuses it.
const FileCase kFiles[] = {
    {"pcm.wav", S_OK, {"Wave parser", "Wave reader"}, WAVE_FORMAT_PCM},
    {"mp3wav.wav", S_OK, {"ACM Wrapper", "Wave parser", "Wave reader"}, WAVE_FORMAT_MPEGLAYER3, false},
    {"tone.mp3", S_OK, {"MP3 Decoder", "Mpeg Splitter", "Mpeg reader"}, WAVE_FORMAT_MPEGLAYER3, true, 128},
    {"tone.mp2", S_OK, {"MPeg1/2 Decoder", "Mpeg Splitter", "Mpeg reader"}, WAVE_FORMAT_MPEG, true, 192},
    {"adpcm.wav", E_FAIL, {"Wave parser", "Wave reader"}, 0},
    {"tone.ogg", E_FAIL, {}, 0},   // no check bytes registered for Ogg files here
    {"text.txt", E_FAIL, {}, 0},
};

TEST_F(AudioFileSource, OpensEachKindIntoOnePcmPinAndDescribesIt)
{
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.file);
        HRESULT hr = source->Open(Media(c.file).c_str());
        EXPECT_EQ(c.open, hr);
        EXPECT_EQ(c.filters, GraphNames());
        if (FAILED(c.open))
            continue;
        std::string why;
        EXPECT_TRUE(EndsInPcmPin(graph->GetGraph(), &why)) << why;
        MediaAudioStreamInfo info = {};
        ASSERT_EQ(S_OK, source->GetAudioStreamInfo(0, &info));
        Probe probe = ProbeOf(c.file);
        EXPECT_EQ(552u, info.size);
        EXPECT_EQ(c.tag, info.formatTag);
        EXPECT_EQ(probe.channels, info.channels);
        EXPECT_EQ((DWORD)probe.rate, info.samplesPerSec);
        if (c.kbits) {
            EXPECT_EQ(c.kbits * 1000 / 8, info.avgBytesPerSec);
        }
        if (c.durationKnown) {
            EXPECT_TRUE(probe.Matches(info.durationSeconds))
                << info.durationSeconds << " s; ffprobe " << probe.seconds << " s, decoded " << probe.decodedSeconds << " s";
        }
        EXPECT_EQ(E_FAIL, source->GetAudioStreamInfo(1, &info));
        // Wine's parsers offer no content interface: the file's own (empty) texts answer.
        Ptr<IAMMediaContent> content;
        ASSERT_EQ(S_OK, source->QueryInterface(IID_IAMMediaContent, content.ppv()));
        BSTR author = nullptr;
        EXPECT_EQ(S_OK, content->get_AuthorName(&author));
        ASSERT_NE(nullptr, author);
        EXPECT_EQ(0u, SysStringLen(author));
        SysFreeString(author);
    }
}

TEST_F(AudioFileSource, ReopeningLeavesNothingOfTheFirstChain)
{
    ASSERT_EQ(S_OK, source->Open(Media("tone.mp3").c_str()));
    ASSERT_EQ(S_OK, source->Open(Media("pcm.wav").c_str()));
    EXPECT_EQ((Names{"Wave parser", "Wave reader"}), GraphNames());
    // A failed chain is taken out as well.
    ASSERT_EQ(E_FAIL, source->Open(Media("adpcm.wav").c_str()));
    ASSERT_EQ(S_OK, source->Open(Media("tone.mp2").c_str()));
    EXPECT_EQ((Names{"MPeg1/2 Decoder", "Mpeg Splitter", "Mpeg reader"}), GraphNames());
    delete source;
    source = nullptr;
    EXPECT_EQ(Names{}, GraphNames()) << "the destructor takes its chain out";
}

TEST_F(AudioFileSource, RefusesAPathThatDoesNotFitInsteadOfOpeningACutOne)
{
    ASSERT_EQ(S_OK, source->Open(Media("pcm.wav").c_str()));
    // The first 259 characters name a file that exists: the cut path must not be opened.
    std::wstring real = Media("pcm.wav");
    std::wstring longPath = real + std::wstring(300 - real.size(), L'x');
    std::wstring cut = longPath.substr(0, 259);
    std::string dir = std::string(DSLIB_MEDIA_DIR);
    std::wstring cutCopy = cut;
    ASSERT_TRUE(CopyFileW(real.c_str(), cutCopy.c_str(), FALSE) || GetLastError() == ERROR_FILENAME_EXCED_RANGE ||
                GetLastError() == ERROR_INVALID_NAME)
        << GetLastError();
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), source->Open(longPath.c_str()));
    EXPECT_EQ(Names{}, GraphNames());
    MediaSourceInfo info;
    memset(&info, 0x5a, sizeof info);
    ASSERT_EQ(S_OK, source->GetSourceInfo(&info));
    EXPECT_EQ(720u, info.size);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, info.kind));
    DeleteFileW(cutCopy.c_str());
}

TEST_F(AudioFileSource, OggFilesOpenWithoutAChainOnceTheirCheckBytesAreRegistered)
{
    HMODULE module = LoadLibraryA(CDSLibFiltersManager::GetProgramFolder() + "KwOggVorbisEncoder.ax");
    ASSERT_NE(nullptr, module);
    auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllRegisterServer"));
    auto unreg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllUnregisterServer"));
    ASSERT_TRUE(reg != nullptr && unreg != nullptr);
    ASSERT_EQ(S_OK, reg());
    HRESULT hr = source->Open(Media("tone.ogg").c_str());
    MediaAudioStreamInfo info = {};
    source->GetAudioStreamInfo(0, &info);
    MediaSourceInfo sourceInfo = {};
    source->GetSourceInfo(&sourceInfo);
    EXPECT_EQ(S_OK, unreg());   // before any check can stop the test: the prefix is shared
    FreeLibrary(module);
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_DSLibOggStream, sourceInfo.kind));
    EXPECT_EQ(Names{}, GraphNames());
    Probe probe = ProbeOf("tone.ogg");
    EXPECT_EQ(probe.channels, info.channels);
    EXPECT_EQ((DWORD)probe.rate, info.samplesPerSec);
    EXPECT_TRUE(probe.Matches(info.durationSeconds)) << info.durationSeconds;
    // The stream's own nominal bitrate, not that of the decoded samples.
    EXPECT_EQ(0x674F, info.formatTag);
    EXPECT_GT(info.avgBytesPerSec, 0u);
    EXPECT_LT(info.avgBytesPerSec * 8, 320000u);
}

// The first frame header of MPEG audio: after an ID3 version 2 tag, past a chance sync pattern
// whose "next frame" is none; the stream's own header of an Ogg Vorbis file.
TEST(FileHeaders, DescribeTheStreamAsTheFileDoes)
{
    auto frames = [](std::vector<uint8_t> head, std::vector<uint8_t> frame, size_t length, int count) {
        for (int i = 0; i < count; ++i) {
            head.insert(head.end(), frame.begin(), frame.end());
            head.resize(head.size() + length - frame.size());
        }
        return head;
    };
    const std::vector<uint8_t> id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 0xFF, 0xFB, 0x90, 0x00};
    const std::vector<uint8_t> chance = {0x00, 0xFF, 0xFB, 0x90, 0x00, 0x12, 0x34};
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool found;
        dslibtags::StreamHeader header;
    } cases[] = {
        {"layer 3, 128 kbit/s, 44.1 kHz stereo", frames({}, {0xFF, 0xFB, 0x90, 0x00}, 417, 3), true, {0x55, 2, 44100, 128000}},
        {"after a tag", frames(id3, {0xFF, 0xFB, 0x90, 0x00}, 417, 2), true, {0x55, 2, 44100, 128000}},
        {"past a chance sync", frames(chance, {0xFF, 0xFB, 0x90, 0x00}, 417, 2), true, {0x55, 2, 44100, 128000}},
        {"MPEG-2 layer 3, 64 kbit/s, 22.05 kHz mono", frames({}, {0xFF, 0xF3, 0x80, 0xC0}, 208, 2), true, {0x55, 1, 22050, 64000}},
        {"layer 2, 192 kbit/s, 48 kHz", frames({}, {0xFF, 0xFD, 0xA4, 0x00}, 576, 2), true, {0x50, 2, 48000, 192000}},
        {"one frame at the end of the data", frames({}, {0xFF, 0xFB, 0x90, 0x00}, 417, 1), true, {0x55, 2, 44100, 128000}},
        {"a free-format frame only", frames({}, {0xFF, 0xFB, 0x00, 0x00}, 417, 2), false, {}},
        {"no frame", std::vector<uint8_t>(1000, 0xFF), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dslibtags::StreamHeader h;
        ASSERT_EQ(c.found, dslibtags::ReadMpegAudioHeader(c.data.data(), c.data.size(), &h));
        if (!c.found)
            continue;
        EXPECT_EQ(c.header.formatTag, h.formatTag);
        EXPECT_EQ(c.header.channels, h.channels);
        EXPECT_EQ(c.header.sampleRate, h.sampleRate);
        EXPECT_EQ(c.header.bitsPerSecond, h.bitsPerSecond);
    }

    // An Ogg page holding the 30-byte identification packet: 2 channels, 48 kHz, nominal 160k.
    std::vector<uint8_t> ogg = {'O', 'g', 'g', 'S', 0, 2};
    ogg.resize(26);
    ogg.push_back(1);    // one segment
    ogg.push_back(30);   // of 30 bytes
    const uint8_t id[30] = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 2, 0x80, 0xBB, 0, 0,
                            0, 0, 0, 0, 0x00, 0x71, 0x02, 0, 0, 0, 0, 0, 0xB8, 1};
    ogg.insert(ogg.end(), id, id + 30);
    dslibtags::StreamHeader h;
    ASSERT_TRUE(dslibtags::ReadVorbisHeader(ogg.data(), ogg.size(), &h));
    EXPECT_EQ(0x674F, h.formatTag);
    EXPECT_EQ(2, h.channels);
    EXPECT_EQ(48000u, h.sampleRate);
    EXPECT_EQ(160000u, h.bitsPerSecond);
    EXPECT_FALSE(dslibtags::ReadVorbisHeader(ogg.data(), ogg.size() - 1, &h)) << "cut short";
    ogg[28] = 'V';
    EXPECT_FALSE(dslibtags::ReadVorbisHeader(ogg.data(), ogg.size(), &h)) << "not Vorbis";
}

// ---- base file source ------------------------------------------------------------------------

// A source that enters the wave parser's pin in both pin lists, as the DVD and CD sources
// enter theirs.
class ParserSource : public CDSLibBaseFileSource {
public:
    explicit ParserSource(CDSLibGraph* graph) : CDSLibBaseFileSource(nullptr, graph) {}
    HRESULT Open(LPCWSTR path) override
    {
        HRESULT hr = CDSLibBaseFileSource::Open(path);
        if (hr != S_OK)
            return hr;
        Ptr<IBaseFilter> reader, parser;
        Ptr<IPin> out, in, pcm;
        IGraphBuilder* g = m_pGraph->GetGraph();
        hr = CreateAndAddFilter(g, &reader, CLSID_AsyncReader, L"Reader");
        Ptr<IFileSourceFilter> file;
        if (SUCCEEDED(hr))
            hr = reader->QueryInterface(IID_IFileSourceFilter, file.ppv());
        if (SUCCEEDED(hr))
            hr = file->Load(path, nullptr);
        if (SUCCEEDED(hr))
            hr = CreateAndAddFilter(g, &parser, CLSID_WAVEParser, L"Parser");
        if (SUCCEEDED(hr)) {
            m_filters.Add(reader);
            m_filters.Add(parser);
            GetOutputPin(reader, 0, &out);
            GetInputPin(parser, 0, &in);
            hr = g->Connect(out, in);
        }
        if (SUCCEEDED(hr))
            hr = GetOutputPin(parser, 0, &pcm);
        CDSLibCnPin record;
        if (SUCCEEDED(hr))
            hr = record.Attach(pcm, -1);
        if (SUCCEEDED(hr))
            hr = AppendPinRecord(&m_sourcePins, record);
        if (SUCCEEDED(hr))
            hr = AppendPinRecord(&m_outputPins, record);
        return hr;
    }
};

TEST_F(ComTest, BaseSourceDescribesItsPinsAndAnswersOnlyItsParts)
{
    CDSLibGraph graph;
    ParserSource source(&graph);
    ASSERT_EQ(S_OK, source.Open(Media("pcm.wav").c_str()));
    MediaSourceInfo info = {};
    ASSERT_EQ(S_OK, source.GetSourceInfo(&info));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_WAVE, info.kind));
    EXPECT_STREQ(GetGuidName(MEDIASUBTYPE_WAVE), info.kindName);

    int count = -1;
    ASSERT_EQ(S_OK, source.GetAudioStreamCount(&count));
    EXPECT_EQ(1, count);
    ASSERT_EQ(S_OK, source.GetVideoStreamCount(&count));
    EXPECT_EQ(0, count);
    MediaAudioStreamInfo audio = {};
    EXPECT_EQ(E_INVALIDARG, source.GetAudioStreamInfo(1, &audio));
    EXPECT_EQ(E_INVALIDARG, source.GetAudioStreamInfo(-1, &audio));
    EXPECT_EQ(E_POINTER, source.GetAudioStreamInfo(0, nullptr));
    MediaVideoStreamInfo video = {};
    EXPECT_EQ(E_INVALIDARG, source.GetVideoStreamInfo(0, &video));
    ASSERT_EQ(S_OK, source.GetAudioStreamInfo(0, &audio));
    EXPECT_EQ(552u, audio.size);
    EXPECT_EQ(WAVE_FORMAT_PCM, audio.formatTag);
    EXPECT_EQ(44100u, audio.samplesPerSec);
    EXPECT_STREQ("", audio.description);
    ASSERT_EQ(S_OK, source.GetSourceAudioStreamInfo(0, &audio));
    EXPECT_EQ(std::string("Audio stream[0] Subtype[") + GetGuidName(MEDIASUBTYPE_PCM) + "] Format type[" +
                  GetGuidName(FORMAT_WaveFormatEx) + "] ",
              audio.description);

    void* part = nullptr;
    EXPECT_EQ(E_NOINTERFACE, source.NonDelegatingQueryInterface(IID_IUnknown, &part));
    EXPECT_EQ(E_POINTER, source.NonDelegatingQueryInterface(IID_IDSLibSourceMediaInfo, nullptr));
    Ptr<ISourceStreamSelector> selector;
    ASSERT_EQ(S_OK, source.QueryInterface(IID_ISourceStreamSelector, selector.ppv()));
    EXPECT_EQ(E_NOTIMPL, selector->GetAudioStreamCount(&count));
    EXPECT_EQ(E_NOTIMPL, selector->SelectAudioStream(0, 1));
    Ptr<IDSLibAMMediaContent> content;
    ASSERT_EQ(S_OK, selector->QueryInterface(IID_IDSLibAMMediaContent, content.ppv()));
    BSTR text = nullptr;
    EXPECT_EQ(E_NOTIMPL, content->get_Title(&text));   // no content interface, no fall-back
    EXPECT_EQ(E_NOTIMPL, source.ReadMediaContent());
    EXPECT_EQ(E_NOTIMPL, source.Reserved4());
    EXPECT_EQ(E_POINTER, source.Reserved1(nullptr));
    EXPECT_EQ(E_NOTIMPL, source.SelectChapter(0, 1));
    EXPECT_EQ(S_FALSE, source.Rebuild());
    IDSLibCnManager* manager = nullptr;
    ASSERT_EQ(S_OK, source.GetCnManager(&manager));
    EXPECT_EQ(1, manager->GetCount(DSLIB_PINKIND_AUDIO));

    EXPECT_EQ(E_FAIL, source.Open(L""));
    EXPECT_EQ(Names{}, FilterNames(graph.GetGraph()));
}

} // namespace

// Media types handed out by the system's media detector are read only as far as their
// format block goes.
TEST(AudioStreamFromType, ReadsOnlyCompleteFormatBlocks)
{
    BYTE block[32] = {};
    WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    DWORD vorbis[4] = {2, 48000, 0, 128000};
    struct Case {
        GUID format;
        const void* data;
        ULONG size;
        bool filled;
        WORD tag;
    } cases[] = {
        {FORMAT_WaveFormatEx, &wfx, 16, true, WAVE_FORMAT_PCM},
        {FORMAT_WaveFormatEx, &wfx, 14, false, 0},
        {FORMAT_WaveFormatEx, nullptr, 18, false, 0},
        {FORMAT_DSLibVorbis, vorbis, 16, true, WAVE_FORMAT_DSLIB_OGG_VORBIS},
        {FORMAT_DSLibVorbis, vorbis, 12, false, 0},
        {FORMAT_VideoInfo, &wfx, 18, false, 0},
    };
    for (const Case& c : cases) {
        memset(block, 0, sizeof block);
        if (c.data != nullptr)
            memcpy(block, c.data, c.size);
        AM_MEDIA_TYPE mt = {};
        mt.majortype = MEDIATYPE_Audio;
        mt.formattype = c.format;
        mt.pbFormat = c.data != nullptr ? block : nullptr;
        mt.cbFormat = c.size;
        MediaAudioStreamInfo info = {};
        EXPECT_EQ(c.filled, FillAudioStreamFromType(&mt, &info)) << c.size;
        EXPECT_EQ(c.tag, info.formatTag);
        if (c.tag == WAVE_FORMAT_DSLIB_OGG_VORBIS) {
            EXPECT_EQ(2, info.channels);
            EXPECT_EQ(48000u, info.samplesPerSec);
            EXPECT_EQ(16000u, info.avgBytesPerSec);
            EXPECT_EQ(16u, info.bitsPerSample);
        }
    }
    EXPECT_FALSE(FillAudioStreamFromType(nullptr, nullptr));
}
