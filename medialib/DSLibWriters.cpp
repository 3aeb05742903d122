/*
 * Holds the output side of an encoding job: a base writer whose methods mostly answer with fixed
 * results, a wave writer that adds file name handling and the audio codec selector, and a thread
 * that reports progress. The wave writer keeps the job's path, rewrites the caller's buffer and
 * passes the kept name to a file sink if one is set. The progress thread runs between Start and
 * Stop and polls the encoder for statistics.
 */
#include "DSLibWriters.h"
#include "DSLibBaseEncoder.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <new>

using dslib::Lock;

namespace {

} // namespace

// ---- CDSLibBaseWriter ----------------------------------------------------------------------

CDSLibBaseWriter::CDSLibBaseWriter(LPCSTR name, HRESULT* phr, IUnknown* outer, CDSLibGraph* graph, CDSLibBaseEncoder* encoder,
                                   DSLibLog* log)
    : CDSLibBaseObject(name, outer), m_value1(1), m_pGraph(graph), m_pEncoder(encoder), m_pLog(log), m_value2(-1),
      m_bReady(false), m_bFlag(false), m_mode(1), m_pFileSink(nullptr), m_value3(0), m_limit(10)
{
    m_szFileName[0] = L'\0';
    InitializeCriticalSection(&m_lock);
    InitializeCriticalSection(&m_stateLock);
    if (phr != nullptr)
        *phr = graph != nullptr ? S_OK : E_FAIL;
}

CDSLibBaseWriter::~CDSLibBaseWriter()
{
    if (m_pFileSink != nullptr)
        m_pFileSink->Release();
    m_filters.Clear();
    DeleteCriticalSection(&m_stateLock);
    DeleteCriticalSection(&m_lock);
}

HRESULT CDSLibBaseWriter::IsReady(void* value) { return value == nullptr ? E_POINTER : S_OK; }

HRESULT CDSLibBaseWriter::SetFileName(LPWSTR path, int mode)
{
    if (path == nullptr)
        return E_POINTER;
    lstrcpynW(m_szFileName, path, MAX_PATH);
    m_mode = mode;
    // S_FALSE passes the FAILED test, so CDSLibWaveWriter::SetFileName goes on after calling this.
    return S_FALSE;
}

HRESULT CDSLibBaseWriter::GetFileName(LPWSTR* path, int) { return path == nullptr ? E_POINTER : E_NOTIMPL; }
HRESULT CDSLibBaseWriter::GetCounterPair(LONGLONG*, LONGLONG*) { return E_NOTIMPL; }

HRESULT CDSLibBaseWriter::Reserved4()
{
    Lock lock(&m_stateLock);
    return E_NOTIMPL;
}

HRESULT CDSLibBaseWriter::Reserved5()
{
    Lock lock(&m_stateLock);
    return E_NOTIMPL;
}

HRESULT CDSLibBaseWriter::Reserved6(DWORD, DWORD)
{
    Lock lock(&m_stateLock);
    return E_NOTIMPL;
}

LONG CDSLibBaseWriter::GetLimit()
{
    Lock lock(&m_stateLock);
    return m_limit;
}

// ---- CDSLibWaveWriter ----------------------------------------------------------------------

CDSLibWaveWriter::CDSLibWaveWriter(CDSLibGraph* graph, CDSLibBaseEncoder* encoder, IUnknown* outer, DSLibLog* log, HRESULT* phr)
    : CDSLibBaseWriter(nullptr, phr, outer, graph, encoder, log), m_pCodecSelector(nullptr), m_pExtra(nullptr)
{
    // Preset for a failed allocation: the constructor that receives hr does not run when new
    // returns null.
    HRESULT hr = E_OUTOFMEMORY;
    m_pCodecSelector = new (std::nothrow) CDSLibAudioCodec(&hr, graph, log);
    if (phr != nullptr)
        *phr = hr;
}

CDSLibWaveWriter::~CDSLibWaveWriter()
{
    delete m_pCodecSelector;
    m_pCodecSelector = nullptr;
    if (m_pExtra != nullptr)
        m_pExtra->Release();
}

STDMETHODIMP CDSLibWaveWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IDSLibAudioFormatSelector) || IsEqualIID(riid, IID_IDSLibAudioCodecSelector))
        return m_pCodecSelector != nullptr ? m_pCodecSelector->NonDelegatingQueryInterface(riid, ppv) : E_POINTER;
    return E_NOTIMPL;
}

HRESULT CDSLibWaveWriter::IsReady(void* value)
{
    Lock lock(&m_stateLock);
    // The value pointer is only tested for null; nothing is written through it.
    if (value == nullptr || m_pGraph == nullptr)
        return E_POINTER;
    return m_bReady ? S_OK : E_NOTIMPL;
}

HRESULT CDSLibWaveWriter::SetFileName(LPWSTR path, int mode)
{
    Lock lock(&m_stateLock);
    HRESULT hr = CDSLibBaseWriter::SetFileName(path, mode);
    if (FAILED(hr))
        return hr;
    // Comes after the base call, which has to copy the path before this changes the caller's
    // buffer: for "a.mp3" the kept name stays "a.mp3" and the buffer becomes "a.wav".
    hr = ReplaceFileExtension(path, L".wav");
    if (FAILED(hr))
        return hr;
    if (m_pFileSink != nullptr) {
        hr = m_pFileSink->SetMode((DWORD)mode);
        // A name shorter than two characters is kept but not passed to the sink.
        if (SUCCEEDED(hr) && wcslen(m_szFileName) >= 2)
            hr = m_pFileSink->SetFileName(m_szFileName, nullptr);
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }
    return S_OK;
}

// ---- CDSLibMpeg12EncoderProgress -----------------------------------------------------------

CDSLibMpeg12EncoderProgress::CDSLibMpeg12EncoderProgress(CDSLibBaseEncoder* encoder) : m_pEncoder(encoder), m_bStop(true) {}

// Stops the thread while this object is still whole, since ThreadProc uses m_pEncoder and m_bStop.
CDSLibMpeg12EncoderProgress::~CDSLibMpeg12EncoderProgress() { Stop(); }

HRESULT CDSLibMpeg12EncoderProgress::Start()
{
    if (m_pEncoder == nullptr || (m_pEncoder->GetProgressCallback() == nullptr && m_pEncoder->GetProgressWindow() == nullptr))
        return E_FAIL;
    if (ThreadExists())
        Stop();
    // Has to be cleared before Create, because the new thread tests it at once and would end
    // without a report.
    m_bStop = false;
    return Create() ? S_OK : E_FAIL;
}

HRESULT CDSLibMpeg12EncoderProgress::Stop()
{
    m_bStop = true;
    // Close waits for the thread to end, so m_bStop is set first. Calling Stop from the progress
    // callback would make the thread wait for itself.
    if (ThreadExists())
        Close();
    return S_OK;
}

DWORD CDSLibMpeg12EncoderProgress::ThreadProc()
{
    while (!m_bStop) {
        m_pEncoder->UpdateStatistics();
        EncoderStatistics* statistics = m_pEncoder->GetStatisticsInUse();
        if (m_pEncoder->GetProgressCallback() != nullptr)
            m_pEncoder->GetProgressCallback()(statistics, m_pEncoder->GetProgressUser());
        // The message carries the pointer and not a copy, and is handled after PostMessageA has
        // returned, so the statistics must still exist then.
        if (m_pEncoder->GetProgressWindow() != nullptr)
            PostMessageA(m_pEncoder->GetProgressWindow(), m_pEncoder->GetProgressMessage(), 0, (LPARAM)statistics);
        // Sleeps the interval in short steps, so that a stop is seen within about 50 ms.
        DWORD interval = m_pEncoder->GetProgressInterval();
        // An interval of 120 ms is slept as 50, 50 and 20.
        for (DWORD slept = 0; slept < interval && !m_bStop; slept += 50)
            Sleep(interval - slept < 50 ? interval - slept : 50);
    }
    return 0;
}
