// Module "KwAudioWriter.ax": the audio file writer's class factory and registration.
#include <streams.h>

#include "KwAudioWriter.h"

namespace {
// The subtype is left open in the registration; CheckMediaType decides at connection time.
const AMOVIESETUP_MEDIATYPE sudTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}, {&MEDIATYPE_Stream, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN sudPins[] = {{L"In", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 2, sudTypes}};
// With this merit the graph manager doesn't pick the filter by itself; an application has to add
// it.
const AMOVIESETUP_FILTER sudWriter = {&CLSID_KwAudioWriter, L"KW Audio Writer", MERIT_DO_NOT_USE, 1, sudPins};
} // namespace

// The DirectShow base classes find the class factory through g_Templates and g_cTemplates, so both
// names must stay.
CFactoryTemplate g_Templates[] = {
    {L"KW Audio Writer", &CLSID_KwAudioWriter, CKwAudioWriter::CreateInstance, NULL, &sudWriter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
