// Test driver: encodes WAV inputs through Wine's (or Windows') graph manager into an audio
// file with the audio writing filters, loaded unregistered from the program folder, the way
// the media library's audio encoder builds its graphs: async reader + wave parser per input
// segment, the encoder, the writer; no clock; the append switch around a multi-segment job;
// Finalize at the end. Prints "key=value" lines for the checking script.
//
//   KwAudioEncodeTool <wav|ogg|mp3|mp3acm|wma> <output> [options] <input.wav>...
//     --rate R --channels C --bitrate BPS   format call (all three, or no call)
//     --vbr                                 quality mode 3
//     --tag key=value                       (code page 1252)
//     --type K                              connect the encoder's output with its K-th type
//     --list                                print the encoder's output types and stream caps
//     --late-off                            the append switch goes off only after the last
//                                           segment's completion (a fast graph's order)
#include <streams.h>

#include "KwAudioFilters.h"

#include <mmreg.h>
#include <msacm.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// {D51BD5A1-7548-11CF-A520-0080C77EF58A}: the system's wave parser
constexpr CLSID kClsidWaveParser = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

// Holds one COM reference and releases it at the end of the scope. Taking its address releases the
// held pointer first and gives an empty slot for an out parameter, so main can fill the same
// source and parser again for each segment.
template <class T>
struct Ptr {
    T* p = nullptr;
    ~Ptr() { if (p) p->Release(); }
    T* operator->() const { return p; }
    T** operator&() { if (p) p->Release(); p = nullptr; return &p; }
    // The & here is the overloaded operator above, so this releases the held pointer as well.
    void** ppv() { return reinterpret_cast<void**>(&*this); }
};

// Folder of the running program with its trailing separator: "C:\t\tool.exe" gives "C:\t\", to
// which a module name can be added directly.
std::wstring BinDir()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L"\\/") + 1);
}

std::wstring Wide(const char* s)
{
    // The length -1 makes the count include the terminator: "abc" gives 4, and the string is cut
    // to 3 after the conversion.
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
    w.resize(size_t(n - 1));
    return w;
}

// Gets the class factory straight from the module's DllGetClassObject, so no registry entry is
// needed. The module is never unloaded, because the code of the filter lives in it. The caller
// owns the reference in out.
HRESULT CreateFromModule(const wchar_t* module, REFCLSID clsid, IBaseFilter** out)
{
    HMODULE h = LoadLibraryW((BinDir() + module).c_str());
    if (h == nullptr)
        return HRESULT_FROM_WIN32(GetLastError());
    auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(h, "DllGetClassObject")));
    if (get == nullptr)
        return E_FAIL;
    Ptr<IClassFactory> cf;
    HRESULT hr = get(clsid, IID_IClassFactory, cf.ppv());
    if (FAILED(hr))
        return hr;
    return cf->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(out));
}

// Gives the first pin of a direction, connected or not, with a reference the caller must release.
// Pins passed over are released here.
HRESULT FindPin(IBaseFilter* f, PIN_DIRECTION dir, IPin** out)
{
    *out = nullptr;
    Ptr<IEnumPins> e;
    HRESULT hr = f->EnumPins(&e);
    if (FAILED(hr))
        return hr;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == dir) {
            *out = p;
            return S_OK;
        }
        p->Release();
    }
    return VFW_E_NOT_FOUND;
}

// Prints the types offered by an unconnected encoder output, then its stream capabilities and its
// current format. Without IAMStreamConfig it stops after the types.
void PrintTypes(IPin* out)
{
    Ptr<IEnumMediaTypes> e;
    if (FAILED(out->EnumMediaTypes(&e)))
        return;
    AM_MEDIA_TYPE* mt = nullptr;
    int i = 0;
    while (e->Next(1, &mt, nullptr) == S_OK) {
        if (IsEqualGUID(mt->formattype, FORMAT_WaveFormatEx) && mt->pbFormat != nullptr) {
            const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
            // The format holds bytes per second, the output shows bits: 16000 is printed as
            // 128000.
            printf("type%d=tag:%u,rate:%lu,channels:%u,bps:%lu\n", i, wf->wFormatTag, (unsigned long)wf->nSamplesPerSec,
                   wf->nChannels, (unsigned long)wf->nAvgBytesPerSec * 8);
        }
        DeleteMediaType(mt);
        // Types that aren't printed are counted too, so the number shown is the one --type
        // expects.
        ++i;
    }
    Ptr<IAMStreamConfig> sc;
    if (FAILED(out->QueryInterface(IID_IAMStreamConfig, sc.ppv())))
        return;
    int count = 0, size = 0;
    sc->GetNumberOfCapabilities(&count, &size);
    printf("caps=%d size=%d\n", count, size);
    for (int k = 0; k < count; ++k) {
        AUDIO_STREAM_CONFIG_CAPS caps;
        AM_MEDIA_TYPE* pmt = nullptr;
        if (sc->GetStreamCaps(k, &pmt, reinterpret_cast<BYTE*>(&caps)) == S_OK) {
            const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat);
            printf("cap%d=tag:%u,rate:%lu,channels:%u,bps:%lu\n", k, wf->wFormatTag, (unsigned long)wf->nSamplesPerSec,
                   wf->nChannels, (unsigned long)wf->nAvgBytesPerSec * 8);
            // Frees the format block together with the structure; each type handed out by the pin
            // needs it.
            DeleteMediaType(pmt);
        }
    }
    AM_MEDIA_TYPE* cur = nullptr;
    if (SUCCEEDED(sc->GetFormat(&cur))) {
        const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(cur->pbFormat);
        printf("current=bps:%lu\n", (unsigned long)wf->nAvgBytesPerSec * 8);
        DeleteMediaType(cur);
    }
}

// Called once per installed ACM driver; user carries the address of the counter. It returns TRUE
// in every case, as FALSE would end the enumeration.
BOOL CALLBACK CountMp3Encoders(HACMDRIVERID id, DWORD_PTR user, DWORD)
{
    // A driver that converts PCM to tag 0x55 answers a suggestion for it.
    HACMDRIVER drv = nullptr;
    if (acmDriverOpen(&drv, id, 0) != 0)
        return TRUE;
    // 16-bit stereo at 44100: 4 bytes per block, 176400 bytes per second.
    WAVEFORMATEX pcm = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    MPEGLAYER3WAVEFORMAT mp3 = {};
    // The second suggestion is tried only if the first fails, so a driver adds at most one.
    if (acmFormatSuggest(drv, &pcm, &mp3.wfx, sizeof mp3, ACM_FORMATSUGGESTF_WFORMATTAG) == 0
        || (mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3,
            acmFormatSuggest(drv, &pcm, &mp3.wfx, sizeof mp3, ACM_FORMATSUGGESTF_WFORMATTAG) == 0))
        ++*reinterpret_cast<int*>(user);
    acmDriverClose(drv, 0);
    return TRUE;
}

// Prints the failed step and ends the process with exit code 1, without running the destructors of
// the caller. The return only lets callers write "return Fail(...)".
int Fail(const char* what, HRESULT hr)
{
    printf("result=fail step=%s hr=0x%08lx\n", what, (unsigned long)hr);
    TerminateProcess(GetCurrentProcess(), 1);   // a half-built graph need not be torn down
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Needs a kind, an output and at least one more argument.
    if (argc < 4) {
        fprintf(stderr, "usage: KwAudioEncodeTool <wav|ogg|mp3|mp3acm|wma> <output> [options] <input.wav>...\n");
        return 2;
    }
    std::string kind = argv[1];
    std::wstring output = Wide(argv[2]);
    int rate = 0, channels = 0, bitrate = 0, typeIndex = -1;
    bool vbr = false, list = false, lateOff = false;
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::wstring> inputs;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rate" && i + 1 < argc) rate = atoi(argv[++i]);
        else if (a == "--channels" && i + 1 < argc) channels = atoi(argv[++i]);
        else if (a == "--bitrate" && i + 1 < argc) bitrate = atoi(argv[++i]);
        else if (a == "--type" && i + 1 < argc) typeIndex = atoi(argv[++i]);
        else if (a == "--vbr") vbr = true;
        else if (a == "--list") list = true;
        else if (a == "--late-off") lateOff = true;
        else if (a == "--tag" && i + 1 < argc) {
            std::string t = argv[++i];
            // Split at the first '=', so "title=a=b" gives the value "a=b". Without one the whole
            // text is the key and the value is empty.
            size_t eq = t.find('=');
            tags.emplace_back(t.substr(0, eq), eq == std::string::npos ? "" : t.substr(eq + 1));
        } else inputs.push_back(Wide(argv[i]));
    }
    // Unbuffered, because TerminateProcess in Fail doesn't flush the output and the result line
    // would be lost.
    setvbuf(stdout, nullptr, _IONBF, 0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int rc = 0;
    {
        if (kind == "mp3acm") {
            int encoders = 0;
            // Printed before the graph is built, so the count is there even when the encoder can't
            // be created.
            acmDriverEnum(CountMp3Encoders, reinterpret_cast<DWORD_PTR>(&encoders), 0);
            printf("acm_mp3_encoders=%d\n", encoders);
        }
        Ptr<IGraphBuilder> graph;
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ppv());
        if (FAILED(hr))
            return Fail("graph", hr);
        Ptr<IMediaFilter> mf;
        graph->QueryInterface(IID_IMediaFilter, mf.ppv());
        // Without a clock samples are handled as fast as they arrive, not at playing speed.
        mf->SetSyncSource(nullptr);

        // Both MP3 kinds end in the last branch, which also takes a kind that isn't known.
        GUID format = kind == "ogg" ? OutputFormatOgg : kind == "wav" ? OutputFormatWav
                      : kind == "wma" ? OutputFormatWma : OutputFormatMp3;
        Ptr<IBaseFilter> writer, encoder;
        if (FAILED(hr = CreateFromModule(L"KwAudioWriter.ax", CLSID_KwAudioWriter, &writer)))
            return Fail("writer", hr);
        graph->AddFilter(writer.p, L"KW Audio Writer");
        Ptr<IFileSinkFilter2> sink;
        writer->QueryInterface(IID_IFileSinkFilter2, sink.ppv());
        Ptr<IKwAudioWriter> iw;
        writer->QueryInterface(IID_IKwAudioWriter, iw.ppv());
        if (FAILED(hr = sink->SetFileName(output.c_str(), nullptr)))
            return Fail("filename", hr);
        // Must come before the pins are connected: the writer checks media types against this id
        // and refuses to change it later.
        if (FAILED(hr = iw->SetOutputFormat(format)))
            return Fail("outputformat", hr);
        Ptr<IKwAudioFormat> fmt;
        Ptr<IKwAudioTags> tagIf;
        if (kind == "ogg" || kind == "mp3" || kind == "mp3acm") {
            bool lame = kind == "mp3";
            hr = kind == "ogg" ? CreateFromModule(L"KwOggVorbisEncoder.ax", CLSID_KwOggVorbisEncoder, &encoder)
                 : lame        ? CreateFromModule(L"KwMp3Encoder.ax", CLSID_KwMp3Encoder, &encoder)
                               : CreateFromModule(L"KwMp3AcmEncoder.ax", CLSID_KwMp3AcmEncoder, &encoder);
            if (FAILED(hr))
                return Fail("encoder", hr);
            graph->AddFilter(encoder.p, L"Encoder");
            encoder->QueryInterface(IID_IKwAudioFormat, fmt.ppv());
            (kind == "ogg" ? encoder.p : writer.p)->QueryInterface(IID_IKwAudioTags, tagIf.ppv());
        } else {
            writer->QueryInterface(IID_IKwAudioTags, tagIf.ppv());
            if (kind == "wma")
                writer->QueryInterface(IID_IKwAudioFormat, fmt.ppv());
        }
        // Tags go to the encoder for Ogg and to the writer otherwise. They are set before the
        // first run, because the writer puts the ID3v2 tag into the file as it opens it.
        for (auto& t : tags)
            if (tagIf.p)
                tagIf->SetTag(t.first.c_str(), t.second.c_str());
        if (rate > 0 && fmt.p) {
            int bits = 16, mode = 3;
            // Rate, channels, bits and bitrate go in by address, and the line below prints what
            // the call left in them. The mode is null unless --vbr was given.
            hr = fmt->SetFormat(&rate, &channels, &bits, &bitrate, vbr ? &mode : nullptr);
            printf("setformat=0x%08lx rate=%d channels=%d bits=%d bitrate=%d\n", (unsigned long)hr, rate, channels,
                   bits, bitrate);
            if (FAILED(hr))
                return Fail("setformat", hr);
        }
        // The filter that takes the PCM: the encoder, or the writer itself when there is none.
        IBaseFilter* target = encoder.p ? encoder.p : writer.p;
        Ptr<IKwAudioAppend> append;
        // With a single input append stays empty, and the tests of append.p below skip the switch.
        if (inputs.size() > 1)
            target->QueryInterface(IID_IKwAudioAppend, append.ppv());
        Ptr<IMediaControl> control;
        Ptr<IMediaEvent> events;
        graph->QueryInterface(IID_IMediaControl, control.ppv());
        graph->QueryInterface(IID_IMediaEvent, events.ppv());
        Ptr<IBaseFilter> source, parser;
        // Each round puts a new reader and parser in front of the same encoder and writer, so the
        // writer's file stays open and takes all segments in order.
        for (size_t seg = 0; seg < inputs.size(); ++seg) {
            if (source.p) {
                // Removing a filter disconnects its pins, which frees the input of the target for
                // the next parser.
                graph->RemoveFilter(source.p);
                graph->RemoveFilter(parser.p);
            }
            if (FAILED(hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                             reinterpret_cast<void**>(&source))))
                return Fail("reader", hr);
            if (FAILED(hr = CoCreateInstance(kClsidWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                             reinterpret_cast<void**>(&parser))))
                return Fail("parser", hr);
            Ptr<IFileSourceFilter> fs;
            source->QueryInterface(IID_IFileSourceFilter, fs.ppv());
            if (FAILED(hr = fs->Load(inputs[seg].c_str(), nullptr)))
                return Fail("load", hr);
            graph->AddFilter(source.p, L"Source");
            graph->AddFilter(parser.p, L"Parser");
            Ptr<IPin> so, pi, po, ti;
            FindPin(source.p, PINDIR_OUTPUT, &so);
            FindPin(parser.p, PINDIR_INPUT, &pi);
            // The wave parser reads directly from the reader, with no filter between them.
            if (FAILED(hr = graph->ConnectDirect(so.p, pi.p, nullptr)))
                return Fail("reader-parser", hr);
            FindPin(parser.p, PINDIR_OUTPUT, &po);
            FindPin(target, PINDIR_INPUT, &ti);
            // Unlike ConnectDirect, Connect may put converting filters in between when the
            // parser's type is not accepted as it is.
            if (FAILED(hr = graph->Connect(po.p, ti.p)))
                return Fail("parser-target", hr);
            if (encoder.p) {
                Ptr<IPin> eo, wi;
                FindPin(encoder.p, PINDIR_OUTPUT, &eo);
                FindPin(writer.p, PINDIR_INPUT, &wi);
                IPin* peer = nullptr;
                // From the second segment on the encoder is still connected to the writer. That
                // connection is kept, so --list and --type only take effect on the first segment.
                // The reference from ConnectedTo is given back.
                if (eo->ConnectedTo(&peer) == S_OK) {
                    peer->Release();
                } else {
                    if (list)
                        PrintTypes(eo.p);
                    if (typeIndex >= 0) {
                        Ptr<IEnumMediaTypes> e;
                        eo->EnumMediaTypes(&e);
                        AM_MEDIA_TYPE* mt = nullptr;
                        // For --type 2 this fetches and frees types 0 and 1 and connects with the
                        // third.
                        for (int k = 0; k <= typeIndex && e->Next(1, &mt, nullptr) == S_OK; ++k) {
                            if (k == typeIndex)
                                hr = graph->ConnectDirect(eo.p, wi.p, mt);
                            DeleteMediaType(mt);
                        }
                    } else {
                        hr = graph->Connect(eo.p, wi.p);
                    }
                    if (FAILED(hr))
                        return Fail("encoder-writer", hr);
                }
            }
            // Events of the run before (its completion among them) are not this run's.
            {
                long ev = 0;
                LONG_PTR p1 = 0, p2 = 0;
                // A timeout of 0 takes what is queued and doesn't wait. An old EC_COMPLETE left
                // here would end the wait below at once.
                while (events->GetEvent(&ev, &p1, &p2, 0) == S_OK) {
                    events->FreeEventParams(ev, p1, p2);
                }
            }
            if (append.p && seg == 0)
                append->SetAppend(TRUE);
            if (FAILED(hr = control->Run()))
                return Fail("run", hr);
            // Normally the switch goes off while the last segment is running. With --late-off it
            // waits until that segment has completed.
            if (append.p && seg + 1 == inputs.size() && !lateOff)
                append->SetAppend(FALSE);
            // This run's completion, from the event queue: Wine's WaitForCompletion keeps the
            // previous run's completion signalled after a stop and would return at once. A long
            // input takes as long as it takes: the run counts as hung only when the writer has
            // written nothing for two minutes.
            long code = 0;
            // No real count is negative, so the first look always counts as progress.
            LONGLONG written = -1;
            DWORD lastProgress = GetTickCount();
            for (;;) {
                LONGLONG now = 0;
                iw->GetBytesWritten(&now);
                if (now != written) {
                    written = now;
                    lastProgress = GetTickCount();
                } else if (GetTickCount() - lastProgress >= 120000) {
                    hr = VFW_E_TIMEOUT;
                    break;
                }
                LONG_PTR p1 = 0, p2 = 0;
                // Waits up to a second, so the byte count is looked at about once a second even
                // when no event comes.
                hr = events->GetEvent(&code, &p1, &p2, 1000);
                if (hr == E_ABORT)
                    continue;   // no event yet, or the queue's signal outlasting its last event
                if (FAILED(hr))
                    break;
                // Every event fetched must have its parameters freed, also those that don't end
                // the wait.
                events->FreeEventParams(code, p1, p2);
                if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT)
                    break;
            }
            // Here hr is a failure after the timeout or a broken queue. If the run was aborted hr
            // is still S_OK, and E_FAIL is reported in its place.
            if (hr != S_OK || code != EC_COMPLETE)
                return Fail("complete", FAILED(hr) ? hr : E_FAIL);
            if (append.p && seg + 1 == inputs.size() && lateOff)
                append->SetAppend(FALSE);
            control->Stop();
            LONGLONG bytes = 0;
            // The count runs over the whole file: if segment 0 ends at 1000 bytes and segment 1
            // adds 2000, the second line shows 3000.
            iw->GetBytesWritten(&bytes);
            printf("segment%zu_bytes=%lld\n", seg, bytes);
        }
        // The graph must be stopped by now, or the writer answers VFW_E_NOT_STOPPED. The encoder
        // must still be connected, since the writer finds it through its input pin to report the
        // closed file.
        hr = iw->Finalize();
        printf("finalize=0x%08lx\n", (unsigned long)hr);
        LONGLONG bytes = 0;
        // Read again because closing can add a pad byte or an ID3v1 tag.
        iw->GetBytesWritten(&bytes);
        printf("bytes=%lld\n", bytes);
        printf("result=ok\n");
        // Empty when no input was given; the graph then never ran.
        if (source.p) {
            graph->RemoveFilter(source.p);
            graph->RemoveFilter(parser.p);
        }
        if (encoder.p)
            graph->RemoveFilter(encoder.p);
        graph->RemoveFilter(writer.p);
    }
    // Comes after the block above, whose end releases the COM pointers; a release after this call
    // would be too late.
    CoUninitialize();
    return rc;
}
