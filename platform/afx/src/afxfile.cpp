// CFile, CStdioFile and the dump context.
#include "afx.h"

#include <fcntl.h>
#include <io.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

// Gives file access in two layers, plus diagnostic output. The base layer wraps a Win32 handle and
// calls the system directly; the stdio layer opens through the base, then hands that handle to a C
// runtime stream and reads, writes and seeks through its buffer. Both layers share the handle, the
// stored path and the close-on-delete flag, so closing in one must leave nothing for the other to
// close again. Open returns FALSE and fills an optional error object, while failed operations on
// an open file throw file exceptions. The dump context turns values into text for a file, if it
// has one, or the debugger.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

// ---- CFile ---------------------------------------------------------------------------
CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

// Leaves ownership with the caller: the flag stays FALSE, so the destructor will not close hFile.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE)
{
    // A constructor has no result to return, so the failure Open collects in e is thrown with the
    // same cause, system error and name.
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // Uses Abort rather than Close because Close can throw, and an exception leaving a destructor
    // ends the program.
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (pError) {
        pError->m_cause = CFileException::none;
        pError->m_lOsError = 0;
        pError->m_strFileName = lpszFileName;
    }
    // An object that already holds a handle is refused before its stored name is touched, so the
    // file in use keeps its path.
    if (m_hFile != INVALID_HANDLE_VALUE || !lpszFileName) {
        if (pError) {
            pError->m_cause = CFileException::genericException;
            pError->m_lOsError = ERROR_INVALID_PARAMETER;
        }
        return FALSE;
    }
    m_strFileName = lpszFileName;
    char full[MAX_PATH];
    // The absolute path is kept where it can be resolved, so a later change of the current
    // directory does not alter what it refers to.
    if (AfxFullPath(full, lpszFileName))
        m_strFileName = full;

    DWORD access = 0;
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
    }
    DWORD share = 0;
    // Win32 sharing lists what other openers may do, the reverse of the deny flags: denying write
    // leaves FILE_SHARE_READ. With no sharing bits set, nobody else can open the file for reading
    // or writing while this handle lives.
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;
    }
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
    DWORD create;
    // modeNoTruncate counts only together with modeCreate: the pair keeps existing content, while
    // modeCreate alone empties an existing file. Without modeCreate a missing file is an error.
    if (nOpenFlags & modeCreate)
        create = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    else
        create = OPEN_EXISTING;
    DWORD attrs = FILE_ATTRIBUTE_NORMAL;
    if (nOpenFlags & osNoBuffer)
        attrs |= FILE_FLAG_NO_BUFFERING;
    if (nOpenFlags & osWriteThrough)
        attrs |= FILE_FLAG_WRITE_THROUGH;
    if (nOpenFlags & osRandomAccess)
        attrs |= FILE_FLAG_RANDOM_ACCESS;
    if (nOpenFlags & osSequentialScan)
        attrs |= FILE_FLAG_SEQUENTIAL_SCAN;

    HANDLE h = CreateFileA(lpszFileName, access, share, &sa, create, attrs, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (pError) {
            pError->m_lOsError = LONG(err);
            pError->m_cause = CFileException::OsErrorToException(LONG(err));
        }
        m_strFileName.Empty();
        return FALSE;
    }
    m_hFile = h;
    // From here the object owns the handle and the destructor closes it.
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

ULONGLONG CFile::GetPosition() const
{
    // A move of zero bytes from the current place changes nothing but reports the position in pos.
    LARGE_INTEGER zero{}, pos{};
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    return ULONGLONG(pos.QuadPart);
}

CString CFile::GetFilePath() const { return m_strFileName; }

CString CFile::GetFileName() const
{
    // ReverseFind gives -1 when nothing is found, so a bare name starts at 0. In C:\dir\a.txt the
    // last backslash is at 6 and Mid(7) gives a.txt; in C:a.txt the colon at 1 leads to Mid(2) and
    // the same name.
    int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    int colon = m_strFileName.ReverseFind(':');
    return m_strFileName.Mid(std::max(slash, colon) + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // A leading dot belongs to the name, so .profile stays whole; a.tar.gz loses only its last
    // part and gives a.tar.
    return dot > 0 ? name.Left(dot) : name;
}

void CFile::SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LARGE_INTEGER off, pos{};
    off.QuadPart = lOff;
    // Any nFrom other than begin or end counts as relative to the current position.
    DWORD method = nFrom == begin ? FILE_BEGIN : nFrom == end ? FILE_END : FILE_CURRENT;
    if (!SetFilePointerEx(m_hFile, off, &pos, method))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    return ULONGLONG(pos.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends the file at the file pointer, so the pointer has to move first.
    // It stays at the new end, and callers must seek back themselves.
    Seek(LONGLONG(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    return ULONGLONG(size.QuadPart);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &got, nullptr))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    // May be less than nCount. At the end of a disk file the call succeeds with 0, so callers must
    // check the count.
    return UINT(got);
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    // A call that succeeds but takes fewer bytes than asked is reported as a full disk.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

void CFile::LockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    // Each 64-bit value goes in as two halves: position 0x100000005 is passed as low 5 and high 1.
    // UnlockRange must later get exactly the same range.
    if (!LockFile(m_hFile, DWORD(dwPos), DWORD(dwPos >> 32), DWORD(dwCount), DWORD(dwCount >> 32)))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
}

void CFile::UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    if (!UnlockFile(m_hFile, DWORD(dwPos), DWORD(dwPos >> 32), DWORD(dwCount), DWORD(dwCount >> 32)))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
}

// Closes without reporting a failure, which suits the destructors. It does not look at
// m_bCloseOnDelete, so a direct call closes an attached handle too.
void CFile::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
    m_strFileName.Empty();
}

void CFile::Flush()
{
    if (m_hFile != INVALID_HANDLE_VALUE && !FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
}

void CFile::Close()
{
    BOOL ok = TRUE;
    DWORD err = 0;
    if (m_hFile != INVALID_HANDLE_VALUE) {
        ok = CloseHandle(m_hFile);
        // Saved before the string work below can disturb the thread's last error; it matters only
        // when ok is FALSE.
        err = GetLastError();
    }
    // State is reset before any throw, so after a failed close the object holds no handle and can
    // be opened again. The name is copied first because the exception still needs it.
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (!ok)
        CFileException::ThrowOsError(LONG(err), name);
}

CFile* CFile::Duplicate() const
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    HANDLE dup = nullptr;
    // Both handles refer to the same open file and share one file pointer, so a Seek through one
    // moves the other.
    if (!DuplicateHandle(GetCurrentProcess(), m_hFile, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS))
        CFileException::ThrowOsError(LONG(GetLastError()), m_strFileName);
    // The HANDLE constructor takes no ownership, so without the flag the new handle would leak.
    // The caller must delete the returned object.
    CFile* f = new CFile(dup);
    f->m_bCloseOnDelete = TRUE;
    f->m_strFileName = m_strFileName;
    return f;
}

static void fillStatus(const WIN32_FILE_ATTRIBUTE_DATA& d, LPCSTR name, CFileStatus& rStatus)
{
    rStatus.m_ctime = d.ftCreationTime;
    rStatus.m_atime = d.ftLastAccessTime;
    rStatus.m_mtime = d.ftLastWriteTime;
    // High 1 and low 5 give 4294967301. The widening has to come before the shift, since shifting
    // a 32-bit value by 32 is undefined.
    rStatus.m_size = (ULONGLONG(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    rStatus.m_attribute = d.dwFileAttributes & 0xFF;
    lstrcpynA(rStatus.m_szFullName, name, MAX_PATH);
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    std::memset(&rStatus, 0, sizeof rStatus);
    // The lookup goes by the stored path and not by the handle, so an attached handle without a
    // name gives FALSE and a zeroed status.
    if (m_strFileName.IsEmpty())
        return FALSE;
    return GetStatus(m_strFileName, rStatus);
}

BOOL PASCAL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus)
{
    std::memset(&rStatus, 0, sizeof rStatus);
    char full[MAX_PATH];
    if (!lpszFileName || !AfxFullPath(full, lpszFileName))
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(full, GetFileExInfoStandard, &d))
        return FALSE;
    fillStatus(d, full, rStatus);
    return TRUE;
}

void PASCAL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    if (!MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(LONG(GetLastError()), lpszOldName);
}

void PASCAL CFile::Remove(LPCSTR lpszFileName)
{
    if (!DeleteFileA(lpszFileName))
        CFileException::ThrowOsError(LONG(GetLastError()), lpszFileName);
}

// ---- CStdioFile ----------------------------------------------------------------------
CStdioFile::CStdioFile() : m_pStream(nullptr) {}

CStdioFile::CStdioFile(FILE* pOpenStream) : m_pStream(pOpenStream)
{
    // Borrows the system handle beneath the stream so base calls such as GetLength work. The close
    // flag stays FALSE, and the destructor leaves the caller's stream open.
    if (pOpenStream)
        m_hFile = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(pOpenStream)));
}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_pStream(nullptr)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile()
{
    // Runs before the base destructor. Abort closes the stream and clears m_hFile, so the base
    // finds no handle to close a second time.
    if (m_pStream && m_bCloseOnDelete)
        Abort();
}

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_pStream) {
        if (pError)
            pError->m_cause = CFileException::genericException;
        return FALSE;
    }
    // The text and binary bits concern only the runtime stream set up below, so the base open does
    // not get them.
    if (!CFile::Open(lpszFileName, nOpenFlags & ~UINT(typeText | typeBinary), pError))
        return FALSE;

    char mode[4] = {};
    int oflag = 0;
    int i = 0;
    // Builds the stream mode and the matching descriptor flags side by side. modeCreate with
    // modeWrite and typeBinary ends as "wb" with _O_WRONLY and _O_BINARY; the longest form, such
    // as "w+b", still leaves room for the terminator.
    if (nOpenFlags & modeCreate) {
        mode[i++] = (nOpenFlags & modeNoTruncate) ? 'a' : 'w';
    } else if (nOpenFlags & modeWrite) {
        mode[i++] = 'a';
    } else {
        mode[i++] = 'r';
    }
    if ((nOpenFlags & 3) == modeReadWrite) {
        mode[i++] = '+';
        oflag |= _O_RDWR;
    } else if (nOpenFlags & modeWrite) {
        oflag |= _O_WRONLY;
    } else {
        oflag |= _O_RDONLY;
    }
    // Only modeNoTruncate appends; a plain write mode writes from the start (CreateFile
    // has already truncated where asked).
    if (mode[0] == 'a' && !(nOpenFlags & modeNoTruncate))
        mode[0] = 'w';
    if (nOpenFlags & typeBinary) {
        mode[i++] = 'b';
        oflag |= _O_BINARY;
    } else {
        mode[i++] = 't';
        oflag |= _O_TEXT;
    }
    // Ownership moves up with each call: the descriptor takes over the handle, then the stream
    // takes over the descriptor. On failure only the topmost owner may be closed, because _close
    // closes the handle as well.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(m_hFile), oflag);
    FILE* f = fd >= 0 ? _fdopen(fd, mode) : nullptr;
    if (!f) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
        if (pError) {
            pError->m_cause = CFileException::genericException;
            pError->m_lOsError = ERROR_INVALID_HANDLE;
        }
        return FALSE;
    }
    m_pStream = f;
    return TRUE;
}

void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    if (std::fputs(lpsz, m_pStream) == EOF)
        AfxThrowFileException(CFileException::diskFull, _doserrno, m_strFileName);
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        AfxThrowInvalidArgException();
    LPSTR r = std::fgets(lpsz, int(nMax), m_pStream);
    // Null at end of file is a normal result for the caller. Otherwise it is an error, and the
    // stream's flags are cleared so that later calls are judged afresh.
    if (!r && !std::feof(m_pStream)) {
        std::clearerr(m_pStream);
        AfxThrowFileException(CFileException::genericException, _doserrno, m_strFileName);
    }
    return r;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    rString.Empty();
    char buf[256];
    bool any = false;
    // Collects a line in pieces of up to 255 characters: 300 characters and a newline arrive as
    // 255 and then 46. The newline ends the loop and is not stored.
    for (;;) {
        LPSTR r = std::fgets(buf, sizeof buf, m_pStream);
        if (!r) {
            if (!std::feof(m_pStream)) {
                std::clearerr(m_pStream);
                AfxThrowFileException(CFileException::genericException, _doserrno, m_strFileName);
            }
            break;
        }
        any = true;
        size_t n = std::strlen(buf);
        if (n && buf[n - 1] == '\n') {
            buf[--n] = 0;
            if (n && buf[n - 1] == '\r')
                buf[--n] = 0;
            rString.Append(buf, int(n));
            return TRUE;
        }
        rString.Append(buf, int(n));
    }
    // TRUE for a last line without a newline, FALSE when nothing was left. A blank line also gives
    // TRUE with an empty string, so loops must test the result and not the text.
    return any;
}

ULONGLONG CStdioFile::GetPosition() const
{
    // Asks the stream, since read buffering can leave the handle's own pointer ahead of what the
    // caller has consumed.
    long long pos = _ftelli64(m_pStream);
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, _doserrno, m_strFileName);
    return ULONGLONG(pos);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    int origin = nFrom == begin ? SEEK_SET : nFrom == end ? SEEK_END : SEEK_CUR;
    if (_fseeki64(m_pStream, lOff, origin) != 0)
        AfxThrowFileException(CFileException::badSeek, _doserrno, m_strFileName);
    return GetPosition();
}

ULONGLONG CStdioFile::GetLength() const
{
    // Without the flush, the size taken from the handle would miss output still in the buffer.
    std::fflush(m_pStream);
    return CFile::GetLength();
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    size_t n = std::fread(lpBuf, 1, nCount, m_pStream);
    // Bytes read before an error come back as a short count; only an error with nothing read
    // throws.
    if (n == 0 && std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        AfxThrowFileException(CFileException::genericException, _doserrno, m_strFileName);
    }
    return UINT(n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount && std::fwrite(lpBuf, 1, nCount, m_pStream) != nCount)
        AfxThrowFileException(CFileException::genericException, _doserrno, m_strFileName);
}

void CStdioFile::Abort()
{
    if (m_pStream) {
        std::fclose(m_pStream);  // closes the handle as well
        m_pStream = nullptr;
        m_hFile = INVALID_HANDLE_VALUE;
    }
    // With m_hFile already cleared, this only empties the stored name.
    CFile::Abort();
}

void CStdioFile::Flush()
{
    if (m_pStream && std::fflush(m_pStream) != 0)
        AfxThrowFileException(CFileException::diskFull, _doserrno, m_strFileName);
}

void CStdioFile::Close()
{
    int r = 0;
    if (m_pStream) {
        // fclose writes out the remaining buffer, so a write failure may first show here. It also
        // closes the handle, which is why m_hFile is merely reset.
        r = std::fclose(m_pStream);
        m_pStream = nullptr;
    }
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (r != 0)
        AfxThrowFileException(CFileException::diskFull, _doserrno, name);
}

CFile* CStdioFile::Duplicate() const
{
    AfxThrowNotSupportedException();
}

// ---- CDumpContext --------------------------------------------------------------------
CDumpContext afxDump;

void CDumpContext::OutputString(LPCSTR lpsz)
{
    if (!lpsz)
        return;
    if (m_pFile) {
        // A failed write is swallowed and the exception object freed with Delete, so dumping does
        // not pass a CException on to the code being diagnosed.
        try {
            m_pFile->Write(lpsz, UINT(std::strlen(lpsz)));
        } catch (CException* e) {
            e->Delete();
        }
    } else {
        OutputDebugStringA(lpsz);
    }
}

void CDumpContext::Flush()
{
    if (m_pFile) {
        try {
            m_pFile->Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

CDumpContext& CDumpContext::operator<<(LPCSTR lpsz)
{
    OutputString(lpsz ? lpsz : "(NULL)");
    return *this;
}

CDumpContext& CDumpContext::operator<<(const CObject* pOb)
{
    if (!pOb)
        return *this << "NULL";
    pOb->Dump(*this);
    return *this;
}

// Each use defines one insertion operator. The cast makes the argument match the format: a BYTE of
// 65 is widened to unsigned and prints as 65, not as a letter. A 64-bit integer needs at most 20
// characters, well within the buffer.
#define SV_DUMP_NUMBER(type, fmt, cast)                                               \
    CDumpContext& CDumpContext::operator<<(type v)                                    \
    {                                                                                 \
        char text[64];                                                                \
        std::snprintf(text, sizeof text, fmt, static_cast<cast>(v));                               \
        OutputString(text);                                                           \
        return *this;                                                                 \
    }
SV_DUMP_NUMBER(const void*, "$%p", const void*)
SV_DUMP_NUMBER(BYTE, "%u", unsigned)
SV_DUMP_NUMBER(WORD, "%u", unsigned)
SV_DUMP_NUMBER(int, "%d", int)
SV_DUMP_NUMBER(UINT, "%u", unsigned)
SV_DUMP_NUMBER(LONG, "%ld", long)
SV_DUMP_NUMBER(DWORD, "%lu", unsigned long)
SV_DUMP_NUMBER(LONGLONG, "%lld", long long)
SV_DUMP_NUMBER(ULONGLONG, "%llu", unsigned long long)
SV_DUMP_NUMBER(double, "%g", double)

void CDumpContext::HexDump(LPCSTR lpszLine, BYTE* pby, int nBytes, int nWidth)
{
    // One output line per nWidth bytes: 20 bytes at width 16 give lines of 16 and 4. nWidth must
    // be above zero, as it is the loop step.
    for (int i = 0; i < nBytes; i += nWidth) {
        CString line(lpszLine);
        for (int j = i; j < nBytes && j < i + nWidth; ++j)
            line.AppendFormat(" %02X", pby[j]);
        line += "\n";
        OutputString(line);
    }
}
