// The file chooser: a resizeable dialog with the shell's folder tree, the chosen folder's
// files (filtered by extension) and a selection list below into which the user collects
// files (in folder mode also folders) from several places by dragging or double-clicking.
// OK hands back the collected paths in row order. The folder shown last is remembered in
// the profile per caller (qualifier).
#pragma once

#include <afxctrls.h>
#include <afxcoll.h>
#include <afxole.h>

#include "KWFBrowseShellList.h"
#include "KWFDragSource.h"
#include "KWFFileDropTarget.h"
#include "KWFResizeableDialog.h"
#include "KWFSkinButton.h"
#include "XListCtrl.h"

#include <BCGShellTree.h>

// One row of the selection list (the row's data; freed with the row).
struct SelectionItem {
    CString strPath;
    BOOL bFolder = FALSE;
    int nIcon = -1;          // system small-icon index, -1 when the system gives none
    ULONGLONG nSize = 0;     // a folder: its files' total (not recursive); a file: its size
    FILETIME ftModified{};   // files only, else 0
};

// The row record of a path: folder flag, size, time and icon as read now.
SelectionItem* MakeSelectionItem(LPCSTR path);

// The drop target's file filter: true when the dialog's extension list is empty, when the
// file has no extension, or when its extension is one whole entry of the list.
bool ExtensionFilterCallback(void* pDialog, LPCSTR path);

class CKwfBrowseForFilesDlg : public CKWFResizeableDialog {
public:
    // The drop target's message to the dialog.
    enum { WM_BROWSE_FILES_DROPPED = 0x46A };

    // extensions: dotted, run together (".wav.mp3"); empty: all files. qualifier: the
    // caller's part of the profile key of the remembered folder (0: none).
    CKwfBrowseForFilesDlg(LPCSTR extensions, CWnd* pParent, BOOL bAllowDuplicates, UINT nQualifier);
    ~CKwfBrowseForFilesDlg() override;

    // Public settings (set before the dialog runs).
    BOOL m_bFolderMode = FALSE;
    SHCONTF m_nItemTypes = SHCONTF_NONFOLDERS;
    CString m_strStartFolder;                // empty: the remembered folder
    UINT m_nOkPngId = 0, m_nCancelPngId = 0; // OK id 0: both take the push-button skin
    HICON m_hIcon = nullptr;
    BOOL m_bForceBmpCaption = FALSE;
    int m_nCaptionParam1 = 1, m_nCaptionParam2 = 1;

    // The paths chosen by OK, in row order.
    CStringArray m_results;

    const CString& GetExtensions() const { return m_strExtensions; }

    // Row operations (also used by the handlers).
    void AddToSelection(LPCSTR path);
    int FindInSelection(LPCSTR path);
    void RemoveSelectedRows();
    void UpdateTotal();
    ULONGLONG GetTotal() const;
    SelectionItem* GetRowItem(int row) const;

    CBCGShellTree m_tree;
    CKwfBCGShellList m_fileList;
    CXListCtrl m_selection;
    CToolTipCtrl m_toolTip;
    CKWFSkinButton m_okButton, m_cancelButton;
    CKWFFileDropTarget* m_pDropTarget = nullptr;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnOK() override;
    void SetUpSelectionColumns();
    // Selects the tree's root and shows it in the file list.
    void ShowDesktop();
    void AddSelectedFileListItems();
    void DeselectAllRows();
    void FreeRows();
    void EndInternalDrag();

    afx_msg LRESULT OnFilesDropped(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFileListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnFileListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelectionBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnFileListKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelectionKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CString m_strExtensions;
    BOOL m_bAllowDuplicates;
    UINT m_nQualifier;
    DragSourceHelper m_dragHelper;
    CImageList* m_pDragImage = nullptr;  // only while rows of the selection list are dragged
    HCURSOR m_hRemoveCursor = nullptr;
    BOOL m_bEndingDrag = FALSE;
};
