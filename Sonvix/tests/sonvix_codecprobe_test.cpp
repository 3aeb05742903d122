// The MP3 codec probe against Wine's real MPEG Layer-3 ACM driver, copied into private folders
// under the file name the probe looks for.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Mp3CodecProbe.h"
#include "temp_folder_util.h"

using namespace sonvix;

namespace {

std::string MakeFolder(const char* name)
{
    return svtest::FreshTempFolder("sonvix_probe_", name);
}

bool CopyDriver(const std::string& folder, const char* asName)
{
    const std::string src = SystemFolder() + "l3codeca.acm";
    return CopyFileA(src.c_str(), (folder + asName).c_str(), FALSE) != 0;
}

BOOL CALLBACK CollectDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD)
{
    reinterpret_cast<std::vector<HACMDRIVERID>*>(instance)->push_back(id);
    return TRUE;
}

std::vector<HACMDRIVERID> LocalDrivers()
{
    std::vector<HACMDRIVERID> ids;
    acmDriverEnum(CollectDriver, reinterpret_cast<DWORD_PTR>(&ids), ACM_DRIVERENUMF_DISABLED);
    return ids;
}

bool Listed(HACMDRIVERID id)
{
    for (HACMDRIVERID d : LocalDrivers())
        if (d == id)
            return true;
    return false;
}

bool ModuleLoadedFrom(const std::string& folder, const char* name)
{
    HMODULE mod = GetModuleHandleA((folder + name).c_str());
    return mod != nullptr;
}

} // namespace

TEST(Mp3CodecProbe, DriverInProgramFolderIsInstalledAndListed)
{
    const std::string prog = MakeFolder("prog");
    ASSERT_TRUE(CopyDriver(prog, "l3Codecp.acm")) << "Wine's l3codeca.acm missing from the system folder";
    HACMDRIVERID id = nullptr;
    {
        Mp3CodecProbe probe;
        probe.Run(prog);
        EXPECT_TRUE(probe.l3CodecpInstalled);
        EXPECT_FALSE(probe.l3CodecaInstalled); // the second codec is not probed at start
        ASSERT_NE(probe.acmDriverId, nullptr);
        ASSERT_NE(probe.acmDriver, nullptr);
        id = probe.acmDriverId;
        EXPECT_TRUE(Listed(id));
        ACMDRIVERDETAILSA details = {};
        details.cbStruct = sizeof details;
        ASSERT_EQ(acmDriverDetailsA(id, &details, 0), 0u);
        EXPECT_GT(details.cFormatTags, 0u) << details.szLongName;
        EXPECT_TRUE(ModuleLoadedFrom(prog, "l3Codecp.acm"));
    }
    // Destruction removes the driver and frees the file.
    EXPECT_FALSE(Listed(id));
    EXPECT_FALSE(ModuleLoadedFrom(prog, "l3Codecp.acm"));
}

TEST(Mp3CodecProbe, FileOnlyInCurrentFolderIsNotLoaded)
{
    const std::string prog = MakeFolder("empty");
    const std::string cwd = MakeFolder("cwd");
    ASSERT_TRUE(CopyDriver(cwd, "l3Codecp.acm"));
    char old[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryA(cwd.c_str()));
    const size_t before = LocalDrivers().size();
    Mp3CodecProbe probe;
    probe.Run(prog);
    SetCurrentDirectoryA(old);
    EXPECT_FALSE(probe.l3CodecpInstalled);
    EXPECT_EQ(probe.codecLibrary, nullptr);
    EXPECT_EQ(probe.acmDriverId, nullptr);
    EXPECT_FALSE(ModuleLoadedFrom(cwd, "l3Codecp.acm"));
    EXPECT_EQ(LocalDrivers().size(), before);
}

TEST(Mp3CodecProbe, UnusableFileAndLameLibrary)
{
    // A file of the codec's name that is no driver (a plain DLL without DriverProc) is let go.
    const std::string prog = MakeFolder("bad");
    const std::string sys = SystemFolder();
    ASSERT_TRUE(CopyFileA((sys + "version.dll").c_str(), (prog + "l3Codecp.acm").c_str(), FALSE));
    Mp3CodecProbe probe;
    probe.Run(prog);
    EXPECT_FALSE(probe.l3CodecpInstalled);
    EXPECT_EQ(probe.codecLibrary, nullptr);
    EXPECT_FALSE(ModuleLoadedFrom(prog, "l3Codecp.acm"));
    EXPECT_FALSE(probe.lameFound);

    // Any file named "lame_enc.dll" beside the program counts (only its presence is checked).
    HANDLE h = CreateFileA((prog + "lame_enc.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(probe.FindLame(prog));
    EXPECT_TRUE(probe.lameFound);
}
