// Times the preview player of the "Audio auslesen" page, run on demand (player_bench.sh), not a
// test. The program's application object runs in this process (as in the page's tests), on
// the page with the fixture disc "alpha" as its source, driven by real clicks:
//   open  from the click on title 1's row, then on the player's play button as soon as the
//         caption names the title (as a user would), until the preview's graph runs with its
//         picture: the graph reports its change of state done, which it does once the video
//         renderer has presented its first picture;
//   seek  from a click on the timeline while paused until the position is the clicked time and
//         the paused graph reports its change done (the new picture is presented).
//   player_bench [runs]      (default 20; prints "open <s> caption <s>" and "seek <s>" per
//                             run, the caption's the part until the caption named the title)
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "ConvertDvdForm2.h"
#include "DSGDvdPlayer.h"
#include "DSGMediaPlayer.h"
#include "DSLibGraph.h"
#include "dvdform_test_util.h"
#include "sonvix_harness.h"

namespace {

const int kDvdTask = 12;
CConvertDvdForm2* g_form = nullptr;

int Fail(const char* what)
{
    std::fprintf(stderr, "player_bench: %s\n", what);
    std::fflush(stderr);
    return 1;
}

std::string Text(const CString& s) { return std::string(static_cast<LPCSTR>(s)); }

CBCGProp* Title(int t) { return g_form->GetTitleList().GetProperty(t); }
CBCGProp* Chapter(int t, int c) { return Title(t)->GetSubItem(4)->GetSubItem(c); }
POINT NamePoint(CBCGProp* p) { return {p->GetRect().left + 160, p->GetRect().CenterPoint().y}; }
bool ClickRow(CBCGProp* p) { return uid::Click(g_form->GetTitleList().GetSafeHwnd(), NamePoint(p)); }

bool ClickPlayer(CDSGMediaPlayer& player, int kind)
{
    const CRect r = player.GetButtonRect(kind);
    return !r.IsRectEmpty() && uid::Click(player.m_hWnd, r.CenterPoint());
}

// Long enough after a click that the next one is no double click (outside the times).
void ApartFromLastClick() { uid::PumpFor(GetDoubleClickTime() + 150); }

// The preview's graph has ended its change into that state: every renderer holds a sample.
bool Settled(CDSGMediaPlayer& player, OAFilterState want)
{
    CDSGDvdPlayer* dvd = player.GetDvdPlayer();
    CDSLibGraph* graph = dvd != nullptr ? dvd->GetGraph() : nullptr;
    IMediaControl* control = graph != nullptr ? graph->GetControl() : nullptr;
    OAFilterState state = State_Stopped;
    return control != nullptr && control->GetState(0, &state) == S_OK && state == want;
}

// Polls as often as the message loop lets it (the clicks' handlers run on this thread).
bool WaitFor(const std::function<bool()>& cond, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!cond()) {
        uid::Pump();
        if (GetTickCount() - start > ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string source = dvdtest::FixtureDir() + "\\alpha";
    if (!sonvixtest::StartApp([&](const std::string& key) {
            const std::string settings = key + "\\Settings";
            RegSetKeyValueA(HKEY_CURRENT_USER, settings.c_str(), "Dvd2SrcPath", REG_SZ, source.c_str(),
                            DWORD(source.size() + 1));
        }))
        return Fail("the program did not start");
    g_form = dynamic_cast<CConvertDvdForm2*>(sonvixtest::ShowPage(kDvdTask));
    if (g_form == nullptr)
        return Fail("the page did not show");
    uid::Activate(sonvixtest::Frame()->m_hWnd);
    uid::PumpFor(500);
    // The source chooser opens on the stored folder: OK analyses it. The chooser runs modal
    // on this thread, so the click on its button comes from another.
    HWND browse = dvdtest::BrowseButtonOf(::GetDlgItem(g_form->m_hWnd, IDC_DVD_SOURCE));
    if (browse == nullptr)
        return Fail("no browse button beside the source");
    std::atomic<bool> picked{false}, done{false};
    std::thread chooser([&] {
        picked = dvdtest::PickInChooser(
            GetCurrentProcessId(), [&] { uid::Click(browse, dvdtest::Centre(browse)); }, "alpha", "");
        done = true;
    });
    uid::WaitUntil([&] { return done.load(); }, 300000);
    chooser.join();
    if (!picked || !uid::WaitUntil([] { return g_form->GetTitleList().GetPropertyCount() >= 2; }, 60000))
        return Fail("the disc's titles were not listed");
    uid::PumpFor(500);
    CDSGMediaPlayer& player = g_form->GetPlayer();

    for (int i = 0; i < runs; ++i) {
        // A chapter first, so that the title's click is a new choice that the play must open.
        if (player.GetPlayState() != CDSGMediaPlayer::STATE_STOPPED) {
            ClickPlayer(player, MediaPlayerSettings::KIND_STOP);
            WaitFor([&] { return player.GetPlayState() == CDSGMediaPlayer::STATE_STOPPED; }, 20000);
        }
        ApartFromLastClick();
        ClickRow(Chapter(0, 1));
        if (!WaitFor([&] { return Text(player.GetCaption()) == "Titel: 1 Kapitel: 2"; }, 30000))
            return Fail("the chapter's caption did not show");
        ApartFromLastClick();
        const double t0 = dvdtest::SecondsNow();
        ClickRow(Title(0));
        if (!WaitFor([&] { return Text(player.GetCaption()) == "Titel: 1"; }, 30000))
            return Fail("the title's caption did not show");
        const double captioned = dvdtest::SecondsNow();
        ClickPlayer(player, MediaPlayerSettings::KIND_PLAY);
        if (!WaitFor([&] { return Settled(player, State_Running); }, 60000))
            return Fail("the title did not play");
        std::printf("open %.3f caption %.3f\n", dvdtest::SecondsNow() - t0, captioned - t0);
        std::fflush(stdout);
    }

    ApartFromLastClick();
    ClickPlayer(player, MediaPlayerSettings::KIND_PAUSE);
    if (!WaitFor([&] { return player.GetPlayState() == CDSGMediaPlayer::STATE_PAUSED && Settled(player, State_Paused); },
                 20000))
        return Fail("the title did not pause");
    const CRect line = player.GetTimelineRect();
    for (int i = 0; i < runs; ++i) {
        // Far apart, a little elsewhere each time.
        const double fraction = (i % 2 == 0 ? 0.2 : 0.7) + 0.005 * i;
        const int x = line.left + 6 + static_cast<int>((line.Width() - 12) * fraction);
        const REFERENCE_TIME target = player.TimeAtX(x, 1);
        ApartFromLastClick();
        const double t0 = dvdtest::SecondsNow();
        uid::Click(player.m_hWnd, CPoint(x, line.CenterPoint().y));
        if (!WaitFor([&] { return player.GetPosition() == target && Settled(player, State_Paused); }, 30000))
            return Fail("the seek did not settle");
        std::printf("seek %.3f\n", dvdtest::SecondsNow() - t0);
        std::fflush(stdout);
    }
    ClickPlayer(player, MediaPlayerSettings::KIND_STOP);
    uid::PumpFor(500);
    sonvixtest::EndApp();
    CoUninitialize();
    return 0;
}
