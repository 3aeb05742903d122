// A new user's first "+" on the conversion page of the real Sonvix2.exe: nothing remembered,
// the file chooser's tree shows the desktop and the drives at once, the user walks to a
// folder of three sound files with the keys of the tree, takes them all, and OK puts three
// rows on the page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "../ConvertResource.h"
#include "convert_program_util.h"
#include "program_test_util.h"

using namespace convtest;
using namespace progtest;

namespace {

// A short silent PCM WAV file.
bool WriteWav(const std::string& path)
{
    const DWORD rate = 44100, frames = 4410, bytes = frames * 4;
    struct {
        char riff[4] = {'R', 'I', 'F', 'F'};
        DWORD size;
        char wave[8] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        DWORD fmtSize = 16;
        WORD format = 1, channels = 2;
        DWORD rate, byteRate;
        WORD align = 4, bits = 16;
        char data[4] = {'d', 'a', 't', 'a'};
        DWORD dataSize;
    } h;
    h.size = 36 + bytes;
    h.rate = rate;
    h.byteRate = rate * 4;
    h.dataSize = bytes;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    std::string body(bytes, '\0');
    DWORD n = 0;
    const bool ok = WriteFile(f, &h, sizeof h, &n, nullptr) && WriteFile(f, body.data(), bytes, &n, nullptr);
    CloseHandle(f);
    return ok;
}

// Clicks the toolbar's green "+" (the first glyph of that colour).
bool ClickAdd(HWND bar)
{
    const uid::Image shot = uid::CaptureWindow(bar);
    int first = -1, last = -1;
    for (int x = 0; x < shot.width; ++x) {
        RECT col{x, 0, x + 1, shot.height};
        if (shot.Count(uid::MakeRgb(30, 140, 60), 20, &col) == 0)
            continue;
        if (first >= 0 && x > last + 2)
            break;
        if (first < 0)
            first = x;
        last = x;
    }
    return first >= 0 && uid::Click(bar, POINT{(first + last) / 2, shot.height / 2});
}

TEST(ConvertChooser, FirstUseReachesAFolderAndAddsItsFiles)
{
    ASSERT_EQ(RegisterAudioComponents(), S_OK);
    const std::string folder = "Z:\\tmp\\svwahl" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"\\eins.wav", "\\zwei.wav", "\\drei.wav"})
        ASSERT_TRUE(WriteWav(folder + name));
    Running run;
    ASSERT_TRUE(StartAsNewUser(run, {"/f4"}));
    ASSERT_TRUE(WaitPage(run.main, "Audio konvertieren", svrun::kProgramHangGuardMs));
    // The page's title is set before its form is shown: wait for the form's controls.
    HWND bar = nullptr, list = nullptr;
    uid::WaitUntil([&] {
        HWND form = VisibleForm(run.main);
        bar = form ? FindVisibleChild(form, IDC_CONV_TOOLBAR) : nullptr;
        list = form ? FindVisibleChild(form, IDC_CONV_LIST) : nullptr;
        return bar && list;
    }, svrun::kProgramHangGuardMs);
    ASSERT_TRUE(bar && list);
    uid::Activate(run.main);
    const int before = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));

    ASSERT_TRUE(ClickAdd(bar));
    HWND dlg = WaitDialogWith(run.process.id, "Auswählen von Dateien", 60000);
    ASSERT_NE(dlg, nullptr) << "the file chooser";
    HWND tree = GetDlgItem(dlg, 50031);
    // The desktop, its items and the computer's drives are there as the chooser shows.
    EXPECT_GE(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 5);
    const uid::RemoteTreeView items(tree);
    EXPECT_EQ(items.SelectedText(), "Desktop");
    uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("convert_chooser_first_use.png"));

    // The keys of the tree: down to the computer, its drive Z:, the folder tmp and the
    // folder with the files; each opened with the right arrow. Typing selects by name.
    uid::Activate(dlg);
    RECT rc;
    GetClientRect(tree, &rc);
    uid::Click(tree, POINT{rc.right - 8, rc.bottom - 8});  // the tree's empty part: focus only
    auto typeAndWait = [&](const std::string& typed, const std::string& shown) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            uid::PumpFor(1100);  // the tree's type-ahead starts anew after a pause
            uid::Type(typed);
            if (uid::WaitUntil([&] { return items.SelectedText() == shown; }, 10000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(typeAndWait("Arbeitsplatz", "Arbeitsplatz")) << items.SelectedText();
    // The drives below it with the down arrow.
    uid::Key(VK_RIGHT);
    bool onZ = false;
    for (int step = 0; step < 12 && !onZ; ++step) {
        onZ = uid::WaitUntil([&] { return items.SelectedText().find("Z:)") != std::string::npos; }, 1000);
        if (!onZ)
            uid::Key(VK_DOWN);
    }
    ASSERT_TRUE(onZ) << items.SelectedText();
    uid::Key(VK_RIGHT);
    ASSERT_TRUE(typeAndWait("tmp", "tmp")) << items.SelectedText();
    uid::Key(VK_RIGHT);
    const std::string name = folder.substr(folder.rfind('\\') + 1);
    ASSERT_TRUE(typeAndWait(name, name)) << items.SelectedText();

    // Its three files in the list: all selected with Control+A, then OK.
    HWND files = GetDlgItem(dlg, 50032);
    RemoteListView view(files);
    ASSERT_TRUE(uid::WaitUntil([&] { return view.Count() == 3; }, 30000)) << view.Count();
    const RECT first = view.ItemRect(0, LVIR_LABEL);
    uid::Click(files, POINT{first.left + 8, (first.top + first.bottom) / 2});
    ASSERT_TRUE(WaitFocus(files));
    uid::Key('A', {VK_CONTROL});
    ASSERT_TRUE(uid::WaitUntil([&] { return view.Selected().size() == 3; }, 10000));
    ASSERT_TRUE(ClickDialogButton(dlg, "OK"));
    ASSERT_TRUE(uid::WaitUntil([&] { return !IsWindow(dlg); }, 60000));
    EXPECT_TRUE(uid::WaitUntil(
        [&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == before + 3; }, 60000))
        << "rows: " << SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    CloseProgram(run);
    for (const char* n : {"\\eins.wav", "\\zwei.wav", "\\drei.wav"})
        DeleteFileA((folder + n).c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
