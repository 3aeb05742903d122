// The recorder object: captures 16-bit PCM from a wave-in device on a thread of its own and
// tells the thread that created it, through posted messages, when data and samples for a
// visualisation are ready. Devices and their sources come from the wave-in devices and the
// source lines of their mixers' wave-in destination.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VavObject.h"

namespace vav {

struct RecorderSource {
    std::string name;
    DWORD lineId = 0;       // the mixer's source line; 0 for a device without mixer lines
    bool mixerLine = false;
};

struct RecorderDevice {
    std::string name;
    UINT waveId = WAVE_MAPPER;
    bool enabled = false;
    std::vector<RecorderSource> sources;
    // The destination's selector (a multiplexer or mixer list control), when it has one.
    DWORD selectorId = 0;
    DWORD selectorType = 0;
    std::vector<DWORD> selectorLines;  // the source line of each list item
};

class RecorderObject : public VavObject {
public:
    RecorderObject();
    ~RecorderObject() override;

    bool IsPutSlot(int n) const override;
    void* SlotEntry(int n) const override;
    void OnValueChanged(int n) override;

    HRESULT Start();
    HRESULT Stop();
    HRESULT SetCaptureFormat(long rate, long channels);
    HRESULT TakeData(SAFEARRAY** out);
    HRESULT LatestSamples(long count, SAFEARRAY** out);
    long State() const { return m_state; }
    long DeviceCount() const { return long(m_devices.size()) - 1; }
    const RecorderDevice* SelectedDevice() const;
    const RecorderSource* SelectedSource() const;
    bool SourceSelected() const;

    // Delivers the posted events on the creating thread.
    static LRESULT CALLBACK EventWndProc(HWND, UINT, WPARAM, LPARAM);

private:
    void Enumerate();
    void ApplySourceState(long on);
    void CaptureLoop();
    void Collect(WAVEHDR& h);
    void Post(DISPID ev);
    void CloseDevice();

    std::vector<RecorderDevice> m_devices;  // [0] the wave mapper
    long m_rate = 44100;
    long m_channels = 2;
    long m_state = 1;

    HWND m_events = nullptr;
    LONG m_posted[3] = {};  // an event of that kind waits in the queue

    HWAVEIN m_wave = nullptr;
    HANDLE m_bufferDone = nullptr;
    HANDLE m_stop = nullptr;
    std::thread m_thread;
    std::vector<WAVEHDR> m_headers;
    std::vector<std::vector<char>> m_buffers;
    size_t m_next = 0;            // the header the capture finishes next
    LONGLONG m_sinceSamples = 0;  // frames since the last samples-ready event

    std::mutex m_lock;  // guards the two below (taken by the capture thread and the slots)
    std::vector<short> m_pending;   // captured, not yet taken
    std::vector<short> m_recent;    // ring of the latest samples
    size_t m_recentPos = 0;
};

}  // namespace vav
