// The module's COM entry points and filter registration.
#include <initguid.h>

#include "MpegVideoDecoder.h"

namespace {
// {E06D8026-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// {E06D802D-DB46-11CF-B4D1-00805F6CBBEA}
const GUID kSubtypeSubpicture = {0xe06d802d, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
// The registration data lists the pins as sub-picture and main video inputs plus one output;
// GetMediaType, not this table, decides what the output pin offers at connection time.
const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Video, &kSubtypeMpeg2Video},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Payload},
};
const AMOVIESETUP_MEDIATYPE kSubpicType = {&MEDIATYPE_Video, &kSubtypeSubpicture};
const AMOVIESETUP_MEDIATYPE kOutputType = {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2};
// The type counts are written by hand and must match the arrays: 2 for kInputTypes, 1 for the
// others. The sub-picture pin has bZero set, so the filter counts as usable without it.
const AMOVIESETUP_PIN kPins[] = {
    {NULL, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 2, kInputTypes},
    {NULL, FALSE, FALSE, TRUE, FALSE, &CLSID_NULL, NULL, 1, &kSubpicType},
    {NULL, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kOutputType},
};
// MERIT_DO_NOT_USE keeps the graph builder from picking this filter by itself. The 3 is the length
// of kPins.
const AMOVIESETUP_FILTER kFilter = {&CLSID_KwMpegVideoDecoder, L"KW MPEG Video Decoder", MERIT_DO_NOT_USE, 3, kPins};
}  // namespace

// The DirectShow base classes find g_Templates and g_cTemplates by these names.
CFactoryTemplate g_Templates[] = {
    {L"KW MPEG Video Decoder", &CLSID_KwMpegVideoDecoder, CKwMpegVideoDecoder::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
