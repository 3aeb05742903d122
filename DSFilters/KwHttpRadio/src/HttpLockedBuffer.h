// Growable byte buffer guarded by its own lock.
#pragma once

#include <windows.h>
#include <cstdint>

class CHttpLockedBuffer
{
public:
    explicit CHttpLockedBuffer(long capacity = 0);
    ~CHttpLockedBuffer();
    CHttpLockedBuffer(const CHttpLockedBuffer&) = delete;
    CHttpLockedBuffer& operator=(const CHttpLockedBuffer&) = delete;

    HRESULT Append(const void* bytes, long count);
    HRESULT RemoveFront(long count);
    void Clear();
    long Size() const;
    long Capacity() const;
    uint8_t* Data() { return m_data; }   // without the lock
    // Replaces the contents.
    HRESULT Assign(const void* bytes, long count);

private:
    long m_capacity = 0;
    uint8_t* m_data = nullptr;
    long m_used = 0;
    mutable CRITICAL_SECTION m_lock;
};
