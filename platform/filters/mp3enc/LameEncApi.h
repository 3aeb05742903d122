// The BladeEnc interface of the LAME encoder library "lame_enc.dll", resolved at run time.
// The DLL is loaded once per process by full path: from the program folder, else from the
// system folder. It keeps process-wide state, so one stream at a time is encoded through it
// (Acquire/Release guard that).
#pragma once

#include <windows.h>

// The library's records are byte-packed (its header asks for that only of other compilers).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#pragma pack(push, 1)
#include <BladeMP3EncDLL.h>
#pragma pack(pop)
#pragma GCC diagnostic pop
static_assert(sizeof(BE_CONFIG) == 331, "BE_CONFIG is the library's packed record");

struct LameEncApi {
    BE_ERR (*InitStream)(PBE_CONFIG, PDWORD, PDWORD, PHBE_STREAM) = nullptr;
    BE_ERR (*EncodeChunk)(HBE_STREAM, DWORD, PSHORT, PBYTE, PDWORD) = nullptr;
    BE_ERR (*DeinitStream)(HBE_STREAM, PBYTE, PDWORD) = nullptr;
    BE_ERR (*CloseStream)(HBE_STREAM) = nullptr;
    BE_ERR (*WriteInfoTag)(HBE_STREAM, LPCSTR) = nullptr;
    int (*LameClose)(void*) = nullptr;   // frees a stream kept for its Info tag
};

// The loaded interface, or null when the DLL is missing or incomplete.
const LameEncApi* LameEnc();
// Claims the library for one stream; false while another stream holds it.
bool LameEncAcquire();
void LameEncRelease();
