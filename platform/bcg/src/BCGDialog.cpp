/*
 * Thin layer over CDialog: both constructors with arguments forward template and parent, and the
 * WM_CTLCOLOR handler returns whatever brush the base class chooses.
 */
#include "BCGDialog.h"

IMPLEMENT_DYNAMIC(CBCGDialog, CDialog)

CBCGDialog::CBCGDialog() = default;

CBCGDialog::CBCGDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

CBCGDialog::CBCGDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog(lpszTemplateName, pParentWnd) {}

HBRUSH CBCGDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BEGIN_MESSAGE_MAP(CBCGDialog, CDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()
