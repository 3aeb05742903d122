// GDI wrappers: temporary wrappers for foreign handles, device contexts.
#include "afxwin.h"

#include "wndstate.h"

// Wraps GDI objects and device contexts in C++ objects that carry their handles. FromHandle hands
// out short-lived wrappers for handles that belong to someone else, kept in the maps of
// AfxWndState until DeleteTempMap drops them; Attach and Detach move ownership in and out. The CDC
// destructor calls DeleteDC on whatever handle is left, so the window-bound classes give theirs
// back with EndPaint or ReleaseDC and detach it before that destructor runs.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

// ---- CGdiObject ----------------------------------------------------------------------------
HGDIOBJ CGdiObject::GetSafeHandle() const { return this == nullptr ? nullptr : m_hObject; }

// Repeated calls with one handle return the same wrapper until the map is emptied. It is a plain
// CGdiObject whatever the kind of handle, and the map owns it, so callers must not delete it.
CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject)
{
    if (!hObject)
        return nullptr;
    auto& temp = AfxWndState().tempGdi;
    auto it = temp.find(hObject);
    if (it != temp.end())
        return it->second;
    CGdiObject* p = new CGdiObject;
    p->m_hObject = hObject;
    temp[hObject] = p;
    return p;
}

void PASCAL CGdiObject::DeleteTempMap()
{
    auto& temp = AfxWndState().tempGdi;
    for (auto& kv : temp) {
        // Cleared first, so that the wrapper goes without its foreign handle.
        kv.second->m_hObject = nullptr;
        delete kv.second;
    }
    temp.clear();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject)
        return FALSE;
    // An object already held is deleted to make room; CDC::Attach refuses in that case instead.
    if (m_hObject)
        DeleteObject();
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL b = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return b;
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return Attach(::CreatePatternBrush((HBITMAP)AfxSafeGdi(pBitmap)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
    HDC hDC = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    LOGFONT lf = *lpLogFont;
    POINT pt;
    // lfHeight arrives in tenths of a point and an inch has 72 points, hence 720: 120 (12 pt) at
    // 96 dpi gives 96 * 120 / 720 = 16 pixels.
    pt.y = ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), lf.lfHeight, 720);
    pt.x = 0;
    ::DPtoLP(hDC, &pt, 1);
    POINT ptOrg = {0, 0};
    ::DPtoLP(hDC, &ptOrg, 1);
    // Subtracting the converted origin removes the DC's offset and leaves a pure length. The minus
    // sign asks for character height instead of cell height.
    lf.lfHeight = -abs(pt.y - ptOrg.y);
    if (!pDC)
        ::ReleaseDC(nullptr, hDC);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    lstrcpynA(lf.lfFaceName, lpszFaceName ? lpszFaceName : "", LF_FACESIZE);
    return CreatePointFontIndirect(&lf, pDC);
}

// ---- CDC -------------------------------------------------------------------------------------------
CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

HDC CDC::GetSafeHdc() const { return this == nullptr ? nullptr : m_hDC; }

CDC* PASCAL CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return nullptr;
    auto& temp = AfxWndState().tempDC;
    auto it = temp.find(hDC);
    if (it != temp.end())
        return it->second;
    CDC* p = new CDC;
    p->m_hDC = p->m_hAttribDC = hDC;
    temp[hDC] = p;
    return p;
}

void PASCAL CDC::DeleteTempMap()
{
    auto& temp = AfxWndState().tempDC;
    for (auto& kv : temp) {
        // Both fields must be empty here, or ~CDC would delete a DC it does not own.
        kv.second->m_hDC = kv.second->m_hAttribDC = nullptr;
        delete kv.second;
    }
    temp.clear();
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC || m_hDC)
        return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // ExtTextOut with no text and ETO_OPAQUE just fills the rectangle with the background colour,
    // so no brush has to be made.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    RECT r = {x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // The negative width makes the strip run inwards from the right edge: x = 10, cx = 20 gives 30
    // to 29, the last column inside. The first two strips stop one pixel short, which leaves the
    // shared corners to clrBottomRight.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd->m_hWnd)
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already given the DC back, so ~CDC must not find it.
    Detach();
}

// A null window gives a DC for the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
