// The station list file "Station.pls" (and imported ".pls" lists): rows of thirteen
// strings, the favourite names and the file's path.
#pragma once

#include <afxwin.h>

#include "PlsFormat.h"

#include <string>

class CPlsFile {
public:
    CPlsFile() = default;
    // Loads the file at once (a missing file gives an empty object).
    explicit CPlsFile(LPCSTR path);

    // Reads the file. S_OK when it was read (IsComplete tells whether all of it could be
    // taken); S_FALSE for a missing file or no path (an empty object); a failure (the file
    // is there but locked, unreadable or too large) also leaves an empty object.
    HRESULT Load(LPCSTR path);
    // False when the file was read but not all of it could be taken (see pls::Data).
    bool IsComplete() const { return m_data.complete; }
    // Writes the bytes read by the last Load into a new file beside it, named
    // "<name> (Sicherung).<ext>", "<name> (Sicherung 2).<ext>", ...; the copy's path, or empty.
    CString KeepCopyOfRead() const;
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
    std::string m_read;  // the bytes of a file that could not be taken completely
};

// The file write the station list goes through (tests put a failing one in its place).
using PlsWriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
extern PlsWriteFileFn g_pfnPlsWriteFile;

// Largest station list file read.
constexpr DWORD PLS_MAX_FILE_SIZE = 64u * 1024 * 1024;
