// Controls of the layer on real windows: device-context extents, list box and list view
// extras, image-list drawing, window update locks, window tool tips, the spin button
// and the date-time picker.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "afx_ui_helpers.h"
#include "afx_ui_test_res.h"

using afxui::Pump;
using afxui::WaitFor;

namespace {

// A plain top-level window of the layer.
class CHostWnd : public CWnd {
public:
    // The window is visible from the start, which the tests need for tool tips, since
    // FindThreadWindow and the mouse work on shown windows. The position has defaults so that only
    // a test with two windows has to place one.
    BOOL CreateHost(LPCSTR title, int w, int h, int x = 100, int y = 100) {
        return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                        title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h, nullptr, nullptr);
    }
};

// The mask keeps the three colour bytes, so that the result compares directly with RGB().
COLORREF pixelAt(HDC dc, int x, int y) { return ::GetPixel(dc, x, y) & 0xFFFFFF; }

}  // namespace

TEST(AfxDC, ExtentsScrollingAndPrintingState)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost("Abbildung", 300, 200));
    {
        CClientDC dc(&host);
        EXPECT_FALSE(dc.IsPrinting());
        CRect rc;
        host.GetClientRect(&rc);
        int w = rc.Width(), h = rc.Height();
        // The mode must come first: in the default MM_TEXT the calls that set the extents have no
        // effect.
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(4 * w, 4 * h);
        dc.SetViewportExt(w, h);
        EXPECT_EQ(dc.GetWindowExt(), CSize(4 * w, 4 * h));
        EXPECT_EQ(dc.GetViewportExt(), CSize(w, h));
        CPoint p(100, 100);
        // Four logical units make one device pixel, so 100 * w / (4 * w) = 25, and likewise for
        // the height.
        dc.LPtoDP(&p);
        EXPECT_EQ(p, CPoint(25, 25));
        // The setter returns the extent it replaces, here the one set above.
        CSize old = dc.SetWindowExt(CSize(w, h));
        EXPECT_EQ(old, CSize(4 * w, 4 * h));
    }
    // ScrollDC moves what was drawn.
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    {
        CClientDC screen(&host);
        // The bitmap is made from the window's DC, because a fresh memory DC holds a monochrome
        // bitmap and one compatible with it could not show red.
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 40, 40));
    }
    CBitmap* oldBmp = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
    mem.FillSolidRect(10, 10, 2, 2, RGB(255, 0, 0));
    CRect scroll(0, 0, 40, 40), update;
    // The red square at (10, 10) moves by (5, 3) to (15, 13). The update rectangle takes in the
    // strips uncovered at the left and the top, so it can't be empty.
    EXPECT_TRUE(mem.ScrollDC(5, 3, &scroll, &scroll, nullptr, &update));
    EXPECT_EQ(pixelAt(mem, 15, 13), RGB(255, 0, 0));
    EXPECT_FALSE(update.IsRectEmpty());
    // A bitmap can't be deleted while it is selected, and bmp is destroyed before mem, so the old
    // one goes back first.
    mem.SelectObject(oldBmp);
    host.DestroyWindow();
}

TEST(AfxControls, ListBoxItemFromPoint)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost("Liste", 300, 300));
    CListBox list;
    // LBS_NOINTEGRALHEIGHT keeps the height as given instead of cutting it to whole rows. Without
    // LBS_SORT the items keep the order in which they are added, which the expected indexes rely
    // on.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOINTEGRALHEIGHT, CRect(10, 10, 200, 200), &host, 1));
    list.AddString("Erster");
    list.AddString("Zweiter");
    list.AddString("Dritter");
    int h = list.GetItemHeight(0);
    ASSERT_GT(h, 0);
    // With a row height of 16, for example, the points lie at y = 8, 24, 33 and 68. Rows 0 to 2
    // cover 0 to 47, so the last point is in the empty area.
    struct {
        CPoint pt;
        UINT item;
        BOOL outside;
    } cases[] = {
        {CPoint(5, h / 2), 0, FALSE},
        {CPoint(5, h + h / 2), 1, FALSE},
        {CPoint(5, 2 * h + 1), 2, FALSE},
        {CPoint(5, 3 * h + 20), 2, TRUE},  // below the last item: the last, outside
    };
    for (auto& c : cases) {
        // Starts as neither TRUE nor FALSE, so a call that leaves it unset fails the comparison.
        BOOL outside = -1;
        EXPECT_EQ(list.ItemFromPoint(c.pt, outside), c.item) << c.pt.y;
        EXPECT_EQ(outside, c.outside) << c.pt.y;
    }
    host.DestroyWindow();
}

TEST(AfxControls, ListRowDragImageHasTheRowSize)
{
    CHostWnd host;
    ASSERT_TRUE(host.CreateHost("Ziehen", 400, 300));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 380, 250), &host, 1));
    list.InsertColumn(0, "Titel", LVCFMT_LEFT, 150);
    list.InsertColumn(1, "Länge", LVCFMT_LEFT, 80);
    list.InsertItem(0, "Erstes Stück");
    list.InsertItem(1, "Zweites Stück");
    list.SetItemText(1, 1, "3:20");
    CRect row;
    // LVIR_BOUNDS takes the whole row with both columns, not just the label, and is the measure
    // for the drag image.
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    // Starts at a point the row doesn't have, so that the check below shows it was filled in.
    CPoint at(-1, -1);
    CImageList* pDrag = list.CreateDragImage(1, &at);
    ASSERT_NE(pDrag, nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(pDrag->GetSafeHandle(), &cx, &cy);
    EXPECT_EQ(cx, row.Width());
    EXPECT_EQ(cy, row.Height());
    EXPECT_EQ(pDrag->GetImageCount(), 1);
    EXPECT_EQ(at, row.TopLeft());
    // CreateDragImage hands over a new image list that the caller owns.
    delete pDrag;
    host.DestroyWindow();
}

TEST(AfxControls, ImageListDrawExAndDrawIndirect)
{
    CImageList images;
    // Without ILC_MASK the images have no transparent parts, so each pixel of the image reaches
    // the target.
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 1, 1));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 64;
    bi.bmiHeader.biHeight = 32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP hDib = ::CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(hDib);
    // The image: left half red, right half blue.
    CBitmap part;
    {
        BITMAPINFO b16 = bi;
        b16.bmiHeader.biWidth = 16;
        b16.bmiHeader.biHeight = 16;
        void* pbits = nullptr;
        CDC tmp;
        tmp.CreateCompatibleDC(nullptr);
        // Attach makes part the owner, so this bitmap is deleted with it, while hDib is a bare
        // handle that the test deletes itself.
        part.Attach(::CreateDIBSection(tmp, &b16, DIB_RGB_COLORS, &pbits, nullptr, 0));
        CBitmap* old = tmp.SelectObject(&part);
        tmp.FillSolidRect(0, 0, 8, 16, RGB(255, 0, 0));
        tmp.FillSolidRect(8, 0, 8, 16, RGB(0, 0, 255));
        // The image list can't take over a bitmap that is still selected into a DC, so it is
        // released before Add.
        tmp.SelectObject(old);
    }
    // The cast picks the overload with a mask bitmap, as a bare null would also fit a colour. The
    // result is the index of the new image, 0 in an empty list.
    ASSERT_EQ(images.Add(&part, (CBitmap*)nullptr), 0);
    HGDIOBJ old = ::SelectObject(mem, hDib);
    mem.FillSolidRect(0, 0, 64, 32, RGB(255, 255, 255));
    // A size of 0 by 0 draws the image in full, here over x 2 to 17. So x = 4 shows image column
    // 2, red, and x = 14 column 12, blue.
    EXPECT_TRUE(images.DrawEx(&mem, 0, CPoint(2, 2), CSize(0, 0), CLR_NONE, CLR_NONE, ILD_NORMAL));
    EXPECT_EQ(pixelAt(mem, 4, 8), RGB(255, 0, 0));
    EXPECT_EQ(pixelAt(mem, 14, 8), RGB(0, 0, 255));
    // A part of the image: from x 8 on, 8 wide (only blue).
    EXPECT_TRUE(images.DrawIndirect(&mem, 0, CPoint(30, 2), CSize(8, 16), CPoint(8, 0)));
    // The part covers x 30 to 37 and starts at image column 8, so x = 31 shows column 9. At x = 39
    // the white background must be untouched, which proves that the width was cut to 8.
    EXPECT_EQ(pixelAt(mem, 31, 8), RGB(0, 0, 255));
    EXPECT_EQ(pixelAt(mem, 39, 8), RGB(255, 255, 255));
    ::SelectObject(mem, old);
    ::DeleteObject(hDib);
}

TEST(AfxControls, LockWindowUpdateHoldsOneWindow)
{
    CHostWnd a, b;
    ASSERT_TRUE(a.CreateHost("Eins", 200, 100));
    ASSERT_TRUE(b.CreateHost("Zwei", 200, 100, 350));
    EXPECT_TRUE(a.LockWindowUpdate());
    // The system holds the lock for a single window, so the second request fails until the first
    // window lets go.
    EXPECT_FALSE(b.LockWindowUpdate());  // one window at a time
    a.UnlockWindowUpdate();
    EXPECT_TRUE(b.LockWindowUpdate());
    b.UnlockWindowUpdate();
    a.DestroyWindow();
    b.DestroyWindow();
}

// ---- window tool tips ------------------------------------------------------------------------
namespace {
class CCellWnd : public CHostWnd {
public:
    // Counts the text requests, to show that the callback cells really went through OnNeedText.
    int needText = 0;
    // Numbered from 1 in reading order: n = 2 gives column 1, row 0, the upper right quarter.
    CRect Cell(int n) const {
        CRect rc;
        GetClientRect(&rc);
        int w = rc.Width() / 2, h = rc.Height() / 2;
        int col = (n - 1) % 2, row = (n - 1) / 2;
        return CRect(col * w, row * h, col * w + w, row * h + h);
    }
    // Four cells: two texts of their own, two asked for with TTN_NEEDTEXT.
    INT_PTR OnToolHitTest(CPoint point, TTTOOLINFOA* pTI) const override {
        for (int n = 1; n <= 4; ++n) {
            if (!Cell(n).PtInRect(point))
                continue;
            pTI->hwnd = m_hWnd;
            pTI->uId = n;
            pTI->rect = Cell(n);
            // Own texts are heap copies, because under MFC's contract the framework frees them.
            // Cells 3 and 4 return the callback marker instead and are answered by OnNeedText.
            pTI->lpszText = n == 1 ? _strdup("Zelle eins") : n == 2 ? _strdup("Zelle zwei – größer") : LPSTR_TEXTCALLBACKA;
            return n;
        }
        return -1;
    }
    afx_msg BOOL OnNeedText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
        ++needText;
        NMTTDISPINFOA* p = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        if (p->hdr.idFrom == 3) {
            // With hinst set, lpszText may carry a string resource id, and the tool tip control
            // loads the text itself. Cell 4 covers the other way, a text copied into the
            // notification's buffer.
            p->lpszText = MAKEINTRESOURCEA(IDS_CELL_THREE);
            p->hinst = AfxGetResourceHandle();
        } else {
            lstrcpynA(p->szText, "Zelle vier", sizeof p->szText);
            p->lpszText = p->szText;
        }
        *pResult = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCellWnd, CHostWnd)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

HWND visibleTip() { return afxui::FindThreadWindow(TOOLTIPS_CLASSA); }
}  // namespace

TEST(AfxToolTips, HoverShowsEachCellsTextAndCancelHidesIt)
{
    CCellWnd wnd;
    ASSERT_TRUE(wnd.CreateHost("Zellen", 400, 300));
    ::SetForegroundWindow(wnd.m_hWnd);
    wnd.EnableToolTips(TRUE);
    const char* want[] = {"Zelle eins", "Zelle zwei – größer", "Zelle drei aus der Tabelle", "Zelle vier"};
    for (int n = 1; n <= 4; ++n) {
        // Two forms of the same point are needed: screen coordinates for SetCursorPos and client
        // coordinates for the posted message.
        CPoint pt = wnd.Cell(n).CenterPoint();
        wnd.ClientToScreen(&pt);
        // The mouse moves onto the cell and rests there. A window another program opens
        // meanwhile can take the activation and cancel the tip: the rest is then taken again.
        CPoint client = wnd.Cell(n).CenterPoint();
        DWORD lastMove = 0;
        std::string text;
        bool shown = WaitFor([&] {
            HWND tip = visibleTip();
            text = tip ? afxui::WindowText(tip) : "";
            if (text == want[n - 1])
                return true;
            // Moves only while no tip is up, and at most about once in 1500 ms, so that the mouse
            // can rest long enough for a tip to appear. If the previous cell's tip is still
            // showing, the move waits until it has gone.
            if (!tip && ::GetTickCount() - lastMove > 1500) {
                ::SetCursorPos(pt.x, pt.y);
                // Posted as well, because setting the cursor to the place where it already is need
                // not produce a mouse message.
                wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
                lastMove = ::GetTickCount();
            }
            return false;
        }, afxui::kHangGuardMs);
        EXPECT_TRUE(shown) << "cell " << n << " shows \"" << text << "\"";
        if (n == 3)
            afxui::Screenshot(wnd.m_hWnd, "afx_tooltip_cell3");
    }
    // Cells 3 and 4 ask at least once each; the control may ask again, so the count has no upper
    // bound.
    EXPECT_GE(wnd.needText, 2);
    // Without a tip on screen at this point the check of CancelToolTips would pass for nothing.
    ASSERT_NE(visibleTip(), nullptr);
    CWnd::CancelToolTips();
    EXPECT_TRUE(WaitFor([] { return visibleTip() == nullptr; }, afxui::kHangGuardMs))
        << "the tip stays after CancelToolTips";
    wnd.EnableToolTips(FALSE);
    wnd.DestroyWindow();
}

TEST(AfxToolTips, SetToolRectMovesTheToolsArea)
{
    CHostWnd wnd;
    ASSERT_TRUE(wnd.CreateHost("Bereich", 300, 200));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&wnd));
    CRect first(0, 0, 50, 50);
    // The rectangle is in client coordinates, and the window together with the id 7 names the tool
    // in the later calls.
    ASSERT_TRUE(tip.AddTool(&wnd, "Bereich", &first, 7));
    EXPECT_TRUE(tip.HitTest(&wnd, CPoint(10, 10), nullptr));
    EXPECT_FALSE(tip.HitTest(&wnd, CPoint(70, 70), nullptr));
    CRect moved(60, 60, 120, 100);
    // The old and new areas don't overlap: (10, 10) lies only in the first and (70, 70) only in
    // the second, so the two hit tests swap their results.
    tip.SetToolRect(&wnd, 7, &moved);
    EXPECT_FALSE(tip.HitTest(&wnd, CPoint(10, 10), nullptr));
    TTTOOLINFOA ti{};
    EXPECT_TRUE(tip.HitTest(&wnd, CPoint(70, 70), &ti));
    EXPECT_EQ(ti.uId, 7u);
    ASSERT_TRUE(tip.GetToolInfo(ti, &wnd, 7));
    EXPECT_EQ(CRect(ti.rect), moved);
    tip.DestroyWindow();
    wnd.DestroyWindow();
}

// ---- spin button and date-time picker in a dialog ----------------------------------------------
namespace {
class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(IDD_CONTROLS) {}
    CSpinButtonCtrl m_spin;
    CDateTimeCtrl m_time;
    COleDateTime m_duration;
    std::vector<std::pair<int, int>> deltas;  // (position, delta) as notified
    // Makes OnDeltaPos answer with a nonzero result, which tells the spin button to drop the step.
    bool refuse = false;

    // The controls are attached first, then the time moves between the picker and m_duration: out
    // of the picker with UpdateData(TRUE), into it with UpdateData(FALSE).
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_SPIN, m_spin);
        DDX_Control(pDX, IDC_TIME, m_time);
        DDX_DateTimeCtrl(pDX, IDC_TIME, m_duration);
    }
    BOOL OnInitDialog() override {
        // Set before the base call, which runs the data exchange and puts this value into the
        // picker. The format comes after it, because m_time has no window until then.
        m_duration = COleDateTime(1899, 12, 30, 0, 0, 0);
        CDialog::OnInitDialog();
        m_time.SetFormat("HH:mm:ss");
        return TRUE;
    }
    afx_msg void OnDeltaPos(NMHDR* pNMHDR, LRESULT* pResult) {
        NMUPDOWN* p = reinterpret_cast<NMUPDOWN*>(pNMHDR);
        deltas.emplace_back(p->iPos, p->iDelta);
        *pResult = refuse ? 1 : 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnDeltaPos)
END_MESSAGE_MAP()

// A click on the spin button's upper arrow.
void clickUpArrow(CSpinButtonCtrl& spin)
{
    CRect rc;
    spin.GetClientRect(&rc);
    CPoint pt(rc.Width() / 2, rc.Height() / 4);
    // Sent straight to the control, so the real mouse plays no part. The button goes up at once,
    // before the auto-repeat can start, which gives exactly one step per call.
    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    spin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump();
}
}  // namespace

TEST(AfxSpinAndTime, SpinRangePositionAndDeltaNotification)
{
    CControlsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS));
    dlg.m_spin.SetRange32(0, 1000);
    // SetPos returns the position before the call, 0 in the new control.
    EXPECT_EQ(dlg.m_spin.SetPos(40), 0);
    // The low word of GetPos is the position and the high word an error flag, while GetPos32
    // returns the full number.
    EXPECT_EQ(LOWORD(dlg.m_spin.GetPos()), 40);
    EXPECT_EQ(dlg.m_spin.GetPos32(), 40);
    int lo = -1, hi = -1;
    dlg.m_spin.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000);
    HWND buddy = dlg.GetDlgItem(IDC_BUDDY)->GetSafeHwnd();
    EXPECT_EQ(dlg.m_spin.GetBuddy()->GetSafeHwnd(), buddy);

    CString text;
    dlg.GetDlgItemText(IDC_BUDDY, text);
    EXPECT_STREQ(text, "40");

    clickUpArrow(dlg.m_spin);
    ASSERT_EQ(dlg.deltas.size(), 1u);
    EXPECT_EQ(dlg.deltas[0], std::make_pair(40, 1));
    EXPECT_EQ(dlg.m_spin.GetPos32(), 41);
    dlg.GetDlgItemText(IDC_BUDDY, text);
    EXPECT_STREQ(text, "41");
    // A refused step leaves the position.
    dlg.refuse = true;
    // The refused step is still notified, so the list grows to two entries while the position
    // stays at 41.
    clickUpArrow(dlg.m_spin);
    EXPECT_EQ(dlg.deltas.size(), 2u);
    EXPECT_EQ(dlg.m_spin.GetPos32(), 41);

    // The picker shows and returns 01:30:15, also through data exchange.
    ASSERT_TRUE(dlg.m_time.SetTime(COleDateTime(1899, 12, 30, 1, 30, 15)));
    COleDateTime t;
    ASSERT_TRUE(dlg.m_time.GetTime(t));
    EXPECT_STREQ(t.Format("%H:%M:%S"), "01:30:15");
    EXPECT_EQ(afxui::WindowText(dlg.m_time.m_hWnd), "01:30:15");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_duration.GetHour(), 1);
    EXPECT_EQ(dlg.m_duration.GetMinute(), 30);
    EXPECT_EQ(dlg.m_duration.GetSecond(), 15);
    // The way back: a changed member reaches the picker only through UpdateData(FALSE).
    dlg.m_duration = COleDateTime(1899, 12, 30, 2, 45, 5);
    dlg.UpdateData(FALSE);
    EXPECT_EQ(afxui::WindowText(dlg.m_time.m_hWnd), "02:45:05");
    SYSTEMTIME st{};
    // This overload reports a state, and GDT_VALID means that st was filled in.
    EXPECT_EQ(dlg.m_time.GetTime(&st), (DWORD)GDT_VALID);
    EXPECT_EQ(st.wHour, 2);
    afxui::Screenshot(dlg.m_hWnd, "afx_spin_time_dialog");
    // SetBuddy hands back the previous buddy.
    EXPECT_EQ(dlg.m_spin.SetBuddy(nullptr)->GetSafeHwnd(), buddy);
    EXPECT_EQ(dlg.m_spin.GetBuddy()->GetSafeHwnd(), nullptr);
    EXPECT_EQ(dlg.m_spin.SetBuddy(dlg.GetDlgItem(IDC_BUDDY))->GetSafeHwnd(), nullptr);
    EXPECT_EQ(dlg.m_spin.GetBuddy()->GetSafeHwnd(), buddy);
    dlg.DestroyWindow();
}

TEST(AfxThreads, AWindowThreadEndsCleanly)
{
    // A second thread with windows, temporary wrappers and a tool tip ends; its state goes
    // with it.
    bool created = false;
    // The window is created, used and destroyed inside the worker, since a window belongs to the
    // thread that made it. The calls in between make the layer build up state for this thread,
    // such as the wrapper that FromHandle makes for the desktop window.
    std::thread worker([&] {
        CHostWnd wnd;
        created = wnd.CreateHost("Zweiter Faden", 200, 100) != FALSE;
        if (!created)
            return;
        wnd.EnableToolTips(TRUE);
        CWnd::FromHandle(::GetDesktopWindow());
        wnd.GetSystemMenu(FALSE);
        CClientDC dc(&wnd);
        dc.SelectStockObject(DEFAULT_GUI_FONT);
        // A hand-made mouse move passed to PreTranslateMessage, the way a message loop would do
        // it, so that the tool tip code runs without a real mouse.
        MSG m{};
        m.hwnd = wnd.m_hWnd;
        m.message = WM_MOUSEMOVE;
        ::GetCursorPos(&m.pt);
        wnd.PreTranslateMessage(&m);
        Pump();
        wnd.DestroyWindow();
    });
    // The join also makes the plain bool fit to read here, as the worker's writes are complete
    // once it returns.
    worker.join();
    EXPECT_TRUE(created);
}
