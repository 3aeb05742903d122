/*
 * Sends a printf-style message to the debugger as one prefixed line.
 */
#include "Avi2Trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

void KwAviTrace(const char* fmt, ...)
{
    char line[512];
    int n = snprintf(line, sizeof line, "KwAviWriterMS: ");
    va_list ap;
    va_start(ap, fmt);
    // The 2 keeps room for the newline and the terminator.
    vsnprintf(line + n, sizeof line - size_t(n) - 2, fmt, ap);
    va_end(ap);
    size_t len = strlen(line);
    line[len] = '\n';
    line[len + 1] = 0;
    OutputDebugStringA(line);
}
