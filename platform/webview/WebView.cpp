// The control: activation, automation, events, loading, drawing and host calls.
#include "WebView.h"

#include <exdispid.h>
#include <shlwapi.h>
#include <wininet.h>
#include <windowsx.h>

// The linker places this symbol at the start of the module, so its address serves as the instance
// handle for the window classes and windows.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace webview {

// {5F3A1C20-8E4B-4C7D-9A61-2B7E0D4C9A11}
const CLSID CLSID_SvWebView = {0x5f3a1c20, 0x8e4b, 0x4c7d, {0x9a, 0x61, 0x2b, 0x7e, 0x0d, 0x4c, 0x9a, 0x11}};

namespace {

const char kWndClass[] = "SvWebViewWindow";       // the control's window
const char kDocClass[] = "SvWebViewDocument";     // the page inside it
// Posted by StartNavigation to the control's window, where it runs FinishNavigation.
const UINT WM_SV_LOAD = WM_APP + 1;
// Fetch tests this before it appends a block, so the text can end up to one block longer.
// FinishNavigation cuts it to the exact size.
const size_t kMaxPage = 4 * 1024 * 1024;

// Serves both window classes. The object pointer comes from the last argument of CreateWindowEx
// and is kept in the window's user data without a reference. Before it is set, and after
// DestroyWindows has cleared it, messages get the default handling.
LRESULT CALLBACK StaticWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // Stored before the lookup below, so that WM_NCCREATE itself already reaches WndProc, which
    // records the window handle there.
    if (msg == WM_NCCREATE)
        ::SetWindowLongPtrA(h, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lp)->lpCreateParams);
    auto* self = (CWebView*)::GetWindowLongPtrA(h, GWLP_USERDATA);
    if (self)
        return self->WndProc(h, msg, wp, lp);
    return ::DefWindowProcA(h, msg, wp, lp);
}

// The variable is read again for each navigation, not once at start.
bool Stalled()
{
    char v[8];
    return ::GetEnvironmentVariableA("SV_WEBVIEW_STALL", v, sizeof(v)) > 0 && v[0] == '1';
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    return ::StrCmpNIA(s.c_str(), prefix, lstrlenA(prefix)) == 0;
}

// Accepts a string, a reference to a string, or a reference to another variant, which is unwrapped
// by recursion. Other types give an empty string, which Navigate2 rejects as an invalid argument.
std::string UrlFromVariant(const VARIANT* v)
{
    if (!v)
        return {};
    if (v->vt == VT_BSTR)
        return Narrow(v->bstrVal);
    if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal)
        return Narrow(*v->pbstrVal);
    if (v->vt == (VT_VARIANT | VT_BYREF))
        return UrlFromVariant(v->pvarVal);
    return {};
}

}  // namespace

CWebView::CWebView()
{
    // Paired with the decrement in the destructor, so the module's count covers the whole life of
    // the control.
    InterlockedIncrement(&g_objects);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = (HINSTANCE)&__ImageBase;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWndClass;
    wc.style = CS_DBLCLKS;
    ::RegisterClassA(&wc);  // fails harmlessly when the class is there
    // The page window differs from the control's window just in name and cursor. Both share
    // StaticWndProc, and WndProc tells them apart by handle.
    wc.lpszClassName = kDocClass;
    wc.hCursor = ::LoadCursor(nullptr, IDC_HAND);
    ::RegisterClassA(&wc);
}

// Takes the windows down without their messages reaching this object any more.
void CWebView::DestroyWindows()
{
    // The document window is a child of the control's window and goes first. Destroying the parent
    // first would take the child with it and leave its handle stale.
    for (HWND* h : {&m_hDoc, &m_hWnd}) {
        if (*h) {
            // The member is cleared by hand, because with the user data at zero the WM_NCDESTROY
            // cases in WndProc no longer run for this window.
            HWND w = *h;
            *h = nullptr;
            ::SetWindowLongPtrA(w, GWLP_USERDATA, 0);
            ::DestroyWindow(w);
        }
    }
}

CWebView::~CWebView()
{
    // The windows go before the members are released, so that no message can reach an object that
    // is half taken down.
    DestroyWindows();
    // Slots emptied by Unadvise are null. The others still hold the reference taken in Advise.
    for (IDispatch* p : m_sinks)
        if (p)
            p->Release();
    if (m_doc)
        m_doc->Release();
    if (m_site)
        m_site->Release();
    InterlockedDecrement(&g_objects);
}

STDMETHODIMP CWebView::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown has to give the same pointer on each request, since COM compares it for identity.
    // The casts matter because each base interface has its own address inside the object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser || iid == IID_IWebBrowserApp ||
        iid == IID_IWebBrowser2)
        *ppv = static_cast<IWebBrowser2*>(this);
    else if (iid == IID_IOleObject)
        *ppv = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
        *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IOleInPlaceActiveObject)
        *ppv = static_cast<IOleInPlaceActiveObject*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
        *ppv = static_cast<IProvideClassInfo2*>(this);
    else if (iid == IID_IPersist || iid == IID_IPersistStreamInit)
        *ppv = static_cast<IPersistStreamInit*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWebView::AddRef() { return InterlockedIncrement(&m_ref); }

STDMETHODIMP_(ULONG) CWebView::Release()
{
    // The count is kept in a local variable because m_ref is gone after the delete.
    LONG r = InterlockedDecrement(&m_ref);
    if (r == 0)
        delete this;
    return r;
}

// ---- host --------------------------------------------------------------------------

IDocHostUIHandler* CWebView::HostHandler()
{
    // The host is asked anew on each call. A returned handler carries a reference that the caller
    // releases; null means there is no site or it does not offer the interface.
    IDocHostUIHandler* h = nullptr;
    if (m_site && SUCCEEDED(m_site->QueryInterface(IID_IDocHostUIHandler, (void**)&h)))
        return h;
    return nullptr;
}

// Asks the host for its options once it is known.
void CWebView::AskHost()
{
    IDocHostUIHandler* h = HostHandler();
    if (!h)
        return;
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof(info);
    if (SUCCEEDED(h->GetHostInfo(&info))) {
        m_hostFlags = info.dwFlags;
        Log("hostinfo size=%lu flags=0x%lx", info.cbSize, info.dwFlags);
        // The strings were allocated by the host with the COM task allocator, and the receiver has
        // to free them.
        if (info.pchHostCss)
            ::CoTaskMemFree(info.pchHostCss);
        if (info.pchHostNS)
            ::CoTaskMemFree(info.pchHostNS);
    }
    LPOLESTR key = nullptr;
    HRESULT hr = h->GetOptionKeyPath(&key, 0);
    // A host without a key may answer S_FALSE, which SUCCEEDED would accept, so S_OK and a
    // non-null string are both required. The path is copied before it is freed below.
    if (hr == S_OK && key) {
        m_optionKey = key;
        Log("optionkey %s", Narrow(key).c_str());
    } else {
        Log("optionkey none hr=0x%08lx", hr);
    }
    if (key)
        ::CoTaskMemFree(key);
    h->Release();
}

// Null detaches the control from its host. A new site is asked for its options at once, before any
// window has to exist.
STDMETHODIMP CWebView::SetClientSite(IOleClientSite* site)
{
    if (m_site)
        m_site->Release();
    m_site = site;
    if (m_site) {
        m_site->AddRef();
        AskHost();
    }
    return S_OK;
}

STDMETHODIMP CWebView::GetClientSite(IOleClientSite** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = m_site;
    if (m_site)
        m_site->AddRef();
    return S_OK;
}

// Takes down the windows and nothing more. The site, the event sinks and the loaded page are kept
// until the object itself goes.
STDMETHODIMP CWebView::Close(DWORD)
{
    InPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP CWebView::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT pos)
{
    // The four verbs all create the window. OLEIVERB_UIACTIVATE additionally tells the site that
    // the control became UI active.
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_SHOW &&
        verb != OLEIVERB_PRIMARY)
        return OLEOBJ_S_INVALIDVERB;
    // The site is set before anything else, because it is asked below whether activation is
    // allowed.
    if (site && site != m_site)
        SetClientSite(site);
    // Already active: further calls change nothing and send no more notifications to the site.
    if (m_hWnd)
        return S_OK;
    if (!parent)
        return E_INVALIDARG;
    IOleInPlaceSite* ip = nullptr;
    if (m_site)
        m_site->QueryInterface(IID_IOleInPlaceSite, (void**)&ip);
    // S_FALSE is the site's way of refusing and counts as success in COM, so the result is
    // compared with S_OK itself.
    if (ip && ip->CanInPlaceActivate() != S_OK) {
        ip->Release();
        return E_FAIL;
    }
    if (ip)
        ip->OnInPlaceActivate();
    // Without a rectangle, the one from an earlier SetObjectRects or DoVerb is used.
    if (pos)
        m_pos = *pos;
    // Passing this lets StaticWndProc find the object during creation. A rectangle of {10, 20,
    // 310, 220} gives a window of 300 by 200 at 10, 20 in the parent.
    m_hWnd = ::CreateWindowExA(0, kWndClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, m_pos.left,
                               m_pos.top, m_pos.right - m_pos.left, m_pos.bottom - m_pos.top, parent, nullptr,
                               (HINSTANCE)&__ImageBase, this);
    if (ip) {
        if (verb == OLEIVERB_UIACTIVATE)
            ip->OnUIActivate();
        ip->Release();
    }
    return m_hWnd ? S_OK : HRESULT_FROM_WIN32(::GetLastError());
}

// Reports the class of the system's browser control, not CLSID_SvWebView. GetClassID gives the
// same answer.
STDMETHODIMP CWebView::GetUserClassID(CLSID* p)
{
    if (!p)
        return E_POINTER;
    *p = CLSID_WebBrowser;
    return S_OK;
}

// The flags tell the container, among other things, to set the client site before it does anything
// else, which lets AskHost run early.
STDMETHODIMP CWebView::GetMiscStatus(DWORD, DWORD* p)
{
    if (!p)
        return E_POINTER;
    *p = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
         OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
}

// Fails with a null handle until DoVerb has created the window.
STDMETHODIMP CWebView::GetWindow(HWND* p)
{
    if (!p)
        return E_POINTER;
    *p = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

STDMETHODIMP CWebView::InPlaceDeactivate()
{
    // Without a window the site is not told again, so Close after a deactivation does nothing.
    if (!m_hWnd)
        return S_OK;
    DestroyWindows();
    IOleInPlaceSite* ip = nullptr;
    if (m_site && SUCCEEDED(m_site->QueryInterface(IID_IOleInPlaceSite, (void**)&ip))) {
        ip->OnInPlaceDeactivate();
        ip->Release();
    }
    return S_OK;
}

// The clipping rectangle is ignored. The position is stored even without a window, so that a later
// DoVerb can use it. With one, the resulting WM_SIZE also resizes the document window.
STDMETHODIMP CWebView::SetObjectRects(LPCRECT pos, LPCRECT)
{
    if (!pos)
        return E_POINTER;
    m_pos = *pos;
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, nullptr, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

// Keys go to the host first: what it takes never reaches the page.
STDMETHODIMP CWebView::TranslateAccelerator(LPMSG msg)
{
    if (!msg || (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST))
        return S_FALSE;
    IDocHostUIHandler* h = HostHandler();
    HRESULT hr = S_FALSE;
    if (h) {
        hr = h->TranslateAccelerator(msg, nullptr, 0);
        h->Release();
    }
    // Failures and a missing handler also become S_FALSE, which tells the container to go on
    // dispatching the key.
    return hr == S_OK ? S_OK : S_FALSE;
}

// ---- events ------------------------------------------------------------------------

STDMETHODIMP CWebView::FindConnectionPoint(REFIID iid, IConnectionPoint** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    // The control is its own connection point and has just this one. A pointer to it counts as a
    // reference to the control and keeps it alive.
    if (iid != DIID_DWebBrowserEvents2)
        return CONNECT_E_NOCONNECTION;
    *pp = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CWebView::GetConnectionInterface(IID* p)
{
    if (!p)
        return E_POINTER;
    *p = DIID_DWebBrowserEvents2;
    return S_OK;
}

STDMETHODIMP CWebView::GetConnectionPointContainer(IConnectionPointContainer** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CWebView::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    IDispatch* d = nullptr;
    // The event interface is tried first, then plain IDispatch. Either will do, because events are
    // delivered through Invoke alone. The reference from QueryInterface stays with m_sinks until
    // Unadvise or the destructor.
    if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, (void**)&d)) &&
        FAILED(sink->QueryInterface(IID_IDispatch, (void**)&d)))
        return CONNECT_E_CANNOTCONNECT;
    m_sinks.push_back(d);
    *cookie = (DWORD)m_sinks.size();
    return S_OK;
}

STDMETHODIMP CWebView::Unadvise(DWORD cookie)
{
    // Cookies start at 1. Zero, a number never handed out and a sink already disconnected are
    // refused.
    if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1])
        return CONNECT_E_NOCONNECTION;
    IDispatch* d = m_sinks[cookie - 1];
    // The slot is emptied, not erased, because erasing would shift the cookies of later sinks.
    // After cookies 1 and 2 are given out and 1 is disconnected, the next sink gets 3.
    m_sinks[cookie - 1] = nullptr;
    d->Release();
    return S_OK;
}

// Lets a host that looks for the default event interface learn its identifier without a type
// library.
STDMETHODIMP CWebView::GetGUID(DWORD kind, GUID* p)
{
    if (!p)
        return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
        return E_INVALIDARG;
    *p = DIID_DWebBrowserEvents2;
    return S_OK;
}

void CWebView::Fire(DISPID id, DISPPARAMS* params)
{
    AddRef();  // a handler may release the control
    // The loop runs over a copy, since a handler may call Advise and make m_sinks move its
    // storage.
    std::vector<IDispatch*> sinks = m_sinks;
    for (IDispatch* d : sinks) {
        if (!d)
            continue;
        // Keeps the sink alive through its own call, even if it disconnects itself there.
        d->AddRef();
        d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
        d->Release();
    }
    // This can be the last reference, so no member may be used after it.
    Release();
}

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel); true
// when a handler cancelled.
bool CWebView::FireBeforeNavigate(const std::string& url)
{
    // Automation passes arguments in reverse: args[6] is the first parameter and args[0] the last.
    VARIANT vUrl, vEmpty[4], args[7];
    ::VariantInit(&vUrl);
    vUrl.vt = VT_BSTR;
    vUrl.bstrVal = AllocBstr(url);
    for (VARIANT& v : vEmpty)
        ::VariantInit(&v);
    // All sinks write to this one variable, so the last one to set it decides.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    args[6].vt = VT_DISPATCH;
    args[6].pdispVal = static_cast<IWebBrowser2*>(this);
    args[5].vt = VT_VARIANT | VT_BYREF;
    args[5].pvarVal = &vUrl;
    // Fills the four parameters between URL and Cancel: i = 0 goes to args[4], the flags, and i =
    // 3 to args[1], the headers. They are sent as empty variants.
    for (int i = 0; i < 4; i++) {
        args[4 - i].vt = VT_VARIANT | VT_BYREF;
        args[4 - i].pvarVal = &vEmpty[i];
    }
    args[0].vt = VT_BOOL | VT_BYREF;
    args[0].pboolVal = &cancel;
    DISPPARAMS dp = {args, nullptr, 7, 0};
    Fire(DISPID_BEFORENAVIGATE2, &dp);
    ::VariantClear(&vUrl);
    return cancel != VARIANT_FALSE;
}

// For the events that take the browser object and the address, again in reverse order. The address
// is a separate string made for the call and freed after it.
void CWebView::FireUrlEvent(DISPID id, const std::string& url)
{
    VARIANT vUrl, args[2];
    ::VariantInit(&vUrl);
    vUrl.vt = VT_BSTR;
    vUrl.bstrVal = AllocBstr(url);
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = static_cast<IWebBrowser2*>(this);
    args[0].vt = VT_VARIANT | VT_BYREF;
    args[0].pvarVal = &vUrl;
    DISPPARAMS dp = {args, nullptr, 2, 0};
    Fire(id, &dp);
    ::VariantClear(&vUrl);
}

// ---- navigation --------------------------------------------------------------------

STDMETHODIMP CWebView::Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
{
    if (!url)
        return E_INVALIDARG;
    StartNavigation(Narrow(url));
    return S_OK;
}

// The flags, target frame, post data and headers are ignored, as in Navigate.
STDMETHODIMP CWebView::Navigate2(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*)
{
    std::string u = UrlFromVariant(url);
    if (u.empty())
        return E_INVALIDARG;
    StartNavigation(u);
    return S_OK;
}

void CWebView::StartNavigation(const std::string& url)
{
    // Asked before any state changes, so a cancelled navigation leaves the present page and ready
    // state as they were.
    if (FireBeforeNavigate(url))
        return;
    // A second call before the load replaces the address. Two messages are then queued: the first
    // loads the newer address, and the second finds nothing pending.
    m_pending = url;
    m_state = READYSTATE_LOADING;
    if (Stalled())
        return;  // the page keeps loading
    // With a window the load is posted, so the caller returns before the page and its completion
    // events arrive. Without one there is nowhere to post, and the load runs inside this call.
    if (m_hWnd)
        ::PostMessageA(m_hWnd, WM_SV_LOAD, 0, 0);
    else
        FinishNavigation();
}

// Runs synchronously, so a slow server holds up the thread of the window. False means that nothing
// could be opened or the scheme is not handled, and the caller then shows an error page.
bool CWebView::Fetch(const std::string& url, std::string& html)
{
    html.clear();
    if (StartsWithNoCase(url, "about:")) {
        // The text after the six characters of "about:" is the page itself: "about:<p>Hi</p>"
        // gives "<p>Hi</p>".
        html = url == "about:blank" ? std::string() : url.substr(6);
        return true;
    }
    if (StartsWithNoCase(url, "file:")) {
        char path[MAX_PATH];
        DWORD n = sizeof(path);
        if (FAILED(::PathCreateFromUrlA(url.c_str(), path, &n, 0)))
            return false;
        HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        char buf[16384];
        DWORD got = 0;
        // A read error ends the loop like the end of the file, and what was read so far is shown.
        while (::ReadFile(h, buf, sizeof(buf), &got, nullptr) && got > 0 && html.size() < kMaxPage)
            html.append(buf, got);
        ::CloseHandle(h);
        return true;
    }
    if (StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:")) {
        // Connects directly, without the proxy settings of the system.
        HINTERNET net = ::InternetOpenA("SvWebView", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        if (!net)
            return false;
        HINTERNET req = ::InternetOpenUrlA(net, url.c_str(), nullptr, 0,
                                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI, 0);
        // A handle is enough for success. A server's error reply such as 404 also gives one, and
        // its body is shown as the page.
        bool ok = req != nullptr;
        if (req) {
            char buf[16384];
            DWORD got = 0;
            while (::InternetReadFile(req, buf, sizeof(buf), &got) && got > 0 && html.size() < kMaxPage)
                html.append(buf, got);
            ::InternetCloseHandle(req);
        }
        ::InternetCloseHandle(net);
        return ok;
    }
    return false;
}

void CWebView::FinishNavigation()
{
    // Stop, or an earlier message that already took the address, leaves nothing to load here.
    if (m_pending.empty())
        return;
    std::string url = m_pending;
    m_pending.clear();
    std::string html;
    // A failed load still becomes a document with the requested address, and the usual two events
    // follow.
    if (!Fetch(url, html))
        html = "<p>Die Seite kann nicht angezeigt werden.</p>";
    if (html.size() > kMaxPage)
        html.resize(kMaxPage);
    // Just the control's own reference is dropped. A client that still holds the old document can
    // go on using it.
    if (m_doc)
        m_doc->Release();
    m_doc = new CDocument(url, html);
    m_runs = ParseHtml(html);
    // The old rectangles belong to the previous page. Until the next drawing fills the list again,
    // a click finds no link.
    m_links.clear();
    if (m_hWnd && !m_hDoc) {
        // The first page brings the document window, which fills the control.
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        ::CreateWindowExA(0, kDocClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, rc.right, rc.bottom, m_hWnd,
                          nullptr, (HINSTANCE)&__ImageBase, this);
    }
    // The repaint leads through Paint to DrawPage, which also collects the new links.
    if (m_hDoc)
        ::InvalidateRect(m_hDoc, nullptr, TRUE);
    FireUrlEvent(DISPID_NAVIGATECOMPLETE2, url);
    // Set between the two events: get_Document still returns S_FALSE during NavigateComplete2 and
    // gives the new page during DocumentComplete.
    m_state = READYSTATE_COMPLETE;
    FireUrlEvent(DISPID_DOCUMENTCOMPLETE, url);
}

// No list of visited pages is kept, so there is nothing to go back to.
STDMETHODIMP CWebView::GoBack() { return E_FAIL; }

// A full new navigation to the same address, which handlers of BeforeNavigate2 can cancel. Without
// a page it succeeds and does nothing.
STDMETHODIMP CWebView::Refresh()
{
    if (m_doc)
        StartNavigation(m_doc->m_url);
    return S_OK;
}

STDMETHODIMP CWebView::Refresh2(VARIANT*) { return Refresh(); }

STDMETHODIMP CWebView::Stop()
{
    // A load message already in the queue then finds no address and returns. The state falls back
    // to complete if an earlier page is still shown. No event is fired.
    m_pending.clear();
    if (m_state == READYSTATE_LOADING)
        m_state = m_doc ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
    return S_OK;
}

STDMETHODIMP CWebView::get_Application(IDispatch** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = static_cast<IWebBrowser2*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP CWebView::get_Document(IDispatch** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    // While a new page loads, the old document is withheld, although it is still on the screen.
    if (!m_doc || m_state != READYSTATE_COMPLETE)
        return S_FALSE;
    *pp = static_cast<IHTMLDocument2*>(m_doc);
    m_doc->AddRef();
    return S_OK;
}

STDMETHODIMP CWebView::get_LocationName(BSTR* p)
{
    if (!p)
        return E_POINTER;
    std::string name;
    if (m_doc) {
        name = HtmlTitle(m_doc->m_html);
        // A page without a title is named by its address.
        if (name.empty())
            name = m_doc->m_url;
    }
    *p = AllocBstr(name);
    return S_OK;
}

STDMETHODIMP CWebView::get_LocationURL(BSTR* p)
{
    if (!p)
        return E_POINTER;
    *p = AllocBstr(m_doc ? m_doc->m_url : std::string());
    return S_OK;
}

STDMETHODIMP CWebView::get_Busy(VARIANT_BOOL* p)
{
    if (!p)
        return E_POINTER;
    *p = m_state == READYSTATE_LOADING ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CWebView::get_ReadyState(READYSTATE* p)
{
    if (!p)
        return E_POINTER;
    *p = m_state;
    return S_OK;
}

STDMETHODIMP CWebView::get_HWND(SHANDLE_PTR* p)
{
    if (!p)
        return E_POINTER;
    *p = (SHANDLE_PTR)m_hWnd;
    return S_OK;
}

STDMETHODIMP CWebView::QueryStatusWB(OLECMDID cmd, OLECMDF* p)
{
    if (!p)
        return E_POINTER;
    // These four commands are the ones ExecWB carries out, so a command added there belongs here
    // too. They are reported as enabled even when no page is loaded.
    switch (cmd) {
    case OLECMDID_PRINT:
    case OLECMDID_PAGESETUP:
    case OLECMDID_REFRESH:
    case OLECMDID_STOP:
        *p = (OLECMDF)(OLECMDF_SUPPORTED | OLECMDF_ENABLED);
        return S_OK;
    default:
        *p = (OLECMDF)0;
        return OLECMDERR_E_NOTSUPPORTED;
    }
}

STDMETHODIMP CWebView::ExecWB(OLECMDID cmd, OLECMDEXECOPT opt, VARIANT*, VARIANT*)
{
    switch (cmd) {
    case OLECMDID_PRINT:
        return PrintPage(false, opt);
    case OLECMDID_PAGESETUP:
        return PrintPage(true, opt);
    case OLECMDID_REFRESH:
        return Refresh();
    case OLECMDID_STOP:
        return Stop();
    default:
        return OLECMDERR_E_NOTSUPPORTED;
    }
}

// ---- window ------------------------------------------------------------------------

LRESULT CWebView::WndProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        // Messages of the creation arrive before CreateWindowEx returns.
        char cls[64] = {};
        ::GetClassNameA(hWnd, cls, sizeof(cls));
        (lstrcmpiA(cls, kDocClass) == 0 ? m_hDoc : m_hWnd) = hWnd;
    }
    // For the document window m_hDoc was set just above, so even its first messages pass this test
    // and go to the second switch.
    if (hWnd != m_hDoc) {
        // The control's window: loading, and the document window follows its size.
        switch (msg) {
        case WM_SV_LOAD:
            FinishNavigation();
            return 0;
        case WM_SIZE:
            if (m_hDoc)
                ::SetWindowPos(m_hDoc, nullptr, 0, 0, LOWORD(lp), HIWORD(lp), SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        // Focus given to the control is handed on, because the keys are handled by the document
        // window.
        case WM_SETFOCUS:
            if (m_hDoc)
                ::SetFocus(m_hDoc);
            return 0;
        case WM_ERASEBKGND: {
            RECT rc;
            ::GetClientRect(hWnd, &rc);
            ::FillRect((HDC)wp, &rc, (HBRUSH)::GetStockObject(WHITE_BRUSH));
            return 1;
        }
        // Also reached when the host destroys the parent window, so the handle does not outlive
        // the window.
        case WM_NCDESTROY:
            m_hWnd = nullptr;
            break;
        }
        return ::DefWindowProcA(hWnd, msg, wp, lp);
    }
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hWnd, &ps);
        Paint(dc);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    // Claims the background as erased. Paint covers the whole area from its bitmap, and erasing
    // first would flicker.
    case WM_ERASEBKGND:
        return 1;
    // The wrapping depends on the width, so the whole page is laid out again, not just the
    // uncovered strip.
    case WM_SIZE:
        ::InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    // A click does not give a child window the focus by itself, and without it no keys would
    // arrive.
    case WM_LBUTTONDOWN:
        ::SetFocus(hWnd);
        return 0;
    case WM_LBUTTONUP: {
        POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // The loop ends right after the navigation starts, because a handler called from there may
        // lead to a change of m_links.
        for (const Link& l : m_links) {
            if (::PtInRect(&l.rc, pt)) {
                std::string target = ResolveUrl(m_doc ? m_doc->m_url : std::string(), l.href);
                Log("click %s", target.c_str());
                StartNavigation(target);
                break;
            }
        }
        return 0;
    }
    case WM_CONTEXTMENU: {
        // This message carries screen coordinates, which are what the host's handler and
        // TrackPopupMenu both take, so nothing is converted.
        POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        IDocHostUIHandler* h = HostHandler();
        HRESULT hr = S_FALSE;
        if (h) {
            hr = h->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pt, nullptr, nullptr);
            h->Release();
        }
        Log("contextmenu host=0x%08lx shown=%d", hr, hr != S_OK);
        // S_OK means the host dealt with the menu. With the test log on, none is opened either,
        // since it would wait for a user.
        if (hr != S_OK && !Logging()) {
            HMENU menu = ::CreatePopupMenu();
            ::AppendMenuA(menu, MF_STRING, 1, "&Aktualisieren");
            ::AppendMenuA(menu, MF_STRING, 2, "&Drucken...");
            // TPM_RETURNCMD gives back the chosen item directly instead of sending WM_COMMAND, and
            // zero when the menu is dismissed.
            int cmd = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hWnd, nullptr);
            ::DestroyMenu(menu);
            if (cmd == 1)
                Refresh();
            else if (cmd == 2)
                PrintPage(false, OLECMDEXECOPT_PROMPTUSER);
        }
        return 0;
    }
    case WM_GETDLGCODE:
        // Asks a dialog that holds the control to leave Tab, Enter and the arrow keys to the page.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // A key that is down sets the high bit, which makes the result negative. Ctrl+P is logged
        // as "key Ctrl+0x50".
        bool ctrl = ::GetKeyState(VK_CONTROL) < 0, alt = ::GetKeyState(VK_MENU) < 0;
        if (wp != VK_CONTROL && wp != VK_MENU && wp != VK_SHIFT)
            Log("key %s%s0x%02X", ctrl ? "Ctrl+" : "", alt ? "Alt+" : "", (unsigned)wp);
        if (wp == VK_F5)
            Refresh();
        else if (ctrl && wp == 'P')
            PrintPage(false, OLECMDEXECOPT_PROMPTUSER);
        // Alt combinations go on to the default handling, which the system needs for Alt+F4 and
        // the menu keys.
        if (msg == WM_SYSKEYDOWN)
            break;
        return 0;
    }
    case WM_NCDESTROY:
        // With the handle cleared, the next FinishNavigation creates a new document window if the
        // control's window still exists.
        m_hDoc = nullptr;
        break;
    }
    return ::DefWindowProcA(hWnd, msg, wp, lp);
}

}  // namespace webview
