// The framework's folder chooser, run modally as the program runs it, driven by a second
// thread with the real mouse and keyboard: on a first use the tree shows the desktop and
// the computer's drives at once, read one level deep; the start folder is open on its
// subfolders and one of them is picked by a click (a missing start: the nearest folder above
// it); a folder typed into the field is taken, a missing one is not.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <shlobj.h>

#include <KWFChooserUtil.h>
#include <KWFFileTool.h>
#include <KWFFolderChooser.h>
#include <KWFResource.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "kwf_test_util.h"
#include "uidriver.h"

namespace {

// MFC finds the running application through one global CWinApp object, so the test program
// supplies one although nothing here calls it directly.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("KwfFolderChooserTest") {}
};
TestApp theApp;

// Standard dialogs share the class #32770, so the title and the visibility decide. Null means the
// dialog is not up yet, which lets RunChooser poll with it.
HWND FindChooser()
{
    for (HWND w : uid::FindWindows(uid::Match{.className = "#32770"}))
        if (uid::WindowText(w) == "Ordner suchen" && ::IsWindowVisible(w))
            return w;
    return nullptr;
}

// For TVGN_ROOT and TVGN_CARET the tree ignores the item, so callers pass null there. The other
// codes step from the given item.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT code)
{
    return (HTREEITEM)::SendMessageA(tree, TVM_GETNEXTITEM, code, (LPARAM)item);
}

// A null item or a failed request gives an empty text, so callers can pass on the result of Next
// unchecked.
std::string ItemText(HWND tree, HTREEITEM item)
{
    char text[MAX_PATH] = "";
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    return item && ::SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv) ? text : "";
}

// The file system path of an item, from the shell item the tree keeps with it.
std::string ItemPath(HWND tree, HTREEITEM item)
{
    // The item's lParam is a pointer into the tree's own data. Reading it works because the
    // chooser runs in this same process. Items without a file system path give an empty string.
    TVITEMA tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    if (!item || !::SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&tv) || !tv.lParam)
        return "";
    char path[MAX_PATH] = "";
    auto* info = reinterpret_cast<LPBCGCBITEMINFO>(tv.lParam);
    return ::SHGetPathFromIDListA(info->pidlFQ, path) ? path : "";
}

bool Expanded(HWND tree, HTREEITEM item)
{
    return (::SendMessageA(tree, TVM_GETITEMSTATE, (WPARAM)item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

// Looks at direct children only and compares the label exactly, including upper and lower case.
HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const std::string& name)
{
    for (HTREEITEM h = Next(tree, parent, TVGN_CHILD); h; h = Next(tree, h, TVGN_NEXT))
        if (ItemText(tree, h) == name)
            return h;
    return nullptr;
}

POINT ItemPoint(HWND tree, HTREEITEM item)
{
    // TVM_GETITEMRECT expects the item handle in the first bytes of the RECT it then overwrites.
    // TRUE asks for the label's rectangle alone, so the centre lies on the text and not on the
    // expand button or the empty rest of the row.
    RECT rc{};
    *reinterpret_cast<HTREEITEM*>(&rc) = item;
    ::SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void ClickButton(HWND dlg, int id)
{
    HWND button = ::GetDlgItem(dlg, id);
    RECT rc;
    ::GetClientRect(button, &rc);
    uid::Click(button, POINT{rc.right / 2, rc.bottom / 2});
}

// Runs the chooser on this thread while `hand` works it from another; the chooser's result.
struct ChooserRun {
    bool chosen = false;
    CString path;
};
// KwfChooseFolder blocks the calling thread until the dialog closes, so `hand` runs on a second
// thread. Tests collect values in locals captured by reference and check them after the return,
// when join has ended that thread.
ChooserRun RunChooser(UINT flags, const std::string& initial, const std::function<void(HWND)>& hand)
{
    ChooserRun run;
    std::atomic<bool> done{false};
    std::thread t([&] {
        HWND dlg = nullptr;
        // The condition stores the window it finds in dlg. If the time runs out, dlg is still null
        // and the hand is skipped.
        uid::WaitUntil([&] { return (dlg = FindChooser()) != nullptr; }, uid::kHangGuardMs);
        if (dlg) {
            uid::Activate(dlg);
            hand(dlg);
        }
        // Whatever the hand did, the chooser ends: a test fails, it does not hang.
        for (DWORD waited = 0; waited < uid::kHangGuardMs && !done; waited += 100)
            ::Sleep(100);
        // The dialog is looked up again, since the handle from the start may be gone by now. The
        // cancel is posted, so this thread does not wait for the dialog to handle it.
        if (!done && (dlg = FindChooser()) != nullptr)
            ::PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    run.chosen = KwfChooseFolder(nullptr, "Bitte ein Verzeichnis auswählen", flags, initial.c_str(), run.path);
    // Must be set before join: the helper thread loops on this flag, and without it join would
    // last the whole guard time.
    done = true;
    t.join();
    return run;
}

class FolderChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::CoInitialize(nullptr);
        // The tests compare paths as strings, so the root must be in the long form; a temp path
        // with 8.3 short names would not equal what the tree reports.
        CString tmp = CKWFFileTool::GetLongPath(CKWFFileTool::GetTempFolder());
        root = (LPCSTR)tmp;
        if (!root.empty() && root.back() == '\\')
            root.pop_back();
        // The process id keeps runs at the same time out of each other's folders.
        root += "\\ordnerwahl" + std::to_string(::GetCurrentProcessId());
        // CreateDirectory makes one level per call, so the empty entry creates the root first and
        // each parent stands before its child.
        for (const char* d : {"", "\\DVD", "\\DVD\\VIDEO_TS", "\\Musik"})
            ASSERT_TRUE(::CreateDirectoryA((root + d).c_str(), nullptr)) << root + d;
    }
    void TearDown() override
    {
        kwftest::removeTree(root);
        ::CoUninitialize();
    }
    std::string root;
};

TEST_F(FolderChooser, FirstUseShowsTheDesktopAndTheDrivesAtOnce)
{
    std::string drivesText, zText;
    // zRead starts as true so that a tree without drive Z: fails this check too, instead of
    // passing because nothing was looked at.
    bool rootSelected = false, zRead = true, drivesOpen = false;
    const ChooserRun run = RunChooser(0x241, "", [&](HWND dlg) {
        HWND tree = ::GetDlgItem(dlg, IDC_KWF_FOLDER_TREE);
        HTREEITEM hRoot = Next(tree, nullptr, TVGN_ROOT);
        rootSelected = hRoot && Next(tree, nullptr, TVGN_CARET) == hRoot;
        // The computer is the desktop's item that holds the drives.
        for (HTREEITEM h = Next(tree, hRoot, TVGN_CHILD); h; h = Next(tree, h, TVGN_NEXT)) {
            // The computer is recognised by a child whose path is Z:\, not by its label, which
            // depends on the system's language. The test therefore needs a drive Z: on the
            // machine.
            for (HTREEITEM d = Next(tree, h, TVGN_CHILD); d; d = Next(tree, d, TVGN_NEXT)) {
                if (ItemPath(tree, d) == "Z:\\") {
                    drivesText = ItemText(tree, h);
                    drivesOpen = Expanded(tree, h);
                    zText = ItemText(tree, d);
                    zRead = Next(tree, d, TVGN_CHILD) != nullptr;
                }
            }
        }
        uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("kwf_folder_chooser_first_use.png"));
        ClickButton(dlg, IDCANCEL);
    });
    EXPECT_TRUE(rootSelected) << "without a start the desktop is selected";
    EXPECT_FALSE(drivesText.empty()) << "drive Z: is shown below the computer";
    EXPECT_TRUE(drivesOpen) << drivesText;
    EXPECT_NE(zText.find("Z:"), std::string::npos) << zText;
    EXPECT_FALSE(zRead) << "a drive is read when the user opens it, not before";
    EXPECT_FALSE(run.chosen) << "Cancel chooses nothing";
}

TEST_F(FolderChooser, AFolderBelowTheStartIsPickedByAClick)
{
    std::string started, status;
    bool startOpen = false;
    const ChooserRun run = RunChooser(0x55, root, [&](HWND dlg) {
        HWND tree = ::GetDlgItem(dlg, IDC_KWF_FOLDER_TREE);
        HTREEITEM start = Next(tree, nullptr, TVGN_CARET);
        started = ItemPath(tree, start);
        // The start folder is open on its subfolders; a click picks the DVD folder.
        startOpen = Expanded(tree, start);
        HTREEITEM dvd = ChildNamed(tree, start, "DVD");
        // Leaving without a click is enough: RunChooser cancels the dialog after the guard time,
        // and the checks on the result then fail.
        if (!dvd)
            return;
        uid::Click(tree, ItemPoint(tree, dvd));
        // The selection and the status line are awaited separately, so OK is pressed only after
        // both have followed the click or the guard time has run out.
        uid::WaitUntil([&] { return Next(tree, nullptr, TVGN_CARET) == dvd; }, uid::kHangGuardMs);
        uid::WaitUntil([&] { return uid::WindowText(::GetDlgItem(dlg, IDC_KWF_FOLDER_STATUS)) == root + "\\DVD"; },
                       uid::kHangGuardMs);
        status = uid::WindowText(::GetDlgItem(dlg, IDC_KWF_FOLDER_STATUS));
        ClickButton(dlg, IDOK);
    });
    EXPECT_EQ(started, root) << "the chooser opens on its start folder";
    EXPECT_TRUE(startOpen) << "with its subfolders shown";
    EXPECT_EQ(status, root + "\\DVD") << "the status line shows the selected folder";
    EXPECT_TRUE(run.chosen);
    EXPECT_EQ(std::string((LPCSTR)run.path), root + "\\DVD");
}

TEST_F(FolderChooser, AMissingStartOpensOnTheNearestFolderAboveIt)
{
    // The rows cover a trailing backslash that is dropped, two missing levels that lead back to
    // the root, and forward slashes: root/DVD/weg opens on root\DVD.
    struct Case {
        std::string start, shown;
    } cases[] = {{root + "\\DVD\\VIDEO_TS\\", root + "\\DVD\\VIDEO_TS"},
                 {root + "\\fehlt\\tiefer", root},
                 {root + "/DVD/weg", root + "\\DVD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::string started;
        RunChooser(0x55, c.start, [&](HWND dlg) {
            HWND tree = ::GetDlgItem(dlg, IDC_KWF_FOLDER_TREE);
            started = ItemPath(tree, Next(tree, nullptr, TVGN_CARET));
            ClickButton(dlg, IDCANCEL);
        });
        EXPECT_EQ(started, c.shown);
    }
}

TEST_F(FolderChooser, ATypedFolderIsTakenAndAMissingOneKeepsTheChooserOpen)
{
    // The bare name "Musik" has to resolve against the start folder, so it ends at the same path
    // as the full one.
    struct Case {
        std::string typed;
        bool taken;
    } cases[] = {{root + "\\Musik", true}, {"Musik", true}, {root + "\\fehlt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool stayedOpen = false;
        const ChooserRun run = RunChooser(0x55, root, [&](HWND dlg) {
            HWND edit = ::GetDlgItem(dlg, IDC_KWF_FOLDER_EDIT);
            // The click gives the field the focus. Home and then Shift+End select the old text, so
            // the typed text replaces it instead of being added to it.
            uid::Click(edit, POINT{5, 5});
            uid::PumpFor(300);
            uid::Key(VK_HOME);
            uid::Key(VK_END, {VK_SHIFT});
            uid::Type(c.typed);
            uid::WaitUntil([&] { return uid::WindowText(edit) == c.typed; }, uid::kHangGuardMs);
            ClickButton(dlg, IDOK);
            // A refused folder must leave the dialog up. The half second gives it time to close
            // wrongly before the look, and Cancel then ends the modal call.
            if (!c.taken) {
                uid::PumpFor(500);
                stayedOpen = ::IsWindow(dlg) && ::IsWindowVisible(dlg);
                ClickButton(dlg, IDCANCEL);
            }
        });
        EXPECT_EQ(run.chosen, c.taken);
        if (c.taken)
            EXPECT_STRCASEEQ((LPCSTR)run.path, (root + "\\Musik").c_str());
        else
            EXPECT_TRUE(stayedOpen);
    }
}

}  // namespace
