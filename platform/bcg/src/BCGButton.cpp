// The kit's push button with a face colour.
#include "BCGWorkspace.h"

// A real colour has its top byte cleared, so it can't be mistaken for the (COLORREF)-1 that means
// no face colour. For example, 0xFF0000FF is kept as 0x000000FF, plain red.
void CBCGButton::SetFaceColor(COLORREF crFace, BOOL bRedraw)
{
    m_clrFace = crFace == (COLORREF)-1 ? crFace : (crFace & 0xFFFFFF);
    if (!GetSafeHwnd())
        return;
    // Owner drawing while a face colour is set (the kind of button is kept otherwise).
    const DWORD kind = (DWORD)GetStyle() & BS_TYPEMASK;
    if (m_clrFace != (COLORREF)-1 && kind != BS_OWNERDRAW)
        SetButtonStyle((GetStyle() & ~BS_TYPEMASK & 0xFFFF) | BS_OWNERDRAW, FALSE);
    if (bRedraw)
        Invalidate();
}

void CBCGButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    HDC dc = lpDIS->hDC;
    RECT rc = lpDIS->rcItem;
    const bool pushed = (lpDIS->itemState & ODS_SELECTED) != 0;
    const bool disabled = (lpDIS->itemState & ODS_DISABLED) != 0;
    // Without a face colour the system button face is used, and the text contrast below is worked
    // out from whichever colour applies.
    const COLORREF face = m_clrFace == (COLORREF)-1 ? ::GetSysColor(COLOR_BTNFACE) : m_clrFace;
    ::DrawEdge(dc, &rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    // DrawEdge has shrunk rc through BF_ADJUST, so the fill stays inside the edge.
    HBRUSH br = ::CreateSolidBrush(face);
    ::FillRect(dc, &rc, br);
    ::DeleteObject(br);
    char text[256] = {};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    if (text[0]) {
        // Dark text on light faces, light text on dark ones.
        const int lum = (GetRValue(face) * 30 + GetGValue(face) * 59 + GetBValue(face) * 11) / 100;
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, disabled ? ::GetSysColor(COLOR_GRAYTEXT) : lum < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
        // The pushed label moves by one pixel, and the focus rectangle below moves with it because
        // both use rc.
        if (pushed)
            ::OffsetRect(&rc, 1, 1);
        ::DrawTextA(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(dc, old);
    }
    if (lpDIS->itemState & ODS_FOCUS) {
        ::InflateRect(&rc, -2, -2);
        ::DrawFocusRect(dc, &rc);
    }
}
