// Self-registration of filter modules: the COM server entries and the filter's entry in
// the DirectShow filter category through IFilterMapper2.
#pragma once
#include <windows.h>
#include <strmif.h>

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGPINTYPES* PAMOVIESETUP_MEDIATYPE;
typedef REGPINTYPES* LPAMOVIESETUP_MEDIATYPE;

// The same layout as REGFILTERPINS, with constant names so tables can be written from
// literals.
struct AMOVIESETUP_PIN {
    const WCHAR* strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nMediaTypes;
    const AMOVIESETUP_MEDIATYPE* lpMediaType;
};
typedef AMOVIESETUP_PIN* PAMOVIESETUP_PIN;
typedef AMOVIESETUP_PIN* LPAMOVIESETUP_PIN;
static_assert(sizeof(AMOVIESETUP_PIN) == sizeof(REGFILTERPINS), "pin record layout");

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
typedef AMOVIESETUP_FILTER* PAMOVIESETUP_FILTER;
typedef AMOVIESETUP_FILTER* LPAMOVIESETUP_FILTER;

// Registers (TRUE) or removes (FALSE) every class of g_Templates: the InprocServer32 entry
// (threading model "Both") and, for templates with setup data, the filter itself.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);

// Registers or removes one filter through the given mapper.
STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2* pIFM2, BOOL bRegister);

STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel = L"Both", LPCWSTR szServerType = L"InprocServer32");
STDAPI AMovieSetupUnregisterServer(CLSID clsServer);
