/*
 * Paints a header band as a child window of a dialog and makes room for it. AttachToDialog makes
 * the dialog taller and creates the child, while MoveSiblingsDown shifts the other controls as a
 * separate step. Both use m_nHeaderHeight, so the height has to stay the same between the two
 * calls. The setters only store values until the window exists and afterwards also repaint, and
 * OnPaint derives the whole picture from the fields on each paint.
 */
#include "KWFDialogHeader.h"

#include <algorithm>

CKWFDialogHeader::CKWFDialogHeader()
    : m_nIconWidth(::GetSystemMetrics(SM_CXICON)), m_nIconHeight(::GetSystemMetrics(SM_CYICON)),
      m_nBottomEdge(::GetSystemMetrics(SM_CYEDGE)), m_clrBackground(::GetSysColor(COLOR_WINDOW))
{
}

BOOL CKWFDialogHeader::AttachToDialog(CWnd* pDialog, UINT nID)
{
    if (!pDialog || !::IsWindow(pDialog->m_hWnd))
        return FALSE;
    // Raises the stored height to the minimum first, because the dialog's growth and the header's
    // rectangle below both use it.
    SetHeight(m_nHeaderHeight);
    CRect rcWnd;
    pDialog->GetWindowRect(&rcWnd);
    pDialog->SetWindowPos(nullptr, 0, 0, rcWnd.Width(), rcWnd.Height() + m_nHeaderHeight,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect client;
    pDialog->GetClientRect(&client);
    // Reaches one pixel past the client area on the left, top and right, so the parent clips the
    // 3D edge there and only the bottom line shows. A client width of 300 and a height of 60 give
    // (-1, -1, 301, 59).
    CRect rc(-1, -1, -1 + client.Width() + 2, -1 + m_nHeaderHeight);
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, pDialog, nID))
        return FALSE;
    SetDlgCtrlID((int)nID);
    return TRUE;
}

void CKWFDialogHeader::MoveSiblingsDown(CWnd* pDialog)
{
    // SWP_NOZORDER keeps the sibling chain unchanged while it is walked. Each call shifts the
    // controls again, so call it once per attached header.
    for (HWND child = ::GetWindow(pDialog->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child == m_hWnd)
            continue;
        CRect rc;
        ::GetWindowRect(child, &rc);
        ::MapWindowPoints(nullptr, pDialog->m_hWnd, (POINT*)&rc, 2);
        ::SetWindowPos(child, nullptr, rc.left, rc.top + m_nHeaderHeight, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int CKWFDialogHeader::GetMinimumHeight() const
{
    // With the default fields and an icon height of 32, the icon needs 1 + 20 + 32 = 53 and the
    // text 1 + 20 + 15 + 13 + 2 = 51, so the result is 53.
    return std::max(m_nBorder + 2 * m_nMargin + m_nIconHeight,
                    m_nBorder + 2 * m_nMargin + m_nTitleHeight + m_nSubTitleHeight + 2);
}

void CKWFDialogHeader::SetHeight(int height)
{
    m_nHeaderHeight = std::max(height, GetMinimumHeight());
    if (::IsWindow(m_hWnd)) {
        CRect rc;
        GetWindowRect(&rc);
        // Resizes the header only; the dialog and the sibling controls keep their size and place.
        SetWindowPos(nullptr, 0, 0, rc.Width(), m_nHeaderHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Invalidate();
    }
}

void CKWFDialogHeader::SetTitle(LPCSTR text)
{
    m_strTitle = text ? text : "";
    if (::IsWindow(m_hWnd))
        Invalidate();
}

void CKWFDialogHeader::SetSubTitle(LPCSTR text)
{
    m_strSubTitle = text ? text : "";
    if (::IsWindow(m_hWnd))
        Invalidate();
}

BOOL CKWFDialogHeader::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CKWFDialogHeader::OnPaint()
{
    CPaintDC dc(this);
    if (!m_bKeepFonts) {
        // Rebuilding the fonts lets changed text heights take effect at the next paint. With
        // m_bKeepFonts set, the owner must have created both fonts itself.
        m_fontSubTitle.DeleteObject();
        m_fontTitle.DeleteObject();
        m_fontSubTitle.CreateFont(m_nSubTitleHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "Tahoma");
        m_fontTitle.CreateFont(m_nTitleHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "Tahoma");
    }
    CRect client;
    GetClientRect(&client);
    dc.Draw3dRect(&client, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    CRect fill = client;
    fill.DeflateRect(m_nBorder, m_nBorder);
    fill.bottom = client.bottom - m_nBottomEdge;
    dc.FillSolidRect(&fill, m_clrBackground);
    if (m_hIcon)
        ::DrawIconEx(dc.m_hDC, m_nMargin, m_nMargin, m_hIcon, m_nIconWidth, m_nIconHeight, 0, nullptr, DI_NORMAL);

    CRect title;
    // With the default margins and an icon width of 32 the text starts at 10 + 10 + 32 = 52, or at
    // 10 when no icon space is kept.
    title.left = m_nTextOffset + ((m_hIcon || m_bReserveIconSpace) ? m_nMargin + m_nIconWidth : 0);
    title.top = m_nMargin;
    title.right = client.right - m_nBorder - m_nMargin;
    title.bottom = title.top + m_nTitleHeight;
    // Mirrors the left inset on the right, so centred text sits in the middle of the whole header:
    // left 52 in a width of 300 gives right 248.
    if (m_nAlign == 1)
        title.right = client.right - title.left;
    UINT align = m_nAlign == 1 ? DT_CENTER : m_nAlign == 2 ? DT_RIGHT : DT_LEFT;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    CFont* pOld = dc.SelectObject(&m_fontTitle);
    dc.DrawText(m_strTitle, &title, DT_END_ELLIPSIS | DT_WORDBREAK | align);

    CRect sub = title;
    sub.top = title.bottom;
    sub.bottom = fill.bottom;
    if (m_nAlign == 0)
        sub.left += m_nSubTitleIndent;
    else if (m_nAlign == 2)
        sub.right -= m_nSubTitleIndent;
    dc.SelectObject(&m_fontSubTitle);
    dc.DrawText(m_strSubTitle, &sub, DT_END_ELLIPSIS | DT_WORDBREAK | align);
    // A font still selected into a device context cannot be deleted, and the next paint deletes
    // both.
    dc.SelectObject(pOld);
}

BEGIN_MESSAGE_MAP(CKWFDialogHeader, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()
