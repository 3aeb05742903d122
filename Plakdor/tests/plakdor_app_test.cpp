// The label editor as a user meets it (the real program under Wine and Xvfb): the main
// frame's title and bars, the toolbar's colours, the outlook bar's parts, a screenshot; Ctrl+C
// in the format bar's size combo copies the combo's text; hiding the format bar survives a
// restart; Help; the toolbox; opening files; the format bar on a rich text being edited.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "plakdor_app_program.h"
#include "plakdor_app_user_files.h"
#include "uidriver.h"

namespace {

using namespace plakdor_app;

// Dark pixels (the default black pen) in a row of the view, from x0 on, stopping at the
// first light pixel after the run started.
int DarkRun(const uid::Image& img, int y, int x0, int x1)
{
    int run = 0;
    for (int x = x0; x < x1 && x < img.width; ++x) {
        const bool dark = uid::Red(img.At(x, y)) < 80 && uid::Green(img.At(x, y)) < 80;
        if (dark)
            ++run;
        else if (run)
            break;
    }
    return run;
}

// The dark run crossing row y of the view between x0 and x1 once it is at least `atLeast`
// pixels wide (polled for at most `ms`); the last length seen.
int WaitForRun(HWND view, int y, int x0, int x1, int atLeast, DWORD ms = uid::kHangGuardMs)
{
    int run = 0;
    uid::WaitUntil(
        [&] {
            uid::Image img = uid::CaptureWindow(view);
            run = img.Empty() ? 0 : DarkRun(img, y, x0, x1);
            return run >= atLeast;
        },
        ms);
    return run;
}

TEST(PlakdorApp, MainFrameShowsItsBarsAndTitle)
{
    Program p;
    ASSERT_TRUE(p.Start()) << "main window";
    // The document's name joins the title once the document is set up.
    EXPECT_TRUE(uid::WaitUntil([&] { return uid::WindowText(p.main) == "Untitled - Plakdor "; }, uid::kHangGuardMs))
        << uid::WindowText(p.main);
    EXPECT_EQ(::GetMenu(p.main), nullptr) << "the menu bar holds menu 128";
    HWND menu = ::GetDlgItem(p.main, 59398), tool = ::GetDlgItem(p.main, 59392), format = ::GetDlgItem(p.main, 59396),
         status = ::GetDlgItem(p.main, 59393), outlook = ::GetDlgItem(p.main, 32817), view = ::GetDlgItem(p.main, 0xE900);
    ASSERT_TRUE(menu && tool && format && status && outlook && view);
    // Stacked: menu bar, toolbar, format bar; the outlook bar at the left of the view.
    EXPECT_EQ(ChildRect(p.main, menu).top, 0);
    EXPECT_EQ(ChildRect(p.main, tool).top, ChildRect(p.main, menu).bottom);
    EXPECT_EQ(ChildRect(p.main, format).top, ChildRect(p.main, tool).bottom);
    EXPECT_EQ(ChildRect(p.main, outlook).left, 0);
    EXPECT_EQ(ChildRect(p.main, view).left, ChildRect(p.main, outlook).right);
    EXPECT_NE(::GetDlgItem(format, 61451), nullptr) << "font combo";
    EXPECT_NE(::GetDlgItem(format, 61452), nullptr) << "size combo";

    // The toolbar fills from 0xB9B9B9 at the top to 0xFFFFFF at the bottom.
    uid::Image bar;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            bar = uid::CaptureWindow(tool);
            if (bar.Empty())
                return false;
            const int x = bar.width - 3;
            return uid::Near(bar.At(x, 0), 0xB9B9B9, 6) && uid::Near(bar.At(x, bar.height - 1), 0xFFFFFF, 6);
        },
        uid::kHangGuardMs))
        << "gradient";
    uid::Image shot;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            shot = uid::CaptureWindow(p.main, false);
            return !shot.Empty();
        },
        uid::kHangGuardMs));
    shot.SavePng(uid::ArtifactPath("plakdor_main_frame.png"));
    EXPECT_EQ(p.Stop(), 0u);
}

TEST(PlakdorApp, CopyInTheSizeComboCopiesItsText)
{
    Program p;
    ASSERT_TRUE(p.Start());
    HWND format = ::GetDlgItem(p.main, 59396);
    HWND size = ::GetDlgItem(format, 61452);
    ASSERT_NE(size, nullptr);
    HWND edit = ::FindWindowExA(size, nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    ::SendMessageA(size, WM_SETTEXT, 0, (LPARAM) "17");
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
    ASSERT_TRUE(uid::Activate(p.main));
    RECT r{};
    ::GetClientRect(edit, &r);
    ASSERT_TRUE(uid::Click(edit, {r.right / 2, r.bottom / 2}));
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ASSERT_TRUE(uid::Key('C', {VK_CONTROL}));
    std::string text;
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            if (!::OpenClipboard(nullptr))
                return false;
            HANDLE h = ::GetClipboardData(CF_TEXT);
            if (h) {
                if (const char* s = static_cast<const char*>(::GlobalLock(h))) {
                    text = s;
                    ::GlobalUnlock(h);
                }
            }
            ::CloseClipboard();
            return text == "17";
        },
        uid::kHangGuardMs))
        << "clipboard: '" << text << "'";
    EXPECT_EQ(p.Stop(), 0u);
}

TEST(PlakdorApp, HiddenFormatBarStaysHiddenAfterRestart)
{
    {
        Program p;
        ASSERT_TRUE(p.Start());
        HWND format = ::GetDlgItem(p.main, 59396);
        ASSERT_TRUE(::IsWindowVisible(format));
        ::PostMessageA(p.main, WM_COMMAND, 59396, 0);  // "Textstyle&bar"
        ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindowVisible(format); }, uid::kHangGuardMs));
        // The outlook bar's toggle grows the view.
        HWND view = p.View();
        const LONG before = ChildRect(p.main, view).left;
        ::PostMessageA(p.main, WM_COMMAND, 32817, 0);
        EXPECT_TRUE(uid::WaitUntil([&] { return ChildRect(p.main, view).left < before; }, uid::kHangGuardMs));
        ::PostMessageA(p.main, WM_COMMAND, 32817, 0);
        EXPECT_TRUE(uid::WaitUntil([&] { return ChildRect(p.main, view).left == before; }, uid::kHangGuardMs));
        EXPECT_EQ(p.Stop(), 0u);
    }
    {
        Program p;
        ASSERT_TRUE(p.Start());
        HWND format = ::GetDlgItem(p.main, 59396);
        EXPECT_FALSE(::IsWindowVisible(format)) << "kept hidden";
        ::PostMessageA(p.main, WM_COMMAND, 59396, 0);
        EXPECT_TRUE(uid::WaitUntil([&] { return ::IsWindowVisible(format) != FALSE; }, uid::kHangGuardMs));
        EXPECT_EQ(p.Stop(), 0u);
    }
}

// The main program's install folder in HKLM (64-bit view), put back as it was when the
// object goes; a missing value is removed again.
struct InstallDirValue {
    static constexpr const char* kKey = "Software\\Morvent\\Sonvix";
    bool had = false;
    std::string old;
    InstallDirValue()
    {
        char buf[512] = {};
        DWORD size = sizeof buf - 1, type = 0;
        had = ::RegGetValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir", RRF_RT_REG_SZ, &type, buf, &size) == ERROR_SUCCESS;
        old = buf;
    }
    ~InstallDirValue()
    {
        if (had)
            Set(old);
        else
            Remove();
    }
    static bool Set(const std::string& v)
    {
        return ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir", REG_SZ, v.c_str(), DWORD(v.size() + 1)) ==
               ERROR_SUCCESS;
    }
    static void Remove() { ::RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir"); }
};

// Help (32872, posted: no menu item or key sends it) opens "<InstallDir>Sonvix.chm" with the
// shell; the folder and the name are joined without a separator. Without the value the bare
// name is tried and fails silently (no window, nothing opened).
TEST(PlakdorApp, HelpOpensTheHelpFileOfTheInstallFolder)
{
    uid::UrlStub stub;
    ASSERT_TRUE(stub.RegisterFileType(".chm"));
    char tmp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, tmp);
    const std::string dir = std::string(tmp) + "plakdor_help_test\\";
    ::CreateDirectoryA(dir.c_str(), nullptr);
    // Folder values as the main program writes them (trailing separator), and one without:
    // the name is joined as it is.
    struct Case {
        std::string value, file;
    } cases[] = {{dir, dir + "Sonvix.chm"}, {dir + "pre", dir + "preSonvix.chm"}};
    for (const Case& c : cases) {
        HANDLE f = ::CreateFileA(c.file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << c.file;
        ::CloseHandle(f);
    }
    InstallDirValue keep;
    size_t expected = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(InstallDirValue::Set(c.value));
        Program p;
        ASSERT_TRUE(p.Start());
        ::PostMessageA(p.main, WM_COMMAND, 32872, 0);
        ASSERT_TRUE(stub.WaitForEntries(++expected, uid::kHangGuardMs)) << "the shell opened nothing for " << c.value;
        const std::string line = stub.Entries().back().commandLine;
        EXPECT_NE(line.find(c.file), std::string::npos) << line;
        EXPECT_EQ(p.Stop(), 0u);
    }
    InstallDirValue::Remove();
    Program p;
    ASSERT_TRUE(p.Start());
    ::PostMessageA(p.main, WM_COMMAND, 32872, 0);
    // Nothing may open: give the shell time to (not) start the stub, then check no message
    // box came up and the program still runs.
    uid::PumpFor(3000);
    EXPECT_EQ(stub.Entries().size(), expected);
    EXPECT_FALSE(p.HasDialog()) << "a message box came up";
    EXPECT_EQ(p.Stop(), 0u);
    for (const Case& c : cases)
        ::DeleteFileA(c.file.c_str());
    ::RemoveDirectoryA(dir.c_str());
}

}  // namespace

namespace {

// The toolbox in the program: the rectangle tool and a drag on the view make a rectangle
// (selected); thickness "3" redraws it at once with a pen of 13 model units (about 3 pixels at
// four units per pixel); with two selected, their pens stay.
TEST(PlakdorApp, ToolboxThicknessRedrawsTheSelectedRectangle)
{
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    HWND view = p.view, toolbox = p.toolbox;
    // No fill, so the pen is what is dark.
    ChooseInToolbox(toolbox, kComboStyle, 1);
    ASSERT_TRUE(DrawWithTool(toolbox, kToolRectangle, view, {60, 60}, {160, 200}));
    const int before = WaitForRun(view, 130, 52, 72, 1);
    ASSERT_GT(before, 0) << "the rectangle is drawn";
    ChooseInToolbox(toolbox, kComboThickness, 2);
    const int after = WaitForRun(view, 130, 52, 72, 3);
    EXPECT_GE(after, 3) << "pen before " << before << " px, after " << after << " px";
    EXPECT_LE(before, 2);
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_toolbox_thickness.png"));

    // Two rectangles selected by a rubber band: thickness 5 leaves their pens (the edge is
    // looked at after half a second each time: nothing is expected to change).
    ChooseInToolbox(toolbox, kComboThickness, 0);
    ASSERT_TRUE(DrawWithTool(toolbox, kToolRectangle, view, {220, 60}, {300, 200}));
    ASSERT_TRUE(DrawWithTool(toolbox, kToolRectangle, view, {340, 60}, {420, 200}));
    ASSERT_TRUE(DrawWithTool(toolbox, kToolSelect, view, {200, 40}, {440, 230}));
    // The band has selected both (a handle square at a corner of each) before the combo is
    // chosen (a sent message overtakes input).
    auto handleAt = [](const uid::Image& img, int x, int y) {
        int dark = 0;
        for (int v = y - 4; v < y + 4; ++v)
            dark += DarkRun(img, v, x - 4, x + 4) == 8;
        return dark == 8;
    };
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            const uid::Image img = uid::CaptureWindow(view);
            return !img.Empty() && handleAt(img, 220, 60) && handleAt(img, 420, 200);
        },
        uid::kHangGuardMs))
        << "the band selected both rectangles";
    const int twoBefore = WaitForRun(view, 130, 212, 232, 99, 500);
    ChooseInToolbox(toolbox, kComboThickness, 4);
    const int twoAfter = WaitForRun(view, 130, 212, 232, 99, 500);
    EXPECT_GT(twoBefore, 0);
    EXPECT_EQ(twoAfter, twoBefore) << "two selected keep their pens";
    EXPECT_EQ(p.Stop(), 0u);
}

}  // namespace

namespace {

// An empty label document: four parts without background or objects.
void WriteEmptyPkd(const std::string& path)
{
    const char zeros[32] = {};
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(f, zeros, sizeof zeros, &n, nullptr);
    ::CloseHandle(f);
}

// Posts WM_DROPFILES to a window of another process. The drop handle must live in that
// process: the DROPFILES block (one file) is written into its memory and handed over as a
// fixed global block (a fixed block's handle is its address).
bool DropFile(HANDLE process, HWND wnd, const std::string& path)
{
    std::vector<char> block(sizeof(DROPFILES) + path.size() + 2, 0);
    auto* df = reinterpret_cast<DROPFILES*>(block.data());
    df->pFiles = sizeof(DROPFILES);
    df->fWide = FALSE;
    memcpy(block.data() + sizeof(DROPFILES), path.c_str(), path.size());
    void* remote = ::VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote || !::WriteProcessMemory(process, remote, block.data(), block.size(), nullptr))
        return false;
    return ::PostMessageA(wnd, WM_DROPFILES, (WPARAM)remote, 0) != FALSE;
}

std::string RegString(const char* key, const char* value)
{
    char buf[MAX_PATH * 2] = {};
    DWORD size = sizeof buf - 1;
    if (::RegGetValueA(HKEY_CURRENT_USER, key, value, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return "";
    return buf;
}

// Opening from the command line and by a dropped file: each document opens (its name in the
// title; the untouched first one goes without a question); after the program ends the
// recent-file list in the registry holds both, the last first; closing a changed label asks
// "Save changes to <name>?".
TEST(PlakdorApp, OpensFromTheCommandLineAndByDrop)
{
    char tmp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, tmp);
    const std::string first = std::string(tmp) + "plakdor_first.pkd", second = std::string(tmp) + "plakdor_second.pkd";
    WriteEmptyPkd(first);
    WriteEmptyPkd(second);
    const char* mruKey = "Software\\Morvent\\Sonvix2\\Plakdor\\Recent File List";
    ::RegDeleteTreeA(HKEY_CURRENT_USER, mruKey);
    Program p;
    ASSERT_TRUE(p.Start("\"" + first + "\""));
    EXPECT_TRUE(
        uid::WaitUntil([&] { return uid::WindowText(p.main) == "plakdor_first.pkd - Plakdor "; }, uid::kHangGuardMs))
        << uid::WindowText(p.main);
    ASSERT_TRUE(DropFile(p.pi.hProcess, p.main, second));
    // The first document, untouched, is replaced without a question.
    std::string asked;
    EXPECT_TRUE(TitleBecomes(p, "plakdor_second.pkd - Plakdor ", &asked)) << uid::WindowText(p.main);
    EXPECT_EQ(asked, "");
    // A rectangle changes the label: closing asks.
    p.view = p.View();
    p.toolbox = p.Toolbox();
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(ClickTool(p, kToolRectangle));
    ASSERT_TRUE(uid::Drag(p.view, {100, 100}, {200, 200}));
    // Drawn to its end before the close is posted (a posted message overtakes input).
    ASSERT_GT(WaitForRun(p.view, 150, 192, 212, 1), 0) << "the rectangle's right edge";
    EXPECT_EQ(p.Stop(), 0u);
    EXPECT_EQ(p.savePrompt, "Save changes to plakdor_second.pkd?");
    EXPECT_STRCASEEQ(RegString(mruKey, "File1").c_str(), second.c_str());
    EXPECT_STRCASEEQ(RegString(mruKey, "File2").c_str(), first.c_str());
    ::DeleteFileA(first.c_str());
    ::DeleteFileA(second.c_str());
}

}  // namespace

namespace {

// With the view focused, Ctrl+C and Ctrl+V (real keys) copy the selected rectangle and paste
// it 100 model units (25 pixels) further right and down; the format bar's combos are not
// involved.
TEST(PlakdorApp, CopyAndPasteInTheViewCopyTheSelectedObject)
{
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    HWND view = p.view, toolbox = p.toolbox;
    ChooseInToolbox(toolbox, kComboStyle, 1);  // no fill
    ASSERT_TRUE(DrawWithTool(toolbox, kToolRectangle, view, {60, 60}, {160, 200}));
    // Nothing yet where the copy goes (its left edge at x 85, below the first one's top).
    auto copyShown = [&] {
        uid::Image img = uid::CaptureWindow(view);
        return !img.Empty() && DarkRun(img, 215, 80, 92) > 0;
    };
    ASSERT_GT(WaitForRun(view, 130, 52, 72, 1), 0) << "the rectangle is drawn";
    EXPECT_FALSE(copyShown());
    ASSERT_TRUE(uid::Key('C', {VK_CONTROL}));
    ASSERT_TRUE(uid::Key('V', {VK_CONTROL}));
    EXPECT_TRUE(uid::WaitUntil(copyShown, uid::kHangGuardMs)) << "the pasted copy";
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_view_paste.png"));
    EXPECT_EQ(p.Stop(), 0u);
}

}  // namespace

namespace {

// The faces the system reports for every character set, one per name ("@" vertical faces
// left out): what the format bar's font combo has to list.
std::vector<std::string> ReportedFaces()
{
    std::vector<std::string> faces;
    HDC dc = ::GetDC(nullptr);
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    ::EnumFontFamiliesExA(
        dc, &lf,
        [](const LOGFONTA* f, const TEXTMETRICA*, DWORD, LPARAM lp) -> int {
            auto* out = reinterpret_cast<std::vector<std::string>*>(lp);
            if (f->lfFaceName[0] && f->lfFaceName[0] != '@')
                out->push_back(f->lfFaceName);
            return 1;
        },
        (LPARAM)&faces, 0);
    ::ReleaseDC(nullptr, dc);
    std::sort(faces.begin(), faces.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    faces.erase(std::unique(faces.begin(), faces.end(),
                            [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }),
                faces.end());
    return faces;
}

// The items of another process's combo box (asked for in UTF-16: the ANSI form does not
// cross processes whole).
std::vector<std::string> ComboItems(HWND combo)
{
    std::vector<std::string> items;
    const int n = (int)::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        const int len = (int)::SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
        std::wstring w(len > 0 ? len + 1 : 1, L'\0');
        ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), (LPARAM)w.data());
        char a[256] = {};
        ::WideCharToMultiByte(1252, 0, w.c_str(), -1, a, sizeof a - 1, nullptr, nullptr);
        items.push_back(a);
    }
    std::sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    return items;
}

// The text of another process's control (a combo box: its edit field): asked for with
// WM_GETTEXT, as a window title read from outside is only the caption.
std::string ComboText(HWND combo)
{
    wchar_t w[256] = {};
    ::SendMessageW(combo, WM_GETTEXT, 255, (LPARAM)w);
    char a[256] = {};
    ::WideCharToMultiByte(1252, 0, w, -1, a, sizeof a - 1, nullptr, nullptr);
    return a;
}

// Rows of the window holding anything but the white ground (the selected text and its
// highlight): the height of the selected line.
// Rows of a window that show the selection's highlight (a few pixels of it, so a frame line
// drawn across the window does not count): the height of the selected text's lines.
int SelectedRows(HWND wnd)
{
    const uid::Rgb highlight = uid::FromColorRef(::GetSysColor(COLOR_HIGHLIGHT));
    uid::Image img = uid::CaptureWindow(wnd);
    int rows = 0;
    for (int y = 0; y < img.height; ++y) {
        int hits = 0;
        for (int x = 0; x < img.width && hits < 8; ++x)
            hits += uid::Near(img.At(x, y), highlight, 24);
        rows += hits >= 8;
    }
    return rows;
}

// The format bar on a rich text edited in place: the combos show the selection's face and
// size; a face and a size typed into the combos (real keys, Enter) format the selection;
// sizes the text cannot take ("abc": not a number, "2000": too big) are refused with the
// program's messages; each time the keyboard goes back to the text. The font combo lists
// what the system reports.
TEST(PlakdorApp, FormatBarShowsAndFormatsTheEditedRichText)
{
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    HWND view = p.view, toolbox = p.toolbox, format = ::GetDlgItem(p.main, 59396);
    HWND font = ::GetDlgItem(format, 61451), size = ::GetDlgItem(format, 61452);
    ASSERT_TRUE(font && size);
    EXPECT_EQ(ComboItems(font), ReportedFaces());

    // A text box, then a click in it starts editing in place: the edit window has the focus.
    ASSERT_TRUE(DrawWithTool(toolbox, kToolRichText, view, {60, 60}, {420, 200}));
    HWND text = StartWriting(p, {200, 120});
    ASSERT_NE(text, nullptr) << "editing in place";
    ASSERT_TRUE(uid::Type("Hallo"));
    ASSERT_TRUE(uid::WaitUntil([&] { return ComboText(text) == "Hallo"; }, uid::kHangGuardMs))
        << "typed: " << ComboText(text);
    ::SendMessageA(text, EM_SETSEL, 0, -1);
    auto shows = [&](const std::string& face, const std::string& points) {
        return uid::WaitUntil([&] { return ComboText(font) == face && ComboText(size) == points; }, uid::kHangGuardMs);
    };
    EXPECT_TRUE(shows("Arial", "12")) << ComboText(font) << " / " << ComboText(size);
    const int rowsAt12 = SelectedRows(text);
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_format_bar_text.png"));

    // Types into a combo's edit field as a user does (click, all selected, text, Enter).
    auto enter = [&](HWND combo, const std::string& value) {
        HWND edit = ::FindWindowExA(combo, nullptr, "Edit", nullptr);
        RECT r{};
        ::GetClientRect(edit, &r);
        // Keys go to the window that has the focus when they come: the click is through first
        // (clicked again while it is not).
        const bool focused = edit && uid::WaitUntil(
                                         [&] {
                                             if (p.Focus() == edit)
                                                 return true;
                                             uid::Click(edit, {r.right / 2, r.bottom / 2});
                                             uid::PumpFor(300);
                                             return p.Focus() == edit;
                                         },
                                         uid::kHangGuardMs);
        return focused && ::SendMessageA(edit, EM_SETSEL, 0, -1) >= 0 && uid::Type(value) && uid::Key(VK_RETURN);
    };
    auto backInText = [&] { return uid::WaitUntil([&] { return p.Focus() == text; }, uid::kHangGuardMs); };

    // A listed face other than the text's.
    const std::vector<std::string> faces = ReportedFaces();
    std::string other;
    for (const char* want : {"Courier New", "Times New Roman", "Tahoma"})
        if (std::find(faces.begin(), faces.end(), want) != faces.end() && other.empty())
            other = want;
    ASSERT_FALSE(other.empty()) << "no second TrueType face";
    ASSERT_TRUE(enter(font, other));
    EXPECT_TRUE(backInText()) << "focus back in the text after the face";
    EXPECT_TRUE(shows(other, "12")) << ComboText(font) << " / " << ComboText(size);

    ASSERT_TRUE(enter(size, "20"));
    EXPECT_TRUE(backInText()) << "focus back in the text after the size";
    EXPECT_TRUE(shows(other, "20")) << ComboText(size);
    int rowsAt20 = 0;
    EXPECT_GT(rowsAt12, 0) << "no selection seen at 12 pt";
    EXPECT_TRUE(uid::WaitUntil([&] { return (rowsAt20 = SelectedRows(text)) * 10 > rowsAt12 * 14; }, uid::kHangGuardMs))
        << "selected rows " << rowsAt12 << " at 12 pt, " << rowsAt20 << " at 20 pt";
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_format_bar_20pt.png"));

    struct Refused {
        const char* typed;
        const char* message;
        const char* shot;
    } refused[] = {{"abc", "Nummer", "plakdor_format_size_nummer.png"},
                   {"2000", "FontSize", "plakdor_format_size_fontsize.png"}};
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(enter(size, c.typed));
        HWND box = nullptr;
        const bool shown =
            uid::WaitUntil([&] { return (box = p.FindDialog(c.message)) != nullptr; }, uid::kHangGuardMs);
        if (!shown)
            uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_format_size_no_message.png"));
        ASSERT_TRUE(shown) << "message " << c.message << ", size box '" << ComboText(size) << "'";
        uid::CaptureWindow(box, false).SavePng(uid::ArtifactPath(c.shot));
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(backInText());
        // The text keeps its size; the combo shows it again.
        EXPECT_TRUE(shows(other, "20")) << ComboText(size);
    }
    EXPECT_EQ(p.Stop(), 0u);
}

}  // namespace

namespace {

// The toolbox in the program, continued: "Line color:" with one rectangle selected opens the
// system's colour dialog at 100,100,100; the colour chosen there shows on the button and on
// the rectangle's pen. A dashed ellipse, selected, shows "Dashed" in the toolbox with the
// ellipse button released.
TEST(PlakdorApp, ToolboxLineColourAndPatternOfTheSelection)
{
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    HWND view = p.view, toolbox = p.toolbox;
    ChooseInToolbox(toolbox, kComboStyle, 1);  // no fill
    ASSERT_TRUE(DrawWithTool(toolbox, kToolRectangle, view, {60, 60}, {160, 200}));
    ASSERT_GT(WaitForRun(view, 130, 52, 72, 1), 0) << "the rectangle is drawn";

    // Posted: the colour dialog is modal in the program.
    ::PostMessageA(toolbox, WM_COMMAND, MAKEWPARAM(kLineColour, BN_CLICKED), (LPARAM)::GetDlgItem(toolbox, kLineColour));
    HWND dlg = nullptr;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            for (HWND h : p.Dialogs())
                if (::GetDlgItem(h, 706) && ::GetDlgItem(h, 707) && ::GetDlgItem(h, 708))
                    dlg = h;
            return dlg != nullptr;
        },
        uid::kHangGuardMs))
        << "the colour dialog";
    HWND rgb[3] = {::GetDlgItem(dlg, 706), ::GetDlgItem(dlg, 707), ::GetDlgItem(dlg, 708)};
    EXPECT_EQ(ComboText(rgb[0]) + "," + ComboText(rgb[1]) + "," + ComboText(rgb[2]), "100,100,100");
    uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("plakdor_line_colour_dialog.png"));
    const char* blue[3] = {"0", "0", "255"};
    for (int i = 0; i < 3; ++i)
        ::SendMessageA(rgb[i], WM_SETTEXT, 0, (LPARAM)blue[i]);
    ::PostMessageA(dlg, WM_COMMAND, IDOK, (LPARAM)::GetDlgItem(dlg, IDOK));
    ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindow(dlg); }, uid::kHangGuardMs)) << "the colour dialog closes";
    // The button's face and the rectangle's left edge turn blue.
    HWND button = ::GetDlgItem(toolbox, kLineColour);
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            uid::Image face = uid::CaptureWindow(button);
            return !face.Empty() && uid::Near(face.At(face.width / 2, face.height / 2), 0x0000FF, 24);
        },
        uid::kHangGuardMs))
        << "button face";
    // The selection's dotted frame lies over the edge: blue shows between its dots.
    auto blueEdge = [&] {
        uid::Image img = uid::CaptureWindow(view);
        for (int y = 100; !img.Empty() && y < 180; ++y)
            for (int x = 52; x < 72; ++x) {
                const uid::Rgb c = img.At(x, y);
                if (uid::Blue(c) > uid::Red(c) + 60 && uid::Blue(c) > uid::Green(c) + 60)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(uid::WaitUntil(blueEdge, uid::kHangGuardMs)) << "the rectangle's pen";
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_line_colour.png"));

    // A dashed ellipse (the pattern chosen with nothing selected goes to the next object),
    // then, after "Normal" is chosen with nothing selected, the ellipse selected by a rubber band.
    HWND pattern = ::GetDlgItem(toolbox, kComboPattern);
    auto dropSelection = [&] { return DrawWithTool(toolbox, kToolSelect, view, {450, 380}, {520, 440}); };
    ASSERT_TRUE(dropSelection());
    ChooseInToolbox(toolbox, kComboPattern, 1);
    ASSERT_TRUE(DrawWithTool(toolbox, kToolEllipse, view, {240, 60}, {400, 200}));
    ASSERT_TRUE(dropSelection());
    ChooseInToolbox(toolbox, kComboPattern, 0);
    EXPECT_TRUE(uid::WaitUntil([&] { return ComboText(pattern) == "Normal"; }, uid::kHangGuardMs));
    ASSERT_TRUE(DrawWithTool(toolbox, kToolSelect, view, {220, 40}, {420, 220}));
    EXPECT_TRUE(uid::WaitUntil([&] { return ComboText(pattern) == "Dashed"; }, uid::kHangGuardMs))
        << ComboText(pattern);
    EXPECT_EQ(::SendMessageA(::GetDlgItem(toolbox, kToolEllipse), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_dashed_ellipse.png"));
    EXPECT_EQ(p.Stop(), 0u);
}

}  // namespace

namespace {

// "Bitmap" in the program: the file dialog answered with a JPEG, the picture is placed in the
// middle of the part (centred across; the height then follows its proportions from the top),
// and the select tool is pressed.
TEST(PlakdorApp, PictureToolPlacesAJpegInTheMiddle)
{
    char tmp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, tmp);
    const std::string path = std::string(tmp) + "plakdor_app_red.jpg";
    ASSERT_TRUE(plakdor_files::WriteBytes(path, plakdor_files::RedJpeg()));
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    HWND view = p.view, toolbox = p.toolbox;
    ::PostMessageA(toolbox, WM_COMMAND, MAKEWPARAM(kToolPicture, BN_CLICKED), (LPARAM)::GetDlgItem(toolbox, kToolPicture));
    // The program's file dialog: the name into its name field, then OK.
    HWND name = nullptr, dlg = nullptr;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            for (HWND h : p.Dialogs()) {
                // The name field: the name combo's edit, or the plain name edit.
                HWND field = ::GetDlgItem(h, 0x47C);
                if (!field)
                    field = ::GetDlgItem(h, 0x480);
                if (HWND edit = field ? ::FindWindowExA(field, nullptr, "Edit", nullptr) : nullptr)
                    field = edit;
                if (field) {
                    dlg = h;
                    name = field;
                }
            }
            return name != nullptr;
        },
        uid::kHangGuardMs))
        << "the file dialog";
    // The dialog fills its fields after it shows: the name is set (again) until it stays,
    // then OK, until the dialog goes.
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            if (!::IsWindow(dlg))
                return true;
            if (ComboText(name) != path) {
                ::SendMessageA(name, WM_SETTEXT, 0, (LPARAM)path.c_str());
                uid::PumpFor(300);
                return false;
            }
            ::PostMessageA(dlg, WM_COMMAND, IDOK, (LPARAM)::GetDlgItem(dlg, IDOK));
            uid::PumpFor(1000);
            return !::IsWindow(dlg);
        },
        uid::kHangGuardMs))
        << "the file dialog took the name";
    // The red pixels' box: made as a square around the part's middle (1300,1300 units =
    // 325,325 pixels), then its height follows the picture's proportions (the top stays).
    RECT box{};
    auto redBox = [&] {
        uid::Image img = uid::CaptureWindow(view);
        RECT b{INT_MAX, INT_MAX, -1, -1};
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (uid::Near(img.At(x, y), 0xFF0000, 40)) {
                    b.left = std::min<LONG>(b.left, x);
                    b.top = std::min<LONG>(b.top, y);
                    b.right = std::max<LONG>(b.right, x + 1);
                    b.bottom = std::max<LONG>(b.bottom, y + 1);
                }
        box = b;
        return b.right >= 0 && b.right - b.left > 20;
    };
    ASSERT_TRUE(uid::WaitUntil(redBox, uid::kHangGuardMs)) << "the picture is drawn";
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_picture_tool.png"));
    const double w = box.right - box.left, h = box.bottom - box.top;
    EXPECT_NEAR((box.left + box.right) / 2.0, 325, 6) << box.left << ".." << box.right;
    EXPECT_NEAR(box.top, box.left, 3) << "top " << box.top << ", left " << box.left;
    EXPECT_NEAR(w / h, 2.0, 0.15) << w << " x " << h;
    EXPECT_EQ(::SendMessageA(::GetDlgItem(toolbox, kToolSelect), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(p.Stop(), 0u);
    ::DeleteFileA(path.c_str());
}

}  // namespace
