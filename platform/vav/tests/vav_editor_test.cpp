// The editor control through its slots, on files made by sox (vav_editor.sh makes them and
// the expected results of sox's own effects in the folder SV_EDIT_DIR, and checks what this
// program leaves there with ffprobe and against what PulseAudio played).
#include <ocidl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "vav_fixture.h"

using namespace vavtest;

namespace {

std::wstring Dir()
{
    char v[MAX_PATH] = {};
    GetEnvironmentVariableA("SV_EDIT_DIR", v, MAX_PATH);
    std::wstring w(v, v + strlen(v));
    return w + L"\\";
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

std::vector<char> ReadFile(const std::wstring& path)
{
    std::ifstream in(Narrow(path), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The samples of a 16-bit wave file's data chunk, with its rate and channels.
struct Wave {
    int rate = 0, channels = 0;
    std::vector<short> s;
};
Wave ReadWave(const std::wstring& path)
{
    Wave w;
    const std::vector<char> b = ReadFile(path);
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t len;
        memcpy(&len, &b[at + 4], 4);
        if (!memcmp(&b[at], "fmt ", 4)) {
            w.channels = *reinterpret_cast<const uint16_t*>(&b[at + 10]);
            w.rate = int(*reinterpret_cast<const uint32_t*>(&b[at + 12]));
        } else if (!memcmp(&b[at], "data", 4)) {
            len = uint32_t(std::min<size_t>(len, b.size() - at - 8));
            w.s.resize(len / 2);
            memcpy(w.s.data(), &b[at + 8], len / 2 * 2);
            break;
        }
        at += 8 + len + (len & 1);
    }
    return w;
}

std::vector<short> ReadRaw(const std::wstring& path)
{
    const std::vector<char> b = ReadFile(path);
    std::vector<short> s(b.size() / 2);
    memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

// Counts the editor's events and notes whether the finish event came inside a call.
class EventSink : public IDispatch {
public:
    int progress = 0, finished = 0, lastPercent = -1;
    bool inCall = false, finishedInCall = false;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_IVavEditorEvents ? static_cast<IDispatch*>(this)
                                                                                             : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (id == VAV_ED_EV_PROGRESS && dp && dp->cArgs == 1) {
            ++progress;
            const long percent = dp->rgvarg[0].lVal;
            EXPECT_TRUE(percent == 0 || percent > lastPercent) << percent << " after " << lastPercent;
            EXPECT_LE(percent, 100);
            lastPercent = percent;
        }
        if (id == VAV_ED_EV_FINISHED) {
            ++finished;
            finishedInCall |= inCall;
        }
        return S_OK;
    }
};

template <class F>
bool PumpUntil(F done, DWORD guardMs = kHangGuardMs)
{
    const ULONGLONG end = GetTickCount64() + guardMs;
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (done()) return true;
        if (GetTickCount64() > end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

class Editor : public ComTest {
protected:
    void SetUp() override
    {
        ComTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VavEditor, nullptr, CLSCTX_INPROC_SERVER, IID_IVavEditor, (void**)&ed));
        IConnectionPointContainer* cpc = nullptr;
        ASSERT_EQ(S_OK, ed->QueryInterface(IID_IConnectionPointContainer, (void**)&cpc));
        ASSERT_EQ(S_OK, cpc->FindConnectionPoint(DIID_IVavEditorEvents, &cp));
        cpc->Release();
        ASSERT_EQ(S_OK, cp->Advise(&sink, &cookie));
        effects = Part(VAV_ED_EFFECTS);
    }
    void TearDown() override
    {
        if (effects) effects->Release();
        if (cp) {
            cp->Unadvise(cookie);
            cp->Release();
        }
        if (ed) ed->Release();
        ComTest::TearDown();
    }
    IDispatch* Part(int slot)
    {
        IDispatch* p = nullptr;
        EXPECT_EQ(S_OK, VavCallSlot(ed, slot, &p));
        return p;
    }
    // A slot call that reports progress: the finish event follows once it returned.
    template <class F>
    HRESULT Run(F call)
    {
        const int before = sink.finished;
        sink.inCall = true;
        const HRESULT hr = call();
        sink.inCall = false;
        EXPECT_TRUE(PumpUntil([&] { return sink.finished > before; })) << "finish event";
        EXPECT_FALSE(sink.finishedInCall);
        return hr;
    }
    HRESULT Open(const std::wstring& path)
    {
        BSTR b = SysAllocString(path.c_str());
        const HRESULT hr = Run([&] { return VavCallSlot(ed, VAV_ED_OPEN, b, 0L); });
        SysFreeString(b);
        return hr;
    }
    HRESULT Save(const std::wstring& path)
    {
        BSTR b = SysAllocString(path.c_str());
        const HRESULT hr = Run([&] { return VavCallSlot(ed, VAV_ED_SAVE, b, VARIANT_FALSE, 0L); });
        SysFreeString(b);
        return hr;
    }
    long Get(IUnknown* p, int slot)
    {
        long v = -12345;
        EXPECT_EQ(S_OK, VavCallSlot(p, slot, &v)) << "slot " << slot;
        return v;
    }
    long Frames()
    {
        IDispatch* info = Part(VAV_ED_INFO);
        const long n = Get(info, VAV_EDI_SAMPLES);
        info->Release();
        return n;
    }
    // The document's samples, through a headerless save.
    std::vector<short> Pcm()
    {
        const std::wstring raw = Dir() + L"doc.raw";
        EXPECT_EQ(S_OK, Save(raw));
        return ReadRaw(raw);
    }
    IUnknown* ed = nullptr;
    IDispatch* effects = nullptr;
    IConnectionPoint* cp = nullptr;
    DWORD cookie = 0;
    EventSink sink;
};

// The largest difference between two runs of samples of the same length.
int MaxDiff(const std::vector<short>& a, const std::vector<short>& b)
{
    if (a.size() != b.size()) return 1 << 20;
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

}  // namespace

// Every effect on the whole sweep and on its middle second gives what sox's effect gives;
// undo gives the samples before the effect back exactly, redo the effect again.
TEST_F(Editor, EffectsEqualSoxAndUndoRestores)
{
    struct Case {
        const char* name;
        std::function<HRESULT(IDispatch*)> apply;
        int tolerance;
    } cases[] = {
        {"reverse", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_REVERSE); }, 0},
        {"invert", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_INVERT); }, 0},
        {"level120", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_LEVEL, 120L); }, 1},
        {"level80", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_LEVEL, 80L); }, 1},
        {"fadein", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_FADE, 0L, 100L); }, 1},
        {"fadeout", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_FADE, 100L, 0L); }, 1},
        {"norm80", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_NORMALIZE, 80L, 1L); }, 1},
        {"silence", [](IDispatch* e) { return VavCallSlot(e, VAV_EDE_SILENCE); }, 0},
    };
    const Wave sweep = ReadWave(Dir() + L"sweep.wav");
    ASSERT_EQ(88200u * 2, sweep.s.size());
    for (const char* range : {"whole", "middle"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + range);
            ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
            if (!strcmp(range, "middle")) {
                ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION, 22050L, 66150L));
            }
            const int events = sink.progress;
            ASSERT_EQ(S_OK, Run([&] { return c.apply(effects); }));
            EXPECT_GT(sink.progress, events + 1);
            const std::string base = std::string(c.name) + "_" + range;
            const std::wstring out = Dir() + std::wstring(base.begin(), base.end()) + L"_out.wav";
            ASSERT_EQ(S_OK, Save(out));
            const Wave got = ReadWave(out);
            EXPECT_EQ(44100, got.rate);
            EXPECT_EQ(2, got.channels);
            const Wave want = ReadWave(Dir() + std::wstring(base.begin(), base.end()) + L".wav");
            ASSERT_EQ(want.s.size(), got.s.size());
            EXPECT_LE(MaxDiff(want.s, got.s), c.tolerance);
            const std::vector<short> after = Pcm();
            EXPECT_EQ(got.s, after);
            ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_UNDO));
            EXPECT_TRUE(Pcm() == sweep.s) << "undo";
            ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_REDO));
            EXPECT_TRUE(Pcm() == after) << "redo";
        }
    }
}

// Opening and saving by kind: WAV at the output format's layout, MP3 and Ogg Vorbis at the
// set bit rate (vav_editor.sh asks ffprobe), headerless PCM both ways; the kinds without
// an encoder give "no codec", a file that does not decode keeps the document.
TEST_F(Editor, OpenAndSaveByKind)
{
    OggRegistration ogg;
    ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
    EXPECT_EQ(88200, Frames());
    IDispatch* format = Part(VAV_ED_FORMAT);
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, VavCallSlot(format, VAV_EDF_TEXT, &text));
    EXPECT_STREQ(L"PCM 44100 Hz, 16 Bit, Stereo", text);
    SysFreeString(text);
    IDispatch* info = Part(VAV_ED_INFO);
    long ms = 0;
    ASSERT_EQ(S_OK, VavCallSlot(info, VAV_EDI_MILLISECONDS, 88200L, &ms));
    EXPECT_EQ(2000, ms);
    IDispatch* output = Part(VAV_ED_OUTPUT);
    ASSERT_EQ(S_OK, VavCallSlot(output, VAV_EDO_PCM, 22050L, 1L, 16L));
    ASSERT_EQ(S_OK, VavCallSlot(output, VAV_EDO_BITRATE, 96L));
    for (const wchar_t* name : {L"out.wav", L"out.mp3", L"out.ogg", L"out.raw"}) {
        SCOPED_TRACE(Narrow(name));
        ASSERT_EQ(S_OK, Save(Dir() + name));
        EXPECT_EQ(0, Get(ed, VAV_ED_LAST_ERROR));
    }
    const Wave wav = ReadWave(Dir() + L"out.wav");
    EXPECT_EQ(22050, wav.rate);
    EXPECT_EQ(1, wav.channels);
    EXPECT_EQ(44100u, wav.s.size());
    EXPECT_EQ(ReadWave(Dir() + L"sweep.wav").s, ReadRaw(Dir() + L"out.raw"));

    // Read back: each kind at its own layout and its length (the MP3's from its encoder's
    // delay and padding).
    struct Back { const wchar_t* name; long rate; long frames; long slack; } back[] = {
        {L"out.wav", 22050, 44100, 0}, {L"out.mp3", 44100, 88200, 0}, {L"out.ogg", 44100, 88200, 0},
        {L"out.raw", 44100, 88200, 0}, {L"pcm.pcm", 44100, 1000, 0}};
    std::vector<short> pcm(2000, 1234);
    std::ofstream(Narrow(Dir() + L"pcm.pcm"), std::ios::binary).write((const char*)pcm.data(), 4001);
    for (const Back& b : back) {
        SCOPED_TRACE(Narrow(b.name));
        ASSERT_EQ(S_OK, Open(Dir() + b.name));
        EXPECT_NEAR(double(b.frames), double(Frames()), double(b.slack));
        ASSERT_EQ(S_OK, VavCallSlot(format, VAV_EDF_TEXT, &text));
        const std::wstring t = text;
        SysFreeString(text);
        EXPECT_NE(std::wstring::npos, t.find(std::to_wstring(b.rate) + L" Hz")) << Narrow(t);
    }

    // No encoder: nothing written, "no codec".
    for (const wchar_t* name : {L"out.wma", L"out.g721", L"out.vox", L"out.xyz"}) {
        SCOPED_TRACE(Narrow(name));
        EXPECT_TRUE(FAILED(Save(Dir() + name)));
        EXPECT_EQ(VAV_ED_ERR_NO_CODEC, Get(ed, VAV_ED_LAST_ERROR));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((Dir() + name).c_str()));
    }
    // A rate MP3 does not have: the format is refused.
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_NEW, 12345L, 2L));
    EXPECT_TRUE(FAILED(Save(Dir() + L"odd.mp3")));
    EXPECT_EQ(VAV_ED_ERR_FORMAT, Get(ed, VAV_ED_LAST_ERROR));

    // A file that gives no sound: a failure that says why (the page shows its message), the
    // open document stays. Missing: not readable. Of a coding the decoder has no codec for (a
    // well-formed wave file of an unknown format tag): no codec. Of a kind it reads but
    // damaged: a wave file without its format, one of no channels, text named as a wave or an
    // MP3 file, frame syncs without frames, an Ogg file whose pages all fail their checksum
    // (read as nothing), an Ogg file cut after its first page.
    ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
    auto write = [&](const wchar_t* name, const std::string& bytes) {
        std::ofstream(Narrow(Dir() + name), std::ios::binary) << bytes;
    };
    static const char junkWave[] = "RIFF\x10\0\0\0WAVEjunkjunkjunk";
    write(L"junk.wav", std::string(junkWave, sizeof junkWave - 1));
    write(L"junk.mp3", std::string(5000, '\xFF') + "no frames here");
    write(L"text.wav", "Dies ist ein Text, kein Klang.\r\n");
    write(L"text.mp3", "Dies ist ein Text, kein Klang.\r\n");
    std::string wave(44, '\0');
    {
        std::ifstream in(Narrow(Dir() + L"sweep.wav"), std::ios::binary);
        in.read(&wave[0], 44);
    }
    std::string noChannels = wave + std::string(4000, '\x11');
    noChannels[22] = 0;
    write(L"nochannels.wav", noChannels);
    std::string otherCoding = wave + std::string(4000, '\x11');
    otherCoding[20] = 0x77, otherCoding[21] = 0x77;
    write(L"othercoding.wav", otherCoding);
    std::string vorbis;
    {
        std::ifstream in(Narrow(Dir() + L"out.ogg"), std::ios::binary);
        vorbis.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(vorbis.size(), 1000u);
    std::string badCrc = vorbis;
    int pages = 0;
    for (size_t at = badCrc.find("OggS"); at != std::string::npos; at = badCrc.find("OggS", at + 4)) {
        if (at + 27 > badCrc.size()) break;
        const size_t body = at + 27 + size_t(uint8_t(badCrc[at + 26]));
        if (body < badCrc.size()) badCrc[body] = char(badCrc[body] ^ 0x5A), ++pages;
    }
    ASSERT_GT(pages, 3);
    write(L"badcrc.ogg", badCrc);
    write(L"cut.ogg", vorbis.substr(0, 200));
    const struct {
        const wchar_t* name;
        long error;
    } bad[] = {{L"missing.wav", VAV_ED_ERR_FAILED},       {L"missing.raw", VAV_ED_ERR_FAILED},
               {L"missing.mp3", VAV_ED_ERR_FAILED},       {L"othercoding.wav", VAV_ED_ERR_NO_CODEC},
               {L"text.wav", VAV_ED_ERR_DAMAGED},         {L"text.mp3", VAV_ED_ERR_DAMAGED},
               {L"junk.wav", VAV_ED_ERR_DAMAGED},         {L"nochannels.wav", VAV_ED_ERR_DAMAGED},
               {L"junk.mp3", VAV_ED_ERR_DAMAGED},         {L"badcrc.ogg", VAV_ED_ERR_DAMAGED},
               {L"cut.ogg", VAV_ED_ERR_DAMAGED}};
    for (const auto& b : bad) {
        SCOPED_TRACE(Narrow(b.name));
        EXPECT_TRUE(FAILED(Open(Dir() + b.name)));
        EXPECT_EQ(b.error, Get(ed, VAV_ED_LAST_ERROR));
        EXPECT_EQ(88200, Frames());
    }
    // New: empty, of the layout asked for.
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_NEW, 22050L, 1L));
    EXPECT_EQ(0, Frames());
    ASSERT_EQ(S_OK, VavCallSlot(format, VAV_EDF_TEXT, &text));
    EXPECT_STREQ(L"PCM 22050 Hz, 16 Bit, Mono", text);
    SysFreeString(text);
    format->Release();
    info->Release();
    output->Release();
}

// Float, A-law and mu-law WAV files open with every sample as ffmpeg decodes them; a chained
// Ogg Vorbis file whose second link has another rate and channels opens whole in the first
// link's layout. A chain whose second link cannot be read is reported as damaged, and the
// document open before stays.
TEST_F(Editor, OpensWaveCodingsAndWholeChains)
{
    for (const std::wstring name : {L"f32ext.wav", L"f64.wav", L"alaw.wav", L"mulawext.wav"}) {
        SCOPED_TRACE(Narrow(name));
        ASSERT_EQ(S_OK, Open(Dir() + name));
        const std::vector<short> reference = ReadRaw(Dir() + name + L".s16");
        ASSERT_FALSE(reference.empty());
        EXPECT_TRUE(Pcm() == reference);
    }
    ASSERT_EQ(S_OK, Open(Dir() + L"chain.ogg"));
    EXPECT_EQ(2 * 110250, Frames());
    IDispatch* format = Part(VAV_ED_FORMAT);
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, VavCallSlot(format, VAV_EDF_TEXT, &text));
    EXPECT_STREQ(L"PCM 44100 Hz, 16 Bit, Stereo", text);
    SysFreeString(text);
    format->Release();

    ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
    EXPECT_TRUE(FAILED(Open(Dir() + L"badlink.ogg")));
    EXPECT_EQ(VAV_ED_ERR_DAMAGED, Get(ed, VAV_ED_LAST_ERROR));
    EXPECT_EQ(88200, Frames());
}

// Copy and paste at the cursor: longer by exactly the selection, the pasted part equal to
// the copied; cut takes it out; undo of each gives the samples back. Wave data of another
// layout is converted; data that is not 16- or 8-bit PCM is refused.
TEST_F(Editor, ClipboardAsWaveData)
{
    ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
    const std::vector<short> before = Pcm();
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION, 1000L, 5410L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_COPY));
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_WAVE));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_CURSOR, 50000L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_PASTE));
    EXPECT_EQ(88200 + 4410, Frames());
    std::vector<short> want = before;
    want.insert(want.begin() + 100000, before.begin() + 2000, before.begin() + 10820);
    EXPECT_TRUE(Pcm() == want);
    long first = 0, end = 0;
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION_GET, &first, &end));
    EXPECT_EQ(50000, first);
    EXPECT_EQ(54410, end);
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_UNDO));
    EXPECT_TRUE(Pcm() == before);
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION, 1000L, 5410L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_CUT));
    EXPECT_EQ(88200 - 4410, Frames());
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_UNDO));
    EXPECT_TRUE(Pcm() == before);
    // Without a selection nothing is copied.
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_CURSOR, 10L));
    EXPECT_EQ(S_FALSE, VavCallSlot(ed, VAV_ED_COPY));

    // Wave data put there by another program: mono 8-bit at 22.05 kHz, then a float format.
    auto put = [](const std::vector<unsigned char>& bytes) {
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        memcpy(GlobalLock(g), bytes.data(), bytes.size());
        GlobalUnlock(g);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_WAVE, g);
        CloseClipboard();
    };
    auto wave = [](uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits, uint32_t dataBytes) {
        std::vector<unsigned char> b(44 + dataBytes, 0x80);
        memcpy(&b[0], "RIFF", 4);
        const uint32_t riff = 36 + dataBytes, fmtLen = 16, avg = rate * ch * bits / 8;
        const uint16_t align = uint16_t(ch * bits / 8);
        memcpy(&b[4], &riff, 4);
        memcpy(&b[8], "WAVEfmt ", 8);
        memcpy(&b[16], &fmtLen, 4);
        memcpy(&b[20], &tag, 2);
        memcpy(&b[22], &ch, 2);
        memcpy(&b[24], &rate, 4);
        memcpy(&b[28], &avg, 4);
        memcpy(&b[32], &align, 2);
        memcpy(&b[34], &bits, 2);
        memcpy(&b[36], "data", 4);
        memcpy(&b[40], &dataBytes, 4);
        return b;
    };
    put(wave(1, 1, 22050, 8, 2205));  // 0.1 s of silence (0x80)
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_CURSOR, 0L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_PASTE));
    EXPECT_EQ(88200 + 4410, Frames());
    std::vector<unsigned char> truncated = wave(1, 2, 44100, 16, 40000);
    truncated.resize(1000);  // the data chunk claims more than there is
    put(truncated);
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_PASTE));
    EXPECT_EQ(88200 + 4410 + 239, Frames());
    put(wave(3, 2, 44100, 32, 800));
    EXPECT_TRUE(FAILED(VavCallSlot(ed, VAV_ED_PASTE)));
    EXPECT_EQ(VAV_ED_ERR_FORMAT, Get(ed, VAV_ED_LAST_ERROR));
    EXPECT_EQ(88200 + 4410 + 239, Frames());
}

// A document beyond the memory bound lives in a temporary file: edits, undo and saving
// work the same, and the file goes with the document.
TEST_F(Editor, LargeDocumentInTemporaryFile)
{
    auto tempFiles = [] {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((std::string(dir) + "kwe*.tmp").c_str(), &fd);
        int n = 0;
        if (h != INVALID_HANDLE_VALUE) {
            do {
                ++n;
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        return n;
    };
    const int before = tempFiles();
    SetEnvironmentVariableA("KWVAV_EDIT_MEMORY_KB", "64");
    ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
    EXPECT_GT(tempFiles(), before);
    const Wave sweep = ReadWave(Dir() + L"sweep.wav");
    EXPECT_TRUE(Pcm() == sweep.s);
    ASSERT_EQ(S_OK, Run([&] { return VavCallSlot(effects, VAV_EDE_REVERSE); }));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION, 0L, 44100L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_COPY));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_PASTE));
    EXPECT_EQ(88200 + 44100, Frames());
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_UNDO));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_UNDO));
    EXPECT_TRUE(Pcm() == sweep.s);
    SetEnvironmentVariableA("KWVAV_EDIT_MEMORY_KB", nullptr);
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_NEW, 44100L, 2L));
    ed->Release();  // the history's files go with the control
    ed = nullptr;
    cp->Release();
    cp = nullptr;
    effects->Release();
    effects = nullptr;
    EXPECT_EQ(before, tempFiles());
}

// Zoom: into the selection, out to twice the span, back to the whole document; a drag
// with the mouse over the control's window selects, a click places the cursor.
TEST_F(Editor, ZoomAndMouseSelection)
{
    ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
    long first = -1, frames = -1;
    auto view = [&] { EXPECT_EQ(S_OK, VavCallSlot(ed, VAV_ED_VIEW_GET, &first, &frames)); };
    view();
    EXPECT_EQ(0, first);
    EXPECT_EQ(88200, frames);
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION, 20000L, 30000L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_ZOOM_IN));
    view();
    EXPECT_EQ(20000, first);
    EXPECT_EQ(10000, frames);
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_ZOOM_OUT));
    view();
    EXPECT_EQ(15000, first);
    EXPECT_EQ(20000, frames);
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_DEFAULT_VIEW));
    view();
    EXPECT_EQ(88200, frames);

    // In place in a window of 402 pixels (400 inside the frame): x maps to frames linearly.
    HWND host = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);
    struct Site : IOleClientSite, IOleInPlaceSite {
        HWND wnd;
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
        {
            if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
            else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) *ppv = static_cast<IOleInPlaceSite*>(this);
            else *ppv = nullptr;
            return *ppv ? S_OK : E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP SaveObject() override { return S_OK; }
        STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
        STDMETHODIMP GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
        STDMETHODIMP ShowObject() override { return S_OK; }
        STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
        STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
        STDMETHODIMP GetWindow(HWND* p) override { *p = wnd; return S_OK; }
        STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
        STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
        STDMETHODIMP OnUIActivate() override { return S_OK; }
        STDMETHODIMP GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT pos, LPRECT clip,
                                      LPOLEINPLACEFRAMEINFO) override
        {
            *f = nullptr;
            *d = nullptr;
            *pos = *clip = {0, 0, 402, 200};
            return S_OK;
        }
        STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
        STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
        STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
        STDMETHODIMP DiscardUndoState() override { return S_OK; }
        STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
        STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
    } site;
    site.wnd = host;
    IOleObject* ole = nullptr;
    ASSERT_EQ(S_OK, ed->QueryInterface(IID_IOleObject, (void**)&ole));
    ASSERT_EQ(S_OK, ole->SetClientSite(&site));
    ASSERT_EQ(S_OK, ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, host, nullptr));
    HWND wnd = nullptr;
    IOleInPlaceObject* ip = nullptr;
    ASSERT_EQ(S_OK, ed->QueryInterface(IID_IOleInPlaceObject, (void**)&ip));
    ASSERT_EQ(S_OK, ip->GetWindow(&wnd));
    SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, 50));
    SendMessageA(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(201, 60));
    SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(201, 60));
    long a = 0, b = 0;
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION_GET, &a, &b));
    EXPECT_EQ(22050, a);
    EXPECT_EQ(44100, b);
    SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(301, 50));
    SendMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(301, 50));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION_GET, &a, &b));
    EXPECT_EQ(66150, a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(66150, Get(ed, VAV_ED_CURSOR_GET));
    ip->InPlaceDeactivate();
    ip->Release();
    ole->SetClientSite(nullptr);
    ole->Release();
    DestroyWindow(host);
}

// Playback through wave-out (vav_editor.sh compares what reached PulseAudio's output with the
// file) with pause, resume and stop; recording at the cursor adds what was captured of the
// fed 1 kHz tone, as long as the recording ran.
TEST_F(Editor, PlaysAndRecords)
{
    ASSERT_EQ(S_OK, Open(Dir() + L"play.wav"));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_PLAY, 1L));
    EXPECT_EQ(VAV_ED_PLAYING, Get(ed, VAV_ED_STATE));
    ASSERT_TRUE(PumpUntil([&] { return Get(ed, VAV_ED_STATE) == VAV_ED_IDLE; }));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_PLAY, 1L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_PAUSE));
    EXPECT_EQ(VAV_ED_PAUSED, Get(ed, VAV_ED_STATE));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_RESUME));
    EXPECT_EQ(VAV_ED_PLAYING, Get(ed, VAV_ED_STATE));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_STOP));
    EXPECT_EQ(VAV_ED_IDLE, Get(ed, VAV_ED_STATE));

    // Recording into the middle of the file.
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_CURSOR, 22050L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_RECORD, 2L));
    const ULONGLONG t0 = GetTickCount64();
    EXPECT_EQ(VAV_ED_RECORDING, Get(ed, VAV_ED_STATE));
    PumpUntil([&] { return GetTickCount64() - t0 >= 3000; });
    const double wall = double(GetTickCount64() - t0) / 1000.0;  // the device stops at once
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_STOP));
    const long added = Frames() - 44100;
    const double seconds = added / 44100.0;
    std::printf("recorded %.3f s in %.3f s\n", seconds, wall);
    EXPECT_NEAR(3.0, seconds, 0.3);
    EXPECT_NEAR(wall, seconds, 0.3);
    long first = 0, end = 0;
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION_GET, &first, &end));
    EXPECT_EQ(22050, first);
    EXPECT_EQ(22050 + added, end);
    // The recorded part: the tone at its frequency and level (its first 0.2 s left out).
    const std::vector<short> pcm = Pcm();
    int crossings = 0;
    double sum = 0;
    size_t n = 0;
    for (size_t f = size_t(first) + 8820; f < size_t(end); ++f, ++n) {
        crossings += pcm[(f - 1) * 2] < 0 && pcm[f * 2] >= 0;
        sum += double(pcm[f * 2]) * pcm[f * 2];
    }
    ASSERT_GT(n, 44100u);
    EXPECT_NEAR(1000.0, crossings * 44100.0 / double(n), 10.0);
    EXPECT_NEAR(-6.0, 20 * std::log10(std::sqrt(2 * sum / double(n)) / 32768.0), 1.0);
    // The file's own samples around it are unchanged.
    const Wave play = ReadWave(Dir() + L"play.wav");
    EXPECT_TRUE(std::equal(play.s.begin(), play.s.begin() + 44100, pcm.begin()));
    EXPECT_TRUE(std::equal(play.s.begin() + 44100, play.s.end(), pcm.begin() + size_t(end) * 2));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_UNDO));
    EXPECT_EQ(44100, Frames());
}

// What the editor puts on the clipboard is a whole wave file as other programs read it: the
// RIFF size counts every byte after its own field, the data chunk holds the selection.
TEST_F(Editor, ClipboardWaveIsAWholeWaveFile)
{
    ASSERT_EQ(S_OK, Open(Dir() + L"sweep.wav"));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_SELECTION, 1000L, 5410L));
    ASSERT_EQ(S_OK, VavCallSlot(ed, VAV_ED_COPY));
    std::vector<unsigned char> b;
    ASSERT_TRUE(OpenClipboard(nullptr));
    if (HANDLE h = GetClipboardData(CF_WAVE)) {
        if (const auto* p = static_cast<const unsigned char*>(GlobalLock(h))) {
            b.assign(p, p + GlobalSize(h));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    const uint32_t data = 4410 * 2 * 2;  // 4410 frames of 16-bit stereo
    ASSERT_GE(b.size(), 44u + data);
    uint32_t riff = 0, chunk = 0;
    memcpy(&riff, &b[4], 4);
    memcpy(&chunk, &b[40], 4);
    EXPECT_EQ(0, memcmp(&b[0], "RIFF", 4));
    EXPECT_EQ(0, memcmp(&b[8], "WAVEfmt ", 8));
    EXPECT_EQ(0, memcmp(&b[36], "data", 4));
    EXPECT_EQ(data, chunk);
    EXPECT_EQ(36 + data, riff) << "the RIFF size is the file's size less 8";
}
