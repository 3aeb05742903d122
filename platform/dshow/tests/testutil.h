// Helpers of the base-class tests: a small COM pointer and access to the test module.
#pragma once
#include <streams.h>
#include <string>

// The bound of a wait for a graph, a streaming thread or a queue to get somewhere: only a hang
// reaches it (on a machine loaded several times over a thread can wait seconds for its turn).
// The test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

template <class T>
class Ptr {
    T* p_ = nullptr;

public:
    Ptr() = default;
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    ~Ptr() { Reset(); }
    void Reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    T** operator&() { Reset(); return &p_; }
    void** PPV() { Reset(); return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    template <class U>
    HRESULT As(REFIID iid, Ptr<U>& out) const { return p_->QueryInterface(iid, out.PPV()); }
};

inline std::string BinDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

inline HMODULE TestModule()
{
    static HMODULE h = LoadLibraryA((BinDir() + "dshow_testfilters.ax").c_str());
    return h;
}

inline HRESULT GetFactory(REFCLSID clsid, IClassFactory** ppcf)
{
    auto get = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        GetProcAddress(TestModule(), "DllGetClassObject"));
    if (get == nullptr)
        return E_FAIL;
    return get(clsid, IID_IClassFactory, reinterpret_cast<void**>(ppcf));
}

inline HRESULT CreateFromModule(REFCLSID clsid, LPUNKNOWN pOuter, REFIID iid, void** ppv)
{
    Ptr<IClassFactory> cf;
    HRESULT hr = GetFactory(clsid, &cf);
    if (FAILED(hr))
        return hr;
    return cf->CreateInstance(pOuter, iid, ppv);
}

inline HRESULT ModuleCanUnloadNow()
{
    auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(TestModule(), "DllCanUnloadNow"));
    return f ? f() : E_FAIL;
}

// The n-th pin of the given direction.
inline HRESULT FindPinDir(IBaseFilter* pFilter, PIN_DIRECTION dir, int n, IPin** ppPin)
{
    *ppPin = nullptr;
    Ptr<IEnumPins> e;
    HRESULT hr = pFilter->EnumPins(&e);
    if (FAILED(hr))
        return hr;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        if (d == dir && n-- == 0) {
            *ppPin = p;
            return S_OK;
        }
        p->Release();
    }
    return VFW_E_NOT_FOUND;
}
