// Sound under the test harness: waveOut, waveIn and DirectSound open on the default
// device (ALSA's null device here) and play or record.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
#include <gtest/gtest.h>

#include <vector>

namespace {
// The bound of a wait for Wine's sound path to take or fill a buffer or to move its cursor: only
// a hang reaches it (on a machine loaded several times over it can take seconds).
constexpr DWORD kHangGuardMs = 180000;

// Builds a 16-bit integer PCM format. One frame holds one sample per channel, so 44100 Hz stereo
// gives a block of 4 bytes and 176400 bytes per second.
WAVEFORMATEX pcm(DWORD rate, WORD channels)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = WORD(channels * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}
}  // namespace

TEST(HarnessAudio, WaveOutPlaysABufferThroughTheMapper)
{
    EXPECT_GE(waveOutGetNumDevs(), 1u);
    WAVEFORMATEX f = pcm(44100, 2);
    // The event only shortens the wait below. It can be signalled for more than a finished buffer,
    // so the loop decides by WHDR_DONE.
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    // 4410 frames of two channels make 8820 shorts, or 17640 bytes. The vector and the header must
    // stay in place until the header is unprepared.
    std::vector<short> samples(4410 * 2, 1000);  // 100 ms
    WAVEHDR hdr{};
    hdr.lpData = reinterpret_cast<LPSTR>(samples.data());
    hdr.dwBufferLength = DWORD(samples.size() * sizeof(short));
    ASSERT_EQ(waveOutPrepareHeader(out, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps.
    while (!(hdr.dwFlags & WHDR_DONE) && GetTickCount() - start < kHangGuardMs)
        WaitForSingleObject(done, 100);
    EXPECT_TRUE(hdr.dwFlags & WHDR_DONE) << "buffer never played";
    // Resetting hands back a buffer that is still queued, also after a timeout. A queued buffer
    // would make unpreparing and closing fail.
    waveOutReset(out);
    waveOutUnprepareHeader(out, &hdr, sizeof hdr);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    CloseHandle(done);
}

TEST(HarnessAudio, WaveInRecordsABufferThroughTheMapper)
{
    EXPECT_GE(waveInGetNumDevs(), 1u);
    WAVEFORMATEX f = pcm(44100, 2);
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    // A tenth of 176400 bytes per second is 17640 bytes, 100 ms of sound.
    std::vector<char> buffer(f.nAvgBytesPerSec / 10);
    WAVEHDR hdr{};
    hdr.lpData = buffer.data();
    hdr.dwBufferLength = DWORD(buffer.size());
    ASSERT_EQ(waveInPrepareHeader(in, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    // The buffer is queued before recording starts, so the first samples have somewhere to go.
    ASSERT_EQ(waveInAddBuffer(in, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    DWORD start = GetTickCount();
    while (!(hdr.dwFlags & WHDR_DONE) && GetTickCount() - start < kHangGuardMs)
        WaitForSingleObject(done, 100);
    EXPECT_TRUE(hdr.dwFlags & WHDR_DONE) << "buffer never filled";
    // Checked before the reset, which may hand back a partly filled buffer marked as done.
    EXPECT_EQ(hdr.dwBytesRecorded, hdr.dwBufferLength);
    waveInReset(in);
    waveInUnprepareHeader(in, &hdr, sizeof hdr);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    CloseHandle(done);
}

TEST(HarnessAudio, DirectSoundPlaysASecondaryBuffer)
{
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    HWND wnd = GetDesktopWindow();
    ASSERT_EQ(ds->SetCooperativeLevel(wnd, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX f = pcm(48000, 2);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // Global focus keeps the buffer playing whichever window is in front; the desktop window given
    // above is not one this test could activate.
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    // Half a second: 48000 frames of 4 bytes are 192000 bytes per second, so the buffer has 96000.
    desc.dwBufferBytes = f.nAvgBytesPerSec / 2;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // With DSBLOCK_ENTIREBUFFER the size of 0 is ignored. The lock starts at offset 0 and does not
    // wrap, so the first part covers the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    memset(p1, 0, n1);
    buffer->Unlock(p1, n1, p2, n2);
    // Looping keeps the cursor moving for as long as the loop below needs to look.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The play cursor moves.
    DWORD first = 0, play = 0, write = 0;
    buffer->GetCurrentPosition(&first, &write);
    DWORD start = GetTickCount();
    do {
        Sleep(20);
        buffer->GetCurrentPosition(&play, &write);
    } while (play == first && GetTickCount() - start < kHangGuardMs);
    EXPECT_NE(play, first) << "play cursor stands still";
    buffer->Stop();
    // The buffer goes before the device object that made it.
    buffer->Release();
    ds->Release();
}

TEST(HarnessAudio, DirectSoundCaptureOpens)
{
    IDirectSoundCapture* dsc = nullptr;
    ASSERT_EQ(DirectSoundCaptureCreate(nullptr, &dsc, nullptr), DS_OK);
    WAVEFORMATEX f = pcm(44100, 2);
    DSCBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwBufferBytes = f.nAvgBytesPerSec / 2;
    desc.lpwfxFormat = &f;
    IDirectSoundCaptureBuffer* buffer = nullptr;
    ASSERT_EQ(dsc->CreateCaptureBuffer(&desc, &buffer, nullptr), DS_OK);
    // Starting is enough here; the captured data is not read.
    EXPECT_EQ(buffer->Start(DSCBSTART_LOOPING), DS_OK);
    buffer->Stop();
    buffer->Release();
    dsc->Release();
}
