// Dispatch tests of the window core: message maps, reflection, command routing, command
// user interface, dynamic creation, the handle map, dialogs with data exchange, form
// views and the application's message loop. Windows are real (Wine under Xvfb) and
// driven by messages.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>
#include <vector>

#include "afx_wnd_test_res.h"

namespace {

// ---- application object: the last stop of command routing ---------------------------------
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("AfxWndTest") {}
    int appCommands = 0;
    std::vector<LONG> idleCounts;
    // Idle count at which OnIdle posts WM_QUIT. The counts begin at 0, so -1 matches none and
    // leaves the loop running.
    LONG quitAfterIdle = -1;
    int messageBoxes = 0;

    // Logs the count, lets the base do its idle work and returns the base's answer unchanged, so
    // the loop behaves as it would without this override. At the chosen count it also ends the
    // loop with exit code 7, which Run is expected to return.
    BOOL OnIdle(LONG lCount) override {
        idleCounts.push_back(lCount);
        BOOL more = CWinApp::OnIdle(lCount);
        if (lCount == quitAfterIdle)
            ::PostQuitMessage(7);
        return more;
    }
    // Answers at once instead of opening a modal box, because a real box would block a test that
    // has nobody to click it. Failed dialog validation is counted here.
    int DoMessageBox(LPCSTR, UINT, UINT) override {
        ++messageBoxes;
        return IDOK;
    }
    afx_msg void OnAppCommand() { ++appCommands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_CMD_APP, OnAppCommand)
END_MESSAGE_MAP()

CTestApp theApp;

// The system hands out this number at run time, so the message map entry needs a variable and
// cannot use a constant.
const UINT WM_TEST_REGISTERED = ::RegisterWindowMessageA("AfxWndTest_Registered");

// Drains the queue of this thread and returns as soon as it is empty; it never waits. A pending
// WM_QUIT would be taken out and dropped too, so don't call it while a quit is meant for Run.
void PumpPending()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A nonzero result means the message was already consumed; dispatching it as well would
        // handle it twice.
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

// ---- a window family with message maps ----------------------------------------------------
class CBaseWnd : public CWnd {
public:
    int baseApp2 = 0, baseApp3 = 0;
    // 22, 33 and the derived class's 333 all differ, so the result of SendMessage alone tells
    // which handler answered.
    afx_msg LRESULT OnApp2(WPARAM, LPARAM) { ++baseApp2; return 22; }
    afx_msg LRESULT OnApp3(WPARAM, LPARAM) { ++baseApp3; return 33; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_MESSAGE(WM_APP + 2, OnApp2)
    ON_MESSAGE(WM_APP + 3, OnApp3)
END_MESSAGE_MAP()

class CChildButton;

class CTestWnd : public CBaseWnd {
public:
    // Evidence counters: handlers only record that they ran and with what, and the tests compare
    // the numbers afterwards.
    int creates = 0, sizes = 0, lastCx = 0, lastCy = 0, app1 = 0, app3 = 0, registered = 0;
    int clicked = 0, rangeId = 0, notifies = 0, notifyCode = 0, disabledCmd = 0, appCmdSeen = 0;
    int destroys = 0, ctlColors = 0;
    // Must be set before CreateEx, because OnCreate runs inside that call.
    bool failCreate = false;
    // Call log shared with CChildButton, which appends through a pointer; the sequence of entries
    // shows who saw a notification first.
    std::vector<std::string> order;

    // Returning -1 makes the system abandon the creation. The counter goes up first, so a refused
    // attempt is still seen as one call.
    afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
        ++creates;
        if (failCreate)
            return -1;
        return CBaseWnd::OnCreate(lpcs);
    }
    afx_msg void OnSize(UINT nType, int cx, int cy) {
        CBaseWnd::OnSize(nType, cx, cy);
        ++sizes;
        lastCx = cx;
        lastCy = cy;
    }
    afx_msg void OnDestroy() { ++destroys; CBaseWnd::OnDestroy(); }
    afx_msg LRESULT OnApp1(WPARAM w, LPARAM l) { ++app1; return (LRESULT)(w + l); }
    // Hides the entry of the same message in CBaseWnd and does not call it, so baseApp3 must stay
    // 0.
    afx_msg LRESULT OnApp3(WPARAM, LPARAM) { ++app3; return 333; }
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) { ++registered; return (LRESULT)w * 2; }
    afx_msg void OnAction() { ++clicked; order.push_back("parent"); }
    afx_msg void OnRange(UINT nID) { rangeId = (int)nID; }
    afx_msg void OnDisabled() { ++disabledCmd; }
    // Disables the command through its update handler alone; OnDisabled exists only to show that
    // it is not reached.
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // Serves both NM_CLICK and NM_DBLCLK, so the code is kept to tell them apart. The 5 stored in
    // the result becomes the return value of SendMessage(WM_NOTIFY).
    afx_msg void OnNotifyAction(NMHDR* pNMHDR, LRESULT* pResult) {
        ++notifies;
        notifyCode = (int)pNMHDR->code;
        order.push_back("parent-notify");
        *pResult = 5;
    }
    // Passes on to the base, through which the control's own brush can come back; returning a
    // brush here would hide the reflection under test.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
        ++ctlColors;
        return CBaseWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWnd, CBaseWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_APP + 1, OnApp1)
    ON_MESSAGE(WM_APP + 3, OnApp3)
    ON_REGISTERED_MESSAGE(WM_TEST_REGISTERED, OnRegistered)
    ON_BN_CLICKED(IDC_ACTION, OnAction)
    ON_COMMAND_RANGE(ID_CMD_RANGE_FIRST, ID_CMD_RANGE_LAST, OnRange)
    ON_COMMAND(ID_CMD_DISABLED, OnDisabled)
    ON_UPDATE_COMMAND_UI(ID_CMD_DISABLED, OnUpdateDisabled)
    ON_NOTIFY(NM_CLICK, IDC_ACTION, OnNotifyAction)
    ON_NOTIFY(NM_DBLCLK, IDC_ACTION, OnNotifyAction)
END_MESSAGE_MAP()

// A control that handles some of its own notifications (reflection).
class CChildButton : public CButton {
public:
    int reflectedClicks = 0, reflectedNotifies = 0, draws = 0, ctlColors = 0;
    // Borrowed pointer to the parent's log; null means no logging. The vector must outlive the
    // button, which holds in the tests because the fixture owns it and the button is a local.
    std::vector<std::string>* order = nullptr;
    // Used both for painting and as the colour answer, so a test can recognise the control's reply
    // by comparing brush handles.
    CBrush brush{RGB(10, 20, 30)};

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override {
        ++draws;
        ::FillRect(lpDIS->hDC, &lpDIS->rcItem, (HBRUSH)brush.m_hObject);
    }
    afx_msg BOOL OnReflectedClick() {
        ++reflectedClicks;
        if (order)
            order->push_back("child");
        return FALSE;  // the parent sees it as well
    }
    // The plain reflect macro takes a void handler and counts as handled, so the parent is not
    // asked and the 9 set here is the final answer.
    afx_msg void OnReflectedNotify(NMHDR*, LRESULT* pResult) {
        ++reflectedNotifies;
        *pResult = 9;
    }
    // Shares its counter with NM_CLICK, and leaves the result alone because FALSE passes the
    // notification on to the parent, which fills it in.
    afx_msg BOOL OnReflectedDblClk(NMHDR*, LRESULT*) {
        ++reflectedNotifies;
        return FALSE;
    }
    // Gives its brush for button colours only. Null for other kinds means no answer, and the
    // parent's default then supplies the brush.
    afx_msg HBRUSH CtlColor(CDC*, UINT nCtlColor) {
        ++ctlColors;
        return nCtlColor == CTLCOLOR_BTN ? (HBRUSH)brush.m_hObject : nullptr;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CChildButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnReflectedClick)
    ON_NOTIFY_REFLECT(NM_CLICK, OnReflectedNotify)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, OnReflectedDblClk)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

struct WndFixture : ::testing::Test {
    CTestWnd wnd;
    void SetUp() override {
        // Created without WS_VISIBLE, so nothing is painted until a test shows the window.
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Fenster", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        // Some tests destroy the window themselves, which leaves m_hWnd null. Pumping afterwards
        // keeps leftover messages from reaching the next test.
        if (wnd.m_hWnd)
            wnd.DestroyWindow();
        PumpPending();
    }
};

TEST_F(WndFixture, MessageMapsDispatchAlongTheClassChain)
{
    EXPECT_EQ(wnd.creates, 1);
    // Derived entry, base entry, derived entry hiding the base's one, registered message.
    EXPECT_EQ(wnd.SendMessage(WM_APP + 1, 3, 4), 7);
    EXPECT_EQ(wnd.SendMessage(WM_APP + 2), 22);
    EXPECT_EQ(wnd.SendMessage(WM_APP + 3), 333);
    EXPECT_EQ(wnd.baseApp2, 1);
    // The search stops at the first match, so the hidden base handler is not run in addition to
    // the derived one.
    EXPECT_EQ(wnd.baseApp3, 0);
    EXPECT_EQ(wnd.SendMessage(WM_TEST_REGISTERED, 21), 42);
    EXPECT_EQ(wnd.registered, 1);
    // Unmapped messages go to the default procedure.
    wnd.SetWindowText("Neuer Titel");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "Neuer Titel");
    // Handlers unpack their parameters.
    wnd.SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    // WM_SIZE carries the client size, while 300 x 200 is the outer size including borders and
    // caption. The handler's values are therefore compared with the client rectangle.
    CRect rc;
    wnd.GetClientRect(&rc);
    EXPECT_GE(wnd.sizes, 1);
    EXPECT_EQ(wnd.lastCx, rc.Width());
    EXPECT_EQ(wnd.lastCy, rc.Height());
}

TEST(AfxWnd, CreationRefusedByOnCreate)
{
    CTestWnd w;
    w.failCreate = true;
    EXPECT_FALSE(w.CreateEx(0, nullptr, "x", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(w.creates, 1);
    // A refused creation must leave the object detached, so it holds no handle to a dead window.
    EXPECT_EQ(w.m_hWnd, nullptr);
}

TEST_F(WndFixture, HandleMapPermanentTemporaryAndDetachAtDestroy)
{
    // Saved because the member is null once the window is destroyed, and the last check still has
    // to look up the old handle.
    HWND h = wnd.m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(h), &wnd);
    EXPECT_EQ(CWnd::FromHandle(h), &wnd);
    // A window made without the layer gets one temporary wrapper until idle time.
    HWND hForeign = ::CreateWindowA("STATIC", "fremd", WS_CHILD, 0, 0, 10, 10, h, nullptr, nullptr, nullptr);
    ASSERT_NE(hForeign, nullptr);
    // This lookup finds only attached objects and makes none, whereas FromHandle creates a
    // temporary wrapper when there is nothing to find.
    EXPECT_EQ(CWnd::FromHandlePermanent(hForeign), nullptr);
    CWnd* pTemp = CWnd::FromHandle(hForeign);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(pTemp->m_hWnd, hForeign);
    EXPECT_EQ(CWnd::FromHandle(hForeign), pTemp);
    // The static was created with a null menu argument, which for a child window is its id, hence
    // 0.
    EXPECT_EQ(wnd.GetDlgItem(0)->m_hWnd, hForeign);
    // Frees the wrapper but not the window it refers to. pTemp dangles from here on and must not
    // be used again.
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(hForeign));
    // Subclassing makes it permanent and routes its messages through the map.
    CBaseWnd sub;
    ASSERT_TRUE(sub.SubclassWindow(hForeign));
    EXPECT_EQ(CWnd::FromHandlePermanent(hForeign), &sub);
    EXPECT_EQ(::SendMessage(hForeign, WM_APP + 2, 0, 0), 22);
    char buf[16];
    ::GetWindowTextA(hForeign, buf, sizeof buf);  // the static's own procedure still answers
    EXPECT_STREQ(buf, "fremd");
    EXPECT_EQ(sub.UnsubclassWindow(), hForeign);
    // The same message gave 22 while subclassed; with the original procedure back in place nobody
    // handles it and the answer is 0.
    EXPECT_EQ(::SendMessage(hForeign, WM_APP + 2, 0, 0), 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(hForeign), nullptr);
    // Destroying detaches the wrapper.
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.destroys, 1);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(WndFixture, ControlNotificationsAreReflectedThenRouted)
{
    CChildButton btn;
    btn.order = &wnd.order;
    ASSERT_TRUE(btn.Create("Knopf", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 100, 40), &wnd, IDC_ACTION));
    // BN_CLICKED: the control's reflected handler first, then (it returned FALSE) the parent.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ACTION, BN_CLICKED), (LPARAM)btn.m_hWnd);
    EXPECT_EQ(btn.reflectedClicks, 1);
    EXPECT_EQ(wnd.clicked, 1);
    ASSERT_EQ(wnd.order.size(), 2u);
    EXPECT_EQ(wnd.order[0], "child");
    EXPECT_EQ(wnd.order[1], "parent");
    // A real click reaches the same handlers.
    btn.SendMessage(BM_CLICK);
    // BM_CLICK makes the button send WM_COMMAND to its parent itself, so the count moves from 1 to
    // 2.
    EXPECT_EQ(wnd.clicked, 2);

    // WM_NOTIFY: ON_NOTIFY_REFLECT consumes NM_CLICK; ON_NOTIFY_REFLECT_EX returning FALSE
    // lets the parent's ON_NOTIFY see NM_DBLCLK.
    NMHDR nm{btn.m_hWnd, IDC_ACTION, (UINT)NM_CLICK};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, IDC_ACTION, (LPARAM)&nm), 9);
    EXPECT_EQ(btn.reflectedNotifies, 1);
    EXPECT_EQ(wnd.notifies, 0);
    // Only the code changes; window and id stay the same, so the different outcome comes from the
    // reflect entry alone.
    nm.code = (UINT)NM_DBLCLK;
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, IDC_ACTION, (LPARAM)&nm), 5);
    EXPECT_EQ(btn.reflectedNotifies, 2);
    EXPECT_EQ(wnd.notifies, 1);
    EXPECT_EQ(wnd.notifyCode, NM_DBLCLK);
    // A notification from a control without wrapper goes straight to the parent's map.
    HWND hPlain = ::CreateWindowA("BUTTON", "b", WS_CHILD, 0, 0, 5, 5, wnd.m_hWnd, (HMENU)IDC_ACTION, nullptr, nullptr);
    // Same id and code as the notification that btn consumed, but another window handle. The
    // sender's handle, not the id, decides whether there is an object to reflect to, so the parent
    // answers 5.
    NMHDR nm2{hPlain, IDC_ACTION, (UINT)NM_CLICK};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, IDC_ACTION, (LPARAM)&nm2), 5);
    EXPECT_EQ(wnd.notifies, 2);
}

TEST_F(WndFixture, CtlColorAndDrawItemAreReflectedToTheControl)
{
    CChildButton btn;
    ASSERT_TRUE(btn.Create("Gemalt", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 100, 40), &wnd, IDC_ACTION));
    // Owner drawing needs a visible window. Invalidate followed by UpdateWindow forces the paint
    // right away instead of waiting for the queue.
    wnd.ShowWindow(SW_SHOWNA);
    wnd.UpdateWindow();
    btn.Invalidate();
    btn.UpdateWindow();
    PumpPending();
    EXPECT_GE(btn.draws, 1);  // WM_DRAWITEM to the parent ended in the control's DrawItem

    HDC hdc = ::GetDC(btn.m_hWnd);
    LRESULT r = wnd.SendMessage(WM_CTLCOLORBTN, (WPARAM)hdc, (LPARAM)btn.m_hWnd);
    EXPECT_EQ((HBRUSH)r, (HBRUSH)btn.brush.m_hObject);
    int parentCalls = wnd.ctlColors;
    EXPECT_GE(parentCalls, 1);
    // The control answers NULL for statics: the parent's default answers instead.
    r = wnd.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)btn.m_hWnd);
    EXPECT_NE((HBRUSH)r, (HBRUSH)btn.brush.m_hObject);
    // One call for the button colour and one for the static colour; painting may have added more,
    // hence no exact count.
    EXPECT_GE(btn.ctlColors, 2);
    ::ReleaseDC(btn.m_hWnd, hdc);
}

TEST_F(WndFixture, MenuCommandsHonourTheirUpdateHandlerAndRanges)
{
    // A zero lParam marks a menu command rather than a control notification. The window consults
    // the update handler first, and since that disables the command, OnDisabled is not run.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_DISABLED, 0), 0);
    EXPECT_EQ(wnd.disabledCmd, 0);  // disabled by ON_UPDATE_COMMAND_UI
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_RANGE_FIRST + 4, 0), 0);
    EXPECT_EQ(wnd.rangeId, ID_CMD_RANGE_FIRST + 4);
    // Both ends of the range belong to it, so LAST + 1 is the first id outside and rangeId keeps
    // its earlier value.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_CMD_RANGE_LAST + 1, 0), 0);
    EXPECT_EQ(wnd.rangeId, ID_CMD_RANGE_FIRST + 4);
    // Handler queries do not run the handler.
    AFX_CMDHANDLERINFO info{};
    // Passing an info structure turns the call into a query that stores the target. It succeeds
    // even though the command is disabled, as the update state is not consulted here.
    EXPECT_TRUE(wnd.OnCmdMsg(ID_CMD_DISABLED, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &wnd);
    EXPECT_EQ(wnd.disabledCmd, 0);
    // Only CTestApp has an entry for this id. The window's OnCmdMsg searches its own maps and does
    // not go on to the application.
    EXPECT_FALSE(wnd.OnCmdMsg(ID_CMD_APP, CN_COMMAND, nullptr, nullptr));
}

// ---- command user interface ----------------------------------------------------------------
class CUiTarget : public CCmdTarget {
public:
    bool enableAction = false;
    // Changes state and text together, so a test can see from the caption as well that this
    // handler ran.
    afx_msg void OnUpdateAction(CCmdUI* p) { p->Enable(enableAction); p->SetText(enableAction ? "An" : "Aus"); }
    afx_msg void OnUpdateOption(CCmdUI* p) { p->SetCheck(1); }
    // Empty on purpose: the mere presence of a command entry for IDOK is what keeps that button
    // enabled.
    afx_msg void OnName() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUiTarget, CCmdTarget)
    ON_UPDATE_COMMAND_UI(IDC_ACTION, OnUpdateAction)
    ON_UPDATE_COMMAND_UI(IDC_OPTION, OnUpdateOption)
    ON_COMMAND(IDOK, OnName)
END_MESSAGE_MAP()

TEST_F(WndFixture, UpdateDialogControlsAppliesCmdUIState)
{
    CButton action, option, ok, cancel;
    ASSERT_TRUE(action.Create("?", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &wnd, IDC_ACTION));
    ASSERT_TRUE(option.Create("o", WS_CHILD | BS_CHECKBOX, CRect(0, 30, 50, 50), &wnd, IDC_OPTION));
    ASSERT_TRUE(ok.Create("OK", WS_CHILD | BS_PUSHBUTTON, CRect(0, 60, 50, 80), &wnd, IDOK));
    ASSERT_TRUE(cancel.Create("X", WS_CHILD | BS_PUSHBUTTON, CRect(0, 90, 50, 110), &wnd, IDCANCEL));
    CUiTarget target;
    // TRUE asks for buttons without any handler to be disabled, which is what happens to the
    // IDCANCEL button.
    wnd.UpdateDialogControls(&target, TRUE);
    EXPECT_FALSE(action.IsWindowEnabled());
    CString t;
    action.GetWindowText(t);
    EXPECT_STREQ(t, "Aus");
    EXPECT_EQ(option.GetCheck(), 1);
    EXPECT_TRUE(ok.IsWindowEnabled());       // has a command handler
    EXPECT_FALSE(cancel.IsWindowEnabled());  // neither handler: disabled
    target.enableAction = true;
    wnd.UpdateDialogControls(&target, FALSE);
    EXPECT_TRUE(action.IsWindowEnabled());
    action.GetWindowText(t);
    EXPECT_STREQ(t, "An");
}

TEST(AfxCmdUI, MenuItemsFollowTheHandler)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, IDC_ACTION, "Aktion");
    CUiTarget target;
    CCmdUI state;
    // With a menu set, Enable and SetText act on the item at m_nIndex instead of on a control
    // window.
    state.m_pMenu = &menu;
    state.m_nIndex = 0;
    state.m_nID = IDC_ACTION;
    state.DoUpdate(&target, FALSE);
    EXPECT_TRUE(menu.GetMenuState(0, MF_BYPOSITION) & MF_GRAYED);
    CString s;
    menu.GetMenuString(0, s, MF_BYPOSITION);
    EXPECT_STREQ(s, "Aus");
    // Changing the text must not lose the item's id, or choosing it would no longer send the
    // command.
    EXPECT_EQ(menu.GetMenuItemID(0), (UINT)IDC_ACTION);
}

// ---- dynamic creation ------------------------------------------------------------------------
class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    int draws = 0;
    void OnDraw(CDC*) override { ++draws; }
};
// Supplies the class record behind RUNTIME_CLASS and makes the name findable for FromName;
// CreateObject uses the default constructor, so the class must keep one.
IMPLEMENT_DYNCREATE(CTestView, CView)

TEST(AfxRuntimeClass, DynamicCreationAndKinds)
{
    CRuntimeClass* pClass = RUNTIME_CLASS(CTestView);
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->m_lpszClassName, "CTestView");
    EXPECT_EQ(CRuntimeClass::FromName("CTestView"), pClass);
    EXPECT_TRUE(pClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(pClass));
    EXPECT_EQ(RUNTIME_CLASS(CView)->CreateObject(), nullptr);  // not creatable
    CObject* pObj = pClass->CreateObject();
    ASSERT_NE(pObj, nullptr);
    EXPECT_TRUE(pObj->IsKindOf(RUNTIME_CLASS(CView)));
    EXPECT_TRUE(pObj->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(pObj->IsKindOf(RUNTIME_CLASS(CDialog)));
    // A created view is a working window that frees itself when destroyed.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    // Gives null when the object is not of this class, so the result is checked before use.
    CTestView* pView = DYNAMIC_DOWNCAST(CTestView, pObj);
    ASSERT_NE(pView, nullptr);
    // From here the window owns the heap object; the test must not delete it.
    ASSERT_TRUE(pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, AFX_IDW_PANE_FIRST));
    parent.ShowWindow(SW_SHOWNA);
    // Sent by hand because the parent is a plain window, not a frame that would do this for its
    // views.
    pView->SendMessage(WM_INITIALUPDATE);
    pView->UpdateWindow();
    EXPECT_GE(pView->draws, 1);
    // pView is invalid after this line, so its draw count has to be read before.
    parent.DestroyWindow();  // destroys and deletes the view
    EXPECT_EQ(CWnd::FromHandlePermanent(parent.m_hWnd), nullptr);
}

// ---- dialogs, data exchange, pre-translation ---------------------------------------------------
class CTestDialog : public CDialog {
public:
    CTestDialog() : CDialog(IDD_TEST_DIALOG) {}
    int number = 12;
    CString name = "Anna";
    int option = 1;
    int kickIdles = 0, actions = 0;
    std::vector<std::string> script;  // posted steps run from the idle handler
    int focusAfterFail = 0;
    int failures = 0;

    // One function for both directions: pDX decides whether members fill the controls or the
    // controls fill the members. Each check must directly follow the transfer of its own field,
    // because a failure puts the focus on the control transferred last. With "500" the conversion
    // succeeds, the 0 to 100 check fails, and the focus lands on IDC_NUMBER.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NUMBER, number);
        DDV_MinMaxInt(pDX, number, 0, 100);
        DDX_Text(pDX, IDC_NAME, name);
        DDV_MaxChars(pDX, name, 10);
        DDX_Check(pDX, IDC_OPTION, option);
    }
    BOOL OnInitDialog() override {
        // The base fills the controls from the members through UpdateData(FALSE); without this
        // call the dialog would open with its template texts.
        CDialog::OnInitDialog();
        return TRUE;
    }
    // Closes the dialog only after a successful save. On failure it notes which control has the
    // focus at that moment and returns, so the dialog stays open for another try.
    void OnOK() override {
        if (!UpdateData(TRUE)) {
            ++failures;
            focusAfterFail = ::GetDlgCtrlID(::GetFocus());
            return;
        }
        EndDialog(IDOK);
    }
    afx_msg void OnAction() { ++actions; }
    // The modal loop sends this when its queue is empty. Running one step per call lets the
    // messages posted by a step be handled before the next step starts.
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM lCount) {
        ++kickIdles;
        (void)lCount;
        if (!script.empty()) {
            // Copied because erasing the front element destroys the string that a reference would
            // point to.
            std::string step = script.front();
            script.erase(script.begin());
            // True only when the step begins with "num:". Skipping those 4 characters turns
            // "num:77" into "77".
            if (step.rfind("num:", 0) == 0)
                SetDlgItemText(IDC_NUMBER, step.c_str() + 4);
            else if (step == "ok")
                PostMessage(WM_COMMAND, IDOK);
            else if (step == "esc")
                ::PostMessage(::GetDlgItem(m_hWnd, IDC_NAME), WM_KEYDOWN, VK_ESCAPE, 0);
            else if (step == "action")
                PostMessage(WM_COMMAND, MAKEWPARAM(IDC_ACTION, BN_CLICKED), (LPARAM)::GetDlgItem(m_hWnd, IDC_ACTION));
            else if (step == "app")
                PostMessage(WM_COMMAND, ID_CMD_APP);
        }
        // TRUE asks for another idle call while steps remain. After the last one the loop waits
        // for messages, so a script run under DoModal has to end with a step that closes the
        // dialog, such as "ok" or "esc".
        return !script.empty();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_BN_CLICKED(IDC_ACTION, OnAction)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

TEST(AfxDialog, ModalDataExchangeRoundTrip)
{
    CTestDialog dlg;
    // The dialog's map has no entry for the "app" command, so it travels on to theApp, while
    // "action" is handled by the dialog itself.
    dlg.script = {"action", "app", "num:77", "ok"};
    // theApp is shared by all tests, so only the difference is checked.
    int appBefore = theApp.appCommands;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.number, 77);
    EXPECT_STREQ(dlg.name, "Anna");
    EXPECT_EQ(dlg.option, 1);
    EXPECT_EQ(dlg.actions, 1);
    EXPECT_EQ(theApp.appCommands, appBefore + 1);  // dialog -> application routing
    EXPECT_GT(dlg.kickIdles, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(AfxDialog, FailedValidationKeepsTheDialogAndFocusOnTheControl)
{
    // Not a number, then out of range, then right.
    CTestDialog dlg;
    // "abc" fails in the conversion, "500" passes it but fails the range check, and "5" passes
    // both: two failures, two message boxes, then IDOK.
    dlg.script = {"num:abc", "ok", "num:500", "ok", "num:5", "ok"};
    int boxes = theApp.messageBoxes;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.failures, 2);
    EXPECT_EQ(theApp.messageBoxes, boxes + 2);
    EXPECT_EQ(dlg.number, 5);
    EXPECT_EQ(dlg.focusAfterFail, IDC_NUMBER);
}

TEST(AfxDialog, EscapeInAControlCancelsThroughPreTranslateMessage)
{
    CTestDialog dlg;
    // The key is posted to the name edit, not to the dialog. The 9 reaches the number control
    // only, because cancelling does not save into the members.
    dlg.script = {"num:9", "esc"};
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.number, 12);  // nothing saved
}

TEST(AfxDialog, ModelessDialogAndLockedOutNotifications)
{
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_TEST_DIALOG));
    EXPECT_EQ(dlg.GetDlgItemInt(IDC_NUMBER), 12u);  // OnInitDialog ran UpdateData(FALSE)
    CString s;
    dlg.GetDlgItemText(IDC_NAME, s);
    EXPECT_STREQ(s, "Anna");
    // While data is exchanged, control notifications to the dialog are ignored.
    HWND hOld = AfxSetLockoutNotifyWindow(dlg.m_hWnd);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ACTION, BN_CLICKED), (LPARAM)::GetDlgItem(dlg.m_hWnd, IDC_ACTION));
    AfxSetLockoutNotifyWindow(hOld);
    EXPECT_EQ(dlg.actions, 0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ACTION, BN_CLICKED), (LPARAM)::GetDlgItem(dlg.m_hWnd, IDC_ACTION));
    EXPECT_EQ(dlg.actions, 1);
    // A valid integer, so the conversion succeeds and it is the range check that refuses it.
    dlg.SetDlgItemText(IDC_NUMBER, "-3");
    EXPECT_FALSE(dlg.UpdateData(TRUE));  // below the range
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_NUMBER);
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// ---- form views -----------------------------------------------------------------------------------
class CTestForm : public CFormView {
    DECLARE_DYNCREATE(CTestForm)
public:
    // Dynamic creation calls a constructor without arguments, so the template id has to be fixed
    // here.
    CTestForm() : CFormView(IDD_TEST_FORM) {}
    int number = 42;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NUMBER, number); }
};
IMPLEMENT_DYNCREATE(CTestForm, CFormView)

TEST(AfxFormView, ChildDialogWithDataExchangeAndScrolling)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Rahmen", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600, nullptr, nullptr));
    CTestForm* pForm = static_cast<CTestForm*>(RUNTIME_CLASS(CTestForm)->CreateObject());
    ASSERT_TRUE(pForm->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 700, 500), &frame, AFX_IDW_PANE_FIRST));
    EXPECT_TRUE(pForm->GetStyle() & WS_CHILD);
    EXPECT_EQ(::GetParent(pForm->m_hWnd), frame.m_hWnd);
    // Called directly since there is no frame to trigger it; it moves the 42 from the member into
    // the control.
    pForm->OnInitialUpdate();
    EXPECT_EQ(pForm->GetDlgItemInt(IDC_NUMBER), 42u);
    // Larger than its template: no scroll bars. Smaller: scroll bars, and scrolling moves
    // the controls.
    EXPECT_FALSE(pForm->GetStyle() & WS_VSCROLL);
    pForm->SetWindowPos(nullptr, 0, 0, 150, 120, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_TRUE(pForm->GetStyle() & WS_VSCROLL);
    CRect before, after;
    // Measured after the resize, so the difference below comes from scrolling alone. Scrolling
    // down by 50 moves the controls up by 50 on the screen.
    pForm->GetDlgItem(IDC_ACTION)->GetWindowRect(&before);
    pForm->ScrollToPosition(CPoint(0, 50));
    pForm->GetDlgItem(IDC_ACTION)->GetWindowRect(&after);
    EXPECT_EQ(after.top, before.top - 50);
    EXPECT_EQ(pForm->GetScrollPosition().y, 50);
    frame.DestroyWindow();
}

// ---- the application's loop ----------------------------------------------------------------------
class CPreTranslateWnd : public CWnd {
public:
    int swallowed = 0, reached = 0;
    // Sees posted messages before they are dispatched. TRUE swallows the one with wParam 1, so
    // OnApp5 runs only for the one with wParam 2.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_APP + 5 && pMsg->wParam == 1) {
            ++swallowed;
            return TRUE;
        }
        return FALSE;
    }
    afx_msg LRESULT OnApp5(WPARAM, LPARAM) { ++reached; return 0; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPreTranslateWnd, CWnd)
    ON_MESSAGE(WM_APP + 5, OnApp5)
END_MESSAGE_MAP()

TEST(AfxWinApp, RunPumpsPreTranslatesAndIdles)
{
    CPreTranslateWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, "haupt", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
    theApp.m_pMainWnd = &w;
    // Both messages already wait in the queue when Run starts, so they are handled before the loop
    // first finds it empty and goes idle.
    w.PostMessage(WM_APP + 5, 1);
    w.PostMessage(WM_APP + 5, 2);
    CWnd::FromHandle(::GetDesktopWindow());  // a temporary wrapper, freed at idle time
    theApp.idleCounts.clear();
    // Reaching count 1 requires that OnIdle(0) returned TRUE to ask for more. Had it returned
    // FALSE, the loop would wait for a message and no quit would be posted.
    theApp.quitAfterIdle = 1;
    EXPECT_EQ(theApp.Run(), 7);
    // Reset so that a later loop reaching idle count 1 is not ended by this test's setting.
    theApp.quitAfterIdle = -1;
    EXPECT_EQ(w.swallowed, 1);
    EXPECT_EQ(w.reached, 1);
    ASSERT_GE(theApp.idleCounts.size(), 2u);
    EXPECT_EQ(theApp.idleCounts[0], 0);
    EXPECT_EQ(theApp.idleCounts[1], 1);
    // w is a local while theApp lives on, so the pointer must be cleared before the window goes
    // away.
    theApp.m_pMainWnd = nullptr;
    w.DestroyWindow();
}

}  // namespace
