// Cost of trace calls: disabled (filtered by category), file sink, debugger sink.
#include "KWFTrace.h"

#include <cstdio>

namespace {
// Multiplying by 1000.0 as a double before the division keeps the fraction of a millisecond that
// short runs need.
double nowMs()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}
}  // namespace

int main()
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    CString file = CString(dir) + "kwf_trace_bench.txt";
    DeleteFileA(file);

    CKWFTrace t;
    // The flag mask is 1: category 2 in the first loop is filtered out, category 1 in the later
    // loops is written.
    t.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 1, file, 4096);
    const int disabled = 10000000;
    double start = nowMs();
    for (int i = 0; i < disabled; ++i)
        TraceMessage(t, 2, "nicht geschrieben %d %s\n", i, "text");
    // Milliseconds times 1e6 are nanoseconds: 50 ms over 10,000,000 calls make 5 ns a call, loop
    // overhead included.
    double disabledNs = (nowMs() - start) * 1e6 / disabled;

    const int writes = 2000;
    start = nowMs();
    for (int i = 0; i < writes; ++i)
        TraceMessage(t, 1, "Zeile %d mit etwas Text dahinter\n", i);
    double fileUs = (nowMs() - start) * 1e3 / writes;

    // The same object is set up again with the debugger bit in place of the file bit, so the
    // difference between the two write figures is the sink.
    t.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_DEBUGGER, 3, 1, file, 4096);
    start = nowMs();
    for (int i = 0; i < writes; ++i)
        TraceMessage(t, 1, "Zeile %d mit etwas Text dahinter\n", i);
    double debuggerUs = (nowMs() - start) * 1e3 / writes;

    std::printf("disabled trace call: %.1f ns\nfile sink write (open, append, close): %.1f us\n"
                "debugger sink write: %.1f us\n",
                disabledNs, fileUs, debuggerUs);
    DeleteFileA(file);
    return 0;
}
