// COleDataSource (a cache of formats offered through IDataObject) and COleDataObject (the
// receiving side's wrapper of an IDataObject).
#include "afxole.h"

#include <cstring>

// Offers data in several formats through IDataObject, and wraps such an object on the receiving
// side. CacheData and CacheGlobalData hand media over to m_cache, which owns them from then on.
// The DataObject part finds a request's entry with FindEntry, and GetData returns a duplicate from
// AfxCopyStgMedium, so the cache can serve the same format again. COleDataObject holds an attached
// IDataObject and a format enumerator; BeginEnumFormats must come before GetNextFormat, and the
// object is released only if it was attached with bAutoRelease.
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)

// ---- copying media --------------------------------------------------------------------------------
BOOL AFXAPI AfxCopyStgMedium(CLIPFORMAT cfFormat, LPSTGMEDIUM lpDest, const STGMEDIUM* lpSource)
{
    if (!lpDest || !lpSource)
        return FALSE;
    // The copy is built here and stored in lpDest only at the end, so a failure leaves the
    // destination untouched. Zeroing also leaves pUnkForRelease null, which makes the receiver the
    // owner of the copy.
    STGMEDIUM out{};
    out.tymed = lpSource->tymed;
    switch (lpSource->tymed) {
    case TYMED_HGLOBAL:
    case TYMED_GDI:
    case TYMED_MFPICT:
    case TYMED_ENHMF:
        // The handles of a medium share one union, so this test covers bitmaps and metafiles as
        // well.
        if (!lpSource->hGlobal)
            return FALSE;
        // OleDuplicateData copies global blocks, bitmaps, palettes and metafiles.
        out.hGlobal = ::OleDuplicateData(lpSource->hGlobal, lpSource->tymed == TYMED_HGLOBAL ? 0 : cfFormat,
                                         GMEM_MOVEABLE | GMEM_SHARE);
        // Only a global block can be copied byte by byte as a second attempt; the other handle
        // kinds refer to objects, not plain memory.
        if (!out.hGlobal && lpSource->tymed == TYMED_HGLOBAL) {
            SIZE_T n = ::GlobalSize(lpSource->hGlobal);
            HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, n);
            void* dst = h ? ::GlobalLock(h) : nullptr;
            // Each step depends on the one before, so a non-null src proves that the new block is
            // allocated and locked too.
            void* src = dst ? ::GlobalLock(lpSource->hGlobal) : nullptr;
            if (src) {
                std::memcpy(dst, src, n);
                ::GlobalUnlock(lpSource->hGlobal);
            }
            if (dst)
                ::GlobalUnlock(h);
            // The block exists but was never filled, so it is freed and the copy counts as failed.
            if (!src && h) {
                ::GlobalFree(h);
                h = nullptr;
            }
            out.hGlobal = h;
        }
        if (!out.hGlobal)
            return FALSE;
        break;
    case TYMED_ISTREAM:
    case TYMED_ISTORAGE:
        if (!lpSource->pstm)
            return FALSE;
        // Streams and storages are shared, not duplicated: both media use the same object,
        // including a stream's seek position. The added reference pays for the receiver's
        // ReleaseStgMedium.
        out.pstm = lpSource->pstm;
        out.pstm->AddRef();
        break;
    case TYMED_FILE: {
        if (!lpSource->lpszFileName)
            return FALSE;
        // Room for the terminating null is included: "a.txt" takes 6 characters, or 12 bytes. The
        // memory comes from the COM allocator because ReleaseStgMedium frees it there. Only the
        // name is copied, not the file.
        size_t n = (std::wcslen(lpSource->lpszFileName) + 1) * sizeof(WCHAR);
        out.lpszFileName = static_cast<LPOLESTR>(::CoTaskMemAlloc(n));
        if (!out.lpszFileName)
            return FALSE;
        std::memcpy(out.lpszFileName, lpSource->lpszFileName, n);
        break;
    }
    default:
        return FALSE;
    }
    *lpDest = out;
    return TRUE;
}

// ---- the source's cache ---------------------------------------------------------------------------
BEGIN_INTERFACE_MAP(COleDataSource, CCmdTarget)
    INTERFACE_PART(COleDataSource, IID_IDataObject, DataObject)
END_INTERFACE_MAP()

COleDataSource::COleDataSource() = default;

COleDataSource::~COleDataSource() { Empty(); }

void COleDataSource::Empty()
{
    for (CacheEntry& e : m_cache) {
        if (e.fmt.ptd)
            ::CoTaskMemFree(e.fmt.ptd);
        ::ReleaseStgMedium(&e.stg);
    }
    m_cache.clear();
}

COleDataSource::CacheEntry* COleDataSource::FindEntry(const FORMATETC& fmt, bool matchTymed)
{
    for (CacheEntry& e : m_cache) {
        if (e.fmt.cfFormat != fmt.cfFormat || e.fmt.dwAspect != fmt.dwAspect)
            continue;
        // An index of -1 on either side matches everything: an entry for 2 answers requests for 2
        // and -1, but not for 3.
        if (e.fmt.lindex != fmt.lindex && fmt.lindex != -1 && e.fmt.lindex != -1)
            continue;
        // tymed is a set of bits. A request for TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4 = 5) accepts
        // an entry stored as TYMED_ISTREAM (4). Callers pass matchTymed as false to tell a wrong
        // medium from an unknown format.
        if (matchTymed && !(e.fmt.tymed & fmt.tymed))
            continue;
        return &e;
    }
    return nullptr;
}

// Takes the medium over by copying the structure alone, so the caller must not release it
// afterwards. The format and tymed recorded come from the arguments and the medium itself,
// whatever lpFormatEtc says; only its aspect and index count.
void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (!lpStgMedium)
        return;
    FORMATETC fmt{cfFormat, nullptr, DVASPECT_CONTENT, -1, lpStgMedium->tymed};
    if (lpFormatEtc) {
        fmt = *lpFormatEtc;
        fmt.cfFormat = cfFormat;
        fmt.tymed = lpStgMedium->tymed;
        fmt.ptd = nullptr;  // device-specific renderings are not kept
    }
    // A format cached again replaces the earlier medium.
    for (CacheEntry& e : m_cache) {
        // The index must be equal here, without the -1 wildcard of FindEntry, so an entry for all
        // pages and one for page 2 can stand side by side. The same format in another medium is
        // also a separate entry.
        if (e.fmt.cfFormat == fmt.cfFormat && e.fmt.dwAspect == fmt.dwAspect && e.fmt.lindex == fmt.lindex &&
            e.fmt.tymed == fmt.tymed) {
            ::ReleaseStgMedium(&e.stg);
            e.stg = *lpStgMedium;
            return;
        }
    }
    m_cache.push_back({fmt, *lpStgMedium});
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc)
{
    if (!hGlobal)
        return;
    // pUnkForRelease stays null, so the cache frees the block itself through ReleaseStgMedium.
    STGMEDIUM stg{};
    stg.tymed = TYMED_HGLOBAL;
    stg.hGlobal = hGlobal;
    FORMATETC fmt{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (lpFormatEtc) {
        fmt = *lpFormatEtc;
        fmt.tymed = TYMED_HGLOBAL;
    }
    CacheData(cfFormat, &stg, &fmt);
}

// Data pushed in from outside is refused, which SetData reports as DV_E_FORMATETC.
BOOL COleDataSource::OnSetData(LPFORMATETC, LPSTGMEDIUM, BOOL) { return FALSE; }

// ---- IDataObject ----------------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleDataSource::XDataObject::AddRef()
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDataSource::XDataObject::Release()
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDataSource::XDataObject::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}

STDMETHODIMP COleDataSource::XDataObject::GetData(LPFORMATETC pFmt, LPSTGMEDIUM pStg)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pFmt || !pStg)
        return E_INVALIDARG;
    // Cleared before the search, so that on any later failure the caller holds an empty medium
    // that needs no release.
    std::memset(pStg, 0, sizeof *pStg);
    CacheEntry* e = pThis->FindEntry(*pFmt, true);
    // The second search ignores the medium and only selects the error: DV_E_TYMED if the format
    // exists in another medium, DV_E_FORMATETC if it does not exist.
    if (!e)
        return pThis->FindEntry(*pFmt, false) ? DV_E_TYMED : DV_E_FORMATETC;
    return AfxCopyStgMedium(pFmt->cfFormat, pStg, &e->stg) ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP COleDataSource::XDataObject::GetDataHere(LPFORMATETC pFmt, LPSTGMEDIUM pStg)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pFmt || !pStg)
        return E_INVALIDARG;
    CacheEntry* e = pThis->FindEntry(*pFmt, true);
    if (!e)
        return DV_E_FORMATETC;
    // Here the caller supplies the memory, and only a copy from one global block into another is
    // supported.
    if (pStg->tymed != TYMED_HGLOBAL || e->stg.tymed != TYMED_HGLOBAL || !pStg->hGlobal)
        return DV_E_TYMED;
    SIZE_T n = ::GlobalSize(e->stg.hGlobal);
    // The target must hold the whole block: 100 cached bytes do not go into a 64-byte target, and
    // nothing is written.
    if (::GlobalSize(pStg->hGlobal) < n)
        return STG_E_MEDIUMFULL;
    void* dst = ::GlobalLock(pStg->hGlobal);
    void* src = dst ? ::GlobalLock(e->stg.hGlobal) : nullptr;
    if (src) {
        std::memcpy(dst, src, n);
        ::GlobalUnlock(e->stg.hGlobal);
    }
    if (dst)
        ::GlobalUnlock(pStg->hGlobal);
    return src ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP COleDataSource::XDataObject::QueryGetData(LPFORMATETC pFmt)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pFmt)
        return E_INVALIDARG;
    // Applies the same test as GetData but copies nothing, so it is a cheap way to ask first.
    if (pThis->FindEntry(*pFmt, true))
        return S_OK;
    return pThis->FindEntry(*pFmt, false) ? DV_E_TYMED : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::GetCanonicalFormatEtc(LPFORMATETC pIn, LPFORMATETC pOut)
{
    if (!pOut)
        return E_INVALIDARG;
    if (pIn)
        *pOut = *pIn;
    // CacheData drops device descriptions, so the data is the same for every device and the null
    // ptd says so.
    pOut->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::SetData(LPFORMATETC pFmt, LPSTGMEDIUM pStg, BOOL fRelease)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!pFmt || !pStg)
        return E_INVALIDARG;
    // fRelease is passed on as it came: whoever accepts the data in OnSetData must also take over
    // the medium when it is set.
    return pThis->OnSetData(pFmt, pStg, fRelease) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP COleDataSource::XDataObject::EnumFormatEtc(DWORD dwDirection, LPENUMFORMATETC* ppEnum)
{
    METHOD_PROLOGUE(COleDataSource, DataObject)
    if (!ppEnum)
        return E_INVALIDARG;
    *ppEnum = nullptr;
    // Only formats that can be read are listed; the set direction has no list.
    if (dwDirection != DATADIR_GET)
        return E_NOTIMPL;
    std::vector<FORMATETC> fmts;
    for (const CacheEntry& e : pThis->m_cache)
        fmts.push_back(e.fmt);
    return ::SHCreateStdEnumFmtEtc((UINT)fmts.size(), fmts.empty() ? nullptr : fmts.data(), ppEnum);
}

STDMETHODIMP COleDataSource::XDataObject::DAdvise(LPFORMATETC, DWORD, LPADVISESINK, LPDWORD pdwConnection)
{
    // Change notifications are not offered, so the connection number is set to 0, which stands for
    // no connection.
    if (pdwConnection)
        *pdwConnection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

STDMETHODIMP COleDataSource::XDataObject::EnumDAdvise(LPENUMSTATDATA* ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

// ---- COleDataObject -------------------------------------------------------------------------------
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    // Lets go of the earlier object first, using its own bAutoRelease setting, before that flag is
    // overwritten. No reference is added: with bAutoRelease the wrapper takes over the one the
    // caller holds.
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

LPDATAOBJECT COleDataObject::Detach()
{
    // Hands the pointer back without releasing it, even with m_bAutoRelease set, so that reference
    // is the caller's again.
    LPDATAOBJECT p = m_lpDataObject;
    m_lpDataObject = nullptr;
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    return p;
}

void COleDataObject::Release()
{
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    // Without m_bAutoRelease the pointer was only borrowed, and it is forgotten without a release.
    if (m_lpDataObject && m_bAutoRelease)
        m_lpDataObject->Release();
    m_lpDataObject = nullptr;
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef)
{
    if (m_lpDataObject && bAddRef)
        m_lpDataObject->AddRef();
    return m_lpDataObject;
}

void COleDataObject::BeginEnumFormats()
{
    // Drops a running enumeration, so that each call starts again at the first format.
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    if (m_lpDataObject && FAILED(m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator)))
        m_lpEnumerator = nullptr;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc)
{
    if (!m_lpEnumerator || !lpFormatEtc)
        return FALSE;
    ULONG fetched = 0;
    if (m_lpEnumerator->Next(1, lpFormatEtc, &fetched) != S_OK || fetched != 1)
        return FALSE;
    if (lpFormatEtc->ptd) {  // the caller gets no device description to free
        ::CoTaskMemFree(lpFormatEtc->ptd);
        lpFormatEtc->ptd = nullptr;
    }
    return TRUE;
}

static FORMATETC MakeFormat(CLIPFORMAT cf, LPFORMATETC p, DWORD defaultTymed)
{
    FORMATETC f{cf, nullptr, DVASPECT_CONTENT, -1, defaultTymed};
    if (p) {
        // The caller's structure replaces every default, including tymed, but cf always wins over
        // its cfFormat.
        f = *p;
        f.cfFormat = cf;
    }
    return f;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_FILE |
                                                         TYMED_GDI | TYMED_MFPICT | TYMED_ENHMF);
    // Only S_OK counts as available; S_FALSE would pass a SUCCEEDED test.
    return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject || !lpStgMedium)
        return FALSE;
    FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_FILE |
                                                         TYMED_GDI | TYMED_MFPICT | TYMED_ENHMF);
    // On success the caller owns the medium and has to call ReleaseStgMedium.
    std::memset(lpStgMedium, 0, sizeof *lpStgMedium);
    return SUCCEEDED(m_lpDataObject->GetData(&f, lpStgMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return nullptr;
    FORMATETC f = MakeFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
    // Set again because MakeFormat may have taken another tymed from lpFormatEtc, while this
    // method can return nothing but a global block.
    f.tymed = TYMED_HGLOBAL;
    STGMEDIUM stg{};
    if (FAILED(m_lpDataObject->GetData(&f, &stg)))
        return nullptr;
    // The source decides what it really delivers, so a medium of another kind is released and
    // reported as null.
    if (stg.tymed != TYMED_HGLOBAL) {
        ::ReleaseStgMedium(&stg);
        return nullptr;
    }
    // A null pUnkForRelease means that the receiver frees the handle. In both successful cases the
    // caller therefore ends up owning the block.
    if (!stg.pUnkForRelease)
        return stg.hGlobal;  // ours now
    // The block still belongs to the source: hand out a copy.
    STGMEDIUM copy{};
    BOOL ok = AfxCopyStgMedium(cfFormat, &copy, &stg);
    ::ReleaseStgMedium(&stg);
    return ok ? copy.hGlobal : nullptr;
}
