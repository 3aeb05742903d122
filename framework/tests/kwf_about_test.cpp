// The About box on the screen: sections switched off close their gap exactly, the extra
// legal paragraph grows the dialog, logos let the dialog's background through their
// magenta, and links, logos and the update button open their targets in a handler.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "KWFAboutDialog.h"
#include "kwf_look_util.h"
#include "res/KWFResource.h"

using namespace look;

namespace {

// This order is shared by kTops, by the strings of ones and zeros in the table and by the section
// indices, so a control added here has to be added to all of them.
const int kIds[] = {IDC_KWF_ABOUT_VERSION_LABEL, IDC_KWF_ABOUT_VERSION,        IDC_KWF_ABOUT_UPDATE,
                    IDC_KWF_ABOUT_PUBLISHER_LOGO, IDC_KWF_ABOUT_LEGAL_NOTICE,  IDC_KWF_ABOUT_PUBLISHER_LINK,
                    IDC_KWF_ABOUT_LEGAL_TEXT,     IDC_KWF_ABOUT_DEVELOPER_LOGO, IDC_KWF_ABOUT_DEVELOPER_LINK,
                    IDC_KWF_ABOUT_DEVELOPER_LINE, IDC_KWF_ABOUT_INFO_LABEL,    IDC_KWF_ABOUT_INFO_LINK,
                    IDC_KWF_ABOUT_OK};
// The template's tops (dialog units), in the order above.
const int kTops[] = {5, 5, 5, 40, 40, 60, 80, 110, 130, 150, 170, 185, 220};

const COLORREF kBackground = RGB(0, 160, 0);

struct About : ::testing::Test {
    CKwfAboutDialog dlg;
    // The background is set before any dialog is created, so each one is painted with it from the
    // start.
    void SetUp() override { FreshManager()->SetDialogBackground(kBackground, kBackground, 1); }
    void TearDown() override
    {
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
    }
    // Opens the dialog modeless, so the test keeps control, and lets messages run for 200 ms so
    // that it is laid out and painted before anything is measured.
    bool Open()
    {
        if (!dlg.Create(IDD_KWF_ABOUT))
            return false;
        dlg.SetWindowPos(&CWnd::wndTopMost, 30, 30, 0, 0, SWP_NOSIZE);
        dlg.ShowWindow(SW_SHOWNORMAL);
        dlg.UpdateWindow();
        uid::PumpFor(200);
        return true;
    }
    // The position is converted from screen to client coordinates, which is what Mapped yields
    // too, so the two can be compared.
    CRect Child(int id)
    {
        CRect rc;
        dlg.GetDlgItem(id)->GetWindowRect(&rc);
        dlg.ScreenToClient(&rc);
        return rc;
    }
    // The conversion depends on the dialog's font, so it works only once the window exists.
    int Mapped(int dluY)
    {
        CRect rc(0, dluY, 1, dluY);
        dlg.MapDialogRect(&rc);
        return rc.top;
    }
    // Windows reports a control as visible only if its parent is visible too, so this has to be
    // called after Open.
    std::string Visible()
    {
        std::string s;
        for (int id : kIds)
            s += dlg.GetDlgItem(id)->IsWindowVisible() ? '1' : '0';
        return s;
    }
};

}  // namespace

TEST_F(About, SectionsTable)
{
    // Hiding a control does not always close its section. Without logos the links keep both
    // sections open, and without a version the update button still holds the first row, so neither
    // leaves a gap. Only a section whose controls are all gone appears in gapsAbove.
    struct Case {
        const char* name;
        const char* publisher;
        const char* developer;
        const char* information;
        const char* developerName;
        const char* version;
        int logos;  // logo ids (0: the framework's pictures, -1: hidden)
        const char* visible;                  // in the order of kIds
        std::initializer_list<int> gapsAbove;  // index into kIds of each closed section's first control
    } cases[] = {
        {"everything", "svtest:verlag", "svtest:entwickler", "svtest:info", "Kestrow Media", "2.1", 0,
         "1111011111111", {}},
        {"no links", "", "", "", "Kestrow Media", "2.1", 0, "1110001000001", {3, 7, 10}},
        {"no developer name", "svtest:verlag", "svtest:entwickler", "svtest:info", "", "2.1", 0,
         "1111011100111", {}},
        {"logos hidden", "svtest:verlag", "svtest:entwickler", "svtest:info", "Kestrow Media", "2.1", -1,
         "1110011011111", {}},
        {"no version", "svtest:verlag", "", "svtest:info", "Kestrow Media", "", 0, "0011011000111", {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.SetWebLinks(c.publisher, c.developer, c.information);
        dlg.SetLegalNotice("", c.developerName);
        dlg.SetVersionText(c.version);
        dlg.m_nPublisherLogoId = dlg.m_nDeveloperLogoId = c.logos;
        // Set in each case, so that the update button is there throughout and its digit in the
        // table is always 1.
        dlg.m_strUpdateCommand = "svtest:update";
        ASSERT_TRUE(Open());
        const int fullHeight = Mapped(240);  // the template's client height
        EXPECT_EQ(Visible(), c.visible);
        // Every control moved up by exactly the sections closed above it.
        for (size_t i = 0; i < std::size(kIds); i++) {
            int shift = 0;
            // In "no links" the sections at 3, 7 and 10 close 80 - 40, 170 - 110 and 220 - 170
            // dialog units. The OK button thus moves up by 150, from 220 to 70. Each top is
            // converted before subtracting, since converting the difference could round to another
            // pixel.
            for (int g : c.gapsAbove) {
                // A closed section runs from its first control's top to the next section's top.
                const int next = g == 3 ? 6 : g == 7 ? 10 : 12;
                if ((int)i >= next)
                    shift += Mapped(kTops[next]) - Mapped(kTops[g]);
            }
            // The position of a hidden control has no meaning, so only visible ones are compared.
            if (c.visible[i] == '0')
                continue;
            EXPECT_EQ(Child(kIds[i]).top, Mapped(kTops[i]) - shift) << kIds[i];
        }
        int closed = 0;
        for (int g : c.gapsAbove) {
            const int next = g == 3 ? 6 : g == 7 ? 10 : 12;
            closed += Mapped(kTops[next]) - Mapped(kTops[g]);
        }
        CRect client;
        dlg.GetClientRect(&client);
        // The dialog shrinks by the same sum that the OK button moves up, which keeps the margin
        // below the button.
        EXPECT_EQ(client.Height(), fullHeight - closed);
        if (std::string(c.developerName).size() && c.developer[0]) {
            CString line;
            dlg.GetDlgItemText(IDC_KWF_ABOUT_DEVELOPER_LINE, line);
            EXPECT_STREQ(line, "Teile dieser Software wurden von Kestrow Media entwickelt.");
        }
        uid::CaptureWindow(dlg.m_hWnd).SavePng(uid::ArtifactPath(std::string("about_") + c.name + ".png"));
        // The next case starts from a fresh dialog.
        dlg.DestroyWindow();
        // The object is a member of the fixture and cannot be assigned, so it is destroyed and
        // built again in the same place. A live object must be there afterwards, because TearDown
        // and the fixture's destructor use it.
        dlg.~CKwfAboutDialog();
        new (&dlg) CKwfAboutDialog;
    }
}

TEST_F(About, AnExtraLegalParagraphGrowsTheTextAndTheDialogBySixtyPixels)
{
    dlg.SetWebLinks("svtest:verlag", "svtest:entwickler", "svtest:info");
    dlg.m_strExtraLegal = "Zusätzlicher Rechtshinweis.";
    ASSERT_TRUE(Open());
    CRect text = Child(IDC_KWF_ABOUT_LEGAL_TEXT);
    CRect templ(10, 80, 370, 105);
    dlg.MapDialogRect(&templ);
    // The 60 are pixels and not dialog units, so they are added after the template's rectangle has
    // been converted.
    EXPECT_EQ(text.Height(), templ.Height() + 60);
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(client.Height(), Mapped(240) + 60);
    EXPECT_EQ(Child(IDC_KWF_ABOUT_OK).top, Mapped(220) + 60);
    CString legal;
    dlg.GetDlgItemText(IDC_KWF_ABOUT_LEGAL_TEXT, legal);
    // rfind with position 0 looks at the start only, so this tests a prefix: the extra paragraph,
    // a blank line, then the standard text.
    EXPECT_EQ(std::string(legal).rfind("Zusätzlicher Rechtshinweis.\r\n\r\nDieses Programm", 0), 0u);
    uid::PumpFor(100);
    uid::CaptureWindow(dlg.m_hWnd).SavePng(uid::ArtifactPath("about_extra_legal.png"));
}

TEST_F(About, LogosShowTheBackgroundInTheirCornersAndClicksOpenTheTargets)
{
    uid::UrlStub stub;
    ASSERT_TRUE(stub.RegisterScheme("svtest"));
    dlg.SetWebLinks("svtest:verlag", "svtest:entwickler", "svtest:info");
    dlg.SetVersionText("2.1");
    // The update button starts the stub itself, so its click is recorded in the same list as the
    // links opened through the scheme.
    dlg.m_strUpdateCommand = stub.StubPath().c_str();
    dlg.m_strUpdateParameters = "/suche jetzt";
    ASSERT_TRUE(Open());
    // The logos take their pictures' size only some time after the dialog has opened; measured
    // earlier, the size and the corners would be wrong.
    ASSERT_TRUE(uid::WaitUntil([&] { return dlg.m_publisherLogo.m_bSized && dlg.m_developerLogo.m_bSized; },
                               uid::kHangGuardMs))
        << "the logos took their pictures' size";
    uid::PumpFor(150);
    uid::Image shot = uid::CaptureWindow(dlg.m_hWnd);
    shot.SavePng(uid::ArtifactPath("about.png"));
    for (int id : {IDC_KWF_ABOUT_PUBLISHER_LOGO, IDC_KWF_ABOUT_DEVELOPER_LOGO}) {
        CRect rc = Child(id);
        EXPECT_EQ(rc.Size(), CSize(120, 44));
        // Opposite corners have to show the dialog's colour, while the middle of the 120 x 44
        // picture, at 60,22, must not; otherwise a logo that was not drawn at all would pass.
        EXPECT_TRUE(uid::Near(shot.At(rc.left, rc.top), Rgb(kBackground), 8)) << "corner of " << id;
        EXPECT_TRUE(uid::Near(shot.At(rc.right - 1, rc.bottom - 1), Rgb(kBackground), 8)) << "corner of " << id;
        EXPECT_FALSE(uid::Near(shot.At(rc.left + 60, rc.top + 22), Rgb(kBackground), 8)) << "face of " << id;
    }
    struct Click {
        int id;
        std::string expected;
    } clicks[] = {
        {IDC_KWF_ABOUT_PUBLISHER_LOGO, "svtest:verlag"},
        {IDC_KWF_ABOUT_PUBLISHER_LINK, "svtest:verlag"},
        {IDC_KWF_ABOUT_DEVELOPER_LOGO, "svtest:entwickler"},
        {IDC_KWF_ABOUT_DEVELOPER_LINK, "svtest:entwickler"},
        {IDC_KWF_ABOUT_INFO_LINK, "svtest:info"},
        {IDC_KWF_ABOUT_UPDATE, "/suche jetzt"},
    };
    // Counts the entries expected so far: click number n has to bring the list to n entries, and
    // the newest one is at n - 1.
    size_t n = 0;
    for (const Click& c : clicks) {
        CRect rc = Child(c.id);
        ASSERT_TRUE(uid::Click(dlg.m_hWnd, POINT{rc.left + 8, rc.top + rc.Height() / 2}));
        ASSERT_TRUE(stub.WaitForEntries(++n, uid::kHangGuardMs)) << "click on " << c.id << " opened nothing";
        // Searches the command line instead of comparing it whole, because it may hold more than
        // the target.
        EXPECT_NE(stub.Entries()[n - 1].commandLine.find(c.expected), std::string::npos)
            << stub.Entries()[n - 1].commandLine;
        uid::PumpFor(600);  // past the double-click time
    }
}

TEST_F(About, OkEndsTheModalDialog)
{
    dlg.SetWebLinks("", "", "");
    // DoModal does not return until the dialog closes, so the button has to be pressed from
    // another thread.
    std::thread presser([] {
        HWND box = uid::WaitForWindow(uid::Match{.className = "#32770", .text = "Über"}, uid::kHangGuardMs);
        if (!box)
            return;
        Sleep(200);
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDC_KWF_ABOUT_OK, BN_CLICKED),
                       (LPARAM)::GetDlgItem(box, IDC_KWF_ABOUT_OK));
        // Bound: anything still open after that is closed so the test cannot hang.
        Sleep(5000);
        if (::IsWindow(box))
            ::PostMessageA(box, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Waits for the thread's 5 s sleep as well. It cannot be left out, since destroying a
    // std::thread that was not joined ends the process.
    presser.join();
}
