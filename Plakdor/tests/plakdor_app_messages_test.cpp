// What the label editor says when things go wrong, met by real clicks and keys on the real
// program: damaged documents, pictures and template files each get a message, the program
// goes on and the files stay as they were; the framework's texts it can show are English.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "plakdor_app_program.h"
#include "plakdor_app_user_files.h"
#include "test_printer.h"
#include "uidriver.h"

namespace {

using namespace plakdor_app;
using namespace plakdor_files;

// Sets HKLM "Software\Morvent\Sonvix" "InstallDir" for the program; puts the old value back
// (or removes it) when the object goes.
struct InstallDirSet {
    static constexpr const char* kKey = "Software\\Morvent\\Sonvix";
    bool had = false;
    std::string old;
    explicit InstallDirSet(const std::string& value)
    {
        char buf[512] = {};
        DWORD size = sizeof buf - 1;
        had = ::RegGetValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir", RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS;
        old = buf;
        ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir", REG_SZ, value.c_str(), DWORD(value.size() + 1));
    }
    ~InstallDirSet()
    {
        if (had)
            ::RegSetKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir", REG_SZ, old.c_str(), DWORD(old.size() + 1));
        else
            ::RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kKey, "InstallDir");
    }
};

// A table of hostile files, met as a user meets them, in one run of the program: a template
// file of garbage in the install folder (told at the start); label documents whose rich text
// nests 20, 50 and 200 groups deep (20 opens; deeper ones are refused before the system's rich
// edit control sees them) and one whose text effect lacks its inner text, each opened with
// Ctrl+O; a cut-off and a garbage JPEG, each chosen with the toolbox's "Bitmap". Every one
// but the openable document gets its message, the program goes on, and no file is changed.
TEST(PlakdorMessages, HostileFilesGetAMessageEachAndStayAsTheyWere)
{
    const std::string dir = TempFolder("plakdor_hostile");
    const std::string templates = dir + "labels.cde";
    const std::vector<unsigned char> garbage = {'n', 'o', ' ', 't', 'e', 'm', 'p', 'l', 'a', 't', 'e', 's', 0, 1, 2};
    ASSERT_TRUE(WriteBytes(templates, garbage));
    InstallDirSet install(dir);

    struct File {
        std::string name;
        std::vector<unsigned char> bytes;
        const char* message;  // nullptr: opens
    };
    const std::vector<unsigned char>& red = RedJpeg();
    const File documents[] = {
        {"nested20.pkd", NestedRichTextPkd(20), nullptr},
        {"nested50.pkd", NestedRichTextPkd(50), "Unexpected file format."},
        {"nested200.pkd", NestedRichTextPkd(200), "Unexpected file format."},
        {"short_effect.pkd", ShortTextEffectPkd(), "Unexpected file format."},
    };
    const File pictures[] = {
        {"cut.jpg", std::vector<unsigned char>(red.begin(), red.begin() + long(red.size() / 2)), "could not be loaded"},
        {"garbage.jpg", std::vector<unsigned char>(300, 0x5A), "could not be loaded"},
    };
    for (const File& f : documents)
        ASSERT_TRUE(WriteBytes(dir + f.name, f.bytes));
    for (const File& f : pictures)
        ASSERT_TRUE(WriteBytes(dir + f.name, f.bytes));

    Program p;
    ASSERT_TRUE(p.Start());
    const std::string told = AnswerDialog(p, "could not be read", IDOK);
    EXPECT_NE(told.find(templates), std::string::npos) << "no message about the template file: '" << told << "'";
    p.view = p.View();
    p.toolbox = p.Toolbox();
    ASSERT_TRUE(p.view && p.toolbox);
    ASSERT_TRUE(ShowWholeLabel(p));

    for (const File& f : documents) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(uid::Activate(p.main));
        ASSERT_TRUE(uid::Key('O', {VK_CONTROL}));
        ASSERT_TRUE(TypeIntoFileDialog(p, dir + f.name));
        if (f.message) {
            const std::string said = AnswerDialog(p, f.message, IDOK);
            EXPECT_NE(said, "") << "no message";
        } else {
            EXPECT_TRUE(TitleBecomes(p, Title(dir + f.name))) << uid::WindowText(p.main);
            uid::PumpFor(500);
            EXPECT_FALSE(p.HasDialog()) << uid::ReadDialog(p.Dialogs()[0]).text;
            uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_hostile_nested20.png"));
        }
        EXPECT_NE(::WaitForSingleObject(p.pi.hProcess, 0), WAIT_OBJECT_0) << "the program ended";
    }
    for (const File& f : pictures) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(uid::Activate(p.main));
        ASSERT_TRUE(ClickTool(p, kToolPicture));
        ASSERT_TRUE(TypeIntoFileDialog(p, dir + f.name));
        HWND box = nullptr;
        ASSERT_TRUE(uid::WaitUntil([&] { return (box = p.FindDialog(f.message)) != nullptr; }, uid::kHangGuardMs))
            << "no message";
        uid::CaptureWindow(box, false).SavePng(uid::ArtifactPath("plakdor_hostile_" + f.name + ".png"));
        EXPECT_NE(AnswerDialog(p, f.message, IDOK), "");
        EXPECT_NE(::WaitForSingleObject(p.pi.hProcess, 0), WAIT_OBJECT_0) << "the program ended";
    }
    EXPECT_EQ(p.Stop(), 0u);
    for (const File& f : documents)
        EXPECT_EQ(ReadBytes(dir + f.name), f.bytes) << f.name << " changed";
    for (const File& f : pictures)
        EXPECT_EQ(ReadBytes(dir + f.name), f.bytes) << f.name << " changed";
    EXPECT_EQ(ReadBytes(templates), garbage) << "the damaged template file was replaced";
    for (const File& f : documents)
        ::DeleteFileA((dir + f.name).c_str());
    for (const File& f : pictures)
        ::DeleteFileA((dir + f.name).c_str());
    ::DeleteFileA(templates.c_str());
}

// The framework's texts the label editor can show (its standard strings, the data exchange
// prompts of its dialogs, the print preview's buttons), read from the program's own
// resources: each one is there and English.
TEST(PlakdorMessages, FrameworkTextsOfTheProgramAreEnglish)
{
    struct Text {
        UINT id;
        const char* what;
    } texts[] = {
        {0xF000, "title of the open dialog"},        {0xF001, "title of the save dialog"},
        {0xF002, "filter of all files"},             {0xF003, "name of a new document"},
        {0xF044, "page of the preview"},             {0xF050, "preview: Print"},
        {0xF051, "preview: Next"},                   {0xF052, "preview: Previous"},
        {0xF053, "preview: Zoom"},                   {0xF054, "preview: Close"},
        {0xF100, "invalid file name"},               {0xF101, "failed to open"},
        {0xF102, "failed to save"},                  {0xF103, "save changes?"},
        {0xF104, "failed to create"},                {0xF106, "failed to print"},
        {0xF108, "internal failure"},                {0xF109, "command failure"},
        {0xF110, "whole number"},                    {0xF111, "number"},
        {0xF112, "whole number in a range"},         {0xF113, "number in a range"},
        {0xF114, "too many characters"},             {0xF115, "choose a button"},
        {0xF116, "number up to 255"},                {0xF117, "positive whole number"},
        {0xF120, "unexpected format"},               {0xF121, "file not found"},
        {0xF122, "disk full"},                       {0xF123, "cannot read"},
        {0xF124, "read-only"},                       {0xF125, "read error"},
        {0xF126, "write error"},
    };
    HMODULE program = ::LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    const char* german[] = {"Bitte", "Datei", "nicht", "Seite", "Dokument", "Fehler", "Zahl", "Drucken", "Schlie",
                            "Unbenannt", "speichern", "Alle "};
    for (const Text& t : texts) {
        char buf[512] = {};
        const int n = ::LoadStringA(program, t.id, buf, sizeof buf);
        const std::string s(buf, size_t(n > 0 ? n : 0));
        EXPECT_GT(n, 0) << t.what << " (0x" << std::hex << t.id << ") is missing: the framework's German text shows";
        for (unsigned char c : s)
            EXPECT_LT(c, 0x80) << t.what << ": '" << s << "'";
        for (const char* word : german)
            EXPECT_EQ(s.find(word), std::string::npos) << t.what << ": '" << s << "'";
    }
    ::FreeLibrary(program);
}

// The same texts where a user meets them: a value out of range in "Bitmap adjustment"
// (Pictures › Adjust picture, Ctrl+F), the print preview's buttons (File › Print preview),
// and Ctrl+S on a label whose file another program holds open.
TEST(PlakdorMessages, MessagesAUserMeetsAreEnglish)
{
    ASSERT_TRUE(test_printer::Use(test_printer::kLabel)) << "the label test printer is not installed";
    const std::string dir = TempFolder("plakdor_english");
    const std::string held = dir + "held.pkd";
    const std::vector<unsigned char> empty(32, 0);
    ASSERT_TRUE(WriteBytes(held, empty));

    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    ASSERT_TRUE(ShowWholeLabel(p));
    ASSERT_TRUE(uid::Key('F', {VK_CONTROL}));
    HWND adjust = nullptr;
    ASSERT_TRUE(
        uid::WaitUntil([&] { return (adjust = p.DialogTitled("Bitmap adjustment")) != nullptr; }, uid::kHangGuardMs));
    ASSERT_TRUE(ClickMiddle(::GetDlgItem(adjust, 1077)));  // "Left:"
    uid::Key(VK_END);
    uid::Key(VK_HOME, {VK_SHIFT});
    uid::Type("200");
    ASSERT_TRUE(ClickMiddle(DialogButton(adjust, "OK")));
    EXPECT_EQ(AnswerDialog(p, "Please enter", IDOK), "Please enter a number from 0 to 120.");
    ASSERT_TRUE(uid::WaitUntil([&] { return p.DialogTitled("Bitmap adjustment") != nullptr; }, uid::kHangGuardMs));
    ASSERT_TRUE(ClickMiddle(DialogButton(adjust, "Cancel")));
    // The dialog hides first and is gone (the main window taking input again) a moment later.
    ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindow(adjust) && ::IsWindowEnabled(p.main); }, uid::kHangGuardMs));

    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(MenuKeys(p, 'F', 'V'));  // File, Print preview
    HWND preview = nullptr;
    const bool previewed = uid::WaitUntil(
        [&] {
            preview = ::GetDlgItem(p.main, 0xE900);
            return preview && preview != p.view && ::GetDlgItem(preview, 0xE300);
        },
        uid::kHangGuardMs);
    if (!previewed)
        uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_english_no_preview.png"));
    ASSERT_TRUE(previewed) << "no preview";
    const struct {
        int id;
        const char* text;
    } buttons[] = {{0xE304, "&Print..."}, {0xE302, "&Next Page"}, {0xE303, "Pre&vious Page"}, {0xE305, "&Zoom"},
                   {0xE300, "&Close"}};
    for (const auto& b : buttons)
        EXPECT_EQ(uid::WindowText(::GetDlgItem(preview, b.id)), b.text);
    uid::PumpFor(500);
    uid::CaptureScreen().SavePng(uid::ArtifactPath("plakdor_english_preview.png"));
    ASSERT_TRUE(ClickMiddle(::GetDlgItem(preview, 0xE300)));
    ASSERT_TRUE(uid::WaitUntil([&] { return ::GetDlgItem(p.main, 0xE900) == p.view; }, uid::kHangGuardMs))
        << "the view is back";

    // The label opened, a rectangle drawn; the file then held open by another program (this
    // one, sharing nothing): Ctrl+S cannot replace it.
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Key('O', {VK_CONTROL}));
    ASSERT_TRUE(TypeIntoFileDialog(p, held));
    ASSERT_TRUE(TitleBecomes(p, Title(held)));
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(ClickTool(p, kToolRectangle));
    ASSERT_TRUE(uid::Drag(p.view, {60, 60}, {160, 160}));
    HANDLE hold = ::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Key('S', {VK_CONTROL}));
    HWND box = nullptr;
    ASSERT_TRUE(uid::WaitUntil([&] { return (box = p.FindDialog("cannot be saved")) != nullptr; }, uid::kHangGuardMs))
        << "no message about the file held open";
    uid::CaptureWindow(box, false).SavePng(uid::ArtifactPath("plakdor_english_held.png"));
    EXPECT_EQ(AnswerDialog(p, "cannot be saved", IDOK), held + " cannot be saved: it is read-only or open in another program.");
    ::CloseHandle(hold);
    EXPECT_EQ(ReadBytes(held), empty);
    EXPECT_EQ(p.Stop(), 0u);
    ::DeleteFileA(held.c_str());
}

}  // namespace
