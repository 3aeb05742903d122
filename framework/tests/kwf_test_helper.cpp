// Second process of the framework tests: traces from two threads, reads shared memory,
// writes and reads registry values, reads its own version block.
#include <afxwin.h>

#include "KWFRegistry.h"
#include "KWFSharedMem.h"
#include "KWFTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
// Runs one small command picked by the first argument and answers through standard output and the
// exit code, so that another process can compare its own view with this one. The trace and
// registry commands call SetBasePath before anything else that touches the settings, and the
// profile and key names must match between the process that writes and the one that reads. Exit
// code 1 means wrong arguments, while 2 to 5 tell which step of a command failed.
int traceCommand(const char* profile, const char* tag, int lines)
{
    CKWFRegistry::SetBasePath("SonvixTest", profile);
    CKWFTrace::ReadSettings();
    // The event holds the threads back until it is set. Without an event of this name tracing
    // starts at once, and after 10 s it starts anyway because the wait's result is not looked at.
    if (HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "KwfTraceGo")) {
        WaitForSingleObject(go, 10000);
        CloseHandle(go);
    }
    // Capturing by reference is valid only because both threads are joined before this function
    // returns. With 2 lines there are 4 messages in all, and their order between T0 and T1 is not
    // fixed.
    auto worker = [&](int t) {
        for (int i = 0; i < lines; ++i)
            TraceMessage(g_Trace, KWF_TRACE_GENERAL, "%sT%d #%d xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", tag, t, i);
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    return 0;
}

int shmCommand(const char* name)
{
    CKWFSharedMemBase block(name, KWF_SMEM_SIZE);
    if (FAILED(block.Map()))
        return 2;
    // The view starts with a 4-byte counter and the slots of 260 bytes follow it, so slot 1 begins
    // at byte 4 + 260 = 264.
    volatile LONG* counter = reinterpret_cast<volatile LONG*>(block.GetView());
    std::printf("counter=%ld\n", (long)*counter);
    for (int i = 0; i < int(KWF_SMEM_SLOTS); ++i)
        std::printf("slot%d=[%.260s]\n", i, reinterpret_cast<const char*>(block.GetView() + 4 + i * 260));
    // Counted up after the printing, so the printed value is the one found on arrival. The
    // interlocked call keeps counts right when several processes share the block.
    InterlockedIncrement(counter);
    std::printf("global=%s mapped=%d\n", (LPCSTR)g_GlobalSharedMem.GetName(), g_GlobalSharedMem.GetView() != nullptr);
    return 0;
}

int regWriteCommand()
{
    CKWFRegistry::SetBasePath("SonvixTest", "RegCheck");
    if (FAILED(CKWFRegistry::SetUserEntry("Trace", "TraceFlag", DWORD(42))) ||
        FAILED(CKWFRegistry::SetUserEntry("Trace", "TraceFileName", "C:\\temp\\trace.txt")) ||
        FAILED(CKWFRegistry::SetUserEntry("", "Version", "2.0")))
        return 3;
    CWinApp app("RegCheckApp");
    // With a registry key set, MFC's profile functions write to the registry instead of an INI
    // file.
    app.SetRegistryKey("SonvixTest");
    BYTE blob[4] = {0xDE, 0xAD, 0x00, 0x01};
    if (!app.WriteProfileInt("Fenster", "Breite", 640) || !app.WriteProfileString("Fenster", "Titel", "Hauptfenster") ||
        !app.WriteProfileBinary("Fenster", "Blob", blob, sizeof blob))
        return 4;
    return 0;
}

int regReadCommand(const char* subkey, const char* name)
{
    CKWFRegistry::SetBasePath("SonvixTest", "RegCheck");
    CString text;
    HRESULT hr = CKWFRegistry::GetUserEntry(subkey, name, &text);
    // A failed read is reported in the text only; the exit code stays 0, so the caller must look
    // at hr.
    std::printf("hr=0x%08lx value=[%s]\n", (unsigned long)hr, (LPCSTR)text);
    return 0;
}

int versionCommand()
{
    CKWFVersionResource v;
    if (!v.LoadOwn())
        return 5;
    std::printf("product=%s file=%s buildtime=%s lang=%04x cp=%u\n", (LPCSTR)v.GetVersionText(true),
                (LPCSTR)v.GetVersionText(false), (LPCSTR)v.GetBuildTime(), v.GetLanguage(), v.GetCodePage());
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    // A line count that is not a number becomes 0 through atoi, and then nothing is traced.
    if (argc >= 5 && !std::strcmp(argv[1], "trace"))
        return traceCommand(argv[2], argv[3], std::atoi(argv[4]));
    if (argc >= 3 && !std::strcmp(argv[1], "shm"))
        return shmCommand(argv[2]);
    if (argc >= 2 && !std::strcmp(argv[1], "reg-write"))
        return regWriteCommand();
    if (argc >= 4 && !std::strcmp(argv[1], "reg-read"))
        return regReadCommand(argv[2], argv[3]);
    if (argc >= 2 && !std::strcmp(argv[1], "version"))
        return versionCommand();
    std::fprintf(stderr, "usage: kwf_test_helper trace|shm|reg-write|reg-read|version ...\n");
    return 1;
}
