// The browser control of the test prefixes, met the way a host meets the browser: created
// through the browser's class id, placed in a plain host window, driven through its
// automation interface, fed real keys and mouse clicks, loading pages from a loopback
// server (SV_HTTP_BASE, request log SV_HTTP_LOG).
#include <gtest/gtest.h>

#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <mshtmhst.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HtmlText.h"
#include "uidriver.h"

namespace {

// Gives an empty string both for an unset variable and for one that does not fit. The call returns
// the length without the terminator on success but the needed size with it on overflow, so a
// 1023-character value returns 1023 and passes, while a 1024-character value returns 1025 and is
// rejected.
std::string Env(const char* name)
{
    char buf[1024];
    DWORD n = ::GetEnvironmentVariableA(name, buf, sizeof(buf));
    return (n > 0 && n < sizeof(buf)) ? std::string(buf, n) : std::string();
}

// A file that cannot be opened reads as an empty string, so callers can poll a log that does not
// exist yet. Binary mode keeps line ends as written, which the exact comparison of the request log
// relies on.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Keeps the low byte of each character, so only texts within Latin-1 survive the conversion. A
// null BSTR becomes an empty string, and copying stops at the first null character.
std::string Narrow(BSTR b)
{
    std::string s;
    if (b)
        for (const wchar_t* p = b; *p; ++p)
            s += (char)*p;
    return s;
}

// Event arguments may arrive as a plain BSTR or as a reference to another VARIANT. One level of
// reference is followed; a null pointer or any other type gives an empty string.
std::string FromVariant(const VARIANT* v)
{
    if (v && v->vt == (VT_VARIANT | VT_BYREF))
        v = v->pvarVal;
    return (v && v->vt == VT_BSTR) ? Narrow(v->bstrVal) : std::string();
}

// A plain host: client site, in-place site, document host handler and event sink in one.
class CHost : public IOleClientSite, public IOleInPlaceSite, public IDocHostUIHandler, public IDispatch {
public:
    // Handed to the control by GetWindow as the parent window, so it has to be set before in-place
    // activation.
    HWND m_hWnd = nullptr;
    std::vector<std::string> m_events;      // "before <url>", "navigated <url>", "complete <url>"
    std::string m_cancelPart;               // BeforeNavigate2 cancels URLs containing this
    // Virtual keys the host keeps for itself; TranslateAccelerator reports them as handled.
    std::vector<UINT> m_blockedKeys = {VK_F5};
    int m_hostInfoCalls = 0, m_optionKeyCalls = 0, m_contextMenus = 0;

    // Each base class has its own vtable, so every answer needs the cast to the matching base.
    // IUnknown goes through IOleClientSite every time, because COM identity requires one fixed
    // pointer. The event interface is a pure dispatch interface and therefore shares the IDispatch
    // pointer.
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *ppv = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            *ppv = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IDocHostUIHandler)
            *ppv = static_cast<IDocHostUIHandler*>(this);
        else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
            *ppv = static_cast<IDispatch*>(this);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    // The counts are constants because the host is a member of Hosted and lives by scope, not by
    // references. A Release from the control must never delete it.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* p) override { *p = m_hWnd; return S_OK; }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, LPRECT, LPRECT, LPOLEINPLACEFRAMEINFO) override
    {
        *f = nullptr;
        *d = nullptr;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return S_OK; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }
    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { ++m_contextMenus; return S_OK; }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override
    {
        ++m_hostInfoCalls;
        info->dwFlags = DOCHOSTUIFLAG_DIALOG;
        return S_OK;
    }
    // S_FALSE tells the browser that the host has put up no menus or toolbars of its own.
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*, IOleInPlaceUIWindow*) override { return S_FALSE; }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    // S_OK means the host has consumed the key, S_FALSE leaves it to the control. Only WM_KEYDOWN
    // is matched, so the key-up message of a blocked key still passes.
    STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID*, DWORD) override
    {
        for (UINT vk : m_blockedKeys)
            if (msg->message == WM_KEYDOWN && msg->wParam == vk)
                return S_OK;
        return S_FALSE;
    }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override
    {
        ++m_optionKeyCalls;
        // The string goes out in COM task memory because the caller has to free it. sizeof counts
        // bytes including the terminator: 24 wide characters, 48 bytes.
        const wchar_t text[] = L"Software\\SvTest\\Browser";
        *key = (LPOLESTR)::CoTaskMemAlloc(sizeof(text));
        memcpy(*key, text, sizeof(text));
        return S_OK;
    }
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
    STDMETHODIMP GetExternal(IDispatch** p) override { *p = nullptr; return S_FALSE; }
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override { *out = nullptr; return S_FALSE; }
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override { *out = nullptr; return S_FALSE; }
    // IDispatch: the browser's events
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { *p = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // DISPPARAMS holds arguments in reverse order. BeforeNavigate2 has seven, with the browser
    // object first, so the URL, second in the signature, is at index 5 and Cancel, the last, at
    // index 0. The two completion events have only the object and the URL, which puts the URL at
    // index 0.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (id == DISPID_BEFORENAVIGATE2 && dp->cArgs == 7) {
            std::string url = FromVariant(&dp->rgvarg[5]);
            m_events.push_back("before " + url);
            // Cancel is passed by reference; writing VARIANT_TRUE through the pointer is what
            // stops the navigation. An empty m_cancelPart has to be excluded first, since find
            // would match it in every URL.
            if (!m_cancelPart.empty() && url.find(m_cancelPart) != std::string::npos)
                *dp->rgvarg[0].pboolVal = VARIANT_TRUE;
        } else if (id == DISPID_NAVIGATECOMPLETE2 && dp->cArgs == 2) {
            m_events.push_back("navigated " + FromVariant(&dp->rgvarg[0]));
        } else if (id == DISPID_DOCUMENTCOMPLETE && dp->cArgs == 2) {
            m_events.push_back("complete " + FromVariant(&dp->rgvarg[0]));
        }
        return S_OK;
    }
};

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProcA(h, m, w, l); }

// A host window with the control in place, advised for events.
struct Hosted {
    CHost host;
    IOleObject* obj = nullptr;
    IWebBrowser2* browser = nullptr;
    IOleInPlaceActiveObject* active = nullptr;
    IConnectionPoint* cp = nullptr;
    // Zero until Advise succeeds; Create uses that to tell whether the event sink is connected.
    DWORD cookie = 0;
    HWND control = nullptr;

    // Only the host window is made here; the control follows in Create, whose failure a test can
    // assert. A second Hosted in the same process finds the window class already registered, so
    // the result of the registration is not checked.
    Hosted()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "SvWebViewTestHost";
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        ::RegisterClassA(&wc);
        host.m_hWnd = ::CreateWindowExA(0, wc.lpszClassName, "Browser-Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                        520, 360, nullptr, nullptr, wc.hInstance, nullptr);
    }
    // Needs OLE initialised on this thread, so a ComInit must come first. On failure the pointers
    // obtained so far stay in the members and the destructor releases them.
    bool Create()
    {
        if (FAILED(::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, (void**)&obj)))
            return false;
        // The site is set before activation, so that the control can reach the host's interfaces
        // while it is being placed.
        obj->SetClientSite(&host);
        RECT rc;
        ::GetClientRect(host.m_hWnd, &rc);
        ::InflateRect(&rc, -10, -10);
        // The rectangle is the client area less 10 pixels on each side: a client area of 500 by
        // 320 would give a control of 480 by 300 at (10, 10).
        if (FAILED(obj->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &host, 0, host.m_hWnd, &rc)))
            return false;
        obj->QueryInterface(IID_IWebBrowser2, (void**)&browser);
        obj->QueryInterface(IID_IOleInPlaceActiveObject, (void**)&active);
        IConnectionPointContainer* cpc = nullptr;
        // The container is needed only to find the connection point. The point itself is kept,
        // because Unadvise must later be called on it with the same cookie.
        if (SUCCEEDED(obj->QueryInterface(IID_IConnectionPointContainer, (void**)&cpc))) {
            if (SUCCEEDED(cpc->FindConnectionPoint(DIID_DWebBrowserEvents2, &cp)))
                cp->Advise(static_cast<IDispatch*>(&host), &cookie);
            cpc->Release();
        }
        // The control's own window, as opposed to the host's, is what the tests capture and click.
        IOleWindow* w = nullptr;
        if (SUCCEEDED(obj->QueryInterface(IID_IOleWindow, (void**)&w))) {
            w->GetWindow(&control);
            w->Release();
        }
        return browser && active && cookie && control;
    }
    // Only starts the navigation; its end is seen through the events, so callers follow up with
    // WaitComplete. Widening goes byte by byte and suits ASCII URLs. The four optional arguments
    // share one empty VARIANT.
    HRESULT Go(const std::string& url)
    {
        std::wstring w(url.begin(), url.end());
        BSTR b = ::SysAllocString(w.c_str());
        VARIANT empty;
        ::VariantInit(&empty);
        HRESULT hr = browser->Navigate(b, &empty, &empty, &empty, &empty);
        ::SysFreeString(b);
        return hr;
    }
    READYSTATE State()
    {
        READYSTATE s = READYSTATE_UNINITIALIZED;
        browser->get_ReadyState(&s);
        return s;
    }
    std::string Location()
    {
        BSTR b = nullptr;
        browser->get_LocationURL(&b);
        std::string s = Narrow(b);
        ::SysFreeString(b);
        return s;
    }
    // Looks through the whole event list for an exact match, so a completion recorded before the
    // call counts too. To wait for a second load of the same URL, clear m_events first.
    bool WaitComplete(const std::string& url)
    {
        return uid::WaitUntil([&] {
            for (const auto& e : host.m_events)
                if (e == "complete " + url)
                    return true;
            return false;
        }, uid::kHangGuardMs);
    }
    // The page's whole text through the document object.
    std::string OuterHtml()
    {
        IDispatch* disp = nullptr;
        // The marker keeps a missing document apart from an empty one, for which the result is an
        // empty string, as with about:blank.
        std::string s = "<no document>";
        // Compared with S_OK instead of using SUCCEEDED, because S_FALSE, the answer while a page
        // is loading, also counts as success.
        if (browser->get_Document(&disp) == S_OK && disp) {
            IHTMLDocument3* doc3 = nullptr;
            if (SUCCEEDED(disp->QueryInterface(IID_IHTMLDocument3, (void**)&doc3))) {
                IHTMLElement* el = nullptr;
                if (SUCCEEDED(doc3->get_documentElement(&el)) && el) {
                    BSTR b = nullptr;
                    el->get_outerHTML(&b);
                    s = Narrow(b);
                    ::SysFreeString(b);
                    el->Release();
                }
                doc3->Release();
            }
            disp->Release();
        }
        return s;
    }
    // Events are disconnected first, so that closing the control adds none. The control is closed
    // while it still has its site, then detached and released, and the parent window goes last.
    // The host member outlives all this, since members are destroyed after the destructor body.
    ~Hosted()
    {
        if (cp) {
            cp->Unadvise(cookie);
            cp->Release();
        }
        if (active)
            active->Release();
        if (browser)
            browser->Release();
        if (obj) {
            obj->Close(OLECLOSE_NOSAVE);
            obj->SetClientSite(nullptr);
            obj->Release();
        }
        ::DestroyWindow(host.m_hWnd);
    }
};

// Must be declared before Hosted in a test: locals are destroyed in reverse order, so the control
// is released while OLE is still initialised.
struct ComInit {
    ComInit() { ::OleInitialize(nullptr); }
    ~ComInit() { ::OleUninitialize(); }
};

// Each word is a run of its own, so a newline inside the bold text splits it in two. Entities are
// decoded, title and script contents yield no runs, and both the opening and the closing paragraph
// tag give a break.
TEST(WebViewHtml, WordsBreaksBoldAndLinks)
{
    using webview::TextRun;
    auto runs = webview::ParseHtml("<html><head><title>T</title></head><body>Hallo &amp; <b>fette\nWelt</b><br>"
                                   "<p>Ein <a href=\"app:play\">Link</a></p><script>x()</script>Ende &lt;");
    // Runs are flattened to short strings for comparison: a star marks bold, and the link target
    // follows an at sign, as in "Link@app:play".
    std::vector<std::string> got;
    for (const TextRun& r : runs) {
        if (r.kind == TextRun::LineBreak)
            got.push_back("|br");
        else if (r.kind == TextRun::ParagraphBreak)
            got.push_back("|p");
        else
            got.push_back(r.text + (r.bold ? "*" : "") + (r.href.empty() ? "" : "@" + r.href));
    }
    EXPECT_EQ((std::vector<std::string>{"Hallo", "&", "fette*", "Welt*", "|br", "|p", "Ein", "Link@app:play", "|p",
                                        "Ende", "<"}),
              got);
    EXPECT_EQ("T", webview::HtmlTitle("<title>T</title>"));
    // A tag without its end, and a bound on the runs.
    EXPECT_EQ(1u, webview::ParseHtml("Wort <b unfinished").size());
    // The input has five words, one of them very long; with a limit of 3 the parser must stop at
    // three runs.
    EXPECT_EQ(3u, webview::ParseHtml(std::string(100000, 'a') + " b c d e", 3).size());
}

// The second case has a slash inside the query, which must not be taken for a directory. The third
// has no path at all and needs a slash inserted. A link with its own scheme is returned unchanged,
// whatever the page.
TEST(WebViewHtml, LinksResolveAgainstThePage)
{
    struct { const char* base; const char* href; const char* want; } cases[] = {
        {"http://127.0.0.1:8000/a/b.htm", "c.htm", "http://127.0.0.1:8000/a/c.htm"},
        {"http://127.0.0.1:8000/a/b.htm?x=/y", "/c.htm", "http://127.0.0.1:8000/c.htm"},
        {"http://127.0.0.1:8000", "c.htm", "http://127.0.0.1:8000/c.htm"},
        {"http://h/a/b.htm", "app:play", "app:play"},
        {"about:<a href=x>", "http://h/x", "http://h/x"},
        {"file:///C:/dir/page.htm", "next.htm", "file:///C:/dir/next.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, webview::ResolveUrl(c.base, c.href)) << c.base << " + " << c.href;
    EXPECT_EQ("/x.htm", webview::UrlPath("http://127.0.0.1:8000/x.htm?a=1"));
    // The path comes back unnormalised: parent steps and drive letters are kept as written, and
    // only the query is cut off.
    EXPECT_EQ("/../x.htm", webview::UrlPath("http://127.0.0.1:8000/../x.htm"));
    EXPECT_EQ("/C:/x.htm", webview::UrlPath("http://127.0.0.1:8000/C:/x.htm"));
}

TEST(WebViewControl, CreatedThroughTheBrowserClassAndShowsAPage)
{
    ComInit com;
    Hosted h;
    ASSERT_TRUE(h.Create());
    EXPECT_NE(nullptr, ::GetModuleHandleA("SvWebView.dll")) << "the browser class did not lead to the stand-in";
    EXPECT_EQ(h.host.m_hWnd, ::GetParent(h.control));
    EXPECT_EQ(1, h.host.m_hostInfoCalls);
    EXPECT_EQ(1, h.host.m_optionKeyCalls);

    const std::string page = "<p>Hallo <b>Welt</b></p><p>zweite Zeile</p>";
    ASSERT_EQ(S_OK, h.Go("about:" + page));
    ASSERT_TRUE(h.WaitComplete("about:" + page)) << "waited for DocumentComplete";
    // Comparing the whole list checks the order of the three events and also that no further one
    // was sent.
    EXPECT_EQ((std::vector<std::string>{"before about:" + page, "navigated about:" + page, "complete about:" + page}),
              h.host.m_events);
    EXPECT_EQ(READYSTATE_COMPLETE, h.State());
    EXPECT_EQ(page, h.OuterHtml());
    EXPECT_EQ("about:" + page, h.Location());

    // The text is drawn: dark pixels on the white page.
    uid::Image shot;
    int dark = 0;
    uid::WaitUntil(
        [&] {
            shot = uid::CaptureWindow(h.control);
            dark = 0;
            // A pixel counts as dark when red and green are both below 80, so the white background
            // adds nothing. The count restarts with each capture, and more than 40 such pixels are
            // taken as drawn text.
            for (int y = 0; y < shot.height; y++)
                for (int x = 0; x < shot.width; x++)
                    dark += uid::Red(shot.At(x, y)) < 80 && uid::Green(shot.At(x, y)) < 80;
            return dark > 40;
        },
        uid::kHangGuardMs);
    shot.SavePng(uid::ArtifactPath("webview_page.png"));
    EXPECT_GT(dark, 40) << "no text on the page";

    // A handler that cancels keeps the page.
    h.host.m_cancelPart = "verboten";
    h.host.m_events.clear();
    ASSERT_EQ(S_OK, h.Go("about:verboten"));
    // That nothing more happens cannot be waited for, so messages are pumped for a fixed 200 ms
    // before the list is checked. Only the first event may be there, and the location must still
    // be the old page.
    uid::PumpFor(200);
    EXPECT_EQ((std::vector<std::string>{"before about:verboten"}), h.host.m_events);
    EXPECT_EQ("about:" + page, h.Location());

    // about:blank gives an empty document.
    ASSERT_EQ(S_OK, h.Go("about:blank"));
    ASSERT_TRUE(h.WaitComplete("about:blank"));
    EXPECT_EQ("", h.OuterHtml());
}

TEST(WebViewControl, FilePagesAndAPageThatKeepsLoading)
{
    ComInit com;
    Hosted h;
    ASSERT_TRUE(h.Create());
    char dir[MAX_PATH];
    ::GetTempPathA(sizeof(dir), dir);
    std::string path = std::string(dir) + "svwebview_page.htm";
    const std::string page = "<html><body>Aus der Datei</body></html>";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the navigation starts.
    std::ofstream(path, std::ios::binary) << page;
    std::string url = "file:///" + path;
    for (char& c : url)
        if (c == '\\')
            c = '/';
    ASSERT_EQ(S_OK, h.Go(url));
    ASSERT_TRUE(h.WaitComplete(url));
    EXPECT_EQ(page, h.OuterHtml());
    ::DeleteFileA(path.c_str());

    ::SetEnvironmentVariableA("SV_WEBVIEW_STALL", "1");
    // The variable stays set through the call and the following 300 ms of pumping, so the load is
    // held open. It is removed before the checks so that later navigations finish normally.
    ASSERT_EQ(S_OK, h.Go("about:nie"));
    uid::PumpFor(300);
    ::SetEnvironmentVariableA("SV_WEBVIEW_STALL", nullptr);
    EXPECT_EQ(READYSTATE_LOADING, h.State());
    VARIANT_BOOL busy = VARIANT_FALSE;
    h.browser->get_Busy(&busy);
    EXPECT_EQ(VARIANT_TRUE, busy);
    IDispatch* doc = nullptr;
    EXPECT_EQ(S_FALSE, h.browser->get_Document(&doc)) << "no document while loading";
    // Stop ends the pending load, and the state goes from loading to complete although the page
    // never arrived.
    EXPECT_EQ(S_OK, h.browser->Stop());
    EXPECT_EQ(READYSTATE_COMPLETE, h.State());
}

// Keys pass the host's handler first; a right click asks the host for the menu; print
// reads the browser's page setup. All seen in the control's log.
TEST(WebViewControl, KeysContextMenuAndPrintThroughTheHost)
{
    ComInit com;
    char dir[MAX_PATH];
    ::GetTempPathA(sizeof(dir), dir);
    std::string log = std::string(dir) + "svwebview_keys.log";
    ::DeleteFileA(log.c_str());
    ::SetEnvironmentVariableA("SV_WEBVIEW_LOG", log.c_str());
    {
        // The inner block destroys the control before the log is read and deleted below.
        Hosted h;
        ASSERT_TRUE(h.Create());
        ASSERT_EQ(S_OK, h.Go("about:<p>Tasten</p>"));
        ASSERT_TRUE(h.WaitComplete("about:<p>Tasten</p>"));
        ASSERT_TRUE(uid::Activate(h.host.m_hWnd));
        ASSERT_TRUE(uid::Click(h.control, {40, 100}));
        std::atomic<bool> typed{false};
        // Typing runs on its own thread because this one has to pump the messages the keys
        // produce. The chain stops at the first key that fails; typed then stays false and the
        // loop runs to its time limit. It is atomic since both threads use it.
        std::thread typist([&] { typed = uid::Key('A') && uid::Key(VK_F5) && uid::Key('Z', {VK_CONTROL}); });
        // The host's loop: keys go through the control's in-place object first.
        DWORD start = ::GetTickCount();
        // The unsigned difference stays right even when the tick counter wraps around.
        while (::GetTickCount() - start < uid::kHangGuardMs) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // S_OK means the key has been dealt with, so it must not be dispatched again.
                // Other messages, and keys that were not taken, go the normal way.
                if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && h.active->TranslateAccelerator(&msg) == S_OK)
                    continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            // 0x5A is Z, the last key typed. Once it is in the log the earlier keys have been
            // through as well, which gives the later check that F5 is absent its meaning.
            if (typed && ReadFile(log).find("Ctrl+0x5A") != std::string::npos)
                break;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        // The thread holds references to locals of this block, so it must end before they do.
        typist.join();
        ASSERT_TRUE(uid::Click(h.control, {40, 100}, uid::Button::Right));
        EXPECT_TRUE(uid::WaitUntil([&] { return h.host.m_contextMenus > 0; }, uid::kHangGuardMs))
            << "waited for ShowContextMenu";

        HKEY key;
        // Gives the print and page setup commands known values to report. The lengths passed for
        // the strings include the terminator: 5 for "Kopf" and 4 for "0.5".
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\PageSetup",
                                                   0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ::RegSetValueExA(key, "header", 0, REG_SZ, (const BYTE*)"Kopf", 5);
        ::RegSetValueExA(key, "margin_top", 0, REG_SZ, (const BYTE*)"0.5", 4);
        ::RegCloseKey(key);
        EXPECT_EQ(S_OK, h.browser->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr));
        EXPECT_EQ(S_OK, h.browser->ExecWB(OLECMDID_PAGESETUP, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr));
    }
    ::SetEnvironmentVariableA("SV_WEBVIEW_LOG", nullptr);
    std::string text = ReadFile(log);
    EXPECT_NE(std::string::npos, text.find("optionkey Software\\SvTest\\Browser")) << text;
    EXPECT_NE(std::string::npos, text.find("key 0x41")) << text;
    EXPECT_NE(std::string::npos, text.find("key Ctrl+0x5A")) << text;
    // 0x74 is F5, the key in the host's blocked list; the control must not have logged it.
    EXPECT_EQ(std::string::npos, text.find("key 0x74")) << "F5 was the host's\n" << text;
    EXPECT_NE(std::string::npos, text.find("contextmenu host=0x00000000 shown=0")) << text;
    EXPECT_NE(std::string::npos, text.find("print header=Kopf margin_top=0.5")) << text;
    EXPECT_NE(std::string::npos, text.find("pagesetup header=Kopf margin_top=0.5")) << text;
    ::DeleteFileA(log.c_str());
}

// Pages from the loopback server; a real click on a link loads the next one.
TEST(WebViewControl, LinkClickLoadsTheNextPageFromTheServer)
{
    // The test needs the loopback server and fails at once, before any window is made, when its
    // address is not set.
    std::string base = Env("SV_HTTP_BASE");
    ASSERT_FALSE(base.empty()) << "run through with_http_server.py";
    ComInit com;
    Hosted h;
    ASSERT_TRUE(h.Create());
    ASSERT_EQ(S_OK, h.Go(base + "/first.htm"));
    ASSERT_TRUE(h.WaitComplete(base + "/first.htm"));
    EXPECT_NE(std::string::npos, h.OuterHtml().find("Weiter")) << h.OuterHtml();
    // The link is the blue text.
    POINT link = {-1, -1};
    uid::WaitUntil(
        [&] {
            // Scans row by row and stops both loops at the first pixel close to the link colour.
            // The click point is moved 2 pixels right, from the edge into the text: a hit at (12,
            // 30) gives (14, 30). With no hit, x stays -1 and the next capture is tried.
            const uid::Image shot = uid::CaptureWindow(h.control);
            for (int y = 0; y < shot.height && link.x < 0; y++)
                for (int x = 0; x < shot.width && link.x < 0; x++)
                    if (uid::Near(shot.At(x, y), uid::MakeRgb(0, 0, 204), 40))
                        link = {x + 2, y};
            return link.x >= 0;
        },
        uid::kHangGuardMs);
    ASSERT_GE(link.x, 0) << "no link drawn";
    ASSERT_TRUE(uid::Activate(h.host.m_hWnd));
    ASSERT_TRUE(uid::Click(h.control, link));
    EXPECT_TRUE(h.WaitComplete(base + "/second.htm")) << "waited for the linked page";
    EXPECT_NE(std::string::npos, h.OuterHtml().find("Zweite Seite"));
    std::string requests = ReadFile(Env("SV_HTTP_LOG"));
    // The exact text shows that each page was requested once, in this order, and that nothing else
    // was fetched.
    EXPECT_EQ("/first.htm\n/second.htm\n", requests);
}

}  // namespace
