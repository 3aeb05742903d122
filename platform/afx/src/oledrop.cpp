// Drag and drop: COleDataSource::DoDragDrop, COleDropSource and COleDropTarget.
#include "afxole.h"

// Runs an OLE drag from both ends. COleDataSource::DoDragDrop sets up a COleDropSource, lets
// OnBeginDrag decide whether a press has become a drag, and then hands control to OLE's modal
// loop, which calls back through the nested XDropSource. On the receiving side, Register ties a
// COleDropTarget to one window, and OLE's calls on the nested XDropTarget become the overridable
// On... handlers. The target keeps the dragged data object and the last effect shown between those
// calls, and Drop relies on both.
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

// ---- the drop source ------------------------------------------------------------------------------
BEGIN_INTERFACE_MAP(COleDropSource, CCmdTarget)
    INTERFACE_PART(COleDropSource, IID_IDropSource, DropSource)
END_INTERFACE_MAP()

COleDropSource::COleDropSource() : m_rectStartDrag(0, 0, 0, 0) {}

UINT COleDropSource::GetDragDelay() { return (UINT)::GetProfileIntA("windows", "DragDelay", DD_DEFDRAGDELAY); }

// A metric of zero or less falls back to the OLE default, so the start rectangle does not
// collapse.
CSize COleDropSource::GetDragMinDist()
{
    int cx = ::GetSystemMetrics(SM_CXDRAG), cy = ::GetSystemMetrics(SM_CYDRAG);
    return CSize(cx > 0 ? cx : DD_DEFDRAGMINDIST, cy > 0 ? cy : DD_DEFDRAGMINDIST);
}

// Runs a small message loop until the press proves to be a drag or something else. Leaving
// m_rectStartDrag or holding the button for the delay gives TRUE; a button message, Escape, a
// released button or lost capture gives FALSE. m_dwButtonDrop and m_rectStartDrag must be set
// before the call, as DoDragDrop does.
BOOL COleDropSource::OnBeginDrag(CWnd* pWnd)
{
    m_bDragStarted = FALSE;
    HWND hCapture = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    // With no window there is no capture to watch, and the capture tests below are skipped.
    if (hCapture)
        ::SetCapture(hCapture);
    const DWORD start = ::GetTickCount();
    const DWORD delay = GetDragDelay();
    const bool leftDrag = (m_dwButtonDrop & MK_LBUTTON) != 0;
    for (;;) {
        if (hCapture && ::GetCapture() != hCapture)
            break;  // someone took the mouse away: no drag
        MSG msg;
        // The null window takes input for any window of this thread. The || removes at most one
        // message per pass, mouse before keyboard.
        if (::PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
            ::PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP || msg.message == WM_MBUTTONUP ||
                msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN)
                break;
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                break;
            if (msg.message == WM_MOUSEMOVE) {
                // The cursor is read in screen coordinates, the same ones DoDragDrop uses for its
                // default start rectangle.
                POINT pt;
                ::GetCursorPos(&pt);
                if (!m_rectStartDrag.PtInRect(pt)) {
                    m_bDragStarted = TRUE;
                    break;
                }
            }
        } else {
            // The button may have gone up before any message reached this thread.
            SHORT state = ::GetAsyncKeyState(leftDrag ? VK_LBUTTON : VK_RBUTTON);
            // GetAsyncKeyState reports physical buttons, while m_dwButtonDrop holds the logical
            // one, so swapped buttons need the opposite key code.
            if (::GetSystemMetrics(SM_SWAPBUTTON))
                state = ::GetAsyncKeyState(leftDrag ? VK_RBUTTON : VK_LBUTTON);
            if (!(state & 0x8000))
                break;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_MOUSE | QS_KEY);
        }
        // The unsigned subtraction stays right when the tick count wraps. With a delay of 0 the
        // drag starts on the first pass that did not break out above.
        if (::GetTickCount() - start >= delay) {
            m_bDragStarted = TRUE;
            break;
        }
    }
    // Capture may have moved to another window meanwhile; that window keeps it.
    if (hCapture && ::GetCapture() == hCapture)
        ::ReleaseCapture();
    return m_bDragStarted;
}

// Cancel is tested before drop, so the second button wins even if the first went up at the same
// time. For a left drag, MK_LBUTTON alone continues, MK_LBUTTON with MK_RBUTTON cancels, and
// neither one drops.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState)
{
    if (bEscapePressed || (dwKeyState & m_dwButtonCancel))
        return DRAGDROP_S_CANCEL;
    if (!(dwKeyState & m_dwButtonDrop))
        return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

STDMETHODIMP_(ULONG) COleDropSource::XDropSource::AddRef()
{
    // METHOD_PROLOGUE derives pThis, the enclosing object, from the address of the nested part.
    // The part has no count of its own: its references are those of the whole object.
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDropSource::XDropSource::Release()
{
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDropSource::XDropSource::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}

STDMETHODIMP COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState)
{
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->QueryContinueDrag(fEscapePressed, grfKeyState);
}

STDMETHODIMP COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect)
{
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->GiveFeedback(dwEffect);
}

// ---- running a drag -------------------------------------------------------------------------------
DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource* pDropSource)
{
    // Used when the caller gives no source. It lives on the stack, which is enough because
    // ::DoDragDrop returns only after the drag has ended.
    COleDropSource localSource;
    COleDropSource* pSource = pDropSource ? pDropSource : &localSource;

    // The button held now drops; the other one cancels.
    const bool swapped = ::GetSystemMetrics(SM_SWAPBUTTON) != 0;
    // Only the logical right button held by itself makes a right drag; both buttons or neither
    // count as a left drag.
    const bool right = (::GetAsyncKeyState(swapped ? VK_LBUTTON : VK_RBUTTON) & 0x8000) &&
                       !(::GetAsyncKeyState(swapped ? VK_RBUTTON : VK_LBUTTON) & 0x8000);
    pSource->m_dwButtonDrop = right ? MK_RBUTTON : MK_LBUTTON;
    pSource->m_dwButtonCancel = right ? MK_LBUTTON : MK_RBUTTON;

    if (lpRectStartDrag) {
        pSource->m_rectStartDrag = *lpRectStartDrag;
    } else {
        POINT pt;
        ::GetCursorPos(&pt);
        CSize d = COleDropSource::GetDragMinDist();
        // PtInRect leaves out the right and bottom edges, hence the + 1. With pt.x = 100 and d.cx
        // = 4 the rectangle runs from 96 to 105 and holds 96 to 104, so the drag starts at the
        // fifth pixel on either side.
        pSource->m_rectStartDrag.SetRect(pt.x - d.cx, pt.y - d.cy, pt.x + d.cx + 1, pt.y + d.cy + 1);
    }
    HWND hWnd = ::GetCapture();
    if (!hWnd)
        hWnd = ::GetFocus();
    if (!pSource->OnBeginDrag(hWnd ? CWnd::FromHandle(hWnd) : nullptr))
        return DROPEFFECT_NONE;

    DWORD effect = DROPEFFECT_NONE;
    // The most derived class's data object (a subclass may replace the part).
    LPDATAOBJECT pData = (LPDATAOBJECT)GetInterface(&IID_IDataObject);
    HRESULT hr = ::DoDragDrop(pData, &pSource->m_xDropSource, dwEffects, &effect);
    // A cancelled or failed drag reports no effect, whatever OLE left in the variable, so a caller
    // moving data does not delete its original.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// ---- the drop target ------------------------------------------------------------------------------
BEGIN_INTERFACE_MAP(COleDropTarget, CCmdTarget)
    INTERFACE_PART(COleDropTarget, IID_IDropTarget, DropTarget)
END_INTERFACE_MAP()

COleDropTarget::COleDropTarget() = default;

// m_hWnd is set only while registered, so a target that was never registered or is already revoked
// skips this.
COleDropTarget::~COleDropTarget()
{
    if (m_hWnd)
        COleDropTarget::Revoke();
}

// Serves one window at a time: a second call fails until Revoke. m_hWnd is stored only after both
// the lock and the registration succeed, so a failed call leaves the target ready for another try.
BOOL COleDropTarget::Register(CWnd* pWnd)
{
    if (!pWnd || !pWnd->GetSafeHwnd() || m_hWnd)
        return FALSE;
    LPUNKNOWN pUnk = GetControllingUnknown();
    // Keeps the target alive for OLE while registered.
    if (FAILED(::CoLockObjectExternal(pUnk, TRUE, FALSE)))
        return FALSE;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget))) {
        ::CoLockObjectExternal(pUnk, FALSE, FALSE);
        return FALSE;
    }
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

// Undoes Register in reverse and also lets go of a data object left from an unfinished drag. A
// repeated call returns at once.
void COleDropTarget::Revoke()
{
    if (!m_hWnd)
        return;
    ::RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
    m_dataObject.Release();
    ::CoLockObjectExternal(GetControllingUnknown(), FALSE, TRUE);
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
// -1 means "not handled here" and makes XDropTarget::Drop go on to OnDrop. Any other value,
// DROPEFFECT_NONE included, is taken as the final result.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) { return (DROPEFFECT)-1; }
void COleDropTarget::OnDragLeave(CWnd*) {}
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

// Fits the target's wish to what the source allows. The scroll flag is set aside first, since it
// is no part of the source's permissions, and put back at the end. Move wanted with only copy
// allowed gives copy; link wanted with copy and move allowed gives none; move plus scroll with
// only copy allowed gives copy plus scroll.
DROPEFFECT COleDropTarget::FilterEffect(DROPEFFECT wanted, DWORD allowed) const
{
    DROPEFFECT scroll = wanted & DROPEFFECT_SCROLL;
    DROPEFFECT e = wanted & ~DROPEFFECT_SCROLL;
    if (e != DROPEFFECT_NONE && (e & allowed) != e) {
        // What the target wants is not allowed by the source: copy in place of move, else none.
        e = (e & DROPEFFECT_MOVE) && (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    return e | scroll;
}

// OLE passes screen coordinates, while the handlers get client coordinates of the registered
// window.
static CPoint ClientPoint(HWND hWnd, POINTL pt)
{
    POINT p{pt.x, pt.y};
    ::ScreenToClient(hWnd, &p);
    return CPoint(p.x, p.y);
}

STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::AddRef()
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::Release()
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDropTarget::XDropTarget::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj);
}

STDMETHODIMP COleDropTarget::XDropTarget::DragEnter(LPDATAOBJECT pDataObj, DWORD grfKeyState, POINTL pt,
                                                    LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect)
        return E_INVALIDARG;
    // On entry *pdwEffect holds the effects the source permits, on return the chosen one. It is
    // saved before being cleared, so the early return below already reports none.
    DWORD allowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    if (!pThis->m_hWnd || !pDataObj)
        return S_OK;
    // This reference is for m_dataObject, which holds the object across the DragOver calls until
    // DragLeave or Drop releases it.
    pDataObj->AddRef();
    pThis->m_dataObject.Attach(pDataObj, TRUE);
    CWnd* pWnd = CWnd::FromHandle(pThis->m_hWnd);
    CPoint point = ClientPoint(pThis->m_hWnd, pt);
    DROPEFFECT e = DROPEFFECT_NONE;
    // A handler's C++ exception must not cross the COM boundary into OLE; it becomes "no drop"
    // instead.
    try {
        // Scrolling goes first: if OnDragScroll reports the scroll flag, OnDragEnter is not asked
        // for this call.
        e = pThis->OnDragScroll(pWnd, grfKeyState, point);
        if (!(e & DROPEFFECT_SCROLL))
            e = pThis->OnDragEnter(pWnd, &pThis->m_dataObject, grfKeyState, point);
    } catch (...) {
        e = DROPEFFECT_NONE;
    }
    // Remembered for Drop, which takes its effect from here and not from the key state.
    pThis->m_dwLastEffect = *pdwEffect = pThis->FilterEffect(e, allowed);
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect)
        return E_INVALIDARG;
    DWORD allowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    if (!pThis->m_hWnd)
        return S_OK;
    // DragOver receives no data object, so the handler gets the one attached in DragEnter.
    CWnd* pWnd = CWnd::FromHandle(pThis->m_hWnd);
    CPoint point = ClientPoint(pThis->m_hWnd, pt);
    DROPEFFECT e = DROPEFFECT_NONE;
    try {
        e = pThis->OnDragScroll(pWnd, grfKeyState, point);
        if (!(e & DROPEFFECT_SCROLL))
            e = pThis->OnDragOver(pWnd, &pThis->m_dataObject, grfKeyState, point);
    } catch (...) {
        e = DROPEFFECT_NONE;
    }
    pThis->m_dwLastEffect = *pdwEffect = pThis->FilterEffect(e, allowed);
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragLeave()
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (pThis->m_hWnd) {
        try {
            pThis->OnDragLeave(CWnd::FromHandle(pThis->m_hWnd));
        } catch (...) {
        }
    }
    // Released even if the window is gone or the handler threw, so the source's data is not kept
    // past the drag.
    pThis->m_dataObject.Release();
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::Drop(LPDATAOBJECT pDataObj, DWORD grfKeyState, POINTL pt,
                                               LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect)
        return E_INVALIDARG;
    DWORD allowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    if (!pThis->m_hWnd || !pDataObj) {
        // The object attached by DragEnter still has to go, although nothing is dropped.
        pThis->m_dataObject.Release();
        return S_OK;
    }
    pDataObj->AddRef();
    pThis->m_dataObject.Attach(pDataObj, TRUE);
    CWnd* pWnd = CWnd::FromHandle(pThis->m_hWnd);
    CPoint point = ClientPoint(pThis->m_hWnd, pt);
    DROPEFFECT result = DROPEFFECT_NONE;
    try {
        // The drop takes the effect the target showed last (what the user saw); the key
        // state given with the drop may already lack the modifiers that chose it.
        (void)grfKeyState;
        // The remembered effect is checked again against what the source allows now, and the
        // scroll flag is removed because it is no drop result.
        DROPEFFECT e = pThis->FilterEffect(pThis->m_dwLastEffect, allowed) & ~DROPEFFECT_SCROLL;
        // OnDropEx is asked first, even when e is none. Only its -1 leads on to OnDragLeave or
        // OnDrop, and a FALSE from OnDrop leaves the result at none.
        DROPEFFECT ex = pThis->OnDropEx(pWnd, &pThis->m_dataObject, e, allowed, point);
        if (ex != (DROPEFFECT)-1)
            result = ex;
        else if (e == DROPEFFECT_NONE)
            pThis->OnDragLeave(pWnd);  // nothing to drop here: the drag just ends
        else if (pThis->OnDrop(pWnd, &pThis->m_dataObject, e, point))
            result = e;
    } catch (...) {
        result = DROPEFFECT_NONE;
    }
    *pdwEffect = result;
    pThis->m_dataObject.Release();
    return S_OK;
}
