// The page's document object with its element and location, and the module's helpers.
#include "WebView.h"

#include <cstdarg>
#include <cstdio>

namespace webview {

// Number of live script objects in the module. Constructors and destructors change it by
// interlocked calls, so objects may come and go on different threads.
LONG g_objects = 0;

// Null and empty text both give "". The first call counts the terminator, so the string is made
// one shorter and the second call writes the final zero onto the string's own terminator.
std::string Narrow(const wchar_t* w)
{
    if (!w || !*w)
        return {};
    int n = ::WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        ::WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

// Works by length and not by terminator, so zero characters inside the text survive. Empty input
// returns early because MultiByteToWideChar treats a length of 0 as an error.
std::wstring Wide(const std::string& s)
{
    if (s.empty())
        return {};
    int n = ::MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, s.data(), (int)s.size(), w.data(), n);
    return w;
}

// The caller owns the result and frees it with SysFreeString. Empty text gives an allocated string
// of length 0, not null.
BSTR AllocBstr(const std::string& s)
{
    std::wstring w = Wide(s);
    return ::SysAllocStringLen(w.data(), (UINT)w.size());
}

bool Logging()
{
    char path[MAX_PATH];
    return ::GetEnvironmentVariableA("SV_WEBVIEW_LOG", path, sizeof(path)) > 0;
}

void Log(const char* fmt, ...)
{
    char path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA("SV_WEBVIEW_LOG", path, sizeof(path));
    // 0 means the variable is unset or empty. A value as long as the buffer or longer was not
    // copied, so `path` must not be used.
    if (n == 0 || n >= sizeof(path))
        return;
    char line[2048];
    va_list args;
    va_start(args, fmt);
    int len = vsnprintf(line, sizeof(line) - 1, fmt, args);
    va_end(args);
    if (len < 0)
        return;
    // vsnprintf returns the length the whole text would have had, which may exceed the buffer. The
    // cut at 2046 leaves room for the newline added next.
    if (len > (int)sizeof(line) - 2)
        len = sizeof(line) - 2;
    line[len++] = '\n';
    // With append access alone each write goes to the end of the file. Opening and closing it for
    // every line, with sharing on, lets others read or write the log in between.
    HANDLE h = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(h, line, (DWORD)len, &written, nullptr);
    ::CloseHandle(h);
}

namespace {

// What the element and the location share: one script interface besides IUnknown and
// IDispatch (no type information), a reference count, and a place in the module's count of
// live objects.
template <class Derived, class Stub>
class CScriptObject : public Stub {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid)
            *ppv = static_cast<Stub*>(this);
        else
            return E_NOINTERFACE;
        this->AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_ref); }
    // The delete goes through Derived so that its strings are destroyed too. The count is returned
    // from a local because the object may be gone by then.
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG r = InterlockedDecrement(&m_ref);
        if (r == 0)
            delete static_cast<Derived*>(this);
        return r;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* p) override { *p = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

protected:
    explicit CScriptObject(const IID& iid) : m_iid(iid) { InterlockedIncrement(&g_objects); }
    ~CScriptObject() { InterlockedDecrement(&g_objects); }
    // Common end of the string getters: hands the caller a new BSTR to free, or E_POINTER when
    // there is no place to put it.
    static HRESULT Out(BSTR* p, const std::string& s)
    {
        if (!p)
            return E_POINTER;
        *p = AllocBstr(s);
        return S_OK;
    }

private:
    // Held by reference, so the id passed in must outlive the object; the classes below pass the
    // global IID constants.
    const IID& m_iid;
    // Starts at 1: that first reference belongs to whoever receives the new object, which is why
    // the document's getters do not call AddRef.
    LONG m_ref = 1;
};

// An element: the whole document (outer HTML = the page's text) or its body.
class CElement final : public CScriptObject<CElement, StubHTMLElement> {
public:
    // The element keeps its own copy of the text, so it stays usable after the document has been
    // released.
    CElement(std::string tag, std::string html)
        : CScriptObject(IID_IHTMLElement), m_tag(std::move(tag)), m_html(std::move(html))
    {
    }
    STDMETHODIMP get_tagName(BSTR* p) override { return Out(p, m_tag); }
    STDMETHODIMP get_outerHTML(BSTR* p) override { return Out(p, m_html); }
    STDMETHODIMP get_innerHTML(BSTR* p) override { return Out(p, m_html); }
    STDMETHODIMP get_innerText(BSTR* p) override
    {
        std::string text;
        // Breaks become line ends and words are joined by one space, except at the start of the
        // text or of a line. "<p>Hi <b>you</b></p>" gives a line end, "Hi you" and another line
        // end.
        for (const TextRun& r : ParseHtml(m_html)) {
            if (r.kind != TextRun::Text)
                text += "\r\n";
            else
                text += (text.empty() || text.back() == '\n' ? "" : " ") + r.text;
        }
        return Out(p, text);
    }

private:
    std::string m_tag, m_html;
};

class CLocation final : public CScriptObject<CLocation, StubHTMLLocation> {
public:
    explicit CLocation(std::string url) : CScriptObject(IID_IHTMLLocation), m_url(std::move(url)) {}
    STDMETHODIMP get_href(BSTR* p) override { return Out(p, m_url); }
    STDMETHODIMP get_pathname(BSTR* p) override { return Out(p, UrlPath(m_url)); }
    STDMETHODIMP get_protocol(BSTR* p) override
    {
        size_t colon = m_url.find(':');
        return Out(p, colon == std::string::npos ? std::string() : m_url.substr(0, colon + 1));
    }

private:
    std::string m_url;
};

}  // namespace

CDocument::CDocument(const std::string& url, const std::string& html) : m_url(url), m_html(html)
{
    InterlockedIncrement(&g_objects);
}

// IUnknown and IDispatch are both answered with the IHTMLDocument2 base. The class has two
// interface bases, and COM requires the same IUnknown pointer at every request, so this choice
// must stay fixed.
STDMETHODIMP CDocument::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument || iid == IID_IHTMLDocument2)
        *ppv = static_cast<IHTMLDocument2*>(this);
    else if (iid == IID_IHTMLDocument3)
        *ppv = static_cast<IHTMLDocument3*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CDocument::AddRef() { return InterlockedIncrement(&m_ref); }

STDMETHODIMP_(ULONG) CDocument::Release()
{
    LONG r = InterlockedDecrement(&m_ref);
    if (r == 0)
        delete this;
    return r;
}

STDMETHODIMP CDocument::get_body(IHTMLElement** p)
{
    if (!p)
        return E_POINTER;
    // Starts as the whole page, which is what the caller gets when there is no complete <body>
    // tag.
    std::string body = m_html;
    // The body element's text: between <body...> and </body> when the page has them.
    std::string low = body;
    for (char& c : low)
        c = (char)tolower((unsigned char)c);
    size_t b = low.find("<body");
    if (b != std::string::npos && (b = low.find('>', b)) != std::string::npos) {
        // Searched from the end of the opening tag. If no closing tag follows, the body runs to
        // the end of the page.
        size_t e = low.find("</body", b);
        body = m_html.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
    }
    *p = new CElement("BODY", body);
    return S_OK;
}

STDMETHODIMP CDocument::get_documentElement(IHTMLElement** p)
{
    if (!p)
        return E_POINTER;
    *p = new CElement("HTML", m_html);
    return S_OK;
}

// Each call makes a new object with a copy of the address, so two calls give different pointers.
STDMETHODIMP CDocument::get_location(IHTMLLocation** p)
{
    if (!p)
        return E_POINTER;
    *p = new CLocation(m_url);
    return S_OK;
}

STDMETHODIMP CDocument::get_URL(BSTR* p)
{
    if (!p)
        return E_POINTER;
    *p = AllocBstr(m_url);
    return S_OK;
}

STDMETHODIMP CDocument::get_title(BSTR* p)
{
    if (!p)
        return E_POINTER;
    *p = AllocBstr(HtmlTitle(m_html));
    return S_OK;
}

// The constructor receives the full page text, so there is no loading phase to report and the
// state is constant.
STDMETHODIMP CDocument::get_readyState(BSTR* p)
{
    if (!p)
        return E_POINTER;
    *p = ::SysAllocString(L"complete");
    return S_OK;
}

}  // namespace webview
