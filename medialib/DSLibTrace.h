// Trace helper of the media library: failures go to the framework's trace with file and line.
#pragma once

#include <KWFTrace.h>

#define DSLIB_TRACEHR(hr) TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, (hr))
