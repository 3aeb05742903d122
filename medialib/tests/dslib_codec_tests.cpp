// Audio codec and format selectors: their rules on a graph of their own, and a real format
// choice in the audio encoder's graph (PCM WAV -> MP3 encoder -> audio file writer) whose
// written file the outside tools check afterwards (codec_files.py).
#include "dslib_media_test.h"

#include "DSLibAudioCodec.h"
#include "DSLibAudioEncoder.h"
#include "DSLibGuids.h"

#include <KwAudioFilters.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

using namespace dslibtest;

namespace {

int CountOf(const std::vector<std::string>& names, const char* name)
{
    return (int)std::count(names.begin(), names.end(), std::string(name));
}

TEST_F(ComTest, CodecSelectorListsTheEncodersAndKeepsItsSelectionRules)
{
    HRESULT hr = S_OK;
    {
        CDSLibAudioCodec none(&hr, nullptr, nullptr);
        EXPECT_EQ(E_FAIL, hr) << "no graph";
    }
    CDSLibGraph graph;
    CDSLibAudioCodec codec(&hr, &graph, &graph.GetLog());
    ASSERT_EQ(S_OK, hr);
    IDSLibAudioCodecSelector* selector = &codec;

    int count = 0;
    ASSERT_EQ(S_OK, selector->GetCodecCount(&count)) << "a new selector enumerates first";
    ASSERT_GE(count, 3);
    const char* names[] = {"KW AMR Encoder", "Lame Mp3 Encoder", "MPEG1 Audio Encoder"};
    // Rows 0 to 2 are the built-in encoders in a fixed order, which the SelectCodec steps below
    // rely on: 1 is the MP3 encoder. From row 3 on come the system's compressors, told apart by
    // kind 0 and an empty class id. Where the system lists none, the else branch does not run.
    for (int i = 0; i < count; ++i) {
        AudioCodecInfo info;
        ASSERT_EQ(S_OK, selector->GetCodecInfo(i, &info));
        if (i < 3) {
            EXPECT_EQ(names[i], Narrow(info.szFriendlyName));
            EXPECT_EQ(3, info.nKind);
            EXPECT_EQ(L'\0', info.szDescription[0]);
            EXPECT_FALSE(IsEqualGUID(GUID_NULL, info.clsid));
        } else {
            EXPECT_EQ(0, info.nKind) << "a system compressor";
            EXPECT_TRUE(IsEqualGUID(GUID_NULL, info.clsid));
        }
    }
    // Wine lists no compressor in the category: only the built-in rows.
    EXPECT_EQ(S_FALSE, selector->EnumerateCodecs());
    AudioCodecInfo info;
    EXPECT_EQ(E_INVALIDARG, selector->GetCodecInfo(count, &info));
    EXPECT_EQ(E_INVALIDARG, selector->GetCodecInfo(-1, &info));
    EXPECT_EQ(E_POINTER, selector->GetCodecInfo(0, nullptr));
    EXPECT_EQ(E_FAIL, selector->Reserved1(0, 0, 0));

    void* part = nullptr;
    EXPECT_EQ(E_NOTIMPL, codec.NonDelegatingQueryInterface(IID_IUnknown, &part));
    EXPECT_EQ(E_POINTER, codec.NonDelegatingQueryInterface(IID_IDSLibAudioStreamConfig, &part)) << "no pin yet";
    Ptr<IDSLibAudioFormatSelector> formats;
    ASSERT_EQ(S_OK, selector->QueryInterface(IID_IDSLibAudioFormatSelector, formats.ppv()));
    // Without a pin every format operation fails.
    WAVEFORMATEX wfx;
    // The start value is one that no call should leave behind: GetSelectedFormat has to replace it
    // with -1. GetFormat is expected to answer E_POINTER although wfx is a valid buffer; the code
    // stands for the missing pin here.
    int value = 5;
    EXPECT_EQ(E_INVALIDARG, formats->EnumerateFormats());
    EXPECT_EQ(E_INVALIDARG, formats->GetFormatCount(&value));
    EXPECT_EQ(E_POINTER, formats->GetFormat(0, &wfx));
    EXPECT_EQ(E_INVALIDARG, formats->SelectFormat(0));
    EXPECT_EQ(S_OK, formats->GetSelectedFormat(&value));
    EXPECT_EQ(-1, value);

    struct Step {
        int index;
        HRESULT expected;
        int selectedAfter;
        int mp3InGraph;
    };
    // One selector goes through all the rows, so their order matters: each starts from the state
    // the row before it left. The row with count can show that a refused index keeps the old
    // selection because 1 is selected by then, and -2 then has an encoder to remove.
    const Step steps[] = {
        {-1, S_OK, -1, 0},             // the current selection
        {0, E_POINTER, -1, 0},         // the AMR encoder has no module here
        {2, E_POINTER, -1, 0},         // nor the MPEG audio encoder
        {1, S_OK, 1, 1},               // the MP3 encoder joins the graph
        {1, S_OK, 1, 1},               // again: nothing added
        {count, E_INVALIDARG, 1, 1},   // outside the list: the selection stays
        {-2, S_OK, -1, 0},             // as -1: the encoder leaves the graph
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.index);
        EXPECT_EQ(step.expected, selector->SelectCodec(step.index));
        int selected = 7;
        EXPECT_EQ(S_OK, selector->GetSelectedCodec(&selected));
        EXPECT_EQ(step.selectedAfter, selected);
        EXPECT_EQ(step.mp3InGraph, CountOf(FilterNames(graph.GetGraph()), "Lame Mp3 Encoder"));
        // The graph holds the MP3 encoder or nothing, so the total equals that one count; a codec
        // that could not be selected must leave no filter behind. The 1u makes the product
        // unsigned, like size().
        EXPECT_EQ(1u * step.mp3InGraph, FilterNames(graph.GetGraph()).size());
        if (step.index == 1) {
            // An output pin: format 0 selected, nothing listed before an enumeration.
            EXPECT_EQ(S_OK, formats->GetSelectedFormat(&value));
            EXPECT_EQ(0, value);
            EXPECT_EQ(S_OK, formats->GetFormatCount(&value));
            EXPECT_EQ(0, value);
            Ptr<IAMStreamConfig> config;
            EXPECT_EQ(S_OK, codec.NonDelegatingQueryInterface(IID_IDSLibAudioStreamConfig, config.ppv()));
        }
    }
}

// ---- the format list of an output pin ----------------------------------------------------------

// An output pin that offers a list of media types and is connected to nothing.
class OfferingPin : public IPin {
public:
    std::vector<std::vector<BYTE>> formats;   // each: an audio WAVEFORMATEX block, or empty: a video type
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPin)) ? this : nullptr;
        return *ppv != nullptr ? (AddRef(), S_OK) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // The count is watched but not acted on: the pin lives on the test's stack and must not delete
    // itself. It starts at 1, and the test expects 1 again at the end.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return S_FALSE; }
    STDMETHODIMP ConnectedTo(IPin** pin) override { return *pin = nullptr, VFW_E_NOT_CONNECTED; }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    STDMETHODIMP QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override { return *dir = PINDIR_OUTPUT, S_OK; }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** out) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_NOTIMPL; }
    STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
    STDMETHODIMP EndFlush() override { return E_NOTIMPL; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }
    ULONG refs = 1;
};

class OfferedTypes : public IEnumMediaTypes {
public:
    // The pin is borrowed without a reference, so the enumerator does not disturb the count that
    // the test checks. The pin has to outlive it.
    explicit OfferedTypes(const OfferingPin* pin) : pin(pin) {}
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override { return *ppv = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override
    {
        // One type per call is supported; a request for more is answered like the end of the list.
        // The list is read from the pin at each call and not copied, so a format removed from the
        // pin is missing from the next enumeration.
        if (count != 1 || next >= pin->formats.size())
            return S_FALSE;
        // The caller owns both the record and its format block and frees them as COM memory, so
        // both come from CoTaskMemAlloc. For an empty entry cbFormat stays 0 and pbFormat null
        // from the memset.
        auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        memset(type, 0, sizeof *type);
        const std::vector<BYTE>& block = pin->formats[next++];
        type->majortype = block.empty() ? MEDIATYPE_Video : MEDIATYPE_Audio;
        type->formattype = block.empty() ? FORMAT_None : FORMAT_WaveFormatEx;
        if (!block.empty()) {
            type->cbFormat = (ULONG)block.size();
            type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(block.size()));
            memcpy(type->pbFormat, block.data(), block.size());
        }
        types[0] = type;
        if (fetched != nullptr)
            *fetched = 1;
        return S_OK;
    }
    STDMETHODIMP Skip(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Reset() override { return next = 0, S_OK; }
    STDMETHODIMP Clone(IEnumMediaTypes**) override { return E_NOTIMPL; }
    const OfferingPin* pin;
    size_t next = 0;
    ULONG refs = 1;
};

STDMETHODIMP OfferingPin::EnumMediaTypes(IEnumMediaTypes** out)
{
    *out = new OfferedTypes(this);
    return S_OK;
}

std::vector<BYTE> WaveBlock(WORD tag, DWORD rate, size_t size)
{
    WAVEFORMATEX wfx = {};
    wfx.wFormatTag = tag;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = rate * 4;
    wfx.cbSize = 0x5a5a;   // beyond a 16-byte block: must not be read
    std::vector<BYTE> block(size, 0);
    // Copies the shorter of the two lengths. Size 16 stops just before cbSize, which sits at
    // offset 16; size 18 takes the record whole, with 0x5a5a in cbSize. A larger block would keep
    // zeros after the record.
    memcpy(block.data(), &wfx, size < sizeof wfx ? size : sizeof wfx);
    return block;
}

TEST_F(ComTest, FormatListKeepsTheAudioWaveFormatsAndAFailedChoiceIsNotSelected)
{
    CDSLibGraph graph;
    HRESULT hr = E_FAIL;
    CDSLibAudioFormatSelector selector(&hr, &graph, nullptr);
    ASSERT_EQ(S_OK, hr);
    OfferingPin pin;
    // A plain 16-byte PCM record, a video type, a full record.
    pin.formats = {WaveBlock(WAVE_FORMAT_PCM, 22050, 16), {}, WaveBlock(WAVE_FORMAT_PCM, 48000, 18)};
    ASSERT_EQ(S_OK, selector.SetPin(&pin));
    // The video entry drops out and the list closes up: offered entry 0 becomes row 0 and offered
    // entry 2 becomes row 1. S_FALSE is the expected answer even though the list was filled.
    EXPECT_EQ(S_FALSE, selector.EnumerateFormats());
    int count = 0;
    ASSERT_EQ(S_OK, selector.GetFormatCount(&count));
    ASSERT_EQ(2, count);
    WAVEFORMATEX wfx = {};
    ASSERT_EQ(S_OK, selector.GetFormat(0, &wfx));
    EXPECT_EQ(22050u, wfx.nSamplesPerSec);
    EXPECT_EQ(0, wfx.cbSize) << "the short block is not read beyond its end";
    ASSERT_EQ(S_OK, selector.GetFormat(1, &wfx));
    EXPECT_EQ(48000u, wfx.nSamplesPerSec);
    EXPECT_EQ(E_FAIL, selector.GetFormat(2, &wfx));
    // Found, but the pin has no peer: the failure, and the choice is not taken.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, selector.SelectFormat(1));
    int selected = -1;
    selector.GetSelectedFormat(&selected);
    EXPECT_EQ(0, selected);
    // A format the pin no longer offers.
    pin.formats.pop_back();
    // The selector listed this format as row 1 earlier, but the pin now offers just the first two
    // entries. E_FAIL instead of VFW_E_NOT_CONNECTED shows that the pin's present offer is looked
    // at before the missing peer matters.
    EXPECT_EQ(E_FAIL, selector.SelectFormat(1));
    EXPECT_EQ(E_POINTER, selector.SetPin(nullptr));
    EXPECT_EQ(1u, pin.refs) << "an output pin is kept without a reference";
}

// ---- a real format choice --------------------------------------------------------------------

std::string OutDir() { return std::string(DSLIB_CODEC_OUT_DIR); }

IBaseFilter* FindFilter(IFilterGraph* graph, LPCWSTR name)
{
    IBaseFilter* filter = nullptr;
    // FindFilterByName adds a reference for the caller. The test puts the result straight into the
    // p of a Ptr, without adding another.
    return SUCCEEDED(graph->FindFilterByName(name, &filter)) ? filter : nullptr;
}

// user is the address of the test's completions counter. The interlocked step counts correctly
// whichever thread makes the call.
void CALLBACK CountCompletion(EncoderResult*, void* user) { InterlockedIncrement(static_cast<LONG*>(user)); }

TEST_F(ComTest, ChosenFormatIsTheConnectionAndTheWrittenFilesBitrate)
{
    CreateDirectoryA(OutDir().c_str(), nullptr);
    const std::string mp3 = OutDir() + "/select.mp3";
    DeleteFileA(mp3.c_str());
    HRESULT hr = E_FAIL;
    std::unique_ptr<CDSLibAudioEncoder> encoder(new CDSLibAudioEncoder(&hr, nullptr, nullptr));
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, encoder->SetSourceFile(Media("pcm.wav").c_str()));
    // The selector ids reach the wave writer's codec selector.
    Ptr<IDSLibAudioCodecSelector> selector;
    ASSERT_EQ(S_OK, encoder->NonDelegatingQueryInterface(IID_IDSLibAudioCodecSelector, selector.ppv()));
    Ptr<IDSLibAudioFormatSelector> formats;
    ASSERT_EQ(S_OK, encoder->NonDelegatingQueryInterface(IID_IDSLibAudioFormatSelector, formats.ppv()));
    int codecs = 0;
    ASSERT_EQ(S_OK, selector->GetCodecCount(&codecs));
    ASSERT_EQ(S_OK, selector->SelectCodec(1));

    IGraphBuilder* graph = encoder->GetGraph()->GetGraph();
    Ptr<IBaseFilter> lame;
    lame.p = FindFilter(graph, L"Lame Mp3 Encoder");
    ASSERT_NE(nullptr, lame.p);
    Ptr<IPin> lameIn, lameOut, writerIn;
    ASSERT_EQ(S_OK, GetInputPin(lame, 0, &lameIn));
    ASSERT_EQ(S_OK, GetOutputPin(lame, 0, &lameOut));
    Ptr<IBaseFilter> writer;
    ASSERT_EQ(S_OK, CreateAndAddFilter(graph, &writer, CLSID_DSLibAudioFileWriter, L"Writer"));
    {
        Ptr<IFileSinkFilter> sink;
        ASSERT_EQ(S_OK, writer->QueryInterface(IID_IFileSinkFilter, sink.ppv()));
        ASSERT_EQ(S_OK, sink->SetFileName(WinPath(mp3).c_str(), nullptr));
        Ptr<IKwAudioWriter> control;
        ASSERT_EQ(S_OK, writer->QueryInterface(IID_IKwAudioWriter, control.ppv()));
        ASSERT_EQ(S_OK, control->SetOutputFormat(OutputFormatMp3));
    }
    ASSERT_EQ(S_OK, GetInputPin(writer, 0, &writerIn));
    // An input pin stands for the output pin connected to it; one that is not connected is
    // refused.
    HRESULT hrUpstream = E_FAIL;
    CDSLibAudioFormatSelector upstream(&hrUpstream, encoder->GetGraph(), nullptr);
    ASSERT_EQ(S_OK, hrUpstream);
    // lameIn has no peer at this point, so there is no output pin for it to stand for. The same
    // call succeeds further down, once the source is connected.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, upstream.SetPin(lameIn));
    EXPECT_EQ(nullptr, upstream.GetPin());
    // The source's open output pin (the encoder's is open too).
    std::vector<IPin*> open = OpenOutputPins(graph);
    hr = E_FAIL;
    for (IPin* pin : open) {
        // The encoder's own output is passed over, or it could be offered to its own input. After
        // the first success FAILED(hr) stops further attempts, yet the loop runs on, because each
        // pin in the list carries a reference to release. hr starts as E_FAIL, so a graph with no
        // other open pin fails the check after the loop.
        if (!IsEqualObject(pin, lameOut) && FAILED(hr))
            hr = graph->Connect(pin, lameIn);
        pin->Release();
    }
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(S_OK, graph->Connect(lameOut, writerIn));
    // From here on the selector works on the source's output pin. Set through an input pin it
    // starts with selection -1, where an output pin set directly starts with 0.
    ASSERT_EQ(S_OK, upstream.SetPin(lameIn));
    int selected = 0;
    EXPECT_EQ(S_OK, upstream.GetSelectedFormat(&selected));
    EXPECT_EQ(-1, selected) << "nothing chosen upstream";
    EXPECT_EQ(S_FALSE, upstream.EnumerateFormats());
    int offered = 0;
    ASSERT_EQ(S_OK, upstream.GetFormatCount(&offered));
    ASSERT_GE(offered, 1);
    WAVEFORMATEX pcm = {};
    ASSERT_EQ(S_OK, upstream.GetFormat(0, &pcm));
    EXPECT_EQ(WAVE_FORMAT_PCM, pcm.wFormatTag) << "the source's format";
    EXPECT_EQ(44100u, pcm.nSamplesPerSec);
    EXPECT_EQ(2, pcm.nChannels);
    EXPECT_EQ(E_POINTER, upstream.SetPin(nullptr));

    EXPECT_EQ(S_FALSE, formats->EnumerateFormats());
    int count = 0;
    ASSERT_EQ(S_OK, formats->GetFormatCount(&count));
    ASSERT_GE(count, 3) << "the encoder's bitrates for 44.1 kHz";
    EXPECT_EQ(E_FAIL, formats->SelectFormat(count));
    WAVEFORMATEX first = {}, chosen = {};
    ASSERT_EQ(S_OK, formats->GetFormat(0, &first));
    // The last entry differs from the one the pins agree on by themselves (the first).
    const int k = count - 1;
    ASSERT_EQ(S_OK, formats->GetFormat(k, &chosen));
    ASSERT_EQ(WAVE_FORMAT_MPEGLAYER3, chosen.wFormatTag);
    // The two rates have to differ: were they equal, neither the connection nor the file could
    // tell a real choice from the default one.
    ASSERT_NE(first.nAvgBytesPerSec, chosen.nAvgBytesPerSec);
    // S_FALSE is the expected answer for a choice that took effect; the selection and the
    // connection's type, checked next, show that it did.
    EXPECT_EQ(S_FALSE, formats->SelectFormat(k));
    selected = -1;
    EXPECT_EQ(S_OK, formats->GetSelectedFormat(&selected));
    EXPECT_EQ(k, selected);
    AM_MEDIA_TYPE connection = {};
    ASSERT_EQ(S_OK, lameOut->ConnectionMediaType(&connection));
    ASSERT_GE(connection.cbFormat, sizeof(WAVEFORMATEX));
    // The WAVEFORMATEX part alone is compared, 18 bytes. An MP3 format block goes on after it, and
    // the length check above keeps the comparison inside the block.
    EXPECT_EQ(0, memcmp(connection.pbFormat, &chosen, sizeof chosen)) << "the connection carries entry k";
    DSLibFreeMediaType(&connection);
    // The private id gives the output pin's stream configuration.
    Ptr<IAMStreamConfig> config, pinConfig;
    ASSERT_EQ(S_OK, selector->QueryInterface(IID_IDSLibAudioStreamConfig, config.ppv()));
    ASSERT_EQ(S_OK, lameOut->QueryInterface(IID_IAMStreamConfig, pinConfig.ppv()));
    EXPECT_TRUE(IsEqualObject(config, pinConfig));

    LONG completions = 0;
    ASSERT_EQ(S_OK, encoder->SetCompletionCallback(CountCompletion, &completions));
    ASSERT_TRUE(SUCCEEDED(encoder->Start()));
    // The preview's video renderer belongs to this thread: its messages are handled meanwhile.
    DWORD until = GetTickCount() + kHangGuardMs;
    // The signed difference stays right when the tick count wraps. With a bound of 1000 ms and a
    // start at 4294967040, until wraps to 744; at tick 4294967280 the difference is 760, so the
    // wait goes on.
    while (completions == 0 && (LONG)(until - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        // Waits on no handle, just for a message or for 20 ms. The callback posts no message, so
        // the time limit bounds how late the completion is noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    ASSERT_EQ(1, completions) << "waited for the encoding to complete";
    {
        Ptr<IKwAudioWriter> control;
        ASSERT_EQ(S_OK, writer->QueryInterface(IID_IKwAudioWriter, control.ppv()));
        EXPECT_EQ(S_OK, control->Finalize());
    }
    // These pointers are let go before the encoder whose graph they point into. chosen is a plain
    // copy and can still be read afterwards.
    config.Reset();
    pinConfig.Reset();
    lameIn.Reset();
    lameOut.Reset();
    writerIn.Reset();
    writer.Reset();
    lame.Reset();
    selector.Reset();
    formats.Reset();
    encoder.reset();
    // What the outside tools must find in the file.
    std::ofstream expect(OutDir() + "/select.txt");
    // The rate is written in bits per second: 16000 bytes per second would appear as 128000.
    // Sample rate and channel count follow, separated by blanks.
    expect << "select.mp3 " << chosen.nAvgBytesPerSec * 8 << " " << chosen.nSamplesPerSec << " " << chosen.nChannels
           << "\n";
}

} // namespace
