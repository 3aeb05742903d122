#include "DSLibWriters.h"
#include "DSLibBaseEncoder.h"
#include "DSLibTrace.h"

namespace {

class Lock {
public:
    explicit Lock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~Lock() { LeaveCriticalSection(m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

// {F9580538-A331-4AFE-98DB-1C383B0DB2BF}
constexpr IID kIID_IDSLibAudioFormatSelector = {0xf9580538, 0xa331, 0x4afe, {0x98, 0xdb, 0x1c, 0x38, 0x3b, 0x0d, 0xb2, 0xbf}};
// {83DE8DB3-8846-46AE-9BA1-A2629533DE10}
constexpr IID kIID_IDSLibAudioCodecSelector = {0x83de8db3, 0x8846, 0x46ae, {0x9b, 0xa1, 0xa2, 0x62, 0x95, 0x33, 0xde, 0x10}};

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
}

CDSLibWaveWriter::~CDSLibWaveWriter()
{
    if (m_pCodecSelector != nullptr)
        m_pCodecSelector->Release();
    if (m_pExtra != nullptr)
        m_pExtra->Release();
}

STDMETHODIMP CDSLibWaveWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *ppv = nullptr;
    if (IsEqualIID(riid, kIID_IDSLibAudioFormatSelector) || IsEqualIID(riid, kIID_IDSLibAudioCodecSelector))
        return m_pCodecSelector != nullptr ? m_pCodecSelector->QueryInterface(riid, ppv) : E_POINTER;
    return E_NOTIMPL;
}

HRESULT CDSLibWaveWriter::IsReady(void* value)
{
    Lock lock(&m_stateLock);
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
    hr = ReplaceFileExtension(path, L".wav");
    if (FAILED(hr))
        return hr;
    if (m_pFileSink != nullptr) {
        hr = m_pFileSink->SetMode((DWORD)mode);
        if (SUCCEEDED(hr) && wcslen(m_szFileName) >= 2)
            hr = m_pFileSink->SetFileName(m_szFileName, nullptr);
        if (FAILED(hr))
            return DSLIB_TRACEHR(hr);
    }
    return S_OK;
}

// ---- CDSLibMpeg12EncoderProgress -----------------------------------------------------------

CDSLibMpeg12EncoderProgress::CDSLibMpeg12EncoderProgress(CDSLibBaseEncoder* encoder) : m_pEncoder(encoder), m_bStop(true) {}

CDSLibMpeg12EncoderProgress::~CDSLibMpeg12EncoderProgress() { Stop(); }

HRESULT CDSLibMpeg12EncoderProgress::Start()
{
    if (m_pEncoder == nullptr || (m_pEncoder->GetProgressCallback() == nullptr && m_pEncoder->GetProgressWindow() == nullptr))
        return E_FAIL;
    if (ThreadExists())
        Stop();
    m_bStop = false;
    return Create() ? S_OK : E_FAIL;
}

HRESULT CDSLibMpeg12EncoderProgress::Stop()
{
    m_bStop = true;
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
        if (m_pEncoder->GetProgressWindow() != nullptr)
            PostMessageA(m_pEncoder->GetProgressWindow(), m_pEncoder->GetProgressMessage(), 0, (LPARAM)statistics);
        // Sleeps the interval in short steps, so that a stop is seen within about 50 ms.
        DWORD interval = m_pEncoder->GetProgressInterval();
        for (DWORD slept = 0; slept < interval && !m_bStop; slept += 50)
            Sleep(interval - slept < 50 ? interval - slept : 50);
    }
    return 0;
}
