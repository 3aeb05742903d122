// The test printers of the prefix as the print tests see them (installed by test-printers.sh
// through the test fixture "test_printers"): names, port files, and the collection of a job
// the spooler wrote into a port file.
#pragma once

#include <windows.h>

#include <winspool.h>

#include <functional>
#include <string>

namespace test_printer {

struct Printer {
    const char* name;
    const char* portFile;  // in the build's artifacts folder (see PortFile)
};

inline constexpr Printer kAfx{"Sonvix Testdrucker", "afx_print_port.ps"};
inline constexpr Printer kLabel{"Sonvix Etikettendrucker", "plakdor_print_port.ps"};

inline std::string Env(const char* name)
{
    char buf[MAX_PATH * 2] = {};
    return GetEnvironmentVariableA(name, buf, sizeof buf) ? std::string(buf) : std::string();
}

inline std::string UnixToWindows(const std::string& unix)
{
    std::string w = "Z:" + unix;
    for (char& c : w)
        if (c == '/')
            c = '\\';
    return w;
}

// The artifacts folder of the build (Linux path); made when missing.
inline std::string Artifacts()
{
    std::string art = Env("SV_BINARY_DIR") + "/artifacts";
    CreateDirectoryA(UnixToWindows(art).c_str(), nullptr);
    return art;
}

// The port file of the printer in this prefix: each input desktop's prefix has its own.
inline std::string PortFile(const Printer& p)
{
    const std::string desktop = Env("SV_DESKTOP_ID");
    return Artifacts() + "/" + (desktop.empty() ? "" : "desktop" + desktop + "_") + p.portFile;
}

// Makes the printer the default one and clears its port file; false when it is not installed.
inline bool Use(const Printer& p)
{
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<char*>(p.name), &h, nullptr))
        return false;
    ClosePrinter(h);
    DeleteFileA(UnixToWindows(PortFile(p)).c_str());
    return SetDefaultPrinterA(p.name) != FALSE;
}

// Polls `done` for up to `ms` milliseconds, handling the thread's messages meanwhile.
inline bool WaitFor(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
}

// How long a job may take to reach the printer's port file and be closed there: only a hang
// reaches it (the spooler and the print filters take many seconds on a machine loaded several
// times over).
constexpr DWORD kJobHangGuardMs = 180000;

// Waits for the job in the printer's port file and until the spooler has closed it, then moves
// it to <artifacts>/<job>.ps. False when no job came.
inline bool CollectJob(const Printer& p, const std::string& job)
{
    const std::string port = UnixToWindows(PortFile(p)), to = UnixToWindows(Artifacts() + "/" + job + ".ps");
    if (!WaitFor([&] { return GetFileAttributesA(port.c_str()) != INVALID_FILE_ATTRIBUTES; }, kJobHangGuardMs))
        return false;
    WaitFor([&] {
        HANDLE f = CreateFileA(port.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(f);
        return true;
    }, kJobHangGuardMs);
    return MoveFileExA(port.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
}

}  // namespace test_printer
