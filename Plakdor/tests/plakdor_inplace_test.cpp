// Editing a rich text object in place on the real label view, with real mouse and keyboard
// input: the object is drawn with the rich text tool, a click on it shows its edit window with
// the caret where the user clicked, typed text lands in the object, the program's editing keys
// (Ctrl+Z, Ctrl+Y, Delete, Ctrl+C, Ctrl+V: accelerators of the main frame) act on the text, and
// a click beside it ends the editing with the text kept in the object's RTF and the document
// changed.
#include <gtest/gtest.h>

#include "PlakdorDoc.h"
#include "PlakdorView.h"
#include "RichTextObject.h"
#include "plakdor_view_fixture.h"
#include "resource.h"
#include "uidriver.h"

#include <functional>
#include <string>

namespace {

using plakdor_test::Collect;
using plakdor_test::g_messages;
plakdor_test::CTestApp theApp("plakdor_inplace_tests");

// Pumps this thread's messages the way the program's message loop does (the frame's
// accelerators first) until cond() holds or the time is up.
bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        if (cond())
            return true;
        if (::GetTickCount() - start > timeoutMs)
            return cond();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}
void PumpFor(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// A key with modifiers through real input, delivered by the loop above (the driver's own
// key function pumps messages past the accelerators).
bool Key(WORD vk, bool control = false, bool shift = false)
{
    INPUT in[6] = {};
    int n = 0;
    auto add = [&](WORD k, bool up) {
        in[n].type = INPUT_KEYBOARD;
        in[n].ki.wVk = k;
        in[n].ki.wScan = WORD(::MapVirtualKeyA(k, MAPVK_VK_TO_VSC));
        in[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        if (k == VK_DELETE || k == VK_HOME || k == VK_END)
            in[n].ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        ++n;
    };
    if (control)
        add(VK_CONTROL, false);
    if (shift)
        add(VK_SHIFT, false);
    add(vk, false);
    add(vk, true);
    if (shift)
        add(VK_SHIFT, true);
    if (control)
        add(VK_CONTROL, true);
    const bool ok = ::SendInput(UINT(n), in, sizeof(INPUT)) == UINT(n);
    PumpFor(50);
    return ok;
}

std::string TextOf(CRichTextObject* rt)
{
    CString s;
    rt->GetRichEditCtrl().GetWindowText(s);
    return std::string(s);
}

// The label view in its frame with the program's editing keys (its main frame's accelerator
// table) and the label's messages collected too; the frame is the main window and in front.
struct InPlace : plakdor_test::LabelViewFixture {
    void SetUp() override
    {
        g_messages.clear();
        CPlakdorView::SetMessageSink(Collect);
        SetLabelMessageSink(Collect);
        MakeFrame([](CFrameWnd* f) {
            ACCEL keys[] = {
                {FVIRTKEY | FCONTROL, 'C', 57634}, {FVIRTKEY | FCONTROL, 'V', 57637}, {FVIRTKEY | FCONTROL, 'X', 57635},
                {FVIRTKEY | FCONTROL, 'Y', 57644}, {FVIRTKEY | FCONTROL, 'Z', 57643}, {FVIRTKEY, VK_DELETE, ID_OBJECT_DELETE},
            };
            f->m_hAccelTable = ::CreateAcceleratorTableA(keys, int(std::size(keys)));
            theApp.m_pMainWnd = f;
        });
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(uid::Activate(frame->m_hWnd, uid::kHangGuardMs)) << "the frame did not come to the front";
        PumpFor(100);
    }
    void TearDown() override
    {
        theApp.m_pMainWnd = nullptr;
        HACCEL keys = frame ? frame->m_hAccelTable : nullptr;
        DropFrame();
        if (keys)
            ::DestroyAcceleratorTable(keys);
        CPlakdorView::SetMessageSink(nullptr);
        SetLabelMessageSink(nullptr);
    }
    // The view's picture as the screen shows it, once the label square is there.
    uid::Image Shot()
    {
        uid::Image img;
        PumpUntil([&] {
            img = uid::CaptureWindow(view->m_hWnd);
            return img.width > 600 && img.At(300, 600) == uid::MakeRgb(255, 255, 255);
        }, uid::kHangGuardMs);
        return img;
    }
    bool Editing(CRichTextObject* rt) { return rt->IsWindowVisible() && ::GetFocus() == rt->m_hWnd; }
};

}  // namespace

TEST_F(InPlace, TypingClickingAndKeysInTheEditWindow)
{
    // The rich text tool (the toolbox is the application's: its apply path is called here),
    // then a real drag over the label: pixels (60, 60)-(400, 160) are model (240, 240)-(1600, 640).
    CObjectProps props = doc->ActivePart()->props;
    props.tool = kToolRichText;
    doc->GetController(view)->ApplyProps(props);
    ASSERT_TRUE(uid::Drag(view->m_hWnd, {60, 60}, {400, 160}));
    CRichTextObject* rt = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        CLabelObject* o = doc->ActivePart()->SelectedObject();
        rt = o ? CRichTextObject::FromObject(o) : nullptr;
        return rt && rt->Part().rect == CRect(240, 240, 1600, 640);
    }, uid::kHangGuardMs)) << "no rich text object of the dragged size";
    EXPECT_FALSE(rt->IsWindowVisible()) << "a new object is drawn, not edited";
    Shot();  // drawn once: the edit window lies over the object

    // A click on the selected object: the edit window shows and takes the keys.
    ASSERT_TRUE(uid::Click(view->m_hWnd, {200, 110}));
    ASSERT_TRUE(PumpUntil([&] { return Editing(rt); }, uid::kHangGuardMs)) << "no in-place editing after a click";
    CRect win;
    rt->GetWindowRect(&win);
    view->ScreenToClient(&win);
    EXPECT_NEAR(win.left, 61, 1);
    EXPECT_NEAR(win.top, 61, 1);
    EXPECT_NEAR(win.right, 399, 1);
    EXPECT_NEAR(win.bottom, 159, 1);
    ASSERT_TRUE(uid::Type("Etikett \xE4\xF6\xFC"));
    ASSERT_TRUE(PumpUntil([&] { return TextOf(rt) == "Etikett \xE4\xF6\xFC"; }, uid::kHangGuardMs)) << TextOf(rt);
    const uid::Image editing = Shot();
    editing.SavePng(uid::ArtifactPath("plakdor_inplace_editing.png"));
    RECT box{win.left + 1, win.top + 1, win.right - 1, win.bottom - 1};
    const RECT ink = editing.InkBounds(uid::MakeRgb(255, 255, 255), 60, &box);
    EXPECT_LT(ink.left, win.left + 12) << "the typed text is not at the window's left";
    EXPECT_GT(ink.right, win.left + 60) << "the typed text is not on the screen";

    // The program's keys act on the text while it has the focus: Ctrl+Z takes the typing back,
    // Ctrl+Y redoes nothing, Delete deletes the character after the caret.
    ASSERT_TRUE(Key('Z', true));
    EXPECT_TRUE(PumpUntil([&] { return TextOf(rt).empty(); }, uid::kHangGuardMs)) << "Ctrl+Z left: " << TextOf(rt);
    ASSERT_TRUE(Key('Y', true));
    PumpFor(300);
    EXPECT_EQ(TextOf(rt), "") << "Ctrl+Y redid the typing";
    ASSERT_TRUE(uid::Type("WEtiketten"));
    ASSERT_TRUE(PumpUntil([&] { return TextOf(rt) == "WEtiketten"; }, uid::kHangGuardMs)) << TextOf(rt);
    ASSERT_TRUE(Key(VK_HOME));
    ASSERT_TRUE(Key(VK_DELETE));
    EXPECT_TRUE(PumpUntil([&] { return TextOf(rt) == "Etiketten"; }, uid::kHangGuardMs))
        << "Delete left: " << TextOf(rt);
    EXPECT_EQ(doc->ActivePart()->ZOrder().size(), 1u) << "Delete removed the object";
    // Ctrl+C and Ctrl+V copy the selected text, not the object.
    ASSERT_TRUE(Key(VK_END, false, true));
    ASSERT_TRUE(Key('C', true));
    ASSERT_TRUE(Key(VK_END));
    const LONG onceRight = Shot().InkBounds(uid::MakeRgb(255, 255, 255), 60, &box).right;
    ASSERT_TRUE(Key('V', true));
    EXPECT_TRUE(PumpUntil([&] { return TextOf(rt) == "EtikettenEtiketten"; }, uid::kHangGuardMs))
        << "Ctrl+V gave: " << TextOf(rt);
    // The pasted (rich) text shows at once, without another key.
    LONG twiceRight = 0;
    EXPECT_TRUE(PumpUntil(
        [&] { return (twiceRight = Shot().InkBounds(uid::MakeRgb(255, 255, 255), 60, &box).right) > onceRight + 30; },
        uid::kHangGuardMs))
        << "the pasted text is not on the screen: ink to " << twiceRight << ", " << onceRight << " before";
    EXPECT_EQ(doc->ActivePart()->ZOrder().size(), 1u) << "Ctrl+V pasted an object";
    ASSERT_TRUE(Key('Z', true));
    EXPECT_TRUE(PumpUntil([&] { return TextOf(rt) == "Etiketten"; }, uid::kHangGuardMs))
        << "Ctrl+Z after pasting left: " << TextOf(rt);

    // A click beside the object ends the editing: the text stays in the object.
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(uid::Click(view->m_hWnd, {300, 500}));
    ASSERT_TRUE(PumpUntil([&] { return !rt->IsWindowVisible(); }, uid::kHangGuardMs)) << "the edit window stayed";
    EXPECT_EQ(doc->ActivePart()->SelectedObject(), nullptr);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(rt->GetRtf().find("Etiketten"), std::string::npos) << rt->GetRtf();

    // A click on the text's start puts the caret there (the click reaches the edit window at
    // the point the user clicked): "X" goes before the text, "Y" after a click right of it.
    ASSERT_TRUE(uid::Click(view->m_hWnd, {120, 110}));  // selects
    ASSERT_TRUE(PumpUntil([&] { return doc->ActivePart()->SelectedObject() == &rt->Part(); }, uid::kHangGuardMs));
    PumpFor(600);
    ASSERT_TRUE(uid::Click(view->m_hWnd, {62, 70}));
    ASSERT_TRUE(PumpUntil([&] { return Editing(rt); }, uid::kHangGuardMs)) << "no in-place editing after a click";
    ASSERT_TRUE(uid::Type("X"));
    EXPECT_TRUE(PumpUntil([&] { return TextOf(rt) == "XEtiketten"; }, uid::kHangGuardMs)) << TextOf(rt);
    ASSERT_TRUE(uid::Click(view->m_hWnd, {300, 500}));
    ASSERT_TRUE(PumpUntil([&] { return !rt->IsWindowVisible(); }, uid::kHangGuardMs));
    ASSERT_TRUE(uid::Click(view->m_hWnd, {120, 110}));
    ASSERT_TRUE(PumpUntil([&] { return doc->ActivePart()->SelectedObject() == &rt->Part(); }, uid::kHangGuardMs));
    PumpFor(600);
    ASSERT_TRUE(uid::Click(view->m_hWnd, {380, 70}));
    ASSERT_TRUE(PumpUntil([&] { return Editing(rt); }, uid::kHangGuardMs));
    ASSERT_TRUE(uid::Type("Y"));
    EXPECT_TRUE(PumpUntil([&] { return TextOf(rt) == "XEtikettenY"; }, uid::kHangGuardMs)) << TextOf(rt);
    ASSERT_TRUE(uid::Click(view->m_hWnd, {300, 500}));
    ASSERT_TRUE(PumpUntil([&] { return !rt->IsWindowVisible(); }, uid::kHangGuardMs));

    // Editing ended without a click in the view (a part switch): the label view takes the
    // frame's commands again.
    ASSERT_TRUE(uid::Click(view->m_hWnd, {120, 110}));
    ASSERT_TRUE(PumpUntil([&] { return doc->ActivePart()->SelectedObject() == &rt->Part(); }, uid::kHangGuardMs));
    PumpFor(600);
    ASSERT_TRUE(uid::Click(view->m_hWnd, {200, 110}));
    ASSERT_TRUE(PumpUntil([&] { return Editing(rt); }, uid::kHangGuardMs));
    EXPECT_EQ(frame->GetActiveView(), static_cast<CView*>(rt));
    doc->SetActivePart(1);
    doc->SetActivePart(0);
    EXPECT_FALSE(rt->IsWindowVisible());
    EXPECT_EQ(frame->GetActiveView(), static_cast<CView*>(view));

    // Drawn by the object again: the text's ink inside the object's rect on the view.
    uid::Image drawn;
    const uid::Rgb white = uid::MakeRgb(255, 255, 255);
    RECT area{61, 61, 399, 159};
    EXPECT_TRUE(PumpUntil([&] {
        drawn = uid::CaptureWindow(view->m_hWnd);
        return drawn.width > 400 && drawn.Count(white, 60, &area) < (area.right - area.left) * (area.bottom - area.top) - 100;
    }, uid::kHangGuardMs)) << "no text drawn after the editing";
    drawn.SavePng(uid::ArtifactPath("plakdor_inplace_drawn.png"));
    EXPECT_TRUE(g_messages.empty()) << g_messages.front();
}
