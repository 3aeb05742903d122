/*
 * Shows a splash bitmap from a second thread with its own message loop, so painting and dragging
 * go on while the caller works. StartSplashThread creates the thread suspended, fills it in and
 * lets it run; InitInstance builds the window, records the outcome in m_bOk and signals m_hReady.
 * CloseSplashThread waits for that signal, moves the activation, raises m_bCloseAllowed, posts
 * WM_CLOSE and waits for the thread to end. The window object deletes itself with its window,
 * whereas the thread object lives until CloseSplashThread deletes it.
 */
#include "KWFSplash.h"

#include "KWFApp.h"
#include "KWFAppUtil.h"

// ---- the window ------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CSplashWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd()
{
    // Looked up at run time; where the function is absent the pointer stays null and Create leaves
    // the colour key out.
    if (HMODULE user32 = ::GetModuleHandleA("USER32.DLL"))
        m_pfnSetLayeredWindowAttributes =
            reinterpret_cast<PFNSETLAYEREDWINDOWATTRIBUTES>(::GetProcAddress(user32, "SetLayeredWindowAttributes"));
}

CSplashWnd::~CSplashWnd()
{
    if (m_owner.m_hWnd)
        m_owner.DestroyWindow();
}

// The new bitmap is loaded before the old one is released, so a failed load keeps the previous
// picture. The file wins over the resource id; with neither set the result is false.
bool CSplashWnd::LoadBitmap()
{
    HANDLE h = nullptr;
    if (m_bFromFile)
        h = ::LoadImageA(nullptr, m_strBitmapFile, IMAGE_BITMAP, 0, 0,
                         LR_LOADFROMFILE | LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    else if (m_nBitmapId)
        h = ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nBitmapId), IMAGE_BITMAP, 0, 0,
                         LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
    if (!h)
        return false;
    m_bitmap.DeleteObject();
    m_bitmap.Attach((HBITMAP)h);
    BITMAP bm = {};
    m_bitmap.GetBitmap(&bm);
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    return m_nWidth > 0 && m_nHeight > 0;
}

bool CSplashWnd::Create()
{
    if (!LoadBitmap())
        return false;
    // An invisible owner keeps the splash off the task bar.
    LPCSTR ownerClass = AfxRegisterWndClass(0, nullptr, nullptr, m_hIcon);
    if (!m_owner.CreateEx(0, ownerClass, "", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          nullptr, nullptr))
        return false;
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    LPCSTR cls = nullptr;
    if (m_bDropShadow) {
        cls = AfxRegisterWndClass(CS_DROPSHADOW, arrow, nullptr, m_hIcon);
        WNDCLASSA wc;
        if (!::GetClassInfoA(AfxGetInstanceHandle(), cls, &wc))
            cls = nullptr;  // the system does not know the style
    }
    if (!cls)
        cls = AfxRegisterWndClass(0, arrow, nullptr, m_hIcon);
    DWORD style = WS_POPUP | (m_bVisibleAtCreation ? WS_VISIBLE : 0);
    if (!CreateEx(WS_EX_TOPMOST, cls, "", style, 0, 0, m_nWidth, m_nHeight, m_owner.m_hWnd, nullptr))
        return false;
    if (m_bColorKey && m_pfnSetLayeredWindowAttributes) {
        // The layered style has to be there before the colour key can be set on the window.
        ModifyStyleEx(0, WS_EX_LAYERED);
        m_pfnSetLayeredWindowAttributes(m_hWnd, m_clrKey, 0, LWA_COLORKEY);
    }
    // Palette for displays of 256 colours: halftone for deep bitmaps, else the bitmap's own.
    CClientDC dc(this);
    DIBSECTION ds = {};
    if (::GetObject(m_bitmap, sizeof ds, &ds) && ds.dsBm.bmBitsPixel > 8) {
        m_palette.CreateHalftonePalette(&dc);
    } else {
        // A colour table can be read only through a DC that has the bitmap selected. A bitmap
        // without a table gives n = 0, and then no palette is made.
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        RGBQUAD table[256] = {};
        UINT n = ::GetDIBColorTable(mem.m_hDC, 0, 256, table);
        mem.SelectObject(old);
        if (n) {
            struct {
                LOGPALETTE head;
                PALETTEENTRY more[255];
            } pal = {};
            pal.head.palVersion = 0x300;
            pal.head.palNumEntries = (WORD)n;
            for (UINT i = 0; i < n; i++) {
                // LOGPALETTE has room for one entry, so the others lie in the array right behind
                // it: i = 0 goes to the head, i = 1 to more[0], i = 255 to more[254].
                PALETTEENTRY& e = i ? pal.more[i - 1] : pal.head.palPalEntry[0];
                e.peRed = table[i].rgbRed;
                e.peGreen = table[i].rgbGreen;
                e.peBlue = table[i].rgbBlue;
            }
            m_palette.CreatePalette(&pal.head);
        }
    }
    if (m_palette.m_hObject) {
        CPalette* old = dc.SelectPalette(&m_palette, FALSE);
        if (dc.RealizePalette())
            Invalidate();
        dc.SelectPalette(old, FALSE);
    }
    return true;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Centred on the screen.
    int x = (::GetSystemMetrics(SM_CXSCREEN) - m_nWidth) / 2;
    // A 400 x 300 bitmap on a 1920 x 1080 screen lands at x = 760, y = 390.
    int y = (::GetSystemMetrics(SM_CYSCREEN) - m_nHeight) / 2;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    CPalette* oldPal = nullptr;
    if (m_palette.m_hObject) {
        oldPal = dc.SelectPalette(&m_palette, FALSE);
        dc.RealizePalette();
    }
    CDC mem;
    if (mem.CreateCompatibleDC(&dc)) {
        CBitmap* old = mem.SelectObject(&m_bitmap);
        dc.BitBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    if (oldPal)
        dc.SelectPalette(oldPal, FALSE);
}

void CSplashWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!m_bDragMove) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    // The button is reported as released first; then the system's own move loop starts as if a
    // caption had been grabbed, which this popup does not have.
    SendMessage(WM_LBUTTONUP);
    SendMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION);
}

void CSplashWnd::OnClose()
{
    // Until CloseSplashThread raises the flag, a close by the user (Alt+F4) is ignored and the
    // splash stays up.
    if (!m_bCloseAllowed)
        return;
    // Copied first, because DestroyWindow ends in PostNcDestroy, which deletes this object; no
    // member may be touched after it.
    HWND owner = m_owner.m_hWnd;
    DestroyWindow();
    if (owner)
        ::PostMessage(owner, WM_CLOSE, 0, 0);
}

void CSplashWnd::PostNcDestroy() { delete this; }

IMPLEMENT_DYNCREATE(CKWFSplashWnd, CSplashWnd)

CKWFSplashWnd::CKWFSplashWnd()
{
    // A zero bitmap id or colour-key flag keeps the base defaults, whereas shadow and visibility
    // are taken over either way.
    if (CKWFWinAppBase* app = KwfGetAppBase()) {
        if (app->m_nSplashBitmapId) {
            m_nBitmapId = LOWORD(app->m_nSplashBitmapId);
            m_bFromFile = FALSE;
        }
        if (app->m_bSplashColorKey) {
            m_bColorKey = TRUE;
            m_clrKey = RGB(255, 0, 255);
        }
        m_bDropShadow = app->m_bSplashDropShadow ? TRUE : FALSE;
        m_bVisibleAtCreation = app->m_bSplashVisible ? TRUE : FALSE;
    }
}

// ---- the thread ------------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CSplashThread, CWinThread)

CSplashThread::CSplashThread() { m_hReady = ::CreateEventA(nullptr, FALSE, FALSE, nullptr); }

CSplashThread::~CSplashThread()
{
    if (m_hReady)
        ::CloseHandle(m_hReady);
}

BOOL CSplashThread::InitInstance()
{
    SetThreadName("Splash");
    CObject* object = m_pWndClass ? m_pWndClass->CreateObject() : nullptr;
    auto* wnd = dynamic_cast<CSplashWnd*>(object);
    if (wnd && wnd->Create()) {
        // These fields are set before the event, because the waiting thread reads them as soon as
        // it wakes. m_pMainWnd also ties the thread to the window: MFC ends the message loop when
        // that window is destroyed.
        m_pSplashWnd = wnd;
        m_pMainWnd = wnd;
        m_bOk = TRUE;
        ::SetEvent(m_hReady);
        return TRUE;
    }
    // A window that exists despite the failure destroys itself (and its object).
    if (wnd && wnd->m_hWnd)
        wnd->DestroyWindow();
    else
        delete object;
    m_pMainWnd = nullptr;
    ::SetEvent(m_hReady);
    return FALSE;
}

bool StartSplashThread(CSplashThread** ppThread, CRuntimeClass* pWndClass)
{
    // Suspended, so that the window class and m_bAutoDelete are in place before InitInstance runs.
    // Without auto-delete the object and its thread handle outlast the thread, and
    // CloseSplashThread needs that handle to wait on.
    auto* thread = static_cast<CSplashThread*>(
        AfxBeginThread(RUNTIME_CLASS(CSplashThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (!thread)
        return false;
    thread->m_pWndClass = pWndClass;
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    *ppThread = thread;
    return true;
}

namespace {

// Waits for the handle without limit; messages sent to this thread meanwhile (a window of
// another thread asking this one while the splash goes) are answered, posted ones wait.
void WaitDispatchingSent(HANDLE h)
{
    for (;;) {
        // WAIT_OBJECT_0 + 1 means a sent message is pending; PeekMessage delivers it as a side
        // effect, while PM_NOREMOVE leaves the posted ones queued. Other results, the signalled
        // handle or an error, end the wait.
        DWORD r = ::MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            return;
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace

bool CloseSplashThread(CWnd* pActivate, CSplashThread** ppThread)
{
    CSplashThread* thread = ppThread ? *ppThread : nullptr;
    if (!thread)
        return false;
    // m_bOk and m_pSplashWnd may be read only after this wait. The event is auto-reset, so the
    // wait also uses up its signal.
    WaitDispatchingSent(thread->m_hReady);
    CWinApp* app = AfxGetApp();
    DWORD mainThread = app && app->m_nThreadID ? app->m_nThreadID : ::GetCurrentThreadId();
    ::AttachThreadInput(mainThread, thread->m_nThreadID, TRUE);
    CWnd* activate = pActivate ? pActivate : (app ? app->m_pMainWnd : nullptr);
    if (activate && activate->m_hWnd) {
        // Done while the input of both threads is joined and before the splash goes, so the
        // activation passes to this window and not to another program's.
        activate->SetFocus();
        activate->SetForegroundWindow();
    }
    // The flag must be raised before the message is posted, or OnClose would drop it and the wait
    // below would not end. After a failed start there is nothing to close, and the thread ends by
    // itself.
    if (thread->m_bOk && thread->m_pSplashWnd) {
        HWND splash = thread->m_pSplashWnd->m_hWnd;
        if (splash && ::IsWindow(splash)) {
            ::InterlockedExchange(&thread->m_pSplashWnd->m_bCloseAllowed, 1);
            ::PostMessage(splash, WM_CLOSE, 0, 0);
        }
    }
    WaitDispatchingSent(thread->m_hThread);
    delete thread;
    *ppThread = nullptr;
    return true;
}
