// Module entry of KwVisualization.ax: setup records, factory table, registration.
#include <initguid.h>
#include <streams.h>

#include "KwVisualization.h"
#include "Visualization.h"

namespace {

// The setup records are static data that point at one another, so they must stay alive as long as
// the module is loaded.
const AMOVIESETUP_MEDIATYPE sudAudio = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_MEDIATYPE sudVideo[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}, {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
// The four flags are rendered, output, zero instances and many instances. The number before each
// media type pointer must match the length of that list, as with the 2 for sudVideo.
const AMOVIESETUP_PIN sudPins[] = {
    {L"Audio In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudAudio},
    {L"Video", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 2, sudVideo},
    {L"Audio", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudAudio},
};
const AMOVIESETUP_FILTER sudVis = {&CLSID_KwVisualization, L"KW Audio Visualisation", MERIT_DO_NOT_USE, 3, sudPins};

} // namespace

// The DirectShow base classes look up g_Templates and g_cTemplates by exactly these names.
CFactoryTemplate g_Templates[] = {
    {L"KW Audio Visualisation", &CLSID_KwVisualization, CVisualization::CreateInstance, NULL, &sudVis},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
