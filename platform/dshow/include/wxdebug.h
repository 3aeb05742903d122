// Debug helpers of the filter base classes. Release behaviour only: the checks that
// guard callers (CheckPointer) stay, the diagnostics compile to nothing.
#pragma once
#include <windows.h>

#ifndef NAME
#define NAME(x) TEXT(x)
#endif

#ifndef ASSERT
#define ASSERT(x) ((void)0)
#endif
#ifndef EXECUTE_ASSERT
#define EXECUTE_ASSERT(x) ((void)(x))
#endif
#ifndef DbgLog
#define DbgLog(x) ((void)0)
#endif
#ifndef DbgBreak
#define DbgBreak(x) ((void)0)
#endif

#ifndef CheckPointer
#define CheckPointer(p, ret) \
    do {                     \
        if ((p) == NULL)     \
            return (ret);    \
    } while (0)
#endif

#define ValidateReadPtr(p, cb) ((void)0)
#define ValidateWritePtr(p, cb) ((void)0)
#define ValidateReadWritePtr(p, cb) ((void)0)
#define ValidateStringPtr(p) ((void)0)
