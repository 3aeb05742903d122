// Test helpers for the writer filter in Wine's filter graph manager: the modules (the
// writer, the packet source, the base classes' test filters), graphs with Wine's file
// source and AVI splitter or with the packet source, and waiting for the graph's events.
#pragma once
#include <streams.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KwAviWriterMSInterfaces.h"
#include "packetsource/PacketSource.h"
#include "testfilters/testfilters.h"
#include "testutil.h"

inline HMODULE WriterModule()
{
    // Loaded once and not freed here, so the filter's code stays mapped as long as objects from it
    // may live. As a static of an inline function it is shared by all sources that include this
    // header.
    static HMODULE h = LoadLibraryA((BinDir() + "KwAviWriterMS.ax").c_str());
    return h;
}

inline HMODULE PacketModule()
{
    static HMODULE h = LoadLibraryA((BinDir() + "KwAviPacketSource.ax").c_str());
    return h;
}

// Creates an object straight from the module through its class factory, so the filter need not be
// registered. The caller owns the reference in *ppv. A module without the DllGetClassObject export
// gives E_FAIL.
inline HRESULT CreateFrom(HMODULE module, REFCLSID clsid, REFIID iid, void** ppv)
{
    auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        GetProcAddress(module, "DllGetClassObject"));
    if (!get)
        return E_FAIL;
    Ptr<IClassFactory> cf;
    HRESULT hr = get(clsid, IID_IClassFactory, cf.PPV());
    if (FAILED(hr))
        return hr;
    return cf->CreateInstance(NULL, iid, ppv);
}

inline HRESULT CreateWriter(IBaseFilter** ppFilter)
{
    return CreateFrom(WriterModule(), CLSID_KwAviWriterMSFilter, IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
}

inline std::wstring Wide(const std::string& s)
{
    // The length -1 makes the call convert the terminator too, so n counts it and the resize takes
    // it off: "abc" gives n = 4 and a string of 3. A failed conversion returns 0 and leaves an
    // empty string.
    std::wstring w(s.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), int(w.size()));
    w.resize(n > 0 ? size_t(n - 1) : 0);
    return w;
}

// The pin of a filter by its name, or null.
inline HRESULT FindPinByName(IBaseFilter* f, LPCWSTR name, IPin** ppPin)
{
    // FindPin adds a reference to the pin it returns, which the caller has to release.
    return f->FindPin(name, ppPin);
}

inline GUID PinMajorType(IPin* pin)
{
    // Only the first type the pin offers is looked at, so this works before the pin is connected.
    // A pin that offers none gives GUID_NULL, which callers treat as not video.
    GUID major = GUID_NULL;
    Ptr<IEnumMediaTypes> e;
    if (SUCCEEDED(pin->EnumMediaTypes(&e))) {
        AM_MEDIA_TYPE* mt = NULL;
        if (e->Next(1, &mt, NULL) == S_OK) {
            major = mt->majortype;
            DeleteMediaType(mt);
        }
    }
    return major;
}

// Holds the graph, the writer and the sources of one test. Init comes first, because the other
// steps use the graph and the writer; then the file name and one of the Build methods, and after
// running the graph, WaitFor.
class WriterGraph {
public:
    Ptr<IGraphBuilder> graph;
    Ptr<IMediaControl> control;
    Ptr<IMediaEvent> events;
    Ptr<IBaseFilter> writer;
    std::vector<IBaseFilter*> sources;   // with a reference each

    // May follow an explicit Release, which leaves the list empty and the pointers null.
    ~WriterGraph() { Release(); }

    HRESULT Init()
    {
        // Each step runs only if the one before succeeded, and the first error is returned.
        // Release copes with a graph set up halfway.
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PPV());
        if (SUCCEEDED(hr))
            hr = graph.As(IID_IMediaControl, control);
        if (SUCCEEDED(hr))
            hr = graph.As(IID_IMediaEvent, events);
        if (SUCCEEDED(hr))
            hr = CreateWriter(&writer);
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(writer.Get(), L"Writer");
        return hr;
    }
    // No clock: the graph runs as fast as the filters go.
    HRESULT NoClock()
    {
        Ptr<IMediaFilter> mf;
        HRESULT hr = graph.As(IID_IMediaFilter, mf);
        return SUCCEEDED(hr) ? mf->SetSyncSource(NULL) : hr;
    }
    HRESULT AddSource(IBaseFilter* f, LPCWSTR name)
    {
        // The extra reference is taken only once the graph has accepted the filter, so the list
        // names exactly the filters that Release has to remove.
        HRESULT hr = graph->AddFilter(f, name);
        if (SUCCEEDED(hr)) {
            f->AddRef();
            sources.push_back(f);
        }
        return hr;
    }
    HRESULT SetFileName(const std::string& path)
    {
        Ptr<IFileSinkFilter> sink;
        HRESULT hr = writer.As(IID_IFileSinkFilter, sink);
        return SUCCEEDED(hr) ? sink->SetFileName(Wide(path).c_str(), NULL) : hr;
    }
    // The writer's n-th input pin.
    HRESULT WriterPin(int n, IPin** ppPin) { return FindPinDir(writer.Get(), PINDIR_INPUT, n, ppPin); }
    HRESULT ConnectToWriter(IPin* out, int writerPin)
    {
        Ptr<IPin> in;
        HRESULT hr = WriterPin(writerPin, &in);
        // ConnectDirect puts no other filter in between, so a format the writer refuses shows up
        // as an error and is not decoded on the way. The null type leaves the choice of format to
        // the two pins.
        return SUCCEEDED(hr) ? graph->ConnectDirect(out, in.Get(), NULL) : hr;
    }
    // Wine's file source and AVI splitter on the file; video to "Video Input", the audio
    // streams to the next pins. Returns how many writer pins were connected.
    HRESULT BuildSplitter(const std::string& path, int* connected)
    {
        Ptr<IBaseFilter> reader, splitter;
        HRESULT hr = CoCreateInstance(CLSID_AsyncReader, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reader.PPV());
        if (FAILED(hr))
            return hr;
        Ptr<IFileSourceFilter> load;
        // The file is loaded before the pins are looked up, since the reader has no output pin
        // without one.
        if (FAILED(hr = reader.As(IID_IFileSourceFilter, load)) || FAILED(hr = load->Load(Wide(path).c_str(), NULL)))
            return hr;
        if (FAILED(hr = AddSource(reader.Get(), L"File")))
            return hr;
        if (FAILED(hr = CoCreateInstance(CLSID_AviSplitter, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter, splitter.PPV())))
            return hr;
        if (FAILED(hr = AddSource(splitter.Get(), L"Splitter")))
            return hr;
        Ptr<IPin> out, in;
        // The splitter makes its output pins only when its input is connected and the file has
        // been parsed, so this must come before ConnectOutputs. After an error the filters already
        // added stay in the list and go with Release.
        if (FAILED(hr = FindPinDir(reader.Get(), PINDIR_OUTPUT, 0, &out)) ||
            FAILED(hr = FindPinDir(splitter.Get(), PINDIR_INPUT, 0, &in)) ||
            FAILED(hr = graph->ConnectDirect(out.Get(), in.Get(), NULL)))
            return hr;
        return ConnectOutputs(splitter.Get(), connected);
    }
    // The packet source on the file, connected like the splitter.
    HRESULT BuildPackets(const std::string& path, int* connected, ISvPacketSource** ppControl = NULL,
                         bool fileBlockAlign = false)
    {
        Ptr<IBaseFilter> src;
        HRESULT hr = CreateFrom(PacketModule(), CLSID_SvPacketSource, IID_IBaseFilter, src.PPV());
        if (FAILED(hr))
            return hr;
        Ptr<ISvPacketSource> ctl;
        if (FAILED(hr = src.As(IID_ISvPacketSource, ctl)) || FAILED(hr = ctl->SetFileBlockAlign(fileBlockAlign)) ||
            FAILED(hr = ctl->SetFile(path.c_str())))
            return hr;
        if (FAILED(hr = AddSource(src.Get(), L"Packets")))
            return hr;
        // The caller gets a reference of its own and must release it. It is handed out before the
        // pins are connected, so this holds even if that fails.
        if (ppControl) {
            *ppControl = ctl.Get();
            ctl->AddRef();
        }
        return ConnectOutputs(src.Get(), connected);
    }
    // The packet source's made-up uncompressed video ("WxHxN": size and frame count).
    HRESULT BuildSynthetic(const std::string& size, int* connected)
    {
        long w = 0, h = 0, n = 0;
        // "64x48x10" gives a width of 64, a height of 48 and 10 frames. Fewer than three numbers
        // are refused before a filter is made.
        if (sscanf(size.c_str(), "%ldx%ldx%ld", &w, &h, &n) != 3)
            return E_INVALIDARG;
        Ptr<IBaseFilter> src;
        HRESULT hr = CreateFrom(PacketModule(), CLSID_SvPacketSource, IID_IBaseFilter, src.PPV());
        if (FAILED(hr))
            return hr;
        Ptr<ISvPacketSource> ctl;
        if (FAILED(hr = src.As(IID_ISvPacketSource, ctl)) || FAILED(hr = ctl->SetSynthetic(w, h, n)))
            return hr;
        if (FAILED(hr = AddSource(src.Get(), L"Synthetic")))
            return hr;
        return ConnectOutputs(src.Get(), connected);
    }
    HRESULT ConnectOutputs(IBaseFilter* f, int* connected)
    {
        // Two passes, video first, so the order of the source's pins does not matter: outputs
        // audio, video, audio go to writer pins 1, 0 and 2. Anything that is not video is treated
        // as audio.
        int next = 1, n = 0;
        for (int video = 1; video >= 0; --video) {
            for (int i = 0;; ++i) {
                Ptr<IPin> out;
                // Any result but S_OK is taken as the end of the pins.
                if (FindPinDir(f, PINDIR_OUTPUT, i, &out) != S_OK)
                    break;
                const bool isVideo = PinMajorType(out.Get()) == MEDIATYPE_Video;
                if (isVideo != (video == 1))
                    continue;
                HRESULT hr = ConnectToWriter(out.Get(), isVideo ? 0 : next++);
                // The first failed connection ends the work, and *connected is then left unset.
                if (FAILED(hr))
                    return hr;
                ++n;
            }
        }
        if (connected)
            *connected = n;
        return S_OK;
    }
    // Waits for the given event code; returns it, or 0 after the time limit.
    long WaitFor(long code, DWORD ms)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            long ev = 0;
            LONG_PTR p1 = 0, p2 = 0;
            // Measured again on each turn so that other events cannot stretch the limit. With 250
            // ms and no events the waits are 100, 100 and 50.
            const DWORD spent = GetTickCount() - start;
            if (spent >= ms)
                return 0;
            if (events->GetEvent(&ev, &p1, &p2, std::min<DWORD>(100, ms - spent)) == S_OK) {
                // Events may carry allocated parameters, so each one received is freed, including
                // those that are then ignored.
                events->FreeEventParams(ev, p1, p2);
                if (ev == code)
                    return ev;
                // An abort also ends the wait, since the awaited event may never come. Callers
                // must therefore compare the result with their code and not just test it for zero.
                if (ev == EC_ERRORABORT || ev == EC_USERABORT)
                    return ev;
            }
        }
    }
    void Release()
    {
        // The graph is stopped before filters are taken out, so no data is flowing through them.
        // They are removed while the graph still exists, and only then are the list's own
        // references given up.
        if (control)
            control->Stop();
        if (graph) {
            for (IBaseFilter* f : sources)
                graph->RemoveFilter(f);
            if (writer)
                graph->RemoveFilter(writer.Get());
        }
        for (IBaseFilter* f : sources)
            f->Release();
        sources.clear();
        events.Reset();
        control.Reset();
        graph.Reset();
        writer.Reset();
    }
};
