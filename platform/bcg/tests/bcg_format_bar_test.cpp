// The kit's toolbar font combos and colour menu button on a real toolbar (Wine under Xvfb):
// the face combo lists the system's faces and selects by face, the size combo lists the sizes
// of a face and reads sizes in twips, the colour button opens its palette in columns with the
// colours' names, and a choice (by a real click) delivers the command with the colour; the
// kit's button shows its face colour.
#include <gtest/gtest.h>

#include <BCGKit.h>

#include <set>
#include <string>
#include <thread>

#include "afx_ui_helpers.h"
#include "uidriver.h"

namespace {

constexpr UINT ID_FONT = 61451;
constexpr UINT ID_SIZE = 61452;
constexpr UINT ID_COLOR = 32831;

struct NamedColour {
    // A COLORREF keeps red in its lowest byte: 0x00008B is dark red and 0x8B0000 is dark blue.
    COLORREF value;
    const char* name;
};
// A palette of 40 colours with names, as a program hands it to the button.
const NamedColour kColours[40] = {
    {0x000000, "Black"}, {0x002AA5, "Brown"}, {0x404000, "Dark Olive Green"}, {0x005500, "Dark Green"},
    {0x5E0000, "Dark Teal"}, {0x8B0000, "Dark Blue"}, {0x82004B, "Indigo"}, {0x282828, "Gray-80%"},
    {0x00008B, "Dark Red"}, {0x2068FF, "Orange"}, {0x008B8B, "Dark Yellow"}, {0x009300, "Green"},
    {0x8E8E38, "Teal"}, {0xFF0000, "Blue"}, {0xC07B7B, "Blue-Gray"}, {0x666666, "Gray-50%"},
    {0x0000FF, "Red"}, {0x5BADFF, "Light Orange"}, {0x32CD32, "Lime"}, {0x71B33C, "Sea Green"},
    {0xCCCC33, "Aqua"}, {0xC09E7D, "Light Blue"}, {0x800080, "Violet"}, {0x7F7F7F, "Gray-40%"},
    {0xCBC0FF, "Pink"}, {0x00D7FF, "Gold"}, {0x00FFFF, "Yellow"}, {0x00FF00, "Bright Green"},
    {0xFFFF00, "Turquoise"}, {0xFFCC00, "Sky Blue"}, {0x6680EA, "Plum"}, {0xC0C0C0, "Gray-25%"},
    {0xE1E4FF, "Rose"}, {0x99FEFF, "Tan"}, {0xE0FFFF, "Light Yellow"}, {0xCCFFCC, "Light Green "},
    {0xFFFFCC, "Light Turquoise"}, {0xFFCC99, "Pale Blue"}, {0xFF99CC, "Lavender"}, {0xFFFFFF, "White"},
};

std::string ItemOf(CComboBox* c, int i)
{
    CString s;
    c->GetLBText(i, s);
    return std::string(s);
}

// A window with a toolbar holding the font combos and the colour button; records commands.
class CFormatHost : public CWnd {
public:
    CBCGToolBar bar;
    CPalette palette;
    std::vector<UINT> commands;

    // Builds the host window, the toolbar inside it, the palette and the buttons, in that order.
    // The layout comes last, because the size of the bar depends on the buttons it holds.
    bool Create()
    {
        if (!CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1)),
                      "Format", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 560, 200, nullptr, nullptr))
            return false;
        if (!bar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP))
            return false;
        // The bar's commands are to reach this window directly and not go through a frame, so that
        // OnCommand can record them.
        bar.SetOwner(this);
        bar.SetRouteCommandsViaFrame(FALSE);
        // LOGPALETTE already includes one entry, so the buffer has room for 41, one more than is
        // used.
        std::vector<BYTE> buf(sizeof(LOGPALETTE) + 40 * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        // GDI expects this fixed version number in a logical palette.
        lp->palVersion = 0x300;
        lp->palNumEntries = 40;
        PALETTEENTRY* entries = lp->palPalEntry;
        for (int i = 0; i < 40; ++i) {
            entries[i].peRed = GetRValue(kColours[i].value);
            entries[i].peGreen = GetGValue(kColours[i].value);
            entries[i].peBlue = GetBValue(kColours[i].value);
            entries[i].peFlags = 0;
            // The names are registered through a static method and belong to the colour value, not
            // to one button. GetColorName looks them up by colour later.
            CBCGColorMenuButton::SetColorName(kColours[i].value, kColours[i].name);
        }
        palette.CreatePalette(lp);
        // The 7 joins the raster, device and TrueType flags. The face test enumerates with the
        // same value and character set, so it can compare the counts.
        bar.InsertButton(CBCGToolbarFontCombo(ID_FONT, -1, 7, DEFAULT_CHARSET, CBS_DROPDOWN, 200));
        bar.InsertButton(CBCGToolbarButton(0, -1));
        bar.InsertButton(CBCGToolbarFontSizeCombo(ID_SIZE, -1, CBS_DROPDOWN, 60));
        CBCGColorMenuButton colour(ID_COLOR, "Text Color...", &palette);
        colour.EnableAutomaticButton("Automatic", ::GetSysColor(COLOR_WINDOWTEXT));
        colour.EnableOtherButton("More Colors...");
        colour.EnableDocumentColors("Document's Colors");
        // Eight columns put the 40 colours into 5 rows, and the palette test works out its cell
        // positions from the same 8.
        colour.SetColumnsNumber(8);
        colour.EnableTearOff(61454, 5, 2);
        bar.InsertButton(colour);
        CRect rc;
        GetClientRect(&rc);
        // Only the height comes from the calculated layout; the width follows the host's client
        // area. AdjustLayout runs after the resize, so the buttons are placed for the final size.
        CSize sz = bar.CalcFixedLayout(TRUE, TRUE);
        bar.SetWindowPos(nullptr, 0, 0, rc.Width(), sz.cy, SWP_NOZORDER);
        bar.AdjustLayout();
        return true;
    }
    template <class T>
    T* Button(UINT id)
    {
        // Asks the bar for its button, since the objects made in Create are gone once it returns.
        // The cast gives null when the button is of another class, and the tests check for that.
        return dynamic_cast<T*>(bar.GetButton(bar.CommandToIndex(id)));
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Menu and toolbar commands carry 0 here, while a control's notification carries its
        // window handle. This keeps messages from the combo boxes out of the record.
        if (lParam == 0)
            commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

class FormatBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Create());
        afxui::Pump();
    }
    void TearDown() override
    {
        if (host.GetSafeHwnd())
            host.DestroyWindow();
    }
    CFormatHost host;
};

TEST_F(FormatBarTest, FaceComboListsTheSystemFacesAndSelectsByFace)
{
    auto* font = host.Button<CBCGToolbarFontCombo>(ID_FONT);
    ASSERT_NE(font, nullptr);
    CComboBox* combo = font->GetComboBox();
    ASSERT_NE(combo, nullptr);
    const auto faces = BCGEnumFonts(7, DEFAULT_CHARSET, DEFAULT_PITCH);
    ASSERT_EQ(combo->GetCount(), (int)faces.size());
    ASSERT_GT(faces.size(), 2u);
    const CString face = faces[1]->m_strName;

    // The lowered name must still find the face, and the description has to give back the original
    // spelling.
    CString lower = face;
    lower.MakeLower();
    EXPECT_TRUE(font->SetFont(lower));
    ASSERT_NE(font->GetFontDesc(), nullptr);
    EXPECT_EQ(std::string(font->GetFontDesc()->m_strName), std::string(face));
    EXPECT_EQ(font->GetFontDesc()->m_nCharSet, faces[1]->m_nCharSet);

    // A face that is not listed shows as text but gives no description.
    EXPECT_FALSE(font->SetFont("Keine Schrift"));
    EXPECT_EQ(uid::WindowText(combo->GetSafeHwnd()), "Keine Schrift");
    EXPECT_EQ(font->GetFontDesc(), nullptr);
    font->ClearText();
    EXPECT_EQ(uid::WindowText(combo->GetSafeHwnd()), "");
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
}

TEST_F(FormatBarTest, SizeComboListsSizesOfTheFaceAndReadsTwips)
{
    auto* size = host.Button<CBCGToolbarFontSizeCombo>(ID_SIZE);
    ASSERT_NE(size, nullptr);
    CComboBox* combo = size->GetComboBox();
    ASSERT_NE(combo, nullptr);

    // A scalable face: the usual sizes; the text stays.
    size->SetTwipSize(210);
    EXPECT_EQ(uid::WindowText(combo->GetSafeHwnd()), "10.5");
    std::string scalable;
    // The loop overwrites the name each time and so ends with the last TrueType face.
    for (const auto& f : BCGEnumFonts(TRUETYPE_FONTTYPE, DEFAULT_CHARSET, DEFAULT_PITCH))
        scalable = f->m_strName.GetString();
    ASSERT_FALSE(scalable.empty());
    size->RebuildFontSizes(scalable.c_str());
    std::string sizes;
    for (int i = 0; i < combo->GetCount(); ++i)
        sizes += ItemOf(combo, i) + " ";
    // These are 16 sizes, and 10.5 is not among them. The checks that follow thus show that
    // refilling the list keeps a size it does not contain.
    EXPECT_EQ(sizes, "8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72 ");
    EXPECT_EQ(uid::WindowText(combo->GetSafeHwnd()), "10.5");
    EXPECT_EQ(size->GetTwipSize(), 210);

    // A bitmap face (when the system has one): only the sizes it was made in.
    const auto rasters = BCGEnumFonts(RASTER_FONTTYPE, DEFAULT_CHARSET, DEFAULT_PITCH);
    if (!rasters.empty()) {
        size->RebuildFontSizes(rasters[0]->m_strName);
        EXPECT_GT(combo->GetCount(), 0);
        // Fewer than 16 entries tells this list apart from the usual one for scalable faces.
        EXPECT_LT(combo->GetCount(), 16) << rasters[0]->m_strName.GetString();
    }

    // What the box holds, read in twips.
    struct Case {
        const char* text;
        // An empty box reads as -1 and text that is no valid size as -2. Point and comma both mark
        // decimals, and blanks around the number are ignored. 2000 points give 2000 * 20 = 40000,
        // while 1234567 is refused as too large; 0 is accepted.
        int twips;
    } cases[] = {{"12", 240}, {"10.5", 210}, {"10,5", 210}, {" 8 ", 160}, {"", -1}, {"abc", -2},
                 {"12pt", -2}, {"2000", 40000}, {"1234567", -2}, {"0", 0}};
    for (const Case& c : cases) {
        combo->SetWindowText(c.text);
        EXPECT_EQ(size->GetTwipSize(), c.twips) << "'" << c.text << "'";
    }
}

TEST_F(FormatBarTest, ColourButtonOpensNamedPaletteInColumnsAndDeliversTheChoice)
{
    auto* colour = host.Button<CBCGColorMenuButton>(ID_COLOR);
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(uid::Activate(host.GetSafeHwnd()));
    CRect rb;
    // The rectangle is in the bar's own coordinates and is used again below to find the colour
    // strip.
    host.bar.GetItemRect(host.bar.CommandToIndex(ID_COLOR), &rb);
    ASSERT_TRUE(uid::Click(host.bar.GetSafeHwnd(), {rb.CenterPoint().x, rb.CenterPoint().y}));
    // Set inside the wait below, which asks again until the click has opened a visible palette.
    CBCGColorPopup* popup = nullptr;
    ASSERT_TRUE(afxui::WaitFor(
        [&] { return (popup = CBCGColorMenuButton::GetActivePopup()) && popup->IsWindowVisible(); },
        uid::kHangGuardMs))
        << "the palette opened";
    EXPECT_TRUE(host.commands.empty()) << "opening delivers nothing";

    // The 40 colours in order, 8 to a row, each with its name and drawn in its colour.
    ASSERT_EQ(popup->GetCellCount(), 40);
    uid::Image shot;
    ASSERT_TRUE(afxui::WaitFor(
        [&] {
            shot = uid::CaptureWindow(popup->GetSafeHwnd());
            // The last cell is white and the first is black. A popup still filled with one colour
            // cannot meet both conditions, so passing them means that the cells have been drawn.
            const CPoint c = popup->GetCellRect(39).CenterPoint();
            return !shot.Empty() && shot.At(c.x, c.y) == uid::FromColorRef(kColours[39].value) &&
                   shot.At(popup->GetCellRect(0).CenterPoint().x, popup->GetCellRect(0).CenterPoint().y) == 0;
        },
        uid::kHangGuardMs));
    shot.SavePng(uid::ArtifactPath("bcg_colour_popup.png"));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(popup->GetCellColor(i), kColours[i].value) << i;
        EXPECT_EQ(std::string(CBCGColorMenuButton::GetColorName(popup->GetCellColor(i))), kColours[i].name) << i;
        const CRect r = popup->GetCellRect(i);
        // Cell 19 lies in column 19 % 8 = 3 and row 19 / 8 = 2, so its left edge must match cell 3
        // and its top must match cell 16.
        EXPECT_EQ(r.left, popup->GetCellRect(i % 8).left) << i << ": column " << i % 8;
        EXPECT_EQ(r.top, popup->GetCellRect((i / 8) * 8).top) << i << ": row " << i / 8;
        // The first cell of a row has no neighbour on its left.
        if (i % 8) {
            EXPECT_GT(r.left, popup->GetCellRect(i - 1).left) << i;
        }
        const CPoint c = r.CenterPoint();
        EXPECT_EQ(shot.At(c.x, c.y), uid::FromColorRef(kColours[i].value)) << kColours[i].name;
    }
    EXPECT_FALSE(popup->GetAutomaticRect().IsRectEmpty());
    EXPECT_FALSE(popup->GetOtherRect().IsRectEmpty());
    EXPECT_FALSE(popup->GetDocLabelRect().IsRectEmpty());
    EXPECT_EQ(colour->GetTearOffID(), 61454u);

    // A real click on "Dark Red": the command, the colour of the command, the button's strip.
    const CPoint cell = popup->GetCellRect(8).CenterPoint();
    ASSERT_TRUE(uid::Click(popup->GetSafeHwnd(), {cell.x, cell.y}));
    ASSERT_TRUE(afxui::WaitFor([&] { return !host.commands.empty(); }, uid::kHangGuardMs)) << "the command arrived";
    // Comparing the whole list also catches a command that is delivered twice.
    EXPECT_EQ(host.commands, std::vector<UINT>{ID_COLOR});
    // The lookup is static and needs only the command id, so a command handler can get the colour
    // without having the button.
    EXPECT_EQ(CBCGColorMenuButton::GetColorByCmdID(ID_COLOR), (COLORREF)0x00008B);
    EXPECT_EQ(CBCGColorMenuButton::GetActivePopup(), nullptr);
    EXPECT_TRUE(afxui::WaitFor(
        [&] {
            uid::Image b = uid::CaptureWindow(host.bar.GetSafeHwnd());
            // Covers the four pixel rows from bottom - 6 to bottom - 3, set in from both sides.
            // More than 10 pixels of the exact colour are enough, so the strip's precise size does
            // not matter.
            RECT strip{rb.left + 4, rb.bottom - 6, rb.right - 14, rb.bottom - 2};
            return b.Count(uid::FromColorRef(0x00008B), 0, &strip) > 10;
        },
        uid::kHangGuardMs))
        << "the strip shows the chosen colour";
}

TEST_F(FormatBarTest, OtherColoursOpensTheColourDialogAndDeliversItsChoice)
{
    auto* colour = host.Button<CBCGColorMenuButton>(ID_COLOR);
    ASSERT_NE(colour, nullptr);
    CBCGColorPopup* popup = colour->OpenPopup(&host.bar);
    ASSERT_NE(popup, nullptr);
    std::string seen;
    // Choose does not return while the colour dialog is open, so a second thread has to fill it in
    // and press OK.
    std::thread answer([&] {
        HWND dlg = uid::WaitForWindow({.className = "#32770"}, uid::kHangGuardMs);
        if (!dlg)
            return;
        seen = "open";
        const char* rgb[3] = {"1", "2", "3"};
        // The ids 706, 707 and 708 are the red, green and blue fields. The texts are sent and OK
        // is posted afterwards, so the values are in place before the dialog closes.
        for (int i = 0; i < 3; ++i)
            ::SendMessageA(::GetDlgItem(dlg, 706 + i), WM_SETTEXT, 0, (LPARAM)rgb[i]);
        ::PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    // -2 chooses the button for other colours; -1, used further down, chooses the automatic one.
    // Cells have indexes from 0 up.
    popup->Choose(-2);
    // The thread writes seen, so it has to be joined before the value is read.
    answer.join();
    EXPECT_EQ(seen, "open");
    ASSERT_TRUE(afxui::WaitFor([&] { return !host.commands.empty(); }, uid::kHangGuardMs));
    // The choice must arrive in both places, the lookup by command id and the button itself.
    EXPECT_EQ(CBCGColorMenuButton::GetColorByCmdID(ID_COLOR), RGB(1, 2, 3));
    EXPECT_EQ(colour->GetColor(), RGB(1, 2, 3));

    // Automatic.
    host.commands.clear();
    // The record was emptied before this, so the wait can end only on a new command. The automatic
    // choice is reported as -1 and not as the window text colour given to EnableAutomaticButton.
    colour->OpenPopup(&host.bar)->Choose(-1);
    ASSERT_TRUE(afxui::WaitFor([&] { return !host.commands.empty(); }, uid::kHangGuardMs));
    EXPECT_EQ(CBCGColorMenuButton::GetColorByCmdID(ID_COLOR), (COLORREF)-1);
}

TEST(KitButtonTest, FaceColourFillsTheButton)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_BTNFACE + 1)), "Knopf",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 240, 140, nullptr, nullptr));
    CBCGButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 120, 50), &parent, 1052));
    button.SetFaceColor(RGB(0x64, 0x64, 0x64));
    EXPECT_EQ(button.GetFaceColor(), RGB(0x64, 0x64, 0x64));
    EXPECT_TRUE(afxui::WaitFor(
        [&] {
            uid::Image img = uid::CaptureWindow(button.GetSafeHwnd());
            // The button is 100 by 30, so more than 1500 of its 3000 pixels must have exactly this
            // colour. The other half leaves room for the border.
            return !img.Empty() && img.Count(uid::MakeRgb(0x64, 0x64, 0x64)) > img.width * img.height / 2;
        },
        uid::kHangGuardMs))
        << "the face shows the colour";
    // A second colour on the visible button shows that SetFaceColor brings about a repaint by
    // itself and that the first colour does not stick.
    button.SetFaceColor(RGB(0x10, 0xC0, 0x20));
    EXPECT_TRUE(afxui::WaitFor(
        [&] {
            uid::Image img = uid::CaptureWindow(button.GetSafeHwnd());
            return !img.Empty() && img.Count(uid::MakeRgb(0x10, 0xC0, 0x20)) > img.width * img.height / 2;
        },
        uid::kHangGuardMs));
    // Destroying the parent also destroys the button's window, and it happens here while both C++
    // objects still exist.
    parent.DestroyWindow();
}

}  // namespace
