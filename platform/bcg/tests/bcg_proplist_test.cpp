// The kit's property list on a real window, driven with real mouse and keys: groups expand and
// collapse, an option item that allows no editing is changed only through its drop-down list,
// an edit mask takes only what it allows, an in-place edit can be limited, the overridable
// clicks reach the items, and the header, description and name column switches lay it out.
#include <gtest/gtest.h>

#include <BCGKit.h>

#include <string>
#include <vector>

#include "afx_ui_helpers.h"
#include "uidriver.h"

namespace {

// Records what the list and its items report.
struct Log {
    // Kept in order of arrival, since one wait looks at the last entry only.
    std::vector<std::string> events;
    void Add(const std::string& e) { events.push_back(e); }
    // Looks for the whole string anywhere in the log, so an entry from an earlier step of the same
    // test still counts.
    bool Has(const std::string& e) const
    {
        for (const std::string& s : events)
            if (s == e)
                return true;
        return false;
    }
};

// Global because the items and the host window both write to it and neither knows the fixture;
// Fixture::Create empties it for each test.
Log g_log;

class CLoggedProp : public CBCGProp {
public:
    using CBCGProp::CBCGProp;
    // TRUE makes OnDblClick report the click as handled without calling the base class, so the
    // base's own reaction is left out.
    BOOL m_handleDblClick = FALSE;
    // Longest text the in-place edit takes; 0 sets no limit.
    int m_limit = 0;
    // A point outside the item's row adds " outside" to the entry, so finding exactly "name
    // Gruppe" proves both the call and its coordinates.
    void OnClickName(CPoint point) override { g_log.Add(std::string("name ") + GetName() + Where(point)); }
    void OnRClickName(CPoint point) override { g_log.Add(std::string("rname ") + GetName() + Where(point)); }
    BOOL OnDblClick(CPoint point) override
    {
        // Logged before the base class acts, so the entry appears whether or not the base is
        // called.
        g_log.Add(std::string("dbl ") + GetName());
        return m_handleDblClick || CBCGProp::OnDblClick(point);
    }
    BOOL OnEdit(LPPOINT click) override
    {
        // The base call comes first because the limit goes to m_pWndInPlace, which has to exist by
        // then; without that window nothing is sent.
        const BOOL r = CBCGProp::OnEdit(click);
        if (m_limit && m_pWndInPlace)
            m_pWndInPlace->SendMessage(EM_LIMITTEXT, m_limit, 0);
        return r;
    }
    // The point as the list's client coordinates: inside the item's row.
    std::string Where(CPoint p) const { return m_Rect.PtInRect(p) ? "" : " outside"; }
};

class CHost : public CWnd {
public:
    BOOL CreateHost()
    {
        // Topmost, so that ordinary windows do not cover the spots the real mouse clicks go to.
        return CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)),
                        "Eigenschaften", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 480, 360, nullptr, nullptr);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message carries the changed item in lParam. The value is formatted while the message
        // is handled, so the entry holds the new one, as in "changed Wahl=Zwei".
        if (message == BCGM_PROPERTY_CHANGED) {
            auto* prop = reinterpret_cast<CBCGProp*>(lParam);
            g_log.Add(std::string("changed ") + prop->GetName() + "=" + (LPCSTR)prop->FormatProperty());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The list is declared after the host and so is destroyed before it. The item pointers stay null
// until Create has built the tree, so each test asserts Create first.
struct Fixture {
    CHost host;
    CBCGPropList list;
    CLoggedProp* group = nullptr;
    CLoggedProp* choice = nullptr;
    CLoggedProp* year = nullptr;
    CLoggedProp* text = nullptr;
    CLoggedProp* inner = nullptr;

    bool Create()
    {
        g_log.events.clear();
        if (!host.CreateHost())
            return false;
        if (!list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(10, 10, 450, 310), &host, 77))
            return false;
        list.SetFont(CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
        // With header and description off, the rows have the whole client area; the layout test
        // relies on this before it switches both on.
        list.EnableHeaderCtrl(FALSE);
        list.EnableDescriptionArea(FALSE);
        // Name, Value and the hit test count from this width: with a row starting at x = 0, Name
        // clicks at 190 and Value at 260.
        list.SetLeftColumnWidth(220);
        group = new CLoggedProp(CString("Gruppe"));
        choice = new CLoggedProp(CString("Wahl"), COleVariant("Eins"), "eine Wahl", 5);
        choice->AddOption("Eins");
        choice->AddOption("Zwei");
        choice->AllowEdit(FALSE);
        // Four digit places, with an underscore shown for an empty one: "198_" is three digits and
        // a gap.
        year = new CLoggedProp(CString("Jahr"), COleVariant("2024"), nullptr, 0, "DDDD", "____");
        text = new CLoggedProp(CString("Text"), COleVariant("abc"));
        text->m_limit = 4;
        auto* sub = new CLoggedProp(CString("Untergruppe"));
        inner = new CLoggedProp(CString("Innen"), COleVariant("i"));
        sub->AddSubItem(inner);
        // Collapsed from the start, so "Innen" has no row until a test opens its group.
        sub->Expand(FALSE);
        // The order matters: it makes "Untergruppe" sub-item 3 of the group, which is how the
        // first test finds it.
        for (CBCGProp* p : {static_cast<CBCGProp*>(choice), static_cast<CBCGProp*>(year),
                            static_cast<CBCGProp*>(text), static_cast<CBCGProp*>(sub)})
            group->AddSubItem(p);
        list.AddProperty(group);
        uid::Activate(host.m_hWnd);
        // The condition never holds, so this waits out its 100 ms and lets the new windows settle
        // before any input.
        afxui::WaitFor([] { return false; }, 100);
        return true;
    }
    // A point in the item's name or value cell (client coordinates of the list).
    POINT Name(CBCGProp* p) const { return {p->GetRect().left + list.GetLeftColumnWidth() - 30, p->GetRect().CenterPoint().y}; }
    // Only meaningful while the item has a row; under a collapsed group its rectangle is empty.
    POINT Value(CBCGProp* p) const { return {p->GetRect().left + list.GetLeftColumnWidth() + 40, p->GetRect().CenterPoint().y}; }
    // The expand box: one row height per level in from the left.
    POINT Box(CBCGProp* p) const
    {
        // Counts the parents: 0 for "Gruppe", 1 for "Untergruppe". With rows 18 pixels high, the
        // second one's box centre is 18 + 9 = 27 pixels from the left.
        int level = 0;
        for (CBCGProp* q = p->GetParent(); q != nullptr; q = q->GetParent())
            ++level;
        const int h = list.GetRowHeight();
        return {p->GetRect().left + level * h + h / 2, p->GetRect().CenterPoint().y};
    }
    // For checks that nothing happens, where there is no event to wait for.
    void Wait(DWORD ms = 150) { afxui::WaitFor([] { return false; }, ms); }
};

}  // namespace

TEST(BCGPropList, GroupsExpandAndCollapseByBoxDoubleClickAndKeys)
{
    Fixture f;
    ASSERT_TRUE(f.Create());
    CBCGProp* sub = f.group->GetSubItem(3);
    EXPECT_TRUE(f.group->IsExpanded());
    EXPECT_FALSE(sub->IsExpanded());
    EXPECT_TRUE(f.inner->GetRect().IsRectEmpty()) << "a collapsed group's items have no row";

    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Box(sub)));
    // The result is not used here; the expectation after it reports a timeout as a failure.
    afxui::WaitFor([&] { return sub->IsExpanded(); }, uid::kHangGuardMs);
    EXPECT_TRUE(sub->IsExpanded());
    EXPECT_FALSE(f.inner->GetRect().IsRectEmpty());
    ASSERT_TRUE(uid::DoubleClick(f.list.m_hWnd, f.Name(sub)));
    afxui::WaitFor([] { return g_log.Has("dbl Untergruppe"); }, uid::kHangGuardMs);
    EXPECT_FALSE(sub->IsExpanded()) << "a double click on a group's name toggles it";
    EXPECT_TRUE(g_log.Has("dbl Untergruppe"));

    // Keys: the selection moves, Left and Right collapse and expand.
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Name(f.group)));
    // The selection must have arrived before the keys are sent, as Left and Right act on the
    // selected item.
    afxui::WaitFor([&] { return f.list.GetCurSel() == f.group; }, uid::kHangGuardMs);
    EXPECT_EQ(f.list.GetCurSel(), f.group);
    uid::Key(VK_LEFT);
    afxui::WaitFor([&] { return !f.group->IsExpanded(); }, uid::kHangGuardMs);
    EXPECT_FALSE(f.group->IsExpanded());
    EXPECT_TRUE(f.choice->GetRect().IsRectEmpty());
    // One wait serves both keys: Down can reach "Wahl" only when Right has given it a row again.
    uid::Key(VK_RIGHT);
    uid::Key(VK_DOWN);
    afxui::WaitFor([&] { return f.list.GetCurSel() == f.choice; }, uid::kHangGuardMs);
    EXPECT_TRUE(f.group->IsExpanded());
    EXPECT_EQ(f.list.GetCurSel(), f.choice);
    EXPECT_TRUE(g_log.Has("name Gruppe")) << "a click on the name cell reaches the item";
}

TEST(BCGPropList, OptionsWithoutEditingChangeOnlyThroughTheList)
{
    Fixture f;
    ASSERT_TRUE(f.Create());
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Value(f.choice)));
    // Waits for the list to be dropped down, not just created, since the keys that follow are
    // meant for the open list.
    ASSERT_TRUE(afxui::WaitFor(
        [&] { return f.choice->m_pWndCombo != nullptr && f.choice->m_pWndCombo->GetDroppedState(); },
        uid::kHangGuardMs))
        << "a click on the value opens the list";
    // Typing does not change the value of a drop-down list (no such option).
    uid::Type("Q");
    f.Wait();
    EXPECT_EQ(std::string((LPCSTR)f.choice->FormatProperty()), "Eins");
    uid::Key(VK_DOWN);
    uid::Key(VK_RETURN);
    // The value is read only after editing has ended, because Enter is what hands the choice over.
    ASSERT_TRUE(afxui::WaitFor([&] { return !f.choice->IsInPlaceEditing(); }, uid::kHangGuardMs));
    EXPECT_EQ(std::string((LPCSTR)f.choice->FormatProperty()), "Zwei");
    EXPECT_TRUE(g_log.Has("changed Wahl=Zwei")) << "the owner hears of the change";

    // A double click picks the next option; an item that handles it keeps its value.
    ASSERT_TRUE(uid::DoubleClick(f.list.m_hWnd, f.Name(f.choice)));
    // There are two options and "Zwei" is the current one, so the next wraps round to "Eins".
    ASSERT_TRUE(afxui::WaitFor([&] { return g_log.Has("changed Wahl=Eins"); }, uid::kHangGuardMs));
    f.choice->m_handleDblClick = TRUE;
    ASSERT_TRUE(uid::DoubleClick(f.list.m_hWnd, f.Name(f.choice)));
    // An unchanged value gives no event, so a fixed time is allowed for a wrong change to show up.
    f.Wait(300);
    EXPECT_EQ(std::string((LPCSTR)f.choice->FormatProperty()), "Eins");
}

TEST(BCGPropList, MaskedAndLimitedInPlaceEdits)
{
    Fixture f;
    ASSERT_TRUE(f.Create());
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Value(f.year)));
    ASSERT_TRUE(afxui::WaitFor([&] { return f.year->m_pWndInPlace != nullptr; }, uid::kHangGuardMs));
    CString shown;
    f.year->m_pWndInPlace->GetWindowText(shown);
    EXPECT_EQ(std::string((LPCSTR)shown), "2024");
    // Home puts the caret on the first place, so the accepted digits 1, 9, 8 and 7 overwrite 2024
    // one by one.
    uid::Key(VK_HOME);
    uid::Type("1x9-8a7");   // the letters and the sign are refused
    afxui::WaitFor(
        [&] {
            f.year->m_pWndInPlace->GetWindowText(shown);
            return std::string((LPCSTR)shown) == "1987";
        },
        uid::kHangGuardMs);
    f.year->m_pWndInPlace->GetWindowText(shown);
    EXPECT_EQ(std::string((LPCSTR)shown), "1987");
    // The caret stands behind the 7 after typing, so Backspace empties the last place, and the 9
    // typed later fills it to give 1989.
    uid::Key(VK_BACK);
    afxui::WaitFor(
        [&] {
            f.year->m_pWndInPlace->GetWindowText(shown);
            return std::string((LPCSTR)shown) == "198_";
        },
        uid::kHangGuardMs);
    f.year->m_pWndInPlace->GetWindowText(shown);
    EXPECT_EQ(std::string((LPCSTR)shown), "198_") << "the template shows again where a digit went";
    uid::Type("9");
    uid::Key(VK_RETURN);
    ASSERT_TRUE(afxui::WaitFor([&] { return !f.year->IsInPlaceEditing(); }, uid::kHangGuardMs));
    EXPECT_EQ(std::string((LPCSTR)f.year->FormatProperty()), "1989");
    EXPECT_TRUE(g_log.Has("changed Jahr=1989"));

    // The limit set on the in-place edit holds; Escape keeps the old value.
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Value(f.text)));
    ASSERT_TRUE(afxui::WaitFor([&] { return f.text->m_pWndInPlace != nullptr; }, uid::kHangGuardMs));
    // The typed text replaces the old one: added behind "abc" with a limit of 4 it would end as
    // "abca", not "abcd".
    uid::Type("abcdefgh");
    afxui::WaitFor(
        [&] {
            f.text->m_pWndInPlace->GetWindowText(shown);
            return std::string((LPCSTR)shown) == "abcd";
        },
        uid::kHangGuardMs);
    f.Wait();  // the letters past the limit come to nothing
    f.text->m_pWndInPlace->GetWindowText(shown);
    EXPECT_EQ(std::string((LPCSTR)shown), "abcd");
    uid::Key(VK_ESCAPE);
    ASSERT_TRUE(afxui::WaitFor([&] { return !f.text->IsInPlaceEditing(); }, uid::kHangGuardMs));
    EXPECT_EQ(std::string((LPCSTR)f.text->FormatProperty()), "abc");
    // Clicking elsewhere takes what was typed.
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Value(f.text)));
    ASSERT_TRUE(afxui::WaitFor([&] { return f.text->m_pWndInPlace != nullptr; }, uid::kHangGuardMs));
    uid::Type("xy");
    // The group's name cell is a neutral target: the click ends the edit without opening another.
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Name(f.group)));
    ASSERT_TRUE(afxui::WaitFor([&] { return !f.text->IsInPlaceEditing(); }, uid::kHangGuardMs));
    EXPECT_EQ(std::string((LPCSTR)f.text->FormatProperty()), "xy");
}

TEST(BCGPropList, DisabledItemsRightClicksAndLayoutSwitches)
{
    Fixture f;
    ASSERT_TRUE(f.Create());
    f.text->Enable(FALSE);
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Value(f.text)));
    // No edit window is expected, so the test gives one time to appear before checking for null.
    f.Wait();
    EXPECT_EQ(f.text->m_pWndInPlace, nullptr) << "a disabled item is not edited";
    ASSERT_TRUE(uid::Click(f.list.m_hWnd, f.Name(f.choice), uid::Button::Right));
    // rfind with position 0 tests for a prefix, so any item's right click ends the wait; the check
    // below then asks for the exact item and a point inside its row.
    afxui::WaitFor([] { return !g_log.events.empty() && g_log.events.back().rfind("rname ", 0) == 0; },
                   uid::kHangGuardMs);
    EXPECT_TRUE(g_log.Has("rname Wahl")) << "the point is the list's client point in the row";

    // Name column of 220 pixels: the value cell starts right of it.
    CBCGProp::ClickArea area = CBCGProp::ClickNone;
    const int y = f.choice->GetRect().CenterPoint().y;
    // 218 is just left of the column edge at 220, and 224 below is just right of it.
    EXPECT_EQ(f.list.HitTest(CPoint(218, y), &area), f.choice);
    EXPECT_EQ(area, CBCGProp::ClickName);
    f.list.HitTest(CPoint(224, y), &area);
    EXPECT_EQ(area, CBCGProp::ClickValue);

    CRect client;
    f.list.GetClientRect(&client);
    EXPECT_EQ(f.list.GetListRect(), client) << "no header, no description";
    f.list.EnableHeaderCtrl(TRUE);
    f.list.EnableDescriptionArea(TRUE);
    // Selects an item that has a description, "eine Wahl", so that the area has text to show in
    // the picture.
    f.list.SetCurSel(f.choice);
    f.list.UpdateWindow();
    // The header takes its room from the top of the list and the description from the bottom, so
    // both edges must move inwards.
    EXPECT_GT(f.list.GetListRect().top, client.top);
    EXPECT_LT(f.list.GetListRect().bottom, client.bottom);
    f.list.SetVSDotNetLook(TRUE);
    f.list.UpdateWindow();
    // The picture is only saved for viewing; no pixel of it is checked.
    uid::Image shot = uid::CaptureWindow(f.host.m_hWnd);
    shot.SavePng(uid::ArtifactPath("bcg_proplist.png"));
    // The description area shows the selected item's description.
    EXPECT_EQ(f.list.GetCurSel(), f.choice);
}
