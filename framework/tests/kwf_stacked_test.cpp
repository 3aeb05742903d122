// Stacked views: pages over a placeholder of a form view, switching, refusing to leave,
// data exchange failures, removing, replacing and destroying pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KWFStackedView.h"
#include "kwf_layout_gui_res.h"

namespace {

// Counts CTestPage destructors, which shows whether the stack really deleted a page or just hid
// it. SetUp resets it.
int g_destroyed = 0;
int g_messageBoxes = 0;

// Answers in place of a real message box, which would be modal and stop the test until somebody
// closed it.
int CountMessageBox(LPCSTR, UINT, UINT)
{
    ++g_messageBoxes;
    return IDOK;
}

// Handles what is queued at the moment and returns, since PeekMessage does not wait. MFC gets the
// first look at each message, as in its own message loop.
void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}

// A page whose answers a test can choose: `refuseLeave` and `commitResult` steer the stack, and
// `m_log` receives the order of the notifications. The log is not owned and must outlive the page;
// the fixture's log does, because TearDown destroys the frame first.
class CTestPage : public CStackedPage {
public:
    explicit CTestPage(UINT id, std::vector<std::string>* log = nullptr) : CStackedPage(id), m_log(log) {}
    ~CTestPage() override { ++g_destroyed; }
    int number = 3;
    bool refuseLeave = false;
    bool commitResult = true;
    std::vector<std::string>* m_log;

    // Entries start with the page's user value, so the page added with 2 writes "2:shown" and one
    // shared log tells the pages apart.
    void note(const std::string& s) {
        if (m_log)
            m_log->push_back(std::to_string(m_nUserValue) + ":" + s);
    }
    // `number` is an int, so text that is no number makes the exchange fail, which MFC reports
    // through the hooked message box.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_PAGE_EDIT, number); }
    void OnPageShown() override { note("shown"); }
    bool OnPageLeave(bool bDestroying) override {
        note(bDestroying ? "leave-destroy" : "leave");
        // A refusal counts just for switching; when the page is being destroyed the answer is true
        // whatever the flag says.
        return bDestroying || !refuseLeave;
    }
    void OnPageCreated() override { note("created"); }
    void OnPageDestroy() override { note("destroy"); }
    bool CommitPage() override { return commitResult; }
};

// Records the view's side of a switch as the user value with "+" for shown and "-" for hidden,
// separate from the notifications that the pages get.
class CTestStackView : public CStackedFormView {
public:
    CTestStackView() : CStackedFormView(IDC_PLACEHOLDER, IDD_STACK_FORM, IDC_DESCRIPTION) {}
    std::vector<std::string> changes;
    void OnPageChanged(CStackedPage* pPage, bool bShown) override {
        changes.push_back(std::to_string(pPage->m_nUserValue) + (bShown ? "+" : "-"));
    }
};

// Puts a stacked form view into a plain window, with fresh counters for each test. `view` is not
// owned here and is dangling once the frame has been destroyed.
struct StackFixture : ::testing::Test {
    CWnd frame;
    CTestStackView* view = nullptr;
    std::vector<std::string> log;

    void SetUp() override {
        AfxSetMessageBoxHook(CountMessageBox);
        g_destroyed = 0;
        g_messageBoxes = 0;
        ASSERT_TRUE(frame.CreateEx(0, nullptr, "Stapel", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 30, 30, 700, 500,
                                   nullptr, nullptr));
        view = new CTestStackView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &frame,
                                 AFX_IDW_PANE_FIRST));
        // Called by hand because the parent is a plain CWnd; a CFrameWnd would send the initial
        // update itself.
        view->OnInitialUpdate();
        frame.ShowWindow(SW_SHOWNORMAL);
        Pump();
    }
    void TearDown() override {
        // A test may have destroyed the frame already, as RemoveReplaceAndEmptyStack does to count
        // the pages.
        if (frame.m_hWnd)
            frame.DestroyWindow();  // destroys (and deletes) the view
        Pump();
        AfxSetMessageBoxHook(nullptr);
    }
    // Given in the view's client coordinates, like PageRect, so that the two can be compared
    // directly.
    CRect PlaceholderRect() {
        CRect rc;
        ::GetWindowRect(::GetDlgItem(view->m_hWnd, IDC_PLACEHOLDER), &rc);
        view->ScreenToClient(&rc);
        return rc;
    }
    CRect PageRect(CStackedPage* p) {
        CRect rc;
        p->GetWindowRect(&rc);
        view->ScreenToClient(&rc);
        return rc;
    }
    CString Description() {
        CString s;
        view->GetDlgItemText(IDC_DESCRIPTION, s);
        return s;
    }
};

TEST_F(StackFixture, FirstPageBecomesCurrentAndPagesLieOverThePlaceholder)
{
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(view->m_hWnd, IDC_PLACEHOLDER)));
    EXPECT_TRUE(view->GetExStyle() & WS_EX_CONTROLPARENT);
    auto* a = new CTestPage(IDD_PAGE_A, &log);
    auto* b = new CTestPage(IDD_PAGE_B, &log);
    EXPECT_EQ(view->AddPage(a, "Erste", "Die erste Seite", 1), S_OK);
    // The title comes from a string resource, and the 0 stands for no description, so the title
    // has to serve for both.
    EXPECT_EQ(view->AddPageById(b, IDS_PAGE_B_TITLE, 0, 2), S_OK);
    // The first page added becomes current without a ShowPage call; the second is created but
    // stays hidden.
    EXPECT_EQ(view->GetCurrentPage(), a);
    EXPECT_TRUE(a->IsWindowVisible());
    EXPECT_FALSE(b->IsWindowVisible());
    EXPECT_TRUE(a->m_bCurrent && a->m_bCreated && b->m_bCreated && !b->m_bCurrent);
    EXPECT_EQ(a->m_pStack, view);
    EXPECT_STREQ(b->m_strTitle, "Zweite Seite");
    EXPECT_STREQ(b->m_strDescription, "Zweite Seite");  // the title when none is given
    EXPECT_EQ(PageRect(a), PlaceholderRect());
    EXPECT_EQ(PageRect(b), PlaceholderRect());
    EXPECT_TRUE(a->GetExStyle() & WS_EX_CONTROLPARENT);
    EXPECT_STREQ(Description(), "Die erste Seite");
    EXPECT_EQ(a->GetDlgItemInt(IDC_PAGE_EDIT), 3u);  // the page's own data exchange ran

    // ShowPage answers 0 when the switch took place and 1 when the current page refused to leave,
    // as the next test shows.
    EXPECT_EQ(view->ShowPage(b), 0);
    EXPECT_EQ(view->GetCurrentPage(), b);
    EXPECT_FALSE(a->IsWindowVisible());
    EXPECT_TRUE(b->IsWindowVisible());
    EXPECT_STREQ(Description(), "Zweite Seite");
    // An empty description changes the stored text only.
    view->SetPageDescription(b, "");
    EXPECT_STREQ(b->m_strDescription, "");
    EXPECT_STREQ(Description(), "Zweite Seite");
    // Page 1 is shown as soon as it is added, page 2 is just created. In the switch the old page
    // is asked to leave before the new one is told that it is shown.
    std::vector<std::string> expectedLog = {"1:created", "1:shown", "2:created", "1:leave", "2:shown"};
    EXPECT_EQ(log, expectedLog);
    std::vector<std::string> expectedChanges = {"1+", "1-", "2+"};
    EXPECT_EQ(view->changes, expectedChanges);
}

TEST_F(StackFixture, APageThatRefusesToLeaveKeepsTheStackUnchanged)
{
    auto* a = new CTestPage(IDD_PAGE_A, &log);
    auto* b = new CTestPage(IDD_PAGE_B, &log);
    view->AddPage(a, "A", nullptr, 1);
    view->AddPage(b, "B", nullptr, 2);
    a->refuseLeave = true;
    size_t changes = view->changes.size();
    EXPECT_EQ(view->ShowPage(b), 1);
    EXPECT_EQ(view->GetCurrentPage(), a);
    EXPECT_TRUE(a->IsWindowVisible() && a->m_bCurrent);
    EXPECT_FALSE(b->IsWindowVisible() || b->m_bCurrent);
    // No entry may be added: a refused switch must not report a page as hidden and then shown
    // again.
    EXPECT_EQ(view->changes.size(), changes);
    // Replacing it with a spare page is refused the same way; removing it still destroys it.
    auto* spare = new CTestPage(IDD_PAGE_B, &log);
    EXPECT_EQ(view->AddSparePage(spare, "Ersatz", nullptr, 3), S_OK);
    EXPECT_FALSE(spare->IsWindowVisible());
    EXPECT_EQ(view->ReplacePage(a, spare), E_ABORT);
    EXPECT_EQ(view->GetCurrentPage(), a);
    // Neither list may have changed: `a` is still stacked and the spare page is still spare.
    ASSERT_EQ(view->GetPages().size(), 2u);
    EXPECT_EQ(view->GetPages()[0], a);
    ASSERT_EQ(view->GetSparePages().size(), 1u);
    EXPECT_EQ(view->GetSparePages()[0], spare);
    EXPECT_FALSE(spare->IsWindowVisible());
    EXPECT_EQ(view->RemovePage(a), S_OK);
    // Just `a` is gone; `b` and the spare page live on until the frame is destroyed.
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(view->GetCurrentPage(), nullptr);  // b could not become current while a refused
    ASSERT_EQ(view->GetPages().size(), 1u);
    EXPECT_EQ(view->GetPages()[0], b);
}

TEST_F(StackFixture, DataExchangeFailureKeepsFocusOnTheFailingControl)
{
    auto* a = new CTestPage(IDD_PAGE_A, &log);
    auto* b = new CTestPage(IDD_PAGE_B, &log);
    view->AddPage(a, "A", nullptr, 1);
    view->AddPage(b, "B", nullptr, 2);
    // The keyboard focus can lie in the page's edit field just while the top window is active, and
    // the focus is checked below.
    frame.SetActiveWindow();
    a->SetDlgItemText(IDC_PAGE_EDIT, "zwölf");
    b->SetDlgItemText(IDC_PAGE_EDIT, "8");
    EXPECT_FALSE(view->CommitPages());
    EXPECT_EQ(g_messageBoxes, 1);
    HWND hFocus = ::GetFocus();
    EXPECT_EQ(hFocus, ::GetDlgItem(a->m_hWnd, IDC_PAGE_EDIT));
    EXPECT_EQ(a->number, 3);
    // The field of `b` already holds a valid 8, yet its member keeps the initial 3.
    EXPECT_EQ(b->number, 3);  // the exchange stopped at the first failing page
    a->SetDlgItemText(IDC_PAGE_EDIT, "12");
    EXPECT_TRUE(view->CommitPages());
    EXPECT_EQ(a->number, 12);
    EXPECT_EQ(b->number, 8);
    // The exchange succeeds for both pages now, so the false below comes from CommitPage alone.
    b->commitResult = false;
    EXPECT_FALSE(view->CommitPages());
    // The stacked form view answers false to validation and query; the current page answers.
    EXPECT_FALSE(view->ValidatePages());
    EXPECT_FALSE(view->QueryPages());
    EXPECT_TRUE(view->QueryCurrentPage());
    // The qualified call skips the override of the form view and shows that the base class answers
    // differently.
    EXPECT_TRUE(view->CStackedDlgOrFormView::QueryPages());
}

TEST_F(StackFixture, RemoveReplaceAndEmptyStack)
{
    // With no pages there is nothing that could fail to commit, but also no current page that
    // could answer a query.
    EXPECT_TRUE(view->CommitPages());
    EXPECT_FALSE(view->QueryCurrentPage());
    EXPECT_TRUE(view->CStackedDlgOrFormView::QueryPages());
    auto* a = new CTestPage(IDD_PAGE_A);
    auto* b = new CTestPage(IDD_PAGE_B);
    auto* c = new CTestPage(IDD_PAGE_B);
    view->AddPage(a, "A", nullptr, 1);
    view->AddPage(b, "B", nullptr, 2);
    view->AddPage(c, "C", nullptr, 3);
    // Removing the current last page makes the first one current.
    view->ShowPage(c);
    EXPECT_EQ(view->RemovePage(c), S_OK);
    EXPECT_EQ(view->GetCurrentPage(), a);
    EXPECT_EQ(g_destroyed, 1);
    // A page that is not in the stack is left alone.
    auto* stranger = new CTestPage(IDD_PAGE_B);
    EXPECT_EQ(view->AddSparePage(stranger, "S", nullptr, 9), S_OK);
    // `stranger` is a spare page; RemovePage accepts stacked pages and refuses this one without
    // destroying it.
    EXPECT_EQ(view->RemovePage(stranger), E_FAIL);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_TRUE(::IsWindow(stranger->m_hWnd));
    // Replacing the current page shows the spare one in its place.
    EXPECT_EQ(view->ReplacePage(stranger, a), E_FAIL);
    // The page to be replaced comes first. The call above had the two the other way round and
    // failed because `stranger` was not in the stack.
    EXPECT_EQ(view->ReplacePage(a, stranger), S_OK);
    EXPECT_EQ(view->GetCurrentPage(), stranger);
    EXPECT_EQ(view->GetPages()[0], stranger);
    // The replaced page changes places with the spare one and is not destroyed, so it still counts
    // among the pages to be destroyed at the end.
    EXPECT_EQ(view->GetSparePages()[0], a);
    EXPECT_TRUE(stranger->IsWindowVisible());
    EXPECT_FALSE(a->IsWindowVisible());
    // Destroying the view destroys stacked and spare pages.
    frame.DestroyWindow();
    Pump();
    // One is `c`, removed earlier; the other three are the stacked `stranger` and `b` and the
    // spare `a`.
    EXPECT_EQ(g_destroyed, 4);
}

TEST_F(StackFixture, LayoutPassesCarryTheCurrentPage)
{
    // Lets the placeholder grow with the view; the two size checks at the end depend on it.
    ASSERT_TRUE(view->BindControlByFactors(IDC_PLACEHOLDER, 0, 0, 1, 1));
    auto* a = new CTestPage(IDD_PAGE_A);
    view->AddPage(a, "A", nullptr, 1);
    CRect before = PageRect(a);
    CRect client;
    view->GetClientRect(&client);
    // The client size plus 60 and 40 is passed as a window size, so a border would take its share.
    // The checks below therefore ask for growth and not for exact amounts.
    view->SetWindowPos(nullptr, 0, 0, client.Width() + 60, client.Height() + 40, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    CRect after = PageRect(a);
    EXPECT_EQ(after, PlaceholderRect());
    EXPECT_GT(after.Width(), before.Width());
    EXPECT_GT(after.Height(), before.Height());
}

}  // namespace
