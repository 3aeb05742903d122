// Theme access without linking the theme library: "uxtheme.dll" is loaded on first use and
// each function looked up by name; every entry point fails softly (E_FAIL / false) where
// the library or the function is missing, so callers fall back to unthemed drawing.
#pragma once

#include <afxwin.h>

namespace Gdiplus {
class Graphics;
}

class CUxTheme {
public:
    CUxTheme() = default;
    CUxTheme(CDC* pDC, CWnd* pWnd, LPCSTR pszClass) { Open(pDC, pWnd, pszClass); }
    virtual ~CUxTheme() { Close(); }
    CUxTheme(const CUxTheme&) = delete;
    CUxTheme& operator=(const CUxTheme&) = delete;

    HRESULT Open(CDC* pDC, CWnd* pWnd, LPCSTR pszClass);
    HRESULT Open(HDC hdc, HWND hWnd, LPCSTR pszClass);
    HRESULT Close();
    HRESULT DrawBackground(int nPart, int nState, const RECT* pRect, const RECT* pClip = nullptr);
    bool IsOpen() const { return m_hTheme != nullptr; }

private:
    HANDLE m_hTheme = nullptr;
    HDC m_hdc = nullptr;
};

// Themes active for the program and common controls 6 or later. The answer is kept until
// a query asks for a fresh one.
bool IsThemed(bool bRefresh = false);
// "FontSmoothingType" of HKCU\Control Panel\Desktop is 2; kept like IsThemed's answer.
bool IsClearTypeEnabled(bool bRefresh = false);
// For tests: 1 or 0 makes IsThemed answer that, -1 asks the system again.
void SetThemedOverride(int nThemed);

// Paints the parent's background behind the child into the child's device context.
HRESULT DrawParentBackground(CWnd* pWnd, CDC* pDC, const RECT* pClip = nullptr);
HRESULT DrawParentBackground(HWND hWnd, HDC hdc, const RECT* pClip = nullptr);
HRESULT DrawParentBackground(HWND hWnd, Gdiplus::Graphics* pGraphics, const RECT* pClip = nullptr);

// DrawFrameControl, with the theme's part when themes are active; false when nothing was
// drawn.
bool DrawThemedFrameControl(UINT nState, CWnd* pWnd, CDC* pDC, const RECT* pRect, UINT nType,
                            const RECT* pClip = nullptr);
// Theme class, part and state for a frame control; false when the theme has none.
bool MapFrameControlToTheme(UINT nType, UINT nState, LPCSTR* ppszClass, int* pPart, int* pState);

// Replaces the tab control class's window procedure once when themes are active.
void InstallThemedTabHook();
// Brush lookups of the tab hook that found nothing (diagnostics).
int GetThemedTabHookMisses();

// The version "comctl32.dll" reports (4.0 without DllGetVersion).
HRESULT GetComctl32Version(DWORD* pMajor, DWORD* pMinor);
