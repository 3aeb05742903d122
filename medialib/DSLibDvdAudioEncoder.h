// DVD audio encoder: turns the audio of DVD-Video titles and audio CD tracks into WAV, Ogg
// Vorbis, Windows Media Audio or MP3 files. The caller fills one DvdAudioJob per output file,
// hands the jobs over and starts the encoder; a worker thread then builds, for each job, the
// output half of one graph (audio writer and, by format, an encoder filter) and, for each
// segment, the source half (DVD source and decoder, or CD audio source and wave parser), runs
// it to its end and reports through four callbacks, all called on the worker thread.
//
// Lock order: the job lock, then the callback lock; neither is held while the worker is
// joined, so a callback may block on the caller's thread (a message box owned by its window)
// while the caller stops the encoder.
#pragma once

#include "DSLibBaseThread.h"
#include "DSLibDvdAudioJob.h"

#include <atomic>
#include <memory>
#include <vector>

class CDSLibGraph;
struct IKwAudioWriter;
struct IKwAudioFormat;
struct IKwAudioTags;

// Each callback gets its user value last and returns a signed 32-bit value.
typedef LONG(CALLBACK* DvdAudioStartedCallback)(LONG zero, DWORD_PTR user);      // < 0: no run
typedef LONG(CALLBACK* DvdAudioFinishedCallback)(HRESULT hrRun, DWORD_PTR user);  // the exit code
typedef LONG(CALLBACK* DvdAudioProgressCallback)(DvdAudioProgress progress, DWORD_PTR user);
typedef LONG(CALLBACK* DvdAudioErrorCallback)(DvdAudioError error, DWORD_PTR user);  // < 0: stop the run

class CDSLibDvdAudioEncoder : public CDSLibBaseThread {
public:
    enum { StateIdle = -1, StateDone = 11, StateRunning = 13 };

    // hr (optional) receives the graph's creation result; a failed encoder refuses Start.
    explicit CDSLibDvdAudioEncoder(HRESULT* hr = nullptr);
    CDSLibDvdAudioEncoder(const CDSLibDvdAudioEncoder&) = delete;
    CDSLibDvdAudioEncoder& operator=(const CDSLibDvdAudioEncoder&) = delete;
    ~CDSLibDvdAudioEncoder() override;

    // The worker: ThreadProc is the thread's work, OnThreadStart and OnThreadExit its ends.
    HRESULT Run() override { return ThreadProc(); }
    HRESULT Finish(HRESULT hrRun) override { return OnThreadExit(hrRun); }
    HRESULT Prepare() override { return OnThreadStart(); }

    // Job list (E_ACCESSDENIED while running).
    virtual HRESULT AddJob(DvdAudioJob job);
    virtual HRESULT ClearJobs();
    virtual HRESULT GetJobCount(int* count);
    virtual HRESULT GetJob(unsigned index, DvdAudioJob* job);
    // E_ACCESSDENIED while running, E_INVALIDARG without jobs, E_FAIL when no thread starts.
    virtual HRESULT Start();
    // Running: asks the worker to end and waits for it (sent messages are served meanwhile);
    // S_OK. Otherwise S_FALSE.
    virtual HRESULT Stop();
    virtual HRESULT Reserved1();
    virtual HRESULT GetState(int* state);
    virtual HRESULT SetStartedCallback(DvdAudioStartedCallback callback, DWORD_PTR user);
    virtual HRESULT SetFinishedCallback(DvdAudioFinishedCallback callback, DWORD_PTR user);
    virtual HRESULT SetProgressCallback(DvdAudioProgressCallback callback, DWORD_PTR user);
    virtual HRESULT SetErrorCallback(DvdAudioErrorCallback callback, DWORD_PTR user);
    // Progress interval in tenths of a second: the pace of the reports and of the reaction
    // to Stop.
    virtual HRESULT SetProgressInterval(int tenths);

protected:
    HRESULT ThreadProc();
    HRESULT OnThreadStart();
    HRESULT OnThreadExit(HRESULT hrRun);

private:
    // ---- chains (DSLibDvdAudioChains.cpp) ----
    HRESULT StopGraph();
    HRESULT TearDownGraph();
    HRESULT BuildOutputChain(DvdAudioJob* job);
    HRESULT NegotiateFormat(DvdAudioJob* job, IKwAudioFormat* format);
    // A new source filter of that class loaded with the segment's path (a DVD folder whose
    // own path fails is tried through its first title set's IFO).
    HRESULT LoadSourceFilter(REFCLSID clsid, const DvdAudioSegment* segment, bool titleSetFallback);
    HRESULT BuildDvdSourceChain(const DvdAudioSegment* segment);
    HRESULT BuildCdSourceChain(const DvdAudioSegment* segment);
    HRESULT AddDecoder(IPin* audioPin);
    HRESULT ApplyAc3Settings();
    HRESULT ConnectSegment(const DvdAudioSegment* segment);
    HRESULT SeekSource();
    void RemoveSourceFilters();
    void SegmentBoundary(const DvdAudioJob* job, int segment, bool begin);
    void ReleaseChain();

    // ---- worker (DSLibDvdAudioEncoder.cpp) ----
    HRESULT BuildSourceChain(const DvdAudioSegment* segment, bool* endRun);
    HRESULT WaitRound(DWORD timeoutMs);
    void DrainEvents();
    void SegmentStarts();
    void ReportProgress(int jobIndex, int segmentIndex, bool segmentEnded);
    void SegmentPosition(LONGLONG bytes, LONGLONG* current, LONGLONG* duration);
    LONG ReportError(HRESULT hr, LPCSTR message, int jobIndex, int segmentIndex);
    void ResetProgress();
    HANDLE WorkerHandle();
    void WaitForWorker(HANDLE thread);

    std::unique_ptr<CDSLibGraph> m_graph;
    int m_state = StateIdle;
    std::atomic<bool> m_abort{false};
    HANDLE m_hAbort = nullptr;   // set with the abort flag, so a wait round ends at once
    CRITICAL_SECTION m_callbackLock;
    int m_intervalMs = 500;
    LONGLONG m_totalDuration = 0;
    DvdAudioProgress m_progress;

    DvdAudioStartedCallback m_started = nullptr;
    DWORD_PTR m_startedUser = 0;
    DvdAudioFinishedCallback m_finished = nullptr;
    DWORD_PTR m_finishedUser = 0;
    DvdAudioProgressCallback m_progressCb = nullptr;
    DWORD_PTR m_progressUser = 0;
    DvdAudioErrorCallback m_error = nullptr;
    DWORD_PTR m_errorUser = 0;

    std::vector<DvdAudioJob> m_jobs;
    CRITICAL_SECTION m_jobLock;

    IBaseFilter* m_pWriter = nullptr;
    IBaseFilter* m_pEncoder = nullptr;
    IBaseFilter* m_pTransformer = nullptr;
    // The cut of each segment to its window, before the encoder (or the writer).
    IBaseFilter* m_pTrim = nullptr;
    class CDSLibDvdAudioTrim* m_trim = nullptr;   // the same object, no reference of its own
    CLSID m_transformerClsid;
    AM_MEDIA_TYPE m_connectType;
    bool m_haveConnectType = false;
    WAVEFORMATEX m_pcmFormat;
    IBaseFilter* m_pSource = nullptr;
    IBaseFilter* m_pDecoder = nullptr;

    // Where the graph tells no position (no clock, a writer without seeking): the segment's
    // length from its source and the writer's bytes when the segment began.
    LONGLONG m_segmentDuration = 0;
    // The running segment's window in its source's time (stop 0: to the end).
    LONGLONG m_windowStart = 0;
    LONGLONG m_windowStop = 0;
    // Where the source is set for it: a little before the window (the decoder's lead-in) to
    // a little after it; 0 and 0: the whole title from its start.
    LONGLONG m_seekStart = 0;
    LONGLONG m_seekStop = 0;
    LONGLONG m_cutStop = 0;       // where the samples end (0: with the title)
    bool m_lpcmDecoder = false;   // the segment's decoder is the LPCM decoder
    LONGLONG m_segmentStartBytes = 0;
};
