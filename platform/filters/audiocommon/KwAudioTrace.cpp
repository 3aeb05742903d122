// Failure trace of the audio writing filters: see KwAudioTrace.h.
#include "KwAudioTrace.h"

#include <cstdio>

HRESULT KwAudioTraceHr(const char* file, int line, HRESULT hr)
{
    if (FAILED(hr)) {
        char text[400];
        snprintf(text, sizeof text, "KwAudio: %s(%d): hr=0x%08lx\n", file, line, static_cast<unsigned long>(hr));
        OutputDebugStringA(text);
    }
    return hr;
}
