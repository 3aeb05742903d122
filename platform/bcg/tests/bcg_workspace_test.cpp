// The kit's workspace: registry base, managers made once and answering, menus filed by
// name and found by id, the clean-up freeing managers and visual manager, and a second
// initialisation in the same process.
#include <BCGKit.h>
#include <gtest/gtest.h>

#include "bcg_workspace_res.h"

namespace {
class TestWorkspace : public CBCGWorkspace {};

// Counts its destructions so the clean-up can be seen freeing the current manager.
class CountingManager : public CBCGVisualManager {
    DECLARE_DYNCREATE(CountingManager)
public:
    ~CountingManager() override { ++s_destroyed; }
    static int s_destroyed;
};
IMPLEMENT_DYNCREATE(CountingManager, CBCGVisualManager)
int CountingManager::s_destroyed = 0;

CString MenuText(HMENU menu, UINT id)
{
    char buf[64] = {};
    ::GetMenuStringA(menu, id, buf, sizeof buf, MF_BYCOMMAND);
    return buf;
}

class BcgWorkspace : public ::testing::Test {
protected:
    void TearDown() override
    {
        BCGCBCleanUp();
        BCGCBSetResourceHandle(nullptr);
    }
};
}  // namespace

TEST_F(BcgWorkspace, RegistryBaseKeepsTheSectionAndFallsBackOnEmpty)
{
    TestWorkspace ws;
    EXPECT_STREQ(ws.GetRegistryBase(), "Workspace");
    struct {
        const char* set;
        const char* expect;
    } cases[] = {{"Settings", "Settings"}, {"", "Workspace"}, {nullptr, "Workspace"}, {"Einstellungen\\Leiste", "Einstellungen\\Leiste"}};
    for (auto& c : cases) {
        EXPECT_TRUE(ws.SetRegistryBase(c.set));
        EXPECT_STREQ(ws.GetRegistryBase(), c.expect) << (c.set ? c.set : "(null)");
    }
}

TEST_F(BcgWorkspace, ManagersAreMadeOnceSharedAndFreedByTheCleanUp)
{
    TestWorkspace ws, other;
    EXPECT_EQ(ws.GetContextMenuManager(), nullptr);
    EXPECT_EQ(ws.GetShellManager(), nullptr);
    ASSERT_TRUE(ws.InitContextMenuManager());
    ASSERT_TRUE(ws.InitKeyboardManager());
    ASSERT_TRUE(ws.InitMouseManager());
    ASSERT_TRUE(ws.InitShellManager());
    CBCGContextMenuManager* menus = ws.GetContextMenuManager();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus, g_pContextMenuManager);
    EXPECT_EQ(ws.GetKeyboardManager(), g_pKeyboardManager);
    EXPECT_EQ(ws.GetMouseManager(), g_pMouseManager);
    EXPECT_EQ(ws.GetShellManager(), g_pShellManager);
    EXPECT_NE(g_pKeyboardManager, nullptr);
    EXPECT_NE(g_pMouseManager, nullptr);
    EXPECT_NE(g_pShellManager, nullptr);

    // A second call (or another workspace) keeps the manager and what it holds.
    ASSERT_TRUE(menus->AddMenu("Kontext", IDR_TEST_POPUP));
    ASSERT_TRUE(other.InitContextMenuManager());
    EXPECT_EQ(other.GetContextMenuManager(), menus);
    EXPECT_NE(menus->GetMenuById(IDR_TEST_POPUP), nullptr);

    // The clean-up frees the managers and the current visual manager.
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CountingManager));
    ASSERT_TRUE(CBCGVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CountingManager)));
    int destroyedBefore = CountingManager::s_destroyed;
    BCGCBCleanUp();
    EXPECT_EQ(CountingManager::s_destroyed, destroyedBefore + 1);
    EXPECT_EQ(g_pContextMenuManager, nullptr);
    EXPECT_EQ(g_pKeyboardManager, nullptr);
    EXPECT_EQ(g_pMouseManager, nullptr);
    EXPECT_EQ(g_pShellManager, nullptr);
    EXPECT_EQ(ws.GetContextMenuManager(), nullptr);
    BCGCBCleanUp();  // a second clean-up has nothing left to free
    EXPECT_EQ(CountingManager::s_destroyed, destroyedBefore + 1);

    // Initialised again in the same process: fresh, empty managers that work.
    ASSERT_TRUE(ws.InitContextMenuManager());
    ASSERT_TRUE(ws.InitShellManager());
    ASSERT_NE(ws.GetContextMenuManager(), nullptr);
    EXPECT_NE(ws.GetShellManager(), nullptr);
    EXPECT_EQ(ws.GetContextMenuManager()->GetMenuById(IDR_TEST_POPUP), nullptr);
    EXPECT_TRUE(ws.GetContextMenuManager()->AddMenu("Kontext", IDR_TEST_POPUP));
    EXPECT_NE(ws.GetContextMenuManager()->GetMenuById(IDR_TEST_POPUP), nullptr);
    // The default class stays: the next manager is made from it again.
    EXPECT_TRUE(CBCGVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CountingManager)));
    CBCGVisualManager::SetDefaultManager(nullptr);
}

TEST_F(BcgWorkspace, MenusAddedByNameAreFoundByIdFromTheKitsResourceModule)
{
    TestWorkspace ws;
    ASSERT_TRUE(ws.InitContextMenuManager());
    CBCGContextMenuManager* menus = ws.GetContextMenuManager();

    ASSERT_TRUE(menus->AddMenu("Kontext", IDR_TEST_POPUP));
    ASSERT_TRUE(menus->AddMenu("Tray", IDR_TEST_TRAY));
    HMENU popup = menus->GetMenuById(IDR_TEST_POPUP);
    HMENU tray = menus->GetMenuById(IDR_TEST_TRAY);
    ASSERT_TRUE(::IsMenu(popup));
    ASSERT_TRUE(::IsMenu(tray));
    EXPECT_STREQ(MenuText(::GetSubMenu(popup, 0), ID_TEST_DELETE), "&Löschen");
    EXPECT_STREQ(MenuText(::GetSubMenu(tray, 0), ID_TEST_EXIT), "&Beenden");
    EXPECT_EQ(menus->GetMenuById(999), nullptr);

    // Unknown resources and empty names are refused and leave nothing behind.
    EXPECT_FALSE(menus->AddMenu("Fehlt", 999));
    EXPECT_EQ(menus->GetMenuById(999), nullptr);
    EXPECT_FALSE(menus->AddMenu("", IDR_TEST_TRAY));
    EXPECT_EQ(menus->GetMenuById(IDR_TEST_TRAY), tray);

    // Adding an id again replaces the menu; the earlier one is destroyed.
    ASSERT_TRUE(menus->AddMenu("Kontext2", IDR_TEST_POPUP));
    HMENU again = menus->GetMenuById(IDR_TEST_POPUP);
    EXPECT_TRUE(::IsMenu(again));
    EXPECT_NE(again, popup);
    EXPECT_FALSE(::IsMenu(popup));

    // A resource module without the menu: the kit's handle decides where menus come from.
    BCGCBSetResourceHandle(::GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(BCGCBGetResourceHandle(), ::GetModuleHandleA("kernel32.dll"));
    EXPECT_FALSE(menus->AddMenu("Kontext", IDR_TEST_TRAY + 100));
    BCGCBSetResourceHandle(nullptr);
    EXPECT_EQ(BCGCBGetResourceHandle(), AfxGetResourceHandle());

    // Menus die with the manager.
    BCGCBCleanUp();
    EXPECT_FALSE(::IsMenu(again));
    EXPECT_FALSE(::IsMenu(tray));
}

TEST_F(BcgWorkspace, ButtonThemeFlag)
{
    CBCGButton::EnableWinXPTheme(TRUE);
    EXPECT_TRUE(CBCGButton::IsWinXPThemeEnabled());
    CBCGButton::EnableWinXPTheme(FALSE);
    EXPECT_FALSE(CBCGButton::IsWinXPThemeEnabled());
}
