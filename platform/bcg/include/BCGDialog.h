// CBCGDialog: the UI kit's dialog base. So far a plain dialog whose control colours fall
// back to the dialog's own handling.
#pragma once

#include <afxwin.h>

class CBCGDialog : public CDialog {
    DECLARE_DYNAMIC(CBCGDialog)
public:
    CBCGDialog();
    explicit CBCGDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CBCGDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

protected:
    DECLARE_MESSAGE_MAP()
};
