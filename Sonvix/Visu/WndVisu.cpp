// The visualisation window (see WndVisu.h).
#include "WndVisu.h"

#include <algorithm>
#include <cstring>

#include "BCGPopupMenu.h"
#include "BCGWorkspace.h"
#include "DSLibHttpRadio2.h"
#include "KWFAppUtil.h"
#include "KWFTrace.h"
#include "KWFVisualManager.h"
#include "QuietTimer.h"
#include "SonvixHooks.h"
#include "VAVHelper.h"
#include "VisuResource.h"
#include "VixFormView.h"

namespace {
const char kSource[] = ".\\WndVisu";
const COLORREF kWhite = 0xFFFFFF;

// The tasks pane's background colour of the visual manager.
COLORREF TasksPaneColor()
{
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    // A colour of -1 counts as not set; then, as without a visual manager, a light grey is used.
    return vm && vm->m_clrPaneGradient2 != (COLORREF)-1 ? vm->m_clrPaneGradient2 : 0xCDCDCD;
}
}  // namespace

BEGIN_MESSAGE_MAP(CWndVisu, CWnd)
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_PARENTNOTIFY, OnParentNotify)
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DESTROY()
    ON_COMMAND(ID_VISU_FULLSCREEN, OnFullScreen)
    ON_COMMAND(ID_VISU_NONE, OnNoVisualisation)
    ON_COMMAND_RANGE(ID_VISU_PRESET_FIRST, ID_VISU_PRESET_LAST, OnPreset)
END_MESSAGE_MAP()

CWndVisu::CWndVisu() : VAVAudioVisu("LastVisualization") {}

CWndVisu::~CWndVisu()
{
    // DestroyWindow runs here for an object that goes while its window still exists. A window that
    // deletes itself in PostNcDestroy arrives with no handle.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndVisu::Create(CWnd* owner, const RECT& rect, UINT id, SourceCallback source)
{
    // 1.
    const COLORREF back = TasksPaneColor();
    // The window class paints with this brush, so it is a member that lasts as long as the window.
    // The old one is deleted first, because a CBrush must be empty before it takes a new handle.
    m_brBackground.DeleteObject();
    m_brBackground.CreateSolidBrush(back);
    LPCSTR cls = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                     (HBRUSH)m_brBackground.GetSafeHandle());
    m_pOwner = owner;
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, "", WS_CHILD | WS_VISIBLE, rect, owner, id)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, E_FAIL);
        return FALSE;
    }
    // 2.
    HRESULT hr = CreateControls(this, id, kDisplayId, kVisualizationId, kExId);
    // The window already exists at this point and stays when FALSE is returned; the caller has to
    // destroy it.
    if (FAILED(hr)) {
        TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, __LINE__, hr);
        return FALSE;
    }
    // 3.
    SetFormat(2, 44100, 4096);
    // One try block covers grid, frame and colours: the first call that fails skips the rest, and
    // creation goes on.
    try {
        // 4.
        VAVHelper::Put(m_pVisualization, VAV_VIS_SHOWGRID, 0);
        VAVHelper::Put(m_pVisualization, VAV_VIS_SHOWFRAME, 0);
        // 5.
        const long frame = (long)sonvix::ProgramFormLook().frameColor;
        VAVHelper::Put(m_pDisplay, VAV_DISP_BACKCOLOR, (long)back);
        VAVHelper::Put(m_pVisualization, VAV_VIS_BACKCOLOR, (long)back);
        VAVHelper::Put(m_pVisualizationEx, VAV_EX_BACKCOLOR, (long)back);
        VAVHelper::Put(m_pDisplay, VAV_DISP_PANECOLOR, (long)back);
        VAVHelper::Put(m_pVisualization, VAV_VIS_PANECOLOR, (long)back);
        VAVHelper::Put(m_pDisplay, VAV_DISP_FORECOLOR, (long)kWhite);
        VAVHelper::Put(m_pVisualization, VAV_VIS_FORECOLOR, (long)kWhite);
        VAVHelper::Put(m_pDisplay, VAV_DISP_FRAMECOLOR, frame);
        VAVHelper::Put(m_pVisualization, VAV_VIS_FRAMECOLOR, frame);
        VAVHelper::Put(m_pVisualization, VAV_VIS_PEAKCOLOR, frame);
    } catch (const _com_error&) {
        // traced by the helper; the window works with the controls' own colours
    }
    // 6.
    m_source = std::move(source);
    // Marked before the timer starts; OnDestroy takes the mark back while the handle is still
    // valid.
    sonvix::MarkQuietTimer(m_hWnd, kTimerId);
    StartTimer();
    return TRUE;
}

void CWndVisu::StartTimer()
{
    // Read from the mode and preset in force at the call. SetTimer with the same id replaces a
    // running timer, so calling this again starts no second one.
    m_nTimerInterval = (UINT)GetRefreshInterval();
    m_bWaiting = false;
    SetTimer(kTimerId, m_nTimerInterval, nullptr);
}

void CWndVisu::Wait(bool waiting)
{
    // Tick calls this on each run, so the timer is set anew just when the state changes; otherwise
    // the interval would keep starting over. An interval of 0 means the timer was switched off,
    // and it must not be revived from here.
    if (waiting == m_bWaiting || m_nTimerInterval == 0 || !m_hWnd)
        return;
    m_bWaiting = waiting;
    SetTimer(kTimerId, waiting ? kWaitInterval : m_nTimerInterval, nullptr);
}

void CWndVisu::Stop(bool quick)
{
    if (m_hWnd)
        KillTimer(kTimerId);
    m_nTimerInterval = 0;
    // KillTimer does not remove a WM_TIMER that is already in the queue. OnTimer tests this flag
    // and drops such a late message, and OnSize stops placing controls.
    m_bStopped = true;
    // The calling thread pauses for 10 ms unless `quick` is set; the program's stop hook takes the
    // pausing way.
    if (!quick)
        ::Sleep(10);
}

void CWndVisu::OnDestroy()
{
    // The timer goes first, so no tick reaches the controls once they are released. The child
    // windows still exist while the parent handles WM_DESTROY, so the subscription can be ended
    // properly.
    KillTimer(kTimerId);
    sonvix::ForgetQuietTimers(m_hWnd);
    m_nTimerInterval = 0;
    m_bStopped = true;
    CloseContextMenu();
    ReleaseControls();
    CWnd::OnDestroy();
}

// ---- samples ---------------------------------------------------------------------------------

void CWndVisu::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kTimerId) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    if (!m_bStopped)
        Tick();
}

void CWndVisu::Tick()
{
    // 1.
    CDSLibHttpRadio2* radio = m_source ? m_source() : nullptr;
    // Without a source a null block clears the picture, and the timer drops to the waiting
    // interval until one appears.
    if (!radio) {
        SetData(nullptr, 0);
        Wait(true);
        return;
    }
    // 2. At most 2 x 4096 values: 16 KB on the stack.
    short samples[2 * 4096];
    // The visualisation-Ex control gets 1024 frames, the others 4096. Times two values that is
    // 2048 or 8192, and the latter fills the buffer exactly.
    const int block = GetMode() == 2 ? 1024 : 4096;
    const int wanted = 2 * block;
    WAVEFORMATEX wfx = {};
    int count = 0;
    if (FAILED(radio->GetLevelSamples(&wfx, samples, wanted, &count))) {
        // No block is passed on, so the picture is left as it is while the timer runs at the
        // waiting interval.
        Wait(true);  // nothing plays yet
        return;
    }
    Wait(false);
    // Keeps the start and the length of the fill below inside the buffer, whatever count the
    // source reported.
    count = std::clamp(count, 0, wanted);
    // 3.
    SetFormat(wfx.nChannels == 2 ? 2 : 1, (int)wfx.nSamplesPerSec, block);
    // 4.
    std::memset(samples + count, 0, size_t(wanted - count) * sizeof(short));
    // The block goes out at full length, with zeros behind the values received: 1500 values in
    // mode 2 are followed by 548 zeros.
    SetData(samples, wanted);
}

// ---- layout ----------------------------------------------------------------------------------

CRect CWndVisu::ControlRect(int cx, int cy) const
{
    // Presets 13, 14 and 19 keep a picture of 360 x 270 in a narrower window, centred so that the
    // edges are cut off. A window of 200 x 150 gives left (200 - 360) / 2 = -80 and top (150 -
    // 270) / 2 = -60. In full screen, or from a width of 360, the control fills the window.
    const int preset = GetPreset();
    if (!m_bFullScreen && (preset == 13 || preset == 14 || preset == 19) && cx < 360)
        return CRect(CPoint((cx - 360) / 2, (cy - 270) / 2), CSize(360, 270));
    return CRect(0, 0, cx, cy);
}

void CWndVisu::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_bStopped)
        return;
    const CRect rc = ControlRect(cx, cy);
    // Hidden controls are placed too, so a change of mode shows a control of the right size. The
    // first WM_SIZE comes during creation, when the controls have no windows yet; the handle test
    // passes over them.
    for (int mode = 0; mode < 3; ++mode)
        if (CWnd* w = GetControlWnd(mode); w->m_hWnd)
            w->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
}

void CWndVisu::LayOutTasksPane()
{
    if (sonvix::Hooks().layOutTasksPane)
        sonvix::Hooks().layOutTasksPane();
}

// ---- context menu ----------------------------------------------------------------------------

HMENU CWndVisu::BuildContextMenu() const
{
    // The caller gets the menu and has to destroy it; null means it could not be created.
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    ::AppendMenuA(menu, MF_STRING | (m_bFullScreen ? MF_CHECKED : 0), ID_VISU_FULLSCREEN,
                  LoadText(IDS_VISU_FULLSCREEN));
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    // The command id is the first id plus the preset, which OnPreset turns back by subtraction.
    // Twenty presets fill 32771..32790, the range in the message map.
    for (int preset = 0; preset < kPresetCount; ++preset)
        ::AppendMenuA(menu, MF_STRING | (GetPreset() == preset ? MF_CHECKED : 0), ID_VISU_PRESET_FIRST + preset,
                      LoadText(VAVAudioVisu::PresetTextId(preset)));
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING | (GetPreset() == kPresetNone ? MF_CHECKED : 0), ID_VISU_NONE,
                  LoadText(IDS_VISU_NONE));
    return menu;
}

// A pop-up menu can close by itself, which leaves the stored handle stale, so it is checked with
// IsWindow before use.
HWND CWndVisu::GetContextMenuWnd() const { return m_hwndMenu && ::IsWindow(m_hwndMenu) ? m_hwndMenu : nullptr; }

void CWndVisu::CloseContextMenu()
{
    // Sent, not posted: the menu has handled the message before the handle is forgotten.
    if (HWND menu = GetContextMenuWnd())
        ::SendMessage(menu, WM_CLOSE, 0, 0);
    m_hwndMenu = nullptr;
}

void CWndVisu::OnContextMenu(CWnd*, CPoint)
{
    if (m_bFullScreen)
        CloseContextMenu();
    HMENU menu = BuildContextMenu();
    if (!menu)
        return;
    // The menu opens at the cursor; the position in the message is not used, so the menu key opens
    // it there as well.
    CPoint pt;
    ::GetCursorPos(&pt);
    m_hwndMenu = nullptr;
    // With the library's menu manager the handle of the shown menu is kept, so that
    // CloseContextMenu can reach it. Without the manager the plain system menu is used and no
    // handle is stored.
    if (g_pContextMenuManager) {
        if (CBCGPopupMenu* shown = g_pContextMenuManager->ShowPopupMenu(menu, pt.x, pt.y, this))
            m_hwndMenu = shown->m_hWnd;
        if (m_hwndMenu)
            ::SetForegroundWindow(m_hwndMenu);
    } else {
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr);
    }
    ::DestroyMenu(menu);
}

// ---- commands and full screen ----------------------------------------------------------------

void CWndVisu::ToggleFullScreen()
{
    if (!m_bFullScreen) {
        // Taken in the owner's client coordinates, because the way back positions the window as
        // the owner's child again.
        GetWindowRect(&m_rcBeforeFullScreen);
        if (m_pOwner && m_pOwner->m_hWnd)
            m_pOwner->ScreenToClient(&m_rcBeforeFullScreen);
        // Set before the window is resized: the WM_SIZE that follows asks ControlRect, which must
        // already know about full screen to give the whole area.
        m_bFullScreen = true;
        // A pop-up reads the child's id as its menu: one that happens to name a menu of the
        // program would show a menu bar over the picture.
        m_nChildId = ::SetWindowLongPtrA(m_hWnd, GWLP_ID, 0);
        ModifyStyle(WS_CHILD, WS_POPUP);
        ::SetParent(m_hWnd, nullptr);
        // The metrics are those of the primary screen, so the picture goes there. SWP_FRAMECHANGED
        // makes the changed style take effect.
        SetWindowPos(&wndTopMost, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        ::SetForegroundWindow(m_hWnd);
        // The keyboard focus lets PreTranslateMessage see Escape and Space.
        SetFocus();
    } else {
        // The way back undoes the steps above: topmost off while the window is still a pop-up,
        // then the child style, the saved child id and the owner, and last the old rectangle.
        CloseContextMenu();
        // Cleared before the final resize for the same reason: the layout must use the rules of
        // the small window.
        m_bFullScreen = false;
        SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ModifyStyle(WS_POPUP, WS_CHILD);
        ::SetWindowLongPtrA(m_hWnd, GWLP_ID, m_nChildId);
        ::SetParent(m_hWnd, m_pOwner ? m_pOwner->m_hWnd : nullptr);
        SetWindowPos(nullptr, m_rcBeforeFullScreen.left, m_rcBeforeFullScreen.top, m_rcBeforeFullScreen.Width(),
                     m_rcBeforeFullScreen.Height(), SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        if (CWnd* top = m_pOwner ? m_pOwner->GetTopLevelParent() : nullptr)
            top->SetForegroundWindow();
    }
}

void CWndVisu::OnFullScreen() { ToggleFullScreen(); }

void CWndVisu::OnNoVisualisation()
{
    // The command works as a switch: chosen while nothing shows, it brings back the previous
    // preset. The preset is set before StartTimer, which derives the interval from it.
    if (GetPreset() == kPresetNone) {
        SetVisualisation(GetPreviousPreset(), true);
        StartTimer();
        return;
    }
    KillTimer(kTimerId);
    // With the interval at 0, Wait cannot start the timer again.
    m_nTimerInterval = 0;
    // Clears the control while it is still chosen, so it does not come back later with an old
    // picture.
    SetData(nullptr, 0);
    SetVisualisation(kPresetNone, true);
    // Needed here because SetVisualisation returns early for "none" and does not reach the layout
    // step.
    LayOutTasksPane();
}

void CWndVisu::OnPreset(UINT nID)
{
    if (GetPreset() == kPresetNone)
        StartTimer();
    // Command 32776 gives preset 5.
    SetVisualisation(int(nID - ID_VISU_PRESET_FIRST), true);
    LayOutTasksPane();
}

LRESULT CWndVisu::OnParentNotify(WPARAM wParam, LPARAM)
{
    // The controls cover the window, so a click lands on a child and arrives here as a parent
    // notification. In full screen a left click on the picture ends it.
    if (m_bFullScreen && LOWORD(wParam) == WM_LBUTTONDOWN)
        ToggleFullScreen();
    return Default();
}

void CWndVisu::OnLButtonDblClk(UINT, CPoint) { Default(); }

BOOL CWndVisu::PreTranslateMessage(MSG* pMsg)
{
    // Caught before the message is dispatched, so the keys work in full screen wherever the focus
    // lies among the controls; TRUE keeps the message from going further.
    if (m_bFullScreen && pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_ESCAPE) {
            ToggleFullScreen();
            return TRUE;
        }
        if (pMsg->wParam == VK_SPACE) {
            // Steps through the presets and wraps around: 7 goes to 8, 19 to 0. The choice is
            // saved like one from the menu.
            SetVisualisation(GetPreset() >= kPresetLast ? 0 : GetPreset() + 1, true);
            return TRUE;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// ---- the program's hooks -----------------------------------------------------------------------

namespace sonvix {
namespace {
// The window the hooks work on; null while there is none, which the hooks test before use.
CWndVisu* g_pVisu = nullptr;

class CProgramWndVisu : public CWndVisu {
protected:
    // The last call a window object gets, so it may delete itself here. Objects of this class must
    // therefore come from new, and nobody may delete one whose window exists. The global pointer
    // is cleared first, so the hooks do not reach a deleted object.
    void PostNcDestroy() override
    {
        if (g_pVisu == this)
            g_pVisu = nullptr;
        delete this;
    }
};
}  // namespace

CWndVisu* ProgramVisualisation() { return g_pVisu; }

void InstallVisualisationHooks()
{
    ProgramHooks& hooks = Hooks();
    hooks.createVisualisation = [](CWnd* parent, UINT id, const RECT& rect,
                                   std::function<CDSLibHttpRadio2*()> source) -> CWnd* {
        auto* wnd = new CProgramWndVisu;
        // Set before Create, so the hooks that look for the window find it while it is being
        // built.
        g_pVisu = wnd;
        if (!wnd->Create(parent, rect, id, std::move(source))) {
            if (wnd->m_hWnd)
                wnd->DestroyWindow();  // deletes it
            else
                delete wnd;
            g_pVisu = nullptr;
            return nullptr;
        }
        return wnd;
    };
    hooks.restoreVisualisation = [] {
        // Preset 0 is the default when the profile holds no choice yet; RestoreVisualisation then
        // saves it.
        if (g_pVisu)
            g_pVisu->RestoreVisualisation(0);
    };
    hooks.stopVisualisation = [] {
        if (g_pVisu)
            g_pVisu->Stop(false);
    };
    // Without a window the answer is false, so callers need not ask first whether one exists.
    hooks.visualisationFullScreen = [] { return g_pVisu && g_pVisu->IsFullScreen(); };
    hooks.visualisationPresetSelected = [] { return g_pVisu && g_pVisu->GetPreset() != VAVAudioVisu::kPresetNone; };
}

}  // namespace sonvix
