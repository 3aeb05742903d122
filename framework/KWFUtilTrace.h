// Trace calls of the utility sources (file tool, task framework, window placement).
#pragma once

#include <windows.h>

#define KWF_TRACE_HR(hr) KwfUtilTraceHResult(__FILE__, __LINE__, (hr))

HRESULT KwfUtilTraceHResult(const char* file, int line, HRESULT hr);
void KwfUtilTraceError(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
