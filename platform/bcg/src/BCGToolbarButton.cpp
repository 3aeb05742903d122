/*
 * Draws toolbar buttons and keeps their state: a plain button or separator, one that hosts a real
 * combo box window, and one that owns a popup menu. The latter two build on the plain button and
 * extend its CopyFrom, which carries settings but no windows. The combo button holds its items,
 * their data and the selected index itself, so they can be set before a window exists;
 * OnChangeParentWnd then creates the window and fills it from them. Later changes go to both the
 * lists and the window, and NotifyCommand brings the user's choice back into the stored index.
 */
#include "BCGToolbarButton.h"

#include <algorithm>

#include "BCGGlobals.h"

// IMPLEMENT_SERIAL creates objects through the default constructor, so each class here must keep
// one.
IMPLEMENT_SERIAL(CBCGToolbarButton, CObject, 1)
IMPLEMENT_SERIAL(CBCGToolbarComboBoxButton, CBCGToolbarButton, 1)
IMPLEMENT_SERIAL(CBCGToolbarMenuButton, CBCGToolbarButton, 1)

// ---- plain button ------------------------------------------------------------------------------
CBCGToolbarButton::CBCGToolbarButton()
    : m_nID(0), m_nStyle(TBBS_BUTTON), m_bText(FALSE), m_bImage(TRUE), m_bUserButton(FALSE), m_bLocked(FALSE),
      m_iImage(-1), m_pWndParent(nullptr)
{
}

// An ID of 0 makes a separator, whatever the image or text. The derived constructors run after
// this one and can change the style again.
CBCGToolbarButton::CBCGToolbarButton(UINT uiID, int iImage, LPCSTR lpszText, BOOL bUserButton, BOOL bLocked)
    : CBCGToolbarButton()
{
    m_nID = uiID;
    m_iImage = iImage;
    m_strText = lpszText ? lpszText : "";
    m_bUserButton = bUserButton;
    m_bLocked = bLocked;
    if (uiID == 0)
        m_nStyle = TBBS_SEPARATOR;
}

CBCGToolbarButton::~CBCGToolbarButton() = default;

// m_pWndParent is left alone; it is set through OnChangeParentWnd.
void CBCGToolbarButton::CopyFrom(const CBCGToolbarButton& src)
{
    m_nID = src.m_nID;
    m_nStyle = src.m_nStyle;
    m_strText = src.m_strText;
    m_bText = src.m_bText;
    m_bImage = src.m_bImage;
    m_bUserButton = src.m_bUserButton;
    m_bLocked = src.m_bLocked;
    m_iImage = src.m_iImage;
}

// A separator takes 8 pixels along the bar and the full default size across it.
SIZE CBCGToolbarButton::OnCalculateSize(CDC*, const CSize& sizeDefault, BOOL bHorz)
{
    if (IsSeparator())
        return bHorz ? CSize(8, sizeDefault.cy) : CSize(sizeDefault.cx, 8);
    return sizeDefault;
}

void CBCGToolbarButton::OnChangeParentWnd(CWnd* pWndParent) { m_pWndParent = pWndParent; }

void CBCGToolbarButton::DrawImage(CDC* pDC, CImageList* pImages, int iImage, CPoint pt, BOOL bGreyed)
{
    // An index of -1, the default for a button without an image, ends here, as does one past the
    // end of the list.
    if (!pDC || !pImages || !pImages->GetSafeHandle() || iImage < 0 || iImage >= pImages->GetImageCount())
        return;
    if (!bGreyed) {
        pImages->Draw(pDC, iImage, pt, ILD_TRANSPARENT);
        return;
    }
    int cx = 0, cy = 0;
    ImageList_GetIconSize(pImages->GetSafeHandle(), &cx, &cy);
    // Two copies of what is under the image; the image goes onto one of them, and the pixels
    // it changed become greys.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = cx;
    // A negative height stores the rows top-down. Rows of 32-bit pixels have no padding, so the
    // loop below can walk cx * cy pixels as one flat array.
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bitsA = nullptr;
    void* bitsB = nullptr;
    HBITMAP a = ::CreateDIBSection(pDC->m_hDC, &bmi, DIB_RGB_COLORS, &bitsA, nullptr, 0);
    HBITMAP b = ::CreateDIBSection(pDC->m_hDC, &bmi, DIB_RGB_COLORS, &bitsB, nullptr, 0);
    HDC mem = ::CreateCompatibleDC(pDC->m_hDC);
    if (a && b && mem) {
        // Only this first selection returns the DC's own bitmap. It goes back in before the
        // cleanup, as a bitmap cannot be deleted while a DC holds it.
        HGDIOBJ old = ::SelectObject(mem, a);
        ::BitBlt(mem, 0, 0, cx, cy, pDC->m_hDC, pt.x, pt.y, SRCCOPY);
        ::SelectObject(mem, b);
        ::BitBlt(mem, 0, 0, cx, cy, pDC->m_hDC, pt.x, pt.y, SRCCOPY);
        // b is still selected, so it alone receives the image and a keeps the bare background.
        ImageList_Draw(pImages->GetSafeHandle(), iImage, mem, 0, 0, ILD_TRANSPARENT);
        ::GdiFlush();
        // The flush has to come before the bits are read: GDI may batch its calls, and the drawing
        // might not have reached memory yet.
        auto* pa = static_cast<const DWORD*>(bitsA);
        auto* pb = static_cast<DWORD*>(bitsB);
        for (int i = 0; i < cx * cy; i++) {
            // The top byte is not colour, so it is masked out. A pixel equal in both copies was
            // not changed by the image and keeps the background.
            if ((pa[i] & 0xFFFFFF) == (pb[i] & 0xFFFFFF))
                continue;
            int r = pb[i] >> 16 & 255, g = pb[i] >> 8 & 255, bl = pb[i] & 255;
            // Weighted brightness, 0..255. Pure red gives 255 * 30 / 100 = 76, and then a grey of
            // 128 + 76 * 96 / 255 = 156.
            int lum = (r * 30 + g * 59 + bl * 11) / 100;
            int grey = 128 + lum * 96 / 255;  // light greys: 128..224
            pb[i] = DWORD(grey << 16 | grey << 8 | grey);
        }
        ::BitBlt(pDC->m_hDC, pt.x, pt.y, cx, cy, mem, 0, 0, SRCCOPY);
        ::SelectObject(mem, old);
    }
    if (mem)
        ::DeleteDC(mem);
    if (a)
        ::DeleteObject(a);
    if (b)
        ::DeleteObject(b);
}

void CBCGToolbarButton::OnDraw(CDC* pDC, const CRect& rect, CImageList* pImages, BOOL bHorz, BOOL, BOOL bHighlight,
                               BOOL bDrawBorder, BOOL bGrayDisabledButtons)
{
    if (!pDC || (m_nStyle & TBBS_HIDDEN))
        return;
    if (IsSeparator()) {
        // Two adjoining lines, dark then light, look engraved. In a separator spanning x = 0..8
        // the centre is 4, so the shadow falls at 3 and the highlight at 4.
        CPoint c = rect.CenterPoint();
        if (bHorz) {
            pDC->FillSolidRect(c.x - 1, rect.top + 2, 1, rect.Height() - 4, globalData.clrBarShadow);
            pDC->FillSolidRect(c.x, rect.top + 2, 1, rect.Height() - 4, globalData.clrBarHilite);
        } else {
            pDC->FillSolidRect(rect.left + 2, c.y - 1, rect.Width() - 4, 1, globalData.clrBarShadow);
            pDC->FillSolidRect(rect.left + 2, c.y, rect.Width() - 4, 1, globalData.clrBarHilite);
        }
        return;
    }
    const BOOL bDisabled = (m_nStyle & TBBS_DISABLED) != 0;
    const BOOL bPressed = (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
    // A disabled button gets no frame, even when it is checked.
    if (bDrawBorder && !bDisabled && (bHighlight || bPressed)) {
        CRect r = rect;
        r.DeflateRect(1, 1);
        pDC->FillSolidRect(&r, bPressed ? globalData.clrBarLight : globalData.clrBarHilite);
        pDC->Draw3dRect(&r, bPressed ? globalData.clrBarShadow : globalData.clrHilite,
                        bPressed ? globalData.clrBarHilite : globalData.clrHilite);
    }
    int cx = 0, cy = 0;
    if (pImages && pImages->GetSafeHandle())
        ImageList_GetIconSize(pImages->GetSafeHandle(), &cx, &cy);
    int textLeft = rect.left + 3;
    if (m_bImage && cx > 0) {
        // Without text the image is centred: 16 pixels wide in a 24-pixel button, it starts 4 in.
        // With text it starts 3 in, and the text follows at 3 + 16 + 3 = 22.
        CPoint pt(rect.left + (m_bText ? 3 : (rect.Width() - cx) / 2), rect.top + (rect.Height() - cy) / 2);
        if (bPressed && !bDisabled)
            pt.Offset(1, 1);
        DrawImage(pDC, pImages, m_iImage, pt, bDisabled && bGrayDisabledButtons);
        // Derived from pt, so the text shifts together with a pressed image. The room is kept even
        // when m_iImage is -1 and nothing was drawn.
        textLeft = pt.x + cx + 3;
    }
    if (m_bText && !m_strText.IsEmpty()) {
        CFont* pOld = pDC->SelectObject(&globalData.fontRegular);
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(bDisabled ? globalData.clrGrayedText : globalData.clrBarText);
        CRect rt(textLeft, rect.top, rect.right - 2, rect.bottom);
        pDC->DrawText(m_strText, &rt, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
        pDC->SelectObject(pOld);
    }
}

// ---- combo box button --------------------------------------------------------------------------
CBCGToolbarComboBoxButton::CBCGToolbarComboBoxButton() = default;

CBCGToolbarComboBoxButton::CBCGToolbarComboBoxButton(UINT uiID, int iImage, DWORD dwStyle, int iWidth)
    : CBCGToolbarButton(uiID, iImage), m_dwStyle(dwStyle), m_iWidth(iWidth > 0 ? iWidth : 150)
{
    // The base constructor turns ID 0 into a separator; this undoes it.
    m_nStyle = TBBS_BUTTON;
}

CBCGToolbarComboBoxButton::~CBCGToolbarComboBoxButton() { DestroyCombo(); }

// The C++ object can outlive its window, because a parent window destroys its children along with
// itself; hence the handle check. Clearing the pointer makes a second call do nothing.
void CBCGToolbarComboBoxButton::DestroyCombo()
{
    if (!m_pWndCombo)
        return;
    if (m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->DestroyWindow();
    delete m_pWndCombo;
    m_pWndCombo = nullptr;
}

// The caller owns the returned object. Null means the window could not be created.
CComboBox* CBCGToolbarComboBoxButton::CreateCombo(CWnd* pWndParent, const CRect& rect)
{
    auto* pCombo = new CComboBox;
    if (!pCombo->Create(m_dwStyle | WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, rect, pWndParent, m_nID)) {
        delete pCombo;
        return nullptr;
    }
    return pCombo;
}

// A source of another class passes on only the base settings. The window pointer is not copied,
// since both buttons would then delete the same object.
void CBCGToolbarComboBoxButton::CopyFrom(const CBCGToolbarButton& src)
{
    CBCGToolbarButton::CopyFrom(src);
    if (auto* p = dynamic_cast<const CBCGToolbarComboBoxButton*>(&src)) {
        m_items = p->m_items;
        m_data = p->m_data;
        m_iSelIndex = p->m_iSelIndex;
        m_dwStyle = p->m_dwStyle;
        m_iWidth = p->m_iWidth;
        m_nDropDownHeight = p->m_nDropDownHeight;
    }
}

// m_iWidth counts only on a horizontal bar, where the height also grows to fit an existing window.
SIZE CBCGToolbarComboBoxButton::OnCalculateSize(CDC*, const CSize& sizeDefault, BOOL bHorz)
{
    if (!bHorz)
        return sizeDefault;
    int cy = sizeDefault.cy;
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd()) {
        CRect rc;
        m_pWndCombo->GetWindowRect(&rc);
        cy = std::max<int>(cy, rc.Height());
    }
    return CSize(m_iWidth, cy);
}

// A window that is already a child of the new parent is kept. Otherwise it is destroyed and
// rebuilt from the stored items; a null parent only destroys it, and the items wait for the next
// parent.
void CBCGToolbarComboBoxButton::OnChangeParentWnd(CWnd* pWndParent)
{
    CBCGToolbarButton::OnChangeParentWnd(pWndParent);
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd() && pWndParent &&
        ::GetParent(m_pWndCombo->m_hWnd) == pWndParent->m_hWnd)
        return;
    DestroyCombo();
    if (!pWndParent || !pWndParent->GetSafeHwnd())
        return;
    CRect rc = m_rect;
    if (rc.IsRectEmpty())
        rc = CRect(0, 0, m_iWidth, 20);
    // The height given when a combo box is created includes its dropped list, so the button's own
    // height would leave no room for it.
    rc.bottom = rc.top + m_nDropDownHeight;
    m_pWndCombo = CreateCombo(pWndParent, rc);
    if (!m_pWndCombo || !m_pWndCombo->GetSafeHwnd()) {
        TRACE("combo button %u: no combo box\n", m_nID);
        delete m_pWndCombo;
        m_pWndCombo = nullptr;
        return;
    }
    m_pWndCombo->SetFont(&globalData.fontRegular);
    // m_items and m_data run in parallel: one index serves both, and they must grow and shrink
    // together.
    for (size_t i = 0; i < m_items.size(); i++) {
        int n = m_pWndCombo->AddString(m_items[i]);
        if (n >= 0)
            m_pWndCombo->SetItemData(n, m_data[i]);
    }
    if (m_iSelIndex >= 0)
        m_pWndCombo->SetCurSel(m_iSelIndex);
}

void CBCGToolbarComboBoxButton::OnMove()
{
    if (!m_pWndCombo || !m_pWndCombo->GetSafeHwnd() || m_rect.IsRectEmpty())
        return;
    // The window's height is the closed box plus the list.
    CRect rcNow;
    m_pWndCombo->GetWindowRect(&rcNow);
    // Index -1 asks for the height of the edit field. If that is 16, closed is 22, and in a button
    // 28 high the box sits (28 - 22) / 2 = 3 below the top. A box taller than the button starts at
    // its top edge.
    int closed = (int)m_pWndCombo->SendMessage(CB_GETITEMHEIGHT, (WPARAM)-1) + 6;
    int top = m_rect.top + std::max(0, (m_rect.Height() - closed) / 2);
    m_pWndCombo->SetWindowPos(nullptr, m_rect.left + 1, top, m_rect.Width() - 2, closed + m_nDropDownHeight,
                              SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBCGToolbarComboBoxButton::OnShow(BOOL bShow)
{
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CBCGToolbarComboBoxButton::OnDraw(CDC*, const CRect&, CImageList*, BOOL, BOOL, BOOL, BOOL, BOOL)
{
    // The combo box draws itself.
}

// Returns the item's index in m_items, or -1 for null text.
INT_PTR CBCGToolbarComboBoxButton::AddItem(LPCSTR lpszItem, DWORD_PTR dwData)
{
    if (!lpszItem)
        return -1;
    m_items.emplace_back(lpszItem);
    m_data.push_back(dwData);
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd()) {
        int n = m_pWndCombo->AddString(lpszItem);
        if (n >= 0)
            m_pWndCombo->SetItemData(n, dwData);
    }
    return (INT_PTR)m_items.size() - 1;
}

void CBCGToolbarComboBoxButton::RemoveAllItems()
{
    m_items.clear();
    m_data.clear();
    // The old index could point past the end of a new list.
    m_iSelIndex = -1;
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->ResetContent();
}

// -1 is valid and clears the selection. The index is stored even without a window, so that
// OnChangeParentWnd can apply it later.
BOOL CBCGToolbarComboBoxButton::SelectItem(int iIndex, BOOL)
{
    if (iIndex < -1 || iIndex >= (int)m_items.size())
        return FALSE;
    m_iSelIndex = iIndex;
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        m_pWndCombo->SetCurSel(iIndex);
    return TRUE;
}

// The first item with this data wins. The cast to int picks the index overload; without it, on
// 64-bit Windows, the call would come straight back here.
BOOL CBCGToolbarComboBoxButton::SelectItem(DWORD_PTR dwData)
{
    for (size_t i = 0; i < m_data.size(); i++)
        if (m_data[i] == dwData)
            return SelectItem((int)i);
    return FALSE;
}

// The match is case-sensitive. If nothing matches, the selection stays as it was.
BOOL CBCGToolbarComboBoxButton::SelectItem(LPCSTR lpszText)
{
    if (!lpszText)
        return FALSE;
    for (size_t i = 0; i < m_items.size(); i++)
        if (m_items[i] == lpszText)
            return SelectItem((int)i);
    return FALSE;
}

// The window comes first, because the user can move its selection before NotifyCommand has stored
// it.
int CBCGToolbarComboBoxButton::GetCurSel() const
{
    if (m_pWndCombo && m_pWndCombo->GetSafeHwnd())
        return m_pWndCombo->GetCurSel();
    return m_iSelIndex;
}

// A negative index means the current selection. The result 0 stands for no item as well as for an
// item whose data is 0.
DWORD_PTR CBCGToolbarComboBoxButton::GetItemData(int iIndex) const
{
    if (iIndex < 0)
        iIndex = GetCurSel();
    return iIndex >= 0 && iIndex < (int)m_data.size() ? m_data[iIndex] : 0;
}

// The pointer leads into m_items, so take a copy of the text before changing the list.
LPCSTR CBCGToolbarComboBoxButton::GetItem(int iIndex) const
{
    if (iIndex < 0)
        iIndex = GetCurSel();
    return iIndex >= 0 && iIndex < (int)m_items.size() ? m_items[iIndex].GetString() : nullptr;
}

void CBCGToolbarComboBoxButton::SetDropDownHeight(int nHeight)
{
    m_nDropDownHeight = std::max(nHeight, 0);
    OnMove();
}

// TRUE means a choice has been made and m_iSelIndex holds it. Since CBN_SELENDOK stores the index,
// a later CBN_SELCHANGE for the same row finds no difference and is not reported again.
BOOL CBCGToolbarComboBoxButton::NotifyCommand(int iNotifyCode)
{
    if (!m_pWndCombo || !m_pWndCombo->GetSafeHwnd())
        return FALSE;
    switch (iNotifyCode) {
    case CBN_SELENDOK:
        m_iSelIndex = m_pWndCombo->GetCurSel();
        return TRUE;
    case CBN_SELCHANGE:
        // With the list open the choice ends with CBN_SELENDOK; a closed list (arrow keys)
        // changes at once.
        if (m_pWndCombo->GetDroppedState() || m_pWndCombo->GetCurSel() == m_iSelIndex)
            return FALSE;
        m_iSelIndex = m_pWndCombo->GetCurSel();
        return TRUE;
    }
    return FALSE;
}

// ---- popup menu item ---------------------------------------------------------------------------
CBCGToolbarMenuButton::CBCGToolbarMenuButton() = default;

CBCGToolbarMenuButton::CBCGToolbarMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCSTR lpszText)
    : CBCGToolbarButton(uiID, iImage, lpszText)
{
    m_hMenu = CopyMenuTree(hMenu);
    // ID 0 with a submenu is a real item; ID 0 without a menu stays a separator.
    if (m_hMenu)
        m_nStyle &= ~TBBS_SEPARATOR;
    m_bText = TRUE;
}

// DestroyMenu also frees the submenus, so the whole tree goes at once.
CBCGToolbarMenuButton::~CBCGToolbarMenuButton()
{
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
}

void CBCGToolbarMenuButton::CopyFrom(const CBCGToolbarButton& src)
{
    CBCGToolbarButton::CopyFrom(src);
    if (auto* p = dynamic_cast<const CBCGToolbarMenuButton*>(&src)) {
        if (m_hMenu)
            ::DestroyMenu(m_hMenu);
        // Each button needs a tree of its own, because its destructor destroys it.
        m_hMenu = CopyMenuTree(p->m_hMenu);
    }
}

// The part before the tab: "Open\tCtrl+O" gives "Open" here and "Ctrl+O" from GetAccelText.
CString CBCGToolbarMenuButton::GetLabel() const
{
    int tab = m_strText.Find('\t');
    return tab < 0 ? m_strText : m_strText.Left(tab);
}

CString CBCGToolbarMenuButton::GetAccelText() const
{
    int tab = m_strText.Find('\t');
    return tab < 0 ? CString() : m_strText.Mid(tab + 1);
}

// Copies type, state, ID, text and submenus, level by level, into a popup menu the caller owns.
// Null or a handle that is not a menu gives null.
HMENU CBCGToolbarMenuButton::CopyMenuTree(HMENU hMenu)
{
    if (!hMenu || !::IsMenu(hMenu))
        return nullptr;
    HMENU copy = ::CreatePopupMenu();
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n && copy; i++) {
        char text[256] = {};
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        // Leaves room for the terminator, so longer item texts are cut at 255 characters.
        mii.cch = sizeof text - 1;
        if (!::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii))
            continue;
        MENUITEMINFOA add = mii;
        add.dwTypeData = text;
        add.hSubMenu = mii.hSubMenu ? CopyMenuTree(mii.hSubMenu) : nullptr;
        if (mii.fType & MFT_SEPARATOR)
            add.fMask &= ~MIIM_STRING;
        ::InsertMenuItemA(copy, (UINT)i, TRUE, &add);
    }
    return copy;
}
