// Dragging files out of the framework's lists: the paths go as a CF_HDROP file list, with
// the shell's drag image of the dragged window's rows, and optionally a block of extra
// bytes in the framework's own format that its file drop target (KWFFileDropTarget.h)
// reads.
#pragma once

#include <afxcoll.h>
#include <afxole.h>
#include <afxwin.h>

// The registered clipboard format of the extra data.
#define KWF_DRAG_EXTRA_FORMAT "KWFFileDragDropExtraData"

// Kept by the window that starts drags.
struct DragSourceHelper {
    DragSourceHelper() = default;
    ~DragSourceHelper();
    DragSourceHelper(const DragSourceHelper&) = delete;
    DragSourceHelper& operator=(const DragSourceHelper&) = delete;

    IDragSourceHelper* pDragSourceHelper = nullptr;  // the shell's drag-image helper, may be none
    UINT cfExtraData = 0;                            // the extra-data format, 0 until registered
};

// Resets the record and creates the shell's drag-image helper (none when that fails).
void CreateDragSourceHelper(DragSourceHelper& helper);

// Drags the paths (full paths) as a file list. With a helper and a window, the drag image
// is made from the window (offset: the cursor's place in the image, none: 0,0). With extra
// data (pointer and a length above 0) its block goes along. The drop effect; 0 when
// nothing was dropped or a block could not be made.
DROPEFFECT DoFileDragDrop(DragSourceHelper& helper, const CStringArray& paths, CWnd* pImageWnd,
                          const POINT* pImageOffset, DROPEFFECT allowedEffects, const void* pExtraData = nullptr,
                          DWORD nExtraLength = 0);

// The owner's LVN_BEGINDRAG handler calls this with the notification: every selected row
// (in order) becomes folder + backslash + the row's text in the column (an empty folder
// leaves the texts as they are). 0 when the notifying window is not a CListCtrl of this
// program.
DROPEFFECT BeginListCtrlDrag(NMHDR* pNMHDR, DragSourceHelper& helper, LPCSTR folder, int column,
                             DROPEFFECT allowedEffects, const void* pExtraData = nullptr, DWORD nExtraLength = 0);

// A data source whose data object also keeps data of formats it does not offer itself
// (SetData): the shell's drag-image helper stores its picture that way.
class COleDataSourceEx : public COleDataSource {
    DECLARE_DYNAMIC(COleDataSourceEx)
public:
    BEGIN_INTERFACE_PART(DataObj, IDataObject)
        STDMETHOD(GetData)(LPFORMATETC, LPSTGMEDIUM);
        STDMETHOD(GetDataHere)(LPFORMATETC, LPSTGMEDIUM);
        STDMETHOD(QueryGetData)(LPFORMATETC);
        STDMETHOD(GetCanonicalFormatEtc)(LPFORMATETC, LPFORMATETC);
        STDMETHOD(SetData)(LPFORMATETC, LPSTGMEDIUM, BOOL);
        STDMETHOD(EnumFormatEtc)(DWORD, LPENUMFORMATETC*);
        STDMETHOD(DAdvise)(LPFORMATETC, DWORD, LPADVISESINK, LPDWORD);
        STDMETHOD(DUnadvise)(DWORD);
        STDMETHOD(EnumDAdvise)(LPENUMSTATDATA*);
    END_INTERFACE_PART(DataObj)

    DECLARE_INTERFACE_MAP()
};
