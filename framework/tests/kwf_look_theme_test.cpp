// Theme access under Wine: the theme test, the ClearType setting, a parent's background
// painted behind a child, and themed frame controls through Wine's real theme library.
#include <gtest/gtest.h>

#include "KWFUxTheme.h"
#include "kwf_look_util.h"

using namespace look;

// Sets the framework's answer against the system's. IsThemed must say no although uxtheme's own
// IsThemeActive says yes, so the refusal cannot be put down to themes being switched off.
TEST(Theme, WineReportsCommonControlsFiveSoNoTheme)
{
    DWORD major = 0, minor = 0;
    ASSERT_EQ(GetComctl32Version(&major, &minor), S_OK);
    EXPECT_EQ(major, 5u);
    EXPECT_EQ(minor, 81u);
    EXPECT_FALSE(IsThemed(true));
    // The theme library itself answers that themes are on.
    HMODULE ux = ::GetModuleHandleA("uxtheme.dll");
    // GetModuleHandleA finds only a module that is already loaded and adds no reference, so there
    // is nothing to free here. A null handle has to stop the test before GetProcAddress uses it.
    ASSERT_NE(ux, nullptr);
    auto active = (BOOL(WINAPI*)())::GetProcAddress(ux, "IsThemeActive");
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active());
}

TEST(Theme, ClearTypeFollowsFontSmoothingTypeAfterARefresh)
{
    HKEY key;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    DWORD saved = 0, size = sizeof saved, type = 0;
    // Both the success and the type are kept, because the end of the test must know whether there
    // was a DWORD to write back or no value at all.
    bool had = ::RegQueryValueExA(key, "FontSmoothingType", nullptr, &type, (BYTE*)&saved, &size) == ERROR_SUCCESS;
    auto set = [&](DWORD v) { ::RegSetValueExA(key, "FontSmoothingType", 0, REG_DWORD, (const BYTE*)&v, sizeof v); };
    set(1);
    EXPECT_FALSE(IsClearTypeEnabled(true));
    set(2);
    // The registry already holds 2 here, but a call without refresh must still give the answer
    // read for 1. Only the next call, with true, may see the change.
    EXPECT_FALSE(IsClearTypeEnabled(false)) << "the answer is kept until a refresh";
    EXPECT_TRUE(IsClearTypeEnabled(true));
    set(1);
    EXPECT_FALSE(IsClearTypeEnabled(true));
    if (had && type == REG_DWORD)
        set(saved);
    else
        ::RegDeleteValueA(key, "FontSmoothingType");
    ::RegCloseKey(key);
    // Without this last refresh the answer kept from the final set(1) would stay in force for
    // later tests in the same process, whatever was restored in the registry.
    IsClearTypeEnabled(true);
}

TEST(Theme, ParentBackgroundIsPaintedBehindTheChild)
{
    CKWFVisualManager* vm = FreshManager();
    vm->SetDialogBackground(RGB(255, 0, 0), RGB(0, 0, 255), 1);  // strong vertical gradient
    vm->m_dialogBackground.AddPngImage(IDP_MARK, 8);
    CLookDlg dlg(IDD_LOOK, FALSE);
    ASSERT_TRUE(Show(dlg, IDD_LOOK));
    HWND child = ::GetDlgItem(dlg.m_hWnd, IDC_CHILD);
    CRect rc;
    ::GetWindowRect(child, &rc);
    // From here rc is in the dialog's client coordinates. Its left and top serve below as the
    // offset from a child pixel to the same pixel of the dialog.
    dlg.ScreenToClient(&rc);
    // What the dialog paints, in a memory context of the dialog's client size.
    CRect client;
    dlg.GetClientRect(&client);
    MemDC parent(client.Width(), client.Height(), RGB(0, 0, 0));
    dlg.SendMessage(WM_ERASEBKGND, (WPARAM)parent.dc.m_hDC);
    // Green does not occur in the red-to-blue gradient, so a gradient pixel that was never painted
    // shows up as a mismatch.
    MemDC mem(rc.Width(), rc.Height(), RGB(0, 255, 0));
    EXPECT_EQ(DrawParentBackground(CWnd::FromHandle(child), &mem.dc), S_OK);
    int same = 0;
    // For a child at (30, 20), its pixel (2, 3) is compared with the dialog's pixel (32, 23). A
    // background drawn from the child's own corner instead of the dialog's would put the gradient
    // at the wrong height.
    for (int y = 0; y < rc.Height(); y++)
        for (int x = 0; x < rc.Width(); x++)
            same += uid::Near(mem.At(x, y), parent.At(rc.left + x, rc.top + y), 1);
    EXPECT_EQ(same, rc.Width() * rc.Height());
    // The context comes back unshifted and unclipped.
    POINT org{1, 1};
    ::GetWindowOrgEx(mem.dc.m_hDC, &org);
    // The point started as (1, 1), so a failed query cannot pass for an origin of zero.
    EXPECT_EQ(org.x, 0);
    EXPECT_EQ(org.y, 0);
    // With a clip rectangle only that part is painted.
    MemDC clipped(rc.Width(), rc.Height(), RGB(0, 255, 0));
    RECT clip = {0, 0, 5, 5};
    EXPECT_EQ(DrawParentBackground(child, clipped.dc.m_hDC, &clip), S_OK);
    // The clip covers x and y from 0 to 4. Point (2, 2) lies inside and must match the dialog,
    // while (8, 8) lies outside and must keep the green fill.
    EXPECT_EQ(clipped.At(2, 2), parent.At(rc.left + 2, rc.top + 2));
    EXPECT_EQ(clipped.At(8, 8), uid::MakeRgb(0, 255, 0));
    dlg.DestroyWindow();
}

TEST(Theme, FrameControlsThroughTheThemeLibraryWhenThemed)
{
    CLookDlg dlg(IDD_LOOK, FALSE);
    ASSERT_TRUE(Show(dlg, IDD_LOOK));
    const RECT box = {2, 2, 15, 15};
    // Unthemed: the system's frame control.
    MemDC plain(20, 20, RGB(0, 128, 0));
    EXPECT_TRUE(DrawThemedFrameControl(DFCS_BUTTONCHECK | DFCS_CHECKED, &dlg, &plain.dc, &box, DFC_BUTTON));
    // The bitmap has 20 x 20 = 400 pixels and the box covers 13 x 13 = 169 of them. Fewer than 300
    // left in the fill colour means that more than 100 were drawn.
    EXPECT_LT(plain.Image().Count(uid::MakeRgb(0, 128, 0)), 400 - 100);

    SetThemedOverride(1);
    MemDC themed(20, 20, RGB(0, 128, 0));
    EXPECT_TRUE(DrawThemedFrameControl(DFCS_BUTTONCHECK | DFCS_CHECKED, &dlg, &themed.dc, &box, DFC_BUTTON));
    int changed = 400 - themed.Image().Count(uid::MakeRgb(0, 128, 0));
    EXPECT_GT(changed, 50);
    themed.Image().SavePng(uid::ArtifactPath("look_themed_check.png"));
    MemDC three(20, 20, RGB(0, 128, 0));
    // The three-state button has no theme mapping, as the table in the next test also states. The
    // call must return false and leave all 400 pixels alone.
    EXPECT_FALSE(DrawThemedFrameControl(DFCS_BUTTON3STATE | DFCS_CHECKED, &dlg, &three.dc, &box, DFC_BUTTON));
    EXPECT_EQ(three.Image().Count(uid::MakeRgb(0, 128, 0)), 400);
    // The tab hook finds no brush to substitute in this library: tabs keep their own look.
    InstallThemedTabHook();
    // The tab is created only after the hook is installed, and UpdateWindow paints it at once
    // instead of waiting for the message loop, so the miss is counted before it is read.
    HWND tab = ::CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 30, dlg.m_hWnd, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(tab, nullptr);
    ::UpdateWindow(tab);
    EXPECT_GE(GetThemedTabHookMisses(), 1);
    ::DestroyWindow(tab);
    SetThemedOverride(-1);
    dlg.DestroyWindow();
}

TEST(Theme, FrameControlMappingTable)
{
    struct Case {
        UINT type, state;
        const char* cls;
        int part, themeState;
    };
    // A null class means that no mapping is expected. Check boxes use states 1 to 4 for normal,
    // hot, pushed and inactive, and a check mark adds 4: inactive and checked gives 4 + 4 = 8. A
    // checked push button has the pressed state 3.
    const Case cases[] = {
        {DFC_SCROLL, DFCS_SCROLLCOMBOBOX, "COMBOBOX", 1, 1},
        {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED, "COMBOBOX", 1, 3},
        {DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_INACTIVE, "COMBOBOX", 1, 4},
        {DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_HOT, "COMBOBOX", 1, 2},
        {DFC_SCROLL, DFCS_SCROLLSIZEGRIP, "SCROLLBAR", 10, 1},
        {DFC_SCROLL, DFCS_SCROLLSIZEGRIP | DFCS_SCROLLLEFT, "SCROLLBAR", 10, 2},
        {DFC_SCROLL, DFCS_SCROLLLEFT, nullptr, 0, 0},
        {DFC_SCROLL, DFCS_SCROLLUP, nullptr, 0, 0},
        {DFC_CAPTION, DFCS_CAPTIONCLOSE, nullptr, 0, 0},
        {DFC_BUTTON, DFCS_BUTTON3STATE, nullptr, 0, 0},
        {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED, "BUTTON", 1, 3},
        {DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_HOT, "BUTTON", 2, 6},
        {DFC_BUTTON, DFCS_BUTTONCHECK, "BUTTON", 3, 1},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_PUSHED, "BUTTON", 3, 3},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, "BUTTON", 3, 5},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_PUSHED, "BUTTON", 3, 7},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE | DFCS_CHECKED, "BUTTON", 3, 8},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE, "BUTTON", 3, 4},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_HOT, "BUTTON", 3, 2},
    };
    for (const Case& c : cases) {
        LPCSTR cls = nullptr;
        int part = 0, state = 0;
        bool mapped = MapFrameControlToTheme(c.type, c.state, &cls, &part, &state);
        SCOPED_TRACE(testing::Message() << c.type << "/" << std::hex << c.state);
        EXPECT_EQ(mapped, c.cls != nullptr);
        // An unmapped row has no class, part or state to compare, so only the return value counts
        // for it.
        if (mapped) {
            EXPECT_STREQ(cls, c.cls);
            EXPECT_EQ(part, c.part);
            EXPECT_EQ(state, c.themeState);
        }
    }
}
