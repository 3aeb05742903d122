// The "Audio auslesen" page's folder chooser in the real Sonvix2.exe, met as a new user meets
// it (nothing remembered): the source's browse button opens the chooser on the desktop with
// the drives shown at once; the user opens the drive holding the DVD folders by a double
// click, picks a DVD folder by a click and OK, and the page reads it. Opened again, the
// chooser starts on that folder.
#include "convert_program_util.h"

#include <cstdio>

#include "CdDisc.h"
#include "dvdform_test_util.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

namespace {

// The bound of every wait for the program to show or take something: only a hang reaches it
// (Wine's chooser fills its tree late on a machine loaded several times over).
constexpr DWORD kGuardMs = uid::kHangGuardMs;

// The program's visible folder chooser (its caption and tree); null when none shows.
HWND ShownChooser(DWORD pid)
{
    for (HWND w : uid::FindWindows({.className = "#32770", .ownProcessOnly = false})) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid && IsWindowVisible(w) && uid::WindowText(w) == "Ordner suchen" &&
            FindWindowExA(w, nullptr, "SysTreeView32", nullptr) != nullptr)
            return w;
    }
    return nullptr;
}

POINT CentreOf(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// A shown item of the tree (text containing `part`) brought into view with the tree's scroll
// wheel as a user does; its rectangle, empty when it is not there.
RECT ShownItem(HWND tree, const uid::RemoteTreeView& items, const std::string& part)
{
    HTREEITEM item = nullptr;
    if (!uid::WaitUntil([&] { return (item = items.FindShown(part)) != nullptr; }, kGuardMs))
        return RECT{};
    RECT client{};
    GetClientRect(tree, &client);
    for (int scroll = 0; scroll < 100; ++scroll) {
        const RECT rc = items.ItemRect(item);
        if (rc.bottom > rc.top && rc.top >= client.top && rc.bottom <= client.bottom)
            return rc;
        uid::MoveTo(tree, CentreOf(client));
        uid::Wheel(rc.top < client.top ? 1 : -1);
        uid::PumpFor(100);
    }
    return RECT{};
}

class DvdProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The DVD folders are on a drive of their own, as a disc or a stick would be.
        std::string error;
        s_drive = cdtest::MapDiskDrive(cdtest::Wide(dvdtest::FixtureDir()), &error);
        ASSERT_NE(s_drive, 0) << error;
    }
    static void TearDownTestSuite()
    {
        cdtest::UnmapDrive(s_drive);
        s_drive = 0;
    }
    static inline wchar_t s_drive = 0;
};

TEST_F(DvdProgram, AFirstUserPicksADvdFolderByClicks)
{
    Running run;
    ASSERT_TRUE(StartAsNewUser(run, {"/f12"}));
    ASSERT_TRUE(WaitPage(run.main, "Audio auslesen", kGuardMs));
    uid::Activate(run.main);
    HWND form = VisibleForm(run.main);
    HWND source = FindVisibleChild(form, IDC_DVD_SOURCE);
    HWND convert = FindVisibleChild(form, IDC_DVD_CONVERT);
    HWND browse = dvdtest::BrowseButtonOf(source);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(Text(source), "") << "nothing remembered";

    // The chooser opens with the computer's drives shown, this one's among them.
    const std::string drive = std::string(1, char(s_drive)) + ":";
    const double clicked = dvdtest::SecondsNow();
    ASSERT_TRUE(ClickControl(browse));
    HWND chooser = nullptr;
    ASSERT_TRUE(uid::WaitUntil([&] { return (chooser = ShownChooser(run.process.id)) != nullptr; }, kGuardMs));
    HWND tree = FindWindowExA(chooser, nullptr, "SysTreeView32", nullptr);
    const uid::RemoteTreeView items(tree);
    ASSERT_TRUE(uid::WaitUntil([&] { return items.FindShown(drive + ")") != nullptr; }, kGuardMs));
    std::printf("chooser open with its drives after %.0f ms\n", (dvdtest::SecondsNow() - clicked) * 1000);
    uid::CaptureWindow(chooser, false).SavePng(uid::ArtifactPath("dvdform_program_chooser.png"));

    // A double click opens the drive; a click picks the DVD folder, OK takes it.
    const RECT driveRect = ShownItem(tree, items, drive + ")");
    ASSERT_GT(driveRect.bottom, driveRect.top) << drive;
    ASSERT_TRUE(uid::DoubleClick(tree, CentreOf(driveRect)));
    const RECT alpha = ShownItem(tree, items, "alpha");
    ASSERT_GT(alpha.bottom, alpha.top) << "the drive's folders";
    uid::PumpFor(GetDoubleClickTime() + 100);  // no double click with the one before
    ASSERT_TRUE(uid::Click(tree, CentreOf(alpha)));
    ASSERT_TRUE(uid::WaitUntil([&] { return items.SelectedText() == "alpha"; }, kGuardMs));
    uid::CaptureWindow(chooser, false).SavePng(uid::ArtifactPath("dvdform_program_chooser_alpha.png"));
    ASSERT_TRUE(ClickDialogButton(chooser, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(chooser); }, kGuardMs));

    // The page reads the disc: its titles can be converted.
    EXPECT_EQ(Text(source), drive + "\\alpha");
    EXPECT_TRUE(uid::WaitUntil([&] { return IsWindowEnabled(convert) != FALSE; }, kGuardMs)) << "the disc's titles";
    EXPECT_EQ(WaitDialogWith(run.process.id, "", 300), nullptr) << "no message";

    // Opened again, the chooser starts on the folder in the field.
    ASSERT_TRUE(ClickControl(browse));
    ASSERT_TRUE(uid::WaitUntil([&] { return (chooser = ShownChooser(run.process.id)) != nullptr; }, kGuardMs));
    const uid::RemoteTreeView again(FindWindowExA(chooser, nullptr, "SysTreeView32", nullptr));
    EXPECT_TRUE(uid::WaitUntil([&] { return again.SelectedText() == "alpha"; }, kGuardMs)) << again.SelectedText();
    uid::CaptureWindow(chooser, false).SavePng(uid::ArtifactPath("dvdform_program_chooser_again.png"));
    ASSERT_TRUE(ClickDialogButton(chooser, "Abbrechen"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(chooser); }, kGuardMs));
    EXPECT_EQ(Text(source), drive + "\\alpha");
    CloseProgram(run);
}

}  // namespace
