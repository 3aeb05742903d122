// Module "KwVavPcm.ax": the format object's PCM sink and source. The audio components create
// them through this module's class factory by the module's full path; they are not meant for
// other graphs, so nothing is registered.
#include <streams.h>

#include "VavPcmSink.h"
#include "VavPcmSource.h"

CFactoryTemplate g_Templates[] = {
    {L"KwVav PCM sink", &CLSID_VavPcmSink, vav::PcmSinkFilter::CreateInstance, NULL, NULL},
    {L"KwVav PCM source", &CLSID_VavPcmSource, vav::PcmSourceFilter::CreateInstance, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return S_OK; }
STDAPI DllUnregisterServer() { return S_OK; }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
