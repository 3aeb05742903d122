// svdiag probe: tries each runtime part the tests stand on with real data (a parser fed a
// small file it must accept, a decoder opened, a sound device opened, a font family found)
// and names the Debian package that provides the part when it does not work. Creating a
// parser object alone proves little: Wine's parsers only fail when they are connected.
#include "svdiag_probe.h"

#include <windows.h>
#include <dshow.h>
#include <dsound.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// The same three class ids stand as strings in kClasses of svdiag.cpp; a change to one has to be
// made in both places.
const CLSID kWaveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};
const CLSID kMpeg1Splitter = {0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};
const CLSID kAviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF files store numbers, whatever the machine's own order. Bits above the
// sixteenth are dropped: 0x12345 appends 45 23.
void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so the tag must have at least four: "AVI "
// needs its trailing blank.
void putTag(Bytes& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}
// Overwrites a size field that was written as 0 before its content was known. The four bytes from
// `at` must already exist; nothing here checks or grows the buffer.
void patch32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// 8 kHz, 16 bit, mono PCM: 0.1 s of a quiet ramp.
const uint32_t kRate = 8000;
Bytes pcmSamples()
{
    Bytes b;
    // 800 samples, 1600 bytes. The mask makes the ramp start again every 256 samples: i = 255
    // gives 16320, i = 256 gives 0, so no value reaches the sign bit.
    for (uint32_t i = 0; i < kRate / 10; ++i)
        put16(b, (i * 64) & 0x3FFF);
    return b;
}
// Writes the 16-byte PCM form of the format, without the extra-size field of WAVEFORMATEX. Both
// callers announce the chunk as 16 bytes, so a field added here changes those sizes too.
void putWaveFormat(Bytes& b)
{
    put16(b, WAVE_FORMAT_PCM);
    put16(b, 1);
    put32(b, kRate);
    put32(b, kRate * 2);
    put16(b, 2);
    put16(b, 16);
}

Bytes waveFile()
{
    Bytes pcm = pcmSamples(), b;
    putTag(b, "RIFF");
    // Counts all that follows this field: "WAVE" 4, the fmt header 8 and body 16, the data header
    // 8, then the samples. With 1600 bytes of samples that is 1636, in a file of 1644.
    put32(b, uint32_t(4 + 8 + 16 + 8 + pcm.size()));
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    putWaveFormat(b);
    putTag(b, "data");
    put32(b, uint32_t(pcm.size()));
    b.insert(b.end(), pcm.begin(), pcm.end());
    return b;
}

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono, no CRC: 417-byte frames whose side
// information is all zero decode as silence.
Bytes mp3File()
{
    Bytes b;
    for (int frame = 0; frame < 40; ++frame) {
        // A frame's length is 144 * 128000 / 44100 = 417.96, cut to 417 because the padding bit is
        // clear. Each header must start exactly where the one before says its frame ends, so the
        // length and the header bytes change together.
        size_t at = b.size();
        b.resize(at + 417, 0);
        // FF FB is the sync pattern with MPEG-1, Layer III and no CRC; 90 selects 128 kbit/s, 44.1
        // kHz and no padding; C0 selects mono.
        b[at] = 0xFF;
        b[at + 1] = 0xFB;
        b[at + 2] = 0x90;
        b[at + 3] = 0xC0;
    }
    return b;
}

// An AVI file with one PCM audio stream in a single chunk, with an index.
Bytes aviFile()
{
    Bytes pcm = pcmSamples(), b;
    putTag(b, "RIFF");
    // Holds the place of the RIFF size at offset 4, filled in at the very end.
    put32(b, 0);
    putTag(b, "AVI ");
    putTag(b, "LIST");
    size_t hdrlSize = b.size();
    put32(b, 0);
    putTag(b, "hdrl");
    putTag(b, "avih");
    // Ten fields and four reserved ones of 4 bytes each: 14 * 4 = 56. A field added or dropped
    // below must change this number.
    put32(b, 56);
    // One frame of 0.1 s, the same length as the audio.
    put32(b, 100000);         // microseconds per frame
    put32(b, kRate * 2);      // max bytes per second
    put32(b, 0);              // padding granularity
    put32(b, 0x10);           // AVIF_HASINDEX
    put32(b, 1);              // total frames
    put32(b, 0);              // initial frames
    put32(b, 1);              // streams
    put32(b, uint32_t(pcm.size()));
    put32(b, 0);              // width
    put32(b, 0);              // height
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    putTag(b, "LIST");
    size_t strlSize = b.size();
    put32(b, 0);
    putTag(b, "strl");
    putTag(b, "strh");
    // Eleven 4-byte fields, counting the tag, two 2-byte ones and the 8-byte rectangle make 56.
    put32(b, 56);
    putTag(b, "auds");
    put32(b, 0);              // handler
    put32(b, 0);              // flags
    put16(b, 0);              // priority
    put16(b, 0);              // language
    put32(b, 0);              // initial frames
    // Rate divided by scale gives the units per second: 16000 / 2 = 8000, one unit a sample. The
    // length below is in the same units, 1600 / 2 = 800.
    put32(b, 2);              // scale: block align
    put32(b, kRate * 2);      // rate: bytes per second
    put32(b, 0);              // start
    put32(b, uint32_t(pcm.size() / 2));
    put32(b, uint32_t(pcm.size()));
    put32(b, 0xFFFFFFFF);     // quality
    put32(b, 2);              // sample size
    put32(b, 0);
    put32(b, 0);              // frame rectangle
    putTag(b, "strf");
    put32(b, 16);
    putWaveFormat(b);
    // A list's size leaves out its own tag and size field, hence the 4. The stream list is the
    // last thing in the header list, so both end here: strl is 4 + 64 + 24 = 92 and hdrl is 4 + 64
    // + 8 + 92 = 168.
    patch32(b, strlSize, uint32_t(b.size() - strlSize - 4));
    patch32(b, hdrlSize, uint32_t(b.size() - hdrlSize - 4));
    putTag(b, "LIST");
    size_t moviSize = b.size();
    put32(b, 0);
    putTag(b, "movi");
    putTag(b, "00wb");
    // RIFF chunks are padded to an even length; 1600 is even, so no pad byte follows the samples.
    put32(b, uint32_t(pcm.size()));
    b.insert(b.end(), pcm.begin(), pcm.end());
    patch32(b, moviSize, uint32_t(b.size() - moviSize - 4));
    putTag(b, "idx1");
    put32(b, 16);
    putTag(b, "00wb");
    put32(b, 0x10);           // key frame
    // The tag itself takes bytes 0 to 3, so the chunk's header begins at 4.
    put32(b, 4);              // offset from the "movi" tag
    put32(b, uint32_t(pcm.size()));
    patch32(b, 4, uint32_t(b.size() - 8));
    return b;
}

// Returns the name of a closed, fully written file, or an empty string on failure. The caller
// deletes the file.
std::string writeTemp(const Bytes& data, const char* ext)
{
    char dir[MAX_PATH], path[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, dir) || !GetTempFileNameA(dir, "svd", 0, path))
        return {};
    // GetTempFileNameA has created an empty file to reserve the name. The data goes into another
    // file, that name with the extension added, so the empty one would be left behind.
    DeleteFileA(path);
    std::string name = std::string(path) + ext;
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    DWORD written = 0;
    BOOL ok = WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr);
    // The file was opened without sharing, so the source filter could not open it while this
    // handle lives.
    CloseHandle(file);
    // A short write counts as a failure, since a cut file would make a working parser look
    // missing.
    return ok && written == data.size() ? name : std::string();
}

// Hands out the first pin of that direction with the reference Next gave it, which the caller must
// release; the pins passed over are released here. Null when there is none.
IPin* firstPin(IBaseFilter* filter, PIN_DIRECTION wanted)
{
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == wanted)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

// Connects the file source of `data` to the parser and asks for an output pin.
HRESULT tryParser(const CLSID& parserClass, const Bytes& data, const char* ext)
{
    std::string path = writeTemp(data, ext);
    if (path.empty())
        return E_FAIL;
    std::wstring wide(path.begin(), path.end());
    IGraphBuilder* graph = nullptr;
    IBaseFilter *source = nullptr, *parser = nullptr;
    IPin *out = nullptr, *in = nullptr, *parsed = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    // Each step runs only when the ones before it succeeded, so hr keeps the first failure and
    // that code ends up in the report. Whatever was not reached stays null for the cleanup.
    if (SUCCEEDED(hr))
        hr = graph->AddSourceFilter(wide.c_str(), L"source", &source);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(parserClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              reinterpret_cast<void**>(&parser));
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(parser, L"parser");
    if (SUCCEEDED(hr)) {
        out = firstPin(source, PINDIR_OUTPUT);
        in = firstPin(parser, PINDIR_INPUT);
        // ConnectDirect puts no other filter between the two, so the result speaks for this parser
        // alone. E_NOINTERFACE stands for a pin that was not there.
        hr = out && in ? graph->ConnectDirect(out, in, nullptr) : E_NOINTERFACE;
    }
    if (SUCCEEDED(hr)) {
        // An accepted connection is not enough: without an output pin the parser found no stream
        // in the file.
        parsed = firstPin(parser, PINDIR_OUTPUT);
        hr = parsed ? S_OK : VFW_E_NO_ACCEPTABLE_TYPES;
    }
    // Runs on success and failure alike. The pins go first, then the filters leave the graph, then
    // the filters and the graph are released. The casts give the list one element type.
    for (IUnknown* p : {static_cast<IUnknown*>(parsed), static_cast<IUnknown*>(in), static_cast<IUnknown*>(out)})
        if (p)
            p->Release();
    if (graph) {
        if (parser)
            graph->RemoveFilter(parser);
        if (source)
            graph->RemoveFilter(source);
    }
    for (IUnknown* p : {static_cast<IUnknown*>(parser), static_cast<IUnknown*>(source), static_cast<IUnknown*>(graph)})
        if (p)
            p->Release();
    // Comes last because the source filter may hold the file open until it is released.
    DeleteFileA(path.c_str());
    return hr;
}

// Asks ACM for a decoder by opening a stream; no data is converted. The source format describes
// the frames of mp3File: 128000 / 8 = 16000 bytes per second, blocks of 417 bytes, mono.
HRESULT tryMp3Decoder()
{
    MPEGLAYER3WAVEFORMAT src{};
    src.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    src.wfx.nChannels = 1;
    src.wfx.nSamplesPerSec = 44100;
    src.wfx.nAvgBytesPerSec = 16000;
    src.wfx.nBlockAlign = 1;
    src.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    src.wID = MPEGLAYER3_ID_MPEG;
    src.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    src.nBlockSize = 417;
    src.nFramesPerBlock = 1;
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = 1;
    pcm.nSamplesPerSec = 44100;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = 2;
    pcm.nAvgBytesPerSec = 88200;
    HACMSTREAM stream = nullptr;
    // The null driver lets ACM choose among the installed ones. The non-realtime flag also admits
    // a decoder that cannot promise to keep up with playback.
    MMRESULT mm = acmStreamOpen(&stream, nullptr, &src.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    // The ACM error is replaced by one fixed code, so the report shows the same number for every
    // reason.
    if (mm != MMSYSERR_NOERROR)
        return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    acmStreamClose(stream, 0);
    return S_OK;
}

HRESULT tryDirectSound()
{
    IDirectSound* ds = nullptr;
    HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
    if (FAILED(hr))
        return hr;
    // DirectSound wants the cooperative level set before a buffer is created. This console program
    // has no window of its own, so the desktop's stands in.
    hr = ds->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY);
    if (SUCCEEDED(hr)) {
        WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        // 0.1 s at 88200 bytes per second.
        desc.dwBufferBytes = 8820;
        desc.lpwfxFormat = &fmt;
        IDirectSoundBuffer* buffer = nullptr;
        hr = ds->CreateSoundBuffer(&desc, &buffer, nullptr);
        if (SUCCEEDED(hr)) {
            // The verdict is Play's result; the result of Stop is ignored so that it cannot
            // replace it.
            hr = buffer->Play(0, 0, 0);
            buffer->Stop();
            buffer->Release();
        }
    }
    ds->Release();
    return hr;
}

// GDI+ through its flat interface, resolved at run time (no GDI+ headers needed here).
HRESULT tryGdiPlusFonts()
{
    // Must match the memory layout of GDI+'s own startup structure, since GdiplusStartup reads it
    // through a plain pointer.
    struct StartupInput {
        UINT32 version;
        void* debugCallback;
        BOOL suppressBackgroundThread;
        BOOL suppressExternalCodecs;
    };
    using StartupFn = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
    using ShutdownFn = void(WINAPI*)(ULONG_PTR);
    using FamilyFn = int(WINAPI*)(void**);
    using DeleteFn = int(WINAPI*)(void*);
    char system[MAX_PATH];
    UINT len = GetSystemDirectoryA(system, MAX_PATH);
    if (!len || len >= MAX_PATH)
        return E_FAIL;
    // The full path makes sure the system's copy is tried and not one lying beside the program.
    std::string path = std::string(system) + "\\gdiplus.dll";
    HMODULE gdiplus = LoadLibraryA(path.c_str());
    if (!gdiplus)
        return HRESULT_FROM_WIN32(GetLastError());
    auto startup = reinterpret_cast<StartupFn>(GetProcAddress(gdiplus, "GdiplusStartup"));
    auto shutdown = reinterpret_cast<ShutdownFn>(GetProcAddress(gdiplus, "GdiplusShutdown"));
    auto sans = reinterpret_cast<FamilyFn>(GetProcAddress(gdiplus, "GdipGetGenericFontFamilySansSerif"));
    auto release = reinterpret_cast<DeleteFn>(GetProcAddress(gdiplus, "GdipDeleteFontFamily"));
    // Stays the result when a function is absent or the startup fails; only the font lookup
    // replaces it.
    HRESULT hr = E_NOINTERFACE;
    ULONG_PTR token = 0;
    StartupInput input{1, nullptr, FALSE, FALSE};
    if (startup && shutdown && sans && release && startup(&token, &input, nullptr) == 0) {
        void* family = nullptr;
        int status = sans(&family);
        // A GDI+ status other than Ok, as a failure code that keeps it.
        hr = status == 0 && family ? S_OK : MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x200 + status);
        // The family belongs to the running GDI+ session, so it goes before the shutdown, and the
        // DLL is unloaded after both.
        if (family)
            release(family);
        shutdown(token);
    }
    FreeLibrary(gdiplus);
    return hr;
}

// The part and package are printed as they stand. The plain function pointer takes a function or a
// lambda without captures, so a probe's data has to be made inside it.
struct Probe {
    const char* part;
    const char* package;
    HRESULT (*run)();
};

const Probe kProbes[] = {
    {"wave-parser", "gstreamer1.0-plugins-good", [] { return tryParser(kWaveParser, waveFile(), ".wav"); }},
    {"mpeg1-splitter", "gstreamer1.0-plugins-good", [] { return tryParser(kMpeg1Splitter, mp3File(), ".mp3"); }},
    {"avi-splitter", "gstreamer1.0-plugins-good", [] { return tryParser(kAviSplitter, aviFile(), ".avi"); }},
    {"mp3-decoder", "wine64", tryMp3Decoder},
    {"directsound-alsa", "libasound2", tryDirectSound},
    {"gdiplus-fonts", "fonts-wine", tryGdiPlusFonts},
};
}  // namespace

// COM must already be initialised on the calling thread, as main does. A failed probe does not end
// the loop, so one run names each package that is needed.
int runProbes()
{
    int missing = 0;
    for (const Probe& p : kProbes) {
        HRESULT hr = p.run();
        if (SUCCEEDED(hr)) {
            std::printf("probe %s ok\n", p.part);
        } else {
            std::printf("probe %s missing: install the Debian package %s (0x%08lx)\n", p.part, p.package,
                        (unsigned long)hr);
            ++missing;
        }
    }
    std::fflush(stdout);
    return missing ? 1 : 0;
}
