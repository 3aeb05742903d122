// Splash window on a user-interface thread of its own: a bitmap, topmost and centred,
// optionally with a magenta colour key and a drop shadow; it keeps painting while the main
// thread is busy and can be dragged with the mouse.
#pragma once

#include <afxwin.h>

class CSplashWnd : public CWnd {
    DECLARE_DYNCREATE(CSplashWnd)
public:
    CSplashWnd();
    ~CSplashWnd() override;

    // Loads the bitmap, creates the owner and the splash window; false when the bitmap
    // cannot be loaded or a window cannot be created.
    virtual bool Create();
    virtual bool LoadBitmap();

    typedef BOOL(WINAPI* PFNSETLAYEREDWINDOWATTRIBUTES)(HWND, COLORREF, BYTE, DWORD);

    CBitmap m_bitmap;
    CPalette m_palette;
    CWnd m_owner;
    CString m_strBitmapFile;
    volatile LONG m_bCloseAllowed = 0;
    int m_nHeight = 0, m_nWidth = 0;
    BYTE m_bFromFile = FALSE;
    UINT m_nBitmapId = 0;
    HICON m_hIcon = nullptr;
    BYTE m_bColorKey = FALSE;
    COLORREF m_clrKey = RGB(255, 0, 255);
    BYTE m_bDragMove = TRUE;
    PFNSETLAYEREDWINDOWATTRIBUTES m_pfnSetLayeredWindowAttributes = nullptr;
    BYTE m_bDropShadow = FALSE;
    BYTE m_bVisibleAtCreation = TRUE;

protected:
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};

// The splash of the application: bitmap id, colour key, drop shadow and visibility come
// from the application object (CKWFWinAppBase).
class CKWFSplashWnd : public CSplashWnd {
    DECLARE_DYNCREATE(CKWFSplashWnd)
public:
    CKWFSplashWnd();
};

class CSplashThread : public CWinThread {
    DECLARE_DYNCREATE(CSplashThread)
public:
    CSplashThread();
    ~CSplashThread() override;
    BOOL InitInstance() override;

    CRuntimeClass* m_pWndClass = nullptr;
    CSplashWnd* m_pSplashWnd = nullptr;
    HANDLE m_hReady = nullptr;  // auto-reset; set when the window exists or creation failed
    BYTE m_bOk = FALSE;
};

// Starts the splash thread with a window of the class; false when the thread cannot start.
bool StartSplashThread(CSplashThread** ppThread, CRuntimeClass* pWndClass);
// Waits until the splash is up (or failed), hands focus and foreground to the window (null:
// the application's main window), closes the splash and waits for its thread to end; the
// thread object is deleted and the pointer cleared. False without a thread.
bool CloseSplashThread(CWnd* pActivate, CSplashThread** ppThread);
