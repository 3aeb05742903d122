// One item of the UI kit's property list (see BCGPropList.h): value, options, sub-items,
// drawing and in-place editing.
#include "BCGPropList.h"

#include "BCGGlobals.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether the character may stand at a position of the given mask character.
bool FitsMask(char mask, unsigned char c)
{
    // The character comes in unsigned, so codes above 0x7F compare as large values instead of
    // negative ones. The lower-case letters are their upper-case kinds plus the blank, and a mask
    // character outside this set accepts nothing.
    switch (mask) {
    case 'D': return c >= '0' && c <= '9';
    case 'd': return (c >= '0' && c <= '9') || c == ' ';
    case 'C': return ::IsCharAlphaA(static_cast<CHAR>(c)) != FALSE;
    case 'c': return ::IsCharAlphaA(static_cast<CHAR>(c)) != FALSE || c == ' ';
    case 'A': return ::IsCharAlphaNumericA(static_cast<CHAR>(c)) != FALSE;
    case 'a': return ::IsCharAlphaNumericA(static_cast<CHAR>(c)) != FALSE || c == ' ';
    case '*': return c >= 0x20;
    default: return false;
    }
}

bool IsInputPosition(const CString& mask, int i)
{
    // A position whose mask character is not one of the seven kinds is a literal: with the mask
    // "DD-DD" the index 2 is skipped by the caret and never overwritten. An index outside the mask
    // counts as a literal too.
    return i >= 0 && i < mask.GetLength() && std::strchr("DdCcAa*", mask[i]) != nullptr;
}

// The in-place edit: keys that end the editing go to the list, and with an edit mask every
// typed character is checked against the mask and overwrites the template.
class CBCGPropEdit : public CEdit {
public:
    CBCGPropEdit(CBCGPropList* list, const CString& mask, const CString& templ, const CString& valid)
        : m_list(list), m_mask(mask), m_templ(templ), m_valid(valid)
    {
    }
    // Equal lengths are required because the code below uses one index for both the mask and the
    // template. An edit whose lengths differ behaves as a plain one.
    bool Masked() const { return !m_mask.IsEmpty() && m_mask.GetLength() == m_templ.GetLength(); }
    // The value laid over the template: its characters fill the input positions in order.
    CString Overlay(const CString& value) const
    {
        // With the mask "DD-DD" and the template "__-__", "1234" becomes "12-34" and "12" becomes
        // "12-__". A character that does not fit is used up but leaves its placeholder, so "1x34"
        // becomes "1_-34" and the later characters keep their places.
        CString text = m_templ;
        int next = 0;
        for (int i = 0; i < text.GetLength() && next < value.GetLength(); ++i) {
            if (!IsInputPosition(m_mask, i))
                continue;
            if (FitsMask(m_mask[i], static_cast<unsigned char>(value[next])))
                text.SetAt(i, value[next]);
            ++next;
        }
        return text;
    }
    // The typed characters only (template placeholders left out).
    CString Typed() const
    {
        // The reverse of Overlay: literals and untouched placeholders drop out, so "12-34" gives
        // "1234" and "12-__" gives "12". OnUpdateValue compares this result with the item's own
        // text.
        CString text;
        GetWindowText(text);
        if (!Masked())
            return text;
        CString out;
        for (int i = 0; i < text.GetLength(); ++i)
            if (IsInputPosition(m_mask, i) && !(i < m_templ.GetLength() && text[i] == m_templ[i]))
                out += text[i];
        return out;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_GETDLGCODE:
            // Without this flag a dialog's key handling would take Enter, Escape and Tab before
            // they arrive here as WM_KEYDOWN.
            return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
        case WM_KILLFOCUS: {
            LRESULT r = CEdit::WindowProc(message, wParam, lParam);
            // Posted, not called: ending the editing deletes this object, which must not happen
            // while its own window procedure is still running. The window handle lets the list
            // ignore the message if another editor has taken over by then.
            if (m_list->GetSafeHwnd())
                m_list->PostMessage(WM_USER + 0x3A1, 0, reinterpret_cast<LPARAM>(m_hWnd));
            return r;
        }
        case WM_CHAR:
            if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB)
                return 0;   // the keys that end the editing (below) make no characters
            if (Masked() && OnMaskedChar(static_cast<UINT>(wParam)))
                return 0;
            // Codes below 0x20 pass this test, so Backspace and the Ctrl key combinations still
            // reach the edit control even when they are not in the valid set.
            if (!m_valid.IsEmpty() && wParam >= 0x20 && m_valid.Find(static_cast<char>(wParam)) < 0)
                return 0;
            break;
        case WM_KEYDOWN:
            // Where no message loop gave the list the key first: the list ends the editing
            // once this message is done (the edit goes with it).
            if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) {
                m_list->PostMessage(WM_USER + 0x3A3, wParam, reinterpret_cast<LPARAM>(m_hWnd));
                return 0;
            }
            if (Masked() && wParam == VK_DELETE) {
                int start = 0, end = 0;
                GetSel(start, end);
                // Without a selection start equals end, and the range is widened to the one
                // character after the caret: a caret at 3 clears 3 to 4.
                ClearRange(start, std::max(end, start + 1));
                return 0;
            }
            break;
        case WM_PASTE:
        case WM_CUT:
            // Both would change the text without the mask check and shift the literals out of
            // their positions, so a masked edit swallows them.
            if (Masked())
                return 0;
            break;
        default:
            break;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }

private:
    // Deleting in a masked edit means putting the template's characters back. The text keeps its
    // length and its literals, which every index into the mask relies on. The range is half-open
    // and is cut to the text; the caret ends at its start.
    void ClearRange(int from, int to)
    {
        CString text;
        GetWindowText(text);
        for (int i = std::max(from, 0); i < to && i < text.GetLength(); ++i)
            if (IsInputPosition(m_mask, i))
                text.SetAt(i, m_templ[i]);
        SetWindowText(text);
        SetSel(from, from);
    }
    // Returns true when the character has been dealt with, also when it was refused, so that the
    // edit control does not insert it as well. Only control characters other than Backspace return
    // false and go on to the normal handling.
    bool OnMaskedChar(UINT ch)
    {
        int start = 0, end = 0;
        GetSel(start, end);
        if (ch == VK_BACK) {
            if (end > start) {
                ClearRange(start, end);
                return true;
            }
            // Backspace steps over literals to the nearest input position on the left. In "DD-DD"
            // with the caret at 3, index 2 is the dash, so index 1 is cleared and the caret lands
            // there. With no input position on the left nothing changes.
            int p = start - 1;
            while (p >= 0 && !IsInputPosition(m_mask, p))
                --p;
            if (p >= 0)
                ClearRange(p, p + 1);
            return true;
        }
        if (ch < 0x20)
            return false;
        const unsigned char c = static_cast<unsigned char>(ch);
        // Typing in front of a literal goes to the next input position: in "DD-DD" a caret at 2
        // writes to 3.
        int p = start;
        while (p < m_mask.GetLength() && !IsInputPosition(m_mask, p))
            ++p;
        // The end test comes first, as the mask may only be indexed while p is inside it. A
        // refused character leaves text and selection as they were.
        if (p >= m_mask.GetLength() || !FitsMask(m_mask[p], c) ||
            (!m_valid.IsEmpty() && m_valid.Find(static_cast<char>(c)) < 0)) {
            ::MessageBeep(MB_OK);
            return true;
        }
        CString text;
        GetWindowText(text);
        // The typed character replaces the whole selection: the first input position takes it and
        // the remaining selected ones return to their placeholders.
        for (int i = p + 1; i < end && i < text.GetLength(); ++i)
            if (IsInputPosition(m_mask, i))
                text.SetAt(i, m_templ[i]);
        text.SetAt(p, static_cast<char>(c));
        SetWindowText(text);
        // The caret moves past literals at once, so after a digit at 1 in "DD-DD" it stands at 3,
        // ready for the next digit.
        int next = p + 1;
        while (next < m_mask.GetLength() && !IsInputPosition(m_mask, next))
            ++next;
        SetSel(next, next);
        return true;
    }

    // The list is the parent window and the target of the posted messages; the edit does not own
    // it.
    CBCGPropList* m_list;
    CString m_mask, m_templ, m_valid;
};

} // namespace

IMPLEMENT_DYNAMIC(CBCGProp, CObject)

CBCGProp::CBCGProp(const CString& strGroupName, DWORD_PTR dwData, BOOL bIsValueList)
    : m_strName(strGroupName), m_dwData(dwData), m_bGroup(TRUE), m_bIsValueList(bIsValueList)
{
}

// Both copies of the value start equal; OnEdit refreshes the second one each time an editing
// begins. An item with a value starts collapsed, so sub-items added to it stay hidden until it is
// expanded.
CBCGProp::CBCGProp(const CString& strName, const COleVariant& varValue, LPCSTR lpszDescr, DWORD_PTR dwData,
                   LPCSTR lpszEditMask, LPCSTR lpszEditTemplate, LPCSTR lpszValidChars)
    : m_strName(strName), m_strDescr(lpszDescr), m_varValue(varValue), m_varValueOrig(varValue), m_dwData(dwData),
      m_strEditMask(lpszEditMask), m_strEditTempl(lpszEditTemplate), m_strValidChars(lpszValidChars),
      m_bExpanded(FALSE)
{
}

CBCGProp::~CBCGProp()
{
    // An editor still open goes first: its window is destroyed before the C++ object behind it is
    // deleted.
    if (m_pWndInPlace != nullptr) {
        m_pWndInPlace->DestroyWindow();
        delete m_pWndInPlace;
    }
    // The item owns its sub-items, and deleting each one deletes the tree below it. They must
    // therefore come from new and belong to one parent only.
    for (CBCGProp* p : m_lstSubItems)
        delete p;
}

BOOL CBCGProp::AddSubItem(CBCGProp* pProp)
{
    // Takes ownership of the sub-item. The list pointer may still be null here when a tree is
    // built before it is added; AddProperty then hands the list down to the whole tree. Layout is
    // redone only if the list already has a window.
    if (pProp == nullptr)
        return FALSE;
    pProp->m_pParent = this;
    pProp->SetOwnerList(m_pWndList);
    m_lstSubItems.push_back(pProp);
    if (m_pWndList != nullptr && m_pWndList->GetSafeHwnd() != nullptr)
        m_pWndList->AdjustLayout();
    return TRUE;
}

CBCGProp* CBCGProp::GetSubItem(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetSubItemsCount() ? m_lstSubItems[static_cast<size_t>(nIndex)] : nullptr;
}

void CBCGProp::SetOwnerList(CBCGPropList* pWndList)
{
    m_pWndList = pWndList;
    for (CBCGProp* p : m_lstSubItems)
        p->SetOwnerList(pWndList);
}

BOOL CBCGProp::AddOption(LPCSTR lpszOption, BOOL bInsertUnique)
{
    // The comparison is exact, including upper and lower case, and FALSE means the option was
    // already there.
    const CString option = lpszOption;
    if (bInsertUnique && std::find(m_lstOptions.begin(), m_lstOptions.end(), option) != m_lstOptions.end())
        return FALSE;
    m_lstOptions.push_back(option);
    return TRUE;
}

LPCSTR CBCGProp::GetOption(int nIndex) const
{
    // The pointer leads into the stored string, so the caller must not free it or keep it beyond
    // the option's life.
    return nIndex >= 0 && nIndex < GetOptionCount() ? static_cast<LPCSTR>(m_lstOptions[static_cast<size_t>(nIndex)])
                                                    : nullptr;
}

void CBCGProp::SetName(LPCSTR lpszName, BOOL bRedraw)
{
    m_strName = lpszName;
    if (bRedraw)
        Redraw();
}

void CBCGProp::SetValue(const COleVariant& varValue)
{
    // A group has no value to change. The owner is not told from here: the editing methods call
    // OnPropertyChanged themselves after SetValue, so a value set by the program raises no
    // notification.
    if (m_bGroup)
        return;
    m_varValue = varValue;
    Redraw();
}

CString CBCGProp::FormatProperty()
{
    // Gives the text used for drawing, for filling the editors and for deciding whether an edit
    // changed anything. Strings are taken as they are, with a null BSTR read as empty, and other
    // types are converted in a temporary variant, which is cleared afterwards. A failed conversion
    // gives an empty text.
    if (m_varValue.vt == VT_BSTR)
        return CString(m_varValue.bstrVal != nullptr ? m_varValue.bstrVal : L"");
    if (m_varValue.vt == VT_EMPTY || m_varValue.vt == VT_NULL)
        return CString();
    VARIANT text;
    ::VariantInit(&text);
    CString out;
    // VARIANT_ALPHABOOL turns a boolean into a word such as True or False instead of -1 or 0, so
    // options for a boolean item have to match those words.
    if (SUCCEEDED(::VariantChangeType(&text, const_cast<COleVariant*>(&m_varValue), VARIANT_ALPHABOOL, VT_BSTR)) &&
        text.bstrVal != nullptr)
        out = CString(text.bstrVal);
    ::VariantClear(&text);
    return out;
}

bool CBCGProp::TextToValue(const CString& text, COleVariant& value) const
{
    // The text is first stored as a string and then converted to the type the item already holds,
    // so editing keeps the type: for a VT_I4 item "12" becomes the number 12, while "abc" is
    // refused with false. An empty variant has no type to keep and takes the string.
    value = static_cast<LPCSTR>(text);
    if (m_varValue.vt == VT_BSTR || m_varValue.vt == VT_EMPTY)
        return true;
    return SUCCEEDED(value.ChangeType(m_varValue.vt));
}

void CBCGProp::Enable(BOOL bEnable)
{
    m_bEnabled = bEnable;
    Redraw();
}

void CBCGProp::Expand(BOOL bExpand)
{
    if (m_bExpanded == bExpand)
        return;
    m_bExpanded = bExpand;
    if (m_pWndList != nullptr && m_pWndList->GetSafeHwnd() != nullptr) {
        // A collapsed group takes the selection from a hidden sub-item.
        CBCGProp* sel = m_pWndList->GetCurSel();
        // Walks up from the selected item; meeting this item means the collapse is about to hide
        // the selection.
        for (CBCGProp* p = sel ? sel->m_pParent : nullptr; !bExpand && p != nullptr; p = p->m_pParent)
            if (p == this) {
                // The typed text is dropped here, before SetCurSel, which would otherwise end the
                // editing by storing it. SetCurSel need not redraw, since AdjustLayout below
                // invalidates the whole list.
                m_pWndList->EndEditItem(FALSE);
                m_pWndList->SetCurSel(this, FALSE);
                break;
            }
        m_pWndList->AdjustLayout();
    }
}

BOOL CBCGProp::IsVisible() const
{
    // Only the ancestors' expanded state counts; a row scrolled out of the window is still visible
    // in this sense.
    for (const CBCGProp* p = m_pParent; p != nullptr; p = p->m_pParent)
        if (!p->m_bExpanded)
            return FALSE;
    return TRUE;
}

BOOL CBCGProp::IsSelected() const
{
    return m_pWndList != nullptr && m_pWndList->GetCurSel() == this;
}

void CBCGProp::Redraw()
{
    // An empty rectangle marks a row hidden by a collapsed ancestor or not laid out yet, with
    // nothing to repaint.
    if (m_pWndList != nullptr && m_pWndList->GetSafeHwnd() != nullptr && !m_Rect.IsRectEmpty()) {
        m_pWndList->InvalidateRect(&m_Rect, FALSE);
        m_pWndList->UpdateWindow();
    }
}

void CBCGProp::Reposition(int& y, int nLevel, int nRowHeight, const CRect& rectList, BOOL bParentShown)
{
    // y runs through the whole tree as a cursor. With rows of 20 and y at 100, an open group with
    // two sub-items takes 100, 120 and 140 and leaves y at 160; collapsed, it leaves y at 120.
    // Hidden rows get empty rectangles, which Redraw, EditItem and EnsureVisible test for.
    m_nLevel = nLevel;
    if (bParentShown) {
        m_Rect.SetRect(rectList.left, y, rectList.right, y + nRowHeight);
        y += nRowHeight;
    } else {
        m_Rect.SetRectEmpty();
    }
    // Every button rectangle is cleared; ReposProperties afterwards sets the one of the selected
    // item.
    m_rectButton.SetRectEmpty();
    for (CBCGProp* p : m_lstSubItems)
        p->Reposition(y, nLevel + 1, nRowHeight, rectList, bParentShown && m_bExpanded);
}

// ---- drawing -----------------------------------------------------------------------------

void CBCGProp::OnDrawName(CDC* pDC, CRect rect)
{
    rect.DeflateRect(2, 0, 2, 0);
    pDC->DrawText(m_strName, &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CBCGProp::OnDrawValue(CDC* pDC, CRect rect)
{
    rect.DeflateRect(3, 0, 2, 0);
    pDC->DrawText(FormatProperty(), &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CBCGProp::OnDrawExpandBox(CDC* pDC, CRect rectExpand)
{
    // An odd size gives the box a middle pixel: around a centre of 50 it covers 46 to 54. LineTo
    // leaves out its end point, so the stroke from 48 to 53 paints 48 to 52, evenly about the
    // centre.
    const int size = 9;
    CPoint c = rectExpand.CenterPoint();
    CRect box(c.x - size / 2, c.y - size / 2, c.x - size / 2 + size, c.y - size / 2 + size);
    pDC->FillSolidRect(&box, globalData.clrWindow);
    pDC->Draw3dRect(&box, globalData.clrBtnShadow, globalData.clrBtnShadow);
    CPen pen(PS_SOLID, 1, globalData.clrBtnText);
    CPen* old = pDC->SelectObject(&pen);
    pDC->MoveTo(box.left + 2, c.y);
    pDC->LineTo(box.right - 2, c.y);
    // The upright stroke makes the minus a plus, the sign of a collapsed item.
    if (!m_bExpanded) {
        pDC->MoveTo(c.x, box.top + 2);
        pDC->LineTo(c.x, box.bottom - 2);
    }
    // The pen must be out of the device context before it is destroyed at the end of the method.
    pDC->SelectObject(old);
}

void CBCGProp::OnDrawButton(CDC* pDC, CRect rectButton)
{
    pDC->FillSolidRect(&rectButton, globalData.clrBtnFace);
    pDC->Draw3dRect(&rectButton, globalData.clrBtnHilite, globalData.clrBtnShadow);
    CMenuImages::Draw(pDC, CMenuImages::IdArowDown, rectButton,
                      m_bEnabled ? globalData.clrBtnText : globalData.clrGrayedText);
}

// ---- clicks and editing -------------------------------------------------------------------

void CBCGProp::OnClickName(CPoint) {}

void CBCGProp::OnRClickName(CPoint) {}

void CBCGProp::OnRClickValue(CPoint, BOOL) {}

BOOL CBCGProp::OnClickValue(UINT, CPoint)
{
    return FALSE;
}

void CBCGProp::OnClickButton(CPoint)
{
    if (m_pWndList == nullptr || !m_bEnabled)
        return;
    // EditItem creates the combo through OnEdit. If the editing is refused, the combo pointer
    // stays null and there is nothing to drop down.
    if (!m_bInPlaceEdit) {
        m_pWndList->EditItem(this, nullptr);
    }
    if (m_pWndCombo != nullptr)
        m_pWndCombo->ShowDropDown(!m_pWndCombo->GetDroppedState());
}

BOOL CBCGProp::OnDblClick(CPoint)
{
    // A double click steps to the next option without an editor. TRUE tells the list that the
    // click is used up, so it neither expands the item nor opens an editor.
    if (m_bGroup || !m_bEnabled || m_lstOptions.empty() || m_pWndList == nullptr)
        return FALSE;
    const CString current = FormatProperty();
    size_t next = 0;
    for (size_t i = 0; i < m_lstOptions.size(); ++i)
        if (m_lstOptions[i] == current)
            next = (i + 1) % m_lstOptions.size();
    // An editor left open by the first click is closed without storing, so its old text cannot
    // overwrite the option set below.
    m_pWndList->EndEditItem(FALSE);
    COleVariant value;
    if (TextToValue(m_lstOptions[next], value)) {
        SetValue(value);
        m_pWndList->OnPropertyChanged(this);
    }
    return TRUE;
}

CWnd* CBCGProp::CreateInPlaceEdit(CRect rectEdit, BOOL& bDefaultFormat)
{
    // bDefaultFormat tells OnEdit whether it still has to fill in the text. A masked edit is
    // filled here with the value laid over its template, and plain text from OnEdit would destroy
    // that layout. The caller takes over the returned window, which OnEndEdit deletes.
    bDefaultFormat = TRUE;
    auto* edit = new CBCGPropEdit(m_pWndList, m_strEditMask, m_strEditTempl, m_strValidChars);
    DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (!m_bAllowEdit)
        style |= ES_READONLY;
    if (!edit->Create(style, rectEdit, m_pWndList, 0x3A0)) {
        delete edit;
        return nullptr;
    }
    edit->SetFont(m_pWndList->GetFont());
    if (edit->Masked()) {
        bDefaultFormat = FALSE;
        edit->SetWindowText(edit->Overlay(FormatProperty()));
    }
    return edit;
}

CComboBox* CBCGProp::CreateCombo(CWnd* pWndParent, CRect rect)
{
    // The height given to a drop-down combo includes its opened list, so 200 makes room for the
    // list and not for a taller field.
    rect.bottom = rect.top + 200;
    auto* combo = new CComboBox;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | (m_bAllowEdit ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
    if (!combo->Create(style, rect, pWndParent, 0x3A2)) {
        delete combo;
        return nullptr;
    }
    combo->SetFont(pWndParent->GetFont());
    return combo;
}

BOOL CBCGProp::OnEdit(LPPOINT lptClick)
{
    // Refuses when an editor is already open, since a second one would overwrite the only pointer
    // to the first.
    if (m_bGroup || !m_bEnabled || m_pWndList == nullptr || m_pWndInPlace != nullptr)
        return FALSE;
    if (!m_bAllowEdit && m_lstOptions.empty())
        return FALSE;
    m_varValueOrig = m_varValue;
    CRect rect = m_Rect;
    // The extra pixel leaves the line between the columns uncovered.
    rect.left = m_Rect.left + m_pWndList->GetLeftColumnWidth() + 1;
    if (HasButton()) {
        m_pWndCombo = CreateCombo(m_pWndList, rect);
        if (m_pWndCombo == nullptr)
            return FALSE;
        const CString current = FormatProperty();
        for (const CString& option : m_lstOptions) {
            const int index = m_pWndCombo->AddString(option);
            if (option == current)
                m_pWndCombo->SetCurSel(index);
        }
        // An editable combo also shows a value that is not among its options; the selection alone
        // would leave the field empty.
        if (m_bAllowEdit)
            m_pWndCombo->SetWindowText(current);
        // Both pointers now name the same window: m_pWndInPlace for the common handling and
        // deletion, m_pWndCombo to tell a combo from an edit.
        m_pWndInPlace = m_pWndCombo;
    } else {
        BOOL defaultFormat = TRUE;
        // The left margin of 3 equals the one in OnDrawValue, and ReposProperties repeats the same
        // numbers when it moves the editor.
        rect.DeflateRect(3, 1, 0, 1);
        m_pWndInPlace = CreateInPlaceEdit(rect, defaultFormat);
        if (m_pWndInPlace == nullptr)
            return FALSE;
        if (defaultFormat)
            m_pWndInPlace->SetWindowText(FormatProperty());
    }
    // Set only once an editor exists, because EndEditItem relies on this flag to know that there
    // is something to end.
    m_bInPlaceEdit = TRUE;
    m_pWndInPlace->SetFocus();
    // Everything is selected, so typing replaces the old value. The cast needs CreateInPlaceEdit
    // to return a CEdit or a class derived from it.
    if (m_pWndCombo == nullptr)
        static_cast<CEdit*>(m_pWndInPlace)->SetSel(0, -1);
    else if (!m_bAllowEdit && lptClick != nullptr)
        m_pWndCombo->ShowDropDown(TRUE);
    return TRUE;
}

BOOL CBCGProp::OnUpdateValue()
{
    // FALSE means the text does not convert to the item's type, and EndEditItem then keeps the
    // editor open. Having no editor counts as success.
    if (m_pWndInPlace == nullptr || m_pWndList == nullptr)
        return TRUE;
    CString text;
    if (m_pWndCombo != nullptr) {
        if (!m_bAllowEdit)
            return TRUE;   // a pick is taken when it is made
        m_pWndCombo->GetWindowText(text);
    } else if (auto* edit = dynamic_cast<CBCGPropEdit*>(m_pWndInPlace)) {
        text = edit->Typed();
    } else {
        m_pWndInPlace->GetWindowText(text);
    }
    // Unchanged text is neither stored nor reported, so opening and leaving an editor does not
    // notify the owner.
    if (text == FormatProperty())
        return TRUE;
    COleVariant value;
    if (!TextToValue(text, value))
        return FALSE;
    SetValue(value);
    m_pWndList->OnPropertyChanged(this);
    return TRUE;
}

void CBCGProp::OnSelectCombo()
{
    if (m_pWndCombo == nullptr || m_pWndList == nullptr)
        return;
    const int sel = m_pWndCombo->GetCurSel();
    if (sel < 0)
        return;
    CString text;
    m_pWndCombo->GetLBText(sel, text);
    // OnUpdateValue reads this field when the editing ends, so it has to hold the picked text by
    // then.
    if (m_bAllowEdit)
        m_pWndCombo->SetWindowText(text);
    if (text == FormatProperty())
        return;
    COleVariant value;
    if (TextToValue(text, value)) {
        SetValue(value);
        m_pWndList->OnPropertyChanged(this);
    }
}

BOOL CBCGProp::OnEndEdit()
{
    m_bInPlaceEdit = FALSE;
    if (m_pWndInPlace != nullptr) {
        // The members are cleared before the window is destroyed, because destroying it can send
        // focus notifications to the list, and those handlers must no longer find this editor.
        CWnd* wnd = m_pWndInPlace;
        m_pWndInPlace = nullptr;
        m_pWndCombo = nullptr;
        wnd->DestroyWindow();
        delete wnd;
    }
    Redraw();
    return TRUE;
}
