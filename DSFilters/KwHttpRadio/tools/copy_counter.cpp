// The linker sends every call of memcpy and memmove in the objects and static libraries of
// the counting build here (-Wl,--wrap=...): the size is added, then the C runtime copies.
// Not counted: copies the compiler writes inline (small fixed sizes) and copies inside
// DLLs (Wine's ACM codec and C runtime, e.g. the file functions), which are not linked in.
#include "copy_counter.h"

#include <atomic>
#include <cstddef>

extern "C" void* __real_memcpy(void* to, const void* from, size_t n);
extern "C" void* __real_memmove(void* to, const void* from, size_t n);

namespace {
std::atomic<uint64_t> g_bytes{0};
std::atomic<uint64_t> g_calls{0};
} // namespace

extern "C" void* __wrap_memcpy(void* to, const void* from, size_t n)
{
    g_bytes.fetch_add(n, std::memory_order_relaxed);
    g_calls.fetch_add(1, std::memory_order_relaxed);
    return __real_memcpy(to, from, n);
}

extern "C" void* __wrap_memmove(void* to, const void* from, size_t n)
{
    g_bytes.fetch_add(n, std::memory_order_relaxed);
    g_calls.fetch_add(1, std::memory_order_relaxed);
    return __real_memmove(to, from, n);
}

CopyCount CopyCounterNow()
{
    CopyCount c;
    c.bytes = g_bytes.load(std::memory_order_relaxed);
    c.calls = g_calls.load(std::memory_order_relaxed);
    return c;
}
