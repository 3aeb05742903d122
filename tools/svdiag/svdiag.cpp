// svdiag: reports which DirectShow classes, ACM drivers and runtime DLLs this Windows (or
// Wine) provides, so tests can tell "missing here" from "broken".
//
//   svdiag                 full report, one item a line: <kind> <name> ok|missing <detail>
//   svdiag class <name>    exit code 0 when the class can be created, 1 when not
//   svdiag dll <name>      exit code 0 when the DLL loads, 1 when not
//   svdiag probe           tries the parts the tests stand on; names the package of each
//                          part that does not work (exit code 1 then)
//   svdiag windows         the desktop's visible windows (a hung test's boxes)
//   svdiag hold            keeps the prefix's desktop up until ended (the test run's holder)
#include "svdiag_probe.h"

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
struct ClassEntry {
    const char* name;
    const char* clsid;
};

const ClassEntry kClasses[] = {
    {"FilterGraph", "{E436EBB3-524F-11CE-9F53-0020AF0BA770}"},
    {"CaptureGraphBuilder2", "{BF87B6E1-8C27-11D0-B3F0-00AA003761C5}"},
    {"SystemDeviceEnum", "{62BE5D10-60EB-11D0-BD3B-00A0C911CE86}"},
    {"AsyncReader", "{E436EBB5-524F-11CE-9F53-0020AF0BA770}"},
    {"WAVEParser", "{D51BD5A1-7548-11CF-A520-0080C77EF58A}"},
    {"MPEG1Splitter", "{336475D0-942A-11CE-A870-00AA002FEAB5}"},
    {"AviSplitter", "{1B544C20-FD0B-11CE-8C63-00AA0044B51E}"},
    {"ACMWrapper", "{6A08CF80-0E18-11CF-A24D-0020AFD79767}"},
    {"AVIDec", "{CF49D4E0-1115-11CE-B03A-0020AF0BA770}"},
    {"SampleGrabber", "{C1F400A0-3F08-11D3-9F0B-006008039E37}"},
    {"NullRenderer", "{C1F400A4-3F08-11D3-9F0B-006008039E37}"},
    {"DSoundRender", "{79376820-07D0-11CF-A24D-0020AFD79767}"},
    {"AviDest", "{E2510970-F137-11CE-8B67-00AA00A3F1A6}"},
    {"FileWriter", "{8596E5F0-0DA5-11D0-BD21-00A0C911CE86}"},
    {"SmartTee", "{CC58E280-8AA1-11D1-B3F1-00AA003761C5}"},
    {"WMAsfReader", "{187463A0-5BB7-11D3-ACBE-0080C75E246E}"},
    {"AudioRender", "{E30629D1-27E5-11CE-875D-00608CB78066}"},
    {"VideoRenderer", "{70E102B0-5556-11CE-97C0-00AA0055595A}"},
    {"VideoMixingRenderer", "{B87BEB7B-8D29-423F-AE4D-6582C10175AC}"},
    {"VideoMixingRenderer9", "{51B4ABF3-748F-4E3B-A276-C828330E926A}"},
    {"MPEG2Demultiplexer", "{AFB6C280-2C41-11D3-8A60-0000F81E0E4A}"},
    {"MjpegDec", "{301056D0-6DFF-11D2-9EEB-006008039E37}"},
    {"DMOWrapperFilter", "{94297043-BD82-4DFD-B0DE-8177739C6D20}"},
    {"MediaDet", "{65BD0711-24D2-4FF7-9324-ED2E5D3ABAFB}"},
};

const char* const kDlls[] = {
    "quartz.dll", "qcap.dll",     "qedit.dll",    "devenum.dll",  "dsound.dll",   "msacm32.dll",
    "winmm.dll",  "msvfw32.dll",  "msdmo.dll",    "wmvcore.dll",  "wininet.dll",  "gdiplus.dll",
    "riched20.dll", "comctl32.dll", "comdlg32.dll", "shfolder.dll", "psapi.dll",  "version.dll",
    "l3codeca.acm", "imaadp32.acm", "msadp32.acm",  "msg711.acm",   "msgsm32.acm",
};

std::string fileVersion(const char* path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (!size)
        return "-";
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len) || !fixed)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                  HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    return text;
}

std::string inprocServer(const char* clsid)
{
    std::string key = std::string("CLSID\\") + clsid + "\\InprocServer32";
    char value[MAX_PATH] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS)
        return "-";
    return value;
}

HRESULT tryClass(const ClassEntry& c)
{
    CLSID id;
    std::wstring wide(c.clsid, c.clsid + std::strlen(c.clsid));
    HRESULT hr = CLSIDFromString(wide.c_str(), &id);
    if (FAILED(hr))
        return hr;
    IUnknown* unk = nullptr;
    hr = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unk));
    if (SUCCEEDED(hr))
        unk->Release();
    return hr;
}

bool tryDll(const char* name, std::string* path)
{
    HMODULE module = LoadLibraryExA(name, nullptr, 0);
    if (!module)
        return false;
    if (path) {
        char buf[MAX_PATH] = {};
        GetModuleFileNameA(module, buf, MAX_PATH);
        *path = buf;
    }
    FreeLibrary(module);
    return true;
}

BOOL CALLBACK driverProc(HACMDRIVERID id, DWORD_PTR, DWORD support)
{
    ACMDRIVERDETAILSA details{};
    details.cbStruct = sizeof details;
    if (acmDriverDetailsA(id, &details, 0) != MMSYSERR_NOERROR)
        return TRUE;
    std::printf("acm %s ok formats=%lu codec=%d converter=%d filter=%d \"%s\"\n", details.szShortName,
                (unsigned long)details.cFormatTags, (support & ACMDRIVERDETAILS_SUPPORTF_CODEC) != 0,
                (support & ACMDRIVERDETAILS_SUPPORTF_CONVERTER) != 0, (support & ACMDRIVERDETAILS_SUPPORTF_FILTER) != 0,
                details.szLongName);
    return TRUE;
}

int report()
{
    OSVERSIONINFOA vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&vi);
#pragma GCC diagnostic pop
    const char* wine = "-";
    using WineVersionFn = const char*(CDECL*)();
    if (HMODULE ntdll = GetModuleHandleA("ntdll.dll"))
        if (auto fn = reinterpret_cast<WineVersionFn>(GetProcAddress(ntdll, "wine_get_version")))
            wine = fn();
    std::printf("system windows=%lu.%lu.%lu wine=%s acp=%u\n", (unsigned long)vi.dwMajorVersion,
                (unsigned long)vi.dwMinorVersion, (unsigned long)vi.dwBuildNumber, wine, GetACP());

    for (const ClassEntry& c : kClasses) {
        HRESULT hr = tryClass(c);
        std::printf("class %s %s 0x%08lx %s %s\n", c.name, SUCCEEDED(hr) ? "ok" : "missing", (unsigned long)hr,
                    c.clsid, inprocServer(c.clsid).c_str());
    }
    acmDriverEnum(driverProc, 0, ACM_DRIVERENUMF_NOLOCAL | ACM_DRIVERENUMF_DISABLED);
    for (const char* dll : kDlls) {
        std::string path;
        bool ok = tryDll(dll, &path);
        std::printf("dll %s %s %s %s\n", dll, ok ? "ok" : "missing", ok ? fileVersion(path.c_str()).c_str() : "-",
                    ok ? path.c_str() : "-");
    }
    return 0;
}

// Holds the prefix's desktop until ended: Wine closes a desktop (and its explorer) shortly
// after its last program ends, and the next program that shows a window starts it again and
// gives it only a few seconds, which a loaded machine can miss. The test run keeps one such
// holder per prefix so that every test finds the desktop up.
int HoldDesktop()
{
    HWND wnd = CreateWindowExA(0, "STATIC", "svdiag desktop holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
    if (!wnd || !GetDesktopWindow())
        return 1;
    std::printf("holding the desktop\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int rc = 2;
    if (argc == 1) {
        rc = report();
    } else if (argc == 3 && !std::strcmp(argv[1], "class")) {
        for (const ClassEntry& c : kClasses)
            if (!_stricmp(c.name, argv[2]))
                rc = SUCCEEDED(tryClass(c)) ? 0 : 1;
    } else if (argc == 2 && !std::strcmp(argv[1], "probe")) {
        rc = runProbes();
    } else if (argc == 3 && !std::strcmp(argv[1], "dll")) {
        rc = tryDll(argv[2], nullptr) ? 0 : 1;
    } else if (argc == 2 && !std::strcmp(argv[1], "windows")) {
        rc = ListWindows();
    } else if (argc == 2 && !std::strcmp(argv[1], "hold")) {
        rc = HoldDesktop();
    } else {
        std::fprintf(stderr, "usage: svdiag [class <name> | dll <name> | probe | windows | hold]\n");
    }
    std::fflush(stdout);
    CoUninitialize();
    return rc;
}
