// Control wrappers: owner-draw reflection and the members that are more than one message.
#include "afxwin.h"

#include "wndstate.h"

// Puts a class around the messages of the Windows controls. Owner-draw messages, which Windows
// sends to the parent, arrive in OnChildNotify and are passed to the item methods that derived
// classes override. The text and item methods fill a structure on the stack, send it and read the
// answer from it, so the control keeps the state. The tool tip methods share FillInToolInfo, which
// has to name a tool the same way when it is added, changed or removed.
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

// ---- image lists ---------------------------------------------------------------------------
HIMAGELIST CImageList::GetSafeHandle() const { return this == nullptr ? nullptr : m_hImageList; }

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST h)
{
    // Temporary wrappers live until the thread ends; image lists are few and long-lived.
    if (!h)
        return nullptr;
    // One map per thread, so no lock is needed and the same handle gives the same wrapper again.
    // The map keeps the pointer, so callers must not delete it.
    static thread_local std::unordered_map<HIMAGELIST, CImageList*> temp;
    auto it = temp.find(h);
    if (it != temp.end())
        return it->second;
    struct CTempImageList : CImageList {
        // The wrapper only borrows the list. Clearing the handle keeps the base destructor from
        // destroying images that belong to someone else.
        ~CTempImageList() override { m_hImageList = nullptr; }
    };
    CImageList* p = new CTempImageList;
    p->m_hImageList = h;
    temp[h] = p;
    return p;
}

// ---- owner draw ----------------------------------------------------------------------------
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// TRUE tells the caller that the message was dealt with, and the value in pResult becomes the
// answer to it. Other messages go on to CWnd.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// Does nothing by default. An owner-drawn control whose class does not override this stays
// undrawn, although the message counts as handled.
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// Shared by the combo box and the list box, which have the same four item methods but no common
// base for them. pResult must not be null; both callers put a local variable in its place when
// they have none.
template <class T>
static BOOL ListChildNotify(T* p, UINT message, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_DRAWITEM: p->DrawItem((LPDRAWITEMSTRUCT)lParam); *pResult = TRUE; return TRUE;
    case WM_MEASUREITEM: p->MeasureItem((LPMEASUREITEMSTRUCT)lParam); *pResult = TRUE; return TRUE;
    // The only case whose answer has a meaning of its own: the sort order of the two items, so it
    // is passed on as it is.
    case WM_COMPAREITEM: *pResult = p->CompareItem((LPCOMPAREITEMSTRUCT)lParam); return TRUE;
    case WM_DELETEITEM: p->DeleteItem((LPDELETEITEMSTRUCT)lParam); *pResult = TRUE; return TRUE;
    default: return FALSE;
    }
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lDummy = 0;
    if (ListChildNotify(this, message, lParam, pResult ? pResult : &lDummy))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lDummy = 0;
    if (ListChildNotify(this, message, lParam, pResult ? pResult : &lDummy))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// ---- list texts ----------------------------------------------------------------------------
void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    // A negative length is the control's error answer, for instance for an index out of range, and
    // gives an empty string.
    int n = GetLBTextLen(nIndex);
    if (n < 0) {
        rString.Empty();
        return;
    }
    // The length does not count the terminating zero, hence n + 1. ReleaseBuffer then sets the
    // string's length from that zero.
    LPSTR p = rString.GetBuffer(n + 1);
    SendMessage(CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)p);
    rString.ReleaseBuffer();
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    int n = GetTextLen(nIndex);
    if (n < 0) {
        rString.Empty();
        return;
    }
    LPSTR p = rString.GetBuffer(n + 1);
    SendMessage(LB_GETTEXT, (WPARAM)nIndex, (LPARAM)p);
    rString.ReleaseBuffer();
}

// ---- list view -----------------------------------------------------------------------------
int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = (LPSTR)lpszColumnHeading;
    column.fmt = nFormat;
    // -1 means not given: the mask bit stays off, and the control ignores the field.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = (LPSTR)lpszItem;
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = nItem;
    item.pszText = (LPSTR)lpszItem;
    item.iImage = nImage;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEMA item{};
    item.iSubItem = nSubItem;
    item.pszText = (LPSTR)lpszText;
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    CString s;
    // The control cuts long text without saying so, so a full buffer is taken as a sign to try
    // again with twice the size. A text of 300 characters fills 255 of the first 256, then fits
    // into 512. Doubling ends once a size above 1048576 has been tried.
    for (int nLen = 256;; nLen *= 2) {
        LVITEMA item{};
        item.iSubItem = nSubItem;
        item.cchTextMax = nLen;
        item.pszText = s.GetBuffer(nLen);
        int nRes = (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
        s.ReleaseBuffer();
        if (nRes < nLen - 1 || nLen > (1 << 20))
            break;
    }
    return s;
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const
{
    LVITEMA item{};
    item.iSubItem = nSubItem;
    item.cchTextMax = nLen;
    item.pszText = lpszText;
    return (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    // The structure starts as zero, so an item that cannot be read gives 0, which looks the same
    // as stored data of 0.
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    SendMessage(LVM_GETITEMA, 0, (LPARAM)&item);
    return (DWORD_PTR)item.lParam;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)dwData;
    return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)&item);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item{};
    // Only the bits named in nMask change; the item's other state bits keep their values.
    item.stateMask = nMask;
    item.state = nState;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    // The rectangle carries input too: the control reads the wanted part of the item from left
    // before it overwrites the structure.
    lpRect->left = (LONG)nCode;
    return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect);
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const
{
    // As in GetItemRect, the request travels inside the rectangle: the column in top and the
    // wanted area in left.
    ref.top = iSubItem;
    ref.left = nArea;
    return (BOOL)SendMessage(LVM_GETSUBITEMRECT, (WPARAM)iItem, (LPARAM)(LPRECT)ref);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO hti{};
    hti.pt = pt;
    int nRes = (int)SendMessage(LVM_HITTEST, 0, (LPARAM)&hti);
    if (pFlags)
        *pFlags = hti.flags;
    return nRes;
}

// ---- tool tips -----------------------------------------------------------------------------
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    BOOL b = CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr);
    if (b)
        SetOwner(pParentWnd);
    return b;
}

// The control finds a tool by hwnd and uId together. With nIDTool 0 the tool is the whole window,
// named by its handle under its parent; otherwise it is an area inside pWnd with that number.
// Callers must therefore pass the same window and number they gave to AddTool.
void CToolTipCtrl::FillInToolInfo(TTTOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) const
{
    ti = TTTOOLINFOA{};
    ti.cbSize = sizeof ti;
    HWND hWnd = pWnd ? pWnd->m_hWnd : nullptr;
    if (nIDTool == 0) {
        ti.hwnd = ::GetParent(hWnd);
        ti.uFlags = TTF_IDISHWND;
        ti.uId = (UINT_PTR)hWnd;
    } else {
        ti.hwnd = hWnd;
        ti.uFlags = 0;
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // An area without a rectangle covers the whole client area as it is now; it does not follow a
    // later change of size. A whole-window tool needs no rectangle.
    if (lpRectTool)
        ti.rect = *lpRectTool;
    else if (nIDTool != 0 && pWnd)
        ::GetClientRect(pWnd->m_hWnd, &ti.rect);
    // Lets the tool tip watch the mouse messages of the tool's window itself, so the program need
    // not relay them.
    ti.uFlags |= TTF_SUBCLASS;
    // Needed when the text is a string resource number, as the overload below passes it; the
    // control loads the string from this module.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = (LPSTR)lpszText;
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    return AddTool(pWnd, MAKEINTRESOURCE(nIDText), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = (LPSTR)lpszText;
    SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TTTOOLINFOA ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // Starts out as zeros, so a tool without text gives an empty string.
    char buf[1024] = {};
    ti.lpszText = buf;
    SendMessage(TTM_GETTEXTA, sizeof buf, (LPARAM)&ti);
    str = buf;
}
