// CCmdTarget, CCmdUI, CWnd: handle map, creation hook, subclassing, message dispatch,
// reflection of child notifications and command routing.
#include "afxwin.h"
#include "afxocc.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "wndstate.h"

// Ties window handles to C++ objects and carries window messages to their handlers. The creation
// hook or SubclassWindow enters the object in a map shared by all threads and makes AfxWndProc the
// window's procedure. That procedure looks the object up, records the message in the thread's
// state and calls WindowProc, which searches the message map and falls back to the procedure that
// was there before. A child's notification is offered to the child's own object first and then
// routed as a command. Default and reflection read the recorded message, so they belong inside its
// handling. WM_NCDESTROY undoes the attachment.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNCREATE(CMenu, CObject)

const char afxWndClass[] = "AfxWnd";

// ---- per-thread state -------------------------------------------------------------------
// The state lives on the heap and goes with a fiber-local slot's callback when its thread
// ends. (A thread_local object with a destructor is not safe here: the run-time may free
// the thread's storage before that destructor runs.) The destructor touches only its own
// members, never AfxWndState().
namespace {
void WINAPI FreeWndThreadState(void* p) { delete static_cast<AfxWndThreadState*>(p); }
}  // namespace

// Returns the calling thread's state, made on first use. The thread-local pointer is the way to
// it; the fiber-local slot holds the same pointer only so that FreeWndThreadState gets it when the
// thread ends.
AfxWndThreadState& AfxWndState()
{
    static thread_local AfxWndThreadState* t_state = nullptr;
    if (!t_state) {
        static const DWORD index = ::FlsAlloc(FreeWndThreadState);
        t_state = new AfxWndThreadState;
        if (index != FLS_OUT_OF_INDEXES)
            ::FlsSetValue(index, t_state);
    }
    return *t_state;
}

_AFX_THREAD_STATE* AFXAPI AfxGetThreadState()
{
    return &AfxWndState();
}

AfxWndThreadState::~AfxWndThreadState()
{
    if (hHookCbt)
        ::UnhookWindowsHookEx(hHookCbt);
    // Temporary wrappers do not own what they wrap. Clearing the handle before the delete keeps
    // the destructor from acting on a window, menu, device context or GDI object that lives on.
    for (auto& kv : tempWnd) {
        kv.second->m_hWnd = nullptr;
        delete kv.second;
    }
    for (auto& kv : tempMenu) {
        kv.second->m_hMenu = nullptr;
        delete kv.second;
    }
    for (auto& kv : tempDC) {
        kv.second->m_hDC = kv.second->m_hAttribDC = nullptr;
        delete kv.second;
    }
    for (auto& kv : tempGdi) {
        kv.second->m_hObject = nullptr;
        delete kv.second;
    }
}

HWND AFXAPI AfxGetLockoutNotifyWindow() { return AfxWndState().hWndLockout; }
// Names the window whose control notifications OnCommand and OnNotify are to swallow, and returns
// the previous one so that a caller can put it back afterwards.
HWND AFXAPI AfxSetLockoutNotifyWindow(HWND hWnd)
{
    HWND old = AfxWndState().hWndLockout;
    AfxWndState().hWndLockout = hWnd;
    return old;
}

// ---- handle map ---------------------------------------------------------------------------
// Permanent wrappers are shared by all threads (a window is looked up by its handle from
// wherever a message arrives); temporary wrappers belong to the thread that made them.
namespace {
// Guards PermanentMap. The mutex is not recursive, so code that holds it must not call
// FromHandlePermanent, Attach or Detach.
std::mutex g_mapLock;
std::unordered_map<HWND, CWnd*>& PermanentMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}
}  // namespace

// Looks a handle up without making a wrapper: null means no object is attached to this window. The
// lock covers only the search and does not keep the returned object alive.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mapLock);
    auto it = PermanentMap().find(hWnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

// Prefers the permanent object and otherwise returns this thread's temporary wrapper, making one
// when needed. That wrapper lasts only until DeleteTempMap, an Attach of the same handle on this
// thread, or the thread's end, so its pointer is not for keeping.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    auto& temp = AfxWndState().tempWnd;
    auto it = temp.find(hWnd);
    if (it != temp.end())
        return it->second;
    CWnd* p = new CWnd;
    p->m_hWnd = hWnd;
    temp[hWnd] = p;
    return p;
}

void PASCAL CWnd::DeleteTempMap()
{
    auto& temp = AfxWndState().tempWnd;
    for (auto& kv : temp) {
        kv.second->m_hWnd = nullptr;
        delete kv.second;
    }
    temp.clear();
}

// Makes this object the permanent one for the handle. A null handle, an object that already has a
// window and a handle already in the map are refused, so the map keeps one object per window.
BOOL CWnd::Attach(HWND hWndNew)
{
    if (!hWndNew || m_hWnd)
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(g_mapLock);
        auto& map = PermanentMap();
        if (map.count(hWndNew))
            return FALSE;
        map[hWndNew] = this;
    }
    m_hWnd = hWndNew;
    // A temporary wrapper of the same handle would now be stale.
    auto& temp = AfxWndState().tempWnd;
    auto it = temp.find(hWndNew);
    if (it != temp.end()) {
        it->second->m_hWnd = nullptr;
        delete it->second;
        temp.erase(it);
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd) {
        std::lock_guard<std::mutex> lock(g_mapLock);
        auto& map = PermanentMap();
        auto it = map.find(hWnd);
        // Only this object's own entry is removed. An object that merely carries the handle, such
        // as a temporary wrapper, leaves the permanent owner's entry in place.
        if (it != map.end() && it->second == this)
            map.erase(it);
    }
    m_hWnd = nullptr;
    return hWnd;
}

HWND CWnd::GetSafeHwnd() const
{
    return this == nullptr ? nullptr : m_hWnd;
}

// ---- construction --------------------------------------------------------------------------
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::CWnd() : m_hWnd(nullptr), m_nFlags(0), m_pfnSuper(nullptr), m_hWndOwner(nullptr), m_nModalResult(0) {}

// Takes the handle without entering the map. The destructor destroys only a window whose map entry
// is this object, so a local CWnd made this way can go out of scope and leave the window alone.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_nFlags(0), m_pfnSuper(nullptr), m_hWndOwner(nullptr), m_nModalResult(0) {}

CWnd::~CWnd()
{
    if (m_pCtrlSite)  // a hosted control goes with its wrapper
        m_pCtrlSite->DestroyControl();
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Still alive: destroy it; the handlers of derived classes are gone by now.
        ::DestroyWindow(m_hWnd);
        // The destruction normally ends in OnNcDestroy, which clears m_hWnd. If a handle is still
        // here, the entry must go now, or the map would point to a dead object.
        if (m_hWnd)
            Detach();
    }
}

// ---- creation hook ---------------------------------------------------------------------------
static LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    AfxWndThreadState& st = AfxWndState();
    if (code != HCBT_CREATEWND || !st.pWndInit)
        return ::CallNextHookEx(st.hHookCbt, code, wParam, lParam);
    HWND hWnd = (HWND)wParam;
    CWnd* pWnd = st.pWndInit;
    // Cleared at once: a window created from inside PreSubclassWindow must not be taken for this
    // one, and the null tells AfxUnhookWindowCreate that the hook did its work.
    st.pWndInit = nullptr;
    if (pWnd->Attach(hWnd)) {
        pWnd->PreSubclassWindow();
        // The hook is called before WM_NCCREATE and WM_CREATE are sent, so the object sees both.
        // The replaced procedure is kept for DefWindowProc.
        WNDPROC old = (WNDPROC)::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
        if (old != AfxWndProc)
            pWnd->m_pfnSuper = old;
    }
    // The hook is there for this one window: off it goes, so the controls a dialog template
    // makes next are not each passed through it (every hook call is a trip to the window
    // server).
    HHOOK hook = st.hHookCbt;
    st.hHookCbt = nullptr;
    const LRESULT result = ::CallNextHookEx(hook, code, wParam, lParam);
    ::UnhookWindowsHookEx(hook);
    return result;
}

// Announces the object that the next window created on this thread will belong to. Call it
// directly before the creation and AfxUnhookWindowCreate directly after, or an unrelated window
// could be attached to the object.
void AFXAPI AfxHookWindowCreate(CWnd* pWnd)
{
    AfxWndThreadState& st = AfxWndState();
    if (!st.hHookCbt)
        st.hHookCbt = ::SetWindowsHookEx(WH_CBT, AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
    st.pWndInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate()
{
    AfxWndThreadState& st = AfxWndState();
    BOOL bHooked = st.pWndInit == nullptr;  // the hook took the window
    st.pWndInit = nullptr;
    if (st.hHookCbt) {  // no window came (the creation failed before it)
        ::UnhookWindowsHookEx(st.hHookCbt);
        st.hHookCbt = nullptr;
    }
    return bHooked;
}

// The returned name lies in a per-thread buffer that the next call on the same thread overwrites.
// Equal parameters give an equal name, so a class registered earlier is found again and reused.
LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // One class per combination, named after its parameters.
    static thread_local char name[96];
    HINSTANCE hInst = AfxGetInstanceHandle();
    if (!hCursor && !hbrBackground && !hIcon)
        wsprintfA(name, "Afx:%p:%x", (void*)hInst, nClassStyle);
    else
        wsprintfA(name, "Afx:%p:%x:%p:%p:%p", (void*)hInst, nClassStyle, (void*)hCursor, (void*)hbrBackground,
                  (void*)hIcon);
    WNDCLASSA wc{};
    if (::GetClassInfoA(hInst, name, &wc))
        return name;
    wc.style = nClassStyle;
    // The class itself knows nothing of the objects: the creation hook puts AfxWndProc in front,
    // and this procedure becomes m_pfnSuper for what the object leaves unhandled.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = hInst;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    ::RegisterClassA(&wc);
    return name;
}

static void AfxEnsureWndClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = afxWndClass;
        ::RegisterClassA(&wc);
    });
}

// Last chance to alter the creation parameters: CreateEx uses what cs holds afterwards, and FALSE
// stops the creation. The default class is filled in here, so an override that does not call this
// must name a class itself.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) {
        AfxEnsureWndClass();
        cs.lpszClass = afxWndClass;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd)
        return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // No window exists, so no WM_NCDESTROY will come. PostNcDestroy is called directly, so an
        // object that deletes itself there is not left behind.
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    if (!hWnd) {
        // WM_NCDESTROY may have run already (creation refused): then PostNcDestroy ran too.
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The rectangle gives corners while the creation takes a size: left 10 and right 110 make a
    // width of 100. A child's id travels in the menu parameter.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, (HMENU)(UINT_PTR)nID,
                    lpParam);
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, (LPVOID)pContext);
}

BOOL CWnd::DestroyWindow()
{
    if (m_pCtrlSite)  // a hosted control: deactivated, closed and released by its site
        return m_pCtrlSite->DestroyControl();
    if (!m_hWnd)
        return FALSE;
    HWND hWnd = m_hWnd;
    // Asked before the call, as the map entry is gone after it. A permanent object may also have
    // deleted itself in PostNcDestroy by then, so its members are not touched afterwards.
    BOOL bPermanent = FromHandlePermanent(hWnd) == this;
    BOOL bResult = ::DestroyWindow(hWnd);
    // A window not attached through the map (a temporary wrapper) forgets its handle;
    // a permanent one was detached by WM_NCDESTROY.
    if (!bPermanent)
        m_hWnd = nullptr;
    return bResult;
}

// Grows a client rectangle in place to the outer rectangle for the current styles. A menu bar is
// not counted: that argument is FALSE.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT)
{
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, GetExStyle());
}

// ---- subclassing ------------------------------------------------------------------------------
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Attached before the procedure is swapped, so AfxWndProc finds the object from its first
    // message on.
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    // A window that already runs AfxWndProc must not get it as its super procedure, or
    // DefWindowProc would call back into it without end.
    if (old != AfxWndProc)
        *GetSuperWndProcAddr() = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (!pParent)
        return FALSE;
    HWND hWndControl = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    return hWndControl && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    // The old procedure goes back before the detach, while m_hWnd is still set. Afterwards the
    // object can be destroyed without taking the window with it.
    WNDPROC* lplpfn = GetSuperWndProcAddr();
    if (*lplpfn)
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, (LONG_PTR)*lplpfn);
    *lplpfn = nullptr;
    return Detach();
}

// ---- the window procedure ---------------------------------------------------------------------
static LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    AfxWndThreadState& st = AfxWndState();
    // Handling a message often sends others through this same function. The outer message is kept
    // on the stack and put back at the end, so Default, GetCurrentMessage and reflection see the
    // right one again.
    MSG oldState = st.m_lastSentMsg;
    st.m_lastSentMsg.hwnd = hWnd;
    st.m_lastSentMsg.message = nMsg;
    st.m_lastSentMsg.wParam = wParam;
    st.m_lastSentMsg.lParam = lParam;
    LRESULT lResult = 0;
    try {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        // The thread object gets the exception while the failed message is still recorded. The
        // exception is deleted here, so it must not be kept or deleted there; the message then
        // counts as answered with 0.
        if (CWinThread* pThread = AfxGetThread())
            pThread->ProcessWndProcException(e, &st.m_lastSentMsg);
        e->Delete();
        lResult = 0;
    } catch (...) {
        lResult = 0;
    }
    // The object may have deleted itself by now, so the pointer is only compared until the map
    // confirms it. The check stands before the old message is put back because OnNcDestroy calls
    // Default, which needs WM_NCDESTROY recorded.
    if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) {
        // The handler did not reach CWnd::OnNcDestroy: finish the detach here.
        pWnd->OnNcDestroy();
    }
    st.m_lastSentMsg = oldState;
    return lResult;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // Answered before the lookup, so the reply does not depend on an object being attached.
    if (nMsg == WM_QUERYAFXWNDPROC)
        return 1;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd)
        return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Fills in time and position only when asked. The casts to short keep the sign, as a screen left
// of the main one has negative coordinates: 0xFFF6 becomes -10. The pointer leads to the thread's
// live record, not to a copy.
const MSG* PASCAL CWnd::GetCurrentMessage()
{
    AfxWndThreadState& st = AfxWndState();
    st.m_lastSentMsg.time = ::GetMessageTime();
    DWORD pos = ::GetMessagePos();
    st.m_lastSentMsg.pt.x = (short)LOWORD(pos);
    st.m_lastSentMsg.pt.y = (short)HIWORD(pos);
    return &st.m_lastSentMsg;
}

// Repeats the message with its recorded parameters, so changes a handler made to its own arguments
// are not passed on.
LRESULT CWnd::Default()
{
    const MSG& m = AfxWndState().m_lastSentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure replaced at creation comes first, then the one GetSuperWndProcAddr points to,
    // and last the system's default.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    WNDPROC* pfn = GetSuperWndProcAddr();
    if (pfn && *pfn)
        return ::CallWindowProc(*pfn, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// Searches the object's own map first and then those of its base classes, so the most derived
// handler wins. An entry without a function ends a map. An id matches from nID to nLastID, both
// ends included.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e && e->pfn; ++e) {
            // Registered messages get their numbers, 0xC000 and up, at run time. The entry
            // therefore points to a variable holding the number, and code and id are not compared.
            if (e->nMessage == AFX_REGMSG_MARKER) {
                if (nMessage >= 0xC000 && e->pnRegMsg && *e->pnRegMsg == nMessage)
                    return e;
                continue;
            }
            if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
        if (pMap->pfnGetBaseMap == nullptr)
            break;
    }
    return nullptr;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    // Commands and notifications have routes of their own and do not reach the plain lookup below.
    // FALSE makes WindowProc go on to the default handling.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        if (pNMHDR && pNMHDR->hwndFrom && OnNotify(wParam, lParam, &lResult)) {
            if (pResult)
                *pResult = lResult;
            return TRUE;
        }
        return FALSE;
    }

    AFX_DISPATCH d{message, wParam, lParam, 0, 0, 0, nullptr};
    UINT key = message;
    // The control-colour messages share one map entry, with the kind kept as an offset:
    // WM_CTLCOLORDLG, 0x0136, less WM_CTLCOLORMSGBOX, 0x0132, gives 4. Reflected ones are folded
    // the same way.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        key = WM_CTLCOLOR;
        d.nCode = (int)(message - WM_CTLCOLORMSGBOX);
    } else if (message >= WM_REFLECT_BASE + WM_CTLCOLORMSGBOX && message <= WM_REFLECT_BASE + WM_CTLCOLORSTATIC) {
        key = WM_REFLECT_BASE + WM_CTLCOLOR;
        d.nCode = (int)(message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX);
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(key, 0, 0);
    if (!e)
        return FALSE;
    // A handler may still decline: on FALSE its result is dropped and the default handling
    // follows.
    BOOL bHandled = e->pfn(this, d);
    if (bHandled && pResult)
        *pResult = d.lResult;
    return bHandled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // Menu or accelerator: refused when its command state says disabled.
        if (nID == 0)
            return FALSE;
        // Collects the update handler's answer with no menu or control behind it. Only Enable has
        // an effect, and the flag starts as TRUE, so a command without an update handler passes.
        struct CTestCmdUI : CCmdUI {
            BOOL m_bEnabled = TRUE;
            void Enable(BOOL bOn) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
            void SetCheck(int) override {}
            void SetRadio(BOOL) override {}
            void SetText(LPCSTR) override {}
        } state;
        state.m_nID = nID;
        OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE;
        // The high word is 0 from a menu and 1 from an accelerator; both are to find the same
        // handler.
        nCode = CN_COMMAND;
    } else {
        if (AfxGetLockoutNotifyWindow() == m_hWnd)
            return TRUE;  // data exchange in progress
        // Reflection comes before the id test, so a control with id 0 can still handle its own
        // notification.
        if (ReflectLastMsg(hWndCtrl))
            return TRUE;  // the control handled it itself
        if (nID == 0)
            return FALSE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    HWND hWndCtrl = pNMHDR->hwndFrom;
    UINT nID = (UINT)pNMHDR->idFrom;
    int nCode = (int)pNMHDR->code;
    if (AfxGetLockoutNotifyWindow() == m_hWnd)
        return TRUE;
    if (ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, pNMHDR};
    // The code goes in the low word and WM_NOTIFY in the high word, which OnCmdMsg takes apart
    // again. Only 16 bits of the code survive: NM_CLICK, -2, is looked up as 0xFFFE.
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, nullptr);
}

// ---- reflection --------------------------------------------------------------------------------
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    if (!pWnd)
        return FALSE;
    return pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    // The child is given the message the parent is handling now, taken from the thread's record,
    // so this has to be called from inside that handling.
    const MSG& m = AfxWndState().m_lastSentMsg;
    LRESULT lDummy = 0;
    return OnChildNotify(m.message, m.wParam, m.lParam, pResult ? pResult : &lDummy);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Offers the child its parent's message under a number raised by WM_REFLECT_BASE, so its map can
// tell a handler for its own notifications from one for those of its children. TRUE means the
// child dealt with it.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
        int nCode = HIWORD(wParam);
        // The id is 0 because the control is asking about itself. The qualified call searches this
        // object's maps and bypasses any wider routing in an OnCmdMsg override.
        if (CCmdTarget::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        AFX_NOTIFY notify{pResult, pNMHDR};
        return CCmdTarget::OnCmdMsg(0, MAKELONG((int)pNMHDR->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
        return FALSE;
    }
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT lResult = 0;
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &lResult))
        return (HBRUSH)lResult;
    return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // A menu has no child window to reflect to; hwndItem holds a menu handle then.
    if (lpDrawItemStruct->CtlType == ODT_MENU) {
        Default();
        return;
    }
    if (ReflectLastMsg(lpDrawItemStruct->hwndItem))
        return;
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct->CtlType != ODT_MENU) {
        // This structure carries no window handle, so the control is found by its id.
        HWND hWndChild = ::GetDlgItem(m_hWnd, (int)lpMeasureItemStruct->CtlID);
        if (hWndChild && ReflectLastMsg(hWndChild))
            return;
    }
    Default();
}

int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct)
{
    LRESULT lResult = 0;
    if (ReflectLastMsg(lpCompareItemStruct->hwndItem, &lResult))
        return (int)lResult;
    return (int)Default();
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct)
{
    if (ReflectLastMsg(lpDeleteItemStruct->hwndItem))
        return;
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // The window's own scroll bar comes with a null pointer and goes straight to the default
    // handling.
    if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd))
        return;
    Default();
}

void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }

void CWnd::OnNcDestroy()
{
    HWND hWnd = m_hWnd;
    // The thread's main window gone: its message loop ends.
    if (CWinThread* pThread = AfxGetThread()) {
        if (pThread->m_pMainWnd == this) {
            ::PostQuitMessage(0);
            pThread->m_pMainWnd = nullptr;
        }
        if (pThread->m_pActiveWnd == this)
            pThread->m_pActiveWnd = nullptr;
    }
    // Read before and after Default: an unchanged procedure is replaced by the earlier one, while
    // one that the default handling has put in itself is left standing.
    LONG_PTR pfnWndProc = ::GetWindowLongPtr(hWnd, GWLP_WNDPROC);
    Default();
    if (::GetWindowLongPtr(hWnd, GWLP_WNDPROC) == pfnWndProc) {
        WNDPROC* lplpfn = GetSuperWndProcAddr();
        if (*lplpfn)
            ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)*lplpfn);
    }
    // The detach comes first, as PostNcDestroy is where a derived class may delete the object;
    // nothing may use the object after it.
    Detach();
    PostNcDestroy();
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
    ON_WM_COMPAREITEM()
    ON_WM_DELETEITEM()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

// ---- pre-translation ----------------------------------------------------------------------
BOOL CWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_pCtrlSite && m_pCtrlSite->PreTranslateMessage(pMsg))  // keys of a hosted control
        return TRUE;
    if (m_nFlags & WF_TOOLTIPS)
        FilterToolTipMessage(pMsg);
    return FALSE;
}

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    // Starts at the message's own window and climbs to hWndStop, which still gets its turn. The
    // first object to return TRUE consumes the message, so an inner window goes before those
    // around it.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

BOOL CWnd::PreTranslateInput(LPMSG lpMsg)
{
    if ((lpMsg->message < WM_KEYFIRST || lpMsg->message > WM_KEYLAST) &&
        (lpMsg->message < WM_MOUSEFIRST || lpMsg->message > WM_MOUSELAST))
        return FALSE;
    return ::IsDialogMessage(m_hWnd, lpMsg);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (bOnlyPerm) {
            // With bOnlyPerm the object is called directly, past any procedure layered over
            // AfxWndProc, and a window without an object is left out.
            if (CWnd* pWnd = FromHandlePermanent(hChild))
                AfxCallWndProc(pWnd, hChild, message, wParam, lParam);
        } else {
            ::SendMessage(hChild, message, wParam, lParam);
        }
        if (bDeep && ::GetTopWindow(hChild)) {
            CWnd child(hChild);
            child.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
            child.m_hWnd = nullptr;
        }
    }
}

// ---- commands ----------------------------------------------------------------------------------
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap()
{
    // End of the map chain: no base map, and one entry without a function, which stops the search
    // in FindMessageEntry.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Unpacks nCode: the high word is the message, the low word the code. A plain BN_CLICKED, 0,
    // has a high word of 0 and so means WM_COMMAND. CN_UPDATE_COMMAND_UI is no such pair and is
    // kept whole.
    UINT nMsg = 0;
    if ((UINT)nCode != CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD(nCode);
        nCode = LOWORD(nCode);
    }
    if (nMsg == 0)
        nMsg = WM_COMMAND;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(nMsg, (UINT)nCode == CN_UPDATE_COMMAND_UI ? CN_UPDATE_COMMAND_UI : (UINT)(WORD)nCode, nID);
    if (!e)
        return FALSE;
    // With pHandlerInfo the call is only a question: the handler found is reported and not run.
    // DoUpdate relies on this.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = e;
        return TRUE;
    }
    AFX_DISPATCH d{nMsg, 0, 0, 0, nID, nCode, pExtra};
    return e->pfn(this, d);
}

// The application keeps the count (and the cursor to come back to) when there is one.
void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->DoWaitCursor(1);
        return;
    }
    AfxWndState().nWaitCursor++;
    RestoreWaitCursor();
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->DoWaitCursor(-1);
        return;
    }
    AfxWndThreadState& st = AfxWndState();
    // Waits nest, and the arrow returns only with the last one: at a count of 2 the first call
    // leaves the wait cursor. An extra call at 0 does nothing.
    if (st.nWaitCursor > 0 && --st.nWaitCursor == 0)
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->DoWaitCursor(0);
        return;
    }
    if (AfxWndState().nWaitCursor > 0)
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
}

// ---- CCmdUI --------------------------------------------------------------------------------------
CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pOther(nullptr), m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE), m_nIndexMax(0), m_pParentMenu(nullptr)
{
}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        HWND hWnd = m_pOther->m_hWnd;
        if (!bOn && ::GetFocus() == hWnd) {
            // Move the focus off a control that is disabled.
            HWND hParent = ::GetParent(hWnd);
            ::SendMessage(hParent, WM_NEXTDLGCTL, 0, FALSE);
        }
        ::EnableWindow(hWnd, bOn);
    }
    // Set even when nothing was changed on screen, since DoUpdate reads it to learn whether a
    // handler has decided the state.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        // BM_SETCHECK means something only to buttons, so the control is asked for its kind first.
        if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)
            m_pOther->SendMessage(BM_SETCHECK, (WPARAM)nCheck);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu) {
        // The range is this one item, so it gets the radio mark and its neighbours are not
        // cleared; that is left to their own updates.
        if (!m_pSubMenu && bOn)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else if (!m_pSubMenu)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
    } else {
        SetCheck(bOn ? 1 : 0);
    }
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (!lpszText)
        lpszText = "";
    if (m_pMenu) {
        if (!m_pSubMenu) {
            // State bits such as grayed and checked are carried over, while type bits that clash
            // with MF_STRING are dropped.
            UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR);
            m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
        }
    } else if (m_pOther) {
        CString cur;
        m_pOther->GetWindowText(cur);
        // Setting an equal text again would only redraw the control.
        if (cur.Compare(lpszText) != 0)
            m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || LOWORD(m_nID) == 0xF000)
        return TRUE;
    // Cleared for each round, so afterwards it tells whether this item's handler called Enable. A
    // handler that only set a check or text leaves it FALSE.
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        // Nobody decided the state, so the item is enabled exactly when a command handler is
        // found. Passing info keeps the command from running.
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    CCmdUI state;
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        UINT nID = (UINT)::GetDlgCtrlID(hChild);
        // Children with these ids, static texts for instance, have no command of their own to ask
        // about.
        if (nID == 0 || nID == 0xFFFF || nID == (UINT)-1)
            continue;
        CWnd wndTemp(hChild);
        state.m_nID = nID;
        state.m_pOther = &wndTemp;
        // The control's own reflected handler, then this window's handler.
        if (CWnd* pPerm = FromHandlePermanent(hChild)) {
            state.m_pOther = pPerm;
            if (pPerm->CCmdTarget::OnCmdMsg(0, MAKELONG((int)CN_UPDATE_COMMAND_UI, WM_COMMAND + WM_REFLECT_BASE),
                                            &state, nullptr))
                continue;
        }
        // A copy for each child: ruling out one control must not change the rule for the next.
        BOOL bDisableTemp = bDisableIfNoHndler;
        if (bDisableTemp) {
            if (!(::SendMessage(hChild, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
                bDisableTemp = FALSE;
            } else {
                // The low four bits give the button type. A push button, 0, may be disabled for
                // want of a handler; self-toggling check boxes, auto radio buttons and group boxes
                // may not, as they work without a command.
                UINT nStyle = (UINT)(::GetWindowLongPtr(hChild, GWL_STYLE) & 0x0F);
                if (nStyle == BS_AUTOCHECKBOX || nStyle == BS_AUTO3STATE || nStyle == BS_GROUPBOX ||
                    nStyle == BS_AUTORADIOBUTTON)
                    bDisableTemp = FALSE;
            }
        }
        state.DoUpdate(pTarget, bDisableTemp);
        wndTemp.m_hWnd = nullptr;
    }
}

// ---- attributes and helpers --------------------------------------------------------------------
BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLongPtr(hWnd, GWL_STYLE);
    // Removal comes first, so a bit in both masks ends up set: 0x5 with remove 0x4 and add 0x6
    // gives 0x7.
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongPtr(hWnd, GWL_STYLE, (LONG_PTR)dwNewStyle);
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLongPtr(hWnd, GWL_EXSTYLE);
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongPtr(hWnd, GWL_EXSTYLE, (LONG_PTR)dwNewStyle);
    // The flags, SWP_FRAMECHANGED for instance, make the window take notice of the new style;
    // size, position and order stay.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& rString) const
{
    int n = ::GetWindowTextLength(m_hWnd);
    // One more than the length, for the ending zero: 5 characters need 6. The reported length can
    // be too large, so ReleaseBuffer takes the real one from the copied text.
    LPSTR p = rString.GetBuffer(n + 1);
    ::GetWindowText(m_hWnd, p, n + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    // Emptied before the lookup, so a missing control leaves no old text behind.
    rString.Empty();
    if (!hWnd)
        return 0;
    CWnd w(hWnd);
    w.GetWindowText(rString);
    w.m_hWnd = nullptr;
    return rString.GetLength();
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    // Tries the ids from first to last without gaps; 0 means that none is checked.
    for (int nID = nIDFirstButton; nID <= nIDLastButton; nID++)
        if (::IsDlgButtonChecked(m_hWnd, nID))
            return nID;
    return 0;
}

CWnd* CWnd::GetOwner() const
{
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (!m_hWnd)
        return nullptr;
    HWND hWnd = m_hWnd;
    HWND hParent;
    // GetParent returns the owner for a popup window, so the style test stops the climb at the
    // first window that is not a child.
    while ((::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD) && (hParent = ::GetParent(hWnd)) != nullptr)
        hWnd = hParent;
    return FromHandle(hWnd);
}

CWnd* CWnd::GetTopLevelOwner() const
{
    if (!m_hWnd)
        return nullptr;
    HWND hWnd = m_hWnd;
    HWND hOwner;
    while ((hOwner = ::GetWindow(hWnd, GW_OWNER)) != nullptr)
        hWnd = hOwner;
    return FromHandle(hWnd);
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const
{
    HWND hWndChild = ::GetDlgItem(m_hWnd, nID);
    if (hWndChild) {
        // A nested child with the same id is preferred to the direct one, which is the answer only
        // when nothing deeper matches.
        if (::GetTopWindow(hWndChild) != nullptr) {
            CWnd w(hWndChild);
            CWnd* pDeep = w.GetDescendantWindow(nID, bOnlyPerm);
            w.m_hWnd = nullptr;
            if (pDeep)
                return pDeep;
        }
        // With bOnlyPerm the answer can be null although the window exists, when no object is
        // attached to it.
        return bOnlyPerm ? FromHandlePermanent(hWndChild) : FromHandle(hWndChild);
    }
    for (hWndChild = ::GetTopWindow(m_hWnd); hWndChild; hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        if (::GetTopWindow(hWndChild)) {
            CWnd w(hWndChild);
            CWnd* p = w.GetDescendantWindow(nID, bOnlyPerm);
            w.m_hWnd = nullptr;
            if (p)
                return p;
        }
    }
    return nullptr;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT rcDlg, rcArea;
    ::GetWindowRect(m_hWnd, &rcDlg);
    HWND hCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
    if (!hCenter) {
        hCenter = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    }
    if (GetStyle() & WS_CHILD) {
        ::GetClientRect(::GetParent(m_hWnd), &rcArea);
        RECT rcCenter = rcArea;
        if (hCenter && hCenter != ::GetParent(m_hWnd)) {
            ::GetWindowRect(hCenter, &rcCenter);
            ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&rcCenter, 2);
        }
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (LPPOINT)&rcDlg, 2);
        // Child positions are relative to the parent's client area, so the rectangles are in its
        // coordinates by now. A client width of 400 and a child width of 100 give 200 - 50 = 150.
        int x = (rcCenter.left + rcCenter.right) / 2 - (rcDlg.right - rcDlg.left) / 2;
        int y = (rcCenter.top + rcCenter.bottom) / 2 - (rcDlg.bottom - rcDlg.top) / 2;
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rcCenter = rcArea;
    // A hidden or minimised owner is no useful place to centre on, so the work area serves
    // instead.
    if (hCenter && ::IsWindowVisible(hCenter) && !::IsIconic(hCenter))
        ::GetWindowRect(hCenter, &rcCenter);
    int w = rcDlg.right - rcDlg.left, h = rcDlg.bottom - rcDlg.top;
    int x = (rcCenter.left + rcCenter.right) / 2 - w / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - h / 2;
    // Right and bottom are corrected before left and top, so a window larger than the work area
    // keeps its upper left corner in view: width 1200 in an area from 0 to 1000 gives -200 first,
    // then 0.
    if (x + w > rcArea.right) x = rcArea.right - w;
    if (x < rcArea.left) x = rcArea.left;
    if (y + h > rcArea.bottom) y = rcArea.bottom - h;
    if (y < rcArea.top) y = rcArea.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::GetScrollLimit(int nBar)
{
    SCROLLINFO info{};
    if (!GetScrollInfo(nBar, &info, SIF_RANGE | SIF_PAGE))
        return 0;
    int nMax = info.nMax;
    // The last reachable position is where the final page begins: a range up to 99 with a page of
    // 10 gives 99 - 9 = 90.
    if (info.nPage > 0)
        nMax -= (int)info.nPage - 1;
    return nMax;
}

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    if (!lpszCaption)
        lpszCaption = AfxGetAppName() ? AfxGetAppName() : "";
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        // A loop without input waits inside AfxPumpMessage; this empty message wakes it, so it
        // notices the cleared flag and returns the result stored above.
        PostMessage(WM_NULL);
    }
}

int CWnd::RunModalLoop(DWORD dwFlags)
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    // Showing is put off to the first idle moment, and only for a window that is not visible yet.
    BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND hWndParent = ::GetParent(m_hWnd);
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    MSG msg;
    for (;;) {
        while (bIdle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (bShowIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent && lIdleCount == 0)
                ::SendMessage(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
            // Idle work goes on with a rising count while WM_KICKIDLE is answered with nonzero. A
            // 0 ends it until a message that AfxIsIdleMessage accepts starts it again from 0.
            if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++))
                bIdle = FALSE;
        }
        do {
            if (!AfxPumpMessage()) {
                // The quit was used up by this loop, so it is posted again for the loops outside
                // to end too.
                AfxPostQuitMessage(0);
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return -1;
            }
            const MSG& cur = AfxWndState().msgPumped;
            if (bShowIdle && (cur.message == 0x118 || cur.message == WM_SYSKEYDOWN)) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            // Tested after each message, so a handler that calls EndModalLoop ends the loop before
            // further input is handled.
            if (!ContinueModal()) {
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return m_nModalResult;
            }
            if (AfxIsIdleMessage(&AfxWndState().msgPumped)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
}

// ---- CMenu -------------------------------------------------------------------------------------
HMENU CMenu::GetSafeHmenu() const { return this == nullptr ? nullptr : m_hMenu; }

// Menus have no permanent map here: the wrapper belongs to the calling thread and lasts until
// DeleteTempMap or the thread's end. Until then the same handle gives the same wrapper.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    auto& temp = AfxWndState().tempMenu;
    auto it = temp.find(hMenu);
    if (it != temp.end())
        return it->second;
    CMenu* p = new CMenu;
    p->m_hMenu = hMenu;
    temp[hMenu] = p;
    return p;
}

void PASCAL CMenu::DeleteTempMap()
{
    auto& temp = AfxWndState().tempMenu;
    for (auto& kv : temp) {
        kv.second->m_hMenu = nullptr;
        delete kv.second;
    }
    temp.clear();
}

// Refuses when a menu is already held, so the earlier handle is not lost.
BOOL CMenu::Attach(HMENU hMenu)
{
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

// Gives the handle up without destroying the menu, which is the caller's concern from here on.
HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    BOOL b = ::DestroyMenu(m_hMenu);
    // Dropped even if the call failed, so a second call returns FALSE.
    m_hMenu = nullptr;
    return b;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // Without a buffer the call returns the length, so the buffer can be made to fit: 4 characters
    // need 5 with the ending zero.
    int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    LPSTR p = rString.GetBuffer(n + 1);
    n = ::GetMenuString(m_hMenu, nIDItem, p, n + 1, nFlags);
    rString.ReleaseBuffer();
    return n;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    // With TPM_RETURNCMD among the flags the result is the id of the chosen item, not a plain
    // success value.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
