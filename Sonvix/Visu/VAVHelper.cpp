// The audio components' creation and binding (see VAVHelper.h).
#include "VAVHelper.h"

#include <afxdisp.h>

#include "KWFTrace.h"

namespace {
const char kSource[] = "VAVHelper";
}

HRESULT VAVHelper::Trace(HRESULT hr, int line) { return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, line, hr); }

namespace {
// The object's connection point for an event interface (one reference); failures traced.
HRESULT FindConnectionPoint(IUnknown* object, REFIID eventIid, IConnectionPoint** cp)
{
    *cp = nullptr;
    IConnectionPointContainer* cpc = nullptr;
    HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    if (FAILED(hr))
        return VAVHelper::Trace(hr, __LINE__);
    hr = cpc->FindConnectionPoint(eventIid, cp);
    // The container is no longer needed once the connection point is found; that one carries its
    // own reference, which the caller releases.
    cpc->Release();
    return FAILED(hr) ? VAVHelper::Trace(hr, __LINE__) : hr;
}
} // namespace

// `where` is a source line or, when Call reports a failed method, the slot number, so the traced
// number has to be read accordingly.
void VAVHelper::Raise(HRESULT hr, int where)
{
    Trace(hr, where);
    _com_issue_error(hr);
    throw _com_error(hr);  // a handler that returned
}

HRESULT VAVHelper::CreateControlInPlace(CWnd* parent, UINT placeholderId, UINT controlId, REFCLSID clsid, REFIID iid,
                                        CWnd& host, void** ppv)
{
    if (!ppv)
        return Trace(E_POINTER, __LINE__);
    *ppv = nullptr;
    if (!parent || !parent->m_hWnd)
        return Trace(E_FAIL, __LINE__);
    CRect rc;
    if (HWND placeholder = ::GetDlgItem(parent->m_hWnd, (int)placeholderId)) {
        ::GetWindowRect(placeholder, &rc);
        ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
        ::DestroyWindow(placeholder);
    } else {
        // No child with the placeholder's id: the control fills the parent.
        parent->GetClientRect(&rc);
    }
    if (!host.CreateControl(clsid, nullptr, WS_CHILD | WS_VISIBLE, rc, parent, controlId))
        return Trace(E_FAIL, __LINE__);
    // MFC hands this pointer out without adding a reference, so it is not released here. The
    // reference the caller gets comes from QueryInterface.
    IUnknown* unk = host.GetControlUnknown();
    const HRESULT hr = unk ? unk->QueryInterface(iid, ppv) : E_NOINTERFACE;
    if (FAILED(hr))
        return Trace(hr, __LINE__);
    return hr;
}

HRESULT VAVHelper::CreateObject(REFCLSID clsid, REFIID iid, DWORD clsContext, void** ppv)
{
    if (!ppv)
        return Trace(E_POINTER, __LINE__);
    *ppv = nullptr;
    HRESULT hr;
    if (clsContext & (CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) {
        IUnknown* unk = nullptr;
        hr = ::CoCreateInstance(clsid, nullptr, clsContext, IID_IUnknown, reinterpret_cast<void**>(&unk));
        if (SUCCEEDED(hr)) {
            // The server's object is put into the running state before its interface is asked for.
            hr = ::OleRun(unk);
            if (SUCCEEDED(hr))
                hr = unk->QueryInterface(iid, ppv);
            // Released on success and failure alike; on success the object lives on through the
            // reference in *ppv.
            unk->Release();
        }
    } else {
        hr = ::CoCreateInstance(clsid, nullptr, clsContext, iid, ppv);
    }
    return FAILED(hr) ? Trace(hr, __LINE__) : hr;
}

HRESULT VAVHelper::Advise(IUnknown* object, REFIID eventIid, IUnknown* sink, DWORD* cookie)
{
    if (!object || !sink || !cookie)
        return Trace(E_POINTER, __LINE__);
    *cookie = 0;
    IConnectionPoint* cp = nullptr;
    HRESULT hr = FindConnectionPoint(object, eventIid, &cp);
    if (FAILED(hr))
        return hr;
    hr = cp->Advise(sink, cookie);
    // The subscription does not need our reference to the connection point; Unadvise looks it up
    // again.
    cp->Release();
    return FAILED(hr) ? Trace(hr, __LINE__) : hr;
}

HRESULT VAVHelper::Unadvise(IUnknown* object, REFIID eventIid, DWORD* cookie)
{
    // Tested before the object, so cleaning up after a subscription that was not made gives
    // S_FALSE and no trace.
    if (!cookie || *cookie == 0)
        return S_FALSE;
    if (!object)
        return Trace(E_POINTER, __LINE__);
    IConnectionPoint* cp = nullptr;
    HRESULT hr = FindConnectionPoint(object, eventIid, &cp);
    if (FAILED(hr))
        return hr;
    // The cookie is cleared afterwards whatever the result, so the same subscription is not ended
    // twice. When the connection point itself is not found, the cookie keeps its value.
    hr = cp->Unadvise(*cookie);
    cp->Release();
    *cookie = 0;
    return FAILED(hr) ? Trace(hr, __LINE__) : hr;
}
