// Failures of the audio components go to the debugger output with file and line.
#pragma once

#include <windows.h>

#include <new>

#define VAV_TRACE_HR(hr) vav::TraceHr((hr), __FILE__, __LINE__)

namespace vav {
// Writes "kwvav: file(line): hr=0x..." for a failure; returns the code unchanged.
HRESULT TraceHr(HRESULT hr, const char* file, int line);

// Runs a COM method's body: no exception may leave it, so one becomes a traced failure.
template <class F>
HRESULT Guard(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return VAV_TRACE_HR(E_OUTOFMEMORY);
    } catch (...) {
        return VAV_TRACE_HR(E_UNEXPECTED);
    }
}
}  // namespace vav
