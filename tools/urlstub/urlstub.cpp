// urlstub: stands in for the program a URL or file type opens. Appends its command line
// and working folder, tab-separated, as one line to the file named by SV_URLSTUB_LOG, and
// exits. Tests register it for a URL scheme or file type (uid::UrlStub).
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char log[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA("SV_URLSTUB_LOG", log, sizeof log);
    if (n == 0 || n >= sizeof log)
        return 2;
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    std::string line = GetCommandLineA();
    // A line per call: a line break inside the command line would split the record.
    for (char& c : line)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    line += '\t';
    line += folder;
    line += '\n';
    // Appends are atomic per write; several stubs may run at once.
    HANDLE f = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == line.size() ? 0 : 1;
}
