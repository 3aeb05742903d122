// The browser control of the test prefixes: an in-place activated control with the
// browser's automation interface, its events through a connection point, a document
// object of the page, host calls through IDocHostUIHandler, and GDI drawing of a small
// HTML subset with clickable links. Pages: "about:<html>", "about:blank", file: paths and
// http: through WinINet.
//
// For tests: SV_WEBVIEW_LOG names a file that receives the keys, host calls and
// page-setup values seen (print and page setup then show and print nothing);
// SV_WEBVIEW_STALL=1 keeps every page loading for ever.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>
#include <mshtmhst.h>

#include <string>
#include <vector>

#include "ComStubs.h"
#include "HtmlText.h"

namespace webview {

// {5F3A1C20-8E4B-4C7D-9A61-2B7E0D4C9A11}
extern const CLSID CLSID_SvWebView;

// Takes a printf-style format. Text from pages or the registry is passed as an argument and not as
// the format, since it may contain percent signs.
void Log(const char* fmt, ...);
// When true, PrintPage stops after logging and the context menu stays closed, so a test does not
// wait at a dialog.
bool Logging();
std::string Narrow(const wchar_t* w);
std::wstring Wide(const std::string& s);
// The result belongs to the caller. The property getters pass it on to their client, and the event
// methods free it with VariantClear.
BSTR AllocBstr(const std::string& s);

// Changed with interlocked operations in the constructor and destructor of the control and in the
// destructor of the document.
extern LONG g_objects;  // live objects of the module

class CWebView;

// The page shown: its address and text.
class CDocument final : public StubHTMLDocument2, public StubHTMLDocument3 {
public:
    // The new object starts with one reference, which FinishNavigation keeps in CWebView::m_doc.
    CDocument(const std::string& url, const std::string& html);
    STDMETHODIMP QueryInterface(REFIID, void**) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // Both base interfaces derive from IDispatch, and these four methods serve both. Late-bound
    // calls by name fail, so clients need the typed interfaces.
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { *p = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    // IHTMLDocument2
    STDMETHODIMP get_body(IHTMLElement** p) override;
    STDMETHODIMP get_location(IHTMLLocation** p) override;
    STDMETHODIMP get_URL(BSTR* p) override;
    STDMETHODIMP get_title(BSTR* p) override;
    STDMETHODIMP get_readyState(BSTR* p) override;
    // IHTMLDocument3
    STDMETHODIMP get_documentElement(IHTMLElement** p) override;

    // The address as it was navigated to. Refresh loads it again, and relative links are resolved
    // against it.
    std::string m_url;
    // The page's source after the size limit was applied. Titles are read from it on demand.
    std::string m_html;

private:
    // Private, so that a client cannot delete the document or put it on the stack and has to work
    // through the reference count.
    ~CDocument() { InterlockedDecrement(&g_objects); }
    LONG m_ref = 1;
};

// One object plays the control, its connection point and its class information, with a single
// reference count for all of them. A host normally sets the site, activates with DoVerb and then
// navigates, though a page can also load without a window. Apart from the counts nothing is
// locked, so calls belong on the thread that created the windows.
class CWebView final : public StubWebBrowser2,
                 public IOleObject,
                 public IOleInPlaceObject,
                 public IOleInPlaceActiveObject,
                 public IConnectionPointContainer,
                 public IConnectionPoint,
                 public IProvideClassInfo2,
                 public IPersistStreamInit {
public:
    CWebView();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID, void**) override;
    // This one override serves every base interface, so a reference taken through any of them
    // keeps the whole object alive.
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IDispatch (no type information: callers use the interface)
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { *p = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    // IWebBrowser2
    STDMETHODIMP GoBack() override;
    STDMETHODIMP Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override;
    STDMETHODIMP Navigate2(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override;
    STDMETHODIMP Refresh() override;
    STDMETHODIMP Refresh2(VARIANT*) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP get_Application(IDispatch** pp) override;
    STDMETHODIMP get_Document(IDispatch** pp) override;
    STDMETHODIMP get_LocationName(BSTR* p) override;
    STDMETHODIMP get_LocationURL(BSTR* p) override;
    STDMETHODIMP get_Busy(VARIANT_BOOL* p) override;
    STDMETHODIMP get_ReadyState(READYSTATE* p) override;
    STDMETHODIMP get_HWND(SHANDLE_PTR* p) override;
    STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF*) override;
    STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override;
    // This setting and the two after it are accepted and dropped, so a host that sets them gets no
    // error.
    STDMETHODIMP put_Silent(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return S_OK; }
    STDMETHODIMP put_Visible(VARIANT_BOOL) override { return S_OK; }
    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite*) override;
    STDMETHODIMP GetClientSite(IOleClientSite**) override;
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP Close(DWORD) override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* p) override;
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    // The size is accepted but not stored, because the control takes its size from the rectangles
    // in DoVerb and SetObjectRects.
    STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
    STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    // The IOleObject overload for view notifications, which is refused. Browser events use the
    // overload that takes an IUnknown.
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* p) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
    // IOleWindow (both in-place interfaces)
    STDMETHODIMP GetWindow(HWND* p) override;
    // Accepted without effect, like the activation and border calls further down, so that a host's
    // usual sequence does not stop at an error.
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    // IOleInPlaceObject
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    STDMETHODIMP SetObjectRects(LPCRECT, LPCRECT) override;
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
    // IOleInPlaceActiveObject
    STDMETHODIMP TranslateAccelerator(LPMSG) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID, IConnectionPoint**) override;
    // IConnectionPoint (DWebBrowserEvents2, the only one)
    STDMETHODIMP GetConnectionInterface(IID*) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override;
    STDMETHODIMP Advise(IUnknown*, DWORD*) override;
    STDMETHODIMP Unadvise(DWORD) override;
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
    // IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetGUID(DWORD, GUID*) override;
    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID* p) override { return GetUserClassID(p); }
    // S_FALSE means there is nothing to save. Load and Save succeed without touching the stream.
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return S_OK; }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return S_OK; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() override { return S_OK; }

    // Public because StaticWndProc, a free function, calls it. It handles both windows.
    LRESULT WndProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp);

private:
    // Private, so the object ends through Release and has to be created on the heap.
    ~CWebView();
    // Used by InPlaceDeactivate and the destructor. It does nothing for a window that is already
    // gone.
    void DestroyWindows();
    // First half of a load: asks the handlers, notes the address and schedules or calls
    // FinishNavigation, which does the rest.
    void StartNavigation(const std::string& url);
    void FinishNavigation();
    bool Fetch(const std::string& url, std::string& html);
    // Calls the sinks one after another on the current thread. Their code may call back into the
    // control before this returns.
    void Fire(DISPID id, DISPPARAMS* params);
    bool FireBeforeNavigate(const std::string& url);
    void FireUrlEvent(DISPID id, const std::string& url);
    void Paint(HDC dc);
    // collectLinks also chooses between screen and paper measures, so it is true just for the
    // window.
    void DrawPage(HDC dc, const RECT& area, bool collectLinks);
    IDocHostUIHandler* HostHandler();
    void AskHost();
    HRESULT PrintPage(bool setupOnly, OLECMDEXECOPT opt);

    // The first reference belongs to whoever creates the control.
    LONG m_ref = 1;
    // Holds a reference, replaced in SetClientSite and released in the destructor.
    IOleClientSite* m_site = nullptr;
    HWND m_hWnd = nullptr;            // the control's window
    HWND m_hDoc = nullptr;            // the document window inside it (from the first page)
    // In client coordinates of the parent window. Empty until the host gives a rectangle.
    RECT m_pos = {};
    // Each entry owns a reference; null marks a disconnected sink.
    std::vector<IDispatch*> m_sinks;  // index + 1 is the cookie
    CDocument* m_doc = nullptr;       // the page shown
    // Empty means that nothing is waiting, which is how Stop makes a queued load message do
    // nothing.
    std::string m_pending;            // address being loaded
    // Takes just three values here: uninitialized, loading and complete.
    READYSTATE m_state = READYSTATE_UNINITIALIZED;
    // Parsed once for each load, then laid out again for each paint and print.
    std::vector<TextRun> m_runs;
    struct Link { RECT rc; std::string href; };
    // Valid for the last screen drawing, in client coordinates of the document window.
    std::vector<Link> m_links;
    // This and the flags below are filled by AskHost from the host's answers. An answer that fails
    // leaves the earlier value in place.
    std::wstring m_optionKey;
    DWORD m_hostFlags = 0;
};

}  // namespace webview
