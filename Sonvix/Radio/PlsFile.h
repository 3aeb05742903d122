// The station list file "Station.pls" (and imported ".pls" lists): rows of thirteen
// strings, the favourite names and the file's path.
#pragma once

#include <afxwin.h>

#include "PlsFormat.h"

class CPlsFile {
public:
    CPlsFile() = default;
    // Loads the file at once (a missing file gives an empty object).
    explicit CPlsFile(LPCSTR path);

    // Reads the file; a missing or unreadable file gives an empty object (S_FALSE).
    HRESULT Load(LPCSTR path);
    // Writes the file beside the old one and then replaces it: a failure leaves the old
    // file as it was. S_OK or E_FAIL.
    HRESULT Write();

    CString GetPath() const { return m_path; }
    void SetPath(LPCSTR path) { m_path = path; }

    // Deletes all rows and makes count empty ones (Overlap "10").
    void ResizeRows(int count);
    int GetRowCount() const { return int(m_data.rows.size()); }
    // Out of range: empty / E_FAIL.
    CString GetField(int row, int field) const;
    HRESULT SetField(int row, int field, LPCSTR value);

    int GetFavoriteCount() const { return int(m_data.favorites.size()); }
    // Favourites count from 1.
    CString GetFavoriteName(int number) const;
    HRESULT SetFavoriteName(int number, LPCSTR name);
    // Appends a name; the new number of favourites.
    int AddFavoriteName(LPCSTR name);
    // Removes the names whose position (from 0, in the list as it was) has its bit set.
    void RemoveFavoriteNames(DWORD mask);

    const pls::Data& GetData() const { return m_data; }

private:
    CString m_path;
    pls::Data m_data;
};

// The file write the station list goes through (tests put a failing one in its place).
using PlsWriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
extern PlsWriteFileFn g_pfnPlsWriteFile;

// Largest station list file read.
constexpr DWORD PLS_MAX_FILE_SIZE = 64u * 1024 * 1024;
