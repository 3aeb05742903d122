// Network radio wrapper: plays and records one internet radio station through the network
// radio source filter. The filter's reception is started on the worker thread "HRadio";
// playback and recording asked for before the stream runs are queued and carried out once
// it runs. Playback goes through the DirectSound renderer behind a sample grabber that
// keeps the newest audio for the level meter. A stream whose sample rate differs from the
// sound device's mixing rate is converted to that rate on its way to the renderer (after
// the grabber), by the polyphase converter of the media library: DirectSound's own rate
// conversion would cost several times as much processor time.
#pragma once

#include "DSLibBaseThread.h"
#include "DSLibGraph.h"

#include <KwHttpRadio2.h>

#include <atomic>

class CDSLibHttpRadio2;

// The sample grabber's callback; owned by its wrapper (no reference counting).
class CDSLibHttpRadioGrabberCB : public ISampleGrabberCB {
public:
    explicit CDSLibHttpRadioGrabberCB(CDSLibHttpRadio2* radio) : m_pRadio(radio) {}
    virtual ~CDSLibHttpRadioGrabberCB() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 2; }
    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, long length) override;

private:
    CDSLibHttpRadio2* m_pRadio;
};

class CDSLibHttpRadio2 : public CDSLibBaseThread {
    friend class CDSLibHttpRadioGrabberCB;

public:
    // The graph's failure propagates as its bad_hresult*; other failures end in *phr.
    explicit CDSLibHttpRadio2(HRESULT* phr);
    ~CDSLibHttpRadio2() override;
    CDSLibHttpRadio2(const CDSLibHttpRadio2&) = delete;
    CDSLibHttpRadio2& operator=(const CDSLibHttpRadio2&) = delete;

    HRESULT Run() override;

    HRESULT Stop();
    HRESULT StartPlayback();
    HRESULT StopPlayback();
    HRESULT StartRecording(bool newFile);
    HRESULT StopRecording();
    HRESULT SetMute(bool mute);
    HRESULT GetState(HttpRadioState* state);
    // count: in 16-bit samples; E_FAIL until the level buffer was filled once.
    HRESULT GetLevelSamples(WAVEFORMATEX* pwfx, short* buffer, int wanted, int* count);

    HRESULT SetCallback(HttpRadioInfoBlock* buffer, HWND window, void* userData, HttpRadioNotifyCallback callback);
    HRESULT SetAllowedFormats(DWORD mask);
    HRESULT SetUrl(const char* url);
    HRESULT SetPreceedingSucceedingTime(LONG secondsBefore, LONG secondsAfter);
    HRESULT SetPathForSaving(const char* folder, const char* pattern);
    HRESULT SetStreamTitlePattern(const char* pattern);
    HRESULT SetSaveTempCopies(BOOL on);
    HRESULT SetDefFileName(const char* name);
    HRESULT SetTrackSplitting(LONG mode, LONG value);
    HRESULT AddFilterListEntry(LONG field, const char* text, LONG mode);
    HRESULT AddIgnoreListEntry(const char* text, LONG position);

    // For tests and diagnostics.
    CDSLibGraph& GetGraph() { return m_graph; }
    void SetStartTimeout(DWORD milliseconds) { m_startTimeout = milliseconds; }

private:
    struct QueueSlot {
        int command;
        bool used;
    };
    enum { CMD_PLAY = 1, CMD_RECORD = 2, QUEUE_SLOTS = 2 };

    void Queue(int command);
    int Next();
    void ResetQueue();
    HRESULT StartWorker(int command, bool* started);
    HRESULT BuildAndRunPlayback();
    HRESULT BuildPlaybackLocked();   // under the playback lock, nothing playing
    // Source -> grabber -> rate converter -> renderer, the renderer taking `rate`.
    HRESULT ConnectThroughConverter(IPin* sourcePin, const WAVEFORMATEX& wfx, DWORD rate);
    HRESULT InsertGrabber(IBaseFilter* renderer);
    HRESULT TearDownPlayback();
    HRESULT SwitchRecordingOn();
    HRESULT WaitForStream();
    bool OnWorker() const;
    HRESULT OnSample(IMediaSample* sample);
    static LONG STDMETHODCALLTYPE NotifyCallback(const HttpRadioStationInfo* info, void* userData);

    CDSLibGraph m_graph;
    LONG m_savedVolume = 0;
    bool m_bMute = false;
    DWORD m_startTimeout = 20000;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bHalt{false};   // Stop was asked for: no reception may stay started
    QueueSlot m_queue[QUEUE_SLOTS];
    int m_slotCount = QUEUE_SLOTS;
    bool m_bOverflow = false;
    CRITICAL_SECTION m_queueLock;
    CRITICAL_SECTION m_apiLock;
    HANDLE m_hEnded = nullptr;
    HANDLE m_hStarted = nullptr;
    CRITICAL_SECTION m_playbackLock;
    std::atomic<bool> m_bPlaying{false};
    CRITICAL_SECTION m_recordingLock;
    bool m_bNewFile = false;
    IBaseFilter* m_pSource = nullptr;
    IBaseFilter* m_pMp3Decoder = nullptr;
    IBaseFilter* m_pRenderer = nullptr;
    IBaseFilter* m_pConverter = nullptr;   // only while the stream's rate is not the device's
    IKWHttpRadio2* m_pRadio = nullptr;
    CDSLibHttpRadioGrabberCB* m_pGrabberCB = nullptr;
    IBaseFilter* m_pGrabber = nullptr;
    AM_MEDIA_TYPE m_mt = {};
    CRITICAL_SECTION m_grabberLock;
    BYTE* m_pLevel = nullptr;
    DWORD m_levelCapacity = 0;
    DWORD m_levelFill = 0;
    DWORD m_levelWrite = 0;
    bool m_bWrapped = false;
    // The owner's notification callback, called behind the wrapper's own.
    CRITICAL_SECTION m_callbackLock;
    HttpRadioNotifyCallback m_ownerCallback = nullptr;
    void* m_ownerData = nullptr;
};
