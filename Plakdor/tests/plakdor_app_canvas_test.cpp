// What the label editor's window shows is the label it saves: after each step a user takes
// (drawing, moving and resizing by the mouse, Edit › Undo, Ctrl+Z and Ctrl+Y, the parts of
// the selection bar) the canvas equals, pixel for pixel, the saved file opened afresh in a
// second program (the same object selected there by a click). A discarded label leaves
// nothing in the next one; a text effect is selected by its text, not by its whole square.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "plakdor_app_program.h"
#include "plakdor_app_user_files.h"
#include "uidriver.h"

namespace {

using namespace plakdor_app;
using namespace plakdor_files;

// Wine manages the program's windows itself, as in the other user tests (no window manager
// runs on the test desktop).
struct UnmanagedWindows : testing::Environment {
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\Plakdor.exe";
    void SetUp() override
    {
        ::RegSetKeyValueA(HKEY_CURRENT_USER, (std::string(kKey) + "\\X11 Driver").c_str(), "Managed", REG_SZ, "N", 2);
    }
    void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
};
testing::Environment* const g_unmanaged = testing::AddGlobalTestEnvironment(new UnmanagedWindows);

// The buttons of the selection bar, in its order.
enum PartButton { kTheCd = 0, kCoverFront = 1, kCoverInside = 2, kCoverBack = 3 };
POINT ButtonOf(PartButton b) { return POINT{48, 58 + 64 * int(b)}; }

constexpr POINT kNowhere{-1, -1};

// The label square of the view (pixels 25..625: model units 100..2500), once the mouse rests
// beside it and two captures agree.
uid::Image LabelSquareOf(HWND view)
{
    uid::MoveTo(view, {640, 640});
    uid::Image last, now;
    uid::WaitUntil(
        [&] {
            now = uid::CaptureWindow(view);
            const bool same = !now.Empty() && now.pixels == last.pixels;
            last = now;
            return same;
        },
        uid::kHangGuardMs);
    uid::Image out;
    if (now.width < 625 || now.height < 625)
        return out;
    out.width = out.height = 600;
    for (int y = 25; y < 625; ++y)
        for (int x = 25; x < 625; ++x)
            out.pixels.push_back(now.At(x, y));
    return out;
}

// Ctrl+S in the program; true once the file is there again.
bool SaveByKeys(const Program& p, const std::string& path)
{
    ::DeleteFileA(path.c_str());
    if (!uid::WaitUntil([&] { return ::IsWindowEnabled(p.main) && !p.HasDialog(); }, uid::kHangGuardMs)) {
        std::printf("SaveByKeys: the main window is %s, %s\n", ::IsWindowEnabled(p.main) ? "enabled" : "disabled",
                    p.HasDialog() ? "a dialog is open" : "no dialog");
        uid::CaptureWindow(::GetDesktopWindow(), false).SavePng(uid::ArtifactPath("plakdor_canvas_save_blocked.png"));
        return false;
    }
    // The shortcut belongs to the main window (the toolbox was clicked last but one).
    if (!uid::Activate(p.main))
        return false;
    uid::Key('S', {VK_CONTROL});
    if (uid::WaitUntil([&] { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                       uid::kHangGuardMs))
        return true;
    std::printf("SaveByKeys: no file after Ctrl+S; front window '%s'\n", uid::WindowText(::GetForegroundWindow()).c_str());
    // Where the keys went: the program's keyboard focus, active window and mouse capture.
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    if (::GetGUIThreadInfo(p.pi.dwThreadId, &gi))
        std::printf("SaveByKeys: focus %s (%s), active '%s', capture %s\n",
                    gi.hwndFocus == p.view ? "the view" : uid::ClassName(gi.hwndFocus).c_str(),
                    uid::WindowText(gi.hwndFocus).c_str(), uid::WindowText(gi.hwndActive).c_str(),
                    gi.hwndCapture ? uid::ClassName(gi.hwndCapture).c_str() : "none");
    uid::CaptureWindow(::GetDesktopWindow(), false).SavePng(uid::ArtifactPath("plakdor_canvas_save_missing.png"));
    return false;
}

// The saved label opened in a second program: `part` shown by its button, the object at
// `select` (view pixels) selected by a click; its label square.
uid::Image FreshRender(const std::string& path, PartButton part, POINT select)
{
    Program q;
    if (!q.Start("\"" + path + "\""))
        return {};
    q.view = q.View();
    q.toolbox = q.Toolbox();
    if (!q.view || !q.toolbox || !ShowWholeLabel(q))
        return {};
    if (part != kCoverFront) {
        uid::Click(::GetDlgItem(q.main, 32817), ButtonOf(part));
        uid::PumpFor(300);
    }
    if (select.x >= 0) {
        uid::Click(q.view, select);
        uid::PumpFor(300);
    }
    uid::Image img = LabelSquareOf(q.view);
    q.Stop();
    return img;
}

// The canvas of the program as it is now (taken before anything else touches the program),
// then the label saved and opened afresh: both the same, pixel for pixel.
void ExpectCanvasIsTheFile(const Program& p, const std::string& path, PartButton part, POINT select,
                           const std::string& step)
{
    SCOPED_TRACE(step);
    const uid::Image shown = LabelSquareOf(p.view);
    ASSERT_FALSE(shown.Empty());
    ASSERT_TRUE(SaveByKeys(p, path)) << "Ctrl+S saved nothing";
    const uid::Image fresh = FreshRender(path, part, select);
    ASSERT_FALSE(fresh.Empty()) << "the saved label did not open";
    if (shown.pixels != fresh.pixels) {
        uid::Image(shown).SavePng(uid::ArtifactPath("plakdor_canvas_" + step + "_shown.png"));
        uid::Image(fresh).SavePng(uid::ArtifactPath("plakdor_canvas_" + step + "_file.png"));
        size_t differ = 0;
        for (size_t i = 0; i < shown.pixels.size(); ++i)
            differ += shown.pixels[i] != fresh.pixels[i];
        ADD_FAILURE() << "the canvas is not the saved label: " << differ << " pixels differ";
    }
    ASSERT_TRUE(uid::Activate(p.main));
}

// Edit › Undo with the mouse: the Edit menu opened by a click on the menu bar, then a click
// on its first item (six items and two separators lie below it).
bool ClickEditUndo(const Program& p)
{
    HWND popup = ClickEditMenu(p);
    return popup && uid::Click(popup, FromMenuBottom(popup, 6, 2)) &&
           uid::WaitUntil([&] { return OpenMenu(p) == nullptr; }, uid::kHangGuardMs);
}

// A program with an empty label saved as `path`, maximised, ready for the mouse.
bool StartWithFile(Program& p, const std::string& path)
{
    if (!p.StartForDrawing() || !ShowWholeLabel(p) || !MenuKeys(p, 'F', 'A') || !TypeIntoFileDialog(p, path) ||
        !TitleBecomes(p, Title(path)))
        return false;
    return uid::Activate(p.main);
}

// Select, move to the middle, resize by a corner, Edit › Undo: each step on the canvas is the
// file. Then the four parts of the selection bar, each shown at once, and on the CD an
// ellipse, a click beside it, Ctrl+Z (gone) and Ctrl+Y (back).
TEST(PlakdorCanvas, EveryStepShowsTheSavedLabel)
{
    const std::string path = TempFolder("plakdor_canvas") + "canvas.pkd";
    Program p;
    ASSERT_TRUE(StartWithFile(p, path));
    HWND view = p.view;

    ASSERT_TRUE(ClickTool(p, kToolRectangle));
    ASSERT_TRUE(uid::Drag(view, {100, 100}, {200, 180}));
    ExpectCanvasIsTheFile(p, path, kCoverFront, {150, 140}, "1_drawn");

    ASSERT_TRUE(uid::Click(view, {640, 300}));  // beside the label: nothing selected
    ASSERT_TRUE(uid::Click(view, {150, 140}));
    ExpectCanvasIsTheFile(p, path, kCoverFront, {150, 140}, "2_selected");

    ASSERT_TRUE(uid::Drag(view, {150, 140}, {325, 325}));  // by (175, 185)
    ExpectCanvasIsTheFile(p, path, kCoverFront, {325, 325}, "3_moved");

    ASSERT_TRUE(uid::Drag(view, {375, 365}, {450, 450}));  // the bottom-right handle
    ExpectCanvasIsTheFile(p, path, kCoverFront, {360, 360}, "4_resized");

    ASSERT_TRUE(ClickEditUndo(p));  // back where it was selected
    ExpectCanvasIsTheFile(p, path, kCoverFront, {150, 140}, "5_undone");
    ASSERT_TRUE(MenuKeys(p, 'E', 'R'));  // Edit, Redo (by the keys): resized in the middle again
    ExpectCanvasIsTheFile(p, path, kCoverFront, {360, 360}, "5_redone");
    ASSERT_TRUE(MenuKeys(p, 'E', 'U'));
    ExpectCanvasIsTheFile(p, path, kCoverFront, {150, 140}, "5_undone_again");

    // The parts, each by its button, four times in a row.
    HWND bar = ::GetDlgItem(p.main, 32817);
    const struct {
        PartButton part;
        const char* step;
    } parts[] = {{kCoverInside, "6_inside"}, {kCoverBack, "7_back"}, {kTheCd, "8_cd"}, {kCoverFront, "9_front"}};
    for (const auto& s : parts) {
        ASSERT_TRUE(uid::Click(bar, ButtonOf(s.part)));
        uid::PumpFor(300);
        ExpectCanvasIsTheFile(p, path, s.part, kNowhere, s.step);
    }

    // On the CD: an ellipse, a click on the empty label, Ctrl+Z, Ctrl+Y.
    ASSERT_TRUE(uid::Click(bar, ButtonOf(kTheCd)));
    uid::PumpFor(300);
    ASSERT_TRUE(ClickTool(p, kToolEllipse));
    ASSERT_TRUE(uid::Drag(view, {400, 150}, {520, 250}));
    ASSERT_TRUE(uid::Click(view, {200, 500}));
    ExpectCanvasIsTheFile(p, path, kTheCd, kNowhere, "10_ellipse");
    ASSERT_TRUE(uid::Key('Z', {VK_CONTROL}));
    ExpectCanvasIsTheFile(p, path, kTheCd, kNowhere, "11_ctrl_z");
    ASSERT_TRUE(uid::Key('Y', {VK_CONTROL}));
    ExpectCanvasIsTheFile(p, path, kTheCd, {460, 200}, "12_ctrl_y");
    EXPECT_EQ(p.Stop(), 0u);
    ::DeleteFileA(path.c_str());
}


// Types `value` over the field `id` of a dialog (a click in it, the old text selected by keys).
void TypeOver(HWND dlg, int id, const std::string& value)
{
    ClickMiddle(::GetDlgItem(dlg, id));
    uid::Key(VK_END);
    uid::Key(VK_HOME, {VK_SHIFT});
    uid::Type(value);
}

// A text effect from the toolbox: its text and radius typed into "Text effects", OK.
bool MakeTextEffect(const Program& p, const std::string& text, const std::string& radius)
{
    if (!ClickTool(p, kToolTextEffect))
        return false;
    HWND effects = nullptr;
    if (!uid::WaitUntil([&] { return (effects = p.DialogTitled("Text effects")) != nullptr; }, uid::kHangGuardMs))
        return false;
    TypeOver(effects, 1101, text);
    TypeOver(effects, 1105, radius);
    return ClickMiddle(DialogButton(effects, "OK")) &&
           uid::WaitUntil([&] { return !::IsWindow(effects) || !::IsWindowVisible(effects); }, uid::kHangGuardMs);
}

bool Checked(HWND dlg, int id) { return ::SendMessageA(::GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Right after the Text effects dialog closed, one click on a tool of the toolbox takes that
// tool, three times.
TEST(PlakdorCanvas, OneClickOnAToolRightAfterTheTextEffectsDialog)
{
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    ASSERT_TRUE(ShowWholeLabel(p));
    const int tools[] = {kToolRectangle, kToolEllipse, kToolRichText};
    for (int tool : tools) {
        SCOPED_TRACE("tool " + std::to_string(tool));
        ASSERT_TRUE(MakeTextEffect(p, "ARC TEXT", "600"));
        ASSERT_TRUE(uid::WaitUntil([&] { return Checked(p.toolbox, kToolSelect); }, uid::kHangGuardMs))
            << "the text effect leaves the select tool chosen";
        ASSERT_TRUE(ClickTool(p, tool));
        EXPECT_TRUE(uid::WaitUntil([&] { return Checked(p.toolbox, tool); }, uid::kHangGuardMs))
            << "one click on the tool";
    }
    EXPECT_EQ(p.Stop(), 0u);
}

bool Holds(const std::vector<unsigned char>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A label with a text effect (selected, so the toolbox shows it) and a picture is dropped by
// File › New, "No". The new label's history starts empty: Ctrl+Z beyond its own steps brings
// nothing back, on any part; what is drawn next carries nothing of the old label. Opening a
// file starts an empty history too.
TEST(PlakdorCanvas, ADiscardedLabelLeavesNothingInTheNext)
{
    const std::string dir = TempFolder("plakdor_discarded");
    const std::string jpg = dir + "old-picture.jpg", path = dir + "cdlabel.pkd";
    ASSERT_TRUE(WriteBytes(jpg, RedJpeg()));
    ::DeleteFileA(path.c_str());
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    ASSERT_TRUE(ShowWholeLabel(p));
    HWND view = p.view, bar = ::GetDlgItem(p.main, 32817);

    // The old label: on the inside of the cover a text effect, on the back a picture.
    ASSERT_TRUE(uid::Click(bar, ButtonOf(kCoverInside)));
    uid::PumpFor(300);
    ASSERT_TRUE(MakeTextEffect(p, "ARC TEXT", "600"));
    ASSERT_TRUE(uid::Click(bar, ButtonOf(kCoverBack)));
    uid::PumpFor(300);
    ASSERT_TRUE(ClickTool(p, kToolPicture));
    ASSERT_TRUE(TypeIntoFileDialog(p, jpg));
    ASSERT_TRUE(uid::Click(bar, ButtonOf(kCoverInside)));
    uid::PumpFor(300);
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Click(view, {325, 186}));  // on the text (the top of its ring): selected
    uid::PumpFor(300);

    ASSERT_TRUE(uid::Key('N', {VK_CONTROL}));
    EXPECT_NE(AnswerDialog(p, "Save changes", IDNO), "") << "no question about the changed label";
    ASSERT_TRUE(TitleBecomes(p, "Untitled - Plakdor "));
    ASSERT_TRUE(uid::Activate(p.main));

    // The new label: a rectangle on the CD, an ellipse on the front cover; five times Ctrl+Z.
    ASSERT_TRUE(uid::Click(bar, ButtonOf(kTheCd)));
    uid::PumpFor(300);
    ASSERT_TRUE(ClickTool(p, kToolRectangle));
    ASSERT_TRUE(uid::Drag(view, {100, 100}, {200, 200}));
    ASSERT_TRUE(uid::Click(bar, ButtonOf(kCoverFront)));
    uid::PumpFor(300);
    ASSERT_TRUE(ClickTool(p, kToolEllipse));
    ASSERT_TRUE(uid::Drag(view, {300, 300}, {400, 400}));
    ASSERT_TRUE(uid::Activate(p.main));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(uid::Key('Z', {VK_CONTROL}));
    ASSERT_TRUE(MenuKeys(p, 'F', 'A'));
    ASSERT_TRUE(TypeIntoFileDialog(p, path));
    ASSERT_TRUE(TitleBecomes(p, Title(path)));
    EXPECT_EQ(ReadBytes(path), std::vector<unsigned char>(32, 0)) << "an empty label is four empty parts";

    // Both steps again, and a rectangle drawn after them.
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Key('Y', {VK_CONTROL}));
    ASSERT_TRUE(uid::Key('Y', {VK_CONTROL}));
    ASSERT_TRUE(ClickTool(p, kToolRectangle));
    ASSERT_TRUE(uid::Drag(view, {450, 100}, {550, 200}));
    ASSERT_TRUE(SaveByKeys(p, path));
    const std::vector<unsigned char> saved = ReadBytes(path);
    EXPECT_FALSE(Holds(saved, "ARC TEXT")) << "the dropped label's text effect is in the new file";
    EXPECT_FALSE(Holds(saved, "old-picture")) << "the dropped label's picture is in the new file";
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(saved[4], 2) << "the front cover holds the ellipse and the rectangle";

    // Another file opened (the label's own file would not be read again): Ctrl+Z has nothing
    // to take back.
    const std::string other = dir + "other.pkd";
    ASSERT_TRUE(WriteBytes(other, saved));
    ASSERT_TRUE(uid::Key('O', {VK_CONTROL}));
    ASSERT_TRUE(TypeIntoFileDialog(p, other));
    ASSERT_TRUE(TitleBecomes(p, Title(other)));
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Key('Z', {VK_CONTROL}));
    ASSERT_TRUE(SaveByKeys(p, other));
    EXPECT_EQ(ReadBytes(other), saved) << "Ctrl+Z after opening changed the label";
    EXPECT_EQ(p.Stop(), 0u);
    for (const std::string& f : {path, other})
        ::DeleteFileA(f.c_str());
    ::DeleteFileA(jpg.c_str());
}


// A "Round" text effect over a rectangle in the middle of the label: its frame is its
// text's bounds, so a click on the rectangle (inside the effect's square, away from the
// text) selects the rectangle, and a click on the text selects the text effect. Delete
// removes what was selected; the saved file says which.
TEST(PlakdorCanvas, ATextEffectIsSelectedByItsText)
{
    const std::string path = TempFolder("plakdor_texteffect") + "frame.pkd";
    Program p;
    ASSERT_TRUE(StartWithFile(p, path));
    HWND view = p.view;
    ASSERT_TRUE(ClickTool(p, kToolRectangle));
    ASSERT_TRUE(uid::Drag(view, {290, 290}, {360, 360}));
    ASSERT_TRUE(MakeTextEffect(p, "ARC TEXT", "1100"));  // its square: pixels 50..600
    uid::PumpFor(300);
    LabelSquareOf(view).SavePng(uid::ArtifactPath("plakdor_canvas_texteffect_selected.png"));
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Click(view, {640, 300}));  // nothing selected

    // Where the text is: a dark pixel of the label away from the rectangle.
    const uid::Image label = LabelSquareOf(view);
    ASSERT_FALSE(label.Empty());
    POINT text{-1, -1};
    for (int y = 0; y < label.height && text.x < 0; ++y)
        for (int x = 0; x < label.width && text.x < 0; ++x) {
            const uid::Rgb c = label.At(x, y);
            const bool inRectangle = x + 25 >= 280 && x + 25 <= 370 && y + 25 >= 280 && y + 25 <= 370;
            if (!inRectangle && uid::Red(c) < 90 && uid::Green(c) < 90 && uid::Blue(c) < 90)
                text = POINT{x + 25, y + 25};
        }
    ASSERT_GE(text.x, 0) << "no text on the label";

    auto deleteAt = [&](POINT at) {
        EXPECT_TRUE(uid::Click(view, at));
        uid::PumpFor(300);
        EXPECT_TRUE(uid::Key(VK_DELETE));
        EXPECT_TRUE(SaveByKeys(p, path));
        return ReadBytes(path);
    };
    std::vector<unsigned char> saved = deleteAt({325, 325});
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(saved[4], 1) << "one object left on the front cover";
    EXPECT_EQ(saved[8], 6) << "the click on the rectangle took the text effect";
    saved = deleteAt(text);
    EXPECT_EQ(saved, std::vector<unsigned char>(32, 0)) << "the click on the text did not take the text effect";
    EXPECT_EQ(p.Stop(), 0u);
    ::DeleteFileA(path.c_str());
}


// An 80 x 40 BMP of pure red (24 bits, rows bottom-up).
std::vector<unsigned char> RedBmp()
{
    Writer w;
    const int32_t width = 80, height = 40, stride = width * 3, image = stride * height;
    w.Raw("BM", 2);
    w.Int(14 + 40 + image);
    w.Int(0);
    w.Int(14 + 40);
    for (int32_t v : {40, width, height})
        w.Int(v);
    const uint16_t planes = 1, bits = 24;
    w.Raw(&planes, 2);
    w.Raw(&bits, 2);
    for (int32_t v : {0, image, 2835, 2835, 0, 0})
        w.Int(v);
    for (int i = 0; i < width * height; ++i)
        w.Raw("\x00\x00\xff", 3);
    return w.bytes;
}

// The "Bitmap" tool's file dialog names every kind of picture file the editor reads, and a
// BMP named ".dib", then a JPEG named ".jpeg", each shows in the middle of the label.
TEST(PlakdorCanvas, PicturesOfEveryKindTheDialogOffersOpen)
{
    const std::string dir = TempFolder("plakdor_kinds");
    const std::string dib = dir + "red.dib", jpeg = dir + "red.jpeg";
    ASSERT_TRUE(WriteBytes(dib, RedBmp()));
    ASSERT_TRUE(WriteBytes(jpeg, RedJpeg()));
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    ASSERT_TRUE(ShowWholeLabel(p));
    bool first = true;
    for (const std::string& file : {dib, jpeg}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(ClickTool(p, kToolPicture));
        if (first) {
            HWND types = nullptr;
            ASSERT_TRUE(uid::WaitUntil(
                [&] {
                    for (HWND h : p.Dialogs())
                        if (HWND c = ::GetDlgItem(h, 0x470))
                            types = c;
                    return types != nullptr;
                },
                uid::kHangGuardMs));
            // The chosen type's text (asked of the combo itself: it lives in the program); the
            // dialog fills its lists after it shows.
            std::string shown;
            uid::WaitUntil(
                [&] {
                    char text[512] = "";
                    DWORD_PTR got = 0;
                    ::SendMessageTimeoutA(types, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 2000, &got);
                    return !(shown = text).empty();
                },
                uid::kHangGuardMs);
            for (const char* ext : {"*.jpg", "*.jpeg", "*.jpe", "*.jfif", "*.bmp", "*.dib"})
                EXPECT_NE(shown.find(ext), std::string::npos) << ext << " is not offered: " << shown;
            first = false;
        }
        ASSERT_TRUE(TypeIntoFileDialog(p, file));
        // The picture fills the middle of the label: red there, and no message about it.
        const bool red = uid::WaitUntil(
            [&] {
                const uid::Image img = uid::CaptureWindow(p.view);
                return !img.Empty() && uid::Red(img.At(325, 300)) > 200 && uid::Green(img.At(325, 300)) < 60;
            },
            uid::kHangGuardMs);
        EXPECT_TRUE(red) << "the picture does not show";
        EXPECT_EQ(p.HasDialog(), false) << "a message about the picture";
        if (HWND box = p.DialogTitled(""))
            ClickMiddle(::GetDlgItem(box, IDOK));
        ASSERT_TRUE(uid::Activate(p.main));
        ASSERT_TRUE(uid::Key(VK_DELETE));
    }
    EXPECT_EQ(p.Stop(), 0u);
    ::DeleteFileA(dib.c_str());
    ::DeleteFileA(jpeg.c_str());
}


// A rich text written in place, selected, copied and pasted with the keys: the pasted copy
// shows at once, as the saved label shows it. Its words, copied while they were written and
// pasted into a new text being written, show at once too.
TEST(PlakdorCanvas, PastedRichTextShowsAtOnce)
{
    const std::string path = TempFolder("plakdor_canvas_paste") + "paste.pkd";
    Program p;
    ASSERT_TRUE(StartWithFile(p, path));
    HWND view = p.view;
    ASSERT_TRUE(ClickTool(p, kToolRichText));
    ASSERT_TRUE(uid::Drag(view, {100, 400}, {320, 460}));
    HWND text = StartWriting(p, {200, 430});
    ASSERT_NE(text, nullptr) << "writing in place";
    ASSERT_TRUE(uid::Type("Plakdor"));
    ASSERT_TRUE(uid::Key(VK_HOME, {VK_SHIFT}));
    ASSERT_TRUE(uid::Key('C', {VK_CONTROL}));  // the text, formatted, to the system's clipboard
    ASSERT_TRUE(uid::Key(VK_END));
    uid::PumpFor(300);
    ASSERT_TRUE(uid::Click(view, {500, 580}));  // the writing ends
    ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindowVisible(text); }, uid::kHangGuardMs));
    ASSERT_TRUE(uid::Click(view, {200, 430}));  // selected
    uid::PumpFor(300);
    ASSERT_TRUE(uid::Key('C', {VK_CONTROL}));
    ASSERT_TRUE(uid::Key('V', {VK_CONTROL}));
    uid::PumpFor(300);
    ExpectCanvasIsTheFile(p, path, kCoverFront, {300, 470}, "paste_richtext");

    // Pasted into a new text being written: its letters are on the screen without another key.
    ASSERT_TRUE(ClickTool(p, kToolRichText));
    ASSERT_TRUE(uid::Drag(view, {100, 530}, {320, 590}));
    HWND second = StartWriting(p, {200, 560}, text);
    ASSERT_NE(second, nullptr) << "writing in place";
    ASSERT_TRUE(uid::Key('V', {VK_CONTROL}));
    auto dark = [&] {
        const uid::Image img = uid::CaptureWindow(second);
        int n = 0;
        for (uid::Rgb c : img.pixels)
            n += uid::Red(c) < 90 && uid::Green(c) < 90 && uid::Blue(c) < 90;
        return n;
    };
    EXPECT_TRUE(uid::WaitUntil([&] { return dark() > 40; }, uid::kHangGuardMs))
        << "the pasted text is not shown: " << dark();
    ASSERT_TRUE(uid::Click(view, {500, 610}));  // the writing ends
    ExpectCanvasIsTheFile(p, path, kCoverFront, kNowhere, "paste_into_text");
    EXPECT_EQ(p.Stop(), 0u);
    ::DeleteFileA(path.c_str());
}

}  // namespace
