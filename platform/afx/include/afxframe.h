// Frames of the MFC-compatible layer: the frame window with its view and command routing,
// the static splitter window, printing (print information, print dialog, preview) and the
// wait cursor.
#pragma once

#include <commdlg.h>
#include <dde.h>

#include <vector>

#include "afxdoc.h"

// Frame styles (in the frame's style word; not given to the system)
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00004000L
#define FWS_SNAPTOBARS 0x00002000L

#define AFX_IDW_PANE_LAST 0xE9FF
#define AFX_IDW_HSCROLL_FIRST 0xEA00
#define AFX_IDW_VSCROLL_FIRST 0xEA10
#define AFX_IDW_SIZE_BOX 0xEA20
#define AFX_IDW_PANE_SAVE 0xEA21
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF

#define AFX_WS_DEFAULT_VIEW (WS_CHILD | WS_VISIBLE | WS_BORDER)

// Preview commands
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NUMPAGE 0xE301
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_ID_PREVIEW_ZOOMIN 0xE305
#define AFX_ID_PREVIEW_ZOOMOUT 0xE306

// What WM_SIZEPARENT carries (lParam) to a control bar: the bar takes its room from rect
// and, with hDWP, moves itself through DeferWindowPos.
struct AFX_SIZEPARENTPARAMS {
    HDWP hDWP;
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
};

// ---- frame window ------------------------------------------------------------------------
class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Menu, accelerators, icon and title (first part of the string) from nIDResource.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // Default: the context's view class as the pane AFX_IDW_PANE_FIRST.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);

    virtual CDocument* GetActiveDocument();
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CFrameWnd* GetActiveFrame() { return this; }
    // Control bars (children answering WM_SIZEPARENT) take their room, the pane
    // AFX_IDW_PANE_FIRST gets the rest.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCSTR lpszDocName);
    void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
    CString GetTitle() const { return m_strTitle; }
    virtual HACCEL GetDefaultAccelerator();
    BOOL LoadAccelTable(LPCSTR lpszResourceName);
    BOOL IsFrameWnd() const { return TRUE; }
    // The print preview shown over the view, or null.
    class CPreviewView* GetPreview() const { return m_pPreview; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;  // frames free themselves
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    afx_msg LRESULT OnHelpPromptAddr(WPARAM, LPARAM);
    afx_msg LRESULT OnSetMessageString(WPARAM, LPARAM);
    afx_msg LRESULT OnDDEInitiate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDDEExecute(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDDETerminate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateControlBarMenu(CCmdUI*) {}
    afx_msg void OnContextHelp() {}

    UINT m_nIDHelp;
    CString m_strTitle;
    BOOL m_bAutoMenuEnable;  // menu items without a handler are disabled
    HACCEL m_hAccelTable;
    HMENU m_hMenuDefault;
    LPCSTR m_lpszMenuName;  // resource of the frame's own menu (freed with the frame)
    CView* m_pViewActive;
    class CPreviewView* m_pPreview;
    DWORD m_dwFrameStyle;  // FWS_ bits

    DECLARE_MESSAGE_MAP()
};

// ---- static splitter ---------------------------------------------------------------------
// Panes sit in a grid: column c starts at the left border (m_cxBorder) plus the widths and
// gaps (m_cxSplitterGap) of the visible columns before it; the last visible column takes the
// rest. A row or column whose ideal size is below its minimum is not shown (size 0, no gap);
// so is the last one when what is left is below its minimum (its room goes to the one
// before). Rows likewise.
class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd();
    ~CSplitterWnd() override;

    struct CRowColInfo {
        int nMinSize;
        int nIdealSize;
        int nCurSize;
    };
    enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
    enum { noHit = 0, vSplitterBox = 1, hSplitterBox = 2, bothSplitterBox = 3, vSplitterBar1 = 101,
           hSplitterBar1 = 201, splitterIntersection1 = 301 };

    // dwStyle may add WS_HSCROLL / WS_VSCROLL: shared scroll bars per column / row.
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    CWnd* GetPane(int row, int col) const;
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);
    virtual void RecalcLayout();
    virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
    virtual BOOL CreateScrollBarCtrl(DWORD dwStyle, UINT nID);
    // Where a client point falls: noHit, vSplitterBar1 + row (a horizontal bar below row),
    // hSplitterBar1 + col (a vertical bar right of col), splitterIntersection1 + ...
    int HitTest(CPoint pt) const;
    CFrameWnd* GetParentFrame() const { return CWnd::GetParentFrame(); }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint pt);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint pt);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

    // Metrics (pixels)
    int m_cxSplitter, m_cySplitter;          // drawn bar
    int m_cxBorderShare, m_cyBorderShare;    // bar overlap into the panes
    int m_cxSplitterGap, m_cySplitterGap;    // room between panes
    int m_cxBorder, m_cyBorder;              // border round the pane area

    int m_nMaxRows, m_nMaxCols;
    int m_nRows, m_nCols;
    BOOL m_bHasHScroll, m_bHasVScroll;
    CRowColInfo* m_pColInfo;
    CRowColInfo* m_pRowInfo;

protected:
    void GetInsideRect(CRect& rect) const;
    // The bar rectangle of a hit code.
    void GetHitRect(int ht, CRect& rect) const;
    void StartTracking(int ht, CPoint pt);
    void StopTracking(BOOL bAccept);
    void DrawTracker(const CRect& rect);

    BOOL m_bTracking;
    int m_htTrack;
    CPoint m_ptTrackOffset;
    CRect m_rectTracker, m_rectTracker2;  // current tracker (second: intersection)
    CRect m_rectLimit;

    DECLARE_MESSAGE_MAP()
};

// ---- printing ---------------------------------------------------------------------------
class CPrintDialog : public CDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                          PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    ~CPrintDialog() override;

    PRINTDLGA m_pd;

    // The system's print (or print setup) dialog; IDOK or IDCANCEL.
    INT_PTR DoModal() override;
    // The default printer's settings without a dialog.
    BOOL GetDefaults();
    HDC CreatePrinterDC();
    HDC GetPrinterDC() const { return m_pd.hDC; }
    int GetCopies() const;
    BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    int GetFromPage() const { return m_pd.nFromPage; }
    int GetToPage() const { return m_pd.nToPage; }
    CString GetDeviceName() const;
    CString GetDriverName() const;
    CString GetPortName() const;
    LPDEVMODEA GetDevMode() const;
};

struct CPrintInfo {
    CPrintInfo();
    ~CPrintInfo();

    CPrintDialog* m_pPD;       // owns the printer DC
    BOOL m_bDocObject;
    DWORD m_dwFlags;
    UINT m_nOffsetPage;
    BOOL m_bDirect;            // no print dialog
    BOOL m_bPreview;
    BOOL m_bContinuePrinting;  // OnPrepareDC may end the job before a page
    UINT m_nCurPage;
    UINT m_nNumPreviewPages;
    CString m_strPageDesc;
    LPVOID m_lpUserData;
    CRect m_rectDraw;          // the page's printable area, logical units
    int m_nJobNumber;

    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = (WORD)nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = (WORD)nMaxPage; }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    UINT GetOffsetPage() const { return m_nOffsetPage; }
    UINT GetFromPage() const { return m_pPD->m_pd.nFromPage; }
    UINT GetToPage() const { return m_pPD->m_pd.nToPage; }
};

// The print preview: a child of the frame over the view with a bar of buttons (print,
// next, previous, zoom, close) and the page drawn to scale. The view draws each page into
// a metafile made for the printer, which is played into the page rectangle.
class CPreviewView : public CWnd {
    DECLARE_DYNAMIC(CPreviewView)
public:
    CPreviewView();
    ~CPreviewView() override;

    // Takes over the print information (deleted with the preview).
    BOOL Create(CFrameWnd* pFrame, CView* pPrintView, CPrintInfo* pInfo);
    void SetCurrentPage(UINT nPage);
    UINT GetCurrentPage() const { return m_nCurrentPage; }
    // The page rectangle in client coordinates.
    CRect GetPageRect() const;
    void Close();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPreviewClose();
    afx_msg void OnPreviewNext();
    afx_msg void OnPreviewPrev();
    afx_msg void OnPreviewPrint();
    afx_msg void OnPreviewZoom();
    afx_msg void OnUpdateNext(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePrev(CCmdUI* pCmdUI);
    void PostNcDestroy() override { delete this; }

    CView* m_pPrintView;
    CFrameWnd* m_pFrame;
    CPrintInfo* m_pPreviewInfo;
    UINT m_nCurrentPage;
    BOOL m_bZoomed;
    HWND m_hWndSaved;     // the pane hidden under the preview
    int m_nBarHeight;

protected:
    // Draws the page into a bitmap of the page rectangle's size (screen scale) through a DC
    // whose attribute DC is the printer; the caller frees the bitmap.
    HBITMAP RenderPage(UINT nPage, const CRect& page);
    void LayoutButtons();
    std::vector<HWND> m_buttons;
    DECLARE_MESSAGE_MAP()
};

// ---- wait cursor --------------------------------------------------------------------------
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

// ---- threads ------------------------------------------------------------------------------
typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

// A worker thread running pfnThreadProc(pParam), or a user-interface thread of the class
// (InitInstance, Run, ExitInstance). The object is started suspended, given its priority,
// then resumed unless CREATE_SUSPENDED is asked for. Null when the thread could not start.
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                  int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread (its thread object goes when it deletes itself).
[[noreturn]] void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

// ---- program entry ------------------------------------------------------------------------
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
// AfxWinInit, InitApplication, InitInstance, then Run, or ExitInstance after a FALSE
// InitInstance; the program's exit code.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
