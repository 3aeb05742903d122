// Failure trace of the CD modules: the HRESULT with file and line to the debugger output.
#pragma once
#include <windows.h>
#include <cstdio>

inline HRESULT CdTraceHr(HRESULT hr, const char* file, int line)
{
    if (FAILED(hr)) {
        char text[256];
        std::snprintf(text, sizeof(text), "%s(%d): hr=0x%08lX\n", file, line, static_cast<unsigned long>(hr));
        OutputDebugStringA(text);
    }
    return hr;
}
#define CD_TRACEHR(hr) CdTraceHr((hr), __FILE__, __LINE__)
