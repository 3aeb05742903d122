// The tag set of an output file: an ordered list of (key, value) text pairs in code page
// 1252, guarded by its own lock. Keys compare byte for byte (case matters); a key set again
// keeps its place and takes the new value. Free of Windows headers, so it also builds natively.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>
typedef int32_t HRESULT;
#ifndef S_OK
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_POINTER ((HRESULT)0x80004003L)
#endif
#endif

#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CDSLibMediaComment {
public:
    CDSLibMediaComment() = default;
    // Copying takes a copy of the other's entries (under its lock).
    CDSLibMediaComment(const CDSLibMediaComment& other);
    CDSLibMediaComment& operator=(const CDSLibMediaComment& other);
    virtual ~CDSLibMediaComment();

    // E_POINTER for a null key or value; replaces the value of an equal key, else appends.
    HRESULT SetTag(const char* key, const char* value);
    // E_POINTER for null; the number of entries.
    HRESULT GetCount(unsigned* count) const;
    // Entry at index: E_POINTER for a null buffer, E_FAIL outside the list; each text is cut
    // to its buffer's size less one and terminated (a size of 0 writes nothing).
    HRESULT GetTag(char* key, unsigned index, unsigned keySize, char* value, unsigned valueSize) const;
    HRESULT Clear();

private:
    std::vector<std::pair<std::string, std::string>> Entries() const;

    mutable std::mutex m_lock;
    std::vector<std::pair<std::string, std::string>> m_entries;
};
