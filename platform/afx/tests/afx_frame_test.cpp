// Frames on real windows: static splitters (layout, a real bar drag, a row below its
// minimum), command routing view -> document -> frame -> application, menu command state;
// user-interface threads, the halftone palette, the wait cursor.
#include "afxwin.h"

#include <gtest/gtest.h>

#include <string>

#include "afx_app_res.h"
#include "uidriver.h"

namespace {

// Each handler writes its own name here and the tests clear it before a send, so an empty string
// afterwards means that no handler ran.
std::string g_handled;  // which object took the last command

class CRouteApp : public CWinApp {
public:
    CRouteApp() : CWinApp("afx_frame_tests") {}
    afx_msg void OnApp() { g_handled = "app"; }
    DECLARE_MESSAGE_MAP()
};
// ID_CMD_BOTH is also in the map of CColorView, so the name left behind shows which of the two
// objects was asked first.
BEGIN_MESSAGE_MAP(CRouteApp, CWinApp)
    ON_COMMAND(ID_CMD_APP, OnApp)
    ON_COMMAND(ID_CMD_BOTH, OnApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()
CRouteApp theApp;

class CRouteDoc : public CDocument {
    DECLARE_DYNCREATE(CRouteDoc)
public:
    afx_msg void OnDoc() { g_handled = "doc"; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteDoc, CDocument)
BEGIN_MESSAGE_MAP(CRouteDoc, CDocument)
    ON_COMMAND(ID_CMD_DOC, OnDoc)
END_MESSAGE_MAP()

// A view filled with one colour, which takes ID_CMD_VIEW and ID_CMD_BOTH.
class CColorView : public CView {
    // The splitter makes its panes from RUNTIME_CLASS(CColorView), which needs the dynamic
    // creation declared here.
    DECLARE_DYNCREATE(CColorView)
public:
    void OnDraw(CDC* pDC) override
    {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, RGB(40, 160, 90));
    }
    afx_msg void OnView() { g_handled = "view"; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CColorView, CView)
BEGIN_MESSAGE_MAP(CColorView, CView)
    ON_COMMAND(ID_CMD_VIEW, OnView)
    ON_COMMAND(ID_CMD_BOTH, OnView)
END_MESSAGE_MAP()

// 2x2 static splitter whose bottom right pane is a 1x2 splitter.
class CSplitFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CSplitFrame)
public:
    CSplitterWnd m_outer, m_inner;
    // The && chain stops at the first failure and returns FALSE, which makes the creation of the
    // frame fail. The order matters: m_outer has to exist before its views and before m_inner,
    // whose parent it is. pContext carries the document to every view.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        // Column 0 asks for 150 and row 0 for 100. The zeros belong to the last row and column,
        // which get what is left over. m_inner takes the id of cell (1, 1), so m_outer finds it as
        // the pane there, just like a view.
        return m_outer.CreateStatic(this, 2, 2) &&
               m_outer.CreateView(0, 0, RUNTIME_CLASS(CColorView), CSize(150, 100), pContext) &&
               m_outer.CreateView(0, 1, RUNTIME_CLASS(CColorView), CSize(0, 100), pContext) &&
               m_outer.CreateView(1, 0, RUNTIME_CLASS(CColorView), CSize(150, 0), pContext) &&
               m_inner.CreateStatic(&m_outer, 1, 2, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(1, 1)) &&
               m_inner.CreateView(0, 0, RUNTIME_CLASS(CColorView), CSize(80, 0), pContext) &&
               m_inner.CreateView(0, 1, RUNTIME_CLASS(CColorView), CSize(0, 0), pContext);
    }
    afx_msg void OnFrame() { g_handled = "frame"; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSplitFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CSplitFrame, CFrameWnd)
    ON_COMMAND(ID_CMD_FRAME, OnFrame)
END_MESSAGE_MAP()

// The pane's rectangle in its splitter's client coordinates.
CRect PaneRect(CSplitterWnd& split, int row, int col)
{
    CWnd* pane = split.GetPane(row, col);
    // A missing pane gives a rectangle that matches no expected one, so the comparison fails
    // instead of the test crashing on a null pointer.
    if (!pane)
        return CRect(-1, -1, -1, -1);
    CRect r;
    // GetWindowRect answers in screen coordinates, while the expected values count from the
    // splitter's client corner.
    pane->GetWindowRect(&r);
    split.ScreenToClient(&r);
    return r;
}

// Builds one document and one frame with five views for each test. The frame object frees itself
// when its window is destroyed, so only the document is deleted by hand.
struct SplitFixture : ::testing::Test {
    CSplitFrame* frame = nullptr;
    CRouteDoc* doc = nullptr;
    void SetUp() override
    {
        doc = new CRouteDoc;
        // Otherwise the document would delete itself when its last view goes, and the delete in
        // TearDown would free it a second time.
        doc->m_bAutoDelete = FALSE;
        CCreateContext ctx;
        ctx.m_pCurrentDoc = doc;
        frame = new CSplitFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Teilung", WS_OVERLAPPEDWINDOW, CRect(40, 40, 640, 480), nullptr, nullptr,
                                  0, &ctx));
        frame->InitialUpdateFrame(doc, TRUE);
        // Command routing starts at the active view, so the tests need a known one.
        frame->SetActiveView(static_cast<CView*>(frame->m_outer.GetPane(0, 0)));
        uid::Activate(frame->m_hWnd);
        uid::PumpFor(200);
    }
    void TearDown() override
    {
        // The window goes before the document because the views still refer to the document while
        // they are being destroyed.
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        delete doc;
    }
};

TEST_F(SplitFixture, PanesFollowRowColumnInfoAndMetrics)
{
    CSplitterWnd& s = frame->m_outer;
    EXPECT_EQ(s.GetRowCount(), 2);
    EXPECT_EQ(s.GetColumnCount(), 2);
    // A pane id is AFX_IDW_PANE_FIRST + row * 16 + column, here 1 * 16 + 1 = 17.
    EXPECT_EQ(s.IdFromRowCol(1, 1), AFX_IDW_PANE_FIRST + 17);
    CRect client;
    s.GetClientRect(&client);
    CRect frameClient;
    frame->GetClientRect(&frameClient);
    EXPECT_EQ(client.Size(), frameClient.Size()) << "the splitter fills the frame";
    // b also stands for the top border in the rectangles below, so they hold only while m_cxBorder
    // and m_cyBorder are equal.
    const int b = s.m_cxBorder, gx = s.m_cxSplitterGap, gy = s.m_cySplitterGap;
    // What the last column and row get: the client size less both borders, the fixed first size
    // and one gap. With a width of 600, a border of 2 and a gap of 7, restW would be 600 - 4 - 150
    // - 7 = 439.
    int restW = client.Width() - 2 * b - 150 - gx, restH = client.Height() - 2 * s.m_cyBorder - 100 - gy;
    EXPECT_EQ(PaneRect(s, 0, 0), CRect(b, b, b + 150, b + 100));
    EXPECT_EQ(PaneRect(s, 0, 1), CRect(b + 150 + gx, b, b + 150 + gx + restW, b + 100));
    EXPECT_EQ(PaneRect(s, 1, 0), CRect(b, b + 100 + gy, b + 150, b + 100 + gy + restH));
    EXPECT_EQ(PaneRect(s, 1, 1), CRect(b + 150 + gx, b + 100 + gy, b + 150 + gx + restW, b + 100 + gy + restH));
    // min starts at -1, so reading 0 afterwards proves that GetColumnInfo wrote it.
    int cur = 0, min = -1;
    s.GetColumnInfo(1, cur, min);
    EXPECT_EQ(cur, restW);
    EXPECT_EQ(min, 0);
    // The nested splitter lays out its own panes inside the pane it fills.
    CSplitterWnd& in = frame->m_inner;
    CRect inner;
    in.GetClientRect(&inner);
    EXPECT_EQ(PaneRect(in, 0, 0), CRect(in.m_cxBorder, in.m_cyBorder, in.m_cxBorder + 80, inner.Height() - in.m_cyBorder));
    EXPECT_EQ(PaneRect(in, 0, 1).left, in.m_cxBorder + 80 + in.m_cxSplitterGap);
    EXPECT_EQ(PaneRect(in, 0, 1).right, inner.Width() - in.m_cxBorder);
    // One pixel past the first pane lies in the gap. The bar between columns reports an h code, as
    // it moves horizontally, and the bar between rows a v code.
    EXPECT_EQ(s.HitTest(CPoint(b + 150 + 1, b + 10)), CSplitterWnd::hSplitterBar1 + 0);
    EXPECT_EQ(s.HitTest(CPoint(b + 10, b + 100 + 1)), CSplitterWnd::vSplitterBar1 + 0);
    EXPECT_EQ(s.HitTest(CPoint(b + 10, b + 10)), CSplitterWnd::noHit);
    uid::CaptureWindow(frame->m_hWnd, false).SavePng(uid::ArtifactPath("afx_splitter.png"));

    // A row whose ideal size is below its minimum is not shown; the next takes its room.
    s.SetRowInfo(0, 40, 60);
    // SetRowInfo only stores the sizes; the panes move when the layout is computed again.
    s.RecalcLayout();
    s.GetRowInfo(0, cur, min);
    // The size read back is the one in effect, 0, and not the ideal 40 that was set.
    EXPECT_EQ(cur, 0);
    EXPECT_EQ(min, 60);
    EXPECT_FALSE(IsWindowVisible(s.GetPane(0, 0)->m_hWnd));
    // Row 1 starts at the top border: a hidden row takes no gap either.
    EXPECT_EQ(PaneRect(s, 1, 0), CRect(b, b, b + 150, client.Height() - s.m_cyBorder));
    // A last row left with less than its minimum is not shown either: the first takes all.
    s.SetRowInfo(0, client.Height() - 2 * b - gy - 20, 0);
    s.SetRowInfo(1, 0, 30);
    s.RecalcLayout();
    EXPECT_EQ(PaneRect(s, 0, 0), CRect(b, b, b + 150, client.Height() - s.m_cyBorder));
    EXPECT_FALSE(IsWindowVisible(s.GetPane(1, 0)->m_hWnd));
}

TEST_F(SplitFixture, BarDragResizesColumn)
{
    CSplitterWnd& s = frame->m_outer;
    const int b = s.m_cxBorder;
    // The middle of the bar between the columns, at a height inside row 0 and so clear of the
    // other bar.
    CPoint from(b + 150 + s.m_cxSplitterGap / 2, b + 50);
    ASSERT_EQ(s.HitTest(from), CSplitterWnd::hSplitterBar1);
    // Over the bar the cursor says where it moves.
    uid::MoveTo(s.m_hWnd, from);
    // The cursor changes only once the mouse message has been handled, so it is polled and not
    // read once.
    EXPECT_TRUE(uid::WaitUntil([] { return GetCursor() == LoadCursor(nullptr, IDC_SIZEWE); }, uid::kHangGuardMs));
    // The drag goes 60 to the right and 30 down. Only the first part may count: column 0 grows
    // from 150 to 210 while row 0 stays at 100.
    ASSERT_TRUE(uid::Drag(s.m_hWnd, from, CPoint(from.x + 60, from.y + 30)));
    EXPECT_TRUE(uid::WaitUntil([&] { return PaneRect(s, 0, 0).Width() == 210; }, uid::kHangGuardMs))
        << PaneRect(s, 0, 0).Width();
    EXPECT_EQ(PaneRect(s, 1, 0).Width(), 210) << "the column moves as a whole";
    EXPECT_EQ(PaneRect(s, 0, 0).Height(), 100) << "a vertical bar leaves the rows alone";
}

TEST_F(SplitFixture, CommandsRouteViewDocumentFrameApplication)
{
    struct Case {
        UINT id;
        const char* target;
    } cases[] = {
        {ID_CMD_VIEW, "view"},   {ID_CMD_DOC, "doc"},   {ID_CMD_FRAME, "frame"},
        {ID_CMD_APP, "app"},     {ID_CMD_BOTH, "view"},  // the view comes before the application
        {ID_CMD_NONE, ""},
    };
    for (const Case& c : cases) {
        // Without this, ID_CMD_NONE would still show the "view" left by the case before it.
        g_handled.clear();
        // A high word of 0 and no control handle make this a menu command. SendMessage returns
        // after the handler has run, so g_handled can be read at once.
        frame->SendMessage(WM_COMMAND, c.id);
        EXPECT_EQ(g_handled, c.target) << c.id;
    }
    // Without an active view only the frame and the application are asked.
    frame->SetActiveView(nullptr);
    g_handled.clear();
    frame->SendMessage(WM_COMMAND, ID_CMD_VIEW);
    EXPECT_EQ(g_handled, "");
    g_handled.clear();
    frame->SendMessage(WM_COMMAND, ID_CMD_BOTH);
    EXPECT_EQ(g_handled, "app");
}

TEST_F(SplitFixture, PopupMenuDisablesCommandsWithoutHandler)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_CMD_VIEW, "Ansicht");
    menu.AppendMenu(MF_STRING, ID_CMD_APP, "Anwendung");
    menu.AppendMenu(MF_STRING, ID_CMD_NONE, "Niemand");
    // 0xFFFF contains the MF_GRAYED bit, so a state that was never read fails the two EXPECT_FALSE
    // checks below.
    UINT stateNone = 0xFFFF, stateView = 0xFFFF, stateApp = 0xFFFF;
    HMENU h = menu.m_hMenu;
    // TrackPopupMenu does not return while the menu is open, so a second thread has to look at the
    // items and close it.
    std::thread closer([&] {
        // Reads the states once the menu shows, then closes it with Escape.
        HWND popup = nullptr;
        for (const DWORD start = GetTickCount(); !popup && GetTickCount() - start < uid::kHangGuardMs;) {
            // #32768 is the system's window class for menus. A window found but not yet visible is
            // dropped again, so that the loop goes on looking.
            popup = FindWindowA("#32768", nullptr);
            if (!popup || !IsWindowVisible(popup)) {
                popup = nullptr;
                Sleep(30);
            }
        }
        Sleep(100);
        stateNone = GetMenuState(h, ID_CMD_NONE, MF_BYCOMMAND);
        stateView = GetMenuState(h, ID_CMD_VIEW, MF_BYCOMMAND);
        stateApp = GetMenuState(h, ID_CMD_APP, MF_BYCOMMAND);
        // Ends the menu's modal loop; without it the test thread would never get to the join.
        uid::Key(VK_ESCAPE);
    });
    CRect rc;
    frame->GetWindowRect(&rc);
    // With the frame as owner, the menu's opening is announced to it, and the items are enabled or
    // greyed along its command route. TPM_RETURNCMD keeps a chosen item from being sent as a
    // command.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, rc.left + 60, rc.top + 80, frame);
    // The states are written by the other thread and may be read only after this.
    closer.join();
    EXPECT_TRUE(stateNone & MF_GRAYED) << "no handler anywhere on the route";
    EXPECT_FALSE(stateView & MF_GRAYED);
    EXPECT_FALSE(stateApp & MF_GRAYED);
}

TEST(AfxFrameHelpers, PromptContextWhileBoxIsUpAndSafeOwner)
{
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Hilfe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(50, 50, 450, 350)));
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), frame, 1));
    // A value that is neither null nor a real window, so the null expected below must have been
    // written by the call.
    HWND hTop = (HWND)1;
    EXPECT_EQ(CWnd::GetSafeOwner_(child.m_hWnd, &hTop), frame->m_hWnd) << "a child owns nothing: its frame does";
    EXPECT_EQ(hTop, nullptr) << "the owner itself is disabled by the modal loop, not here";
    EXPECT_EQ(child.GetParentFrame(), frame);
    EXPECT_EQ(child.GetTopLevelFrame(), frame);
    // The search begins at the parent, so a top-level frame does not find itself.
    EXPECT_EQ(frame->GetParentFrame(), nullptr);

    theApp.m_pMainWnd = frame;
    DWORD seen = 0;
    // AfxMessageBox blocks this thread until the box closes, so the value has to be read from
    // another one. The box's own message loop still answers the message sent to the frame.
    std::thread reader([&] {
        HWND box = nullptr;
        for (const DWORD start = GetTickCount(); !box && GetTickCount() - start < uid::kHangGuardMs;) {
            box = uid::FindWindowNow({.className = "#32770"});
            if (!box)
                Sleep(25);
        }
        if (!box)
            return;
        // The frame tells where the help context of the box is kept.
        auto* p = reinterpret_cast<DWORD*>(SendMessageA(frame->m_hWnd, WM_HELPPROMPTADDR, 0, 0));
        // Copied while the box is up, because the context is put back as soon as it closes.
        seen = p ? *p : 0;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    AfxMessageBox(AFX_IDP_FAILED_TO_OPEN_DOC, MB_OK);
    reader.join();
    // No help context was passed, so the id of the prompt is used, added to the base 0x30000.
    EXPECT_EQ(seen, 0x30000u + AFX_IDP_FAILED_TO_OPEN_DOC);
    EXPECT_EQ(theApp.m_dwPromptContext, 0u) << "restored after the box";
    // Cleared before the frame goes: theApp outlives this test, and destroying a window that is
    // still the main one would post a quit message into the tests that follow.
    theApp.m_pMainWnd = nullptr;
    child.DestroyWindow();
    frame->DestroyWindow();
}

// ---- threads, palette, wait cursor ------------------------------------------------------------------
HANDLE g_uiReady = nullptr;
// This and g_uiWindow are written by the new thread before it sets g_uiReady, and read by the test
// only after waiting for that event.
CWinThread* g_seenThread = nullptr;
HWND g_uiWindow = nullptr;

class CUiThread : public CWinThread {
    // AfxBeginThread makes the object from its runtime class.
    DECLARE_DYNCREATE(CUiThread)
public:
    int m_nExitCalls = 0;
    BOOL InitInstance() override
    {
        g_seenThread = AfxGetThread();
        auto* pFrame = new CFrameWnd;
        if (!pFrame->Create(nullptr, "Faden", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 400, 300)))
            return FALSE;
        // Ties the thread to the window: when its main window is destroyed, the message loop ends.
        m_pMainWnd = pFrame;
        g_uiWindow = pFrame->m_hWnd;
        SetEvent(g_uiReady);
        return TRUE;
    }
    int ExitInstance() override
    {
        ++m_nExitCalls;
        CWinThread::ExitInstance();
        // This value becomes the exit code of the thread.
        return 33;
    }
};
IMPLEMENT_DYNCREATE(CUiThread, CWinThread)

TEST(AfxThread, UiThreadRunsItsLoopUntilItsWindowGoes)
{
    // Manual reset and not signalled: the first wait below must time out, the second must succeed.
    g_uiReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CWinThread* p = AfxBeginThread(RUNTIME_CLASS(CUiThread), THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(p, nullptr);
    // Has to be set while the thread is still suspended. Once running, it could end and free the
    // object that the test reads afterwards.
    p->m_bAutoDelete = FALSE;
    EXPECT_EQ(WaitForSingleObject(g_uiReady, 300), WAIT_TIMEOUT) << "created suspended";
    EXPECT_EQ(p->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    // ResumeThread returns the previous suspend count, 1 for a thread suspended once.
    EXPECT_EQ(p->ResumeThread(), 1u);
    ASSERT_EQ(WaitForSingleObject(g_uiReady, uid::kHangGuardMs), WAIT_OBJECT_0) << "InitInstance did not run";
    EXPECT_EQ(g_seenThread, p) << "AfxGetThread in the thread is its own object";
    EXPECT_EQ(AfxGetThread(), AfxGetApp()) << "here it stays the application";
    EXPECT_EQ(GetWindowThreadProcessId(g_uiWindow, nullptr), p->m_nThreadID);
    EXPECT_EQ(WaitForSingleObject(p->m_hThread, 200), WAIT_TIMEOUT) << "the loop runs";
    // Closing destroys the frame, which ends the loop; ExitInstance then runs and supplies the
    // exit code.
    PostMessageA(g_uiWindow, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(p->m_hThread, uid::kHangGuardMs), WAIT_OBJECT_0)
        << "the thread did not end with its window";
    DWORD code = 0;
    GetExitCodeThread(p->m_hThread, &code);
    EXPECT_EQ(code, 33u);
    EXPECT_EQ(static_cast<CUiThread*>(p)->m_nExitCalls, 1) << "the object outlives its thread";
    delete p;  // closes the thread's handle
    CloseHandle(g_uiReady);
}

TEST(AfxThread, WorkerThreadAndAutoDelete)
{
    // Static, because a lambda passed as a plain thread function cannot capture anything.
    static int s_priority = 0;
    // Holds the worker back until its handle has been duplicated.
    static HANDLE s_go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CWinThread* p = AfxBeginThread(
        [](LPVOID param) -> UINT {
            WaitForSingleObject(s_go, uid::kHangGuardMs);
            s_priority = GetThreadPriority(GetCurrentThread());
            return UINT(reinterpret_cast<UINT_PTR>(param));
        },
        reinterpret_cast<LPVOID>(UINT_PTR(21)), THREAD_PRIORITY_ABOVE_NORMAL);
    ASSERT_NE(p, nullptr);
    HANDLE h = nullptr;
    // The thread object frees itself at the end and closes its own handle with it, so the exit
    // code is read through a separate one.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), p->m_hThread, GetCurrentProcess(), &h, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    SetEvent(s_go);
    ASSERT_EQ(WaitForSingleObject(h, uid::kHangGuardMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 21u);
    EXPECT_EQ(s_priority, THREAD_PRIORITY_ABOVE_NORMAL);
    CloseHandle(h);  // the object deleted itself
}

TEST(AfxGdiExtras, HalftonePaletteAndWaitCursor)
{
    CPalette pal;
    ASSERT_TRUE(pal.CreateHalftonePalette(nullptr));
    EXPECT_EQ(pal.GetEntryCount(), 256);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CPalette* old = dc.SelectPalette(&pal, FALSE);
    ASSERT_NE(old, nullptr);
    dc.RealizePalette();
    EXPECT_EQ(GetCurrentObject(dc.m_hDC, OBJ_PAL), pal.m_hObject);
    // Puts the former palette back, so that pal is no longer selected when it is destroyed.
    dc.SelectPalette(old, FALSE);

    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    // A start cursor that is neither the arrow nor the wait cursor, so the last check can tell a
    // true restore from a default.
    SetCursor(cross);
    {
        CWaitCursor wait;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        {
            CWaitCursor nested;
            // Stands for other code changing the cursor during the wait; Restore has to bring the
            // wait cursor back.
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            nested.Restore();
            EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        }
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT)) << "the outer one still waits";
    }
    EXPECT_EQ(GetCursor(), cross) << "the cursor from before comes back";
}

}  // namespace
