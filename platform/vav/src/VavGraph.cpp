// The format object's filter graphs: see VavGraph.h.
#include "VavGraph.h"

#include <float.h>

#include <map>
#include <mutex>

#include "VavTrace.h"

namespace vav {

namespace {

template <class T>
void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Takes the filter straight from the module's class factory, without the registry. A module
// lacking either of the two COM exports is refused with E_INVALIDARG before it is asked for a
// class.
HRESULT CreateFilterFromModule(HMODULE module, REFCLSID clsid, IBaseFilter** filter)
{
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
    if (!getClassObject || !GetProcAddress(module, "DllCanUnloadNow"))
        return E_INVALIDARG;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    if (!factory)
        return E_FAIL;
    hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    factory->Release();
    if (FAILED(hr)) {
        SafeRelease(*filter);
        return hr;
    }
    // A factory that reports success but hands back nothing counts as a failure. This relies on
    // CreateModuleFilter having nulled *filter first.
    return *filter ? S_OK : E_FAIL;
}

// The modules loaded so far, by file name; a module that did not load is tried again.
HMODULE LoadModule(const char* moduleFile)
{
    static std::mutex lock;
    static std::map<std::string, HMODULE> modules;
    std::lock_guard<std::mutex> hold(lock);
    // operator[] adds a null entry for a new name, and the reference writes the handle straight
    // into the map. The lock is held during the load, so two threads asking for the same module do
    // not both load it.
    HMODULE& module = modules[moduleFile];
    if (!module)
        module = LoadLibraryExA((ProgramFolder() + moduleFile).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

}  // namespace

std::string ProgramFolder()
{
    char path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result equal to the buffer size means the path was cut off; the folder is then empty
    // rather than wrong.
    if (n == 0 || n >= sizeof path)
        return std::string();
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

HRESULT CreateModuleFilter(const char* moduleFile, REFCLSID clsid, IBaseFilter** filter)
{
    *filter = nullptr;
    HMODULE module = LoadModule(moduleFile);
    if (!module)
        return VAV_TRACE_HR(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    const HRESULT hr = CreateFilterFromModule(module, clsid, filter);
    return FAILED(hr) ? VAV_TRACE_HR(hr) : hr;
}

HRESULT CreateFilter(const char* moduleFile, REFCLSID clsid, IBaseFilter** filter)
{
    *filter = nullptr;
    // The system's registration is consulted just when the module does not load: if it loads but
    // cannot create the filter, that error is returned and no registered class is tried.
    if (LoadModule(moduleFile))
        return CreateModuleFilter(moduleFile, clsid, filter);
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    if (FAILED(hr)) {
        *filter = nullptr;
        return VAV_TRACE_HR(hr);
    }
    return S_OK;
}

HRESULT GetFirstPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin)
{
    *pin = nullptr;
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    IPin* p = nullptr;
    // Next hands over a reference with the pin: the match keeps it for the caller, the others are
    // released at once. Setting *pin also ends the loop.
    while (!*pin && pins->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(p->QueryDirection(&d)) && d == direction)
            *pin = p;
        else
            p->Release();
    }
    pins->Release();
    return *pin ? S_OK : E_FAIL;
}

void StopGraphAndFilters(IGraphBuilder* graph, IMediaControl* control)
{
    if (control)
        control->Stop();
    IEnumFilters* filters = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&filters)))
        return;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        // Only a filter still running or paused: stopping a stopped one twice is not safe
        // with every filter.
        FILTER_STATE state = State_Stopped;
        // The timeout of 0 reads the state without waiting for a transition to finish. Codes other
        // than E_FAIL, such as the one for a state still changing, leave the decision to state.
        if (filter->GetState(0, &state) != E_FAIL && state != State_Stopped)
            filter->Stop();
        filter->Release();
    }
    filters->Release();
}

FilterGraph::~FilterGraph()
{
    // The interfaces go before CoUninitialize, which may unload the code behind them. Create can
    // have failed halfway, so they may be null.
    SafeRelease(m_events);
    SafeRelease(m_control);
    SafeRelease(m_graph);
    if (m_comInitialised)
        CoUninitialize();
}

HRESULT FilterGraph::Create()
{
    // The apartment the caller's thread has, else a single-threaded one.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // This code means the thread already belongs to the multithreaded apartment; the second call
    // joins it.
    if (hr == RPC_E_CHANGED_MODE)
        hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE, for a thread already initialised, is a success too and needs its CoUninitialize
    // just the same. The destructor must therefore run on the thread that called Create.
    m_comInitialised = SUCCEEDED(hr);
    // Floating-point faults masked: a filter's arithmetic must not raise them.
    _control87(0x8001F, 0x8001F);
    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(&m_graph));
    if (SUCCEEDED(hr))
        hr = m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control));
    if (SUCCEEDED(hr))
        hr = m_graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_events));
    return FAILED(hr) ? VAV_TRACE_HR(hr) : S_OK;
}

// On success the caller owns the reference in *filter beside the one the graph holds; on failure
// *filter is null. m_graph is used unchecked, so Create must have succeeded first.
HRESULT FilterGraph::AddFilter(const char* moduleFile, REFCLSID clsid, LPCWSTR name, IBaseFilter** filter)
{
    HRESULT hr = CreateFilter(moduleFile, clsid, filter);
    if (FAILED(hr))
        return hr;
    hr = m_graph->AddFilter(*filter, name);
    if (FAILED(hr)) {
        SafeRelease(*filter);
        return VAV_TRACE_HR(hr);
    }
    return S_OK;
}

HRESULT FilterGraph::RunWithoutClock()
{
    IMediaFilter* mf = nullptr;
    if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf)))) {
        // Must come before Run: a graph whose clock was not set picks a default one when it
        // starts.
        mf->SetSyncSource(nullptr);
        mf->Release();
    }
    const HRESULT hr = m_control->Run();
    return FAILED(hr) ? VAV_TRACE_HR(hr) : S_OK;
}

void FilterGraph::RemoveAllFilters()
{
    if (!m_graph || !m_control)
        return;
    m_control->Stop();
    IEnumFilters* filters = nullptr;
    if (FAILED(m_graph->EnumFilters(&filters)))
        return;
    // Removing changes the graph's list, so the enumeration starts over after each removal;
    // a filter the graph will not let go would be fetched again and again: stop there.
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        const HRESULT hr = m_graph->RemoveFilter(filter);
        filter->Release();
        if (FAILED(hr)) {
            VAV_TRACE_HR(hr);
            break;
        }
        filters->Reset();
    }
    filters->Release();
}

}  // namespace vav
