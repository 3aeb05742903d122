/*
 * Puts a child window into an OLE container's window and shows a derived class's picture in it, or
 * in a device context the container supplies. A verb leads to activation, which asks the client
 * site for a parent and a position and creates the window; the site must therefore be set first.
 * The window procedure finds its object through the window's user data and passes painting and
 * mouse input on to it. Pictures for the window go through an off-screen bitmap, those for the
 * container are painted directly. Whoever ends the window first cuts the link in the user data, so
 * later messages get default handling.
 */
#include "VavControl.h"

namespace vav {

HINSTANCE ModuleInstance();

static const char kWindowClass[] = "KwVavControl";

static bool RegisterControlClass()
{
    WNDCLASSA wc = {};
    // The class is registered once for the module; every later control finds it here.
    if (GetClassInfoA(ModuleInstance(), kWindowClass, &wc)) return true;
    // A DC of its own: a frame drawn at once needs no new visible region from the window system.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = &VavControl::WndProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return RegisterClassA(&wc) != 0;
}

VavControl::VavControl(const CLSID& clsid, const IID& iid, const IID* events, int lastSlot)
    : VavObject(clsid, iid, events, lastSlot)
{
}

// The user data is cleared before the window goes, because messages sent by DestroyWindow would
// otherwise reach an object whose derived part, with its Paint, is already gone. WM_NCDESTROY then
// does not reach the object either, so the buffer is freed here.
VavControl::~VavControl()
{
    if (m_hwnd) {
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    FreeBuffer();
    if (m_inPlaceSite) m_inPlaceSite->Release();
    if (m_site) m_site->Release();
    if (m_adviseHolder) m_adviseHolder->Release();
    if (m_viewSink) m_viewSink->Release();
}

// Every interface base has its own vtable, so the pointer must be cast to the exact base asked
// for. IOleWindow is a base of two of them and is answered through IOleInPlaceObject. No reference
// is added here.
void* VavControl::QueryMore(REFIID riid)
{
    if (riid == IID_IOleObject) return static_cast<IOleObject*>(this);
    if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) return static_cast<IOleInPlaceObject*>(this);
    if (riid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
    if (riid == IID_IOleControl) return static_cast<IOleControl*>(this);
    if (riid == IID_IPersistStreamInit || riid == IID_IPersist) return static_cast<IPersistStreamInit*>(this);
    if (riid == IID_IViewObject || riid == IID_IViewObject2) return static_cast<IViewObject2*>(this);
    return nullptr;
}

STDMETHODIMP VavControl::SetClientSite(IOleClientSite* site)
{
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference.
    if (site) site->AddRef();
    if (m_site) m_site->Release();
    m_site = site;
    return S_OK;
}

STDMETHODIMP VavControl::GetClientSite(IOleClientSite** pp)
{
    if (!pp) return E_POINTER;
    *pp = m_site;
    if (m_site) m_site->AddRef();
    return S_OK;
}

STDMETHODIMP VavControl::Close(DWORD)
{
    InPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP VavControl::GetMoniker(DWORD, DWORD, IMoniker** pp)
{
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP VavControl::GetClipboardData(DWORD, IDataObject** pp)
{
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP VavControl::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT rc)
{
    // The verb's site only fills a gap; one set before stays.
    if (site && !m_site) SetClientSite(site);
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
        return Activate(rc);
    case OLEIVERB_HIDE:
        if (m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
        return S_OK;
    default:
        // Negative verbs are predefined by OLE, positive ones would be the control's own, and it
        // has none.
        return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
}

// Shows the window if there is one, else creates it at the place the site names. Success leaves
// m_hwnd and m_inPlaceSite both set; every failure leaves both as they were.
HRESULT VavControl::Activate(LPCRECT rcHint)
{
    if (m_hwnd) {
        ShowWindow(m_hwnd, SW_SHOW);
        return S_OK;
    }
    if (!m_site) return VAV_TRACE_HR(E_UNEXPECTED);
    IOleInPlaceSite* ips = nullptr;
    HRESULT hr = m_site->QueryInterface(IID_IOleInPlaceSite, (void**)&ips);
    if (FAILED(hr)) return VAV_TRACE_HR(hr);
    // S_FALSE is a refusal too, so a test with SUCCEEDED would not do.
    if (ips->CanInPlaceActivate() != S_OK) {
        ips->Release();
        return VAV_TRACE_HR(E_FAIL);
    }
    // From here on the site counts the control as active, so each failure below must call
    // OnInPlaceDeactivate before it releases the site.
    ips->OnInPlaceActivate();
    HWND parent = nullptr;
    ips->GetWindow(&parent);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos = {}, clip = {};
    OLEINPLACEFRAMEINFO fi = {};
    fi.cb = sizeof fi;
    // Only the position is used, so the frame and document interfaces are released at once. With
    // neither a context nor a hint the rectangle stays empty until SetObjectRects gives one.
    if (SUCCEEDED(ips->GetWindowContext(&frame, &doc, &pos, &clip, &fi))) {
        if (frame) frame->Release();
        if (doc) doc->Release();
    } else if (rcHint) {
        pos = *rcHint;
    }
    if (!parent || !RegisterControlClass()) {
        ips->OnInPlaceDeactivate();
        ips->Release();
        return VAV_TRACE_HR(E_FAIL);
    }
    // The last argument hands the object to WM_NCCREATE, which stores it in the window's user
    // data.
    m_hwnd = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, pos.left, pos.top,
                             pos.right - pos.left, pos.bottom - pos.top, parent, nullptr, ModuleInstance(), this);
    if (!m_hwnd) {
        ips->OnInPlaceDeactivate();
        ips->Release();
        return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    }
    // The reference from QueryInterface passes to the member; InPlaceDeactivate or the destructor
    // releases it.
    m_inPlaceSite = ips;
    return S_OK;
}

STDMETHODIMP VavControl::EnumVerbs(IEnumOLEVERB** pp)
{
    if (pp) *pp = nullptr;
    // Sends the container to the registry for the verbs.
    return OLE_S_USEREG;
}

STDMETHODIMP VavControl::GetUserClassID(CLSID* p)
{
    if (!p) return E_POINTER;
    *p = m_clsid;
    return S_OK;
}

STDMETHODIMP VavControl::GetUserType(DWORD, LPOLESTR* p)
{
    if (p) *p = nullptr;
    return OLE_S_USEREG;
}

STDMETHODIMP VavControl::SetExtent(DWORD aspect, SIZEL* s)
{
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!s) return E_POINTER;
    m_extent = *s;
    return S_OK;
}

STDMETHODIMP VavControl::GetExtent(DWORD aspect, SIZEL* s)
{
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!s) return E_POINTER;
    *s = m_extent;
    return S_OK;
}

STDMETHODIMP VavControl::Advise(IAdviseSink* sink, DWORD* cookie)
{
    // The holder is made at the first Advise, so the other advise methods must expect it to be
    // null.
    if (!m_adviseHolder) {
        HRESULT hr = CreateOleAdviseHolder(&m_adviseHolder);
        if (FAILED(hr)) return VAV_TRACE_HR(hr);
    }
    return m_adviseHolder->Advise(sink, cookie);
}

STDMETHODIMP VavControl::Unadvise(DWORD cookie)
{
    return m_adviseHolder ? m_adviseHolder->Unadvise(cookie) : OLE_E_NOCONNECTION;
}

STDMETHODIMP VavControl::EnumAdvise(IEnumSTATDATA** pp)
{
    if (pp) *pp = nullptr;
    return m_adviseHolder ? m_adviseHolder->EnumAdvise(pp) : E_FAIL;
}

STDMETHODIMP VavControl::GetMiscStatus(DWORD, DWORD* p)
{
    if (!p) return E_POINTER;
    *p = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
         OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

STDMETHODIMP VavControl::GetWindow(HWND* p)
{
    if (!p) return E_POINTER;
    *p = m_hwnd;
    return m_hwnd ? S_OK : E_FAIL;
}

// Can be called at any time, also twice or after the site's window has destroyed this one. The
// member is cleared before the site is told, so a call back into this method finds nothing left to
// release.
STDMETHODIMP VavControl::InPlaceDeactivate()
{
    if (m_hwnd) {
        SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }
    if (m_inPlaceSite) {
        IOleInPlaceSite* ips = m_inPlaceSite;
        m_inPlaceSite = nullptr;
        ips->OnInPlaceDeactivate();
        ips->Release();
    }
    return S_OK;
}

STDMETHODIMP VavControl::SetObjectRects(LPCRECT pos, LPCRECT)
{
    if (!pos) return E_POINTER;
    // The clipping rectangle is not used, and without a window the position is not kept.
    if (m_hwnd)
        SetWindowPos(m_hwnd, nullptr, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

STDMETHODIMP VavControl::GetControlInfo(CONTROLINFO* p)
{
    if (!p) return E_POINTER;
    p->hAccel = nullptr;
    p->cAccel = 0;
    p->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP VavControl::GetSizeMax(ULARGE_INTEGER* p)
{
    if (!p) return E_POINTER;
    p->QuadPart = 0;
    return S_OK;
}

// Paints straight into the container's device context without the buffer. Missing bounds mean the
// window's client area, and an empty area succeeds with nothing drawn.
STDMETHODIMP VavControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds, LPCRECTL,
                              BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR)
{
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!hdc) return E_INVALIDARG;
    RECT rc;
    if (bounds) {
        rc = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    } else if (m_hwnd) {
        GetClientRect(m_hwnd, &rc);
    } else {
        return E_INVALIDARG;
    }
    if (rc.right <= rc.left || rc.bottom <= rc.top) return S_OK;
    Paint(hdc, rc);
    return S_OK;
}

// Holds one sink at a time, and null removes it. The aspects and flags are not stored, so
// GetAdvise reports fixed values.
STDMETHODIMP VavControl::SetAdvise(DWORD, DWORD, IAdviseSink* sink)
{
    if (sink) sink->AddRef();
    if (m_viewSink) m_viewSink->Release();
    m_viewSink = sink;
    return S_OK;
}

STDMETHODIMP VavControl::GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink)
{
    if (aspects) *aspects = DVASPECT_CONTENT;
    if (advf) *advf = 0;
    if (sink) {
        *sink = m_viewSink;
        if (m_viewSink) m_viewSink->AddRef();
    }
    return S_OK;
}

void VavControl::Invalidate()
{
    if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
    if (m_viewSink) m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
}

void VavControl::Redraw()
{
    if (m_viewSink) m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
    if (!m_hwnd) return;
    if (!(GetWindowLongPtrA(m_hwnd, GWL_STYLE) & WS_VISIBLE)) {
        InvalidateRect(m_hwnd, nullptr, FALSE);  // drawn when it shows
        return;
    }
    // Drawn at once: an invalidation and a paint message for every frame cost several round
    // trips to the window system, many times a second.
    if (HDC dc = GetDC(m_hwnd)) {
        PaintBuffered(dc);
        ReleaseDC(m_hwnd, dc);
    }
}

// The picture is drawn off screen first (no flicker at 30 ms), into a bitmap kept while the
// window keeps its size.
void VavControl::PaintBuffered(HDC dc)
{
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    if (rc.right <= 0 || rc.bottom <= 0) return;
    // The bitmap fits one client size only, so a resize makes a new one at the next paint.
    if (!m_buffer || m_bufferSize.cx != rc.right || m_bufferSize.cy != rc.bottom) {
        FreeBuffer();
        m_buffer = CreateCompatibleDC(dc);
        m_bufferBitmap = m_buffer ? CreateCompatibleBitmap(dc, rc.right, rc.bottom) : nullptr;
        // Without a bitmap the picture is still drawn, directly and perhaps with flicker.
        // FreeBuffer drops a device context that was made before the bitmap failed.
        if (!m_bufferBitmap) {
            FreeBuffer();
            Paint(dc, rc);
            return;
        }
        m_bufferOld = SelectObject(m_buffer, m_bufferBitmap);
        m_bufferSize = {rc.right, rc.bottom};
    }
    Paint(m_buffer, rc);
    BitBlt(dc, 0, 0, rc.right, rc.bottom, m_buffer, 0, 0, SRCCOPY);
}

// A bitmap cannot be deleted while a device context holds it, so the old one is selected back
// first. Everything is reset, so repeated calls and a half-built buffer are fine.
void VavControl::FreeBuffer()
{
    if (m_buffer) {
        if (m_bufferOld) SelectObject(m_buffer, m_bufferOld);
        DeleteDC(m_buffer);
    }
    if (m_bufferBitmap) DeleteObject(m_bufferBitmap);
    m_buffer = nullptr;
    m_bufferBitmap = nullptr;
    m_bufferOld = nullptr;
    m_bufferSize = {0, 0};
}

LRESULT CALLBACK VavControl::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<VavControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after the link is cut, have no object.
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_ERASEBKGND:
        // Claims the background is erased, since the buffered picture covers the whole client
        // area; erasing first would flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        self->PaintBuffered(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEMOVE:
        // A mouse handler may make the container release the control, so a reference is held for
        // the call. The object is not touched after the Release.
        self->AddRef();
        self->OnMouse(msg, wp, lp);
        self->Release();
        break;
    case WM_NCDESTROY:
        // The site's window may go before the control is deactivated.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        // Keeps InPlaceDeactivate and the destructor from destroying a dead handle. m_inPlaceSite
        // stays set, so a later deactivation still tells the site.
        self->m_hwnd = nullptr;
        self->FreeBuffer();
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace vav
