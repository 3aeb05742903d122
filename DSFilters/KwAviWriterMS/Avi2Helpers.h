// Small helpers the writer's sources share: a critical section held for a scope, a release
// that clears the pointer, and failures traced with their source file and line.
#pragma once

#include <windows.h>

#include "Avi2Trace.h"

namespace avi2 {

class AutoLock {
public:
    explicit AutoLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~AutoLock() { LeaveCriticalSection(&m_cs); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

template <class T> void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Traces a failure as "<file>(<line>): 0x<code>" and hands it on.
inline HRESULT Traced(HRESULT hr, const char* file, int line)
{
    if (FAILED(hr))
        KwAviTrace("%s(%d): 0x%08lX", file, line, static_cast<unsigned long>(hr));
    return hr;
}

} // namespace avi2
