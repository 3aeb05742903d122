// CFileFind.
#include "afx.h"

#include <utility>

// Walks the files that match a pattern, reading one entry ahead. FindFile opens the search and
// puts the first match in m_pNextInfo; each FindNextFile makes that entry the current one,
// m_pFoundInfo, and tries to read another. The getters describe the current entry, so FindNextFile
// must be called once before they are used. Its FALSE can still come with a valid last file, so a
// loop uses the entry first and tests the result afterwards.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::CFileFind()
    : m_pFoundInfo(nullptr), m_pNextInfo(nullptr), m_hContext(nullptr), m_chDirSeparator('\\')
{
}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close()
{
    // Both pointers may be null here, and they are nulled afterwards, so Close can be called
    // repeatedly.
    delete m_pFoundInfo;
    delete m_pNextInfo;
    m_pFoundInfo = m_pNextInfo = nullptr;
    // After a failed FindFirstFileA the handle is INVALID_HANDLE_VALUE, which must not be passed
    // to FindClose.
    if (m_hContext && m_hContext != INVALID_HANDLE_VALUE)
        ::FindClose(m_hContext);
    m_hContext = nullptr;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD)
{
    // An earlier search on the same object is ended first, freeing its handle and entries.
    Close();
    if (!pstrName)
        pstrName = "*.*";
    if (lstrlenA(pstrName) >= MAX_PATH) {
        ::SetLastError(ERROR_BAD_ARGUMENTS);
        return FALSE;
    }
    m_pNextInfo = new WIN32_FIND_DATAA{};
    m_hContext = ::FindFirstFileA(pstrName, m_pNextInfo);
    if (m_hContext == INVALID_HANDLE_VALUE) {
        // Saved before Close, whose calls could change the thread's last error.
        DWORD err = ::GetLastError();
        Close();
        ::SetLastError(err);
        return FALSE;
    }
    // The root is the pattern's folder as a full path.
    char full[MAX_PATH];
    LPSTR filePart = nullptr;
    DWORD n = ::GetFullPathNameA(pstrName, MAX_PATH, full, &filePart);
    // Zero is a failure; a value of MAX_PATH or more is the size needed, and full then holds no
    // usable path.
    if (n == 0 || n >= MAX_PATH) {
        Close();
        ::SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // filePart points into full just after the last separator, so this cuts "C:\dir\*.txt" to
    // "C:\dir\". It is null when the path has no file part.
    if (filePart)
        *filePart = 0;
    m_strRoot = full;
    // "C:\dir\" -> "C:\dir", but "C:\" stays.
    int len = m_strRoot.GetLength();
    // "C:\dir\" has length 7 and is cut to 6; "C:\" has length 3 and fails the test.
    if (len > 3 && (m_strRoot[len - 1] == '\\' || m_strRoot[len - 1] == '/'))
        m_strRoot.Truncate(len - 1);
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    // Null once the last file has been delivered; further calls return FALSE and leave that file
    // current.
    if (!m_hContext || !m_pNextInfo)
        return FALSE;
    // Needed on the first call only. After that the two buffers change places, and the old current
    // entry is overwritten by the read below.
    if (!m_pFoundInfo)
        m_pFoundInfo = new WIN32_FIND_DATAA{};
    std::swap(m_pFoundInfo, m_pNextInfo);
    if (::FindNextFileA(m_hContext, m_pNextInfo))
        return TRUE;
    // The current file was the last one.
    delete m_pNextInfo;
    // Marks the end of the search; m_pFoundInfo still holds the last file.
    m_pNextInfo = nullptr;
    return FALSE;
}

ULONGLONG CFileFind::GetLength() const
{
    // The high half is widened before the shift, so high 1 and low 0 give 4294967296 and not an
    // overflow.
    return m_pFoundInfo ? (ULONGLONG(m_pFoundInfo->nFileSizeHigh) << 32) | m_pFoundInfo->nFileSizeLow : 0;
}

CString CFileFind::GetFileName() const { return m_pFoundInfo ? CString(m_pFoundInfo->cFileName) : CString(); }

CString CFileFind::GetFilePath() const
{
    CString path = m_strRoot;
    // A root such as "C:\" keeps its separator and gets no second one.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/')
        path += m_chDirSeparator;
    return path + GetFileName();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetFileURL() const
{
    CString path = GetFilePath();
    return path.IsEmpty() ? path : CString("file://") + path;
}

CString CFileFind::GetRoot() const { return m_strRoot; }

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    // One common bit is enough; the mask need not match in full.
    return m_pFoundInfo && (m_pFoundInfo->dwFileAttributes & dwMask) != 0;
}

BOOL CFileFind::IsDots() const
{
    if (!m_pFoundInfo || !IsDirectory())
        return FALSE;
    const char* n = m_pFoundInfo->cFileName;
    // Matches exactly "." and ".."; a folder named "..a" fails at the third character.
    return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0));
}

// Each use defines two overloads for one time field. The FILETIME form copies the raw value, while
// the CTime form also refuses a time CTime cannot hold. On FALSE the caller's variable is left
// untouched.
#define AFX_FIND_TIME(name, field)                                                    \
    BOOL CFileFind::name(FILETIME* pTimeStamp) const                                  \
    {                                                                                 \
        if (!m_pFoundInfo || !pTimeStamp)                                             \
            return FALSE;                                                             \
        *pTimeStamp = m_pFoundInfo->field;                                            \
        return TRUE;                                                                  \
    }                                                                                 \
    BOOL CFileFind::name(CTime& refTime) const                                        \
    {                                                                                 \
        if (!m_pFoundInfo || !CTime::IsValidFILETIME(m_pFoundInfo->field))             \
            return FALSE;                                                             \
        refTime = CTime(m_pFoundInfo->field);                                         \
        return TRUE;                                                                  \
    }
AFX_FIND_TIME(GetLastWriteTime, ftLastWriteTime)
AFX_FIND_TIME(GetLastAccessTime, ftLastAccessTime)
AFX_FIND_TIME(GetCreationTime, ftCreationTime)
#undef AFX_FIND_TIME
