// Reads one text line byte by byte from anything with Read(void*, UINT): at most nMax - 1
// characters, up to and including '\n', always terminated. Null when nothing was read.
#pragma once
#include <windows.h>

template <class Source> LPSTR ReadLineInto(Source& source, LPSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    char c;
    bool any = false;
    while (n + 1 < nMax && source.Read(&c, 1) == 1) {
        any = true;
        lpsz[n++] = c;
        if (c == '\n')
            break;
    }
    lpsz[n] = 0;
    return any ? lpsz : nullptr;
}
