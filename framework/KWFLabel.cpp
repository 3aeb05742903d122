/*
 * Implements a static control that paints itself, with its own colours, font, icon, gradient band,
 * blinking, hover colour and clickable links. The setters store their values in members, and many
 * then call Repaint, which redraws the parent's area under the label before the label itself.
 * OnPaint hands an off-screen bitmap to Paint, which reads those members and the window's style
 * bits and text. Mouse and timer messages only flip the state flags that Paint turns into colours,
 * or open the link. Font changes go through RebuildFont, which keeps the font and its description
 * in step.
 */
#include "KWFLabel.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include "KWFGdiPlus.h"
#include "KWFResource.h"
#include "KWFUxTheme.h"
#include "KWFWindowUtil.h"

IMPLEMENT_DYNAMIC(CKWFLabel, CStatic)

namespace {
const UINT_PTR kBlinkTimer = 1;

// DrawText takes a single & as the mark of an underlined letter and a pair as one literal &, so
// "A&B" becomes "A&&B".
CString DoubleAmpersands(const CString& s)
{
    CString out;
    for (int i = 0; i < s.GetLength(); i++) {
        out += s[i];
        if (s[i] == '&')
            out += '&';
    }
    return out;
}
}  // namespace

CKWFLabel::CKWFLabel()
{
    m_clrText = m_clrTextEnabled = ::GetSysColor(COLOR_WINDOWTEXT);
    m_clrTextDisabled = ::GetSysColor(COLOR_INACTIVECAPTION);
    m_brFace.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    // With the description zeroed, font setters have nothing real to build on before
    // PreSubclassWindow, which then replaces their result with the control's own font; call them
    // after the window is attached.
    memset(&m_lf, 0, sizeof m_lf);
}

CKWFLabel::~CKWFLabel()
{
    delete m_pIcon;
    delete m_pBkBrush;
}

void CKWFLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // A control that was never given a font answers null and draws in the system font. The label
    // builds its own copy, so deleting or changing m_font leaves the control's original font
    // alone.
    HFONT hFont = (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0);
    if (!hFont)
        hFont = (HFONT)::GetStockObject(SYSTEM_FONT);
    ::GetObject(hFont, sizeof m_lf, &m_lf);
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
}

bool CKWFLabel::RebuildFont(const LOGFONT& lf)
{
    // The new font is made in a local object first, so m_lf and m_font change together and only on
    // success.
    CFont font;
    if (!font.CreateFontIndirect(&lf)) {
        // Keep the previous description and its font.
        m_font.DeleteObject();
        m_font.CreateFontIndirect(&m_lf);
        return false;
    }
    m_lf = lf;
    m_font.DeleteObject();
    // Detach hands the handle over; otherwise the local object's destructor would delete the font
    // now in use.
    m_font.Attach(font.Detach());
    return true;
}

void CKWFLabel::Repaint()
{
    // A label nobody can see (its page not shown yet) is painted whole when it shows.
    if (!m_hWnd || !IsWindowVisible())
        return;
    CWnd* pParent = GetParent();
    if (pParent) {
        // The parent's area under the label first, then the label over it.
        CRect rc;
        GetWindowRect(&rc);
        pParent->ScreenToClient(&rc);
        pParent->RedrawWindow(&rc, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- setters -----------------------------------------------------------------------------------
CKWFLabel& CKWFLabel::SetBkColor(COLORREF clr, COLORREF clr2, bool bGradient, bool bRedraw)
{
    m_clrBk = clr;
    m_clrBk2 = clr2;
    m_bGradient = bGradient ? TRUE : FALSE;
    delete m_pBkBrush;
    m_pBkBrush = nullptr;
    // Only a solid background keeps a brush; with a gradient Paint works from the two colours, and
    // m_brFace stands in where a brush is needed.
    if (!bGradient) {
        m_pBkBrush = new CBrush;
        m_pBkBrush->CreateSolidBrush(clr);
    }
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetTextColors(COLORREF clrText, COLORREF clrHover, COLORREF clrDisabled, bool bRedraw)
{
    m_clrText = m_clrTextEnabled = clrText;
    // A value of -1 means not given: disabled text then uses the normal colour, and without a
    // hover colour the mouse tracking is switched off.
    m_clrTextDisabled = clrDisabled == (COLORREF)-1 ? clrText : clrDisabled;
    if (clrHover != (COLORREF)-1) {
        m_clrHover = clrHover;
        SetHoverTracking(true);
    } else {
        SetHoverTracking(false);
    }
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetText(LPCSTR pszText, bool bOnlyWhenChanged)
{
    if (!m_hWnd)
        return *this;
    if (bOnlyWhenChanged) {
        CString now;
        GetWindowText(now);
        if (now != (pszText ? pszText : "")) {
            SetWindowText(pszText);
            Repaint();
        }
    } else {
        SetWindowText(pszText);
    }
    return *this;
}

CKWFLabel& CKWFLabel::SetFontBold(bool bOn, bool bRedraw)
{
    LOGFONT lf = m_lf;
    lf.lfWeight = bOn ? FW_BOLD : FW_NORMAL;
    return CKWFLabel::SetLogFont(lf, bRedraw);
}

CKWFLabel& CKWFLabel::SetFontHeavy(bool bOn, bool bRedraw)
{
    LOGFONT lf = m_lf;
    lf.lfWeight = bOn ? FW_HEAVY : FW_NORMAL;
    if (!RebuildFont(lf))
        return SetFontBold(true, bRedraw);
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetFontName(LPCSTR pszFace, BYTE nCharSet, bool bRedraw)
{
    LOGFONT lf = m_lf;
    lstrcpynA(lf.lfFaceName, pszFace ? pszFace : "", LF_FACESIZE);
    lf.lfCharSet = nCharSet;
    return CKWFLabel::SetLogFont(lf, bRedraw);
}

CKWFLabel& CKWFLabel::SetFontUnderline(bool bOn, bool bRedraw)
{
    LOGFONT lf = m_lf;
    lf.lfUnderline = bOn ? TRUE : FALSE;
    return CKWFLabel::SetLogFont(lf, bRedraw);
}

CKWFLabel& CKWFLabel::SetFontItalic(bool bOn, bool bRedraw)
{
    LOGFONT lf = m_lf;
    lf.lfItalic = bOn ? TRUE : FALSE;
    return CKWFLabel::SetLogFont(lf, bRedraw);
}

CKWFLabel& CKWFLabel::SetFontSize(int nPoints, bool bRedraw)
{
    CFont probe;
    // CreatePointFont takes tenths of a point, so 9 becomes 90, and converts them to a height for
    // the screen. Only height and width are taken from the probe, which keeps the weight, italic
    // and underline of m_lf; if it fails the size stays as it was.
    if (probe.CreatePointFont(nPoints * 10, m_lf.lfFaceName)) {
        LOGFONT lfp{};
        probe.GetLogFont(&lfp);
        LOGFONT lf = m_lf;
        lf.lfHeight = lfp.lfHeight;
        lf.lfWidth = lfp.lfWidth;
        RebuildFont(lf);
    }
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetSunken(bool bOn)
{
    // SWP_FRAMECHANGED makes Windows work out the frame again; without it the new edge would not
    // show up at once.
    if (m_hWnd)
        ModifyStyleEx(bOn ? 0 : WS_EX_STATICEDGE, bOn ? WS_EX_STATICEDGE : 0, SWP_FRAMECHANGED);
    return *this;
}

CKWFLabel& CKWFLabel::SetBorder(bool bOn)
{
    if (m_hWnd)
        ModifyStyle(bOn ? 0 : WS_BORDER, bOn ? WS_BORDER : 0, SWP_FRAMECHANGED);
    return *this;
}

CKWFLabel& CKWFLabel::SetLinkCursor(HCURSOR hCursor)
{
    m_hLinkCursor = hCursor;
    return *this;
}

CKWFLabel& CKWFLabel::SetTransparent(bool bOn, bool bRedraw)
{
    m_bTransparent = bOn ? TRUE : FALSE;
    if (m_hWnd)
        ModifyStyleEx(bOn ? 0 : WS_EX_TRANSPARENT, bOn ? WS_EX_TRANSPARENT : 0);
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::FlashText(bool bOn)
{
    // Both flash modes share one timer, so a running one is stopped before another starts. Without
    // a window only the mode is stored and no timer runs, so call this once the window exists.
    if (m_bTimer && m_hWnd) {
        KillTimer(kBlinkTimer);
        m_bTimer = FALSE;
    }
    if (bOn) {
        m_nBlinkPhase = 0;
        if (m_hWnd)
            m_bTimer = SetTimer(kBlinkTimer, 500, nullptr) != 0;
        m_nBlinkMode = BLINK_TEXT;
    } else {
        m_nBlinkMode = BLINK_NONE;
    }
    return *this;
}

CKWFLabel& CKWFLabel::FlashBackground(bool bOn)
{
    if (m_bTimer && m_hWnd) {
        KillTimer(kBlinkTimer);
        m_bTimer = FALSE;
    }
    if (bOn) {
        m_nBlinkPhase = 0;
        if (m_hWnd)
            m_bTimer = SetTimer(kBlinkTimer, 500, nullptr) != 0;
        m_nBlinkMode = BLINK_BACKGROUND;
    }
    return *this;
}

CKWFLabel& CKWFLabel::SetLink(bool bOn, bool bNotifyOnClick)
{
    m_nLinkMode = bOn ? LINK_URL : LINK_NONE;
    m_bNotifyOnClick = bNotifyOnClick ? TRUE : FALSE;
    // Without SS_NOTIFY a static control lets mouse messages through to the window behind it, and
    // OnLButtonDown would not run. SetMailLink and SetHoverTracking change the same bit, so the
    // last of these calls decides it.
    if (m_hWnd)
        ModifyStyle(bOn ? 0 : SS_NOTIFY, bOn ? SS_NOTIFY : 0);
    return *this;
}

CKWFLabel& CKWFLabel::SetText3D(bool bOn, bool bRaised, bool bRedraw)
{
    m_bText3D = bOn ? TRUE : FALSE;
    m_bRaised = bRaised ? TRUE : FALSE;
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetRotation(int nDegrees, bool bRotated, bool bRedraw)
{
    LOGFONT lf = m_lf;
    // GDI counts angles in tenths of a degree: 90 becomes 900. The angle alone only changes the
    // font; bRotated selects the separate drawing path in Paint.
    lf.lfEscapement = lf.lfOrientation = nDegrees * 10;
    m_bRotated = bRotated ? TRUE : FALSE;
    return CKWFLabel::SetLogFont(lf, bRedraw);
}

CKWFLabel& CKWFLabel::SetShadowColor(COLORREF clr, bool bRedraw)
{
    m_clrShadow = clr;
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetLogFont(const LOGFONT& lf, bool bRedraw)
{
    RebuildFont(lf);
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetMailLink(bool bOn, bool bNotifyOnClick)
{
    m_nLinkMode = bOn ? LINK_MAIL : LINK_NONE;
    m_bNotifyOnClick = bNotifyOnClick ? TRUE : FALSE;
    if (m_hWnd)
        ModifyStyle(bOn ? 0 : SS_NOTIFY, bOn ? SS_NOTIFY : 0);
    return *this;
}

CKWFLabel& CKWFLabel::SetLinkTarget(LPCSTR pszTarget)
{
    m_strLinkTarget = pszTarget ? pszTarget : "";
    return *this;
}

CKWFLabel& CKWFLabel::SetIconSpacing(int nSpaces, bool bRedraw)
{
    m_nIconSpacing = nSpaces;
    if (bRedraw)
        Repaint();
    return *this;
}

CKWFLabel& CKWFLabel::SetHoverTracking(bool bOn)
{
    m_bHoverTracking = bOn ? TRUE : FALSE;
    if (m_hWnd)
        ModifyStyle(bOn ? 0 : SS_NOTIFY, bOn ? SS_NOTIFY : 0);
    return *this;
}

CKWFLabel& CKWFLabel::SetMnemonicPrefix(bool bOn)
{
    m_bMnemonicPrefix = bOn ? TRUE : FALSE;
    return *this;
}

CKWFLabel& CKWFLabel::SetGradientBackground(int nBandMode, DWORD clr1, DWORD clr2, int nBandHeight, int nGradientMode)
{
    // These colours are ARGB values for GDI+, not COLORREFs, so alpha must be set for the band to
    // be visible. Nothing is repainted here; the band appears at the next paint.
    m_nBandMode = nBandMode;
    m_clrBand1 = clr1;
    m_clrBand2 = clr2;
    m_nBandHeight = nBandHeight;
    m_nBandGradientMode = nGradientMode;
    return *this;
}

bool CKWFLabel::LoadIcon(UINT nPngId) { return LoadIconFromResource(nPngId, "PNG"); }

bool CKWFLabel::LoadIconFromResource(UINT nId, LPCSTR pszType)
{
    auto* bmp = new Gdiplus::ResBitmap;
    bool ok = bmp->LoadFromResource(nId, pszType) && bmp->GetWidth() > 0;
    // The old icon goes even when loading failed, so a failure leaves the label without an icon.
    delete m_pIcon;
    m_pIcon = ok ? bmp : nullptr;
    if (!ok)
        delete bmp;
    Repaint();
    return ok;
}

// ---- painting ------------------------------------------------------------------------------------
BOOL CKWFLabel::OnEraseBkgnd(CDC*) { return TRUE; }

void CKWFLabel::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
    CBitmap* pOldBmp = mem.SelectObject(&bmp);
    Paint(&mem, rc);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &mem, 0, 0, SRCCOPY);
    // bmp is destroyed before mem, and GDI cannot delete a bitmap that is still selected into a
    // DC.
    mem.SelectObject(pOldBmp);
}

void CKWFLabel::DrawBand(CDC* pDC, const CRect& rc, const CString& text, UINT format)
{
    if (m_nBandMode == 0)
        return;
    Gdiplus::Graphics g(pDC->m_hDC);
    // A gradient brush cannot be built on an empty rectangle, so such bands are skipped.
    auto fill = [&](int x, int y, int w, int h, DWORD c1, DWORD c2) {
        if (w <= 0 || h <= 0)
            return;
        Gdiplus::Rect r(x, y, w, h);
        Gdiplus::LinearGradientBrush brush(r, Gdiplus::Color(c1), Gdiplus::Color(c2),
                                           (Gdiplus::LinearGradientMode)m_nBandGradientMode);
        // With plain tiling the opposite colour can show as a thin line along an edge; flipping
        // the tiles makes touching edges match.
        brush.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        g.FillRectangle(&brush, r);
    };
    const int W = rc.Width(), H = rc.Height();
    switch (m_nBandMode) {
    case 2:
        if (H >= m_nBandHeight)
            fill(0, H - m_nBandHeight, W, m_nBandHeight, m_clrBand1, m_clrBand2);
        break;
    case 4: fill(0, 0, W, m_nBandHeight < H ? m_nBandHeight : H, m_clrBand1, m_clrBand2); break;
    case 3: {
        CString measured = text;
        if (format & DT_CENTER)
            measured = "  " + text + "  ";
        else if (format & DT_RIGHT)
            measured = "  " + text;
        else
            measured = text + "  ";
        // Measured with the font selected in the DC, so Paint must select m_font before calling
        // this.
        CSize sz;
        ::GetTextExtentPoint32A(pDC->m_hDC, measured, measured.GetLength(), &sz);
        int y = (H - m_nBandHeight) / 2;
        if (format & DT_CENTER) {
            // A label 200 wide with 80 of padded text gives half = 60: bands at 0 to 60 and 140 to
            // 200. For gradient mode 0, which runs left to right, the right band's colours are
            // swapped so that m_clrBand2 lies next to the text on both sides.
            int half = (W - sz.cx) / 2;
            fill(0, y, half, m_nBandHeight, m_clrBand1, m_clrBand2);
            // The right half mirrors the left one.
            if (m_nBandGradientMode == 0)
                fill(W - half, y, half, m_nBandHeight, m_clrBand2, m_clrBand1);
            else
                fill(W - half, y, half, m_nBandHeight, m_clrBand1, m_clrBand2);
        } else if (format & DT_RIGHT) {
            fill(0, y, W - sz.cx, m_nBandHeight, m_clrBand1, m_clrBand2);
        } else {
            fill(sz.cx, y, W - sz.cx, m_nBandHeight, m_clrBand1, m_clrBand2);
        }
        break;
    }
    default: fill(0, 0, W, H, m_clrBand1, m_clrBand2); break;
    }
}

void CKWFLabel::Paint(CDC* pDC, const CRect& rc)
{
    CFont* pOldFont = pDC->SelectObject(&m_font);
    DrawParentBackground(this, pDC);
    pDC->SetBkMode(TRANSPARENT);

    CString text;
    GetWindowText(text);
    if (!m_bMnemonicPrefix)
        text = DoubleAmpersands(text);

    DWORD style = GetStyle();
    DWORD type = style & SS_TYPEMASK;
    UINT format;
    if (type == SS_CENTER)
        format = DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        format = DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFTNOWORDWRAP)
        format = 0;
    else
        format = DT_WORDBREAK;
    if (text.Find('\t') >= 0)
        format |= DT_EXPANDTABS;
    // DT_VCENTER works only with DT_SINGLELINE, so text with a line break is not centred
    // vertically.
    if ((style & SS_CENTERIMAGE) && text.Find("\r\n") < 0)
        format |= DT_SINGLELINE | DT_VCENTER;

    DrawBand(pDC, rc, text, format);

    if (m_pIcon) {
        Gdiplus::Graphics g(pDC->m_hDC);
        g.DrawImage(m_pIcon, 0, 0, (INT)m_pIcon->GetWidth(), (INT)m_pIcon->GetHeight());
        CSize space;
        ::GetTextExtentPoint32A(pDC->m_hDC, " ", 1, &space);
        // A font without a space width adds no spaces.
        if (space.cx > 0) {
            // An icon 16 wide and a space 4 wide need 5 spaces. A spacing of 2 grows to 7 and is
            // stored, so at the next paint 7 is enough and nothing more is added.
            int needed = (int)m_pIcon->GetWidth() / space.cx + 1;
            if (m_nIconSpacing < needed)
                m_nIconSpacing += needed;
        }
    }
    if (type == SS_LEFT) {
        text = CString(' ', m_nIconSpacing) + text;
    } else if (type == SS_RIGHT) {
        int n = m_nIconSpacing;
        if (m_lf.lfItalic && n < 2)
            n = 2;
        text += CString(' ', n);
    }

    COLORREF textColor = m_bHot && m_clrHover != (COLORREF)-1 ? m_clrHover : m_clrText;
    if (!m_bTransparent) {
        if (m_bGradient)
            DrawGradientRect(rc, pDC, m_clrBk, m_clrBk2, 100);
        else
            pDC->FillRect(&rc, m_pBkBrush ? m_pBkBrush : &m_brFace);
    }
    // In the odd phase the text takes the background brush's colour and so vanishes against a fill
    // of that colour.
    if (m_nBlinkMode == BLINK_TEXT && m_nBlinkPhase) {
        LOGBRUSH lb{};
        (m_pBkBrush ? m_pBkBrush : &m_brFace)->GetLogBrush(&lb);
        textColor = lb.lbColor;
    }
    pDC->SetTextColor(textColor);
    if (m_bRotated) {
        UINT oldAlign = pDC->SetTextAlign(TA_BASELINE);
        // The text starts at the centre of the label and runs from there in the font's direction.
        // TextOut does no wrapping and ignores `format`.
        CPoint oldOrg = pDC->SetViewportOrg(rc.Width() / 2, rc.Height() / 2);
        pDC->TextOut(0, 0, text);
        pDC->SetViewportOrg(oldOrg);
        pDC->SetTextAlign(oldAlign);
    } else {
        CRect r = rc;
        ::DrawTextA(pDC->m_hDC, text, text.GetLength(), &r, format);
        if (m_bText3D) {
            pDC->SetTextColor(m_clrShadow);
            r.OffsetRect(m_bRaised ? 1 : -1, m_bRaised ? 1 : -1);
            ::DrawTextA(pDC->m_hDC, text, text.GetLength(), &r, format);
        }
    }
    pDC->SelectObject(pOldFont);
}

// ---- mouse, timer, state ----------------------------------------------------------------------
void CKWFLabel::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Notification takes precedence: the parent is told and no link is opened. SendMessage returns
    // only after the parent has handled it, so nm may live on the stack.
    if (m_bNotifyOnClick) {
        NMHDR nm{};
        nm.hwndFrom = m_hWnd;
        nm.idFrom = (UINT_PTR)GetDlgCtrlID();
        nm.code = NM_LABEL_CLICK;
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_NOTIFY, nm.idFrom, (LPARAM)&nm);
    } else if (m_nLinkMode == LINK_URL) {
        CString target = m_strLinkTarget;
        if (target.IsEmpty())
            GetWindowText(target);
        ::ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
    } else if (m_nLinkMode == LINK_MAIL) {
        CString text;
        GetWindowText(text);
        ::ShellExecuteA(nullptr, nullptr, "mailto:" + text, nullptr, nullptr, SW_SHOWNORMAL);
    }
    CStatic::OnLButtonDown(nFlags, point);
}

void CKWFLabel::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bHoverTracking) {
        if (m_bHot) {
            HCURSOR cursor = m_hLinkCursor ? m_hLinkCursor : ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(IDC_KWF_HAND));
            if (cursor)
                ::SetCursor(cursor);
        }
        // A tracking request ends once the mouse leaves, so it is made once per visit and again
        // after OnMouseLeave clears m_bTracking. The hover time of 1 ms makes WM_MOUSEHOVER, and
        // with it the hover colour, come almost at once.
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme{};
            tme.cbSize = sizeof tme;
            tme.dwFlags = TME_LEAVE | TME_HOVER;
            tme.hwndTrack = m_hWnd;
            tme.dwHoverTime = 1;
            m_bTracking = ::TrackMouseEvent(&tme) ? TRUE : FALSE;
        }
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CKWFLabel::OnMouseHover(UINT, CPoint)
{
    if (m_bHoverTracking) {
        m_bHot = TRUE;
        Repaint();
    }
}

void CKWFLabel::OnMouseLeave()
{
    if (m_bHoverTracking) {
        m_bHot = FALSE;
        m_bTracking = FALSE;
        Repaint();
    }
}

BOOL CKWFLabel::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_hLinkCursor) {
        ::SetCursor(m_hLinkCursor);
        // TRUE stops further handling, which would put the class cursor back.
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

void CKWFLabel::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kBlinkTimer) {
        m_nBlinkPhase = !m_nBlinkPhase;
        Repaint();
        return;
    }
    CStatic::OnTimer(nIDEvent);
}

void CKWFLabel::OnEnable(BOOL bEnable)
{
    m_clrText = bEnable ? m_clrTextEnabled : m_clrTextDisabled;
    Repaint();
}

LRESULT CKWFLabel::OnSysColorChange(WPARAM, LPARAM)
{
    // A brush keeps the colour it was made with, so it must be rebuilt; the old handle goes first
    // because CreateSolidBrush attaches to an empty object.
    m_brFace.DeleteObject();
    m_brFace.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    return Default();
}

BEGIN_MESSAGE_MAP(CKWFLabel, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
    ON_WM_SETCURSOR()
    ON_WM_TIMER()
    ON_WM_ENABLE()
    ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
END_MESSAGE_MAP()
