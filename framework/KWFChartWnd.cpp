/*
 * Paints a chart from two off-screen bitmaps: a background with frame, grid and texts, and a plot
 * with only the curves. OnSize sets the geometry, rebuilds both bitmaps and calls Redraw, which
 * renders the background and starts a timer. When it fires, OnTimer clears the plot and Replay
 * sends the stored values back through AddSample. AddSample is also the entry for live values, and
 * DrawNewSegment adds them to the plot bitmap. OnPaint merges the two bitmaps. Until OnSize has
 * made the surfaces, the setters only store their values.
 */
#include "KWFChartWnd.h"

#include <cmath>
#include <memory>

#include "KWFDefaultGuiFont.h"
#include "KWFFontTool.h"

namespace {

const COLORREF kSeriesColors[16] = {0x0000FF, 0xC0C0FF, 0x00FFFF, 0x00A0FF, 0x0060A0, 0x00FF00, 0x00A000, 0xFF0000,
                                    0xFFA000, 0xFFFF00, 0xA0A000, 0xFFC0C0, 0xFF00FF, 0xA000A0, 0xFFFFFF, 0x808080};
const char kChartClass[] = "KWFChartWnd";

bool RegisterChartClass()
{
    // The static initialiser runs once per process, so a failed registration is remembered too and
    // later calls return FALSE without a new attempt.
    static bool registered = [] {
        WNDCLASSA wc{};
        // Registering a name twice in the same module fails, so a class that already exists counts
        // as success.
        if (::GetClassInfoA(AfxGetInstanceHandle(), kChartClass, &wc))
            return true;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kChartClass;
        return ::RegisterClassA(&wc) != 0;
    }();
    return registered;
}

}  // namespace

CKWFChartWnd::CKWFChartWnd(int seriesCount)
{
    // Redraw and Replay read the first series without a check, so there must be at least one.
    if (seriesCount < 1)
        seriesCount = 1;
    for (int i = 0; i < seriesCount; i++) {
        auto* s = new ChartSeries;
        // From the seventeenth series on, the table is used up and the colour is white.
        s->color = i < 16 ? kSeriesColors[i] : 0xFFFFFF;
        s->pen.CreatePen(PS_SOLID, 0, s->color);
        s->brush.CreateSolidBrush(s->color);
        m_series.push_back(s);
    }
}

CKWFChartWnd::~CKWFChartWnd()
{
    FreeSurfaces();
    for (ChartSeries* s : m_series)
        delete s;
}

BOOL CKWFChartWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!RegisterChartClass())
        return FALSE;
    if (!CWnd::CreateEx(WS_EX_STATICEDGE, kChartClass, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    Redraw(TRUE);
    m_bCreated = TRUE;
    return TRUE;
}

void CKWFChartWnd::FreeSurfaces()
{
    if (m_dcBackground.m_hDC) {
        m_dcBackground.SelectObject(m_pOldBackground);
        m_dcBackground.DeleteDC();
    }
    if (m_dcPlot.m_hDC) {
        m_dcPlot.SelectObject(m_pOldPlot);
        m_dcPlot.DeleteDC();
    }
    m_bmpBackground.DeleteObject();
    m_bmpPlot.DeleteObject();
}

void CKWFChartWnd::MakeSurfaces()
{
    // The CDC and CBitmap members must be empty before they can be created again.
    FreeSurfaces();
    CClientDC screen(this);
    m_dcBackground.CreateCompatibleDC(&screen);
    m_dcPlot.CreateCompatibleDC(&screen);
    // The bitmaps are made from the screen DC. A new memory DC holds a monochrome bitmap, and one
    // made compatible with it would have no colours.
    m_bmpBackground.CreateCompatibleBitmap(&screen, m_client.cx, m_client.cy);
    m_bmpPlot.CreateCompatibleBitmap(&screen, m_client.cx, m_client.cy);
    m_pOldBackground = m_dcBackground.SelectObject(&m_bmpBackground);
    m_pOldPlot = m_dcPlot.SelectObject(&m_bmpPlot);
    m_dcPlot.FillSolidRect(0, 0, m_client.cx, m_client.cy, m_clrBackground);
}

void CKWFChartWnd::OnSize(UINT, int cx, int cy)
{
    // A minimised window reports 0 by 0; the old surfaces and geometry then stay in place.
    if (cx <= 0 || cy <= 0)
        return;
    m_client = CSize(cx, cy);
    // The margins leave 10 pixels above and to the right and 25 below for the captions. The left
    // edge is set in Redraw.
    m_plot.top = 10;
    m_plot.right = cx - 10;
    m_plot.bottom = cy - 25;
    m_nPlotHeight = cy - 35;
    // A range of 0 gives a scale of 0, which avoids the division and puts each value of that
    // series on the bottom line.
    for (ChartSeries* s : m_series)
        s->pixelsPerUnit = s->range != 0 ? m_nPlotHeight / s->range : 0;
    MakeSurfaces();
    Redraw(TRUE);
}

// Maps a value to a pixel row, with the minimum on the plot's bottom edge. In a client area 235
// high the bottom is 210 and the plot height 200, so a range of -10 to 10 has 10 pixels per unit
// and the value 5 lands on row 210 - 15 * 10 = 60.
int CKWFChartWnd::YOf(const ChartSeries& s, double value) const
{
    double y = m_plot.bottom - (value - s.minimum) * s.pixelsPerUnit;
    // Far outside the range: keep the coordinate within what GDI draws reliably.
    y = std::max(-30000.0, std::min(30000.0, y));
    return (int)y;
}

// Renders the background at once but leaves the curves to the timer. With bClearPlot FALSE the old
// curves stay visible until the replay replaces them.
void CKWFChartWnd::Redraw(BOOL bClearPlot)
{
    if (!::IsWindow(m_hWnd) || !m_dcBackground.m_hDC)
        return;
    m_plot.left = 60;
    m_nPlotWidth = m_plot.right - m_plot.left;
    CDC& dc = m_dcBackground;
    dc.FillSolidRect(0, 0, m_client.cx, m_client.cy, m_clrBackground);
    CPen gridPen(PS_SOLID, 0, m_clrGrid);
    CPen* oldPen = dc.SelectObject(&gridPen);
    CBrush* oldBrush = (CBrush*)dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(m_plot.left, m_plot.top, m_plot.right + 1, m_plot.bottom + 1);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    for (int i = 1; i <= m_nGridLines; i++) {
        // The lines split the height into m_nGridLines + 1 equal bands. With top 10, bottom 210
        // and 5 lines, the first is at 10 + 200 / 6 = 43 in whole pixels.
        int y = m_plot.top + (m_plot.bottom - m_plot.top) * i / (m_nGridLines + 1);
        for (int x = m_plot.left; x < m_plot.right; x += 4)
            ::SetPixelV(dc.m_hDC, x, y, m_clrGrid);
    }

    // Axis texts in the application's font, 9 points, light; the Y caption turned.
    const KWFFontRecord& record = KWFGetDefaultGuiFont();
    CFont *pFont = nullptr, *pTurned = nullptr;
    CKWFFontTool::CreateFontPoints(0, 9, record, &pFont, 300);
    CKWFFontTool::CreateFontPoints(900, 9, record, &pTurned, 300);
    // Either pointer may still be null here: without the first font the texts use the one already
    // in the DC, and without the second the Y caption is left out.
    std::unique_ptr<CFont> font(pFont), turned(pTurned);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_clrGrid);
    CFont* oldFont = font ? dc.SelectObject(font.get()) : nullptr;
    const ChartSeries& s0 = *m_series[0];
    CString text;
    if (m_strMaxText.IsEmpty())
        text.Format("%.*lf", m_nDecimals, s0.maximum);
    else
        text = m_strMaxText;
    // The value labels end 4 pixels left of the plot. The top one hangs down from its edge and the
    // bottom one stands on its edge, so both stay within the plot's height.
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    dc.TextOut(m_plot.left - 4, m_plot.top, text);
    text.Format("%.*lf", m_nDecimals, s0.maximum / 2);
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    dc.TextOut(m_plot.left - 4, (m_plot.top + m_plot.bottom) / 2, text);
    if (m_strMinText.IsEmpty())
        text.Format("%.*lf", m_nDecimals, s0.minimum);
    else
        text = m_strMinText;
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(m_plot.left - 4, m_plot.bottom, text);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.TextOut((m_plot.left + m_plot.right) / 2, m_plot.bottom + 4, m_strXCaption);
    if (!m_strExtra1.IsEmpty()) {
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        dc.TextOut(m_plot.left, m_plot.bottom + 4, m_strExtra1);
    }
    if (!m_strExtra2.IsEmpty()) {
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        dc.TextOut(m_plot.right, m_plot.bottom + 4, m_strExtra2);
    }
    if (turned) {
        dc.SelectObject(turned.get());
        dc.SetTextAlign(TA_CENTER | TA_TOP);
        dc.TextOut(4, (m_plot.top + m_plot.bottom) / 2, m_strYCaption);
    }
    // The fonts are deleted when this method returns, so the DC must not keep one selected.
    if (oldFont)
        dc.SelectObject(oldFont);
    dc.SetTextAlign(TA_LEFT | TA_TOP);

    if (bClearPlot)
        m_dcPlot.FillSolidRect(0, 0, m_client.cx, m_client.cy, m_clrBackground);
    // Enough samples to fill the width, plus ten spare: a plot 600 wide with spacing 2 needs 310.
    // The limit never shrinks here, so a window made small and then large again still has its
    // older values.
    size_t need = (size_t)(m_nPlotWidth / std::max(1, m_nSpacing) + 10);
    m_nHistoryLength = std::max(m_nHistoryLength, need);
    // Keeps AddSample from invalidating the window until the replay has run.
    m_bDrawn = FALSE;
    // Setting a timer with the same id restarts it, so a burst of calls ends in one replay after
    // the last of them.
    m_nTimer = SetTimer(kReplayTimer, kReplayDelayMs, nullptr);
    CRect rc = m_plot;
    rc.InflateRect(1, 1);
    InvalidateRect(&rc, FALSE);
}

void CKWFChartWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kReplayTimer) {
        Default();
        return;
    }
    // A window timer repeats until it is killed, and one replay is enough.
    KillTimer(kReplayTimer);
    m_nTimer = 0;
    m_bDrawn = TRUE;
    // The replay draws the whole history: samples drawn since the redraw would show twice.
    if (m_dcPlot.m_hDC)
        m_dcPlot.FillSolidRect(0, 0, m_client.cx, m_client.cy, m_clrBackground);
    Replay();
    Invalidate(FALSE);
}

void CKWFChartWnd::Replay()
{
    for (ChartSeries* s : m_series) {
        // With lastY at -1, the first segment starts from the row of previous, here the value 0.
        s->previous = 0;
        s->lastY = -1;
    }
    // Copies: adding samples without recording leaves the histories alone, but be safe.
    std::vector<std::deque<double>> histories;
    for (ChartSeries* s : m_series)
        histories.push_back(s->history);
    std::vector<double> values(m_series.size());
    // The first series sets the number of steps; a series with a shorter history is filled up with
    // 0.
    for (size_t i = 0; i < histories[0].size(); i++) {
        for (size_t k = 0; k < m_series.size(); k++)
            values[k] = i < histories[k].size() ? histories[k][i] : 0.0;
        // The history holds values that are already scaled, so they are neither recorded nor
        // scaled again.
        AddSample(values.data(), FALSE, FALSE, FALSE);
    }
}

// The array must hold one value for each series. The division by scaleDivisor comes before
// recording, so the history and the ranges are in scaled units.
void CKWFChartWnd::AddSample(const double* values, BOOL bRedrawNow, BOOL bRecord, BOOL bScale)
{
    for (size_t k = 0; k < m_series.size(); k++) {
        ChartSeries& s = *m_series[k];
        double v = values[k];
        if (bScale && s.scaleDivisor != 0)
            v /= s.scaleDivisor;
        s.current = v;
        if (bRecord) {
            s.history.push_back(v);
            // The limit is 0 until Redraw raises it, and a value recorded before that is dropped
            // at once.
            while (s.history.size() > m_nHistoryLength)
                s.history.pop_front();
        }
    }
    DrawNewSegment();
    // While a replay is pending the sample is still recorded and drawn off-screen, but the window
    // is not invalidated; OnTimer does that.
    if (bRedrawNow && ::IsWindow(m_hWnd) && m_bDrawn)
        Invalidate(FALSE);
}

void CKWFChartWnd::DrawNewSegment()
{
    if (!m_dcPlot.m_hDC || m_nPlotWidth <= 0)
        return;
    CDC& dc = m_dcPlot;
    const int spacing = m_nSpacing;
    if (spacing > 0) {
        // Source and target overlap in the same bitmap, which BitBlt handles. The columns freed at
        // the right are then cleared for the new segment.
        dc.BitBlt(m_plot.left, m_plot.top, m_nPlotWidth - spacing, m_plot.bottom - m_plot.top + 1, &dc,
                  m_plot.left + spacing, m_plot.top, SRCCOPY);
        dc.FillSolidRect(m_plot.right - spacing, m_plot.top, spacing, m_plot.bottom - m_plot.top + 1,
                         m_clrBackground);
    }
    // With the right edge at 500 and spacing 2, the segment runs from column 497 to 499. The next
    // scroll moves its end to 497, exactly where the following segment starts.
    const int x0 = m_plot.right - spacing - 1, x1 = m_plot.right - 1;
    for (ChartSeries* ps : m_series) {
        ChartSeries& s = *ps;
        // Reusing the last row joins the segments without a gap; a row of 0 or less is computed
        // again from the previous value.
        int y0 = s.lastY > 0 ? s.lastY : YOf(s, s.previous);
        int y1 = YOf(s, s.current);
        s.lastY = y1;
        CPen* oldPen = dc.SelectObject(&s.pen);
        if (m_bAreaFill) {
            CBrush* oldBrush = dc.SelectObject(&s.brush);
            POINT pts[4] = {{x0, y0}, {x1, y1}, {x1, m_plot.bottom}, {x0, m_plot.bottom}};
            dc.Polygon(pts, 4);
            dc.SelectObject(oldBrush);
        } else {
            // One pixel further along the longer direction, so the end point is drawn too.
            int ex = x1, ey = y1;
            if (std::abs(x1 - x0) >= std::abs(y1 - y0))
                ex += 1;
            else
                ey += y1 > y0 ? 1 : -1;
            dc.MoveTo(x0, y0);
            dc.LineTo(ex, ey);
            if (m_bDropLines) {
                dc.MoveTo(x1, y1);
                dc.LineTo(x1, m_plot.bottom);
            }
        }
        dc.SelectObject(oldPen);
        s.previous = s.current;
    }
    // Whatever a value outside the range drew beyond the plot is wiped.
    dc.FillSolidRect(x0, 0, m_client.cx - x0, m_plot.top, m_clrBackground);
    dc.FillSolidRect(x0, m_plot.bottom + 1, m_client.cx - x0, m_client.cy - m_plot.bottom - 1, m_clrBackground);
}

void CKWFChartWnd::SetSeriesRange(double minimum, double maximum, int series)
{
    if (series < 0 || series >= (int)m_series.size())
        return;
    ChartSeries& s = *m_series[(size_t)series];
    s.minimum = minimum;
    s.maximum = maximum;
    s.range = maximum - minimum;
    // The history holds values rather than pixels, so the replay started by Redraw draws old
    // samples to the new scale.
    s.pixelsPerUnit = s.range != 0 ? m_nPlotHeight / s.range : 0;
    Redraw(TRUE);
}

void CKWFChartWnd::SetCaptions(LPCSTR xCaption, LPCSTR extra1, LPCSTR extra2)
{
    m_strXCaption = xCaption ? xCaption : "";
    m_strExtra1 = extra1 ? extra1 : "";
    m_strExtra2 = extra2 ? extra2 : "";
    // The curves do not depend on these texts, so they stay on screen until the replay.
    Redraw(FALSE);
}

void CKWFChartWnd::SetAxisTexts(LPCSTR yCaption, LPCSTR minText, LPCSTR maxText)
{
    m_strYCaption = yCaption ? yCaption : "";
    // An empty minimum or maximum text makes Redraw print the first series' number instead.
    m_strMinText = minText ? minText : "";
    m_strMaxText = maxText ? maxText : "";
    Redraw(TRUE);
}

void CKWFChartWnd::SetGridColor(COLORREF color)
{
    m_clrGrid = color;
    Redraw(TRUE);
}

void CKWFChartWnd::SetBackgroundColor(COLORREF color)
{
    m_clrBackground = color;
    Redraw(TRUE);
}

// Takes effect with the next segment. Curves already drawn keep their colour until a replay, as no
// redraw is started here.
void CKWFChartWnd::SetSeriesColor(int series, COLORREF color)
{
    if (series < 0 || series >= (int)m_series.size())
        return;
    ChartSeries& s = *m_series[(size_t)series];
    s.color = color;
    // CreatePen and CreateSolidBrush need an object with no handle attached, so the old ones are
    // deleted first.
    s.pen.DeleteObject();
    s.brush.DeleteObject();
    s.pen.CreatePen(PS_SOLID, 0, color);
    s.brush.CreateSolidBrush(color);
}

BOOL CKWFChartWnd::OnEraseBkgnd(CDC*)
{
    // OnPaint covers the whole client area, so erasing first would only cause flicker.
    return TRUE;
}

void CKWFChartWnd::OnPaint()
{
    // Constructed before the test below because it validates the update region; without it Windows
    // would keep sending WM_PAINT.
    CPaintDC dc(this);
    if (!m_dcBackground.m_hDC)
        return;
    CDC temp;
    temp.CreateCompatibleDC(&dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, m_client.cx, m_client.cy);
    CBitmap* old = temp.SelectObject(&bmp);
    temp.BitBlt(0, 0, m_client.cx, m_client.cy, &m_dcBackground, 0, 0, SRCCOPY);
    // The bitmaps are combined with OR, so black plot pixels let the background through. Where a
    // curve crosses the grid the colours mix: red 0x0000FF over 0xFFFF00 shows as white.
    temp.BitBlt(0, 0, m_client.cx, m_client.cy, &m_dcPlot, 0, 0, SRCPAINT);
    dc.BitBlt(0, 0, m_client.cx, m_client.cy, &temp, 0, 0, SRCCOPY);
    temp.SelectObject(old);
}

void CKWFChartWnd::OnDestroy()
{
    if (m_nTimer)
        KillTimer(kReplayTimer);
    m_nTimer = 0;
    Default();
}

BEGIN_MESSAGE_MAP(CKWFChartWnd, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()
