// CObject, run-time classes, exceptions and small global helpers.
#include "afx.h"
#include "afxtempl.h"
#include "afxwin_app.h"

#include <cstring>
#include <mutex>
#include <vector>

// ---- run-time classes ----------------------------------------------------------------
const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};
CRuntimeClass* PASCAL CObject::GetThisClass() { return const_cast<CRuntimeClass*>(&classCObject); }
CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

namespace {
// The lock and the list are function-local statics, built on first use, so a class can register
// while another source file's globals are still being initialised.
std::mutex& classListLock()
{
    static std::mutex m;
    return m;
}
std::vector<CRuntimeClass*>& classList()
{
    static std::vector<CRuntimeClass*> list;
    return list;
}
}  // namespace

// Only the pointer is stored, so the class record must outlive every later lookup.
void AFXAPI AfxRegisterRuntimeClass(CRuntimeClass* pClass)
{
    std::lock_guard<std::mutex> lock(classListLock());
    classList().push_back(pClass);
}

// Null means either that the class has no creation function or that creating the object threw;
// callers can't tell the two apart.
CObject* CRuntimeClass::CreateObject()
{
    if (!m_pfnCreateObject)
        return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (...) {
        return nullptr;
    }
}

// Walks from this class towards the root, so a class counts as derived from itself. The base comes
// from the getter function if there is one, otherwise from the stored pointer; CObject has
// neither, which ends the loop. A null argument gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* c = this; c;) {
        if (c == pBaseClass)
            return TRUE;
        c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : c->m_pBaseClass;
    }
    return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    // CObject is answered directly and needs no entry in the list.
    if (!std::strcmp(lpszClassName, "CObject"))
        return CObject::GetThisClass();
    std::lock_guard<std::mutex> lock(classListLock());
    // The comparison is case-sensitive, and of two classes registered under one name the earlier
    // one wins.
    for (CRuntimeClass* c : classList())
        if (!std::strcmp(c->m_lpszClassName, lpszClassName))
            return c;
    return nullptr;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    // Schema 0xFFFF marks a class that can't be serialized; CObject's own record carries it.
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void CObject::Serialize(CArchive&) {}

void CObject::Dump(CDumpContext& dc) const
{
    dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << (const void*)this << "\n";
}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    return pObject && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

#ifdef _DEBUG
// Writes to the debugger output and returns, so execution continues after a failed assertion. Text
// beyond 399 characters is cut.
void AfxAssertFailed(const char* file, int line)
{
    char text[400];
    std::snprintf(text, sizeof text, "assertion failed: %s(%d)\n", file, line);
    OutputDebugStringA(text);
}
#endif

// ---- exceptions ----------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

void CException::Delete()
{
    // The throw helpers below raise heap objects by pointer, so a handler ends with this call. The
    // exception must not be touched afterwards.
    if (m_bAutoDelete)
        delete this;
}

// Returns TRUE even if the text had to be shortened to nMax - 1 characters; the result is always
// terminated. FALSE means there was no buffer to write to.
static BOOL copyMessage(LPCSTR text, LPSTR out, UINT nMax)
{
    if (!out || !nMax)
        return FALSE;
    lstrcpynA(out, text, int(nMax));
    return TRUE;
}

// The base class has no text of its own: it empties the buffer and returns FALSE, which sends
// ReportError to its fallback.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError)
        *lpszError = 0;
    return FALSE;
}

// Tries the exception's own message first, then the string resource nMessageID, then a fixed text.
// The return value is the button chosen in the message box.
int CException::ReportError(UINT nType, UINT nMessageID)
{
    char text[512];
    CString fallback;
    if (!GetErrorMessage(text, sizeof text)) {
        if (nMessageID && fallback.LoadString(nMessageID))
            lstrcpynA(text, fallback, sizeof text);
        else
            lstrcpynA(text, "Unbekannter Fehler.", sizeof text);
    }
    return MessageBoxA(nullptr, text, AfxGetAppName(), nType);
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return copyMessage("Nicht genügend Arbeitsspeicher.", lpszError, nMaxError);
}

// Folds many system codes into the few causes that have a message; for example, an existing file
// and a write-protected disk both become accessDenied. Unlisted codes become genericException.
// ThrowOsError passes the original code along as well, so the detail isn't lost.
int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_NETWORK_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE: return badSeek;
    case ERROR_SHARING_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED: return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
    case ERROR_LOCK_FAILED: return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_SECTOR_NOT_FOUND: return hardIO;
    default: return genericException;
    }
}

int PASCAL CFileException::ErrnoToException(int nErrno)
{
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case EACCES:
    case EPERM:
    case EEXIST: return accessDenied;
    case EMFILE: return tooManyOpenFiles;
    case EBADF: return invalidFile;
    case ENOSPC: return diskFull;
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    default: return genericException;
    }
}

// Returns normally for code 0, so it can be called straight after an operation without testing the
// result first; other codes throw.
void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void PASCAL CFileException::ThrowErrno(int nErrno, LPCSTR lpszFileName)
{
    // The cause comes from errno, while the system code recorded beside it is taken from _doserrno
    // and must still belong to the same failure.
    if (nErrno != 0)
        AfxThrowFileException(ErrnoToException(nErrno), _doserrno, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    // Indexed by cause, so the order has to follow the cause values and endOfFile must stay the
    // last entry. A new cause needs its text at the matching position.
    static const char* const texts[] = {
        "Kein Fehler bei „%1“.",
        "Unbekannter Fehler bei „%1“.",
        "„%1“ wurde nicht gefunden.",
        "„%1“ enthält einen ungültigen Pfad.",
        "„%1“ konnte nicht geöffnet werden: zu viele geöffnete Dateien.",
        "Zugriff auf „%1“ verweigert.",
        "Ungültiges Datei-Handle für „%1“.",
        "Das aktuelle Verzeichnis kann nicht entfernt werden.",
        "„%1“ konnte nicht erstellt werden: Verzeichnis voll.",
        "Positionierungsfehler in „%1“.",
        "E/A-Fehler beim Zugriff auf „%1“.",
        "Freigabeverletzung bei „%1“.",
        "Sperrverletzung bei „%1“.",
        "Datenträger voll beim Zugriff auf „%1“.",
        "Dateiende von „%1“ überschritten.",
    };
    // A cause outside the table falls back to genericException, which keeps the index below in
    // range.
    int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
    CString text;
    // Borrows the buffer of m_strFileName, which must stay unchanged until the text is formatted.
    // It replaces %1 in the message.
    LPCSTR name = m_strFileName.IsEmpty() ? "unbekannt" : (LPCSTR)m_strFileName;
    // ---- the program's own texts first (string AFX_IDP_FILE_NONE + cause), e.g. a program
    // with an English user interface; the built-in German texts otherwise.
    CString own;
    if (own.LoadString(AFX_IDP_FILE_NONE + UINT(cause))) {
        AfxFormatStrings(text, own, &name, 1);
        return copyMessage(text, lpszError, nMaxError);
    }
    // ----
    AfxFormatStrings(text, texts[cause], &name, 1);
    return copyMessage(text, lpszError, nMaxError);
}

// The handler receives a pointer and has to release it through Delete.
void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AFXAPI AfxThrowMemoryException() { throw new CMemoryException; }
void AFXAPI AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AFXAPI AfxThrowInvalidArgException() { throw new CInvalidArgException; }

// ---- module handles ------------------------------------------------------------------
static HINSTANCE g_hInstance = nullptr;
static HINSTANCE g_hResource = nullptr;

// Until a handle is set, or after null is set, this is the module of the running executable.
HINSTANCE AFXAPI AfxGetInstanceHandle() { return g_hInstance ? g_hInstance : GetModuleHandleA(nullptr); }
void AFXAPI AfxSetInstanceHandle(HINSTANCE hInstance) { g_hInstance = hInstance; }
// Falls back in two steps: resource handle, then instance handle. Setting a resource DLL therefore
// redirects resources without changing the instance handle.
HINSTANCE AFXAPI AfxGetResourceHandle() { return g_hResource ? g_hResource : AfxGetInstanceHandle(); }
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) { g_hResource = hInstResource; }

// ---- validity helpers ----------------------------------------------------------------
BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int nLength)
{
    (void)nLength;
    // Only null is rejected; the length is ignored and the characters aren't examined.
    return lpsz != nullptr;
}

BOOL AFXAPI AfxIsValidAddress(const void* lp, UINT_PTR nBytes, BOOL bReadWrite)
{
    (void)bReadWrite;
    // Null passes for a zero-byte range. Memory is never probed, so a dangling pointer also gives
    // TRUE.
    return lp != nullptr || nBytes == 0;
}

// The output buffer must hold MAX_PATH characters, since its size isn't passed in.
BOOL AFXAPI AfxFullPath(LPSTR lpszPathOut, LPCSTR lpszFileIn)
{
    LPSTR filePart = nullptr;
    DWORD n = GetFullPathNameA(lpszFileIn, MAX_PATH, lpszPathOut, &filePart);
    // Zero signals an error, and a value of MAX_PATH or more is the size that would have been
    // needed. In both cases the caller gets the input path back, cut to fit, along with FALSE.
    if (n == 0 || n >= MAX_PATH) {
        lstrcpynA(lpszPathOut, lpszFileIn, MAX_PATH);
        return FALSE;
    }
    return TRUE;
}

// ---- hashing of string keys ----------------------------------------------------------
template <>
UINT AFXAPI HashKey<LPCSTR>(LPCSTR key)
{
    UINT h = 0;
    // Each step computes h * 33 + byte, wrapping on overflow: "AB" gives 65, then 65 * 33 + 66 =
    // 2211. The unsigned cast keeps bytes above 127 from being added as negative numbers. Null and
    // empty keys both hash to 0.
    if (key)
        while (*key)
            h = (h << 5) + h + UINT(static_cast<unsigned char>(*key++));
    return h;
}
// CString keys go through the LPCSTR version, so equal text gives the same hash whichever key type
// a map uses.
template <>
UINT AFXAPI HashKey<const CString&>(const CString& key) { return HashKey<LPCSTR>(key); }
template <>
UINT AFXAPI HashKey<CString>(CString key) { return HashKey<LPCSTR>(key); }
