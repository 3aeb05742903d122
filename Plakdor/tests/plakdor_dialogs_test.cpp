// The objects' dialogs driven by messages: text effects (radius change moves the rect, Cancel
// restores), serial number (fresh character format, values rebuilt), bitmap adjustment
// (Preview applies, Cancel restores). A screenshot of each is written when PLAKDOR_SHOTS names
// a folder.
#include <gtest/gtest.h>

#include "Dib.h"
#include "ObjectDialogs.h"
#include "PictureObject.h"
#include "SerialNumberObject.h"
#include "TextEffectObject.h"
#include "plakdor_test_util.h"
#include "resource.h"

#include <BCGFontComboBox.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <cstring>

using namespace plakdor_test;

namespace {

// Filled through Collect, a plain function with no context pointer, so the list has to be global.
// SetUp clears it, which lets a test treat any entry as a message raised during its own run.
std::vector<std::string> g_messages;
void Collect(const char* text) { g_messages.push_back(text); }

// Copies the window's area from the screen into a 24-bit bitmap file. Without PLAKDOR_SHOTS it
// returns before the window is touched, so ordinary runs don't pay the half second of waiting.
void Shot(CWnd& wnd, const char* name)
{
    const char* dir = std::getenv("PLAKDOR_SHOTS");
    if (!dir)
        return;
    // The pixels are read from the screen and not from the window, so anything lying over the
    // dialog would end up in the picture.
    wnd.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    wnd.UpdateWindow();
    const DWORD start = GetTickCount();
    // The unsigned difference stays right even when the tick count wraps to zero during the wait.
    while (GetTickCount() - start < 500) {  // let the controls paint (at most 0.5 s)
        PumpMessages();
        Sleep(20);
    }
    CRect r;
    wnd.GetWindowRect(&r);
    CDib dib;
    if (!dib.CreateEmpty(24, r.Width(), r.Height()) || !dib.CreateSection())
        return;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib.Section());
    HDC screen = GetDC(nullptr);
    BitBlt(mem, 0, 0, r.Width(), r.Height(), screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may batch drawing calls. The copy must have finished before the section's bits are read
    // by dib.Write below.
    GdiFlush();
    SelectObject(mem, old);
    DeleteDC(mem);
    CFile out;
    if (out.Open((std::string(dir) + "\\" + name + ".bmp").c_str(), CFile::modeCreate | CFile::modeWrite)) {
        CArchive ar(&out, CArchive::store);
        dib.Write(ar);
        // Closing the archive flushes its buffer into the file, so it has to happen while the file
        // is still open.
        ar.Close();
    }
}

// googletest builds a new fixture for each test, so each one gets its own part and view. The view
// serves as the dialogs' parent window.
class Dialogs : public testing::Test {
protected:
    void SetUp() override
    {
        g_messages.clear();
        SetLabelMessageSink(Collect);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // view's window.
        ASSERT_NE(part.view.m_hWnd, nullptr);
        part.view.ShowWindow(SW_SHOW);
    }
    void TearDown() override { SetLabelMessageSink(nullptr); }
    TestPart part;
};

} // namespace

// Radius 1100 -> 1000 shrinks the rect by 100 on each side and sets the effect's fields;
// Cancel puts the rect and properties of the moment of opening back.
TEST_F(Dialogs, TextEffectsRadiusAndCancel)
{
    CTextEffectObject t;
    t.props.text = "Rund";
    t.rect.SetRect(200, 200, 2400, 2400);
    ASSERT_TRUE(t.AttachPart(&part));
    {
        CTextEffectsDlg dlg(t.props, &part.view, &t, &part.view);
        ASSERT_TRUE(dlg.Create(IDD_TEXT_EFFECTS, &part.view));
        dlg.ShowWindow(SW_SHOW);
        char radius[32] = {};
        dlg.GetDlgItemTextA(IDC_TE_RADIUS, radius, sizeof radius);
        // The test never sets props.radius. The expected text matches half the rect's side: (2400
        // - 200) / 2 = 1100.
        EXPECT_STREQ(radius, "1100");
        EXPECT_GT(dlg.SendDlgItemMessage(IDC_TE_FONT, CB_GETCOUNT, 0, 0), 0);
        dlg.SetDlgItemTextA(IDC_TE_RADIUS, "1000");
        dlg.SetDlgItemTextA(IDC_TE_TEXT, "Neuer Text");
        dlg.CheckRadioButton(IDC_TE_ROUND, IDC_TE_ROTATED, IDC_TE_ROTATED);
        dlg.CheckRadioButton(IDC_TE_HIGH, IDC_TE_LOW, IDC_TE_MEDIUM);
        Shot(dlg, "dialog219");
        // SendMessage returns only after the handler has run, so the results can be checked
        // straight away.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        // The dialog was made with Create and is modeless. The stock OK and Cancel handlers of
        // CDialog only hide such a window, so it is destroyed here if it still exists.
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
    }
    // The radius falls by 1100 - 1000 = 100, so each edge moves in by 100: 200 becomes 300 and
    // 2400 becomes 2300. The centre stays at 1300.
    EXPECT_EQ(t.rect, CRect(300, 300, 2300, 2300));
    EXPECT_EQ(t.props.radius, 1000);
    EXPECT_EQ(t.props.text, "Neuer Text");
    EXPECT_EQ(t.props.effectType, 1);
    EXPECT_EQ(t.props.effectQuality, 1);
    EXPECT_EQ(t.props.ringInner, 0.8);
    EXPECT_EQ(t.props.ringOuter, 0.97);
    EXPECT_EQ(t.props.angleSpan, 6.28);
    EXPECT_EQ(t.props.charFormat.cbSize, 84u);
    EXPECT_EQ(t.props.charFormat.dwMask, DWORD(CFM_SIZE | CFM_FACE | CFM_CHARSET));
    // No size was entered in the dialog and none was set in the record by the test, so this height
    // comes from the defaults.
    EXPECT_EQ(t.props.charFormat.yHeight, 720);

    const CObjectProps before = t.props;
    {
        CTextEffectsDlg dlg(t.props, &part.view, &t, &part.view);
        ASSERT_TRUE(dlg.Create(IDD_TEXT_EFFECTS, &part.view));
        // The object is altered behind the dialog's back. Merely discarding the edits would leave
        // these values standing, so the checks below pass only if Cancel writes the earlier state
        // back.
        t.rect.SetRect(0, 0, 10, 10);  // changed while the dialog is open
        t.props.radius = 77;
        dlg.SetDlgItemTextA(IDC_TE_RADIUS, "500");
        dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
    }
    EXPECT_EQ(t.rect, CRect(300, 300, 2300, 2300));
    EXPECT_EQ(t.props.radius, before.radius);
    EXPECT_TRUE(g_messages.empty());
}

// OK takes the source, start and a fresh character format of the chosen font; the values
// are built again. The Preview button is hidden.
TEST_F(Dialogs, SerialNumberOk)
{
    CSerialNumberObject s;
    s.rect.SetRect(100, 100, 1500, 500);
    ASSERT_TRUE(s.AttachPart(&part));
    // The dialog is given a pointer to s. Being declared later, it is destroyed first.
    CSerialNumberDlg dlg(s.props, &part.view, &s, &part.view);
    ASSERT_TRUE(dlg.Create(IDD_SERIAL_NUMBER, &part.view));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_FALSE(dlg.GetDlgItem(IDC_SN_PREVIEW)->IsWindowVisible());
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_SN_GENERATE), BST_CHECKED);
    dlg.SetDlgItemTextA(IDC_SN_START, "1000");
    dlg.SetDlgItemTextA(IDC_SN_SIZE, "24");
    Shot(dlg, "dialog218");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    if (dlg.m_hWnd)
        dlg.DestroyWindow();
    EXPECT_EQ(s.props.serialStart, 1000);
    EXPECT_EQ(s.props.serialSource, 1);
    // The size box counts in tenths of the stored height: 24 typed gives 240.
    EXPECT_EQ(s.props.charFormat.yHeight, 240);
    EXPECT_EQ(s.props.charFormat.dwMask, DWORD(CFM_SIZE | CFM_FACE | CFM_CHARSET));
    EXPECT_STRNE(s.props.charFormat.szFaceName, "");
    // The index counts from zero and each step adds one: start 1000 at index 2 gives 1002.
    s.SetSerialIndex(2);
    EXPECT_EQ(s.CurrentValue(), "1002");
}

// Preview writes the adjustment into the object; Cancel puts the opened record back.
TEST_F(Dialogs, BitmapAdjustPreviewAndCancel)
{
    CPictureObject pic;
    pic.rect.SetRect(0, 0, 1000, 800);
    // A value set by hand shows after Cancel that the opened record came back, and not a freshly
    // defaulted one.
    pic.props.adjust.cropLeft = 3;
    CBitmapAdjustDlg dlg(pic.props, &part.view, &pic, &part.view);
    ASSERT_TRUE(dlg.Create(IDD_BITMAP_ADJUST, &part.view));
    dlg.ShowWindow(SW_SHOW);
    dlg.SetDlgItemTextA(IDC_ADJ_LEFT, "10");
    dlg.SetDlgItemTextA(IDC_ADJ_BRIGHTNESS, "2");
    dlg.CheckDlgButton(IDC_ADJ_ROTATE90, BST_CHECKED);
    Shot(dlg, "dialog196");
    // Preview has to leave the dialog open, since the same window receives Cancel after the
    // checks.
    dlg.SendMessage(WM_COMMAND, IDC_ADJ_PREVIEW, 0);
    EXPECT_EQ(pic.props.adjust.cropLeft, 10);
    EXPECT_EQ(pic.props.adjust.brightness, 2);
    EXPECT_EQ(pic.props.adjust.rotate90, 1);
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    if (dlg.m_hWnd)
        dlg.DestroyWindow();
    EXPECT_EQ(pic.props.adjust.cropLeft, 3);
    EXPECT_EQ(pic.props.adjust.brightness, 1);
    EXPECT_EQ(pic.props.adjust.rotate90, 0);
}

namespace {

// The faces the system reports, each with the first character set and pitch it names.
struct SystemFace {
    BYTE charSet, pitch;
};
// Called once for each face and character set. emplace ignores a name it already holds, so the
// first report wins. Names starting with '@' are the vertical-writing variants and are left out.
// Returning nonzero continues the enumeration.
int CALLBACK AddSystemFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM lp)
{
    auto* faces = reinterpret_cast<std::map<std::string, SystemFace>*>(lp);
    if (lf->lfFaceName[0] != '@')
        faces->emplace(lf->lfFaceName, SystemFace{lf->lfCharSet, lf->lfPitchAndFamily});
    return 1;
}

} // namespace

// Both dialogs' font combos list every face the system has, once, start at the stored face,
// and OK writes the chosen face with its character set and pitch into the record.
TEST_F(Dialogs, FontComboListsSystemFacesAndSetsTheChosenFace)
{
    std::map<std::string, SystemFace> faces;
    LOGFONTA lf = {};
    // DEFAULT_CHARSET together with an empty face name makes the enumeration cover the faces of
    // all character sets.
    lf.lfCharSet = DEFAULT_CHARSET;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExA(dc, &lf, AddSystemFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, dc);
    // The stored face is the second entry of the map, so there must be at least two.
    ASSERT_GE(faces.size(), 2u);
    const std::string stored = std::next(faces.begin())->first;  // not the first item
    const std::string chosen = std::prev(faces.end())->first;

    struct Case {
        const char* name;
        UINT idd, combo;
    } cases[] = {{"serial number", IDD_SERIAL_NUMBER, IDC_SN_FONT}, {"text effects", IDD_TEXT_EFFECTS, IDC_TE_FONT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjectProps props;
        lstrcpynA(props.charFormat.szFaceName, stored.c_str(), LF_FACESIZE);
        props.charFormat.yHeight = 240;
        std::unique_ptr<CDialog> dlg;
        // Both dialogs are opened without an object or its view, so the outcome can only be read
        // from their own m_props.
        if (c.idd == IDD_SERIAL_NUMBER)
            dlg = std::make_unique<CSerialNumberDlg>(props, nullptr, nullptr, &part.view);
        else
            dlg = std::make_unique<CTextEffectsDlg>(props, nullptr, nullptr, &part.view);
        ASSERT_TRUE(dlg->Create(c.idd, &part.view));
        // FromHandlePermanent finds only C++ objects already attached to a window, whereas
        // FromHandle would make a temporary CWnd. A successful cast thus proves that the dialog
        // attached a CBCGFontComboBox to the control.
        auto* combo = dynamic_cast<CBCGFontComboBox*>(CWnd::FromHandlePermanent(dlg->GetDlgItem(c.combo)->m_hWnd));
        ASSERT_NE(combo, nullptr) << "the kit's font combo is the control";
        std::set<std::string> listed;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            EXPECT_TRUE(listed.insert(std::string(text)).second) << "listed twice: " << text;
            EXPECT_TRUE(faces.count(std::string(text))) << "not a system face: " << text;
        }
        // With no duplicates and every listed name known to the system, equal counts mean that no
        // face is missing.
        EXPECT_EQ(listed.size(), faces.size());
        ASSERT_NE(combo->GetSelFont(), nullptr);
        EXPECT_STREQ(combo->GetSelFont()->m_strName, stored.c_str());

        ASSERT_TRUE(combo->SelectFont(chosen.c_str()));
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
        // CDialog has no m_props, so the cast must follow the same idd test that chose the type
        // above. The reference points into the dialog and is valid only while dlg lives.
        const CObjectProps& answer = c.idd == IDD_SERIAL_NUMBER ? static_cast<CSerialNumberDlg&>(*dlg).m_props
                                                               : static_cast<CTextEffectsDlg&>(*dlg).m_props;
        EXPECT_STREQ(answer.charFormat.szFaceName, chosen.c_str());
        EXPECT_EQ(answer.charFormat.bCharSet, faces[chosen].charSet);
        EXPECT_EQ(answer.charFormat.bPitchAndFamily, faces[chosen].pitch);
        // Only the face was changed, so the stored height must come through OK untouched.
        EXPECT_EQ(answer.charFormat.yHeight, 240);
        if (dlg->m_hWnd)
            dlg->DestroyWindow();
    }
}
