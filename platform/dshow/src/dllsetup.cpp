// Self-registration of one class: COM server entries under HKCR\CLSID and filter entries
// through IFilterMapper2 (the DirectShow filter category). The whole module's registration,
// from its class template list, is in dllentry.cpp.
#include "streams.h"
#include <vector>

namespace {

HRESULT SetStringValue(HKEY hKey, LPCWSTR pName, LPCWSTR pValue)
{
    LONG r = RegSetValueExW(hKey, pName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pValue),
                            (DWORD)((wcslen(pValue) + 1) * sizeof(WCHAR)));
    return HRESULT_FROM_WIN32(r);
}

void ClsidKeyName(REFCLSID clsid, WCHAR* buf, int cch)
{
    WCHAR guid[64];
    StringFromGUID2(clsid, guid, 64);
    swprintf(buf, cch, L"CLSID\\%ls", guid);
}

}  // namespace

STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel, LPCWSTR szServerType)
{
    WCHAR achKey[MAX_PATH];
    ClsidKeyName(clsServer, achKey, MAX_PATH);

    HKEY hkey = NULL;
    LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, achKey, 0, NULL, 0, KEY_WRITE, NULL, &hkey, NULL);
    if (r != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(r);
    HRESULT hr = SetStringValue(hkey, NULL, szDescription ? szDescription : L"");
    HKEY hsubkey = NULL;
    if (SUCCEEDED(hr)) {
        r = RegCreateKeyExW(hkey, szServerType, 0, NULL, 0, KEY_WRITE, NULL, &hsubkey, NULL);
        hr = HRESULT_FROM_WIN32(r);
    }
    if (SUCCEEDED(hr))
        hr = SetStringValue(hsubkey, NULL, szFileName);
    if (SUCCEEDED(hr))
        hr = SetStringValue(hsubkey, L"ThreadingModel", szThreadingModel);
    if (hsubkey)
        RegCloseKey(hsubkey);
    RegCloseKey(hkey);
    return hr;
}

STDAPI AMovieSetupUnregisterServer(CLSID clsServer)
{
    WCHAR achKey[MAX_PATH];
    ClsidKeyName(clsServer, achKey, MAX_PATH);
    LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, achKey);
    if (r == ERROR_FILE_NOT_FOUND)
        return S_OK;   // nothing to remove
    return HRESULT_FROM_WIN32(r);
}

STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2* pIFM2, BOOL bRegister)
{
    CheckPointer(psetupdata, S_FALSE);
    CheckPointer(pIFM2, E_POINTER);

    // Unregister first in both cases, so a changed registration replaces the old one.
    HRESULT hr = pIFM2->UnregisterFilter(&CLSID_LegacyAmFilterCategory, NULL, *psetupdata->clsID);
    if (!bRegister) {
        // A filter that was not registered is fine.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
            hr = S_OK;
        return hr;
    }

    REGFILTER2 rf2;
    ZeroMemory(&rf2, sizeof rf2);
    rf2.dwVersion = 1;
    rf2.dwMerit = psetupdata->dwMerit;
    rf2.cPins = psetupdata->nPins;
    rf2.rgPins = reinterpret_cast<const REGFILTERPINS*>(psetupdata->lpPin);
    return pIFM2->RegisterFilter(*psetupdata->clsID, psetupdata->strName, NULL, &CLSID_LegacyAmFilterCategory,
                                 NULL, &rf2);
}
