/*
 * Formats a failed HRESULT for the debugger in 256 bytes, cutting longer text; success codes,
 * S_FALSE included, pass silently.
 */
#include "VavTrace.h"

#include <cstdio>

namespace vav {

HRESULT TraceHr(HRESULT hr, const char* file, int line)
{
    if (FAILED(hr)) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "kwvav: %s(%d): hr=0x%08lX\n", file, line, (unsigned long)hr);
        OutputDebugStringA(buf);
    }
    return hr;
}

}  // namespace vav
