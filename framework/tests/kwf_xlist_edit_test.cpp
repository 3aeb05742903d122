// In-place editing of the framework's list with the real mouse and keys: the drop-down of a
// choice cell (size, keys, focus losses, its tooltip) and the list view's own label edit
// pinned onto the cell, with the numbers-only rule.
#include <string>

#include "kwf_xlist_util.h"

using namespace xlist;

namespace {

// Sets up three rows with one kind of cell per column: plain text, a drop-down of four formats
// that starts at "MP3", and an editable number that counts the rows from one. Create leaves row 1
// selected and the list focused; Open and Closed then take the drop-down of a row through its
// life.
struct EditFixture {
    CHostWnd host;
    CXListCtrl list;
    CStringArray formats;
    bool Create()
    {
        if (!host.CreateHost())
            return false;
        if (!list.CreateEx(0, WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                           CRect(8, 8, 544, 290), &host, 1085))
            return false;
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list.InsertColumn(0, "Titel", LVCFMT_LEFT, 150);
        list.InsertColumn(1, "Format", LVCFMT_LEFT, 130);
        list.InsertColumn(2, "Anzahl", LVCFMT_LEFT, 90);
        for (const char* s : {"MP3", "OGG", "WAV", "FLAC"})
            formats.Add(s);
        for (int r = 0; r < 3; ++r) {
            list.InsertItem(r, ("Titel " + std::to_string(r + 1)).c_str());
            // The row comes before the column here, whereas SetItemText and SetCellEditable take
            // the column first.
            list.SetComboBox(0, &formats, r, 1, TRUE, 10);
            list.SetItemText(2, r, std::to_string(r + 1).c_str());
            list.SetCellEditable(2, TRUE, r, TRUE);
        }
        uid::Activate(host.m_hWnd);
        // The drop button appears on the selected row, so the tests, which open row 1, hit it with
        // their first click.
        list.SelectItem(1, FALSE);
        list.SetFocus();
        return true;
    }
    // Clicks half a cell height in from the right edge, on the drop button: a cell 16 pixels high
    // is hit 8 pixels from its edge. The wait ends well only when the list box inside the pop-up
    // has the focus, because keys sent sooner would go to another window.
    bool Open(int row)
    {
        CRect c = Cell(list, row, 1);
        if (!Click(list.m_hWnd, {c.right - c.Height() / 2, c.CenterPoint().y}))
            return false;
        return WaitFor([&] {
            CXComboList* p = list.GetComboList();
            return p && ::IsWindowVisible(p->m_hWnd) && ::GetFocus() == p->GetListBox().m_hWnd;
        });
    }
    // A null drop-down marks the end of the edit. Pointers taken from GetComboList before that
    // must not be used afterwards.
    bool Closed() { return WaitFor([&] { return list.GetComboList() == nullptr; }); }
    std::string Format(int row) { return (LPCSTR)list.GetItemText(1, row); }
};

}  // namespace

TEST(XListCtrlEdit, DropDownOpensRowsHighAndKeysCommitOrEscape)
{
    EditFixture f;
    ASSERT_TRUE(f.Create());
    ASSERT_TRUE(f.Open(1));
    CXComboList* p = f.list.GetComboList();
    // Ten rows high although there are four choices, hanging from the cell.
    const int itemHeight = p->GetListBox().GetItemHeight(0);
    CRect box, popup, cell = Cell(f.list, 1, 1);
    p->GetListBox().GetWindowRect(&box);
    p->GetWindowRect(&popup);
    // Cell works in client coordinates and GetWindowRect in screen coordinates, so the cell is
    // converted before the two are compared.
    f.list.ClientToScreen(&cell);
    EXPECT_EQ(box.Height(), 10 * itemHeight);
    EXPECT_EQ(popup.Height(), 10 * itemHeight + 6);
    EXPECT_EQ(popup.left, cell.left);
    // The pop-up overlaps the cell's last pixel line, hence the one pixel less.
    EXPECT_EQ(popup.top, cell.bottom - 1);
    EXPECT_EQ(p->GetListBox().GetCurSel(), 0);
    Picture(f.host.m_hWnd, "xlist_dropdown_cell");
    {
        // The list lost the focus to the drop-down: its text still reads on the button face.
        CRect text = Cell(f.list, 1, 1);
        // Cuts off the square at the right end that holds the drop button; its arrow could
        // otherwise be counted as text.
        text.right -= text.Height();
        uid::Image img = Shot(f.list);
        EXPECT_GT(img.Count(Rgb(::GetSysColor(COLOR_WINDOWTEXT)), 0, &text), 0) << "the cell's text vanished";
    }
    Picture(p->m_hWnd, "xlist_dropdown");

    ASSERT_TRUE(Key(VK_DOWN));
    ASSERT_TRUE(Key(VK_RETURN));
    EXPECT_TRUE(WaitFor([&] { return f.host.Count(WM_XLISTCTRL_COMBO_SELECTION) == 1; }));
    ASSERT_TRUE(f.Closed());
    EXPECT_EQ(f.Format(1), "OGG");
    EXPECT_EQ(f.list.GetComboCurrentChoice(1, 1), 1);
    // Opening, moving and committing together leave a single message, which names the edited cell.
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].row, 1u);
    EXPECT_EQ(f.host.messages[0].column, 1);

    // A letter jumps to the next choice starting with it; one without a match changes nothing.
    ASSERT_TRUE(f.Open(1));
    // The first drop-down is gone after the commit, so the pointer has to be fetched again.
    p = f.list.GetComboList();
    EXPECT_EQ(p->GetListBox().GetCurSel(), 1);
    // From "OGG" at index 1 the jump goes to "FLAC" at index 3.
    ASSERT_TRUE(Key('F'));
    EXPECT_TRUE(WaitFor([&] { return f.Format(1) == "FLAC"; })) << "the cell previews the choice";
    ASSERT_TRUE(Key('X'));
    // The condition is never true, so the wait runs its full 200 ms and gives an unwanted change
    // time to show.
    afxui::WaitFor([] { return false; }, 200);
    EXPECT_EQ(p->GetListBox().GetCurSel(), 3);
    EXPECT_EQ(f.Format(1), "FLAC");
    // Escape puts the text back as it was when the list opened.
    ASSERT_TRUE(Key(VK_ESCAPE));
    ASSERT_TRUE(f.Closed());
    EXPECT_EQ(f.Format(1), "OGG");
    EXPECT_EQ(f.list.GetComboCurrentChoice(1, 1), 1);
    // The count still stands at the one message of the earlier commit: neither the preview nor
    // Escape adds to it.
    EXPECT_EQ(f.host.Count(WM_XLISTCTRL_COMBO_SELECTION), 1u);
}

// Opening may already cost some focus losses, so the test reads the count first and adds only what
// is lacking up to three. The preview "OGG" must then give way to "MP3", with no selection message
// sent.
TEST(XListCtrlEdit, TheThirdFocusLossClosesLikeEscape)
{
    EditFixture f;
    ASSERT_TRUE(f.Create());
    ASSERT_TRUE(f.Open(1));
    CXComboList* p = f.list.GetComboList();
    ASSERT_TRUE(Key(VK_DOWN));
    EXPECT_TRUE(WaitFor([&] { return f.Format(1) == "OGG"; }));
    int losses = p->GetFocusLosses();
    EXPECT_LT(losses, 3) << "opening alone closed it";
    while (losses < 3) {
        ASSERT_NE(f.list.GetComboList(), nullptr) << "closed after " << losses << " losses";
        // Focusing the pop-up takes the focus from its list box; the next call hands it back so
        // that the following pass can take it again.
        p->SetFocus();
        p->GetListBox().SetFocus();
        // The count is read through the pop-up even after the third loss, so the test relies on
        // the closing happening later, and Closed waits for it.
        losses = p->GetFocusLosses();
    }
    ASSERT_TRUE(f.Closed());
    EXPECT_EQ(f.Format(1), "MP3");
    EXPECT_EQ(f.host.Count(WM_XLISTCTRL_COMBO_SELECTION), 0u);
}

TEST(XListCtrlEdit, DropDownTipShowsOnlyForCutOffItems)
{
    EditFixture f;
    ASSERT_TRUE(f.Create());
    CStringArray items;
    items.Add("Kurz");
    items.Add("Ein sehr langer Eintrag, der in einer schmalen Liste keinen Platz findet");
    // Replaces the four formats of row 1 with one short and one long item.
    f.list.SetComboBox(0, &items, 1, 1, TRUE, 4);
    ASSERT_TRUE(f.Open(1));
    CXComboList* p = f.list.GetComboList();
    CRect popup;
    p->GetWindowRect(&popup);
    // The pop-up takes the widest item's width; the user narrows it.
    {
        CClientDC dc(&p->GetListBox());
        CFont* old = dc.SelectObject(p->GetListBox().GetFont());
        EXPECT_GE(popup.Width(), dc.GetTextExtent(items[1]).cx);
        dc.SelectObject(old);
    }
    // At 120 pixels the long item is cut off while "Kurz" still fits. SWP_NOMOVE makes the two
    // zeros before the size irrelevant.
    p->SetWindowPos(nullptr, 0, 0, 120, popup.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect itemRect;
    HWND tip = p->GetToolTip().m_hWnd;
    // Goes to a point 8 pixels to the left first, so that the pointer really moves over the item
    // before it rests.
    auto hover = [&](int item) {
        p->GetListBox().GetItemRect(item, &itemRect);
        CPoint at(itemRect.left + 20, itemRect.CenterPoint().y);
        return Input([&] {
            return uid::MoveTo(p->GetListBox().m_hWnd, {at.x - 8, at.y}) &&
                   uid::MoveTo(p->GetListBox().m_hWnd, at, 4);
        });
    };
    ASSERT_TRUE(hover(1));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(tip) && afxui::WindowText(tip) == (LPCSTR)items[1]; }))
        << "tip: " << afxui::WindowText(tip);
    EXPECT_EQ(p->GetListBox().GetCurSel(), 1) << "hovering selects";
    Picture(p->m_hWnd, "xlist_dropdown_tip");
    ASSERT_TRUE(hover(0));
    EXPECT_TRUE(WaitFor([&] { return p->GetListBox().GetCurSel() == 0; }));
    // Passes only by timing out after 1.5 s. The long item's tip must therefore be hidden by the
    // time item 0 is selected.
    EXPECT_FALSE(WaitFor([&] { return ::IsWindowVisible(tip) != FALSE; }, 1500)) << "a short item has no tip";
    ASSERT_TRUE(Key(VK_ESCAPE));
    ASSERT_TRUE(f.Closed());
}

TEST(XListCtrlEdit, SecondClickEditsOverTheCellAndNumbersOnlyAreKept)
{
    EditFixture f;
    ASSERT_TRUE(f.Create());
    CXListCtrl& list = f.list;
    // Yields the label edit's handle only while it is visible, so a hidden one counts as closed.
    auto editor = [&]() -> HWND {
        HWND h = (HWND)list.SendMessage(LVM_GETEDITCONTROL);
        return h && ::IsWindowVisible(h) ? h : nullptr;
    };
    auto openEditor = [&](int row) {
        // Selecting row 0 first makes the next click on the wanted row a selecting one; the row
        // asked for must therefore not be 0.
        list.SelectItem(0, FALSE);
        CRect c = Cell(list, row, 2);
        if (!Click(list.m_hWnd, {c.CenterPoint().x - 12, c.CenterPoint().y}))
            return false;
        // The first click only selects (also after the double-click time).
        WaitFor([&] { return list.GetSelectedItem() == row; });
        // Outlasts the usual double-click time of 500 ms. The second click also lands 24 pixels
        // further right, so the pair cannot pass for a double click.
        afxui::WaitFor([] { return false; }, 700);
        EXPECT_EQ(editor(), nullptr) << "the first click opened the editor";
        EXPECT_EQ(list.GetSelectedItem(), row);
        if (!Click(list.m_hWnd, {c.CenterPoint().x + 12, c.CenterPoint().y}))
            return false;
        return WaitFor([&] { return editor() != nullptr && ::GetFocus() == editor(); });
    };
    ASSERT_TRUE(openEditor(1));
    CRect edit, c = Cell(list, 1, 2);
    ::GetWindowRect(editor(), &edit);
    list.ScreenToClient(&edit);
    EXPECT_EQ(edit, CRect(c.left + 2, c.top, c.right, c.bottom));
    Picture(f.host.m_hWnd, "xlist_edit");
    ASSERT_TRUE(Key(VK_ESCAPE));
    ASSERT_TRUE(WaitFor([&] { return editor() == nullptr; }));
    EXPECT_EQ(f.host.Count(WM_XLISTCTRL_END_LABEL_EDIT), 0u);

    // Row 1 starts with "2", which a refused entry leaves in place. Letters, a minus sign and an
    // empty entry are refused, but a space is kept. The accepted entry comes last because it
    // changes the text the others expect to find.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"12a", "2"}, {"1-2", "2"}, {"", "2"}, {"1 2", "1 2"}};
    size_t accepted = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("typed \"") + k.typed + "\"");
        ASSERT_TRUE(openEditor(1));
        ::SendMessage(editor(), EM_SETSEL, 0, -1);
        // The delete key clears the selected text, which for the empty case is the whole input.
        ASSERT_TRUE(Input([&] { return uid::Key(VK_DELETE) && uid::Type(k.typed); }));
        ASSERT_TRUE(Key(VK_RETURN));
        ASSERT_TRUE(WaitFor([&] { return editor() == nullptr; }));
        EXPECT_EQ(std::string((LPCSTR)list.GetItemText(2, 1)), k.stored);
        // Grows only where the stored text equals the typed one, so the expected message count
        // runs 0, 0, 0, 1.
        accepted += std::string(k.stored) == k.typed;
        EXPECT_EQ(f.host.Count(WM_XLISTCTRL_END_LABEL_EDIT), accepted);
    }
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].row, 1u);
    EXPECT_EQ(f.host.messages[0].column, 2);
    // The other cells of the row kept their texts.
    EXPECT_EQ(std::string((LPCSTR)list.GetItemText(0, 1)), "Titel 2");
}
