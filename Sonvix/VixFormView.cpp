// Form base of the task pages (see VixFormView.h).
#include "VixFormView.h"

#include <gdiplus.h>

#include "KWFWindowUtil.h"

// Gives task pages a shared header, tooltips and top edge over the stacked form view. The header
// is styled only once data exchange has attached it to a window. A page set up while hidden just
// records its child windows, and the message filter builds their tooltips on the first mouse move.
IMPLEMENT_DYNAMIC(CVixFormView, CStackedFormView)

BEGIN_MESSAGE_MAP(CVixFormView, CStackedFormView)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CVixFormView::CVixFormView(UINT nIDTemplate) : CStackedFormView(0, nIDTemplate, 0) {}

void CVixFormView::DoDataExchange(CDataExchange* pDX)
{
    CStackedFormView::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FORM_HEADER, m_header);
}

BOOL CVixFormView::PreTranslateMessage(MSG* pMsg)
{
    if (m_bToolTipsPending && pMsg->message == WM_MOUSEMOVE) {
        // Cleared first so the tooltips are built once. This comes before the relay so that the
        // same mouse move already reaches the new tooltip control.
        m_bToolTipsPending = false;
        AddChildToolTips(this, &m_toolTip, m_toolTipChildren, -1, 10000);
        m_toolTipChildren.clear();
    }
    if (m_toolTip.m_hWnd)
        RelayToolTipMessage(pMsg, this, &m_toolTip);
    return CStackedFormView::PreTranslateMessage(pMsg);
}

void CVixFormView::OnInitialUpdate()
{
    CStackedFormView::OnInitialUpdate();
    const sonvix::FormLook& look = sonvix::ProgramFormLook();
    if (m_header.m_hWnd) {
        m_header.SetFontBold(true);
        m_header.SetTextColors(look.headerTextColor, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
        m_header.SetTransparent(true);
        m_header.SetGradientBackground(1, 0x00FFFFFF, look.headerBandColor, 1, 0);
        m_header.SetIconSpacing(2);
        BindControlByFactors(IDC_FORM_HEADER, 1.0, 0, 0, 0);
    }
    // Tests the page's own style bit, which stays set even while a parent window is hidden.
    if (GetStyle() & WS_VISIBLE) {
        AddChildToolTips(this, &m_toolTip, -1, 10000);
    } else {
        m_toolTipChildren = DirectChildren(m_hWnd);
        m_bToolTipsPending = true;
    }
}

bool CVixFormView::OnDrawBackgroundImages(Gdiplus::Graphics* pGraphics, const RECT& rect)
{
    if (!pGraphics)
        return true;
    CRect client;
    GetClientRect(&client);
    // One line each at y = 0 to 3, across the whole client width whatever part is repainted.
    for (int y = 0; y < 4; ++y) {
        Gdiplus::Pen pen(Gdiplus::Color(sonvix::kFormTopEdge[y]), 1.0f);
        pGraphics->DrawLine(&pen, static_cast<INT>(client.left), y, static_cast<INT>(client.right), y);
    }
    (void)rect;
    return true;
}

bool CVixFormView::OnFillBackground(Gdiplus::Graphics*, const RECT&)
{
    return true; // the skin's dialog background stays
}

void CVixFormView::OnSize(UINT nType, int cx, int cy)
{
    CStackedFormView::OnSize(nType, cx, cy);
    // Runs after the base call, so scroll bars shown during its resizing are hidden again.
    if (m_hWnd)
        ShowScrollBar(SB_BOTH, FALSE);
}
