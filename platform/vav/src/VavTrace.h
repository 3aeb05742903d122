// Failures of the audio components go to the debugger output with file and line.
#pragma once

#include <windows.h>

#define VAV_TRACE_HR(hr) vav::TraceHr((hr), __FILE__, __LINE__)

namespace vav {
// Writes "kwvav: file(line): hr=0x..." for a failure; returns the code unchanged.
HRESULT TraceHr(HRESULT hr, const char* file, int line);
}  // namespace vav
