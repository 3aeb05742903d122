/*
 * Reads a PLS station list into memory, gives access to its rows and favourite names, and writes
 * it back through a temporary file. Load passes the raw bytes to pls::Parse, which fills m_data;
 * the getters and setters work on m_data alone, and the list on disk changes only in Write. After
 * an incomplete parse Load still succeeds but keeps the raw bytes in m_read, so KeepCopyOfRead can
 * save them if it is called before the next Load. Rows count from 0, favourites from 1.
 */
#include "PlsFile.h"

#include "KWFFileTool.h"
#include "RadioCommon.h"

#include <memory>

PlsWriteFileFn g_pfnPlsWriteFile = ::WriteFile;

// The result of Load is lost here; a caller that must tell a missing file from an unreadable one
// has to call Load itself.
CPlsFile::CPlsFile(LPCSTR path)
{
    Load(path);
}

// Clears the old contents first, so a failed read leaves an empty list. An empty path or a missing
// file gives S_FALSE, which passes SUCCEEDED; other open and read errors give a failure code.
HRESULT CPlsFile::Load(LPCSTR path)
{
    CRadioWaitCursor wait;
    m_path = path != nullptr ? path : "";
    m_data = pls::Data();
    m_read.clear();
    if (m_path.IsEmpty())
        return S_FALSE;
    HANDLE file = ::CreateFileA(m_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return S_FALSE;
        TraceMessage(g_Trace, STATIONLIST_TRACE, "Error opening PLS file '%s' in CPlsFile ctor\n", (LPCSTR)m_path);
        return HRESULT_FROM_WIN32(error);
    }
    LARGE_INTEGER size = {};
    std::string text;
    HRESULT hr = S_OK;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (!::GetFileSizeEx(file, &size))
        hr = HRESULT_FROM_WIN32(::GetLastError());
    else if (size.QuadPart > PLS_MAX_FILE_SIZE)
        hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    if (SUCCEEDED(hr)) {
        text.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file skips ReadFile and passes, since 0 bytes read equals size 0. Fewer bytes
        // than the measured size count as an error.
        if (!text.empty() && !::ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr))
            hr = HRESULT_FROM_WIN32(::GetLastError());  // a locked range reads as a failure
        else if (got != text.size())
            hr = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    }
    ::CloseHandle(file);
    if (FAILED(hr)) {
        TraceMessage(g_Trace, STATIONLIST_TRACE, "Error opening PLS file '%s' in CPlsFile ctor\n", (LPCSTR)m_path);
        return hr;
    }
    pls::Parse(text.data(), text.size(), m_data);
    if (!m_data.complete) {
        TraceMessage(g_Trace, STATIONLIST_TRACE, "PLS file '%s' could not be read completely\n", (LPCSTR)m_path);
        m_read.swap(text);
    }
    if (m_data.declaredRows < 1 && m_data.declaredFavorites < 1)
        TraceMessage(g_Trace, STATIONLIST_TRACE,
                     "CPlsFile(%s) playlist->numberofentries=%d, favorites->numberofentries=%d\n", (LPCSTR)m_path,
                     int(m_data.declaredRows), int(m_data.declaredFavorites));
    return S_OK;
}

HRESULT CPlsFile::Write()
{
    if (m_path.IsEmpty())
        return RADIO_TRACEHR(E_FAIL);
    std::string text = pls::Serialize(m_data);
    // The new text goes to a file of its own beside the list; only a complete file
    // replaces the list.
    CString folder = GetPathPart(m_path, KWF_PATH_DRIVE | KWF_PATH_DIRECTORY);
    CString temp = CKWFFileTool::GetTempFileName("tmp", folder, "~pls");
    if (temp.IsEmpty())
        return RADIO_TRACEHR(E_FAIL);
    HANDLE file = ::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ::DeleteFileA(temp);
        return RADIO_TRACEHR(E_FAIL);
    }
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        // Writes in pieces of at most 64 KB: 150000 bytes go out as 65536, 65536 and 18928. A
        // piece written only in part ends the loop as a failure.
        DWORD chunk = DWORD(std::min<size_t>(text.size() - done, 65536));
        DWORD written = 0;
        ok = g_pfnPlsWriteFile(file, text.data() + done, chunk, &written, nullptr) && written == chunk;
        done += chunk;
    }
    // Flushed before the rename, so the list's name never moves to data still waiting in the
    // cache.
    ok = ::FlushFileBuffers(file) && ok;
    ::CloseHandle(file);
    // The handle must be closed by now: it was opened without sharing, which would block the move.
    if (ok)
        ok = ::MoveFileExA(temp, m_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!ok) {
        ::DeleteFileA(temp);
        return RADIO_TRACEHR(E_FAIL);
    }
    return S_OK;
}

// Saves the bytes kept by Load beside the list and returns the path of the copy, or an empty
// string on failure. For radio.pls the names tried are "radio (Sicherung).pls", then "radio
// (Sicherung 2).pls", up to 100.
CString CPlsFile::KeepCopyOfRead() const
{
    if (m_path.IsEmpty())
        return CString();
    const int dot = m_path.ReverseFind('.');
    const int slash = m_path.ReverseFind('\\');
    // A dot before the last backslash belongs to a folder name, as in C:\a.b\list, and is no
    // extension.
    const bool hasExtension = dot > slash;
    const CString stem = hasExtension ? m_path.Left(dot) : m_path;
    const CString extension = hasExtension ? m_path.Mid(dot) : CString();
    for (int n = 1; n <= 100; ++n) {
        CString copy;
        if (n == 1)
            copy = stem + " (Sicherung)" + extension;
        else
            copy.Format("%s (Sicherung %d)%s", (LPCSTR)stem, n, (LPCSTR)extension);
        // CREATE_NEW: an older copy is never written over.
        HANDLE file = ::CreateFileA(copy, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // Only a name already taken leads to the next number; other errors, such as a
            // write-protected folder, would recur and end the search.
            if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return CString();
        }
        DWORD written = 0;
        const bool ok = m_read.empty() || (::WriteFile(file, m_read.data(), DWORD(m_read.size()), &written, nullptr) &&
                                           written == m_read.size());
        const bool flushed = ::FlushFileBuffers(file) != FALSE;
        ::CloseHandle(file);
        if (ok && flushed)
            return copy;
        ::DeleteFileA(copy);
        return CString();
    }
    return CString();
}

void CPlsFile::ResizeRows(int count)
{
    // Replaces all rows with empty ones, so no earlier contents survive; a negative count gives
    // none.
    m_data.rows.assign(size_t(count > 0 ? count : 0), pls::EmptyRow());
}

CString CPlsFile::GetField(int row, int field) const
{
    // An index out of range gives the same empty string as an empty field.
    if (row < 0 || row >= GetRowCount() || field < 0 || field >= pls::FIELD_COUNT)
        return CString();
    return CString(m_data.rows[size_t(row)][size_t(field)].c_str());
}

HRESULT CPlsFile::SetField(int row, int field, LPCSTR value)
{
    if (row < 0 || row >= GetRowCount() || field < 0 || field >= pls::FIELD_COUNT)
        return E_FAIL;
    m_data.rows[size_t(row)][size_t(field)] = value != nullptr ? value : "";
    return S_OK;
}

CString CPlsFile::GetFavoriteName(int number) const
{
    if (number < 1 || number > GetFavoriteCount())
        return CString();
    return CString(m_data.favorites[size_t(number - 1)].c_str());
}

HRESULT CPlsFile::SetFavoriteName(int number, LPCSTR name)
{
    if (number < 1 || number > GetFavoriteCount())
        return E_FAIL;
    m_data.favorites[size_t(number - 1)] = name != nullptr ? name : "";
    return S_OK;
}

int CPlsFile::AddFavoriteName(LPCSTR name)
{
    m_data.favorites.push_back(name != nullptr ? name : "");
    // The new count is also the number of the added favourite, as numbers start at 1.
    return GetFavoriteCount();
}

// Bit k removes favourite k+1 and later ones move up: from A, B, C with mask 2, A and C remain and
// C changes from number 3 to 2. Masks stored in the rows are not adjusted here.
void CPlsFile::RemoveFavoriteNames(DWORD mask)
{
    std::vector<std::string> kept;
    for (size_t k = 0; k < m_data.favorites.size(); ++k)
        if (k >= 32 || !(mask & (1u << k)))
            kept.push_back(std::move(m_data.favorites[k]));
    m_data.favorites.swap(kept);
}
