// The kit's sorting list on a real list view (Wine under Xvfb): header clicks sent to the
// header window sort through the virtual comparison, flip the direction and move the arrow;
// the sorted column's tint is read back from the screen.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <BCGListCtrl.h>

#include <string>
#include <vector>

#include "afx_ui_helpers.h"

using afxui::Pump;
using afxui::WaitFor;

namespace {

// Drives a sorting list control by header clicks and direct calls, then checks row order, header
// arrows, sort state and screen colours. Each row's item data points to an element of kRows, and
// the comparison reads that element and not the cell text, so the item data must be set before a
// sort. A click sent to the header reaches the host as a notification, is counted there and goes
// back to the list. Fixture joins host and list for the first three tests, while the last builds
// its own list with a subclass that handles the click itself.
struct Row {
    int number;
    const char* name;
};

// Compares the rows behind the item data: column 0 by number, column 1 by name without
// regard to case.
class CRowList : public CBCGListCtrl {
public:
    // Lets a test prove that marking a column does not sort: the count must stay 0.
    int compares = 0;
    int OnCompareItems(LPARAM l1, LPARAM l2, int iColumn) override
    {
        ++compares;
        auto* a = reinterpret_cast<const Row*>(l1);
        auto* b = reinterpret_cast<const Row*>(l2);
        // Comparing instead of subtracting cannot overflow. The result is for ascending order; the
        // direction is not known here, so reversing is left to the caller.
        if (iColumn == 0)
            return a->number < b->number ? -1 : a->number > b->number ? 1 : 0;
        // Ignoring case gives Alpha, beta, Delta, gamma; by character code Delta would come before
        // beta.
        return lstrcmpiA(a->name, b->name);
    }
};

class CHostWnd : public CWnd {
public:
    int columnClicks = 0;
    // Column 0 is valid, so -1 stands for no click yet.
    int lastClickedColumn = -1;
    BOOL CreateHost()
    {
        return CreateEx(WS_EX_TOPMOST,
                        AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                        "Sortierte Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 360, 260, nullptr, nullptr);
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        if (nm->code == LVN_COLUMNCLICK) {
            // Counted before the base call, because CWnd::OnNotify reflects the notification to
            // the list, and a list that handles it ends the routing there.
            ++columnClicks;
            lastClickedColumn = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
        }
        return CWnd::OnNotify(wParam, lParam, pResult);
    }
};

// The inserted order 10, 9, 100, 1 differs from each sorted order expected below. As text, 10 and
// 100 would come before 9, which exposes a sort by cell text. The array outlives the lists that
// point into it.
const Row kRows[] = {{10, "beta"}, {9, "Alpha"}, {100, "gamma"}, {1, "Delta"}};

// Members are destroyed in reverse order, so the list goes before its parent window.
struct Fixture {
    CHostWnd host;
    CRowList list;
    bool Create()
    {
        if (!host.CreateHost())
            return false;
        if (!list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 335, 215), &host, 100))
            return false;
        list.InsertColumn(0, "Nummer", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Name", LVCFMT_LEFT, 150);
        int i = 0;
        // The loop variable must be a reference: its address is stored as item data and has to be
        // that of the array element, not of a temporary copy.
        for (const Row& r : kRows) {
            char num[16];
            wsprintfA(num, "%d", r.number);
            int item = list.InsertItem(i++, num);
            list.SetItemText(item, 1, r.name);
            list.SetItemData(item, (DWORD_PTR)&r);
        }
        Pump();
        return true;
    }
    // Reads the order through the item data, which moves with its row.
    std::vector<int> Numbers() const
    {
        std::vector<int> v;
        for (int i = 0; i < list.GetItemCount(); ++i)
            v.push_back(reinterpret_cast<const Row*>(list.GetItemData(i))->number);
        return v;
    }
    // The column's sort flags in the header (HDF_SORTUP / HDF_SORTDOWN / 0).
    int Arrow(int col)
    {
        HDITEM hdi = {};
        hdi.mask = HDI_FORMAT;
        list.GetHeaderCtrl().GetItem(col, &hdi);
        // Drops the alignment and other format bits, so the result compares directly with one flag
        // or 0.
        return hdi.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    }
    // A left click on the header item, as the mouse sends it.
    void ClickHeader(int col)
    {
        CRect rc;
        ASSERT_TRUE(list.GetHeaderCtrl().GetItemRect(col, &rc));
        // The centre keeps the press away from the dividers, where it would start a resize instead
        // of a click.
        LPARAM pt = MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y);
        HWND h = list.GetHeaderCtrl().GetSafeHwnd();
        ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, pt);
        ::SendMessage(h, WM_LBUTTONUP, 0, pt);
        Pump();
    }
};

}  // namespace

TEST(BCGListCtrl, HeaderClicksSortFlipTheDirectionAndMoveTheArrow)
{
    Fixture f;
    ASSERT_TRUE(f.Create());
    ASSERT_TRUE(f.list.GetHeaderCtrl().GetSafeHwnd());
    EXPECT_EQ(f.list.GetSortColumn(), -1);

    // Each step builds on the state left by the one before, so the order of the table matters: the
    // second click on column 0 flips only because the first left it ascending.
    struct Step {
        int click;
        std::vector<int> order;
        int sortColumn;
        bool ascending;
        int arrow0, arrow1;
    } steps[] = {
        {0, {1, 9, 10, 100}, 0, true, HDF_SORTUP, 0},
        {0, {100, 10, 9, 1}, 0, false, HDF_SORTDOWN, 0},       // same column: flips
        {1, {9, 10, 1, 100}, 1, true, 0, HDF_SORTUP},         // Alpha beta Delta gamma
        {1, {100, 1, 10, 9}, 1, false, 0, HDF_SORTDOWN},
        {0, {1, 9, 10, 100}, 0, true, HDF_SORTUP, 0},         // another column starts ascending
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n));
        f.ClickHeader(s.click);
        // Raised before the checks, so n equals the clicks sent so far, while the trace labels
        // count from 0.
        ++n;
        EXPECT_EQ(f.Numbers(), s.order);
        EXPECT_EQ(f.list.GetSortColumn(), s.sortColumn);
        EXPECT_EQ(!!f.list.IsAscending(), s.ascending);
        EXPECT_EQ(f.Arrow(0), s.arrow0);
        EXPECT_EQ(f.Arrow(1), s.arrow1);
        // The parent hears of every click as well.
        EXPECT_EQ(f.host.columnClicks, n);
        EXPECT_EQ(f.host.lastClickedColumn, s.click);
    }
    afxui::Screenshot(f.host.GetSafeHwnd(), "bcg_list_sorted");
}

TEST(BCGListCtrl, SetSortColumnOnlyMarksAndAddKeepsTheOtherArrow)
{
    Fixture f;
    ASSERT_TRUE(f.Create());
    std::vector<int> inserted = f.Numbers();

    f.list.SetSortColumn(1, FALSE);
    EXPECT_EQ(f.Numbers(), inserted);
    EXPECT_EQ(f.list.compares, 0);
    EXPECT_EQ(f.Arrow(1), HDF_SORTDOWN);
    EXPECT_EQ(f.list.GetSortColumn(), 1);
    EXPECT_FALSE(f.list.IsAscending());

    f.list.Sort(0, TRUE, TRUE);  // added: column 1 keeps its arrow
    EXPECT_EQ(f.Numbers(), (std::vector<int>{1, 9, 10, 100}));
    EXPECT_EQ(f.Arrow(0), HDF_SORTUP);
    EXPECT_EQ(f.Arrow(1), HDF_SORTDOWN);
    // Two arrows show at this point, but the column sorted last is the one reported.
    EXPECT_EQ(f.list.GetSortColumn(), 0);

    f.list.Sort(0, FALSE);  // not added: the other arrow goes
    EXPECT_EQ(f.Numbers(), (std::vector<int>{100, 10, 9, 1}));
    EXPECT_EQ(f.Arrow(0), HDF_SORTDOWN);
    EXPECT_EQ(f.Arrow(1), 0);

    f.list.SetSortColumn(-1);
    EXPECT_EQ(f.Arrow(0), 0);
    EXPECT_EQ(f.Arrow(1), 0);
    EXPECT_EQ(f.list.GetSortColumn(), -1);
}

TEST(BCGListCtrl, MarkedSortedColumnIsTintedOnScreen)
{
    Fixture f;
    ASSERT_TRUE(f.Create());
    const COLORREF tint = RGB(200, 220, 240);
    // Masked to 24 bits like the pixels read below, so only red, green and blue are compared.
    const COLORREF window = ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF;
    f.list.m_clrSortedColumn = tint;
    f.list.Sort(1, TRUE);
    f.list.EnableMarkSortedColumn(TRUE);

    CRect rcCol0, rcCol1, rcLast;
    f.list.GetSubItemRect(0, 0, LVIR_BOUNDS, rcCol0);
    f.list.GetSubItemRect(0, 1, LVIR_BOUNDS, rcCol1);
    f.list.GetItemRect(f.list.GetItemCount() - 1, &rcLast, LVIR_BOUNDS);
    int yEmpty = rcLast.bottom + 30;  // below the rows: the erased background
    // The columns are 120 and 150 wide, so both points lie 20 pixels before the right edge, clear
    // of the short texts.
    int x0 = rcCol0.left + 100, x1 = rcCol1.left + 130;
    auto pixel = [&](int x, int y) {
        CClientDC dc(&f.list);
        return ::GetPixel(dc.GetSafeHdc(), x, y) & 0xFFFFFF;
    };
    f.list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(WaitFor([&] { return pixel(x1, yEmpty) == tint; }, afxui::kHangGuardMs))
        << "waited for the tinted column";
    EXPECT_EQ(pixel(x0, yEmpty), window);
    // Inside an unselected row right of the text the cell's background is tinted too.
    int yRow = (rcLast.top + rcLast.bottom) / 2;
    EXPECT_EQ(pixel(x1, yRow), tint);
    EXPECT_EQ(pixel(x0, yRow), window);
    afxui::Screenshot(f.host.GetSafeHwnd(), "bcg_list_marked");

    f.list.EnableMarkSortedColumn(FALSE);
    EXPECT_TRUE(WaitFor([&] { return pixel(x1, yEmpty) == window && pixel(x1, yRow) == window; }, afxui::kHangGuardMs))
        << "waited for the tint to go";
}

namespace {

// A subclass that maps the column click itself: the kit's sorting runs first, then its own.
class CExtendedList : public CRowList {
public:
    int ownClicks = 0;
    // -2 is neither a column nor the -1 for no sorting, so a handler that never ran can be told
    // apart.
    int sortColumnSeen = -2;
    BOOL sortedFirst = FALSE;

protected:
    afx_msg BOOL OnOwnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
    {
        // Has to run first: the lines below read the sort column and the first row as the sort
        // left them.
        CBCGListCtrl::OnColumnClick(pNMHDR, pResult);
        ++ownClicks;
        sortColumnSeen = GetSortColumn();
        sortedFirst = reinterpret_cast<const Row*>(GetItemData(0))->number == 1;
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CExtendedList, CRowList)
    ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnOwnColumnClick)
END_MESSAGE_MAP()

}  // namespace

TEST(BCGListCtrl, SubclassExtendsTheColumnClickAfterTheSort)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    CExtendedList list;
    ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 335, 215), &host, 101));
    list.InsertColumn(0, "Nummer", LVCFMT_LEFT, 120);
    int i = 0;
    for (const Row& r : kRows) {
        // The cells show names while column 0 compares numbers. Sorting by text would put Alpha
        // with 9 first, so a first row with number 1 proves that the item data decides.
        int item = list.InsertItem(i++, r.name);
        list.SetItemData(item, (DWORD_PTR)&r);
    }
    CRect rc;
    ASSERT_TRUE(list.GetHeaderCtrl().GetItemRect(0, &rc));
    LPARAM pt = MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y);
    ::SendMessage(list.GetHeaderCtrl().GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::SendMessage(list.GetHeaderCtrl().GetSafeHwnd(), WM_LBUTTONUP, 0, pt);
    Pump();
    EXPECT_EQ(list.ownClicks, 1);
    EXPECT_EQ(list.sortColumnSeen, 0);
    EXPECT_TRUE(list.sortedFirst);
    EXPECT_EQ(host.columnClicks, 1);
}
