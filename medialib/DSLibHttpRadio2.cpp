/*
 * Receives an internet radio stream through a DirectShow source filter, plays or records it, and
 * keeps decoded samples for a level meter. If reception is not running, a start call queues a
 * command for a worker, which starts reception, waits for the started event and then empties the
 * queue; during reception the caller's own thread does the work. Playback runs from the source, if
 * needed through a decoder or rate converter, to the DirectSound renderer, with a sample grabber
 * feeding OnSample. m_bStop ends the worker or a build, m_bHalt also ends reception. Worker code
 * must not take m_apiLock: public calls join the worker while holding it.
 */
#include "DSLibHttpRadio2.h"
#include "DSLibPcmConverter.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <initializer_list>
#include <new>

using dslib::Lock;
using dslib::SafeRelease;

namespace {

// {38BE3000-DBF4-11D0-860E-00A024CFEF6D}
const CLSID CLSID_RadioMp3Decoder = {0x38be3000, 0xdbf4, 0x11d0, {0x86, 0x0e, 0x00, 0xa0, 0x24, 0xcf, 0xef, 0x6d}};

// How often the start wait looks at the stop flag and the filter's state.
const DWORD kStartPollMs = 50;

// {BCDE0395-E52F-467C-8E3D-C4579291692E}
const CLSID kClsidDeviceEnumerator = {0xbcde0395, 0xe52f, 0x467c, {0x8e, 0x3d, 0xc4, 0x57, 0x92, 0x91, 0x69, 0x2e}};
// {A95664D2-9614-4F35-A746-DE8DB63617E6}
const IID kIidDeviceEnumerator = {0xa95664d2, 0x9614, 0x4f35, {0xa7, 0x46, 0xde, 0x8d, 0xb6, 0x36, 0x17, 0xe6}};
// {1CB9AD4C-DBFA-4C32-B178-C2F568A703B2}
const IID kIidAudioClient = {0x1cb9ad4c, 0xdbfa, 0x4c32, {0xb1, 0x78, 0xc2, 0xf5, 0x68, 0xa7, 0x03, 0xb2}};

// Takes the filters out of the graph and lets them go.
void RemoveFilters(IGraphBuilder* graph, std::initializer_list<IBaseFilter**> filters)
{
    // Takes the addresses of the member pointers, so entries that are still null after a partly
    // finished build are skipped. Each filter leaves the graph before its reference here is
    // dropped.
    for (IBaseFilter** filter : filters) {
        if (*filter != nullptr) {
            graph->RemoveFilter(*filter);
            SafeRelease(*filter);
        }
    }
}

// The sample rate the default sound output mixes at (what DirectSound converts every
// buffer to), or 0 when it cannot be told.
DWORD DeviceMixRate()
{
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    WAVEFORMATEX* mix = nullptr;
    DWORD rate = 0;
    // Each step needs the interface from the one before, and the && chain stops at the first
    // failure with rate still 0. The caller reads 0 as "do not convert", so a machine without a
    // sound device is no error here.
    if (SUCCEEDED(CoCreateInstance(kClsidDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER, kIidDeviceEnumerator,
                                   reinterpret_cast<void**>(&devices))) &&
        SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
        SUCCEEDED(device->Activate(kIidAudioClient, CLSCTX_INPROC_SERVER, nullptr, reinterpret_cast<void**>(&client))) &&
        SUCCEEDED(client->GetMixFormat(&mix)) && mix != nullptr)
        rate = mix->nSamplesPerSec;
    // GetMixFormat hands out memory from the COM task allocator, so it is freed with
    // CoTaskMemFree, which accepts null. The clean-up runs on every path, whichever step failed.
    CoTaskMemFree(mix);
    SafeRelease(client);
    SafeRelease(device);
    SafeRelease(devices);
    return rate;
}

} // namespace

// ---- sample grabber callback ---------------------------------------------------------------

STDMETHODIMP CDSLibHttpRadioGrabberCB::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    // No reference is counted for the pointer handed out here: the radio object owns the callback
    // and deletes it in its destructor, after its own reference to the grabber filter is gone.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// Called by the sample grabber for each sample, because InsertGrabber registers the callback with
// method 0. The sample time is not used.
STDMETHODIMP CDSLibHttpRadioGrabberCB::SampleCB(double, IMediaSample* sample)
{
    return m_pRadio->OnSample(sample);
}

// Method 1 of the grabber would call this one; InsertGrabber does not select it.
STDMETHODIMP CDSLibHttpRadioGrabberCB::BufferCB(double, BYTE*, long)
{
    return E_NOTIMPL;
}

// ---- construction ------------------------------------------------------------------------------

CDSLibHttpRadio2::CDSLibHttpRadio2(HRESULT* phr)
{
    // The locks come before anything that can fail: ResetQueue below already takes m_queueLock,
    // and the destructor enters and deletes them even after a failed construction.
    InitializeCriticalSection(&m_queueLock);
    InitializeCriticalSection(&m_apiLock);
    InitializeCriticalSection(&m_playbackLock);
    InitializeCriticalSection(&m_recordingLock);
    InitializeCriticalSection(&m_grabberLock);
    InitializeCriticalSection(&m_callbackLock);
    // Both events are auto-reset and start unsignalled: the wait that sees a signal also consumes
    // it. The source filter gets both handles through SetEvents, so they must outlive m_pRadio.
    m_hEnded = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hStarted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ResetQueue();

    HRESULT hr = (m_hEnded != nullptr && m_hStarted != nullptr) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    if (SUCCEEDED(hr))
        hr = CreateAndAddFilter(m_graph.GetGraph(), &m_pSource, CLSID_KwHttpRadio, L"Http Radio");
    if (SUCCEEDED(hr))
        hr = m_pSource->QueryInterface(IID_IKWHttpRadio2, reinterpret_cast<void**>(&m_pRadio));
    if (SUCCEEDED(hr))
        hr = m_pRadio->SetEvents(m_hStarted, m_hEnded);
    if (SUCCEEDED(hr))
        hr = m_pRadio->SetCallback(nullptr, nullptr, this, &CDSLibHttpRadio2::NotifyCallback);
    // A failed construction still leaves an object that can be destroyed. With a null phr the
    // caller is not told. If the filter or its interface could not be had, m_pRadio is null and
    // the public operations that need it return E_POINTER.
    if (FAILED(hr)) {
        DSLIB_TRACEHR(hr);
        if (phr != nullptr)
            *phr = hr;
        return;
    }
    SetName("HRadio");
    SetComMode(GetCallerComMode());
    if (phr != nullptr)
        *phr = S_OK;
}

CDSLibHttpRadio2::~CDSLibHttpRadio2()
{
    // The worker must be gone before any member is released. Stop returns early without joining
    // when m_pRadio is null, so Join follows in any case.
    Stop();
    Join();
    // The filter holds this object's address as user data; the callback is withdrawn before the
    // object goes away.
    if (m_pRadio != nullptr)
        m_pRadio->SetCallback(nullptr, nullptr, nullptr, nullptr);
    SafeRelease(m_pRadio);
    if (m_pSource != nullptr) {
        if (m_graph.GetGraph() != nullptr)
            m_graph.GetGraph()->RemoveFilter(m_pSource);
        SafeRelease(m_pSource);
    }
    delete[] m_pLevel;
    m_pLevel = nullptr;
    DSLibFreeMediaType(&m_mt);
    SafeRelease(m_pMp3Decoder);
    SafeRelease(m_pRenderer);
    SafeRelease(m_pConverter);
    SafeRelease(m_pGrabber);
    // Deleted only after m_pGrabber is released, since the grabber was given this pointer as its
    // callback.
    delete m_pGrabberCB;
    if (m_hEnded != nullptr)
        CloseHandle(m_hEnded);
    if (m_hStarted != nullptr)
        CloseHandle(m_hStarted);
    DeleteCriticalSection(&m_callbackLock);
    DeleteCriticalSection(&m_grabberLock);
    DeleteCriticalSection(&m_recordingLock);
    DeleteCriticalSection(&m_playbackLock);
    DeleteCriticalSection(&m_apiLock);
    DeleteCriticalSection(&m_queueLock);
}

// ---- command queue ------------------------------------------------------------------------------

void CDSLibHttpRadio2::Queue(int command)
{
    // Adds a command unless the same one is still waiting. Only pending entries count as
    // duplicates: once Next has taken a command, the same command can be queued again, in a new
    // slot.
    Lock lock(&m_queueLock);
    if (m_bOverflow)
        return;
    for (int i = 0; i < m_slotCount; ++i)
        if (m_queue[i].command == command)
            return;
    for (int i = 0; i < m_slotCount; ++i) {
        if (m_queue[i].command == -1 && !m_queue[i].used) {
            m_queue[i].command = command;
            m_queue[i].used = true;
            return;
        }
    }
    // Every slot has been used since the last reset. From here on commands are dropped without
    // notice until ResetQueue clears the flag.
    m_bOverflow = true;
}

int CDSLibHttpRadio2::Next()
{
    // Takes the oldest pending command, or returns -1 when none is left, which ends the worker's
    // loop.
    Lock lock(&m_queueLock);
    for (int i = 0; i < m_slotCount; ++i) {
        if (m_queue[i].command != -1) {
            int command = m_queue[i].command;
            // The used mark stays set, so the slot is not filled again before ResetQueue. This
            // keeps the order: with PLAY in slot 0 and RECORD in slot 1, a second PLAY queued
            // after the first was taken goes behind RECORD instead of overtaking it from slot 0.
            m_queue[i].command = -1;
            return command;
        }
    }
    return -1;
}

void CDSLibHttpRadio2::ResetQueue()
{
    // Besides dropping pending commands, this is the only way to make used slots available again.
    Lock lock(&m_queueLock);
    for (QueueSlot& slot : m_queue)
        slot = {-1, false};
    m_bOverflow = false;
}

// ---- worker -------------------------------------------------------------------------------------

bool CDSLibHttpRadio2::OnWorker() const
{
    // Tells whether the caller is the worker itself, which must not join itself: it would wait for
    // its own end. The id alone would not do, because Windows reuses thread ids; a thread handle
    // has to exist as well.
    return m_hThread.load() != nullptr && GetCurrentThreadId() == m_dwThreadId;
}

HRESULT CDSLibHttpRadio2::StartWorker(int command, bool* started)
{
    *started = false;
    // A worker that is already there takes the command as well. S_FALSE with started false tells
    // the caller that no new thread was made. Callers hold m_apiLock, so two of them cannot both
    // start a worker.
    if (IsRunning()) {
        Queue(command);
        return S_FALSE;
    }
    // A stop that comes before the worker has run must not be forgotten: the flag is
    // cleared and the events are reset here, before the thread exists.
    m_bStop = false;
    m_bHalt = false;
    ResetEvent(m_hStarted);
    ResetEvent(m_hEnded);
    ResetQueue();
    // Queued before the thread exists, because Run ends as soon as it finds the queue empty.
    Queue(command);
    if (!Start()) {
        ResetQueue();
        return DSLIB_TRACEHR(E_FAIL);
    }
    *started = true;
    return S_OK;
}

HRESULT CDSLibHttpRadio2::WaitForStream()
{
    // The filter sets the second event only when its reception fails; the end of a reception
    // that ends otherwise (a redirect, the end of the stream) sets it through the wrapper's
    // notification callback.
    HANDLE events[2] = {m_hStarted, m_hEnded};
    DWORD waited = 0;
    for (;;) {
        // The wait is cut into slices so that m_bStop is noticed soon. With a start timeout of 120
        // ms the slices are 50, 50 and 20 ms, after which waited reaches 120 and the wait fails.
        // The subtraction cannot wrap, as the loop leaves once waited reaches the timeout.
        DWORD slice = m_startTimeout - waited < kStartPollMs ? m_startTimeout - waited : kStartPollMs;
        // If both events are signalled, the lower index is reported, so a stream that started and
        // ended at once still counts as started.
        DWORD r = WaitForMultipleObjects(2, events, FALSE, slice);
        if (r == WAIT_OBJECT_0)
            return S_OK;
        if (r != WAIT_TIMEOUT)
            return E_FAIL;
        waited += slice;
        if (m_bStop || waited >= m_startTimeout)
            return E_FAIL;
    }
}

LONG STDMETHODCALLTYPE CDSLibHttpRadio2::NotifyCallback(const HttpRadioStationInfo* info, void* userData)
{
    auto* self = static_cast<CDSLibHttpRadio2*>(userData);
    if (info != nullptr && info->nNotifyCode == HTTPRADIO_THREAD_ENDED)
        SetEvent(self->m_hEnded);
    // Callback and user data are copied as a pair under the lock, so SetCallback cannot swap one
    // between the two reads. The owner is called after the lock is released, so its code never
    // runs with m_callbackLock held.
    HttpRadioNotifyCallback callback;
    void* ownerData;
    {
        Lock lock(&self->m_callbackLock);
        callback = self->m_ownerCallback;
        ownerData = self->m_ownerData;
    }
    return callback != nullptr ? callback(info, ownerData) : 0;
}

HRESULT CDSLibHttpRadio2::Run()
{
    // The stop flag may already be set when the thread gets its first turn; reception is then not
    // started at all.
    if (m_pRadio == nullptr || m_bStop) {
        ResetQueue();
        return E_FAIL;
    }
    HRESULT hr = m_pRadio->Start();
    if (FAILED(hr)) {
        ResetQueue();
        return hr;
    }
    // Ends early on a stop. StopPlayback sets only m_bStop, so the check of m_bHalt below leaves
    // the reception running in that case; Stop sets both flags.
    hr = WaitForStream();
    if (m_bHalt)
        m_pRadio->Stop();   // a stop that came while the reception was being started
    if (SUCCEEDED(hr)) {
        int command;
        while (!m_bStop && (command = Next()) != -1) {
            if (command == CMD_PLAY)
                BuildAndRunPlayback();
            else if (command == CMD_RECORD)
                SwitchRecordingOn();
        }
    }
    // After a failed wait or a stop, commands may still be pending. They are dropped here so that
    // none is left over from this run.
    ResetQueue();
    return hr;
}

HRESULT CDSLibHttpRadio2::SwitchRecordingOn()
{
    // m_bNewFile and the call that uses it stay under one lock, so StartRecording cannot change
    // the value in between.
    Lock lock(&m_recordingLock);
    return m_pRadio->SetRecording(TRUE, m_bNewFile);
}

// ---- playback graph -----------------------------------------------------------------------------

HRESULT CDSLibHttpRadio2::BuildAndRunPlayback()
{
    // Runs on the worker for CMD_PLAY and on the caller's thread when reception is already
    // running; the playback lock lets only one of them build.
    IMediaControl* control = m_graph.GetControl();
    if (m_pRadio == nullptr || m_graph.GetFilterGraph2() == nullptr || control == nullptr)
        return E_POINTER;
    bool stale = false;
    {
        Lock lock(&m_playbackLock);
        if (!m_bPlaying)
            return BuildPlaybackLocked();   // checked and built in one step
        // m_bPlaying only says that a graph was built. The graph is asked for its real state, with
        // at most 10 ms for a pending state change; anything but a confirmed running state leads
        // to a rebuild.
        OAFilterState state;
        if (SUCCEEDED(control->GetState(10, &state)) && state == State_Running)
            return S_OK;
        stale = true;
    }
    // A playback graph that no longer runs goes first, outside the playback lock: the
    // teardown may join the worker, which takes that lock for its commands.
    if (stale)
        TearDownPlayback();
    Lock lock(&m_playbackLock);
    if (m_bPlaying)
        return S_OK;   // another caller built it meanwhile
    return BuildPlaybackLocked();
}

HRESULT CDSLibHttpRadio2::BuildPlaybackLocked()
{
    // Expects m_playbackLock to be held. Builds the chain for the stream's format, inserts the
    // grabber and runs the graph. m_bStop is checked between the steps, so a stop on another
    // thread, which joins the worker, does not have to wait for the whole build.
    IMediaControl* control = m_graph.GetControl();
    IGraphBuilder* graph = m_graph.GetGraph();
    // What a failed build left behind goes before a new one: no filter stays orphaned.
    if (m_pMp3Decoder != nullptr || m_pConverter != nullptr || m_pRenderer != nullptr || m_pGrabber != nullptr) {
        control->Stop();
        RemoveFilters(graph, {&m_pMp3Decoder, &m_pConverter, &m_pRenderer, &m_pGrabber});
    }
    if (m_bStop)
        return E_FAIL;
    IPin* sourcePin = nullptr;
    HRESULT hr = GetOutputPin(m_pSource, 0, &sourcePin);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    WAVEFORMATEX wfx = {};
    hr = GetPinWaveFormat(sourcePin, &wfx);
    // Only S_OK counts: a success code such as S_FALSE is turned into E_FAIL, as wfx need not be
    // filled then.
    if (hr != S_OK) {
        sourcePin->Release();
        return DSLIB_TRACEHR(FAILED(hr) ? hr : E_FAIL);
    }
    IPin* in = nullptr;
    IPin* out = nullptr;
    if (m_bStop) {
        hr = E_FAIL;
    } else if (wfx.wFormatTag == WAVE_FORMAT_PCM) {
        // The converter is used only for 16-bit PCM whose rate differs from the device's. A 44100
        // Hz stream on a 48000 Hz device goes through it; at equal rates, with 8-bit samples or
        // with an unknown device rate the source is connected straight to the renderer.
        const DWORD mixRate = wfx.wBitsPerSample == 16 ? DeviceMixRate() : 0;
        if (mixRate != 0 && mixRate != wfx.nSamplesPerSec) {
            hr = ConnectThroughConverter(sourcePin, wfx, mixRate);
            if (FAILED(hr)) {
                // Played as it comes; DirectSound converts the rate itself.
                DSLIB_TRACEHR(hr);
                hr = S_OK;
                RemoveFilters(graph, {&m_pConverter, &m_pRenderer, &m_pGrabber});
            }
        }
        // Null when no conversion was needed or when the converter path was just taken down; after
        // a successful converter path the renderer is already connected.
        if (m_pRenderer == nullptr) {
            hr = CreateAndAddFilter(graph, &m_pRenderer, CLSID_DSoundRender, L"DSound Renderer");
            if (SUCCEEDED(hr) && m_bStop)
                hr = E_FAIL;
            if (SUCCEEDED(hr))
                hr = GetInputPin(m_pRenderer, 0, &in);
            if (SUCCEEDED(hr))
                hr = graph->Connect(sourcePin, in);
        }
    } else if (wfx.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
        hr = CreateAndAddFilter(graph, &m_pMp3Decoder, CLSID_RadioMp3Decoder, L"Mp3 Decoder");
        if (SUCCEEDED(hr) && m_bStop)
            hr = E_FAIL;
        if (SUCCEEDED(hr))
            hr = GetInputPin(m_pMp3Decoder, 0, &in);
        if (SUCCEEDED(hr))
            hr = graph->Connect(sourcePin, in);
        // The same variable takes the renderer's pin further down, so the decoder's pin is
        // released first.
        SafeRelease(in);
        if (SUCCEEDED(hr) && m_bStop)
            hr = E_FAIL;
        if (SUCCEEDED(hr))
            hr = CreateAndAddFilter(graph, &m_pRenderer, CLSID_DSoundRender, L"DSound Renderer");
        if (SUCCEEDED(hr) && m_bStop)
            hr = E_FAIL;
        if (SUCCEEDED(hr))
            hr = GetOutputPin(m_pMp3Decoder, 0, &out);
        if (SUCCEEDED(hr))
            hr = GetInputPin(m_pRenderer, 0, &in);
        if (SUCCEEDED(hr))
            hr = graph->Connect(out, in);
    } else {
        hr = E_FAIL;
    }
    SafeRelease(in);
    SafeRelease(out);
    sourcePin->Release();
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    if (m_bStop)
        return E_FAIL;
    // The converter path has already put the grabber in front of the converter; here it goes in
    // front of the renderer, where an MP3 stream is already decoded.
    if (m_pGrabber == nullptr) {
        hr = InsertGrabber(m_pRenderer);
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }
    if (m_bStop)
        return E_FAIL;
    hr = control->Run();
    // Set even if Run fails: the filters are in the graph, and the next BuildAndRunPlayback sees
    // that it is not running and tears it down before building again.
    m_bPlaying = true;
    return hr;
}

HRESULT CDSLibHttpRadio2::ConnectThroughConverter(IPin* sourcePin, const WAVEFORMATEX& wfx, DWORD rate)
{
    // Builds source, grabber, converter and renderer in that order. On failure it leaves its
    // filters in place, and BuildPlaybackLocked removes them before it falls back to the direct
    // connection.
    IGraphBuilder* graph = m_graph.GetGraph();
    HRESULT hr = CDSLibPcmConverter::Create(&m_pConverter);
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_pConverter, L"Rate Converter");
    IPin* in = nullptr;
    IPin* out = nullptr;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_pConverter, 0, &in);
    // ConnectDirect joins exactly these two pins, whereas Connect may put further filters between
    // them.
    if (SUCCEEDED(hr))
        hr = graph->ConnectDirect(sourcePin, in, nullptr);
    // The level meter keeps the stream's own samples: the grabber goes before the converter,
    // whose output is still unconnected.
    if (SUCCEEDED(hr))
        hr = InsertGrabber(m_pConverter);
    if (SUCCEEDED(hr))
        hr = CreateAndAddFilter(graph, &m_pRenderer, CLSID_DSoundRender, L"DSound Renderer");
    SafeRelease(in);
    if (SUCCEEDED(hr) && m_bStop)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = GetOutputPin(m_pConverter, 0, &out);
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_pRenderer, 0, &in);
    if (SUCCEEDED(hr)) {
        // Same channels, 16 bits, device rate. For stereo at 48000 Hz the block is 2 * 2 = 4 bytes
        // and the byte rate 48000 * 4 = 192000. Passing this type to ConnectDirect fixes the rate
        // the converter has to deliver.
        WAVEFORMATEX played = {};
        played.wFormatTag = WAVE_FORMAT_PCM;
        played.nChannels = wfx.nChannels;
        played.nSamplesPerSec = rate;
        played.wBitsPerSample = 16;
        played.nBlockAlign = WORD(wfx.nChannels * 2);
        played.nAvgBytesPerSec = rate * played.nBlockAlign;
        CMediaType type;
        type.InitMediaType();
        type.SetType(&MEDIATYPE_Audio);
        type.SetSubtype(&MEDIASUBTYPE_PCM);
        type.SetFormatType(&FORMAT_WaveFormatEx);
        type.SetTemporalCompression(FALSE);
        type.SetSampleSize(played.nBlockAlign);
        hr = type.SetFormat(reinterpret_cast<BYTE*>(&played), sizeof(played)) ? S_OK : E_OUTOFMEMORY;
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(out, in, &type);
    }
    SafeRelease(in);
    SafeRelease(out);
    return hr;
}

// Splits the connection at the given filter's input pin and puts the grabber in between, then
// sizes the level buffer. The filter may be the renderer or the converter, but its input must
// already be connected and the graph must be stopped, since pins cannot be reconnected while it
// runs.
HRESULT CDSLibHttpRadio2::InsertGrabber(IBaseFilter* renderer)
{
    IGraphBuilder* graph = m_graph.GetGraph();
    IPin* rendererPin = nullptr;
    IPin* upstream = nullptr;
    HRESULT hr = GetInputPin(renderer, 0, &rendererPin);
    if (SUCCEEDED(hr))
        hr = rendererPin->ConnectedTo(&upstream);
    AM_MEDIA_TYPE mt = {};
    if (SUCCEEDED(hr))
        hr = rendererPin->ConnectionMediaType(&mt);
    if (SUCCEEDED(hr)) {
        // ConnectionMediaType returns a format block the caller owns. The plain copy into m_mt
        // passes it on, so the old contents are freed first and mt must not be freed as well.
        Lock lock(&m_grabberLock);
        DSLibFreeMediaType(&m_mt);
        m_mt = mt;
    }
    if (SUCCEEDED(hr) && m_pGrabber != nullptr) {
        graph->RemoveFilter(m_pGrabber);
        SafeRelease(m_pGrabber);
    }
    // IFilterGraph::Disconnect breaks only the side it is given, so both pins need their own call.
    if (SUCCEEDED(hr))
        hr = graph->Disconnect(rendererPin);
    if (SUCCEEDED(hr))
        hr = graph->Disconnect(upstream);
    ISampleGrabber* grabber = nullptr;
    if (SUCCEEDED(hr))
        hr = CreateAndAddFilter(graph, &m_pGrabber, CLSID_SampleGrabber, L"Sample Grabber");
    if (SUCCEEDED(hr))
        hr = m_pGrabber->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber));
    // Restricting the grabber to the type of the old connection keeps the format on both sides of
    // it unchanged.
    if (SUCCEEDED(hr)) {
        Lock lock(&m_grabberLock);
        hr = grabber->SetMediaType(&m_mt);
    }
    IPin* grabberIn = nullptr;
    IPin* grabberOut = nullptr;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_pGrabber, 0, &grabberIn);
    if (SUCCEEDED(hr))
        hr = graph->Connect(upstream, grabberIn);
    if (SUCCEEDED(hr))
        hr = GetOutputPin(m_pGrabber, 0, &grabberOut);
    if (SUCCEEDED(hr))
        hr = graph->Connect(grabberOut, rendererPin);
    if (SUCCEEDED(hr) && m_pGrabberCB == nullptr) {
        m_pGrabberCB = new (std::nothrow) CDSLibHttpRadioGrabberCB(this);
        if (m_pGrabberCB == nullptr)
            hr = E_OUTOFMEMORY;
    }
    // Method 0 selects SampleCB, which hands over the sample itself and not a copied buffer.
    if (SUCCEEDED(hr))
        hr = grabber->SetCallback(m_pGrabberCB, 0);
    if (SUCCEEDED(hr)) {
        // The new connection may have settled on a different type, so it is read again: both
        // GetLevelSamples and the buffer size depend on it.
        AM_MEDIA_TYPE now = {};
        hr = rendererPin->ConnectionMediaType(&now);
        if (SUCCEEDED(hr)) {
            Lock lock(&m_grabberLock);
            DSLibFreeMediaType(&m_mt);
            m_mt = now;
        }
    }
    if (SUCCEEDED(hr)) {
        Lock lock(&m_grabberLock);
        delete[] m_pLevel;
        m_pLevel = nullptr;
        m_levelCapacity = 0;
        m_levelFill = 0;
        m_levelWrite = 0;
        m_bWrapped = false;
        if (m_mt.pbFormat != nullptr && m_mt.cbFormat >= sizeof(WAVEFORMAT)) {
            const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(m_mt.pbFormat);
            // The buffer holds 4096 blocks: 16-bit stereo has 4 bytes a block, which gives 16384
            // bytes. If the memory cannot be had, that is only traced; playback goes on and
            // OnSample returns S_FALSE.
            DWORD block = wfx->nBlockAlign != 0 ? wfx->nBlockAlign : wfx->nChannels * (wfx->wBitsPerSample / 8);
            DWORD capacity = block * 4096;
            m_pLevel = capacity != 0 ? new (std::nothrow) BYTE[capacity] : nullptr;
            if (m_pLevel != nullptr)
                m_levelCapacity = capacity;
            else
                DSLIB_TRACEHR(E_OUTOFMEMORY);
        }
    }
    SafeRelease(grabberIn);
    SafeRelease(grabberOut);
    SafeRelease(grabber);
    SafeRelease(upstream);
    SafeRelease(rendererPin);
    return hr;
}

HRESULT CDSLibHttpRadio2::TearDownPlayback()
{
    if (m_pRadio == nullptr || m_graph.GetFilterGraph2() == nullptr)
        return E_POINTER;
    // Wakes a worker that is waiting for the stream and makes one that is building give up at its
    // next check, so the Join below is short.
    m_bStop = true;
    SetEvent(m_hEnded);
    // The worker takes the playback lock for its commands: it is joined before that lock is
    // taken, and never by itself.
    if (!OnWorker())
        Join();
    Lock lock(&m_playbackLock);
    ResetQueue();
    // Cleared only after the join, or the worker might miss it. It must be cleared, because
    // BuildAndRunPlayback can build again right after this call and BuildPlaybackLocked refuses
    // while the flag is set.
    m_bStop = false;
    if (m_graph.GetControl() != nullptr)
        m_graph.GetControl()->Stop();
    IGraphBuilder* graph = m_graph.GetGraph();
    RemoveFilters(graph, {&m_pMp3Decoder, &m_pConverter, &m_pRenderer, &m_pGrabber});
    m_bPlaying = false;
    return S_OK;
}

// ---- level samples ------------------------------------------------------------------------------

HRESULT CDSLibHttpRadio2::OnSample(IMediaSample* sample)
{
    // Runs on a streaming thread. It takes only m_grabberLock: the graph is stopped under the
    // playback lock, and that stop can wait for this thread.
    Lock lock(&m_grabberLock);
    BYTE* data = nullptr;
    HRESULT hr = sample != nullptr ? sample->GetPointer(&data) : E_POINTER;
    if (FAILED(hr)) {
        OutputDebugStringA("SampleCB: GetPointer FAILED\n");
        return hr;
    }
    // What the sample holds, not the size of its buffer.
    LONG length = sample->GetActualDataLength();
    if (m_pLevel == nullptr)
        return S_FALSE;
    if (length <= 0)
        return S_OK;
    DWORD n = static_cast<DWORD>(length);
    DWORD cap = m_levelCapacity;
    if (n > cap) {
        memcpy(m_pLevel, data, cap);
        m_levelFill = cap;
        m_bWrapped = true;   // full: later samples keep the newest audio
    } else if (m_bWrapped) {
        // Sliding window: the oldest n bytes drop out in front and the new ones go to the end.
        // With 16384 bytes and samples of 6000, the fill goes 6000, 12000, then 4384 more bytes
        // fit and 1616 are dropped; the fourth sample moves the rest down and lands at offset
        // 10384.
        memmove(m_pLevel, m_pLevel + n, cap - n);
        memcpy(m_pLevel + cap - n, data, n);
        m_levelFill = cap;
    } else if (m_levelFill == 0 || m_levelFill >= cap) {
        memcpy(m_pLevel, data, n);
        m_levelFill = n;
    } else if (m_levelFill + n < cap) {
        memcpy(m_pLevel + m_levelFill, data, n);
        m_levelFill += n;
    } else {
        memcpy(m_pLevel + m_levelFill, data, cap - m_levelFill);
        m_levelFill = cap;
        m_bWrapped = true;
    }
    m_levelWrite = m_levelFill;
    return S_OK;
}

HRESULT CDSLibHttpRadio2::GetLevelSamples(WAVEFORMATEX* pwfx, short* buffer, int wanted, int* count)
{
    Lock lock(&m_grabberLock);
    if (m_pRadio == nullptr || pwfx == nullptr || buffer == nullptr || count == nullptr || m_mt.pbFormat == nullptr ||
        m_mt.cbFormat < sizeof(WAVEFORMAT))
        return E_POINTER;
    // A PCM format block can be shorter than WAVEFORMATEX; clearing first leaves zero in the
    // fields it lacks. The format is filled in even if the call then returns E_FAIL because the
    // buffer is not yet full.
    memset(pwfx, 0, sizeof(WAVEFORMATEX));
    memcpy(pwfx, m_mt.pbFormat, m_mt.cbFormat < sizeof(WAVEFORMATEX) ? m_mt.cbFormat : sizeof(WAVEFORMATEX));
    if (m_pLevel == nullptr || m_levelFill < m_levelCapacity)
        return E_FAIL;
    // wanted counts 16-bit values, not frames. With 16384 bytes held, a request for 1024 copies
    // 2048 bytes, and one for 10000 is cut to 16384 bytes, so count becomes 8192. Zero or a
    // negative number gives count 0. Copying begins at the oldest sample held.
    DWORD bytes = wanted > 0 ? static_cast<DWORD>(wanted) * 2 : 0;
    if (bytes > m_levelFill)
        bytes = m_levelFill;
    memcpy(buffer, m_pLevel, bytes);
    *count = static_cast<int>(bytes / 2);
    return S_OK;
}

// ---- public operations --------------------------------------------------------------------------

HRESULT CDSLibHttpRadio2::Stop()
{
    Lock lock(&m_apiLock);
    if (m_pRadio == nullptr)
        return E_POINTER;
    // Set before the filter is stopped: if the worker starts reception just after that stop, it
    // finds m_bHalt after its wait and stops the filter itself.
    m_bHalt = true;
    m_pRadio->Stop();
    m_bStop = true;
    SetEvent(m_hEnded);
    if (!OnWorker())
        Join();
    TearDownPlayback();
    return S_OK;
}

HRESULT CDSLibHttpRadio2::StartPlayback()
{
    Lock lock(&m_apiLock);
    if (m_pRadio == nullptr)
        return E_POINTER;
    HttpRadioState state = {};
    HRESULT hr = m_pRadio->GetState(&state);
    if (FAILED(hr))
        return hr;
    // With reception running, the result is that of the build itself. Otherwise S_OK or S_FALSE
    // only means that a worker has the command; a later failure to connect or build is not
    // reported here.
    if (state.state[HTTPRADIO_STATE_RUNNING])
        return BuildAndRunPlayback();
    bool started;
    return StartWorker(CMD_PLAY, &started);
}

HRESULT CDSLibHttpRadio2::StopPlayback()
{
    Lock lock(&m_apiLock);
    if (m_pRadio == nullptr)
        return E_POINTER;
    // Ends playback and the worker but does not stop the source filter, so a running reception and
    // its recording go on.
    return TearDownPlayback();
}

HRESULT CDSLibHttpRadio2::StartRecording(bool newFile)
{
    Lock lock(&m_apiLock);
    if (m_pRadio == nullptr)
        return E_POINTER;
    HttpRadioState state = {};
    HRESULT hr = m_pRadio->GetState(&state);
    if (FAILED(hr))
        return hr;
    if (state.state[HTTPRADIO_STATE_RUNNING]) {
        Lock rec(&m_recordingLock);
        m_bNewFile = newFile;
        return m_pRadio->SetRecording(TRUE, newFile);
    }
    if (!IsRunning()) {
        // Stored before the worker exists, because SwitchRecordingOn reads it later on that
        // thread.
        Lock rec(&m_recordingLock);
        m_bNewFile = newFile;
    }
    bool started;
    return StartWorker(CMD_RECORD, &started);
}

HRESULT CDSLibHttpRadio2::StopRecording()
{
    Lock lock(&m_apiLock);
    if (m_pRadio == nullptr)
        return E_POINTER;
    Lock rec(&m_recordingLock);
    return m_pRadio->SetRecording(FALSE, m_bNewFile);
}

HRESULT CDSLibHttpRadio2::SetMute(bool mute)
{
    IBasicAudio* audio = m_graph.GetBasicAudio();
    if (audio == nullptr)
        return E_POINTER;
    HRESULT hr;
    if (mute) {
        long volume = 0;
        // -10000 is silence on DirectShow's scale of hundredths of a decibel. It is not saved, so
        // muting twice keeps the real level: at -600 the first mute saves -600, the second reads
        // -10000 and skips it, and unmuting restores -600.
        if (SUCCEEDED(audio->get_Volume(&volume)) && volume != -10000)
            m_savedVolume = volume;
        hr = audio->put_Volume(-10000);
        m_bMute = true;
    } else {
        hr = audio->put_Volume(m_savedVolume);
        m_bMute = false;
    }
    return hr;
}

HRESULT CDSLibHttpRadio2::GetState(HttpRadioState* state)
{
    Lock lock(&m_apiLock);
    if (state == nullptr || m_pRadio == nullptr)
        return E_POINTER;
    HRESULT hr = m_pRadio->GetState(state);
    // The filter knows nothing of the wrapper's mute, so this entry is written over whatever the
    // filter reported.
    state->state[HTTPRADIO_STATE_OWNER] = m_bMute ? 1 : 0;
    return hr;
}

// Must be the whole body of a method, as it declares a local lock and returns. The filter's call
// finishes before the lock is released. The last line has no semicolon; the user of the macro
// supplies it.
#define DSLIB_RADIO_FORWARD(call)       \
    Lock lock(&m_apiLock);              \
    if (m_pRadio == nullptr)            \
        return E_POINTER;               \
    return m_pRadio->call

HRESULT CDSLibHttpRadio2::SetCallback(HttpRadioInfoBlock* buffer, HWND window, void* userData,
                                      HttpRadioNotifyCallback callback)
{
    Lock lock(&m_apiLock);
    if (m_pRadio == nullptr)
        return E_POINTER;
    {
        // Both values change under the lock NotifyCallback reads them with, so a notification
        // never pairs the new callback with the old data.
        Lock cb(&m_callbackLock);
        m_ownerCallback = callback;
        m_ownerData = userData;
    }
    // The wrapper's own callback stays registered in front of the owner's: it sees the end
    // of every reception.
    return m_pRadio->SetCallback(buffer, window, this, &CDSLibHttpRadio2::NotifyCallback);
}

// The arguments of these setters are passed on unchecked, so the result is the filter's own, or
// E_POINTER when there is no m_pRadio.
HRESULT CDSLibHttpRadio2::SetAllowedFormats(DWORD mask) { DSLIB_RADIO_FORWARD(SetAllowedFormats(mask)); }
HRESULT CDSLibHttpRadio2::SetUrl(const char* url) { DSLIB_RADIO_FORWARD(SetUrl(url)); }
HRESULT CDSLibHttpRadio2::SetPreceedingSucceedingTime(LONG before, LONG after)
{
    DSLIB_RADIO_FORWARD(SetPreceedingSucceedingTime(before, after));
}
HRESULT CDSLibHttpRadio2::SetPathForSaving(const char* folder, const char* pattern)
{
    DSLIB_RADIO_FORWARD(SetPathForSaving(folder, pattern));
}
HRESULT CDSLibHttpRadio2::SetStreamTitlePattern(const char* pattern) { DSLIB_RADIO_FORWARD(SetStreamTitlePattern(pattern)); }
HRESULT CDSLibHttpRadio2::SetSaveTempCopies(BOOL on) { DSLIB_RADIO_FORWARD(SetSaveTempCopies(on)); }
HRESULT CDSLibHttpRadio2::SetDefFileName(const char* name) { DSLIB_RADIO_FORWARD(SetDefFileName(name)); }
HRESULT CDSLibHttpRadio2::SetTrackSplitting(LONG mode, LONG value) { DSLIB_RADIO_FORWARD(SetTrackSplitting(mode, value)); }
HRESULT CDSLibHttpRadio2::AddFilterListEntry(LONG field, const char* text, LONG mode)
{
    DSLIB_RADIO_FORWARD(AddFilterListEntry(field, text, mode));
}
HRESULT CDSLibHttpRadio2::AddIgnoreListEntry(const char* text, LONG position)
{
    DSLIB_RADIO_FORWARD(AddIgnoreListEntry(text, position));
}
