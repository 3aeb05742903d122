// Dragging files out of lists (see the header).
#include "KWFDragSource.h"

#include <cstring>
#include <string>
#include <vector>

#include "KWFDropFiles.h"
#include "KWFPathUtil.h"

IMPLEMENT_DYNAMIC(COleDataSourceEx, COleDataSource)

DragSourceHelper::~DragSourceHelper()
{
    if (pDragSourceHelper)
        pDragSourceHelper->Release();
}

void CreateDragSourceHelper(DragSourceHelper& helper)
{
    // The helper can be set up again: the old reference is released first, and clearing
    // cfExtraData makes the next drag with extra data register its format anew.
    if (helper.pDragSourceHelper)
        helper.pDragSourceHelper->Release();
    helper.pDragSourceHelper = nullptr;
    helper.cfExtraData = 0;
    // COM must already be initialised on this thread. On failure the pointer stays null and files
    // can still be dragged, only without a drag image.
    if (FAILED(::CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper,
                                  (void**)&helper.pDragSourceHelper)))
        helper.pDragSourceHelper = nullptr;
}

namespace {
// Copies the bytes into a movable global block, the form that TYMED_HGLOBAL data needs. The caller
// owns the result; on failure nothing stays allocated and null is returned.
HGLOBAL GlobalFromBytes(const unsigned char* data, size_t size)
{
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
    if (!h)
        return nullptr;
    void* p = ::GlobalLock(h);
    if (!p) {
        ::GlobalFree(h);
        return nullptr;
    }
    std::memcpy(p, data, size);
    ::GlobalUnlock(h);
    return h;
}
}  // namespace

// Packs the paths as CF_HDROP data, adds the optional drag image and extra block, and then runs
// the drag, which returns only after the drop or a cancel. DROPEFFECT_NONE can therefore mean a
// failed preparation as well as a cancelled drag.
DROPEFFECT DoFileDragDrop(DragSourceHelper& helper, const CStringArray& paths, CWnd* pImageWnd,
                          const POINT* pImageOffset, DROPEFFECT allowedEffects, const void* pExtraData,
                          DWORD nExtraLength)
{
    std::vector<std::string> list;
    for (INT_PTR i = 0; i < paths.GetSize(); i++)
        list.push_back(paths[i].str());
    std::vector<unsigned char> block = KWF::BuildDropFiles(list);
    HGLOBAL hDrop = GlobalFromBytes(block.data(), block.size());
    if (!hDrop)
        return DROPEFFECT_NONE;

    // The source is reference counted and starts with one reference, so it lives on the heap and
    // ends through InternalRelease, never through delete.
    COleDataSourceEx* pSource = new COleDataSourceEx;
    FORMATETC fmt{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    pSource->CacheGlobalData(CF_HDROP, hDrop, &fmt);  // the source owns the block from here

    if (helper.pDragSourceHelper && pImageWnd && pImageWnd->GetSafeHwnd()) {
        POINT offset = pImageOffset ? *pImageOffset : POINT{0, 0};
        // The shell helper stores its image data in the object through SetData, using formats the
        // base class does not accept. That is why it gets m_xDataObj, whose SetData keeps unknown
        // formats, and why this happens before the drag starts.
        helper.pDragSourceHelper->InitializeFromWindow(pImageWnd->m_hWnd, &offset, &pSource->m_xDataObj);
    }

    if (pExtraData && nExtraLength > 0) {
        if (!helper.cfExtraData)
            helper.cfExtraData = ::RegisterClipboardFormatA(KWF_DRAG_EXTRA_FORMAT);
        HGLOBAL hExtra = nullptr;
        // The limit keeps the size from overflowing when the 4 length bytes are added in a 32-bit
        // build.
        if (helper.cfExtraData && nExtraLength <= 0x7FFFFFF0u) {
            std::vector<unsigned char> extra(size_t(nExtraLength) + 4);
            // The block starts with the data length, lowest byte first: 300 is stored as 2C 01 00
            // 00. The receiver needs it because a global block can be larger than requested.
            for (int i = 0; i < 4; i++)
                extra[size_t(i)] = (unsigned char)(nExtraLength >> (8 * i));
            std::memcpy(extra.data() + 4, pExtraData, nExtraLength);
            hExtra = GlobalFromBytes(extra.data(), extra.size());
        }
        if (!hExtra) {
            // Without its extra data the drag is not started at all. Releasing the source also
            // frees the file list it already owns.
            pSource->InternalRelease();
            return DROPEFFECT_NONE;
        }
        FORMATETC fe{(CLIPFORMAT)helper.cfExtraData, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        pSource->CacheGlobalData((CLIPFORMAT)helper.cfExtraData, hExtra, &fe);
    }

    DROPEFFECT effect = pSource->DoDragDrop(allowedEffects);
    pSource->InternalRelease();  // frees the cached blocks (once no drop target holds the data)
    return effect;
}

DROPEFFECT BeginListCtrlDrag(NMHDR* pNMHDR, DragSourceHelper& helper, LPCSTR folder, int column,
                             DROPEFFECT allowedEffects, const void* pExtraData, DWORD nExtraLength)
{
    if (!pNMHDR)
        return DROPEFFECT_NONE;
    // Only the permanent map is searched, so the list must have a lasting C++ object attached to
    // it. A plain handle yields null and no drag.
    CWnd* pWnd = CWnd::FromHandlePermanent(pNMHDR->hwndFrom);
    if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CListCtrl)))
        return DROPEFFECT_NONE;
    CListCtrl* pList = static_cast<CListCtrl*>(pWnd);
    // The cast is valid only for notifications that carry an NMLISTVIEW, such as LVN_BEGINDRAG.
    const NMLISTVIEW* pnm = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);

    // With a null or empty folder the item texts are used as they are and so must be full paths.
    CString prefix(folder ? folder : "");
    if (!prefix.IsEmpty())
        PathAddBackslashStr(prefix);
    CStringArray paths;
    int first = -1;
    // The search starts after the given row, so passing the last hit moves on and -1 begins at the
    // top.
    for (int row = pList->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = pList->GetNextItem(row, LVNI_SELECTED)) {
        if (first < 0)
            first = row;
        paths.Add(prefix + pList->GetItemText(row, column));
    }
    POINT offset{0, 0};
    CRect bounds;
    // The offset is the drag point measured from the first selected row's corner. A point at (120,
    // 45) with the row at (100, 30) gives (20, 15). Without a selected row it stays (0, 0).
    if (first >= 0 && pList->GetItemRect(first, &bounds, LVIR_BOUNDS)) {
        offset.x = pnm->ptAction.x - bounds.left;
        offset.y = pnm->ptAction.y - bounds.top;
    }
    return DoFileDragDrop(helper, paths, pList, &offset, allowedEffects, pExtraData, nExtraLength);
}

// ---- the data object: the source's own, plus data of unknown formats ------------------------------
BEGIN_INTERFACE_MAP(COleDataSourceEx, COleDataSource)
    INTERFACE_PART(COleDataSourceEx, IID_IDataObject, DataObj)
END_INTERFACE_MAP()

STDMETHODIMP_(ULONG) COleDataSourceEx::XDataObj::AddRef()
{
    // The macro finds the enclosing object from the address of this nested one. Counting goes to
    // the base class's data object, so both share one lifetime.
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.AddRef();
}
STDMETHODIMP_(ULONG) COleDataSourceEx::XDataObj::Release()
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.Release();
}
STDMETHODIMP COleDataSourceEx::XDataObj::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    // The interface map above names DataObj for IID_IDataObject, so a query for that interface
    // leads back to this object and not to the base class's.
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.QueryInterface(iid, ppvObj);
}
STDMETHODIMP COleDataSourceEx::XDataObj::GetData(LPFORMATETC pFmt, LPSTGMEDIUM pStg)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.GetData(pFmt, pStg);
}
STDMETHODIMP COleDataSourceEx::XDataObj::GetDataHere(LPFORMATETC pFmt, LPSTGMEDIUM pStg)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.GetDataHere(pFmt, pStg);
}
STDMETHODIMP COleDataSourceEx::XDataObj::QueryGetData(LPFORMATETC pFmt)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.QueryGetData(pFmt);
}
STDMETHODIMP COleDataSourceEx::XDataObj::GetCanonicalFormatEtc(LPFORMATETC pIn, LPFORMATETC pOut)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.GetCanonicalFormatEtc(pIn, pOut);
}
STDMETHODIMP COleDataSourceEx::XDataObj::SetData(LPFORMATETC pFmt, LPSTGMEDIUM pStg, BOOL fRelease)
{
    // The base class gets the first try. DV_E_FORMATETC means that it does not know the format,
    // and any other result, success or failure, is passed on unchanged.
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    HRESULT hr = pThis->m_xDataObject.SetData(pFmt, pStg, fRelease);
    if (hr != DV_E_FORMATETC)
        return hr;
    // Kept as given. Without fRelease the medium stays the caller's: keep a copy of it.
    STGMEDIUM own{};
    if (fRelease)
        own = *pStg;
    else if (!AfxCopyStgMedium(pFmt->cfFormat, &own, pStg))
        return E_OUTOFMEMORY;
    // The cache takes over the medium and frees it with the source. From then on GetData and
    // EnumFormatEtc offer the format like any other.
    pThis->CacheData(pFmt->cfFormat, &own, pFmt);
    return S_OK;
}
STDMETHODIMP COleDataSourceEx::XDataObj::EnumFormatEtc(DWORD dwDirection, LPENUMFORMATETC* ppEnum)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.EnumFormatEtc(dwDirection, ppEnum);
}
STDMETHODIMP COleDataSourceEx::XDataObj::DAdvise(LPFORMATETC pFmt, DWORD adv, LPADVISESINK pSink, LPDWORD pConn)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.DAdvise(pFmt, adv, pSink, pConn);
}
STDMETHODIMP COleDataSourceEx::XDataObj::DUnadvise(DWORD dwConnection)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.DUnadvise(dwConnection);
}
STDMETHODIMP COleDataSourceEx::XDataObj::EnumDAdvise(LPENUMSTATDATA* ppEnum)
{
    METHOD_PROLOGUE(COleDataSourceEx, DataObj)
    return pThis->m_xDataObject.EnumDAdvise(ppEnum);
}
