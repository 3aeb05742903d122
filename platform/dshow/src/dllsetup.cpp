// Self-registration: COM server entries under HKCR\CLSID and filter entries through
// IFilterMapper2 (the DirectShow filter category).
#include "streams.h"
#include <vector>

namespace {

HMODULE ThisModule()
{
    HMODULE h = NULL;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ThisModule), &h))
        h = g_hInst;
    return h;
}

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

// COM may or may not be set up on the caller's thread (regsvr32 does it).
struct CComScope {
    HRESULT hr;
    CComScope() : hr(CoInitialize(NULL)) {}
    ~CComScope() { if (SUCCEEDED(hr)) CoUninitialize(); }
};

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

STDAPI AMovieDllRegisterServer2(BOOL bRegister)
{
    WCHAR achFileName[MAX_PATH];
    DWORD n = GetModuleFileNameW(ThisModule(), achFileName, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return E_FAIL;

    CComScope com;
    HRESULT hr = S_OK;

    // Servers before filters when registering; filters before servers when removing.
    if (bRegister) {
        for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); i++)
            hr = AMovieSetupRegisterServer(*g_Templates[i].m_ClsID, g_Templates[i].m_Name, achFileName);
        if (FAILED(hr))
            return hr;
    }

    IFilterMapper2* pFM2 = NULL;
    hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                          reinterpret_cast<void**>(&pFM2));
    if (SUCCEEDED(hr)) {
        for (int i = 0; i < g_cTemplates; i++) {
            const AMOVIESETUP_FILTER* pSetup = g_Templates[i].m_pAMovieSetup_Filter;
            if (pSetup == NULL)
                continue;
            HRESULT hr2 = AMovieSetupRegisterFilter2(pSetup, pFM2, bRegister);
            if (FAILED(hr2) && SUCCEEDED(hr))
                hr = hr2;
        }
        pFM2->Release();
    }

    if (!bRegister) {
        for (int i = 0; i < g_cTemplates; i++) {
            HRESULT hr2 = AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
            if (FAILED(hr2) && SUCCEEDED(hr))
                hr = hr2;
        }
    }
    return hr;
}
