// Helpers of the framework tests: temporary folders, the helper program, file reading.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kwftest {

// The bound of a wait for a child program to start, write or end, or for another thread to
// come to a step: only a hang reaches it. Wine can take many seconds to start a process on a
// machine loaded several times over; the test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

inline std::string binDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    return p.substr(0, p.rfind('\\') + 1);
}

// A fresh, empty folder below the temporary folder.
inline std::string freshDir(const std::string& name)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + name + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((dir + "\\" + fd.cFileName).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return dir;
}

// Removes a folder with everything below it.
inline void removeTree(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(dir + "\\" + name);
            else
                DeleteFileA((dir + "\\" + name).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

// Writes a file of `bytes` bytes ("x" each); false when it could not be written whole.
inline bool writeFile(const std::string& path, size_t bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::string data(bytes, 'x');
    DWORD written = 0;
    const bool ok = ::WriteFile(h, data.data(), (DWORD)data.size(), &written, nullptr) && written == data.size();
    CloseHandle(h);
    return ok;
}

inline bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::string readFile(const std::string& path)
{
    std::string data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return data;
    char buf[65536];
    DWORD n;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        data.append(buf, n);
    CloseHandle(h);
    return data;
}

inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, lf - pos + 1));
        pos = lf + 1;
    }
    return lines;
}

// A started process whose standard output is collected by Finish().
class Process {
public:
    explicit Process(const std::string& commandLine)
    {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        CreatePipe(&m_read, &writeEnd, &sa, 0);
        SetHandleInformation(m_read, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = writeEnd;
        si.hStdError = writeEnd;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::string cmd = commandLine;
        m_started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &m_pi);
        CloseHandle(writeEnd);
    }
    ~Process()
    {
        if (m_read)
            CloseHandle(m_read);
        if (m_started) {
            CloseHandle(m_pi.hProcess);
            CloseHandle(m_pi.hThread);
        }
    }
    bool started() const { return m_started; }
    // Exit code (or -1 on time-out); output collected into out.
    int Finish(std::string& out, DWORD timeoutMs = kHangGuardMs)
    {
        char buf[4096];
        DWORD n;
        while (ReadFile(m_read, buf, sizeof buf, &n, nullptr) && n)
            for (DWORD i = 0; i < n; ++i)
                if (buf[i] != '\r')
                    out += buf[i];
        if (!m_started || WaitForSingleObject(m_pi.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_pi.hProcess, &code);
        return int(code);
    }

private:
    HANDLE m_read = nullptr;
    PROCESS_INFORMATION m_pi{};
    BOOL m_started = FALSE;
};

inline int runHelper(const std::string& args, std::string& out)
{
    Process p("\"" + binDir() + "kwf_test_helper.exe\" " + args);
    return p.Finish(out);
}

}  // namespace kwftest
