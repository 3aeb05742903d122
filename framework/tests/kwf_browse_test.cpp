// The file chooser's shell file list on a folder tree the test makes: the extension filter
// (whole entries only, case-insensitive), its columns from the real files, folders when no
// filter is set, and double-click not opening folders unless navigation is on.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <KWFBrowseShellList.h>
#include <KWFFileTool.h>
#include <KWFResource.h>
#include <KWFTimeUtil.h>

#include <string>
#include <vector>

#include "afx_ui_helpers.h"
#include "kwf_test_util.h"

namespace {

// Puts exactly one backslash between the parts, so `a` must not end in one; SetUp strips it from
// the temp folder for that reason.
std::string Join(const std::string& a, const char* b)
{
    return a + "\\" + b;
}

TEST(KwfExtensionList, OnlyWholeEntriesMatchInAnyCase)
{
    // The list is one run of dotted extensions without separators, so a plain substring search
    // would accept ".mp" or ".av"; an entry counts only when it ends at the next dot or at the end
    // of the string.
    struct Case {
        const char* list;
        const char* path;
        bool match;
    } cases[] = {
        {".wav.mp3", "C:\\m\\song.MP3", true},
        {".wav.mp3", "C:\\m\\a.wav", true},
        {".wav.mp3", "C:\\m\\notes.txt", false},
        {".wav.mp3", "C:\\m\\README", false},       // no extension
        {".wav.mp3", "C:\\m\\x.mp", false},         // a prefix of ".mp3"
        {".wav.mp3", "C:\\m\\a.w", false},          // a prefix of ".wav"
        {".wav.mp3", "C:\\m\\a.av", false},         // inside ".wav"
        {".wav.mp3", "C:\\m\\a.mp3x", false},
        {".wav.mp3", "C:\\m.mp3\\file", false},     // the folder's dot is no extension
        {".wav.mp3.wmv.wma.asf", "d:\\x.WMA", true},
        {".wav.mp3.wmv.wma.asf", "d:\\x.asf", true},
        {".wav.mp3.wmv.wma.asf", "d:\\x.as", false},
        {"", "d:\\x.wav", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExtensionInList(c.list, c.path), c.match) << c.list << " / " << c.path;
}

class CHostWnd : public CWnd {
public:
    BOOL CreateHost()
    {
        return CreateEx(WS_EX_TOPMOST,
                        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)),
                        "Dateiliste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 320, nullptr, nullptr);
    }
};

// Gives each test its own folder on disk, a shell manager and a visible parent window. The tests
// make their lists as locals, so these are gone, windows included, before TearDown destroys the
// host.
class KwfBrowseList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::CoInitialize(nullptr);
        // COM is initialised first because the shell interfaces need it on this thread. The
        // manager has to exist before a list displays a folder: without it DisplayFolder returns
        // E_FAIL, as the last test shows.
        ws.InitShellManager();
        CString tmp = CKWFFileTool::GetLongPath(CKWFFileTool::GetTempFolder());
        root = (LPCSTR)tmp;
        if (!root.empty() && root.back() == '\\')
            root.pop_back();
        // The process id keeps test programs that run at the same time out of each other's
        // folders; process 1234 uses "browselist1234".
        root = Join(root, ("browselist" + std::to_string(::GetCurrentProcessId())).c_str());
        ::CreateDirectoryA(root.c_str(), nullptr);
        ::CreateDirectoryA(Join(root, "Ordner").c_str(), nullptr);
        // Chosen for the filter ".WAV.mp3": "song.MP3" and "b.wav" pass whatever their case,
        // "README" has no extension, and "x.mp" and "a.w" are mere prefixes of an entry.
        const std::pair<const char*, size_t> files[] = {{"song.MP3", 3000}, {"b.wav", 10}, {"notes.txt", 5},
                                                        {"README", 5},      {"x.mp", 5},    {"a.w", 5}};
        for (const auto& [name, bytes] : files)
            ASSERT_TRUE(kwftest::writeFile(Join(root, name), bytes)) << name;
        ASSERT_TRUE(host.CreateHost());
    }
    // Googletest calls this after a fatal failure in SetUp too. The host may then have no window,
    // in which case DestroyWindow only returns FALSE.
    void TearDown() override
    {
        host.DestroyWindow();
        kwftest::removeTree(root);
        BCGCBCleanUp();
        ::CoUninitialize();
    }
    // Every row shows the icon the shell gives its item.
    static void ExpectShellIcons(CKwfBCGShellList& list)
    {
        for (int i = 0; i < list.GetItemCount(); ++i) {
            LVITEMA lvi{};
            lvi.mask = LVIF_IMAGE;
            lvi.iItem = i;
            ASSERT_TRUE(list.GetItem(&lvi));
            auto* item = reinterpret_cast<LPBCGCBITEMINFO>(list.GetItemData(i));
            ASSERT_NE(item, nullptr);
            SHFILEINFOA sfi{};
            // SHGFI_PIDL makes the shell take the first argument as an item id list, not a path,
            // hence the cast. The iIcon it returns is an index into the system image list, so the
            // rows must carry indexes of that same list.
            ASSERT_TRUE(::SHGetFileInfoA((LPCSTR)item->pidlFQ, 0, &sfi, sizeof(sfi),
                                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
            EXPECT_EQ(lvi.iImage, sfi.iIcon) << list.GetItemText(i, 0).str();
        }
    }
    // Keeps the row order, so comparing the result checks the sorting as well as the contents.
    static std::vector<std::string> Names(CListCtrl& list)
    {
        std::vector<std::string> v;
        for (int i = 0; i < list.GetItemCount(); ++i)
            v.push_back((LPCSTR)list.GetItemText(i, 0));
        return v;
    }
    CBCGWorkspace ws;
    CHostWnd host;
    std::string root;
};

TEST_F(KwfBrowseList, FilterShowsListedExtensionsSortedWithTheirColumns)
{
    CKwfBCGShellList list(".WAV.mp3");
    ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 620, 280), &host, 50032));
    // Folders are asked for as well, so it is the filter and not the item types that keeps
    // "Ordner" out.
    list.SetItemTypes((SHCONTF)(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS));
    ASSERT_EQ(list.DisplayFolder(root.c_str()), S_OK);
    // Folders have no extension: with a filter they are not listed either.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b.wav", "song.MP3"}));
    ExpectShellIcons(list);

    CHeaderCtrl* header = list.CListCtrl::GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->GetItemCount(), 4);
    const char* titles[] = {"Name", "Größe", "Typ", "Geändert"};
    for (int i = 0; i < 4; ++i) {
        char buf[64] = "";
        HDITEMA hdi{};
        hdi.mask = HDI_TEXT | HDI_FORMAT;
        hdi.pszText = buf;
        hdi.cchTextMax = sizeof(buf);
        ASSERT_TRUE(header->GetItem(i, &hdi));
        EXPECT_STREQ(buf, titles[i]);
        if (i == 1) {
            EXPECT_TRUE(hdi.fmt & HDF_RIGHT);
        }
    }
    // The name column takes what the client width leaves over.
    CRect rc;
    list.GetClientRect(&rc);
    int sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += list.GetColumnWidth(i);
    // With no border and only two rows the client is the full 615 pixels wide; if the scroll bar
    // measures 17, the columns add up to 598.
    EXPECT_EQ(sum + ::GetSystemMetrics(SM_CXVSCROLL), rc.Width());
    EXPECT_GE(list.GetColumnWidth(1), list.GetColumnWidth(CKwfBCGShellList::ColumnSize));

    std::string song = Join(root, "song.MP3");
    // "b.wav" sorts first, so row 1 is "song.MP3".
    EXPECT_STREQ(list.GetItemText(1, 1), CKWFFileTool::GetFileSizeText(song.c_str(), false));
    EXPECT_FALSE(list.GetItemText(1, 2).IsEmpty());
    CString modified;
    FormatDateTime(modified, CKWFFileTool::GetLastWriteTime(song.c_str()), 0x2B);
    EXPECT_STREQ(list.GetItemText(1, 3), modified);
    afxui::Screenshot(host.GetSafeHwnd(), "kwf_browse_list");
}

TEST_F(KwfBrowseList, WithoutFilterFoldersShowAndDoubleClickOpensOnlyWithNavigation)
{
    CKwfBCGShellList list("");
    ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 620, 280), &host, 50032));
    list.SetItemTypes((SHCONTF)(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS));
    ASSERT_EQ(list.DisplayFolder(root.c_str()), S_OK);
    // Folders come before files, and the files sort by name without regard to case: "README"
    // stands between "notes.txt" and "song.MP3".
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Ordner", "a.w", "b.wav", "notes.txt", "README", "song.MP3", "x.mp"}));
    ExpectShellIcons(list);
    // A folder's size stays empty.
    EXPECT_TRUE(list.GetItemText(0, 1).IsEmpty());

    // Navigation off: the folder row stays where it is.
    list.DoDefault(0);
    CString cur;
    ASSERT_TRUE(list.GetCurrentFolder(cur));
    EXPECT_STRCASEEQ(cur, root.c_str());
    list.SetNavigation(TRUE);
    // The same call on the same row now enters "Ordner". SetUp leaves that folder empty, so no
    // rows remain afterwards.
    list.DoDefault(0);
    ASSERT_TRUE(list.GetCurrentFolder(cur));
    EXPECT_STRCASEEQ(cur, Join(root, "Ordner").c_str());
    EXPECT_EQ(list.GetItemCount(), 0);

    // Without the kit's shell manager the list cannot show anything.
    BCGCBCleanUp();
    // Its window is still created after the cleanup; only DisplayFolder fails, and it leaves the
    // list without rows.
    CKwfBCGShellList orphan("");
    ASSERT_TRUE(orphan.CreateEx(0, WS_CHILD | LVS_REPORT, CRect(5, 5, 100, 100), &host, 50033));
    EXPECT_EQ(orphan.DisplayFolder(root.c_str()), E_FAIL);
    EXPECT_EQ(orphan.GetItemCount(), 0);
}

}  // namespace
