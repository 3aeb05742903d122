// Time measured with the performance counter.
#pragma once

// The counter's current value.
double PerfCounterNow();
// Counter ticks per millisecond (computed once; 1.0 when the counter reports no frequency).
double PerfCounterTicksPerMs();
// True when more than `ms` milliseconds have passed since `start` (a PerfCounterNow value).
bool PerfCounterElapsedExceeds(double start, double ms);
