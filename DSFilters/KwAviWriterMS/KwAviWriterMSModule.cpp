// The module's COM entry points and the filter's registration.
#include <initguid.h>

#include "KwAviWriterMSFilter.h"

namespace {
// One rendered input pin of any type.
const AMOVIESETUP_MEDIATYPE kInputType = {&GUID_NULL, &GUID_NULL};
// Registered as rendered and as an input, neither optional nor creatable in several instances.
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kInputType},
};
// MERIT_DO_NOT_USE keeps automatic graph building from choosing this filter; an application has to
// add it by itself.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KwAviWriterMSFilter, L"KW Avi Writer MS", MERIT_DO_NOT_USE, 1, kPins};
}  // namespace

// The DirectShow base classes look up this array and g_cTemplates by name.
CFactoryTemplate g_Templates[] = {
    {L"KW Avi Writer MS", &CLSID_KwAviWriterMSFilter, CKwAviWriterMSFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
