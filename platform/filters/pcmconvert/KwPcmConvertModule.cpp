// Module "KwPcmConvert.ax": the PCM layout converter's class factory. The media library
// creates the filter through this module's class factory by the module's full path; it
// is meant for the library's own graphs, so nothing is registered.
#include <streams.h>

#include "KwPcmConvert.h"

CFactoryTemplate g_Templates[] = {
    {L"KW PCM Converter", &CLSID_KwPcmConvert, CKwPcmConvert::CreateInstance, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return S_OK; }
STDAPI DllUnregisterServer() { return S_OK; }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
