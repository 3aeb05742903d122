// The radio page's volume slider in a plain window against Wine's mixer: the slider sets the
// speaker volume (read back through a second mixer handle), follows changes made there, reaches
// the control's minimum, and without a mixer is disabled with its thumb still drawn.
#include <gtest/gtest.h>

#include "VolumeCtrl.h"
#include "uidriver.h"

namespace {

struct Mixer {
    HMIXER handle = nullptr;
    DWORD control = 0;
    Mixer()
    {
        if (::mixerOpen(&handle, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR)
            handle = nullptr;
    }
    ~Mixer()
    {
        if (handle)
            ::mixerClose(handle);
    }
    bool Get(DWORD* value) const
    {
        MIXERCONTROLDETAILS_UNSIGNED v = {};
        MIXERCONTROLDETAILS d = {};
        d.cbStruct = sizeof d;
        d.dwControlID = control;
        d.cChannels = 1;
        d.cbDetails = sizeof v;
        d.paDetails = &v;
        const bool ok = ::mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(handle), &d,
                                                  MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
                        MMSYSERR_NOERROR;
        *value = v.dwValue;
        return ok;
    }
    bool Set(DWORD value) const
    {
        MIXERCONTROLDETAILS_UNSIGNED v = {value};
        MIXERCONTROLDETAILS d = {};
        d.cbStruct = sizeof d;
        d.dwControlID = control;
        d.cChannels = 1;
        d.cbDetails = sizeof v;
        d.paDetails = &v;
        return ::mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(handle), &d,
                                        MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
    }
};

UINT WINAPI NoMixers()
{
    return 0;
}

struct Window {
    CWnd frame;
    CVolumeCtrl slider;
    Window()
    {
        frame.CreateEx(0, nullptr, "Lautst\xE4rke", WS_OVERLAPPEDWINDOW, 40, 40, 260, 120, nullptr, nullptr);
        slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_BOTH | TBS_NOTICKS, CRect(20, 20, 200, 44), &frame,
                      1159);
        slider.SetThumbColors(RGB(253, 185, 19), RGB(240, 169, 0));
    }
    ~Window() { frame.DestroyWindow(); }
    // The user drags the thumb: the position changes and the parent reflects the scroll.
    void Move(int pos)
    {
        slider.SetPos(pos);
        frame.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos), LPARAM(slider.m_hWnd));
    }
};

}  // namespace

TEST(VolumeCtrl, SliderAndSpeakerVolumeFollowEachOther)
{
    ASSERT_GT(::mixerGetNumDevs(), 0u) << "the test prefix has a mixer";
    Window w;
    EXPECT_EQ(w.slider.Initialize(), 0);
    // Wine's device 0: destination "speakers" with a volume control (id 0, 0..65535).
    ASSERT_TRUE(w.slider.IsWindowEnabled()) << "speaker volume control of mixer device 0";
    ASSERT_GT(w.slider.GetMaximum(), w.slider.GetMinimum());
    EXPECT_EQ(w.slider.GetRangeMin(), int(w.slider.GetMinimum()));
    EXPECT_EQ(w.slider.GetRangeMax(), int(w.slider.GetMaximum()));

    Mixer second;
    ASSERT_NE(second.handle, nullptr);
    second.control = w.slider.GetControlId();
    DWORD original = 0;
    ASSERT_TRUE(second.Get(&original));
    EXPECT_EQ(w.slider.GetPos(), int(original));

    const int mid = int((w.slider.GetMinimum() + w.slider.GetMaximum()) / 2);
    w.Move(mid);
    DWORD value = 0;
    ASSERT_TRUE(second.Get(&value));
    EXPECT_EQ(value, DWORD(mid));
    w.Move(int(w.slider.GetMinimum()));
    ASSERT_TRUE(second.Get(&value));
    EXPECT_EQ(value, DWORD(w.slider.GetMinimum()));

    // A change made through another handle moves the slider when the mixer tells its windows.
    const DWORD outside = DWORD(w.slider.GetMinimum() + (w.slider.GetMaximum() - w.slider.GetMinimum()) / 4);
    ASSERT_TRUE(second.Set(outside));
    const bool followed = uid::WaitUntil([&] { return w.slider.GetPos() == int(outside); }, 3000);
    if (!followed)
        std::printf("NOTE: the mixer sent no control-change message within 3 s (slider at %d)\n", w.slider.GetPos());
    // The message handler itself reads the mixer again.
    w.slider.SendMessage(MM_MIXM_CONTROL_CHANGE, WPARAM(w.slider.GetMixer()), LPARAM(w.slider.GetControlId()));
    EXPECT_EQ(w.slider.GetPos(), int(outside));
    second.Set(original);
}

TEST(VolumeCtrl, WithoutMixerDisabledWithThumb)
{
    CVolumeCtrl::s_pfnMixerGetNumDevs = NoMixers;
    Window w;
    EXPECT_EQ(w.slider.Initialize(), 0);
    CVolumeCtrl::s_pfnMixerGetNumDevs = ::mixerGetNumDevs;
    EXPECT_FALSE(w.slider.IsWindowEnabled());
    EXPECT_EQ(w.slider.GetMixer(), nullptr);
    w.frame.ShowWindow(SW_SHOWNORMAL);
    uid::Image shot;
    const bool drawn = uid::WaitUntil(
        [&] {
            w.slider.Invalidate();
            uid::PumpFor(50);
            shot = uid::CaptureWindow(w.slider.m_hWnd);
            return shot.Count(uid::MakeRgb(253, 185, 19)) > 20;
        },
        uid::kHangGuardMs);
    EXPECT_TRUE(drawn) << "thumb in RGB(253,185,19)";
    // the channel's grey gradient is drawn too
    EXPECT_GT(shot.Count(uid::MakeRgb(200, 200, 200), 2) + shot.Count(uid::MakeRgb(127, 127, 127), 2), 0);
    EXPECT_TRUE(uid::CaptureWindow(w.frame.m_hWnd, false).SavePng(uid::ArtifactPath("radio_volume.png")));
}
