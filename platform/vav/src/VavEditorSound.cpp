// The editor control's sound: playback of the selection (or from the cursor) through
// wave-out on a thread of its own, and recording through the recorder object, whose data is
// collected while it runs and inserted at the cursor when the recording stops. Every edit
// ends both first, so the document never changes under the playing thread.
#include <algorithm>
#include <cstring>

#include "VavComponents.h"
#include "VavEditor.h"
#include "VavRecorder.h"

namespace vav {

namespace {

constexpr int kPlayBuffers = 8;
constexpr UINT_PTR kCaptureTimer = 1;
constexpr UINT kCaptureMs = 200;

}  // namespace

// ---- playback ---------------------------------------------------------------------------------

HRESULT EditorPlayer::Start(const EditDocument& doc, size_t frame, size_t frames)
{
    Stop();
    const PcmLayout l = doc.Layout();
    WAVEFORMATEX wf = {};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = WORD(l.channels);
    wf.nSamplesPerSec = DWORD(l.rate);
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = WORD(wf.nChannels * 2);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    m_done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const MMRESULT r = m_done && m_stop ? waveOutOpen(&m_wave, WAVE_MAPPER, &wf, DWORD_PTR(m_done), 0, CALLBACK_EVENT)
                                        : MMSYSERR_NOMEM;
    if (r != MMSYSERR_NOERROR) {
        m_wave = nullptr;
        Stop();
        return VAV_TRACE_HR(E_FAIL);
    }
    m_doc = &doc;
    m_first = frame;
    m_end = frame + frames;
    m_finished = 0;
    m_paused = false;
    m_thread = std::thread([this] { Loop(); });
    return S_OK;
}

void EditorPlayer::Loop()
{
    const size_t ch = size_t(m_doc->Channels());
    const size_t chunk = size_t(std::max(1, m_doc->Layout().rate / 10));  // frames per buffer
    std::vector<std::vector<int16_t>> data(kPlayBuffers, std::vector<int16_t>(chunk * ch));
    WAVEHDR headers[kPlayBuffers] = {};
    size_t next = m_first;
    int queued = 0;
    for (int i = 0; i < kPlayBuffers; ++i) headers[i].dwFlags = WHDR_DONE;
    for (;;) {
        for (int i = 0; i < kPlayBuffers; ++i) {
            WAVEHDR& h = headers[i];
            if (!(h.dwFlags & WHDR_DONE)) continue;
            if (h.dwFlags & WHDR_PREPARED) {
                waveOutUnprepareHeader(m_wave, &h, sizeof h);
                --queued;
            }
            if (next >= m_end + chunk) continue;
            // A buffer counts as done once the device took it, before all of it was heard:
            // a buffer of silence after the last one lets the end be heard before the reset.
            const size_t n = next < m_end ? std::min(chunk, m_end - next) : chunk;
            if (next < m_end) std::memcpy(data[size_t(i)].data(), m_doc->Data() + next * ch, n * ch * 2);
            else std::fill(data[size_t(i)].begin(), data[size_t(i)].end(), int16_t(0));
            next = next < m_end ? next + n : m_end + chunk;
            h = WAVEHDR{};
            h.lpData = reinterpret_cast<LPSTR>(data[size_t(i)].data());
            h.dwBufferLength = DWORD(n * ch * 2);
            if (waveOutPrepareHeader(m_wave, &h, sizeof h) != MMSYSERR_NOERROR ||
                waveOutWrite(m_wave, &h, sizeof h) != MMSYSERR_NOERROR) {
                h.dwFlags = WHDR_DONE;
                next = m_end + chunk;
                continue;
            }
            ++queued;
        }
        if (queued == 0 && next >= m_end + chunk) break;
        HANDLE waits[2] = {m_stop, m_done};
        if (WaitForMultipleObjects(2, waits, FALSE, 50) == WAIT_OBJECT_0) break;
    }
    // And until the device says it played all of it (or a stop). The guard bounds a device
    // that stopped counting, not a slow one: a starved output can stand still for a second
    // or two and then play on.
    const size_t written = m_end - m_first + chunk;
    size_t position = DevicePosition();
    for (DWORD still = GetTickCount(); next >= m_end + chunk && position < written && GetTickCount() - still < 5000;) {
        if (WaitForSingleObject(m_stop, 10) == WAIT_OBJECT_0) break;
        const size_t now = DevicePosition();
        if (now != position) still = GetTickCount();
        position = now;
    }
    // The reset hands every buffer back before they go.
    waveOutReset(m_wave);
    for (WAVEHDR& h : headers)
        if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(m_wave, &h, sizeof h);
    InterlockedExchange(&m_finished, 1);
}

void EditorPlayer::Stop()
{
    if (m_stop) SetEvent(m_stop);
    if (m_thread.joinable()) m_thread.join();
    if (m_wave) waveOutClose(m_wave);
    if (m_done) CloseHandle(m_done);
    if (m_stop) CloseHandle(m_stop);
    m_wave = nullptr;
    m_done = m_stop = nullptr;
    m_doc = nullptr;
    m_paused = false;
}

HRESULT EditorPlayer::Pause()
{
    if (!Running() || m_paused) return S_FALSE;
    m_paused = waveOutPause(m_wave) == MMSYSERR_NOERROR;
    return m_paused ? S_OK : VAV_TRACE_HR(E_FAIL);
}

HRESULT EditorPlayer::Resume()
{
    if (!Running() || !m_paused) return S_FALSE;
    m_paused = false;
    return waveOutRestart(m_wave) == MMSYSERR_NOERROR ? S_OK : VAV_TRACE_HR(E_FAIL);
}

bool EditorPlayer::Running() const { return m_wave && !m_finished; }

size_t EditorPlayer::DevicePosition() const
{
    MMTIME t = {};
    t.wType = TIME_SAMPLES;
    if (!m_wave || waveOutGetPosition(m_wave, &t, sizeof t) != MMSYSERR_NOERROR || t.wType != TIME_SAMPLES) return 0;
    return size_t(t.u.sample);
}

size_t EditorPlayer::Position() const { return std::min(m_first + DevicePosition(), m_end); }

// ---- the control's transport ------------------------------------------------------------------

HRESULT EditorControl::Play()
{
    if (!m_hasDoc) return S_FALSE;
    EndSound();
    size_t first = m_cursor, frames = m_doc.Frames() - std::min(m_cursor, m_doc.Frames());
    if (m_selEnd > m_selFirst) {
        first = m_selFirst;
        frames = m_selEnd - m_selFirst;
    }
    if (!frames) return S_FALSE;
    const HRESULT hr = m_player.Start(m_doc, first, frames);
    return FAILED(hr) ? Fail(VAV_ED_ERR_FAILED, hr) : hr;
}

HRESULT EditorControl::Pause()
{
    const HRESULT hr = m_player.Pause();
    return FAILED(hr) ? Fail(VAV_ED_ERR_FAILED, hr) : hr;
}

HRESULT EditorControl::Resume()
{
    const HRESULT hr = m_player.Resume();
    return FAILED(hr) ? Fail(VAV_ED_ERR_FAILED, hr) : hr;
}

HRESULT EditorControl::Record()
{
    if (!m_hasDoc) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_UNEXPECTED));
    EndSound();
    const PcmLayout l = m_doc.Layout();
    auto* rec = new RecorderObject;
    if (FAILED(rec->SetCaptureFormat(l.rate, l.channels))) {
        rec->Release();
        return Fail(VAV_ED_ERR_FORMAT, VAV_TRACE_HR(E_INVALIDARG));
    }
    rec->Start();
    if (rec->State() != 0) {
        rec->Release();
        return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_FAIL));
    }
    m_recorder = rec;
    m_captured.Clear();
    m_recordAt = m_selEnd > m_selFirst ? m_selFirst : m_cursor;
    if (m_notify) SetTimer(m_notify, kCaptureTimer, kCaptureMs, nullptr);
    return S_OK;
}

void EditorControl::DrainCapture()
{
    if (!m_recorder) return;
    SAFEARRAY* psa = nullptr;
    if (FAILED(m_recorder->TakeData(&psa)) || !psa) return;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(psa, 1, &lo);
    SafeArrayGetUBound(psa, 1, &hi);
    void* p = nullptr;
    if (hi >= lo && SUCCEEDED(SafeArrayAccessData(psa, &p))) {
        if (FAILED(m_captured.Append(static_cast<const int16_t*>(p), size_t(hi - lo + 1)))) VAV_TRACE_HR(E_OUTOFMEMORY);
        SafeArrayUnaccessData(psa);
    }
    SafeArrayDestroy(psa);
}

HRESULT EditorControl::InsertRecording()
{
    const size_t ch = size_t(m_doc.Channels());
    const size_t frames = m_captured.Size() / ch;
    HRESULT hr = S_OK;
    if (frames) {
        hr = m_doc.ReplaceFrames(m_recordAt, 0, m_captured.Data(), frames);
        if (SUCCEEDED(hr)) SelectAfterEdit(m_recordAt, frames);
    }
    m_captured.Clear();
    Invalidate();
    return hr;
}

HRESULT EditorControl::EndSound()
{
    m_player.Stop();
    if (!m_recorder) return S_OK;
    if (m_notify) KillTimer(m_notify, kCaptureTimer);
    m_recorder->Stop();
    DrainCapture();
    m_recorder->Release();
    m_recorder = nullptr;
    const HRESULT hr = InsertRecording();
    return FAILED(hr) ? Fail(VAV_ED_ERR_FAILED, hr) : S_OK;
}

HRESULT EditorControl::StopSound() { return EndSound(); }

}  // namespace vav
