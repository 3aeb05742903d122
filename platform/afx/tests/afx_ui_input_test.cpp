// The layer's controls and dialogs under real input: the UI test driver moves and clicks
// the mouse and types (SendInput), and answers the file dialogs and their questions.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "afx_ui_helpers.h"
#include "afx_ui_test_res.h"
#include "uidriver.h"

namespace {

// ---- spin button and time picker ------------------------------------------------------------
class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(IDD_CONTROLS) {}
    CSpinButtonCtrl m_spin;
    CDateTimeCtrl m_time;
    // Pairs of position and delta in the order they are notified; the position is the one before
    // the step.
    std::vector<std::pair<int, int>> deltas;

    // Create runs this through the dialog's initialisation, so the members are attached to their
    // controls before the test uses them.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_SPIN, m_spin);
        DDX_Control(pDX, IDC_TIME, m_time);
    }
    // UDN_DELTAPOS arrives before the control moves, so iPos is still the old value. A click at 40
    // records (40, 1), and the result 0 lets the step to 41 happen.
    afx_msg void OnDeltaPos(NMHDR* pNMHDR, LRESULT* pResult) {
        NMUPDOWN* p = reinterpret_cast<NMUPDOWN*>(pNMHDR);
        deltas.emplace_back(p->iPos, p->iDelta);
        *pResult = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnDeltaPos)
END_MESSAGE_MAP()

// ---- a window with four tool-tip cells ---------------------------------------------------

class CCellWnd : public CWnd {
public:
    // Cells count from 1, row by row: n = 3 gives column 0, row 1, the lower left quarter. With an
    // odd client width or height the last pixel column or row belongs to no cell.
    CRect Cell(int n) const {
        CRect rc;
        GetClientRect(&rc);
        int w = rc.Width() / 2, h = rc.Height() / 2;
        int col = (n - 1) % 2, row = (n - 1) / 2;
        return CRect(col * w, row * h, col * w + w, row * h + h);
    }
    INT_PTR OnToolHitTest(CPoint point, TTTOOLINFOA* pTI) const override {
        for (int n = 1; n <= 4; ++n) {
            if (!Cell(n).PtInRect(point))
                continue;
            pTI->hwnd = m_hWnd;
            pTI->uId = n;
            pTI->rect = Cell(n);
            // Odd cells hand over a heap copy, because under MFC's contract for OnToolHitTest the
            // framework frees lpszText. Even cells give the callback marker, so their text is
            // asked for through OnNeedText.
            pTI->lpszText = n % 2 ? _strdup(n == 1 ? "Zelle eins" : "Zelle drei") : LPSTR_TEXTCALLBACKA;
            return n;
        }
        return -1;
    }
    // Reached only for the callback cells 2 and 4, whose uId comes back as idFrom. The text is
    // written to the notification's own buffer, so nothing has to outlive the call. TRUE ends the
    // routing of the notification.
    afx_msg BOOL OnNeedText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
        NMTTDISPINFOA* p = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        wsprintfA(p->szText, "Zelle %s", p->hdr.idFrom == 2 ? "zwei" : "vier");
        p->lpszText = p->szText;
        *pResult = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCellWnd, CWnd)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

HWND tipOf(DWORD threadId)
{
    // A null result means no tip was found; the hover test waits for exactly that after
    // CancelToolTips.
    return uid::FindWindowNow(uid::Match{.threadId = threadId, .className = TOOLTIPS_CLASSA});
}

}  // namespace

TEST(AfxRealInput, SpinArrowClickAndTimePickerKeys)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS));
    ASSERT_TRUE(uid::Activate(dlg.m_hWnd));
    dlg.m_spin.SetRange32(0, 1000);
    dlg.m_spin.SetPos32(40);
    CRect rc;
    dlg.m_spin.GetClientRect(&rc);
    // A quarter of the height down lies in the upper half, the up arrow of a vertical spin button.
    ASSERT_TRUE(uid::Click(dlg.m_spin.m_hWnd, {rc.Width() / 2, rc.Height() / 4}));
    EXPECT_TRUE(afxui::WaitFor([&] { return !dlg.deltas.empty(); }, uid::kHangGuardMs))
        << "no UDN_DELTAPOS after the click";
    ASSERT_FALSE(dlg.deltas.empty());
    EXPECT_EQ(dlg.deltas[0], std::make_pair(40, 1));
    // The notification comes before the new position is set, so having seen the delta is not
    // enough and the position gets its own wait.
    EXPECT_TRUE(afxui::WaitFor([&] { return dlg.m_spin.GetPos32() == 41; }, uid::kHangGuardMs))
        << dlg.m_spin.GetPos32();
    EXPECT_EQ(afxui::WindowText(dlg.GetDlgItem(IDC_BUDDY)->m_hWnd), "41");

    // The picker in "HH:mm:ss": click on the hours and press the up arrow key.
    dlg.m_time.SetFormat("HH:mm:ss");
    // 30 December 1899 is day zero of the OLE date, so the value is a bare time of day.
    ASSERT_TRUE(dlg.m_time.SetTime(COleDateTime(1899, 12, 30, 1, 30, 15)));
    afxui::Pump();
    dlg.m_time.GetClientRect(&rc);
    // Six pixels from the left edge falls on the first field, the hours. The up arrow key then
    // raises only that field, from 01 to 02.
    ASSERT_TRUE(uid::Click(dlg.m_time.m_hWnd, {6, rc.Height() / 2}));
    ASSERT_TRUE(uid::Key(VK_UP));
    COleDateTime t;
    // Each poll writes t, so the checks below and the failure text use the last time read from the
    // picker.
    EXPECT_TRUE(afxui::WaitFor([&] { return dlg.m_time.GetTime(t) && t.GetHour() == 2; }, uid::kHangGuardMs))
        << (LPCSTR)t.Format("%H:%M:%S");
    EXPECT_STREQ(t.Format("%H:%M:%S"), "02:30:15");
    EXPECT_EQ(afxui::WindowText(dlg.m_time.m_hWnd), "02:30:15");
    uid::CaptureWindow(dlg.m_hWnd, false).SavePng(uid::ArtifactPath("afx_spin_time_input.png"));
    dlg.DestroyWindow();
}

TEST(AfxRealInput, HoverShowsEachCellsTipAndCancelHidesIt)
{
    // The window runs in this thread's layer message loop (afxui::WaitFor pre-translates);
    // the driver moves the mouse from a helper thread.
    CCellWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                             "Zellen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 150, 400, 300, nullptr, nullptr));
    wnd.EnableToolTips(TRUE);
    uid::Activate(wnd.m_hWnd);
    const DWORD self = ::GetCurrentThreadId();
    const char* want[] = {"Zelle eins", "Zelle zwei", "Zelle drei", "Zelle vier"};
    for (int n = 1; n <= 4; ++n) {
        POINT center = wnd.Cell(n).CenterPoint();
        // Atomic because the helper thread writes it while the wait condition reads it in this
        // thread.
        std::atomic<bool> arrived{false};
        // The move has to run beside the wait: this thread must keep pumping, or the window would
        // get neither its mouse messages nor the tip's timers. The lambda refers to locals of this
        // round, so the thread is joined before the round ends.
        std::thread mover([&] { arrived = uid::MoveTo(wnd.m_hWnd, center, 6); });
        std::string text;
        bool shown = afxui::WaitFor([&] {
            HWND tip = tipOf(self);
            text = tip ? afxui::WindowText(tip) : "";
            // The text has to match as well, since the tip of the previous cell may still be
            // showing when the mouse arrives.
            return arrived && text == want[n - 1];
        }, uid::kHangGuardMs);
        mover.join();
        EXPECT_TRUE(arrived) << "the mouse did not reach cell " << n;
        EXPECT_TRUE(shown) << "cell " << n << " shows \"" << text << "\"";
        if (n == 4)
            uid::CaptureWindow(wnd.m_hWnd, false).SavePng(uid::ArtifactPath("afx_tooltip_hover.png"));
    }
    // The last tip must still be up here, otherwise the wait after CancelToolTips would succeed
    // without proving anything.
    ASSERT_NE(tipOf(self), nullptr);
    CWnd::CancelToolTips();
    EXPECT_TRUE(afxui::WaitFor([&] { return tipOf(self) == nullptr; }, uid::kHangGuardMs)) << "the tip stays";
    wnd.EnableToolTips(FALSE);
    wnd.DestroyWindow();
}

// ---- file dialogs answered by the driver ---------------------------------------------------
namespace {
CString tempFolder()
{
    char dir[MAX_PATH];
    ::GetTempPathA(MAX_PATH, dir);
    // GetTempPathA returns a path ending in a backslash, so the folder name is appended directly.
    // The result has none at its end, and callers add it. A folder left from an earlier run is
    // simply used again.
    CString d = CString(dir) + "afx_file_dialog_input";
    ::CreateDirectoryA(d, nullptr);
    return d;
}
const char kFilter[] = "Alle Dateien (*.*)|*.*|Wave-Dateien (*.wav)|*.wav||";
}  // namespace

TEST(AfxRealInput, FileDialogsAnsweredByTheDriver)
{
    CString dir = tempFolder();
    CString existing = dir + "\\alt.wav";
    {
        // The block closes the file before a dialog is opened on it.
        CFile f(existing, CFile::modeCreate | CFile::modeWrite);
        f.Write("RIFF", 4);
    }
    {
        // Explorer style: a new name gets the default extension.
        CFileDialog dlg(FALSE, "wav", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
        // The answerer must exist before DoModal, which blocks this thread until the dialog
        // closes. The button is named by its German label, so the test needs a German system. The
        // dialog only returns a path and creates no file.
        uid::DialogAnswerer answerer({uid::Answer{"", "Speichern", std::string(dir) + "\\neu"}});
        ASSERT_EQ(dlg.DoModal(), IDOK) << CommDlgExtendedError();
        EXPECT_STREQ(dlg.GetPathName(), dir + "\\neu.wav");
        EXPECT_STREQ(dlg.GetFileExt(), "wav");
        // The answerer records a dialog just after it pressed the button.
        EXPECT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
        auto ev = answerer.Events();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].pressed, "Speichern");
    }
    {
        // Saving over an existing file asks first; "Ja" replaces it.
        CFileDialog dlg(FALSE, "wav", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
        // Two answers in the order the windows appear: the save dialog, then the question it
        // raises because the file exists.
        uid::DialogAnswerer answerer({uid::Answer{"", "Speichern", std::string(existing)}, uid::Answer{"", "Ja"}});
        ASSERT_EQ(dlg.DoModal(), IDOK) << CommDlgExtendedError();
        EXPECT_TRUE(answerer.WaitForEvents(2, uid::kHangGuardMs));
        auto ev = answerer.Events();
        ASSERT_EQ(ev.size(), 2u);
        EXPECT_NE(ev[1].text.find("existiert bereits"), std::string::npos) << ev[1].text;
        EXPECT_EQ(ev[1].pressed, "Ja");
        EXPECT_STREQ(dlg.GetPathName(), existing);
    }
    {
        // Old style: open an existing file.
        CFileDialog dlg(TRUE, "wav", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter);
        // The flag is read when the dialog opens, so it has to be cleared before DoModal.
        dlg.m_ofn.Flags &= ~OFN_EXPLORER;
        uid::DialogAnswerer answerer({uid::Answer{"", "Öffnen", std::string(existing)}});
        // The result is kept and checked after the events, so that a failure can name a button the
        // dialog offered.
        INT_PTR r = dlg.DoModal();
        EXPECT_TRUE(answerer.WaitForEvents(1, uid::kHangGuardMs));
        auto ev = answerer.Events();
        ASSERT_FALSE(ev.empty());
        ASSERT_EQ(r, IDOK) << "buttons: " << (ev[0].buttons.empty() ? "" : ev[0].buttons[0]);
        EXPECT_STREQ(dlg.GetPathName(), existing);
    }
    // The file is shared by the blocks above, so it goes last. If an assertion ends the test
    // earlier it stays behind, and modeCreate truncates it in the next run.
    CFile::Remove(existing);
}
