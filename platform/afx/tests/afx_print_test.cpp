// Printing a three-page view: direct to the prefix's afx test printer (Wine's PostScript
// driver with a small PPD, its port a file: scripts/printer), through the real print dialog
// with pages 2-3, and the print preview. The PostScript files and the marks each page should show go to
// the artifacts folder; check_afx_print.py renders them with ghostscript and compares.
#include "afxwin.h"

#include <winspool.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "afx_app_res.h"
#include "test_printer.h"
#include "uidriver.h"

namespace {

// The application object whose printer selection the fixture sets and the view's print commands
// use.
CWinApp theApp("afx_print_tests");

using test_printer::UnixToWindows;
const test_printer::Printer& kTestPrinter = test_printer::kAfx;
const char* const kPrinter = kTestPrinter.name;

// The view's printing hooks in the order they ran. SetUp empties it last, so a test sees just the
// calls it caused itself.
std::vector<std::string> g_hooks;

// Page k's mark, in printer pixels from the printable area's corner.
CRect MarkRect(UINT k) { return CRect(200 + 300 * int(k - 1), 300 + 500 * int(k - 1), 400 + 300 * int(k - 1), 500 + 500 * int(k - 1)); }

// A view that logs its printing hooks and paints one black mark on a page. The marks sit at a
// different place on pages 1 to 3, so a swapped or missing page shows in the output.
class CPageView : public CView {
    DECLARE_DYNCREATE(CPageView)
public:
    void OnDraw(CDC* pDC) override
    {
        // Screen drawing alone: OnPrint below replaces the base version, which would call OnDraw,
        // so this text does not get onto a printed page.
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, RGB(255, 255, 255));
        pDC->TextOut(10, 10, "Ansicht");
    }
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override
    {
        g_hooks.push_back("prepare");
        // The page count has to be known before DoPreparePrinting, which puts the range into the
        // print dialog. Its result is passed on, because FALSE cancels the printing.
        pInfo->SetMaxPage(3);
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo*) override
    {
        // Logs a different word if the DC does not report itself as printing, which makes the
        // comparison in the tests fail. The preview's DC has to report it too.
        g_hooks.push_back(pDC->IsPrinting() ? "begin" : "begin-not-printing");
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        g_hooks.push_back("print " + std::to_string(pInfo->m_nCurPage));
        // Page 2, for example, gives left 200 + 300 = 500, top 300 + 500 = 800, right 700 and
        // bottom 1000.
        CRect mark = MarkRect(pInfo->m_nCurPage);
        pDC->FillSolidRect(&mark, RGB(0, 0, 0));
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { g_hooks.push_back("end"); }
    DECLARE_MESSAGE_MAP()
};
// The frame creates the view from its runtime class, which needs this dynamic creation support.
IMPLEMENT_DYNCREATE(CPageView, CView)
BEGIN_MESSAGE_MAP(CPageView, CView)
    ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

struct PrintFixture : ::testing::Test {
    std::string art;
    CFrameWnd* frame = nullptr;
    CPageView* view = nullptr;

    void SetUp() override
    {
        ASSERT_FALSE(test_printer::Env("SV_BINARY_DIR").empty());
        art = test_printer::Artifacts();
        ASSERT_TRUE(test_printer::Use(kTestPrinter)) << "the afx test printer is not installed (scripts/printer)";
        // Comes after the test printer has been chosen: TRUE makes the application drop its
        // earlier selection and take the current default.
        theApp.UpdatePrinterSelection(TRUE);
        CCreateContext ctx;
        // With a view class in the context, the frame's Create builds the view as its child.
        ctx.m_pNewViewClass = RUNTIME_CLASS(CPageView);
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Seiten", WS_OVERLAPPEDWINDOW, CRect(30, 30, 530, 630), nullptr, nullptr,
                                  0, &ctx));
        // Makes the new view the active one, which GetActiveView on the next line depends on.
        frame->InitialUpdateFrame(nullptr, TRUE);
        view = static_cast<CPageView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        g_hooks.clear();
    }
    void TearDown() override
    {
        // Destroying the window also deletes the CFrameWnd object, so there is no delete here. The
        // check covers a SetUp that stopped before the window existed.
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
    }

    // Takes the job from the port file; writes what each page should show beside it
    // ("page <n> <left> <top> <right> <bottom>" in printer pixels).
    void CollectJob(const std::string& name, const std::vector<UINT>& pages)
    {
        ASSERT_TRUE(test_printer::CollectJob(kTestPrinter, name)) << "the printer wrote no file";
        HDC dc = CreateDCA(nullptr, kPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        std::ofstream out(UnixToWindows(art + "/" + name + ".marks"), std::ios::trunc);
        // The resolution and the offset of the printable area from the paper's corner let a reader
        // of the file turn the marks, which count from the printable area, into places on the
        // sheet.
        out << "dpi " << GetDeviceCaps(dc, LOGPIXELSX) << " offset " << GetDeviceCaps(dc, PHYSICALOFFSETX) << " "
            << GetDeviceCaps(dc, PHYSICALOFFSETY) << "\n";
        DeleteDC(dc);
        for (UINT k : pages) {
            CRect r = MarkRect(k);
            out << "page " << k << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom << "\n";
        }
    }
};

TEST_F(PrintFixture, DirectPrintsAllPagesHooksInOrder)
{
    // SendMessage returns after the command has been handled, so the list of hooks is complete on
    // the next line.
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"prepare", "begin", "print 1", "print 2", "print 3", "end"}));
    CollectJob("afx_print_direct", {1, 2, 3});
}

TEST_F(PrintFixture, DialogWithPagesTwoToThree)
{
    bool answered = false;
    // The print dialog is modal and holds this thread inside SendMessage, so a second thread has
    // to find and answer it.
    std::thread answer([&] {
        // Wine's print dialog: "Pages" from 2 to 3, then OK.
        HWND dlg = nullptr;
        // Unsigned subtraction keeps the elapsed time right even if the tick count wraps to 0
        // during the wait.
        for (const DWORD start = GetTickCount(); !dlg && GetTickCount() - start < uid::kHangGuardMs;) {
            dlg = uid::FindWindowNow({.className = "#32770"});
            if (!dlg)
                Sleep(25);
        }
        if (!dlg)
            return;
        Sleep(200);
        SendMessageA(GetDlgItem(dlg, 0x420), BM_CLICK, 0, 0);  // rad3: pages
        SetDlgItemTextA(dlg, 0x480, "2");                       // edt1: from
        SetDlgItemTextA(dlg, 0x481, "3");                       // edt2: to
        uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("afx_print_dialog.png"));
        // Set before the dialog is closed and read by the test after join, so the two threads do
        // not touch it at the same time.
        answered = true;
        // Posted, not sent, so this thread can end without waiting for the dialog to close.
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    answer.join();
    ASSERT_TRUE(answered) << "no print dialog came";
    // OnPrint runs for pages 2 and 3, while begin and end still come once for the whole job.
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"prepare", "begin", "print 2", "print 3", "end"}));
    CollectJob("afx_print_pages23", {2, 3});
}

TEST_F(PrintFixture, PreviewShowsPagesAndCloses)
{
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    CPreviewView* pv = frame->GetPreview();
    ASSERT_NE(pv, nullptr);
    EXPECT_FALSE(IsWindowVisible(view->m_hWnd)) << "the preview stands in for the view";
    // The preview takes over the id of the frame's main pane. Closing must give it back to the
    // view, as checked at the end.
    EXPECT_EQ(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST), pv->m_hWnd);
    HDC dc = CreateDCA(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The printable area in printer pixels, the same units as MarkRect, used below to scale the
    // marks to the screen.
    int pw = GetDeviceCaps(dc, HORZRES), ph = GetDeviceCaps(dc, VERTRES);
    DeleteDC(dc);

    // Compares the mark on screen with MarkRect scaled to the preview page. If the printable width
    // were 2400 and the page 240 wide, sx would be 0.1 and page 2's left edge, 500, would lie 50
    // pixels into the page. A failed ASSERT leaves this lambda but not the test around it.
    auto checkPage = [&](UINT k, const char* shot) {
        CRect page = pv->GetPageRect();
        ASSERT_GT(page.Width(), 50);
        RECT inner = page;
        // Pulled in by two pixels, so that the page's edge is not taken for ink.
        InflateRect(&inner, -2, -2);
        // The page is drawn when the preview gets round to painting: on a busy machine that can
        // take a while, so read the screen until the mark shows (bounded).
        uid::Image img;
        RECT ink{};
        bool inked = uid::WaitUntil([&] {
            img = uid::CaptureWindow(pv->m_hWnd);
            ink = img.InkBounds(uid::MakeRgb(255, 255, 255), 60, &inner);
            return !IsRectEmpty(&ink);
        }, uid::kHangGuardMs);
        img.SavePng(uid::ArtifactPath(shot));
        ASSERT_TRUE(inked) << "page " << k << " shows no mark";
        CRect mark = MarkRect(k);
        double sx = double(page.Width()) / pw, sy = double(page.Height()) / ph;
        EXPECT_NEAR(ink.left, page.left + mark.left * sx, 2.5) << "page " << k;
        EXPECT_NEAR(ink.top, page.top + mark.top * sy, 2.5) << "page " << k;
        EXPECT_NEAR(ink.right, page.left + mark.right * sx, 2.5) << "page " << k;
        EXPECT_NEAR(ink.bottom, page.top + mark.bottom * sy, 2.5) << "page " << k;
    };
    checkPage(1, "afx_preview_page1.png");
    EXPECT_EQ(pv->GetCurrentPage(), 1u);
    HWND prev = GetDlgItem(pv->m_hWnd, AFX_ID_PREVIEW_PREV);
    EXPECT_FALSE(IsWindowEnabled(prev)) << "no page before the first";
    SendMessageA(GetDlgItem(pv->m_hWnd, AFX_ID_PREVIEW_NEXT), BM_CLICK, 0, 0);
    EXPECT_EQ(pv->GetCurrentPage(), 2u);
    EXPECT_TRUE(IsWindowEnabled(prev));
    checkPage(2, "afx_preview_page2.png");
    SendMessageA(GetDlgItem(pv->m_hWnd, AFX_ID_PREVIEW_CLOSE), BM_CLICK, 0, 0);
    // Gives messages still queued by the close time to run before the frame is checked. pv is not
    // used from here on.
    uid::PumpFor(100);
    EXPECT_EQ(frame->GetPreview(), nullptr);
    EXPECT_TRUE(IsWindowVisible(view->m_hWnd));
    EXPECT_EQ(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST), view->m_hWnd);
    // Just the first two entries and the last are checked, since the number of page entries
    // between them depends on how often the preview paints.
    EXPECT_EQ(g_hooks.front(), "prepare");
    EXPECT_EQ(g_hooks[1], "begin");
    EXPECT_EQ(g_hooks.back(), "end");
}

TEST_F(PrintFixture, PrintSetupKeepsTheChosenPrinter)
{
    {
        // Has to exist before OnFilePrintSetup, which does not return until its modal dialog is
        // answered.
        uid::DialogAnswerer answerer({uid::Answer{"", "OK"}});
        theApp.OnFilePrintSetup();
        ASSERT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs)) << "no print setup dialog came";
        EXPECT_EQ(answerer.Events()[0].pressed, "OK");
    }
    PRINTDLGA pd{};
    ASSERT_TRUE(theApp.GetPrinterDeviceDefaults(&pd));
    CPrintDialog names(TRUE);
    // Borrows the application's handle so that CPrintDialog can read the device name out of it.
    names.m_pd.hDevNames = pd.hDevNames;
    EXPECT_EQ(names.GetDeviceName(), CString(kPrinter));
    names.m_pd.hDevNames = nullptr;  // the application's
}

}  // namespace
