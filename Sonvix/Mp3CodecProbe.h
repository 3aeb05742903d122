// The MP3 codec probe of the main program: installs the MPEG Layer-3 ACM codec for this process
// and looks for a LAME encoder library. Codec files are loaded by full path only (the program's
// folder, then the system folder), never through the loader's search path.
#pragma once
#include <windows.h>
#include <mmreg.h>
#include <msacm.h>

#include <string>

namespace sonvix {

struct Mp3CodecProbe {
    HACMDRIVERID acmDriverId = nullptr;
    HACMDRIVER acmDriver = nullptr;
    HMODULE codecLibrary = nullptr;
    bool l3CodecpInstalled = false;
    bool l3CodecaInstalled = false;
    bool lameFound = false;

    Mp3CodecProbe() = default;
    Mp3CodecProbe(const Mp3CodecProbe&) = delete;
    Mp3CodecProbe& operator=(const Mp3CodecProbe&) = delete;
    ~Mp3CodecProbe() { Release(); }

    // The probe the application runs at construction: "l3Codecp.acm" and the LAME library.
    // programFolder empty = the folder of the running program.
    void Run(const std::string& programFolder = {});
    // Installs a codec file as a process-local ACM driver; true when added and opened.
    bool InstallCodec(const char* fileName, const std::string& programFolder = {});
    bool InstallL3Codecp(const std::string& programFolder = {})
    {
        return l3CodecpInstalled = InstallCodec("l3Codecp.acm", programFolder);
    }
    bool InstallL3Codeca(const std::string& programFolder = {})
    {
        return l3CodecaInstalled = InstallCodec("l3Codeca.acm", programFolder);
    }
    // "lame_enc.dll" in the system folder, else in the program folder.
    bool FindLame(const std::string& programFolder = {});
    // Closes and removes the driver and frees the codec file.
    void Release();
};

// The folder of the running program, with a trailing backslash.
std::string ProgramFolder();
// The system folder, with exactly one trailing backslash.
std::string SystemFolder();

} // namespace sonvix
