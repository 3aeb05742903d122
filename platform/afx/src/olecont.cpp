// Control container: CWnd::CreateControl, the container window's COleControlContainer
// (in-place frame and IOleContainer) and its teardown with the window.
#include "afxocc.h"

#include <commctrl.h>

#include <algorithm>

// Hosts OLE controls in a window, keeping one site per control in m_sites and acting towards them
// as in-place frame and IOleContainer. CWnd::CreateControl makes the parent's container on first
// use, subclasses the parent window and passes the request on; the container then obtains a site
// and lets it build the control. The reference that comes with new belongs to the subclass, whose
// WM_DESTROY handling destroys the controls, clears m_pCtrlCont and releases the container.
// Control containment has to be enabled before the first control is created.
IMPLEMENT_DYNAMIC(COleControlContainer, CCmdTarget)

namespace {
// Windows identifies a subclass by procedure and id together, so installing and removing must use
// the same value.
constexpr UINT_PTR kContainerSubclassId = 0x4F434332;  // one per container window

// Watches the container window: before its children go, every hosted control is torn
// down (its window still exists, so it can deactivate properly).
LRESULT CALLBACK ContainerSubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR refData)
{
    if (msg == WM_DESTROY) {
        auto* pCont = reinterpret_cast<COleControlContainer*>(refData);
        ::RemoveWindowSubclass(hWnd, ContainerSubclassProc, id);
        // Runs while the window still points to the container and the container is still
        // referenced, because the sites call back into it as they go.
        pCont->DestroyAllControls();
        if (pCont->m_pWnd && pCont->m_pWnd->m_pCtrlCont == pCont)
            pCont->m_pWnd->m_pCtrlCont = nullptr;
        // Gives up the reference taken at creation; pCont may be deleted here and must not be used
        // below.
        pCont->InternalRelease();
    }
    // WM_DESTROY still travels on, so the window's own handling runs after the controls are gone.
    return ::DefSubclassProc(hWnd, msg, wParam, lParam);
}

HRESULT ClassIdFromString(LPCSTR pszClass, CLSID* pclsid)
{
    if (!pszClass || !*pszClass)
        return E_INVALIDARG;
    // A length of -1 makes the count include the terminating null, so even a one-letter name gives
    // 2.
    int n = ::MultiByteToWideChar(CP_ACP, 0, pszClass, -1, nullptr, 0);
    if (n <= 0 || n > 512)
        return E_INVALIDARG;
    std::vector<WCHAR> w(size_t(n) + 1);
    ::MultiByteToWideChar(CP_ACP, 0, pszClass, -1, w.data(), n);
    // A leading brace marks a class id in text form; any other text is looked up as a ProgID.
    if (w[0] == L'{')
        return ::CLSIDFromString(w.data(), pclsid);
    return ::CLSIDFromProgID(w.data(), pclsid);
}
}  // namespace

// ---- CWnd side --------------------------------------------------------------------------------
BOOL CWnd::CreateControlSite(COleControlContainer*, COleControlSite** ppSite, UINT, REFCLSID)
{
    // A null site with FALSE means there is no special site, and the container then makes a plain
    // COleControlSite.
    if (ppSite)
        *ppSite = nullptr;
    return FALSE;
}

BOOL CWnd::CreateControl(REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID, CFile* pPersist, BOOL bStorage, BSTR bstrLicKey)
{
    // A CWnd can carry one control only, so one that already has a window or a site is refused.
    // The parent needs a real window because the subclass is attached to it.
    if (m_hWnd || m_pCtrlSite || !pParentWnd || !pParentWnd->GetSafeHwnd())
        return FALSE;
    if (!AfxOleControlContainerEnabled()) {
        ::OutputDebugStringA("CWnd::CreateControl: AfxEnableControlContainer was not called\n");
        return FALSE;
    }
    COleControlContainer* pCont = pParentWnd->m_pCtrlCont;
    if (!pCont) {
        pCont = new COleControlContainer(pParentWnd);
        if (!::SetWindowSubclass(pParentWnd->m_hWnd, ContainerSubclassProc, kContainerSubclassId,
                                 reinterpret_cast<DWORD_PTR>(pCont))) {
            // Without the subclass nobody would tear the container down, so it is released at
            // once. m_pCtrlCont is set only after this point and never refers to a container that
            // lacks its teardown hook.
            pCont->InternalRelease();
            return FALSE;
        }
        pParentWnd->m_pCtrlCont = pCont;
    }
    // If this fails, the container stays attached to the parent and serves the next attempt.
    return pCont->CreateControl(this, clsid, lpszWindowName, dwStyle, rect, nID, pPersist, bStorage, bstrLicKey);
}

BOOL CWnd::CreateControl(LPCSTR pszClass, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID, CFile* pPersist, BOOL bStorage, BSTR bstrLicKey)
{
    CLSID clsid;
    if (FAILED(ClassIdFromString(pszClass, &clsid)))
        return FALSE;
    return CreateControl(clsid, lpszWindowName, dwStyle, rect, pParentWnd, nID, pPersist, bStorage, bstrLicKey);
}

IUnknown* CWnd::GetControlUnknown() { return m_pCtrlSite ? m_pCtrlSite->GetControlUnknown() : nullptr; }

COleControlSite* AFXAPI AfxGetControlSite(HWND hWnd)
{
    // The permanent lookup finds only windows already bound to a CWnd and makes no temporary
    // wrapper, which could not hold a site anyway.
    CWnd* pWnd = hWnd ? CWnd::FromHandlePermanent(hWnd) : nullptr;
    return pWnd ? pWnd->m_pCtrlSite : nullptr;
}

// ---- the container ----------------------------------------------------------------------------
BEGIN_INTERFACE_MAP(COleControlContainer, CCmdTarget)
    INTERFACE_PART(COleControlContainer, IID_IOleInPlaceFrame, OleIPFrame)
    INTERFACE_PART(COleControlContainer, IID_IOleInPlaceUIWindow, OleIPFrame)
    INTERFACE_PART(COleControlContainer, IID_IOleWindow, OleIPFrame)
    INTERFACE_PART(COleControlContainer, IID_IOleContainer, OleContainer)
    INTERFACE_PART(COleControlContainer, IID_IParseDisplayName, OleContainer)
END_INTERFACE_MAP()

COleControlContainer::COleControlContainer(CWnd* pWnd) : m_pWnd(pWnd) {}

COleControlContainer::~COleControlContainer()
{
    // Covers a container released without WM_DESTROY, as when subclassing fails; after the normal
    // teardown the list is already empty.
    DestroyAllControls();
    if (m_pActiveObject)
        m_pActiveObject->Release();
}

BOOL COleControlContainer::CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle,
                                         const RECT& rect, UINT nID, CFile* pPersist, BOOL bStorage,
                                         BSTR bstrLicKey, COleControlSite** ppNewSite)
{
    COleControlSite* pSite = nullptr;
    if (!m_pWnd->CreateControlSite(this, &pSite, nID, clsid) || !pSite)
        pSite = new COleControlSite(this);
    // The site is listed before its control is built, so the failure path below has to take it out
    // again.
    m_sites.push_back(pSite);
    HRESULT hr = pSite->CreateControl(pWndCtrl, clsid, lpszWindowName, dwStyle, rect, nID, pPersist, bStorage,
                                      bstrLicKey);
    if (FAILED(hr)) {
        // The pointer leaves the list before the release, which may delete the site; otherwise
        // m_sites would keep a dangling entry.
        RemoveSite(pSite);
        pSite->InternalRelease();
        return FALSE;
    }
    // Set on success only, and without an added reference.
    if (ppNewSite)
        *ppNewSite = pSite;
    return TRUE;
}

void COleControlContainer::RemoveSite(COleControlSite* pSite)
{
    // Drops the pointer without releasing it, and does nothing if the site is not listed.
    m_sites.erase(std::remove(m_sites.begin(), m_sites.end(), pSite), m_sites.end());
}

void COleControlContainer::DestroyAllControls()
{
    // DestroyControl removes the site from the list.
    while (!m_sites.empty()) {
        // Sites go newest first. The last element is fetched afresh on each pass because
        // DestroyControl changes the vector, which would invalidate an iterator.
        COleControlSite* pSite = m_sites.back();
        // A site that cannot be destroyed is unlisted by hand; otherwise back() would return it
        // again and the loop would not end.
        if (!pSite->DestroyControl())
            RemoveSite(pSite);
    }
    if (m_pActiveObject) {
        m_pActiveObject->Release();
        // Cleared so that the destructor, which runs this again, does not release the object
        // twice.
        m_pActiveObject = nullptr;
    }
}

COleControlSite* COleControlContainer::FindItem(UINT nID) const
{
    // If two controls share an id, the one created first is returned.
    for (COleControlSite* p : m_sites)
        if (p->m_nID == nID)
            return p;
    return nullptr;
}

// ---- IOleInPlaceFrame ----------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleControlContainer::XOleIPFrame::AddRef()
{
    // METHOD_PROLOGUE works out pThis, the enclosing container, from the address of this nested
    // part. The parts keep no count of their own: a reference on either one is a reference on the
    // container.
    METHOD_PROLOGUE(COleControlContainer, OleIPFrame)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlContainer::XOleIPFrame::Release()
{
    METHOD_PROLOGUE(COleControlContainer, OleIPFrame)
    return pThis->ExternalRelease();
}
STDMETHODIMP COleControlContainer::XOleIPFrame::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlContainer, OleIPFrame)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP COleControlContainer::XOleIPFrame::GetWindow(HWND* phwnd)
{
    METHOD_PROLOGUE(COleControlContainer, OleIPFrame)
    if (!phwnd)
        return E_POINTER;
    *phwnd = pThis->m_pWnd ? pThis->m_pWnd->GetSafeHwnd() : nullptr;
    // A container without a live window reports failure along with the null handle.
    return *phwnd ? S_OK : E_FAIL;
}
STDMETHODIMP COleControlContainer::XOleIPFrame::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
// The three border calls refuse tool space, so an active control cannot claim a strip of the frame
// for its toolbars.
STDMETHODIMP COleControlContainer::XOleIPFrame::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP COleControlContainer::XOleIPFrame::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP COleControlContainer::XOleIPFrame::SetBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
STDMETHODIMP COleControlContainer::XOleIPFrame::SetActiveObject(LPOLEINPLACEACTIVEOBJECT pActiveObject, LPCOLESTR)
{
    METHOD_PROLOGUE(COleControlContainer, OleIPFrame)
    if (pActiveObject)
        pActiveObject->AddRef();
    // The new object gets its reference before the old one is released. If both are the same
    // object holding its last reference here, the reverse order would destroy it. A null argument
    // just clears the field.
    if (pThis->m_pActiveObject)
        pThis->m_pActiveObject->Release();
    pThis->m_pActiveObject = pActiveObject;
    return S_OK;
}
STDMETHODIMP COleControlContainer::XOleIPFrame::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
// Menu, status text and modeless requests succeed without effect, so that a control can carry on
// activating though nothing is merged or shown.
STDMETHODIMP COleControlContainer::XOleIPFrame::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
STDMETHODIMP COleControlContainer::XOleIPFrame::RemoveMenus(HMENU) { return S_OK; }
STDMETHODIMP COleControlContainer::XOleIPFrame::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP COleControlContainer::XOleIPFrame::EnableModeless(BOOL) { return S_OK; }
// S_FALSE says the key was not used, so the control goes on handling it.
STDMETHODIMP COleControlContainer::XOleIPFrame::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// ---- IOleContainer ---------------------------------------------------------------------------------
STDMETHODIMP_(ULONG) COleControlContainer::XOleContainer::AddRef()
{
    METHOD_PROLOGUE(COleControlContainer, OleContainer)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) COleControlContainer::XOleContainer::Release()
{
    METHOD_PROLOGUE(COleControlContainer, OleContainer)
    return pThis->ExternalRelease();
}
STDMETHODIMP COleControlContainer::XOleContainer::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlContainer, OleContainer)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP COleControlContainer::XOleContainer::ParseDisplayName(LPBINDCTX, LPOLESTR, ULONG*, LPMONIKER* ppmk)
{
    // The out pointer is cleared even though the call is refused, so that the caller never reads a
    // stale value.
    if (ppmk)
        *ppmk = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP COleControlContainer::XOleContainer::EnumObjects(DWORD, LPENUMUNKNOWN* ppenum)
{
    if (ppenum)
        *ppenum = nullptr;
    return E_NOTIMPL;
}
// Accepted without counting anything: a lock does not extend the container's life beyond that of
// its window.
STDMETHODIMP COleControlContainer::XOleContainer::LockContainer(BOOL) { return S_OK; }
