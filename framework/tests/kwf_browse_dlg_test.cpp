// The file chooser dialog on a folder tree the test makes, driven by the real mouse and
// keyboard under the window system: double-clicks and OLE drags add rows, dragging rows
// out or Delete removes them, OK hands back the paths and remembers the folder per
// caller in the registry, a shortcut dragged in from another program adds its target,
// and folder mode lets folders be dragged from the tree.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <KWFBrowseForFilesDlg.h>
#include <KWFChooserUtil.h>
#include <KWFFileTool.h>
#include <KWFResource.h>
#include <KWFTimeUtil.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kwf_test_util.h"
#include "uidriver.h"

namespace {

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("KwfBrowseTest") {}
};
TestApp theApp;

// What the registry tool says of a value of the test application's MRU section.
std::string RegQuery(const std::string& value)
{
    std::string cmd = "reg.exe query HKCU\\Software\\SonvixTest\\KwfBrowseTest\\MRU /v " + value;
    kwftest::Process p(cmd);
    std::string out;
    p.Finish(out, uid::kHangGuardMs);
    return out;
}

std::string Text(const CString& s)
{
    return (LPCSTR)s;
}

std::string ByteText(ULONGLONG n)
{
    char buf[64] = "";
    ::StrFormatByteSize64A((LONGLONG)n, buf, sizeof(buf));
    return std::string("Gesamt: ") + buf;
}

// Runs the real mouse on another thread (this one keeps pumping, for the dialog and any
// drag loop it runs) until `until` holds. A drag still running when the hang guard has passed
// since the hand was done is ended with Escape, so lost input fails the test instead of hanging
// it.
bool RunHand(const std::function<void()>& hand, const std::function<bool()>& until,
             DWORD timeoutMs = uid::kHangGuardMs)
{
    std::atomic<bool> done{false};
    std::atomic<bool> finished{false};
    std::thread t([&] {
        hand();
        done = true;
        for (DWORD waited = 0; waited < timeoutMs && !finished; waited += 100)
            ::Sleep(100);
        if (!finished) {
            uid::KeyDown(VK_ESCAPE);
            uid::KeyUp(VK_ESCAPE);
            uid::ButtonUp();
        }
    });
    bool ok = uid::WaitUntil([&] { return done.load() && until(); }, timeoutMs);
    finished = true;
    t.join();
    return ok;
}

// A left-button drag between two screen points, as a hand does it.
void DragHand(POINT from, POINT to, const std::function<void()>& atTarget = nullptr)
{
    uid::MoveTo(from);
    uid::ButtonDown();
    uid::MoveTo(POINT{from.x + 12, from.y + 6}, 4);
    uid::WaitForDragLoop(::WindowFromPoint(from), uid::kHangGuardMs);
    uid::PumpFor(300);
    uid::MoveTo(to, 12);
    uid::PumpFor(300);
    uid::MoveTo(POINT{to.x + 3, to.y + 3}, 2);
    uid::PumpFor(300);
    if (atTarget)
        atTarget();
    uid::ButtonUp();
    uid::PumpFor(200);
}

POINT ScreenCenter(HWND wnd)
{
    RECT rc;
    ::GetWindowRect(wnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

class BrowseDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxOleInit());
        theApp.SetRegistryKey("SonvixTest");
        for (const char* key : {"DLG_0085_6D98", "DLG_0136_6D98"})
            WriteProfileStringByKey(CStringPair{"MRU", key}, nullptr);
        ws.InitShellManager();
        CString tmp = CKWFFileTool::GetLongPath(CKWFFileTool::GetTempFolder());
        root = (LPCSTR)tmp;
        if (!root.empty() && root.back() == '\\')
            root.pop_back();
        root += "\\browsedlg" + std::to_string(::GetCurrentProcessId());
        other = root + "\\Zweit";
        folder = root + "\\Ordner";
        for (const std::string& d : {root, other, folder, folder + "\\Tief"})
            ::CreateDirectoryA(d.c_str(), nullptr);
        const std::pair<std::string, size_t> files[] = {
            {root + "\\song.MP3", 3000},   {root + "\\b.wav", 1500},         {root + "\\notes.txt", 5},
            {root + "\\README", 5},        {other + "\\c.mp3", 700},         {folder + "\\inner.wav", 100},
            {folder + "\\more.txt", 20},
            {folder + "\\Tief\\deep.wav", 4000},  // below: not in the folder's total
        };
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE(kwftest::writeFile(path, bytes)) << path;
    }
    void TearDown() override
    {
        for (CKwfBrowseForFilesDlg* d : dialogs)
            if (d->m_hWnd)
                d->DestroyWindow();
        for (CKwfBrowseForFilesDlg* d : dialogs)
            delete d;
        dialogs.clear();
        kwftest::removeTree(root);
        BCGCBCleanUp();
    }

    // A modeless chooser on the screen, its file list filled.
    CKwfBrowseForFilesDlg* Open(LPCSTR extensions, BOOL duplicates, UINT qualifier, SHCONTF types, LPCSTR start,
                                BOOL folderMode = FALSE)
    {
        auto* dlg = new CKwfBrowseForFilesDlg(extensions, nullptr, duplicates, qualifier);
        dialogs.push_back(dlg);
        dlg->m_nItemTypes = types;
        dlg->m_bFolderMode = folderMode;
        if (start)
            dlg->m_strStartFolder = start;
        if (!dlg->Create(IDD_KWF_BROWSE_FOR_FILES))
            return nullptr;
        dlg->SetWindowPos(&CWnd::wndTopMost, 20, 20, 0, 0, SWP_NOSIZE);
        dlg->ShowWindow(SW_SHOWNORMAL);
        dlg->UpdateWindow();
        uid::Activate(dlg->m_hWnd);
        uid::WaitUntil([&] { return dlg->m_fileList.GetItemCount() > 0; }, uid::kHangGuardMs);
        uid::PumpFor(200);
        return dlg;
    }
    static int RowOf(CListCtrl& list, const char* name)
    {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemText(i, 0) == name)
                return i;
        return -1;
    }
    // The middle of a file list row's name, in the list's client coordinates.
    static POINT RowPoint(CListCtrl& list, int row)
    {
        CRect rc;
        list.GetItemRect(row, &rc, LVIR_LABEL);
        return POINT{rc.left + 12, (rc.top + rc.bottom) / 2};
    }
    static POINT ToScreen(CWnd& wnd, POINT pt)
    {
        wnd.ClientToScreen(&pt);
        return pt;
    }
    static std::vector<std::string> Paths(CKwfBrowseForFilesDlg& dlg)
    {
        std::vector<std::string> v;
        for (int i = 0; i < dlg.m_selection.GetItemCount(); ++i)
            v.push_back(Text(dlg.GetRowItem(i)->strPath));
        return v;
    }
    static std::vector<int> Selected(CListCtrl& list)
    {
        std::vector<int> v;
        for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
            v.push_back(i);
        return v;
    }
    static std::string Status(CKwfBrowseForFilesDlg& dlg)
    {
        CString s;
        dlg.GetDlgItemText(IDC_KWF_BROWSE_TOTAL, s);
        return Text(s);
    }
    bool DoubleClickRow(CKwfBrowseForFilesDlg& dlg, const char* name, int expectRows)
    {
        int row = RowOf(dlg.m_fileList, name);
        if (row < 0)
            return false;
        POINT pt = RowPoint(dlg.m_fileList, row);
        uid::DoubleClick(dlg.m_fileList.m_hWnd, pt);
        return uid::WaitUntil([&] { return dlg.m_selection.GetItemCount() == expectRows; }, uid::kHangGuardMs);
    }

    CBCGWorkspace ws;
    std::string root, other, folder;
    std::vector<CKwfBrowseForFilesDlg*> dialogs;
};

TEST_F(BrowseDlg, DoubleClickAddsFilesWithTheirColumnsAndADuplicateOnlySelectsItsRow)
{
    CKwfBrowseForFilesDlg* dlg = Open(".wav.mp3", FALSE, 0x85, (SHCONTF)0x60, root.c_str());
    ASSERT_NE(dlg, nullptr);
    CString caption, label;
    dlg->GetWindowText(caption);
    dlg->GetDlgItemText(IDC_KWF_BROWSE_LABEL, label);
    EXPECT_EQ(Text(caption), "Auswählen von Dateien durch Ziehen in die untere Liste");
    EXPECT_EQ(Text(label), "Ausgewählte Dateien:");
    EXPECT_EQ(Status(*dlg), ByteText(0));
    // The filter keeps only whole listed extensions, folders included in the item types
    // but without an extension.
    ASSERT_EQ(dlg->m_fileList.GetItemCount(), 2);
    EXPECT_EQ(Text(dlg->m_fileList.GetItemText(0, 0)), "b.wav");
    EXPECT_EQ(Text(dlg->m_fileList.GetItemText(1, 0)), "song.MP3");
    // The selection list's header.
    CHeaderCtrl* header = dlg->m_selection.CListCtrl::GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->GetItemCount(), 5);
    const char* titles[] = {"", "Name", "Pfad", "Größe", "Geändert"};
    for (int i = 0; i < 5; ++i) {
        char buf[64] = "";
        HDITEMA hdi{};
        hdi.mask = HDI_TEXT;
        hdi.pszText = buf;
        hdi.cchTextMax = sizeof(buf);
        ASSERT_TRUE(header->GetItem(i, &hdi));
        EXPECT_STREQ(buf, titles[i]);
    }
    EXPECT_EQ(dlg->m_selection.GetColumnWidth(0), ::GetSystemMetrics(SM_CXSMICON) + 2);

    ASSERT_TRUE(DoubleClickRow(*dlg, "song.MP3", 1)) << "waited for the double-clicked file's row";
    const std::string song = root + "\\song.MP3";
    SelectionItem* item = dlg->GetRowItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Text(item->strPath), song);
    EXPECT_FALSE(item->bFolder);
    EXPECT_EQ(item->nSize, 3000u);
    SHFILEINFOA sfi{};
    ::SHGetFileInfoA(song.c_str(), 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    EXPECT_EQ(item->nIcon, sfi.iIcon);
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(1, 0)), "song.MP3");
    EXPECT_EQ(Text(dlg->m_selection.GetItemToolTipText(1, 0)), "song.MP3");
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(2, 0)), root);
    EXPECT_EQ(Text(dlg->m_selection.GetItemToolTipText(2, 0)), root);
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(3, 0)), Text(CKWFFileTool::FormatFileSize(3000, false)));
    CString modified;
    FormatDateTime(modified, CKWFFileTool::GetLastWriteTime(song.c_str()), 0x2B);
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(4, 0)), Text(modified));
    EXPECT_EQ(Selected(dlg->m_selection), std::vector<int>{0});
    EXPECT_EQ(Status(*dlg), ByteText(3000));

    ASSERT_TRUE(DoubleClickRow(*dlg, "b.wav", 2)) << "waited for the second file's row";
    EXPECT_EQ(Selected(dlg->m_selection), std::vector<int>{1});  // the earlier row lost its selection
    EXPECT_EQ(Status(*dlg), ByteText(4500));
    uid::PumpFor(300);
    uid::CaptureWindow(dlg->m_hWnd, false).SavePng(uid::ArtifactPath("kwf_browse_dialog.png"));

    // Duplicates off: the song again only selects its row.
    POINT pt = RowPoint(dlg->m_fileList, RowOf(dlg->m_fileList, "song.MP3"));
    uid::DoubleClick(dlg->m_fileList.m_hWnd, pt);
    EXPECT_TRUE(uid::WaitUntil([&] { return Selected(dlg->m_selection) == std::vector<int>{0}; }, uid::kHangGuardMs))
        << "waited for the existing row to be selected";
    EXPECT_EQ(dlg->m_selection.GetItemCount(), 2);
    EXPECT_EQ(Status(*dlg), ByteText(4500));
}

TEST_F(BrowseDlg, FirstUseOpensOnTheDesktopAndReachesAFolderByClicks)
{
    // Nothing remembered (SetUp cleared the caller's key) and no start folder: the chooser
    // opens on the desktop with the computer's drives shown, and a user reaches a folder on
    // drive Z: by clicks in the tree.
    const std::string music = "Z:\\tmp\\browsefirst" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(music.c_str(), nullptr);
    for (const char* name : {"\\eins.wav", "\\zwei.mp3", "\\drei.wav", "\\notiz.txt"})
        ASSERT_TRUE(kwftest::writeFile(music + name, 100)) << music + name;
    auto* dlg = new CKwfBrowseForFilesDlg(".wav.mp3", nullptr, FALSE, 0x85);
    dialogs.push_back(dlg);
    dlg->m_nItemTypes = (SHCONTF)0x60;
    ASSERT_TRUE(dlg->Create(IDD_KWF_BROWSE_FOR_FILES));
    dlg->SetWindowPos(&CWnd::wndTopMost, 20, 20, 0, 0, SWP_NOSIZE);
    dlg->ShowWindow(SW_SHOWNORMAL);
    dlg->UpdateWindow();
    uid::Activate(dlg->m_hWnd);
    CBCGShellTree& tree = dlg->m_tree;
    HTREEITEM hRoot = tree.GetRootItem();
    ASSERT_NE(hRoot, nullptr) << "the tree is filled on opening";
    EXPECT_EQ(tree.GetSelectedItem(), hRoot);
    EXPECT_TRUE(dlg->m_fileList.IsDesktop()) << "the file list shows the desktop";
    HTREEITEM hZ = nullptr;
    for (HTREEITEM h = tree.GetChildItem(hRoot); h && !hZ; h = tree.GetNextSiblingItem(h))
        for (HTREEITEM d = tree.GetChildItem(h); d && !hZ; d = tree.GetNextSiblingItem(d)) {
            CString path;
            if (tree.GetItemPath(path, d) && path.CompareNoCase("Z:\\") == 0)
                hZ = d;
        }
    ASSERT_NE(hZ, nullptr) << "drive Z: is shown below the computer";
    uid::PumpFor(200);
    uid::CaptureWindow(dlg->m_hWnd, false).SavePng(uid::ArtifactPath("kwf_browse_first_use.png"));

    // Double-clicks open Z: and tmp (the tree scrolls to each as a user scrolls it); a click
    // on the folder shows its sound files. The tree follows a pressed button in a loop of
    // its own: the hand works from another thread while this one pumps.
    auto childWithPath = [&](HTREEITEM parent, const std::string& path) -> HTREEITEM {
        for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) {
            CString p;
            if (tree.GetItemPath(p, h) && p.CompareNoCase(path.c_str()) == 0)
                return h;
        }
        return nullptr;
    };
    auto clickItem = [&](HTREEITEM h, bool twice, const std::function<bool()>& until) {
        TreeView_EnsureVisible(tree.m_hWnd, h);
        uid::PumpFor(100);
        CRect rc;
        tree.GetItemRect(h, &rc, TRUE);
        const POINT pt = rc.CenterPoint();
        HWND wnd = tree.m_hWnd;
        return RunHand([&] { twice ? uid::DoubleClick(wnd, pt) : uid::Click(wnd, pt); }, until);
    };
    HTREEITEM hTmp = nullptr;
    ASSERT_TRUE(clickItem(hZ, true, [&] { return (hTmp = childWithPath(hZ, "Z:\\tmp")) != nullptr; }))
        << "waited for Z: to open";
    HTREEITEM hMusic = nullptr;
    ASSERT_TRUE(clickItem(hTmp, true, [&] { return (hMusic = childWithPath(hTmp, music)) != nullptr; }))
        << "waited for tmp to open";
    ASSERT_TRUE(clickItem(hMusic, false, [&] { return dlg->m_fileList.GetItemCount() == 3; }))
        << "waited for the folder's three sound files";
    CString current;
    ASSERT_TRUE(dlg->m_fileList.GetCurrentFolder(current));
    EXPECT_STRCASEEQ(current, music.c_str());
    ASSERT_TRUE(DoubleClickRow(*dlg, "zwei.mp3", 1)) << "waited for the double-clicked file's row";
    kwftest::removeTree(music);
}

TEST_F(BrowseDlg, FolderRowsShowAllFilesAndTheirOwnTotalAndDuplicatesMayRepeat)
{
    CKwfBrowseForFilesDlg* dlg = Open("", TRUE, 0x8A, (SHCONTF)0x60, root.c_str());
    ASSERT_NE(dlg, nullptr);
    ASSERT_GE(RowOf(dlg->m_fileList, "Ordner"), 0);
    ASSERT_GE(RowOf(dlg->m_fileList, "README"), 0);  // no filter: every item
    ASSERT_TRUE(DoubleClickRow(*dlg, "Ordner", 1)) << "waited for the folder's row";
    SelectionItem* item = dlg->GetRowItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->bFolder);
    EXPECT_EQ(item->nSize, 120u);  // inner.wav + more.txt, not Tief\deep.wav
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(1, 0)), "*.*");
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(2, 0)), folder);
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(3, 0)), Text(CKWFFileTool::FormatFileSize(120, false)));
    EXPECT_TRUE(dlg->m_selection.GetItemText(4, 0).IsEmpty());
    // Duplicates on: a second row for the same folder.
    ASSERT_TRUE(DoubleClickRow(*dlg, "Ordner", 2)) << "waited for the repeated row";
    EXPECT_EQ(Status(*dlg), ByteText(240));
}

TEST_F(BrowseDlg, RowsDraggedInAndOutAndRemovedByKeys)
{
    CKwfBrowseForFilesDlg* dlg = Open(".wav.mp3", FALSE, 0x85, SHCONTF_NONFOLDERS, root.c_str());
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->m_fileList.GetItemCount(), 2);
    // Control+A in the file list selects both files; the real mouse drags them into the
    // selection list.
    uid::Click(dlg->m_fileList.m_hWnd, RowPoint(dlg->m_fileList, 0));
    ASSERT_TRUE(uid::WaitUntil([&] { return ::GetFocus() == dlg->m_fileList.m_hWnd; }, uid::kHangGuardMs));
    uid::Key('A', {VK_CONTROL});
    ASSERT_TRUE(uid::WaitUntil([&] { return Selected(dlg->m_fileList).size() == 2; }, uid::kHangGuardMs))
        << "waited for Control+A in the file list";
    POINT from = ToScreen(dlg->m_fileList, RowPoint(dlg->m_fileList, 1));
    POINT to = ScreenCenter(dlg->m_selection.m_hWnd);
    ASSERT_TRUE(RunHand([&] { DragHand(from, to); }, [&] { return dlg->m_selection.GetItemCount() == 2; }))
        << "waited for the dragged files' rows";
    EXPECT_EQ(Paths(*dlg), (std::vector<std::string>{root + "\\b.wav", root + "\\song.MP3"}));
    EXPECT_EQ(Status(*dlg), ByteText(4500));

    // Control+A in the selection list selects every row; Delete removes them.
    POINT rowPt = RowPoint(dlg->m_selection, 0);
    uid::Click(dlg->m_selection.m_hWnd, POINT{rowPt.x + 60, rowPt.y});
    ASSERT_TRUE(uid::WaitUntil([&] { return ::GetFocus() == dlg->m_selection.m_hWnd; }, uid::kHangGuardMs));
    uid::Key('A', {VK_CONTROL});
    EXPECT_TRUE(uid::WaitUntil([&] { return Selected(dlg->m_selection).size() == 2; }, uid::kHangGuardMs))
        << "waited for Control+A";
    // Only the first row stays selected; Delete removes it.
    dlg->m_selection.SetItemState(1, 0, LVIS_SELECTED);
    uid::Key(VK_DELETE);
    ASSERT_TRUE(uid::WaitUntil([&] { return dlg->m_selection.GetItemCount() == 1; }, uid::kHangGuardMs))
        << "waited for Delete";
    EXPECT_EQ(Paths(*dlg), std::vector<std::string>{root + "\\song.MP3"});
    EXPECT_EQ(Status(*dlg), ByteText(3000));

    // The selected row dragged out of the list is removed; outside, the remove cursor shows.
    dlg->m_selection.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    from = ToScreen(dlg->m_selection, POINT{RowPoint(dlg->m_selection, 0).x + 60, RowPoint(dlg->m_selection, 0).y});
    to = ScreenCenter(dlg->m_tree.m_hWnd);
    // A press within the double-click time of the click above would be a double-click.
    uid::PumpFor(::GetDoubleClickTime() + 200);
    HCURSOR removeCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(28020));
    ASSERT_NE(removeCursor, nullptr);
    std::atomic<bool> atTarget{false};
    bool sawRemoveCursor = false;
    ASSERT_TRUE(RunHand([&] { DragHand(from, to, [&] { atTarget = true; uid::PumpFor(500); }); },
                        [&] {
                            if (atTarget && ::GetCursor() == removeCursor)
                                sawRemoveCursor = true;
                            return dlg->m_selection.GetItemCount() == 0;
                        }))
        << "waited for the dragged-out row to go";
    EXPECT_TRUE(sawRemoveCursor);
    EXPECT_EQ(Status(*dlg), ByteText(0));
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(BrowseDlg, OkReturnsRowsInOrderAndRemembersTheFolderPerCaller)
{
    // Rows in the order they were added.
    CKwfBrowseForFilesDlg* dlg = Open(".wav.mp3", FALSE, 0x85, SHCONTF_NONFOLDERS, root.c_str());
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(DoubleClickRow(*dlg, "song.MP3", 1));
    ASSERT_TRUE(DoubleClickRow(*dlg, "b.wav", 2));
    CWnd* ok = dlg->GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr);
    CRect okRect;
    ok->GetClientRect(&okRect);
    uid::Click(ok->m_hWnd, okRect.CenterPoint());
    ASSERT_TRUE(uid::WaitUntil([&] { return !dlg->IsWindowVisible(); }, uid::kHangGuardMs))
        << "waited for OK to end the dialog";
    ASSERT_EQ(dlg->m_results.GetSize(), 2);
    EXPECT_EQ(Text(dlg->m_results[0]), root + "\\song.MP3");
    EXPECT_EQ(Text(dlg->m_results[1]), root + "\\b.wav");
    EXPECT_NE(RegQuery("DLG_0085_6D98").find(root), std::string::npos) << RegQuery("DLG_0085_6D98");
    dlg->DestroyWindow();

    // An empty selection list: the file list's selected items.
    dlg = Open(".wav.mp3", FALSE, 0x136, SHCONTF_NONFOLDERS, other.c_str());
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(dlg->m_fileList.GetItemCount(), 1);
    uid::Click(dlg->m_fileList.m_hWnd, RowPoint(dlg->m_fileList, 0));
    ASSERT_TRUE(uid::WaitUntil([&] { return Selected(dlg->m_fileList).size() == 1; }, uid::kHangGuardMs));
    dlg->SendMessage(WM_COMMAND, IDOK, (LPARAM)dlg->GetDlgItem(IDOK)->m_hWnd);
    ASSERT_EQ(dlg->m_results.GetSize(), 1);
    EXPECT_EQ(Text(dlg->m_results[0]), other + "\\c.mp3");
    dlg->DestroyWindow();

    // Both empty: an empty list. The 0x136 caller keeps its own folder.
    dlg = Open(".wav.mp3", FALSE, 0x136, SHCONTF_NONFOLDERS, nullptr);
    ASSERT_NE(dlg, nullptr);
    CString current;
    ASSERT_TRUE(dlg->m_fileList.GetCurrentFolder(current));
    EXPECT_STRCASEEQ(current, other.c_str());
    for (int i = 0; i < dlg->m_fileList.GetItemCount(); ++i)
        dlg->m_fileList.SetItemState(i, 0, LVIS_SELECTED);
    dlg->SendMessage(WM_COMMAND, IDOK, (LPARAM)dlg->GetDlgItem(IDOK)->m_hWnd);
    EXPECT_EQ(dlg->m_results.GetSize(), 0);
    EXPECT_NE(RegQuery("DLG_0136_6D98").find(other), std::string::npos);
    EXPECT_NE(RegQuery("DLG_0085_6D98").find(root + "\n"), std::string::npos) << RegQuery("DLG_0085_6D98");
    dlg->DestroyWindow();

    // A modal chooser of the 0x85 caller opens at its remembered folder; Cancel keeps it.
    CKwfBrowseForFilesDlg modal(".wav.mp3", nullptr, FALSE, 0x85);
    modal.m_nItemTypes = SHCONTF_NONFOLDERS;
    std::vector<std::string> shown;
    std::thread hand([&] {
        HWND box = uid::WaitForWindow(
            uid::Match{.className = "#32770", .text = "Auswählen von Dateien durch Ziehen in die untere Liste"},
            uid::kHangGuardMs);
        if (!box)
            return;
        HWND files = ::GetDlgItem(box, IDC_KWF_BROWSE_FILES);
        uid::WaitUntil([&] { return ListView_GetItemCount(files) >= 2; }, uid::kHangGuardMs);
        for (int i = 0; i < ListView_GetItemCount(files); ++i) {
            char name[MAX_PATH] = "";
            ListView_GetItemText(files, i, 0, name, sizeof(name));
            shown.push_back(name);
        }
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, (LPARAM)::GetDlgItem(box, IDCANCEL));
        ::Sleep(5000);  // bound: anything still open is closed so the test cannot hang
        if (::IsWindow(box))
            ::PostMessageA(box, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    hand.join();
    EXPECT_EQ(shown, (std::vector<std::string>{"b.wav", "song.MP3"}));
    EXPECT_EQ(modal.m_results.GetSize(), 0);
}

TEST_F(BrowseDlg, ShortcutFromAnotherProgramAddsItsTarget)
{
    // A shortcut to the song, made by the shell's link object.
    std::string links = root + "\\Links";
    ::CreateDirectoryA(links.c_str(), nullptr);
    std::string lnk = links + "\\Lied.lnk";
    {
        IShellLinkA* sl = nullptr;
        ASSERT_EQ(S_OK, ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&sl));
        sl->SetPath((root + "\\song.MP3").c_str());
        IPersistFile* pf = nullptr;
        ASSERT_EQ(S_OK, sl->QueryInterface(IID_IPersistFile, (void**)&pf));
        wchar_t wide[MAX_PATH];
        ::MultiByteToWideChar(CP_ACP, 0, lnk.c_str(), -1, wide, MAX_PATH);
        EXPECT_EQ(S_OK, pf->Save(wide, TRUE));
        pf->Release();
        sl->Release();
    }
    CKwfBrowseForFilesDlg* dlg = Open(".wav.mp3", FALSE, 0x85, SHCONTF_NONFOLDERS, other.c_str());
    ASSERT_NE(dlg, nullptr);

    std::string cmd = "\"" + kwftest::binDir() + "kwf_browse_drag_peer.exe\" \"" + lnk + "\" \"" + root + "\\README\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    uid::Match m;
    m.text = "Quelle";
    m.ownProcessOnly = false;
    HWND peer = uid::WaitForWindow(m, uid::kHangGuardMs);
    ASSERT_NE(peer, nullptr) << "waited for the sending program's window";
    uid::Match listMatch;
    listMatch.parent = peer;
    listMatch.id = 100;
    listMatch.ownProcessOnly = false;
    HWND peerList = uid::WaitForWindow(listMatch, uid::kHangGuardMs);
    ASSERT_NE(peerList, nullptr) << "waited for the sending program's list";
    uid::WaitUntil([&] { return ::SendMessageA(peerList, LVM_GETITEMCOUNT, 0, 0) == 2; }, uid::kHangGuardMs);
    ASSERT_TRUE(uid::Activate(peer));
    // The first row lies just below the list's header (a rectangle cannot be asked across
    // programs).
    HWND peerHeader = ::FindWindowExA(peerList, nullptr, "SysHeader32", nullptr);
    ASSERT_NE(peerHeader, nullptr);
    RECT headerRect;
    ::GetWindowRect(peerHeader, &headerRect);
    POINT from{headerRect.left + 40, headerRect.bottom + 7};
    POINT to = ScreenCenter(dlg->m_selection.m_hWnd);
    // The shortcut resolves to the song; the file without an extension passes the filter.
    EXPECT_TRUE(RunHand([&] { DragHand(from, to); }, [&] { return dlg->m_selection.GetItemCount() == 2; }))
        << "waited for the dropped files' rows";
    EXPECT_EQ(Paths(*dlg), (std::vector<std::string>{root + "\\song.MP3", root + "\\README"}));
    uid::CaptureScreen().SavePng(uid::ArtifactPath("kwf_browse_shortcut_drop.png"));
    ::PostMessageA(peer, WM_CLOSE, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pi.hProcess, uid::kHangGuardMs))
        << "waited for the sending program to end";
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

TEST_F(BrowseDlg, FolderModeNamesFoldersAndTakesAFolderDraggedFromTheTree)
{
    CKwfBrowseForFilesDlg* dlg = Open(".wav.mp3", FALSE, 0x85, SHCONTF_NONFOLDERS, root.c_str(), TRUE);
    ASSERT_NE(dlg, nullptr);
    CString caption, label;
    dlg->GetWindowText(caption);
    dlg->GetDlgItemText(IDC_KWF_BROWSE_LABEL, label);
    EXPECT_EQ(Text(caption), "Auswählen von Dateien oder Ordnern durch Ziehen in die untere Liste");
    EXPECT_EQ(Text(label), "Ausgewählte Dateien und Ordner:");

    HTREEITEM sel = dlg->m_tree.GetSelectedItem();
    ASSERT_NE(sel, nullptr);
    CString selPath;
    ASSERT_TRUE(dlg->m_tree.GetItemPath(selPath, sel));
    EXPECT_STRCASEEQ(selPath, root.c_str());
    dlg->m_tree.Expand(sel, TVE_EXPAND);
    HTREEITEM target = nullptr;
    for (HTREEITEM h = dlg->m_tree.GetChildItem(sel); h; h = dlg->m_tree.GetNextSiblingItem(h))
        if (dlg->m_tree.GetItemText(h) == "Ordner")
            target = h;
    ASSERT_NE(target, nullptr);
    ::SendMessageA(dlg->m_tree.m_hWnd, TVM_ENSUREVISIBLE, 0, (LPARAM)target);
    uid::PumpFor(200);
    CRect rc;
    ASSERT_TRUE(dlg->m_tree.GetItemRect(target, &rc, TRUE));
    POINT from = ToScreen(dlg->m_tree, POINT{rc.left + 8, (rc.top + rc.bottom) / 2});
    POINT to = ScreenCenter(dlg->m_selection.m_hWnd);
    ASSERT_TRUE(RunHand([&] { DragHand(from, to); }, [&] { return dlg->m_selection.GetItemCount() == 1; }))
        << "waited for the dragged folder's row";
    EXPECT_EQ(Paths(*dlg), std::vector<std::string>{folder});
    EXPECT_EQ(Text(dlg->m_selection.GetItemText(1, 0)), "*.*");
    // The dragged folder became the tree's selection and the file list shows it.
    CString current;
    ASSERT_TRUE(dlg->m_fileList.GetCurrentFolder(current));
    EXPECT_STRCASEEQ(current, folder.c_str());
    uid::PumpFor(300);
    uid::CaptureWindow(dlg->m_hWnd, false).SavePng(uid::ArtifactPath("kwf_browse_folder_mode.png"));
}

}  // namespace
