// Bytes copied through memcpy/memmove in the counting build of a tool (linked with
// -Wl,--wrap=memcpy,--wrap=memmove and copy_counter.cpp). A benchmark instrument only.
#pragma once

#include <cstdint>

struct CopyCount
{
    uint64_t bytes = 0;
    uint64_t calls = 0;
};

CopyCount CopyCounterNow();
