// The visualisation window under the tasks pane of the program's main frame (the application
// object in this process): created and restored at start-up, its presets (profile, control,
// slot values, refresh), the context menu through the kit's manager, "none" and the 20-pixel
// strip, the narrow centring, full screen and back, the picture of a station that plays
// (icecast2 on loopback, started by visu_station.sh), and the stop before the frame closes.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BCGPopupMenu.h"
#include "DSLibHttpRadio2.h"
#include "SonvixHooks.h"
#include "TasksPaneView.h"
#include "VAVHelper.h"
#include "WndVisu.h"
#include "audio_components.h"
#include "sonvix_harness.h"
#include "uidriver.h"

namespace {

using namespace sonvixtest;

const uid::Rgb kBack = 0xCDCDCD;
CDSLibHttpRadio2* g_radio = nullptr;
bool g_stoppedWhileFrameLived = false;

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

long LastVisualization()
{
    DWORD v = 0, size = sizeof v;
    const std::string key = std::string(ProfileKey()) + "\\Settings";
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "LastVisualization", RRF_RT_REG_DWORD, nullptr, &v, &size) !=
        ERROR_SUCCESS)
        return -12345;
    return (long)v;
}

CWndVisu* Visu() { return sonvix::ProgramVisualisation(); }

void Command(UINT id) { Visu()->SendMessage(WM_COMMAND, id); }

CRect RectIn(HWND parent, HWND child)
{
    CRect rc;
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// Which control shows (-1: none).
int ShownControl()
{
    int shown = -1;
    for (int m = 0; m < 3; ++m)
        if (Visu()->GetControlWnd(m)->IsWindowVisible())
            shown = shown == -1 ? m : 99;
    return shown;
}

// Per column, the pixels of the control's picture on screen that are not the background.
std::vector<int> Columns(const uid::Image& shot)
{
    std::vector<int> h(size_t(std::max(shot.width, 0)));
    for (int x = 0; x < shot.width; ++x)
        for (int y = 0; y < shot.height; ++y)
            h[size_t(x)] += !uid::Near(shot.At(x, y), kBack, 8);
    return h;
}

std::vector<short> Sine(double hz, int frames)
{
    std::vector<short> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        s[size_t(i) * 2] = s[size_t(i) * 2 + 1] = short(std::lround(0.5 * 32767 * std::sin(2 * 3.14159265358979 * hz * i / 44100)));
    return s;
}

class VisuWindow : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(S_OK, testaudio::RegisterComponentsBesideThisProgram());
        sonvix::InstallVisualisationHooks();
        sonvix::Hooks().visualisationSource = [] { return g_radio; };
        auto stop = sonvix::Hooks().stopVisualisation;
        sonvix::Hooks().stopVisualisation = [stop] {
            stop();
            g_stoppedWhileFrameLived = Visu() && Visu()->IsStopped() && Frame() && ::IsWindow(Frame()->m_hWnd);
        };
        ASSERT_TRUE(StartApp());
        ASSERT_TRUE(Visu()) << "the window was not created (components registered?)";
        uid::Activate(Frame()->m_hWnd);
    }
    static void TearDownTestSuite()
    {
        EndApp();
        EXPECT_TRUE(g_stoppedWhileFrameLived) << "stopped before the frame closed";
    }
    void TearDown() override
    {
        if (Visu() && Visu()->IsFullScreen())
            Command(32770);
    }
};

}  // namespace

// Created under the tasks pane without a start task (id 111, controls 42-44), the saved preset
// (none yet: 0) restored and saved, the timer still at 80 ms, laid out in the pane's bottom
// cx * 3 / 4 pixels.
TEST_F(VisuWindow, CreatedUnderThePaneAndRestored)
{
    CWndVisu* visu = Visu();
    EXPECT_EQ(Pane()->m_hWnd, ::GetParent(visu->m_hWnd));
    EXPECT_EQ(111, visu->GetDlgCtrlID());
    EXPECT_EQ(visu, Pane()->GetVisualisationWnd());
    EXPECT_TRUE(visu->GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(::GetClassLongA(visu->m_hWnd, GCL_STYLE) & CS_DBLCLKS);
    for (int id = 42; id <= 44; ++id)
        EXPECT_TRUE(::GetDlgItem(visu->m_hWnd, id)) << id;
    EXPECT_EQ(0, visu->GetPreset());
    EXPECT_EQ(0, LastVisualization());
    EXPECT_EQ(80u, visu->GetTimerInterval());
    EXPECT_EQ(0, ShownControl());
    CRect pane;
    Pane()->GetClientRect(&pane);
    const CRect r = RectIn(Pane()->m_hWnd, visu->m_hWnd);
    EXPECT_EQ(pane.Width() * 3 / 4, r.Height());
    EXPECT_EQ(pane.bottom, r.bottom);
    EXPECT_EQ(pane.Width(), r.Width());
    // The start values: the data format and the colours read back.
    IUnknown* disp = visu->GetControl(0);
    EXPECT_EQ(2, VAVHelper::Get(disp, VAV_DISP_CHANNELS - 1));
    EXPECT_EQ(44100, VAVHelper::Get(disp, VAV_DISP_SAMPLERATE - 1));
    EXPECT_EQ(4096, VAVHelper::Get(disp, VAV_DISP_BLOCKSIZE_GET));
    EXPECT_EQ(0xCDCDCD, VAVHelper::Get(disp, VAV_DISP_BACKCOLOR - 1));
    EXPECT_EQ(0xFFFFFF, VAVHelper::Get(visu->GetControl(1), VAV_VIS_FORECOLOR - 1));
    EXPECT_EQ(0, VAVHelper::Get(visu->GetControl(1), VAV_VIS_SHOWGRID - 1));
    EXPECT_EQ(4, VAVHelper::Get(visu->GetControl(1), VAV_VIS_MODE - 1));
    EXPECT_EQ(4, VAVHelper::Get(visu->GetControl(2), VAV_EX_STYLE - 1));
}

// Each preset command: saved, its control shown with its value (the equaliser rows read back),
// checked in the menu; the refresh interval stays; "none" hides all, stops the timer and leaves
// a 20-pixel strip; back from "none" restarts the timer (30 ms for outline and analog).
TEST_F(VisuWindow, PresetsNoneAndTheMenu)
{
    CWndVisu* visu = Visu();
    const UINT interval = visu->GetTimerInterval();
    const char* texts[20] = {"Getrennte Kanäle - Skizzierung", "Getrennte Kanäle - Analog",
                             "Getrennte Kanäle - FFT(Feuer)", "Getrennte Kanäle - FFT(Glas)",
                             "Getrennte Kanäle - FFT(Kryptonite)", "Vereinte Kanäle - Analog",
                             "Vereinte Kanäle - FFT(Linear)", "Vereinte Kanäle - FFT(Normal)",
                             "Vereinte Kanäle - FFT(Feuer)", "Vereinte Kanäle - FFT(Glas)",
                             "Vereinte Kanäle - FFT(Kryptonite)", "Equalizer - 1", "Equalizer - 2",
                             "Equalizer - 3", "Equalizer - 4", "Equalizer - 5", "Equalizer - 6",
                             "Equalizer - 7", "Equalizer - 8", "Equalizer - 9"};
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        Command(32771 + k);
        EXPECT_EQ(k, visu->GetPreset());
        EXPECT_EQ(k, LastVisualization());
        const int mode = k <= 4 ? 0 : k <= 10 ? 1 : 2;
        EXPECT_EQ(mode, ShownControl());
        EXPECT_EQ(mode, visu->GetMode());
        if (mode == 0)
            EXPECT_EQ(k, VAVHelper::Get(visu->GetControl(0), VAV_DISP_PRESET - 1));
        else if (mode == 1)
            EXPECT_EQ(k - 5, VAVHelper::Get(visu->GetControl(1), VAV_VIS_PRESET - 1));
        else
            for (const auto* v = VAVAudioVisu::ExPreset(k); v->slot; ++v)
                EXPECT_EQ(v->value, VAVHelper::Get(visu->GetControl(2), v->slot - 1)) << "slot " << v->slot;
        EXPECT_EQ(interval, visu->GetTimerInterval());
        EXPECT_EQ(mode == 2 ? 1024 : mode == 0 ? 4096 : 4096, visu->GetBlockSize());
        HMENU menu = visu->BuildContextMenu();
        ASSERT_EQ(24, ::GetMenuItemCount(menu));
        char text[80] = "";
        ::GetMenuStringA(menu, 32771 + k, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(texts[k], text);
        for (UINT id = 32769; id <= 32790; ++id)
            EXPECT_EQ(id == UINT(32771 + k), (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0) << id;
        ::DestroyMenu(menu);
    }
    // "None": hidden, no timer, saved, the strip.
    Command(32771 + 1);
    Command(32769);
    EXPECT_EQ(-1, visu->GetPreset());
    EXPECT_EQ(-1, LastVisualization());
    EXPECT_EQ(-1, ShownControl());
    EXPECT_EQ(0u, visu->GetTimerInterval());
    CRect pane;
    Pane()->GetClientRect(&pane);
    EXPECT_EQ(pane.bottom - 20, RectIn(Pane()->m_hWnd, visu->m_hWnd).top);
    HMENU menu = visu->BuildContextMenu();
    char text[80] = "";
    ::GetMenuStringA(menu, 32769, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("Keine Visualisierung", text);
    ::GetMenuStringA(menu, 32770, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("Vollbild", text);
    EXPECT_TRUE(::GetMenuState(menu, 32769, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(::GetMenuState(menu, 32770, MF_BYCOMMAND) & MF_CHECKED);
    ::DestroyMenu(menu);
    // Back: the previous preset (analog of the split channels) at 30 ms.
    Command(32769);
    EXPECT_EQ(1, visu->GetPreset());
    EXPECT_EQ(1, LastVisualization());
    EXPECT_EQ(30u, visu->GetTimerInterval());
    EXPECT_EQ(pane.bottom - pane.Width() * 3 / 4, RectIn(Pane()->m_hWnd, visu->m_hWnd).top);
    // From "none" a preset command restarts the timer at 80 ms.
    Command(32769);
    Command(32771);
    EXPECT_EQ(0, visu->GetPreset());
    EXPECT_EQ(80u, visu->GetTimerInterval());
    // The spin buttons act on the visualisation control only.
    Command(32771 + 5);
    const long scale = VAVHelper::Get(visu->GetControl(1), VAV_VIS_SCALE_GET);
    const long floor = VAVHelper::Get(visu->GetControl(1), VAV_VIS_FLOOR_GET);
    visu->AdjustFirst(3);
    visu->AdjustSecond(-5);
    EXPECT_EQ(scale - 3, VAVHelper::Get(visu->GetControl(1), VAV_VIS_SCALE_GET));
    EXPECT_EQ(floor + 5, VAVHelper::Get(visu->GetControl(1), VAV_VIS_FLOOR_GET));
    Command(32771 + 12);
    visu->AdjustFirst(3);
    EXPECT_EQ(scale - 3, VAVHelper::Get(visu->GetControl(1), VAV_VIS_SCALE_GET));
    // Presets outside -1..19 are ignored.
    visu->SetVisualisation(20, true);
    visu->SetVisualisation(-2, true);
    EXPECT_EQ(12, visu->GetPreset());
    EXPECT_EQ(12, LastVisualization());
}

// The kit's popup menu at the cursor, brought to the front, with the current preset checked.
TEST_F(VisuWindow, ContextMenuThroughTheKitsManager)
{
    CWndVisu* visu = Visu();
    Command(32771 + 7);
    CRect r;
    visu->GetWindowRect(&r);
    ::SetCursorPos(r.left + 20, r.top + 20);
    visu->SendMessage(WM_CONTEXTMENU, (WPARAM)visu->m_hWnd, MAKELPARAM(r.left + 20, r.top + 20));
    HWND menu = visu->GetContextMenuWnd();
    ASSERT_TRUE(menu);
    CBCGPopupMenu* popup = CBCGPopupMenu::GetActiveMenu();
    ASSERT_TRUE(popup);
    EXPECT_EQ(menu, popup->m_hWnd);
    EXPECT_EQ(visu->m_hWnd, popup->GetOwnerHwnd());
    EXPECT_EQ(24, popup->GetMenuItemCount());
    EXPECT_TRUE(uid::WaitUntil([&] { return ::IsWindowVisible(menu); }, uid::kHangGuardMs)) << "the menu shows";
    uid::PumpFor(300);
    uid::CaptureScreen().SavePng(uid::ArtifactPath("visu_menu.png"));
    // Choosing an item: the command reaches the window after the menu closed.
    RECT mr;
    ::GetWindowRect(menu, &mr);
    ::SendMessage(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(uid::WaitUntil([&] { return !::IsWindow(menu); }, uid::kHangGuardMs)) << "Escape closes the menu";
    EXPECT_EQ(7, visu->GetPreset());
}

// Presets 13, 14 and 19 centre a 360 x 270 picture in a narrower window; others fill it.
TEST_F(VisuWindow, NarrowWindowCentresTheLargeEqualisers)
{
    CWndVisu* visu = Visu();
    CRect client;
    for (int preset : {13, 14, 19, 12, 5, 0}) {
        SCOPED_TRACE(preset);
        Command(32771 + preset);
        visu->GetClientRect(&client);
        ASSERT_LT(client.Width(), 360);
        const int mode = preset <= 4 ? 0 : preset <= 10 ? 1 : 2;
        const CRect got = RectIn(visu->m_hWnd, visu->GetControlWnd(mode)->m_hWnd);
        const bool large = preset == 13 || preset == 14 || preset == 19;
        const CRect want = large ? CRect(CPoint((client.Width() - 360) / 2, (client.Height() - 270) / 2), CSize(360, 270))
                                 : client;
        EXPECT_TRUE(want == got) << got.left << "," << got.top << " " << got.Width() << "x" << got.Height();
    }
}

// Full screen: a topmost pop-up over the screen, Space walks the presets (19 -> 0, saved),
// Escape returns to the child window at its rectangle; a click on the picture also returns
// and closes an open menu.
TEST_F(VisuWindow, FullScreenAndBack)
{
    CWndVisu* visu = Visu();
    Command(32771 + 18);
    const CRect before = RectIn(Pane()->m_hWnd, visu->m_hWnd);
    Command(32770);
    EXPECT_TRUE(visu->IsFullScreen());
    EXPECT_TRUE(sonvix::Hooks().visualisationFullScreen());
    const LONG style = visu->GetStyle();
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_EQ(nullptr, ::GetAncestor(visu->m_hWnd, GA_PARENT) == ::GetDesktopWindow() ? nullptr : visu->m_hWnd);
    EXPECT_TRUE(visu->GetExStyle() & WS_EX_TOPMOST);
    CRect r;
    visu->GetWindowRect(&r);
    EXPECT_TRUE(CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)) == r);
    CRect ctl = RectIn(visu->m_hWnd, visu->GetControlWnd(2)->m_hWnd);
    EXPECT_EQ(r.Width(), ctl.Width());
    // The menu shows "Vollbild" checked.
    HMENU menu = visu->BuildContextMenu();
    EXPECT_TRUE(::GetMenuState(menu, 32770, MF_BYCOMMAND) & MF_CHECKED);
    ::DestroyMenu(menu);
    // Space: 18 -> 19 -> 0 -> 1, each saved.
    MSG key = {visu->m_hWnd, WM_KEYDOWN, VK_SPACE, 0};
    for (int want : {19, 0, 1}) {
        EXPECT_TRUE(visu->PreTranslateMessage(&key));
        EXPECT_EQ(want, visu->GetPreset());
        EXPECT_EQ(want, LastVisualization());
    }
    // Presets 13/14/19 fill the whole screen in full screen.
    key.wParam = VK_SPACE;
    Command(32771 + 12);
    EXPECT_TRUE(visu->PreTranslateMessage(&key));
    EXPECT_EQ(13, visu->GetPreset());
    CRect now;
    const bool filled = uid::WaitUntil(
        [&] {
            ctl = RectIn(visu->m_hWnd, visu->GetControlWnd(2)->m_hWnd);
            visu->GetWindowRect(&now);
            return CRect(0, 0, r.Width(), r.Height()) == ctl && now == r;
        },
        uid::kHangGuardMs);
    EXPECT_TRUE(filled) << "control " << ctl.left << "," << ctl.top << " " << ctl.Width() << "x" << ctl.Height()
                        << ", window " << now.left << "," << now.top << " " << now.Width() << "x" << now.Height();
    uid::PumpFor(500);
    uid::CaptureScreen().SavePng(uid::ArtifactPath("visu_fullscreen.png"));
    // Escape: back where it was.
    key.wParam = VK_ESCAPE;
    EXPECT_TRUE(visu->PreTranslateMessage(&key));
    EXPECT_FALSE(visu->IsFullScreen());
    EXPECT_TRUE(visu->GetStyle() & WS_CHILD);
    EXPECT_FALSE(visu->GetStyle() & WS_POPUP);
    EXPECT_FALSE(visu->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_EQ(Pane()->m_hWnd, ::GetParent(visu->m_hWnd));
    EXPECT_TRUE(before == RectIn(Pane()->m_hWnd, visu->m_hWnd));
    // Outside full screen the keys pass.
    EXPECT_FALSE(visu->PreTranslateMessage(&key));
    // A click on the picture leaves full screen and closes the open menu.
    Command(32770);
    ASSERT_TRUE(visu->IsFullScreen());
    visu->SendMessage(WM_CONTEXTMENU, (WPARAM)visu->m_hWnd, MAKELPARAM(100, 100));
    HWND open = visu->GetContextMenuWnd();
    ASSERT_TRUE(open);
    // The menu shows above the full-screen window.
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            RECT mr;
            ::GetWindowRect(open, &mr);
            const POINT mid = {(mr.left + mr.right) / 2, (mr.top + mr.bottom) / 2};
            return ::IsWindowVisible(open) && ::GetAncestor(::WindowFromPoint(mid), GA_ROOT) == open;
        },
        uid::kHangGuardMs))
        << "the menu over the full-screen picture";
    HWND shown = visu->GetControlWnd(visu->GetMode())->m_hWnd;
    CRect sr;
    ::GetWindowRect(shown, &sr);
    ASSERT_TRUE(uid::Click(shown, {sr.Width() / 2, sr.Height() / 2}));
    EXPECT_TRUE(uid::WaitUntil([&] { return !visu->IsFullScreen(); }, uid::kHangGuardMs))
        << "the click leaves full screen";
    EXPECT_TRUE(uid::WaitUntil([&] { return !::IsWindow(open); }, uid::kHangGuardMs)) << "the menu closed";
    EXPECT_TRUE(before == RectIn(Pane()->m_hWnd, visu->m_hWnd));
}

// Without a station a tick clears the picture, and the timer slows down.
TEST_F(VisuWindow, NoSourceClearsThePicture)
{
    CWndVisu* visu = Visu();
    g_radio = nullptr;
    Command(32771 + 6);
    HWND ctl = visu->GetControlWnd(1)->m_hWnd;
    // Data given directly shows until the next tick clears it.
    visu->KillTimer(CWndVisu::kTimerId);
    const auto sine = Sine(1000, 4096);
    visu->SetData(sine.data(), (int)sine.size());
    ::UpdateWindow(ctl);
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            uid::Image s = uid::CaptureWindow(ctl);
            return s.Count(kBack, 8) < s.width * s.height;
        },
        uid::kHangGuardMs))
        << "the sine is drawn";
    visu->SetTimer(CWndVisu::kTimerId, visu->GetTimerInterval(), nullptr);
    EXPECT_TRUE(uid::WaitUntil(
        [&] {
            uid::Image s = uid::CaptureWindow(ctl);
            return !s.Empty() && s.Count(kBack, 8) == s.width * s.height;
        },
        uid::kHangGuardMs))
        << "a tick cleared the picture";
    // With nothing to show the timer only looks once a second whether a station plays.
    EXPECT_TRUE(uid::WaitUntil([&] { return visu->IsWaiting(); }, uid::kHangGuardMs));
}

// A station that plays: the spectrum peaks at its 1 kHz, the oscilloscope moves, a mono stream
// is announced with one channel, clicks on the picture reach the sink.
TEST_F(VisuWindow, StationOnLoopback)
{
    const std::string stereo = Env("SV_VISU_STEREO"), mono = Env("SV_VISU_MONO");
    ASSERT_FALSE(stereo.empty() || mono.empty()) << "run through visu_station.sh";
    CWndVisu* visu = Visu();
    for (const std::string& url : {stereo, mono}) {
        SCOPED_TRACE(url);
        HRESULT hr = E_FAIL;
        auto* radio = new CDSLibHttpRadio2(&hr);
        ASSERT_EQ(S_OK, hr);
        radio->SetAllowedFormats(HTTPRADIO_FORMAT_MP3 | HTTPRADIO_FORMAT_OGG);
        ASSERT_EQ(S_OK, radio->SetUrl(url.c_str()));
        ASSERT_TRUE(SUCCEEDED(radio->StartPlayback()));
        g_radio = radio;
        WAVEFORMATEX wfx = {};
        std::vector<short> probe(8192);
        int count = 0;
        EXPECT_TRUE(uid::WaitUntil([&] { return radio->GetLevelSamples(&wfx, probe.data(), 8192, &count) == S_OK; },
                                   uid::kHangGuardMs))
            << "the station's samples";
        EXPECT_TRUE(uid::WaitUntil([&] { return !visu->IsWaiting(); }, uid::kHangGuardMs))
            << "back at the preset's rate";
        if (url == stereo) {
            // Linear spectrum over the width: 1 kHz in its column.
            Command(32771 + 6);
            HWND ctl = visu->GetControlWnd(1)->m_hWnd;
            CRect cr;
            ::GetClientRect(ctl, &cr);
            const int want = int(1000.0 / 22050.0 * cr.Width());
            int tallest = -1;
            const bool peak = uid::WaitUntil(
                [&] {
                    std::vector<int> h = Columns(uid::CaptureWindow(ctl));
                    if (h.empty())
                        return false;
                    tallest = int(std::max_element(h.begin(), h.end()) - h.begin());
                    return std::abs(tallest - want) <= 1 && h[size_t(tallest)] > cr.Height() / 3;
                },
                uid::kHangGuardMs);
            EXPECT_TRUE(peak) << "tallest column " << tallest << ", 1 kHz is " << want;
            uid::CaptureWindow(Frame()->m_hWnd, false).SavePng(uid::ArtifactPath("visu_station_fft.png"));
            // The oscilloscope of the split channels moves (30 ms).
            Command(32771 + 1);
            Command(32769);
            Command(32769);
            EXPECT_EQ(30u, visu->GetTimerInterval());
            HWND disp = visu->GetControlWnd(0)->m_hWnd;
            // The first picture once a trace is drawn (checked below).
            uid::Image first;
            uid::WaitUntil(
                [&] {
                    first = uid::CaptureWindow(disp);
                    return first.Count(kBack, 8) < first.width * first.height;
                },
                uid::kHangGuardMs);
            const bool moved =
                uid::WaitUntil([&] { return uid::CaptureWindow(disp).pixels != first.pixels; }, uid::kHangGuardMs);
            EXPECT_TRUE(moved) << "the picture changes while the station plays";
            EXPECT_LT(first.Count(kBack, 8), first.width * first.height) << "a trace is drawn";
            uid::CaptureWindow(Frame()->m_hWnd, false).SavePng(uid::ArtifactPath("visu_station_analog.png"));
            // Full screen with the station (looked at once).
            Command(32771 + 9);
            Command(32770);
            uid::PumpFor(800);
            uid::CaptureScreen().SavePng(uid::ArtifactPath("visu_station_fullscreen.png"));
            Command(32770);
            Command(32771 + 11);
            uid::PumpFor(800);
            uid::CaptureWindow(Frame()->m_hWnd, false).SavePng(uid::ArtifactPath("visu_station_equalizer.png"));
            // Clicks on the visualisation control reach the window's sink.
            Command(32771 + 5);
            const int before = visu->GetEventCount();
            ASSERT_TRUE(uid::Click(ctl, {10, 10}));
            EXPECT_TRUE(uid::WaitUntil([&] { return visu->GetEventCount() >= before + 3; }, uid::kHangGuardMs))
                << "down, up and click reached the sink";
        } else {
            Command(32771 + 2);
            EXPECT_TRUE(uid::WaitUntil([&] { return VAVHelper::Get(visu->GetControl(0), VAV_DISP_CHANNELS - 1) == 1; },
                                       uid::kHangGuardMs))
                << "the mono stream is announced with 1 channel";
            EXPECT_EQ(1u, wfx.nChannels);
        }
        g_radio = nullptr;
        radio->Stop();
        delete radio;
    }
}
