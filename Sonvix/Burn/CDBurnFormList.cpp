// The burn page's compilation: its list, sizes, adding, dropping, removing, moving, dragging
// rows out, keys and the context menu.
#include <BCGPopupMenu.h>
#include <BCGWorkspace.h>

#include "BurnResource.h"
#include "CDBurnForm.h"
#include "KWFAppUtil.h"
#include "KWFBrowseForFilesDlg.h"
#include "KWFChooserUtil.h"
#include "KWFFileTool.h"
#include "OptavoDevices.h"
#include "SonvixResource.h"

namespace {

// A path that cannot be queried counts as no folder. INVALID_FILE_ATTRIBUTES has every bit set, so
// testing the directory bit alone would take a missing path for a folder.
bool IsFolder(LPCSTR path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The rows follow the order of m_compilation, because RemoveSelectedRows and MoveSelected use a
// row number as an index into it. Deleting the rows also loses the selection, so callers that want
// one set it again afterwards.
void CCDBurnForm::FillList()
{
    m_list.DeleteAllItems();
    for (const Entry& entry : m_compilation) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), "");
        if (row < 0)
            continue;
        const DWORD attributes = ::GetFileAttributesA(entry.path);
        const bool file = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        // Image 0 marks an existing file; image 1 stands for folders and for paths that cannot be
        // queried.
        m_list.SetItemImage(0, row, file ? 0 : 1);
        m_list.SetItemText(1, row, entry.path);
        m_list.SetCompactPath(1, row, TRUE);
    }
}

ULONGLONG CCDBurnForm::AudioSize(LPCSTR path)
{
    // A drive object without a device sizes audio files.
    Optavo::BurnerGrabberEx sizer(&Optavo::g_Devices);
    return sizer.GetWavSize(path);
}

// Besides adding up the sizes, this can shorten the compilation in audio mode, so indexes into it
// taken before the call may no longer fit afterwards.
void CCDBurnForm::RecomputeSizes()
{
    CWaitCursor wait;
    ULONGLONG total = 0;
    if (IsAudioMode()) {
        // A file the library cannot use as audio is named and taken off the list, one at a time.
        for (bool restart = true; restart;) {
            // Erasing an entry invalidates the running loop's iterators, so the pass is left and
            // begun again from a total of zero. Each restart has removed at least one entry, so
            // the passes come to an end.
            restart = false;
            total = 0;
            for (const Entry& entry : m_compilation) {
                const ULONGLONG size = AudioSize(entry.path);
                if (size == 0) {
                    // A copy is needed: RemovePath takes a reference and erases the very entry
                    // that entry.path belongs to.
                    const CString path = entry.path;
                    AfxMessageBox(LoadText(IDS_BURN_UNSUPPORTED) + " (" + path + ")", MB_OK | MB_ICONEXCLAMATION);
                    RemovePath(path);
                    FillList();
                    restart = true;
                    break;
                }
                total += size;
            }
        }
        // An audio sector holds 2352 bytes, a data sector 2048. 235,200,000 audio bytes are
        // 100,000 sectors and so count as 204,800,000. The multiplication has to come first, since
        // 2048 / 2352 is 0 in integers.
        total = total * 2048 / 2352;  // audio sectors as data-equivalent bytes
    } else {
        for (const Entry& entry : m_compilation) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            // An entry that cannot be queried adds nothing to the total but stays in the list.
            if (!::GetFileAttributesExA(entry.path, GetFileExInfoStandard, &data))
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                total += CKWFFileTool::GetFolderSize(entry.path, true);
            else
                total += (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
    }
    m_totalSize = total;
    // Whole megabytes (2^20 bytes), rounded to the nearest.
    const int megabytes = static_cast<int>((total + (1u << 19)) >> 20);
    // Half a megabyte rounds up: 1,572,864 bytes are shown as 2, one byte less as 1. m_totalSize
    // keeps the unrounded figure.
    m_meter.SetUsedSize(megabytes, TRUE);
    CString text;
    text.Format(LoadText(IDS_BURN_SIZE_MB), megabytes);
    SetDlgItemText(IDC_BURN_SIZE, text);
    RepaintSizeField();
    // Once more when the current message is done: a size computed as a dialog of the page
    // closes (the file chooser) was painted before the page under the dialog came back.
    if (GetSafeHwnd())
        PostMessage(WM_BURN_REPAINT_SIZE);
}

// The field is drawn over the page's background: the page under it is painted anew first, so
// no digit of a longer old text stays.
void CCDBurnForm::RepaintSizeField()
{
    CWnd* field = GetDlgItem(IDC_BURN_SIZE);
    if (!field || !field->IsWindowVisible())
        return;
    CRect place;
    field->GetWindowRect(&place);
    ScreenToClient(&place);
    // The rectangle is in the page's client coordinates by now. RDW_ALLCHILDREN repaints the field
    // along with the page beneath it, and RDW_UPDATENOW does so before the call returns.
    RedrawWindow(&place, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

LRESULT CCDBurnForm::OnRepaintSize(WPARAM, LPARAM)
{
    RepaintSizeField();
    return 0;
}

// Removes every entry with this path, so a file added twice goes completely. Running from the end
// keeps the indexes still to be visited valid.
void CCDBurnForm::RemovePath(const CString& path)
{
    for (size_t i = m_compilation.size(); i-- > 0;)
        if (m_compilation[i].path == path)
            m_compilation.erase(m_compilation.begin() + static_cast<ptrdiff_t>(i));
}

// Folders are passed over silently unless foldersToo is set, and a path already in the list is
// added again. The list is filled before the sizes are computed, so the new rows exist when
// RecomputeSizes reports an unusable audio file.
void CCDBurnForm::AppendPaths(const CStringArray& paths, bool foldersToo)
{
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        if (!foldersToo && IsFolder(paths[i]))
            continue;
        m_compilation.push_back(Entry{paths[i]});
    }
    FillList();
    RecomputeSizes();
}

void CCDBurnForm::OnAddFiles()
{
    if (m_bBurning)
        return;
    // Read once, so that the dialog's choice of items and the folder rule in AppendPaths follow
    // the same mode.
    const bool audio = IsAudioMode();
    CKwfBrowseForFilesDlg dialog(audio ? kAudioExtensions : "", this, FALSE, IDD);
    if (!audio) {
        dialog.m_bFolderMode = TRUE;
        dialog.m_nItemTypes = static_cast<SHCONTF>(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    }
    if (dialog.DoModal() != IDOK)
        return;
    AppendPaths(dialog.m_results, !audio);
}

LRESULT CCDBurnForm::OnFilesDropped(WPARAM wParam, LPARAM)
{
    auto* target = reinterpret_cast<CKWFFileDropTarget*>(wParam);
    // The pointer from the message is only compared; the files are read through the page's own
    // member. The separate null test matters because a null wParam would equal a null
    // m_pDropTarget.
    if (target != m_pDropTarget || !m_pDropTarget || m_bBurning)
        return 0;
    CWaitCursor wait;
    AppendPaths(m_pDropTarget->m_files, !IsAudioMode());
    return 0;
}

void CCDBurnForm::RemoveSelectedRows()
{
    if (m_bBusy || m_bBurning)
        return;
    m_bBusy = true;
    CWaitCursor wait;
    // Selected rows are marked first and erased in a second pass, since erasing at once would
    // shift the entries behind. With rows 1 and 3 selected, erasing entry 1 would move the old
    // entry 3 to index 2.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
        if (row < static_cast<int>(m_compilation.size()))
            m_compilation[row].mark = 1;
    for (size_t i = m_compilation.size(); i-- > 0;)
        if (m_compilation[i].mark)
            m_compilation.erase(m_compilation.begin() + static_cast<ptrdiff_t>(i));
    FillList();
    if (!m_compilation.empty()) {
        m_list.SelectItem(0, TRUE);
        m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    }
    // Cleared before RecomputeSizes, which may open message boxes.
    m_bBusy = false;
    RecomputeSizes();
}

void CCDBurnForm::OnRemoveFiles() { RemoveSelectedRows(); }

// Swaps the entry at the list's selection mark with its neighbour; at either end nothing happens.
// With the mark on row 2 and delta -1, entries 2 and 1 change places and row 1 becomes selected.
// The total does not depend on the order, so the sizes are not computed again.
void CCDBurnForm::MoveSelected(int delta)
{
    const int count = static_cast<int>(m_compilation.size());
    const int mark = m_list.GetSelectionMark();
    const int other = mark + delta;
    if (m_bBurning || count < 2 || mark < 0 || mark >= count || other < 0 || other >= count)
        return;
    std::swap(m_compilation[mark], m_compilation[other]);
    FillList();
    m_list.SelectItem(other, TRUE);
    m_list.SetItemState(other, LVIS_FOCUSED, LVIS_FOCUSED);
    // The mark moves along with the entry, so that the next move carries the same entry further.
    m_list.SetSelectionMark(other);
}

void CCDBurnForm::OnMoveUp() { MoveSelected(-1); }

void CCDBurnForm::OnMoveDown() { MoveSelected(1); }

void CCDBurnForm::OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* key = reinterpret_cast<NMLVKEYDOWN*>(pNMHDR);
    if (::GetFocus() != m_list.m_hWnd)
        return;
    if (key->wVKey == VK_DELETE)
        RemoveSelectedRows();
    else if (key->wVKey == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000))
        SelectAllListItems(m_list);
}

// ---- dragging rows out of the list removes them -------------------------------------------

void CCDBurnForm::OnListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (m_pDragImage || m_bBurning)
        return;
    const auto* item = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    CPoint topLeft(0, 0);
    m_pDragImage = CreateListDragImage(&m_list, &topLeft);
    if (!m_pDragImage)
        return;
    // The drag starts in the list, but the page handles the moves and the release, so it takes the
    // mouse for itself.
    SetCapture();
    // The hot spot is the grabbed point relative to the image's corner: a grab at (50, 40) with
    // the image at (10, 30) gives (40, 10).
    m_pDragImage->BeginDrag(0, CPoint(item->ptAction.x - topLeft.x, item->ptAction.y - topLeft.y));
    CPoint screen = item->ptAction;
    m_list.ClientToScreen(&screen);
    // A null window means the whole desktop, hence screen coordinates here and in DragMove.
    CImageList::DragEnter(nullptr, screen);
}

void CCDBurnForm::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_pDragImage) {
        CVixFormView::OnMouseMove(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
    CRect list;
    m_list.GetWindowRect(&list);
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is set by hand on
    // each move. Outside the list it announces that letting go removes the rows.
    if (list.PtInRect(screen))
        ::SetCursor(reinterpret_cast<HCURSOR>(::GetClassLongPtrA(m_list.m_hWnd, GCLP_HCURSOR)));
    else if (m_hRemoveCursor)
        ::SetCursor(m_hRemoveCursor);
}

void CCDBurnForm::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_pDragImage) {
        CVixFormView::OnLButtonUp(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CRect list;
    m_list.GetWindowRect(&list);
    const bool outside = !list.PtInRect(screen);
    // The drag image and the capture must be gone before the removal, which may bring up a message
    // box through RecomputeSizes.
    EndRowDrag();
    if (outside)
        RemoveSelectedRows();
}

void CCDBurnForm::OnCaptureChanged(CWnd* pWnd)
{
    // Another window took the mouse: the drag ends and nothing is removed.
    if (pWnd != this)
        EndRowDrag();
    CVixFormView::OnCaptureChanged(pWnd);
}

// Does nothing when no drag is running, so the button release and the loss of capture can both
// lead here.
void CCDBurnForm::EndRowDrag()
{
    if (!m_pDragImage)
        return;
    CImageList* image = m_pDragImage;
    m_pDragImage = nullptr;  // ReleaseCapture below comes back through OnCaptureChanged
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    // The capture is released only if the page still holds it; another window may have taken it
    // already.
    if (GetCapture() == this)
        ::ReleaseCapture();
    delete image;
}

// ---- context menu -------------------------------------------------------------------------

void CCDBurnForm::OnListRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CPoint screen;
    ::GetCursorPos(&screen);
    ShowContextMenu(screen);
}

void CCDBurnForm::ShowContextMenu(CPoint screen)
{
    if (m_bBurning)
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_FILE_LIST_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    const UINT selected = m_list.GetSelectedCount();
    if (selected == 0)
        popup->EnableMenuItem(ID_FILES_REMOVE, MF_BYCOMMAND | MF_GRAYED);
    // Moving works on a single entry, so both move commands need exactly one selected row.
    if (selected != 1) {
        popup->EnableMenuItem(ID_FILES_UP, MF_BYCOMMAND | MF_GRAYED);
        popup->EnableMenuItem(ID_FILES_DOWN, MF_BYCOMMAND | MF_GRAYED);
    }
    if (g_pContextMenuManager) {
        CBCGPopupMenu::SetForceShadow(TRUE);
        g_pContextMenuManager->ShowPopupMenu(popup->GetSafeHmenu(), screen.x, screen.y, this, TRUE);
    } else {
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    }
}
