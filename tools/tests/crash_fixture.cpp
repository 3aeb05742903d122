// A test program that crashes on purpose (a write through a null pointer in a named
// function), so the harness can show that a crash fails at once with a backtrace.
// With the argument "hang" it hangs instead (a worker waits for an event nobody sets, in a
// named function, and the main thread waits for the worker), so the harness can show where
// a hanging program's threads wait.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
__attribute__((noinline)) void writeThroughNull(volatile int* target)
{
    *target = 42;
}

__attribute__((noinline)) DWORD WINAPI waitForNothing(void* event)
{
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "hang") == 0) {
        HANDLE never = CreateEventA(NULL, TRUE, FALSE, NULL);
        HANDLE worker = CreateThread(NULL, 0, waitForNothing, never, 0, NULL);
        std::printf("crash_fixture: about to hang\n");
        std::fflush(stdout);
        WaitForSingleObject(worker, INFINITE);
        return 0;
    }
    std::printf("crash_fixture: about to crash\n");
    std::fflush(stdout);
    writeThroughNull(nullptr);
    return 0;
}
