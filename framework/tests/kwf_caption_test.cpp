// The bitmap caption on a real dialog: pictures on the screen, grey while inactive, hit
// testing, the window shape, the grown dialog, and the tray button with "Min2Tray".
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "KWFApp.h"
#include "KWFBmpCaptionMgr.h"
#include "KWFMessageBox.h"
#include "KWFResizeableDialog.h"
#include "KWFVisualManager.h"
#include "kwf_app_test_res.h"
#include "res/KWFResource.h"
#include "kwf_test_util.h"
#include "uidriver.h"

namespace {

// Must match the colour in the test's caption bitmap; the grey check also works its expected value
// out of these three numbers.
const uid::Rgb kMiddle = uid::MakeRgb(30, 90, 170);
const uid::Rgb kLeft = uid::MakeRgb(20, 60, 140);

class CCaptionDlg : public CKWFResizeableDialog {
public:
    CCaptionDlg() : CKWFResizeableDialog(IDD_APPTEST_CAPTION, nullptr, FALSE) {}
    // Read in OnInitDialog, so it must be set before Show.
    bool tray = false;
    NOTIFYICONDATAA trayData = {};
    // E_PENDING until OnInitDialog has run, so a dialog that never got that far is not mistaken
    // for a success.
    HRESULT enabled = E_PENDING;
    CRect clientBefore, editBefore;
    BOOL OnInitDialog() override
    {
        CKWFResizeableDialog::OnInitDialog();
        // Both rectangles are taken before EnableBmpCaption, which enlarges the client area and
        // moves the controls down; the growth checks need the old values.
        GetClientRect(&clientBefore);
        GetDlgItem(IDC_APPTEST_EDIT)->GetWindowRect(&editBefore);
        ScreenToClient(&editBefore);
        trayData.cbSize = sizeof trayData;
        trayData.hWnd = m_hWnd;
        // The shell knows an icon by its window and this id; the tray test finds the icon again by
        // the same pair.
        trayData.uID = 7;
        trayData.uFlags = NIF_ICON | NIF_TIP;
        trayData.hIcon = ::LoadIcon(nullptr, IDI_APPLICATION);
        lstrcpyA(trayData.szTip, "Sonvix");
        enabled = EnableBmpCaption(TRUE, TRUE, FALSE, TRUE, 1, tray ? &trayData : nullptr, nullptr, this, TRUE);
        CString title;
        GetWindowText(title);
        SetCaptionText(title);
        return TRUE;
    }
    CKwfBmpCaptionMgr* Caption() { return m_pCaptionMgr; }
};

struct CaptionTest : ::testing::Test {
    CCaptionDlg dlg;
    CKWFWinAppBase* app = nullptr;
    void SetUp() override
    {
        app = KwfGetAppBase();
        ASSERT_TRUE(app);
        // MFC asserts that SetRegistryKey is called only once per application object, and this
        // SetUp runs again for each test.
        if (!app->m_pszRegistryKey)
            app->SetRegistryKey("SonvixTest");
        app->m_strRegistryKey = "SonvixTest";
        app->m_strProfileName = app->m_pszProfileName;
        CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
        CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
        vm->SetCaptionBitmaps(false, IDB_APPTEST_CAPTION_LEFT, IDB_APPTEST_CAPTION_MIDDLE, IDB_APPTEST_CAPTION_RIGHT,
                              0.0);
        vm->SetCaptionButtonImages(IDP_APPTEST_BTN_CLOSE, IDP_APPTEST_BTN_MIN, IDP_APPTEST_BTN_MAX,
                                   IDP_APPTEST_BTN_RESTORE, IDP_APPTEST_BTN_TRAY, 0);
        vm->m_captionSecond.bShapedFrame = TRUE;
    }
    void TearDown() override
    {
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
        CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    }
    bool Show()
    {
        if (!dlg.Create(IDD_APPTEST_CAPTION))
            return false;
        // Topmost and then activated, so that no ordinary window covers the pixels the tests
        // capture and the band is drawn in its active colours.
        dlg.SetWindowPos(&CWnd::wndTopMost, 200, 150, 0, 0, SWP_NOSIZE);
        dlg.ShowWindow(SW_SHOW);
        uid::Activate(dlg.m_hWnd);
        dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return true;
    }
    uid::Rgb ClientPixel(int x, int y)
    {
        // Captures anew on each call, so a WaitUntil around it sees later paints.
        uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
        return shot.At(x, y);
    }
};

}  // namespace

TEST_F(CaptionTest, PicturesAtTheTopGreyWhenInactiveHitTestShapeAndGrowth)
{
    ASSERT_TRUE(Show());
    ASSERT_EQ(dlg.enabled, S_OK);
    CKwfBmpCaptionMgr* caption = dlg.Caption();
    ASSERT_TRUE(caption);
    const int capH = caption->GetCaptionHeight();
    ASSERT_EQ(capH, 24);

    // Title bar gone, client area grown by the band, the edit moved below it.
    EXPECT_EQ(dlg.GetStyle() & WS_CAPTION, 0u);
    CRect client, edit;
    dlg.GetClientRect(&client);
    dlg.GetDlgItem(IDC_APPTEST_EDIT)->GetWindowRect(&edit);
    dlg.ScreenToClient(&edit);
    EXPECT_EQ(client.Height(), dlg.clientBefore.Height() + capH);
    EXPECT_EQ(client.Width(), dlg.clientBefore.Width());
    EXPECT_EQ(edit.top, dlg.editBefore.top + capH);

    // Active: the pictures as they are (left part, middle part).
    EXPECT_TRUE(
        uid::WaitUntil([&] { return uid::Near(ClientPixel(client.Width() / 2, 3), kMiddle, 2); }, uid::kHangGuardMs))
        << "middle picture in the band";
    EXPECT_TRUE(uid::Near(ClientPixel(12, 12), kLeft, 2));
    uid::Image active = uid::CaptureWindow(dlg.m_hWnd);
    active.SavePng(uid::ArtifactPath("caption_active.png"));

    // Inactive: grey copies, R = G = B.
    dlg.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    dlg.UpdateWindow();
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            uid::Rgb p = ClientPixel(client.Width() / 2, 3);
            return uid::Red(p) == uid::Green(p) && uid::Green(p) == uid::Blue(p);
        },
        uid::kHangGuardMs))
        << "grey band while inactive";
    uid::Rgb grey = ClientPixel(client.Width() / 2, 3);
    // 9 + 53.1 + 18.7 = 80.8, and the cast cuts it to 80.
    EXPECT_EQ(uid::Red(grey), (int)(0.30 * 30 + 0.59 * 90 + 0.11 * 170));
    uid::CaptureWindow(dlg.m_hWnd).SavePng(uid::ArtifactPath("caption_inactive.png"));
    dlg.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);

    // Hit testing on the band (screen coordinates of the frame window).
    CRect window;
    dlg.GetWindowRect(&window);
    // With the title bar gone the client area starts right behind the dialog frame, so adding fx
    // and fy turns an offset in the band into a screen position.
    const int fx = ::GetSystemMetrics(SM_CXDLGFRAME), fy = ::GetSystemMetrics(SM_CYDLGFRAME);
    auto hit = [&](int x, int y) { return dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    // Five pixels in lies on the system menu's place, 24 + 20 = 44 pixels in lies on the title,
    // and 24 + 10 = 34 pixels down is already below the band.
    EXPECT_EQ(hit(window.left + fx + 5, window.top + fy + 5), HTSYSMENU);
    EXPECT_EQ(hit(window.left + fx + capH + 20, window.top + fy + 5), HTCAPTION);
    EXPECT_NE(hit(window.left + fx + capH + 20, window.top + fy + capH + 10), HTCAPTION);

    // The shape leaves out the magenta corners.
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist, hence the empty one, and returns
    // ERROR for a window without a region.
    ASSERT_NE(::GetWindowRgn(dlg.m_hWnd, rgn), ERROR);
    CPoint origin(0, 0);
    dlg.ClientToScreen(&origin);
    // Window regions count from the window's top-left corner, not from the client area; after this
    // step `origin` holds the client's offset inside the window.
    origin -= window.TopLeft();
    EXPECT_FALSE(::PtInRegion(rgn, origin.x, origin.y)) << "top-left corner cut";
    EXPECT_FALSE(::PtInRegion(rgn, origin.x + client.Width() - 1, origin.y)) << "top-right corner cut";
    EXPECT_TRUE(::PtInRegion(rgn, origin.x + 12, origin.y + 12));
    EXPECT_TRUE(::PtInRegion(rgn, origin.x + client.Width() / 2, origin.y));
    ::DeleteObject(rgn);

    // A long title widens the window when it is painted.
    const int widthBefore = window.Width();
    dlg.SetCaptionText("Einstellungen f\xFCr die Aufnahme von Internetradio und die Zeitplanung");
    dlg.UpdateWindow();
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            CRect now;
            dlg.GetWindowRect(&now);
            return now.Width() > widthBefore + 100;
        },
        uid::kHangGuardMs))
        << "the window grows to its title";
    uid::PumpFor(100);
    uid::CaptureWindow(dlg.m_hWnd).SavePng(uid::ArtifactPath("caption_long_title.png"));
}

TEST_F(CaptionTest, TrayButtonFollowsMin2TrayAndMinimisesToTheNotificationArea)
{
    WriteMin2TraySetting(true);
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200,
                              100, nullptr, nullptr));
    app->m_pMainWnd = &main;
    dlg.tray = true;
    ASSERT_TRUE(Show());
    ASSERT_EQ(dlg.enabled, S_OK);
    CKwfBmpCaptionMgr* caption = dlg.Caption();
    CKWFSkinButton* trayButton = caption->GetButton(CKwfBmpCaptionMgr::BTN_TRAY);
    CKWFSkinButton* minButton = caption->GetButton(CKwfBmpCaptionMgr::BTN_MINIMIZE);
    ASSERT_TRUE(trayButton && minButton);
    EXPECT_TRUE(trayButton->IsWindowVisible());
    EXPECT_FALSE(minButton->IsWindowVisible());
    CRect tr, mr;
    trayButton->GetWindowRect(&tr);
    minButton->GetWindowRect(&mr);
    EXPECT_EQ(tr, mr) << "the tray button takes the minimise button's place";

    // The tray button: main window hidden, the icon present (modifying it succeeds).
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CKwfBmpCaptionMgr::ID_BTN_TRAY, BN_CLICKED), (LPARAM)trayButton->m_hWnd);
    EXPECT_FALSE(main.IsWindowVisible());
    EXPECT_TRUE(dlg.IsIconic());
    // NIM_MODIFY fails when no icon with this window and id exists, so its result tells whether
    // the icon is there; the wait further down uses the same probe for its removal.
    NOTIFYICONDATAA probe = dlg.trayData;
    EXPECT_TRUE(::Shell_NotifyIconA(NIM_MODIFY, &probe)) << "icon in the notification area";

    // Restored and painted again: the icon is gone.
    dlg.ShowWindow(SW_RESTORE);
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_TRUE(uid::WaitUntil([&] { return !::Shell_NotifyIconA(NIM_MODIFY, &probe); }, uid::kHangGuardMs))
        << "icon removed after the repaint";

    // The setting changes outside the program: the buttons swap within a second.
    std::string key = "HKCU\\Software\\SonvixTest\\" + std::string(app->m_pszProfileName) + "\\Settings";
    // A separate process makes the change, so no call in this program announces it. The path must
    // match the registry key set in SetUp, and /f keeps reg from stopping to ask before it
    // overwrites.
    kwftest::Process reg("reg add \"" + key + "\" /v Min2Tray /t REG_DWORD /d 0 /f");
    std::string out;
    ASSERT_EQ(reg.Finish(out, uid::kHangGuardMs), 0) << out;
    DWORD t0 = ::GetTickCount();
    EXPECT_TRUE(uid::WaitUntil([&] { return minButton->IsWindowVisible() && !trayButton->IsWindowVisible(); }, 1500))
        << "buttons follow Min2Tray";
    // The wait allows 1500 ms, the limit is 1200: a swap after 1300 ms passes the wait and fails
    // here.
    EXPECT_LT(::GetTickCount() - t0, 1200u);
    // Cleared before the window goes: MFC posts a quit message when the thread's main window is
    // destroyed, and that would reach later message loops.
    app->m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(CaptionTest, MessageBoxTakesTheBitmapCaptionWithItsTitle)
{
    app->m_strAppTitle = "Sonvix Test";
    DWORD thread = ::GetCurrentThreadId();
    std::atomic<bool> done{false};
    // -1 has the WS_CAPTION bits set, so the style check fails if the driver never read a style.
    LONG_PTR style = -1;
    std::string text;
    RECT client{}, button{};
    HWND box = nullptr;
    // AfxMessageBox holds the test's thread until the box closes, so a second thread has to find
    // the box, read it and press its button. The results go into locals that the test reads only
    // after join.
    std::thread driver([&] {
        // Ends when the box is found, when AfxMessageBox has already returned (`done`), or when
        // the time limit is up.
        for (DWORD t0 = ::GetTickCount(); !box && !done && ::GetTickCount() - t0 < uid::kHangGuardMs; ::Sleep(20))
            box = uid::FindWindowNow({.threadId = thread, .className = "#32770"});
        if (!box)
            return;  // waited for the box: none came
        uid::WaitUntil([&] { return ::IsWindowVisible(box) != FALSE; }, uid::kHangGuardMs);
        ::Sleep(300);  // painted on the box's thread; nothing to poll for
        style = ::GetWindowLongPtr(box, GWL_STYLE);
        text = uid::WindowText(box);
        ::GetClientRect(box, &client);
        ::GetWindowRect(::GetDlgItem(box, IDC_KWF_MB_BUTTON1), &button);
        ::MapWindowPoints(nullptr, box, (POINT*)&button, 2);
        // The picture and the values above are taken before the click below, which closes the box.
        uid::CaptureWindow(box).SavePng(uid::ArtifactPath("msgbox_bitmap_caption.png"));
        ::PostMessage(box, WM_COMMAND, MAKEWPARAM(IDC_KWF_MB_BUTTON1, BN_CLICKED), 0);
    });
    int answer = AfxMessageBox("Der Titel wurde gespeichert.", MB_OK);
    // Lets the search loop stop if the box call returned without a box being found; otherwise join
    // could wait for the full time limit.
    done = true;
    driver.join();
    ASSERT_TRUE(box) << "no box came";
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(style & WS_CAPTION, 0) << "the bitmap band replaces the title bar";
    EXPECT_EQ(text, "Sonvix Test");
    EXPECT_LE(button.bottom, client.bottom) << "the button row stays inside the grown box";
    EXPECT_GE(button.top, 24) << "below the band";
}
