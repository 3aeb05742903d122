// CFrameWnd: creation from resources, the view pane and control bar layout, title,
// command routing (view, document, frame, application), menu command state, dropped
// files and the shell's DDE conversation. Also the frame helpers of CWnd.
#include "afxwin.h"

#include <cstring>

#include "wndstate.h"

// Runs a frame window from creation to destruction. LoadFrame reads the resources and calls
// Create; during creation OnCreate makes the view and lays out the client area, and
// InitialUpdateFrame later activates and shows it. RepositionBars lets the bars take their strips
// and gives the rest to the pane, while OnCmdMsg passes commands along a chain until one target
// takes them. m_pViewActive is the state shared by focus, painting, titles and routing. Frames
// delete themselves in PostNcDestroy, so they must be created with new.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// ---- CWnd helpers -------------------------------------------------------------------------------
CFrameWnd* CWnd::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    // GetParent returns the owner for a popup, so the walk stops after the first window that is
    // not a child. That window is itself still tested, which is how a top-level frame is found.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p && p->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(p);
        if (!(::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    if (!m_hWnd)
        return nullptr;
    // A frame starts the climb from itself, so a frame with no frame above it returns itself and
    // not null.
    CFrameWnd* pFrame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? const_cast<CFrameWnd*>(static_cast<const CFrameWnd*>(this))
                                                          : GetParentFrame();
    while (pFrame)
        if (CFrameWnd* pUp = pFrame->GetParentFrame())
            pFrame = pUp;
        else
            break;
    return pFrame;
}

HWND PASCAL CWnd::GetSafeOwner_(HWND hParent, HWND* pWndTop)
{
    // Finds a window fit to own a modal box. When the top window of the chain is enabled and is
    // not the owner, it is disabled and handed back in pWndTop; the caller must enable it again
    // afterwards. Null there means there is nothing to undo.
    HWND hWnd = hParent;
    if (!hWnd) {
        CWnd* pMain = AfxGetMainWnd();
        hWnd = pMain ? pMain->m_hWnd : nullptr;
    }
    // A popup cannot be owned by a child: go up to the first window that is none.
    while (hWnd && (::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    HWND hWndTop = hWnd;
    // GetParent also follows owners here, so this ends at the outermost window.
    for (HWND h = hWnd; h; h = ::GetParent(h))
        hWndTop = h;
    // Without a given parent the owner is the last active popup of the main window.
    if (!hParent && hWnd)
        hWnd = ::GetLastActivePopup(hWnd);
    if (pWndTop) {
        // The chosen owner is left out, as the modal box disables that one itself.
        if (hWndTop && ::IsWindowEnabled(hWndTop) && hWndTop != hWnd) {
            *pWndTop = hWndTop;
            ::EnableWindow(hWndTop, FALSE);
        } else {
            *pWndTop = nullptr;
        }
    }
    return hWnd;
}

CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop)
{
    return FromHandle(GetSafeOwner_(pParent ? pParent->m_hWnd : nullptr, pWndTop));
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    // The structure passes from bar to bar: each takes its strip off layout.rect, so the order of
    // the children decides who gets the outer edge.
    AFX_SIZEPARENTPARAMS layout{};
    layout.bStretch = bStretch;
    if (lpRectClient)
        layout.rect = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    // The count only sizes the batch of moves; every child counts, including those that are not
    // bars.
    int nChildren = 0;
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ++nChildren;
    // A query has no batch, so the bars only work out their sizes and nothing moves.
    layout.hDWP = (nFlag & reposQuery) ? nullptr : ::BeginDeferWindowPos(nChildren);
    HWND hWndLeftOver = nullptr;
    for (HWND h = ::GetTopWindow(m_hWnd); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        UINT nID = (UINT)::GetDlgCtrlID(h);
        // Tested before the range, because the pane's ID may lie inside it, as it does in
        // RecalcLayout; the pane must not be asked as a bar.
        if (nID == nIDLeftOver)
            hWndLeftOver = h;
        else if (nID >= nIDFirst && nID <= nIDLast)
            ::SendMessage(h, WM_SIZEPARENT, 0, (LPARAM)&layout);
    }
    if (nFlag & reposQuery) {
        if (lpRectParam) {
            // Stretched, the answer is the rectangle left after the bars; otherwise it is the
            // total size they need, placed at 0,0.
            if (bStretch)
                ::CopyRect(lpRectParam, &layout.rect);
            else {
                lpRectParam->left = lpRectParam->top = 0;
                lpRectParam->right = layout.sizeTotal.cx;
                lpRectParam->bottom = layout.sizeTotal.cy;
            }
        }
        return;
    }
    if (nIDLeftOver && hWndLeftOver && !(nFlag & reposNoPosLeftOver)) {
        RECT r = layout.rect;
        // Here lpRectParam holds margins, not a rectangle: 2 on each side turns 0,0,200,100 into
        // 2,2,198,98.
        if ((nFlag & reposExtra) && lpRectParam) {
            r.left += lpRectParam->left;
            r.top += lpRectParam->top;
            r.right -= lpRectParam->right;
            r.bottom -= lpRectParam->bottom;
        }
        // Bars larger than the client area would give a negative size. With top 40 and bottom 30,
        // the bottom becomes 40 and the pane has height 0.
        if (r.right < r.left)
            r.right = r.left;
        if (r.bottom < r.top)
            r.bottom = r.top;
        // DeferWindowPos may return a new handle, or null on failure, so its result replaces the
        // old one.
        if (layout.hDWP)
            layout.hDWP = ::DeferWindowPos(layout.hDWP, hWndLeftOver, nullptr, r.left, r.top, r.right - r.left,
                                           r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    // All the windows move in one step here, which avoids showing half-finished layouts.
    if (layout.hDWP)
        ::EndDeferWindowPos(layout.hDWP);
}

// ---- CFrameWnd ---------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_DROPFILES()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_HELPPROMPTADDR, OnHelpPromptAddr)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_DDE_INITIATE, OnDDEInitiate)
    ON_MESSAGE(WM_DDE_EXECUTE, OnDDEExecute)
    ON_MESSAGE(WM_DDE_TERMINATE, OnDDETerminate)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_nIDHelp(0), m_bAutoMenuEnable(TRUE), m_hAccelTable(nullptr), m_hMenuDefault(nullptr),
      m_lpszMenuName(nullptr), m_pViewActive(nullptr), m_pPreview(nullptr), m_dwFrameStyle(0)
{
}

CFrameWnd::~CFrameWnd()
{
    // Tables from LoadAccelTable and LoadFrame belong to the frame.
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        // The frame's resource ID also names its icon, which is why LoadFrame stores m_nIDHelp
        // before it creates the window.
        HICON hIcon = m_nIDHelp ? ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nIDHelp)) : nullptr;
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1),
                                           hIcon);
    }
    // Children keep their siblings' pixels; the view sits on top of the frame's client.
    cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext)
{
    HMENU hMenu = nullptr;
    if (lpszMenuName) {
        hMenu = ::LoadMenu(AfxGetResourceHandle(), lpszMenuName);
        if (!hMenu)
            return FALSE;
    }
    // Stored before the window exists, so that the title is already there for handlers that run
    // during creation.
    m_strTitle = lpszWindowName;
    m_hMenuDefault = hMenu;
    HWND hParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, hParent, hMenu, pContext)) {
        // A failed creation has freed the object through PostNcDestroy when WM_NCDESTROY
        // came; a menu the system did not take is ours to free.
        if (hMenu && !::IsMenu(hMenu))
            hMenu = nullptr;
        // The local hMenu is used, not the member, since the object may be gone by now.
        if (hMenu)
            ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString strFull;
    strFull.LoadString(nIDResource);
    int nl = strFull.Find('\n');
    // Only the part before the first line break is the title: "Editor\nText" has it at 6, and
    // Left(6) gives "Editor".
    CString title = nl < 0 ? strFull : strFull.Left(nl);
    if (title.IsEmpty() && AfxGetAppName())
        title = AfxGetAppName();
    LPCSTR menu = nullptr;
    // Looked up first because Create fails when a named menu cannot be loaded; a frame without a
    // menu is allowed.
    if (::FindResource(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource), RT_MENU))
        menu = MAKEINTRESOURCE(nIDResource);
    // After a failure no member may be touched, as the object may have deleted itself.
    if (!Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, menu, 0, pContext))
        return FALSE;
    // The result is not tested: a missing table just means no shortcuts.
    m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
    // With a context the views are not updated here; InitialUpdateFrame sends the same message.
    if (!pContext)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (Default() == -1)
        return -1;
    CCreateContext* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // Returning -1 makes the system destroy the window, and Create then reports failure.
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    // The view was created with an empty rectangle and gets its real size here.
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Having no view class is no error; the frame is simply created without a view.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    // The class comes from run-time data, so the object is checked before the cast; one that is no
    // window is deleted here.
    CWnd* pView = pObject && pObject->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(pObject) : nullptr;
    if (!pView) {
        delete pObject;
        return nullptr;
    }
    // A view that fails to be created frees itself through PostNcDestroy.
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;
    return pView;
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* pView = GetActiveView();
    return pView ? pView->GetDocument() : nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld)
        return;
    // No view is active while the old one is told, so code it calls does not find a view that is
    // on its way out.
    m_pViewActive = nullptr;
    if (bNotify && pViewOld)
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    m_pViewActive = pViewNew;
    if (bNotify && pViewNew)
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    // The range covers every 16-bit child ID, so each child other than the pane is offered a
    // strip.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // -1 asks for a suitable default: a hidden frame is shown and a minimized one restored. A
    // frame that is already visible at normal size keeps -1, and nothing below runs.
    if (nCmdShow == -1) {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    if (nCmdShow != -1 && nCmdShow != SW_HIDE) {
        ShowWindow(nCmdShow);
        ::BringWindowToTop(m_hWnd);
        ::SetForegroundWindow(m_hWnd);
    } else if (nCmdShow == SW_HIDE) {
        ShowWindow(SW_HIDE);
    }
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible)
{
    CView* pView = nullptr;
    if (!GetActiveView()) {
        CWnd* pWnd = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CView))) {
            pView = static_cast<CView*>(pWnd);
            // No notification yet: the view is told at the end, once it has been updated and
            // shown.
            SetActiveView(pView, FALSE);
        }
    }
    if (bMakeVisible) {
        // Sent before the frame is shown, so the views have their content when they first paint.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        int nCmdShow = -1;
        CWinApp* pApp = AfxGetApp();
        if (pApp && pApp->m_pMainWnd == this) {
            nCmdShow = pApp->m_nCmdShow;
            pApp->m_nCmdShow = -1;  // only the first time
            // A start command of SW_HIDE must not hide a window that is already visible.
            if (nCmdShow == SW_HIDE && IsWindowVisible())
                nCmdShow = -1;
        }
        ActivateFrame(nCmdShow);
        // Only a view chosen by this call is told; one that was already active is not told again.
        if (pView)
            pView->OnActivateView(TRUE, pView, pView);
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!m_hWnd || !(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* pDoc = GetActiveDocument();
    // The pointer stays good for the whole call, even if GetTitle returns a temporary, since that
    // lives until the statement ends.
    UpdateFrameTitleForDocument(bAddToTitle && pDoc ? pDoc->GetTitle().GetString() : nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName)
{
    CString text;
    // With the document "a.txt" and the title "Editor", FWS_PREFIXTITLE gives "a.txt - Editor",
    // and without it the text is "Editor - a.txt". No document name leaves the title alone.
    if (!lpszDocName || !*lpszDocName)
        text = m_strTitle;
    else if (GetStyle() & FWS_PREFIXTITLE)
        text.Format("%s - %s", lpszDocName, m_strTitle.GetString());
    else if (m_strTitle.IsEmpty())
        text = lpszDocName;
    else
        text.Format("%s - %s", m_strTitle.GetString(), lpszDocName);
    CString cur;
    GetWindowText(cur);
    // This runs on every idle update, so the text is set only when it differs, to spare the
    // caption a redraw.
    if (cur.Compare(text) != 0)
        SetWindowText(text);
}

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName)
{
    // A second table is refused, so the first is not lost without being destroyed.
    if (m_hAccelTable)
        return FALSE;
    m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), lpszResourceName);
    return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Only keyboard messages can match a shortcut. A match reaches the frame as an ordinary
    // command message and then takes the same route as a menu choice.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        HACCEL hAccel = GetDefaultAccelerator();
        return hAccel && ::TranslateAccelerator(m_hWnd, hAccel, pMsg);
    }
    return FALSE;
}

// The first target to return TRUE ends the search, so a view can override a command the frame or
// the application also handles.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The preview takes its own commands first, then the view, the frame, the application.
    if (m_pPreview && m_pPreview->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CView* pView = GetActiveView())
        if (pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam)
{
    // Without a context of its own the request uses the frame's: resource ID 129, hex 81, gives
    // hex 20081.
    if (lParam == 0 && m_nIDHelp)
        lParam = 0x20000 + m_nIDHelp;  // HID_BASE_RESOURCE
    if (lParam == 0)
        return FALSE;
    if (CWinApp* pApp = AfxGetApp())
        pApp->WinHelp((DWORD_PTR)lParam);
    return TRUE;
}

void CFrameWnd::OnClose()
{
    if (m_pPreview) {
        // Closing while previewing ends the preview only.
        m_pPreview->Close();
        return;
    }
    CWinApp* pApp = AfxGetApp();
    CDocument* pDoc = GetActiveDocument();
    // The document may refuse, for example when the user cancels saving; nothing has been closed
    // by then.
    if (pDoc && !pDoc->CanCloseFrame(this))
        return;
    if (pApp && pApp->m_pMainWnd == this) {
        // With no active document, CanCloseFrame has not been asked, so the question about unsaved
        // work is put here.
        if (!pDoc && !pApp->SaveAllModified())
            return;
        pApp->CloseAllDocuments(FALSE);
        // The documents' frames went with them (this one included, when it showed one).
        if (pApp->m_pMainWnd == nullptr || !::IsWindow(m_hWnd))
            return;
    }
    if (pDoc)
        pDoc->PreCloseFrame(this);
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    if (m_hWnd && ::GetMenu(m_hWnd) == m_hMenuDefault)
        m_hMenuDefault = nullptr;  // destroyed with the window
    Default();
}

// Runs after the window's last message; nothing may use the object after this.
void CFrameWnd::PostNcDestroy() { delete this; }

void CFrameWnd::OnSize(UINT nType, int, int)
{
    Default();
    // A minimized frame has no client area to share out, and a layout would shrink every pane to
    // nothing.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    // Keyboard input belongs to the view, so the frame passes the focus on as soon as it gets it.
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        Default();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC)
{
    // The view covers the client area: no erasing under it.
    if (m_pViewActive && m_pViewActive->m_hWnd && ::IsWindowVisible(m_pViewActive->m_hWnd))
        return TRUE;
    // With no visible view the default handling fills the area with the class brush.
    return (BOOL)DefWindowProc(WM_ERASEBKGND, (WPARAM)pDC->m_hDC, 0);
}

void CFrameWnd::OnDropFiles(HDROP hDropInfo)
{
    ::SetActiveWindow(m_hWnd);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT nFiles = ::DragQueryFileA(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    CWinApp* pApp = AfxGetApp();
    for (UINT i = 0; i < nFiles && pApp; ++i) {
        char name[MAX_PATH * 2];
        UINT n = ::DragQueryFileA(hDropInfo, i, nullptr, 0);
        // n leaves out the terminator, so 519 characters is the longest name that fits the 520
        // bytes. A longer one is skipped, not cut to a different path, and the remaining files
        // still open.
        if (n == 0 || n >= sizeof name)
            continue;  // no name a path can hold
        ::DragQueryFileA(hDropInfo, i, name, sizeof name);
        pApp->OpenDocumentFile(name);
    }
    ::DragFinish(hDropInfo);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !pMenu)
        return;
    CCmdUI state;
    state.m_pMenu = pMenu;
    state.m_nIndexMax = pMenu->GetMenuItemCount();
    // The index lives in the state object, because handlers use it and the code at the end of the
    // loop corrects it.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        state.m_nID = pMenu->GetMenuItemID(int(state.m_nIndex));
        if (state.m_nID == 0)
            continue;  // separator
        if (state.m_nID == (UINT)-1) {
            // A submenu takes the state of its first item's command.
            CMenu* pSub = pMenu->GetSubMenu(int(state.m_nIndex));
            state.m_pSubMenu = pSub;
            // A submenu that starts with a separator or another submenu has no command to go by
            // and is left as it is.
            if (!pSub || (state.m_nID = pSub->GetMenuItemID(0)) == 0 || state.m_nID == (UINT)-1)
                continue;
            state.DoUpdate(this, FALSE);
        } else {
            // Cleared because an earlier submenu item may have left its pointer in the shared
            // state.
            state.m_pSubMenu = nullptr;
            // IDs from 0xF000 up are system commands with no handler here; they must not be greyed
            // for lack of one.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // The handler may have added or removed items.
        UINT nCount = pMenu->GetMenuItemCount();
        if (nCount < state.m_nIndexMax) {
            // If one of 5 items is removed at index 2, the index goes to 1 and the loop's step
            // returns it to 2, where the next item now sits. At index 0 the unsigned value wraps
            // around, and the step brings it back to 0.
            state.m_nIndex -= (state.m_nIndexMax - nCount);
            // Items with the ID just handled are passed over, so the same command is not updated
            // again.
            while (state.m_nIndex < nCount && pMenu->GetMenuItemID(int(state.m_nIndex)) == state.m_nID)
                state.m_nIndex++;
        }
        // Takes in added items too: those placed after the current index get their turn.
        state.m_nIndexMax = nCount;
    }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    OnUpdateFrameTitle(TRUE);
    return 0;
}

LRESULT CFrameWnd::OnHelpPromptAddr(WPARAM, LPARAM)
{
    CWinApp* pApp = AfxGetApp();
    // The caller gets the address and not the value, so it can change the context in place.
    return pApp ? (LRESULT)&pApp->m_dwPromptContext : 0;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM, LPARAM) { return 0; }

// ---- DDE from the shell ---------------------------------------------------------------------------
LRESULT CFrameWnd::OnDDEInitiate(WPARAM wParam, LPARAM lParam)
{
    CWinApp* pApp = AfxGetApp();
    ATOM atomApp = (ATOM)LOWORD(lParam), atomTopic = (ATOM)HIWORD(lParam);
    // Both atoms must match exactly, so a request that leaves either one open as zero gets no
    // answer. A frame stays silent when the call is not for it.
    if (!pApp || !pApp->m_atomApp || atomApp != pApp->m_atomApp || atomTopic != pApp->m_atomSystemTopic)
        return 0;
    // The answer carries atoms of its own (the client deletes them).
    char name[256];
    ::GlobalGetAtomNameA(pApp->m_atomApp, name, sizeof name);
    // Adding the name again raises the atom's count, so the client's delete does not take away the
    // application's own atom.
    ATOM a1 = ::GlobalAddAtomA(name);
    ::GlobalGetAtomNameA(pApp->m_atomSystemTopic, name, sizeof name);
    ATOM a2 = ::GlobalAddAtomA(name);
    ::SendMessage((HWND)wParam, WM_DDE_ACK, (WPARAM)m_hWnd, MAKELPARAM(a1, a2));
    return 0;
}

LRESULT CFrameWnd::OnDDEExecute(WPARAM wParam, LPARAM lParam)
{
    UINT_PTR unused = 0, uData = 0;
    if (!::UnpackDDElParam(WM_DDE_EXECUTE, lParam, &unused, &uData))
        return 0;
    HGLOBAL hData = (HGLOBAL)uData;
    // The command: text up to its terminator, at most 32 KB.
    CString command;
    bool bText = false;
    if (const char* p = static_cast<const char*>(::GlobalLock(hData))) {
        size_t size = std::min<size_t>(::GlobalSize(hData), 32 * 1024);
        // If n equals size, no terminator was found within the limit, and the block is refused
        // rather than read further.
        size_t n = ::strnlen(p, size);
        if (n < size) {
            command = CString(p, int(n));
            bText = true;
        }
        ::GlobalUnlock(hData);
    }
    // Acknowledged before it runs (it may show windows); a disabled frame (a modal box is
    // up) or a command that is no text refuses it.
    BOOL bAccept = bText && IsWindowEnabled();
    ::PostMessage((HWND)wParam, WM_DDE_ACK, (WPARAM)m_hWnd,
                  ::ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, bAccept ? 0x8000 : 0, (UINT_PTR)hData));
    if (!bAccept)
        return 0;
    if (CWinApp* pApp = AfxGetApp()) {
        // The handler gets a writable copy with its terminator, since it may cut the text up while
        // parsing.
        std::vector<char> buf(command.GetString(), command.GetString() + command.GetLength() + 1);
        pApp->OnDDECommand(buf.data());
    }
    return 0;
}

// A DDE conversation ends when both sides have sent this message, so the client's is answered with
// one of our own.
LRESULT CFrameWnd::OnDDETerminate(WPARAM wParam, LPARAM lParam)
{
    ::PostMessage((HWND)wParam, WM_DDE_TERMINATE, (WPARAM)m_hWnd, lParam);
    return 0;
}
