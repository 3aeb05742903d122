// The list view's own label edit box, pinned onto the cell being edited: every move or
// resize the list view asks for is replaced by the forced position.
#pragma once

#include <afxwin.h>

class CXListEdit : public CEdit {
    DECLARE_DYNCREATE(CXListEdit)
public:
    CXListEdit() = default;
    // Client coordinates of the list.
    void SetForcedPosition(int x, int y, int cx, int cy)
    {
        m_x = x;
        m_y = y;
        m_cx = cx;
        m_cy = cy;
    }
    int m_x = 0;
    int m_y = 0;
    int m_cx = 0;
    int m_cy = 0;

protected:
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    DECLARE_MESSAGE_MAP()
};
