/*
 * Shows HTML in a browser view with most browser keys and the context menu switched off, and
 * prints it with page settings of its own. Internet Explorer reads its page setup from one
 * registry key per user, so a print or page setup command saves those values, puts the view's
 * values in their place, runs, and then restores them. A mark in the registry, set between
 * EnterPageSetup and LeavePageSetup, tells that the swap is in progress. CKWFHtmlCtrl makes the
 * same view usable as a dialog control and turns "app:" links into calls of OnAppCommand.
 */
#include "KWFExtendedHtmlView.h"

#include "KWFPerfCounter.h"
#include "KWFSafeFile.h"
#include "KWFTrace.h"

#include <mshtml.h>

namespace {

const char kIEPageSetup[] = "Software\\Microsoft\\Internet Explorer\\PageSetup";
const char kInParaEditMode[] = "_InParaEditMode";
const char* const kPageSetupValues[] = {"footer", "header", "margin_bottom", "margin_left", "margin_right",
                                        "margin_top", "orientation", "paper_size", "paper_source", "printer"};

#define KWF_HTML_FAIL(hr) TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, (hr))

// Copies the page-setup values present in `from` to `to` (both below root).
HRESULT CopyPageSetup(HKEY root, LPCSTR from, LPCSTR to)
{
    HKEY src = nullptr, dst = nullptr;
    // A missing source key is an error, while a missing value is skipped below and leaves the
    // target's old value in place.
    LONG rc = ::RegOpenKeyExA(root, from, 0, KEY_READ, &src);
    if (rc != ERROR_SUCCESS)
        return KWF_HTML_FAIL(HRESULT_FROM_WIN32(rc));
    rc = ::RegCreateKeyExA(root, to, 0, nullptr, 0, KEY_WRITE, nullptr, &dst, nullptr);
    if (rc != ERROR_SUCCESS) {
        ::RegCloseKey(src);
        return KWF_HTML_FAIL(HRESULT_FROM_WIN32(rc));
    }
    HRESULT hr = S_OK;
    for (const char* name : kPageSetupValues) {
        char buf[257] = {};
        // One byte less than the buffer, so the terminator written below fits even after a full
        // read of 256 bytes. A longer value makes the query fail and is skipped.
        DWORD type = 0, size = 256;
        if (::RegQueryValueExA(src, name, nullptr, &type, (BYTE*)buf, &size) != ERROR_SUCCESS)
            continue;
        buf[size < 256 ? size : 256] = 0;
        rc = ::RegSetValueExA(dst, name, 0, REG_SZ, (const BYTE*)buf, (DWORD)strlen(buf) + 1);
        if (rc != ERROR_SUCCESS) {
            hr = KWF_HTML_FAIL(HRESULT_FROM_WIN32(rc));
            break;
        }
    }
    ::RegCloseKey(src);
    ::RegCloseKey(dst);
    return hr;
}

DWORD ReadEditMode(HKEY root, LPCSTR key)
{
    DWORD v = 0, size = sizeof(v), type = 0;
    HKEY h = nullptr;
    // A missing key, a missing value and a value of another type all read as 0, "no swap in
    // progress".
    if (::RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return 0;
    if (::RegQueryValueExA(h, kInParaEditMode, nullptr, &type, (BYTE*)&v, &size) != ERROR_SUCCESS || type != REG_DWORD)
        v = 0;
    ::RegCloseKey(h);
    return v;
}

HRESULT WriteEditMode(HKEY root, LPCSTR key, DWORD v)
{
    HKEY h = nullptr;
    LONG rc = ::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = ::RegSetValueExA(h, kInParaEditMode, 0, REG_DWORD, (const BYTE*)&v, sizeof(v));
        ::RegCloseKey(h);
    }
    return rc == ERROR_SUCCESS ? S_OK : KWF_HTML_FAIL(HRESULT_FROM_WIN32(rc));
}

// A page's path name may only name a file in the current folder: no drive, no folder
// separator, no "..".
bool IsBareFileName(const CString& name)
{
    // "report.htm" passes; "", "a/b.htm" and "C:x.htm" do not.
    LPCSTR s = name;
    return *s && !strpbrk(s, "\\/:") && strcmp(s, ".") != 0 && strcmp(s, "..") != 0;
}

}  // namespace

CKWFExtendedHtmlView::CKWFExtendedHtmlView(LPCSTR lpszKeyName)
    : m_strKeyName(lpszKeyName ? lpszKeyName : "WebBrowserControl")
{
    EnableAutomation();
    CWinApp* app = AfxGetApp();
    // Without both application names the settings key stays empty, and OnGetOptionKeyPath then
    // leaves the browser on its default settings.
    if (app && app->m_pszRegistryKey && app->m_pszProfileName)
        m_strSettingsKey.Format("Software\\%s\\%s\\%s", app->m_pszRegistryKey, app->m_pszProfileName,
                                (LPCSTR)m_strKeyName);
    if (!m_strSettingsKey.IsEmpty()) {
        HKEY h = nullptr;
        // A missing key means first use: the view starts with a copy of Internet Explorer's
        // values, and making that copy creates the key too.
        if (::RegOpenKeyExA(RootKey(), m_strSettingsKey, 0, KEY_READ, &h) == ERROR_SUCCESS)
            ::RegCloseKey(h);
        else
            InitPageSetup();
    }
}

CKWFExtendedHtmlView::~CKWFExtendedHtmlView()
{
    // The path is set only when PrepareTempDocument found no file of that name, so a file that was
    // there before is not deleted here.
    if (!m_strTempDocPath.IsEmpty() && ::GetFileAttributesA(m_strTempDocPath) != INVALID_FILE_ATTRIBUTES)
        ::DeleteFileA(m_strTempDocPath);
}

// The user-mode flag of the application is not there yet: the current user's key.
HKEY CKWFExtendedHtmlView::RootKey() const { return HKEY_CURRENT_USER; }

void CKWFExtendedHtmlView::OnInitialUpdate()
{
    // The initial page is loaded on the first call only, and not when the view already has a
    // location.
    if (!m_bInitialUpdateDone) {
        m_bInitialUpdateDone = TRUE;
        if (GetLocationURL().IsEmpty() && !m_strInitialHtml.IsEmpty()) {
            // The text after "about:" is shown as the page itself, so no file or server is needed.
            Navigate(CString("about:") + m_strInitialHtml);
            WaitForDocComplete();
        }
    }
    CFormView::OnInitialUpdate();
}

void CKWFExtendedHtmlView::WaitForDocComplete()
{
    if (GetReadyState() == READYSTATE_COMPLETE)
        return;
    // Messages have to be dispatched while waiting, since the browser needs them to load. Handlers
    // of this program can therefore run before this method returns, and a return does not prove
    // that the document is complete.
    double start = PerfCounterNow();
    for (;;) {
        ::Sleep(20);
        // The timeout is in seconds and the comparison in milliseconds: 30 gives 30000.
        if (PerfCounterElapsedExceeds(start, m_nDocTimeout * 1000.0)) {
            TraceMessage(g_Trace, (DWORD)-1, "CKWFExtendedHtmlView::WaitForDocComplete: TIMEOUT after %d s\n",
                         m_nDocTimeout);
            return;
        }
        MSG msg;
        // At most 1000 messages a round, so a steady stream of them cannot keep the timeout and
        // the ready state from being checked.
        for (int i = 0; i < 1000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); i++) {
            if (msg.message == WM_QUIT) {
                // The program is ending: the quit goes back for the main loop.
                ::PostQuitMessage((int)msg.wParam);
                return;
            }
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
        if (GetReadyState() == READYSTATE_COMPLETE)
            return;
    }
}

HRESULT CKWFExtendedHtmlView::OnTranslateAccelerator(LPMSG msg, const GUID*, DWORD)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return S_FALSE;
    WPARAM vk = msg->wParam;
    // S_OK tells the browser that the key is dealt with, so it does nothing; S_FALSE leaves the
    // key to it. Here this stops closing, reloading and full screen.
    if (vk == VK_ESCAPE || vk == VK_F5 || vk == VK_F11)
        return S_OK;
    if (::GetKeyState(VK_MENU) < 0 && (vk == VK_HOME || vk == VK_LEFT || vk == VK_RIGHT))
        return S_OK;
    // Letter key codes equal the capital letters. The lower bound matters for code 0, because
    // strchr would find it as the string's terminator.
    if (::GetKeyState(VK_CONTROL) < 0 && vk < 128 && strchr("ACEFHINOPSVX", (int)vk) && vk >= 'A')
        return S_OK;
    return S_FALSE;
}

HRESULT CKWFExtendedHtmlView::OnGetOptionKeyPath(LPOLESTR* pchKey, DWORD)
{
    if (m_strSettingsKey.IsEmpty())
        return S_FALSE;
    if (!pchKey)
        return E_INVALIDARG;
    // The length -1 makes n count the terminator as well. The browser frees the string, so it has
    // to come from CoTaskMemAlloc.
    int n = ::MultiByteToWideChar(CP_ACP, 0, m_strSettingsKey, -1, nullptr, 0);
    *pchKey = (LPOLESTR)::CoTaskMemAlloc(n * sizeof(WCHAR));
    if (!*pchKey)
        return E_OUTOFMEMORY;
    ::MultiByteToWideChar(CP_ACP, 0, m_strSettingsKey, -1, *pchKey, n);
    return S_OK;
}

// S_OK means the host has shown its own menu, so the browser shows none.
HRESULT CKWFExtendedHtmlView::OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) { return S_OK; }

HRESULT CKWFExtendedHtmlView::OnGetHostInfo(DOCHOSTUIINFO* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    pInfo->cbSize = sizeof(DOCHOSTUIINFO);
    pInfo->dwFlags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_OPENNEWWIN;
    return S_OK;
}

// ---- page setup --------------------------------------------------------------------

HRESULT CKWFExtendedHtmlView::SavePageSetup()
{
    CString app = m_strSettingsKey + "\\PageSetup";
    // While the mark is set, Internet Explorer's key may hold the view's values; copying them now
    // would overwrite the user's saved ones.
    if (ReadEditMode(RootKey(), app) != 0)
        return E_FAIL;  // the values saved by an unfinished command stay
    return CopyPageSetup(RootKey(), kIEPageSetup, m_strSettingsKey + "\\IE\\PageSetup");
}

HRESULT CKWFExtendedHtmlView::RestorePageSetup()
{
    return CopyPageSetup(RootKey(), m_strSettingsKey + "\\IE\\PageSetup", kIEPageSetup);
}

HRESULT CKWFExtendedHtmlView::InitPageSetup()
{
    return CopyPageSetup(RootKey(), kIEPageSetup, m_strSettingsKey + "\\PageSetup");
}

HRESULT CKWFExtendedHtmlView::EnterPageSetup()
{
    // The order matters: save, mark, then overwrite. If the first two steps fail, Internet
    // Explorer's values are untouched; if the program ends after them, the mark shows that a
    // restore is still due.
    HRESULT hr = SavePageSetup();
    if (FAILED(hr))
        return hr;
    CString app = m_strSettingsKey + "\\PageSetup";
    hr = WriteEditMode(RootKey(), app, 1);
    if (FAILED(hr))
        return hr;
    return CopyPageSetup(RootKey(), app, kIEPageSetup);
}

HRESULT CKWFExtendedHtmlView::LeavePageSetup()
{
    CString app = m_strSettingsKey + "\\PageSetup";
    if (ReadEditMode(RootKey(), app) == 0)
        return E_FAIL;
    // Has to come before the restore, which overwrites the values chosen in the dialog.
    CopyPageSetup(RootKey(), kIEPageSetup, app);  // keep what the user chose in the dialog
    HRESULT hr = RestorePageSetup();
    HRESULT hr2 = WriteEditMode(RootKey(), app, 0);
    // The restore's error takes precedence over that of clearing the mark.
    return FAILED(hr) ? hr : hr2;
}

// ---- printing ----------------------------------------------------------------------

HRESULT CKWFExtendedHtmlView::PrepareTempDocument()
{
    // Writes the page's current HTML to a file in the current folder under the page's own name.
    // Returns 0 when the file was written and 1 when one of that name exists; both count as
    // success for OnFilePrint.
    LPDISPATCH pDisp = GetHtmlDocument();
    if (!pDisp)
        return KWF_HTML_FAIL(E_NOINTERFACE);
    IHTMLDocument2* doc = nullptr;
    HRESULT hr = pDisp->QueryInterface(IID_IHTMLDocument2, (void**)&doc);
    pDisp->Release();
    if (FAILED(hr))
        return KWF_HTML_FAIL(hr);
    IHTMLLocation* loc = nullptr;
    hr = doc->get_location(&loc);
    if (FAILED(hr) || !loc) {
        doc->Release();
        // A call that succeeds but yields no object is turned into E_FAIL, so that the caller does
        // not take it for success.
        return KWF_HTML_FAIL(FAILED(hr) ? hr : E_FAIL);
    }
    BSTR bPath = nullptr;
    hr = loc->get_pathname(&bPath);
    loc->Release();
    if (FAILED(hr)) {
        doc->Release();
        return KWF_HTML_FAIL(hr);
    }
    CString path(bPath);
    ::SysFreeString(bPath);
    // The path name of "/report.htm" becomes "report.htm".
    if (path.GetLength() > 0 && path[0] == '/')
        path = path.Mid(1);
    // The name comes from the page (a remote one too): only a bare file name is written.
    if (!IsBareFileName(path)) {
        doc->Release();
        return KWF_HTML_FAIL(E_ACCESSDENIED);
    }
    // An existing file is neither overwritten nor remembered for deletion. A second print of the
    // same page also ends here, with the file from the first.
    if (::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        doc->Release();
        return 1;
    }
    IHTMLDocument3* doc3 = nullptr;
    hr = doc->QueryInterface(IID_IHTMLDocument3, (void**)&doc3);
    doc->Release();
    if (FAILED(hr))
        return KWF_HTML_FAIL(hr);
    IHTMLElement* el = nullptr;
    hr = doc3->get_documentElement(&el);
    doc3->Release();
    if (FAILED(hr) || !el)
        return KWF_HTML_FAIL(FAILED(hr) ? hr : E_FAIL);
    BSTR bHtml = nullptr;
    hr = el->get_outerHTML(&bHtml);
    el->Release();
    if (FAILED(hr))
        return KWF_HTML_FAIL(hr);
    CString html(bHtml);
    ::SysFreeString(bHtml);
    // Set before the file is opened, so the destructor also removes a file that was only partly
    // written.
    m_strTempDocPath = path;
    CKWFSafeFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return KWF_HTML_FAIL(E_FAIL);
    file.Write((LPCSTR)html, (UINT)html.GetLength());
    file.Close();
    return 0;
}

void CKWFExtendedHtmlView::OnFilePrint()
{
    // The result is not needed: if a mark was left by an unfinished command, nothing is swapped
    // here, and LeavePageSetup below makes up for the missing restore and clears the mark.
    EnterPageSetup();
    HRESULT hr = PrepareTempDocument();
    if (SUCCEEDED(hr))
        ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER);
    else
        TraceMessage(g_Trace, KWF_TRACE_ERRORS, "%s(%d): the print document could not be prepared (0x%08lx)\n",
                     __FILE__, __LINE__, hr);
    LeavePageSetup();
}

void CKWFExtendedHtmlView::OnFilePageSetup()
{
    EnterPageSetup();
    try {
        ExecWB(OLECMDID_PAGESETUP, OLECMDEXECOPT_PROMPTUSER);
    } catch (...) {
        // The user's page setup has to come back even when the command throws; the exception then
        // goes on to the caller.
        LeavePageSetup();
        throw;
    }
    LeavePageSetup();
}

BEGIN_MESSAGE_MAP(CKWFExtendedHtmlView, CHtmlView)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PAGE_SETUP, OnFilePageSetup)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePageSetup)
END_MESSAGE_MAP()

// ---- the control -------------------------------------------------------------------

void CKWFHtmlCtrl::OnAppCommand(LPCSTR) {}

BOOL CKWFHtmlCtrl::CreateFromControl(UINT nID, CWnd* pParent)
{
    if (!pParent || !pParent->GetSafeHwnd())
        return FALSE;
    // The dialog template's control only lends its position and id. It is destroyed before Create,
    // so the id is free for the new window.
    CWnd placeholder;
    if (!placeholder.SubclassDlgItem(nID, pParent))
        return FALSE;
    CRect rc;
    placeholder.GetWindowRect(&rc);
    pParent->ScreenToClient(&rc);
    placeholder.DestroyWindow();
    return Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, pParent, nID);
}

void CKWFHtmlCtrl::OnBeforeNavigate2(LPCSTR lpszURL, DWORD, LPCSTR, CByteArray&, LPCSTR, BOOL* pbCancel)
{
    // The scheme is matched in any letter case: "APP:close" cancels the navigation and calls
    // OnAppCommand with "close". Other addresses load as usual.
    if (lpszURL && _strnicmp(lpszURL, "app:", 4) == 0) {
        if (pbCancel)
            *pbCancel = TRUE;
        OnAppCommand(lpszURL + 4);
    }
}

void CKWFHtmlCtrl::OnDestroy()
{
    // Cleared after the release so that later code does not use or release the browser object
    // again.
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    CWnd::OnDestroy();
}

// Goes straight to the default window procedure, past CView's handler, which would try to activate
// the view in a frame window that a dialog does not have.
int CKWFHtmlCtrl::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }

BEGIN_MESSAGE_MAP(CKWFHtmlCtrl, CKWFExtendedHtmlView)
    ON_WM_DESTROY()
    ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()
