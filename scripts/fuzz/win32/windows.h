// The part of the Win32 API that the file readers under fuzzing use, on POSIX: types, result
// codes and the file calls (a handle is a file descriptor). Only the native fuzz builds see
// it (scripts/fuzz/CMakeLists.txt); the programs use the system's.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <strings.h>
#include <string>

// Carries handle-based file reading over to POSIX descriptors. The two open calls pack a
// descriptor into a pointer-sized HANDLE, and FdOf unpacks it again for reading, sizing, seeking
// and closing. A failed call returns FALSE or INVALID_HANDLE_VALUE and leaves its cause in errno,
// so GetLastError has to be asked before another library call changes it.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef int BOOL;
typedef int32_t HRESULT;
typedef void* HANDLE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const wchar_t* LPCWSTR;
typedef union {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
} LARGE_INTEGER;

#define TRUE 1
#define FALSE 0
#define WINAPI
// Descriptor 0 turns into a null HANDLE, so a failed open is told by this value and not by null.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(intptr_t(-1)))
#define GENERIC_READ 0x80000000u
#define FILE_SHARE_READ 0x1u
#define OPEN_EXISTING 3u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define S_OK (HRESULT(0))
#define S_FALSE (HRESULT(1))
#define E_FAIL (HRESULT(0x80004005u))
#define E_POINTER (HRESULT(0x80004003u))
#define E_INVALIDARG (HRESULT(0x80070057u))
#define E_OUTOFMEMORY (HRESULT(0x8007000Eu))
#define E_UNEXPECTED (HRESULT(0x8000FFFFu))
// The error codes have bit 31 set and are negative as a signed 32-bit HRESULT; S_FALSE is 1 and so
// counts as success.
#define SUCCEEDED(hr) (HRESULT(hr) >= 0)
#define FAILED(hr) (HRESULT(hr) < 0)
#define SEVERITY_ERROR 1u
#define FACILITY_ITF 4u
#define FACILITY_WIN32 7u
#define MAKE_HRESULT(sev, fac, code) HRESULT((uint32_t(sev) << 31) | (uint32_t(fac) << 16) | uint32_t(code))

inline DWORD GetLastError() { return DWORD(errno); }
// Zero stays S_OK. An errno of 2 gives 0x80000000 | 0x00070000 | 2 = 0x80070002.
inline HRESULT HRESULT_FROM_WIN32(DWORD e) { return e ? MAKE_HRESULT(1, FACILITY_WIN32, e & 0xFFFF) : S_OK; }

// Access, sharing, disposition and flags are ignored: the file must exist and is opened read-only.
inline HANDLE CreateFileW(LPCWSTR path, DWORD, DWORD, void*, DWORD, DWORD, HANDLE)
{
    std::string narrow;
    for (const wchar_t* p = path; *p; ++p)
        narrow += char(*p);
    const int fd = open(narrow.c_str(), O_RDONLY);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(intptr_t(fd));
}
inline HANDLE CreateFileA(LPCSTR path, DWORD, DWORD, void*, DWORD, DWORD, HANDLE)
{
    const int fd = open(path, O_RDONLY);
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(intptr_t(fd));
}
inline int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
inline int FdOf(HANDLE h) { return int(reinterpret_cast<intptr_t>(h)); }
inline BOOL ReadFile(HANDLE h, void* buf, DWORD n, DWORD* got, void*)
{
    const ssize_t r = read(FdOf(h), buf, n);
    if (got)
        *got = r > 0 ? DWORD(r) : 0;
    // End of file is a success with *got at 0; a failed read also stores 0 but returns FALSE.
    return r >= 0;
}
inline BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size)
{
    struct stat st;
    if (fstat(FdOf(h), &st) != 0)
        return FALSE;
    size->QuadPart = st.st_size;
    return TRUE;
}
inline BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER to, LARGE_INTEGER* now, DWORD how)
{
    // An origin other than FILE_BEGIN or FILE_CURRENT counts from the end.
    const off_t r = lseek(FdOf(h), to.QuadPart, how == FILE_BEGIN ? SEEK_SET : how == FILE_CURRENT ? SEEK_CUR : SEEK_END);
    if (r < 0)
        return FALSE;
    if (now)
        now->QuadPart = r;
    return TRUE;
}
inline BOOL CloseHandle(HANDLE h) { return close(FdOf(h)) == 0; }
inline int _strnicmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }
