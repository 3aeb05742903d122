/*
 * Paints a progress bar wholly from values it holds itself: the message handlers store range,
 * position, step, text and colours, and OnPaint turns them into a picture. Position changes, steps
 * and offsets all pass through OnSetPos, which repaints at once, but only when the bar's width in
 * pixels changes. Text, colour and show-text changes merely invalidate and appear with the next
 * WM_PAINT. A new range is stored without a repaint, so it shows with the next paint.
 */
#include "KWFTextProgressCtrl.h"

#include <algorithm>

#include "KWFMemDC.h"
#include "KWFVisualManager.h"

IMPLEMENT_DYNAMIC(CKWFTextProgressCtrl, CProgressCtrl)

namespace {

// The skin's colours; without a framework manager, the default scheme.
struct SkinColors {
    COLORREF bar = CKWFTextProgressCtrl::kDefaultColor, bk = CKWFTextProgressCtrl::kDefaultColor,
             text = CKWFTextProgressCtrl::kDefaultColor;
};

SkinColors ReadSkin()
{
    SkinColors c;
    if (CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance()) {
        c.bar = vm->GetTextProgressBarColor();
        c.bk = vm->GetTextProgressBkColor();
        // A text colour the skin never set keeps the inverse scheme: over the bar in the
        // background colour, beside it in the bar colour.
        c.text = vm->m_clrTextProgressText;
    }
    return c;
}

}  // namespace

// The skin is read once, here; a later change of skin reaches an existing bar only through its
// colour messages or members.
CKWFTextProgressCtrl::CKWFTextProgressCtrl()
{
    SkinColors c = ReadSkin();
    m_clrText = c.text;
    m_clrBar = c.bar;
    m_clrBk = c.bk;
}

void CKWFTextProgressCtrl::SetShowText(BOOL bShow)
{
    if (::IsWindow(m_hWnd) && bShow != m_bShowText)
        Invalidate();
    m_bShowText = bShow;
}

// Reports the background as erased because OnPaint covers the client area from a memory DC; a
// separate erase before it would flicker.
BOOL CKWFTextProgressCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

// Forgets the last drawn width, so that the next OnSetPos redraws even if the new size happens to
// give the same number of pixels.
void CKWFTextProgressCtrl::OnSize(UINT, int, int)
{
    Default();
    m_nBarWidth = -1;
}

void CKWFTextProgressCtrl::OnPaint()
{
    CPaintDC paintDC(this);  // validates even when nothing is drawn (no endless WM_PAINT)
    if (m_nMin >= m_nMax)
        return;
    COLORREF bar = m_clrBar == kDefaultColor ? ::GetSysColor(COLOR_HIGHLIGHT) : m_clrBar;
    COLORREF bk = m_clrBk == kDefaultColor ? ::GetSysColor(COLOR_WINDOW) : m_clrBk;
    // With range 0 to 100 and position 25 the fraction is 0.25, so a client 200 pixels wide gets a
    // bar of 50 and a rest of 150. Positions under the minimum count as 0.
    double fraction = (double)(m_nPos - m_nMin) / (double)(m_nMax - m_nMin);
    if (fraction < 0)
        fraction = 0;

    CRect client;
    GetClientRect(&client);
    CMemDC dc(&paintDC, &client);
    CFont* pOldFont = nullptr;
    if (CWnd* parent = GetParent())
        pOldFont = dc.SelectObject(parent->GetFont());

    CRect rcBar = client, rcRest = client;
    bool vertical = (GetStyle() & PBS_VERTICAL) != 0;
    if (vertical) {
        rcBar.top = client.bottom - (int)(client.Height() * fraction);
        rcRest.bottom = rcBar.top;
    } else {
        rcBar.right = client.left + (int)(client.Width() * fraction);
        rcRest.left = rcBar.right;
    }
    if (!rcBar.IsRectEmpty())
        dc.FillSolidRect(&rcBar, bar);
    if (!rcRest.IsRectEmpty())
        dc.FillSolidRect(&rcRest, bk);
    dc.Draw3dRect(&client, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));

    // The same centred text is drawn twice, clipped first to the bar and then to the rest, so a
    // letter that straddles the bar's end changes colour within itself. SelectClipRgn works with a
    // copy of the region, which is why rgn can be reshaped for the second pass.
    if (m_bShowText && !vertical) {
        CString text = m_strText;
        if (text.IsEmpty())
            text.Format("%d%%", (int)(fraction * 100));
        dc.SetBkMode(TRANSPARENT);
        CRect rcText = client;
        CRgn rgn;
        rgn.CreateRectRgnIndirect(&rcBar);
        dc.SelectClipRgn(&rgn);
        dc.SetTextColor(m_clrText == kDefaultColor ? bk : m_clrText);
        dc.DrawText(text, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        rgn.SetRectRgn(&rcRest);
        dc.SelectClipRgn(&rgn);
        dc.SetTextColor(m_clrText == kDefaultColor ? bar : m_clrText);
        dc.DrawText(text, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SelectClipRgn(nullptr);
    }
    if (pOldFont)
        dc.SelectObject(pOldFont);
}

// A null pointer counts as empty text, which brings the percentage back. Setting the same text
// again causes no repaint.
LRESULT CKWFTextProgressCtrl::OnSetText(WPARAM, LPARAM lParam)
{
    LRESULT result = Default();
    const char* text = reinterpret_cast<const char*>(lParam);
    if (!text ? !m_strText.IsEmpty() : m_strText != text) {
        m_strText = text ? text : "";
        Invalidate();
    }
    return result;
}

LRESULT CKWFTextProgressCtrl::OnGetText(WPARAM wParam, LPARAM lParam)
{
    // Room for the terminator: at most size - 1 characters, and the count copied.
    char* buffer = reinterpret_cast<char*>(lParam);
    if (!buffer || wParam == 0)
        return 0;
    size_t n = std::min<size_t>((size_t)m_strText.GetLength(), (size_t)wParam - 1);
    memcpy(buffer, (LPCSTR)m_strText, n);
    buffer[n] = '\0';
    return (LRESULT)n;
}

LRESULT CKWFTextProgressCtrl::OnSetRange(WPARAM, LPARAM lParam)
{
    // The limits arrive as 16-bit halves; the cast to short keeps -10 from turning into 65526.
    m_nMin = (short)LOWORD(lParam);
    m_nMax = (short)HIWORD(lParam);
    return 1;
}

LRESULT CKWFTextProgressCtrl::OnSetRange32(WPARAM wParam, LPARAM lParam)
{
    m_nMin = (int)wParam;
    m_nMax = (int)lParam;
    return 1;
}

LRESULT CKWFTextProgressCtrl::OnGetRange(WPARAM wParam, LPARAM lParam)
{
    if (auto* range = reinterpret_cast<PBRANGE*>(lParam)) {
        range->iLow = m_nMin;
        range->iHigh = m_nMax;
    }
    return wParam ? m_nMin : m_nMax;
}

// On a client 200 pixels wide with range 0 to 10000, positions 5000 and 5049 both give width 100
// and only the first repaints; 5050 gives 101. Without a window the position is still stored,
// ready for the first paint.
LRESULT CKWFTextProgressCtrl::OnSetPos(WPARAM wParam, LPARAM)
{
    int old = m_nPos;
    m_nPos = (int)wParam;
    if (!::IsWindow(m_hWnd))
        return -1;
    CRect client;
    GetClientRect(&client);
    double span = m_nMax != m_nMin ? (double)(m_nMax - m_nMin) : 1.0;
    int width = (int)((double)(m_nPos - m_nMin) / span * client.Width());
    if (width != m_nBarWidth) {
        m_nBarWidth = width;
        // RDW_UPDATENOW paints before the call returns, so the bar moves even while the thread is
        // too busy to fetch messages.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return old;
}

LRESULT CKWFTextProgressCtrl::OnOffsetPos(WPARAM wParam, LPARAM)
{
    return OnSetPos((WPARAM)(m_nPos + (int)wParam), 0);
}

LRESULT CKWFTextProgressCtrl::OnStepIt(WPARAM, LPARAM)
{
    return OnSetPos((WPARAM)(m_nPos + m_nStepSize), 0);
}

LRESULT CKWFTextProgressCtrl::OnSetStep(WPARAM wParam, LPARAM)
{
    int old = m_nStepSize;
    m_nStepSize = (int)wParam;
    return old;
}

LRESULT CKWFTextProgressCtrl::OnGetPos(WPARAM, LPARAM)
{
    return m_nPos;
}

// Invalidate only marks the window, so calling it before the new colour is stored is harmless.
// Passing kDefaultColor returns the bar to the system highlight colour.
LRESULT CKWFTextProgressCtrl::OnSetBarColor(WPARAM, LPARAM lParam)
{
    Invalidate();
    COLORREF old = m_clrBar;
    m_clrBar = (COLORREF)lParam;
    return old;
}

LRESULT CKWFTextProgressCtrl::OnSetBkColor(WPARAM, LPARAM lParam)
{
    Invalidate();
    COLORREF old = m_clrBk;
    m_clrBk = (COLORREF)lParam;
    return old;
}

LRESULT CKWFTextProgressCtrl::OnSetTextColor(WPARAM, LPARAM lParam)
{
    Invalidate();
    COLORREF old = m_clrText;
    m_clrText = (COLORREF)lParam;
    return old;
}

LRESULT CKWFTextProgressCtrl::OnSetShowText(WPARAM wParam, LPARAM)
{
    SetShowText((BOOL)wParam);
    return 1;
}

BEGIN_MESSAGE_MAP(CKWFTextProgressCtrl, CProgressCtrl)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_MESSAGE(PBM_SETRANGE, OnSetRange)
    ON_MESSAGE(PBM_SETRANGE32, OnSetRange32)
    ON_MESSAGE(PBM_GETRANGE, OnGetRange)
    ON_MESSAGE(PBM_SETPOS, OnSetPos)
    ON_MESSAGE(PBM_DELTAPOS, OnOffsetPos)
    ON_MESSAGE(PBM_STEPIT, OnStepIt)
    ON_MESSAGE(PBM_SETSTEP, OnSetStep)
    ON_MESSAGE(PBM_GETPOS, OnGetPos)
    ON_MESSAGE(PBM_SETBARCOLOR, OnSetBarColor)
    ON_MESSAGE(CCM_SETBKCOLOR, OnSetBkColor)
    ON_MESSAGE(CKWFTextProgressCtrl::kMsgSetTextColor, OnSetTextColor)
    ON_MESSAGE(CKWFTextProgressCtrl::kMsgSetShowText, OnSetShowText)
END_MESSAGE_MAP()
