// Module entry of the audio components: class factory, registration, unloading.
#include <windows.h>
#include <olectl.h>

#include <cstdio>
#include <new>

#include "VavComponents.h"
#include "VavEditor.h"
#include "VavFormat.h"
#include "VavRecorder.h"
#include "VavVisuals.h"

namespace vav {

// Set by DllMain when the module is loaded; DllRegisterServer needs it to find this module's path
// rather than the program's.
static HINSTANCE g_instance = nullptr;
HINSTANCE ModuleInstance() { return g_instance; }

namespace {

// One creatable class. create returns null when memory runs out; control asks registration for the
// extra Control and MiscStatus keys.
struct ClassEntry {
    const CLSID* clsid;
    const char* progId;
    const char* name;
    bool control;
    VavObject* (*create)();
};

// The one list behind class lookup, registration and unregistration, so a component added here is
// covered by all three. The casts give the lambdas the common return type that create needs.
const ClassEntry kClasses[] = {
    {&CLSID_VavEditor, "KwVav.Editor.1", "KwVav editor control", true, [] { return (VavObject*)new (std::nothrow) EditorControl; }},
    {&CLSID_VavDisplay, "KwVav.Display.1", "KwVav display control", true, [] { return (VavObject*)new (std::nothrow) DisplayControl; }},
    {&CLSID_VavVisualization, "KwVav.Visualization.1", "KwVav visualization control", true,
     [] { return (VavObject*)new (std::nothrow) VisualizationControl; }},
    {&CLSID_VavVisualizationEx, "KwVav.VisualizationEx.1", "KwVav visualization-Ex control", true,
     [] { return (VavObject*)new (std::nothrow) VisualizationExControl; }},
    {&CLSID_VavRecorder, "KwVav.Recorder.1", "KwVav recorder", false,
     [] { return (VavObject*)new (std::nothrow) RecorderObject; }},
    {&CLSID_VavFormat, "KwVav.Format.1", "KwVav format", false,
     [] { return (VavObject*)new (std::nothrow) FormatObject; }},
};

// Makes objects of one table entry. A living factory counts in g_objects, which keeps
// DllCanUnloadNow from answering S_OK while a client holds one. The entry is kept by reference,
// which holds because kClasses lives as long as the module.
class Factory final : public IClassFactory {
public:
    explicit Factory(const ClassEntry& e) : m_entry(e) { InterlockedIncrement(&g_objects); }
    ~Factory() { InterlockedDecrement(&g_objects); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&m_ref)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG r = InterlockedDecrement(&m_ref);
        if (!r) delete this;
        return ULONG(r);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        VavObject* o = m_entry.create();
        if (!o) return E_OUTOFMEMORY;
        HRESULT hr = o->QueryInterface(riid, ppv);
        // Drops this method's own reference. After a successful QueryInterface the caller's
        // remains; when the interface was refused, this one must go or the object would leak.
        o->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock) InterlockedIncrement(&g_objects);
        else InterlockedDecrement(&g_objects);
        return S_OK;
    }

private:
    LONG m_ref = 1;
    const ClassEntry& m_entry;
};

// The registry form with braces takes 38 characters and the terminator, within the callers'
// 64-byte buffers.
void GuidText(const GUID& g, char* out, size_t n)
{
    std::snprintf(out, n, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned long)g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
}

// Creates the key, with missing parents, and writes one string; a null name means the key's
// default value, a null value creates the key alone. The + 1 stores the terminator, which REG_SZ
// data must include.
LONG SetKey(HKEY root, const char* path, const char* name, const char* value)
{
    HKEY k = nullptr;
    LONG r = RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    if (r != ERROR_SUCCESS) return r;
    if (value) r = RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value, DWORD(lstrlenA(value) + 1));
    RegCloseKey(k);
    return r;
}

}  // namespace
}  // namespace vav

using namespace vav;

// The start-up code calls DllEntryPoint before DllMain; the runtime's own one does nothing.
// Defined here, it is not taken from the filter base classes the format object's engines
// bring in, whose entry comes with a class factory of their own.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD, LPVOID) { return TRUE; }

extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = inst;
        DisableThreadLibraryCalls(inst);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& e : kClasses) {
        if (*e.clsid == clsid) {
            Factory* f = new (std::nothrow) Factory(e);
            if (!f) return E_OUTOFMEMORY;
            HRESULT hr = f->QueryInterface(riid, ppv);
            // The factory starts with a count of 1 and QueryInterface raises it to 2, so this
            // leaves the caller's 1. For an unsupported riid the count falls to 0 and the factory
            // deletes itself.
            f->Release();
            return hr;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

// Links the classes in both directions: class id to module path and program id, and program id
// back to class id. After a failure r blocks the remaining writes of that class and the loop
// returns; keys written before it stay.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(g_instance, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return VAV_TRACE_HR(SELFREG_E_CLASS);
    for (const ClassEntry& e : kClasses) {
        char id[64], key[160];
        GuidText(*e.clsid, id, sizeof id);
        std::snprintf(key, sizeof key, "CLSID\\%s", id);
        LONG r = SetKey(HKEY_CLASSES_ROOT, key, nullptr, e.name);
        std::snprintf(key, sizeof key, "CLSID\\%s\\InprocServer32", id);
        if (r == ERROR_SUCCESS) r = SetKey(HKEY_CLASSES_ROOT, key, nullptr, path);
        // COM creates objects of such a class in a single-threaded apartment and marshals calls
        // from other apartments.
        if (r == ERROR_SUCCESS) r = SetKey(HKEY_CLASSES_ROOT, key, "ThreadingModel", "Apartment");
        std::snprintf(key, sizeof key, "CLSID\\%s\\ProgID", id);
        if (r == ERROR_SUCCESS) r = SetKey(HKEY_CLASSES_ROOT, key, nullptr, e.progId);
        if (e.control) {
            std::snprintf(key, sizeof key, "CLSID\\%s\\Control", id);
            if (r == ERROR_SUCCESS) r = SetKey(HKEY_CLASSES_ROOT, key, nullptr, "");
            std::snprintf(key, sizeof key, "CLSID\\%s\\MiscStatus", id);
            if (r == ERROR_SUCCESS) r = SetKey(HKEY_CLASSES_ROOT, key, nullptr, "0");
        }
        if (r == ERROR_SUCCESS) r = SetKey(HKEY_CLASSES_ROOT, e.progId, nullptr, e.name);
        std::snprintf(key, sizeof key, "%s\\CLSID", e.progId);
        if (r == ERROR_SUCCESS) r = SetKey(HKEY_CLASSES_ROOT, key, nullptr, id);
        if (r != ERROR_SUCCESS) return VAV_TRACE_HR(SELFREG_E_CLASS);
    }
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    for (const ClassEntry& e : kClasses) {
        char id[64], key[160];
        GuidText(*e.clsid, id, sizeof id);
        std::snprintf(key, sizeof key, "CLSID\\%s", id);
        // Results are ignored, so a missing key does not stop the removal of the others. The tree
        // call takes subkeys such as InprocServer32 with it.
        RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, e.progId);
    }
    return S_OK;
}
