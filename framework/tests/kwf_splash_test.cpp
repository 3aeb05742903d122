// The splash window on its own thread: placement, colour key, pixels on the screen while
// the main thread is busy, close rules and the end of its thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "KWFApp.h"
#include "KWFSplash.h"
#include "kwf_app_test_res.h"
#include "uidriver.h"

namespace {

// The bitmap's pixels as the program loads it.
struct Picture {
    int w = 0, h = 0;
    std::vector<uid::Rgb> px;
    bool Load(UINT id)
    {
        HBITMAP bmp = (HBITMAP)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                            LR_CREATEDIBSECTION);
        if (!bmp)
            return false;
        BITMAP bm;
        ::GetObject(bmp, sizeof bm, &bm);
        w = bm.bmWidth;
        h = bm.bmHeight;
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
        std::vector<DWORD> bits((size_t)w * h);
        HDC dc = ::GetDC(nullptr);
        ::GetDIBits(dc, bmp, 0, (UINT)h, bits.data(), &bi, DIB_RGB_COLORS);
        ::ReleaseDC(nullptr, dc);
        ::DeleteObject(bmp);
        for (DWORD v : bits)
            px.push_back(v & 0xFFFFFF);
        return true;
    }
};

struct SplashTest : ::testing::Test {
    CKWFWinAppBase* app = nullptr;
    void SetUp() override
    {
        app = KwfGetAppBase();
        ASSERT_TRUE(app);
        app->m_nSplashBitmapId = IDB_APPTEST_SPLASH;
        app->m_bSplashColorKey = 1;
        app->m_bSplashDropShadow = 1;
        app->m_bSplashVisible = 1;
    }
    void TearDown() override
    {
        if (app->m_pSplashThread)
            CloseSplashThread(nullptr, &app->m_pSplashThread);
        app->m_nSplashBitmapId = 0;
        app->m_bSplashColorKey = 0;
    }
    HWND Start()
    {
        if (!StartSplashThread(&app->m_pSplashThread, RUNTIME_CLASS(CKWFSplashWnd)))
            return nullptr;
        CSplashThread* t = app->m_pSplashThread;
        if (::WaitForSingleObject(t->m_hReady, uid::kHangGuardMs) != WAIT_OBJECT_0 || !t->m_bOk)
            return nullptr;
        // the ready event was consumed here: signal it again for the closer
        ::SetEvent(t->m_hReady);
        return t->m_pSplashWnd->m_hWnd;
    }
};

}  // namespace

TEST_F(SplashTest, TopmostCentredKeyedOnItsOwnThreadAndPaintsWhileTheMainThreadSleeps)
{
    Picture pic;
    ASSERT_TRUE(pic.Load(IDB_APPTEST_SPLASH));
    HWND splash = Start();
    ASSERT_TRUE(splash) << "splash up";
    EXPECT_NE(::GetWindowThreadProcessId(splash, nullptr), ::GetCurrentThreadId());
    EXPECT_TRUE(::GetWindowLongPtr(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT rc;
    ::GetWindowRect(splash, &rc);
    EXPECT_EQ(rc.right - rc.left, pic.w);
    EXPECT_EQ(rc.bottom - rc.top, pic.h);
    EXPECT_EQ(rc.left, (::GetSystemMetrics(SM_CXSCREEN) - pic.w) / 2);
    EXPECT_EQ(rc.top, (::GetSystemMetrics(SM_CYSCREEN) - pic.h) / 2);
    COLORREF key = 0;
    DWORD flags = 0;
    EXPECT_TRUE(::GetLayeredWindowAttributes(splash, &key, nullptr, &flags));
    EXPECT_EQ(key, RGB(255, 0, 255));
    EXPECT_EQ(flags & LWA_COLORKEY, (DWORD)LWA_COLORKEY);
    EXPECT_TRUE(::GetClassLongPtr(splash, GCL_STYLE) & CS_DROPSHADOW);

    // The main thread sleeps (2 s, then until the reader is through); meanwhile the screen
    // shows the picture (key pixels aside) once the splash's thread has painted it.
    std::atomic<int> mismatches{-1};
    std::thread reader([&] {
        uid::Image shot;
        int bad = -1;
        uid::WaitUntil(
            [&] {
                shot = uid::CaptureScreen();
                bad = 0;
                for (int y = 0; y < pic.h; y++)
                    for (int x = 0; x < pic.w; x++) {
                        uid::Rgb want = pic.px[(size_t)y * pic.w + x];
                        if (want == uid::MakeRgb(255, 0, 255))
                            continue;
                        bad += !uid::Near(shot.At(rc.left + x, rc.top + y), want, 2);
                    }
                return bad == 0;
            },
            uid::kHangGuardMs);
        shot.SavePng(uid::ArtifactPath("splash_screen.png"));
        mismatches = bad;
    });
    ::Sleep(2000);
    reader.join();
    EXPECT_EQ(mismatches, 0);

    // Close is refused until the closer allows it.
    ::PostMessageA(splash, WM_CLOSE, 0, 0);
    ::Sleep(300);  // nothing to wait for: the splash must stay
    EXPECT_TRUE(::IsWindow(splash));

    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 300,
                              200, nullptr, nullptr));
    app->m_pMainWnd = &main;
    HANDLE thread = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), app->m_pSplashThread->m_hThread, ::GetCurrentProcess(), &thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS);
    DWORD t0 = ::GetTickCount();
    app->CloseSplash();
    // Wine under Xvfb waits up to 2 s for a destroyed top-level window to be withdrawn.
    EXPECT_LT(::GetTickCount() - t0, 4000u);
    EXPECT_EQ(app->m_pSplashThread, nullptr);
    EXPECT_FALSE(::IsWindow(splash));
    EXPECT_EQ(::WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "the splash thread has ended";
    EXPECT_EQ(::GetFocus(), main.m_hWnd);
    ::CloseHandle(thread);
    app->m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(SplashTest, NoSplashWhenSwitchedOffOrTheBitmapIsMissing)
{
    // Profile "Settings"/"Splash" = 0 turns it off; the default is on.
    app->WriteProfileInt("Settings", "Splash", 0);
    EXPECT_FALSE(app->IsSplashWanted());
    app->WriteProfileInt("Settings", "Splash", 1);
    EXPECT_TRUE(app->IsSplashWanted());

    // A bitmap that is not there: the thread ends and the closer does not hang.
    app->m_nSplashBitmapId = 27999;
    ASSERT_TRUE(StartSplashThread(&app->m_pSplashThread, RUNTIME_CLASS(CKWFSplashWnd)));
    DWORD t0 = ::GetTickCount();
    EXPECT_TRUE(CloseSplashThread(nullptr, &app->m_pSplashThread));
    EXPECT_LT(::GetTickCount() - t0, 3000u);
    EXPECT_EQ(app->m_pSplashThread, nullptr);
    EXPECT_FALSE(CloseSplashThread(nullptr, &app->m_pSplashThread)) << "nothing to close";
}

// A splash that asks a window of the main thread while it is destroyed.
HWND g_askTarget = nullptr;
std::atomic<int> g_askResult{-1};

class CAskingSplash : public CKWFSplashWnd {
    DECLARE_DYNCREATE(CAskingSplash)
protected:
    afx_msg void OnDestroy()
    {
        DWORD_PTR r = 0;
        g_askResult = ::SendMessageTimeoutA(g_askTarget, WM_NULL, 0, 0, SMTO_BLOCK, 3000, &r) != 0;
        CKWFSplashWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CAskingSplash, CKWFSplashWnd)
BEGIN_MESSAGE_MAP(CAskingSplash, CKWFSplashWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// The closer answers what is sent to its thread while the splash goes.
TEST_F(SplashTest, CloseAnswersMessagesSentWhileTheSplashGoes)
{
    CWnd target;
    ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), "Ziel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    g_askTarget = target.m_hWnd;
    g_askResult = -1;
    ASSERT_TRUE(StartSplashThread(&app->m_pSplashThread, RUNTIME_CLASS(CAskingSplash)));
    DWORD t0 = ::GetTickCount();
    EXPECT_TRUE(CloseSplashThread(nullptr, &app->m_pSplashThread));
    EXPECT_EQ(g_askResult, 1) << "the message sent during the close was answered";
    EXPECT_LT(::GetTickCount() - t0, 4500u);
    target.DestroyWindow();
}
