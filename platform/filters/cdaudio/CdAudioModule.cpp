// Module entry of KwCdAudioSource.ax: setup records, factory table, registration.
#include <initguid.h>
#include <streams.h>

#include "CdAudioSource.h"
#include "KwCdAudioSource.h"

namespace {

const AMOVIESETUP_MEDIATYPE sudWave = {&MEDIATYPE_Stream, &MEDIASUBTYPE_WAVE};
const AMOVIESETUP_PIN sudPins[] = {{L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudWave}};
// MERIT_DO_NOT_USE keeps Intelligent Connect from picking this filter, so an application has to
// create it by CLSID and then call Load.
const AMOVIESETUP_FILTER sudSource = {&CLSID_KwCdAudioSource, L"KW CD Audio Source", MERIT_DO_NOT_USE, 1, sudPins};

} // namespace

// The base classes find this table and g_cTemplates by these exact names, both to create objects
// and to register sudSource.
CFactoryTemplate g_Templates[] = {
    {L"KW CD Audio Source", &CLSID_KwCdAudioSource, CCdAudioSource::CreateInstance, NULL, &sudSource},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
