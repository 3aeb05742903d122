// Message maps of the MFC-compatible layer.
//
// A message map is a static table of entries per class, chained to the base class's
// table. Each entry carries a small type-safe thunk (a captureless lambda made by the
// ON_... macro inside the class's BEGIN_MESSAGE_MAP block) that unpacks the message and
// calls the member function with its documented signature. Lookup walks the class's
// table, then its base's, and so on.
#pragma once

#include "afx.h"

// Turns the ON_... lines of a class into a static table that connects messages, commands and
// notifications to member functions. Each entry holds match keys and a thunk. The code that does
// the lookup fills an AFX_DISPATCH, finds an entry by message, code and id, and calls its thunk,
// which casts the target to the map's class, unpacks the parameters and calls the handler. The
// thunk's return value says whether the message is consumed, while the window-procedure result
// goes back separately in lResult or, for WM_NOTIFY, through AFX_NOTIFY.
class CCmdTarget;

// Private messages of the layer (values as publicly documented).
#define WM_QUERYAFXWNDPROC 0x0360
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
#define WM_HELPPROMPTADDR 0x0376
// Messages a parent reflects to the child that sent them: WM_REFLECT_BASE + message.
#define WM_REFLECT_BASE 0xBC00
// WM_CTLCOLOR stands for the seven WM_CTLCOLOR... messages in a message map.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

// Command codes of OnCmdMsg
#define CN_COMMAND 0
// Wider than a 16-bit notification code, so it cannot equal a code that AFX_CMD_ENTRY has cut to a
// WORD.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// Registered-message entries carry this marker as their message.
#define AFX_REGMSG_MARKER 0xC000u

// What a thunk gets: the message, its parameters, and for commands the id, code and
// extra pointer. The thunk stores the window-procedure result in lResult and returns
// whether the handler consumed the message.
struct AFX_DISPATCH {
    // Selects the entry; reflected messages arrive here with WM_REFLECT_BASE already added, so
    // WM_NOTIFY (0x004E) becomes 0xBC4E.
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Thunks for handlers without a result mostly leave this alone, so it must hold a sensible
    // value before the call.
    LRESULT lResult;
    UINT nID;        // commands and notifications: the control or command id
    // For WM_CTLCOLOR entries this carries the kind of control instead, since folding seven
    // messages into one loses it.
    int nCode;       // commands and notifications: the notification code
    void* pExtra;    // CCmdUI* for CN_UPDATE_COMMAND_UI, AFX_NOTIFY* for WM_NOTIFY
};

// A plain function pointer, so a thunk cannot capture anything; all it knows comes from the target
// and d. The target must really be an object of the class whose map holds the entry, because the
// cast is unchecked.
typedef BOOL (*AFX_PTHUNK)(CCmdTarget* pTarget, AFX_DISPATCH& d);

struct AFX_MSGMAP_ENTRY {
    // Entries for window messages leave the code and id fields at 0, so for them this field alone
    // decides the match.
    UINT nMessage;     // window message, WM_COMMAND, WM_NOTIFY, reflected message or AFX_REGMSG_MARKER
    UINT nCode;        // notification code (commands and notifications)
    UINT nID;          // first control/command id
    UINT nLastID;      // last id of a range
    // A pointer, because the id exists only once RegisterWindowMessage has run, which may be after
    // the table is built. It must be read at lookup time, and the variable must have static
    // lifetime.
    const UINT* pnRegMsg;  // registered message id (AFX_REGMSG_MARKER entries)
    AFX_PTHUNK pfn;    // nullptr ends the table
};

struct AFX_MSGMAP {
    // The base's getter, called to move up one class when no entry here takes the message.
    const AFX_MSGMAP* (PASCAL* pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// WM_NOTIFY extra data handed through OnCmdMsg.
struct AFX_NOTIFY {
    // Where a WM_NOTIFY handler puts its result; the notify thunks pass this pointer on and do not
    // touch lResult, so it must point at real storage.
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled by OnCmdMsg when only the existence of a handler is asked.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    // Points into a static table, so it stays valid after the lookup and must not be freed.
    const AFX_MSGMAP_ENTRY* pEntry;
};

#ifndef afx_msg
#define afx_msg
#endif

// Leaves the class in its protected section, so it is best placed last or followed by an access
// label.
#define DECLARE_MESSAGE_MAP()                                                          \
protected:                                                                            \
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();                              \
    const AFX_MSGMAP* GetMessageMap() const override;

// Must be used at file scope in one source file. ThisClass is the name the entry thunks cast to,
// so an ON_... line works only between this and END_MESSAGE_MAP. The thunks sit inside a member
// function and can therefore call protected handlers. The sizeof keeps ThisClass in use even when
// the map has no entries.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
    const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        (void)sizeof(ThisClass*);                                                     \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// The table stores no count; the entry with a null pfn ends it.
#define END_MESSAGE_MAP()                                                             \
            { 0, 0, 0, 0, nullptr, nullptr } };                                       \
        static const AFX_MSGMAP messageMap = { &TheBaseClass::GetThisMessageMap, &_messageEntries[0] }; \
        return &messageMap;                                                           \
    }

// Helper: the target as the map's class.
#define AFX_THIS(t) static_cast<ThisClass*>(t)
// The thunk returns TRUE whatever the handler does, so a handler cannot pass the message on to the
// base class's map by its return value. The body may hold several statements, but a comma in it
// must sit inside parentheses or the preprocessor splits the argument.
#define AFX_MSG_ENTRY(msg, body)                                                      \
    { (UINT)(msg), 0, 0, 0, nullptr,                                                  \
      [](CCmdTarget* _t, AFX_DISPATCH& d) -> BOOL { ThisClass* p = AFX_THIS(_t); (void)p; body; return TRUE; } },

// ---- generic and registered messages -------------------------------------------------
// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) \
    AFX_MSG_ENTRY(message, d.lResult = p->memberFxn(d.wParam, d.lParam))
// Stores the variable's address, not its value, so registering the message after the table is
// built still works. It needs a UINT variable, not a constant.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                             \
    { AFX_REGMSG_MARKER, 0, 0, 0, &(nMessageVariable),                                \
      [](CCmdTarget* _t, AFX_DISPATCH& d) -> BOOL { d.lResult = AFX_THIS(_t)->memberFxn(d.wParam, d.lParam); return TRUE; } },

// ---- commands ---------------------------------------------------------------------------
#define AFX_CMD_ENTRY(msg, code, id, lastid, body)                                    \
    { (UINT)(msg), (UINT)(WORD)(code), (UINT)(id), (UINT)(lastid), nullptr,           \
      [](CCmdTarget* _t, AFX_DISPATCH& d) -> BOOL { ThisClass* p = AFX_THIS(_t); (void)p; (void)d; body; } },

// void memberFxn()
#define ON_COMMAND(id, memberFxn) AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, id, p->memberFxn(); return TRUE)
// BOOL memberFxn(UINT nID): FALSE lets the command route on
#define ON_COMMAND_EX(id, memberFxn) AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, id, return p->memberFxn(d.nID))
// void memberFxn(UINT nID)
// BOOL memberFxn(UINT nID): FALSE lets the command route on
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, return p->memberFxn(d.nID))
// The handler gets the id that fired: with a range of 100 to 109, choosing item 104 calls it with
// 104. The command counts as handled; ON_COMMAND_EX_RANGE lets the handler decide.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) AFX_CMD_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, p->memberFxn(d.nID); return TRUE)
// void memberFxn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                           \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), nullptr,              \
      [](CCmdTarget* _t, AFX_DISPATCH& d) -> BOOL { return AfxCallUpdateHandler(d, [&](CCmdUI* pCmdUI) { AFX_THIS(_t)->memberFxn(pCmdUI); }); } },
// Written out in full because AFX_CMD_ENTRY would cut CN_UPDATE_COMMAND_UI to 0xFFFF, which no
// longer equals the code being looked up. The inner lambda captures the thunk's locals by
// reference, so it must be called before the thunk returns and must not be stored.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                             \
    { WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), nullptr,          \
      [](CCmdTarget* _t, AFX_DISPATCH& d) -> BOOL { return AfxCallUpdateHandler(d, [&](CCmdUI* pCmdUI) { AFX_THIS(_t)->memberFxn(pCmdUI); }); } },

// Control notifications through WM_COMMAND: void memberFxn()
#define ON_CONTROL(wNotifyCode, id, memberFxn) AFX_CMD_ENTRY(WM_COMMAND, wNotifyCode, id, id, p->memberFxn(); return TRUE)
// Codes are kept as their low 16 bits, here and in the notify macros, so NM_CLICK (-2) is stored
// as 0xFFFE. The lookup has to cut the incoming code the same way.
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
    AFX_CMD_ENTRY(WM_COMMAND, wNotifyCode, id, idLast, p->memberFxn(d.nID); return TRUE)
// BN_CLICKED is 0, the same as CN_COMMAND, so this yields the same keys as ON_COMMAND for that id.
// Listing both for one id gives two entries competing for the same click.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
// STN_CLICKED is also 0, so this too shares its keys with ON_COMMAND. A static control sends it
// only when it has the SS_NOTIFY style.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// WM_NOTIFY: void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                          \
    AFX_CMD_ENTRY(WM_NOTIFY, wNotifyCode, id, id,                                     \
        { AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(d.pExtra); p->memberFxn(n->pNMHDR, n->pResult); return TRUE; })
// void memberFxn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                            \
    AFX_CMD_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast,                                 \
        { AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(d.pExtra); p->memberFxn(d.nID, n->pNMHDR, n->pResult); return TRUE; })
// BOOL memberFxn(UINT id, NMHDR*, LRESULT*): FALSE lets the notification route on
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                       \
    AFX_CMD_ENTRY(WM_NOTIFY, wNotifyCode, id, id,                                     \
        { AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(d.pExtra); return p->memberFxn(d.nID, n->pNMHDR, n->pResult); })
// The handler's own return value decides routing: FALSE leaves the notification unconsumed, even
// if the handler has already written a result through pResult.
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                         \
    AFX_CMD_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast,                                 \
        { AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(d.pExtra); return p->memberFxn(d.nID, n->pNMHDR, n->pResult); })

// ---- reflected notifications (handled by the control itself) -----------------------------
// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                      \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0,                      \
        { AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(d.pExtra); p->memberFxn(n->pNMHDR, n->pResult); return TRUE; })
// BOOL memberFxn(NMHDR*, LRESULT*): FALSE lets the parent handle it too
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                   \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0,                      \
        { AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(d.pExtra); return p->memberFxn(n->pNMHDR, n->pResult); })
// void memberFxn()
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, p->memberFxn(); return TRUE)
// BOOL memberFxn()
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    AFX_CMD_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, return p->memberFxn())
// Unlike AFX_MSG_ENTRY it adds no return, so the body must return on every path. That lets
// CtlColor hand back a null brush as not handled, while DrawItem and MeasureItem return TRUE.
#define AFX_REFLECT_ENTRY(msg, body)                                                  \
    { (UINT)(WM_REFLECT_BASE + (msg)), 0, 0, 0, nullptr,                               \
      [](CCmdTarget* _t, AFX_DISPATCH& d) -> BOOL { ThisClass* p = AFX_THIS(_t); (void)p; body; } },
// HBRUSH CtlColor(CDC*, UINT nCtlColor): a NULL brush leaves the parent to answer
#define ON_WM_CTLCOLOR_REFLECT()                                                      \
    AFX_REFLECT_ENTRY(WM_CTLCOLOR,                                                    \
        { HBRUSH h = p->CtlColor(CDC::FromHandle((HDC)d.wParam), (UINT)d.nCode); d.lResult = (LRESULT)h; return h != nullptr; })
// void DrawItem(LPDRAWITEMSTRUCT)
#define ON_WM_DRAWITEM_REFLECT() \
    AFX_REFLECT_ENTRY(WM_DRAWITEM, p->DrawItem((LPDRAWITEMSTRUCT)d.lParam); d.lResult = TRUE; return TRUE)
// void MeasureItem(LPMEASUREITEMSTRUCT)
#define ON_WM_MEASUREITEM_REFLECT() \
    AFX_REFLECT_ENTRY(WM_MEASUREITEM, p->MeasureItem((LPMEASUREITEMSTRUCT)d.lParam); d.lResult = TRUE; return TRUE)
// void HScroll(UINT nSBCode, UINT nPos) / VScroll
#define ON_WM_HSCROLL_REFLECT() \
    AFX_REFLECT_ENTRY(WM_HSCROLL, p->HScroll(LOWORD(d.wParam), HIWORD(d.wParam)); return TRUE)
// The bar's code is in the low word and the thumb position in the high word: 0x00640005 gives code
// 5 and position 100. The position is 16 bits wide, so a control with a larger range must ask
// GetScrollInfo for the real one.
#define ON_WM_VSCROLL_REFLECT() \
    AFX_REFLECT_ENTRY(WM_VSCROLL, p->VScroll(LOWORD(d.wParam), HIWORD(d.wParam)); return TRUE)

// ---- window messages -------------------------------------------------------------------------
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, d.lResult = p->OnCreate((LPCREATESTRUCT)d.lParam))
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, p->OnDestroy())
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, p->OnNcDestroy())
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, p->OnClose())
// The size is that of the client area, and it is 0 by 0 when the window is minimized, so layout
// code must cope with zero.
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, p->OnSize((UINT)d.wParam, (short)LOWORD(d.lParam), (short)HIWORD(d.lParam)))
// The handler changes the drag rectangle in place, in screen coordinates. The TRUE result tells
// Windows the message was processed.
#define ON_WM_SIZING() AFX_MSG_ENTRY(WM_SIZING, p->OnSizing((UINT)d.wParam, (LPRECT)d.lParam); d.lResult = TRUE)
// The casts to short keep the sign, which matters on a monitor left of or above the primary one:
// lParam 0x0064FF38 gives x -200 and y 100.
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, p->OnMove((short)LOWORD(d.lParam), (short)HIWORD(d.lParam)))
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, p->OnPaint())
#define ON_WM_NCPAINT() AFX_MSG_ENTRY(WM_NCPAINT, p->OnNcPaint())
// A nonzero result tells Windows the background is done; zero leaves it marked for erasing when
// painting begins.
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, d.lResult = p->OnEraseBkgnd(CDC::FromHandle((HDC)d.wParam)))
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, p->OnTimer((UINT_PTR)d.wParam))
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, p->OnShowWindow((BOOL)d.wParam, (UINT)d.lParam))
// The window passed is the other party: the one losing the focus here, the one gaining it in
// ON_WM_KILLFOCUS. The handle can be null when that window is not known.
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, p->OnSetFocus(CWnd::FromHandle((HWND)d.wParam)))
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, p->OnKillFocus(CWnd::FromHandle((HWND)d.wParam)))
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, p->OnEnable((BOOL)d.wParam))
// wParam packs two values: the low word is the activation state and the high word is nonzero when
// the window is minimized.
#define ON_WM_ACTIVATE()                                                               \
    AFX_MSG_ENTRY(WM_ACTIVATE, p->OnActivate(LOWORD(d.wParam), CWnd::FromHandle((HWND)d.lParam), (BOOL)HIWORD(d.wParam)))
#define ON_WM_ACTIVATEAPP() AFX_MSG_ENTRY(WM_ACTIVATEAPP, p->OnActivateApp((BOOL)d.wParam, (DWORD)d.lParam))
// When the window is being deactivated, a FALSE result stops the change.
#define ON_WM_NCACTIVATE() AFX_MSG_ENTRY(WM_NCACTIVATE, d.lResult = p->OnNcActivate((BOOL)d.wParam))
// The low word of lParam is the hit-test code and the high word the mouse message. The result is
// one of the MA_ values, which decide whether the window is activated and the click kept.
#define ON_WM_MOUSEACTIVATE()                                                          \
    AFX_MSG_ENTRY(WM_MOUSEACTIVATE, d.lResult = p->OnMouseActivate(CWnd::FromHandle((HWND)d.wParam), LOWORD(d.lParam), HIWORD(d.lParam)))
// The handler answers by editing the structure in place, as it does for ON_WM_WINDOWPOSCHANGING;
// lResult is not set.
#define ON_WM_GETMINMAXINFO() AFX_MSG_ENTRY(WM_GETMINMAXINFO, p->OnGetMinMaxInfo((MINMAXINFO*)d.lParam))
#define ON_WM_WINDOWPOSCHANGING() AFX_MSG_ENTRY(WM_WINDOWPOSCHANGING, p->OnWindowPosChanging((WINDOWPOS*)d.lParam))
// Sent after the change, so editing the structure has no effect, unlike in
// ON_WM_WINDOWPOSCHANGING.
#define ON_WM_WINDOWPOSCHANGED() AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, p->OnWindowPosChanged((WINDOWPOS*)d.lParam))
// wParam is passed whole, and Windows uses its low four bits itself, so a handler must mask before
// comparing: 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, p->OnSysCommand((UINT)d.wParam, d.lParam))
// Relies on the caller having folded the seven colour messages into WM_CTLCOLOR and put the kind
// in nCode. The brush returned becomes the result, and Windows does not delete it, so the
// handler's class must own it and keep it alive.
#define ON_WM_CTLCOLOR()                                                               \
    AFX_MSG_ENTRY(WM_CTLCOLOR, d.lResult = (LRESULT)p->OnCtlColor(CDC::FromHandle((HDC)d.wParam), CWnd::FromHandle((HWND)d.lParam), (UINT)d.nCode))
#define ON_WM_DRAWITEM() AFX_MSG_ENTRY(WM_DRAWITEM, p->OnDrawItem((int)d.wParam, (LPDRAWITEMSTRUCT)d.lParam); d.lResult = TRUE)
#define ON_WM_MEASUREITEM() AFX_MSG_ENTRY(WM_MEASUREITEM, p->OnMeasureItem((int)d.wParam, (LPMEASUREITEMSTRUCT)d.lParam); d.lResult = TRUE)
// The result gives the sort order as -1, 0 or 1, so it is passed on as it is rather than set to
// TRUE.
#define ON_WM_COMPAREITEM() AFX_MSG_ENTRY(WM_COMPAREITEM, d.lResult = p->OnCompareItem((int)d.wParam, (LPCOMPAREITEMSTRUCT)d.lParam))
#define ON_WM_DELETEITEM() AFX_MSG_ENTRY(WM_DELETEITEM, p->OnDeleteItem((int)d.wParam, (LPDELETEITEMSTRUCT)d.lParam); d.lResult = TRUE)
// lParam is the scroll bar control's handle, and is null when the window's own standard bar sent
// the message.
#define ON_WM_HSCROLL()                                                                \
    AFX_MSG_ENTRY(WM_HSCROLL, p->OnHScroll(LOWORD(d.wParam), HIWORD(d.wParam), (CScrollBar*)CWnd::FromHandle((HWND)d.lParam)))
#define ON_WM_VSCROLL()                                                                \
    AFX_MSG_ENTRY(WM_VSCROLL, p->OnVScroll(LOWORD(d.wParam), HIWORD(d.wParam), (CScrollBar*)CWnd::FromHandle((HWND)d.lParam)))
// The low word is the hit-test code and the high word the mouse message. A TRUE result stops any
// further choice of cursor.
#define ON_WM_SETCURSOR()                                                              \
    AFX_MSG_ENTRY(WM_SETCURSOR, d.lResult = p->OnSetCursor(CWnd::FromHandle((HWND)d.wParam), LOWORD(d.lParam), HIWORD(d.lParam)))
// The point is in screen coordinates, and is (-1, -1) when the menu was asked for from the
// keyboard, so a handler must then choose a position itself.
#define ON_WM_CONTEXTMENU() AFX_MSG_ENTRY(WM_CONTEXTMENU, p->OnContextMenu(CWnd::FromHandle((HWND)d.wParam), CPoint(d.lParam)))
// The point is in screen coordinates and must be converted before it is compared with client
// rectangles.
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, d.lResult = p->OnNcHitTest(CPoint(d.lParam)))
// With a FALSE wParam, lParam points at a single RECT, which lies where rgrc[0] would be; the
// handler may then use only that member.
#define ON_WM_NCCALCSIZE() AFX_MSG_ENTRY(WM_NCCALCSIZE, p->OnNcCalcSize((BOOL)d.wParam, (NCCALCSIZE_PARAMS*)d.lParam))
// In this and the button entries below, wParam holds the MK_ key and button flags, and the point
// is relative to the client area.
#define ON_WM_MOUSEMOVE() AFX_MSG_ENTRY(WM_MOUSEMOVE, p->OnMouseMove((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_LBUTTONDOWN() AFX_MSG_ENTRY(WM_LBUTTONDOWN, p->OnLButtonDown((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_LBUTTONUP() AFX_MSG_ENTRY(WM_LBUTTONUP, p->OnLButtonUp((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_LBUTTONDBLCLK() AFX_MSG_ENTRY(WM_LBUTTONDBLCLK, p->OnLButtonDblClk((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_RBUTTONDOWN() AFX_MSG_ENTRY(WM_RBUTTONDOWN, p->OnRButtonDown((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_RBUTTONUP() AFX_MSG_ENTRY(WM_RBUTTONUP, p->OnRButtonUp((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_MBUTTONDOWN() AFX_MSG_ENTRY(WM_MBUTTONDOWN, p->OnMButtonDown((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_MBUTTONUP() AFX_MSG_ENTRY(WM_MBUTTONUP, p->OnMButtonUp((UINT)d.wParam, CPoint(d.lParam)))
// The delta is signed: a high word of 0xFF88 is -120, one notch towards the user. The point is in
// screen coordinates, unlike those of the button messages.
#define ON_WM_MOUSEWHEEL()                                                             \
    AFX_MSG_ENTRY(WM_MOUSEWHEEL, d.lResult = p->OnMouseWheel(LOWORD(d.wParam), (short)HIWORD(d.wParam), CPoint(d.lParam)))
// Windows sends this and WM_MOUSEHOVER only after a TrackMouseEvent request, and each request is
// used up once its message arrives.
#define ON_WM_MOUSELEAVE() AFX_MSG_ENTRY(WM_MOUSELEAVE, p->OnMouseLeave())
#define ON_WM_MOUSEHOVER() AFX_MSG_ENTRY(WM_MOUSEHOVER, p->OnMouseHover((UINT)d.wParam, CPoint(d.lParam)))
// In the non-client mouse entries wParam is a hit-test code such as HTCAPTION, not key flags, and
// the point is in screen coordinates.
#define ON_WM_NCLBUTTONDOWN() AFX_MSG_ENTRY(WM_NCLBUTTONDOWN, p->OnNcLButtonDown((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_NCLBUTTONUP() AFX_MSG_ENTRY(WM_NCLBUTTONUP, p->OnNcLButtonUp((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_NCLBUTTONDBLCLK() AFX_MSG_ENTRY(WM_NCLBUTTONDBLCLK, p->OnNcLButtonDblClk((UINT)d.wParam, CPoint(d.lParam)))
#define ON_WM_NCMOUSEMOVE() AFX_MSG_ENTRY(WM_NCMOUSEMOVE, p->OnNcMouseMove((UINT)d.wParam, CPoint(d.lParam)))
// lParam is the window gaining the capture, so this one has already lost it and should only end
// its own drag state.
#define ON_WM_CAPTURECHANGED() AFX_MSG_ENTRY(WM_CAPTURECHANGED, p->OnCaptureChanged(CWnd::FromHandle((HWND)d.lParam)))
// The low word of lParam is the repeat count and the high word holds the scan code and flags. Bit
// 14 of that word is set when the key was already down, which tells auto-repeat from a first
// press.
#define ON_WM_KEYDOWN() AFX_MSG_ENTRY(WM_KEYDOWN, p->OnKeyDown((UINT)d.wParam, LOWORD(d.lParam), HIWORD(d.lParam)))
#define ON_WM_KEYUP() AFX_MSG_ENTRY(WM_KEYUP, p->OnKeyUp((UINT)d.wParam, LOWORD(d.lParam), HIWORD(d.lParam)))
#define ON_WM_CHAR() AFX_MSG_ENTRY(WM_CHAR, p->OnChar((UINT)d.wParam, LOWORD(d.lParam), HIWORD(d.lParam)))
#define ON_WM_SYSKEYDOWN() AFX_MSG_ENTRY(WM_SYSKEYDOWN, p->OnSysKeyDown((UINT)d.wParam, LOWORD(d.lParam), HIWORD(d.lParam)))
// The result is a set of DLGC_ bits telling the dialog manager which keys the control wants for
// itself.
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, d.lResult = p->OnGetDlgCode())
// The low word is the submenu's position in its parent and the high word is nonzero for the window
// menu, which command updating usually has to leave alone.
#define ON_WM_INITMENUPOPUP()                                                          \
    AFX_MSG_ENTRY(WM_INITMENUPOPUP, p->OnInitMenuPopup(CMenu::FromHandle((HMENU)d.wParam), LOWORD(d.lParam), (BOOL)HIWORD(d.lParam)))
// lParam names the changed section and may be null, so a handler must test it before comparing
// strings.
#define ON_WM_SETTINGCHANGE() AFX_MSG_ENTRY(WM_SETTINGCHANGE, p->OnSettingChange((UINT)d.wParam, (LPCSTR)d.lParam))
#define ON_WM_SYSCOLORCHANGE() AFX_MSG_ENTRY(WM_SYSCOLORCHANGE, p->OnSysColorChange())
// The handler receives the drop handle and must release it with DragFinish when done.
#define ON_WM_DROPFILES() AFX_MSG_ENTRY(WM_DROPFILES, p->OnDropFiles((HDROP)d.wParam))
// The data belongs to the sender and is valid only during the call, so a handler must copy what it
// keeps.
#define ON_WM_COPYDATA()                                                               \
    AFX_MSG_ENTRY(WM_COPYDATA, d.lResult = p->OnCopyData(CWnd::FromHandle((HWND)d.wParam), (COPYDATASTRUCT*)d.lParam))
#define ON_WM_DEVICECHANGE() AFX_MSG_ENTRY(WM_DEVICECHANGE, d.lResult = p->OnDeviceChange((UINT)d.wParam, (DWORD_PTR)d.lParam))
#define ON_WM_HELPINFO() AFX_MSG_ENTRY(WM_HELPINFO, d.lResult = p->OnHelpInfo((HELPINFO*)d.lParam))
// A FALSE result objects to ending the session. Cleanup belongs in ON_WM_ENDSESSION, whose
// argument says whether the session is really ending.
#define ON_WM_QUERYENDSESSION() AFX_MSG_ENTRY(WM_QUERYENDSESSION, d.lResult = p->OnQueryEndSession())
#define ON_WM_ENDSESSION() AFX_MSG_ENTRY(WM_ENDSESSION, p->OnEndSession((BOOL)d.wParam))
#define ON_WM_TIMECHANGE() AFX_MSG_ENTRY(WM_TIMECHANGE, p->OnTimeChange())
#define ON_WM_THEMECHANGED() AFX_MSG_ENTRY(WM_THEMECHANGED, d.lResult = p->OnThemeChanged())

// ---- frame and application messages -------------------------------------------------------
#define ON_WM_NCRBUTTONDOWN() AFX_MSG_ENTRY(WM_NCRBUTTONDOWN, p->OnNcRButtonDown((UINT)d.wParam, CPoint(d.lParam)))
// As with the other non-client entries, wParam is the hit-test code and the point is in screen
// coordinates.
#define ON_WM_NCRBUTTONUP() AFX_MSG_ENTRY(WM_NCRBUTTONUP, p->OnNcRButtonUp((UINT)d.wParam, CPoint(d.lParam)))
