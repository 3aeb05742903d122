// The toolbox driven by messages against a host that records what the toolbox asks of the
// view: showing a record (pressed tool, colour faces, combos, nothing applied), every change
// applied at once with the toolbox linked, the colour dialog starting at 0x646464, and the
// picture, text effect and serial number tools with their dialogs answered.
#include <gtest/gtest.h>

#include "ToolboxDlg.h"
#include "resource.h"
#include "uidriver.h"

#include <string>
#include <thread>
#include <vector>

namespace {

struct RecordingHost : IToolboxHost {
    std::vector<std::string> calls;
    std::vector<CObjectProps> applied;
    void ApplyProps(const CObjectProps& p) override
    {
        applied.push_back(p);
        calls.push_back("apply " + std::to_string(p.tool));
    }
    void DropSelection() override { calls.push_back("drop"); }
    void CreateInMiddle(bool picture) override { calls.push_back(picture ? "middle picture" : "middle"); }
};

// Ends a modal loop that nothing answered: after the bound (only a hang reaches it), every
// dialog of the process but the toolbox gets Cancel (the test then fails on what it expected).
class ModalGuard {
public:
    explicit ModalGuard(HWND toolbox, DWORD boundMs = uid::kHangGuardMs)
        : m_stop(::CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_thread([this, toolbox, boundMs] {
              if (::WaitForSingleObject(m_stop, boundMs) == WAIT_OBJECT_0)
                  return;
              for (HWND h : uid::FindWindows({.className = "#32770"}))
                  if (h != toolbox)
                      ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
          })
    {
    }
    ~ModalGuard()
    {
        ::SetEvent(m_stop);
        m_thread.join();
        ::CloseHandle(m_stop);
    }

private:
    HANDLE m_stop;
    std::thread m_thread;
};

// The button the answerer pressed in a dialog whose caption holds `caption`, or "".
std::string PressedIn(const uid::DialogAnswerer& a, const std::string& caption)
{
    for (const uid::DialogEvent& e : a.Events())
        if (e.caption.find(caption) != std::string::npos && !e.pressed.empty())
            return e.pressed;
    return "";
}

// An answerer that has already read the toolbox (itself a dialog window of this thread), so
// it never waits on this thread while the thread ends it.
void SeenToolbox(const uid::DialogAnswerer& a)
{
    uid::WaitUntil([&] { return a.Events().size() >= 1; }, uid::kHangGuardMs);
}

class Toolbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.CreateEx(0, AfxRegisterWndClass(0), "Toolbox owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300),
                       nullptr, 0);
        box = new CToolboxDlg;
        box->SetAutoDelete(true);
        ASSERT_TRUE(box->Create(&owner, &host));
        box->SetWindowPos(nullptr, 420, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    void TearDown() override
    {
        if (box && box->m_hWnd)
            box->DestroyWindow();
        owner.DestroyWindow();
    }
    HWND Item(UINT id) { return ::GetDlgItem(box->m_hWnd, int(id)); }
    bool Pressed(UINT id) { return ::SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::vector<UINT> PressedTools()
    {
        std::vector<UINT> out;
        for (UINT id : {IDC_TB_RECT, IDC_TB_ELLIPSE, IDC_TB_LINE, IDC_TB_RICHTEXT, IDC_TB_SELECT, IDC_TB_TEXTEFFECT,
                        IDC_TB_PICTURE, IDC_TB_SERIAL})
            if (Pressed(id))
                out.push_back(id);
        return out;
    }
    int Sel(UINT id) { return int(::SendMessageA(Item(id), CB_GETCURSEL, 0, 0)); }
    void Choose(UINT combo, int index)
    {
        ::SendMessageA(Item(combo), CB_SETCURSEL, WPARAM(index), 0);
        ::SendMessageA(box->m_hWnd, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), (LPARAM)Item(combo));
    }
    void Click(UINT id) { ::SendMessageA(Item(id), BM_CLICK, 0, 0); }
    // The colour the button's face shows (the middle of the button, away from the text).
    uid::Rgb Face(UINT id)
    {
        uid::Image img;
        uid::WaitUntil(
            [&] {
                img = uid::CaptureWindow(Item(id));
                return !img.Empty();
            },
            uid::kHangGuardMs);
        if (img.Empty())
            return 0xFFFFFFFF;
        RECT inner{4, 4, img.width - 4, img.height - 4};
        return img.Dominant(&inner);
    }

    CWnd owner;
    CToolboxDlg* box = nullptr;
    RecordingHost host;
};

// Showing a record presses the button of its tool only (none for tools without a button),
// puts its colours on the buttons and its values into the combos, and applies nothing.
TEST_F(Toolbox, ShowsARecord)
{
    struct Case {
        int tool;
        UINT button;  // 0: none pressed
        COLORREF line, fill;
        int thickness, pattern, style;
    } cases[] = {
        {kToolRect, IDC_TB_RECT, RGB(200, 0, 0), RGB(0, 0, 200), 3, 1, 0},
        {kToolEllipse, IDC_TB_ELLIPSE, RGB(0, 0, 0), RGB(255, 255, 0), 1, 1, 4},
        {kToolLine, IDC_TB_LINE, RGB(0, 128, 0), RGB(255, 255, 255), 5, 3, 1},
        {kToolRichText, IDC_TB_RICHTEXT, RGB(10, 20, 30), RGB(30, 20, 10), 2, 2, 2},
        {kToolSelect, IDC_TB_SELECT, RGB(0x64, 0x64, 0x64), RGB(0, 200, 0), 4, 0, 3},
        {kToolPicture, 0, RGB(0, 0, 0), RGB(0, 0, 0), 1, 0, 0},
        {kToolSerial, 0, RGB(0, 0, 0), RGB(0, 0, 0), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        CObjectProps p;
        p.tool = c.tool;
        p.lineColour = c.line;
        p.fillColour = c.fill;
        p.lineThickness = c.thickness;
        p.linePattern = c.pattern;
        p.fillStyle = c.style;
        box->ShowProps(p);
        EXPECT_EQ(PressedTools(), c.button ? std::vector<UINT>{c.button} : std::vector<UINT>{});
        EXPECT_EQ(Sel(IDC_TB_THICKNESS), c.thickness - 1);
        EXPECT_EQ(Sel(IDC_TB_PATTERN), c.pattern);
        EXPECT_EQ(Sel(IDC_TB_STYLE), c.style);
        EXPECT_TRUE(uid::Near(Face(IDC_TB_LINECOLOR), uid::FromColorRef(c.line), 8)) << std::hex << Face(IDC_TB_LINECOLOR);
        EXPECT_TRUE(uid::Near(Face(IDC_TB_FILLCOLOR), uid::FromColorRef(c.fill), 8)) << std::hex << Face(IDC_TB_FILLCOLOR);
    }
    EXPECT_TRUE(host.calls.empty());
    // The texts of the combos, in order.
    auto items = [&](UINT id) {
        std::string all;
        const int n = int(::SendMessageA(Item(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char t[64] = {};
            ::SendMessageA(Item(id), CB_GETLBTEXT, WPARAM(i), (LPARAM)t);
            all += std::string(i ? "|" : "") + t;
        }
        return all;
    };
    EXPECT_EQ(items(IDC_TB_THICKNESS), "1|2|3|4|5");
    EXPECT_EQ(items(IDC_TB_PATTERN), "Normal|Dashed|Dotted|Dash-dotted");
    EXPECT_EQ(items(IDC_TB_STYLE), "solid|None|Diagonal lines|Crossed lines|Diagonal crossed lines");
    uid::Image shot = uid::CaptureWindow(box->m_hWnd, false);
    ASSERT_FALSE(shot.Empty());
    shot.SavePng(uid::ArtifactPath("plakdor_toolbox.png"));
}

// Each change is applied at once: the record (combos read back, the toolbox linked) goes to
// the host; a tool button is pressed alone.
TEST_F(Toolbox, AppliesEveryChange)
{
    Click(IDC_TB_ELLIPSE);
    ASSERT_EQ(host.applied.size(), 1u);
    EXPECT_EQ(host.applied.back().tool, kToolEllipse);
    EXPECT_EQ(host.applied.back().toolboxLink, box);
    EXPECT_EQ(PressedTools(), std::vector<UINT>{IDC_TB_ELLIPSE});
    Choose(IDC_TB_THICKNESS, 2);
    ASSERT_EQ(host.applied.size(), 2u);
    EXPECT_EQ(host.applied.back().lineThickness, 3);
    Choose(IDC_TB_PATTERN, 1);
    EXPECT_EQ(host.applied.back().linePattern, 1);
    Choose(IDC_TB_STYLE, 4);
    EXPECT_EQ(host.applied.back().fillStyle, 4);
    EXPECT_EQ(host.applied.back().lineThickness, 3);
    EXPECT_EQ(host.applied.back().tool, kToolEllipse);
    Click(IDC_TB_SELECT);
    EXPECT_EQ(host.applied.back().tool, kToolSelect);
    EXPECT_EQ(PressedTools(), std::vector<UINT>{IDC_TB_SELECT});
    // Text typed into a combo's field applies too; the value stays as chosen.
    ::SetWindowTextA(Item(IDC_TB_THICKNESS), "x");
    ::SendMessageA(box->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_TB_THICKNESS, CBN_EDITCHANGE), (LPARAM)Item(IDC_TB_THICKNESS));
    EXPECT_EQ(host.applied.size(), 6u);
    EXPECT_EQ(host.applied.back().lineThickness, 3);
    CObjectProps current;
    EXPECT_TRUE(box->CurrentProps(current));
    EXPECT_EQ(current.fillStyle, 4);
}

// Waits for the system colour dialog (the dialog window with the red, green and blue fields),
// reads its fields, types the new colour and presses OK or Cancel. When it does not come,
// every other dialog of the process is cancelled so the modal loop ends.
void AnswerColour(std::string* seen, const char* rgb[3], int button, HWND toolbox)
{
    HWND dlg = nullptr;
    uid::WaitUntil(
        [&] {
            for (HWND h : uid::FindWindows({.className = "#32770"}))
                if (h != toolbox && ::GetDlgItem(h, 706) && ::GetDlgItem(h, 707) && ::GetDlgItem(h, 708))
                    dlg = h;
            return dlg != nullptr;
        },
        uid::kHangGuardMs);
    if (!dlg) {
        for (HWND h : uid::FindWindows({.className = "#32770"}))
            if (h != toolbox)
                ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND edits[3] = {::GetDlgItem(dlg, 706), ::GetDlgItem(dlg, 707), ::GetDlgItem(dlg, 708)};
    for (HWND e : edits)
        *seen += (seen->empty() ? "" : ",") + uid::WindowText(e);
    for (int i = 0; i < 3; ++i)
        ::SendMessageA(edits[i], WM_SETTEXT, 0, (LPARAM)rgb[i]);
    ::PostMessageA(dlg, WM_COMMAND, button, (LPARAM)::GetDlgItem(dlg, button));
}

// The colour buttons open the colour dialog at 0x646464 whatever the current colour; the
// choice shows on the button and is applied; Cancel changes nothing.
TEST_F(Toolbox, ColourButtonsOpenTheColourDialog)
{
    CObjectProps p;
    p.lineColour = RGB(255, 0, 0);
    p.fillColour = RGB(0, 255, 0);
    box->ShowProps(p);
    const char* blue[3] = {"0", "0", "255"};
    const char* yellow[3] = {"255", "255", "0"};
    struct Case {
        UINT button;
        const char** rgb;
        COLORREF colour;
    } cases[] = {{IDC_TB_LINECOLOR, blue, RGB(0, 0, 255)}, {IDC_TB_FILLCOLOR, yellow, RGB(255, 255, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::string seen;
        const size_t before = host.applied.size();
        std::thread t([&] { AnswerColour(&seen, c.rgb, IDOK, box->m_hWnd); });
        ModalGuard guard(box->m_hWnd);
        Click(c.button);
        t.join();
        EXPECT_EQ(seen, "100,100,100");
        ASSERT_EQ(host.applied.size(), before + 1);
        EXPECT_EQ(c.button == IDC_TB_LINECOLOR ? host.applied.back().lineColour : host.applied.back().fillColour,
                  c.colour);
        EXPECT_TRUE(uid::Near(Face(c.button), uid::FromColorRef(c.colour), 8));
    }
    std::string seen;
    std::thread t([&] { AnswerColour(&seen, blue, IDCANCEL, box->m_hWnd); });
    Click(IDC_TB_FILLCOLOR);
    t.join();
    EXPECT_EQ(host.applied.size(), 2u) << "cancelled: nothing applied";
    EXPECT_EQ(box->Props().fillColour, RGB(255, 255, 0));
}

// "Bitmap": the chosen file (the extension decides the kind, upper case or not), the
// selection dropped, the picture made in the middle, then the select tool pressed and applied.
TEST_F(Toolbox, PictureToolPlacesTheChosenFile)
{
    char tmp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, tmp);
    struct Case {
        const char* name;
        int kind;
    } cases[] = {{"toolbox_photo.jpg", 0}, {"toolbox_plan.BMP", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(tmp) + c.name;
        HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ::CloseHandle(f);
        host.calls.clear();
        host.applied.clear();
        CObjectProps start;
        start.pictureKind = 1 - c.kind;
        box->ShowProps(start);
        {
            uid::DialogAnswerer answer({{"ffnen", "Öffnen", path}});
            SeenToolbox(answer);
            ModalGuard guard(box->m_hWnd);
            Click(IDC_TB_PICTURE);
            EXPECT_EQ(PressedIn(answer, "ffnen"), "Öffnen");
        }
        EXPECT_EQ(host.calls, (std::vector<std::string>{"drop", "apply 5", "middle picture", "apply 8"}));
        ASSERT_EQ(host.applied.size(), 2u);
        EXPECT_STRCASEEQ(host.applied[0].text.GetString(), path.c_str());
        EXPECT_EQ(host.applied[0].pictureKind, c.kind);
        EXPECT_EQ(PressedTools(), std::vector<UINT>{IDC_TB_SELECT});
        ::DeleteFileA(path.c_str());
    }
    // Cancelled: nothing happens.
    host.calls.clear();
    {
        uid::DialogAnswerer answer({{"ffnen", "Abbrechen", ""}});
        SeenToolbox(answer);
        ModalGuard guard(box->m_hWnd);
        Click(IDC_TB_PICTURE);
        EXPECT_EQ(PressedIn(answer, "ffnen"), "Abbrechen");
    }
    EXPECT_TRUE(host.calls.empty());
}

// "RT" and "Serial" open their dialogs on a new record; OK: the text effect is made in the
// middle with the select tool after; the serial number tool stays for drawing.
TEST_F(Toolbox, TextEffectAndSerialTools)
{
    CObjectProps shown;
    shown.radius = 300;
    shown.text = "old";
    box->ShowProps(shown);
    {
        uid::DialogAnswerer answer({{"Text effects", "OK", ""}});
        SeenToolbox(answer);
        ModalGuard guard(box->m_hWnd);
        Click(IDC_TB_TEXTEFFECT);
        EXPECT_FALSE(PressedIn(answer, "").empty()) << "dialog answered";
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"apply 4", "middle", "apply 8"}));
    ASSERT_FALSE(host.applied.empty());
    EXPECT_EQ(host.applied[0].radius, 1100) << "a new record, not the one shown";
    EXPECT_EQ(PressedTools(), std::vector<UINT>{IDC_TB_SELECT});
    host.calls.clear();
    {
        uid::DialogAnswerer answer({{"Serial number", "OK", ""}});
        SeenToolbox(answer);
        ModalGuard guard(box->m_hWnd);
        Click(IDC_TB_SERIAL);
        EXPECT_FALSE(PressedIn(answer, "").empty()) << "dialog answered";
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"apply 7"}));
    EXPECT_EQ(PressedTools(), std::vector<UINT>{});
    host.calls.clear();
    {
        uid::DialogAnswerer answer({{"Serial number", "Cancel", ""}});
        SeenToolbox(answer);
        ModalGuard guard(box->m_hWnd);
        Click(IDC_TB_SERIAL);
        EXPECT_FALSE(PressedIn(answer, "").empty()) << "dialog answered";
    }
    EXPECT_TRUE(host.calls.empty());
}

}  // namespace
