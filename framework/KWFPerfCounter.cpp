/*
 * Reads the performance counter and converts tick differences to milliseconds.
 */
#include "KWFPerfCounter.h"

#include <windows.h>

double PerfCounterNow()
{
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return (double)now.QuadPart;
}

double PerfCounterTicksPerMs()
{
    static const double ticks = [] {
        LARGE_INTEGER f;
        double t = ::QueryPerformanceFrequency(&f) ? (double)f.QuadPart / 1000.0 : 0.0;
        return t == 0.0 ? 1.0 : t;
    }();
    return ticks;
}

// At 10,000 ticks per millisecond, 25,000 ticks are 2.5 ms; exactly ms elapsed answers false.
bool PerfCounterElapsedExceeds(double start, double ms) { return (PerfCounterNow() - start) / PerfCounterTicksPerMs() > ms; }
