// Core of the MFC-compatible layer: CObject and run-time classes, exceptions, CString,
// CFile/CStdioFile and the dump context. ANSI only (no UNICODE).
//
// CString holds a std::string; pass it to printf-style functions as (LPCTSTR)s or
// s.GetString(), never as the object itself (the library is compiled with
// -Werror=conditionally-supported so such a call does not compile).
#pragma once

#include <windows.h>
#include <tchar.h>
#include <cstdarg>
#include <cstdio>
#include <string>

// ---- basic macros ------------------------------------------------------------------
#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
// A variadic function cannot know how many argument bytes it was given, so the caller has to clean
// the stack; that is why the "..." members of CString carry this convention.
#define AFX_CDECL __cdecl
#endif
#ifdef _DEBUG
void AfxAssertFailed(const char* file, int line);
// Debug form. The do/while(0) makes it one statement, so "if (x) ASSERT(y); else ..." still
// parses.
#define ASSERT(f) do { if (!(f)) AfxAssertFailed(__FILE__, __LINE__); } while (0)
#define VERIFY(f) ASSERT(f)
#else
// The expression disappears here and is not evaluated, so an ASSERT must not contain a call the
// program depends on; use VERIFY for that.
#define ASSERT(f) ((void)0)
// Still evaluates f and drops the result, so VERIFY(Open()) performs the open in both builds.
#define VERIFY(f) ((void)(f))
#endif
// Expands to nothing in both builds; p is not even evaluated.
#define ASSERT_VALID(p) ((void)0)
#define ASSERT_KINDOF(cls, p) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
// Plain new. A source with "#define new DEBUG_NEW" still compiles, because the preprocessor does
// not expand new again inside its own expansion.
#define DEBUG_NEW new
#define UNUSED_ALWAYS(x) (void)(x)

// An empty type that gives POSITION its own pointer type, so it does not mix with other pointers
// without a cast. A POSITION is passed around as a token, not dereferenced.
struct __POSITION {};
typedef __POSITION* POSITION;
// All bits set, which keeps it distinct from a null POSITION.
#define BEFORE_START_POSITION ((POSITION)-1L)

class CObject;
class CArchive;
class CDumpContext;

// ---- run-time class information -----------------------------------------------------
struct CRuntimeClass {
    // IMPLEMENT_RUNTIMECLASS fills the fields by position, so reordering them or inserting one
    // means changing that macro too.
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    // Null for classes made with IMPLEMENT_DYNAMIC; the DYNCREATE and SERIAL macros store the
    // class's static CreateObject here.
    CObject* (PASCAL* m_pfnCreateObject)();
    // The link to the base is a function, not a data pointer: its address is a constant, so the
    // structure needs no other source file's objects to be initialized first.
    CRuntimeClass* (PASCAL* m_pfnGetBaseClass)();
    // The IMPLEMENT macros leave this null, so code walking up the hierarchy has to go through
    // m_pfnGetBaseClass for those classes.
    CRuntimeClass* m_pBaseClass;

    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
};

// Casts away the const of the static descriptor so it fits the CRuntimeClass* parameters. The
// object itself stays const and must not be written through this pointer.
#define _RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Leaves the access level at public, so members that follow it in a class are public until the
// next specifier. IMPLEMENT_DYNAMIC in one source file must supply the definitions.
#define DECLARE_DYNAMIC(class_name)                                                   \
public:                                                                               \
    static const CRuntimeClass class##class_name;                                     \
    static CRuntimeClass* PASCAL GetThisClass();                                      \
    virtual CRuntimeClass* GetRuntimeClass() const;

// The matching IMPLEMENT macro expands to "new class_name", so the class needs a default
// constructor and cannot be abstract.
#define DECLARE_DYNCREATE(class_name)                                                 \
    DECLARE_DYNAMIC(class_name)                                                       \
    static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

void AFXAPI AfxRegisterRuntimeClass(CRuntimeClass* pClass);
// A static object of this type registers its class while its source file's globals are
// initialized. The order between source files is not fixed, so a global's constructor cannot count
// on another file's classes being registered.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass) { AfxRegisterRuntimeClass(pNewClass); }
};

// Use once per class, in a source file: a second use in the program would define the same members
// twice. The name is pasted into identifiers (CFile gives classCFile and _init_CFile), so it must
// be unqualified.
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)          \
    CRuntimeClass* PASCAL class_name::GetThisClass() { return _RUNTIME_CLASS(class_name); } \
    const CRuntimeClass class_name::class##class_name = {                             \
        #class_name, sizeof(class class_name), wSchema, pfnNew,                       \
        &base_class_name::GetThisClass, nullptr };                                    \
    static AFX_CLASSINIT _init_##class_name(_RUNTIME_CLASS(class_name));              \
    CRuntimeClass* class_name::GetRuntimeClass() const { return _RUNTIME_CLASS(class_name); }

// Passes a null creator, so the class has type information but no means of creation by descriptor.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                              \
    CObject* PASCAL class_name::CreateObject() { return new class_name; }             \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// Same as DYNCREATE except that the schema number comes from the caller instead of 0xFFFF.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                        \
    CObject* PASCAL class_name::CreateObject() { return new class_name; }             \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

// ---- CObject -------------------------------------------------------------------------
class CObject {
public:
    // Virtual, so that deleting through a CObject* runs the derived destructor, for example when
    // an exception or file is held by its base type.
    virtual ~CObject() = default;
    static const CRuntimeClass classCObject;
    static CRuntimeClass* PASCAL GetThisClass();
    // Reports the nearest class that used the DECLARE macros; a derived class that leaves them out
    // is reported as its base.
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext& dc) const;

protected:
    CObject() = default;

private:
    // Derived classes lose their implicit copy as well: a CFile cannot be passed by value, and
    // exceptions travel as pointers.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
// The class named needs its own DECLARE_DYNAMIC. Otherwise RUNTIME_CLASS finds the inherited
// GetThisClass, and the function is handed the base's descriptor while the cast still goes to the
// derived type.
#define DYNAMIC_DOWNCAST(class_name, object) \
    ((class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), object))
// No run-time check, in debug builds either; the caller must already know the object's type.
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

// ---- CString -------------------------------------------------------------------------
class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // A string id made with MAKEINTRESOURCE loads that string.
    CString(LPCSTR psz);
    // Takes exactly nLength bytes, embedded zeros included, so pch must have that many readable. A
    // null pch or a length of zero or less gives an empty string.
    CString(LPCSTR pch, int nLength) : m_s(pch ? pch : "", pch && nLength > 0 ? size_t(nLength) : 0) {}
    // Not explicit, so a single char converts to a one-character string; a repeat count of zero or
    // less gives an empty one.
    CString(char ch, int nRepeat = 1) : m_s(nRepeat > 0 ? size_t(nRepeat) : 0, ch) {}
    CString(const std::string& s) : m_s(s) {}
    CString(LPCWSTR pwsz);  // converted from the system code page
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    // Unlike the constructor, this does not accept a string id: the pointer is read as text. Null
    // empties the string.
    CString& operator=(LPCSTR psz) { m_s.assign(psz ? psz : ""); return *this; }
    CString& operator=(char ch) { m_s.assign(1, ch); return *this; }

    // Attributes and access
    int GetLength() const { return int(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // No range check. An index equal to the length yields the terminating zero; a negative one
    // turns into a huge size_t and is out of bounds.
    char GetAt(int i) const { return m_s[size_t(i)]; }
    // The index must be below the length; use an append or Insert to make the string longer.
    void SetAt(int i, char ch) { m_s[size_t(i)] = ch; }
    char operator[](int i) const { return m_s[size_t(i)]; }
    // The pointer belongs to this string and is good until the string is changed or destroyed; a
    // pointer taken from a temporary ends with the full expression.
    operator LPCSTR() const { return m_s.c_str(); }
    LPCSTR GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    // Concatenation
    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(LPCSTR psz) { if (psz) m_s += psz; return *this; }
    CString& operator+=(char ch) { m_s += ch; return *this; }
    void Append(LPCSTR psz) { *this += psz; }
    void Append(LPCSTR psz, int n) { if (psz && n > 0) m_s.append(psz, size_t(n)); }
    void AppendChar(char ch) { m_s += ch; }
    friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, LPCSTR b) { CString r(a); r += b; return r; }
    // The left operand goes through the LPCSTR constructor, so a string id there is loaded,
    // whereas operator+= would read it as text.
    friend CString operator+(LPCSTR a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
    friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

    // Comparison (Compare is case sensitive, CompareNoCase not; Collate uses the locale)
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    int Collate(LPCSTR psz) const;
    int CollateNoCase(LPCSTR psz) const;

    // Extraction
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;
    // The method is const, so the progress between calls lives in iStart alone; pass the same
    // variable back unchanged.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    // Case, trimming, editing
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);
    void Truncate(int nNewLength);

    // Searching (-1 when not found)
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Formatting
    void AFX_CDECL Format(LPCSTR pszFormat, ...) __attribute__((format(ms_printf, 2, 3)));
    // The format text is known only at run time, so the compiler cannot check the arguments as it
    // does for the LPCSTR form.
    void AFX_CDECL Format(UINT nFormatID, ...);
    void FormatV(LPCSTR pszFormat, va_list args);
    // The attribute counts the hidden this as argument 1, which makes the format 2 and the values
    // start at 3.
    void AFX_CDECL AppendFormat(LPCSTR pszFormat, ...) __attribute__((format(ms_printf, 2, 3)));
    void AppendFormatV(LPCSTR pszFormat, va_list args);
    // FormatMessage-style "%1" inserts
    void AFX_CDECL FormatMessage(LPCSTR pszFormat, ...);

    // Resources: the string from the resource module (AfxGetResourceHandle)
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    // Raw buffer access. GetBuffer(n) gives room for at least n characters plus the
    // terminator; ReleaseBuffer(-1) takes the length up to the first zero.
    LPSTR GetBuffer(int nMinBufLength = 0);
    LPSTR GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);
    // Hands the value straight on, so -1 here also means "up to the first zero".
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    // May move the text, so pointers obtained earlier must be fetched again.
    void FreeExtra() { m_s.shrink_to_fit(); }
    // Points into the string itself, with no copy and no lock; there is room for the current
    // length only, and a later change to the string can invalidate it.
    LPSTR LockBuffer() { return m_s.data(); }
    void UnlockBuffer() {}

    // The text as UTF-16 (system code page), for COM calls
    std::wstring ToWide() const;

private:
    // Lengths and indexes count bytes, so a double-byte character counts as two. Embedded zeros
    // are kept here but cut the text short for code that takes it as LPCSTR.
    std::string m_s;
};

// The right side is passed as LPCSTR, so its text after an embedded zero is not compared.
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
// CString converts both from and to LPCSTR, so without this exact match s == "x" would be
// ambiguous between comparing strings and comparing pointers.
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

// Module handles used for resources (default: the executable).
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AFXAPI AfxGetInstanceHandle();
void AFXAPI AfxSetInstanceHandle(HINSTANCE hInstance);

// "%1" replacement as documented for AfxFormatString1/2.
void AFXAPI AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString);
void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);

// ---- exceptions ----------------------------------------------------------------------
// Thrown as pointers (throw new CFileException(...)); the catcher calls Delete().
class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // The default suits exceptions made with new; pass FALSE for a static or local object, which
    // must not be freed by Delete().
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    void Delete();
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

protected:
    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
};

// ---- string ids of the file error texts a program may carry (cause added to the first)
#define AFX_IDP_FILE_NONE 0xF0E0
// ----

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    // The order is fixed by the resource ids, which are AFX_IDP_FILE_NONE plus the cause:
    // fileNotFound is 2 and gives 0xF0E2, endOfFile is 14 and gives 0xF0EE. Inserting a value
    // would shift the texts.
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    explicit CFileException(int cause = CFileException::none, LONG lOsError = -1, LPCSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

    static int PASCAL OsErrorToException(LONG lOsError);
    static int PASCAL ErrnoToException(int nErrno);
    static void PASCAL ThrowOsError(LONG lOsError, LPCSTR lpszFileName = nullptr);
    static void PASCAL ThrowErrno(int nErrno, LPCSTR lpszFileName = nullptr);
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// Declared noreturn, so callers need no return statement behind it; an implementation that came
// back would be undefined behaviour.
[[noreturn]] void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
[[noreturn]] void AFXAPI AfxThrowMemoryException();
[[noreturn]] void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] void AFXAPI AfxThrowInvalidArgException();

// These map to plain C++ handlers. They are tried in order, so a derived class must come before
// its base, and nothing deletes the exception: the handler calls e->Delete() unless it rethrows.
#define TRY try
#define CATCH(class_name, e) catch (class_name* e)
#define AND_CATCH(class_name, e) catch (class_name* e)
#define END_CATCH
// Catches CException pointers and types derived from it; a standard exception such as
// std::bad_alloc passes through.
#define CATCH_ALL(e) catch (CException* e)
#define AND_CATCH_ALL(e) catch (CException* e)
#define END_CATCH_ALL
#define THROW(e) throw e
// Valid only while a handler is running. It rethrows the same pointer, so do not call Delete() on
// it first.
#define THROW_LAST() throw

// ---- CFile ---------------------------------------------------------------------------
struct CFileStatus {
    FILETIME m_ctime;
    FILETIME m_atime;
    FILETIME m_mtime;
    ULONGLONG m_size;
    DWORD m_attribute;
    char m_szFullName[MAX_PATH];
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        // Zero, so it cannot be tested with &; reading is the absence of modeWrite and
        // modeReadWrite.
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        // The share values form one field, not independent bits: shareDenyRead (0x30) contains the
        // bits of both shareExclusive (0x10) and shareDenyWrite (0x20). Mask with 0x70 and
        // compare.
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    // The bits match the Win32 FILE_ATTRIBUTE_ values, except that normal is 0 here while
    // FILE_ATTRIBUTE_NORMAL is 0x80.
    enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
    // The same numbers as FILE_BEGIN, FILE_CURRENT and FILE_END, and as SEEK_SET, SEEK_CUR and
    // SEEK_END of the C library.
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE hFile);
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);  // throws CFileException*
    ~CFile() override;

    operator HANDLE() const { return m_hFile; }

    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual ULONGLONG GetPosition() const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(LPCSTR lpszNewName);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetLength() const;
    // The count returned can be smaller than nCount, as at the end of the file, so callers must
    // use it and not the size they asked for.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void LockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    virtual void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual CFile* Duplicate() const;
    BOOL GetStatus(CFileStatus& rStatus) const;

    // Goes through the virtual Seek, so on a CStdioFile it moves the C stream.
    void SeekToBegin() { Seek(0, begin); }
    // The new position returned is also the file's length.
    ULONGLONG SeekToEnd() { return Seek(0, end); }

    static void PASCAL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    static void PASCAL Remove(LPCSTR lpszFileName);
    // Static, so it takes a path and needs no open file, unlike the member of the same name.
    static BOOL PASCAL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

// A CFile on a C stream; text mode (the default) turns "\r\n" into "\n" and back.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    explicit CStdioFile(FILE* pOpenStream);
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);  // throws CFileException*
    ~CStdioFile() override;

    virtual void WriteString(LPCSTR lpsz);
    virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
    // Next line without its line end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);

    // These overrides let code holding a CFile& work on the stream. SetLength, LockRange and
    // UnlockRange are not among them and run CFile's versions, so text still buffered in the
    // stream needs a Flush first.
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Abort() override;
    void Flush() override;
    void Close() override;
    CFile* Duplicate() const override;

    FILE* m_pStream;
};

// ---- dump context --------------------------------------------------------------------
// Text output of the framework's diagnostics: to its file when one is set, else to the
// debugger output.
class CDumpContext {
public:
    // Being constexpr, it lets a global context be set up at compile time, ready before other
    // files' constructors run.
    explicit constexpr CDumpContext(CFile* pFile = nullptr) : m_pFile(pFile) {}
    virtual ~CDumpContext() = default;

    int GetDepth() const { return m_nDepth; }
    void SetDepth(int nNewDepth) { m_nDepth = nNewDepth; }
    void Flush();
    void HexDump(LPCSTR lpszLine, BYTE* pby, int nBytes, int nWidth);

    CDumpContext& operator<<(LPCSTR lpsz);
    // The cast selects the LPCSTR overload; without it this operator would call itself without
    // end.
    CDumpContext& operator<<(const CString& s) { return *this << (LPCSTR)s; }
    CDumpContext& operator<<(const CObject* pOb);
    CDumpContext& operator<<(const CObject& ob) { return *this << &ob; }
    CDumpContext& operator<<(const void* lp);
    CDumpContext& operator<<(BYTE by);
    CDumpContext& operator<<(WORD w);
    CDumpContext& operator<<(int n);
    CDumpContext& operator<<(UINT u);
    // long and int are distinct types even where both have 32 bits, so each needs its overload;
    // without this one a LONG argument would be ambiguous.
    CDumpContext& operator<<(LONG l);
    CDumpContext& operator<<(DWORD dw);
    CDumpContext& operator<<(LONGLONG n);
    CDumpContext& operator<<(ULONGLONG n);
    CDumpContext& operator<<(double d);
    CDumpContext& operator<<(HWND h) { return *this << (const void*)h; }

    // Not owned: the destructor leaves it alone, so the file must outlive its use here or the
    // pointer be reset to null.
    CFile* m_pFile;

protected:
    void OutputString(LPCSTR lpsz);
    int m_nDepth = 0;
};

extern CDumpContext afxDump;

// ---- small helpers -------------------------------------------------------------------
BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int nLength = -1);
BOOL AFXAPI AfxIsValidAddress(const void* lp, UINT_PTR nBytes, BOOL bReadWrite = TRUE);
// There is no size argument, so the caller must provide a buffer large enough for a full path,
// MAX_PATH characters by MFC convention.
BOOL AFXAPI AfxFullPath(LPSTR lpszPathOut, LPCSTR lpszFileIn);

// ---- archives, times, file search ----------------------------------------------------
#include "afxarch.h"
#include "afxtime.h"
#include "afxfind.h"
