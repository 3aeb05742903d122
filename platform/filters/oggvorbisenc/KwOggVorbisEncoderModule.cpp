// Module "KwOggVorbisEncoder.ax": the Ogg Vorbis encoder's class factory and registration.
// Registering also writes the asynchronous file reader's check bytes for Ogg files ("OggS"
// at offset 0), so that the reader reports MEDIASUBTYPE_KwOggStream for them; unregistering
// removes them again.
#include <streams.h>

#include "KwOggVorbisEncoder.h"

#include <cstdio>

namespace {
// Describes the encoder to the DirectShow base classes and adds one registry key of its own to
// their registration. The base classes find the filter through g_Templates, which carries both its
// creation function and the setup data in sudEncoder. DllRegisterServer lets them register the
// filter first and goes on to the check bytes if that worked; DllUnregisterServer takes both away
// again. Both directions build the key name with CheckBytesKey, so the key removed is the one that
// was written.
const AMOVIESETUP_MEDIATYPE sudIn = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_MEDIATYPE sudOut = {&MEDIATYPE_Stream, &MEDIASUBTYPE_KwOggStream};
const AMOVIESETUP_PIN sudPins[] = {{L"In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudIn},
                                   {L"Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &sudOut}};
// The merit keeps the filter out of automatic graph building, so a graph has to ask for it by its
// class ID. The 2 must match the number of entries in sudPins.
const AMOVIESETUP_FILTER sudEncoder = {&CLSID_KwOggVorbisEncoder, L"KW OggVorbisEncoder", MERIT_DO_NOT_USE, 2, sudPins};

// HKCR\Media Type\{MEDIATYPE_Stream}\{Ogg subtype}
void CheckBytesKey(char* key, size_t size)
{
    const GUID& a = MEDIATYPE_Stream;
    const GUID& b = MEDIASUBTYPE_KwOggStream;
    // A GUID in braces takes 38 characters, so the name has 11 + 38 + 1 + 38 = 88 characters plus
    // the terminator, well within the caller's 200 bytes.
    snprintf(key, size,
             "Media Type\\{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
             "\\{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
             (unsigned long)a.Data1, a.Data2, a.Data3, a.Data4[0], a.Data4[1], a.Data4[2], a.Data4[3], a.Data4[4],
             a.Data4[5], a.Data4[6], a.Data4[7], (unsigned long)b.Data1, b.Data2, b.Data3, b.Data4[0], b.Data4[1],
             b.Data4[2], b.Data4[3], b.Data4[4], b.Data4[5], b.Data4[6], b.Data4[7]);
}

HRESULT RegisterCheckBytes(bool add)
{
    char key[200];
    CheckBytesKey(key, sizeof key);
    if (!add) {
        // A key that does not exist counts as removed, so unregistering twice still succeeds.
        LONG rc = RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(rc);
    }
    HKEY h = nullptr;
    // An existing key is opened rather than refused, so registering again simply overwrites its
    // values.
    LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    static const char kBytes[] = "0,4,,4F676753";   // offset, length, no mask, "OggS"
    static const char kSource[] = "{E436EBB5-524F-11CE-9F53-0020AF0BA770}";   // the asynchronous file reader
    // The size of REG_SZ data includes the terminating zero, which sizeof counts for a char array:
    // 13 characters give 14 bytes here.
    rc = RegSetValueExA(h, "0", 0, REG_SZ, reinterpret_cast<const BYTE*>(kBytes), sizeof kBytes);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(h, "Source Filter", 0, REG_SZ, reinterpret_cast<const BYTE*>(kSource), sizeof kSource);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc);
}
} // namespace

CFactoryTemplate g_Templates[] = {
    {L"KW OggVorbisEncoder", &CLSID_KwOggVorbisEncoder, CKwOggVorbisEncoder::CreateInstance, NULL, &sudEncoder},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    return SUCCEEDED(hr) ? RegisterCheckBytes(true) : hr;
}

STDAPI DllUnregisterServer()
{
    // Both removals run whatever the first one returns, so a check bytes key that cannot be
    // deleted does not leave the filter registered. The first failure is the one reported.
    HRESULT hr = RegisterCheckBytes(false);
    HRESULT hr2 = AMovieDllRegisterServer2(FALSE);
    return FAILED(hr) ? hr : hr2;
}

BOOL APIENTRY DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved)
{
    return DllEntryPoint(hModule, dwReason, lpReserved);
}
