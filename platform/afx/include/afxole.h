// OLE data transfer of the MFC-compatible layer: a data source with its cache of
// formats (COleDataSource, the IDataObject it offers), the receiving side's view of a data
// object (COleDataObject), and drag and drop (COleDropSource, COleDropTarget).
#pragma once

#include "afxdisp.h"

#include <oleidl.h>
#include <shlobj.h>

#include <vector>

typedef DWORD DROPEFFECT;

// ---- the receiving side -------------------------------------------------------------------------
class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Takes the data object (with bAutoRelease the reference is released by Release).
    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    LPDATAOBJECT GetIDataObject(BOOL bAddRef);

    // Formats offered for reading (IDataObject::EnumFormatEtc).
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

    // Whether the format is offered (any medium unless lpFormatEtc says which).
    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    // The data in a medium the caller releases (ReleaseStgMedium).
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
    // The data as a global memory block the caller frees (GlobalFree); nullptr when the
    // format is not offered in global memory.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

protected:
    LPDATAOBJECT m_lpDataObject = nullptr;
    LPENUMFORMATETC m_lpEnumerator = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

// ---- the offering side ------------------------------------------------------------------------------
class COleDropSource;

class COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    ~COleDataSource() override;

    // Offers the block in the format (TYMED_HGLOBAL); the source owns it from now on.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
    // Offers the medium in the format; the source owns the medium from now on (it is
    // released with ReleaseStgMedium when the source goes or the format is cached again).
    void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
    // Releases every cached medium.
    void Empty();

    // Runs a drag and drop with this data. The drag starts when the mouse leaves the start
    // rectangle (screen coordinates; nullptr: the system's drag distance around the cursor)
    // or after the system's drag delay, and is cancelled when the button is released or
    // Escape pressed before. The effect of the drop, DROPEFFECT_NONE when nothing was dropped.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);

    // SetData on the data object: FALSE (refused) unless a subclass takes the data.
    virtual BOOL OnSetData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium, BOOL bRelease);

    // The data object of the most derived class (no reference added).
    LPDATAOBJECT GetDataObject() { return (LPDATAOBJECT)GetInterface(&IID_IDataObject); }

protected:
    struct CacheEntry {
        FORMATETC fmt;
        STGMEDIUM stg;
    };
    CacheEntry* FindEntry(const FORMATETC& fmt, bool matchTymed);
    std::vector<CacheEntry> m_cache;

public:
    BEGIN_INTERFACE_PART(DataObject, IDataObject)
        STDMETHOD(GetData)(LPFORMATETC, LPSTGMEDIUM);
        STDMETHOD(GetDataHere)(LPFORMATETC, LPSTGMEDIUM);
        STDMETHOD(QueryGetData)(LPFORMATETC);
        STDMETHOD(GetCanonicalFormatEtc)(LPFORMATETC, LPFORMATETC);
        STDMETHOD(SetData)(LPFORMATETC, LPSTGMEDIUM, BOOL);
        STDMETHOD(EnumFormatEtc)(DWORD, LPENUMFORMATETC*);
        STDMETHOD(DAdvise)(LPFORMATETC, DWORD, LPADVISESINK, LPDWORD);
        STDMETHOD(DUnadvise)(DWORD);
        STDMETHOD(EnumDAdvise)(LPENUMSTATDATA*);
    END_INTERFACE_PART(DataObject)

    DECLARE_INTERFACE_MAP()
};

// A copy of a medium that the caller owns (global blocks, GDI objects and metafiles are
// duplicated, streams and storages get a reference). FALSE when the medium cannot be copied.
BOOL AFXAPI AfxCopyStgMedium(CLIPFORMAT cfFormat, LPSTGMEDIUM lpDest, const STGMEDIUM* lpSource);

// ---- drag and drop ----------------------------------------------------------------------------------
class COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource();

    // Waits (with the mouse captured by pWnd when given) until the drag really starts:
    // TRUE when the mouse left the start rectangle or the delay passed, FALSE when the
    // button was released, another button pressed or Escape hit first.
    virtual BOOL OnBeginDrag(CWnd* pWnd);
    // S_OK to go on, DRAGDROP_S_DROP when the button that started the drag is released,
    // DRAGDROP_S_CANCEL on Escape or when another mouse button is pressed.
    virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    // DRAGDROP_S_USEDEFAULTCURSORS.
    virtual SCODE GiveFeedback(DROPEFFECT dropEffect);

    CRect m_rectStartDrag;  // screen coordinates
    BOOL m_bDragStarted = FALSE;
    DWORD m_dwButtonCancel = 0;  // MK_ bits that cancel
    DWORD m_dwButtonDrop = 0;    // MK_ bit whose release drops

    static UINT GetDragDelay();  // milliseconds
    static CSize GetDragMinDist();

    BEGIN_INTERFACE_PART(DropSource, IDropSource)
        STDMETHOD(QueryContinueDrag)(BOOL, DWORD);
        STDMETHOD(GiveFeedback)(DWORD);
    END_INTERFACE_PART(DropSource)

    DECLARE_INTERFACE_MAP()
};

// An OLE drop target for one window. Register it after the window exists; Revoke (or the
// destructor) before the window goes. Points given to the handlers are in the window's
// client coordinates.
class COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget();
    ~COleDropTarget() override;

    BOOL Register(CWnd* pWnd);
    virtual void Revoke();

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    // dropEffect: the effect the target last answered (not called when that was none:
    // OnDragLeave ends the drag then).
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    // (DROPEFFECT)-1 (the default): not handled here, OnDrop decides.
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                                DROPEFFECT dropList, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    // DROPEFFECT_SCROLL (with the effect) when the window scrolls at this point; the
    // default does not scroll.
    virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

    HWND m_hWnd = nullptr;  // the registered window

protected:
    DROPEFFECT FilterEffect(DROPEFFECT wanted, DWORD allowed) const;
    COleDataObject m_dataObject;  // the data of the drag in progress
    DWORD m_dwLastEffect = DROPEFFECT_NONE;

public:
    BEGIN_INTERFACE_PART(DropTarget, IDropTarget)
        STDMETHOD(DragEnter)(LPDATAOBJECT, DWORD, POINTL, LPDWORD);
        STDMETHOD(DragOver)(DWORD, POINTL, LPDWORD);
        STDMETHOD(DragLeave)();
        STDMETHOD(Drop)(LPDATAOBJECT, DWORD, POINTL, LPDWORD);
    END_INTERFACE_PART(DropTarget)

    DECLARE_INTERFACE_MAP()
};
