// The kit's shell pieces on a folder tree the test makes, through Wine's shell name space:
// item lists from paths, the shell list's rows, order, columns and folder navigation (a
// real double-click), and the shell tree kept in step with its related list.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <BCGKit.h>

#include <string>
#include <vector>

#include "afx_ui_helpers.h"

using afxui::Pump;
using afxui::WaitFor;

namespace {

std::string Join(const std::string& a, const char* b)
{
    return a + "\\" + b;
}

void WriteFile(const std::string& path, size_t bytes)
{
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    std::string data(bytes, 'x');
    DWORD written = 0;
    ::WriteFile(h, data.data(), (DWORD)data.size(), &written, nullptr);
    ::CloseHandle(h);
}

void RemoveTree(const std::string& dir)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA(Join(dir, "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string p = Join(dir, name.c_str());
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(p);
            else
                ::DeleteFileA(p.c_str());
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(dir.c_str());
}

// root\ A.wav (2048 bytes), b.txt (3), c.mp3 (10), Adir\, zsub\ inner.txt
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::CoInitialize(nullptr);
        ws.InitShellManager();
        char tmp[MAX_PATH], longTmp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, tmp);
        ::GetLongPathNameA(tmp, longTmp, MAX_PATH);
        root = longTmp;
        if (!root.empty() && root.back() == '\\')
            root.pop_back();
        root = Join(root, ("shelltree" + std::to_string(::GetCurrentProcessId())).c_str());
        RemoveTree(root);
        ASSERT_TRUE(::CreateDirectoryA(root.c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryA(Join(root, "Adir").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryA(Join(root, "zsub").c_str(), nullptr));
        WriteFile(Join(root, "A.wav"), 2048);
        WriteFile(Join(root, "b.txt"), 3);
        WriteFile(Join(root, "c.mp3"), 10);
        WriteFile(Join(Join(root, "zsub"), "inner.txt"), 1);
    }
    void TearDown() override
    {
        RemoveTree(root);
        BCGCBCleanUp();
        ::CoUninitialize();
    }
    CBCGWorkspace ws;
    std::string root;
};

std::string PathOf(LPCITEMIDLIST pidl)
{
    char path[MAX_PATH] = "";
    if (!pidl || !::SHGetPathFromIDListA(pidl, path))
        return std::string();
    return path;
}

TEST_F(ShellFixture, ManagerBuildsCopiesJoinsAndCutsItemLists)
{
    CBCGShellManager* sm = ws.GetShellManager();
    ASSERT_NE(sm, nullptr);
    std::string inner = Join(root, "zsub");
    LPITEMIDLIST pidl = nullptr;
    ASSERT_EQ(sm->ItemFromPath(inner.c_str(), pidl), S_OK);
    ASSERT_NE(pidl, nullptr);
    EXPECT_STRCASEEQ(PathOf(pidl).c_str(), inner.c_str());

    UINT n = sm->GetItemCount(pidl);
    EXPECT_GE(n, 3u);  // at least drive, root folder, zsub
    // The size counts every id plus the closing zero.
    UINT sum = sizeof(USHORT);
    const SHITEMID* p = &pidl->mkid;
    for (UINT i = 0; i < n; ++i) {
        sum += p->cb;
        p = reinterpret_cast<const SHITEMID*>(reinterpret_cast<const BYTE*>(p) + p->cb);
    }
    EXPECT_EQ(sm->GetItemSize(pidl), sum);

    LPITEMIDLIST copy = sm->CopyItem(pidl);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, pidl);
    EXPECT_EQ(memcmp(copy, pidl, sum), 0);

    LPITEMIDLIST parent = nullptr;
    EXPECT_EQ(sm->GetParentItem(pidl, parent), (int)n - 1);
    ASSERT_NE(parent, nullptr);
    EXPECT_STRCASEEQ(PathOf(parent).c_str(), root.c_str());
    EXPECT_EQ(sm->GetItemCount(parent), n - 1);

    // Parent + last id gives the item back.
    auto* last = reinterpret_cast<LPCITEMIDLIST>(reinterpret_cast<const BYTE*>(pidl) + sm->GetItemSize(parent) - sizeof(USHORT));
    LPITEMIDLIST joined = sm->ConcatenateItem(parent, last);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(sm->GetItemSize(joined), sum);
    EXPECT_EQ(memcmp(joined, pidl, sum), 0);
    LPITEMIDLIST alone = sm->ConcatenateItem(nullptr, parent);
    EXPECT_EQ(memcmp(alone, parent, sm->GetItemSize(parent)), 0);

    // The desktop (no ids) has no parent; null measures 0.
    LPITEMIDLIST desktop = nullptr, none = nullptr;
    ASSERT_EQ(::SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
    EXPECT_EQ(sm->GetParentItem(desktop, none), -1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(sm->GetItemCount(nullptr), 0u);
    EXPECT_EQ(sm->GetItemSize(nullptr), 0u);
    EXPECT_EQ(sm->CopyItem(nullptr), nullptr);

    // A path that does not exist gives a failure and no item.
    LPITEMIDLIST missing = reinterpret_cast<LPITEMIDLIST>(1);
    EXPECT_TRUE(FAILED(sm->ItemFromPath(Join(root, "nicht-da\\x").c_str(), missing)));
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(FAILED(sm->ItemFromPath("", missing)));

    for (LPITEMIDLIST f : {pidl, copy, parent, joined, alone, desktop})
        sm->FreeItem(f);
}

class CHostWnd : public CWnd {
public:
    int folderChanges = 0;
    BOOL CreateHost(const char* title)
    {
        return CreateEx(WS_EX_TOPMOST,
                        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)), title,
                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 720, 420, nullptr, nullptr);
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == BCGM_CHANGE_CURRENT_FOLDER)
            ++folderChanges;
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
};

std::vector<std::string> Names(CBCGShellList& list)
{
    std::vector<std::string> v;
    for (int i = 0; i < list.GetItemCount(); ++i)
        v.push_back((LPCSTR)list.GetItemText(i, 0));
    return v;
}

int Row(CBCGShellList& list, const char* name)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0).CompareNoCase(name) == 0)
            return i;
    return -1;
}

void DoubleClick(CWnd& wnd, CPoint client)
{
    wnd.ClientToScreen(&client);
    ::SetCursorPos(client.x, client.y);
    INPUT in[4]{};
    for (auto& i : in)
        i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = in[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = in[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(4, in, sizeof(INPUT));
}

TEST_F(ShellFixture, ListShowsTheFolderSortedWithColumnsAndOpensFoldersOnDoubleClick)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost("Shell-Liste"));
    CBCGShellList list;
    ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 700, 380), &host, 100));

    // Files only.
    list.SetItemTypes(SHCONTF_NONFOLDERS);
    ASSERT_EQ(list.DisplayFolder(root.c_str()), S_OK);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A.wav", "b.txt", "c.mp3"}));
    EXPECT_EQ(host.folderChanges, 1);
    CString cur, item;
    ASSERT_TRUE(list.GetCurrentFolder(cur));
    EXPECT_STRCASEEQ(cur, root.c_str());
    ASSERT_TRUE(list.GetItemPath(item, 0));
    EXPECT_STRCASEEQ(item, Join(root, "A.wav").c_str());
    // Size, type and date come from the real file; the icon from the system list.
    EXPECT_STREQ(list.GetItemText(0, 1), "2 KB");
    EXPECT_FALSE(list.GetItemText(0, 2).IsEmpty());
    EXPECT_FALSE(list.GetItemText(0, 3).IsEmpty());
    LVITEMA lvi{};
    lvi.mask = LVIF_IMAGE;
    lvi.iItem = 0;
    ASSERT_TRUE(list.GetItem(&lvi));
    EXPECT_GE(lvi.iImage, 0);
    EXPECT_NE(list.GetImageList(LVSIL_SMALL), nullptr);

    // Folders and files: folders first, each group by name; folders have no size.
    list.SetItemTypes((SHCONTF)(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Adir", "zsub", "A.wav", "b.txt", "c.mp3"}));
    EXPECT_TRUE(list.GetItemText(1, 1).IsEmpty());

    // A real double-click on a folder row opens it.
    afxui::Screenshot(host.GetSafeHwnd(), "bcg_shell_list");
    int sub = Row(list, "zsub");
    ASSERT_GE(sub, 0);
    CRect rc;
    ASSERT_TRUE(list.GetItemRect(sub, &rc, LVIR_LABEL));
    host.SetForegroundWindow();
    DoubleClick(list, rc.CenterPoint());
    EXPECT_TRUE(WaitFor([&] { return Row(list, "inner.txt") >= 0; }, afxui::kHangGuardMs))
        << "waited for the opened folder's file";
    ASSERT_TRUE(list.GetCurrentFolder(cur));
    EXPECT_STRCASEEQ(cur, Join(root, "zsub").c_str());

    ASSERT_EQ(list.DisplayParentFolder(), S_OK);
    ASSERT_TRUE(list.GetCurrentFolder(cur));
    EXPECT_STRCASEEQ(cur, root.c_str());

    // A missing folder fails; without the shell manager nothing can be shown.
    EXPECT_TRUE(FAILED(list.DisplayFolder(Join(root, "fehlt").c_str())));
    BCGCBCleanUp();
    EXPECT_EQ(list.DisplayFolder(root.c_str()), E_FAIL);
    host.DestroyWindow();
}

// A tree that the window system made (a dialog's template) and that the tree takes over.
class CSubclassedTree : public CBCGShellTree {
public:
    BOOL TakeOver(CWnd* parent, UINT id)
    {
        HWND h = ::CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, nullptr,
                                   WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 5, 5, 300,
                                   380, parent->GetSafeHwnd(), (HMENU)(UINT_PTR)id, nullptr, nullptr);
        return h && SubclassWindow(h);
    }
};

TEST_F(ShellFixture, TreeShowsTheDesktopAndTheDrivesAsSoonAsItHasAWindow)
{
    // However the tree gets its window, it is filled without being asked to select a path:
    // the desktop open, and the computer open on its drives, each with its name.
    LPITEMIDLIST pidlDrives = nullptr;
    ASSERT_EQ(::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidlDrives), S_OK);
    const char* ways[] = {"Create", "CreateEx", "SubclassWindow"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        CHostWnd host;
        ASSERT_TRUE(host.CreateHost(way));
        CSubclassedTree tree;
        const DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
        if (std::string(way) == "Create")
            ASSERT_TRUE(tree.Create(style, CRect(5, 5, 300, 380), &host, 101));
        else if (std::string(way) == "CreateEx")
            ASSERT_TRUE(tree.CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEWA, nullptr, style, CRect(5, 5, 300, 380), &host, 101));
        else
            ASSERT_TRUE(tree.TakeOver(&host, 101));

        HTREEITEM hRoot = tree.GetRootItem();
        ASSERT_NE(hRoot, nullptr);
        EXPECT_TRUE(TreeView_GetItemState(tree.GetSafeHwnd(), hRoot, TVIS_EXPANDED) & TVIS_EXPANDED);
        HTREEITEM hDrives = nullptr;
        int desktopItems = 0;
        for (HTREEITEM h = tree.GetChildItem(hRoot); h; h = tree.GetNextSiblingItem(h)) {
            ++desktopItems;
            LPBCGCBITEMINFO info = tree.GetItemInfo(h);
            if (info && ::ILIsEqual(info->pidlFQ, pidlDrives))
                hDrives = h;
        }
        EXPECT_GE(desktopItems, 2) << "the desktop shows the computer and the user's folders";
        ASSERT_NE(hDrives, nullptr) << "the computer is on the desktop";
        EXPECT_TRUE(TreeView_GetItemState(tree.GetSafeHwnd(), hDrives, TVIS_EXPANDED) & TVIS_EXPANDED);
        std::vector<std::string> drives;
        HTREEITEM hZ = nullptr;
        for (HTREEITEM h = tree.GetChildItem(hDrives); h; h = tree.GetNextSiblingItem(h)) {
            CString path;
            tree.GetItemPath(path, h);
            drives.push_back((LPCSTR)path);
            if (path.CompareNoCase("Z:\\") == 0)
                hZ = h;
        }
        ASSERT_NE(hZ, nullptr) << "drives: " << ::testing::PrintToString(drives);
        EXPECT_NE(tree.GetItemText(hZ).Find("Z:"), -1) << (LPCSTR)tree.GetItemText(hZ);
        // Drives are read one level at a time: Z: is not read before the user opens it.
        EXPECT_EQ(tree.GetChildItem(hZ), nullptr);
        EXPECT_EQ(tree.GetSelectedItem(), nullptr) << "filling selects nothing";

        // Opening Z: lists its folders.
        ASSERT_TRUE(tree.SelectPath("Z:\\tmp"));
        CString path;
        ASSERT_TRUE(tree.GetItemPath(path));
        EXPECT_STRCASEEQ(path, "Z:\\tmp");
        if (std::string(way) == "Create") {
            Pump();
            afxui::Screenshot(host.GetSafeHwnd(), "bcg_shell_tree_first_use");
        }
        host.DestroyWindow();
    }
    ::CoTaskMemFree(pidlDrives);
}

TEST_F(ShellFixture, TreeSelectsPathsAndKeepsItsListInStep)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost("Shell-Baum"));
    CBCGShellTree tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            CRect(5, 5, 300, 380), &host, 101));
    CBCGShellList list;
    ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(305, 5, 700, 380), &host, 100));
    tree.SetRelatedList(&list);
    EXPECT_EQ(list.GetRelatedTree(), &tree);
    ASSERT_NE(tree.GetRootItem(), nullptr);

    // Selecting a path in the tree shows it in the list.
    std::string sub = Join(root, "zsub");
    ASSERT_TRUE(tree.SelectPath(sub.c_str()));
    CString path;
    ASSERT_TRUE(tree.GetItemPath(path));
    EXPECT_STRCASEEQ(path, sub.c_str());
    ASSERT_TRUE(list.GetCurrentFolder(path));
    EXPECT_STRCASEEQ(path, sub.c_str());
    EXPECT_GE(Row(list, "inner.txt"), 0);

    // The tree lists folders only, sorted: the root folder holds Adir and zsub.
    HTREEITEM hSub = tree.GetSelectedItem();
    HTREEITEM hParent = TreeView_GetParent(tree.GetSafeHwnd(), hSub);
    std::vector<std::string> children;
    for (HTREEITEM h = tree.GetChildItem(hParent); h; h = tree.GetNextSiblingItem(h))
        children.push_back((LPCSTR)tree.GetItemText(h));
    EXPECT_EQ(children, (std::vector<std::string>{"Adir", "zsub"}));
    ASSERT_TRUE(tree.GetItemPath(path, hParent));
    EXPECT_STRCASEEQ(path, root.c_str());

    // The list showing another folder moves the tree's selection there.
    ASSERT_EQ(list.DisplayFolder(Join(root, "Adir").c_str()), S_OK);
    ASSERT_TRUE(tree.GetItemPath(path));
    EXPECT_STRCASEEQ(path, Join(root, "Adir").c_str());
    ASSERT_TRUE(list.GetCurrentFolder(path));
    EXPECT_STRCASEEQ(path, Join(root, "Adir").c_str());

    // A path that does not exist keeps the selection.
    EXPECT_FALSE(tree.SelectPath(Join(root, "fehlt").c_str()));
    ASSERT_TRUE(tree.GetItemPath(path));
    EXPECT_STRCASEEQ(path, Join(root, "Adir").c_str());

    Pump();
    afxui::Screenshot(host.GetSafeHwnd(), "bcg_shell_tree");
    host.DestroyWindow();
    EXPECT_EQ(list.GetRelatedTree(), nullptr);
}

// The system icon of a row as the shell gives it for the row's own item.
int IconByItem(LPCITEMIDLIST pidl, UINT extra = 0)
{
    SHFILEINFOA sfi{};
    return ::SHGetFileInfoA((LPCSTR)pidl, 0, &sfi, sizeof(sfi), SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra)
               ? sfi.iIcon
               : -1;
}

TEST_F(ShellFixture, PlainFoldersShareTheShellsFolderIconAndOthersKeepTheirOwn)
{
    // A system folder whose desktop.ini names an icon of its own (where the file system
    // keeps the attribute), and more plain folders beside Adir and zsub.
    const std::string custom = Join(root, "custom");
    ASSERT_TRUE(::CreateDirectoryA(custom.c_str(), nullptr));
    {
        const std::string ini = Join(custom, "desktop.ini");
        ASSERT_TRUE(::WritePrivateProfileStringA(".ShellClassInfo", "IconFile", "shell32.dll", ini.c_str()));
        ASSERT_TRUE(::WritePrivateProfileStringA(".ShellClassInfo", "IconIndex", "12", ini.c_str()));
    }
    ::SetFileAttributesA(custom.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    const bool systemKept = (::GetFileAttributesA(custom.c_str()) & FILE_ATTRIBUTE_SYSTEM) != 0;
    for (const char* name : {"p1", "p2", "p3"})
        ASSERT_TRUE(::CreateDirectoryA(Join(root, name).c_str(), nullptr));

    CBCGShellManager* sm = ws.GetShellManager();
    ASSERT_NE(sm, nullptr);
    LPITEMIDLIST pidlRoot = nullptr;
    ASSERT_EQ(sm->ItemFromPath(root.c_str(), pidlRoot), S_OK);
    IShellFolder* desktop = nullptr;
    IShellFolder* folder = nullptr;
    ASSERT_EQ(::SHGetDesktopFolder(&desktop), S_OK);
    ASSERT_EQ(desktop->BindToObject(pidlRoot, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
    desktop->Release();

    // Every item, in any order, shows what the shell gives for it: closed and open icons.
    for (const char* name : {"A.wav", "Adir", "custom", "p1", "zsub", "p2", "b.txt", "p3"}) {
        LPITEMIDLIST pidlFQ = nullptr;
        ASSERT_EQ(sm->ItemFromPath(Join(root, name).c_str(), pidlFQ), S_OK) << name;
        LPITEMIDLIST pidlRel = ::ILClone(::ILFindLastID(pidlFQ));
        CString path;
        const BOOL plain = sm->IsPlainFolder(folder, pidlRel, &path);
        const bool isCustom = std::string(name) == "custom";
        if (isCustom) {
            // Only a read-only or system folder takes its look from its desktop.ini.
            EXPECT_EQ(plain, !systemKept);
        } else {
            EXPECT_EQ(plain, std::string(name).find('.') == std::string::npos) << name;
            if (plain)
                EXPECT_STRCASEEQ(path, Join(root, name).c_str());
        }
        if (!isCustom || systemKept) {
            EXPECT_EQ(sm->GetItemIcon(folder, pidlRel, pidlFQ, FALSE), IconByItem(pidlFQ)) << name;
            EXPECT_EQ(sm->GetItemIcon(folder, pidlRel, pidlFQ, TRUE), IconByItem(pidlFQ, SHGFI_OPENICON)) << name;
        }
        ::ILFree(pidlRel);
        sm->FreeItem(pidlFQ);
    }
    folder->Release();
    sm->FreeItem(pidlRoot);

    // The list's rows show the same as the shell gives each item.
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost("Shell-Liste"));
    CBCGShellList list;
    ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 700, 380), &host, 100));
    list.SetItemTypes((SHCONTF)(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS));
    ASSERT_EQ(list.DisplayFolder(root.c_str()), S_OK);
    ASSERT_EQ(list.GetItemCount(), 9);
    for (int row = 0; row < list.GetItemCount(); ++row) {
        auto* item = reinterpret_cast<LPBCGCBITEMINFO>(list.GetItemData(row));
        ASSERT_NE(item, nullptr);
        const CString name = list.GetItemText(row, 0);
        if (name == "custom" && !systemKept)
            continue;
        LVITEMA lvi{};
        lvi.mask = LVIF_IMAGE;
        lvi.iItem = row;
        ASSERT_TRUE(list.GetItem(&lvi));
        EXPECT_EQ(lvi.iImage, IconByItem(item->pidlFQ)) << (LPCSTR)name;
    }
    host.DestroyWindow();
    ::SetFileAttributesA(custom.c_str(), FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
