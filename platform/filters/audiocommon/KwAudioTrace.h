// Failure trace of the audio writing filters: KWAUDIO_HR(hr) writes a debugger line with
// file and line for a failed HRESULT and gives the HRESULT back.
#pragma once

#include <windows.h>

HRESULT KwAudioTraceHr(const char* file, int line, HRESULT hr);
#define KWAUDIO_HR(hr) KwAudioTraceHr(__FILE__, __LINE__, (hr))
