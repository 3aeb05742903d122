// The kit's toolbar on real windows (Wine under Xvfb): a bar loaded from a toolbar resource
// and placed at a form's placeholder, clicked with the real mouse, its command UI, tooltips and
// background read back from the screen; the reset message and a combo button put in its place;
// the kit's frame window with a view, its command routing and a toolbar following idle command UI.
#include "bcg_bars_util.h"

#include <afxframe.h>

#include <algorithm>

#include "afx_ui_helpers.h"
#include "bcg_bars_res.h"

using bars::CaptureScreenRect;
using bars::ClientToScreenRect;

namespace bars {
IMPLEMENT_DYNCREATE(CTestBarManager, CBCGVisualManagerVS2005)
}  // namespace bars

// A combo button that makes its own combo box (outside the unnamed namespace: its run-time
// class is registered by name).
class CCountingCombo : public CComboBox {
public:
    static int made;
};
int CCountingCombo::made = 0;

class CTestComboButton : public CBCGToolbarComboBoxButton {
    DECLARE_SERIAL(CTestComboButton)
public:
    CTestComboButton() = default;
    CTestComboButton(UINT id, int image) : CBCGToolbarComboBoxButton(id, image, CBS_DROPDOWNLIST, 140) {}
    CComboBox* CreateCombo(CWnd* pParent, const CRect& rect) override
    {
        auto* p = new CCountingCombo;
        if (!p->Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE | WS_VSCROLL, rect, pParent, m_nID)) {
            delete p;
            return nullptr;
        }
        ++CCountingCombo::made;
        return p;
    }
};
IMPLEMENT_SERIAL(CTestComboButton, CBCGToolbarComboBoxButton, 1)

// A combo box that answers its own choices (as a program's combo may): it posts "Löschen" to
// its top-level window instead.
class CSelfPostingCombo : public CComboBox {
public:
    void OnSelChange() { GetTopLevelParent()->PostMessage(WM_COMMAND, ID_BAR_DELETE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfPostingCombo, CComboBox)
    ON_CONTROL_REFLECT(CBN_SELCHANGE, OnSelChange)
    ON_CONTROL_REFLECT(CBN_SELENDOK, OnSelChange)
END_MESSAGE_MAP()

class CSelfPostingButton : public CBCGToolbarComboBoxButton {
    DECLARE_SERIAL(CSelfPostingButton)
public:
    CSelfPostingButton() = default;
    CSelfPostingButton(UINT id, int image) : CBCGToolbarComboBoxButton(id, image, CBS_DROPDOWNLIST, 120) {}
    CComboBox* CreateCombo(CWnd* pParent, const CRect& rect) override
    {
        auto* p = new CSelfPostingCombo;
        if (!p->Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VISIBLE | WS_VSCROLL, rect, pParent, m_nID)) {
            delete p;
            return nullptr;
        }
        return p;
    }
};
IMPLEMENT_SERIAL(CSelfPostingButton, CBCGToolbarComboBoxButton, 1)

namespace {

// ---- the application: the last stop of command routing -------------------------------------
class CBarsApp : public CWinApp {
public:
    CBarsApp() : CWinApp("bcg_bars_tests") {}
    std::vector<UINT> commands;
    void OnRouteApp() { commands.push_back(ID_ROUTE_APP); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarsApp, CWinApp)
    ON_COMMAND(ID_ROUTE_APP, OnRouteApp)
END_MESSAGE_MAP()
CBarsApp theApp;

// ---- a form with a toolbar placeholder --------------------------------------------------------
class CFormHost : public CWnd {
public:
    CBCGToolBar bar;
    std::vector<UINT> commands;
    std::vector<WPARAM> resets;
    BOOL saveEnabled = FALSE;
    BOOL replaceOnReset = FALSE;
    int replaced = -1;

    bool Create()
    {
        if (!CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)),
                      "Formular", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 420, 260, nullptr, nullptr))
            return false;
        placeholder.Create("Toolbar", WS_CHILD, CRect(20, 20, 380, 60), this, 1099);
        return true;
    }
    // Creates the toolbar with the form as parent and owner and puts it at the placeholder's
    // left and bottom edge, as the forms do.
    bool PlaceToolbar()
    {
        if (!bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP))
            return false;
        bar.SetOwner(this);
        bar.SetRouteCommandsViaFrame(FALSE);
        if (!bar.LoadToolBar(IDR_BARS_TOOLBAR))
            return false;
        bar.SetBarStyle(bar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
        CRect rc;
        placeholder.GetWindowRect(&rc);
        ScreenToClient(&rc);
        CSize size = bar.CalcFixedLayout(FALSE, TRUE);
        bar.MoveWindow(rc.left, rc.bottom - size.cy, size.cx, size.cy);
        placeholder.DestroyWindow();
        return true;
    }
    CStatic placeholder;

    void OnOpen() { commands.push_back(ID_BAR_OPEN); }
    void OnSave() { commands.push_back(ID_BAR_SAVE); }
    void OnDelete() { commands.push_back(ID_BAR_DELETE); }
    void OnFavourites() { commands.push_back(ID_BAR_FAVOURITES); }
    void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(saveEnabled); }
    LRESULT OnResetToolbar(WPARAM wParam, LPARAM)
    {
        resets.push_back(wParam);
        if (replaceOnReset)
            replaced = bar.ReplaceButton(ID_BAR_FAVOURITES, CTestComboButton(ID_BAR_FAVOURITES, 3));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFormHost, CWnd)
    ON_COMMAND(ID_BAR_OPEN, OnOpen)
    ON_COMMAND(ID_BAR_SAVE, OnSave)
    ON_COMMAND(ID_BAR_DELETE, OnDelete)
    ON_COMMAND(ID_BAR_FAVOURITES, OnFavourites)
    ON_UPDATE_COMMAND_UI(ID_BAR_SAVE, OnUpdateSave)
    ON_REGISTERED_MESSAGE(BCGM_RESETTOOLBAR, OnResetToolbar)
END_MESSAGE_MAP()

// The screen rectangle of a button.
CRect ButtonOnScreen(CBCGToolBar& bar, UINT id)
{
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    return ClientToScreenRect(bar.m_hWnd, r);
}

// Pixels of the button image's colour in the button.
int ImagePixels(CBCGToolBar& bar, UINT id, uid::Rgb colour)
{
    return CaptureScreenRect(ButtonOnScreen(bar, id)).Count(colour, 8);
}

POINT CentreOf(CBCGToolBar& bar, UINT id)
{
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    return r.CenterPoint();
}

const uid::Rgb kRed = uid::MakeRgb(220, 0, 0), kGreen = uid::MakeRgb(0, 160, 0);

TEST(ToolBar, PlacedAtThePlaceholderItsButtonsFollowTheOwnersCommandUi)
{
    bars::UseTestManager();
    CFormHost host;
    ASSERT_TRUE(host.Create());
    CRect rcPlaceholder;
    host.placeholder.GetWindowRect(&rcPlaceholder);
    ASSERT_TRUE(host.PlaceToolbar());
    ASSERT_TRUE(uid::Activate(host.m_hWnd));
    // The idle pass of the framework: the owner disables "Speichern".
    host.bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);

    // Layout: four buttons and a separator, at the placeholder's left and bottom edge.
    ASSERT_EQ(host.bar.GetCount(), 5);
    EXPECT_TRUE(host.bar.GetButton(2)->IsSeparator());
    CRect rcBar;
    host.bar.GetWindowRect(&rcBar);
    EXPECT_EQ(rcBar.left, rcPlaceholder.left);
    EXPECT_EQ(rcBar.bottom, rcPlaceholder.bottom);
    EXPECT_EQ(rcBar.Width(), 4 * 23 + 8 + 2);
    EXPECT_TRUE(host.bar.GetButton(1)->m_nStyle & TBBS_DISABLED);
    EXPECT_FALSE(host.bar.GetButton(0)->m_nStyle & TBBS_DISABLED);

    // Background through the visual manager: first row 0xB9B9B9, last row 0xFFFFFF.
    CRect rcClient;
    host.bar.GetClientRect(&rcClient);
    const CRect onScreen = ClientToScreenRect(host.bar.m_hWnd, rcClient);
    uid::Image shot;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            shot = CaptureScreenRect(onScreen);
            return !shot.Empty() && shot.At(0, 0) == uid::MakeRgb(0xB9, 0xB9, 0xB9) &&
                   shot.At(0, shot.height - 1) == uid::MakeRgb(0xFF, 0xFF, 0xFF);
        },
        uid::kHangGuardMs))
        << "bar background";
    bars::Save(shot, "bcg_toolbar.png");
    // The enabled button shows its image; the disabled one only greys where its image is.
    EXPECT_GT(ImagePixels(host.bar, ID_BAR_OPEN, kRed), 80);
    EXPECT_EQ(ImagePixels(host.bar, ID_BAR_SAVE, kGreen), 0);
    {
        CRect r;
        host.bar.GetItemRect(1, &r);
        int inked = 0, coloured = 0;
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++) {
                uid::Rgb c = shot.At(x, y), background = shot.At(0, y);
                if (c == background)
                    continue;
                ++inked;
                coloured += !bars::IsGrey(c);
            }
        EXPECT_GT(inked, 80) << "the greyed image is drawn";
        EXPECT_EQ(coloured, 0) << "only greys in a disabled button";
    }

    // Real clicks: the enabled button's command reaches the owner; the disabled one's does not.
    ASSERT_TRUE(uid::Click(host.bar.m_hWnd, CentreOf(host.bar, ID_BAR_OPEN)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !host.commands.empty(); }, uid::kHangGuardMs)) << "command of the click";
    ASSERT_TRUE(uid::Click(host.bar.m_hWnd, CentreOf(host.bar, ID_BAR_SAVE)));
    ASSERT_TRUE(uid::Click(host.bar.m_hWnd, CentreOf(host.bar, ID_BAR_DELETE)));
    ASSERT_TRUE(uid::WaitUntil([&] { return host.commands.size() >= 2; }, uid::kHangGuardMs))
        << "command of the third button";
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_BAR_OPEN, ID_BAR_DELETE}));

    // Hovering shows the command string's text after the line break.
    uid::MoveTo(ClientToScreenRect(host.bar.m_hWnd, CRect(CentreOf(host.bar, ID_BAR_OPEN), CSize(1, 1))).TopLeft(), 4);
    HWND tip = nullptr;
    ASSERT_TRUE(uid::WaitUntil([&] { return (tip = bars::VisibleTooltip()) && bars::TooltipText(tip) == "Öffnen"; },
                               uid::kHangGuardMs))
        << "tooltip of the first button";
    bars::Save(uid::CaptureScreen(), "bcg_toolbar_tooltip.png");

    // The owner enables the command: the next idle pass draws the image in colour.
    host.saveEnabled = TRUE;
    host.bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_TRUE(uid::WaitUntil([&] { return ImagePixels(host.bar, ID_BAR_SAVE, kGreen) > 80; }, uid::kHangGuardMs))
        << "enabled image";
    host.DestroyWindow();
}

TEST(ToolBar, ResetMessageOncePerLoadAndTheComboButtonPutInItsPlace)
{
    bars::UseTestManager();
    CFormHost host;
    ASSERT_TRUE(host.Create());
    host.replaceOnReset = TRUE;
    CCountingCombo::made = 0;
    ASSERT_TRUE(host.PlaceToolbar());
    EXPECT_EQ(host.resets, (std::vector<WPARAM>{IDR_BARS_TOOLBAR}));
    EXPECT_EQ(host.replaced, 1);
    // A second load: one more message, a fresh combo in the new button's place.
    ASSERT_TRUE(host.bar.LoadToolBar(IDR_BARS_TOOLBAR));
    EXPECT_EQ(host.resets, (std::vector<WPARAM>{IDR_BARS_TOOLBAR, IDR_BARS_TOOLBAR}));
    EXPECT_EQ(CCountingCombo::made, 2);
    EXPECT_FALSE(host.bar.LoadToolBar(IDR_BARS_TOOLBAR + 1)) << "no such toolbar";
    EXPECT_EQ(host.resets.size(), 2u);
    CSize size = host.bar.CalcFixedLayout(FALSE, TRUE);
    host.bar.MoveWindow(20, 20, size.cx, size.cy);

    // Found by command, the subclass's combo is a real child of the bar.
    int index = host.bar.CommandToIndex(ID_BAR_FAVOURITES);
    ASSERT_GE(index, 0);
    auto* button = dynamic_cast<CTestComboButton*>(host.bar.GetButton(index));
    ASSERT_NE(button, nullptr);
    CObList found;
    EXPECT_EQ(CBCGToolBar::GetCommandButtons(ID_BAR_FAVOURITES, found), 1);
    EXPECT_EQ(found.GetHead(), button);
    CComboBox* combo = button->GetComboBox();
    ASSERT_NE(dynamic_cast<CCountingCombo*>(combo), nullptr);
    EXPECT_EQ(::GetParent(combo->m_hWnd), host.bar.m_hWnd);
    EXPECT_EQ(uid::ClassName(combo->m_hWnd), "ComboBox");
    EXPECT_TRUE(combo->IsWindowVisible());
    CRect rcButton, rcCombo;
    host.bar.GetItemRect(index, &rcButton);
    combo->GetWindowRect(&rcCombo);
    host.bar.ScreenToClient(&rcCombo);
    EXPECT_EQ(rcButton.Width(), 140);
    EXPECT_GE(rcCombo.left, rcButton.left);
    EXPECT_LE(rcCombo.right, rcButton.right);

    button->SetDropDownHeight(200);
    button->AddItem("Alles anzeigen", 0);
    button->AddItem("Rock", 1);
    button->AddItem("Jazz", 2);
    EXPECT_TRUE(button->SelectItem(0));
    EXPECT_FALSE(button->SelectItem(3));
    EXPECT_EQ(button->GetCount(), 3);
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(button->GetCurSel(), 0);
    EXPECT_TRUE(host.commands.empty()) << "selecting from code delivers no command";

    // A real choice in the opened list delivers the command once.
    ASSERT_TRUE(uid::Activate(host.m_hWnd));
    CRect rcBox;
    combo->GetClientRect(&rcBox);
    ASSERT_TRUE(uid::Click(combo->m_hWnd, CPoint(rcBox.right - 8, rcBox.Height() / 2)));
    COMBOBOXINFO cbi{sizeof cbi};
    ASSERT_TRUE(::GetComboBoxInfo(combo->m_hWnd, &cbi));
    ASSERT_TRUE(uid::WaitUntil([&] { return ::IsWindowVisible(cbi.hwndList) != FALSE; }, uid::kHangGuardMs))
        << "list opened";
    bars::Save(uid::CaptureScreen(), "bcg_toolbar_combo.png");
    RECT rcItem{};
    ::SendMessageA(cbi.hwndList, LB_GETITEMRECT, 2, (LPARAM)&rcItem);
    ASSERT_TRUE(uid::Click(cbi.hwndList, CRect(rcItem).CenterPoint()));
    ASSERT_TRUE(uid::WaitUntil([&] { return !host.commands.empty(); }, uid::kHangGuardMs)) << "command of the choice";
    uid::PumpFor(200);
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_BAR_FAVOURITES}));
    EXPECT_EQ(button->GetCurSel(), 2);
    EXPECT_EQ(button->GetItemData(), 2u);
    EXPECT_STREQ(button->GetItem(), "Jazz");

    // With the list closed: an arrow key changes the choice, Enter delivers the command again.
    ASSERT_EQ(::GetFocus(), combo->m_hWnd);
    ASSERT_TRUE(uid::Key(VK_UP));
    ASSERT_TRUE(uid::WaitUntil([&] { return host.commands.size() >= 2; }, uid::kHangGuardMs)) << "command of the key";
    EXPECT_EQ(button->GetItemData(), 1u);
    // Enter is the bar's through the program's message loop (messages pass the windows'
    // PreTranslateMessage from the focus upwards): the key goes in without the driver's own
    // pump, and the wait pumps that way.
    INPUT enter[2]{};
    for (int k = 0; k < 2; k++) {
        enter[k].type = INPUT_KEYBOARD;
        enter[k].ki.wVk = VK_RETURN;
        enter[k].ki.dwFlags = k ? KEYEVENTF_KEYUP : 0;
    }
    ASSERT_EQ(::SendInput(2, enter, sizeof(INPUT)), 2u);
    ASSERT_TRUE(afxui::WaitFor([&] { return host.commands.size() >= 3; }, uid::kHangGuardMs)) << "command of Enter";
    uid::PumpFor(200);
    EXPECT_EQ(host.commands.size(), 3u);

    // Emptied from code: the button and its box.
    button->RemoveAllItems();
    EXPECT_EQ(button->GetCount(), 0);
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(button->GetCurSel(), -1);
    EXPECT_EQ(button->GetItemData(), 0u);
    EXPECT_EQ(button->GetItem(), nullptr);
    host.DestroyWindow();
}

TEST(ToolBar, AComboThatAnswersItsOwnChangeGetsNoSecondCommand)
{
    bars::UseTestManager();
    CFormHost host;
    ASSERT_TRUE(host.Create());
    ASSERT_TRUE(host.PlaceToolbar());
    ASSERT_EQ(host.bar.ReplaceButton(ID_BAR_FAVOURITES, CSelfPostingButton(ID_BAR_FAVOURITES, 3)), 1);
    auto* button = dynamic_cast<CSelfPostingButton*>(host.bar.GetButton(host.bar.CommandToIndex(ID_BAR_FAVOURITES)));
    ASSERT_NE(button, nullptr);
    button->AddItem("Alles anzeigen", 0);
    button->AddItem("Rock", 1);
    button->SelectItem(0);
    ASSERT_TRUE(uid::Activate(host.m_hWnd));
    button->GetComboBox()->SetFocus();
    ASSERT_TRUE(uid::Key(VK_DOWN));
    ASSERT_TRUE(uid::WaitUntil([&] { return !host.commands.empty(); }, uid::kHangGuardMs)) << "the combo's own command";
    uid::PumpFor(200);
    EXPECT_EQ(std::count(host.commands.begin(), host.commands.end(), ID_BAR_FAVOURITES), 0)
        << "the kit delivers nothing the control handled";
    EXPECT_EQ(button->GetItemData(), 1u) << "the button follows the choice";
    host.DestroyWindow();
}

TEST(ToolBar, ABarOfOneButtonIsStillHorizontal)
{
    // Placed taller than wide, but docked at the top: filled top to bottom.
    bars::UseTestManager();
    CFormHost host;
    ASSERT_TRUE(host.Create());
    ASSERT_TRUE(host.bar.Create(&host));
    ASSERT_TRUE(host.bar.LoadToolBar(IDR_BARS_ONE));
    CSize size = host.bar.CalcFixedLayout(FALSE, TRUE);
    size.cy = 2 * size.cx;
    host.bar.MoveWindow(20, 20, size.cx, size.cy);
    host.bar.UpdateWindow();
    const CRect onScreen = ClientToScreenRect(host.bar.m_hWnd, CRect(CPoint(0, 0), size));
    uid::Image shot;
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            shot = CaptureScreenRect(onScreen);
            return !shot.Empty() && shot.At(size.cx - 1, 0) == uid::MakeRgb(0xB9, 0xB9, 0xB9) &&
                   shot.At(size.cx - 1, size.cy - 1) == uid::MakeRgb(0xFF, 0xFF, 0xFF);
        },
        uid::kHangGuardMs))
        << "top row 0xB9B9B9, bottom row 0xFFFFFF";
    host.DestroyWindow();
}

TEST(ToolBar, ColdImagesUntilTheMouseIsOverAButton)
{
    bars::UseTestManager();
    CFormHost host;
    ASSERT_TRUE(host.Create());
    ASSERT_TRUE(host.bar.Create(&host));
    ASSERT_TRUE(host.bar.LoadToolBar(IDR_BARS_TOOLBAR, IDB_BARS_COLD));
    CSize size = host.bar.CalcFixedLayout(FALSE, TRUE);
    host.bar.MoveWindow(20, 20, size.cx, size.cy);
    ASSERT_TRUE(uid::Activate(host.m_hWnd));
    uid::MoveTo(POINT{5, 5});
    const uid::Rgb cold = uid::MakeRgb(90, 90, 140);
    ASSERT_TRUE(uid::WaitUntil([&] { return ImagePixels(host.bar, ID_BAR_OPEN, cold) > 80; }, uid::kHangGuardMs))
        << "cold image";
    EXPECT_EQ(ImagePixels(host.bar, ID_BAR_OPEN, kRed), 0);
    // Under the mouse the normal image; the neighbour stays cold.
    uid::MoveTo(host.bar.m_hWnd, CentreOf(host.bar, ID_BAR_OPEN), 3);
    ASSERT_TRUE(uid::WaitUntil([&] { return ImagePixels(host.bar, ID_BAR_OPEN, kRed) > 80; }, uid::kHangGuardMs))
        << "hot image";
    EXPECT_EQ(ImagePixels(host.bar, ID_BAR_SAVE, kGreen), 0);
    EXPECT_GT(ImagePixels(host.bar, ID_BAR_SAVE, cold), 80);
    uid::MoveTo(POINT{5, 5}, 3);
    EXPECT_TRUE(uid::WaitUntil([&] { return ImagePixels(host.bar, ID_BAR_OPEN, kRed) == 0; }, uid::kHangGuardMs))
        << "cold again";
    host.DestroyWindow();
}

// ---- the kit's frame with a view holding a toolbar ----------------------------------------
std::vector<std::string> g_route;

class CBarsView : public CView {
    DECLARE_DYNCREATE(CBarsView)
public:
    CBCGToolBar bar;
    BOOL saveEnabled = FALSE;
    void OnDraw(CDC*) override {}
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CView::OnCreate(lpcs) == -1)
            return -1;
        // The bar's commands and command UI go through the frame (the kit's default).
        if (!bar.Create(this) || !bar.LoadToolBar(IDR_BARS_TOOLBAR))
            return -1;
        CSize size = bar.CalcFixedLayout(FALSE, TRUE);
        bar.MoveWindow(4, 4, size.cx, size.cy);
        return 0;
    }
    void OnRouteView() { g_route.push_back("view"); }
    void OnRouteBoth() { g_route.push_back("view"); }
    void OnOpen() { g_route.push_back("view open"); }
    void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(saveEnabled); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBarsView, CView)
BEGIN_MESSAGE_MAP(CBarsView, CView)
    ON_WM_CREATE()
    ON_COMMAND(ID_ROUTE_VIEW, OnRouteView)
    ON_COMMAND(ID_ROUTE_BOTH, OnRouteBoth)
    ON_COMMAND(ID_BAR_OPEN, OnOpen)
    ON_UPDATE_COMMAND_UI(ID_BAR_SAVE, OnUpdateSave)
END_MESSAGE_MAP()

class CBarsFrame : public CBCGFrameWnd {
public:
    int createClientCalls = 0;
    int closeCalls = 0;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override
    {
        ++createClientCalls;
        return CBCGFrameWnd::OnCreateClient(lpcs, pContext);
    }
    void OnRouteFrame() { g_route.push_back("frame"); }
    void OnRouteBoth() { g_route.push_back("frame"); }
    void OnSave() { g_route.push_back("frame save"); }
    void OnClose()
    {
        ++closeCalls;
        CBCGFrameWnd::OnClose();
    }
    void PostNcDestroy() override {}  // the test owns the object
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarsFrame, CBCGFrameWnd)
    ON_COMMAND(ID_ROUTE_FRAME, OnRouteFrame)
    ON_COMMAND(ID_ROUTE_BOTH, OnRouteBoth)
    ON_COMMAND(ID_BAR_SAVE, OnSave)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

TEST(FrameWnd, CaptionlessFrameRoutesViewFrameApplicationAndItsViewsBarFollowsIdleUi)
{
    bars::UseTestManager();
    CBarsFrame frame;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CBarsView);
    ASSERT_TRUE(frame.Create(nullptr, "Sonvix",
                             WS_POPUP | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                             CRect(100, 100, 560, 400), nullptr, nullptr, 0, &ctx));
    EXPECT_EQ(frame.createClientCalls, 1);
    EXPECT_EQ(frame.GetStyle() & WS_CAPTION, 0u) << "no system caption";
    auto* view = dynamic_cast<CBarsView*>(frame.GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE));
    ASSERT_NE(view, nullptr) << "view made in OnCreateClient";
    frame.SetActiveView(view);
    // A bar of the frame docked at the top takes its room in the frame's layout; the view gets
    // the rest.
    CBCGToolBar frameBar;
    ASSERT_TRUE(frameBar.Create(&frame));
    ASSERT_TRUE(frameBar.LoadToolBar(IDR_BARS_TOOLBAR));
    frame.RecalcLayout();
    CRect rcClient, rcBar, rcView;
    frame.GetClientRect(&rcClient);
    frameBar.GetWindowRect(&rcBar);
    frame.ScreenToClient(&rcBar);
    view->GetWindowRect(&rcView);
    frame.ScreenToClient(&rcView);
    EXPECT_EQ(rcBar, CRect(0, 0, rcClient.Width(), frameBar.CalcFixedLayout(FALSE, TRUE).cy));
    EXPECT_EQ(rcView.top, rcBar.bottom);
    EXPECT_EQ(rcView.bottom, rcClient.bottom);
    theApp.m_pMainWnd = &frame;
    frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(uid::Activate(frame.m_hWnd));

    // A command goes to the first of view, frame and application that handles it.
    struct Case {
        UINT id;
        const char* who;
    } cases[] = {{ID_ROUTE_VIEW, "view"}, {ID_ROUTE_FRAME, "frame"}, {ID_ROUTE_BOTH, "view"},
                 {ID_ROUTE_APP, "app"}, {ID_ROUTE_NONE, ""}};
    for (const Case& c : cases) {
        g_route.clear();
        theApp.commands.clear();
        frame.SendMessage(WM_COMMAND, c.id);
        std::string who = !g_route.empty() ? g_route[0] : (!theApp.commands.empty() ? "app" : "");
        EXPECT_EQ(who, c.who) << "command " << c.id;
        EXPECT_LE(g_route.size() + theApp.commands.size(), 1u) << "handled once, command " << c.id;
    }

    // Idle command UI reaches the view's bar through the frame: the view's handler disables
    // "Speichern" although the frame handles it; a command nobody handles is disabled.
    theApp.OnIdle(0);
    auto disabled = [&](UINT id) { return (view->bar.GetButton(view->bar.CommandToIndex(id))->m_nStyle & TBBS_DISABLED) != 0; };
    EXPECT_FALSE(disabled(ID_BAR_OPEN));
    EXPECT_TRUE(disabled(ID_BAR_SAVE));
    EXPECT_TRUE(disabled(ID_BAR_DELETE));
    view->saveEnabled = TRUE;
    theApp.OnIdle(0);
    EXPECT_FALSE(disabled(ID_BAR_SAVE));
    bars::Save(uid::CaptureWindow(frame.m_hWnd, false), "bcg_frame.png");

    // A real click on the view's bar: the command goes through the frame to the view.
    g_route.clear();
    ASSERT_TRUE(uid::Click(view->bar.m_hWnd, CentreOf(view->bar, ID_BAR_OPEN)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !g_route.empty(); }, uid::kHangGuardMs)) << "command of the click";
    EXPECT_EQ(g_route[0], "view open");

    // WM_CLOSE reaches OnClose, which closes the frame (not as the main window here: that
    // would end the test's message loop).
    theApp.m_pMainWnd = nullptr;
    frame.SendMessage(WM_CLOSE);
    EXPECT_EQ(frame.closeCalls, 1);
    EXPECT_FALSE(::IsWindow(frame.m_hWnd));
    theApp.m_pMainWnd = nullptr;
}

}  // namespace
