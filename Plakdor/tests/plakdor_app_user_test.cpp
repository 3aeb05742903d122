// The label editor tried as a new user tries it, by real clicks and keys on the real program:
// a label built over a picture shows every object as it is made, is saved, reopened the same
// and printed where the screen shows it; the recent files open from the File menu; File ›
// Exit asks to save and ends the program; damaged files and pictures each get a message and
// are left as they were; the framework's texts are English; label templates without the
// suite's install folder survive a restart and print every element whole.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plakdor_app_program.h"
#include "plakdor_app_user_files.h"
#include "test_printer.h"
#include "uidriver.h"

namespace {

using namespace plakdor_app;
using namespace plakdor_files;

// No window manager runs on the test desktop, and Wine waits two seconds for one each time
// it hides a window it leaves to the manager (every top-level window of the program when it
// ends). For these tests Wine manages the program's windows itself, as Windows does, so what
// is timed is the program.
struct UnmanagedWindows : testing::Environment {
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\Plakdor.exe";
    void SetUp() override
    {
        ::RegSetKeyValueA(HKEY_CURRENT_USER, (std::string(kKey) + "\\X11 Driver").c_str(), "Managed", REG_SZ, "N", 2);
    }
    void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
};
testing::Environment* const g_unmanaged = testing::AddGlobalTestEnvironment(new UnmanagedWindows);

// The print dialog the program opens is answered with Enter (its default button: Print);
// the job the label printer wrote goes to <artifacts>/<job>.ps.
bool PrintWithEnter(const Program& p, const std::string& job)
{
    HWND print = nullptr;
    if (!uid::WaitUntil([&] { return (print = p.DialogTitled("")) != nullptr; }, uid::kHangGuardMs))
        return false;
    uid::PumpFor(500);  // the dialog fills its printer list first
    uid::Activate(print);
    uid::Key(VK_RETURN);
    return test_printer::CollectJob(test_printer::kLabel, job);
}

// Pixels of the view near a colour inside a rectangle.
int CountIn(const uid::Image& img, uid::Rgb colour, int tolerance, RECT r)
{
    return img.Empty() ? 0 : img.Count(colour, tolerance, &r);
}

bool Dark(uid::Rgb c) { return uid::Red(c) < 90 && uid::Green(c) < 90 && uid::Blue(c) < 90; }

int DarkIn(const uid::Image& img, RECT r)
{
    int n = 0;
    for (int y = std::max<LONG>(r.top, 0); !img.Empty() && y < std::min<LONG>(r.bottom, img.height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, img.width); ++x)
            n += Dark(img.At(x, y));
    return n;
}

// Waits until the view shows what `ok` wants; the last capture.
uid::Image WaitForView(HWND view, const std::function<bool(const uid::Image&)>& ok, bool* met)
{
    uid::Image img;
    *met = uid::WaitUntil(
        [&] {
            img = uid::CaptureWindow(view);
            return !img.Empty() && ok(img);
        },
        uid::kHangGuardMs);
    return img;
}

// The label square of a view capture (pixels 25..625: model units 100..2500).
uid::Image LabelSquare(const uid::Image& view)
{
    uid::Image out;
    if (view.width < 625 || view.height < 625)
        return out;
    out.width = out.height = 600;
    for (int y = 25; y < 625; ++y)
        for (int x = 25; x < 625; ++x)
            out.pixels.push_back(view.At(x, y));
    return out;
}

void WritePpm(const uid::Image& img, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << img.width << " " << img.height << "\n255\n";
    for (uid::Rgb c : img.pixels) {
        const char px[3] = {char(uid::Red(c)), char(uid::Green(c)), char(uid::Blue(c))};
        out.write(px, 3);
    }
}

// The mouse rests on an empty spot of the view (no software cursor drawn) and the view is
// captured once two captures agree.
uid::Image SettledView(HWND view)
{
    uid::MoveTo(view, {640, 640});
    uid::PumpFor(200);
    uid::Image last, now;
    uid::WaitUntil(
        [&] {
            now = uid::CaptureWindow(view);
            const bool same = !now.Empty() && now.pixels == last.pixels;
            last = now;
            return same;
        },
        uid::kHangGuardMs);
    return now;
}

// ---- a label made by clicks ---------------------------------------------------------------

// The label as a user makes it: right after the start a file opens without a question about
// the untouched new document; over a picture (the "Bitmap" tool) come a rectangle, an
// ellipse, a rich text typed in place and a text effect from its dialog, each showing on the
// screen as soon as it is made. Saved ("Save as"), printed (Ctrl+P, Enter: the job and the
// screen are left for check_plakdor_app_label.py), made new and opened again: the label
// shows pixel for pixel as before. Saved once more under another name: both files are in the
// File menu, one opens by a click on it, the other by Alt+F, 1. A change, then File › Exit
// by the mouse: "Save changes to ...?", No, and the program ends.
TEST(PlakdorUser, LabelMadeByClicksIsShownSavedReopenedPrintedAndLeft)
{
    ASSERT_TRUE(test_printer::Use(test_printer::kLabel)) << "the label test printer is not installed";
    const std::string dir = TempFolder("plakdor_user");
    const std::string jpg = dir + "red.jpg", first = dir + "first.pkd", label = dir + "label.pkd",
                      copy = dir + "copy.pkd";
    ASSERT_TRUE(WriteBytes(jpg, RedJpeg()));
    ASSERT_TRUE(WriteBytes(first, std::vector<unsigned char>(32, 0)));
    ::DeleteFileA(label.c_str());
    ::DeleteFileA(copy.c_str());
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Morvent\\Sonvix2\\Plakdor\\Recent File List");

    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    HWND view = p.view;
    ASSERT_TRUE(ShowWholeLabel(p));

    std::string prompt;
    ASSERT_TRUE(uid::Key('O', {VK_CONTROL}));
    ASSERT_TRUE(TypeIntoFileDialog(p, first));
    EXPECT_TRUE(TitleBecomes(p, Title(first), &prompt)) << uid::WindowText(p.main);
    EXPECT_EQ(prompt, "") << "asked about the untouched new document";
    ASSERT_TRUE(uid::Activate(p.main));

    // The picture: "Bitmap", the file typed into the file dialog. It lies across the top half.
    bool shown = false;
    ASSERT_TRUE(ClickTool(p, kToolPicture));
    ASSERT_TRUE(TypeIntoFileDialog(p, jpg));
    const RECT pictureArea{60, 60, 590, 320};
    uid::Image img = WaitForView(view, [&](const uid::Image& i) {
        return CountIn(i, 0xFF0000, 40, pictureArea) > 500 * 240;
    }, &shown);
    ASSERT_TRUE(shown) << "the picture is drawn";
    img.SavePng(uid::ArtifactPath("plakdor_user_1_picture.png"));

    // Objects above it: each shows at once, over the picture, and the selection frame lies
    // on the object just made (its handles at its corners, not elsewhere).
    struct Shape {
        int tool;
        POINT from, to;
        const char* shot;
    } shapes[] = {{kToolRectangle, {80, 80}, {180, 160}, "plakdor_user_2_rectangle.png"},
                  {kToolEllipse, {250, 80}, {350, 160}, "plakdor_user_3_ellipse.png"}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.shot);
        ASSERT_TRUE(ClickTool(p, s.tool));
        ASSERT_TRUE(uid::Drag(view, s.from, s.to));
        const RECT middle{(s.from.x + s.to.x) / 2 - 10, (s.from.y + s.to.y) / 2 - 10, (s.from.x + s.to.x) / 2 + 10,
                          (s.from.y + s.to.y) / 2 + 10};
        // The handle squares: 20 model units (5 pixels) round each corner, black.
        const RECT handle{s.to.x - 4, s.to.y - 4, s.to.x + 4, s.to.y + 4};
        img = WaitForView(view, [&](const uid::Image& i) {
            return DarkIn(i, middle) == 400 && DarkIn(i, handle) >= 60;
        }, &shown);
        img.SavePng(uid::ArtifactPath(s.shot));
        EXPECT_TRUE(shown) << "dark in the middle " << DarkIn(img, middle) << "/400, at the handle " << DarkIn(img, handle);
    }
    // The ellipse keeps the picture at its bounding box's corners.
    EXPECT_GT(CountIn(img, 0xFF0000, 40, RECT{256, 84, 262, 90}), 30);

    // A rich text below the picture: drawn, clicked to write in it, text typed, a click
    // beside it ends the writing; the text shows in the label.
    ASSERT_TRUE(ClickTool(p, kToolRichText));
    ASSERT_TRUE(uid::Drag(view, {380, 420}, {600, 480}));
    HWND text = StartWriting(p, {480, 450});
    ASSERT_NE(text, nullptr) << "writing in place";
    ASSERT_TRUE(uid::Type("Plakdor"));
    uid::PumpFor(300);
    EXPECT_EQ(uid::WindowText(p.main), Title(first)) << "the title while the text is written";
    ASSERT_TRUE(uid::Click(view, {500, 580}));
    const RECT textArea{380, 420, 600, 480};
    img = WaitForView(view, [&](const uid::Image& i) { return !::IsWindowVisible(text) && DarkIn(i, textArea) > 60; },
                      &shown);
    img.SavePng(uid::ArtifactPath("plakdor_user_4_richtext.png"));
    EXPECT_TRUE(shown) << "the typed text shows in the label: " << DarkIn(img, textArea) << " dark pixels";

    // A text effect from its dialog: text and radius typed, OK; it lies round the middle.
    const RECT effectArea{230, 230, 420, 420};
    const int darkBefore = DarkIn(img, effectArea);
    ASSERT_TRUE(ClickTool(p, kToolTextEffect));
    HWND effects = nullptr;
    ASSERT_TRUE(
        uid::WaitUntil([&] { return (effects = p.DialogTitled("Text effects")) != nullptr; }, uid::kHangGuardMs));
    auto typeInto = [&](int id, const std::string& value) {
        ClickMiddle(::GetDlgItem(effects, id));
        uid::Key(VK_END);
        uid::Key(VK_HOME, {VK_SHIFT});
        uid::Type(value);
    };
    typeInto(1101, "ROUND AND ROUND THE LABEL");
    typeInto(1105, "300");
    uid::PumpFor(200);
    uid::CaptureWindow(effects, false).SavePng(uid::ArtifactPath("plakdor_user_text_effects.png"));
    ASSERT_TRUE(ClickMiddle(DialogButton(effects, "OK")));
    img = WaitForView(view, [&](const uid::Image& i) { return DarkIn(i, effectArea) > darkBefore + 300; }, &shown);
    img.SavePng(uid::ArtifactPath("plakdor_user_5_texteffect.png"));
    EXPECT_TRUE(shown) << "the text effect: " << DarkIn(img, effectArea) << " dark pixels, " << darkBefore << " before";

    // Nothing selected (a click on the grey beside the label), then Save as, Print.
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Click(view, {640, 300}));
    const uid::Image before = LabelSquare(SettledView(view));
    ASSERT_FALSE(before.Empty());
    ASSERT_TRUE(MenuKeys(p, 'F', 'A'));  // File, Save as
    ASSERT_TRUE(TypeIntoFileDialog(p, label));
    EXPECT_TRUE(TitleBecomes(p, Title(label))) << uid::WindowText(p.main);
    ASSERT_TRUE(uid::Activate(p.main));
    // For the checker: the screen's label square and where the objects lie in it (label
    // square pixels: four model units each, as the job rendered at 127 dpi).
    const std::string art = test_printer::Artifacts();
    WritePpm(before, test_printer::UnixToWindows(art + "/plakdor_user_label_screen.ppm"));
    std::ofstream(test_printer::UnixToWindows(art + "/plakdor_user_label_regions.txt"), std::ios::trunc)
        << "picture red 25 25 575 300\n"
        << "rectangle dark 47 47 163 143\n"
        << "ellipse dark 217 47 333 143\n"
        << "richtext dark 347 387 583 463\n"
        << "texteffect dark 217 217 383 383\n";
    ASSERT_TRUE(uid::Key('P', {VK_CONTROL}));
    EXPECT_TRUE(PrintWithEnter(p, "plakdor_user_label")) << "no print job";

    // New (nothing to ask: saved), then the file again: the same pixels. The keys wait for
    // the print's own dialog to have gone (a disabled window takes no shortcut).
    ASSERT_TRUE(uid::WaitUntil([&] { return ::IsWindowEnabled(p.main) && !p.HasDialog(); }, uid::kHangGuardMs));
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Key('N', {VK_CONTROL}));
    prompt.clear();
    EXPECT_TRUE(TitleBecomes(p, "Untitled - Plakdor ", &prompt));
    EXPECT_EQ(prompt, "") << "asked about a saved document";
    ASSERT_TRUE(uid::Key('O', {VK_CONTROL}));
    ASSERT_TRUE(TypeIntoFileDialog(p, label));
    ASSERT_TRUE(TitleBecomes(p, Title(label)));
    const uid::Image after = LabelSquare(SettledView(view));
    if (after.pixels != before.pixels) {
        uid::Image(before).SavePng(uid::ArtifactPath("plakdor_user_saved.png"));
        uid::Image(after).SavePng(uid::ArtifactPath("plakdor_user_reopened.png"));
    }
    EXPECT_TRUE(after.pixels == before.pixels) << "the reopened label looks different";

    // A second file; both in the File menu.
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(MenuKeys(p, 'F', 'A'));
    ASSERT_TRUE(TypeIntoFileDialog(p, copy));
    ASSERT_TRUE(TitleBecomes(p, Title(copy)));
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Key('N', {VK_CONTROL}));
    ASSERT_TRUE(TitleBecomes(p, "Untitled - Plakdor "));
    // File menu by the mouse: New ... Recently used: 1 copy, 2 label, 3 first; separator; Exit.
    HWND menu = ClickFileMenu(p);
    ASSERT_NE(menu, nullptr) << "the File menu";
    uid::CaptureWindow(menu, false).SavePng(uid::ArtifactPath("plakdor_user_file_menu.png"));
    ASSERT_TRUE(uid::Click(menu, FromMenuBottom(menu, 2, 1)));  // "2 ...label.pkd"
    EXPECT_TRUE(TitleBecomes(p, Title(label))) << "the second recent file: " << uid::WindowText(p.main);
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(MenuKeys(p, 'F', '2'));  // label.pkd went first when it opened
    EXPECT_TRUE(TitleBecomes(p, Title(copy))) << "Alt+F, 2: " << uid::WindowText(p.main);

    // A change, then File › Exit by the mouse.
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(ClickTool(p, kToolRectangle));
    ASSERT_TRUE(uid::Drag(view, {100, 520}, {200, 600}));
    uid::PumpFor(300);
    menu = ClickFileMenu(p);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(uid::Click(menu, FromMenuBottom(menu, 0, 0)));  // "Exit"
    HWND question = nullptr;
    ASSERT_TRUE(uid::WaitUntil([&] { return (question = p.FindDialog("Save changes")) != nullptr; }, uid::kHangGuardMs))
        << "Exit asks nothing";
    EXPECT_EQ(uid::ReadDialog(question).text, "Save changes to copy.pkd?");
    uid::CaptureWindow(question, false).SavePng(uid::ArtifactPath("plakdor_user_exit_question.png"));
    ASSERT_TRUE(ClickMiddle(::GetDlgItem(question, IDNO)));
    const DWORD ended = ::WaitForSingleObject(p.pi.hProcess, uid::kHangGuardMs);
    if (ended != WAIT_OBJECT_0) {
        uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_user_exit_stuck.png"));
        for (HWND h : uid::FindWindows({.visibleOnly = false, .ownProcessOnly = false})) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(h, &pid);
            if (pid == p.pi.dwProcessId)
                printf("  window %p class %s text '%s' visible %d\n", (void*)h, uid::ClassName(h).c_str(),
                       uid::WindowText(h).c_str(), ::IsWindowVisible(h));
        }
    }
    EXPECT_EQ(ended, WAIT_OBJECT_0) << "the program still runs after No";
    DWORD code = 99;
    ::GetExitCodeProcess(p.pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    for (const std::string& f : {jpg, first, label, copy})
        ::DeleteFileA(f.c_str());
}

// ---- label templates of the label editor on its own ---------------------------------------

// The main program's install folder (HKLM "Software\Morvent\Sonvix" "InstallDir", as the
// program reads it), put back as it was when the object goes.
struct InstallDirGone {
    static constexpr const char* kKey = "Software\\Morvent\\Sonvix";
    bool had = false;
    std::string old;
    InstallDirGone()
    {
        char buf[512] = {};
        DWORD size = sizeof buf - 1;
        had = ::RegGetValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir", RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS;
        old = buf;
        ::RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir");
    }
    ~InstallDirGone()
    {
        if (had)
            ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir", REG_SZ, old.c_str(), DWORD(old.size() + 1));
    }
};

std::string UserTemplateFile()
{
    char appData[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    return std::string(appData) + "\\Morvent\\Sonvix2\\Plakdor\\labels.cde";
}

// Started without the suite's install folder, a template made in "Label setup" (File menu by
// keys; New, its name typed; element A "Current side", B "CD" at 130 mm chosen with the
// keys; OK) is kept in the user's application data and is active again after a restart.
// There, with the front cover filled by a rectangle, the CD in its upper half, and the front
// cover active, Ctrl+P prints both whole (check_plakdor_app_label.py looks at every band of the
// job) and the front cover is still active with its selection.
TEST(PlakdorUser, TemplateWithoutInstallFolderSurvivesARestartAndPrintsWhole)
{
    ASSERT_TRUE(test_printer::Use(test_printer::kLabel)) << "the label test printer is not installed";
    InstallDirGone noInstall;
    const std::string file = UserTemplateFile();
    ::DeleteFileA(file.c_str());
    const char* profile = "Software\\Morvent\\Sonvix2\\Plakdor";
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, profile, "ActiveLabelType");
    {
        Program p;
        ASSERT_TRUE(p.StartForDrawing());
        ASSERT_TRUE(MenuKeys(p, 'F', 'L'));  // File, Label configuration
        HWND setup = nullptr;
        ASSERT_TRUE(
            uid::WaitUntil([&] { return (setup = p.DialogTitled("Label setup")) != nullptr; }, uid::kHangGuardMs));
        ASSERT_TRUE(ClickMiddle(DialogButton(setup, "New...")));
        HWND name = nullptr;
        ASSERT_TRUE(
            uid::WaitUntil([&] { return (name = p.DialogTitled("New template")) != nullptr; }, uid::kHangGuardMs));
        ASSERT_TRUE(ClickMiddle(::GetDlgItem(name, 1043)));
        ASSERT_TRUE(uid::Type("Cover and CD"));
        ASSERT_TRUE(uid::Key(VK_RETURN));
        ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindow(name) || !::IsWindowVisible(name); }, uid::kHangGuardMs));
        // B: its type list opened by a click, "CD" chosen with the keys; left 1300 (0.1 mm).
        ASSERT_TRUE(ClickMiddle(::GetDlgItem(setup, 1093)));
        uid::PumpFor(300);
        for (int i = 0; i < 4; ++i)
            uid::Key(VK_DOWN);
        uid::Key(VK_RETURN);
        ASSERT_TRUE(ClickMiddle(::GetDlgItem(setup, 1094)));
        uid::Key(VK_END);
        uid::Key(VK_HOME, {VK_SHIFT});
        uid::Type("1300");
        uid::PumpFor(200);
        uid::CaptureWindow(setup, false).SavePng(uid::ArtifactPath("plakdor_user_label_setup.png"));
        ASSERT_TRUE(ClickMiddle(DialogButton(setup, "OK")));
        ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindow(setup) || !::IsWindowVisible(setup); }, uid::kHangGuardMs));
        EXPECT_NE(::GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << "kept in " << file;
        EXPECT_EQ(p.Stop(), 0u);
    }
    const std::vector<unsigned char> kept = ReadBytes(file);
    EXPECT_GT(kept.size(), 4u) << "no template in " << file;

    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    ASSERT_TRUE(ShowWholeLabel(p));
    HWND view = p.view, parts = ::GetDlgItem(p.main, 32817);
    // The CD (the outlook bar's first button) filled in its upper half, then the front cover
    // (the second button) filled whole.
    const struct {
        POINT button, to;
    } fills[] = {{{48, 58}, {620, 300}}, {{48, 122}, {620, 620}}};
    for (const auto& f : fills) {
        ASSERT_TRUE(uid::Click(parts, f.button));
        uid::PumpFor(300);
        ASSERT_TRUE(ClickTool(p, kToolRectangle));
        ASSERT_TRUE(uid::Drag(view, {30, 30}, f.to));
        uid::PumpFor(300);
    }
    bool shown = false;
    uid::Image img = WaitForView(view, [](const uid::Image& i) { return Dark(i.At(40, 600)); }, &shown);
    ASSERT_FALSE(img.Empty());
    EXPECT_TRUE(shown) << "the front cover is shown";
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Key('P', {VK_CONTROL}));
    EXPECT_TRUE(PrintWithEnter(p, "plakdor_user_template")) << "no print job";
    // The front cover is still the part shown, its rectangle selected (a handle at a corner).
    img = SettledView(view);
    img.SavePng(uid::ArtifactPath("plakdor_user_after_print.png"));
    EXPECT_TRUE(Dark(img.At(40, 600))) << "the CD is shown after printing";
    EXPECT_TRUE(Dark(img.At(620 + 3, 620 + 3))) << "the selection's handle";
    EXPECT_EQ(p.Stop(), 0u);
    ::DeleteFileA(file.c_str());
    ::RegDeleteKeyValueA(HKEY_CURRENT_USER, profile, "ActiveLabelType");
}

}  // namespace
