// CHtmlView and its control site: the browser control hosted in a form view.
#include "afxhtml.h"

#include <exdispid.h>

// Hosts the WebBrowser ActiveX control as a child that fills the view, and puts a string-based
// interface in front of its COM one. Create makes the window, then the control, then fetches
// IWebBrowser2 into m_pBrowserApp; the navigation and status calls go through that pointer and
// fall back to a default while it is null. Events come back through the event sink map, are
// unpacked from VARIANTs and passed to the On... hooks. CHtmlControlSite takes the control's
// IDocHostUIHandler calls and forwards them to the view, whose versions here are the defaults.
IMPLEMENT_DYNCREATE(CHtmlView, CFormView)

namespace {

// {8856F961-340A-11D0-A96B-00C04FD705A2}
const CLSID kClsidWebBrowser = {0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};

// Event arguments may come as a VARIANT that only points to another one, so one level of reference
// is followed first. Null and anything that is not a string, directly or by reference, gives an
// empty string.
CString FromVariant(const VARIANT* v)
{
    if (v && v->vt == (VT_VARIANT | VT_BYREF))
        v = v->pvarVal;
    if (!v)
        return CString();
    if (v->vt == VT_BSTR)
        return CString(v->bstrVal);
    if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal)
        return CString(*v->pbstrVal);
    return CString();
}

BSTR ToBstr(LPCSTR s)
{
    // With length -1 the count includes the terminator: "abc" gives n = 4. SysAllocStringLen gets
    // 3 and adds room for the terminator itself, so the second conversion may write all 4
    // characters.
    int n = ::MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    BSTR b = ::SysAllocStringLen(nullptr, n > 0 ? n - 1 : 0);
    if (b && n > 1)
        ::MultiByteToWideChar(CP_ACP, 0, s, -1, b, n);
    return b;
}

// A VARIANT holding a string (empty when null).
struct StrVariant {
    // A null string leaves this VT_EMPTY, which the browser takes as an argument not given. The
    // BSTR is freed by the destructor, so an object must outlive the call it is passed to and must
    // not be copied, or the string would be freed twice.
    VARIANT v;
    explicit StrVariant(LPCSTR s)
    {
        ::VariantInit(&v);
        if (s) {
            v.vt = VT_BSTR;
            v.bstrVal = ToBstr(s);
        }
    }
    ~StrVariant() { ::VariantClear(&v); }
};

}  // namespace

// The cast picks the constructor that takes a template name over the one that takes a resource
// number. There is no template, which is why Create goes to CView::Create.
CHtmlView::CHtmlView() : CFormView((LPCSTR) nullptr) {}

CHtmlView::~CHtmlView()
{
    // Catches the case where OnDestroy did not run; after OnDestroy the pointer is null and
    // nothing is released twice.
    if (m_pBrowserApp)
        m_pBrowserApp->Release();
}

// A plain window (no template) with the browser filling it.
BOOL CHtmlView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    // The view's own painting must leave the browser's window alone.
    if (!CView::Create(lpszClassName, lpszWindowName, dwStyle | WS_CLIPCHILDREN, rect, pParentWnd, nID, pContext))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    // The child id must stay the one used in the event sink map, as events are matched to their
    // handlers by it.
    if (!m_wndBrowser.CreateControl(kClsidWebBrowser, lpszWindowName, WS_VISIBLE | WS_CHILD, client, this,
                                    AFX_IDW_PANE_FIRST)) {
        TRACE("CHtmlView::Create: the browser control could not be made\n");
        DestroyWindow();
        return FALSE;
    }
    LPUNKNOWN pUnk = m_wndBrowser.GetControlUnknown();
    HRESULT hr = pUnk ? pUnk->QueryInterface(IID_IWebBrowser2, (void**)&m_pBrowserApp) : E_NOINTERFACE;
    if (FAILED(hr)) {
        // Also covers a control without any IUnknown, where QueryInterface was not called. It must
        // be null before DestroyWindow, because OnDestroy runs from there and releases whatever it
        // finds.
        m_pBrowserApp = nullptr;
        TRACE("CHtmlView::Create: no IWebBrowser2 (0x%08lx)\n", hr);
        m_wndBrowser.DestroyWindow();
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Gives the control a site that also answers IDocHostUIHandler, whatever its id or class. The new
// site is handed over to the caller through ppSite.
BOOL CHtmlView::CreateControlSite(COleControlContainer* pContainer, COleControlSite** ppSite, UINT, REFCLSID)
{
    if (!ppSite)
        return FALSE;
    *ppSite = new CHtmlControlSite(pContainer, this);
    return TRUE;
}

void CHtmlView::OnSize(UINT nType, int cx, int cy)
{
    CFormView::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while CView::Create is still running, before the control has a window.
    if (::IsWindow(m_wndBrowser.m_hWnd))
        m_wndBrowser.MoveWindow(0, 0, cx, cy);
}

void CHtmlView::OnDestroy()
{
    // WM_DESTROY reaches a parent before its children are destroyed, so the browser is let go
    // while its window still exists.
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    CFormView::OnDestroy();
}

// ---- navigation ---------------------------------------------------------------------

void CHtmlView::Navigate(LPCSTR lpszURL, DWORD dwFlags, LPCSTR lpszTargetFrameName, LPCSTR lpszHeaders,
                         LPVOID lpvPostData, DWORD dwPostDataLen)
{
    // Without a browser or a URL the call does nothing. The result of the COM call is not passed
    // on either, so callers learn about the outcome from the events or from GetReadyState.
    if (!m_pBrowserApp || !lpszURL)
        return;
    BSTR url = ToBstr(lpszURL);
    VARIANT flags;
    ::VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = (LONG)dwFlags;
    StrVariant target(lpszTargetFrameName), headers(lpszHeaders);
    VARIANT post;
    ::VariantInit(&post);
    // Without data the VARIANT stays VT_EMPTY and the browser sends an ordinary GET. Otherwise the
    // bytes are copied into a SAFEARRAY of VT_UI1, so the caller's buffer is free again once the
    // call returns.
    if (lpvPostData && dwPostDataLen) {
        SAFEARRAY* psa = ::SafeArrayCreateVector(VT_UI1, 0, dwPostDataLen);
        if (psa) {
            void* data = nullptr;
            if (SUCCEEDED(::SafeArrayAccessData(psa, &data))) {
                memcpy(data, lpvPostData, dwPostDataLen);
                ::SafeArrayUnaccessData(psa);
            }
            // From here the VARIANT owns the array, and VariantClear after the call destroys it.
            post.vt = VT_ARRAY | VT_UI1;
            post.parray = psa;
        }
    }
    m_pBrowserApp->Navigate(url, &flags, &target.v, &post, &headers.v);
    ::VariantClear(&post);
    ::SysFreeString(url);
}

// Differs from Navigate in the form of the URL: Navigate2 takes it as a VARIANT, so StrVariant
// frees it and no SysFreeString is needed. The post data is packed the same way, so a change to
// one belongs in the other.
void CHtmlView::Navigate2(LPCSTR lpszURL, DWORD dwFlags, LPCSTR lpszTargetFrameName, LPCSTR lpszHeaders,
                          LPVOID lpvPostData, DWORD dwPostDataLen)
{
    if (!m_pBrowserApp || !lpszURL)
        return;
    StrVariant url(lpszURL), target(lpszTargetFrameName), headers(lpszHeaders);
    VARIANT flags;
    ::VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = (LONG)dwFlags;
    VARIANT post;
    ::VariantInit(&post);
    if (lpvPostData && dwPostDataLen) {
        SAFEARRAY* psa = ::SafeArrayCreateVector(VT_UI1, 0, dwPostDataLen);
        if (psa) {
            void* data = nullptr;
            if (SUCCEEDED(::SafeArrayAccessData(psa, &data))) {
                memcpy(data, lpvPostData, dwPostDataLen);
                ::SafeArrayUnaccessData(psa);
            }
            post.vt = VT_ARRAY | VT_UI1;
            post.parray = psa;
        }
    }
    m_pBrowserApp->Navigate2(&url.v, &flags, &target.v, &post, &headers.v);
    ::VariantClear(&post);
}

void CHtmlView::Stop()
{
    if (m_pBrowserApp)
        m_pBrowserApp->Stop();
}

void CHtmlView::Refresh()
{
    if (m_pBrowserApp)
        m_pBrowserApp->Refresh();
}

READYSTATE CHtmlView::GetReadyState() const
{
    // Also the answer while there is no browser, before Create and after OnDestroy.
    READYSTATE state = READYSTATE_UNINITIALIZED;
    if (m_pBrowserApp)
        m_pBrowserApp->get_ReadyState(&state);
    return state;
}

BOOL CHtmlView::GetBusy() const
{
    VARIANT_BOOL busy = VARIANT_FALSE;
    if (m_pBrowserApp)
        m_pBrowserApp->get_Busy(&busy);
    // VARIANT_TRUE is -1, so the comparison turns it into an ordinary TRUE of 1.
    return busy != VARIANT_FALSE;
}

// The pointer returned carries a reference that the caller must release. Any result other than
// S_OK, S_FALSE included, counts as no document, and a pointer delivered with it is released here.
LPDISPATCH CHtmlView::GetHtmlDocument() const
{
    LPDISPATCH pDisp = nullptr;
    if (m_pBrowserApp && m_pBrowserApp->get_Document(&pDisp) != S_OK && pDisp) {
        pDisp->Release();
        pDisp = nullptr;
    }
    return pDisp;
}

CString CHtmlView::GetLocationURL() const
{
    BSTR b = nullptr;
    if (m_pBrowserApp)
        m_pBrowserApp->get_LocationURL(&b);
    // The string is copied before the BSTR, which belongs to the caller of get_LocationURL, is
    // freed. SysFreeString accepts the null left when there is no browser.
    CString s(b);
    ::SysFreeString(b);
    return s;
}

CString CHtmlView::GetLocationName() const
{
    BSTR b = nullptr;
    if (m_pBrowserApp)
        m_pBrowserApp->get_LocationName(&b);
    CString s(b);
    ::SysFreeString(b);
    return s;
}

HRESULT CHtmlView::ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut)
{
    // E_FAIL stands for a missing browser; any other result is the control's own.
    return m_pBrowserApp ? m_pBrowserApp->ExecWB(cmdID, cmdexecopt, pvaIn, pvaOut) : E_FAIL;
}

OLECMDF CHtmlView::QueryStatusWB(OLECMDID cmdID) const
{
    // No flags set means the command is neither supported nor enabled, which is also the answer
    // without a browser.
    OLECMDF f = (OLECMDF)0;
    if (m_pBrowserApp)
        m_pBrowserApp->QueryStatusWB(cmdID, &f);
    return f;
}

// ---- events -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHtmlView, CFormView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CHtmlView, CFormView)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_BEFORENAVIGATE2, BeforeNavigate2,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_NAVIGATECOMPLETE2, NavigateComplete2, VTS_DISPATCH VTS_PVARIANT)
    ON_EVENT(CHtmlView, AFX_IDW_PANE_FIRST, DISPID_DOCUMENTCOMPLETE, DocumentComplete, VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

void CHtmlView::BeforeNavigate2(LPDISPATCH, VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                VARIANT* PostData, VARIANT* Headers, BOOL* Cancel)
{
    // Unpacks the raw event into plain types for OnBeforeNavigate2. Arguments of an unexpected
    // type do not stop the event: they arrive as an empty string, no posted bytes or flags of 0.
    CByteArray posted;
    const VARIANT* post = PostData;
    if (post && post->vt == (VT_VARIANT | VT_BYREF))
        post = post->pvarVal;
    if (post && post->vt == (VT_ARRAY | VT_UI1) && post->parray) {
        // The start values describe an empty array, so if the bounds cannot be read nothing is
        // copied. Both bounds are inclusive: 0 and 4 make 5 bytes.
        LONG lo = 0, hi = -1;
        ::SafeArrayGetLBound(post->parray, 1, &lo);
        ::SafeArrayGetUBound(post->parray, 1, &hi);
        void* data = nullptr;
        if (hi >= lo && SUCCEEDED(::SafeArrayAccessData(post->parray, &data))) {
            posted.SetSize(hi - lo + 1);
            memcpy(posted.GetData(), data, (size_t)(hi - lo + 1));
            ::SafeArrayUnaccessData(post->parray);
        }
    }
    DWORD flags = 0;
    const VARIANT* f = Flags;
    if (f && f->vt == (VT_VARIANT | VT_BYREF))
        f = f->pvarVal;
    if (f && f->vt == VT_I4)
        flags = (DWORD)f->lVal;
    // The hook works on a local that starts as FALSE, so a navigation goes ahead unless an
    // override sets it. The strings must live in named variables, since the hook only gets
    // pointers into them.
    BOOL cancel = FALSE;
    CString url = FromVariant(URL), target = FromVariant(TargetFrameName), headers = FromVariant(Headers);
    OnBeforeNavigate2(url, flags, target, posted, headers, &cancel);
    if (Cancel)
        *Cancel = cancel;
}

void CHtmlView::NavigateComplete2(LPDISPATCH, VARIANT* URL) { OnNavigateComplete2(FromVariant(URL)); }

void CHtmlView::DocumentComplete(LPDISPATCH, VARIANT* URL) { OnDocumentComplete(FromVariant(URL)); }

// Empty hooks for derived views; the pointers they receive are good only until the hook returns.
void CHtmlView::OnBeforeNavigate2(LPCSTR, DWORD, LPCSTR, CByteArray&, LPCSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCSTR) {}
void CHtmlView::OnDocumentComplete(LPCSTR) {}

// ---- host calls: documented defaults --------------------------------------------------

HRESULT CHtmlView::OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) { return S_FALSE; }
// E_NOTIMPL tells the control that the host has no wishes of its own, so it keeps its default
// settings.
HRESULT CHtmlView::OnGetHostInfo(DOCHOSTUIINFO*) { return E_NOTIMPL; }
HRESULT CHtmlView::OnShowUI(DWORD, LPOLEINPLACEACTIVEOBJECT, LPOLECOMMANDTARGET, LPOLEINPLACEFRAME,
                            LPOLEINPLACEUIWINDOW)
{
    // S_FALSE says that the host has shown no interface of its own and leaves menus and toolbars
    // to the control.
    return S_FALSE;
}
HRESULT CHtmlView::OnHideUI() { return S_OK; }
HRESULT CHtmlView::OnUpdateUI() { return S_OK; }
HRESULT CHtmlView::OnEnableModeless(BOOL) { return S_OK; }
HRESULT CHtmlView::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT CHtmlView::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT CHtmlView::OnResizeBorder(LPCRECT, LPOLEINPLACEUIWINDOW, BOOL) { return S_OK; }
// S_FALSE means the key was not used up here, so the control goes on to handle it.
HRESULT CHtmlView::OnTranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }
HRESULT CHtmlView::OnGetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }
HRESULT CHtmlView::OnGetDropTarget(LPDROPTARGET, LPDROPTARGET*) { return E_NOTIMPL; }
HRESULT CHtmlView::OnGetExternal(LPDISPATCH* lppDispatch)
{
    // Out pointers are nulled even though the call is declined, so that the control never sees a
    // leftover value. OnTranslateUrl and OnFilterDataObject do the same.
    if (lppDispatch)
        *lppDispatch = nullptr;
    return E_NOTIMPL;
}
HRESULT CHtmlView::OnTranslateUrl(DWORD, OLECHAR*, OLECHAR** ppchURLOut)
{
    if (ppchURLOut)
        *ppchURLOut = nullptr;
    // S_FALSE with a null result keeps the URL as it was.
    return S_FALSE;
}
HRESULT CHtmlView::OnFilterDataObject(LPDATAOBJECT, LPDATAOBJECT* ppDataObject)
{
    if (ppDataObject)
        *ppDataObject = nullptr;
    // Here too S_FALSE means no replacement, and the control uses its own data object.
    return S_FALSE;
}

// ---- the site -------------------------------------------------------------------------

CHtmlControlSite::CHtmlControlSite(COleControlContainer* pParentWnd, CHtmlView* pView)
    : COleControlSite(pParentWnd), m_pView(pView)
{
}

// Makes the nested DocHostUIHandler object reachable by QueryInterface on the site; interfaces not
// listed here are looked up in the COleControlSite map.
BEGIN_INTERFACE_MAP(CHtmlControlSite, COleControlSite)
    INTERFACE_PART(CHtmlControlSite, IID_IDocHostUIHandler, DocHostUIHandler)
END_INTERFACE_MAP()

STDMETHODIMP_(ULONG) CHtmlControlSite::XDocHostUIHandler::AddRef()
{
    // METHOD_PROLOGUE works back from the address of the nested object to the site that contains
    // it and names it pThis. The count is kept by the site, so the interface and the site live and
    // die together.
    METHOD_PROLOGUE(CHtmlControlSite, DocHostUIHandler)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) CHtmlControlSite::XDocHostUIHandler::Release()
{
    METHOD_PROLOGUE(CHtmlControlSite, DocHostUIHandler)
    return pThis->ExternalRelease();
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    // Asking the site keeps the COM identity rule: every interface of the object leads to the same
    // set of others.
    METHOD_PROLOGUE(CHtmlControlSite, DocHostUIHandler)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}

// Ends the calling method, since it declares pThis and returns. It brings its own semicolon and
// can stand only once in a body. A site without a view answers E_NOTIMPL.
#define SV_HTML_FORWARD(call)                                  \
    METHOD_PROLOGUE(CHtmlControlSite, DocHostUIHandler)        \
    return pThis->m_pView ? pThis->m_pView->call : E_NOTIMPL;

STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::ShowContextMenu(DWORD id, LPPOINT pt, LPUNKNOWN cmdt, LPDISPATCH disp)
{
    // The commas inside the inner parentheses do not split the macro argument, so a whole call can
    // be passed as one.
    SV_HTML_FORWARD(OnShowContextMenu(id, pt, cmdt, disp))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::GetHostInfo(DOCHOSTUIINFO* info) { SV_HTML_FORWARD(OnGetHostInfo(info)) }
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::ShowUI(DWORD id, LPOLEINPLACEACTIVEOBJECT obj, LPOLECOMMANDTARGET cmdt,
                                                         LPOLEINPLACEFRAME frame, LPOLEINPLACEUIWINDOW doc)
{
    SV_HTML_FORWARD(OnShowUI(id, obj, cmdt, frame, doc))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::HideUI() { SV_HTML_FORWARD(OnHideUI()) }
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::UpdateUI() { SV_HTML_FORWARD(OnUpdateUI()) }
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::EnableModeless(BOOL f) { SV_HTML_FORWARD(OnEnableModeless(f)) }
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::OnDocWindowActivate(BOOL f) { SV_HTML_FORWARD(OnDocWindowActivate(f)) }
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::OnFrameWindowActivate(BOOL f)
{
    SV_HTML_FORWARD(OnFrameWindowActivate(f))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::ResizeBorder(LPCRECT rc, LPOLEINPLACEUIWINDOW w, BOOL frame)
{
    SV_HTML_FORWARD(OnResizeBorder(rc, w, frame))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD id)
{
    SV_HTML_FORWARD(OnTranslateAccelerator(msg, group, id))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::GetOptionKeyPath(LPOLESTR* key, DWORD reserved)
{
    SV_HTML_FORWARD(OnGetOptionKeyPath(key, reserved))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::GetDropTarget(LPDROPTARGET in, LPDROPTARGET* out)
{
    SV_HTML_FORWARD(OnGetDropTarget(in, out))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::GetExternal(LPDISPATCH* disp) { SV_HTML_FORWARD(OnGetExternal(disp)) }
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::TranslateUrl(DWORD t, OLECHAR* in, OLECHAR** out)
{
    SV_HTML_FORWARD(OnTranslateUrl(t, in, out))
}
STDMETHODIMP CHtmlControlSite::XDocHostUIHandler::FilterDataObject(LPDATAOBJECT in, LPDATAOBJECT* out)
{
    SV_HTML_FORWARD(OnFilterDataObject(in, out))
}
#undef SV_HTML_FORWARD
