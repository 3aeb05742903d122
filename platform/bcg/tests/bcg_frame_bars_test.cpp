// The kit's frame with the label editor's bars on real windows (Wine under Xvfb): menu bar
// holding the frame's menu, toolbar, status bar and outlook bar stacked in creation order
// around the pane; the menu bar's popup menus with the frame's preparation hook, the update
// handlers of their items and their underlined letters; the lock
// indicators following the keys; the outlook bar's check from command UI and its commands;
// the toolbar menu on a right click; the bars' visibility kept in the profile.
#include <gtest/gtest.h>

#include <BCGKit.h>

#include <afxframe.h>

#include "afx_ui_helpers.h"
#include "bcg_label_res.h"
#include "uidriver.h"

namespace {

// The frame under test. OnCreate builds the bars, and the overrides and handlers record what
// reaches the frame, so that the tests can drive real input and then compare the records.
// activePart also feeds back into the bars: OnCommand writes it and OnUpdatePart reads it.
class CLabelFrame : public CBCGFrameWnd {
public:
    CBCGMenuBar menuBar;
    CBCGToolBar toolBar;
    CBCGStatusBar statusBar;
    CBCGOutlookBar outlook;
    CWnd pane;
    std::vector<UINT> commands;
    std::vector<HWND> toolbarMenus;
    int preparedMenus = 0;
    // Starting at part A makes the first update pass check button 0 of the outlook bar before any
    // click.
    UINT activePart = ID_LABEL_PART_A;

    BOOL OnShowPopupMenu(HMENU hMenu) override
    {
        // Counts each call, whether or not the menu holds the placeholder. The search below goes
        // by command identifier, so a menu without that item is left as it is.
        ++preparedMenus;
        // The placeholder (an item of this menu itself) gives way to the frame's own item.
        for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
            if (::GetMenuItemID(hMenu, i) == ID_LABEL_TOOLBARS) {
                ::DeleteMenu(hMenu, (UINT)i, MF_BYPOSITION);
                ::AppendMenuA(hMenu, MF_STRING, ID_LABEL_FROM_HOOK, "Aus dem Rahmen");
                // Deleting moves the later items one position forward, so going on with the loop
                // would skip one. Only the first match is replaced.
                break;
            }
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Menu commands arrive with a zero lParam, while a control's notification carries its
        // window handle there, so those stay out of the record. The outlook bar test depends on
        // the bar sending its commands in the menu form.
        if (lParam == 0) {
            commands.push_back(LOWORD(wParam));
            if (LOWORD(wParam) == ID_LABEL_PART_A || LOWORD(wParam) == ID_LABEL_PART_B)
                activePart = LOWORD(wParam);
        }
        // Recording does not consume the command; the base class still routes it through the
        // message map.
        return CBCGFrameWnd::OnCommand(wParam, lParam);
    }
    // With activePart at 714, the item for 713 gets 0 and the item for 714 gets 1, so one of the
    // two is checked at a time.
    void OnUpdatePart(CCmdUI* pCmdUI) { pCmdUI->SetCheck(pCmdUI->m_nID == activePart); }
    // A handler that changes its menu item gets the menu itself (a recent-file list puts its
    // files in place so).
    void OnUpdateNew(CCmdUI* pCmdUI)
    {
        // m_pMenu is set only while a menu item is being updated. The same command also has a
        // toolbar button, which must not be given the menu text.
        if (pCmdUI->m_pMenu)
            pCmdUI->SetText("Ne&u aus dem Rahmen\tStrg+N");
    }
    // The empty body still matters: OnUpdatePart sets only the check, and MFC's automatic enabling
    // would disable a command that has no handler. The recording itself happens in OnCommand.
    void OnPart(UINT) {}
    LRESULT OnToolbarMenu(WPARAM wParam, LPARAM)
    {
        toolbarMenus.push_back((HWND)wParam);
        return 0;
    }
    // Returning -1 makes the window creation fail, so a bar that cannot be created shows up as a
    // failed Create in SetUp.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CBCGFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        if (!menuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, 59398))
            return -1;
        if (!toolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, 59392))
            return -1;
        toolBar.InsertButton(CBCGToolbarButton(ID_LABEL_NEW, -1));
        toolBar.AdjustLayout();
        // Pane 0 is the message text and panes 1 to 3 are CAPS, NUM and SCRL; the status bar test
        // uses these positions. The count given to SetIndicators must match this array.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
        if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 4))
            return -1;
        menuBar.EnableDocking(CBRS_ALIGN_ANY);
        toolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        if (!outlook.Create("Seiten", this, CRect(0, 0, 100, 400), 32817, WS_CHILD | WS_VISIBLE | CBRS_LEFT))
            return -1;
        outlook.SetTextColor(RGB(0, 0, 0));
        outlook.AddPage("Ansicht");
        outlook.AddButton(9991, "Vorne", ID_LABEL_PART_A);
        outlook.AddButton(9992, "Hinten", ID_LABEL_PART_B);
        outlook.EnableTextLabels(TRUE);
        outlook.EnableSplitter(TRUE);
        // Or-ing keeps the style bits that are already set. The outlook bar test masks with the
        // same value.
        outlook.SetBarStyle(outlook.GetBarStyle() | 0x34);
        EXPECT_FALSE(outlook.SetBackImage(9993)) << "no such picture";
        outlook.SetDefaultState();
        // Docking has to be enabled on both the bar and the frame before this call, hence the
        // EnableDocking calls above.
        DockControlBar(&menuBar);
        DockControlBar(&toolBar);
        // MFC's layout fits the window with this identifier into the room the bars leave, so the
        // 10 by 10 rectangle is only a start.
        pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), this, AFX_IDW_PANE_FIRST);
        InitUserToobars(nullptr, 59432, 59441);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CLabelFrame, CBCGFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND_RANGE(ID_LABEL_PART_A, ID_LABEL_PART_B, OnPart)
    ON_UPDATE_COMMAND_UI_RANGE(ID_LABEL_PART_A, ID_LABEL_PART_B, OnUpdatePart)
    ON_UPDATE_COMMAND_UI(ID_LABEL_NEW, OnUpdateNew)
    ON_REGISTERED_MESSAGE(BCGM_TOOLBARMENU, OnToolbarMenu)
END_MESSAGE_MAP()

CRect ChildRect(CWnd& parent, CWnd& child)
{
    // Both corners go from screen to the parent's client coordinates, so that the rectangles of
    // different bars can be compared with each other and with GetClientRect.
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
}

// Each test gets a new frame that is also the application's main window, so the counters and
// records start empty and no test sees another's commands.
class FrameBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new CLabelFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Rahmen", WS_OVERLAPPEDWINDOW, CRect(40, 40, 640, 480), nullptr,
                                  MAKEINTRESOURCE(IDR_LABEL_FRAME)));
        AfxGetApp()->m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        frame->RecalcLayout();
        afxui::Pump();
    }
    void TearDown() override
    {
        // Must come before the destruction: MFC posts a quit message when the application's main
        // window goes away, and that would disturb the message loop of the next test.
        AfxGetApp()->m_pMainWnd = nullptr;
        if (::IsWindow(hwnd()))
            frame->DestroyWindow();  // the frame deletes itself
    }
    HWND hwnd() const { return frame ? frame->m_hWnd : nullptr; }
    // Runs the command update pass at once, so a test need not wait for the message loop to become
    // idle. The first TRUE asks for commands without a handler to be disabled; the last two reach
    // nested children and limit the pass to permanent windows.
    void Idle() { frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE); }
    CLabelFrame* frame = nullptr;
};

TEST_F(FrameBarsTest, BarsStackInCreationOrderAroundThePane)
{
    EXPECT_EQ(::GetMenu(hwnd()), nullptr) << "the menu bar holds the menu";
    ASSERT_EQ(frame->menuBar.GetCount(), 2);
    CRect client;
    frame->GetClientRect(&client);
    const CRect menu = ChildRect(*frame, frame->menuBar), tool = ChildRect(*frame, frame->toolBar),
                status = ChildRect(*frame, frame->statusBar), out = ChildRect(*frame, frame->outlook),
                pane = ChildRect(*frame, frame->pane);
    // Neighbouring edges must be equal, so a gap or an overlap of a single pixel fails.
    EXPECT_EQ(menu.top, 0);
    EXPECT_EQ(tool.top, menu.bottom);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, tool.bottom);
    EXPECT_EQ(out.bottom, status.top);
    EXPECT_EQ(pane.left, out.right);
    EXPECT_EQ(pane.top, tool.bottom);
    EXPECT_EQ(pane.right, client.right);

    // Hiding the outlook bar gives its room to the pane; the state survives in the profile.
    frame->ShowControlBar(&frame->outlook, FALSE);
    EXPECT_EQ(ChildRect(*frame, frame->pane).left, 0);
    frame->SaveBarState("Etiketten");
    // The bar is shown again before loading, so that finding it hidden afterwards can only come
    // from the saved state.
    frame->ShowControlBar(&frame->outlook, TRUE);
    EXPECT_EQ(ChildRect(*frame, frame->pane).left, out.right);
    frame->LoadBarState("Etiketten");
    EXPECT_FALSE(frame->outlook.IsWindowVisible());
    EXPECT_EQ(ChildRect(*frame, frame->pane).left, 0);
    // Leaves the profile entry with the outlook bar visible in place of the hidden state saved
    // above.
    frame->ShowControlBar(&frame->outlook, TRUE);
    frame->SaveBarState("Etiketten");

    EXPECT_EQ(frame->GetUserBarByIndex(0), nullptr);
    CMenu m;
    // CMenu destroys the attached menu in its destructor, so no explicit cleanup follows.
    m.Attach(::CreatePopupMenu());
    frame->SetupToolbarMenu(m, 32793, 32802);
    EXPECT_EQ(::GetMenuItemCount(m.m_hMenu), 0) << "no user toolbars";
    uid::Image shot = uid::CaptureWindow(hwnd());
    shot.SavePng(uid::ArtifactPath("bcg_label_frame.png"));
}

TEST_F(FrameBarsTest, MenuBarDropsPreparedMenusWhoseCommandsReachTheFrame)
{
    ASSERT_TRUE(uid::Activate(hwnd()));
    CRect item;
    frame->menuBar.GetItemRect(1, &item);
    ASSERT_TRUE(uid::Click(frame->menuBar.m_hWnd, item.CenterPoint()));
    CBCGPopupMenu* popup = nullptr;
    ASSERT_TRUE(afxui::WaitFor([&] { return (popup = CBCGPopupMenu::GetActiveMenu()) != nullptr; }, uid::kHangGuardMs));
    // The sub-menu counts although nothing has opened it yet, so its preparation happens together
    // with that of its parent.
    EXPECT_GE(frame->preparedMenus, 2) << "the menu and its sub-menu were shown to the frame";
    ASSERT_EQ(popup->GetMenuItemCount(), 1);
    HMENU sub = popup->GetMenuItem(0)->GetMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(::GetMenuItemID(sub, 0), (UINT)ID_LABEL_FROM_HOOK) << "the placeholder was replaced";
    uid::Image shot = uid::CaptureScreen();
    shot.SavePng(uid::ArtifactPath("bcg_label_menubar.png"));
    // This popup must be gone before the keyboard part, whose wait accepts any active menu and
    // would be met at once by a leftover one.
    popup->SendMessage(WM_CLOSE);
    ASSERT_TRUE(afxui::WaitFor([&] { return CBCGPopupMenu::GetActiveMenu() == nullptr; }, uid::kHangGuardMs));

    // The file menu's command by the keyboard: Alt+D, then the item's underlined letter (as
    // its update handler named it).
    ASSERT_TRUE(uid::Activate(hwnd()));
    // Raw input: the layer's message loop (with pre-translation) must see the keys.
    INPUT keys[4]{};
    // The first two entries are presses and the last two releases: Alt down, D down, D up, Alt up.
    // Alt has to be held while D goes down.
    const WORD vks[4] = {VK_MENU, 'D', 'D', VK_MENU};
    for (int k = 0; k < 4; k++) {
        keys[k].type = INPUT_KEYBOARD;
        keys[k].ki.wVk = vks[k];
        keys[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(::SendInput(4, keys, sizeof(INPUT)), 4u);
    ASSERT_TRUE(afxui::WaitFor([&] { return CBCGPopupMenu::GetActiveMenu() != nullptr; }, uid::kHangGuardMs))
        << "Alt+D opened the menu";
    // OnUpdateNew set the text with a tab and the shortcut behind it; the label ends before the
    // tab and keeps the ampersand that marks U.
    EXPECT_EQ(std::string(CBCGPopupMenu::GetActiveMenu()->GetMenuItem(0)->GetLabel()), "Ne&u aus dem Rahmen");
    // Waiting for growth beyond this count ties the result to the key press below and not to an
    // earlier command.
    const size_t before = frame->commands.size();
    ASSERT_TRUE(uid::Key('U'));
    ASSERT_TRUE(afxui::WaitFor([&] { return frame->commands.size() > before; }, uid::kHangGuardMs))
        << "U chose nothing";
    EXPECT_EQ(frame->commands.back(), (UINT)ID_LABEL_NEW);
    EXPECT_TRUE(afxui::WaitFor([&] { return CBCGPopupMenu::GetActiveMenu() == nullptr; }, uid::kHangGuardMs));
}

TEST_F(FrameBarsTest, StatusBarIndicatorsFollowTheKeys)
{
    CBCGStatusBar& sb = frame->statusBar;
    ASSERT_EQ(sb.GetCount(), 4);
    EXPECT_EQ(std::string(sb.GetPaneText(0)), "Bereit");
    EXPECT_EQ(std::string(sb.GetPaneText(1)), "GROSS");
    EXPECT_EQ(std::string(sb.GetPaneText(3)), "ROLL");
    ASSERT_TRUE(uid::Activate(hwnd()));
    // The low bit of GetKeyState is the toggle state. The starting state is remembered, not
    // assumed, so the test works whether Caps Lock begins on or off.
    const bool capsBefore = (::GetKeyState(VK_CAPITAL) & 1) != 0;
    Idle();
    EXPECT_EQ(sb.IsPaneOn(1) != FALSE, capsBefore);
    ASSERT_TRUE(uid::Key(VK_CAPITAL));
    // Each poll runs the update pass again, since a single pass could come before the key has been
    // processed.
    EXPECT_TRUE(afxui::WaitFor(
        [&] {
            Idle();
            return (sb.IsPaneOn(1) != FALSE) != capsBefore;
        },
        uid::kHangGuardMs))
        << "CAPS followed the toggle";
    // What the pane shows: its text only while on.
    CRect r;
    sb.GetItemRect(1, &r);
    auto inked = [&] {
        uid::Image img = uid::CaptureWindow(sb.m_hWnd);
        // Leaves out 3 pixels on each side so that the pane's edge does not count as text. An
        // empty capture counts as no text.
        RECT in{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        return !img.Empty() && img.Count(uid::FromColorRef(::GetSysColor(COLOR_BTNTEXT)), 60, &in) > 0;
    };
    // After one toggle the text must show if Caps Lock was off at the start and be absent if it
    // was on.
    EXPECT_TRUE(afxui::WaitFor([&] { return inked() == !capsBefore; }, uid::kHangGuardMs));
    // The second press restores Caps Lock, which belongs to the keyboard state and would outlive
    // this frame.
    ASSERT_TRUE(uid::Key(VK_CAPITAL));
    EXPECT_TRUE(afxui::WaitFor(
        [&] {
            Idle();
            return (sb.IsPaneOn(1) != FALSE) == capsBefore;
        },
        uid::kHangGuardMs));
}

TEST_F(FrameBarsTest, OutlookBarChecksTheActivePartAndSendsItsCommand)
{
    CBCGOutlookBar& ob = frame->outlook;
    ASSERT_EQ(ob.GetButtonCount(), 2);
    EXPECT_EQ(std::string(ob.GetPageName()), "Ansicht");
    EXPECT_EQ(ob.GetBarStyle() & 0x34, 0x34u);
    EXPECT_TRUE(ob.IsSplitterEnabled());
    Idle();
    EXPECT_TRUE(ob.IsButtonChecked(0));
    EXPECT_FALSE(ob.IsButtonChecked(1));
    ASSERT_TRUE(uid::Activate(hwnd()));
    const CPoint c = ob.GetButtonRect(1).CenterPoint();
    ASSERT_TRUE(uid::Click(ob.m_hWnd, c));
    ASSERT_TRUE(afxui::WaitFor([&] { return !frame->commands.empty(); }, uid::kHangGuardMs));
    EXPECT_EQ(frame->commands.back(), (UINT)ID_LABEL_PART_B);
    // The click only changed activePart through OnCommand; this pass lets OnUpdatePart move the
    // check from button 0 to button 1.
    Idle();
    EXPECT_FALSE(ob.IsButtonChecked(0));
    EXPECT_TRUE(ob.IsButtonChecked(1));
    // Without its picture the bar shows the default look.
    uid::Image img;
    // Painting may lag behind the click, so the capture is repeated. The image that met the
    // condition is the one saved below.
    ASSERT_TRUE(afxui::WaitFor(
        [&] {
            img = uid::CaptureWindow(ob.m_hWnd);
            return !img.Empty() && img.Dominant() == uid::FromColorRef(::GetSysColor(COLOR_BTNSHADOW));
        },
        uid::kHangGuardMs));
    img.SavePng(uid::ArtifactPath("bcg_label_outlook.png"));

    // A right click on the toolbar asks the frame for the toolbar menu.
    ASSERT_TRUE(uid::Click(frame->toolBar.m_hWnd, {60, 8}, uid::Button::Right));
    ASSERT_TRUE(afxui::WaitFor([&] { return !frame->toolbarMenus.empty(); }, uid::kHangGuardMs));
    EXPECT_EQ(frame->toolbarMenus[0], frame->toolBar.m_hWnd);
}

}  // namespace
