// Trace lines of the writer module (debugger output).
#pragma once
void KwAviTrace(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
