// Trace calls of the utility sources; they go to the debugger output until the
// framework's trace engine takes them.
#include "KWFUtilTrace.h"

#include <cstdarg>
#include <cstdio>

HRESULT KwfUtilTraceHResult(const char* file, int line, HRESULT hr)
{
    if (hr < 0) {
        char text[512];
        snprintf(text, sizeof text, "%s(%d) : error 0x%lx\n", file, line, (unsigned long)hr);
        OutputDebugStringA(text);
    }
    return hr;
}

void KwfUtilTraceError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}
