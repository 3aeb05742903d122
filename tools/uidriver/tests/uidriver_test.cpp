// The UI test driver against real windows: injected input arrives where it was aimed,
// dialogs are read and answered, the URL stub receives what the shell opens.
#include "uidriver.h"

#include <commdlg.h>
#include <gdiplus.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <vector>

namespace {

// A plain window recording the mouse and key messages it gets.
struct Recorder {
    // The point is in client coordinates and stays 0,0 for wheel and key messages. The tests read
    // the held buttons, the wheel distance or the virtual key out of wp.
    struct Event {
        UINT msg;
        POINT pt;
        WPARAM wp;
    };
    // Static because the window procedure has no object to reach. All recorders share the list, so
    // the constructor empties it and a test clears it between gestures.
    static inline std::vector<Event> events;
    HWND wnd = nullptr;

    // Runs on the test's own thread while the uid functions pump messages, so the list needs no
    // lock. An event can only turn up once something pumps.
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        switch (msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_LBUTTONDBLCLK:
            // LOWORD is unsigned; the cast to short keeps a point left of or above the client area
            // negative, so 0xFFFB reads as -5 and not as 65531.
            events.push_back({msg, {short(LOWORD(lp)), short(HIWORD(lp))}, wp});
            return 0;
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
            events.push_back({msg, {}, wp});
            return 0;
        // The capture test counts this exact colour, so a change here has to be made there too.
        // Returning 1 tells the system that the background is done.
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(w, &r);
            HBRUSH b = CreateSolidBrush(RGB(20, 140, 60));
            FillRect(HDC(wp), &r, b);
            DeleteObject(b);
            return 1;
        }
        }
        return DefWindowProcA(w, msg, wp, lp);
    }

    Recorder()
    {
        WNDCLASSA wc{};
        // Without this style the second press of a double click arrives as another WM_LBUTTONDOWN
        // and WM_LBUTTONDBLCLK is not sent.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "UidRecorder";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, "UidRecorder", "Aufnahme", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 300, 200,
                              nullptr, nullptr, wc.hInstance, nullptr);
        // Showing and activating the window can bring mouse messages of their own. They are pumped
        // out and dropped, so a test starts with an empty list.
        uid::Activate(wnd);
        uid::PumpFor(100);
        events.clear();
    }
    ~Recorder() { DestroyWindow(wnd); }

    // Searches from the newest event back and gives null when there is none. The pointer goes into
    // the shared vector, so it holds only until the next event is added or the list is cleared;
    // any pumping can do that.
    const Event* Last(UINT msg) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->msg == msg)
                return &*it;
        return nullptr;
    }
    int CountOf(UINT msg) const
    {
        int n = 0;
        for (auto& e : events)
            n += e.msg == msg;
        return n;
    }
};

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(UiDriver, InjectedMouseArrivesAtTheAimedClientPoint)
{
    Recorder rec;
    ASSERT_TRUE(uid::Click(rec.wnd, {37, 23}));
    // Waiting for the release is enough: it is the last event of the click, so the press is
    // already in the list when it shows up.
    ASSERT_TRUE(uid::WaitUntil([&] { return rec.Last(WM_LBUTTONUP) != nullptr; }, uid::kHangGuardMs))
        << "waiting for the click";
    EXPECT_TRUE(SamePoint(rec.Last(WM_LBUTTONDOWN)->pt, {37, 23}));
    EXPECT_TRUE(SamePoint(rec.Last(WM_LBUTTONUP)->pt, {37, 23}));

    // A stepped drag: the button is held on every move between the two points.
    Recorder::events.clear();
    // Ten steps over 200 by 100 pixels move the pointer 20 right and 10 down each time.
    ASSERT_TRUE(uid::Drag(rec.wnd, {10, 10}, {210, 110}, 10));
    ASSERT_TRUE(uid::WaitUntil([&] { return rec.Last(WM_LBUTTONUP) != nullptr; }, uid::kHangGuardMs))
        << "waiting for the drop";
    EXPECT_TRUE(SamePoint(rec.Last(WM_LBUTTONDOWN)->pt, {10, 10}));
    EXPECT_TRUE(SamePoint(rec.Last(WM_LBUTTONUP)->pt, {210, 110}));
    int heldMoves = 0;
    for (auto& e : Recorder::events)
        heldMoves += e.msg == WM_MOUSEMOVE && (e.wp & MK_LBUTTON);
    // Windows merges mouse moves that wait in the queue, so fewer than the ten sent may arrive.
    // Half of them still shows that the drag was stepped.
    EXPECT_GE(heldMoves, 5);

    // Right button, double click, wheel and a key.
    Recorder::events.clear();
    ASSERT_TRUE(uid::Click(rec.wnd, {50, 60}, uid::Button::Right));
    ASSERT_TRUE(uid::DoubleClick(rec.wnd, {80, 40}));
    ASSERT_TRUE(uid::Wheel(-2));
    // F5 goes last, so once it has arrived the earlier clicks and the wheel are in the list as
    // well.
    ASSERT_TRUE(uid::Key(VK_F5, {VK_SHIFT}));
    // Shift raises a WM_KEYDOWN of its own before F5 does, so the key code is compared too.
    ASSERT_TRUE(
        uid::WaitUntil([&] { return rec.Last(WM_KEYDOWN) && rec.Last(WM_KEYDOWN)->wp == VK_F5; }, uid::kHangGuardMs))
        << "waiting for F5";
    ASSERT_NE(rec.Last(WM_RBUTTONUP), nullptr);
    EXPECT_TRUE(SamePoint(rec.Last(WM_RBUTTONUP)->pt, {50, 60}));
    ASSERT_NE(rec.Last(WM_LBUTTONDBLCLK), nullptr);
    EXPECT_TRUE(SamePoint(rec.Last(WM_LBUTTONDBLCLK)->pt, {80, 40}));
    ASSERT_NE(rec.Last(WM_MOUSEWHEEL), nullptr);
    // The distance is the signed high word of wp: two notches back are -240.
    EXPECT_EQ(short(HIWORD(rec.Last(WM_MOUSEWHEEL)->wp)), -2 * WHEEL_DELTA);
}

TEST(UiDriver, TypedTextReachesAnEditControl)
{
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 150, 250, 60, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(uid::Activate(edit));
    // Activating brings the top-level window to the front; typed keys go to the window with the
    // focus, so the edit control gets it explicitly.
    SetFocus(edit);
    // The umlaut and the sharp s lie outside ASCII and check the conversion from code page 1252.
    ASSERT_TRUE(uid::Type("Grüße 1,5"));
    EXPECT_TRUE(uid::WaitUntil([&] { return uid::WindowText(edit) == "Grüße 1,5"; }, uid::kHangGuardMs))
        << "waiting for the typed text; got \"" << uid::WindowText(edit) << "\"";
    DestroyWindow(edit);
}

TEST(UiDriver, CaptureShowsTheWindowAndFindsIt)
{
    Recorder rec;
    EXPECT_EQ(uid::WaitForWindow({.className = "UidRecorder", .text = "Aufnahme"}, uid::kHangGuardMs), rec.wnd);
    EXPECT_EQ(uid::WaitForWindow({.threadId = GetCurrentThreadId(), .text = "Aufnahme"}, uid::kHangGuardMs), rec.wnd);
    // Nothing matches here, so the search runs to its timeout, which is kept short for that
    // reason.
    EXPECT_EQ(uid::WaitForWindow({.text = "Gibt es nicht"}, 200), nullptr);

    uid::Image shot = uid::CaptureWindow(rec.wnd);
    RECT client;
    GetClientRect(rec.wnd, &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height of the
    // shot.
    ASSERT_EQ(shot.width, client.right);
    ASSERT_EQ(shot.height, client.bottom);
    // Every pixel has to be the erase colour; a strip of frame or a window lying over this one
    // would lower the count.
    EXPECT_EQ(shot.Count(uid::MakeRgb(20, 140, 60)), shot.width * shot.height);
    EXPECT_EQ(shot.Dominant(), uid::MakeRgb(20, 140, 60));
    const std::string png = uid::ArtifactPath("uidriver_capture.png");
    ASSERT_TRUE(shot.SavePng(png));
    char sig[8] = {};
    HANDLE f = CreateFileA(png.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ReadFile(f, sig, 8, &n, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(UiDriver, AnswererPressesNeinInAMessageBoxAndReportsItsText)
{
    // The answerer has to exist before the message box opens: MessageBoxA holds this thread until
    // the answerer's thread has pressed a button.
    uid::DialogAnswerer answerer({uid::Answer{"Frage", "Nein"}});
    const int result = MessageBoxA(nullptr, "Wirklich löschen?", "Frage", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(result, IDNO);
    // The answerer posts the press first and records it afterwards, so the box can return before
    // the record is there.
    ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs)) << "waiting for the answerer's record";
    const auto ev = answerer.Events()[0];
    EXPECT_EQ(ev.caption, "Frage");
    EXPECT_EQ(ev.text, "Wirklich löschen?");
    // The captions come in the order of the child windows and with their mnemonic signs removed.
    EXPECT_EQ(ev.buttons, (std::vector<std::string>{"Ja", "Nein"}));
    EXPECT_EQ(ev.pressed, "Nein");
}

// A dialog that is on screen before its buttons are: the answer waits for the button instead
// of leaving the dialog open for good.
TEST(UiDriver, AnswererWaitsForAButtonThatComesLate)
{
    struct Late {
        static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
        {
            switch (msg) {
            case WM_INITDIALOG:
                SetWindowTextA(dlg, "Sp\xE4t");
                // 700 ms is longer than the answerer's first look takes and far below the 15
                // seconds it allows, so it finds the dialog without the button first and with it
                // later.
                SetTimer(dlg, 1, 700, nullptr);
                SetTimer(dlg, 2, uid::kHangGuardMs, nullptr);  // the bound when nobody answers
                return TRUE;
            case WM_TIMER:
                // A window timer repeats until it is killed; left running, timer 1 would add
                // another button every 700 ms.
                KillTimer(dlg, UINT_PTR(wp));
                if (wp == 2) {
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                }
                // The ampersand checks that captions are compared without mnemonics. The id comes
                // back as the dialog's result.
                CreateWindowA("Button", "&Weiter", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, dlg,
                              HMENU(INT_PTR(1234)), nullptr, nullptr);
                return TRUE;
            case WM_COMMAND:
                if (LOWORD(wp) == 1234 || LOWORD(wp) == IDCANCEL)
                    EndDialog(dlg, LOWORD(wp));
                return TRUE;
            }
            return FALSE;
        }
    };
    // An empty dialog template: style, no controls, 200x80 units, no menu, class or title.
    alignas(4) WORD tmpl[16] = {};
    // The DLGTEMPLATE header takes 18 bytes, and three zero words after it stand for no menu, the
    // standard class and an empty title. That makes 24 of the 32 bytes.
    auto* head = reinterpret_cast<DLGTEMPLATE*>(tmpl);
    head->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    head->cx = 200;
    head->cy = 80;
    uid::DialogAnswerer answerer({uid::Answer{"Sp\xE4t", "Weiter"}});
    // 1234 can only come from the late button; the bound of timer 2 would give IDCANCEL.
    EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), head, nullptr, Late::Proc, 0), 1234);
    ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
    EXPECT_EQ(answerer.Events()[0].pressed, "Weiter");
}

TEST(UiDriver, AnswererFillsTheNameOfASaveDialog)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // An empty caption accepts whichever dialog comes first. The name is set before the button is
    // pressed.
    uid::DialogAnswerer answerer({uid::Answer{"", "Speichern", "liste.txt"}});
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = dir;
    ofn.lpstrTitle = "Liste speichern";
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    ASSERT_TRUE(GetSaveFileNameA(&ofn)) << "dialog error " << CommDlgExtendedError();
    // GetTempPathA ends its result with a backslash, so the name is appended directly.
    EXPECT_EQ(std::string(file), std::string(dir) + "liste.txt");
    ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
    const auto ev = answerer.Events()[0];
    EXPECT_EQ(ev.caption, "Liste speichern");
    EXPECT_TRUE(ev.fileDialog);
    EXPECT_EQ(ev.pressed, "Speichern");
}

TEST(UiDriver, ShellOpensTheStubForATestSchemeAndAFileType)
{
    uid::UrlStub stub;
    ASSERT_TRUE(stub.RegisterScheme("svtest"));
    ASSERT_TRUE(stub.RegisterFileType(".svtestdoc"));
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string doc = std::string(dir) + "probe.svtestdoc";
    // The shell opens only a document that exists; an empty one will do.
    HANDLE f = CreateFileA(doc.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);

    auto r1 = ShellExecuteA(nullptr, "open", "svtest:hallo/welt?x=1", nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success with a value above 32.
    EXPECT_GT(INT_PTR(r1), 32);
    // The second start waits for the first entry, which fixes the order: entry 0 is the URL and
    // entry 1 the document.
    ASSERT_TRUE(stub.WaitForEntries(1, uid::kHangGuardMs)) << "waiting for the stub's log " << stub.LogPath();
    auto r2 = ShellExecuteA(nullptr, nullptr, doc.c_str(), nullptr, dir, SW_SHOWNORMAL);
    EXPECT_GT(INT_PTR(r2), 32);
    ASSERT_TRUE(stub.WaitForEntries(2, uid::kHangGuardMs)) << "waiting for the second entry";
    const auto entries = stub.Entries();
    EXPECT_NE(entries[0].commandLine.find("\"svtest:hallo/welt?x=1\""), std::string::npos) << entries[0].commandLine;
    EXPECT_NE(entries[1].commandLine.find("probe.svtestdoc"), std::string::npos) << entries[1].commandLine;
    EXPECT_FALSE(entries[1].folder.empty());
    DeleteFileA(doc.c_str());
}

// A scheme and a file type the system had are the system's again once the stub goes; what the
// stub made is gone.
TEST(UiDriver, TheStubPutsBackWhatItChanged)
{
    auto read = [](HKEY root, const std::string& key, const char* name = nullptr) {
        char value[512] = "";
        DWORD size = sizeof value;
        return RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS
                   ? std::string(value)
                   : std::string("<none>");
    };
    const std::string classes = "Software\\Classes\\";
    const std::string command = "svtestold\\shell\\open\\command";
    // Clears what an interrupted run may have left, so that the values set below are the only
    // earlier state the stub finds.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const char* key : {"svtestold", ".svtestold", "SvUrlStub.svtestold"})
            RegDeleteTreeA(root, (classes + key).c_str());
    // The system's own: a scheme with its command, a file type naming its class.
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, (classes + "svtestold").c_str(), nullptr, REG_SZ, "URL:alt", 8),
              ERROR_SUCCESS);
    // The size includes the closing zero: ten characters and one more make 11.
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, (classes + command).c_str(), nullptr, REG_SZ, "alt.exe %1", 11),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, (classes + ".svtestold").c_str(), nullptr, REG_SZ, "altfile", 8),
              ERROR_SUCCESS);
    {
        // The inner block ends the stub's life, and its destructor restores the registry before
        // the checks that follow.
        uid::UrlStub stub;
        ASSERT_TRUE(stub.RegisterScheme("svtestold"));
        ASSERT_TRUE(stub.RegisterFileType(".svtestold"));
        EXPECT_NE(read(HKEY_CLASSES_ROOT, command).find("urlstub.exe"), std::string::npos);
        EXPECT_EQ(read(HKEY_CLASSES_ROOT, ".svtestold"), "SvUrlStub.svtestold");
    }
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, classes + "svtestold"), "URL:alt");
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, classes + command), "alt.exe %1");
    // The scheme had no such value before, so restoring means deleting it while the key itself
    // stays.
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, classes + "svtestold", "URL Protocol"), "<none>");
    EXPECT_EQ(read(HKEY_LOCAL_MACHINE, classes + ".svtestold"), "altfile");
    HKEY gone = nullptr;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        EXPECT_NE(RegOpenKeyExA(root, (classes + "SvUrlStub.svtestold").c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (classes + "svtestold").c_str(), 0, KEY_READ, &gone), ERROR_SUCCESS);
    for (const char* key : {"svtestold", ".svtestold"})
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (classes + key).c_str());
}

TEST(UiDriver, GenericSansSerifFamilyResolves)
{
    // GDI+ has to be started before any of its calls and shut down after the last one, hence the
    // block around the font family.
    Gdiplus::GdiplusStartupInput in;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &in, nullptr), Gdiplus::Ok);
    {
        // The family belongs to GDI+ and is not deleted here.
        const Gdiplus::FontFamily* family = Gdiplus::FontFamily::GenericSansSerif();
        ASSERT_NE(family, nullptr) << "no generic sans-serif family: is fonts-wine installed?";
        EXPECT_TRUE(family->IsAvailable());
        WCHAR name[LF_FACESIZE] = L"";
        family->GetFamilyName(name);
        EXPECT_STRNE(name, L"");
    }
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
