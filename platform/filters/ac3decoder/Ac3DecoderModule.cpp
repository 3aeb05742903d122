// The module's COM entry points and filter registration.
#include <initguid.h>

#include "Ac3DecoderFilter.h"

namespace {
// {E06D802C-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeAc3 = {0xe06d802c, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
const AMOVIESETUP_MEDIATYPE kInputType = {&MEDIATYPE_Audio, &kSubtypeAc3};
const AMOVIESETUP_MEDIATYPE kOutputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
// The third value marks the output pin: FALSE for the first entry, TRUE for the second.
const AMOVIESETUP_PIN kPins[] = {
    {NULL, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kInputType},
    {NULL, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kOutputType},
};
// With this merit the graph builder does not pick the filter by itself; an application has to
// create it by its CLSID.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KwAc3Decoder, L"KW AC-3 Audio Decoder", MERIT_DO_NOT_USE, 2, kPins};
}  // namespace

// The base-class library finds this table and its count by these exact names, for the class
// factory and for registration.
CFactoryTemplate g_Templates[] = {
    {L"KW AC-3 Audio Decoder", &CLSID_KwAc3Decoder, CKwAc3Decoder::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
