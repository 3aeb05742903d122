// The engine's operation dialog: the drive, what is being done, a progress bar and a button
// that cancels the running procedure (or closes the dialog once the procedure is over). While
// a procedure runs, the window that owns the dialog takes no input.
#include "CopyEngineInternal.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>

namespace copyengine {
namespace Dialog {
namespace {

// Drives one modeless window whose state lives in the globals below, with g_wnd null while no
// window exists. Create builds the window hidden, Begin resets and shows it for a procedure, and
// Pump then handles messages until the handle it is given is signalled. Progress only stores a
// number; a timer that runs during Pump carries that number to the bar. The button cancels or
// hides depending on g_running, while ToggleCancelClose changes only its caption. Destroy releases
// the window, the font and the window class.
enum : int { kDevice = 100, kStatus = 101, kProgress = 102, kButton = IDCANCEL };
enum : UINT_PTR { kProgressTimer = 1 };
// How often the bar follows the worker while a procedure runs. Each move of the bar costs a
// repaint; following every chunk the worker copies took more processor time than the copy.
constexpr UINT kProgressPeriodMs = 50;
const char kClass[] = "SonvixCopyEngineDialog";

HWND g_wnd = nullptr;
// The window that was active at Create. It may be null: Pump then disables nothing, and the dialog
// is centred on the work area.
HWND g_owner = nullptr;
HFONT g_font = nullptr;
bool g_running = false;
// Selects the button's caption only; what a click does depends on g_running.
bool g_closeMode = false;
// The bar's position (0-1000) as the worker last set it, and as the bar shows it.
std::atomic<int> g_position{0};
int g_shown = 0;

// Skips the message when the position has not moved, so an idle timer tick causes no repaint.
void ShowProgress() {
  const int pos = g_position.load();
  if (!g_wnd || pos == g_shown) return;
  g_shown = pos;
  SendDlgItemMessageA(g_wnd, kProgress, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == kButton) {
        if (g_running) {
          SetDlgItemTextA(wnd, kStatus, "Wird abgebrochen...");
          // The dialog stays open here, because Pump goes on waiting until the procedure has
          // really ended.
          CancelRunning();
        } else {
          // Hidden, not destroyed, so that a later Begin can show the same window again.
          ShowWindow(wnd, SW_HIDE);
        }
      }
      return 0;
    case WM_CLOSE:
      // The close box takes the button's path. Passing WM_CLOSE on to DefWindowProc would destroy
      // the window and leave g_wnd pointing at nothing.
      SendMessageA(wnd, WM_COMMAND, kButton, 0);
      return 0;
    case WM_TIMER:
      if (wp == kProgressTimer) {
        ShowProgress();
        return 0;
      }
      break;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  // For a child window the menu parameter carries the control's id.
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, g_wnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_module, nullptr);
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  return c;
}

}  // namespace

void Create(HINSTANCE) {
  // A second call keeps the existing window and resets just the caption; the texts and the bar
  // wait for Begin.
  if (g_wnd) {
    g_closeMode = false;
    SetDlgItemTextA(g_wnd, kButton, "Abbrechen");
    return;
  }
  // The progress bar's class has to be registered before Child can create one.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = g_module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  g_font = CreateFontIndirectA(&ncm.lfMessageFont);
  g_owner = GetActiveWindow();
  RECT r{0, 0, 420, 150};
  // Turns the client size of 420 by 150 into the outer size. Left and top become negative, hence
  // the differences taken below.
  AdjustWindowRectEx(&r, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
  g_wnd = CreateWindowExA(WS_EX_DLGMODALFRAME, kClass, "CD Kopieren", WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                          CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, g_owner, nullptr, g_module, nullptr);
  Child("STATIC", "", SS_LEFTNOWORDWRAP, 16, 14, 388, 20, kDevice);
  Child("STATIC", "", SS_LEFTNOWORDWRAP, 16, 40, 388, 20, kStatus);
  Child(PROGRESS_CLASSA, "", 0, 16, 68, 388, 20, kProgress);
  Child("BUTTON", "Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 304, 106, 100, 28, kButton);
  SendDlgItemMessageA(g_wnd, kProgress, PBM_SETRANGE32, 0, 1000);
  // centred on the owner
  RECT o{}, w{};
  if (g_owner) GetWindowRect(g_owner, &o);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &o, 0);
  GetWindowRect(g_wnd, &w);
  // For an owner from 100 to 900 and a dialog 426 wide, the left edge is (1000 - 426) / 2 = 287.
  SetWindowPos(g_wnd, nullptr, (o.left + o.right - (w.right - w.left)) / 2, (o.top + o.bottom - (w.bottom - w.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  g_closeMode = false;
}

void Destroy() {
  // The window goes first: its controls use the font, and a class with a living window cannot be
  // unregistered.
  if (g_wnd) DestroyWindow(g_wnd);
  g_wnd = nullptr;
  if (g_font) DeleteObject(g_font);
  g_font = nullptr;
  UnregisterClassA(kClass, g_module);
}

void Begin(const char* title, const char* device) {
  if (!g_wnd) return;
  SetDlgItemTextA(g_wnd, kDevice, device);
  SetDlgItemTextA(g_wnd, kStatus, (std::string(title) + "...").c_str());
  SendDlgItemMessageA(g_wnd, kProgress, PBM_SETPOS, 0, 0);
  g_position = 0;
  // Reset together with the bar. A stale 1000 here would make ShowProgress skip the end of the
  // next run.
  g_shown = 0;
  SetDlgItemTextA(g_wnd, kButton, "Abbrechen");
  g_closeMode = false;
  ShowWindow(g_wnd, SW_SHOW);
  SetForegroundWindow(g_wnd);
}

void Status(const char* text) {
  if (g_wnd) SetDlgItemTextA(g_wnd, kStatus, text);
}

void Progress(uint64_t total, uint64_t done) {
  if (!total) return;
  // Capped at the total and multiplied before dividing: 100 of 300 gives 333, and 400 of 300 gives
  // 1000.
  g_position = static_cast<int>(std::min<uint64_t>(done, total) * 1000 / total);
}

void ToggleCancelClose() {
  if (!g_wnd) return;
  g_closeMode = !g_closeMode;
  SetDlgItemTextA(g_wnd, kButton, g_closeMode ? "Schließen" : "Abbrechen");
}

void BringToTop() {
  if (g_wnd) SetWindowPos(g_wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void Pump(HANDLE done) {
  // An owner that was already disabled is left alone, so that it is not enabled at the end against
  // the wish of whoever disabled it.
  const bool disable = g_owner && IsWindowEnabled(g_owner);
  if (disable) EnableWindow(g_owner, FALSE);
  g_running = true;
  if (g_wnd) SetTimer(g_wnd, kProgressTimer, kProgressPeriodMs, nullptr);
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG m;
    // The queue is emptied completely, because the wait above does not wake again for input that
    // was already seen.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // Posted again so that the caller's own message loop also ends. The worker is still waited
        // for, without handling further messages.
        PostQuitMessage(static_cast<int>(m.wParam));
        CancelRunning();
        WaitForSingleObject(done, INFINITE);
        goto out;
      }
      // Handles Tab, Enter and Esc; Esc arrives as IDCANCEL, which is the button's id.
      if (g_wnd && IsDialogMessageA(g_wnd, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
out:
  g_running = false;
  if (g_wnd) KillTimer(g_wnd, kProgressTimer);
  // The last timer tick may be older than the worker's last position.
  ShowProgress();  // where the worker ended
  if (disable) EnableWindow(g_owner, TRUE);
}

}  // namespace Dialog
}  // namespace copyengine
