// COleControlSite: one hosted control (creation, in-place activation, keys, ambient
// properties, events to the container window's event-sink map, teardown).
#include "afxocc.h"

#include <olectl.h>

// Hosts one OLE control in a container window. CreateControl makes the object, gives it this site,
// connects its events and activates it in place; during that the control calls back through the
// nested interface parts, which share the site's state and reference count. Later, ambient
// properties are answered by GetAmbientProperty and events go to the container window's OnEvent
// under the control's ID. ReleaseControl undoes the connections in a fixed order, and
// DestroyControl adds the window, the container's list and the references.
IMPLEMENT_DYNAMIC(COleControlSite, CCmdTarget)

BEGIN_INTERFACE_MAP(COleControlSite, CCmdTarget)
    INTERFACE_PART(COleControlSite, IID_IOleClientSite, OleClientSite)
    INTERFACE_PART(COleControlSite, IID_IOleInPlaceSiteEx, OleIPSite)
    INTERFACE_PART(COleControlSite, IID_IOleInPlaceSite, OleIPSite)
    INTERFACE_PART(COleControlSite, IID_IOleWindow, OleIPSite)
    INTERFACE_PART(COleControlSite, IID_IOleControlSite, OleControlSite)
    INTERFACE_PART(COleControlSite, IID_IDispatch, AmbientProps)
END_INTERFACE_MAP()

namespace {
// HIMETRIC (0.01 mm) <-> screen pixels.
int PixelsPerInch(bool x)
{
    // A null window gives the screen's device context. Without one, or with a useless answer, 96
    // is used, so the divisor in PixelsToHimetric is not zero.
    HDC dc = ::GetDC(nullptr);
    int n = dc ? ::GetDeviceCaps(dc, x ? LOGPIXELSX : LOGPIXELSY) : 96;
    if (dc)
        ::ReleaseDC(nullptr, dc);
    return n > 0 ? n : 96;
}
// An inch is 2540 HIMETRIC units. At 96 pixels per inch, 96 pixels give 2540, and 10 pixels give
// 264.58, which MulDiv rounds to 265.
LONG PixelsToHimetric(LONG px, bool x) { return ::MulDiv(px, 2540, PixelsPerInch(x)); }
// The inverse, also rounded: 265 units at 96 pixels per inch give 10 pixels again.
LONG HimetricToPixels(LONG hm, bool x) { return ::MulDiv(hm, PixelsPerInch(x), 2540); }

// IPersistStreamInit::InitNew, else IPersistStorage::InitNew on a storage in memory.
HRESULT InitNewControl(LPUNKNOWN pUnk)
{
    IPersistStreamInit* pStreamInit = nullptr;
    // Streams are preferred, and the storage path is tried only if this interface is absent; a
    // real failure of InitNew here is final.
    if (SUCCEEDED(pUnk->QueryInterface(IID_IPersistStreamInit, (void**)&pStreamInit))) {
        HRESULT hr = pStreamInit->InitNew();
        pStreamInit->Release();
        // E_NOTIMPL counts as success: the control has nothing to set up and can still be hosted.
        return hr == E_NOTIMPL ? S_OK : hr;
    }
    IPersistStorage* pStorage = nullptr;
    if (SUCCEEDED(pUnk->QueryInterface(IID_IPersistStorage, (void**)&pStorage))) {
        ILockBytes* pBytes = nullptr;
        IStorage* pStg = nullptr;
        // TRUE makes the memory go away with the last reference to the lock bytes. Each later step
        // runs only if the one before succeeded, while the releases below depend on the pointers
        // alone.
        HRESULT hr = ::CreateILockBytesOnHGlobal(nullptr, TRUE, &pBytes);
        if (SUCCEEDED(hr))
            hr = ::StgCreateDocfileOnILockBytes(pBytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &pStg);
        if (SUCCEEDED(hr))
            hr = pStorage->InitNew(pStg);
        // Dropping our references is right even after success: a control that needs the storage
        // holds its own.
        if (pStg)
            pStg->Release();
        if (pBytes)
            pBytes->Release();
        pStorage->Release();
        return hr;
    }
    return S_OK;  // a control without persistence needs no initialisation
}

// The control's default source interface (its events), or IID_NULL.
IID DefaultSourceIid(LPUNKNOWN pUnk)
{
    IID iid = IID_NULL;
    IProvideClassInfo2* pci2 = nullptr;
    if (SUCCEEDED(pUnk->QueryInterface(IID_IProvideClassInfo2, (void**)&pci2))) {
        // The quick way: the control names its default event interface itself. If it fails, the
        // class's type information is searched instead.
        HRESULT hr = pci2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iid);
        pci2->Release();
        if (SUCCEEDED(hr))
            return iid;
        // A failed call may have written to iid, and the loop below runs only while it is
        // IID_NULL.
        iid = IID_NULL;
    }
    IProvideClassInfo* pci = nullptr;
    if (FAILED(pUnk->QueryInterface(IID_IProvideClassInfo, (void**)&pci)))
        return iid;
    ITypeInfo* pClass = nullptr;
    if (SUCCEEDED(pci->GetClassInfo(&pClass)) && pClass) {
        TYPEATTR* pAttr = nullptr;
        if (SUCCEEDED(pClass->GetTypeAttr(&pAttr)) && pAttr) {
            // Goes through the interfaces listed by the coclass and stops once an IID has been
            // found.
            for (UINT i = 0; i < pAttr->cImplTypes && IsEqualIID(iid, IID_NULL); i++) {
                INT flags = 0;
                // Both flags are needed: default alone marks the main incoming interface, source
                // alone a secondary event interface. Other flags may be set as well, since the
                // mask drops them.
                if (FAILED(pClass->GetImplTypeFlags(i, &flags)) ||
                    (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) !=
                        (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
                    continue;
                HREFTYPE ref = 0;
                ITypeInfo* pSource = nullptr;
                // A coclass entry is only a reference; it must be resolved to its own type
                // information before its GUID can be read.
                if (SUCCEEDED(pClass->GetRefTypeOfImplType(i, &ref)) &&
                    SUCCEEDED(pClass->GetRefTypeInfo(ref, &pSource)) && pSource) {
                    TYPEATTR* pSrcAttr = nullptr;
                    if (SUCCEEDED(pSource->GetTypeAttr(&pSrcAttr)) && pSrcAttr) {
                        iid = pSrcAttr->guid;
                        pSource->ReleaseTypeAttr(pSrcAttr);
                    }
                    pSource->Release();
                }
            }
            pClass->ReleaseTypeAttr(pAttr);
        }
        pClass->Release();
    }
    pci->Release();
    return iid;
}
}  // namespace

// The site holds a reference on its container for its whole life, given back in the destructor, so
// m_pCtrlCont stays valid for callbacks.
COleControlSite::COleControlSite(COleControlContainer* pCtrlCont) : m_pCtrlCont(pCtrlCont), m_rect(0, 0, 0, 0)
{
    if (m_pCtrlCont)
        m_pCtrlCont->InternalAddRef();
}

COleControlSite::~COleControlSite()
{
    ReleaseControl();
    if (m_pCtrlCont)
        m_pCtrlCont->InternalRelease();
}

// Creates, initialises and activates the control, then attaches its window to pWndCtrl. A site
// takes one control at a time, so a non-null m_pObject is refused. On failure after creation
// ReleaseControl takes everything back and pWndCtrl stays untouched.
HRESULT COleControlSite::CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCSTR, DWORD dwStyle, const RECT& rect,
                                       UINT nID, CFile*, BOOL, BSTR bstrLicKey)
{
    if (!pWndCtrl || m_pObject || !m_pCtrlCont || !m_pCtrlCont->m_pWnd)
        return E_INVALIDARG;
    HWND hWndParent = m_pCtrlCont->m_pWnd->GetSafeHwnd();
    // Set before the control exists: activation asks for m_rect through GetWindowContext, and
    // events fired that early are already routed by m_nID.
    m_nID = nID;
    m_rect = rect;
    m_dwStyle = dwStyle;

    HRESULT hr;
    // A licence key needs IClassFactory2, which plain CoCreateInstance does not use.
    if (bstrLicKey) {
        IClassFactory2* pFactory = nullptr;
        hr = ::CoGetClassObject(clsid, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory2,
                                (void**)&pFactory);
        if (SUCCEEDED(hr)) {
            hr = pFactory->CreateInstanceLic(nullptr, nullptr, IID_IOleObject, bstrLicKey, (void**)&m_pObject);
            pFactory->Release();
        }
    } else {
        hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IOleObject,
                                (void**)&m_pObject);
    }
    if (FAILED(hr) || !m_pObject) {
        // Covers both a failure code and a success that delivered no object; the latter is
        // returned as E_NOINTERFACE.
        m_pObject = nullptr;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }

    // Stays 0 if GetMiscStatus fails, which selects the usual order of initialising first and
    // setting the site afterwards.
    DWORD misc = 0;
    m_pObject->GetMiscStatus(DVASPECT_CONTENT, &misc);
    const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
    // Controls with this flag want their site, and with it the ambient properties, before InitNew.
    // The others get it after InitNew, so SetClientSite is called once in either case.
    if (siteFirst)
        hr = m_pObject->SetClientSite(&m_xOleClientSite);
    if (SUCCEEDED(hr))
        hr = InitNewControl(m_pObject);
    if (SUCCEEDED(hr) && !siteFirst)
        hr = m_pObject->SetClientSite(&m_xOleClientSite);
    if (SUCCEEDED(hr)) {
        SIZEL size{PixelsToHimetric(m_rect.Width(), true), PixelsToHimetric(m_rect.Height(), false)};
        m_pObject->SetExtent(DVASPECT_CONTENT, &size);  // advisory: some controls size themselves
        // Connected before activation, so that events fired while the control activates reach the
        // container.
        ConnectEvents();
        m_pObject->QueryInterface(IID_IOleInPlaceObject, (void**)&m_pInPlaceObject);
        // The control normally calls back into XOleIPSite during this call, where m_bInPlaceActive
        // gets set and the parent window and position are handed out.
        hr = m_pObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &m_xOleClientSite, 0, hWndParent, &m_rect);
    }
    if (SUCCEEDED(hr) && m_pInPlaceObject)
        m_pInPlaceObject->GetWindow(&m_hWnd);
    if (SUCCEEDED(hr) && !m_hWnd)
        hr = E_NOTIMPL;  // windowless controls are not hosted
    if (FAILED(hr)) {
        ReleaseControl();
        return hr;
    }

    ::SetWindowLongPtr(m_hWnd, GWLP_ID, (LONG_PTR)nID);
    // Sets the position through the control first, then directly on its window, where visibility
    // is also made to follow dwStyle.
    if (m_pInPlaceObject)
        m_pInPlaceObject->SetObjectRects(&m_rect, &m_rect);
    ::SetWindowPos(m_hWnd, nullptr, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE | ((dwStyle & WS_VISIBLE) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // Compares the wanted state with the actual one, both reduced to 0 or 1. With WS_DISABLED and
    // an enabled window, 0 != 1 leads to EnableWindow(FALSE); when they agree nothing is called.
    if (!(dwStyle & WS_DISABLED) != !!::IsWindowEnabled(m_hWnd))
        ::EnableWindow(m_hWnd, !(dwStyle & WS_DISABLED));
    // From here the CWnd and the site know each other; DestroyControl cuts both links.
    pWndCtrl->Attach(m_hWnd);
    pWndCtrl->m_pCtrlSite = this;
    m_pWndCtrl = pWndCtrl;
    return S_OK;
}

// Subscribes the event sink to the control's default source interface. Failure is not reported:
// the control is still hosted, just without events.
void COleControlSite::ConnectEvents()
{
    // Must be stored before Advise, because the connection point asks the sink for this very IID
    // and XEventSink::QueryInterface compares against it.
    m_iidEvents = DefaultSourceIid(m_pObject);
    if (IsEqualIID(m_iidEvents, IID_NULL))
        return;
    IConnectionPointContainer* pCPC = nullptr;
    if (FAILED(m_pObject->QueryInterface(IID_IConnectionPointContainer, (void**)&pCPC)))
        return;
    if (SUCCEEDED(pCPC->FindConnectionPoint(m_iidEvents, &m_pEventCP)) && m_pEventCP) {
        if (FAILED(m_pEventCP->Advise(reinterpret_cast<LPUNKNOWN>(&m_xEventSink), &m_dwEventSink))) {
            m_dwEventSink = 0;
            // Without a subscription the connection point is of no use; DisconnectEvents then has
            // nothing left to undo.
            m_pEventCP->Release();
            m_pEventCP = nullptr;
        }
    }
    pCPC->Release();
}

// Ends the subscription and clears both fields, so a repeated call does nothing.
void COleControlSite::DisconnectEvents()
{
    if (m_pEventCP) {
        if (m_dwEventSink)
            m_pEventCP->Unadvise(m_dwEventSink);
        m_pEventCP->Release();
        m_pEventCP = nullptr;
    }
    m_dwEventSink = 0;
}

// Called from the destructor, from DestroyControl and after a failed CreateControl. Every pointer
// is cleared once released, so a second call or a half-built control is fine. m_hWnd is left
// alone; DestroyControl still needs it.
void COleControlSite::ReleaseControl()
{
    // Events go first, so that closing the control does not run handlers in the container window.
    DisconnectEvents();
    if (m_pInPlaceObject) {
        // InPlaceDeactivate is meant for an active control; the flag is kept by the XOleIPSite
        // callbacks.
        if (m_bInPlaceActive)
            m_pInPlaceObject->InPlaceDeactivate();
        m_pInPlaceObject->Release();
        m_pInPlaceObject = nullptr;
    }
    if (m_pObject) {
        // Close comes before the site is taken away, because the control may still call its client
        // site while closing. Nothing is saved.
        m_pObject->Close(OLECLOSE_NOSAVE);
        m_pObject->SetClientSite(nullptr);
        m_pObject->Release();
        m_pObject = nullptr;
    }
}

BOOL COleControlSite::DestroyControl()
{
    InternalAddRef();  // the site lives to the end of this call
    if (m_pWndCtrl) {
        // The CWnd may have been tied to another site or window since, so each link is cut only if
        // it still leads here.
        if (m_pWndCtrl->m_pCtrlSite == this)
            m_pWndCtrl->m_pCtrlSite = nullptr;
        if (m_pWndCtrl->m_hWnd && m_pWndCtrl->m_hWnd == m_hWnd)
            m_pWndCtrl->Detach();
        m_pWndCtrl = nullptr;
    }
    // Kept for the check after ReleaseControl, since the control may destroy its own window while
    // closing.
    HWND hWnd = m_hWnd;
    ReleaseControl();
    // A control that left its window behind: it goes now.
    if (hWnd && ::IsWindow(hWnd))
        ::DestroyWindow(hWnd);
    m_hWnd = nullptr;
    bool wasListed = false;
    if (m_pCtrlCont) {
        // Looked up before RemoveSite, after which the list no longer shows whether the container
        // held a reference.
        for (COleControlSite* p : m_pCtrlCont->Sites())
            wasListed = wasListed || p == this;
        m_pCtrlCont->RemoveSite(this);
    }
    if (wasListed)
        InternalRelease();  // the container's reference
    // Balances the InternalAddRef above and may delete this object, so no member may be used after
    // it.
    InternalRelease();
    return TRUE;
}

// Offers keyboard messages to the control before normal dispatch, so it can handle its own
// accelerators. TRUE means the control used the message and the caller should stop processing it.
BOOL COleControlSite::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !m_pObject || !m_hWnd)
        return FALSE;
    // Keys for other windows are left alone; child windows of the control count as the control.
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    IOleInPlaceActiveObject* pActive = nullptr;
    if (FAILED(m_pObject->QueryInterface(IID_IOleInPlaceActiveObject, (void**)&pActive)) || !pActive)
        return FALSE;
    HRESULT hr = pActive->TranslateAccelerator(pMsg);
    pActive->Release();
    // S_FALSE is a success code that means "not translated", so a SUCCEEDED test would swallow
    // ordinary keys.
    return hr == S_OK;
}

// Takes a size and stores edges: x = 10 and cx = 100 give a right edge of 110. An in-place object
// is told through SetObjectRects and moves its own window; the direct call is for a control
// without one.
void COleControlSite::MoveWindow(int x, int y, int cx, int cy)
{
    m_rect.SetRect(x, y, x + cx, y + cy);
    if (m_pInPlaceObject)
        m_pInPlaceObject->SetObjectRects(&m_rect, &m_rect);
    else if (m_hWnd)
        ::MoveWindow(m_hWnd, x, y, cx, cy, TRUE);
}

// Fills *pvar and returns TRUE for a property the site supplies; otherwise *pvar stays VT_EMPTY.
// The caller owns the result and must clear it, which matters for the font, a counted object.
BOOL COleControlSite::GetAmbientProperty(DISPID dispid, VARIANT* pvar)
{
    ::VariantInit(pvar);
    switch (dispid) {
    // Tells the control that it is running, not being edited in a designer.
    case DISPID_AMBIENT_USERMODE:
        pvar->vt = VT_BOOL;
        pvar->boolVal = VARIANT_TRUE;
        return TRUE;
    case DISPID_AMBIENT_BACKCOLOR:
        pvar->vt = VT_I4;
        pvar->lVal = (LONG)::GetSysColor(COLOR_BTNFACE);
        return TRUE;
    case DISPID_AMBIENT_LOCALEID:
        pvar->vt = VT_I4;
        pvar->lVal = (LONG)::GetUserDefaultLCID();
        return TRUE;
    case DISPID_AMBIENT_FONT: {
        // The container window's own font is preferred. WM_GETFONT gives null for a window using
        // the system font, and the stock GUI font takes its place.
        HWND hParent = m_pCtrlCont && m_pCtrlCont->m_pWnd ? m_pCtrlCont->m_pWnd->GetSafeHwnd() : nullptr;
        HFONT hFont = hParent ? (HFONT)::SendMessage(hParent, WM_GETFONT, 0, 0) : nullptr;
        if (!hFont)
            hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
        LOGFONTW lf{};
        if (!::GetObjectW(hFont, sizeof lf, &lf))
            return FALSE;
        HDC dc = ::GetDC(nullptr);
        int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc)
            ::ReleaseDC(nullptr, dc);
        FONTDESC fd{};
        fd.cbSizeofstruct = sizeof fd;
        // Points into lf, which therefore has to outlive the OleCreateFontIndirect call.
        fd.lpstrName = lf.lfFaceName;
        // A negative lfHeight is a character height and a positive one a cell height; only the
        // amount is used here.
        LONG height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        // CY holds ten-thousandths, so points are pixels * 72 * 10000 / dpi. A height of 12 at 96
        // dpi gives 90000, which is 9 points.
        fd.cySize.int64 = (LONGLONG)::MulDiv(height, 72 * 10000, dpi > 0 ? dpi : 96);
        fd.sWeight = (SHORT)lf.lfWeight;
        fd.sCharset = lf.lfCharSet;
        fd.fItalic = lf.lfItalic;
        fd.fUnderline = lf.lfUnderline;
        fd.fStrikethrough = lf.lfStrikeOut;
        IFontDisp* pFont = nullptr;
        if (FAILED(::OleCreateFontIndirect(&fd, IID_IFontDisp, (void**)&pFont)) || !pFont)
            return FALSE;
        pvar->vt = VT_DISPATCH;
        // The reference from OleCreateFontIndirect passes to the VARIANT, so there is no Release
        // here.
        pvar->pdispVal = pFont;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// ---- IOleClientSite ---------------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleControlSite::XOleClientSite::AddRef()
{
    // As in the other nested parts, METHOD_PROLOGUE finds the site from the part's address, and
    // the count belongs to the site. A reference the control holds on any part keeps the whole
    // site alive.
    METHOD_PROLOGUE(COleControlSite, OleClientSite)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XOleClientSite::Release()
{
    METHOD_PROLOGUE(COleControlSite, OleClientSite)
    return pThis->ExternalRelease();
}
STDMETHODIMP COleControlSite::XOleClientSite::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlSite, OleClientSite)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP COleControlSite::XOleClientSite::SaveObject() { return E_NOTIMPL; }
// There is no moniker to give; the out pointer is cleared so that the caller does not read a stale
// value.
STDMETHODIMP COleControlSite::XOleClientSite::GetMoniker(DWORD, DWORD, LPMONIKER* ppmk)
{
    if (ppmk)
        *ppmk = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP COleControlSite::XOleClientSite::GetContainer(LPOLECONTAINER* ppContainer)
{
    METHOD_PROLOGUE(COleControlSite, OleClientSite)
    if (!ppContainer)
        return E_POINTER;
    *ppContainer = nullptr;
    if (!pThis->m_pCtrlCont)
        return E_NOINTERFACE;
    // The container supplies the interface and its reference, which the control has to release.
    return (HRESULT)pThis->m_pCtrlCont->ExternalQueryInterface(&IID_IOleContainer, (void**)ppContainer);
}
STDMETHODIMP COleControlSite::XOleClientSite::ShowObject() { return S_OK; }
STDMETHODIMP COleControlSite::XOleClientSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP COleControlSite::XOleClientSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---- IOleInPlaceSiteEx -------------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleControlSite::XOleIPSite::AddRef()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XOleIPSite::Release()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    return pThis->ExternalRelease();
}
STDMETHODIMP COleControlSite::XOleIPSite::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
// Hands out the container's window, which is the parent for the control's window, not the
// control's own.
STDMETHODIMP COleControlSite::XOleIPSite::GetWindow(HWND* phwnd)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (!phwnd)
        return E_POINTER;
    *phwnd = pThis->m_pCtrlCont && pThis->m_pCtrlCont->m_pWnd ? pThis->m_pCtrlCont->m_pWnd->GetSafeHwnd() : nullptr;
    return *phwnd ? S_OK : E_FAIL;
}
STDMETHODIMP COleControlSite::XOleIPSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP COleControlSite::XOleIPSite::CanInPlaceActivate() { return S_OK; }
// Sets the flag that ReleaseControl checks before calling InPlaceDeactivate. Controls that know
// the extended interface may report through OnInPlaceActivateEx instead, which sets it too.
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceActivate()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    pThis->m_bInPlaceActive = TRUE;
    return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::OnUIActivate() { return S_OK; }
// Gives the control its frame and rectangles during activation. *ppDoc stays null, which in OLE
// means that the document window is the frame window. Position and clip are both m_rect, so the
// site does no clipping of its own.
STDMETHODIMP COleControlSite::XOleIPSite::GetWindowContext(LPOLEINPLACEFRAME* ppFrame, LPOLEINPLACEUIWINDOW* ppDoc,
                                                          LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                          LPOLEINPLACEFRAMEINFO lpFrameInfo)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect)
        return E_POINTER;
    *ppFrame = nullptr;
    *ppDoc = nullptr;
    if (!pThis->m_pCtrlCont)
        return E_FAIL;
    pThis->m_pCtrlCont->ExternalQueryInterface(&IID_IOleInPlaceFrame, (void**)ppFrame);
    *lprcPosRect = pThis->m_rect;
    *lprcClipRect = pThis->m_rect;
    if (lpFrameInfo) {
        lpFrameInfo->fMDIApp = FALSE;
        lpFrameInfo->hwndFrame = pThis->m_pCtrlCont->m_pWnd ? pThis->m_pCtrlCont->m_pWnd->GetSafeHwnd() : nullptr;
        // No accelerator table is offered, so the control has no container shortcuts to look out
        // for.
        lpFrameInfo->haccel = nullptr;
        lpFrameInfo->cAccelEntries = 0;
    }
    return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::Scroll(SIZE) { return S_FALSE; }
STDMETHODIMP COleControlSite::XOleIPSite::OnUIDeactivate(BOOL) { return S_OK; }
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceDeactivate()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    pThis->m_bInPlaceActive = FALSE;
    return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::DiscardUndoState() { return S_OK; }
// Takes away the control's UI activation but keeps it active in place; the site keeps no undo
// state to restore.
STDMETHODIMP COleControlSite::XOleIPSite::DeactivateAndUndo()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (pThis->m_pInPlaceObject)
        pThis->m_pInPlaceObject->UIDeactivate();
    return S_OK;
}
// The control asks for a new rectangle. Any request is accepted as it stands, and SetObjectRects
// confirms it, since a control waits for that call before it moves.
STDMETHODIMP COleControlSite::XOleIPSite::OnPosRectChange(LPCRECT lprcPosRect)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (!lprcPosRect)
        return E_POINTER;
    pThis->m_rect = *lprcPosRect;
    if (pThis->m_pInPlaceObject)
        pThis->m_pInPlaceObject->SetObjectRects(&pThis->m_rect, &pThis->m_rect);
    return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (pfNoRedraw)
        *pfNoRedraw = FALSE;
    pThis->m_bInPlaceActive = TRUE;
    return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceDeactivateEx(BOOL)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    pThis->m_bInPlaceActive = FALSE;
    return S_OK;
}
STDMETHODIMP COleControlSite::XOleIPSite::RequestUIActivate() { return S_OK; }

// ---- IOleControlSite ---------------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleControlSite::XOleControlSite::AddRef()
{
    METHOD_PROLOGUE(COleControlSite, OleControlSite)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XOleControlSite::Release()
{
    METHOD_PROLOGUE(COleControlSite, OleControlSite)
    return pThis->ExternalRelease();
}
STDMETHODIMP COleControlSite::XOleControlSite::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlSite, OleControlSite)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP COleControlSite::XOleControlSite::OnControlInfoChanged() { return S_OK; }
STDMETHODIMP COleControlSite::XOleControlSite::LockInPlaceActive(BOOL) { return S_OK; }
STDMETHODIMP COleControlSite::XOleControlSite::GetExtendedControl(LPDISPATCH* ppDisp)
{
    if (ppDisp)
        *ppDisp = nullptr;
    return E_NOTIMPL;
}
// Converts between HIMETRIC and container pixels; the flag picks the direction and which argument
// is written. Positions and sizes are scaled alike. At 96 pixels per inch, 2540 units become 96.0.
// With neither direction given, nothing is written.
STDMETHODIMP COleControlSite::XOleControlSite::TransformCoords(POINTL* pPtlHimetric, POINTF* pPtfContainer,
                                                               DWORD dwFlags)
{
    if (!pPtlHimetric || !pPtfContainer)
        return E_POINTER;
    if (dwFlags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        pPtfContainer->x = (float)HimetricToPixels(pPtlHimetric->x, true);
        pPtfContainer->y = (float)HimetricToPixels(pPtlHimetric->y, false);
        return S_OK;
    }
    if (dwFlags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
        // The cast cuts off the fraction before scaling, so 10.9 pixels count as 10.
        pPtlHimetric->x = PixelsToHimetric((LONG)pPtfContainer->x, true);
        pPtlHimetric->y = PixelsToHimetric((LONG)pPtfContainer->y, false);
        return S_OK;
    }
    return E_INVALIDARG;
}
// S_FALSE says that the site did not use the key, so the control goes on handling it.
STDMETHODIMP COleControlSite::XOleControlSite::TranslateAccelerator(LPMSG, DWORD) { return S_FALSE; }
STDMETHODIMP COleControlSite::XOleControlSite::OnFocus(BOOL) { return S_OK; }
STDMETHODIMP COleControlSite::XOleControlSite::ShowPropertyFrame() { return E_NOTIMPL; }

// ---- ambient properties ----------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleControlSite::XAmbientProps::AddRef()
{
    METHOD_PROLOGUE(COleControlSite, AmbientProps)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XAmbientProps::Release()
{
    METHOD_PROLOGUE(COleControlSite, AmbientProps)
    return pThis->ExternalRelease();
}
STDMETHODIMP COleControlSite::XAmbientProps::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlSite, AmbientProps)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP COleControlSite::XAmbientProps::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}
STDMETHODIMP COleControlSite::XAmbientProps::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}
// Ambient properties are reached by DISPID alone. Each slot is set to DISPID_UNKNOWN, so a caller
// that ignores the result does not use a random ID.
STDMETHODIMP COleControlSite::XAmbientProps::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId)
{
    for (UINT i = 0; rgDispId && i < cNames; i++)
        rgDispId[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}
// Answers property reads from GetAmbientProperty. Writes and method calls, like IDs it does not
// supply, get DISP_E_MEMBERNOTFOUND, on which a control falls back to its own default.
STDMETHODIMP COleControlSite::XAmbientProps::Invoke(DISPID dispid, REFIID, LCID, WORD wFlags, DISPPARAMS*,
                                                    VARIANT* pVarResult, EXCEPINFO*, UINT*)
{
    METHOD_PROLOGUE(COleControlSite, AmbientProps)
    if (!(wFlags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    VARIANT v;
    if (!pThis->GetAmbientProperty(dispid, &v))
        return DISP_E_MEMBERNOTFOUND;
    // The plain copy moves ownership to the caller, so v is not cleared then. If no result is
    // wanted, v is cleared here to release a font it may hold.
    if (pVarResult)
        *pVarResult = v;
    else
        ::VariantClear(&v);
    return S_OK;
}

// ---- events --------------------------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleControlSite::XEventSink::AddRef()
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlSite::XEventSink::Release()
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    return pThis->ExternalRelease();
}
// Answers for IDispatch and the control's event interface itself. The order matters: the site's
// interface map leads IID_IDispatch to the ambient properties, so passing it on would connect the
// events to the wrong object.
STDMETHODIMP COleControlSite::XEventSink::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    if (!ppvObj)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IDispatch) ||
        (!IsEqualIID(pThis->m_iidEvents, IID_NULL) && IsEqualIID(iid, pThis->m_iidEvents))) {
        *ppvObj = this;
        // The sink's AddRef counts on the site, so a connected control keeps the site alive until
        // Unadvise.
        AddRef();
        return S_OK;
    }
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP COleControlSite::XEventSink::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}
STDMETHODIMP COleControlSite::XEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}
STDMETHODIMP COleControlSite::XEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId)
{
    for (UINT i = 0; rgDispId && i < cNames; i++)
        rgDispId[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}
// Turns an event fired by the control into an OnEvent call on the container window, with the
// control's ID and the event's DISPID. The handler's result goes back through m_hResult.
STDMETHODIMP COleControlSite::XEventSink::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                                 VARIANT*, EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    CWnd* pWnd = pThis->m_pCtrlCont ? pThis->m_pCtrlCont->m_pWnd : nullptr;
    // With no window to receive it, the event counts as delivered, so the control sees no error.
    if (!pWnd)
        return S_OK;
    // Stands in when the control passes no parameters, so handlers get a valid, empty list.
    DISPPARAMS none{};
    AFX_EVENT ev;
    ev.m_dispid = dispid;
    ev.m_pDispParams = pDispParams ? pDispParams : &none;
    ev.m_pExcepInfo = pExcepInfo;
    ev.m_puArgError = puArgErr;
    pThis->InternalAddRef();  // a handler may tear the control down
    try {
        pWnd->OnEvent(pThis->m_nID, &ev, nullptr);
    } catch (...) {
        // The control is foreign code behind a COM call, so an exception from a handler is turned
        // into an error code.
        ev.m_hResult = E_UNEXPECTED;
    }
    // Copied before the release, which may delete the site; pThis is not used after that.
    HRESULT hr = ev.m_hResult;
    pThis->InternalRelease();
    return hr;
}
