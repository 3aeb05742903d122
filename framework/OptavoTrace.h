// Trace of failed results in the disc layer.
#pragma once

#include <windows.h>

#include <cstdio>

namespace Optavo {

// Traces a failed result with its source file and line; returns the result unchanged.
inline HRESULT OptavoTraceHResult(HRESULT hr, const char* file, int line) {
  if (FAILED(hr)) {
    char buf[512];
    const char* name = file;
    for (const char* p = file; *p; ++p)
      if (*p == '\\' || *p == '/') name = p + 1;
    snprintf(buf, sizeof buf, "%s(%d) : error 0x%lx\n", name, line, static_cast<unsigned long>(hr));
    OutputDebugStringA(buf);
  }
  return hr;
}

}  // namespace Optavo
