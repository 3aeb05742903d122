// Window utilities shared across the system: text shortening with an ellipsis, recreating
// a control with another style, tooltips for all children of a window, moving or showing
// groups of child windows and a class-name test.
#pragma once

#include <afx.h>
#include <afxwin.h>

#include <vector>

class CToolTipCtrl;

// Shortens `text` to fit the rectangle's width (less 1 when above 1) in the DC's font: the
// characters that fit, then one character at a time less with "..." appended until it
// fits. False when even "..." alone does not fit. On success the text is replaced when
// `inPlace` is set; a text that fits stays as it is.
bool CompactTextToWidth(const RECT& rect, CDC* dc, CString& text, bool inPlace = true);

// Destroys the control and creates it again at the same place (parent client coordinates,
// same z-order position) with the same id, class, text and extended style, with the
// `remove` style bits cleared and the `add` bits set, and the parent's font. False (and
// nothing done) when the style would not change.
bool RecreateControlWithStyle(DWORD remove, CWnd* control, CWnd* parent, DWORD add);

// Creates and activates `tooltip` for `wnd` and adds a tool for every direct child: the
// string-table text whose id is the child's control id, or a text callback when there is
// none. The maximum tip width is `maxWidth`, or a quarter of the screen width when it is 0
// or less; `autoPopMs` is the auto-pop delay.
bool AddChildToolTips(CWnd* wnd, CToolTipCtrl* tooltip, int maxWidth, int autoPopMs);
// The same for the listed children of `wnd` (those that are no longer its children are left out).
bool AddChildToolTips(CWnd* wnd, CToolTipCtrl* tooltip, const std::vector<HWND>& children, int maxWidth,
                      int autoPopMs);
// The direct children of a window, in z-order.
std::vector<HWND> DirectChildren(HWND parent);

// Moves every direct child whose top (parent client coordinates) is greater than y (less
// than y with `above`) down by dy, without resizing, activating or reordering; when any
// moved and `grow` is set, the parent's client area grows by dy.
void ShiftChildWindows(HWND parent, int dy, int y, bool grow, bool above = false);

// Shows (hides with `hide`) every direct child whose top-left corner lies in the rectangle
// (parent client coordinates).
void ShowChildWindowsInRect(HWND parent, const RECT& rect, bool hide);

// Fills the rectangle left to right in `bands` vertical bands (at most its width, at least
// 1) from colour `from` to colour `to`, stepping each channel in 8.8 fixed point; the last
// band ends at the right edge.
void DrawGradientRect(const RECT& rect, HDC dc, COLORREF from, COLORREF to, int bands);
void DrawGradientRect(const RECT& rect, CDC* dc, COLORREF from, COLORREF to, int bands);

// Case-insensitive test of the window's class name.
bool IsWindowClass(HWND wnd, LPCSTR className);

// Relays a mouse message (0x200..0x20A) to the tooltip control as if it were addressed to
// the direct child of `wnd` that contains its target window (the point converted into that
// child's client coordinates); only while the visual manager's tooltip switch is on.
void RelayToolTipMessage(const MSG* msg, CWnd* wnd, CToolTipCtrl* tooltip);

// Sets the control's text only when it differs (up to 1023 characters compared), painting
// the parent's background behind the control first. True when the text was set.
bool SetDlgItemTextIfChanged(CWnd* dialog, int id, LPCSTR text);
