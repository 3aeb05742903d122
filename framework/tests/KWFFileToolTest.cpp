// File tool and safe file, on a scratch folder of the test's own.
#include "KWFFileTool.h"
#include "KWFSafeFile.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "kwf_test_util.h"

namespace {

// Runs the file tool's path, size, naming, removal and shell-link functions, and CKWFSafeFile,
// against real files in a scratch folder. SetUp makes the folder before each test and TearDown
// hands it to removeTree afterwards. Tests put files there with Make and look at results with Read
// and Exists, which call Win32 directly and so do not depend on the code under test. The member
// dir ends in a backslash, so tests append names to it without a separator.
class FileTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        // The process id keeps two runs at the same time out of each other's folder. GetTempPathA
        // already ends its result with a backslash.
        dir = std::string(base) + "kwffiletool" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CKWFFileTool::CreateDirectoryPath(dir.c_str()));
    }
    // The trailing backslash is taken off, so removeTree gets the bare folder name.
    void TearDown() override { kwftest::removeTree(dir.substr(0, dir.size() - 1)); }

    // Returns the full path. The name may contain subfolders, but they must exist already; a file
    // of that name is replaced.
    std::string Make(const std::string& name, const std::string& content = "")
    {
        std::string path = dir + name;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
        DWORD n = 0;
        WriteFile(h, content.data(), (DWORD)content.size(), &n, nullptr);
        CloseHandle(h);
        return path;
    }

    // A file that cannot be opened gives the same empty string as an empty file, so use Exists
    // where the difference matters.
    static std::string Read(const std::string& path)
    {
        std::string data;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return data;
        char buffer[8192];
        DWORD n = 0;
        // At the end of a file ReadFile succeeds with a count of 0, hence the second condition.
        while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n)
            data.append(buffer, n);
        CloseHandle(h);
        return data;
    }

    static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string dir;
};

} // namespace

TEST_F(FileTool, PathPartsOfAFile)
{
    const char* path = "C:\\Music\\Song.mp3";
    // Indexed by the mask: 1 is the drive, 2 the folder, 4 the name, 8 the extension. Parts lying
    // between two chosen ones are filled in, so mask 5 (drive and name) also gives the folder, and
    // 10 (folder and extension) also gives the name. Mask 16 selects none of them.
    const char* expected[17] = {
        "", "C:", "\\Music\\", "C:\\Music\\", "Song", "C:\\Music\\Song", "\\Music\\Song", "C:\\Music\\Song",
        ".mp3", path, "\\Music\\Song.mp3", path, "Song.mp3", path, "\\Music\\Song.mp3", path, "",
    };
    for (int mask = 0; mask <= 16; ++mask)
        EXPECT_STREQ(GetPathPart(path, mask), expected[mask]) << "mask " << mask;
    EXPECT_STREQ(GetPathPart(nullptr, 15), "");
    // The extension starts at the last dot only.
    EXPECT_STREQ(GetPathPart("name.tar.gz", 8), ".gz");
    EXPECT_STREQ(GetPathPart("C:relative.txt", 4), "relative");
    // A network path has no drive part; server and share belong to the folder.
    EXPECT_STREQ(GetPathPart("\\\\server\\share\\a.b", 2), "\\\\server\\share\\");

    // Longer than MAX_PATH: split all the same, nothing cut or overrun.
    std::string longName(400, 'n');
    // 3 + 300 + 1 + 400 + 4 = 708 characters, with folder and name each longer than MAX_PATH (260)
    // on their own.
    std::string longPath = "C:\\" + std::string(300, 'd') + "\\" + longName + ".ext";
    EXPECT_EQ(std::string(GetPathPart(longPath.c_str(), 4)), longName);
    EXPECT_EQ(std::string(GetPathPart(longPath.c_str(), 15)), longPath);
}

TEST_F(FileTool, PathPartsOfAnExistingFolder)
{
    std::string music = dir + "Music";
    // The folder has to be on disk: the text alone cannot tell a folder Music from a file Music.
    ASSERT_TRUE(CreateDirectoryA(music.c_str(), nullptr));
    Make("Music\\inside.txt");
    std::string drive = music.substr(0, 2);
    // With or without the closing backslash the last component counts as folder, so the name is
    // empty and mask 3 ends in exactly one backslash.
    for (std::string p : {music, music + "\\"}) {
        EXPECT_STREQ(GetPathPart(p.c_str(), 4), "") << p;
        EXPECT_EQ(std::string(GetPathPart(p.c_str(), 3)), music + "\\") << p;
        EXPECT_EQ(std::string(GetPathPart(p.c_str(), 1)), drive) << p;
    }
}

TEST_F(FileTool, SizeTexts)
{
    // Automatic mode takes the unit from the byte count before rounding, so 1048575 is still KB
    // and rounds to 1024.0; from 2^40 on the row expects plain bytes. In the other mode each
    // nonzero size in the table gets its whole KB plus one: 1024 gives 1 + 1, and 1500000 gives
    // 1464 + 1.
    struct Case {
        ULONGLONG size;
        bool automatic;
        const char* text;
    } cases[] = {
        {0, true, "0.0 KB"},
        {1048575, true, "1024.0 KB"},
        {1048576, true, "1.0 MB"},
        {1610612736, true, "1.5 GB"},
        {1ull << 40, true, "1099511627776 Byte"},
        {0, false, "0 KB"},
        {1, false, "1 KB"},
        {1024, false, "2 KB"},
        {1500000, false, "1.465 KB"}, // German grouping
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CKWFFileTool::FormatFileSize(c.size, c.automatic), c.text) << c.size;
}

TEST_F(FileTool, SizesAndTimes)
{
    Make("a.bin", std::string(1000, 'a'));
    ASSERT_TRUE(CKWFFileTool::CreateDirectoryPath((dir + "sub\\deeper").c_str()));
    Make("sub\\b.bin", std::string(200, 'b'));
    Make("sub\\deeper\\c.bin", std::string(30, 'c'));
    EXPECT_EQ(CKWFFileTool::GetFileSize((dir + "a.bin").c_str()), 1000u);
    // A missing file reports 0, just as an empty one would.
    EXPECT_EQ(CKWFFileTool::GetFileSize((dir + "none").c_str()), 0u);
    // Without subfolders only a.bin counts; with them the sum is 1000 + 200 + 30 = 1230.
    EXPECT_EQ(CKWFFileTool::GetFolderSize(dir.c_str(), false), 1000u);
    // dir already ends in a backslash, so this path ends in two and must still be summed.
    EXPECT_EQ(CKWFFileTool::GetFolderSize((dir + "\\").c_str(), true), 1230u);
    EXPECT_STREQ(CKWFFileTool::GetFileSizeText((dir + "a.bin").c_str(), false), "1 KB");
    FILETIME t = CKWFFileTool::GetLastWriteTime((dir + "a.bin").c_str());
    EXPECT_NE(t.dwHighDateTime, 0u);
    t = CKWFFileTool::GetLastWriteTime((dir + "none").c_str());
    EXPECT_EQ(t.dwHighDateTime | t.dwLowDateTime, 0u);
}

TEST_F(FileTool, WriteTextTurnsLineFeedsIntoCrLfAndCuts)
{
    // A lone line feed gains a carriage return, while an existing pair is not doubled. Plain text
    // is cut at 4094 bytes, but a pair that starts at byte 4094 is written whole: 4093 + 2 = 4095.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\nb\r\nc", "a\r\nb\r\nc"},
        {"\nx", "\r\nx"},
        {std::string(5000, 'x'), std::string(4094, 'x')},
        {std::string(4093, 'x') + "\n", std::string(4093, 'x') + "\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string path = dir + "text.txt";
        // CREATE_ALWAYS empties the file, so a shorter case does not keep the tail of the longer
        // one before it.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CKWFFileTool::WriteText(h, c.in.c_str());
        CloseHandle(h);
        EXPECT_EQ(Read(path), c.out) << c.in.size();
    }
}

TEST_F(FileTool, RemoveByPattern)
{
    Make("x1.tmp");
    Make("x2.tmp");
    Make("keep.txt");
    EXPECT_TRUE(CKWFFileTool::Remove((dir + "*.tmp").c_str()));
    EXPECT_FALSE(Exists(dir + "x1.tmp"));
    EXPECT_FALSE(Exists(dir + "x2.tmp"));
    EXPECT_TRUE(Exists(dir + "keep.txt"));
    // A pattern that matches nothing counts as failure, not as nothing to do.
    EXPECT_FALSE(CKWFFileTool::Remove((dir + "*.none").c_str()));

    // A file that cannot be deleted stops the removal.
    std::string locked = Make("locked.dat");
    // Share mode 0 blocks deletion while the handle is open. It is closed again below so that
    // TearDown can remove the file.
    HANDLE h = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(CKWFFileTool::Remove(locked.c_str()));
    CloseHandle(h);
}

TEST_F(FileTool, TempNamesAreFreeNames)
{
    std::string folder = dir + "tmp\\";
    ASSERT_TRUE(CKWFFileTool::CreateDirectoryPath(folder.c_str()));
    // A null extension means .tmp, and without a prefix the name starts with CTT. Counting starts
    // at 1.
    CString first = CKWFFileTool::GetTempFileName(nullptr, folder.c_str());
    EXPECT_EQ(std::string(first), folder + "CTT1.tmp");
    EXPECT_FALSE(Exists(std::string(first))) << "only the name is found; nothing is made";
    // Asking again gives the same name, since nothing is reserved; a caller owns the name only
    // once it has made the file.
    EXPECT_EQ(std::string(CKWFFileTool::GetTempFileName(nullptr, folder.c_str())), folder + "CTT1.tmp");
    Make("tmp\\CTT1.tmp");
    EXPECT_EQ(std::string(CKWFFileTool::GetTempFileName(nullptr, folder.c_str())), folder + "CTT2.tmp");
    // The extension is part of the name compared, so CTT1.tmp does not block CTT1.pls.
    EXPECT_EQ(std::string(CKWFFileTool::GetTempFileName(".pls", folder.c_str())), folder + "CTT1.pls");
    ASSERT_TRUE(CreateDirectoryA((folder + "St%d1.x").c_str(), nullptr)); // a folder takes the name too
    // The prefix is literal text, not a format: its %d stays and the number follows it. An
    // extension given without a dot gets one.
    EXPECT_EQ(std::string(CKWFFileTool::GetTempFileName("x", folder.c_str(), "St%d")), folder + "St%d2.x");
    // The folder need not exist; no file can be in the way there, so the first number is free.
    EXPECT_EQ(std::string(CKWFFileTool::GetTempFileName(nullptr, (dir + "missing\\").c_str())),
              dir + "missing\\CTT1.tmp");

    CString temp = CKWFFileTool::GetTempFolder();
    EXPECT_EQ(temp.Right(1), "\\");
    EXPECT_TRUE(Exists(std::string(temp)));
}

TEST_F(FileTool, UniqueNames)
{
    CString free = (dir + "free.mp3").c_str();
    CString before = free;
    EXPECT_EQ(CKWFFileTool::MakeUniqueFileName(free, 1000, "(%d)"), S_OK);
    EXPECT_STREQ(free, before);

    Make("x.mp3");
    Make("x(1).mp3");
    CString taken = (dir + "x.mp3").c_str();
    // The number goes before the extension, and the first free one is taken: (1) exists, so (2).
    EXPECT_EQ(CKWFFileTool::MakeUniqueFileName(taken, 1000, "(%d)"), S_OK);
    EXPECT_EQ(std::string(taken), dir + "x(2).mp3");

    CString full = (dir + "x.mp3").c_str();
    // With a limit of 1 only x(1).mp3 may be tried, and it exists. The caller's string must then
    // keep its old value.
    EXPECT_EQ(CKWFFileTool::MakeUniqueFileName(full, 1, "(%d)"), E_FAIL);
    EXPECT_EQ(std::string(full), dir + "x.mp3");

    // Percent signs outside the number slot stay as they are.
    ASSERT_TRUE(CreateDirectoryA((dir + "100%s").c_str(), nullptr));
    Make("100%s\\a%n.txt");
    CString odd = (dir + "100%s\\a%n.txt").c_str();
    // Only the %d of the format is replaced. Handing the whole path to a printf-style call would
    // read %s and %n as conversions.
    EXPECT_EQ(CKWFFileTool::MakeUniqueFileName(odd, 5, "_%d%s"), S_OK);
    EXPECT_EQ(std::string(odd), dir + "100%s\\a%n_1%s.txt");

    CString empty;
    EXPECT_EQ(CKWFFileTool::MakeUniqueFileName(empty, 5, "(%d)"), E_INVALIDARG);
}

TEST_F(FileTool, ShortLongAndShortcutPaths)
{
    std::string file = Make("A long file name.text", "x");
    CString shortPath = CKWFFileTool::GetShortPath(file.c_str());
    ASSERT_FALSE(shortPath.IsEmpty());
    // Compared without case, as Windows file names ignore it.
    EXPECT_STRCASEEQ(CKWFFileTool::GetLongPath(shortPath), file.c_str());
    EXPECT_STREQ(CKWFFileTool::GetShortPath((dir + "none").c_str()), "");
    EXPECT_STREQ(CKWFFileTool::GetLongPath((dir + "none").c_str()), "");

    // The shell link object needs COM on this thread, so it stays initialised until the links are
    // resolved and both interfaces are released.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link), S_OK);
    link->SetPath(file.c_str());
    IPersistFile* persist = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, (void**)&persist), S_OK);
    std::string lnk = dir + "target.lnk";
    // IPersistFile::Save takes a wide path even though the link itself is used through its ANSI
    // interface.
    std::wstring wide(lnk.begin(), lnk.end());
    ASSERT_EQ(persist->Save(wide.c_str(), TRUE), S_OK);
    persist->Release();
    link->Release();

    EXPECT_STRCASEEQ(ResolveShortcut(lnk.c_str()), file.c_str());
    EXPECT_STREQ(ResolveShortcut(file.c_str()), file.c_str()) << "not a link: the path itself";
    EXPECT_STREQ(ResolveShortcut(""), "");
    CoUninitialize();
}

TEST_F(FileTool, SpecialFoldersAndRefusedUrls)
{
    char path[MAX_PATH];
    EXPECT_EQ(CKWFFileTool::GetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_NE(path[0], 0);
    // CSIDL_FLAG_CREATE asks for the folder to be made if absent, which is why Exists may be
    // demanded next.
    EXPECT_TRUE(SUCCEEDED(CKWFFileTool::GetFolderPath(nullptr, CSIDL_MYMUSIC | CSIDL_FLAG_CREATE, nullptr, 0, path)));
    EXPECT_TRUE(Exists(path));

    // Only http and https are fetched.
    for (const char* url : {"file:///C:/windows/win.ini", "ftp://127.0.0.1/x", "not a url", ""})
        EXPECT_FALSE(CKWFFileTool::DownloadUrlToFile(url, (dir + "dl.bin").c_str())) << url;
    // A refused address must not leave even an empty target file.
    EXPECT_FALSE(Exists(dir + "dl.bin"));
}

TEST_F(FileTool, SafeFileKeepsTheLastException)
{
    std::string path = Make("data.bin", "abc");
    CKWFSafeFile file;
    EXPECT_FALSE(file.Open((dir + "missing.bin").c_str(), CFile::modeRead));
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u) << "past the end";
    // Neither the failed Open nor the read at the end of the file has left an exception here; a
    // short read is a normal result.
    EXPECT_EQ(file.GetLastException(), nullptr);

    file.Write("x", 1); // opened for reading: fails
    CException* first = file.GetLastException();
    ASSERT_NE(first, nullptr);
    // A failed seek does not throw but returns -1 as an unsigned value, all bits set, and keeps
    // the exception for GetLastException.
    EXPECT_EQ(file.Seek(-10, CFile::begin), (ULONGLONG)-1);
    CException* second = file.GetLastException();
    ASSERT_NE(second, nullptr);
    // The later failure has taken the place of the write error.
    EXPECT_NE(second, first);
    auto* fileError = dynamic_cast<CFileException*>(second);
    ASSERT_NE(fileError, nullptr);
    EXPECT_EQ(fileError->m_cause, CFileException::badSeek);
    file.Close();
    EXPECT_EQ(file.GetPosition(), 0u) << "closed: no position, no exception out";
}
