// The title list's items (see DvdPropItems.h).
#include "DvdPropItems.h"

#include <BCGGlobals.h>

#include "ConvertDvdResource.h"

// Draws the title list's items, handles their clicks and reports to the owner form with
// WM_DVDPROP_NOTIFY. Drawing a name also places its check box and stores the rectangle; a later
// click is tested against that stored rectangle, so the box can only be hit once the item has been
// drawn. The checked flag is toggled before the form is told, so the form reads the new state from
// the item it receives.
IMPLEMENT_DYNAMIC(CBCGPropListCustom, CBCGPropList)
IMPLEMENT_DYNAMIC(CEditPropCustom, CBCGProp)
IMPLEMENT_DYNAMIC(CCheckBoxPropCustom, CBCGProp)
IMPLEMENT_DYNAMIC(CCheckBoxGroupCustom, CBCGProp)

namespace {

void Notify(CWnd* form, WPARAM what, CBCGProp* prop)
{
    // SendMessage returns only after the form has handled the message, so the form's work is
    // finished before the caller goes on.
    if (form != nullptr && form->GetSafeHwnd() != nullptr)
        form->SendMessage(WM_DVDPROP_NOTIFY, what, reinterpret_cast<LPARAM>(prop));
}

} // namespace

// ---- the list ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBCGPropListCustom, CBCGPropList)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void CBCGPropListCustom::OnPropertyChanged(CBCGProp* pProp) const
{
    // The form hears of the change before the base class processes it.
    Notify(m_pOwnerForm, kDvdPropValueChanged, pProp);
    CBCGPropList::OnPropertyChanged(pProp);
}

void CBCGPropListCustom::OnSize(UINT nType, int cx, int cy)
{
    CBCGPropList::OnSize(nType, cx, cy);
    AdjustLayout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---- text item ------------------------------------------------------------------------------

BOOL CEditPropCustom::OnEdit(LPPOINT lptClick)
{
    const BOOL result = CBCGProp::OnEdit(lptClick);
    // The limit can only be set after the base call, which is what creates the in-place edit.
    if (m_nMaxLength != 0 && m_pWndInPlace != nullptr && m_pWndInPlace->GetSafeHwnd() != nullptr)
        m_pWndInPlace->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(m_nMaxLength), 0);
    return result;
}

// ---- check boxes -------------------------------------------------------------------------

CRect CDvdCheckBoxPart::PlaceCheckBox(const CRect& nameCell)
{
    // A cell from (0, 0) to (100, 20) gives a box from (1, 1) to (19, 19), and the name starts at
    // 20.
    m_rectCheck = nameCell;
    m_rectCheck.DeflateRect(1, 1);
    m_rectCheck.right = m_rectCheck.left + m_rectCheck.Height();
    CRect name = nameCell;
    name.left = m_rectCheck.right + 1;
    return name;
}

void CDvdCheckBoxPart::OnDrawCheckBox(CDC* pDC, CRect rect, bool bChecked)
{
    // rect is a copy, so shrinking it for the two nested frames leaves m_rectCheck whole for hit
    // tests.
    rect.DeflateRect(1, 1);
    pDC->FillSolidRect(&rect, globalData.clrWindow);
    pDC->Draw3dRect(&rect, globalData.clrBtnShadow, globalData.clrBtnHilite);
    rect.DeflateRect(1, 1);
    pDC->Draw3dRect(&rect, globalData.clrBtnDkShadow, globalData.clrBtnFace);
    if (bChecked)
        CMenuImages::Draw(pDC, CMenuImages::IdCheck, rect, globalData.clrWindowText);
}

void CCheckBoxPropCustom::OnDrawName(CDC* pDC, CRect rect)
{
    const CRect name = PlaceCheckBox(rect);
    CBCGProp::OnDrawName(pDC, name);
    // A disabled chapter shows no box, though its room stays reserved.
    if (IsEnabled())
        OnDrawCheckBox(pDC, m_rectCheck, m_bChecked);
}

void CCheckBoxPropCustom::OnClickName(CPoint point)
{
    if (IsEnabled() && m_rectCheck.PtInRect(point)) {
        m_bChecked = !m_bChecked;
        if (m_pWndList != nullptr && m_pWndList->GetSafeHwnd() != nullptr)
            m_pWndList->InvalidateRect(&m_rectCheck);
    }
    // Sent for a click anywhere on the name, whether or not the box was toggled.
    Notify(m_pOwnerForm, kDvdPropChapterClicked, this);
}

BOOL CCheckBoxPropCustom::OnDblClick(CPoint)
{
    // The base class is not called, so its own double-click handling never runs.
    return TRUE;
}

void CCheckBoxGroupCustom::OnDrawName(CDC* pDC, CRect rect)
{
    const CRect name = PlaceCheckBox(rect);
    CBCGProp::OnDrawName(pDC, name);
    // Unlike a chapter, a title shows its box even while disabled.
    OnDrawCheckBox(pDC, m_rectCheck, m_bChecked);
}

void CCheckBoxGroupCustom::OnClickName(CPoint point)
{
    if (IsEnabled() && m_rectCheck.PtInRect(point)) {
        m_bChecked = !m_bChecked;
        if (m_pWndList != nullptr && m_pWndList->GetSafeHwnd() != nullptr)
            m_pWndList->InvalidateRect(&m_rectCheck);
    }
    Notify(m_pOwnerForm, kDvdPropTitleClicked, this);
}

void CCheckBoxGroupCustom::OnRClickName(CPoint point)
{
    if (m_pOwnerForm == nullptr || m_pWndList == nullptr)
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_DVD_TITLE_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    // The point is relative to the list, but TrackPopupMenu expects screen coordinates.
    m_pWndList->ClientToScreen(&point);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, m_pOwnerForm);
}
