// The module's COM entry points and filter registration.
#include <initguid.h>

#include "lpcmFilter.h"
#include "DvdMediaTypes.h"

namespace {
const AMOVIESETUP_MEDIATYPE kInputType = {&MEDIATYPE_Audio, &SV_MEDIASUBTYPE_DVD_LPCM_AUDIO};
const AMOVIESETUP_MEDIATYPE kOutputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
// The input pin comes first, the output pin (second flag TRUE) after it; each lists one media
// type.
const AMOVIESETUP_PIN kPins[] = {
    {NULL, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kInputType},
    {NULL, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kOutputType},
};
// The 2 is the number of entries in kPins and must follow it.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KVR9LpcmDecoder, L"KVR9 LPCM Parser", MERIT_NORMAL, 2, kPins};
}  // namespace

// The DirectShow base classes find g_Templates and g_cTemplates by these names when they create or
// register the filter.
CFactoryTemplate g_Templates[] = {
    {L"KVR9 LPCM Parser", &CLSID_KVR9LpcmDecoder, ClpcmFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
