/*
 * Replaces a dialog's title bar with a band painted from bitmaps and a row of owner-drawn buttons.
 * Initialize loads the pictures, takes the real caption away, grows the dialog and creates the
 * buttons, so it comes before the rest. After that OnWndMsg reacts to the window's messages and
 * Draw paints; both lead to LayoutButtons, which places the buttons for the current width. Frame
 * and dialog may be two windows: system commands go to the frame, while painting and buttons
 * belong to the dialog. The Min2Tray profile value chooses between tray and minimise button during
 * layout.
 */
#include "KWFBmpCaptionMgr.h"

#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KWFApp.h"
#include "KWFResizeableDialog.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "KWFWindowUtil.h"

namespace {

const char kSource[] = "KwfBmpCaptionMgr";
// Compared exactly: a pixel that is merely close to this colour stays part of the window.
const COLORREF kMagenta = RGB(255, 0, 255);
// Tooltip strings of the caption buttons, in button order.
const UINT kToolTips[CKwfBmpCaptionMgr::BTN_COUNT] = {30282, 30279, 30281, 30280, 30278, 30283};
// Indexed like kToolTips and like the images and wanted arrays in Initialize; a new button needs
// its entry at the same place in each.
const UINT kCommandIds[CKwfBmpCaptionMgr::BTN_COUNT] = {
    CKwfBmpCaptionMgr::ID_BTN_CLOSE, CKwfBmpCaptionMgr::ID_BTN_MINIMIZE, CKwfBmpCaptionMgr::ID_BTN_MAXIMIZE,
    CKwfBmpCaptionMgr::ID_BTN_RESTORE, CKwfBmpCaptionMgr::ID_BTN_TRAY, CKwfBmpCaptionMgr::ID_BTN_HELP};

// The region of the key-coloured pixels of a picture, placed at (x, y).
HRGN KeyRegion(CDC& dc, const CSize& size, int x, int y)
{
    // Starts empty and gathers one rectangle for each horizontal run of key pixels instead of one
    // for each pixel, which saves region calls. The caller owns the returned region.
    HRGN all = ::CreateRectRgn(0, 0, 0, 0);
    for (int py = 0; py < size.cy; py++)
        for (int px = 0; px < size.cx;) {
            if (dc.GetPixel(px, py) != kMagenta) {
                px++;
                continue;
            }
            int start = px;
            while (px < size.cx && dc.GetPixel(px, py) == kMagenta)
                px++;
            // A region excludes its right and bottom edges. With x = 100, y = 0 and key pixels 2
            // to 4 in row 0, start is 2 and px ends at 5, so the rectangle covers columns 100 + 2
            // to 100 + 4 of that one row.
            HRGN run = ::CreateRectRgn(x + start, y + py, x + px, y + py + 1);
            ::CombineRgn(all, all, run, RGN_OR);
            ::DeleteObject(run);
        }
    return all;
}

}  // namespace

bool ReadMin2TraySetting(bool bDefault)
{
    // Section and value name are shared with WriteMin2TraySetting, and Initialize watches the same
    // section, so they change together. Without an application object the default comes back.
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt("Settings", "Min2Tray", bDefault ? 1 : 0) != 0 : bDefault;
}

void WriteMin2TraySetting(bool bOn)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt("Settings", "Min2Tray", bOn ? 1 : 0);
}

// The fallback for m_pDialog reads m_pFrame, so m_pFrame has to be declared before it in the
// class. With both arguments null the main window plays both parts.
CKwfBmpCaptionMgr::CKwfBmpCaptionMgr(CWnd* pFrame, CWnd* pDialog, bool bMain)
    : m_pFrame(pFrame ? pFrame : AfxGetMainWnd()), m_pDialog(pDialog ? pDialog : m_pFrame), m_bMain(bMain)
{
}

CKwfBmpCaptionMgr::~CKwfBmpCaptionMgr()
{
    // Ends the watch that Initialize may have started, before the members that OnKeyChanged relies
    // on are taken apart.
    Stop();
    // Deleting an icon that is not shown merely fails, so it need not be known whether the window
    // is in the tray at this moment.
    if (HasTray())
        ::Shell_NotifyIconA(NIM_DELETE, &m_tray);
    if (m_hIcon)
        ::DestroyIcon(m_hIcon);
    for (Part& p : m_captionParts)
        FreePart(p);
    for (Part& p : m_bottomParts)
        FreePart(p);
    for (CKWFSkinButton& b : m_buttons)
        if (b.m_hWnd)
            b.DestroyWindow();
}

void CKwfBmpCaptionMgr::FreePart(Part& p)
{
    // GDI does not delete a bitmap that is still selected into a device context, so the original
    // one goes back in first. On a part that was never loaded the whole method does nothing.
    if (p.dc.m_hDC) {
        p.dc.SelectObject(p.oldBitmap);
        p.dc.DeleteDC();
    }
    if (p.greyDc.m_hDC) {
        p.greyDc.SelectObject(p.oldGrey);
        p.greyDc.DeleteDC();
    }
    p.bitmap.DeleteObject();
    p.grey.DeleteObject();
}

HRESULT CKwfBmpCaptionMgr::LoadPart(Part& p, UINT id, bool grey, double greyFactor)
{
    // Lets a part be loaded again without a leak. A failure further down leaves the part half
    // built; what exists by then is released by the next FreePart, at the latest in the
    // destructor.
    FreePart(p);
    if (!p.bitmap.LoadBitmap(id))
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    BITMAP bm = {};
    p.bitmap.GetBitmap(&bm);
    p.size = CSize(bm.bmWidth, bm.bmHeight);
    CClientDC screen(nullptr);
    // The grey copy is made from the pixels while the picture is in no device context.
    if (grey) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = p.size.cx;
        info.bmiHeader.biHeight = -p.size.cy;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // At 32 bits a pixel the rows need no padding, so width times height DWORDs hold the whole
        // picture.
        std::vector<DWORD> pixels(size_t(p.size.cx) * size_t(p.size.cy));
        if (pixels.empty() || !p.grey.CreateCompatibleBitmap(&screen, p.size.cx, p.size.cy) ||
            ::GetDIBits(screen.m_hDC, p.bitmap, 0, UINT(p.size.cy), pixels.data(), &info, DIB_RGB_COLORS) == 0)
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
        // Each pixel's level, shifted by the grey factor, as a grey of that level; the shift
        // of each of the 256 levels is worked out once.
        const int n = (int)std::lround(greyFactor * 10);
        // ColorAdjustLuma counts in tenths of a percent, so the grey factor is a percentage: 5.0
        // gives n = 50.
        BYTE shifted[256];
        for (int level = 0; level < 256; level++)
            shifted[level] = GetRValue(::ColorAdjustLuma(RGB(level, 0, 0), n, TRUE));
        for (DWORD& px : pixels) {  // 0x00RRGGBB
            const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            // Weighted brightness, cut to a whole number. Pure magenta gives 0.30 * 255 + 0.11 *
            // 255 = 104.55, so level 104, and the pixel gets shifted[104] in all three channels.
            const int level = std::clamp((int)(0.30 * r + 0.59 * g + 0.11 * b), 0, 255);
            const DWORD v = shifted[level];
            px = (v << 16) | (v << 8) | v;
        }
        if (::SetDIBits(screen.m_hDC, p.grey, 0, UINT(p.size.cy), pixels.data(), &info, DIB_RGB_COLORS) == 0)
            return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    }
    if (!p.dc.CreateCompatibleDC(&screen))
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    // The bitmap that was in the context before is kept because FreePart has to select it again.
    p.oldBitmap = p.dc.SelectObject(&p.bitmap);
    if (!grey)
        return S_OK;
    if (!p.greyDc.CreateCompatibleDC(&screen))
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    p.oldGrey = p.greyDc.SelectObject(&p.grey);
    return S_OK;
}

HRESULT CKwfBmpCaptionMgr::Initialize(BOOL bMinimize, BOOL bMaximize, BOOL bHelp, BOOL bClose, int nIconMode,
                                      NOTIFYICONDATAA* pTrayData, bool bShapedFrameAllowed, bool bShiftChildren)
{
    // Both windows must already exist, since styles, size and child buttons are applied to them
    // right here.
    if (!m_pFrame || !m_pFrame->m_hWnd || !m_pDialog || !m_pDialog->m_hWnd)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    // 1. Tray data, and the watch of the settings ("Min2Tray" is a profile value: HKCU).
    if (pTrayData) {
        m_tray = *pTrayData;
        m_tray.cbSize = sizeof m_tray;
        m_bHasTray = TRUE;
        // Without a framework application object there is no registry path to watch. The tray
        // still works, and a changed setting then shows at the next layout.
        if (CKWFWinAppBase* app = KwfGetAppBase()) {
            HRESULT hr = Start(HKEY_CURRENT_USER, app->GetAppRegistryPath() + "\\Settings", true, true);
            if (FAILED(hr))
                return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
        }
    }
    // 2. The caption settings of the variant.
    if (AfxGetMainWnd() && m_pFrame->m_hWnd == AfxGetMainWnd()->m_hWnd)
        m_bMain = TRUE;
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (!vm)
        return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
    KWFCaptionSettings cs = vm->GetCaptionSettings(m_bMain != 0);
    // One missing picture is enough to take all three from the main variant, along with the grey
    // factor, so the pictures of two variants are never mixed in one band.
    if (!m_bMain && (!cs.nCaptionLeft || !cs.nCaptionMiddle || !cs.nCaptionRight)) {
        const KWFCaptionSettings& main = vm->GetCaptionSettings(true);
        cs.nCaptionLeft = main.nCaptionLeft;
        cs.nCaptionMiddle = main.nCaptionMiddle;
        cs.nCaptionRight = main.nCaptionRight;
        cs.dGreyFactor = main.dGreyFactor;
    }
    m_bShapedFrame = bShapedFrameAllowed && cs.bShapedFrame;
    m_clrFrameLine = cs.clrFrameLine;
    m_nFrameLines = cs.nFrameLines;
    if (m_bShapedFrame)
        m_pFrame->ModifyStyle(WS_THICKFRAME, 0);

    // 3. Buttons that are present.
    UINT images[BTN_COUNT] = {};
    vm->GetCaptionButtonImages(&images[BTN_CLOSE], &images[BTN_MINIMIZE], &images[BTN_MAXIMIZE], &images[BTN_RESTORE],
                               &images[BTN_TRAY], &images[BTN_HELP]);
    // Maximise and restore come as a pair because they share one place in the row. A button also
    // needs an image; otherwise its id is 0, which marks it as absent in every later loop.
    const bool wanted[BTN_COUNT] = {bClose != 0, bMinimize != 0, bMaximize != 0, bMaximize != 0, HasTray(), bHelp != 0};
    for (int i = 0; i < BTN_COUNT; i++)
        m_buttonIds[i] = images[i] && wanted[i] ? kCommandIds[i] : 0;
    m_pFont = vm->GetCaptionFont(m_bMain != 0);

    // 4. and 5. Pictures.
    const UINT captionIds[3] = {cs.nCaptionLeft, cs.nCaptionMiddle, cs.nCaptionRight};
    // The three caption pictures are required: a failure returns before the dialog is resized or a
    // button is created. The bottom band is optional and is skipped when its left id is 0.
    for (int i = 0; i < 3; i++)
        if (HRESULT hr = LoadPart(m_captionParts[i], captionIds[i], true, cs.dGreyFactor); FAILED(hr))
            return hr;
    if (cs.nBottomLeft) {
        const UINT bottomIds[3] = {cs.nBottomLeft, cs.nBottomMiddle, cs.nBottomRight};
        for (int i = 0; i < 3; i++)
            if (HRESULT hr = LoadPart(m_bottomParts[i], bottomIds[i], false, 0); FAILED(hr))
                return hr;
    }

    // 6. The dialog loses its title bar and grows by the band.
    const int captionHeight = GetCaptionHeight();
    CRect client;
    // Measured before the style changes, because this is the client size that the controls were
    // laid out for and that the new window size is worked out from.
    m_pDialog->GetClientRect(&client);
    if (m_pDialog->IsKindOf(RUNTIME_CLASS(CDialog))) {
        DWORD style = m_pDialog->GetStyle();
        DWORD add = (bMinimize && !(style & WS_MINIMIZEBOX) ? WS_MINIMIZEBOX : 0) |
                    (bMaximize && !(style & WS_MAXIMIZEBOX) ? WS_MAXIMIZEBOX : 0);
        bool anyButton = bMinimize || bMaximize || bHelp || bClose;
        // The real title bar goes only if at least one button of the band can stand in for it.
        // SWP_FRAMECHANGED makes the system recompute the client area, which nowClient depends on
        // below.
        if ((style & WS_CAPTION) == WS_CAPTION && anyButton)
            m_pDialog->ModifyStyle(WS_CAPTION, add, SWP_FRAMECHANGED);
        else if (add)
            m_pDialog->ModifyStyle(0, add);
        auto* resizeable = dynamic_cast<CKWFResizeableDialog*>(m_pDialog);
        int growth = captionHeight;
        if (bShiftChildren) {
            if (resizeable) {
                // The layout's initial size grows at once: a dialog without a sizing frame
                // gets no WM_GETMINMAXINFO that would take a pending growth before WM_SIZE.
                if (resizeable->m_rcInitial.Height() != 0)
                    resizeable->m_rcInitial.bottom += captionHeight;
                else
                    resizeable->m_nPendingHeightGrowth = captionHeight;
                // Recorded places move with the controls, so the layout keeps them below.
                for (int i = 0; i < resizeable->m_bindings.GetCount(); i++) {
                    auto* b = resizeable->m_bindings.GetAt(i);
                    if (b->m_rcInitial.top > 0)
                        b->m_rcInitial.OffsetRect(0, captionHeight);
                }
            }
            ShiftChildWindows(m_pDialog->m_hWnd, captionHeight, 0, false);
        }
        // The flag keeps the bottom band's height from being added a second time if this code runs
        // again for the same object.
        if (m_bottomParts[0].size.cx > 0 && !m_bBottomApplied) {
            m_bBottomApplied = TRUE;
            if (resizeable) {
                if (resizeable->m_rcInitial.Height() != 0)
                    resizeable->m_rcInitial.bottom += m_bottomParts[0].size.cy;
                else
                    resizeable->m_nPendingHeightGrowth = m_bottomParts[0].size.cy;
            }
            growth += m_bottomParts[0].size.cy;
        }
        CRect window, nowClient;
        m_pDialog->GetWindowRect(&window);
        m_pDialog->GetClientRect(&nowClient);
        // Old client size plus growth plus whatever frame is left. With an old client of 300 x
        // 200, a growth of 30 and, after the caption is gone, a window of 306 x 229 around a
        // client of 300 x 223, the frame is 6 x 6. The window becomes 306 x 236 and its client 300
        // x 230.
        m_pDialog->SetWindowPos(nullptr, 0, 0, client.Width() + window.Width() - nowClient.Width(),
                                client.Height() + growth + window.Height() - nowClient.Height(),
                                SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }

    // 7. Caption buttons.
    for (int i = 0; i < BTN_COUNT; i++) {
        if (!m_buttonIds[i])
            continue;
        // The buttons are children of the dialog and carry their command id as control id, which
        // is how the WM_COMMAND case recognises them.
        m_buttons[i].Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 16, 16), m_pDialog, m_buttonIds[i]);
        m_buttons[i].LoadImages(0, images[i], 1);
        m_buttons[i].SetToolTip(kToolTips[i], true);
        // The first button created sets the size that layout and title use for the whole row. It
        // is read after LoadImages, so a size taken from the image counts.
        if (m_buttonSize.cx == 0) {
            CRect rc;
            m_buttons[i].GetWindowRect(&rc);
            m_buttonSize = rc.Size();
        }
    }

    // 8. Icon.
    if (nIconMode != 0 && vm->GetShowIcon(m_bMain != 0)) {
        // Mode 1 centres the icon: a band of 30 and an icon of 16 give a top of 7. Other modes,
        // and a centred result of 0, end up at 2 below.
        if (nIconMode == 1)
            m_nIconTop = std::max(0, (captionHeight - ::GetSystemMetrics(SM_CYSMICON)) / 2);
        char exe[MAX_PATH] = "";
        ::GetModuleFileNameA(nullptr, exe, MAX_PATH);
        if (::ExtractIconExA(exe, 0, nullptr, &m_hIcon, 1) == 0)
            m_hIcon = nullptr;
        if (m_nIconTop == 0)
            m_nIconTop = 2;
    }
    m_pDialog->GetClientRect(&client);
    LayoutButtons(client, true);
    return S_OK;
}

void CKwfBmpCaptionMgr::Draw(CDC* pDC)
{
    if (!pDC || !m_pDialog || !m_pDialog->m_hWnd)
        return;
    CRect client;
    m_pDialog->GetClientRect(&client);
    const int W = client.Width(), H = client.Height();
    // Paints one band from its three parts. The y callback lets the same code serve the bottom
    // band, whose top depends on the part's height, and the caption, which starts at 0. A part
    // without a grey copy falls back to its coloured one.
    auto band = [&](Part* parts, auto y, bool grey) {
        auto dc = [&](Part& p) -> CDC& { return grey && p.greyDc.m_hDC ? p.greyDc : p.dc; };
        Part &l = parts[0], &m = parts[1], &r = parts[2];
        pDC->BitBlt(0, y(l), l.size.cx, l.size.cy, &dc(l), 0, 0, SRCCOPY);
        // The last tile may run into the right part, which is therefore painted afterwards. With W
        // = 100, side parts of 20 and a middle of 25, tiles start at 20, 45 and 70; the last one
        // ends at 95 and the right part covers it from 80. A middle of width 0 would never advance
        // x, hence the test.
        if (m.size.cx > 0)
            for (int x = l.size.cx; x < W - r.size.cx; x += m.size.cx)
                pDC->BitBlt(x, y(m), m.size.cx, m.size.cy, &dc(m), 0, 0, SRCCOPY);
        pDC->BitBlt(W - r.size.cx, y(r), r.size.cx, r.size.cy, &dc(r), 0, 0, SRCCOPY);
    };
    if (m_bottomParts[0].size.cx >= 1)
        band(m_bottomParts, [&](Part& p) { return H - p.size.cy; }, false);
    // Painted after the bottom band, so the caption stays on top where the two overlap in a very
    // low window.
    if (m_captionParts[0].size.cx >= 1)
        band(m_captionParts, [](Part&) { return 0; }, !m_bActive);
    if (m_hIcon)
        ::DrawIconEx(pDC->m_hDC, 2, m_nIconTop, m_hIcon, 0, 0, 0, nullptr, DI_NORMAL);

    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (!m_strTitle.IsEmpty() && m_pFont && m_pFont->m_hObject && vm) {
        CFont* old = pDC->SelectObject(m_pFont);
        pDC->SetTextColor(vm->GetTitleColor(m_bMain != 0));
        int oldMode = pDC->SetBkMode(TRANSPARENT);
        // Without a position from the visual manager the title starts 10 pixels after the left
        // part. A start below 16 makes way for the icon: 4 becomes 20.
        int x = m_captionParts[0].size.cx + 10;
        if (vm->GetTitlePosition(m_bMain != 0) >= 0)
            x = vm->GetTitlePosition(m_bMain != 0);
        if (m_hIcon && x < 16)
            x += 16;
        CRect measure(0, 0, 0, 0);
        // Only measures, and needs the caption font selected above to get the right width.
        pDC->DrawText(m_strTitle, &measure, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        CSize text = measure.Size();
        // The test compares the bare text with the client width. A title that fits the window but
        // reaches the buttons does not widen it and is shortened further down instead.
        if (W < x + text.cx) {
            // A long title widens the window.
            CRect window;
            m_pDialog->GetWindowRect(&window);
            // Room for every button in the row (at least two), so none covers the title.
            int shown = 0;
            for (int i = 0; i < BTN_COUNT; i++)
                shown += m_buttonIds[i] && m_buttons[i].m_hWnd && m_buttons[i].IsWindowVisible();
            // With x = 30, a right part of 20, three buttons of 18 and a text of 190, wanted is 30
            // + 20 + 54 + 190 = 294. At W = 200 the window grows by 94, which leaves its frame as
            // it was.
            int wanted = x + m_captionParts[2].size.cx + std::max(2, shown) * m_buttonSize.cx + text.cx;
            m_pDialog->SetWindowPos(nullptr, 0, 0, window.Width() + wanted - W, window.Height(),
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The grown window paints again; the buttons go to the new width.
            m_pDialog->GetClientRect(&client);
            m_pDialog->Invalidate(TRUE);
        }
        // Up to the first caption button; what does not fit ends in an ellipsis.
        LayoutButtons(client, false);
        // Looks for the leftmost visible button and stops 4 pixels before it. Positions are read
        // from the windows, so the layout call above has to come first.
        int right = client.Width();
        for (int i = 0; i < BTN_COUNT; i++)
            if (m_buttonIds[i] && m_buttons[i].m_hWnd && m_buttons[i].IsWindowVisible()) {
                CRect b;
                m_buttons[i].GetWindowRect(&b);
                m_pDialog->ScreenToClient(&b);
                right = std::min<int>(right, b.left - 4);
            }
        int top = (GetCaptionHeight() - text.cy) / 2;
        // If the buttons start left of the title, the rectangle gets width 0 rather than a
        // negative one.
        CRect titleRect(x, top, std::max(x, right), top + text.cy);
        pDC->DrawText(m_strTitle, &titleRect, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        pDC->SetBkMode(oldMode);
        pDC->SelectObject(old);
    }
    // Needed here too for a band without a title. Passing false matters: invalidating the band
    // while painting it would ask for the next paint at once, without end.
    LayoutButtons(client, false);
    // A window that paints again is no longer in the tray.
    if (HasTray())
        ::Shell_NotifyIconA(NIM_DELETE, &m_tray);
}

void CKwfBmpCaptionMgr::LayoutButtons(const CRect& client, bool bInvalidate)
{
    // With no button created there is nothing to place, and m_buttonSize was never measured.
    int first = -1;
    for (int i = 0; i < BTN_COUNT && first < 0; i++)
        if (m_buttonIds[i] && m_buttons[i].m_hWnd)
            first = i;
    if (first >= 0) {
        const int capH = GetCaptionHeight(), bw = m_buttonSize.cx, bh = m_buttonSize.cy;
        const int y = (capH - bh) / 2;
        // The gap to the right edge equals the gap above a square button. A client width of 300, a
        // band of 30 and buttons of 20 give x = 300 - 5 - 20 = 275 and y = 5; the next button to
        // the left starts at 275 - 21 = 254.
        int x = client.Width() - (capH - bw) / 2 - bw;
        // Moves a button and shows or hides it without activating the window. The result is false
        // for an absent button, so the minimise branch below leaves no hole in the row.
        auto place = [&](int i, int at, bool show) {
            if (!m_buttonIds[i] || !m_buttons[i].m_hWnd)
                return false;
            m_buttons[i].SetWindowPos(nullptr, at, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            m_buttons[i].ShowWindow(show ? SW_SHOWNA : SW_HIDE);
            return true;
        };
        if (m_buttonIds[BTN_CLOSE] && m_buttons[BTN_CLOSE].m_hWnd) {
            bool enabled = true;
            // The close button follows the frame's system menu, so a program that greys SC_CLOSE
            // there disables this button as well. A missing menu or menu item counts as enabled.
            if (CMenu* menu = m_pFrame->GetSystemMenu(FALSE)) {
                UINT state = menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND);
                enabled = state == (UINT)-1 || !(state & (MF_GRAYED | MF_DISABLED));
            }
            m_buttons[BTN_CLOSE].EnableWindow(enabled);
            place(BTN_CLOSE, x, true);
            x -= bw + 1;
        }
        // Both buttons sit at the same x and exactly one is shown, depending on whether the frame
        // is maximised. x therefore moves on by one place, not two.
        if (m_buttonIds[BTN_MAXIMIZE] && m_buttonIds[BTN_RESTORE]) {
            bool zoomed = m_pFrame->IsZoomed() != FALSE;
            place(BTN_MAXIMIZE, x, !zoomed);
            place(BTN_RESTORE, x, zoomed);
            x -= bw + 1;
        }
        // Tray and minimise share a place in the same way. The setting is read on each layout, so
        // a changed value swaps the two without creating a button.
        if (m_buttonIds[BTN_TRAY]) {
            bool toTray = ReadMin2TraySetting(false);
            place(BTN_TRAY, x, toTray);
            place(BTN_MINIMIZE, x, !toTray);
            x -= bw + 1;
        } else if (place(BTN_MINIMIZE, x, true)) {
            x -= bw + 1;
        }
        place(BTN_HELP, x - 5, true);
        for (int i = 0; i < BTN_COUNT; i++)
            if (m_buttonIds[i] && m_buttons[i].m_hWnd)
                m_buttons[i].SetActiveLook(m_bActive != 0, m_bMain ? 1 : 0);
    }
    if (bInvalidate)
        InvalidateBand();
}

void CKwfBmpCaptionMgr::InvalidateBand()
{
    if (!m_pDialog || !m_pDialog->m_hWnd)
        return;
    CRect client;
    ::GetClientRect(m_pDialog->m_hWnd, &client);
    // Just the caption strip is repainted; the dialog's controls below it are left alone.
    client.bottom = GetCaptionHeight();
    ::InvalidateRect(m_pDialog->m_hWnd, &client, TRUE);
}

void CKwfBmpCaptionMgr::OnKeyChanged()
{
    // Repainting is enough to apply a changed Min2Tray: the next Draw calls LayoutButtons, which
    // reads the value again. Without tray data the value has no effect on the buttons.
    if (HasTray())
        InvalidateBand();
}

void CKwfBmpCaptionMgr::MinimizeToTray()
{
    // Sent, not posted, so the frame has dealt with the minimise command before the main window is
    // hidden. The tray icon added last goes away again when Draw runs.
    m_pFrame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    if (CWnd* main = AfxGetMainWnd())
        main->ShowWindow(SW_HIDE);
    ::Shell_NotifyIconA(NIM_ADD, &m_tray);
}

// True means the message is finished and *pResult holds its answer. False lets normal handling go
// on, even where this method has already acted, as for WM_SIZE and the button clicks.
bool CKwfBmpCaptionMgr::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_SIZE: {
        CRect client;
        m_pDialog->GetClientRect(&client);
        if (m_bShapedFrame) {
            const int W = client.Width(), H = client.Height();
            // The client area in window coordinates, without the magenta corners.
            CRect window;
            m_pDialog->GetWindowRect(&window);
            CPoint origin(0, 0);
            m_pDialog->ClientToScreen(&origin);
            origin -= window.TopLeft();
            // Built in client coordinates, like the pictures, and moved by the client's origin at
            // the end because a window region counts from the window's corner. It covers the
            // client area alone, so a remaining frame is clipped away.
            HRGN rgn = ::CreateRectRgn(0, 0, W, H);
            auto cut = [&](Part& p, int x, int y) {
                if (p.size.cx <= 0 || !p.dc.m_hDC)
                    return;
                // Key pixels that lie inside the region are taken out of it by the XOR.
                HRGN key = KeyRegion(p.dc, p.size, x, y);
                ::CombineRgn(rgn, rgn, key, RGN_XOR);
                ::DeleteObject(key);
            };
            cut(m_captionParts[0], 0, 0);
            cut(m_captionParts[2], W - m_captionParts[2].size.cx, 0);
            if (m_bottomParts[0].size.cx > 0) {
                cut(m_bottomParts[0], 0, H - m_bottomParts[0].size.cy);
                cut(m_bottomParts[2], W - m_bottomParts[2].size.cx, H - m_bottomParts[2].size.cy);
            }
            ::OffsetRgn(rgn, origin.x, origin.y);
            // After success the system owns the region and it must not be deleted; only a refused
            // one is still ours.
            if (!m_pDialog->SetWindowRgn(rgn, TRUE))
                ::DeleteObject(rgn);
        }
        LayoutButtons(client, true);
        return false;
    }
    case WM_ACTIVATE: {
        BYTE active = LOWORD(wParam) != WA_INACTIVE;
        // Acts on a real change only, so repeated activation messages cause no extra repaint. The
        // new state selects the coloured or grey pictures in Draw and the look of the buttons.
        if (active != m_bActive) {
            m_bActive = active;
            CRect client;
            m_pDialog->GetClientRect(&client);
            LayoutButtons(client, true);
        }
        return false;
    }
    case WM_NCHITTEST: {
        CRect rc;
        m_pFrame->GetWindowRect(&rc);
        const DWORD style = m_pFrame->GetStyle();
        // The band is worked out in screen coordinates, as the message delivers the cursor. Frame
        // width and, where the frame still has a real caption, its height are skipped first.
        rc.left += ::GetSystemMetrics(SM_CXDLGFRAME);
        rc.top += ::GetSystemMetrics(SM_CYDLGFRAME);
        if ((style & WS_CAPTION) == WS_CAPTION)
            rc.top += ::GetSystemMetrics(SM_CYCAPTION);
        const int capH = GetCaptionHeight();
        CRect band(rc.left, rc.top, rc.right - 2 * ::GetSystemMetrics(SM_CXDLGFRAME), rc.top + capH);
        // These macros keep the sign; coordinates are negative on a monitor left of or above the
        // primary one.
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A square as wide as the band is high, at its left end where the icon is drawn, acts as
        // the system menu box. It is tested before the band, which contains it. The HTCAPTION
        // answer for the rest lets the system drag the window.
        CRect square(band.left, band.top, band.left + capH, band.bottom);
        if ((style & WS_SYSMENU) && square.PtInRect(pt)) {
            *pResult = HTSYSMENU;
            return true;
        }
        if (band.PtInRect(pt)) {
            *pResult = HTCAPTION;
            return true;
        }
        return false;
    }
    case WM_NCLBUTTONDBLCLK:
        // For a frame with a system menu this takes the place of the default handling, which would
        // maximise on a caption double-click and close on one in the menu box.
        if ((wParam == HTCAPTION || wParam == HTSYSMENU) && (m_pFrame->GetStyle() & WS_SYSMENU)) {
            m_pFrame->SendMessage(0x313, 0, lParam);  // the window menu at the cursor
            *pResult = 0;
            return true;
        }
        return false;
    case WM_COMMAND: {
        // Lets through just plain clicks from a control: the notification code is 0 and lParam
        // holds the control's window. Menu commands arrive with lParam 0.
        if (HIWORD(wParam) != 0 || LOWORD(wParam) == 0 || !lParam)
            return false;
        const UINT id = LOWORD(wParam);
        // Posted, so the click is finished before the command runs; closing could otherwise
        // destroy the button while its own message is still being handled.
        auto post = [&](UINT sc) { m_pFrame->PostMessage(WM_SYSCOMMAND, sc); };
        if (id == m_buttonIds[BTN_HELP] && id)
            m_pFrame->SendMessage(WM_HELP);
        else if (id == m_buttonIds[BTN_TRAY] && id)
            MinimizeToTray();
        else if (id == m_buttonIds[BTN_MINIMIZE] && id) {
            // The minimise button looks at the setting as well, so a value changed since the last
            // layout already sends the window to the tray.
            if (HasTray() && ReadMin2TraySetting(false))
                MinimizeToTray();
            else
                post(SC_MINIMIZE);
        } else if (id == m_buttonIds[BTN_MAXIMIZE] && id)
            post(SC_MAXIMIZE);
        else if (id == m_buttonIds[BTN_CLOSE] && id)
            post(SC_CLOSE);
        else if (id == m_buttonIds[BTN_RESTORE] && id)
            post(SC_RESTORE);
        return false;
    }
    default:
        return false;
    }
}
