// The recorder object: see VavRecorder.h.
#include "VavRecorder.h"

#include <algorithm>
#include <new>

#include "VavComponents.h"

namespace vav {

HINSTANCE ModuleInstance();

namespace {

constexpr UINT kEventMessage = WM_APP + 1;  // wParam: the event id
constexpr int kBuffers = 32;                // of 50 ms each: 1.6 s the capture may lag
// Counts the samples of both channels together, about 0.74 s at 44100 stereo. It is also the
// largest count LatestSamples accepts.
constexpr size_t kRecentSamples = 1 << 16;  // the visualisation's ring
constexpr size_t kMaxPending = 60u * 192000u * 2u;  // a minute at the highest rate
const char kWndClass[] = "KwVavRecorderEvents";

RecorderObject* Self(PrimaryItf* s) { return static_cast<RecorderObject*>(s->owner); }

HRESULT PutLong(long* out, long v)
{
    if (!out) return E_POINTER;
    *out = v;
    return S_OK;
}

// Converts from the ANSI code page to a new BSTR that the caller frees. The lengths are passed
// explicitly, so no terminator is counted; an empty text gives n = 0 and an empty, non-null BSTR.
HRESULT PutText(BSTR* out, const std::string& text)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, UINT(n));
    if (!b) return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), b, n);
    *out = b;
    return S_OK;
}

// Copies the samples into a new array of 16-bit integers with lower bound 0, which the caller
// destroys. With n = 0 the caller gets an array without elements rather than null.
HRESULT ToArray(const short* data, size_t n, SAFEARRAY** out)
{
    if (!out) return E_POINTER;
    *out = SafeArrayCreateVector(VT_I2, 0, ULONG(n));
    if (!*out) return VAV_TRACE_HR(E_OUTOFMEMORY);
    if (n) {
        void* p = nullptr;
        SafeArrayAccessData(*out, &p);
        memcpy(p, data, n * sizeof(short));
        SafeArrayUnaccessData(*out);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SStart(PrimaryItf* s) { return Guard([&] { return Self(s)->Start(); }); }
HRESULT STDMETHODCALLTYPE SStop(PrimaryItf* s) { return Guard([&] { return Self(s)->Stop(); }); }
HRESULT STDMETHODCALLTYPE SSetFormat(PrimaryItf* s, long rate, long channels)
{
    return Self(s)->SetCaptureFormat(rate, channels);
}
HRESULT STDMETHODCALLTYPE SData(PrimaryItf* s, SAFEARRAY** out) { return Guard([&] { return Self(s)->TakeData(out); }); }
HRESULT STDMETHODCALLTYPE SSamples(PrimaryItf* s, long count, SAFEARRAY** out)
{
    return Guard([&] { return Self(s)->LatestSamples(count, out); });
}
HRESULT STDMETHODCALLTYPE SState(PrimaryItf* s, long* out) { return PutLong(out, Self(s)->State()); }
HRESULT STDMETHODCALLTYPE SDeviceCount(PrimaryItf* s, long* out) { return PutLong(out, Self(s)->DeviceCount()); }
HRESULT STDMETHODCALLTYPE SDeviceName(PrimaryItf* s, BSTR* out)
{
    // With no valid selection the names fail with E_INVALIDARG, while the counts and flags below
    // answer 0.
    const RecorderDevice* d = Self(s)->SelectedDevice();
    return Guard([&] { return d ? PutText(out, d->name) : VAV_TRACE_HR(E_INVALIDARG); });
}
HRESULT STDMETHODCALLTYPE SDeviceEnabled(PrimaryItf* s, long* out)
{
    const RecorderDevice* d = Self(s)->SelectedDevice();
    return PutLong(out, d && d->enabled ? -1 : 0);
}
HRESULT STDMETHODCALLTYPE SSourceCount(PrimaryItf* s, long* out)
{
    const RecorderDevice* d = Self(s)->SelectedDevice();
    return PutLong(out, d ? long(d->sources.size()) : 0);
}
HRESULT STDMETHODCALLTYPE SSourceName(PrimaryItf* s, BSTR* out)
{
    const RecorderSource* src = Self(s)->SelectedSource();
    return Guard([&] { return src ? PutText(out, src->name) : VAV_TRACE_HR(E_INVALIDARG); });
}
HRESULT STDMETHODCALLTYPE SSourceSelectable(PrimaryItf* s, long* out)
{
    return PutLong(out, Self(s)->SelectedSource() ? -1 : 0);
}
HRESULT STDMETHODCALLTYPE SSourceOn(PrimaryItf* s, long* out)
{
    return PutLong(out, Self(s)->SourceSelected() ? -1 : 0);
}

// The selector list control of a mixer's wave-in destination, with the line of each item.
void FindSelector(HMIXER mixer, const MIXERLINEA& dest, RecorderDevice& d)
{
    for (DWORD type : {DWORD(MIXERCONTROL_CONTROLTYPE_MUX), DWORD(MIXERCONTROL_CONTROLTYPE_MIXER)}) {
        MIXERCONTROLA ctl = {};
        MIXERLINECONTROLSA lc = {};
        lc.cbStruct = sizeof lc;
        lc.dwLineID = dest.dwLineID;
        lc.dwControlType = type;
        lc.cControls = 1;
        lc.cbmxctrl = sizeof ctl;
        lc.pamxctrl = &ctl;
        if (mixerGetLineControlsA(HMIXEROBJ(mixer), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE | MIXER_OBJECTF_HMIXER) !=
                MMSYSERR_NOERROR ||
            ctl.cMultipleItems == 0 || ctl.cMultipleItems > 64)
            continue;
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> items(ctl.cMultipleItems);
        MIXERCONTROLDETAILS det = {};
        det.cbStruct = sizeof det;
        det.dwControlID = ctl.dwControlID;
        det.cChannels = 1;
        det.cMultipleItems = ctl.cMultipleItems;
        det.cbDetails = sizeof items[0];
        det.paDetails = items.data();
        if (mixerGetControlDetailsA(HMIXEROBJ(mixer), &det, MIXER_GETCONTROLDETAILSF_LISTTEXT | MIXER_OBJECTF_HMIXER) !=
            MMSYSERR_NOERROR)
            continue;
        d.selectorId = ctl.dwControlID;
        d.selectorType = type;
        // For these lists dwParam1 is the id of the line behind the item. The order is kept, so
        // selectorLines[i] belongs to value i in SelectorValues.
        for (auto& it : items) d.selectorLines.push_back(it.dwParam1);
        return;
    }
}

// The source lines of the device's wave-in destination (none when it has no mixer).
void ReadMixer(UINT waveId, RecorderDevice& d)
{
    HMIXER mixer = nullptr;
    if (mixerOpen(&mixer, waveId, 0, 0, MIXER_OBJECTF_WAVEIN) != MMSYSERR_NOERROR) return;
    MIXERLINEA dest = {};
    dest.cbStruct = sizeof dest;
    dest.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    if (mixerGetLineInfoA(HMIXEROBJ(mixer), &dest, MIXER_GETLINEINFOF_COMPONENTTYPE | MIXER_OBJECTF_HMIXER) ==
        MMSYSERR_NOERROR) {
        for (DWORD i = 0; i < dest.cConnections && i < 64; ++i) {
            MIXERLINEA src = {};
            src.cbStruct = sizeof src;
            src.dwDestination = dest.dwDestination;
            src.dwSource = i;
            if (mixerGetLineInfoA(HMIXEROBJ(mixer), &src, MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_HMIXER) !=
                MMSYSERR_NOERROR)
                continue;
            d.sources.push_back({src.szName, src.dwLineID, true});
        }
        if (!d.sources.empty()) FindSelector(mixer, dest, d);
    }
    mixerClose(mixer);
}

// The selector's values: one per item (the multiplexer selects one, the mixer any).
bool SelectorValues(const RecorderDevice& d, std::vector<MIXERCONTROLDETAILS_BOOLEAN>& v, bool set)
{
    HMIXER mixer = nullptr;
    if (!d.selectorId || mixerOpen(&mixer, d.waveId, 0, 0, MIXER_OBJECTF_WAVEIN) != MMSYSERR_NOERROR) return false;
    v.resize(d.selectorLines.size());
    MIXERCONTROLDETAILS det = {};
    det.cbStruct = sizeof det;
    det.dwControlID = d.selectorId;
    det.cChannels = 1;
    det.cMultipleItems = DWORD(v.size());
    det.cbDetails = sizeof v[0];
    det.paDetails = v.data();
    const MMRESULT r = set ? mixerSetControlDetails(HMIXEROBJ(mixer), &det, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER)
                           : mixerGetControlDetailsA(HMIXEROBJ(mixer), &det, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
    mixerClose(mixer);
    return r == MMSYSERR_NOERROR;
}

}  // namespace

// The device list is read here and not refreshed by Start. Events reach the handlers through the
// window m_events, on the thread that made it, which has to pump messages.
RecorderObject::RecorderObject() : VavObject(CLSID_VavRecorder, IID_IVavRecorder, &DIID_IVavRecorderEvents, VAV_RECORDER_LAST)
{
    BuildTable();
    StoreValue(VAV_REC_INTERVAL, 50);
    Enumerate();
    m_events = CreateMessageWindow(kWndClass, EventWndProc, this);
    m_recent.assign(kRecentSamples, 0);
}

RecorderObject::~RecorderObject()
{
    // Ends the capture thread, which posts to m_events, before that window is destroyed.
    Stop();
    if (m_events) DestroyWindow(m_events);
}

bool RecorderObject::IsPutSlot(int n) const
{
    return n == VAV_REC_OPTION || n == VAV_REC_INTERVAL || n == VAV_REC_DEVICE || n == VAV_REC_SOURCE ||
           n == VAV_REC_SOURCE_ON;
}

void* RecorderObject::SlotEntry(int n) const
{
    switch (n) {
    case VAV_REC_START: return reinterpret_cast<void*>(&SStart);
    case VAV_REC_STOP: return reinterpret_cast<void*>(&SStop);
    case VAV_REC_SET_FORMAT: return reinterpret_cast<void*>(&SSetFormat);
    case VAV_REC_DATA: return reinterpret_cast<void*>(&SData);
    case VAV_REC_SAMPLES: return reinterpret_cast<void*>(&SSamples);
    case VAV_REC_STATE: return reinterpret_cast<void*>(&SState);
    case VAV_REC_DEVICE_COUNT: return reinterpret_cast<void*>(&SDeviceCount);
    case VAV_REC_DEVICE_NAME: return reinterpret_cast<void*>(&SDeviceName);
    case VAV_REC_DEVICE_ENABLED: return reinterpret_cast<void*>(&SDeviceEnabled);
    case VAV_REC_SOURCE_COUNT: return reinterpret_cast<void*>(&SSourceCount);
    case VAV_REC_SOURCE_NAME: return reinterpret_cast<void*>(&SSourceName);
    case VAV_REC_SOURCE_SELECTABLE: return reinterpret_cast<void*>(&SSourceSelectable);
    // The getter has the slot before the put. It has code of its own because the state is read
    // back from the mixer, where other programs can change it.
    case VAV_REC_SOURCE_ON - 1: return reinterpret_cast<void*>(&SSourceOn);
    default: return nullptr;
    }
}

void RecorderObject::OnValueChanged(int n)
{
    if (n == VAV_REC_SOURCE_ON) ApplySourceState(Value(n));
}

// Puts the sound mapper at index 0, so wave device i is found at index i + 1. A device whose
// capabilities cannot be read stays in the list, disabled and nameless, to keep that numbering.
// Each entry ends up with at least one source.
void RecorderObject::Enumerate()
{
    RecorderDevice mapper;
    mapper.name = "Microsoft Sound Mapper";
    mapper.waveId = WAVE_MAPPER;
    const UINT n = waveInGetNumDevs();
    mapper.enabled = n > 0;
    m_devices.push_back(mapper);
    for (UINT i = 0; i < n && i < 256; ++i) {
        RecorderDevice d;
        WAVEINCAPSA caps = {};
        d.waveId = i;
        d.enabled = waveInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR;
        d.name = d.enabled ? caps.szPname : "";
        m_devices.push_back(d);
    }
    for (RecorderDevice& d : m_devices) {
        if (d.enabled) ReadMixer(d.waveId, d);
        if (d.sources.empty()) d.sources.push_back({d.name, 0, false});
    }
}

const RecorderDevice* RecorderObject::SelectedDevice() const
{
    const long i = Value(VAV_REC_DEVICE);
    return i >= 0 && size_t(i) < m_devices.size() ? &m_devices[size_t(i)] : nullptr;
}

const RecorderSource* RecorderObject::SelectedSource() const
{
    const RecorderDevice* d = SelectedDevice();
    const long i = Value(VAV_REC_SOURCE);
    return d && i >= 0 && size_t(i) < d->sources.size() ? &d->sources[size_t(i)] : nullptr;
}

// A device without mixer lines or without a selector counts as on, and a line the selector does
// not list counts as off. A non-null s implies a non-null d, so d needs no test of its own.
bool RecorderObject::SourceSelected() const
{
    const RecorderDevice* d = SelectedDevice();
    const RecorderSource* s = SelectedSource();
    if (!s) return false;
    if (!s->mixerLine || !d->selectorId) return true;  // the device's only source
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> v;
    if (!SelectorValues(*d, v, false)) return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (d->selectorLines[i] == s->lineId) return v[i].fValue != 0;
    return false;
}

// Reads the values, changes them and writes them back. In a multiplexer holding 1, 0, 0, turning
// on the second item gives 0, 1, 0; in a mixer it gives 1, 1, 0. Turning an item off clears that
// one alone.
void RecorderObject::ApplySourceState(long on)
{
    const RecorderDevice* d = SelectedDevice();
    const RecorderSource* s = SelectedSource();
    if (!s || !s->mixerLine || !d->selectorId) return;
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> v;
    if (!SelectorValues(*d, v, false)) return;
    for (size_t i = 0; i < v.size(); ++i) {
        if (d->selectorLines[i] == s->lineId) v[i].fValue = on ? 1 : 0;
        else if (on && d->selectorType == MIXERCONTROL_CONTROLTYPE_MUX) v[i].fValue = 0;
    }
    SelectorValues(*d, v, true);
}

HRESULT RecorderObject::SetCaptureFormat(long rate, long channels)
{
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 2) return VAV_TRACE_HR(E_INVALIDARG);
    m_rate = rate;
    m_channels = channels;
    return S_OK;
}

// Opens the device, queues the buffers and starts the thread last. Failures of the device do not
// come back as an HRESULT: the call returns S_OK and m_state holds the MMRESULT, or 0 once capture
// runs.
HRESULT RecorderObject::Start()
{
    Stop();
    const RecorderDevice* d = SelectedDevice();
    if (!d) {
        m_state = MMSYSERR_BADDEVICEID;
        return S_OK;
    }
    WAVEFORMATEX wf = {};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = WORD(m_channels);
    wf.nSamplesPerSec = DWORD(m_rate);
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = WORD(wf.nChannels * 2);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    // Auto-reset for the buffers, since the loop looks through the headers on each wake;
    // manual-reset for the stop, so that it stays set until CloseDevice.
    m_bufferDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    MMRESULT r = m_bufferDone && m_stop
                     ? waveInOpen(&m_wave, d->waveId, &wf, DWORD_PTR(m_bufferDone), 0, CALLBACK_EVENT)
                     : MMSYSERR_NOMEM;
    if (r != MMSYSERR_NOERROR) {
        m_wave = nullptr;
        m_state = long(r);
        VAV_TRACE_HR(E_FAIL);
        CloseDevice();
        return S_OK;
    }
    // 50 ms at 44100 stereo is 2205 frames of 4 bytes, 8820 bytes. The division comes first, so a
    // buffer holds whole frames.
    const size_t bytes = size_t(m_rate / 20) * wf.nBlockAlign;
    // The driver keeps the addresses of these headers and buffers, so neither vector may change
    // size until CloseDevice.
    m_buffers.assign(kBuffers, std::vector<char>(bytes));
    m_headers.assign(kBuffers, WAVEHDR{});
    for (int i = 0; i < kBuffers && r == MMSYSERR_NOERROR; ++i) {
        m_headers[size_t(i)].lpData = m_buffers[size_t(i)].data();
        m_headers[size_t(i)].dwBufferLength = DWORD(bytes);
        r = waveInPrepareHeader(m_wave, &m_headers[size_t(i)], sizeof(WAVEHDR));
        if (r == MMSYSERR_NOERROR) r = waveInAddBuffer(m_wave, &m_headers[size_t(i)], sizeof(WAVEHDR));
    }
    if (r == MMSYSERR_NOERROR) r = waveInStart(m_wave);
    if (r != MMSYSERR_NOERROR) {
        m_state = long(r);
        VAV_TRACE_HR(E_FAIL);
        CloseDevice();
        return S_OK;
    }
    {
        // Buffers finished meanwhile wait in their headers, since the thread that collects them is
        // not running yet. m_recentPos may stay where it is, as the ring is filled with zeros.
        std::lock_guard<std::mutex> g(m_lock);
        m_pending.clear();
        std::fill(m_recent.begin(), m_recent.end(), short(0));
    }
    // Set before the thread starts, because the loop and Collect use these without the lock. The
    // buffers were queued in index order, so index 0 fills first.
    m_next = 0;
    m_sinceSamples = 0;
    m_state = 0;
    m_thread = std::thread([this] { CaptureLoop(); });
    return S_OK;
}

// Runs on the capture thread until m_stop is set. m_stop stands first in the array, so it wins
// when both events are signalled.
void RecorderObject::CaptureLoop()
{
    HANDLE waits[2] = {m_stop, m_bufferDone};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        // One wake may stand for several finished buffers or for none, so the flags decide.
        while (m_headers[m_next].dwFlags & WHDR_DONE) {
            WAVEHDR& h = m_headers[m_next];
            Collect(h);
            // Must come before waveInAddBuffer: from then on the header belongs to the driver. The
            // cleared flag also keeps the loop from collecting the same data twice.
            h.dwFlags &= ~DWORD(WHDR_DONE);
            h.dwBytesRecorded = 0;
            waveInAddBuffer(m_wave, &h, sizeof h);
            m_next = (m_next + 1) % m_headers.size();
        }
    }
}

// Appends a buffer to the pending data and to the ring, then asks for the events. The capture
// thread calls it, and Stop does after that thread has ended, so m_sinceSamples needs no lock.
void RecorderObject::Collect(WAVEHDR& h)
{
    const size_t n = h.dwBytesRecorded / sizeof(short);
    if (n == 0) return;
    const short* s = reinterpret_cast<const short*>(h.lpData);
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_pending.size() + n > kMaxPending) {
            VAV_TRACE_HR(E_OUTOFMEMORY);  // nobody takes the data: the oldest goes
            m_pending.erase(m_pending.begin(), m_pending.begin() + ptrdiff_t(std::min(m_pending.size(), n)));
        }
        m_pending.insert(m_pending.end(), s, s + n);
        for (size_t i = 0; i < n; ++i) {
            m_recent[m_recentPos] = s[i];
            m_recentPos = (m_recentPos + 1) % m_recent.size();
        }
    }
    Post(VAV_REC_EV_DATA);
    m_sinceSamples += LONGLONG(n) / m_channels;
    const long interval = std::max(10L, Value(VAV_REC_INTERVAL));
    // Tested once per buffer, so the event comes on a buffer's end. At 44100 with an interval of
    // 120 ms, two buffers give 4,410,000 against 5,292,000 and the third gives 6,615,000, so it
    // fires every 150 ms.
    if (m_sinceSamples * 1000 >= LONGLONG(interval) * m_rate) {
        m_sinceSamples = 0;
        Post(VAV_REC_EV_SAMPLES);
    }
}

void RecorderObject::Post(DISPID ev)
{
    // One event of a kind waits at most: a late handler takes all data at once.
    if (m_events && InterlockedExchange(&m_posted[ev - 1], 1) == 0)
        PostMessageA(m_events, kEventMessage, WPARAM(ev), 0);
}

LRESULT CALLBACK RecorderObject::EventWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != kEventMessage) return DefWindowProcA(hwnd, msg, wp, lp);
    auto* self = reinterpret_cast<RecorderObject*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && wp >= 1 && wp <= 2) {
        // Cleared before the event fires, so that data arriving while the handler runs posts a new
        // message.
        InterlockedExchange(&self->m_posted[wp - 1], 0);
        self->AddRef();  // a handler may release the last reference
        self->FireEvent(DISPID(wp), nullptr, 0);
        self->Release();
    }
    return 0;
}

// The thread is joined before waveInReset; otherwise it could hand the returned buffers to the
// driver again. Without an open device nothing happens, and m_state keeps an earlier error.
HRESULT RecorderObject::Stop()
{
    if (!m_wave) return S_OK;
    SetEvent(m_stop);
    if (m_thread.joinable()) m_thread.join();
    // The reset hands back every buffer, the partly filled one included, in order.
    waveInReset(m_wave);
    // Starts at m_next, the oldest buffer not yet collected, and wraps round.
    for (size_t k = 0; k < m_headers.size(); ++k) {
        WAVEHDR& h = m_headers[(m_next + k) % m_headers.size()];
        if (h.dwFlags & WHDR_DONE) Collect(h);
    }
    CloseDevice();
    m_state = 1;
    // The lock is released before the event, because a handler that calls TakeData locks m_lock
    // itself.
    bool left;
    {
        std::lock_guard<std::mutex> g(m_lock);
        left = !m_pending.empty();
    }
    // The last data reaches the sinks before the caller goes on (and closes its file).
    if (left) {
        // Fires directly instead of posting. A message already in the queue still arrives later,
        // and its handler may then get an empty array.
        InterlockedExchange(&m_posted[VAV_REC_EV_DATA - 1], 0);
        AddRef();
        FireEvent(VAV_REC_EV_DATA, nullptr, 0);
        Release();
    }
    return S_OK;
}

// Also serves a Start that failed half-way, so each handle is tested. Headers are unprepared
// before their memory goes, and the events close after the device that signals m_bufferDone.
void RecorderObject::CloseDevice()
{
    if (m_wave) {
        for (WAVEHDR& h : m_headers)
            if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(m_wave, &h, sizeof h);
        waveInClose(m_wave);
        m_wave = nullptr;
    }
    m_headers.clear();
    m_buffers.clear();
    if (m_bufferDone) CloseHandle(m_bufferDone);
    if (m_stop) CloseHandle(m_stop);
    m_bufferDone = m_stop = nullptr;
}

// Swapping keeps the lock short, so capture does not wait for the copy. Without data the result is
// an empty array.
HRESULT RecorderObject::TakeData(SAFEARRAY** out)
{
    std::vector<short> data;
    {
        std::lock_guard<std::mutex> g(m_lock);
        data.swap(m_pending);
    }
    return ToArray(data.data(), data.size(), out);
}

// count is in single samples, so stereo needs twice the number of frames. Places not yet recorded
// since Start read as 0.
HRESULT RecorderObject::LatestSamples(long count, SAFEARRAY** out)
{
    if (count < 0 || size_t(count) > kRecentSamples) return VAV_TRACE_HR(E_INVALIDARG);
    std::vector<short> v(static_cast<size_t>(count));
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Adding the ring's size first keeps the unsigned subtraction from going below 0. With
        // m_recentPos = 100 and 300 samples, pos is 65336: 200 samples up to the end, then 100
        // from the start.
        size_t pos = (m_recentPos + m_recent.size() - v.size()) % m_recent.size();
        for (short& s : v) {
            s = m_recent[pos];
            pos = (pos + 1) % m_recent.size();
        }
    }
    return ToArray(v.data(), v.size(), out);
}

}  // namespace vav
