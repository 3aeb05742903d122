/*
 * Wraps the Windows common colour dialog. The constructor stores the starting colour and flags;
 * DoModal fills the CHOOSECOLOR structure from them and takes over the picked colour on OK.
 */
#include "BCGColorDialog.h"

IMPLEMENT_DYNAMIC(CBCGColorDialog, CDialog)

COLORREF* CBCGColorDialog::GetCustomColors()
{
    // Static, so colours the user defines in one dialog are there in the next.
    static COLORREF custom[16] = {
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    };
    return custom;
}

CBCGColorDialog::CBCGColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd, HPALETTE)
    : m_cc{}, m_clrCurrent(clrInit), m_clrNew(clrInit), m_dwFlags(dwFlags)
{
    m_pParentWnd = pParentWnd;
}

INT_PTR CBCGColorDialog::DoModal()
{
    m_cc = CHOOSECOLORA{};
    m_cc.lStructSize = sizeof m_cc;
    CWnd* owner = CWnd::GetSafeOwner(m_pParentWnd, nullptr);
    m_cc.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    m_cc.lpCustColors = GetCustomColors();
    // Hook and template flags are removed because no hook procedure or template is supplied with
    // them.
    m_cc.Flags = CC_FULLOPEN | CC_ANYCOLOR | (m_dwFlags & ~(CC_ENABLEHOOK | CC_ENABLETEMPLATE | CC_ENABLETEMPLATEHANDLE));
    if (m_clrCurrent != (COLORREF)-1) {
        m_cc.rgbResult = m_clrCurrent & 0x00FFFFFF;
        m_cc.Flags |= CC_RGBINIT;
    }
    // Cancelling leaves m_clrNew unchanged.
    if (!::ChooseColorA(&m_cc))
        return IDCANCEL;
    m_clrNew = m_cc.rgbResult & 0x00FFFFFF;
    return IDOK;
}
