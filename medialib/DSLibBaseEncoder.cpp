/*
 * Runs an encoding graph on a worker thread and reports how it ended. Start checks that a source
 * and a writer exist, gives the writer its output path and launches the worker; Run then starts
 * the graph, polls for its completion, finalizes the writer and delivers the result. Stop and the
 * destructor end the worker through the same pair of steps: the abort flag and a stop of the
 * graph, followed by a join. The settings and control calls share one lock, which the worker loop
 * does not take.
 */
#include "DSLibBaseEncoder.h"
#include "DSLibTrace.h"

#include <ctime>

// A caller that passes no result or statistics record gets the ones inside the encoder, so the
// code that fills them needs no separate case.
CDSLibBaseEncoder::CDSLibBaseEncoder(LPCSTR name, IUnknown* outer, EncoderStatistics* statistics, EncoderResult* result, int mode)
    : CDSLibBaseObject(name, outer), m_pSource(nullptr), m_sourceKind(-1), m_pWriter(nullptr), m_writerKind(-1),
      m_pPreview(nullptr), m_pGraph(nullptr), m_bAbort(false), m_state(DSLIB_ENCODER_IDLE), m_mode(mode),
      m_pResult(result != nullptr ? result : &m_ownResult),
      m_pStatistics(statistics != nullptr ? statistics : &m_ownStatistics), m_completionCallback(nullptr),
      m_completionUser(nullptr), m_completionWindow(nullptr), m_completionMessage(0), m_progressCallback(nullptr),
      m_progressUser(nullptr), m_progressInterval(1000), m_progressWindow(nullptr), m_progressMessage(0),
      m_pProgress(nullptr), m_startTime(0), m_outputMode(0)
{
    InitializeCriticalSection(&m_encoderLock);
    m_szOutputPath[0] = L'\0';
    try {
        m_pGraph = new CDSLibGraph();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the lock has to
        // be deleted here.
        DeleteCriticalSection(&m_encoderLock);
        throw;
    }
    m_pProgress = new CDSLibMpeg12EncoderProgress(this);
}

void CDSLibBaseEncoder::EndWorker()
{
    // A graph that never completes would hold the worker for ever: it is told to end and
    // the graph stopped before the join.
    m_bAbort = true;
    if (m_pGraph != nullptr && m_pGraph->GetControl() != nullptr)
        m_pGraph->GetControl()->Stop();
    // The worker's graph calls may wait on a window of this thread (the preview's video
    // renderer): messages sent to this thread are handled while it is waited for.
    HANDLE thread = m_hThread.load();
    // WAIT_OBJECT_0 + 1 means that a sent message is pending and the loop goes on; WAIT_OBJECT_0
    // means that the thread has ended.
    while (thread != nullptr &&
           MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        // The peek itself delivers the pending sent messages. With PM_NOREMOVE, posted messages
        // stay queued for the thread's own message loop.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    Join();
}

// The worker must have ended before anything it uses is deleted, and the lock goes last because
// Stop and PreviewStop take it. Stop can return without joining, in mode 0 for instance, so
// EndWorker follows in every case. Virtual calls made here reach this class's versions, not those
// of a derived class.
CDSLibBaseEncoder::~CDSLibBaseEncoder()
{
    Stop();
    PreviewStop();
    EndWorker();
    delete m_pProgress;
    m_pProgress = nullptr;
    delete m_pSource;
    m_pSource = nullptr;
    delete m_pWriter;
    m_pWriter = nullptr;
    delete m_pPreview;
    m_pPreview = nullptr;
    delete m_pGraph;
    m_pGraph = nullptr;
    DeleteCriticalSection(&m_encoderLock);
}

STDMETHODIMP CDSLibBaseEncoder::NonDelegatingQueryInterface(REFIID, void** ppv)
{
    return ppv == nullptr ? E_POINTER : E_FAIL;
}

// The worker's body. Returns the event code that ended the graph, or 0 when the abort flag ended
// the loop before one was read.
HRESULT CDSLibBaseEncoder::Run()
{
    IMediaControl* control = m_pGraph->GetControl();
    control->Stop();
    HRESULT hr = control->Run();
    // A graph that does not start leaves here with the state back at idle: the result record is
    // not filled and no completion is reported.
    if (FAILED(hr)) {
        m_state = DSLIB_ENCODER_IDLE;
        return DSLIB_TRACEHR(hr);
    }
    m_state = DSLIB_ENCODER_RUNNING;
    m_bAbort = false;
    long code = 0;
    IMediaEvent* events = m_pGraph->GetEvent();
    while (!m_bAbort) {
        long last = 0;
        // E_ABORT only says that the 200 ms have passed, and the abort flag is looked at again.
        // Any other answer ends the loop, including the failure given when the graph was stopped
        // from outside.
        if (events->WaitForCompletion(200, &last) != E_ABORT) {
            code = last;
            m_bAbort = true;
        }
        Sleep(0);
    }
    OAFilterState state = State_Running;
    // Anything but a confirmed stop, a state change still under way included, leads to another
    // stop, so that the writer is finalized after the graph was told to end.
    if (control->GetState(0, &state) != S_OK || state != State_Stopped)
        control->Stop();
    m_pProgress->Stop();
    if (m_pWriter != nullptr)
        m_pWriter->Finalize();
    // Whole seconds: a start at 1000 and an end at 1090 give 90.
    LONGLONG elapsed = (LONGLONG)((LONG)time(nullptr) - m_startTime);
    if (m_pResult != nullptr) {
        m_pResult->SetElapsed(elapsed);
        m_pResult->SetCode(code);
    }
    // Runs on the worker thread while the state is still DSLIB_ENCODER_RUNNING; DSLIB_ENCODER_DONE
    // is set only after both reports.
    if (m_completionCallback != nullptr)
        m_completionCallback(m_pResult, m_completionUser);
    // The message carries the pointer, not a copy, so the record must still exist when the window
    // handles it. The encoder's own record goes away with the encoder.
    if (m_completionWindow != nullptr)
        PostMessageA(m_completionWindow, m_completionMessage, 0, (LPARAM)m_pResult);
    m_state = DSLIB_ENCODER_DONE;
    return code;
}

// Stops the graph whatever the run returned, and always answers 0.
HRESULT CDSLibBaseEncoder::Finish(HRESULT)
{
    m_pGraph->GetControl()->Stop();
    return 0;
}

// The base creates neither a source nor a writer. Until a derived class has set both, Start
// answers E_POINTER.
HRESULT CDSLibBaseEncoder::SetSourceType(int) { return E_NOTIMPL; }
HRESULT CDSLibBaseEncoder::SetWriterType(int) { return E_NOTIMPL; }

// Copies the writer's counters, its file name and the elapsed seconds into the statistics record
// in use. Parts that cannot be read keep their earlier values, and the answer is S_OK all the
// same.
HRESULT CDSLibBaseEncoder::UpdateStatistics()
{
    EncoderStatistics* statistics = m_pStatistics;
    GUID format = GUID_NULL;
    IMediaSeeking* seeking = m_pGraph->GetSeeking();
    if (seeking != nullptr && SUCCEEDED(seeking->GetTimeFormat(&format)))
        statistics->SetTimeFormat(format);
    if (m_pWriter != nullptr) {
        LONGLONG a = 0, b = 0;
        m_pWriter->GetCounterPair(&a, &b);
        statistics->SetCounters(a, b);
        statistics->SetCounterD(m_pWriter->GetFirstCounter());
        statistics->SetCounterC(m_pWriter->GetSecondCounter());
        LPWSTR name = nullptr;
        if (SUCCEEDED(m_pWriter->GetFileName(&name, 0)) && name != nullptr) {
            if (wcslen(name) > 1) {
                char narrow[MAX_PATH];
                if (SUCCEEDED(ToNarrowFileApi(narrow, MAX_PATH, name)))
                    statistics->SetFileName(narrow);
            }
            // The writer hands out the name in COM task memory, which is freed here whether or not
            // the name was used.
            CoTaskMemFree(name);
        }
    }
    statistics->SetElapsed((LONGLONG)((LONG)time(nullptr) - m_startTime));
    return S_OK;
}

DSLibLog* CDSLibBaseEncoder::GetLog() { return &m_pGraph->GetLog(); }

HRESULT CDSLibBaseEncoder::GetSourceType(int* kind)
{
    if (kind == nullptr)
        return E_POINTER;
    *kind = m_sourceKind;
    return S_OK;
}

int CDSLibBaseEncoder::GetMode() { return m_mode; }

// S_OK means that the worker was launched, not that the graph runs; a graph that fails to start
// shows later through GetState.
HRESULT CDSLibBaseEncoder::Start()
{
    Lock lock(&m_encoderLock);
    if (m_pWriter == nullptr || m_pSource == nullptr)
        return E_POINTER;
    if (!m_pSource->GetReservedFlag()) {
        m_pGraph->GetControl()->Stop();
        IMediaFilter* filter = nullptr;
        if (SUCCEEDED(m_pGraph->GetGraph()->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter)))) {
            // Without a reference clock the graph runs as fast as its filters can work rather than
            // at playback speed.
            filter->SetSyncSource(nullptr);
            filter->Release();
        }
    }
    // Applies the stored path even if SetOutputFile was called before the writer existed, and
    // reports a refusal that SetOutputFile does not pass on.
    HRESULT hr = m_pWriter->SetFileName(m_szOutputPath, m_outputMode);
    if (FAILED(hr))
        return hr;
    m_startTime = (LONG)time(nullptr);
    m_pGraph->SetSeeking(nullptr);
    if (IsRunning())
        return S_OK;
    if (!CDSLibBaseThread::Start())
        return E_FAIL;
    return hr;
}

HRESULT CDSLibBaseEncoder::Stop()
{
    Lock lock(&m_encoderLock);
    if (m_mode == 0)
        return VFW_E_WRONG_STATE;
    if (m_state == DSLIB_ENCODER_IDLE || m_state == DSLIB_ENCODER_DONE || !IsRunning())
        return S_FALSE;
    HRESULT hr = m_pGraph->GetControl()->Stop();
    m_bAbort = true;
    // Joined only if the graph did stop. The lock is held during the join, so a completion
    // callback must not call methods of the encoder that take it.
    if (SUCCEEDED(hr)) {
        Join();
        m_pGraph->SetSeeking(nullptr);
    }
    return hr;
}

HRESULT CDSLibBaseEncoder::SetPosition(REFERENCE_TIME)
{
    Lock lock(&m_encoderLock);
    return m_state == DSLIB_ENCODER_RUNNING ? S_FALSE : VFW_E_WRONG_STATE;
}

// Answers only in mode 0. Either pointer may be null, and a value that cannot be read is given as
// 0 with S_OK.
HRESULT CDSLibBaseEncoder::GetPositions(REFERENCE_TIME* current, REFERENCE_TIME* duration)
{
    Lock lock(&m_encoderLock);
    if (m_mode != 0)
        return VFW_E_WRONG_STATE;
    IMediaSeeking* seeking = m_pGraph->GetSeeking();
    if (current != nullptr && (seeking == nullptr || FAILED(seeking->GetCurrentPosition(current))))
        *current = 0;
    if (duration != nullptr && (seeking == nullptr || FAILED(seeking->GetDuration(duration))))
        *duration = 0;
    return S_OK;
}

// The base runs no preview: the three preview calls only answer by state, S_FALSE while encoding
// and VFW_E_WRONG_STATE otherwise.
HRESULT CDSLibBaseEncoder::PreviewRun()
{
    Lock lock(&m_encoderLock);
    return m_state == DSLIB_ENCODER_RUNNING ? S_FALSE : VFW_E_WRONG_STATE;
}

HRESULT CDSLibBaseEncoder::PreviewStop()
{
    Lock lock(&m_encoderLock);
    return m_state == DSLIB_ENCODER_RUNNING ? S_FALSE : VFW_E_WRONG_STATE;
}

HRESULT CDSLibBaseEncoder::PreviewPause()
{
    Lock lock(&m_encoderLock);
    return m_state == DSLIB_ENCODER_RUNNING ? S_FALSE : VFW_E_WRONG_STATE;
}

HRESULT CDSLibBaseEncoder::GetState(int* state)
{
    if (state == nullptr)
        return E_POINTER;
    *state = m_state;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetSourceFile(LPCWSTR path, int) { return path == nullptr ? E_POINTER : E_NOTIMPL; }
HRESULT CDSLibBaseEncoder::GetSourceFile(void* value, int) { return value == nullptr ? E_POINTER : E_NOTIMPL; }
HRESULT CDSLibBaseEncoder::GetOutputFile(void* value, int) { return value == nullptr ? E_POINTER : E_NOTIMPL; }

HRESULT CDSLibBaseEncoder::SetOutputFile(LPCWSTR path, int mode)
{
    if (path == nullptr)
        return E_POINTER;
    Lock lock(&m_encoderLock);
    m_szOutputPath[0] = L'\0';
    // Keeps at most 259 characters and the terminator; a longer path is cut without an error.
    lstrcpynW(m_szOutputPath, path, MAX_PATH);
    m_outputMode = mode;
    if (m_pWriter != nullptr)
        m_pWriter->SetFileName(m_szOutputPath, m_outputMode);
    return S_OK;
}

// Callback and window exclude each other: setting one clears the other, so a completion is
// reported in one way only.
HRESULT CDSLibBaseEncoder::SetCompletionCallback(EncoderCompletionCallback callback, void* user)
{
    if (callback == nullptr)
        return E_POINTER;
    Lock lock(&m_encoderLock);
    m_completionWindow = nullptr;
    m_completionMessage = 0;
    m_completionCallback = callback;
    m_completionUser = user;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetCompletionWindow(HWND window, UINT message)
{
    if (window == nullptr)
        return E_POINTER;
    Lock lock(&m_encoderLock);
    m_completionCallback = nullptr;
    m_completionUser = nullptr;
    m_completionWindow = window;
    m_completionMessage = message;
    return S_OK;
}

// Progress follows the same rule as completion: the callback replaces a window set before, and the
// interval goes with whichever was set last.
HRESULT CDSLibBaseEncoder::SetProgressCallback(EncoderProgressCallback callback, void* user, DWORD interval)
{
    if (callback == nullptr)
        return E_POINTER;
    Lock lock(&m_encoderLock);
    m_progressWindow = nullptr;
    m_progressMessage = 0;
    m_progressCallback = callback;
    m_progressUser = user;
    m_progressInterval = interval;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetProgressWindow(HWND window, UINT message, DWORD interval)
{
    if (window == nullptr)
        return E_POINTER;
    Lock lock(&m_encoderLock);
    m_progressCallback = nullptr;
    m_progressUser = nullptr;
    m_progressWindow = window;
    m_progressMessage = message;
    m_progressInterval = interval;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::GetSourceTypeInfo(int index, CodecListEntry* entry)
{
    Lock lock(&m_encoderLock);
    return m_sourceKinds.Get(index, entry);
}

HRESULT CDSLibBaseEncoder::GetWriterTypeInfo(int index, CodecListEntry* entry)
{
    Lock lock(&m_encoderLock);
    return m_writerKinds.Get(index, entry);
}

HRESULT CDSLibBaseEncoder::GetWriterType(int* kind)
{
    if (kind == nullptr)
        return E_POINTER;
    *kind = m_writerKind;
    return S_OK;
}
