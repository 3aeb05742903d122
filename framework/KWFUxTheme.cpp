/*
 * Draws themed controls and parent backgrounds through functions of uxtheme.dll that are looked up
 * at run time, so the program also starts where they are missing. Api holds the library and its
 * functions, Fn hands them out typed, and CUxTheme keeps one theme handle for drawing. IsThemed
 * chooses between themed and classic drawing for DrawParentBackground and DrawThemedFrameControl,
 * and decides whether the tab hook is installed. Its answer is cached, so a change of theme is
 * noticed only after a call with bRefresh.
 */
#include "KWFUxTheme.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include "KWFResizeableWnd.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"

namespace {

typedef HANDLE(WINAPI* PFN_OpenThemeData)(HWND, LPCWSTR);
typedef HRESULT(WINAPI* PFN_CloseThemeData)(HANDLE);
typedef HRESULT(WINAPI* PFN_DrawThemeBackground)(HANDLE, HDC, int, int, const RECT*, const RECT*);
typedef BOOL(WINAPI* PFN_IsThemeActive)();
typedef BOOL(WINAPI* PFN_IsAppThemed)();
typedef HRESULT(WINAPI* PFN_DrawThemeParentBackground)(HWND, HDC, const RECT*);

// A system library by its full path in the system folder.
HMODULE LoadSystemLibrary(LPCSTR name)
{
    if (HMODULE h = ::GetModuleHandleA(name))
        return h;
    char path[MAX_PATH];
    UINT n = ::GetSystemDirectoryA(path, MAX_PATH);
    // The 2 covers the backslash and the terminating zero. If the buffer is too small,
    // GetSystemDirectoryA returns the size it needs, which fails this test too.
    if (n == 0 || n + strlen(name) + 2 > MAX_PATH)
        return nullptr;
    lstrcatA(path, "\\");
    lstrcatA(path, name);
    return ::LoadLibraryA(path);
}

// The theme library stays loaded until the process ends; each function is looked up once.
struct ThemeApi {
    bool loaded = false;
    HMODULE module = nullptr;
    FARPROC procs[6] = {};

    FARPROC Get(int i)
    {
        static const char* const names[6] = {"OpenThemeData", "CloseThemeData", "DrawThemeBackground",
                                              "IsThemeActive", "IsAppThemed", "DrawThemeParentBackground"};
        if (!loaded) {
            // Set before the attempt, so a missing library is tried once and later calls return
            // null straight away.
            loaded = true;
            module = LoadSystemLibrary("uxtheme.dll");
        }
        if (!module)
            return nullptr;
        if (!procs[i])
            procs[i] = ::GetProcAddress(module, names[i]);
        return procs[i];
    }
};

ThemeApi& Api()
{
    static ThemeApi api;
    return api;
}

// These values index the names table in ThemeApi::Get, so both must keep the same order.
enum { F_OPEN, F_CLOSE, F_DRAWBG, F_ACTIVE, F_APPTHEMED, F_PARENTBG };

template <class T> T Fn(int i) { return reinterpret_cast<T>(Api().Get(i)); }

int s_themedCache = -1;     // -1: not asked yet
int s_clearTypeCache = -1;  // likewise
int s_themedOverride = -1;  // tests only

}  // namespace

// ---- CUxTheme ---------------------------------------------------------------------------------
HRESULT CUxTheme::Open(CDC* pDC, CWnd* pWnd, LPCSTR pszClass)
{
    return Open(pDC ? pDC->m_hDC : nullptr, pWnd ? pWnd->m_hWnd : nullptr, pszClass);
}

HRESULT CUxTheme::Open(HDC hdc, HWND hWnd, LPCSTR pszClass)
{
    // The previous handle has to be closed before it is replaced. DrawBackground paints on the
    // stored m_hdc, which changes only when hdc is given, so that DC must outlive the drawing.
    Close();
    auto open = Fn<PFN_OpenThemeData>(F_OPEN);
    if (!open || !pszClass)
        return E_FAIL;
    WCHAR wide[64];
    if (!::MultiByteToWideChar(CP_ACP, 0, pszClass, -1, wide, 64))
        return E_FAIL;
    m_hTheme = open(hWnd, wide);
    if (!m_hTheme)
        return E_FAIL;
    if (hdc)
        m_hdc = hdc;
    return S_OK;
}

HRESULT CUxTheme::Close()
{
    if (!m_hTheme)
        return S_OK;
    auto close = Fn<PFN_CloseThemeData>(F_CLOSE);
    if (!close)
        return E_FAIL;
    HRESULT hr = close(m_hTheme);
    m_hTheme = nullptr;
    return hr;
}

HRESULT CUxTheme::DrawBackground(int nPart, int nState, const RECT* pRect, const RECT* pClip)
{
    auto draw = Fn<PFN_DrawThemeBackground>(F_DRAWBG);
    if (!draw || !m_hTheme)
        return E_FAIL;
    return draw(m_hTheme, m_hdc, nPart, nState, pRect, pClip);
}

// ---- tests of the system -------------------------------------------------------------------------
HRESULT GetComctl32Version(DWORD* pMajor, DWORD* pMinor)
{
    HMODULE h = LoadSystemLibrary("comctl32.dll");
    if (!h)
        return HRESULT_FROM_WIN32(::GetLastError());
    // 4.0 stands for a library without DllGetVersion or one that answers E_NOTIMPL. Another
    // failure is returned and leaves the outputs untouched.
    DWORD major = 4, minor = 0;
    typedef HRESULT(CALLBACK * PFN_DllGetVersion)(DLLVERSIONINFO*);
    auto getVersion = reinterpret_cast<PFN_DllGetVersion>(::GetProcAddress(h, "DllGetVersion"));
    if (getVersion) {
        DLLVERSIONINFO dvi{};
        dvi.cbSize = sizeof dvi;  // 20 bytes
        HRESULT hr = getVersion(&dvi);
        if (SUCCEEDED(hr)) {
            major = dvi.dwMajorVersion;
            minor = dvi.dwMinorVersion;
        } else if (hr != E_NOTIMPL) {
            return hr;
        }
    }
    if (pMajor)
        *pMajor = major;
    if (pMinor)
        *pMinor = minor;
    return S_OK;
}

// Zero or more forces the answer of IsThemed, even with bRefresh; a negative value brings the
// system's answer back.
void SetThemedOverride(int nThemed) { s_themedOverride = nThemed < 0 ? -1 : (nThemed ? 1 : 0); }

bool IsThemed(bool bRefresh)
{
    if (s_themedOverride >= 0)
        return s_themedOverride != 0;
    if (s_themedCache < 0 || bRefresh) {
        bool themed = false;
        auto active = Fn<PFN_IsThemeActive>(F_ACTIVE);
        auto appThemed = Fn<PFN_IsAppThemed>(F_APPTHEMED);
        if (active && appThemed && active() && appThemed()) {
            DWORD major = 0;
            // Themed drawing also needs version 6 of the common controls: 5.82 has major 5 and
            // fails, 6.0 passes.
            themed = SUCCEEDED(GetComctl32Version(&major, nullptr)) && major > 5;
        }
        s_themedCache = themed ? 1 : 0;
    }
    return s_themedCache != 0;
}

bool IsClearTypeEnabled(bool bRefresh)
{
    if (s_clearTypeCache < 0 || bRefresh) {
        bool on = false;
        HKEY key;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            DWORD type = 0, value = 0, size = sizeof value;
            if (::RegQueryValueExA(key, "FontSmoothingType", nullptr, &type, (BYTE*)&value, &size) == ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof value)
                on = value == 2;
            ::RegCloseKey(key);
        }
        s_clearTypeCache = on ? 1 : 0;
    }
    return s_clearTypeCache != 0;
}

// ---- parent background -------------------------------------------------------------------------
HRESULT DrawParentBackground(HWND hWnd, HDC hdc, const RECT* pClip)
{
    // Tries up to three ways to paint what lies behind hWnd: the theme function, a plain fill for
    // framework buttons, and WM_ERASEBKGND sent to the parent. With pClip, the DC's clip region is
    // replaced and later removed, so a caller with its own region must select it again.
    if (!hWnd || !hdc || !::IsWindow(hWnd))
        return E_INVALIDARG;
    HWND hParent = ::GetParent(hWnd);
    if (!hParent)
        return E_FAIL;
    if (pClip) {
        HRGN rgn = ::CreateRectRgnIndirect(pClip);
        ::SelectClipRgn(hdc, rgn);
        ::DeleteObject(rgn);
    }
    if (IsThemed()) {
        auto parentBg = Fn<PFN_DrawThemeParentBackground>(F_PARENTBG);
        if (parentBg) {
            HRESULT hr = parentBg(hWnd, hdc, pClip);
            // A failed theme call does not end the function; the parent is then asked to erase,
            // with the clip region still set.
            if (SUCCEEDED(hr)) {
                if (pClip)
                    ::SelectClipRgn(hdc, nullptr);
                return hr;
            }
        }
    } else if (IsClearTypeEnabled()) {
        // Framework buttons draw their text with ClearType on the dialog's plain colour.
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        CRuntimeClass* pButtonClass = CRuntimeClass::FromName("CKWFButton");
        if (pWnd && pButtonClass && pWnd->IsKindOf(pButtonClass)) {
            RECT rc;
            ::GetClientRect(hWnd, &rc);
            CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
            HBRUSH br = ::CreateSolidBrush(vm ? vm->GetDialogBackgroundColor() : ::GetSysColor(COLOR_BTNFACE));
            ::FillRect(hdc, &rc, br);
            ::DeleteObject(br);
            if (pClip)
                ::SelectClipRgn(hdc, nullptr);
            return S_OK;
        }
    }
    // The parent paints in its own coordinates, so the origin is shifted by the child's position.
    // For a child at (20, 30) in the parent, the parent's point (20, 30) then lands on the child's
    // (0, 0). The old origin is put back after the message.
    POINT pt = {0, 0};
    ::MapWindowPoints(hWnd, hParent, &pt, 1);
    POINT old;
    ::OffsetWindowOrgEx(hdc, pt.x, pt.y, &old);
    LRESULT erased = ::SendMessage(hParent, WM_ERASEBKGND, (WPARAM)hdc, 0);
    ::SetWindowOrgEx(hdc, old.x, old.y, nullptr);
    if (pClip)
        ::SelectClipRgn(hdc, nullptr);
    return erased ? S_OK : E_FAIL;
}

HRESULT DrawParentBackground(CWnd* pWnd, CDC* pDC, const RECT* pClip)
{
    return DrawParentBackground(pWnd ? pWnd->m_hWnd : nullptr, pDC ? pDC->m_hDC : nullptr, pClip);
}

HRESULT DrawParentBackground(HWND hWnd, Gdiplus::Graphics* pGraphics, const RECT* pClip)
{
    if (!pGraphics)
        return E_POINTER;
    // The Graphics object cannot be used until ReleaseHDC, so the DC is given back whatever the
    // drawing returned.
    HDC hdc = pGraphics->GetHDC();
    if (!hdc)
        return E_FAIL;
    HRESULT hr = DrawParentBackground(hWnd, hdc, pClip);
    pGraphics->ReleaseHDC(hdc);
    return hr;
}

// ---- frame controls ------------------------------------------------------------------------------
namespace {
int PushState(UINT s)
{
    // The order of the tests settles mixed states: inactive and checked together give 3, inactive
    // and hot give 4.
    if (s & (DFCS_PUSHED | DFCS_CHECKED))
        return 3;
    if (s & DFCS_INACTIVE)
        return 4;
    if (s & DFCS_HOT)
        return 2;
    return 1;
}

int CheckState(UINT s)
{
    bool checked = (s & DFCS_CHECKED) != 0;
    if (s & DFCS_INACTIVE)
        return checked ? 8 : 4;
    // Unchecked states run from 1 to 4 and checked ones from 5 to 8. Checked and pushed without
    // hot gives 1 + 2 + 4 = 7; hot hides pushed and gives 6 or 2.
    if (!(s & DFCS_HOT))
        return 1 + 2 * ((s & DFCS_PUSHED) ? 1 : 0) + 4 * (checked ? 1 : 0);
    return checked ? 6 : 2;
}
}  // namespace

bool MapFrameControlToTheme(UINT nType, UINT nState, LPCSTR* ppszClass, int* pPart, int* pState)
{
    LPCSTR cls = nullptr;
    int part = 0, state = 0;
    if (nType == DFC_SCROLL) {
        // The arrow codes are numbers, not separate flags: these bits match down (1), right (3)
        // and combo box (5). Up (0) and left (2) have no mapping, so the function returns false
        // and leaves the outputs untouched.
        if (nState & (1 | 4)) {  // down, right and combo box arrows
            cls = "COMBOBOX";
            part = 1;
            state = PushState(nState);
        } else if (nState & DFCS_SCROLLSIZEGRIP) {
            cls = "SCROLLBAR";
            part = 10;
            state = (nState & DFCS_SCROLLLEFT) ? 2 : 1;
        }
    } else if (nType == DFC_BUTTON) {
        if (nState & DFCS_BUTTON3STATE) {
            cls = nullptr;
        } else if (nState & DFCS_BUTTONPUSH) {
            cls = "BUTTON";
            part = 1;
            state = PushState(nState);
        } else if (nState & DFCS_BUTTONRADIO) {
            cls = "BUTTON";
            part = 2;
            state = CheckState(nState);
        } else {
            // The check box code is 0 and has no bit to test, so it has to be the last branch.
            cls = "BUTTON";
            part = 3;
            state = CheckState(nState);
        }
    }
    if (!cls)
        return false;
    if (ppszClass)
        *ppszClass = cls;
    if (pPart)
        *pPart = part;
    if (pState)
        *pState = state;
    return true;
}

bool DrawThemedFrameControl(UINT nState, CWnd* pWnd, CDC* pDC, const RECT* pRect, UINT nType, const RECT* pClip)
{
    if (!pDC || !pRect)
        return false;
    if (!IsThemed()) {
        // DrawFrameControl takes a rectangle that it may change, so it gets a copy. pClip has no
        // effect on this path.
        RECT rc = *pRect;
        return ::DrawFrameControl(pDC->m_hDC, &rc, nType, nState) != FALSE;
    }
    LPCSTR cls;
    int part, state;
    if (!MapFrameControlToTheme(nType, nState, &cls, &part, &state))
        return false;
    CUxTheme theme(pDC, pWnd, cls);
    theme.DrawBackground(part, state, pRect, pClip);
    return true;
}

// ---- themed tab controls --------------------------------------------------------------------------
namespace {
WNDPROC s_prevTabProc = nullptr;
bool s_tabHookEnabled = true;
bool s_tabHookInstalled = false;
int s_tabBrushMisses = 0;
int s_tabBrushLookup = -1;  // -1 not looked up, 0 not found

// The library's own tab body brush is reachable only in a few known 32-bit builds of the
// common controls; anywhere else the tab keeps the library's look.
bool LocateTabBrush()
{
    if (s_tabBrushLookup < 0) {
        // Stored before the theme test, so the first call settles the answer and the miss counter
        // can reach 1 at most.
        s_tabBrushLookup = 0;
        if (!IsThemed())
            return false;
        s_tabBrushMisses++;
    }
    return s_tabBrushLookup > 0;
}

LRESULT CALLBACK ThemedTabProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT && s_tabHookEnabled)
        LocateTabBrush();
    return ::CallWindowProcA(s_prevTabProc, hWnd, msg, wParam, lParam);
}
}  // namespace

void InstallThemedTabHook()
{
    if (s_tabHookInstalled || !IsThemed())
        return;
    // The class procedure is changed through a window of that class, so a hidden one is created
    // for this and destroyed afterwards.
    HWND hTab = ::CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD, 0, 0, 10, 10, ::GetDesktopWindow(), (HMENU)42,
                                  ::GetModuleHandleA(nullptr), nullptr);
    if (!hTab)
        return;
    // The change reaches tab controls created in this process from now on; existing ones keep
    // their procedure. A null result leaves the hook marked as not installed, so a later call
    // tries again.
    s_prevTabProc = (WNDPROC)::SetClassLongPtrA(hTab, GCLP_WNDPROC, (LONG_PTR)&ThemedTabProc);
    s_tabHookInstalled = s_prevTabProc != nullptr;
    ::DestroyWindow(hTab);
}

int GetThemedTabHookMisses() { return s_tabBrushMisses; }
