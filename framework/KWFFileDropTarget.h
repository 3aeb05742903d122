// Dropping files onto a framework window, and the drag image of a list's selected rows.
//
// CKWFFileDropTarget watches one window: while files are dragged over it, it collects the
// names (shortcuts resolved, folders kept, files passed through the owner's filter; one
// name that does not exist empties the list), shows the shell's drag image, and on the
// drop posts its message to the notify window with wParam = the target and lParam = the
// registered window's handle. The receiver reads m_files (and the extra data and
// m_dwLastDropEffect) from the target.
#pragma once

#include <afxcoll.h>
#include <afxctrls.h>
#include <afxole.h>

// The forms' message for dropped files.
#ifndef WM_FILES_DROPPED
#define WM_FILES_DROPPED (WM_USER + 5)
#endif

class CKWFFileDropTarget : public COleDropTarget {
public:
    // Registers pRegisteredWnd as a drop target; without notify window or message nothing
    // is collected (the drag image still shows).
    CKWFFileDropTarget(CWnd* pRegisteredWnd, CWnd* pNotifyWnd, UINT nMessage);
    ~CKWFFileDropTarget() override;

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;

    // Decides about a file (not a folder): true keeps it. Set directly by the owner.
    typedef bool (*FileFilter)(void* pUserData, LPCSTR path);
    FileFilter m_pfnFilter = nullptr;
    void* m_pFilterUserData = nullptr;

    CStringArray m_files;              // collected names, rebuilt on every drag enter
    BYTE* m_pExtraData = nullptr;      // the drag's extra data (new[]), none when absent
    DWORD m_nExtraDataLength = 0;
    DROPEFFECT m_dwLastDropEffect = DROPEFFECT_NONE;  // of the last posted drop

    HWND m_hRegisteredWnd = nullptr;
    HWND m_hNotifyWnd = nullptr;
    UINT m_nMessage = 0;
    IDropTargetHelper* m_pDropTargetHelper = nullptr;
    UINT m_cfExtraData = 0;

protected:
    DROPEFFECT CurrentEffect(DWORD dwKeyState) const;
    void FreeExtraData();
    void CollectFiles(COleDataObject* pDataObject);
};

// One drag image of the list's selected rows that are in view, in a new image list the
// caller deletes; nullptr when no row is selected or the picture cannot be made. The
// image's top-left corner (list client coordinates) goes to pTopLeft.
CImageList* CreateListDragImage(CListCtrl* pList, LPPOINT pTopLeft = nullptr);
