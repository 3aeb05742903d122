// Module "KwMp3Encoder.ax": the LAME MP3 encoder's class factory and registration.
#include <streams.h>

#include "KwMp3Encoder.h"
#include "KwWaveTypes.h"

namespace {
const AMOVIESETUP_MEDIATYPE sudIn = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_MEDIATYPE sudOut = {&MEDIATYPE_Audio, &kKwSubtypeMp3};
// The four flags of a pin stand for rendered, output, zero and many: both pins exist exactly once,
// and the second is the output.
const AMOVIESETUP_PIN sudPins[] = {{L"In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudIn},
                                   {L"Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudOut}};
// MERIT_DO_NOT_USE keeps the filter graph manager from picking the encoder by itself when it
// connects pins; an application has to create it by its CLSID.
const AMOVIESETUP_FILTER sudEncoder = {&CLSID_KwMp3Encoder, L"KW MP3 Encoder", MERIT_DO_NOT_USE, 2, sudPins};
} // namespace

CFactoryTemplate g_Templates[] = {
    {L"KW MP3 Encoder", &CLSID_KwMp3Encoder, CKwMp3Encoder::CreateInstance, NULL, &sudEncoder},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
