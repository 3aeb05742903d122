// CInternetSession, CInternetFile, CHttpFile and CInternetException over WinINet.
#include "afxinet.h"
#include "readline.h"

#include <algorithm>
#include <string>

// Puts MFC-style classes over WinINet: a session opens a URL and hands back a file object, and
// failed transfers are thrown as CInternetException pointers. OpenURL picks the result by scheme:
// CHttpFile for HTTP and HTTPS, CInternetFile for FTP and a plain CStdioFile for local files.
// Reading lines may push one byte back into m_nPeek, and Read, Seek and GetLength all have to take
// that byte into account. A file asks its session for the context value when it throws, so the
// session must outlive its files.
IMPLEMENT_DYNAMIC(CInternetException, CException)
IMPLEMENT_DYNAMIC(CInternetFile, CStdioFile)
IMPLEMENT_DYNAMIC(CHttpFile, CInternetFile)
IMPLEMENT_DYNAMIC(CInternetSession, CObject)

// ---- exception -----------------------------------------------------------------------------
BOOL CInternetException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || !nMaxError)
        return FALSE;
    *lpszError = 0;
    DWORD n = 0;
    char path[MAX_PATH];
    // WinINet's own message table, loaded from the system folder by full path.
    UINT len = GetSystemDirectoryA(path, MAX_PATH);
    // The 13 are the 12 characters of "\wininet.dll" and the terminator.
    if (len && len + 13 < MAX_PATH) {
        lstrcatA(path, "\\wininet.dll");
        // Loaded as data only, since just the message table is wanted and no code of the DLL has
        // to run.
        HMODULE h = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (h) {
            n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, h, m_dwError, 0, lpszError,
                               nMaxError, nullptr);
            FreeLibrary(h);
        }
    }
    // Codes missing from WinINet's table, such as ordinary file errors, are looked up in the
    // system's. IGNORE_INSERTS is needed in both calls because no arguments are supplied for
    // placeholders.
    if (n == 0)
        n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, m_dwError, 0,
                           lpszError, nMaxError, nullptr);
    if (n == 0)
        wsprintfA(lpszError, "Internetfehler %lu.", (unsigned long)m_dwError);
    // Without the line end the system adds, and without any control character or blank at the end.
    for (int i = lstrlenA(lpszError) - 1; i >= 0 && static_cast<unsigned char>(lpszError[i]) <= ' '; --i)
        lpszError[i] = 0;
    return TRUE;
}

void AFXAPI AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError)
{
    // An error of 0 means "take the last one", so the call must follow the failed function
    // directly. It is read before the allocation below, which could change it.
    if (dwError == 0)
        dwError = ::GetLastError();
    CInternetException* e = new CInternetException(dwError);
    e->m_dwContext = dwContext;
    // Thrown as a pointer; whoever catches it has to dispose of it with Delete.
    throw e;
}

// ---- files ---------------------------------------------------------------------------------
CInternetFile::CInternetFile(HINTERNET hFile, LPCSTR pstrFileName, CInternetSession* pSession, BOOL bReadMode)
    : m_hInternet(hFile), m_pSession(pSession), m_bReadMode(bReadMode)
{
    m_strFileName = pstrFileName;
}

CInternetFile::~CInternetFile()
{
    // A failed close is ignored here, unlike in Close, because a destructor must not throw.
    if (m_hInternet)
        InternetCloseHandle(m_hInternet);
}

UINT CInternetFile::Read(void* lpBuf, UINT nCount)
{
    if (!m_hInternet)
        AfxThrowInternetException(m_pSession ? m_pSession->GetContext() : 0, ERROR_INVALID_HANDLE);
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    // The byte pushed back by ReadString comes first. ReadString took it off the position again,
    // so counting it in done is right.
    if (nCount && m_nPeek >= 0) {
        out[done++] = BYTE(m_nPeek);
        m_nPeek = -1;
    }
    // InternetReadFile may deliver less than asked for, so the loop goes on until the buffer is
    // full or it reports 0 bytes. A result below nCount therefore means the end of the data.
    while (done < nCount) {
        DWORD got = 0;
        if (!InternetReadFile(m_hInternet, out + done, nCount - done, &got))
            AfxThrowInternetException(m_pSession ? m_pSession->GetContext() : 0);
        if (got == 0)
            break;
        done += got;
    }
    m_nPosition += done;
    return done;
}

void CInternetFile::Write(const void* lpBuf, UINT nCount)
{
    if (!m_hInternet || m_bReadMode)
        AfxThrowInternetException(m_pSession ? m_pSession->GetContext() : 0, ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    while (nCount) {
        DWORD put = 0;
        // Writing nothing counts as failure, or the loop would never end.
        if (!InternetWriteFile(m_hInternet, in, nCount, &put) || put == 0)
            AfxThrowInternetException(m_pSession ? m_pSession->GetContext() : 0);
        in += put;
        nCount -= put;
        m_nPosition += put;
    }
}

BOOL CInternetFile::ReadString(CString& rString)
{
    // A line ends at "\n", "\r\n" or a lone "\r".
    rString.Empty();
    std::string line;
    char c;
    // Tells an empty line from the end of the file: a lone "\n" gives an empty string and TRUE, no
    // byte at all gives FALSE.
    bool any = false;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            char next;
            if (Read(&next, 1) == 1 && next != '\n') {
                // The byte after a lone "\r" belongs to the next line. With "a\rb" three bytes
                // have been read, "b" is kept and the position goes back from 3 to 2. The slot is
                // free at this point, since Read empties it before fetching more.
                m_nPeek = BYTE(next);
                --m_nPosition;
            }
            break;
        }
        line += c;
    }
    rString = CString(line);
    return any;
}

LPSTR CInternetFile::ReadString(LPSTR lpsz, UINT nMax)
{
    return ReadLineInto(*this, lpsz, nMax);
}

void CInternetFile::WriteString(LPCSTR lpsz)
{
    // The terminator is not written, and null writes nothing.
    if (lpsz)
        Write(lpsz, UINT(lstrlenA(lpsz)));
}

ULONGLONG CInternetFile::Seek(LONGLONG lOffset, UINT nFrom)
{
    if (!m_hInternet)
        AfxThrowInternetException(m_pSession ? m_pSession->GetContext() : 0, ERROR_INVALID_HANDLE);
    DWORD method = nFrom == begin ? FILE_BEGIN : nFrom == current ? FILE_CURRENT : FILE_END;
    // WinINet's pointer is one byte ahead of m_nPosition while a byte is pushed back. After "a\rb"
    // it stands at 3 and the caller at 2, so a relative seek by 0 becomes -1.
    if (m_nPeek >= 0 && nFrom == current)
        --lOffset;
    m_nPeek = -1;
    DWORD pos = InternetSetFilePointer(m_hInternet, LONG(lOffset), nullptr, method, 0);
    if (pos == (DWORD)-1)
        AfxThrowInternetException(m_pSession ? m_pSession->GetContext() : 0);
    m_nPosition = pos;
    return pos;
}

ULONGLONG CInternetFile::GetLength() const
{
    DWORD avail = 0;
    if (!m_hInternet || !InternetQueryDataAvailable(m_hInternet, &avail, 0, 0))
        return 0;
    // Counts what can be read at this moment, not the size of the whole resource; a failed query
    // gives 0.
    return avail + (m_nPeek >= 0 ? 1 : 0);
}

void CInternetFile::Abort()
{
    if (m_hInternet)
        InternetCloseHandle(m_hInternet);
    m_hInternet = nullptr;
}

void CInternetFile::Close()
{
    if (m_hInternet && !InternetCloseHandle(m_hInternet)) {
        // Cleared before throwing, so that the destructor does not close the same handle again.
        m_hInternet = nullptr;
        AfxThrowInternetException(m_pSession ? m_pSession->GetContext() : 0);
    }
    m_hInternet = nullptr;
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, LPVOID lpvBuffer, LPDWORD lpdwBufferLength, LPDWORD lpdwIndex) const
{
    return m_hInternet && HttpQueryInfoA(m_hInternet, dwInfoLevel, lpvBuffer, lpdwBufferLength, lpdwIndex);
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD dwIndex) const
{
    str.Empty();
    DWORD size = 0;
    DWORD index = dwIndex ? *dwIndex : 0;
    // Asks for the size only: with no buffer the call is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER and fill in size. Headers above 1 MB are refused.
    HttpQueryInfoA(m_hInternet, dwInfoLevel, nullptr, &size, &index);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > 1024 * 1024)
        return FALSE;
    std::string buf(size + 1, '\0');
    // The second query has to start from the caller's index again. That index is moved on only
    // after success.
    index = dwIndex ? *dwIndex : 0;
    if (!HttpQueryInfoA(m_hInternet, dwInfoLevel, buf.data(), &size, &index))
        return FALSE;
    if (dwIndex)
        *dwIndex = index;
    str = CString(buf.c_str());
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD dwIndex) const
{
    DWORD size = sizeof dwResult;
    // The flag makes WinINet convert the header text to a number, which fits the DWORD buffer.
    return QueryInfo(dwInfoLevel | HTTP_QUERY_FLAG_NUMBER, &dwResult, &size, dwIndex);
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const
{
    dwStatusCode = 0;
    return QueryInfo(HTTP_QUERY_STATUS_CODE, dwStatusCode);
}

// ---- session -------------------------------------------------------------------------------
CInternetSession::CInternetSession(LPCSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCSTR pstrProxyName,
                                   LPCSTR pstrProxyBypass, DWORD dwFlags)
    : m_dwContext(dwContext)
{
    CString agent(pstrAgent);
    if (agent.IsEmpty()) {
        // The program's name, as the documented default.
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        // A path that fills the buffer was cut off, so the fixed name is used instead. Otherwise
        // "C:\Apps\Viewer.exe" becomes "Viewer".
        agent = n && n < MAX_PATH ? CString(path) : CString("Anwendung");
        int slash = agent.ReverseFind('\\');
        agent = agent.Mid(slash + 1);
        int dot = agent.ReverseFind('.');
        // A dot in first place is kept, as cutting there would leave no name.
        if (dot > 0)
            agent.Truncate(dot);
    }
    m_hSession = InternetOpenA(agent, dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags);
    if (!m_hSession)
        AfxThrowInternetException(m_dwContext);
}

CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close()
{
    if (m_hSession)
        InternetCloseHandle(m_hSession);
    // Lets the destructor call Close again after an explicit one.
    m_hSession = nullptr;
}

BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue, DWORD)
{
    return m_hSession && InternetSetOptionA(m_hSession, dwOption, &dwValue, sizeof dwValue);
}

BOOL CInternetSession::QueryOption(DWORD dwOption, DWORD& dwValue) const
{
    DWORD size = sizeof dwValue;
    return m_hSession && InternetQueryOptionA(m_hSession, dwOption, &dwValue, &size);
}

// The caller owns the returned file. Errors thrown here carry dwContext, while later ones from a
// WinINet file carry the session's context.
CStdioFile* CInternetSession::OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext, DWORD dwFlags, LPCSTR pstrHeaders,
                                      DWORD dwHeadersLength)
{
    if (!m_hSession)
        AfxThrowInternetException(dwContext, ERROR_INVALID_HANDLE);
    if (!pstrURL)
        AfxThrowInternetException(dwContext, ERROR_INTERNET_INVALID_URL);
    char scheme[32] = {};
    char path[INTERNET_MAX_PATH_LENGTH] = {};
    URL_COMPONENTSA uc{};
    uc.dwStructSize = sizeof uc;
    // Only parts given a buffer and its size are copied out; the others stay null.
    uc.lpszScheme = scheme;
    uc.dwSchemeLength = sizeof scheme;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = sizeof path;
    if (!InternetCrackUrlA(pstrURL, 0, 0, &uc))
        AfxThrowInternetException(dwContext, ERROR_INTERNET_INVALID_URL);

    if (uc.nScheme == INTERNET_SCHEME_FILE) {
        UINT mode = CFile::modeRead | CFile::shareDenyWrite |
                    ((dwFlags & INTERNET_FLAG_TRANSFER_BINARY) ? CFile::typeBinary : CFile::typeText);
        CStdioFile* f = new CStdioFile;
        CFileException fe;
        if (!f->Open(path, mode, &fe)) {
            delete f;
            fe.Delete();
            // A missing system code is replaced, because 0 would make AfxThrowInternetException
            // fetch an unrelated last error.
            AfxThrowInternetException(dwContext, fe.m_lOsError > 0 ? DWORD(fe.m_lOsError) : ERROR_FILE_NOT_FOUND);
        }
        return f;
    }
    if (uc.nScheme != INTERNET_SCHEME_HTTP && uc.nScheme != INTERNET_SCHEME_HTTPS && uc.nScheme != INTERNET_SCHEME_FTP)
        AfxThrowInternetException(dwContext, ERROR_INTERNET_UNRECOGNIZED_SCHEME);

    // Only WinINet's own flags go through; the transfer mode is ours.
    DWORD flags = dwFlags & ~DWORD(INTERNET_FLAG_TRANSFER_ASCII | INTERNET_FLAG_TRANSFER_BINARY);
    // Only FTP knows ASCII and binary transfers, so the mode bits are put back for it alone.
    if (uc.nScheme == INTERNET_SCHEME_FTP)
        flags |= dwFlags & (INTERNET_FLAG_TRANSFER_ASCII | INTERNET_FLAG_TRANSFER_BINARY);
    HINTERNET h = InternetOpenUrlA(m_hSession, pstrURL, pstrHeaders, pstrHeaders ? dwHeadersLength : 0, flags, dwContext);
    if (!h)
        AfxThrowInternetException(dwContext);
    if (uc.nScheme == INTERNET_SCHEME_FTP)
        return new CInternetFile(h, pstrURL, this, TRUE);
    // The HTTP file adds the header queries; both kinds take over the handle and close it.
    return new CHttpFile(h, pstrURL, this);
}
