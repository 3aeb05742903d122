// The source-filter framework: the input stream (a reading thread over the byte source
// with its window) and the filter (pins, state changes, seeking).
#include "BaseSource.h"

#include <algorithm>
#include <set>

// =====================================================================================
// Input stream
// =====================================================================================
CBaseInputStream::CBaseInputStream(CBaseSourceFilter* pFilter) : m_pFilter(pFilter) {}

CBaseInputStream::~CBaseInputStream()
{
    // The thread is joined before the buffer is freed, because a Consume on that thread may still
    // be moving and reading bytes in it.
    StopThread();
    if (m_pBuffer)
        _aligned_free(m_pBuffer);
}

// Runs OnStartThread once and then repeats ThreadStep for as long as it returns S_OK. S_FALSE ends
// the loop just as a failure does, and the last result becomes the thread's exit code.
DWORD CBaseInputStream::ThreadProc()
{
    // The stop flag is cleared by StartThread: a stop asked for before this thread got
    // going is kept.
    HRESULT hr = OnStartThread();
    if (FAILED(hr))
        return (DWORD)hr;
    for (;;) {
        Sleep(0);
        hr = ThreadStep();
        // The stop flag is looked at only after a step, so a stop takes effect when the current
        // step returns. A step that can block must therefore be released from outside, as
        // CBaseSourceFilter::Stop does by decommitting the allocators.
        if (hr != S_OK || m_bStop)
            break;
    }
    return (DWORD)hr;
}

HRESULT CBaseInputStream::StartThread()
{
    // Start and stop exclude each other through this lock. It is held while waiting for the
    // thread, so the thread itself must not need it.
    CAutoLock lock(&m_csStream);
    if (IsRunning())
        return S_FALSE;
    WaitForExit();
    // Cleared after the previous thread has been waited for and before the new one exists, so
    // neither thread can see a flag meant for the other.
    m_bStop = false;
    return Create() ? S_OK : E_FAIL;
}

// Returns S_OK when a running thread was stopped, S_FALSE when none was running, and E_FAIL when
// the thread still runs after the wait.
HRESULT CBaseInputStream::StopThread()
{
    CAutoLock lock(&m_csStream);
    if (m_hThread == NULL)
        return S_FALSE;
    if (m_bRunning) {
        m_bStop = true;
        WaitForExit();
        return IsRunning() ? E_FAIL : S_OK;
    }
    WaitForExit();
    return S_FALSE;
}

// Puts the counters back to an empty stream at position 0. The buffer and its sizes are kept, as
// only SetupBuffer replaces them.
void CBaseInputStream::ResetStream()
{
    StopThread();
    CAutoLock lock(&m_csStream);
    m_llPosition = 0;
    m_llTotal = 0;
    m_cbOffset = 0;
    m_cbValid = 0;
    m_bEnd = FALSE;
}

// Allocates the buffer and fills it from position 0. The thread must be stopped, since the old
// buffer is freed here. With the 0x10000 by 8 that Build starts from, the capacity is 524288
// bytes, the window 65536, and one spare block brings the allocation to 589824. The alignment must
// be a power of two for _aligned_malloc.
HRESULT CBaseInputStream::SetupBuffer(LONG blockSize, LONG blockCount, LONG alignment)
{
    if (blockSize <= 0 || blockCount <= 0 || alignment <= 0)
        return E_INVALIDARG;
    LONG capacity = blockSize * blockCount;
    if (m_pBuffer)
        _aligned_free(m_pBuffer);
    m_pBuffer = static_cast<BYTE*>(_aligned_malloc(size_t(capacity) + size_t(blockSize), size_t(alignment)));
    if (!m_pBuffer)
        return E_OUTOFMEMORY;
    m_cbBlock = blockSize;
    m_cBlocks = blockCount;
    m_cbCapacity = capacity;
    m_cbWindow = blockSize;
    SetPosition(0);
    return Refill();
}

// Drops what is buffered and reads a full capacity from the source's current position. It also
// sets m_bEnd afresh, so a seek back after the end of the stream makes the data flow again.
HRESULT CBaseInputStream::Refill()
{
    if (!m_pBuffer)
        return E_POINTER;
    LONG got = 0;
    HRESULT hr = ReadCount(m_pBuffer, m_cbCapacity, &got);
    m_cbOffset = 0;
    // The count is clamped to 0..capacity, so later offset arithmetic stays inside the buffer
    // whatever ReadCount reports. A failed read leaves an empty window.
    m_cbValid = FAILED(hr) ? 0 : std::max<LONG>(0, std::min(got, m_cbCapacity));
    // Any result but S_OK marks the end, also a successful S_FALSE. In that case the bytes that
    // were read still count and the caller gets S_OK.
    m_bEnd = hr != S_OK;
    return FAILED(hr) ? hr : S_OK;
}

// The pointer is good until the next Consume or Refill, which may move or overwrite the bytes. The
// window is shorter than a block only near the end: with 10000 valid bytes left it is 10000.
HRESULT CBaseInputStream::GetWindow(const BYTE** ppData, LONG* pcb)
{
    if (!ppData || !pcb)
        return E_POINTER;
    if (!m_pBuffer)
        return E_FAIL;
    *ppData = m_pBuffer + m_cbOffset;
    *pcb = std::min(m_cbWindow, m_cbValid - m_cbOffset);
    return S_OK;
}

// Moves the unconsumed tail to the front of the buffer and fills the space behind it. With a
// capacity of 524288 and an offset of 460000, the tail is 64288 bytes and 460000 more are
// requested.
HRESULT CBaseInputStream::TopUp()
{
    LONG rest = m_cbValid - m_cbOffset;
    if (rest > 0 && m_cbOffset > 0)
        memmove(m_pBuffer, m_pBuffer + m_cbOffset, size_t(rest));
    // Offset and count are set right before the read, so they describe the moved tail even if the
    // read fails.
    m_cbOffset = 0;
    m_cbValid = rest;
    LONG got = 0;
    HRESULT hr = ReadCount(m_pBuffer + rest, m_cbCapacity - rest, &got);
    if (FAILED(hr))
        return E_FAIL;
    m_cbValid = rest + std::max<LONG>(0, std::min(got, m_cbCapacity - rest));
    if (hr != S_OK)
        m_bEnd = TRUE;   // the rest is parsed, then the stream ends
    return S_OK;
}

// Accepts at most what GetWindow offered. It reads more only when less than one window is left and
// the end has not been seen. After the last byte it still returns S_OK; the empty window of the
// next step is what shows the end.
HRESULT CBaseInputStream::Consume(LONG cb)
{
    if (cb < 0 || cb > m_cbWindow || cb > m_cbValid - m_cbOffset)
        return E_FAIL;
    m_cbOffset += cb;
    if (m_cbValid - m_cbOffset >= m_cbWindow || m_bEnd)
        return S_OK;
    return TopUp();
}

// A negative position becomes 0, while one at or past the total size is refused. The reading
// thread must be stopped, because the window is replaced under it.
HRESULT CBaseInputStream::SetPositionAndRefill(LONGLONG pos)
{
    if (pos < 0)
        pos = 0;
    LONGLONG total = 0;
    HRESULT hr = GetTotalSize(&total);
    if (FAILED(hr))
        return hr;
    if (pos >= total)
        return E_FAIL;
    if (!m_pBuffer)
        return E_POINTER;
    SetPosition(pos);
    return Refill();
}

// =====================================================================================
// Filter
// =====================================================================================
CBaseSourceFilter::CBaseSourceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid, phr), m_ParserNotify(this) {}

CBaseSourceFilter::~CBaseSourceFilter()
{
    // The thread goes first because its steps use the parser and the pins that DestroyParser
    // deletes.
    if (m_pInput)
        m_pInput->StopThread();
    DestroyParser();
    delete[] m_pProbe;
}

int CBaseSourceFilter::GetPinCount()
{
    CAutoLock lock(&m_csPins);
    return (int)m_Pins.size();
}

// Returns NULL outside the list and adds no reference, as the base classes expect of GetPin.
CBasePin* CBaseSourceFilter::GetPin(int n)
{
    CAutoLock lock(&m_csPins);
    if (n < 0 || n >= (int)m_Pins.size())
        return NULL;
    return m_Pins[n];
}

// Copies the list so that callers can deliver without holding m_csPins. The references keep a pin
// alive even if RemoveAllPins runs meanwhile, and each snapshot must be given back through
// ReleasePins.
std::vector<CBaseSourcePin*> CBaseSourceFilter::SnapshotPins()
{
    CAutoLock lock(&m_csPins);
    std::vector<CBaseSourcePin*> v = m_Pins;
    for (CBaseSourcePin* p : v)
        p->NonDelegatingAddRef();
    return v;
}

// May delete a pin, when it left the filter after the snapshot and this was its last reference.
static void ReleasePins(std::vector<CBaseSourcePin*>& v)
{
    for (CBaseSourcePin* p : v)
        p->NonDelegatingRelease();
    v.clear();
}

// Makes a pin, adds it to the filter and hands back its notify object. That object is a member of
// the pin, so it lives only as long as the pin does and is not released separately.
HRESULT CBaseSourceFilter::CImplParserNotify::CreatePin(LPCWSTR pName, int streamId, int subStreamId,
                                                        CStreamNotify** ppNotify)
{
    if (!ppNotify)
        return E_POINTER;
    *ppNotify = NULL;
    HRESULT hr = S_OK;
    CBaseSourcePin* pPin = new (std::nothrow)
        CBaseSourcePin(m_pFilter, &m_pFilter->m_csFilter, &hr, pName, streamId, subStreamId);
    if (!pPin)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete pPin;
        return E_OUTOFMEMORY;
    }
    CAutoLock l1(&m_pFilter->m_csFilter);
    CAutoLock l2(&m_pFilter->m_csPins);
    try {
        m_pFilter->m_Pins.push_back(pPin);
    } catch (...) {
        delete pPin;
        return E_OUTOFMEMORY;
    }
    // Tells pin enumerators already handed out that their list is out of date.
    m_pFilter->IncrementPinVersion();
    // This is the list's own reference. The pin's count starts at 0, which is why the failure
    // paths above delete it directly and RemoveAllPins releases it once.
    pPin->NonDelegatingAddRef();
    // The first pin offers seeking before anything is connected. ElectSeekingPin decides again
    // once connections are made.
    if (m_pFilter->m_Pins.size() == 1)
        pPin->SetSeeking(TRUE);
    *ppNotify = pPin->StreamNotify();
    return S_OK;
}

// Empties the list first, so the filter shows no pins while they are being taken apart, and then
// disconnects, detaches and releases each one. m_csPins is not held during the disconnects, which
// call into other filters.
void CBaseSourceFilter::RemoveAllPins()
{
    CAutoLock l1(&m_csFilter);
    std::vector<CBaseSourcePin*> pins;
    {
        CAutoLock l2(&m_csPins);
        pins.swap(m_Pins);
        IncrementPinVersion();
    }
    {
        CAutoLock l3(&m_csSeek);
        m_pSeekingPin = nullptr;
    }
    for (CBaseSourcePin* p : pins) {
        IPin* peer = p->GetConnected();
        if (peer) {
            peer->Disconnect();
            p->CBaseOutputPin::Disconnect();
        }
        // Detaching comes after the disconnect, because the base class disconnects through the
        // filter pointer and lock that Detach takes away.
        p->Detach();
        // Drops the list's reference. A pin still held from outside lives on in its detached
        // state.
        p->NonDelegatingRelease();
    }
}

// The first connected pin in list order gets seeking and the others lose it. With pin 0
// unconnected and pins 1 and 2 connected, pin 1 is chosen; with none connected, no pin has it.
void CBaseSourceFilter::ElectSeekingPin()
{
    CAutoLock l1(&m_csFilter);
    CAutoLock l2(&m_csPins);
    bool given = false;
    for (CBaseSourcePin* p : m_Pins) {
        bool mine = !given && p->IsConnected();
        p->SetSeeking(mine);
        given = given || mine;
    }
}

// The first pin to ask becomes the owner and keeps succeeding, while others get FALSE until it
// releases. This ownership is separate from the flag that ElectSeekingPin sets.
BOOL CBaseSourceFilter::RequestSeekingOwner(CBaseSourcePin* pPin)
{
    CAutoLock l(&m_csSeek);
    if (m_pSeekingPin == NULL)
        m_pSeekingPin = pPin;
    return m_pSeekingPin == pPin;
}

void CBaseSourceFilter::ReleaseSeekingOwner(CBaseSourcePin* pPin)
{
    CAutoLock l(&m_csSeek);
    if (m_pSeekingPin == pPin)
        m_pSeekingPin = NULL;
}

double CBaseSourceFilter::Rate()
{
    CAutoLock l(&m_csSeek);
    return m_dRate;
}

void CBaseSourceFilter::SetRateValue(double r)
{
    CAutoLock l(&m_csSeek);
    m_dRate = r;
}

// Returns -1 when there is no input or its duration cannot be had. GetPositions calls this with
// m_csSeek held.
LONGLONG CBaseSourceFilter::Duration()
{
    LONGLONG d = -1;
    if (!m_pInput || FAILED(m_pInput->GetDuration(&d)))
        return -1;
    return d;
}

void CBaseSourceFilter::GetPositions(REFERENCE_TIME* pStart, REFERENCE_TIME* pStop, double* pRate)
{
    CAutoLock l(&m_csSeek);
    *pStart = m_tSegStart;
    REFERENCE_TIME stop = m_tSegStop;
    // Both 0 and the largest value stand for an open stop and are replaced by the duration. If
    // that is unknown the stop comes out as -1, which CBaseSourcePin::Active refuses.
    if (stop == 0 || stop == 0x7FFFFFFFFFFFFFFFLL) {
        LONGLONG d = Duration();
        stop = d;
    }
    *pStop = stop;
    *pRate = m_dRate;
}

void CBaseSourceFilter::SetStopOnly(REFERENCE_TIME tStop)
{
    CAutoLock l(&m_csSeek);
    m_tSegStop = tStop;
}

// Sends batches that are not yet full, so that samples do not wait for later ones to fill them.
void CBaseSourceFilter::SendAnyway()
{
    CAutoLock lock(&m_csPins);
    for (CBaseSourcePin* p : m_Pins)
        if (p->IsConnected())
            p->SendAnyway();
}

HRESULT CBaseSourceFilter::DeliverEndOfStream()
{
    std::vector<CBaseSourcePin*> pins = SnapshotPins();
    for (CBaseSourcePin* p : pins)
        if (p->IsConnected())
            p->DeliverEndOfStream();
    ReleasePins(pins);
    return S_OK;
}

HRESULT CBaseSourceFilter::DeliverBeginFlush()
{
    std::vector<CBaseSourcePin*> pins = SnapshotPins();
    for (CBaseSourcePin* p : pins)
        if (p->IsConnected())
            p->SendAnyway();
    for (CBaseSourcePin* p : pins)
        if (p->IsConnected())
            p->DeliverBeginFlush();
    ReleasePins(pins);
    return S_OK;
}

HRESULT CBaseSourceFilter::DeliverEndFlush()
{
    if (m_pParser)
        m_pParser->RefreshDelivery();
    std::vector<CBaseSourcePin*> pins = SnapshotPins();
    for (CBaseSourcePin* p : pins)
        if (p->IsConnected())
            p->DeliverEndFlush();   // also marks a discontinuity and forgets the new segment
    ReleasePins(pins);
    return S_OK;
}

// The stop argument is not used: the segment runs to the duration, or to the largest value when
// the duration is unknown.
HRESULT CBaseSourceFilter::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    (void)tStop;
    LONGLONG d = Duration();
    REFERENCE_TIME stop = d >= 0 ? d : 0x7FFFFFFFFFFFFFFFLL;
    std::vector<CBaseSourcePin*> pins = SnapshotPins();
    for (CBaseSourcePin* p : pins)
        if (p->IsConnected())
            p->DeliverNewSegment(tStart, stop, dRate);
    ReleasePins(pins);
    return S_OK;
}

// Reads nothing itself, but readies parser and pins for data from a new position. The
// discontinuity mark makes each connected pin send a new segment ahead of its next sample.
HRESULT CBaseSourceFilter::StartReading()
{
    if (m_pParser)
        m_pParser->RestartTimeStamps();
    std::vector<CBaseSourcePin*> pins = SnapshotPins();
    for (CBaseSourcePin* p : pins)
        if (p->IsConnected())
            p->SetDiscontinuity();
    ReleasePins(pins);
    m_bCurrentAngle = FALSE;
    if (m_pParser)
        m_pParser->Reset();
    return S_OK;
}

// As StartReading, and then gives the parser the stored segment, with an open stop already
// replaced by the duration.
HRESULT CBaseSourceFilter::Prepare()
{
    HRESULT hr = StartReading();
    if (FAILED(hr))
        return hr;
    if (m_pParser) {
        m_pParser->RestartTimeStamps();
        REFERENCE_TIME s, e;
        double r;
        GetPositions(&s, &e, &r);
        m_pParser->SetSegment(&s, &e, &r);
    }
    return S_OK;
}

// One step of reading: take the window, let the parser cut samples from it, and consume what it
// used. Once input and parser exist, every result other than S_OK is preceded by end-of-stream to
// the pins.
HRESULT CBaseSourceFilter::ProcessNextBlock()
{
    CBaseInputStream* in = m_pInput;
    if (!in || !m_pParser)
        return E_POINTER;
    const BYTE* p = NULL;
    LONG cb = 0;
    HRESULT hr = in->GetWindow(&p, &cb);
    if (FAILED(hr)) {
        DeliverEndOfStream();
        return hr;
    }
    LONGLONG total = 0;
    // The ordinary end arrives here: the last Consume succeeded, so this step finds an empty
    // window, sends end-of-stream and fails.
    if (cb <= 0 || FAILED(in->GetTotalSize(&total))) {
        DeliverEndOfStream();
        return E_FAIL;
    }
    LONG consumed = 0;
    BOOL cur = m_bCurrentAngle;
    // The window is the last of the stream when nothing follows it.
    BOOL bFinal = in->AtEnd() && cb == in->ValidRemaining();
    // The final flag needs both tests. With 100000 valid bytes left at the end and a 65536 window,
    // this call is not final, because 34464 bytes still follow.
    hr = m_pParser->Parse(p, cb, &consumed, &cur, bFinal);
    m_bCurrentAngle = cur;
    if (FAILED(hr)) {
        DeliverEndOfStream();
        SendAnyway();
        return hr;
    }
    // The parser could use nothing, so all but the last 2048 bytes are skipped; data cut off by
    // the window's end is seen again with its continuation. A 65536 window skips 63488. With 2048
    // bytes or fewer there would be no progress, so the stream ends.
    if (consumed <= 0) {
        if (cb <= 2048) {
            DeliverEndOfStream();
            SendAnyway();
            return E_FAIL;
        }
        consumed = cb - 2048;
    }
    hr = in->Consume(consumed);
    if (hr != S_OK)
        DeliverEndOfStream();
    SendAnyway();
    return hr;
}

void CBaseSourceFilter::DestroyParser()
{
    // The parser goes before the pins because the notify pointers it got from CreatePin point into
    // them.
    delete m_pParser;
    m_pParser = NULL;
    RemoveAllPins();
}

// The order matters: the stream is reset, which stops the thread, before the old parser is
// deleted. The new parser scans the source before it is asked for block sizes, and SetupBuffer
// then rewinds to 0 and makes the first read.
HRESULT CBaseSourceFilter::Build(const CKwAngelsManager* pAngles)
{
    if (!m_pInput)
        return E_POINTER;
    m_pInput->ResetStream();
    delete m_pParser;
    m_pParser = CreateParser();
    if (!m_pParser)
        return E_OUTOFMEMORY;
    LONGLONG total = 0;
    HRESULT hr = m_pInput->GetTotalSize(&total);
    if (FAILED(hr) || total <= 64564)
        return E_FAIL;
    hr = m_pParser->Scan(m_pInput, m_pNames, pAngles);
    if (FAILED(hr))
        return hr;
    LONG block = 0x10000, count = 8;
    m_pParser->ReadSizes(&block, &count);
    return m_pInput->SetupBuffer(block, count, 512);
}

STDMETHODIMP CBaseSourceFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    CAutoLock seek(&m_csSeekOp);
    // Read before the base class changes m_State. Only the step from stopped to paused seeks and
    // starts the thread.
    BOOL wasStopped = m_State == State_Stopped;
    // The base class activates the connected pins, which commits their allocators and creates
    // their output queues. The reading thread needs both, so it is started later.
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    if (wasStopped && m_pParser && m_pInput) {
        m_pParser->RefreshDelivery();
        REFERENCE_TIME s, e;
        double r;
        GetPositions(&s, &e, &r);
        // A position set while stopped was only stored, so the actual seek happens here.
        hr = SeekToTime(s);
        if (FAILED(hr))
            return hr;
        if (m_pInput->ReadyToStream()) {
            StartReading();
            DeliverBeginFlush();
            DeliverEndFlush();
            hr = m_pInput->StartThread();
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseSourceFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    CAutoLock seek(&m_csSeekOp);
    if (m_State != State_Stopped) {
        if (m_pInput) {
            // A reading thread waiting for a free buffer is released by the decommit.
            {
                CAutoLock l2(&m_csPins);
                for (CBaseSourcePin* p : m_Pins) {
                    if (p->IsConnected() && p->m_pAllocator)
                        p->m_pAllocator->Decommit();
                }
            }
            // Joined after m_csPins is released, since the thread takes that lock to deliver, and
            // before CBaseFilter::Stop, whose Inactive calls delete the queues the thread writes
            // to.
            m_pInput->StopThread();
        }
        CBaseFilter::Stop();
        if (m_pParser)
            m_pParser->RefreshDelivery();
    }
    m_State = State_Stopped;
    return S_OK;
}

HRESULT CBaseSourceFilter::SetPositions(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    // Seeks are serialised by their own lock. The segment lock is taken only for the
    // values: the reading thread takes it too (when it starts and for the first sample
    // after a discontinuity), and it is joined below.
    CAutoLock seek(&m_csSeekOp);
    if (!m_pInput)
        return E_POINTER;
    const bool active = m_State != State_Stopped;
    if (active) {
        // A thread that ended at the end of the selection has sent end-of-stream: the
        // flush clears that downstream, so that a seek back plays again.
        DeliverBeginFlush();
        // The thread is joined between the two halves of the flush. Beginning the flush makes
        // downstream give back buffers the thread may be waiting for, and the queues discard what
        // it still delivers.
        m_pInput->StopThread();
        DeliverEndFlush();
    } else {
        m_pInput->StopThread();
    }
    {
        CAutoLock l(&m_csSeek);
        m_dRate = dRate;
        m_tSegStop = tStop;
        m_tSegStart = tStart;
    }
    if (m_pParser)
        m_pParser->OnSeek();
    if (!active)
        return S_OK;   // the next pause seeks
    // The thread must be stopped here, since the search moves the source position and uses the
    // parser.
    HRESULT hr = SeekToTime(tStart);
    if (FAILED(hr))
        return hr;
    StartReading();
    if (m_pParser) {
        REFERENCE_TIME s = tStart, e = tStop;
        m_pParser->SetSegment(&s, &e, &dRate);
    }
    return m_pInput->StartThread();
}

// Finds the byte position for a time by guessing from the average bytes per time unit, reading a
// probe there and correcting by the navigation time found. It accepts an exact hit or a time less
// than one second (10000000 units of 100 ns) before T.
HRESULT CBaseSourceFilter::SeekToTime(REFERENCE_TIME T)
{
    if (!m_pInput || !m_pParser)
        return E_POINTER;
    LONGLONG S = 0, D = 0;
    if (FAILED(m_pInput->GetTotalSize(&S)) || S <= 0 || FAILED(m_pInput->GetDuration(&D)) || D < 100)
        return E_FAIL;
    if (T < 2000)
        return m_pInput->SetPositionAndRefill(0);
    double rate = double(S) / double(D);
    // Start of the last 2048-byte sector: for S = 10240 it is 8192.
    LONGLONG lastSector = ((S - 1) / 2048) * 2048;
    // Turns an estimate into a sector start within the source, so 5000 becomes 4096 and a negative
    // value becomes 0.
    auto clampGuess = [&](double g) -> LONGLONG {
        if (g < 0)
            g = 0;
        LONGLONG v = (LONGLONG)g;
        v = (v / 2048) * 2048;
        return std::min(v, lastSector);
    };
    // Assumes an even data rate at first. For 60 s of 600 s in 1000000000 bytes the estimate is
    // 100000000, rounded down to 99999744.
    LONGLONG guess = clampGuess(double(T) / double(D) * double(S));
    if (!m_pProbe) {
        m_pProbe = new (std::nothrow) BYTE[m_cbProbe];
        if (!m_pProbe)
            return E_OUTOFMEMORY;
    }
    LONGLONG afterPos = -1, beforePos = -1;
    REFERENCE_TIME afterT = -1, beforeT = -1;
    LONGLONG answer = -1;
    bool lastBack = false;
    std::set<LONGLONG> tried;
    // At most 64 probes (32 MiB) per seek; a repeated guess ends the search.
    const int steps = std::min(m_nProbeSteps, 64);
    for (int i = 0; i < steps; ++i) {
        Sleep(0);
        if (!tried.insert(guess).second)
            break;
        HRESULT hr = m_pInput->SetPosition(guess);
        if (FAILED(hr))
            return hr;
        LONG want = (LONG)std::min<LONGLONG>(S - guess, m_cbProbe);
        LONG got = 0;
        hr = m_pInput->ReadCount(m_pProbe, want, &got);
        if (FAILED(hr))
            return hr;
        REFERENCE_TIME t = 0;
        LONG off = 0;
        hr = got >= 4 ? m_pParser->FindNavTime(m_pProbe, got, &t, &off) : S_FALSE;
        if (hr != S_OK) {
            // No time in this probe, so the search steps on in the direction of its last move,
            // forward at first. After rounding, a forward step is 522240 bytes, which overlaps the
            // 524288-byte probe by one sector; a backward step is 526336.
            guess = clampGuess(lastBack ? double(guess) - (0x80000 + 2032) : double(guess) + (0x80000 - 2032));
            continue;
        }
        LONGLONG pos = std::max<LONGLONG>(0, guess + off - 38);
        if (t == T) {
            answer = pos;
            break;
        }
        if (t > T) {
            afterT = t;
            afterPos = pos;
        } else {
            beforeT = t;
            beforePos = pos;
        }
        // With a time on either side of T, the local data rate replaces the average. The tests
        // keep the rate positive and the divisor above zero.
        if (afterPos > beforePos && beforePos >= 0 && afterT > beforeT)
            rate = double(afterPos - beforePos) / double(afterT - beforeT);
        if (T < t) {
            // Too late: aim 0.3 s before T. Being 5 s late goes back 5.3 s, while being less than
            // 1 s late goes back just 0.3 s.
            REFERENCE_TIME back = (t - T) >= 10000000 ? (t - T) + 3000000 : 3000000;
            guess = clampGuess(double(guess) - double(back) * rate);
            lastBack = true;
        } else if (T - t < 10000000) {
            answer = pos;
            break;
        } else {
            // Too early by a second or more: go forward but aim 0.3 s short, so 5 s early moves
            // 4.7 s.
            guess = clampGuess(double(guess) + double((T - t) - 3000000) * rate);
            lastBack = false;
        }
    }
    // Reached without an answer when the probes ran out or a guess came up twice, for instance
    // when held at either end of the source.
    if (answer < 0)
        return E_FAIL;
    return m_pInput->SetPositionAndRefill(answer);
}
