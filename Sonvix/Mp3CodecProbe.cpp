// The MP3 codec probe (see Mp3CodecProbe.h).
#include "Mp3CodecProbe.h"

namespace sonvix {
namespace {

// Looks for MP3 codecs in the program and system folders and registers one of them with the
// Windows Audio Compression Manager. Run tries a codec first and then looks for lame_enc.dll,
// which is only checked for presence, not loaded. Folder paths are brought to exactly one trailing
// backslash so that file names can be appended; an empty path stays empty and is skipped. A probe
// holds at most one loaded codec until Release gives it back.
std::string WithSlash(std::string folder)
{
    while (folder.size() >= 2 && folder[folder.size() - 1] == '\\' && folder[folder.size() - 2] == '\\')
        folder.pop_back();
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool FileExists(const std::string& path)
{
    const DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Loads a module by its full path only; no search of the current folder or PATH.
HMODULE LoadByFullPath(const std::string& path)
{
    if (!FileExists(path))
        return nullptr;
    // With this flag Windows looks for the DLL's own dependencies starting in the DLL's folder,
    // not the program's.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace

std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result that fills the buffer is a cut path, so it counts as a failure and gives an empty
    // folder.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::string s(path, n);
    const auto slash = s.find_last_of('\\');
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

std::string SystemFolder()
{
    char path[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return WithSlash(std::string(path, n));
}

void Mp3CodecProbe::Run(const std::string& programFolder)
{
    InstallL3Codecp(programFolder);
    FindLame(programFolder);
}

bool Mp3CodecProbe::InstallCodec(const char* fileName, const std::string& programFolder)
{
    // A second codec would overwrite the handles Release needs; Release must come first.
    if (codecLibrary || acmDriverId)
        return false; // one codec record per probe
    const std::string folders[] = {WithSlash(programFolder.empty() ? ProgramFolder() : programFolder),
                                   SystemFolder()};
    for (const auto& folder : folders) {
        if (folder.empty())
            continue;
        HMODULE lib = LoadByFullPath(folder + fileName);
        if (!lib)
            continue;
        auto proc = reinterpret_cast<ACMDRIVERPROC>(
            reinterpret_cast<void (*)()>(GetProcAddress(lib, "DriverProc")));
        HACMDRIVERID id = nullptr;
        // The driver is registered by its function address, so the library must stay loaded as
        // long as the registration lasts. Opening it as well proves that it works before the
        // handles are kept.
        if (proc && acmDriverAddA(&id, lib, reinterpret_cast<LPARAM>(proc), 0, ACM_DRIVERADDF_FUNCTION) == 0) {
            HACMDRIVER drv = nullptr;
            if (acmDriverOpen(&drv, id, 0) == 0) {
                codecLibrary = lib;
                acmDriverId = id;
                acmDriver = drv;
                return true;
            }
            // Unregister before FreeLibrary, or the manager would keep a pointer into unloaded
            // code.
            acmDriverRemove(id, 0);
        }
        FreeLibrary(lib); // not a usable codec: try the next folder
    }
    return false;
}

bool Mp3CodecProbe::FindLame(const std::string& programFolder)
{
    const std::string sys = SystemFolder();
    const std::string prog = WithSlash(programFolder.empty() ? ProgramFolder() : programFolder);
    lameFound = (!sys.empty() && FileExists(sys + "lame_enc.dll")) ||
                (!prog.empty() && FileExists(prog + "lame_enc.dll"));
    return lameFound;
}

void Mp3CodecProbe::Release()
{
    // Undoes InstallCodec in reverse: close, unregister, unload. Cleared handles make a second
    // call harmless, and lameFound keeps its value.
    if (acmDriver) {
        acmDriverClose(acmDriver, 0);
        acmDriver = nullptr;
    }
    if (acmDriverId) {
        acmDriverRemove(acmDriverId, 0);
        acmDriverId = nullptr;
    }
    if (codecLibrary) {
        FreeLibrary(codecLibrary);
        codecLibrary = nullptr;
    }
    l3CodecpInstalled = l3CodecaInstalled = false;
}

} // namespace sonvix
