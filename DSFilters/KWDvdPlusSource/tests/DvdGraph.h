// Builds test graphs with the system's filter graph manager: the DVD source (from its
// module file) with a capture sink on every pin, optionally through the LPCM decoder.
#pragma once

#include <streams.h>

#include <string>
#include <vector>

#include "CaptureSink.h"
#include "DvdPlusInterfaces.h"
#include "DvdMediaTypes.h"

// The bound of a wait for a graph's run or for a sample, an end or a call on it: only a hang
// reaches it (on a machine loaded several times over a run can take many times as long).
const DWORD kHangGuardMs = 180000;

// {A0669B00-1458-4A68-BD50-2C434653B412}
static const GUID kClsidLpcmDecoder = {0xa0669b00, 0x1458, 0x4a68, {0xbd, 0x50, 0x2c, 0x43, 0x46, 0x53, 0xb4, 0x12}};

// The running program's folder without a trailing separator, so C:\tests\run.exe gives C:\tests; a
// path with no separator gives ".".
inline std::string ModuleFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string s(path);
    size_t k = s.find_last_of("\\/");
    return k == std::string::npos ? std::string(".") : s.substr(0, k);
}

// Creates a filter from a module file beside the program (no registration needed).
inline HRESULT CreateFromModule(const char* file, REFCLSID clsid, IBaseFilter** ppFilter)
{
    *ppFilter = NULL;
    std::string path = ModuleFolder() + "\\" + file;
    // The handle is kept, since the code of the filter created below lives in this module.
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h)
        return HRESULT_FROM_WIN32(GetLastError());
    typedef HRESULT(STDAPICALLTYPE * GetClassObjectFn)(REFCLSID, REFIID, void**);
    GetClassObjectFn fn = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(h, "DllGetClassObject")));
    if (!fn)
        return E_NOINTERFACE;
    // Needed just for the one creation; the new filter's reference passes to the caller.
    IClassFactory* cf = NULL;
    HRESULT hr = fn(clsid, IID_IClassFactory, reinterpret_cast<void**>(&cf));
    if (FAILED(hr))
        return hr;
    hr = cf->CreateInstance(NULL, IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
    cf->Release();
    return hr;
}

// Copies of this struct share plain pointers without adding references; ReleaseSinks gives each
// one back once, from the vector. The sink is NULL for a pin that was listed but not connected, so
// users must test it.
struct PinCapture {
    IPin* pin = NULL;                // the source's pin
    std::wstring name;
    int streamId = 0;
    GUID subtype = GUID_NULL;
    CCaptureSink* sink = NULL;       // with a reference
    IBaseFilter* decoder = NULL;
    std::string tag;
};

// COM must be initialised first; then the order is Create, Load, any selection, the connections
// and RunToEnd. Pass it by reference, because the destructor releases the pointers and a copy
// would release them again.
struct DvdGraph {
    IGraphBuilder* graph = NULL;
    IMediaControl* control = NULL;
    IMediaEvent* events = NULL;
    IBaseFilter* source = NULL;
    std::vector<PinCapture> pins;
    LONG sinkBuffers = 0;   // buffers per sink (0: as the source asks)

    ~DvdGraph() { Release(); }

    // On failure, whatever was already created stays in the members for Release to clean up.
    HRESULT Create()
    {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(&graph));
        if (FAILED(hr))
            return hr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        hr = CreateFromModule("KWDvdPlusSource.ax", CLSID_KwDvdPlusSource, &source);
        if (FAILED(hr))
            return hr;
        return graph->AddFilter(source, L"DVD source");
    }

    // The caller must release the result, which is NULL if the source lacks the interface. The
    // cast is unchecked, so iid has to belong to I.
    template <class I>
    I* Source(REFIID iid)
    {
        I* p = NULL;
        source->QueryInterface(iid, reinterpret_cast<void**>(&p));
        return p;
    }

    HRESULT Load(const std::wstring& path)
    {
        IFileSourceFilter* fs = Source<IFileSourceFilter>(IID_IFileSourceFilter);
        if (!fs)
            return E_NOINTERFACE;
        HRESULT hr = fs->Load(path.c_str(), NULL);
        fs->Release();
        return hr;
    }

    // Connects every pin to a capture sink; outDir empty: count only. LPCM pins go
    // through the decoder when lpcm is set. kinds: "v" video, "a" audio, "s" sub-pictures.
    HRESULT ConnectAll(const std::string& outDir, bool lpcm, const char* kinds = "vas")
    {
        IEnumPins* e = NULL;
        HRESULT hr = source->EnumPins(&e);
        if (FAILED(hr))
            return hr;
        IPin* p = NULL;
        // The pins are gathered before the first connection, so changes to the pin list cannot
        // disturb the enumeration. Their references move into PinCapture::pin.
        std::vector<IPin*> list;
        while (e->Next(1, &p, NULL) == S_OK)
            list.push_back(p);
        e->Release();
        for (IPin* pin : list) {
            PinCapture pc;
            pc.pin = pin;
            PIN_INFO info = {};
            pin->QueryPinInfo(&info);
            // QueryPinInfo adds a reference to the filter it reports, which has to be given back.
            if (info.pFilter)
                info.pFilter->Release();
            pc.name = info.achName;
            IDvdPlusPinInfo* pi = NULL;
            // A pin without this interface keeps stream number 0.
            if (SUCCEEDED(pin->QueryInterface(IID_IDvdPlusPinInfo, reinterpret_cast<void**>(&pi)))) {
                DvdAudioStreamInfo a = {};
                pi->GetAudioInfo(&a);
                pc.streamId = (int)a.dwStreamId;
                pi->Release();
            }
            AM_MEDIA_TYPE* first = NULL;
            IEnumMediaTypes* em = NULL;
            if (SUCCEEDED(pin->EnumMediaTypes(&em))) {
                em->Next(1, &first, NULL);
                em->Release();
            }
            // Still recorded, so that ReleaseSinks gives back the pin's reference.
            if (!first) {
                pins.push_back(pc);
                continue;
            }
            pc.subtype = first->subtype;
            // Anything that is neither audio nor a sub-picture counts as video.
            char kind = IsEqualGUID(first->majortype, MEDIATYPE_Audio) ? 'a'
                        : IsEqualGUID(first->subtype, SV_MEDIASUBTYPE_DVD_SUBPICTURE) ? 's' : 'v';
            bool isLpcm = IsEqualGUID(first->subtype, SV_MEDIASUBTYPE_DVD_LPCM_AUDIO) != FALSE;
            char tag[32];
            // Names the sink and its files: stream 0x80 gives "80", and an LPCM stream 0xa0 sent
            // through the decoder gives "pcm_a0".
            snprintf(tag, sizeof tag, "%s%02x", (lpcm && isLpcm) ? "pcm_" : "", pc.streamId);
            pc.tag = tag;
            if (!strchr(kinds, kind)) {
                DeleteMediaType(first);
                pins.push_back(pc);
                continue;
            }
            std::string data, times;
            if (!outDir.empty()) {
                data = outDir + "\\" + tag + ".bin";
                times = outDir + "\\" + tag + ".txt";
            }
            HRESULT hrSink = S_OK;
            pc.sink = new CCaptureSink(data, times, &hrSink);
            pc.sink->AddRef();
            // Set before connecting, because that is when buffer counts are negotiated.
            pc.sink->SetMaxBuffers(sinkBuffers);
            std::wstring sinkName = L"Sink " + std::wstring(tag, tag + strlen(tag));
            hr = graph->AddFilter(pc.sink, sinkName.c_str());
            if (SUCCEEDED(hr)) {
                if (lpcm && isLpcm) {
                    hr = CreateFromModule("KVR9LPCMDecoder.ax", kClsidLpcmDecoder, &pc.decoder);
                    if (SUCCEEDED(hr))
                        hr = graph->AddFilter(pc.decoder, L"LPCM Decoder");
                    // Each step runs only if the one before succeeded, so hr keeps the first
                    // failure and either pin may still be NULL at the end.
                    IPin *din = NULL, *dout = NULL;
                    if (SUCCEEDED(hr))
                        hr = FindPin(pc.decoder, PINDIR_INPUT, &din);
                    if (SUCCEEDED(hr))
                        hr = FindPin(pc.decoder, PINDIR_OUTPUT, &dout);
                    if (SUCCEEDED(hr))
                        hr = graph->ConnectDirect(pin, din, first);
                    if (SUCCEEDED(hr))
                        hr = graph->ConnectDirect(dout, pc.sink->InputPin(), NULL);
                    if (din)
                        din->Release();
                    if (dout)
                        dout->Release();
                } else {
                    hr = graph->ConnectDirect(pin, pc.sink->InputPin(), first);
                }
            }
            DeleteMediaType(first);
            // Stored before the failure check, so that a half-made connection is also cleaned up
            // by ReleaseSinks.
            pins.push_back(pc);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // Takes the first pin of the direction, connected or not, so a filter with several inputs
    // yields its first. The caller releases it.
    static HRESULT FindPin(IBaseFilter* f, PIN_DIRECTION dir, IPin** pp)
    {
        *pp = NULL;
        IEnumPins* e = NULL;
        HRESULT hr = f->EnumPins(&e);
        if (FAILED(hr))
            return hr;
        IPin* p = NULL;
        while (e->Next(1, &p, NULL) == S_OK) {
            PIN_DIRECTION d;
            p->QueryDirection(&d);
            if (d == dir) {
                *pp = p;
                // Leaves without the Release below, which hands the reference to the caller.
                break;
            }
            p->Release();
        }
        e->Release();
        return *pp ? S_OK : E_FAIL;
    }

    // Runs until the graph completes; the event code (EC_COMPLETE) or a failure.
    HRESULT RunToEnd(long timeoutMs, long* pCode)
    {
        // Events of an earlier run do not count.
        long ev = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (events->GetEvent(&ev, &p1, &p2, 0) == S_OK)
            events->FreeEventParams(ev, p1, p2);
        HRESULT hr = control->Run();
        if (FAILED(hr))
            return hr;
        // The graph's completion wait may still hold an earlier run's end: read the events.
        *pCode = 0;
        DWORD t0 = GetTickCount();
        // The result if the time runs out, with *pCode still 0. An abort event returns S_OK, so
        // callers must compare the code with EC_COMPLETE.
        hr = VFW_E_TIMEOUT;
        while (GetTickCount() - t0 < (DWORD)timeoutMs) {
            if (events->GetEvent(&ev, &p1, &p2, 100) != S_OK)
                continue;
            events->FreeEventParams(ev, p1, p2);
            if (ev == EC_COMPLETE || ev == EC_ERRORABORT || ev == EC_USERABORT) {
                *pCode = ev;
                hr = S_OK;
                break;
            }
        }
        control->Stop();
        return hr;
    }

    // Needs a valid graph, which Release checks. Filters leave the graph before their own
    // references are dropped, and clearing the list makes a second call do nothing.
    void ReleaseSinks()
    {
        for (PinCapture& pc : pins) {
            if (pc.sink) {
                graph->RemoveFilter(pc.sink);
                pc.sink->Release();
            }
            if (pc.decoder) {
                graph->RemoveFilter(pc.decoder);
                pc.decoder->Release();
            }
            if (pc.pin)
                pc.pin->Release();
        }
        pins.clear();
    }

    // Stops the graph before taking it apart and releases it last, since removing filters needs
    // it. Cleared pointers allow a second call, such as the destructor's, and a call after a
    // Create that failed halfway.
    void Release()
    {
        if (control)
            control->Stop();
        if (graph)
            ReleaseSinks();
        if (source) {
            if (graph)
                graph->RemoveFilter(source);
            source->Release();
            source = NULL;
        }
        if (events) { events->Release(); events = NULL; }
        if (control) { control->Release(); control = NULL; }
        if (graph) { graph->Release(); graph = NULL; }
    }
};
