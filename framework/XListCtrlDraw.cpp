// The list's cells draw themselves through custom draw: colours, selection, and by kind a
// progress bar, a drop-down cell, a check box, a swatch, or an image and text.
#include <shlwapi.h>

#include <algorithm>

#include "KWFGdiPlus.h"
#include "KWFUxTheme.h"
#include "KWFWindowUtil.h"
#include "XListCtrl.h"

namespace {

// LineTo leaves out the end pixel: a line from x 0 to 5 covers pixels 0 to 4. Callers that must
// close a corner pass one more.
void Line(HDC hdc, int x1, int y1, int x2, int y2)
{
    ::MoveToEx(hdc, x1, y1, nullptr);
    ::LineTo(hdc, x2, y2);
}

// A pen of the colour selected for the object's life.
class ScopedPen {
public:
    // The initialisers run in the order the members are declared, so m_pen has to stay ahead of
    // m_old, which selects it.
    ScopedPen(HDC hdc, COLORREF cr) : m_hdc(hdc), m_pen(::CreatePen(PS_SOLID, 1, cr)), m_old(::SelectObject(hdc, m_pen)) {}
    // The former pen goes back first, because GDI does not delete a pen that is still selected
    // into a device context.
    ~ScopedPen()
    {
        ::SelectObject(m_hdc, m_old);
        ::DeleteObject(m_pen);
    }
    // A copy would restore and delete the same pen a second time.
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    HDC m_hdc;
    HPEN m_pen;
    HGDIOBJ m_old;
};

}  // namespace

// Answers the first two stages with a request for the next finer one, until the control asks for
// single cells and DrawCell paints them. The TRUE result marks the reflected notification as
// handled, so the parent does not get it.
BOOL CXListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pcd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    switch (pcd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT:
        *pResult = CDRF_NOTIFYSUBITEMDRAW;
        return TRUE;
    // The control's own drawing is skipped even when DrawCell returns early, so such a cell gets
    // no text from the control either.
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        *pResult = CDRF_SKIPDEFAULT;
        DrawCell(pcd);
        return TRUE;
    default:
        *pResult = CDRF_DODEFAULT;
        return TRUE;
    }
}

// Overwrites the two colours for a selected cell and otherwise leaves them alone, so the caller
// must fill them in first. Without full-row selection just column 0 counts as selected. Without
// the focus, the selection shows if the list has LVS_SHOWSELALWAYS.
void CXListCtrl::GetCellColors(int nItem, int nSubItem, COLORREF& crText, COLORREF& crBackground) const
{
    if (!(GetItemState(nItem, LVIS_SELECTED) & LVIS_SELECTED))
        return;
    if (nSubItem != 0 && !(GetExtendedStyle() & LVS_EX_FULLROWSELECT))
        return;
    if (::GetFocus() == m_hWnd) {
        crText = m_crHighLightText;
        crBackground = m_crHighLight;
    } else if (GetStyle() & LVS_SHOWSELALWAYS) {
        crText = m_crWindowText;
        crBackground = m_cr3DFace;
    }
}

// Settles the colours in rising priority: the cell's own or the disabled list's, then the sorted
// column's background, then the selection. The background is filled before the kind of cell is
// chosen, so the helpers paint on top of it.
void CXListCtrl::DrawCell(NMLVCUSTOMDRAW* pcd)
{
    const int nItem = (int)pcd->nmcd.dwItemSpec;
    const int nSubItem = pcd->iSubItem;
    // The row is an array whose first element also carries the data for the whole row: nCells, the
    // array's length, and bEnabled.
    XListCell* cells = GetCells(nItem);
    if (!cells || nSubItem < 0 || nSubItem >= cells[0].nCells)
        return;
    XListCell& cell = cells[nSubItem];
    const BOOL bRowEnabled = cells[0].bEnabled != 0;
    CDC* pDC = CDC::FromHandle(pcd->nmcd.hdc);

    COLORREF crText, crBackground;
    if (IsWindowEnabled()) {
        crText = bRowEnabled ? cell.crText : m_crGrayText;
        crBackground = cell.crBackground;
    } else {
        crText = m_crWindowText;
        crBackground = m_cr3DFace;
    }
    if (IsMarkSortedColumn() && GetSortColumn() == nSubItem)
        crBackground = m_clrSortedColumn;
    GetCellColors(nItem, nSubItem, crText, crBackground);
    pcd->clrText = crText;
    pcd->clrTextBk = crBackground;

    CRect rect;
    if (!GetCellRect(nItem, nSubItem, LVIR_BOUNDS, rect))
        return;
    // Gives up one pixel at the left and one at the bottom, so the fill does not cover the grid
    // lines.
    if (GetExtendedStyle() & LVS_EX_GRIDLINES) {
        rect.left += 1;
        rect.bottom -= 1;
    }
    pDC->FillSolidRect(&rect, crBackground);

    // The order decides when a cell has several kinds set: progress wins over a drop-down, and so
    // on down. A drop-down cell shows its frame and button while its row is enabled and selected;
    // otherwise it falls through and usually ends up as plain text.
    if (cell.bProgress) {
        DrawProgressCell(pDC, cell, rect, crText, crBackground);
    } else if (cell.bCombo && bRowEnabled && (GetItemState(nItem, LVIS_SELECTED) & LVIS_SELECTED)) {
        DrawComboCell(pDC, nItem, nSubItem, cells, rect, crText, crBackground);
    } else if (cell.nCheckState >= 0) {
        DrawCheckCell(pDC, cell, bRowEnabled, rect, crText);
    } else if (cell.pBrush) {
        DrawBrushCell(pDC, cell, rect);
    } else {
        // The image's width, or 0 without an image, moves the start of the text.
        rect.left += DrawCellImage(pDC, cell, rect, crBackground);
        DrawCellText(pDC, nSubItem, cell, rect, crText);
    }
}

// Draws from back to front: frame, grey trough, inner shadow, bar, then text. The rectangle is a
// copy, so shrinking it here does not affect DrawCell.
void CXListCtrl::DrawProgressCell(CDC* pDC, const XListCell& cell, CRect rect, COLORREF crText,
                                  COLORREF crBackground)
{
    HDC hdc = pDC->m_hDC;
    rect.bottom -= 1;
    rect.left += 1;
    rect.right -= 2;
    if (rect.right <= rect.left + 2 || rect.bottom <= rect.top + 2)
        return;
    {
        ScopedPen pen(hdc, m_cr3DShadow);
        Line(hdc, rect.left, rect.top, rect.right, rect.top);
        Line(hdc, rect.left, rect.top, rect.left, rect.bottom);
        Line(hdc, rect.right, rect.top, rect.right, rect.bottom);
        // The extra pixel fills the lower right corner, which LineTo would leave open.
        Line(hdc, rect.left, rect.bottom, rect.right + 1, rect.bottom);
    }
    pDC->FillSolidRect(CRect(rect.left + 1, rect.top + 1, rect.right, rect.bottom), RGB(0xE0, 0xE0, 0xE0));
    {
        ScopedPen pen(hdc, RGB(0, 0, 0));
        Line(hdc, rect.left + 1, rect.top + 1, rect.right, rect.top + 1);
        Line(hdc, rect.left + 1, rect.top + 1, rect.left + 1, rect.bottom);
    }
    // At zero or below the trough stays empty and no text is drawn, not even "0%".
    if (cell.nPercent <= 0)
        return;
    // The bar starts two pixels in, past frame and shadow. With left 10 and right 112 there are
    // 100 pixels to fill, so 50 percent ends at 12 + 50 = 62. The division rounds down, so a
    // narrow cell can have an empty bar at 1 percent.
    CRect bar(rect.left + 2, rect.top + 2, rect.left + 2 + cell.nPercent * (rect.right - (rect.left + 2)) / 100,
              rect.bottom);
    pDC->FillSolidRect(&bar, m_crHighLight);
    if (!cell.bShowProgressText)
        return;
    CString text;
    // The percentage is the sole argument, so a custom format may hold one integer conversion and
    // must double a literal percent sign. The default turns 50 into "50%".
    text.Format(cell.strProgressFormat.IsEmpty() ? "%d%%" : (LPCSTR)cell.strProgressFormat, cell.nPercent);
    CRect rectText = rect;
    rectText.top += 1;
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = pDC->GetTextColor();
    const UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // Over the bar in the background colour, over the rest in the text colour.
    const struct {
        CRect clip;
        COLORREF colour;
    } parts[] = {{bar, crBackground}, {CRect(bar.right, rect.top, rect.right, rect.bottom), crText}};
    // Both passes draw the whole text into the same rectText and differ in clip and colour, so a
    // character cut by the bar's edge lines up. At 100 percent the second part is empty and is
    // skipped.
    for (const auto& part : parts) {
        if (part.clip.IsRectEmpty())
            continue;
        // Restoring the state drops the clip region. Otherwise the second clip would be
        // intersected with the first and nothing would remain.
        const int saved = pDC->SaveDC();
        ::IntersectClipRect(hdc, part.clip.left, part.clip.top, part.clip.right, part.clip.bottom);
        pDC->SetTextColor(part.colour);
        ::DrawTextA(hdc, text, text.GetLength(), &rectText, fmt);
        pDC->RestoreDC(saved);
    }
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
}

// Stacks three lines that shrink by a pixel at both ends, 5, 3 and 1 pixels long, into a triangle
// pointing down. nShift moves it right and down for a pressed button.
void CXListCtrl::DrawComboArrow(CDC* pDC, const CRect& button, int nShift)
{
    HDC hdc = pDC->m_hDC;
    ScopedPen pen(hdc, m_crBtnText);
    const int x = button.left + (button.Width() - 5) / 2 + nShift;
    const int y = button.top + (button.Height() - 3) / 2 + nShift;
    for (int i = 0; i < 3; ++i)
        Line(hdc, x + i, y + i, x + 5 - i, y + i);
}

// Painting has effects here: it may store the initial choice as the cell's text, it records the
// button's place for OnTimer, and it opens the drop-down when the button is pressed.
void CXListCtrl::DrawComboCell(CDC* pDC, int nItem, int nSubItem, XListCell* cells, CRect rect, COLORREF crText,
                               COLORREF crBackground)
{
    XListCell& cell = cells[nSubItem];
    HDC hdc = pDC->m_hDC;
    {
        CBrush frame(m_cr3DShadow);
        pDC->FrameRect(&rect, &frame);
    }
    CRect inner = rect;
    inner.DeflateRect(2, 2);
    pDC->FillSolidRect(&inner, IsWindowEnabled() ? crBackground : m_cr3DFace);

    // A square button at the right end. With right 100 and height 20 it spans 81 to 101, and 83 to
    // 99 after deflating, 16 pixels each way.
    CRect button(rect.right - rect.Height() + 1, rect.top, rect.right + 1, rect.bottom);
    button.DeflateRect(2, 2);

    const int items = cell.pComboItems ? (int)cell.pComboItems->GetSize() : 0;
    // An empty cell takes its initial choice the first time it is drawn this way, before the text
    // is read below, so the same paint shows it.
    if (cell.strText.IsEmpty() && cell.nComboInitial >= 0 && cell.nComboInitial < items)
        StoreText(cell, nSubItem, nItem, cell.pComboItems->GetAt(cell.nComboInitial));
    if (!cell.strText.IsEmpty()) {
        CRect rectText(rect.left + 2, rect.top, button.left - 1, rect.bottom);
        CString text = cell.strText;
        // The width is checked because a negative one would turn into a huge unsigned value in the
        // call.
        if (cell.bCompactPath && rectText.Width() > 0) {
            char buf[MAX_PATH] = {};
            lstrcpynA(buf, text, MAX_PATH);
            ::PathCompactPathA(hdc, buf, (UINT)rectText.Width());
            text = buf;
        }
        // The selection's text colour: highlight text on the highlight, window text on the
        // button face of a list without the focus (highlight text would vanish there).
        COLORREF cr = IsWindowEnabled() ? crText : cells[0].bEnabled ? m_crWindowText : m_crGrayText;
        const int oldMode = pDC->SetBkMode(TRANSPARENT);
        const COLORREF oldColour = pDC->SetTextColor(cr);
        ::DrawTextA(hdc, text, text.GetLength(), &rectText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        pDC->SetTextColor(oldColour);
        pDC->SetBkMode(oldMode);
    }

    if (cell.bComboButtonPressed) {
        m_rectComboButton = button;
        CBrush frame(m_cr3DShadow);
        pDC->FrameRect(&button, &frame);
        CRect face = button;
        face.DeflateRect(1, 1);
        pDC->FillSolidRect(&face, m_cr3DFace);
        DrawComboArrow(pDC, button, 1);
        // A repaint while the list is open must not create a second one.
        if (!m_pComboList)
            OpenComboList(pDC, nItem, nSubItem, cell, rect);
    } else {
        pDC->DrawEdge(&button, EDGE_RAISED, BF_RECT);
        CRect face = button;
        face.DeflateRect(2, 2);
        pDC->FillSolidRect(&face, m_cr3DFace);
        DrawComboArrow(pDC, button, 0);
    }
}

// Creates, fills and shows the drop-down. This object owns it until CloseComboList deletes it. If
// creation fails the pointer goes back to null, and the next paint of the pressed button tries
// again.
void CXListCtrl::OpenComboList(CDC* pDC, int nItem, int nSubItem, XListCell& cell, const CRect& rect)
{
    m_pComboList = new CXComboList;
    if (!m_pComboList->Create(this, -1, cell.nComboRows, rect)) {
        delete m_pComboList;
        m_pComboList = nullptr;
        return;
    }
    // Copies the font of the cell being painted, once, and keeps it for later drop-downs. The list
    // box does not copy the font it is given, so it has to live in a member.
    if (!m_bFontIsCreated) {
        LOGFONT lf{};
        if (::GetObject(::GetCurrentObject(pDC->m_hDC, OBJ_FONT), sizeof lf, &lf) && m_ListFont.CreateFontIndirect(&lf))
            m_bFontIsCreated = TRUE;
    }
    CListBox& box = m_pComboList->GetListBox();
    if (m_bFontIsCreated)
        box.SetFont(&m_ListFont, FALSE);
    const int items = cell.pComboItems ? (int)cell.pComboItems->GetSize() : 0;
    // Empty entries are left out, so positions in the box can differ from those in pComboItems.
    // nComboCurrent counts in the box, nComboInitial in pComboItems.
    for (int i = 0; i < items; ++i)
        if (!cell.pComboItems->GetAt(i).IsEmpty())
            box.AddString(cell.pComboItems->GetAt(i));
    box.SetCurSel(cell.nComboCurrent >= 0 && cell.nComboCurrent < box.GetCount() ? cell.nComboCurrent : 0);
    // Kept so that escape can undo what the preview writes into the cell.
    m_strInitialString = cell.strText;
    m_nComboItem = nItem;
    m_nComboSubItem = nSubItem;
    m_pComboList->ShowDropDown();
}

void CXListCtrl::DrawCheckCell(CDC* pDC, const XListCell& cell, BOOL bRowEnabled, CRect rect, COLORREF crText)
{
    const int side = rect.Height();
    CRect box(0, rect.top, 0, rect.bottom);
    // Without text the box is centred: a cell 60 wide and 16 high puts it 22 pixels in. With text
    // it sits 9 pixels from the left and the text follows.
    box.left = cell.strText.IsEmpty() ? rect.left + (rect.Width() - side) / 2 : rect.left + 9;
    box.right = box.left + side;
    UINT state = DFCS_BUTTONCHECK;
    if (!bRowEnabled)
        state |= DFCS_INACTIVE;
    if (cell.nCheckState == 1 || cell.nCheckState == 2)
        state |= DFCS_CHECKED;
    if (cell.nCheckState == 2)
        state |= DFCS_FLAT | DFCS_PUSHED;
    DrawThemedFrameControl(state, this, pDC, &box, DFC_BUTTON);
    if (cell.strText.IsEmpty())
        return;
    CRect rectText(box.right + 4, rect.top, rect.right, rect.bottom);
    if (rectText.Width() <= 0)
        return;
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = pDC->SetTextColor(crText);
    ::DrawTextA(pDC->m_hDC, cell.strText, cell.strText.GetLength(), &rectText,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
}

void CXListCtrl::DrawBrushCell(CDC* pDC, const XListCell& cell, const CRect& rect)
{
    Gdiplus::Graphics graphics(pDC->m_hDC);
    // Ties a hatch pattern to the cell's corner, so it looks the same wherever the cell is
    // scrolled to.
    graphics.SetRenderingOrigin(rect.left, rect.top);
    graphics.FillRectangle(cell.pBrush, rect.left, rect.top, rect.Width(), rect.Height());
}

// Returns the image's full width even when the column cuts it off. For a 16 pixel image in a 10
// pixel column the text rectangle ends up with a negative width, and DrawCellText then draws
// nothing.
int CXListCtrl::DrawCellImage(CDC* pDC, const XListCell& cell, const CRect& rect, COLORREF crBackground)
{
    if (cell.nImage < 0)
        return 0;
    HIMAGELIST hImages = (HIMAGELIST)SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL);
    IMAGEINFO info{};
    if (!hImages || !ImageList_GetImageInfo(hImages, cell.nImage, &info))
        return 0;
    const int cx = info.rcImage.right - info.rcImage.left;
    const int cy = info.rcImage.bottom - info.rcImage.top;
    // CLR_DEFAULT below means the image list's own background, so that is set to the cell's colour
    // for this one draw and put back for the other users of the list.
    const COLORREF oldBk = ImageList_SetBkColor(hImages, crBackground);
    ImageList_DrawEx(hImages, cell.nImage, pDC->m_hDC, rect.left, rect.top + std::max(0, (rect.Height() - cy) / 2),
                     std::min(cx, rect.Width()), std::min(cy, rect.Height()), CLR_DEFAULT, CLR_DEFAULT, ILD_NORMAL);
    ImageList_SetBkColor(hImages, oldBk);
    return cx;
}

// Aligns the text as the column's header is aligned, or left if the header gives no answer. The
// font must be selected before the text is measured or shortened, since both depend on it.
void CXListCtrl::DrawCellText(CDC* pDC, int nSubItem, const XListCell& cell, CRect rect, COLORREF crText)
{
    rect.left += 4;
    if (rect.Width() <= 0 || cell.strText.IsEmpty())
        return;
    UINT fmt = DT_LEFT;
    HDITEM hdi{};
    hdi.mask = HDI_FORMAT;
    HWND hHeader = (HWND)SendMessage(LVM_GETHEADER);
    if (hHeader && ::SendMessage(hHeader, HDM_GETITEMA, (WPARAM)nSubItem, (LPARAM)&hdi)) {
        if ((hdi.fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
            fmt = DT_CENTER;
        else if ((hdi.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
            fmt = DT_RIGHT;
    }
    HDC hdc = pDC->m_hDC;
    HGDIOBJ oldFont = nullptr;
    if (cell.bBold) {
        HFONT hCurrent = (HFONT)::GetCurrentObject(hdc, OBJ_FONT);
        // The bold font is made from the current font and cached with the handle it came from, so
        // it is rebuilt when the list's font changes and not for each cell.
        if (hCurrent != m_hBoldFrom || !m_BoldFont.GetSafeHandle()) {
            LOGFONT lf{};
            ::GetObject(hCurrent, sizeof lf, &lf);
            lf.lfWeight = FW_BOLD;
            // The CFont must be empty before it can take a new font.
            m_BoldFont.DeleteObject();
            m_BoldFont.CreateFontIndirect(&lf);
            m_hBoldFrom = hCurrent;
        }
        if (m_BoldFont.GetSafeHandle())
            oldFont = ::SelectObject(hdc, m_BoldFont.GetSafeHandle());
    }
    CString text = cell.strText;
    if (cell.bCompactPath) {
        char buf[MAX_PATH] = {};
        lstrcpynA(buf, text, MAX_PATH);
        ::PathCompactPathA(hdc, buf, (UINT)rect.Width());
        text = buf;
    } else if (pDC->GetTextExtent(text).cx > rect.Width()) {
        CompactTextToWidth(rect, pDC, text);
    }
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = pDC->SetTextColor(crText);
    ::DrawTextA(hdc, text, text.GetLength(), &rect, fmt | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
    // Also frees m_BoldFont from the device context, so a later rebuild can delete it.
    if (oldFont)
        ::SelectObject(hdc, oldFont);
}
