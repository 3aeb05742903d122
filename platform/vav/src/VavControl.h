// A windowed control: in-place activation in the site's window, drawing on request
// (window or IViewObject::Draw), persistence without state.
#pragma once

#include "VavObject.h"

namespace vav {

// Base for controls with a picture: a derived class must supply Paint and may override OnMouse,
// while the container's side is handled here. Much of the OLE surface is answered with fixed
// results, as the control has no menus, no accelerators and no stored state.
class VavControl : public VavObject,
                   public IOleObject,
                   public IOleInPlaceObject,
                   public IOleInPlaceActiveObject,
                   public IOleControl,
                   public IPersistStreamInit,
                   public IViewObject2 {
public:
    VavControl(const CLSID& clsid, const IID& iid, const IID* events, int lastSlot);
    ~VavControl() override;

    // Each interface base brings its own IUnknown. These three overrides lead all of them to the
    // one reference count and the one lookup in VavObject.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return VavObject::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return VavObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return VavObject::Release(); }

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** pp) override;
    // Host names are accepted and not kept.
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD) override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** pp) override;
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject** pp) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT rc) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** pp) override;
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* p) override;
    STDMETHODIMP GetUserType(DWORD, LPOLESTR* p) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* s) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* s) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** pp) override;
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* p) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
    // IOleWindow / IOleInPlaceObject / IOleInPlaceActiveObject
    STDMETHODIMP GetWindow(HWND* p) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
    // S_FALSE says the key was not used, so the container goes on handling it.
    STDMETHODIMP TranslateAccelerator(LPMSG) override { return S_FALSE; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* p) override;
    STDMETHODIMP OnMnemonic(MSG*) override { return S_OK; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }
    // IPersistStreamInit (no state)
    STDMETHODIMP GetClassID(CLSID* p) override { return GetUserClassID(p); }
    // Never changed, so a container need not save it. A control that gains state must change this
    // together with Load, Save and GetSizeMax, which now agree on zero bytes.
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return S_OK; }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return S_OK; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* p) override;
    STDMETHODIMP InitNew() override { return S_OK; }
    // IViewObject2
    STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds, LPCRECTL,
                      BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override;
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override { return E_NOTIMPL; }
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) override;
    // The view's extent is the same stored size as the object's; index and target device make no
    // difference.
    STDMETHODIMP GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL s) override { return GetExtent(aspect, s); }

    // The picture into `rc` of `dc`.
    virtual void Paint(HDC dc, const RECT& rc) = 0;
    // Mouse input of the control's window (events for those that have them).
    virtual void OnMouse(UINT, WPARAM, LPARAM) {}
    // Null while the control is not active in place.
    HWND Hwnd() const { return m_hwnd; }
    // Marks the picture as out of date and leaves the drawing to the next paint message, so
    // several calls in a row may cost one paint. The container's view sink is told as well, with
    // or without a window.
    void Invalidate();
    // Shows a new picture of new samples at once.
    void Redraw();

    static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);

protected:
    void* QueryMore(REFIID riid) override;
    // The rectangle is used only when the site cannot give its window context.
    HRESULT Activate(LPCRECT rc);

    // Holds a reference, taken in SetClientSite; activation fails without it.
    IOleClientSite* m_site = nullptr;
    // Set by a successful Activate until InPlaceDeactivate; while it is set, the site is still
    // owed an OnInPlaceDeactivate.
    IOleInPlaceSite* m_inPlaceSite = nullptr;
    IOleAdviseHolder* m_adviseHolder = nullptr;
    IAdviseSink* m_viewSink = nullptr;
    // Set only while the window exists: cleared on deactivation and when the window is destroyed
    // from outside.
    HWND m_hwnd = nullptr;
    // In units of 0.01 mm, 2540 to the inch: 205 * 2540 / 96 is about 5424 and 154 * 2540 / 96
    // about 4075. SetExtent replaces it without resizing the window.
    SIZEL m_extent = {5424, 4075};  // 205 x 154 pixels at 96 dpi

private:
    // Needs a window, as it takes the size from the client area.
    void PaintBuffered(HDC dc);
    void FreeBuffer();

    // The off-screen picture. After PaintBuffered the device context and bitmap are either both
    // there or both null.
    HDC m_buffer = nullptr;
    HBITMAP m_bufferBitmap = nullptr;
    // The bitmap the device context came with, which must be selected back before ours is deleted.
    HGDIOBJ m_bufferOld = nullptr;
    // The client size the bitmap was made for; zero when there is none.
    SIZE m_bufferSize = {0, 0};
};

}  // namespace vav
