/*
 * Runs a file chooser in which files, and in folder mode folders, are collected from a shell tree
 * and file list into a selection list. Drags out of the tree or file list go through an OLE drop
 * target, which posts back to the dialog; double-clicks, and OK on an empty selection, add
 * directly. Each way ends in AddToSelection, which hangs a heap-allocated SelectionItem on the new
 * row. Dragging rows out of the selection list is a separate mechanism, built on mouse capture and
 * an image-list drag, and removes them. The row records are freed when the window is destroyed, so
 * OnOK copies the paths out beforehand.
 */
#include "KWFBrowseForFilesDlg.h"

#include <shlwapi.h>

#include <algorithm>

#include "KWFAppUtil.h"
#include "KWFChooserUtil.h"
#include "KWFFileTool.h"
#include "KWFTimeUtil.h"
#include "KWFVisualManager.h"
#include "KWFWindowUtil.h"
#include "res/KWFResource.h"

namespace {

// Date and time with seconds and four-digit year.
constexpr DWORD kDateTimeFlags = KWF_DT_SECONDS | KWF_DT_TIME | KWF_DT_DATE | KWF_DT_LONGYEAR;
constexpr UINT kRemoveCursorId = 28020;
constexpr int kToolTipAutoPopMs = 10000;

// Selection list columns.
enum { ColIcon = 0, ColName, ColFolder, ColSize, ColModified, ColCount };

// Adds the separator only where it is needed: "C:\" and "a.wav" give "C:\a.wav", and "C:\Music"
// gives "C:\Music\a.wav". An empty folder returns the name unchanged.
CString JoinPath(const CString& folder, const CString& name)
{
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    return path + name;
}

}  // namespace

// The caller owns the returned record. A null path is stored as an empty string. Size, time and
// icon are a snapshot and do not follow later changes on disk.
SelectionItem* MakeSelectionItem(LPCSTR path)
{
    auto* item = new SelectionItem;
    item->strPath = path ? path : "";
    if (IsExistingFolder(item->strPath)) {
        item->bFolder = TRUE;
        // The second argument keeps the count to the folder's own files. The time stays zero for
        // folders, which AddToSelection shows as an empty cell.
        item->nSize = CKWFFileTool::GetFolderSize(item->strPath, false);
    } else {
        item->nSize = CKWFFileTool::GetFileSize(item->strPath);
        item->ftModified = CKWFFileTool::GetLastWriteTime(item->strPath);
    }
    // The index refers to the system small-icon list that SetUpSelectionColumns attaches to the
    // selection list. An empty path skips the query and leaves the icon at -1.
    SHFILEINFOA sfi{};
    if (!item->strPath.IsEmpty() &&
        ::SHGetFileInfoA(item->strPath, 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        item->nIcon = sfi.iIcon;
    return item;
}

// pDialog must be the pointer OnInitDialog stored in m_pFilterUserData, since the cast from void*
// checks nothing. Only the drop target uses this filter here; AddToSelection does not test
// extensions itself.
bool ExtensionFilterCallback(void* pDialog, LPCSTR path)
{
    auto* dlg = static_cast<CKwfBrowseForFilesDlg*>(pDialog);
    if (!dlg || dlg->GetExtensions().IsEmpty() || !path)
        return true;
    // PathFindExtensionA returns a pointer to the terminating zero when there is no extension, so
    // the test for an empty string is the one that matters.
    LPCSTR ext = ::PathFindExtensionA(path);
    if (!ext || !*ext)
        return true;  // a file without an extension is accepted
    return IsExtensionInList(dlg->GetExtensions(), path);
}

// m_fileList is declared before m_strExtensions and so is constructed first. It therefore has to
// take the parameter, not the member.
CKwfBrowseForFilesDlg::CKwfBrowseForFilesDlg(LPCSTR extensions, CWnd* pParent, BOOL bAllowDuplicates, UINT nQualifier)
    : CKWFResizeableDialog(IDD_KWF_BROWSE_FOR_FILES, pParent, TRUE),
      m_fileList(extensions),
      m_strExtensions(extensions ? extensions : ""),
      m_bAllowDuplicates(bAllowDuplicates),
      m_nQualifier(nQualifier)
{
    m_strExtensions.MakeLower();
}

// OnDestroy normally has deleted and cleared both pointers by now, and deleting null does nothing.
CKwfBrowseForFilesDlg::~CKwfBrowseForFilesDlg()
{
    delete m_pDropTarget;
    delete m_pDragImage;
}

// The order matters: controls are subclassed before they are used, the file list gets its item
// types before the tree fills it, and the selection columns come after the file list because they
// copy its widths.
BOOL CKwfBrowseForFilesDlg::OnInitDialog()
{
    CKWFResizeableDialog::OnInitDialog();
    CWaitCursor wait;

    if (m_hIcon) {
        SetIcon(m_hIcon, TRUE);
        SetIcon(m_hIcon, FALSE);
    }
    if (m_bFolderMode) {
        SetWindowText(LoadText(IDS_KWF_BROWSE_FOLDERS_CAPTION));
        SetDlgItemText(IDC_KWF_BROWSE_LABEL, LoadText(IDS_KWF_BROWSE_FOLDERS_LABEL));
    }
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if ((vm && vm->HasSkinnedDialogBackground()) || m_bForceBmpCaption) {
        // The caption is read back only after folder mode may have replaced it, so the bitmap
        // caption shows the right title.
        CString title;
        GetWindowText(title);
        EnableBmpCaption(m_nCaptionParam1, m_nCaptionParam2, FALSE, TRUE, 0, nullptr, this, this, TRUE);
        SetCaptionText(title);
    }

    // OnOK must build the key from the same three arguments, or the folder it saves will not be
    // found here.
    const CStringPair key = MakeDialogProfileKey(m_nQualifier, IDD_KWF_BROWSE_FOR_FILES, 0);
    // A start folder set by the caller wins over the remembered one.
    if (m_strStartFolder.IsEmpty())
        m_strStartFolder = GetProfileStringByKey(key);

    m_fileList.SubclassDlgItem(IDC_KWF_BROWSE_FILES, this);
    m_selection.SubclassDlgItem(IDC_KWF_BROWSE_SELECTION, this);
    // The target is tied to the selection list but sends its message to the dialog, where
    // OnFilesDropped handles it.
    m_pDropTarget = new CKWFFileDropTarget(&m_selection, this, WM_BROWSE_FILES_DROPPED);
    m_pDropTarget->m_pfnFilter = ExtensionFilterCallback;
    m_pDropTarget->m_pFilterUserData = this;
    CreateDragSourceHelper(m_dragHelper);

    SHCONTF types = m_nItemTypes;
    // The top bit of GetVersion is set on the Windows 9x family, so the shareable flag is
    // requested only on NT-based systems.
    if (!(::GetVersion() & 0x80000000))
        types = (SHCONTF)(types | SHCONTF_SHAREABLE);
    m_fileList.SetItemTypes(types);
    m_tree.SubclassDlgItem(IDC_KWF_BROWSE_TREE, this);
    m_tree.SetRelatedList(&m_fileList);
    // The start folder is selected once, in the tree, which shows it in the list.
    BOOL started = FALSE;
    if (!m_strStartFolder.IsEmpty() && m_tree.SelectPath(m_strStartFolder)) {
        started = TRUE;
        // If the tree selection has not given the list a folder, the list is filled directly.
        if (!m_fileList.GetCurrentItemIdList())
            m_fileList.DisplayFolder(m_strStartFolder);
    }
    m_fileList.SetExtendedStyle(m_fileList.GetExtendedStyle() | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT);
    m_selection.SetExtendedStyle(m_selection.GetExtendedStyle() | LVS_EX_INFOTIP);

    SetUpSelectionColumns();
    UpdateTotal();

    // If the cursor cannot be loaded the handle stays null, and OnMouseMove then leaves the
    // pointer as it is outside the list.
    m_hRemoveCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kRemoveCursorId));
    m_okButton.SubclassDlgItem(IDOK, this);
    m_cancelButton.SubclassDlgItem(IDCANCEL, this);
    if (m_nOkPngId) {
        m_okButton.LoadImages(0, m_nOkPngId, 1);
        m_cancelButton.LoadImages(0, m_nCancelPngId, 1);
    } else {
        const UINT skin = vm ? vm->GetPushButtonSkinPngId() : IDP_KWF_PUSHBUTTON;
        m_okButton.LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
        m_cancelButton.LoadImages(0, skin, CKWFSkinButton::PLACE_NINEGRID);
    }
    AddChildToolTips(this, &m_toolTip, 0, kToolTipAutoPopMs);

    BindControlByFactors(IDC_KWF_BROWSE_TREE, 0, 0, 0.5, 0.5);
    BindControlByFactors(IDC_KWF_BROWSE_FILES, {1, 0, 0, 0}, 0.5, 0, 0.5, 0.5);
    BindControlByFactors(IDC_KWF_BROWSE_LABEL, 0, 0.5, 1, 0);
    BindControlByFactors(IDC_KWF_BROWSE_SELECTION, {0, 0.5, 0.5, 0, 0}, 0, 0.5, 1, 0.5);
    BindControlByFactors(IDC_KWF_BROWSE_TOTAL, 0, 1, 0, 0);
    BindControlByFactors(IDOK, 1, 1, 0, 0);
    BindControlByFactors(IDCANCEL, 1, 1, 0, 0);

    // Without a start folder (a first use), or when the remembered one has gone, the
    // chooser starts at the tree's root, the desktop.
    if (!started)
        ShowDesktop();
    return TRUE;
}

// Does nothing while the tree has no items. The list is loaded directly only if it still holds no
// folder after the selection, which avoids loading the root twice.
void CKwfBrowseForFilesDlg::ShowDesktop()
{
    HTREEITEM hRoot = m_tree.GetRootItem();
    if (!hRoot)
        return;
    m_tree.SelectItem(hRoot);
    // Selecting the item that already was selected tells the list nothing.
    if (!m_fileList.GetCurrentItemIdList())
        m_fileList.DisplayFolder(m_tree.GetItemInfo(hRoot));
}

void CKwfBrowseForFilesDlg::SetUpSelectionColumns()
{
    // The image list belongs to the system. Without this style the control would destroy it
    // together with its own window.
    m_selection.ModifyStyle(0, LVS_SHAREIMAGELISTS);
    m_selection.SetExtendedStyle(m_selection.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    SHFILEINFOA sfi{};
    // The path serves only to obtain the image list handle; the icon index returned for it is not
    // used.
    auto hSys = (HIMAGELIST)::SHGetFileInfoA("C:\\", 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    if (hSys)
        m_selection.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)hSys);
    m_selection.EnableToolTips(TRUE);

    int widths[ColCount];
    widths[ColIcon] = ::GetSystemMetrics(SM_CXSMICON) + 2;
    widths[ColName] = m_fileList.GetColumnWidth(CKwfBCGShellList::ColumnName);
    widths[ColFolder] = m_fileList.GetColumnWidth(CKwfBCGShellList::ColumnFolder);
    widths[ColSize] = m_fileList.GetColumnWidth(CKwfBCGShellList::ColumnSize);
    widths[ColModified] = m_fileList.GetColumnWidth(CKwfBCGShellList::ColumnModified);
    int sum = 0;
    for (int w : widths)
        sum += w;
    CRect rc;
    m_selection.GetClientRect(&rc);
    // Room for a vertical scroll bar is set aside so that its later appearance does not force
    // horizontal scrolling. With a client width of 600, columns totalling 480 and a bar of 17, 103
    // pixels are spare, and name and folder gain 51 each. With nothing to spare the widths stay as
    // copied.
    const int spare = rc.Width() - (sum + ::GetSystemMetrics(SM_CXVSCROLL));
    if (spare > 0) {
        widths[ColName] += spare / 2;
        widths[ColFolder] += spare / 2;
    }
    // The entries must stay in the order of the column enum, because the index selects both the
    // heading and the width. Text id 0 gives the icon column an empty heading.
    const struct {
        UINT text;
        int fmt;
    } cols[ColCount] = {{0, LVCFMT_LEFT},
                        {IDS_KWF_COLUMN_NAME, LVCFMT_LEFT},
                        {IDS_KWF_COLUMN_FOLDER, LVCFMT_LEFT},
                        {IDS_KWF_COLUMN_SIZE, LVCFMT_RIGHT},
                        {IDS_KWF_COLUMN_MODIFIED, LVCFMT_LEFT}};
    for (int i = 0; i < ColCount; ++i)
        m_selection.InsertColumn(i, cols[i].text ? LoadText(cols[i].text) : CString(), cols[i].fmt, widths[i], i);
}

// The row keeps ownership of the record, so callers must not delete it without also clearing the
// row data. Null is possible and callers test for it.
SelectionItem* CKwfBrowseForFilesDlg::GetRowItem(int row) const
{
    return reinterpret_cast<SelectionItem*>(m_selection.GetItemData(0, row));
}

// More than a lookup: the first match is also selected, focused and scrolled into view, so adding
// a path that is already there shows the user where it is. Case is ignored, so "C:\A.wav" matches
// "c:\a.WAV". Returns -1 when nothing matches.
int CKwfBrowseForFilesDlg::FindInSelection(LPCSTR path)
{
    const int count = m_selection.GetItemCount();
    for (int row = 0; row < count; ++row) {
        SelectionItem* item = GetRowItem(row);
        if (item && item->strPath.CompareNoCase(path) == 0) {
            m_selection.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_selection.EnsureVisible(row, FALSE);
            return row;
        }
    }
    return -1;
}

// Appends one row and selects it; a null or empty path is ignored. The total is not refreshed
// here, so callers adding several paths call UpdateTotal once at the end.
void CKwfBrowseForFilesDlg::AddToSelection(LPCSTR path)
{
    if (!path || !*path)
        return;
    if (!m_bAllowDuplicates && FindInSelection(path) >= 0)
        return;
    SelectionItem* item = MakeSelectionItem(path);
    const int row = m_selection.InsertItem(m_selection.GetItemCount(), "");
    // No row took ownership of the record, so it has to be freed here.
    if (row < 0) {
        delete item;
        return;
    }
    // From here on the row owns the record, and RemoveSelectedRows or FreeRows deletes it.
    m_selection.SetItemData(row, (DWORD_PTR)item);
    m_selection.SetItemImage(ColIcon, row, item->nIcon);

    CString name, folder;
    if (item->bFolder) {
        name = "*.*";
        folder = item->strPath;
    } else {
        name = ::PathFindFileNameA(item->strPath);
        // The distance between the two pointers is the length of the folder part including its
        // backslash: 9 for "C:\Music\a.wav", giving "C:\Music\".
        folder = item->strPath.Left((int)(::PathFindFileNameA(item->strPath) - (LPCSTR)item->strPath));
        // The trailing backslash is dropped, except from a drive root: "C:\Music\" becomes
        // "C:\Music", while "C:\" has length 3 and is kept.
        if (folder.GetLength() > 3 && folder[folder.GetLength() - 1] == '\\')
            folder.Delete(folder.GetLength() - 1);
    }
    m_selection.SetItemText(ColName, row, name);
    m_selection.SetCompactPath(ColName, row, TRUE);
    m_selection.SetItemToolTipText(ColName, row, name);
    m_selection.SetItemText(ColFolder, row, folder);
    m_selection.SetCompactPath(ColFolder, row, TRUE);
    m_selection.SetItemToolTipText(ColFolder, row, folder);
    m_selection.SetItemText(ColSize, row, CKWFFileTool::FormatFileSize(item->nSize, false));
    CString modified;
    // A zero time means that none was read, so the cell stays empty and no meaningless date is
    // formatted.
    if (!item->bFolder && (item->ftModified.dwLowDateTime || item->ftModified.dwHighDateTime))
        FormatDateTime(modified, item->ftModified, kDateTimeFlags);
    m_selection.SetItemText(ColModified, row, modified);
    m_selection.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_selection.EnsureVisible(row, FALSE);
}

// Called before a batch is added, so that afterwards just the new or already present rows of that
// batch are selected.
void CKwfBrowseForFilesDlg::DeselectAllRows()
{
    const int count = m_selection.GetItemCount();
    for (int row = 0; row < count; ++row)
        m_selection.SetItemState(row, 0, LVIS_SELECTED);
}

// Walks from the last row up, because deleting a row renumbers those below it. With rows 1 and 2
// selected, row 2 goes first and row 1 keeps its index.
void CKwfBrowseForFilesDlg::RemoveSelectedRows()
{
    for (int row = m_selection.GetItemCount() - 1; row >= 0; --row) {
        if (!(m_selection.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        delete GetRowItem(row);
        // The row data is cleared before the row goes, so nothing that runs during the deletion
        // can find the freed record.
        m_selection.SetItemData(row, 0);
        m_selection.DeleteItem(row);
    }
}

// Needs the list window to exist, since the records are reachable only through its rows; without a
// window it returns at once.
void CKwfBrowseForFilesDlg::FreeRows()
{
    if (!m_selection.GetSafeHwnd())
        return;
    for (int row = m_selection.GetItemCount() - 1; row >= 0; --row) {
        delete GetRowItem(row);
        m_selection.SetItemData(row, 0);
    }
    m_selection.DeleteAllItems();
}

// Computed afresh from the rows, so there is no running sum to keep in step. A path listed twice
// counts twice, and without a list window the result is 0.
ULONGLONG CKwfBrowseForFilesDlg::GetTotal() const
{
    ULONGLONG total = 0;
    const int count = m_selection.GetSafeHwnd() ? m_selection.GetItemCount() : 0;
    for (int row = 0; row < count; ++row)
        if (SelectionItem* item = GetRowItem(row))
            total += item->nSize;
    return total;
}

void CKwfBrowseForFilesDlg::UpdateTotal()
{
    char bytes[64] = "";
    ::StrFormatByteSize64A((LONGLONG)GetTotal(), bytes, sizeof(bytes));
    CString text;
    // The resource text acts as the format string and must hold exactly one string placeholder for
    // the formatted size.
    text.Format(LoadText(IDS_KWF_BROWSE_TOTAL), bytes);
    SetDlgItemText(IDC_KWF_BROWSE_TOTAL, text);
    if (CWnd* status = GetDlgItem(IDC_KWF_BROWSE_TOTAL)) {
        CRect rc;
        status->GetWindowRect(&rc);
        // InvalidateRect acts on the dialog, so the label's screen rectangle is first converted to
        // dialog coordinates. This repaints the dialog's area behind the label too.
        ScreenToClient(&rc);
        InvalidateRect(&rc);
    }
}

void CKwfBrowseForFilesDlg::AddSelectedFileListItems()
{
    CString folder;
    m_fileList.GetCurrentFolder(folder);
    for (int i = m_fileList.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_fileList.GetNextItem(i, LVNI_SELECTED))
        AddToSelection(JoinPath(folder, m_fileList.GetItemText(i, CKwfBCGShellList::ColumnName)));
}

// The message parameter is only compared with the dialog's own target; the files are read through
// m_pDropTarget. A null or foreign value is ignored.
LRESULT CKwfBrowseForFilesDlg::OnFilesDropped(WPARAM wParam, LPARAM)
{
    auto* target = reinterpret_cast<CKWFFileDropTarget*>(wParam);
    if (target != m_pDropTarget || !m_pDropTarget)
        return 0;
    DeselectAllRows();
    for (INT_PTR i = 0; i < m_pDropTarget->m_files.GetSize(); ++i)
        AddToSelection(m_pDropTarget->m_files[i]);
    UpdateTotal();
    return 0;
}

void CKwfBrowseForFilesDlg::OnFileListDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    DeselectAllRows();
    AddSelectedFileListItems();
    UpdateTotal();
}

// Starts a copy drag of the files. Dropped on the selection list, they come back through the drop
// target and OnFilesDropped.
void CKwfBrowseForFilesDlg::OnFileListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    CString folder;
    m_fileList.GetCurrentFolder(folder);
    BeginListCtrlDrag(pNMHDR, m_dragHelper, folder, CKwfBCGShellList::ColumnName, DROPEFFECT_COPY);
}

void CKwfBrowseForFilesDlg::OnTreeBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (!m_bFolderMode)
        return;
    // Both the ANSI and the Unicode notification arrive here. The cast suits both because only the
    // item handle and the drag point are read, not the text.
    auto* pnm = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    HTREEITEM hItem = pnm->itemNew.hItem;
    if (!hItem)
        return;
    if (m_tree.GetSelectedItem() != hItem)
        m_tree.SelectItem(hItem);
    CString path;
    // Tree items for which no path can be had cannot be dragged.
    if (!m_tree.GetItemPath(path, hItem) || path.IsEmpty())
        return;
    CStringArray paths;
    paths.Add(path);
    POINT offset{0, 0};
    CRect rc;
    // The offset is the grab point relative to the label's top left corner: a press at (50,40) on
    // a label at (42,36) gives (8,4). It stays (0,0) if the rectangle is unavailable.
    if (m_tree.GetItemRect(hItem, &rc, TRUE)) {
        offset.x = pnm->ptDrag.x - rc.left;
        offset.y = pnm->ptDrag.y - rc.top;
    }
    DoFileDragDrop(m_dragHelper, paths, &m_tree, &offset, DROPEFFECT_COPY);
}

// A non-null m_pDragImage marks a running drag for all the mouse handlers, so a second start is
// refused.
void CKwfBrowseForFilesDlg::OnSelectionBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (m_pDragImage)
        return;
    auto* pnm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    CPoint topLeft(0, 0);
    m_pDragImage = CreateListDragImage(&m_selection, &topLeft);
    if (!m_pDragImage)
        return;
    const int first = m_selection.GetNextItem(-1, LVNI_SELECTED);
    CRect rowRect;
    CPoint offset(0, 0);
    // The grab point is measured from the first selected row: a press at (30,52) with that row at
    // (0,34) gives (30,18).
    if (first >= 0 && m_selection.GetItemRect(first, &rowRect, LVIR_BOUNDS))
        offset = CPoint(pnm->ptAction.x - rowRect.left, pnm->ptAction.y - rowRect.top);
    // Capture sends the mouse messages to the dialog, even outside its window. Without it
    // OnMouseMove and OnLButtonUp would miss the rest of the drag.
    SetCapture();
    m_pDragImage->BeginDrag(0, offset);
    CPoint screen = pnm->ptAction;
    m_selection.ClientToScreen(&screen);
    // With a null window the drag image works in screen coordinates, so DragMove must be given
    // screen points and DragLeave null as well.
    CImageList::DragEnter(nullptr, screen);
}

void CKwfBrowseForFilesDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_pDragImage) {
        CKWFResizeableDialog::OnMouseMove(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
    CRect listRect;
    // The cursor tells what a release would do: over the list its normal class cursor, elsewhere
    // the remove cursor.
    m_selection.GetWindowRect(&listRect);
    if (listRect.PtInRect(screen))
        ::SetCursor((HCURSOR)::GetClassLongPtrA(m_selection.m_hWnd, GCLP_HCURSOR));
    else if (m_hRemoveCursor)
        ::SetCursor(m_hRemoveCursor);
}

void CKwfBrowseForFilesDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_pDragImage) {
        CKWFResizeableDialog::OnLButtonUp(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CRect listRect;
    m_selection.GetWindowRect(&listRect);
    // Decided before the drag is ended. A release inside the list changes nothing, since rows are
    // not reordered by dragging.
    const bool outside = !listRect.PtInRect(screen);
    // The drag image is taken down before the rows are deleted, so the list does not repaint
    // underneath it.
    EndInternalDrag();
    if (outside) {
        RemoveSelectedRows();
        UpdateTotal();
    }
}

// Can be called at any time; without a running drag it does nothing.
void CKwfBrowseForFilesDlg::EndInternalDrag()
{
    if (!m_pDragImage || m_bEndingDrag)
        return;
    // ReleaseCapture sends WM_CAPTURECHANGED at once, which leads back into this method through
    // OnCaptureChanged. The flag stops that inner call from deleting the image a second time.
    m_bEndingDrag = TRUE;
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    if (GetCapture() == this)
        ::ReleaseCapture();
    delete m_pDragImage;
    m_pDragImage = nullptr;
    m_bEndingDrag = FALSE;
}

void CKwfBrowseForFilesDlg::OnCaptureChanged(CWnd* pWnd)
{
    // Lost capture (another window took it): the drag ends without removing anything.
    if (pWnd != this)
        EndInternalDrag();
}

void CKwfBrowseForFilesDlg::OnFileListKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pnm = reinterpret_cast<NMLVKEYDOWN*>(pNMHDR);
    if (::GetFocus() != m_fileList.m_hWnd)
        return;
    // The high bit of GetKeyState means that the key is down.
    if (pnm->wVKey == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000))
        SelectAllListItems(m_fileList);
}

// Delete removes rows from the selection list only, never files from the disk. Keys count only
// while the list itself has the focus.
void CKwfBrowseForFilesDlg::OnSelectionKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pnm = reinterpret_cast<NMLVKEYDOWN*>(pNMHDR);
    if (::GetFocus() != m_selection.m_hWnd)
        return;
    if (pnm->wVKey == VK_DELETE) {
        RemoveSelectedRows();
        UpdateTotal();
    } else if (pnm->wVKey == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        SelectAllListItems(m_selection);
    }
}

void CKwfBrowseForFilesDlg::OnOK()
{
    m_results.RemoveAll();
    // With nothing collected, the files highlighted in the file list are taken, so a single file
    // can be chosen without dragging. If rows exist, the highlighted files are ignored.
    if (m_selection.GetItemCount() == 0)
        AddSelectedFileListItems();
    const int count = m_selection.GetItemCount();
    for (int row = 0; row < count; ++row)
        if (SelectionItem* item = GetRowItem(row))
            m_results.Add(item->strPath);
    CString folder;
    // The folder is saved on OK only, so cancelling leaves the remembered one as it was. A
    // location without a folder path is not saved.
    if (m_fileList.GetCurrentFolder(folder) && !folder.IsEmpty())
        WriteProfileStringByKey(MakeDialogProfileKey(m_nQualifier, IDD_KWF_BROWSE_FOR_FILES, 0), folder);
    CKWFResizeableDialog::OnOK();
}

// The tooltip control gets to see each message before the dialog's own processing may consume it.
BOOL CKwfBrowseForFilesDlg::PreTranslateMessage(MSG* pMsg)
{
    RelayToolTipMessage(pMsg, this, &m_toolTip);
    return CKWFResizeableDialog::PreTranslateMessage(pMsg);
}

// The child windows still exist while the dialog handles this message. The drop target can
// therefore be revoked and the row records reached through the list; in the destructor it would be
// too late for both.
void CKwfBrowseForFilesDlg::OnDestroy()
{
    EndInternalDrag();
    if (m_pDropTarget) {
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
    FreeRows();
    CKWFResizeableDialog::OnDestroy();
}

BEGIN_MESSAGE_MAP(CKwfBrowseForFilesDlg, CKWFResizeableDialog)
    ON_MESSAGE(CKwfBrowseForFilesDlg::WM_BROWSE_FILES_DROPPED, OnFilesDropped)
    ON_NOTIFY(NM_DBLCLK, IDC_KWF_BROWSE_FILES, OnFileListDblClk)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_KWF_BROWSE_FILES, OnFileListBeginDrag)
    ON_NOTIFY(TVN_BEGINDRAGA, IDC_KWF_BROWSE_TREE, OnTreeBeginDrag)
    ON_NOTIFY(TVN_BEGINDRAGW, IDC_KWF_BROWSE_TREE, OnTreeBeginDrag)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_KWF_BROWSE_SELECTION, OnSelectionBeginDrag)
    ON_NOTIFY(LVN_KEYDOWN, IDC_KWF_BROWSE_FILES, OnFileListKeyDown)
    ON_NOTIFY(LVN_KEYDOWN, IDC_KWF_BROWSE_SELECTION, OnSelectionKeyDown)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_DESTROY()
END_MESSAGE_MAP()
