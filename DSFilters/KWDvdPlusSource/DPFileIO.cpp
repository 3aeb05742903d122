/*
 * Gives the DVD code one file class over two sets of system functions, one for Windows and one for
 * POSIX, with the same signatures and meaning. CDPFileIO32 adds a lock, a tracked position and a
 * remembered size to the raw handle. Positioned reads seek and then read under one lock, while
 * ReadSequential and Write continue from wherever the handle stands. ReadWholeFile uses the class
 * to load a small file into memory, and ResultText turns result codes into text for messages.
 */
#include "DPFileIO.h"

#include <cstdio>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dvdnav {

// ---- system layer ------------------------------------------------------------------
namespace {

#if defined(_WIN32)
HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

bool SysOpen(const char* name, uint32_t access, intptr_t& handle) {
    // Writing creates a missing file but does not truncate an existing one, so old bytes beyond
    // the written range remain. Reading requires the file to exist.
    DWORD disposition = (access == GENERIC_WRITE) ? OPEN_ALWAYS : OPEN_EXISTING;
    HANDLE h = CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle = reinterpret_cast<intptr_t>(h);
    return true;
}
void SysClose(intptr_t h) { CloseHandle(H(h)); }
bool SysSeek(intptr_t h, int64_t pos) {
    LARGE_INTEGER li;
    li.QuadPart = pos;
    return SetFilePointerEx(H(h), li, nullptr, FILE_BEGIN) != 0;
}
bool SysRead(intptr_t h, void* buf, int32_t len, int32_t& got) {
    DWORD n = 0;
    BOOL ok = ReadFile(H(h), buf, static_cast<DWORD>(len), &n, nullptr);
    got = static_cast<int32_t>(n);
    return ok != 0;
}
bool SysWrite(intptr_t h, const void* buf, int32_t len, int32_t& put) {
    DWORD n = 0;
    BOOL ok = WriteFile(H(h), buf, static_cast<DWORD>(len), &n, nullptr);
    put = static_cast<int32_t>(n);
    return ok != 0;
}
bool SysSize(intptr_t h, int64_t& size) {
    LARGE_INTEGER li;
    if (!GetFileSizeEx(H(h), &li)) return false;
    size = li.QuadPart;
    return true;
}
#else
// Names on DVD file systems are matched without regard to case, as Windows does.
std::string FindNameIgnoringCase(const std::string& path) {
    // The last path component alone is compared without case; the directory part must match as
    // given. For "/dvd/VIDEO_TS/video_ts.ifo" the directory "/dvd/VIDEO_TS/" is scanned and an
    // entry "VIDEO_TS.IFO" is returned with that prefix. The first match in directory order wins,
    // and an empty result means none was found.
    size_t cut = path.find_last_of('/');
    std::string dir = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, base.c_str()) == 0) {
                found = (cut == std::string::npos ? std::string() : dir) + e->d_name;
                break;
            }
        }
        closedir(d);
    }
    return found;
}

bool SysOpen(const char* name, uint32_t access, intptr_t& handle) {
    int flags = (access == GENERIC_WRITE) ? (O_WRONLY | O_CREAT) : O_RDONLY;
    int fd = ::open(name, flags | O_CLOEXEC, 0644);
    // The exact name is tried first. The search ignoring case is limited to reading, since a write
    // open creates the file under the name given.
    if (fd < 0 && access == GENERIC_READ) {
        std::string other = FindNameIgnoringCase(name);
        if (!other.empty()) fd = ::open(other.c_str(), flags | O_CLOEXEC);
    }
    if (fd < 0) return false;
    struct stat st;
    // POSIX lets a directory be opened read-only, so it has to be rejected here rather than fail
    // at the first read.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    handle = fd;
    return true;
}
void SysClose(intptr_t h) { ::close(static_cast<int>(h)); }
bool SysSeek(intptr_t h, int64_t pos) {
    return pos >= 0 && ::lseek(static_cast<int>(h), static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(pos);
}
bool SysRead(intptr_t h, void* buf, int32_t len, int32_t& got) {
    got = 0;
    char* p = static_cast<char*>(buf);
    // read may deliver less than requested before the end of the file. Looping until the buffer is
    // full or read returns 0 means a short count with success marks the end of the file.
    while (got < len) {
        ssize_t n = ::read(static_cast<int>(h), p + got, static_cast<size_t>(len - got));
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<int32_t>(n);
    }
    return true;
}
bool SysWrite(intptr_t h, const void* buf, int32_t len, int32_t& put) {
    // A single attempt, so fewer bytes than requested can be written; the count tells the caller.
    ssize_t n = ::write(static_cast<int>(h), buf, static_cast<size_t>(len));
    put = n < 0 ? 0 : static_cast<int32_t>(n);
    return n >= 0;
}
bool SysSize(intptr_t h, int64_t& size) {
    struct stat st;
    if (fstat(static_cast<int>(h), &st) != 0) return false;
    size = static_cast<int64_t>(st.st_size);
    return true;
}
#endif

}  // namespace

// ---- CDPFileIO32 -------------------------------------------------------------------

CDPFileIO32::~CDPFileIO32() { Close(); }

// A null name is refused before the current file is closed, while a bad access value is refused
// after it. Access must be exactly read or write, not both combined.
HRESULT CDPFileIO32::Open(const char* name, uint32_t access) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!name) return E_POINTER;
    Close();
    if (access != GENERIC_READ && access != GENERIC_WRITE) return E_FAIL;
    intptr_t h = kInvalid;
    if (!SysOpen(name, access, h)) return E_FAIL;
    m_handle = h;
    m_access = access;
    m_name = name;
    m_position = 0;
    m_size = 0;
    // The size is taken up front for reading. For writing m_size stays 0, and Length asks the
    // system when needed.
    if (access == GENERIC_READ) {
        int64_t size = -1;
        if (!SysSize(h, size) || size < 0) {
            Close();
            return E_FAIL;
        }
        m_size = size;
    }
    return S_OK;
}

void CDPFileIO32::Close() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The check makes repeated calls harmless, which Open and the destructor rely on.
    if (m_handle != kInvalid) SysClose(m_handle);
    m_handle = kInvalid;
    m_name.clear();
    m_position = 0;
    m_size = 0;
}

// The caller must hold m_lock and have checked the handle and both pointers. A short read is
// S_FALSE, not a failure: 2048 bytes requested with 500 left gives S_FALSE and a count of 500.
HRESULT CDPFileIO32::ReadLocked(int32_t length, void* buffer, int32_t* bytesRead) {
    *bytesRead = 0;
    if (length < 0) return E_INVALIDARG;
    int32_t got = 0;
    if (!SysRead(m_handle, buffer, length, got)) return E_FAIL;
    m_position += got;
    *bytesRead = got;
    return got == length ? S_OK : S_FALSE;
}

// The lock spans the seek and the read, so another thread cannot move the file pointer between
// them. A position past the end still seeks, then yields S_FALSE with 0 bytes.
HRESULT CDPFileIO32::ReadAt(int64_t position, int32_t length, void* buffer, int32_t* bytesRead) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_handle == kInvalid) return E_FAIL;
    if (!buffer || !bytesRead) return E_POINTER;
    *bytesRead = 0;
    if (position < 0 || !SysSeek(m_handle, position)) return E_INVALIDARG;
    m_position = position;
    return ReadLocked(length, buffer, bytesRead);
}

HRESULT CDPFileIO32::Read(int32_t length, void* buffer, int32_t* bytesRead) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_handle == kInvalid) return E_FAIL;
    if (!buffer || !bytesRead) return E_POINTER;
    // ReadAt takes the lock again, which the recursive mutex permits, and seeks to the tracked
    // position before reading.
    return ReadAt(m_position, length, buffer, bytesRead);
}

HRESULT CDPFileIO32::Length(int64_t* total, int64_t* available) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_handle == kInvalid) return E_FAIL;
    if (!total || !available) return E_POINTER;
    // A size of 0 is treated as not yet known and queried again; a positive one is kept until the
    // file is closed. An empty file therefore reports 0 for both values together with E_FAIL.
    if (m_size == 0) {
        int64_t size = 0;
        if (SysSize(m_handle, size) && size > 0) m_size = size;
    }
    *total = *available = m_size;
    return m_size > 0 ? S_OK : E_FAIL;
}

// Returns the bytes written, or a negative value on failure; E_POINTER is negative as well. The
// count can be below length.
int32_t CDPFileIO32::Write(const void* buffer, int32_t length) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!buffer) return E_POINTER;
    if (m_handle == kInvalid || length < 0) return -1;
    int32_t put = 0;
    if (!SysWrite(m_handle, buffer, length, put)) return -1;
    m_position += put;
    return put;
}

int64_t CDPFileIO32::Seek64(int64_t position) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // E_FAIL is negative and keeps its sign when widened to 64 bits, so callers test for a result
    // below 0.
    if (m_handle == kInvalid || !SysSeek(m_handle, position)) return E_FAIL;
    m_position = position;
    return position;
}

int32_t CDPFileIO32::Seek32(int32_t position) {
    int64_t r = Seek64(position);
    return r < 0 ? static_cast<int32_t>(E_FAIL) : static_cast<int32_t>(r);
}

int64_t CDPFileIO32::Size64() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_handle == kInvalid) return -1;
    int64_t size = 0;
    // Asks the system each time instead of using m_size, so growth of the file is seen.
    if (!SysSize(m_handle, size)) return -1;
    return size;
}

int32_t CDPFileIO32::Size32() {
    int64_t s = Size64();
    // Keeps the low 32 bits, so sizes from 2 GiB come out negative and must be read as unsigned: 3
    // GiB returns -1073741824.
    return s < 0 ? -1 : static_cast<int32_t>(static_cast<uint32_t>(s & 0xFFFFFFFF));
}

int64_t CDPFileIO32::SizeInSectors() {
    int64_t s = Size64();
    // Rounds down to whole sectors: 5000 bytes give 2.
    return s < 0 ? s : s / kSectorSize;
}

int32_t CDPFileIO32::ReadSequential(void* buffer, int32_t length) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!buffer) return E_POINTER;
    if (m_handle == kInvalid) return -1;
    int32_t got = 0;
    // Reads on from the handle's present place without seeking. S_FALSE passes as success, so at
    // the end of the file the result is a short count or 0.
    if (FAILED(ReadLocked(length, buffer, &got))) return -1;
    return got;
}

HRESULT ReadWholeFile(const std::string& path, int64_t maxSize, std::string& bytes) {
    bytes.clear();
    CDPFileIO32 f;
    HRESULT hr = f.Open(path.c_str(), GENERIC_READ);
    if (FAILED(hr)) return hr;
    int64_t size = f.Size64();
    // Checked before the allocation, so maxSize bounds the memory used. It must fit in 32 bits,
    // because the size is narrowed for the read below. Empty files are refused.
    if (size <= 0 || size > maxSize) return E_FAIL;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    int32_t got = f.ReadSequential(bytes.data(), static_cast<int32_t>(size));
    // A partial read counts as failure, and the buffer is emptied so that no caller parses half a
    // file.
    if (got != size) {
        bytes.clear();
        return E_FAIL;
    }
    return S_OK;
}

std::string ResultText(HRESULT hr) {
    char text[512] = {0};
#if defined(_WIN32)
    // The DirectShow error texts, where the runtime offers them.
    typedef DWORD(WINAPI * GetTextFn)(HRESULT, char*, DWORD);
    // Resolved once, on the first call. The library stays loaded because the pointer leads into
    // it.
    static GetTextFn fn = [] {
        HMODULE m = LoadLibraryA("quartz.dll");
        return m ? reinterpret_cast<GetTextFn>(reinterpret_cast<void*>(GetProcAddress(m, "AMGetErrorTextA"))) : nullptr;
    }();
    if (fn && fn(hr, text, sizeof(text)) > 0) {
        text[sizeof(text) - 1] = 0;
        // Cuts the text at the first line break so that it fits on one log line.
        text[std::strcspn(text, "\r\n")] = 0;
        return text;
    }
#endif
    // Used when no system text was found; E_FAIL becomes "Unknown Error: 0x80004005".
    std::snprintf(text, sizeof(text), "Unknown Error: 0x%2x", static_cast<unsigned>(hr));
    return text;
}

}  // namespace dvdnav
