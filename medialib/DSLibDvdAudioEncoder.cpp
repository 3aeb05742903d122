// DVD audio encoder: the caller's interface, the worker and its reports.
#include "DSLibDvdAudioEncoder.h"
#include "DSLibLock.h"

#include "DSLibGraph.h"
#include "DSLibPcmConverter.h"
#include "DSLibTrace.h"

#include <DvdPlusInterfaces.h>
#include <KwAudioFilters.h>

#include <algorithm>
#include <cstring>

using dslib::Lock;

namespace {

// Copies text cut to `size` bytes (at most size - 1 characters and a zero).
void CopyCut(char* dest, size_t size, LPCSTR text)
{
    size_t n = text ? strlen(text) : 0;
    if (n > size - 1)
        n = size - 1;
    if (n)
        memcpy(dest, text, n);
    dest[n] = '\0';
}

const char kMsgOpen[] = "Can't open segments source part segment...";
const char kMsgConnect[] = "Can't connect segment...";
const char kMsgStart[] = "Can't start convertion...";
const char kMsgStop[] = "Can't stop convertion...";

} // namespace

CDSLibDvdAudioEncoder::CDSLibDvdAudioEncoder(HRESULT* phr)
{
    InitializeCriticalSection(&m_callbackLock);
    InitializeCriticalSection(&m_jobLock);
    ZeroMemory(&m_progress, sizeof(m_progress));
    ZeroMemory(&m_connectType, sizeof(m_connectType));
    ZeroMemory(&m_pcmFormat, sizeof(m_pcmFormat));
    // Decoders give 16-bit PCM at their own rate and channel count; the converter makes the
    // job's layout of it.
    m_transformerClsid = CLSID_DSLibPcmConverter;
    m_hAbort = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetName("DvdAudioEncoder");
    HRESULT hr = S_OK;
    try {
        m_graph.reset(new CDSLibGraph());
    } catch (bad_hresult* e) {
        hr = e->hr;
        delete e;
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        DSLIB_TRACEHR(hr);
    if (phr)
        *phr = hr;
}

CDSLibDvdAudioEncoder::~CDSLibDvdAudioEncoder()
{
    // The worker uses this object's members: it ends before any of them goes.
    m_abort = true;
    if (m_hAbort)
        SetEvent(m_hAbort);
    WaitForWorker(WorkerHandle());
    TearDownGraph();
    m_graph.reset();
    if (m_hAbort)
        CloseHandle(m_hAbort);
    DeleteCriticalSection(&m_jobLock);
    DeleteCriticalSection(&m_callbackLock);
}

// ---- job list and control --------------------------------------------------------------------

HRESULT CDSLibDvdAudioEncoder::AddJob(DvdAudioJob job)
{
    Lock lock(&m_jobLock);
    if (m_state == StateRunning)
        return E_ACCESSDENIED;
    m_jobs.push_back(std::move(job));
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::ClearJobs()
{
    Lock lock(&m_jobLock);
    if (m_state == StateRunning)
        return E_ACCESSDENIED;
    m_jobs.clear();
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetJobCount(int* count)
{
    if (!count)
        return E_POINTER;
    Lock lock(&m_jobLock);
    *count = static_cast<int>(m_jobs.size());
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetJob(unsigned index, DvdAudioJob* job)
{
    if (!job)
        return E_POINTER;
    Lock lock(&m_jobLock);
    if (index >= m_jobs.size())
        return E_INVALIDARG;
    *job = m_jobs[index];
    return S_OK;
}

void CDSLibDvdAudioEncoder::ResetProgress()
{
    // A job without segments (total -1) makes the total unknown: overall progress stays 0.
    m_totalDuration = 0;
    bool known = true;
    for (const DvdAudioJob& job : m_jobs) {
        if (job.m_totalDuration < 0)
            known = false;
        else
            m_totalDuration += job.m_totalDuration;
    }
    if (!known)
        m_totalDuration = 0;
    // Always a clean record: no count or path of the last run may show.
    ZeroMemory(&m_progress, sizeof(m_progress));
    m_progress.nJobCount = static_cast<LONG>(m_jobs.size());
}

HRESULT CDSLibDvdAudioEncoder::Start()
{
    for (int attempt = 0;; ++attempt) {
        HANDLE finishing = nullptr;
        {
            Lock lock(&m_jobLock);
            if (m_state == StateRunning)
                return E_ACCESSDENIED;
            if (IsRunning()) {
                // The worker is past its work (its finished callback may still be under way):
                // it ends by itself. Waited for once, without the lock; never by the worker.
                if (attempt > 0 || GetCurrentThreadId() == m_dwThreadId)
                    return E_ACCESSDENIED;
                finishing = WorkerHandle();
            } else {
                if (m_jobs.empty())
                    return E_INVALIDARG;
                if (!m_graph || !m_hAbort)
                    return E_FAIL;
                ResetProgress();
                m_abort = false;
                ResetEvent(m_hAbort);
                // Running from here on, so that a second Start or a job change is refused at once.
                const int previous = m_state;
                m_state = StateRunning;
                if (!CDSLibBaseThread::Start()) {
                    m_state = previous;
                    return DSLIB_TRACEHR(E_FAIL);
                }
                return S_OK;
            }
        }
        WaitForWorker(finishing);
    }
}

HRESULT CDSLibDvdAudioEncoder::Stop()
{
    HANDLE thread = nullptr;
    {
        Lock lock(&m_jobLock);
        if (m_state == StateIdle || m_state == StateDone || !IsRunning())
            return S_FALSE;
        m_abort = true;
        SetEvent(m_hAbort);
        thread = WorkerHandle();
    }
    // The lock is free while the worker ends: a callback may need it, or may wait for this
    // thread to serve a sent message (a message box owned by one of its windows).
    WaitForWorker(thread);
    Lock lock(&m_jobLock);
    m_state = StateDone;
    return S_OK;
}

// A handle of our own on the worker (null without one), so that waiting needs no lock.
HANDLE CDSLibDvdAudioEncoder::WorkerHandle()
{
    HANDLE own = nullptr;
    HANDLE h = m_hThread.load();
    if (h && !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0))
        own = nullptr;
    return own;
}

// Waits for the worker's end while serving messages sent to this thread, then joins it.
void CDSLibDvdAudioEncoder::WaitForWorker(HANDLE thread)
{
    if (thread) {
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r != WAIT_OBJECT_0 + 1)
                break;
            MSG msg;
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);   // serves sent messages
        }
        CloseHandle(thread);
    }
    Join();
}

HRESULT CDSLibDvdAudioEncoder::Reserved1()
{
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetState(int* state)
{
    if (state) {
        Lock lock(&m_jobLock);
        *state = m_state;
    }
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::SetStartedCallback(DvdAudioStartedCallback callback, DWORD_PTR user)
{
    Lock lock(&m_callbackLock);
    m_started = callback;
    m_startedUser = callback ? user : 0;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::SetFinishedCallback(DvdAudioFinishedCallback callback, DWORD_PTR user)
{
    Lock lock(&m_callbackLock);
    m_finished = callback;
    m_finishedUser = callback ? user : 0;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::SetProgressCallback(DvdAudioProgressCallback callback, DWORD_PTR user)
{
    Lock lock(&m_callbackLock);
    m_progressCb = callback;
    m_progressUser = callback ? user : 0;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::SetErrorCallback(DvdAudioErrorCallback callback, DWORD_PTR user)
{
    Lock lock(&m_callbackLock);
    m_error = callback;
    m_errorUser = callback ? user : 0;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::SetProgressInterval(int tenths)
{
    m_intervalMs = tenths * 100;
    return S_OK;
}

// ---- worker ----------------------------------------------------------------------------------

HRESULT CDSLibDvdAudioEncoder::OnThreadStart()
{
    {
        Lock lock(&m_jobLock);
        m_state = StateRunning;
    }
    DvdAudioStartedCallback callback;
    DWORD_PTR user;
    {
        Lock lock(&m_callbackLock);
        callback = m_started;
        user = m_startedUser;
    }
    HRESULT hr = callback ? static_cast<HRESULT>(callback(0, user)) : S_FALSE;
    if (FAILED(hr)) {
        // A refused run leaves an encoder that can start again; no finished callback comes.
        Lock lock(&m_jobLock);
        m_state = StateIdle;
    }
    return hr;
}

HRESULT CDSLibDvdAudioEncoder::OnThreadExit(HRESULT hrRun)
{
    {
        Lock lock(&m_jobLock);
        m_state = StateDone;
    }
    HRESULT hrTear = TearDownGraph();
    DvdAudioFinishedCallback callback;
    DWORD_PTR user;
    {
        Lock lock(&m_callbackLock);
        callback = m_finished;
        user = m_finishedUser;
    }
    return callback ? static_cast<HRESULT>(callback(hrRun, user)) : hrTear;
}

// Events still queued from the last run: its completion is not this run's.
void CDSLibDvdAudioEncoder::DrainEvents()
{
    IMediaEventEx* events = m_graph->GetEventEx();
    if (!events)
        return;
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)
        events->FreeEventParams(code, p1, p2);
}

// One wait for the run's end, bounded by the progress interval: S_OK with the run's end,
// E_ABORT when the time ran out or a stop was asked for. The events are read from the queue,
// since the graph's own completion wait can still be signalled by the last run.
HRESULT CDSLibDvdAudioEncoder::WaitRound(DWORD timeoutMs)
{
    IMediaEventEx* events = m_graph->GetEventEx();
    if (!events)
        return E_POINTER;
    OAEVENT queued = 0;
    if (FAILED(events->GetEventHandle(&queued)) || !queued)
        return E_POINTER;
    HANDLE handles[2] = {reinterpret_cast<HANDLE>(queued), m_hAbort};
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs || m_abort)
            return E_ABORT;
        DWORD r = WaitForMultipleObjects(2, handles, FALSE, timeoutMs - spent);
        if (r != WAIT_OBJECT_0)
            return E_ABORT;   // time-out, or a stop was asked for
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            events->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE || code == EC_USERABORT)
                return S_OK;
            if (code == EC_ERRORABORT)
                return FAILED(static_cast<HRESULT>(p1)) ? static_cast<HRESULT>(p1) : E_FAIL;
        }
    }
}

HRESULT CDSLibDvdAudioEncoder::BuildSourceChain(const DvdAudioSegment* segment, bool* endRun)
{
    *endRun = false;
    if (segment->m_excluded)
        return E_FAIL;
    if (IsEqualGUID(segment->m_sourceKind, DSLIB_SOURCEKIND_DVD))
        return BuildDvdSourceChain(segment);
    if (!segment->m_enabled)
        return E_FAIL;
    if (IsEqualGUID(segment->m_sourceKind, DSLIB_SOURCEKIND_AUDIOCD))
        return BuildCdSourceChain(segment);
    *endRun = true;
    return E_INVALIDARG;
}

HRESULT CDSLibDvdAudioEncoder::ThreadProc()
{
    IMediaControl* control = m_graph->GetControl();
    HRESULT hr = control->Stop();
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    IMediaFilter* filter = nullptr;
    if (SUCCEEDED(m_graph->GetGraph()->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter)))) {
        filter->SetSyncSource(nullptr);
        filter->Release();
    }
    hr = control->Stop();
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    if (m_jobs.empty())
        return E_FAIL;

    for (size_t j = 0; j < m_jobs.size(); ++j) {
        if (m_abort)
            return S_FALSE;
        const int jobIndex = static_cast<int>(j);
        DvdAudioJob* job = &m_jobs[j];
        hr = TearDownGraph();
        if (FAILED(hr))
            return hr;
        // A job whose output cannot be made is skipped, and said: a user must not find it
        // done without a file.
        hr = BuildOutputChain(job);
        if (FAILED(hr)) {
            if (ReportError(hr, kMsgStart, jobIndex, 0) < 0)
                m_abort = true;
            continue;
        }
        bool reported = false;   // a failure of this job went to the error callback
        m_progress.nBitrate = job->m_bitrate;
        m_progress.nChannels = job->m_channels;
        m_progress.nSampleRate = job->m_sampleRate;

        for (int s = 0; s < job->GetSegmentCount() && !m_abort; ++s) {
            const DvdAudioSegment* segment = job->GetSegment(s);
            bool endRun = false;
            LPCSTR message = kMsgOpen;
            hr = BuildSourceChain(segment, &endRun);
            if (endRun)
                return DSLIB_TRACEHR(hr);
            if (SUCCEEDED(hr)) {
                message = kMsgConnect;
                hr = ConnectSegment(segment);
            }
            if (SUCCEEDED(hr)) {
                message = kMsgStart;
                DrainEvents();
                SegmentStarts();
                SegmentBoundary(job, s, true);
                hr = control->Run();
                if (SUCCEEDED(hr))
                    SegmentBoundary(job, s, false);
            }
            if (FAILED(hr)) {
                reported = true;
                if (ReportError(hr, message, jobIndex, s) < 0)
                    m_abort = true;
                StopGraph();
                break;   // the job's remaining segments are skipped
            }

            HRESULT hrWait = E_ABORT;
            while (hrWait == E_ABORT && !m_abort) {
                hrWait = WaitRound(static_cast<DWORD>(m_intervalMs > 0 ? m_intervalMs : 1));
                ReportProgress(jobIndex, s, hrWait == S_OK);
                Sleep(0);
            }
            if (m_abort && hrWait == E_ABORT)
                SegmentBoundary(job, job->GetSegmentCount() - 1, false);
            hr = StopGraph();
            if (FAILED(hr)) {
                reported = true;
                if (ReportError(hr, kMsgStop, jobIndex, s) >= 0)
                    return hr;
                m_abort = true;
            }
            // A run the graph ended with an error is no finished segment: said, not hidden.
            if (FAILED(hrWait) && hrWait != E_ABORT) {
                reported = true;
                if (ReportError(hrWait, kMsgStart, jobIndex, s) < 0)
                    m_abort = true;
                break;
            }
        }
        if (m_pWriter) {
            IKwAudioWriter* writer = nullptr;
            if (SUCCEEDED(m_pWriter->QueryInterface(IID_IKwAudioWriter, reinterpret_cast<void**>(&writer)))) {
                // The writer holds the file's tail (a short title: all of it) until it is
                // finalised: a failure here leaves no file, and is reported as any other.
                HRESULT hrFinal = writer->Finalize();
                LONGLONG bytes = 0;
                if (FAILED(hrFinal) || FAILED(writer->GetBytesWritten(&bytes)))
                    bytes = 0;
                {
                    Lock lock(&m_jobLock);   // GetJob may copy the job meanwhile
                    job->m_bytesWritten = bytes;
                }
                writer->Release();
                if (FAILED(hrFinal) && !reported &&
                    ReportError(DSLIB_TRACEHR(hrFinal), kMsgStop, jobIndex, job->GetSegmentCount() - 1) < 0)
                    m_abort = true;
            }
        }
    }
    return m_abort ? S_FALSE : S_OK;
}

// Remembers where the segment begins: the writer's bytes and the source's selection length.
void CDSLibDvdAudioEncoder::SegmentStarts()
{
    m_segmentStartBytes = 0;
    m_segmentDuration = 0;
    IKwAudioWriter* writer = nullptr;
    if (m_pWriter && SUCCEEDED(m_pWriter->QueryInterface(IID_IKwAudioWriter, reinterpret_cast<void**>(&writer)))) {
        LONGLONG bytes = 0;
        if (SUCCEEDED(writer->GetBytesWritten(&bytes)))
            m_segmentStartBytes = bytes;
        writer->Release();
    }
    IDvdPlusControls2* controls = nullptr;
    if (m_pSource && SUCCEEDED(m_pSource->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls)))) {
        REFERENCE_TIME length = 0;
        if (SUCCEEDED(controls->GetSelectionDuration(&length)) && length > 0)
            m_segmentDuration = length;
        controls->Release();
    }
}

// ---- reports ---------------------------------------------------------------------------------

// The segment's position when the graph cannot tell it: its length from the source's
// selection, the position from the bytes written since the segment began (PCM at its byte
// rate, encoded output at the accepted bitrate), never past the length.
void CDSLibDvdAudioEncoder::SegmentPosition(LONGLONG bytes, LONGLONG* current, LONGLONG* duration)
{
    *duration = m_segmentDuration;
    LONGLONG rate = m_pEncoder ? static_cast<LONGLONG>(m_progress.nBitrate) * 1000 / 8
                               : static_cast<LONGLONG>(m_pcmFormat.nAvgBytesPerSec);
    LONGLONG grown = bytes - m_segmentStartBytes;
    *current = rate > 0 && grown > 0 ? grown * 10000000 / rate : 0;
    if (*duration > 0 && *current > *duration)
        *current = *duration;
}

void CDSLibDvdAudioEncoder::ReportProgress(int jobIndex, int segmentIndex, bool segmentEnded)
{
    IMediaSeeking* seeking = m_graph->GetSeeking();
    LONGLONG current = 0, stop = 0, duration = 0;
    bool known = seeking && SUCCEEDED(seeking->GetPositions(&current, &stop)) &&
                 SUCCEEDED(seeking->GetDuration(&duration)) && duration > 0;
    if (known && m_windowStop > m_windowStart) {   // a chapter's window of its title
        duration = m_windowStop - m_windowStart;
        current = std::min(std::max<LONGLONG>(current - m_windowStart, 0), duration);
    }
    const DvdAudioJob& job = m_jobs[static_cast<size_t>(jobIndex)];
    const DvdAudioSegment* segment = job.GetSegment(segmentIndex);
    m_progress.nJob = jobIndex;
    m_progress.nSegment = segmentIndex;

    IKwAudioWriter* writer = nullptr;
    if (m_pWriter)
        m_pWriter->QueryInterface(IID_IKwAudioWriter, reinterpret_cast<void**>(&writer));
    auto readBytes = [&]() {
        LONGLONG bytes = 0;
        if (!writer || FAILED(writer->GetBytesWritten(&bytes)))
            return;
        {
            Lock lock(&m_jobLock);   // GetJob may copy the job meanwhile
            m_jobs[static_cast<size_t>(jobIndex)].m_bytesWritten = bytes;
        }
        m_progress.llJobBytes = bytes;
        LONGLONG all = 0;
        for (int i = 0; i <= jobIndex; ++i)
            all += m_jobs[static_cast<size_t>(i)].m_bytesWritten;
        m_progress.llTotalBytes = all;
    };
    readBytes();
    if (!known) {
        SegmentPosition(m_progress.llJobBytes, &current, &duration);
        if (segmentEnded)
            current = duration;
    }
    CopyCut(m_progress.szSourcePath, sizeof(m_progress.szSourcePath), segment ? segment->GetSourcePath() : "");
    CopyCut(m_progress.szOutputPath, sizeof(m_progress.szOutputPath), job.GetOutputPath());

    LONGLONG done = 0;
    for (int i = 0; i < jobIndex; ++i)
        if (m_jobs[static_cast<size_t>(i)].m_totalDuration > 0)
            done += m_jobs[static_cast<size_t>(i)].m_totalDuration;
    for (int s = 0; s < segmentIndex; ++s) {
        const DvdAudioSegment* earlier = job.GetSegment(s);
        if (earlier && earlier->m_stop - earlier->m_start > 0)
            done += earlier->m_stop - earlier->m_start;
    }
    done += current;
    m_progress.nProgress = 0;
    m_progress.nReserved1 = 0;
    m_progress.nSegmentProgress = 0;
    if (duration > 0)
        m_progress.nSegmentProgress = static_cast<LONG>(current * 1000 / duration);
    if (m_totalDuration != 0)
        m_progress.nProgress = static_cast<LONG>(done * 1000 / m_totalDuration);
    readBytes();
    if (writer)
        writer->Release();

    DvdAudioProgressCallback callback;
    DWORD_PTR user;
    {
        Lock lock(&m_callbackLock);
        callback = m_progressCb;
        user = m_progressUser;
    }
    if (callback) {
        DvdAudioProgress copy = m_progress;
        callback(copy, user);
    }
}

LONG CDSLibDvdAudioEncoder::ReportError(HRESULT hr, LPCSTR message, int jobIndex, int segmentIndex)
{
    if (SUCCEEDED(hr))
        return 0;
    DvdAudioError error;
    ZeroMemory(&error, sizeof(error));
    error.hr = hr;
    AMGetErrorTextA(hr, error.szErrorText, sizeof(error.szErrorText));
    error.szErrorText[sizeof(error.szErrorText) - 1] = '\0';
    CopyCut(error.szMessage, sizeof(error.szMessage), message);
    const DvdAudioJob& job = m_jobs[static_cast<size_t>(jobIndex)];
    const DvdAudioSegment* segment = job.GetSegment(segmentIndex);
    CopyCut(error.szOutputPath, sizeof(error.szOutputPath), job.GetOutputPath());
    error.nJob = jobIndex;
    error.nSegment = segmentIndex;
    if (segment) {
        CopyCut(error.szSourcePath, sizeof(error.szSourcePath), segment->GetSourcePath());
        error.bExcluded = segment->m_excluded ? 1 : 0;
        error.bDvd = IsEqualGUID(segment->m_sourceKind, DSLIB_SOURCEKIND_DVD) ? 1 : 0;
        error.nTitle = segment->m_title;
        error.nReserved = segment->m_reserved;
    }
    DvdAudioErrorCallback callback;
    DWORD_PTR user;
    {
        Lock lock(&m_callbackLock);
        callback = m_error;
        user = m_errorUser;
    }
    return callback ? callback(error, user) : 0;
}
