// Test-only module under the LPCM decoder's class id and module file name, kept outside the
// program's folder: the decoder-choice tests reach it through an added DLL folder when the
// real decoder module is not beside the test program.
#include <streams.h>

#include <new>

namespace {

// {A0669B00-1458-4A68-BD50-2C434653B412}
const CLSID CLSID_FakeLpcm = {0xa0669b00, 0x1458, 0x4a68, {0xbd, 0x50, 0x2c, 0x43, 0x46, 0x53, 0xb4, 0x12}};

class CFakeLpcm : public CBaseFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr)
    {
        CFakeLpcm* filter = new (std::nothrow) CFakeLpcm(outer);
        if (filter == nullptr && phr != nullptr)
            *phr = E_OUTOFMEMORY;
        return filter;
    }
    explicit CFakeLpcm(LPUNKNOWN outer) : CBaseFilter(NAME("Fake LPCM"), outer, &m_lock, CLSID_FakeLpcm) {}
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

private:
    CCritSec m_lock;
};

} // namespace

CFactoryTemplate g_Templates[] = {
    {L"Fake LPCM", &CLSID_FakeLpcm, CFakeLpcm::CreateInstance, NULL, NULL},
};
int g_cTemplates = 1;

STDAPI DllRegisterServer() { return E_NOTIMPL; }
STDAPI DllUnregisterServer() { return E_NOTIMPL; }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
