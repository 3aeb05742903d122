#pragma once
// Small helpers the library's sources share: a scoped critical-section lock and the
// release-and-clear of an interface pointer.

#include <windows.h>

namespace dslib {

class Lock {
public:
    explicit Lock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~Lock() { LeaveCriticalSection(m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

template <class T>
void SafeRelease(T*& p)
{
    if (p != nullptr)
        p->Release();
    p = nullptr;
}

} // namespace dslib
