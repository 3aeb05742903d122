// Window utilities (see KWFWindowUtil.h).
#include "KWFWindowUtil.h"

#include <afxctrls.h>
#include <windowsx.h>

#include "KWFUxTheme.h"
#include "KWFVisualManager.h"

#include <vector>

// Measures once to find how many characters fit, then shortens from there until the ellipsis fits
// too. With `inPlace` off, true only tells the caller that a fitting form exists; the text is left
// alone.
bool CompactTextToWidth(const RECT& rect, CDC* dc, CString& text, bool inPlace)
{
    if (!dc || !dc->m_hDC)
        return false;
    int width = rect.right - rect.left;
    if (width > 1)
        width -= 1;
    const HDC hdc = dc->m_hDC;
    const int length = text.GetLength();
    int fit = 0;
    SIZE size{};
    if (!GetTextExtentExPointA(hdc, text, length, width, &fit, nullptr, &size))
        return false;
    if (fit >= length)
        return true;  // fits as it is
    // No longer prefix can fit, so the search starts here and only goes down. If 5 characters of
    // "Documents" fit, it tries "Docum...", "Docu...", "Doc..." and so on.
    CString kept = text.Left(fit);
    for (;;) {
        CString candidate = kept + "...";
        if (!GetTextExtentPoint32A(hdc, candidate, candidate.GetLength(), &size))
            return false;
        if (size.cx <= width) {
            if (inPlace)
                text = candidate;
            return true;
        }
        // At this point the bare "..." has already been measured and found too wide, so the text
        // stays unchanged.
        if (kept.IsEmpty())
            return false;
        kept = kept.Left(kept.GetLength() - 1);
    }
}

bool RecreateControlWithStyle(DWORD remove, CWnd* control, CWnd* parent, DWORD add)
{
    if (!control || !control->m_hWnd || !parent || !parent->m_hWnd)
        return false;
    const DWORD oldStyle = control->GetStyle();
    // Bits are removed before others are added, so a bit named in both masks ends up set.
    const DWORD newStyle = (oldStyle & ~remove) | add;
    if (newStyle == oldStyle)
        return false;
    // Everything the new window takes over is read through this handle while the old window still
    // exists; none of it can be queried after DestroyWindow.
    const HWND old = control->m_hWnd;
    RECT rect;
    ::GetWindowRect(old, &rect);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    char className[256] = "";
    ::GetClassNameA(old, className, sizeof className);
    const int length = ::GetWindowTextLengthA(old);
    std::vector<char> text(size_t(length) + 1, '\0');
    ::GetWindowTextA(old, text.data(), length + 1);
    const DWORD exStyle = control->GetExStyle();
    const int id = control->GetDlgCtrlID();
    // The sibling before it keeps the tab order.
    HWND before = ::GetWindow(old, GW_HWNDPREV);
    control->DestroyWindow();
    // A control attached without subclassing never sees its WM_NCDESTROY: forget the handle.
    if (control->m_hWnd && !::IsWindow(control->m_hWnd))
        control->Detach();
    // The old window is already gone here, so when creation fails the control object is left
    // without a window.
    if (!control->CreateEx(exStyle, className, text.data(), newStyle, rect, parent, UINT(id)))
        return false;
    ::SetWindowPos(control->m_hWnd, before ? before : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A newly created control starts with the system font, so the parent's font has to be assigned
    // explicitly.
    control->SetFont(parent->GetFont());
    return true;
}

std::vector<HWND> DirectChildren(HWND parent)
{
    // The handles are collected before any caller acts on them, so moving, hiding or restacking
    // children cannot disturb the walk through the sibling chain.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

bool AddChildToolTips(CWnd* wnd, CToolTipCtrl* tooltip, int maxWidth, int autoPopMs)
{
    return wnd && AddChildToolTips(wnd, tooltip, DirectChildren(wnd->m_hWnd), maxWidth, autoPopMs);
}

bool AddChildToolTips(CWnd* wnd, CToolTipCtrl* tooltip, const std::vector<HWND>& children, int maxWidth,
                      int autoPopMs)
{
    if (!wnd || !wnd->m_hWnd || !tooltip)
        return false;
    // A tooltip control that already has a window is reused; otherwise it is created here, with
    // `wnd` as its parent.
    if (!tooltip->m_hWnd && !tooltip->Create(wnd))
        return false;
    tooltip->Activate(TRUE);
    tooltip->SetDelayTime(TTDT_AUTOPOP, autoPopMs);
    tooltip->SetMaxTipWidth(maxWidth > 0 ? maxWidth : GetSystemMetrics(SM_CXSCREEN) / 4);
    for (HWND child : children) {
        // The list may have been gathered earlier, so each handle is checked again: it must still
        // be a window and still belong to `wnd`. The tooltip itself never becomes a tool.
        if (child == tooltip->m_hWnd || !::IsWindow(child) || ::GetParent(child) != wnd->m_hWnd)
            continue;
        CString text;
        const UINT id = UINT(::GetDlgCtrlID(child));
        // With LPSTR_TEXTCALLBACK the tooltip asks for the text by notification each time it is
        // needed, so the window can supply it for children without a string resource.
        const bool known = id != 0 && text.LoadString(id) && !text.IsEmpty();
        tooltip->AddTool(CWnd::FromHandle(child), known ? LPCSTR(text) : LPSTR_TEXTCALLBACK);
    }
    return true;
}

namespace {

// GetWindowRect gives screen coordinates; mapping both corners turns them into the parent's client
// coordinates, which SetWindowPos expects for a child.
RECT ChildRect(HWND parent, HWND child)
{
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

void ShiftChildWindows(HWND parent, int dy, int y, bool grow, bool above)
{
    bool moved = false;
    for (HWND child : DirectChildren(parent)) {
        const RECT r = ChildRect(parent, child);
        // Both comparisons are strict, so a child whose top equals y stays put in either mode.
        // With y = 100 and dy = 30, a child at 120 moves to 150. A negative dy moves children up.
        if (above ? r.top < y : r.top > y) {
            ::SetWindowPos(child, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
            moved = true;
        }
    }
    if (moved && grow) {
        // The client rectangle starts at 0,0, so its right and bottom are its width and height. A
        // window 330 high with a client height of 300 has a 30 pixel frame; with dy = 30 it
        // becomes 300 + 30 + 30 = 360 high.
        RECT client, window;
        ::GetClientRect(parent, &client);
        ::GetWindowRect(parent, &window);
        // The client area grows by dy; the frame around it stays as it is.
        const int frameW = (window.right - window.left) - client.right;
        const int frameH = (window.bottom - window.top) - client.bottom;
        ::SetWindowPos(parent, nullptr, 0, 0, client.right + frameW, client.bottom + dy + frameH,
                       SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
}

void ShowChildWindowsInRect(HWND parent, const RECT& rect, bool hide)
{
    for (HWND child : DirectChildren(parent)) {
        const RECT r = ChildRect(parent, child);
        const POINT topLeft{r.left, r.top};
        // Only the corner counts, not the child's extent. PtInRect includes the left and top edges
        // of the rectangle but excludes the right and bottom ones.
        if (::PtInRect(&rect, topLeft))
            ::ShowWindow(child, hide ? SW_HIDE : SW_SHOW);
    }
}

void DrawGradientRect(const RECT& rect, HDC dc, COLORREF from, COLORREF to, int bands)
{
    const int width = rect.right - rect.left;
    if (!dc || width <= 0 || rect.bottom <= rect.top)
        return;
    // No more bands than pixels, so bandWidth is at least 1. Zero or negative counts become 1
    // below, which also keeps the divisions by n valid.
    int n = bands > width ? width : bands;
    if (n < 2)
        n = 1;
    const int bandWidth = width / n;
    const int fromRgb[3] = {GetRValue(from), GetGValue(from), GetBValue(from)};
    const int toRgb[3] = {GetRValue(to), GetGValue(to), GetBValue(to)};
    int current[3], step[3];
    for (int c = 0; c < 3; ++c) {
        current[c] = fromRgb[c] * 256;
        // Multiplying before dividing keeps the fraction. From 0 to 255 in 4 bands the step is
        // 16320, which gives 0, 63, 127 and 191. The last band therefore stops one step short of
        // `to`.
        step[c] = (toRgb[c] - fromRgb[c]) * 256 / n;
    }
    for (int i = 0; i < n; ++i) {
        // The division remainder goes to the last band: a width of 103 in 10 bands gives nine
        // bands of 10 and a last one of 13.
        const int left = rect.left + i * bandWidth;
        // Adjacent bands meet exactly; the last one reaches the right edge.
        const RECT band{left, rect.top, i == n - 1 ? rect.right : left + bandWidth, rect.bottom};
        HBRUSH brush = CreateSolidBrush(RGB(current[0] / 256, current[1] / 256, current[2] / 256));
        FillRect(dc, &band, brush);
        DeleteObject(brush);
        for (int c = 0; c < 3; ++c)
            current[c] += step[c];
    }
}

void DrawGradientRect(const RECT& rect, CDC* dc, COLORREF from, COLORREF to, int bands)
{
    if (dc)
        DrawGradientRect(rect, dc->m_hDC, from, to, bands);
}

bool IsWindowClass(HWND wnd, LPCSTR className)
{
    char name[256] = "";
    if (!wnd || !className || !::GetClassNameA(wnd, name, sizeof name))
        return false;
    return lstrcmpiA(name, className) == 0;
}

void RelayToolTipMessage(const MSG* msg, CWnd* wnd, CToolTipCtrl* tooltip)
{
    if (!msg || !wnd || !wnd->m_hWnd || !tooltip || !tooltip->m_hWnd)
        return;
    if (msg->message < WM_MOUSEFIRST || msg->message > 0x20A)
        return;
    // When the kit's current manager is of another class there is no switch to consult, and
    // messages are relayed.
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    if (vm && !vm->m_bToolTips)
        return;
    // The tools were added for direct children, but the mouse may be over a deeper window, such as
    // the edit field inside a combo box. The climb ends at null when the target is `wnd` itself or
    // lies outside it, and nothing is relayed.
    HWND child = msg->hwnd;
    while (child && ::GetParent(child) != wnd->m_hWnd)
        child = ::GetParent(child);
    if (!child)
        return;
    MSG relayed = *msg;
    relayed.hwnd = child;
    // Wheel messages carry screen coordinates, so only the others need converting. A point 5,3 in
    // an inner window that sits at 2,2 within the child becomes 7,5.
    if (msg->hwnd != child && msg->message != WM_MOUSEWHEEL && msg->message != 0x20A) {
        POINT pt = {GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        ::MapWindowPoints(msg->hwnd, child, &pt, 1);
        relayed.lParam = MAKELPARAM(pt.x, pt.y);
    }
    tooltip->RelayEvent(&relayed);
}

// A null text counts as empty. False covers a missing control as well as unchanged text, so it is
// not an error signal.
bool SetDlgItemTextIfChanged(CWnd* dialog, int id, LPCSTR text)
{
    if (!dialog || !dialog->m_hWnd)
        return false;
    HWND ctl = ::GetDlgItem(dialog->m_hWnd, id);
    if (!ctl)
        return false;
    char now[1024] = "";
    ::GetWindowTextA(ctl, now, sizeof now);
    if (strcmp(now, text ? text : "") == 0)
        return false;
    // The background is painted before the new text is set, so that a control drawing its text
    // transparently does not show it over the old one.
    HDC hdc = ::GetDC(ctl);
    if (hdc) {
        DrawParentBackground(ctl, hdc);
        ::ReleaseDC(ctl, hdc);
    }
    ::SetWindowTextA(ctl, text ? text : "");
    return true;
}
