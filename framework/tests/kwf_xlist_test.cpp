// The framework's list on Wine's real list view under Xvfb: cells read back as pixels,
// check boxes and header clicks with the real mouse, sorting by the cells' current texts,
// cell tooltips through the real tooltip, and rows whose cells could not be made.
#include <shlwapi.h>

#include <algorithm>
#include <string>

#include "KWFGdiPlus.h"
#include "KWFUxTheme.h"
#include "kwf_xlist_util.h"

using namespace xlist;

namespace {

// A list whose cell arrays can be made to fail.
class CTestList : public CXListCtrl {
public:
    // While set, rows inserted from then on get no cells; rows already there keep theirs.
    bool failAllocation = false;

protected:
    // Returning null stands in for a failed allocation, which lets a test reach the list's
    // recovery path without using up memory.
    XListCell* AllocateCells(int nCount) override
    {
        return failAllocation ? nullptr : CXListCtrl::AllocateCells(nCount);
    }
};

// Holds a host window and a list whose columns come from the test as pairs of heading and width.
// Rows are left to each test, since the number of columns at insertion decides how many cells a
// row gets.
struct ListFixture {
    CHostWnd host;
    CTestList list;
    bool Create(DWORD exStyle, std::initializer_list<std::pair<const char*, int>> columns)
    {
        if (!host.CreateHost())
            return false;
        if (!list.CreateEx(0, WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                           CRect(8, 8, 544, 290), &host, 1085))
            return false;
        list.SetExtendedStyle(exStyle);
        int c = 0;
        for (const auto& col : columns)
            list.InsertColumn(c++, col.first, LVCFMT_LEFT, col.second);
        uid::Activate(host.m_hWnd);
        return true;
    }
    // No row selected or focused: nothing but the cells is drawn.
    void Unselect()
    {
        // Index -1 addresses all rows at once. The redraw that follows paints before it returns,
        // so a picture taken next shows the cleared state.
        list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
};

// Pixels of `img` inside `r` that differ from `expected` (same size as r).
int Differences(const uid::Image& img, const CRect& r, const uid::Image& expected)
{
    int n = 0;
    // The first image is read at the offset of the rectangle and the second from 0,0, so a cell
    // within a picture of the whole list can be held against one drawn alone. A mismatch adds 1,
    // and 0 means identical.
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            n += img.At(r.left + x, r.top + y) != expected.At(x, y);
    return n;
}

// Draws into a memory bitmap of the size of r (r's top-left at 0,0) and reads it back.
uid::Image Render(const CRect& r, COLORREF background, const std::function<void(CDC&, const CRect&)>& draw)
{
    // The bitmap is made to match the screen's colour format, so that its pixels can be compared
    // exactly with those captured from the list.
    CClientDC screen(nullptr);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, r.Width(), r.Height());
    CBitmap* old = mem.SelectObject(&bmp);
    CRect local(0, 0, r.Width(), r.Height());
    // The drawing callback may leave parts untouched, and a new bitmap has no defined content to
    // rely on.
    mem.FillSolidRect(&local, background);
    draw(mem, local);
    uid::Image img = uid::CaptureDC(mem.m_hDC, local);
    // The bitmap is destroyed before the device context, and GDI does not delete a bitmap that is
    // still selected into one.
    mem.SelectObject(old);
    return img;
}

}  // namespace

// Runs two rows through failed insertion, cells outside the grid, choices outside the items and
// deletion. Bad positions must be answered by a return value: FALSE from the setters, -1 for a
// check state and 0 for item data.
TEST(XListCtrl, RowsAndCellsStayInRangeAndAFailedRowIsTakenOut)
{
    ListFixture f;
    ASSERT_TRUE(f.Create(LVS_EX_FULLROWSELECT, {{"Name", 150}, {"Wert", 100}}));
    CXListCtrl& list = f.list;
    EXPECT_EQ(list.InsertItem(-1, "x"), -1);
    ASSERT_EQ(list.InsertItem(0, "eins"), 0);
    ASSERT_EQ(list.InsertItem(1, "zwei"), 1);

    // The cells could not be made: the row goes again and the caller hears -1.
    f.list.failAllocation = true;
    // The insertion aims between the two rows, so a leftover row would show up both in the count
    // and as a shifted "zwei".
    EXPECT_EQ(list.InsertItem(1, "drei"), -1);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 1), "zwei");
    f.list.failAllocation = false;

    // A column added after the rows: those rows have no cell for it.
    list.InsertColumn(2, "Neu", LVCFMT_LEFT, 60);
    EXPECT_EQ(list.GetColumnCount(), 3);
    EXPECT_FALSE(list.SetItemText(2, 0, "x"));
    EXPECT_EQ(list.GetCheckbox(2, 0), -1);

    // With three columns and two rows, these are the nearest positions outside on each side:
    // column -1, row -1, row 2 and column 3.
    struct Case {
        int column, row;
    } outside[] = {{-1, 0}, {0, -1}, {0, 2}, {3, 0}};
    for (const Case& c : outside) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        EXPECT_FALSE(list.SetItemText(c.column, c.row, "x"));
        EXPECT_FALSE(list.SetCheckbox(c.column, c.row, 1));
        EXPECT_EQ(list.GetCheckbox(c.column, c.row), -1);
        EXPECT_EQ(list.GetItemData(c.column, c.row), 0u);
        EXPECT_FALSE(list.SetCellEditable(c.column, TRUE, c.row));
    }
    CStringArray items;
    EXPECT_FALSE(list.SetComboBox(0, nullptr, 0, 1));  // no choices
    items.Add("A");
    items.Add("B");
    // Choice 7 of two items falls back to index 0, so the cell of row 0, column 1 reads "A".
    EXPECT_TRUE(list.SetComboBox(7, &items, 0, 1));    // a choice outside the items becomes 0
    EXPECT_EQ(list.GetItemText(1, 0), "A");
    // Without a column the value goes to the row's first cell, which is why reading column 0 of
    // row 1 finds it.
    EXPECT_TRUE(list.SetItemData(1, 42));
    EXPECT_EQ(list.GetItemData(0, 1), 42u);

    list.SelectItem(1, TRUE);
    EXPECT_EQ(list.GetSelectedItem(), 1);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_FALSE(list.DeleteItem(5));
    // Deleting row 0 moves the old row 1 up, and its value 42 has to move with it.
    EXPECT_EQ(list.GetItemData(0, 0), 42u);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetSelectedItem(), -1);
}

// Fills five rows with one kind of cell after another, takes one picture of the list and checks it
// region by region. Rows 0 to 3 stay unselected so that their own colours show; row 4 is selected
// for the drop button. Check boxes and the compacted path are compared with a separately drawn
// image, the rest by counting colours.
TEST(XListCtrl, CellsDrawThemselves)
{
    ListFixture f;
    ASSERT_TRUE(f.Create(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                         {{"Fortschritt", 110}, {"Auswahl", 120}, {"Haken", 60}, {"Pfad", 150}}));
    CTestList& list = f.list;
    // Strong colours that differ from one another, so a count of one of them cannot pick up
    // another.
    const COLORREF text = RGB(160, 0, 0), back = RGB(255, 255, 160), green = RGB(0, 160, 0);
    const char* path = "C:\\Musik\\Sammlung\\Lieblingsstuecke\\Jahrgang 1999\\Titel 01.mp3";
    CStringArray choices;
    choices.Add("Erste Wahl");
    choices.Add("Zweite Wahl");
    for (int r = 0; r < 5; ++r)
        ASSERT_EQ(list.InsertItem(r, ""), r);
    const int percents[] = {0, 50, 100};
    for (int r = 0; r < 3; ++r) {
        list.SetItemTextWithColors(0, r, nullptr, text, back);
        list.SetProgress(0, r, TRUE, percents[r]);
        // The row number doubles as the state, giving 0, 1 and 2 in rows 0 to 2.
        list.SetCheckbox(2, r, r);  // states 0, 1, 2
    }
    // Row 3 repeats state 1 on a disabled row, so it must differ from row 1 only by its greyed
    // look.
    list.SetCheckbox(2, 3, 1);
    list.SetItemEnabled(3, FALSE);
    list.SetComboBox(0, &choices, 0, 1);
    // Here 4 is the row and 1 the column; the choice at index 1 makes the selected row read
    // "Zweite Wahl".
    list.SetComboBox(1, &choices, 4, 1);
    list.SetItemText(3, 0, path);
    list.SetCompactPath(3, 0, TRUE);
    // An empty text on green leaves a plain area, which later shows exactly where the cell's fill
    // ends.
    list.SetItemTextWithColors(3, 1, "", RGB(0, 0, 0), green);
    // A swatch, and an image before a text.
    const COLORREF swatch = RGB(0, 0, 200), picture = RGB(255, 0, 255);
    // The brush has the same colour as the swatch constant, so the pixels can be counted exactly.
    list.SetItemBrush(1, 2, new Gdiplus::SolidBrush(Gdiplus::Color(255, 0, 0, 200)));
    CImageList images;
    images.Create(16, 16, ILC_COLOR24, 1, 1);
    {
        CClientDC screen(nullptr);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&screen, 16, 16);
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        CBitmap* old = mem.SelectObject(&bmp);
        mem.FillSolidRect(0, 0, 16, 16, picture);
        // A bitmap must not be selected into a device context while it is added to an image list.
        mem.SelectObject(old);
        images.Add(&bmp, (CBitmap*)nullptr);
    }
    list.SetImageList(&images, LVSIL_SMALL);
    images.Detach();  // the list view destroys its image list
    list.SetItemText(1, 3, "Bild");
    list.SetItemImage(1, 3, 0);
    f.Unselect();
    // This has to follow Unselect, which would clear the selection again. With the focus on the
    // list, the selected row is drawn in the highlight colours that the checks below count.
    list.SelectItem(4, FALSE);
    list.SetFocus();

    const uid::Rgb highlight = Rgb(::GetSysColor(COLOR_HIGHLIGHT));
    const uid::Rgb face = Rgb(::GetSysColor(COLOR_3DFACE));
    uid::Image img;
    // The selected row is repainted in its own time, so pictures are taken until the button's face
    // colour turns up in its drop-down cell.
    ASSERT_TRUE(WaitFor([&] {
        img = Shot(list);
        CRect c = Cell(list, 4, 1);
        return img.Count(face, 0, &c) > 0;
    })) << "waited for the selected row's drop button";
    img = Shot(list, "xlist_cells.png");

    // Progress: the cell less the grid line, then the bar's own insets.
    struct Progress {
        int percent;
        bool bar;
    } progress[] = {{0, false}, {50, true}, {100, true}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("progress " + std::to_string(progress[r].percent));
        CRect c = Cell(list, r, 0);
        CRect p(c.left + 2, c.top, c.right - 2, c.bottom - 2);
        CRect inside(p.left + 2, p.top + 2, p.right, p.bottom);
        // Multiplies before dividing, so whole numbers suffice. With p.left 2 and p.right 108 the
        // bar starts at 4 and has 104 pixels to fill: 50 percent ends at 4 + 52 = 56, 100 percent
        // at 108 and 0 percent at 4.
        const int barRight = p.left + 2 + progress[r].percent * (p.right - (p.left + 2)) / 100;
        CRect bar(inside.left, inside.top, barRight, inside.bottom);
        CRect rest(barRight, inside.top, inside.right, inside.bottom);
        EXPECT_EQ(img.Count(Rgb(::GetSysColor(COLOR_3DSHADOW)), 0, &c) > 0, true);
        if (!progress[r].bar) {
            // The empty sunken bar, no text.
            EXPECT_EQ(img.Count(uid::MakeRgb(0xE0, 0xE0, 0xE0), 0, &inside), inside.Width() * inside.Height());
            continue;
        }
        // More than half is enough, because the percentage text covers part of the bar.
        EXPECT_GT(img.Count(highlight, 0, &bar), bar.Width() * bar.Height() / 2);
        // Over the bar the text is in the cell's background colour, beyond it in the text colour.
        EXPECT_GT(img.Count(Rgb(back), 0, &bar), 0);
        EXPECT_EQ(img.Count(Rgb(text), 0, &bar), 0);
        // At 100 percent the bar ends at the right edge, so nothing is left beyond it to check.
        // Instead no pixel of the empty bar's grey may remain.
        if (!rest.IsRectEmpty()) {
            EXPECT_GT(img.Count(Rgb(text), 0, &rest), 0);
            EXPECT_EQ(img.Count(Rgb(back), 0, &rest), 0);
        } else {
            EXPECT_EQ(img.Count(uid::MakeRgb(0xE0, 0xE0, 0xE0), 0, &inside), 0);
        }
    }

    // Drop-down cells: plain text on an unselected row, the drop button on the selected one.
    {
        CRect c = Cell(list, 0, 1), s = Cell(list, 4, 1);
        // Keeps to the inside of the button. For a cell 17 pixels high this is an area 13 wide and
        // 12 high near the right edge.
        CRect button(c.right - c.Height() + 3, c.top + 2, c.right - 1, c.bottom - 3);
        CRect sButton(s.right - s.Height() + 3, s.top + 2, s.right - 1, s.bottom - 3);
        EXPECT_EQ(img.Count(face, 0, &button), 0);
        // Row 0 has no button, but its chosen text must still be there, so some ink on the window
        // colour is required.
        const RECT ink = img.InkBounds(Rgb(::GetSysColor(COLOR_WINDOW)), 0, &c);
        EXPECT_FALSE(::IsRectEmpty(&ink));
        EXPECT_GT(img.Count(face, 0, &sButton), 8);
        EXPECT_GT(img.Count(Rgb(::GetSysColor(COLOR_BTNTEXT)), 0, &sButton), 5);  // the arrow
        EXPECT_GT(img.Count(Rgb(::GetSysColor(COLOR_HIGHLIGHTTEXT)), 0, &s), 0);   // "Zweite Wahl"
    }

    // The swatch fills the cell; the image sits at the cell's left, the text after it.
    {
        CRect c = Cell(list, 2, 1);
        // Leaves out the left and the bottom pixel line, which belong to the grid.
        CRect inner(c.left + 1, c.top, c.right, c.bottom - 1);
        EXPECT_EQ(img.Count(Rgb(swatch), 0, &inner), inner.Width() * inner.Height());
        CRect p = Cell(list, 3, 1);
        // The exact count shows that the image is neither scaled nor clipped.
        EXPECT_EQ(img.Count(Rgb(picture), 0, &p), 16 * 16);
        CRect after(p.left + 1 + 16, p.top, p.right, p.bottom - 1);
        const RECT ink = img.InkBounds(Rgb(::GetSysColor(COLOR_WINDOW)), 0, &after);
        EXPECT_FALSE(::IsRectEmpty(&ink));
        // The text keeps at least 4 pixels away from the image's right edge.
        EXPECT_GE(ink.left, after.left + 4);
    }

    // Check boxes: exactly the frame control of the state (states 0, 1, 2, and a greyed row).
    const UINT states[] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                           DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT | DFCS_PUSHED,
                           DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE};
    std::vector<uid::Image> boxes;
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE("check row " + std::to_string(r));
        CRect c = Cell(list, r, 2);
        CRect inner(c.left + 1, c.top, c.right, c.bottom - 1);
        const int side = inner.Height();
        uid::Image expected = Render(inner, ::GetSysColor(COLOR_WINDOW), [&](CDC& dc, const CRect& local) {
            // Centres a square as high as the cell's inside: with an inner width of 59 and a side
            // of 16 it starts at (59 - 16) / 2 = 21.
            CRect box(local.left + (local.Width() - side) / 2, 0, 0, side);
            box.right = box.left + side;
            DrawThemedFrameControl(states[r], &list, &dc, &box, DFC_BUTTON);
        });
        EXPECT_EQ(Differences(img, inner, expected), 0);
        boxes.push_back(expected);
    }
    // If two states looked the same, the comparisons above could pass with the wrong one drawn.
    // Four images give six pairs.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_NE(boxes[i].pixels, boxes[j].pixels) << i << " and " << j << " look alike";

    // The compacted path is exactly the system's compaction of the text to the cell's width.
    {
        CRect c = Cell(list, 0, 3);
        CRect inner(c.left + 1, c.top, c.right, c.bottom - 1);
        // PathCompactPath shortens the text in place and expects a buffer of MAX_PATH characters,
        // so it works on a copy.
        char expectedText[MAX_PATH];
        lstrcpynA(expectedText, path, MAX_PATH);
        uid::Image expected = Render(inner, ::GetSysColor(COLOR_WINDOW), [&](CDC& dc, const CRect& local) {
            // The font must be selected before the path is compacted, because the width is
            // measured with the font of the device context.
            CFont* old = dc.SelectObject(list.GetFont());
            CRect t(local.left + 4, local.top, local.right, local.bottom);
            ::PathCompactPathA(dc.m_hDC, expectedText, (UINT)t.Width());
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
            ::DrawTextA(dc.m_hDC, expectedText, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            dc.SelectObject(old);
        });
        // Shows that the path was really too long for the cell; otherwise the comparison would say
        // nothing about compaction. The buffer holds the short form only after Render has run its
        // callback.
        EXPECT_NE(std::string(expectedText), path);
        EXPECT_EQ(Differences(img, inner, expected), 0) << expectedText;
    }

    // Grid lines: the cell's fill leaves the left and the bottom pixel line to them.
    {
        CRect c = Cell(list, 1, 3);
        const int y = c.CenterPoint().y, x = c.CenterPoint().x;
        // The first and last pixel lines of the fill are green, while their neighbours towards the
        // left edge and the bottom are not, which fixes the fill's border to the pixel.
        EXPECT_EQ(img.At(c.left + 1, y), Rgb(green));
        EXPECT_EQ(img.At(x, c.bottom - 2), Rgb(green));
        EXPECT_NE(img.At(c.left, y), Rgb(green));
        EXPECT_NE(img.At(x, c.bottom - 1), Rgb(green));
    }
}

// Clicks boxes one after another on the same list, so each step starts from the result of the one
// before. Rows 2 and 3 never change, by their state 2 and by being disabled, yet both count as
// checked for the header.
TEST(XListCtrl, CheckBoxesFollowRealClicks)
{
    ListFixture f;
    ASSERT_TRUE(f.Create(LVS_EX_FULLROWSELECT, {{"Titel", 200}, {"Brennen", 80}}));
    CXListCtrl& list = f.list;
    const int initial[] = {0, 0, 2, 1};
    for (int r = 0; r < 4; ++r) {
        list.InsertItem(r, ("Titel " + std::to_string(r + 1)).c_str());
        list.SetCheckbox(1, r, initial[r]);
    }
    list.SetItemEnabled(3, FALSE);
    // Header state 1 shows an unchecked box and 2 a checked one.
    list.SetHeaderCheckState(1, 1);
    afxui::WaitFor([] { return false; }, 100);
    auto clickBox = [&](int row) {
        CRect c = Cell(list, row, 1);
        return Click(list.m_hWnd, c.CenterPoint());
    };
    struct Step {
        int row;
        int state0, state1;
        int header;
        // A running total, not a number per click: it stays at 3 for the last two steps, whose
        // clicks change nothing.
        size_t messages;
    } steps[] = {
        {0, 1, 0, 1, 1},  // one of two boxes: the header stays unchecked
        {1, 1, 1, 2, 2},  // now every row counts as checked
        {1, 1, 0, 1, 3},  // unchecked again
        {2, 1, 0, 1, 3},  // state 2 does not change
        {3, 1, 0, 1, 3},  // neither does a greyed row
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("click on row " + std::to_string(s.row));
        ASSERT_TRUE(clickBox(s.row));
        EXPECT_TRUE(
            WaitFor([&] { return f.host.Count(WM_XLISTCTRL_CHECKBOX_CLICKED) == s.messages; }, uid::kHangGuardMs));
        EXPECT_EQ(list.GetCheckbox(1, 0), s.state0);
        EXPECT_EQ(list.GetCheckbox(1, 1), s.state1);
        EXPECT_EQ(list.GetCheckbox(1, 2), 2);
        EXPECT_EQ(list.GetCheckbox(1, 3), 1);
        EXPECT_EQ(list.GetHeaderCheckState(1), s.header);
    }
    ASSERT_FALSE(f.host.messages.empty());
    // The messages are kept in the order of the clicks, and each names the row and the column of
    // its box.
    EXPECT_EQ(f.host.messages[0].row, 0u);
    EXPECT_EQ(f.host.messages[0].column, 1);
    EXPECT_EQ(f.host.messages[1].row, 1u);
    Shot(list, "xlist_checks.png");
}

// A click on the heading's box sets all boxes in the column and a second click clears them. Row 1
// has no box and must stay at -1 both times.
TEST(XListCtrl, HeaderCheckClickChecksEveryRowWithABox)
{
    ListFixture f;
    ASSERT_TRUE(f.Create(LVS_EX_FULLROWSELECT, {{"Titel", 200}, {"Brennen", 80}}));
    CXListCtrl& list = f.list;
    const int initial[] = {0, -1, 1, 0};
    for (int r = 0; r < 4; ++r) {
        list.InsertItem(r, ("Titel " + std::to_string(r + 1)).c_str());
        // Stores the insertion index with the row, so it can be found again wherever it stands.
        list.SetItemData(r, (DWORD_PTR)r);
        list.SetCheckbox(1, r, initial[r]);
    }
    list.SetHeaderCheckState(1, 1);
    // The state of the row that was inserted as `row` (sorting may move it).
    auto stateOf = [&](int row) {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemData(0, i) == (DWORD_PTR)row)
                return list.GetCheckbox(1, i);
        // No check state has this value, so a row that cannot be found fails the comparison.
        return -9;
    };
    CRect h;
    ASSERT_TRUE(list.GetHeaderCtrl().GetItemRect(1, &h));
    struct Step {
        int header;
        // Indexed by insertion order. The first click turns 0, -1, 1, 0 into 1, -1, 1, 1, so the
        // box that was already checked is not flipped.
        int states[4];
    } steps[] = {{2, {1, -1, 1, 1}}, {1, {0, -1, 0, 0}}};
    for (const Step& s : steps) {
        ASSERT_TRUE(Click(list.GetHeaderCtrl().m_hWnd, h.CenterPoint()));
        EXPECT_TRUE(WaitFor([&] { return list.GetHeaderCheckState(1) == s.header; }, uid::kHangGuardMs));
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(stateOf(r), s.states[r]) << "row " << r;
    }
}

namespace {

struct Station {
    int listeners;
};

// A subclass sorting by its own record kept as the rows' user data.
class CStationList : public CXListCtrl {
public:
    // Cleared by the first comparison that meets a row without a cell for each column, and checked
    // after the sort.
    bool sawCells = true;
    // Both parameters point to a row's array of cells. The first cell carries the number of cells
    // and the row's user data, from which column 2 is compared; other columns go to the base
    // class.
    int OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn) override
    {
        if (iColumn != 2)
            return CXListCtrl::OnCompareItems(lParam1, lParam2, iColumn);
        auto* a = reinterpret_cast<const XListCell*>(lParam1);
        auto* b = reinterpret_cast<const XListCell*>(lParam2);
        if (a[0].nCells != GetColumnCount() || b[0].nCells != GetColumnCount())
            sawCells = false;
        auto* s1 = reinterpret_cast<const Station*>(a[0].dwItemData);
        auto* s2 = reinterpret_cast<const Station*>(b[0].dwItemData);
        // Only the sign counts: 30 against 10 gives 20 and puts the first row later. The small
        // numbers used here cannot overflow.
        return s1->listeners - s2->listeners;
    }
};

}  // namespace

// Sorts by numbers, by texts, by texts changed after insertion and by a subclass's own records.
// Each sort starts from the order left by the one before, which the later expectations depend on.
TEST(XListCtrl, HeaderClicksSortByTheCellsCurrentTexts)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    CStationList list;
    ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(8, 8, 544, 290), &host, 1085));
    list.InsertColumn(0, "Status", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "Nummer", LVCFMT_LEFT, 100);
    list.InsertColumn(2, "Hörer", LVCFMT_LEFT, 100);
    list.InsertColumn(3, "Name", LVCFMT_LEFT, 150);
    uid::Activate(host.m_hWnd);
    // Column 0 is empty (an icon column) in every row but one, whose text changes later.
    const struct {
        const char* number;
        const char* name;
        Station station;
    } rows[] = {{"10", "beta", {30}}, {"9", "Alpha", {10}}, {"100", "gamma", {40}}, {"1", "Delta", {20}}};
    for (int r = 0; r < 4; ++r) {
        ASSERT_EQ(list.InsertItem(r, ""), r);
        list.SetItemText(1, r, rows[r].number);
        list.SetItemText(3, r, rows[r].name);
        // Only the address is stored, so the array has to outlive the sorting that reads it.
        list.SetItemData(r, (DWORD_PTR)&rows[r].station);
    }
    auto column = [&](int c) {
        std::vector<std::string> v;
        for (int i = 0; i < list.GetItemCount(); ++i)
            v.push_back((LPCSTR)list.GetItemText(c, i));
        return v;
    };
    auto clickHeader = [&](int c) {
        CRect h;
        EXPECT_TRUE(list.GetHeaderCtrl().GetItemRect(c, &h));
        return Click(list.GetHeaderCtrl().m_hWnd, h.CenterPoint());
    };
    // The header fills in only what the mask asks for. The result is reduced to the two sort bits,
    // so 0 means no arrow.
    auto arrow = [&](int c) {
        HDITEM hdi{};
        hdi.mask = HDI_FORMAT;
        list.GetHeaderCtrl().GetItem(c, &hdi);
        return hdi.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    };
    using V = std::vector<std::string>;
    ASSERT_TRUE(clickHeader(1));
    // As plain texts "10" and "100" would come before "9", so this order shows that the values are
    // compared as numbers.
    EXPECT_TRUE(WaitFor([&] { return column(1) == V{"1", "9", "10", "100"}; }, uid::kHangGuardMs))
        << "numbers ascending";
    EXPECT_EQ(arrow(1), HDF_SORTUP);
    ASSERT_TRUE(clickHeader(1));
    EXPECT_TRUE(WaitFor([&] { return column(1) == V{"100", "10", "9", "1"}; }, uid::kHangGuardMs))
        << "the direction flips";
    EXPECT_EQ(arrow(1), HDF_SORTDOWN);
    ASSERT_TRUE(clickHeader(3));
    // Comparing with case would put "Delta" before "beta", since capitals come first in the
    // character set.
    EXPECT_TRUE(WaitFor([&] { return column(3) == V{"Alpha", "beta", "Delta", "gamma"}; }, uid::kHangGuardMs))
        << "texts, any case";
    EXPECT_EQ(arrow(3), HDF_SORTUP);
    // The arrow moves along with the sorted column, and the new column starts ascending although
    // the last one was descending.
    EXPECT_EQ(arrow(1), 0);

    // Column 0's texts change after insertion (a station's status) and still sort.
    const char* status[] = {"spielt", "", "Fehler", "aus"};
    // The rows now stand as Alpha, beta, Delta, gamma, so these get "spielt", "", "Fehler" and
    // "aus". Sorting the statuses then gives the names as beta, gamma, Delta, Alpha.
    for (int r = 0; r < 4; ++r)
        list.SetItemText(0, r, status[r]);
    ASSERT_TRUE(clickHeader(0));
    EXPECT_TRUE(WaitFor([&] { return column(0) == V{"", "aus", "Fehler", "spielt"}; }, uid::kHangGuardMs));
    EXPECT_EQ(column(3), (V{"beta", "gamma", "Delta", "Alpha"}));

    // A subclass compares its own records behind the cell arrays.
    ASSERT_TRUE(clickHeader(2));
    // The listeners are 10, 20, 30 and 40 in this order, though the column itself was never given
    // any text.
    EXPECT_TRUE(WaitFor([&] { return column(3) == V{"Alpha", "Delta", "beta", "gamma"}; }, uid::kHangGuardMs));
    EXPECT_TRUE(list.sawCells);
    Shot(list, "xlist_sorted.png");
}

// Covers a tip that is too long, one taken from the row's own text and an empty one. The text is
// read from the tooltip window itself.
TEST(XListCtrl, CellTooltipsThroughTheRealTooltip)
{
    ListFixture f;
    ASSERT_TRUE(f.Create(LVS_EX_FULLROWSELECT, {{"Titel", 200}, {"Interpret", 200}}));
    CXListCtrl& list = f.list;
    const std::string longTip(100, 'x');
    list.InsertItem(0, "Erster Titel");
    list.InsertItem(1, "Zweiter Titel");
    list.SetItemText(1, 0, "Kapelle");
    list.SetItemText(1, 1, "Chor");
    list.SetItemToolTipText(1, 0, (std::string("Langer Hinweis ") + longTip).c_str());
    list.SetItemToolTipText(1, 1, "");
    list.EnableToolTips(TRUE);
    f.Unselect();

    // Finds the tooltip by its window class in this thread. No window and an empty text give the
    // same result, as both mean that nothing is shown.
    auto tipText = [&]() -> std::string {
        HWND tip = afxui::FindThreadWindow("tooltips_class32");
        return tip ? afxui::WindowText(tip) : std::string();
    };
    // Stops 6 pixels short first and then moves on, so the list sees movement inside the cell
    // before the pointer rests.
    auto hover = [&](int row, int col) {
        CRect c = Cell(list, row, col);
        CPoint p(c.left + 12, c.CenterPoint().y);
        return Input([&] { return uid::MoveTo(list.m_hWnd, {p.x - 6, p.y}) && uid::MoveTo(list.m_hWnd, p, 3); });
    };
    ASSERT_TRUE(hover(0, 1));
    // The set text has 15 + 100 = 115 characters; the tip shows the first 80, that is the opening
    // words and 65 of the x's.
    const std::string expected = (std::string("Langer Hinweis ") + longTip).substr(0, 80);
    EXPECT_TRUE(WaitFor([&] { return tipText() == expected; }, uid::kHangGuardMs)) << "tip: " << tipText();
    // Column 0's tip is the row's text at insertion.
    ASSERT_TRUE(hover(0, 0));
    EXPECT_TRUE(WaitFor([&] { return tipText() == "Erster Titel"; }, uid::kHangGuardMs)) << "tip: " << tipText();
    Picture(f.host.m_hWnd, "xlist_tooltip");
    // An empty tip text shows nothing.
    ASSERT_TRUE(hover(1, 1));
    // Passes only if no text appears within 1.5 s, so the previous cell's tip must be gone as
    // well.
    EXPECT_FALSE(WaitFor([&] { return !tipText().empty(); }, 1500)) << "tip: " << tipText();
    list.EnableToolTips(FALSE);
}
