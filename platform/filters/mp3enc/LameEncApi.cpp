// The BladeEnc interface of "lame_enc.dll": see LameEncApi.h.
#include "LameEncApi.h"

#include "KwAudioEncoderBase.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

std::once_flag g_once;
LameEncApi g_api;
bool g_loaded = false;
std::atomic<bool> g_busy{false};

HMODULE LoadFrom(const std::wstring& folder)
{
    if (folder.empty())
        return nullptr;
    // The file name is appended as it is, so the folder must end in a backslash. The flag makes
    // Windows look for the DLL's own dependencies in that folder.
    return LoadLibraryExW((folder + L"lame_enc.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <class F>
bool Resolve(HMODULE h, const char* name, F& f)
{
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
    return f != nullptr;
}

void Load()
{
    HMODULE h = LoadFrom(KwProgramFolder());
    if (h == nullptr) {
        wchar_t sys[MAX_PATH];
        UINT n = GetSystemDirectoryW(sys, MAX_PATH);
        // GetSystemDirectoryW returns 0 on failure and the size it needs when the buffer is too
        // short; neither leaves a usable path.
        if (n > 0 && n < MAX_PATH)
            h = LoadFrom(std::wstring(sys, n) + L"\\");
    }
    if (h == nullptr)
        return;
    bool ok = Resolve(h, "beInitStream", g_api.InitStream) && Resolve(h, "beEncodeChunk", g_api.EncodeChunk)
              && Resolve(h, "beDeinitStream", g_api.DeinitStream) && Resolve(h, "beCloseStream", g_api.CloseStream)
              && Resolve(h, "beWriteInfoTag", g_api.WriteInfoTag) && Resolve(h, "lame_close", g_api.LameClose);
    if (!ok) {
        FreeLibrary(h);
        return;
    }
    g_loaded = true;   // stays loaded for the process: the library keeps state between calls
}

} // namespace

const LameEncApi* LameEnc()
{
    // Load runs once, so a failed load is not tried again and callers keep getting null.
    std::call_once(g_once, Load);
    return g_loaded ? &g_api : nullptr;
}

bool LameEncAcquire()
{
    // Only a change from false to true succeeds, so a second claim fails at once instead of
    // waiting.
    bool expected = false;
    return g_busy.compare_exchange_strong(expected, true);
}

void LameEncRelease() { g_busy = false; }
