// The module's COM entry points and filter registration.
#include <initguid.h>

#include "KwDvdPlusSource.h"

namespace {
// Makes the source filter creatable through COM and known to the DirectShow filter mapper. The
// setup structures feed g_Templates, which the base classes' registration helper and class factory
// both read.
const AMOVIESETUP_MEDIATYPE kVideoType = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_MEDIATYPE kAudioType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL};
const AMOVIESETUP_PIN kPins[] = {
    {L"Video Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kVideoType},
    {L"Audio Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kAudioType},
};
// The pin count of 2 must equal the number of entries in kPins, since registration reads that
// many.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KwDvdPlusSource, L"KW DVDPlus Source", MERIT_UNLIKELY, 2, kPins};
}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"KW DVDPlus Source", &CLSID_KwDvdPlusSource, CKwDvdPlusSourceFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    // The base classes store the module handle here, and registration needs it to find the DLL's
    // own path.
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
