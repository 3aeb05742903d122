// Filters manager: creates filters by class id from the process-wide table of filter
// modules shipped beside the program (loaded from the program's folder, no registration
// needed) and falls back to the registered COM class for everything else. Also the
// source kinds of a path.
#pragma once

#include "DSLibGuids.h"

#include <afx.h>

#include <string>

// One row of the filter module table; every accessor takes the row's own lock.
class FilterModuleEntry {
public:
    FilterModuleEntry();
    FilterModuleEntry(const FilterModuleEntry& other);
    FilterModuleEntry& operator=(const FilterModuleEntry& other);
    ~FilterModuleEntry();

    // Clears the row, then stores the values; E_INVALIDARG (row cleared) for GUID_NULL or
    // a null name.
    HRESULT Set(REFCLSID clsid, LPCSTR fileName, LPCWSTR friendlyName);
    void Clear();
    CLSID GetClsid() const;
    CString GetFileName() const;
    // The row's own text, valid as long as the row.
    LPCWSTR GetFriendlyName() const;
    HMODULE GetModule() const;
    void SetModule(HMODULE module);

private:
    mutable CRITICAL_SECTION m_lock;
    CLSID m_clsid;
    CString m_fileName;
    std::wstring m_friendlyName;
    HMODULE m_hModule;
};

class CDSLibFiltersManager {
public:
    // Adds the rows of the table that are missing; counts itself as a user of the table.
    CDSLibFiltersManager();
    // The last manager unloads the modules that agree and drops their rows.
    virtual ~CDSLibFiltersManager();
    CDSLibFiltersManager(const CDSLibFiltersManager&) = delete;
    CDSLibFiltersManager& operator=(const CDSLibFiltersManager&) = delete;

    // 0: appended; 1: the class id is already in the table; else Set's error.
    HRESULT AddEntry(REFCLSID clsid, LPCSTR fileName, LPCWSTR friendlyName);
    HRESULT FindEntry(REFCLSID clsid, size_t* index = nullptr);
    HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** ppFilter);
    // The row's friendly name, or null when the class id is not in the table.
    LPCWSTR GetFriendlyName(REFCLSID clsid);
    HRESULT UnloadModules();

    // The running program's folder with a trailing backslash.
    static CString GetProgramFolder();
    static size_t GetEntryCount();
    // The number of rows of the built-in table.
    static const int BuiltInRows = 39;

private:
    void AddMissingRows();
    CRITICAL_SECTION m_lock;
};

// Creates the filter through the module's own class factory (no registration).
HRESULT CreateFilterFromModule(IBaseFilter** ppFilter, HMODULE module, REFCLSID clsid);

// Classifies a file or folder into a source kind (see DSLIB_SOURCEKIND_*, or the media
// subtype of a plain file's byte stream). resolved: written when given with a capacity of
// at least 2 characters.
HRESULT ClassifyMediaPath(LPCWSTR path, GUID* kind, LPWSTR resolved = nullptr, UINT cchResolved = 0);
