// Encoder configuration record: 180 bytes that the program keeps in a list and stores as raw
// bytes in its archives; a reset and a loader that checks the stored size and version.
// Needs no Windows header beyond the result codes: also built natively.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
typedef HRESULT AvEncResult;
#else
typedef int32_t AvEncResult;
#ifndef S_OK
#define S_OK ((AvEncResult)0)
#define E_FAIL ((AvEncResult)0x80004005)
#define E_INVALIDARG ((AvEncResult)0x80070057)
#define E_POINTER ((AvEncResult)0x80004003)
#endif
#endif

struct AvEncConfig {
    enum { CurrentVersion = 1, Size = 180 };

    int32_t version;           // 1 for this layout
    uint8_t contents[176];     // kept and copied as a whole

    AvEncConfig() { Reset(); }
    // All bytes zero, then version 1.
    void Reset();
    // Resets the record, then loads `size` source bytes: S_OK for exactly 180 bytes (any
    // stored version); E_INVALIDARG for fewer than 4 bytes or a stored version above 1;
    // E_FAIL for other sizes; E_POINTER for a null source or record. A refusal leaves the
    // reset record.
    static AvEncResult FromBytes(const void* source, AvEncConfig* record, size_t size);
};
static_assert(sizeof(AvEncConfig) == 180, "AvEncConfig layout");
static_assert(offsetof(AvEncConfig, contents) == 4, "AvEncConfig layout");
