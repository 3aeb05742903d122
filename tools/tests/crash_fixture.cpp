// A test program that crashes on purpose (a write through a null pointer in a named
// function), so the harness can show that a crash fails at once with a backtrace.
#include <cstdio>

namespace {
__attribute__((noinline)) void writeThroughNull(volatile int* target)
{
    *target = 42;
}
}  // namespace

int main()
{
    std::printf("crash_fixture: about to crash\n");
    std::fflush(stdout);
    writeThroughNull(nullptr);
    return 0;
}
