// The framework's dialog and form view bases, laid out by the resize mix-in.
#pragma once

#include <BCGKit.h>

#include "KWFResizeableWnd.h"

// Two window classes, a BCG dialog and an MFC form view, that each inherit the layout mix-in
// beside their window base. The window base stands first because MFC's casts and message maps
// expect the CWnd part at the start of the object.
class CKWFResizeableDialog : public CBCGDialog, public KWFResizeableWnd::CResizeableWnd {
    DECLARE_DYNAMIC(CKWFResizeableDialog)
public:
    CKWFResizeableDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr, BYTE bSizeGrip = FALSE);
    ~CKWFResizeableDialog() override;

    BOOL OnInitDialog() override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()
};

class CKWFResizeableFormView : public CFormView, public KWFResizeableWnd::CResizeableWnd {
    // Dynamic creation builds the object through a default constructor, which is why this class
    // declares one; the dialog uses DECLARE_DYNAMIC and needs none.
    DECLARE_DYNCREATE(CKWFResizeableFormView)
public:
    CKWFResizeableFormView(UINT nIDTemplate, BYTE bSizeGrip = FALSE);
    ~CKWFResizeableFormView() override;

protected:
    CKWFResizeableFormView();  // dynamic creation

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // A form view is no CDialog and has no OnInitDialog to override, so its initialisation arrives
    // as a message with this handler signature.
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
