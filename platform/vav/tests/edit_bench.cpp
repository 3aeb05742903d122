// The editor control on long files, as whole processes beside the peer tools (edit_bench.sh):
//   edit_bench open <file> [out.wav]           opens the file (and saves it, to look at what was read)
//   edit_bench effect <name> <in.wav> <out.wav> opens, applies the effect to all, saves
//   edit_bench undo <in.wav>                   applies each effect and prints how long its undo took
// Effects: reverse, invert, level120, fadein, norm80.
#include <windows.h>
#include <ole2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "VavComponents.h"

namespace {

std::wstring Wide(const char* s)
{
    wchar_t w[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, s, -1, w, MAX_PATH);
    return w;
}

HRESULT Call(IUnknown* ed, int slot, const char* path)
{
    BSTR b = SysAllocString(Wide(path).c_str());
    const HRESULT hr = slot == VAV_ED_OPEN ? VavCallSlot(ed, slot, b, 0L) : VavCallSlot(ed, slot, b, VARIANT_FALSE, 0L);
    SysFreeString(b);
    return hr;
}

HRESULT Effect(IDispatch* fx, const char* name)
{
    if (!strcmp(name, "reverse")) return VavCallSlot(fx, VAV_EDE_REVERSE);
    if (!strcmp(name, "invert")) return VavCallSlot(fx, VAV_EDE_INVERT);
    if (!strcmp(name, "level120")) return VavCallSlot(fx, VAV_EDE_LEVEL, 120L);
    if (!strcmp(name, "fadein")) return VavCallSlot(fx, VAV_EDE_FADE, 0L, 100L);
    if (!strcmp(name, "norm80")) return VavCallSlot(fx, VAV_EDE_NORMALIZE, 80L, 1L);
    return E_INVALIDARG;
}

// The server beside this program, registered through its own entry.
HRESULT Register()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    p = p.substr(0, p.find_last_of('\\') + 1) + "kwvav.dll";
    HMODULE m = LoadLibraryA(p.c_str());
    if (!m) return HRESULT_FROM_WIN32(GetLastError());
    auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(m, "DllRegisterServer"));
    const HRESULT hr = reg ? reg() : E_FAIL;
    FreeLibrary(m);
    return hr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: edit_bench open <file> | effect <name> <in> <out> | undo <in>\n");
        return 2;
    }
    OleInitialize(nullptr);
    IUnknown* ed = nullptr;
    IDispatch* fx = nullptr;
    HRESULT hr = Register();
    if (SUCCEEDED(hr)) hr = CoCreateInstance(CLSID_VavEditor, nullptr, CLSCTX_INPROC_SERVER, IID_IVavEditor, (void**)&ed);
    if (SUCCEEDED(hr)) hr = VavCallSlot(ed, VAV_ED_EFFECTS, &fx);
    const std::string cmd = argv[1];
    if (SUCCEEDED(hr) && cmd == "open") {
        hr = Call(ed, VAV_ED_OPEN, argv[2]);
        if (SUCCEEDED(hr) && argc >= 4) hr = Call(ed, VAV_ED_SAVE, argv[3]);
    } else if (SUCCEEDED(hr) && cmd == "effect" && argc >= 5) {
        // The steps' times go to the error output, for a look at where the time goes.
        auto t = std::chrono::steady_clock::now();
        auto lap = [&t](const char* step) {
            const auto now = std::chrono::steady_clock::now();
            std::fprintf(stderr, "%s %.3f s\n", step, std::chrono::duration<double>(now - t).count());
            t = now;
        };
        hr = Call(ed, VAV_ED_OPEN, argv[3]);
        lap("open");
        if (SUCCEEDED(hr)) hr = Effect(fx, argv[2]);
        lap("effect");
        if (SUCCEEDED(hr)) hr = Call(ed, VAV_ED_SAVE, argv[4]);
        lap("save");
    } else if (SUCCEEDED(hr) && cmd == "undo") {
        hr = Call(ed, VAV_ED_OPEN, argv[2]);
        for (const char* name : {"reverse", "invert", "level120", "fadein", "norm80"}) {
            if (FAILED(hr)) break;
            hr = Effect(fx, name);
            const auto t0 = std::chrono::steady_clock::now();
            if (SUCCEEDED(hr)) hr = VavCallSlot(ed, VAV_ED_UNDO);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("undo of %s: %.3f s\n", name, s);
        }
    } else if (SUCCEEDED(hr)) {
        hr = E_INVALIDARG;
    }
    if (fx) fx->Release();
    if (ed) ed->Release();
    OleUninitialize();
    if (FAILED(hr)) std::fprintf(stderr, "edit_bench: hr=0x%08lX\n", (unsigned long)hr);
    return FAILED(hr) ? 1 : 0;
}
