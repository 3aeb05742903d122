// The kit's font combo box and colour dialog on real windows (Wine under Xvfb): the combo as a
// dialog control lists what the system's font enumeration reports, filters by type, pitch and
// character set, selects by face and draws its items; the colour dialog opens at its starting
// colour over the system's dialog and hands back what was chosen there.
#include <gtest/gtest.h>

#include <BCGKit.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "afx_ui_helpers.h"
#include "bcg_label_res.h"
#include "uidriver.h"

namespace {

class CLabelKitApp : public CWinApp {
public:
    CLabelKitApp() : CWinApp("bcg_label_tests") {}
};
// The constructor registers the application object with the framework, so it has to exist before a
// test creates a window.
CLabelKitApp theApp;

// What the system reports: face -> first record's character set, pitch and type.
struct Reported {
    BYTE charSet;
    BYTE pitch;
    int type;
};

// An empty face name with DEFAULT_CHARSET asks GDI for the faces in all character sets, so the
// same face can arrive more than once.
std::map<std::string, Reported> ReportedFaces()
{
    std::map<std::string, Reported> faces;
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    HDC dc = ::GetDC(nullptr);
    ::EnumFontFamiliesExA(
        dc, &lf,
        [](const LOGFONTA* f, const TEXTMETRICA*, DWORD type, LPARAM lp) -> int {
            // A lambda without captures converts to the plain callback pointer GDI wants, so the
            // map travels through the LPARAM.
            auto* m = reinterpret_cast<std::map<std::string, Reported>*>(lp);
            // Names starting with @ are the variants for vertical writing and are left out of the
            // comparison. emplace does nothing for a face already in the map, which is how the
            // first record wins.
            if (f->lfFaceName[0] != '@')
                m->emplace(f->lfFaceName, Reported{f->lfCharSet, f->lfPitchAndFamily, int(type)});
            // Any value but 0 keeps the enumeration going; 0 would end it after the first font.
            return 1;
        },
        (LPARAM)&faces, 0);
    ::ReleaseDC(nullptr, dc);
    return faces;
}

std::string ItemText(CComboBox& c, int i)
{
    CString s;
    c.GetLBText(i, s);
    return std::string(s);
}

class CFontsDialog : public CDialog {
public:
    CBCGFontComboBox drawn;
    CBCGFontComboBox plain;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The dialog template has already created both controls, so the combo objects are attached
        // to them, and only then does Setup fill the lists.
        drawn.SubclassDlgItem(IDC_LABEL_FONT, this);
        plain.SubclassDlgItem(IDC_LABEL_FONT_PLAIN, this);
        drawn.Setup();
        plain.Setup();
        return TRUE;
    }
};

class FontComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog is modeless, so the test body runs while it is open. If this assertion fails,
        // the body is skipped but TearDown still runs, which is why that checks for a window.
        ASSERT_TRUE(dlg.Create(IDD_LABEL_FONTS, nullptr));
        dlg.SetWindowPos(nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dlg.ShowWindow(SW_SHOW);
        afxui::Pump();
    }
    void TearDown() override
    {
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
    }
    CFontsDialog dlg;
};

TEST_F(FontComboTest, ListsEveryFaceTheSystemReportsOnceWithItsDescription)
{
    const auto faces = ReportedFaces();
    ASSERT_GT(faces.size(), 3u) << "the prefix has fonts";
    for (CBCGFontComboBox* c : {&dlg.drawn, &dlg.plain}) {
        std::set<std::string> listed;
        // Equal counts, no face listed twice and each listed face found in the map prove together
        // that both sets are the same.
        ASSERT_EQ(c->GetCount(), (int)faces.size());
        std::string prev;
        for (int i = 0; i < c->GetCount(); ++i) {
            const std::string text = ItemText(*c, i);
            CBCGFontDesc* d = c->GetFontDesc(i);
            ASSERT_NE(d, nullptr) << text;
            EXPECT_EQ(text, std::string(d->m_strName));
            EXPECT_TRUE(listed.insert(text).second) << "twice: " << text;
            // prev starts empty and sorts before any name, so the first item passes.
            EXPECT_LE(lstrcmpiA(prev.c_str(), text.c_str()), 0) << "sorted by face";
            prev = text;
            auto it = faces.find(text);
            ASSERT_NE(it, faces.end()) << text;
            EXPECT_EQ(d->m_nCharSet, it->second.charSet) << text;
            EXPECT_EQ(d->m_nPitchAndFamily, it->second.pitch) << text;
            // The mask keeps the raster (1), device (2) and TrueType (4) bits, so other bits in
            // the reported type do not matter.
            EXPECT_EQ(d->m_nType, it->second.type & 7) << text;
        }
    }
}

TEST_F(FontComboTest, FiltersByTypePitchAndCharacterSet)
{
    const auto faces = ReportedFaces();
    struct Case {
        int type;
        BYTE charSet;
        BYTE pitch;
    } cases[] = {
        {TRUETYPE_FONTTYPE, DEFAULT_CHARSET, DEFAULT_PITCH},
        {DEVICE_FONTTYPE | RASTER_FONTTYPE | TRUETYPE_FONTTYPE, DEFAULT_CHARSET, FIXED_PITCH},
        {DEVICE_FONTTYPE | RASTER_FONTTYPE | TRUETYPE_FONTTYPE, DEFAULT_CHARSET, VARIABLE_PITCH},
        {DEVICE_FONTTYPE | RASTER_FONTTYPE | TRUETYPE_FONTTYPE, SYMBOL_CHARSET, DEFAULT_PITCH},
    };
    // A single filter may rightly find nothing, for example on a system without symbol fonts. The
    // total makes sure that the loop has checked at least one font.
    int total = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(dlg.plain.Setup(c.type, c.charSet, c.pitch));
        const int n = dlg.plain.GetCount();
        total += n;
        for (int i = 0; i < n; ++i) {
            CBCGFontDesc* d = dlg.plain.GetFontDesc(i);
            ASSERT_NE(d, nullptr);
            if (c.type == TRUETYPE_FONTTYPE) {
                EXPECT_TRUE(d->m_nType & TRUETYPE_FONTTYPE) << d->m_strName.GetString();
            }
            if (c.pitch != DEFAULT_PITCH) {
                // The low two bits hold the pitch and the high bits the family: 0x31 & 3 is 1,
                // which is FIXED_PITCH.
                EXPECT_EQ(d->m_nPitchAndFamily & 3, c.pitch) << d->m_strName.GetString();
            }
            if (c.charSet != DEFAULT_CHARSET) {
                EXPECT_EQ(d->m_nCharSet, c.charSet) << d->m_strName.GetString();
            }
        }
        EXPECT_LE(n, (int)faces.size());
    }
    EXPECT_GT(total, 0);
    // Fixed and variable pitch together cover every face.
    dlg.plain.Setup(7, DEFAULT_CHARSET, FIXED_PITCH);
    // The 7 joins the three type flags, 1 + 2 + 4. A face listed under both pitches, or under
    // neither, would upset the sum.
    const int fixed = dlg.plain.GetCount();
    dlg.plain.Setup(7, DEFAULT_CHARSET, VARIABLE_PITCH);
    EXPECT_EQ(fixed + dlg.plain.GetCount(), (int)faces.size());
}

TEST_F(FontComboTest, SelectsByFaceAndCharacterSet)
{
    ASSERT_GT(dlg.drawn.GetCount(), 2);
    CBCGFontDesc* second = dlg.drawn.GetFontDesc(1);
    ASSERT_NE(second, nullptr);
    std::string lower = second->m_strName.GetString();
    // The lowered name checks that the search ignores case. tolower is defined only for unsigned
    // char values and EOF, hence the cast for letters above 127.
    for (char& ch : lower)
        ch = (char)tolower((unsigned char)ch);
    // Picks a character set that differs from the font's own, so the last case has the right name
    // and must still fail.
    const BYTE other = second->m_nCharSet == SYMBOL_CHARSET ? ANSI_CHARSET : SYMBOL_CHARSET;

    struct Case {
        std::string face;
        BYTE charSet;
        bool found;
    } cases[] = {
        {lower, DEFAULT_CHARSET, true},
        {std::string(second->m_strName), second->m_nCharSet, true},
        {"Keine solche Schrift", DEFAULT_CHARSET, false},
        {std::string(second->m_strName), other, false},
    };
    for (const Case& c : cases) {
        // Each case starts from item 0, so a SelectFont that does nothing shows up: 0 is neither
        // the expected 1 nor CB_ERR.
        dlg.drawn.SetCurSel(0);
        EXPECT_EQ(dlg.drawn.SelectFont(c.face.c_str(), c.charSet), c.found ? TRUE : FALSE) << c.face;
        if (c.found) {
            EXPECT_EQ(dlg.drawn.GetCurSel(), 1) << c.face;
            ASSERT_EQ(dlg.drawn.GetSelFont(), second);
        } else {
            // A failed search has to clear the selection, not keep the earlier item.
            EXPECT_EQ(dlg.drawn.GetCurSel(), CB_ERR) << c.face;
            EXPECT_EQ(dlg.drawn.GetSelFont(), nullptr);
        }
    }
    // The last case left nothing selected, so this selection is the work of the overload that
    // takes a description.
    EXPECT_TRUE(dlg.drawn.SelectFont(second));
    EXPECT_EQ(dlg.drawn.GetCurSel(), 1);
}

TEST_F(FontComboTest, OpenListDrawsFaceNamesWithTypeMarks)
{
    // The switch is static and counts for all font combos, so it is set before the list opens and
    // turned off again at the end.
    CBCGFontComboBox::m_bDrawUsingFont = TRUE;
    ASSERT_TRUE(uid::Activate(dlg.GetSafeHwnd()));
    dlg.drawn.SetFocus();
    dlg.drawn.ShowDropDown(TRUE);
    COMBOBOXINFO cbi{};
    cbi.cbSize = sizeof cbi;
    // The open list is a window of its own outside the combo, and this call supplies the handle
    // needed to watch and capture it.
    ASSERT_TRUE(::GetComboBoxInfo(dlg.drawn.GetSafeHwnd(), &cbi));
    ASSERT_TRUE(afxui::WaitFor([&] { return ::IsWindowVisible(cbi.hwndList) != FALSE; }, uid::kHangGuardMs))
        << "list opened";
    const int rowH = dlg.drawn.GetItemHeight(0);
    ASSERT_GE(rowH, 14);
    // Count rows whose text column carries ink and, for outline fonts, the navy mark.
    int withText = 0, marks = 0, expectedMarks = 0;
    const int rows = 4;
    uid::Image shot;
    // The list can be visible before it is painted, so each try takes a new picture and counts
    // again from zero.
    ASSERT_TRUE(afxui::WaitFor(
        [&] {
            shot = uid::CaptureWindow(cbi.hwndList);
            withText = marks = expectedMarks = 0;
            // The list may be scrolled, so row r on the screen belongs to item top + r.
            const int top = (int)dlg.drawn.SendMessage(CB_GETTOPINDEX);
            for (int r = 0; r < rows && top + r < dlg.drawn.GetCount(); ++r) {
                // With rows 16 high, row 1 covers 16 to 32. Its text area runs from 17 to 31,
                // starting at x = 22, right of the mark's 20 columns.
                RECT text{22, r * rowH + 1, shot.width - 4, (r + 1) * rowH - 1};
                RECT mark{0, r * rowH, 20, (r + 1) * rowH};
                // A fully white area has as many white pixels as its width times its height; fewer
                // means that something is drawn there.
                if (shot.Count(uid::MakeRgb(0xFF, 0xFF, 0xFF), 0, &text) < (text.right - text.left) * (text.bottom - text.top))
                    ++withText;
                const bool tt = (dlg.drawn.GetFontDesc(top + r)->m_nType & TRUETYPE_FONTTYPE) != 0;
                // The selected row is drawn in highlight colours; skip it for marks.
                if (tt && top + r != dlg.drawn.GetCurSel()) {
                    ++expectedMarks;
                    if (shot.Count(uid::MakeRgb(0, 0, 0x80), 40, &mark) > 0)
                        ++marks;
                }
            }
            return withText == rows && marks == expectedMarks;
        },
        uid::kHangGuardMs))
        << "rows with text " << withText << ", marks " << marks << "/" << expectedMarks;
    shot.SavePng(uid::ArtifactPath("bcg_font_combo_list.png"));
    dlg.drawn.ShowDropDown(FALSE);
    CBCGFontComboBox::m_bDrawUsingFont = FALSE;
}

// ---- colour dialog ----------------------------------------------------------------------------

// Waits for the system colour dialog on another thread, reads its red/green/blue fields,
// optionally types new values, and presses a button.
struct ColourAnswer {
    // Both fields are written on the helper thread, so the test may read them only after joining
    // it.
    std::string rgbSeen;
    bool found = false;
    void Run(const char* newRgb[3], int button)
    {
        // Standard dialogs share this window class, so the three fields looked up below confirm
        // that it is the colour dialog.
        HWND dlg = uid::WaitForWindow({.className = "#32770"}, uid::kHangGuardMs);
        if (!dlg)
            return;
        // The colour dialog's red, green and blue fields.
        HWND edits[3] = {::GetDlgItem(dlg, 706), ::GetDlgItem(dlg, 707), ::GetDlgItem(dlg, 708)};
        if (!edits[0] || !edits[1] || !edits[2])
            return;
        found = true;
        for (HWND e : edits) {
            if (!rgbSeen.empty())
                rgbSeen += ",";
            rgbSeen += uid::WindowText(e);
        }
        // SendMessage returns after the field has taken its text, so the values are in place
        // before the button's command is posted. Without new values the starting colour stays.
        if (newRgb)
            for (int i = 0; i < 3; ++i)
                ::SendMessageA(edits[i], WM_SETTEXT, 0, (LPARAM)newRgb[i]);
        ::PostMessageA(dlg, WM_COMMAND, button, (LPARAM)::GetDlgItem(dlg, button));
    }
};

TEST(ColorDialogTest, OpensAtStartingColourAndReturnsTheChoice)
{
    const char* chosen[3] = {"10", "200", "30"};
    struct Case {
        const char* name;
        const char** rgb;
        int button;
        INT_PTR result;
        COLORREF colour;
    } cases[] = {
        {"OK unchanged", nullptr, IDOK, IDOK, RGB(100, 100, 100)},
        {"new values", chosen, IDOK, IDOK, RGB(10, 200, 30)},
        {"cancelled", chosen, IDCANCEL, IDCANCEL, RGB(100, 100, 100)},
    };
    for (const Case& c : cases) {
        CBCGColorDialog d(RGB(100, 100, 100));
        ColourAnswer ans;
        // The helper has to be running before DoModal, which blocks this thread until the dialog
        // is closed.
        std::thread t([&] { ans.Run(c.rgb, c.button); });
        const INT_PTR r = d.DoModal();
        // The thread holds references to ans and c, so it must end before they are read or go out
        // of scope.
        t.join();
        ASSERT_TRUE(ans.found) << c.name << ": the colour dialog opened";
        EXPECT_EQ(ans.rgbSeen, "100,100,100") << c.name;
        EXPECT_EQ(r, c.result) << c.name;
        // The cancelled case types new values too, and must still report the starting colour.
        EXPECT_EQ(d.GetColor(), c.colour) << c.name;
    }
}

}  // namespace
