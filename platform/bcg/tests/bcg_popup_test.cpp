// The kit's popup menu shown through the context menu manager (Wine under Xvfb): the shown
// window with its shadow, item states from the owner's command UI, real keys and clicks
// choosing, opening a sub-menu and closing without a command, and a command's image from the
// image collection beside its item.
#include "bcg_bars_util.h"

#include "bcg_bars_res.h"

using bars::CaptureScreenRect;

namespace {

class COwner : public CWnd {
public:
    std::vector<UINT> commands;
    bool Create()
    {
        return CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                        "Senderliste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 560, 420, nullptr, nullptr);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        UINT id = LOWORD(wParam);
        if (id >= ID_MENU_OPEN && id <= ID_MENU_EXIT) {
            commands.push_back(id);
            return TRUE;
        }
        return CWnd::OnCommand(wParam, lParam);
    }
    // The owner locks one command.
    void OnUpdateLocked(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwner, CWnd)
    ON_UPDATE_COMMAND_UI(ID_MENU_LOCKED, OnUpdateLocked)
END_MESSAGE_MAP()

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        bars::UseTestManager();
        ws.InitContextMenuManager();
        ASSERT_TRUE(g_pContextMenuManager->AddMenu("Kontext", IDR_BARS_MENU));
        ASSERT_TRUE(CBCGToolBar::AddToolBarForImageCollection(IDR_BARS_IMAGES));
        CBCGPopupMenu::SetForceShadow(TRUE);
        ASSERT_TRUE(owner.Create());
        ASSERT_TRUE(uid::Activate(owner.m_hWnd));
        ownerRect = bars::ClientToScreenRect(owner.m_hWnd, CRect(0, 0, 560, 380));
    }
    void TearDown() override
    {
        if (CBCGPopupMenu* p = CBCGPopupMenu::GetActiveMenu())
            p->DestroyWindow();
        owner.DestroyWindow();
        BCGCBCleanUp();
    }
    // Shows the menu's popup over the owner; null when nothing showed.
    CBCGPopupMenu* Show(BOOL bRightAlign = FALSE)
    {
        HMENU popup = ::GetSubMenu(g_pContextMenuManager->GetMenuById(IDR_BARS_MENU), 0);
        CBCGPopupMenu* p = g_pContextMenuManager->ShowPopupMenu(popup, at.x, at.y, &owner, FALSE, TRUE, bRightAlign);
        if (p && !uid::WaitUntil([&] { return ::IsWindowVisible(p->m_hWnd) && ::GetForegroundWindow() == p->m_hWnd; },
                                 uid::kHangGuardMs))
            ADD_FAILURE() << "popup not shown in front";
        return p;
    }
    bool Closed() { return CBCGPopupMenu::GetActiveMenu() == nullptr; }
    // The item's rectangle on the screen.
    static CRect ItemOnScreen(CBCGPopupMenu* p, int index)
    {
        CRect r;
        p->GetMenuBar()->GetItemRect(index, &r);
        return bars::ClientToScreenRect(p->GetMenuBar()->m_hWnd, r);
    }

    CBCGWorkspace ws;
    COwner owner;
    CRect ownerRect;
    CPoint at{200, 160};
};

TEST_F(PopupMenu, ShownWithShadowStatesFromTheOwnerAndImagesFromTheCollection)
{
    const uid::Image before = uid::CaptureScreen();
    CBCGPopupMenu* p = Show();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CBCGPopupMenu::GetActiveMenu(), p);
    EXPECT_TRUE(p->HasShadow());
    CRect rw;
    p->GetWindowRect(&rw);
    EXPECT_EQ(rw.TopLeft(), at);

    // Items through the popup's own queries; the owner's command UI disabled "Gesperrt".
    struct Item {
        UINT id;
        const char* label;
        bool separator, disabled, sub;
    } expected[] = {{ID_MENU_OPEN, "&Öffnen", false, false, false}, {ID_MENU_LOCKED, "&Gesperrt", false, true, false},
                    {0, "", true, false, false},                     {ID_MENU_PRINT, "&Drucken...", false, false, false},
                    {0, "&Weitere", false, false, true},             {ID_MENU_EXIT, "&Beenden", false, false, false}};
    ASSERT_EQ(p->GetMenuItemCount(), 6);
    for (int i = 0; i < 6; i++) {
        CBCGToolbarMenuButton* item = p->GetMenuItem(i);
        EXPECT_EQ(item->m_nID, expected[i].id) << i;
        EXPECT_EQ(std::string(item->GetLabel()), expected[i].label) << i;
        EXPECT_EQ(item->IsSeparator() != FALSE, expected[i].separator) << i;
        EXPECT_EQ((item->m_nStyle & TBBS_DISABLED) != 0, expected[i].disabled) << i;
        EXPECT_EQ(item->GetMenu() != nullptr, expected[i].sub) << i;
    }
    EXPECT_EQ(std::string(p->GetMenuItem(0)->GetAccelText()), "Strg+O");

    // The collection's image of 611 beside its item; the disabled 612 only in greys.
    const uid::Rgb magenta = uid::MakeRgb(200, 0, 200), cyan = uid::MakeRgb(0, 180, 180);
    ASSERT_TRUE(uid::WaitUntil([&] { return CaptureScreenRect(ItemOnScreen(p, 0)).Count(magenta, 8) > 80; },
                               uid::kHangGuardMs))
        << "image of the first item";
    EXPECT_EQ(CaptureScreenRect(ItemOnScreen(p, 1)).Count(cyan, 8), 0);
    EXPECT_EQ(CaptureScreenRect(ItemOnScreen(p, 3)).Count(magenta, 8), 0) << "no image for a command without one";

    // The shadow: the strips right of and below the menu are darker than what was there.
    const uid::Image after = uid::CaptureScreen();
    bars::Save(after, "bcg_popup.png");
    int darker = 0, checked = 0;
    for (int y = rw.top + 10; y < rw.bottom - 10; y += 5) {
        int x = rw.right - 2;  // inside the shadow strip
        uid::Rgb b = before.At(x, y), a = after.At(x, y);
        ++checked;
        darker += uid::Red(a) < uid::Red(b) && uid::Green(a) < uid::Green(b) && uid::Blue(a) < uid::Blue(b);
    }
    EXPECT_EQ(darker, checked) << "shadow right of the menu";
    {
        int x = rw.left + 20, y = rw.bottom - 2;
        uid::Rgb b = before.At(x, y), a = after.At(x, y);
        EXPECT_LT(uid::Red(a), uid::Red(b)) << "shadow below the menu";
    }
    // The corner beside the shadow keeps the screen's pixels.
    EXPECT_EQ(after.At(rw.right - 2, rw.top + 1), before.At(rw.right - 2, rw.top + 1));

    // The kit's clean-up closes the menu and frees the image collection.
    HWND h = p->m_hWnd;
    CImageList* images = nullptr;
    int image = -1;
    EXPECT_TRUE(CBCGToolBar::GetCommandImage(ID_MENU_OPEN, images, image));
    EXPECT_EQ(image, 0);
    BCGCBCleanUp();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(CBCGToolBar::GetCommandImage(ID_MENU_OPEN, images, image));
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenu, KeysChooseSkippingTheDisabledItemAndOpenTheSubMenu)
{
    // Down, Down, Enter: the second enabled item (the disabled one is skipped).
    CBCGPopupMenu* p = Show();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(uid::Key(VK_DOWN));
    // Wine may still hand the first key to the window that was active before the menu: it is
    // pressed once more when no item took it.
    if (!uid::WaitUntil([&] { return p->GetMenuBar()->GetHighlightedButton() >= 0; }, 5000))
        ASSERT_TRUE(uid::Key(VK_DOWN));
    ASSERT_TRUE(uid::WaitUntil([&] { return p->GetMenuBar()->GetHighlightedButton() == 0; }, uid::kHangGuardMs))
        << "first item";
    ASSERT_TRUE(uid::Key(VK_DOWN));
    ASSERT_TRUE(uid::WaitUntil([&] { return p->GetMenuBar()->GetHighlightedButton() == 3; }, uid::kHangGuardMs))
        << "the disabled item and the separator are skipped";
    ASSERT_TRUE(uid::Key(VK_RETURN));
    ASSERT_TRUE(uid::WaitUntil([&] { return !owner.commands.empty(); }, uid::kHangGuardMs)) << "command of Enter";
    EXPECT_TRUE(Closed());
    EXPECT_EQ(owner.commands, (std::vector<UINT>{ID_MENU_PRINT}));

    // Right opens the sub-menu on its first item; Enter chooses there.
    owner.commands.clear();
    p = Show();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(uid::Key(VK_DOWN));
    ASSERT_TRUE(uid::WaitUntil([&] { return p->GetMenuBar()->GetHighlightedButton() == 4; }, uid::kHangGuardMs))
        << "sub-menu item";
    EXPECT_EQ(p->GetOpenSubMenu(), nullptr) << "keys do not open sub-menus by moving";
    ASSERT_TRUE(uid::Key(VK_RIGHT));
    ASSERT_TRUE(uid::WaitUntil([&] { return p->GetOpenSubMenu() && ::IsWindowVisible(p->GetOpenSubMenu()->m_hWnd); },
                               uid::kHangGuardMs))
        << "sub-menu";
    CBCGPopupMenu* sub = p->GetOpenSubMenu();
    EXPECT_EQ(sub->GetMenuItemCount(), 2);
    EXPECT_EQ(sub->GetMenuBar()->GetHighlightedButton(), 0);
    CRect rMain, rSub;
    p->GetWindowRect(&rMain);
    sub->GetWindowRect(&rSub);
    EXPECT_GE(rSub.left, rMain.left + p->GetMenuBar()->GetButtonSize().cx) << "opens beside the menu";
    EXPECT_EQ(::GetForegroundWindow(), p->m_hWnd) << "the menu keeps the keyboard";
    uid::PumpFor(100);
    bars::Save(uid::CaptureScreen(), "bcg_popup_sub.png");
    // Left closes it again, Right reopens it, Down moves in it.
    ASSERT_TRUE(uid::Key(VK_LEFT));
    ASSERT_TRUE(uid::WaitUntil([&] { return p->GetOpenSubMenu() == nullptr; }, uid::kHangGuardMs))
        << "sub-menu closed by Left";
    ASSERT_TRUE(uid::Key(VK_RIGHT));
    ASSERT_TRUE(uid::Key(VK_DOWN));
    ASSERT_TRUE(uid::Key(VK_RETURN));
    ASSERT_TRUE(uid::WaitUntil([&] { return !owner.commands.empty(); }, uid::kHangGuardMs))
        << "command from the sub-menu";
    EXPECT_EQ(owner.commands, (std::vector<UINT>{ID_MENU_SECOND}));
    EXPECT_TRUE(Closed());
}

TEST_F(PopupMenu, EscapeAndAClickOutsideCloseWithoutACommandAClickOnAnItemChooses)
{
    // Escape.
    CBCGPopupMenu* p = Show();
    ASSERT_NE(p, nullptr);
    HWND h = p->m_hWnd;
    ASSERT_TRUE(uid::Key(VK_ESCAPE));
    ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindow(h); }, uid::kHangGuardMs)) << "closed by Escape";
    EXPECT_TRUE(Closed());

    // A click on the owner beside the menu.
    p = Show();
    ASSERT_NE(p, nullptr);
    h = p->m_hWnd;
    CRect rw;
    p->GetWindowRect(&rw);
    ASSERT_TRUE(uid::Click(owner.m_hWnd, CPoint(rw.right + 60 - ownerRect.left, 40)));
    ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindow(h); }, uid::kHangGuardMs)) << "closed by the click outside";
    uid::PumpFor(200);
    EXPECT_TRUE(owner.commands.empty());

    // A click on an enabled item chooses it; one on the disabled item does nothing.
    p = Show(TRUE);
    ASSERT_NE(p, nullptr);
    p->GetWindowRect(&rw);
    EXPECT_EQ(rw.left + p->GetMenuBar()->CalcFixedLayout(FALSE, FALSE).cx + 2, at.x) << "right-aligned at x";
    CRect barRect;
    p->GetMenuBar()->GetWindowRect(&barRect);
    ASSERT_TRUE(uid::Click(p->GetMenuBar()->m_hWnd, (ItemOnScreen(p, 1) - barRect.TopLeft()).CenterPoint()));
    uid::PumpFor(300);
    EXPECT_FALSE(Closed()) << "a disabled item keeps the menu";
    ASSERT_TRUE(uid::Click(p->GetMenuBar()->m_hWnd, (ItemOnScreen(p, 5) - barRect.TopLeft()).CenterPoint()));
    ASSERT_TRUE(uid::WaitUntil([&] { return !owner.commands.empty(); }, uid::kHangGuardMs)) << "command of the click";
    EXPECT_EQ(owner.commands, (std::vector<UINT>{ID_MENU_EXIT}));
    EXPECT_EQ(::GetForegroundWindow(), owner.m_hWnd) << "activation back with the owner";
}

}  // namespace
