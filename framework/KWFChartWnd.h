// A scrolling strip chart of one or more series. It keeps the history of its values and
// replays it after a resize (deferred by a short timer, so several size changes cost one
// replay); each new sample only scrolls the plot and draws the newest segment.
#pragma once

#include <afxwin.h>

#include <deque>
#include <vector>

struct ChartSeries {
    COLORREF color = 0;
    CPen pen;
    CBrush brush;
    double current = 0, previous = 0;
    int lastY = -1;
    double minimum = -10, maximum = 10, range = 20;
    double pixelsPerUnit = 0;
    std::deque<double> history;
    double scaleDivisor = 1;
};

class CKWFChartWnd : public CWnd {
public:
    static constexpr UINT_PTR kReplayTimer = 1612;
    static constexpr UINT kReplayDelayMs = 200;

    explicit CKWFChartWnd(int seriesCount = 1);
    ~CKWFChartWnd() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetSeriesRange(double minimum, double maximum, int series = 0);
    void SetCaptions(LPCSTR xCaption, LPCSTR extra1 = nullptr, LPCSTR extra2 = nullptr);
    void SetAxisTexts(LPCSTR yCaption, LPCSTR minText = nullptr, LPCSTR maxText = nullptr);
    void SetGridColor(COLORREF color);
    void SetBackgroundColor(COLORREF color);
    void SetSeriesColor(int series, COLORREF color);
    // One value per series.
    void AddSample(const double* values, BOOL bRedrawNow = TRUE, BOOL bRecord = TRUE, BOOL bScale = FALSE);
    void Redraw(BOOL bClearPlot);
    int GetSeriesCount() const { return (int)m_series.size(); }
    const ChartSeries& Series(int i) const { return *m_series[(size_t)i]; }

    std::vector<ChartSeries*> m_series;
    int m_nSpacing = 1;
    int m_nDecimals = 1;
    int m_nGridLines = 5;
    int m_nGridValue2 = 6;
    BOOL m_bAreaFill = FALSE, m_bDropLines = FALSE;
    COLORREF m_clrBackground = 0x000000;
    COLORREF m_clrGrid = 0xFFFF00;
    CString m_strXCaption = "Samples", m_strYCaption = "Y units";
    CString m_strMinText, m_strMaxText, m_strExtra1, m_strExtra2;
    CSize m_client{0, 0};
    CRect m_plot{0, 0, 0, 0};
    int m_nPlotHeight = 0, m_nPlotWidth = 0;
    size_t m_nHistoryLength = 0;
    CDC m_dcBackground, m_dcPlot;
    CBitmap m_bmpBackground, m_bmpPlot;
    CBitmap *m_pOldBackground = nullptr, *m_pOldPlot = nullptr;
    UINT_PTR m_nTimer = 0;
    BOOL m_bCreated = FALSE;
    BOOL m_bDrawn = FALSE;

protected:
    void DrawNewSegment();
    void MakeSurfaces();
    void FreeSurfaces();
    void Replay();
    int YOf(const ChartSeries& s, double value) const;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
