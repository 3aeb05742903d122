#include "HttpReader.h"

#include "Mp3FrameHeader.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr const char* kUserAgentHeader = "User-Agent: Kestrow Media Radio Listener\r\n";
constexpr const char* kMetadataHeader = "Icy-MetaData:1\r\n";

// Names of an outside station directory that serves MP3 without saying so; empty here.
const char* const kMp3Hosts[] = {nullptr};

// Consecutive frames of one stream needed before an MP3 frame header is believed.
constexpr int kMp3SyncFrames = 3;

class Lock
{
public:
    explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~Lock() { LeaveCriticalSection(&m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

} // namespace

CHttpInetReader::CHttpInetReader()
    : m_mp3(this), m_ogg(this)
{
    InitializeCriticalSection(&m_titleLock);
    for (int i = 0; i < 3; ++i)
        m_ctx[i] = {this, i};
    for (HANDLE& e : m_evCreated)
        e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_evRequestComplete = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_evClosing = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_evQuit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_mp3.SetPcmRateSink([this](DWORD rate) { SetPcmByteRate(rate); });
}

CHttpInetReader::~CHttpInetReader()
{
    StopThread();
    for (HANDLE e : m_evCreated)
        if (e)
            CloseHandle(e);
    for (HANDLE e : {m_evRequestComplete, m_evClosing, m_evQuit})
        if (e)
            CloseHandle(e);
    DeleteCriticalSection(&m_titleLock);
}

// ---- control interface ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHttpInetReader::SetEvents(HANDLE started, HANDLE failed)
{
    m_started = started;
    m_failed = failed;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInetReader::SetUrl(const char* url)
{
    if (!url)
        return E_POINTER;
    if (IsRunning())
        return E_ACCESSDENIED;
    if (std::strlen(url) > HttpIcy::kMaxUrl)
        return E_INVALIDARG;
    StoreUrl(url);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInetReader::Start()
{
    if (StreamUrl().size() < 5)
        return E_INVALIDARG;
    if (IsRunning())
        return E_ACCESSDENIED;
    // The stop request of the last run is forgotten here, on the caller's thread, so that a
    // Stop right after this Start is never lost.
    SetStateByte(HTTPRADIO_STATE_STOPPING, false);
    ResetEvent(m_evQuit);
    return Create() ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CHttpInetReader::Stop()
{
    StopThread();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInetReader::SetTimeout(DWORD milliseconds)
{
    m_timeout = milliseconds;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInetReader::SetExpectedBitrate(LONG kbps)
{
    m_expectedKbps = kbps;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInetReader::SetAllowedFormats(DWORD mask)
{
    m_allowed = mask;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInetReader::SetStreamTitlePattern(const char* pattern)
{
    if (!pattern)
        return E_POINTER;
    {
        Lock lock(m_titleLock);
        m_titleNaming.SetTitlePattern(pattern);
    }
    return CHttpFilesSaver::SetStreamTitlePattern(pattern);
}

HRESULT CHttpInetReader::SetOutputActive(bool active)
{
    Info().bOutputActive = active ? 1 : 0;
    return S_OK;
}

void CHttpInetReader::RequestReaderStop()
{
    SetStateByte(HTTPRADIO_STATE_STOPPING, true);
    SetEvent(m_evQuit);
}

void CHttpInetReader::StopThread()
{
    RequestReaderStop();
    // The reader itself may ask to end (a callback of its own); it cannot wait for itself.
    if (GetCurrentThreadId() != CDSFThread::GetThreadId())
        WaitForExit();
}

// ---- WinINet -------------------------------------------------------------------------

CHttpInetReader::RequestSlot::RequestSlot(CHttpInetReader* owner) : reader(owner)
{
    InitializeCriticalSection(&lock);
    ctx = {owner, 2, this};
}

CHttpInetReader::RequestSlot::~RequestSlot()
{
    DeleteCriticalSection(&lock);
}

// A read pending when a run ends may still call the request's status callback after the
// reader, its filter and every reference to this module have gone; the code it calls must
// stay, so the module stays loaded once it has made a request.
void CHttpInetReader::PinModule()
{
    static const bool pinned = [] {
        HMODULE self = nullptr;
        return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                  reinterpret_cast<LPCSTR>(&CHttpInetReader::StatusCallback), &self) != FALSE;
    }();
    (void)pinned;
}

void CHttpInetReader::SlotHandleOpen(RequestSlot* slot)
{
    EnterCriticalSection(&slot->lock);
    slot->handleOpen = true;
    LeaveCriticalSection(&slot->lock);
}

void CHttpInetReader::ReleaseSlot()
{
    RequestSlot* slot = m_slot;
    m_slot = nullptr;
    if (!slot)
        return;
    EnterCriticalSection(&slot->lock);
    slot->reader = nullptr;
    const bool last = !slot->handleOpen;
    LeaveCriticalSection(&slot->lock);
    if (last)
        delete slot;
}

void CALLBACK CHttpInetReader::StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD)
{
    const Context* ctx = reinterpret_cast<const Context*>(context);
    if (!ctx)
        return;
    if (RequestSlot* slot = ctx->slot)
    {
        // The request's notifications: the reader hears of them only while it holds the slot.
        EnterCriticalSection(&slot->lock);
        if (status == INTERNET_STATUS_HANDLE_CREATED)
            slot->handleOpen = true;
        if (slot->reader)
            Handle(slot->reader, 2, status, info);
        bool last = false;
        if (status == INTERNET_STATUS_HANDLE_CLOSING)
        {
            slot->handleOpen = false;
            last = slot->reader == nullptr;
        }
        LeaveCriticalSection(&slot->lock);
        if (last)
            delete slot;
        return;
    }
    if (ctx->reader)
        Handle(ctx->reader, ctx->which, status, info);
}

void CHttpInetReader::Handle(CHttpInetReader* r, int which, DWORD status, LPVOID info)
{
    const INTERNET_ASYNC_RESULT* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    switch (status)
    {
    case INTERNET_STATUS_HANDLE_CREATED:
        if (result && which >= 1)
        {
            r->m_asyncResult = result->dwResult;
            r->m_asyncError = result->dwError;
            SetEvent(r->m_evCreated[which - 1]);
        }
        break;
    case INTERNET_STATUS_HANDLE_CLOSING:
        if (which == 2)
            SetEvent(r->m_evClosing);
        break;
    case INTERNET_STATUS_REQUEST_COMPLETE:
        if (result)
        {
            r->m_asyncResult = result->dwResult;
            r->m_asyncError = result->dwError;
        }
        SetEvent(r->m_evRequestComplete);
        break;
    default:
        break;
    }
}

bool CHttpInetReader::WaitStep(HANDLE event)
{
    HANDLE handles[2] = {event, m_evQuit};
    return WaitForMultipleObjects(2, handles, FALSE, m_timeout) == WAIT_OBJECT_0;
}

void CHttpInetReader::CloseHandles()
{
    ResetEvent(m_evClosing);
    // The request keeps its notifications: a read still pending goes on writing into the
    // slot, and the closing note that ends it frees the slot once the reader let go.
    if (m_request)
    {
        InternetCloseHandle(m_request);
        m_request = nullptr;
    }
    for (HINTERNET* h : {&m_connection, &m_session})
    {
        if (*h)
        {
            InternetSetStatusCallbackA(*h, nullptr);
            InternetCloseHandle(*h);
            *h = nullptr;
        }
    }
    ReleaseSlot();
}

void CHttpInetReader::SetRecordText(char* area, const std::string& text)
{
    CopyText(area, HTTPRADIO_TEXT_SIZE, text.c_str());
}

// ---- the thread ----------------------------------------------------------------------

DWORD CHttpInetReader::ThreadProc()
{
    // A run keeps nothing of the last one: the next station may have another format, no
    // in-band metadata, or a reply without some of the header fields.
    m_ogg.Reset();
    std::memset(MetadataBuffer(), 0, HTTPRADIO_TEXT_SIZE);
    {
        Lock lock(RecordLock());
        HttpRadioStationInfo& info = Info();
        info.nBytesReceived = 0;
        for (char* area : {info.szStationName, info.szGenre, info.szUrl, info.szContentType, info.szBitrate,
                           info.szNotice1, info.szNotice2, info.szStreamTitle, info.szLanguage})
            area[0] = '\0';
        for (auto& tag : info.szTags)
            tag[0] = '\0';
        info.nTagsState = 0;
        info.nBitrate = 0;
        info.nChannels = 0;
        info.nSampleRate = -1;
    }
    m_asyncError = 0;
    m_accepted = false;
    m_replyDone = false;
    m_gotData = false;
    m_started1228 = false;
    m_acceptCount = 0;
    m_kind = 0;
    m_collector.Reset();
    m_statusLine.clear();
    m_stripper.Reset(0);
    m_detect.clear();
    m_lastTitle.clear();
    SetStateByte(HTTPRADIO_STATE_CONNECTING, true);
    SetStateByte(HTTPRADIO_STATE_RUNNING, false);
    OpenNotifications();
    try
    {
        m_detect.reserve(kDetectCapacity);
    }
    catch (const std::bad_alloc&)
    {
        SetStateByte(HTTPRADIO_STATE_CONNECTING, false);
        CloseNotifications();
        return 1;
    }
    if (m_started)
        ResetEvent(m_started);
    if (m_failed)
        ResetEvent(m_failed);
    for (HANDLE e : m_evCreated)
        ResetEvent(e);
    ResetEvent(m_evRequestComplete);
    ResetEvent(m_evClosing);

    Notify(HTTPRADIO_CONNECTING);
    int code = Connect();
    if (code == 0)
        code = ReadLoop();

    if (HttpRadioIsErrorCode(code))
    {
        Notify(code);
        if (m_failed)
            SetEvent(m_failed);
    }
    else if (code == HTTPRADIO_REDIRECTED)
        Notify(HTTPRADIO_REDIRECTED);

    CloseHandles();
    // Every file of this run is closed with its tag before the owner hears of the end.
    EndSaverStream();
    m_detect.clear();
    m_detect.shrink_to_fit();
    SetStateByte(HTTPRADIO_STATE_RUNNING, false);
    SetStateByte(HTTPRADIO_STATE_CONNECTING, false);
    SetStateByte(HTTPRADIO_STATE_STOPPING, false);
    if (m_started1228)
        Notify(HTTPRADIO_STOPPED);
    Notify(HTTPRADIO_THREAD_ENDED);
    CloseNotifications();
    return DWORD(code);
}

int CHttpInetReader::Connect()
{
    m_url = StreamUrl();
    if (!HttpIcy::SplitUrl(m_url, &m_parts))
        return WM_DSLIB_ERROR_URL;

    m_session = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (!m_session)
        return WM_DSLIB_ERROR_INTERNET_OPEN;
    if (Stopping())
        return WM_DSLIB_ERROR_STOPPED;
    if (InternetSetStatusCallbackA(m_session, StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK)
        return WM_DSLIB_ERROR_STATUS_CALLBACK;
    if (Stopping())
        return WM_DSLIB_ERROR_STOPPED;

    m_connection = InternetConnectA(m_session, m_parts.host.c_str(), INTERNET_PORT(m_parts.port), nullptr, nullptr,
                                    INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(&m_ctx[1]));
    if (!m_connection)
    {
        if (GetLastError() != ERROR_IO_PENDING)
            return WM_DSLIB_ERROR_CONNECT;
        if (!WaitStep(m_evCreated[0]))
            return WM_DSLIB_ERROR_TIMEOUT;
        m_connection = reinterpret_cast<HINTERNET>(m_asyncResult);
        if (m_asyncError || !m_connection)
            return WM_DSLIB_ERROR_NO_HANDLE;
    }
    if (Stopping())
        return WM_DSLIB_ERROR_STOPPED;
    if (InternetSetStatusCallbackA(m_connection, StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK)
        return WM_DSLIB_ERROR_STATUS_CALLBACK;

    // Redirects are the owner's business (1245), so WinINet must not follow them itself.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    PinModule();
    m_slot = new (std::nothrow) RequestSlot(this);
    if (!m_slot)
        return WM_DSLIB_ERROR_OPEN_REQUEST;
    m_request = HttpOpenRequestA(m_connection, "GET", m_parts.path.c_str(), nullptr, nullptr, nullptr, flags,
                                 reinterpret_cast<DWORD_PTR>(&m_slot->ctx));
    if (m_request)
        SlotHandleOpen(m_slot);
    if (!m_request)
    {
        if (GetLastError() != ERROR_IO_PENDING)
            return WM_DSLIB_ERROR_OPEN_REQUEST;
        if (!WaitStep(m_evCreated[1]))
            return WM_DSLIB_ERROR_TIMEOUT;
        m_request = reinterpret_cast<HINTERNET>(m_asyncResult);
        if (m_asyncError || !m_request)
            return WM_DSLIB_ERROR_NO_HANDLE;
        SlotHandleOpen(m_slot);
    }
    if (Stopping())
        return WM_DSLIB_ERROR_STOPPED;
    if (InternetSetStatusCallbackA(m_request, StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK)
        return WM_DSLIB_ERROR_STATUS_CALLBACK;
    if (!HttpAddRequestHeadersA(m_request, kUserAgentHeader, DWORD(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE) ||
        !HttpAddRequestHeadersA(m_request, kMetadataHeader, DWORD(-1), HTTP_ADDREQ_FLAG_ADD))
        return WM_DSLIB_ERROR_ADD_HEADERS;
    if (Stopping())
        return WM_DSLIB_ERROR_STOPPED;

    ResetEvent(m_evRequestComplete);
    m_asyncResult = 0;
    m_asyncError = 0;
    if (HttpSendRequestA(m_request, nullptr, 0, nullptr, 0))
        m_asyncResult = TRUE;
    else
    {
        if (GetLastError() != ERROR_IO_PENDING)
            return WM_DSLIB_ERROR_SEND_REQUEST;
        if (!WaitStep(m_evRequestComplete))
            return WM_DSLIB_ERROR_TIMEOUT;
    }
    // A send that failed may still have brought a reply (a redirect that WinINet was told
    // not to follow); without one it is a send failure.
    DWORD sendStatus = 0, sendStatusSize = sizeof(sendStatus);
    if (!m_asyncResult && !HttpQueryInfoA(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &sendStatus,
                                          &sendStatusSize, nullptr))
        return WM_DSLIB_ERROR_SEND_REQUEST;

    // A reply with an HTTP status line has its header taken by WinINet; an ICY reply
    // comes through as data. Both end up in the same parser.
    std::vector<char> raw(HttpIcy::kMaxHeader + 1);
    DWORD length = DWORD(raw.size() - 1);
    if (HttpQueryInfoA(m_request, HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &length, nullptr))
    {
        std::string header(raw.data(), length);
        // A reply without an HTTP status line (ICY) gets a bare status line made up by
        // WinINet; its real header follows in the data.
        const size_t firstLine = header.find("\r\n");
        const bool headerLines = firstLine != std::string::npos && header.size() > firstLine + 4;
        if (header.compare(0, 7, "HTTP/1.") == 0 && !headerLines)
        {
            // A status line that is not HTTP (an ICY reply) was swallowed and a bare one
            // made up in its place; the header lines follow in the data. The real status
            // is lost there: a reply whose header holds lines is taken as "ICY 200", one
            // without any as an ICY error reply.
            m_statusLine = "ICY 200 OK\r\n";
        }
        else if ((header.compare(0, 7, "HTTP/1.") == 0 || header.compare(0, 4, "ICY ") == 0) && headerLines)
        {
            if (header.size() < 4 || header.compare(header.size() - 4, 4, "\r\n\r\n") != 0)
                header += header.size() >= 2 && header.compare(header.size() - 2, 2, "\r\n") == 0 ? "\r\n" : "\r\n\r\n";
            {
                Lock lock(RecordLock());
                Info().nBytesReceived += header.size();
            }
            m_gotData = true;
            m_replyDone = true;
            const int code = TakeReply(header);
            if (code != HttpIcy::kGoOn)
                return code;
        }
    }
    else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        return WM_DSLIB_ERROR_NOT_ICY;
    return 0;
}

int CHttpInetReader::ReadLoop()
{
    DWORD pause = kFirstReadPause;
    for (;;)
    {
        // A pause before each read keeps a slow stream from spinning the thread; a stop
        // request ends it at once.
        if (WaitForSingleObject(m_evQuit, pause) == WAIT_OBJECT_0)
            return m_gotData ? 0 : WM_DSLIB_ERROR_NO_DATA;

        INTERNET_BUFFERSA& buffers = m_slot->buffers;
        std::memset(&buffers, 0, sizeof(buffers));
        buffers.dwStructSize = sizeof(buffers);
        buffers.lpvBuffer = m_slot->data;
        buffers.dwBufferLength = kReadSize;
        ResetEvent(m_evRequestComplete);
        m_asyncResult = 0;
        if (!InternetReadFileExA(m_request, &buffers, 0, reinterpret_cast<DWORD_PTR>(&m_slot->ctx)))
        {
            if (GetLastError() != ERROR_IO_PENDING)
                return WM_DSLIB_ERROR_READ;
            if (!WaitStep(m_evRequestComplete))
            {
                if (Stopping())
                    return m_gotData ? 0 : WM_DSLIB_ERROR_NO_DATA;
                return WM_DSLIB_ERROR_TIMEOUT;
            }
            if (!m_asyncResult)
                return WM_DSLIB_ERROR_READ;
        }
        const DWORD count = std::min<DWORD>(buffers.dwBufferLength, kReadSize);
        // A read takes what has come (it waits only while nothing has). Once the stream runs,
        // a short read means the reads are ahead of the station: a tenth of a second gathers
        // before the next one, so that a stream costs ten reads (and blocks down the graph) a
        // second instead of one per network packet. After a read of half the buffer or more
        // the next one follows at once: the reads keep up with any rate.
        pause = !m_replyDone ? kFirstReadPause : count < kReadSize / 2 ? kGatherPause : 0;
        {
            Lock lock(RecordLock());
            Info().nBytesReceived += count;
        }
        if (count == 0 && !m_replyDone && !m_gotData && !m_statusLine.empty())
        {
            // Only a status line came (its blank line went with it).
            // Only a status line came.
            return WM_DSLIB_ERROR_ICY_HEADER;
        }
        if (count == 0 || Stopping())
        {
            if (!m_replyDone && m_gotData)
            {
                // The connection ended inside the reply header: judge what came.
                if (m_collector.Finish() == HttpIcy::HeaderCollector::kComplete)
                {
                    m_replyDone = true;
                    const int code = TakeReply(m_collector.header());
                    if (code != HttpIcy::kGoOn)
                        return code;
                }
            }
            return m_gotData ? 0 : WM_DSLIB_ERROR_NO_DATA;
        }
        m_gotData = true;

        uint8_t* audio = m_slot->data;
        size_t audioCount = count;
        std::vector<uint8_t> body;
        if (!m_replyDone)
        {
            if (!m_statusLine.empty())
            {
                if (audio[0] == '\r' || audio[0] == '\n')
                    return WM_DSLIB_ERROR_ICY_HEADER;   // a status line and nothing else
                if (HttpIcy::LooksLikeHeaderLines(audio, count))
                    m_collector.Feed(reinterpret_cast<const uint8_t*>(m_statusLine.data()), m_statusLine.size());
                m_statusLine.clear();
            }
            switch (m_collector.Feed(audio, count))
            {
            case HttpIcy::HeaderCollector::kNeedMore:
                continue;
            case HttpIcy::HeaderCollector::kTooLong:
                return WM_DSLIB_ERROR_NOT_ICY;
            case HttpIcy::HeaderCollector::kComplete:
            {
                m_replyDone = true;
                const int code = TakeReply(m_collector.header());
                if (code != HttpIcy::kGoOn)
                    return code;
                break;
            }
            case HttpIcy::HeaderCollector::kNoHeader:
                m_replyDone = true;
                SetStateByte(HTTPRADIO_STATE_CONNECTING, false);
                break;
            }
            // Only the bytes after the header are stream data.
            body = m_collector.body();
            m_collector.Reset();
            audio = body.data();
            audioCount = body.size();
        }
        const int code = OnAudio(audio, audioCount);
        if (code != 0)
            return code;
        if (Stopping())
            return 0;
    }
}

int CHttpInetReader::TakeReply(const std::string& header)
{
    HttpIcy::Reply reply;
    const int code = HttpIcy::ParseReply(header, &reply);
    if (code == HttpIcy::kRedirected)
    {
        std::string location = reply.location;
        if (!location.empty() && location[0] == '/')
        {
            // A location without a host stays on this server.
            location = "http://" + m_parts.host + ":" + std::to_string(m_parts.port ? m_parts.port : 80) + location;
        }
        if (location.size() > HttpIcy::kMaxUrl)
            return WM_DSLIB_ERROR_URL;
        StoreUrl(location.c_str());
        return HTTPRADIO_REDIRECTED;
    }
    if (code != HttpIcy::kGoOn && code != HttpIcy::kIcyMetaint)
        return code;
    {
        Lock lock(RecordLock());
        HttpRadioStationInfo& info = Info();
        char* const areas[HttpIcy::Reply::kFieldCount] = {info.szStationName, info.szGenre, info.szUrl,
                                                          info.szContentType, info.szBitrate, info.szNotice1,
                                                          info.szNotice2};
        for (int i = 0; i < HttpIcy::Reply::kFieldCount; ++i)
            if (reply.present[i])
                SetRecordText(areas[i], reply.fields[i]);
    }
    if (code != HttpIcy::kGoOn)
        return code;
    m_stripper.Reset(reply.metaint);
    SetStateByte(HTTPRADIO_STATE_CONNECTING, false);
    return HttpIcy::kGoOn;
}

int CHttpInetReader::OnAudio(uint8_t* bytes, size_t count)
{
    char* metadata = MetadataBuffer();
    count = m_stripper.Strip(bytes, count, [metadata](const uint8_t* block, size_t length) {
        if (length == 0)
            return;
        // The buffer holds exactly one block; a shorter block leaves no tail of an older one.
        std::memcpy(metadata, block, length);
        if (length < HTTPRADIO_TEXT_SIZE)
            std::memset(metadata + length, 0, HTTPRADIO_TEXT_SIZE - length);
    });
    if (count == 0)
        return 0;
    if (!m_accepted)
        return Detect(bytes, count);
    return Process(bytes, count);
}

int CHttpInetReader::Detect(const uint8_t* bytes, size_t count)
{
    // Everything before acceptance is kept, so that the first delivered and saved bytes
    // are the first bytes of the stream.
    if (m_detect.size() + count > kDetectCapacity)
        return WM_DSLIB_ERROR_FORMAT;
    m_detect.insert(m_detect.end(), bytes, bytes + count);

    std::string contentType, notice2;
    {
        Lock lock(RecordLock());
        contentType.assign(Info().szContentType, strnlen(Info().szContentType, HTTPRADIO_TEXT_SIZE));
        notice2.assign(Info().szNotice2, strnlen(Info().szNotice2, HTTPRADIO_TEXT_SIZE));
    }
    bool mp3Hint = HttpIcy::ContainsNoCase(contentType, "audio/mpeg") || HttpIcy::ContainsNoCase(notice2, "shoutcast") ||
                   HttpIcy::EndsWithNoCase(m_url, "mp3");
    for (const char* host : kMp3Hosts)
        if (host)
            mp3Hint = mp3Hint || HttpIcy::ContainsNoCase(m_url, host);
    const bool oggHint = HttpIcy::EndsWithNoCase(m_url, "ogg") || HttpIcy::ContainsNoCase(contentType, "ogg");

    int kind = 0;
    if (mp3Hint && m_detect.size() >= 4)
    {
        {
            Lock lock(RecordLock());
            CopyText(Info().szContentType, HTTPRADIO_TEXT_SIZE, "audio/mpeg");
        }
        // A header counts only when the next frames follow it at the computed lengths: a stream
        // joined mid-frame or tag bytes can hold header-like bytes with another rate or mode.
        Mp3FrameInfo frame;
        long at = -1;
        if (FindMp3FrameSync(m_detect.data(), m_detect.size(), kMp3SyncFrames, &at, &frame) == Mp3Sync::kFound)
        {
            Lock lock(RecordLock());
            Info().nBitrate = frame.bitrate;
            Info().nChannels = frame.channels;
            Info().nSampleRate = frame.sampleRate;
            kind = 1;
        }
    }
    if (!kind && oggHint)
    {
        const HRESULT hr = m_ogg.Probe(m_detect.data(), m_detect.size());
        HttpIcy::VorbisIdent ident;
        Lock lock(RecordLock());
        if (hr == S_OK && HttpIcy::FindVorbisIdent(m_detect.data(), m_detect.size(), &ident))
        {
            Info().nChannels = ident.channels;
            Info().nSampleRate = int32_t(ident.rate);
            // Without a nominal bitrate the upper and lower bounds, or an estimate, stand in.
            Info().nBitrate = HttpIcy::VorbisKbps(ident);
            kind = 2;
        }
        else if (FAILED(hr))
        {
            Info().nChannels = 0;
            Info().nSampleRate = 0;
            Info().nBitrate = 0;
        }
    }
    if (!kind)
        return m_detect.size() >= kDetectCapacity ? WM_DSLIB_ERROR_FORMAT : 0;
    if (!(m_allowed & (kind == 1 ? HTTPRADIO_FORMAT_MP3 : HTTPRADIO_FORMAT_OGG)))
        return WM_DSLIB_ERROR_FORMAT_NOT_ALLOWED;

    // Acceptance: a bitrate that differs from the expected one, or an unusual one, is
    // looked at over a few chunks first.
    int bitrate;
    {
        Lock lock(RecordLock());
        bitrate = Info().nBitrate;
    }
    const LONG expected = m_expectedKbps;
    bool accept;
    if (expected != 0 && bitrate != expected)
        accept = m_acceptCount >= 3;
    else
        accept = m_acceptCount >= 3 || (bitrate >= 22 && bitrate <= 256);
    if (!accept)
    {
        ++m_acceptCount;
        return 0;
    }
    return Accept(kind);
}

int CHttpInetReader::Accept(int kind)
{
    m_accepted = true;
    m_kind = kind;
    if (FAILED(CreateOutputPin(kind)))
        return WM_DSLIB_ERROR_PIN;
    if (FAILED(MakeSaver(kind)))
        return WM_DSLIB_ERROR_SAVER;
    SetStateByte(HTTPRADIO_STATE_RUNNING, true);
    if (Notify(HTTPRADIO_STARTED) < 0)
        return WM_DSLIB_ERROR_STOPPED;
    if (m_started)
        SetEvent(m_started);
    m_started1228 = true;
    std::vector<uint8_t> first;
    first.swap(m_detect);
    return Process(first.data(), first.size());
}

void CHttpInetReader::CheckTitle()
{
    if (m_kind == 1)
    {
        const std::string title = StreamTitle();
        if (title.empty() || title == m_lastTitle)
            return;
        std::string artist, song;
        {
            Lock lock(m_titleLock);
            std::string skipped;
            m_titleNaming.MakePath(title, true, &skipped);
            artist = m_titleNaming.Field(1);
            song = m_titleNaming.Field(2);
        }
        {
            Lock lock(RecordLock());
            HttpRadioStationInfo& info = Info();
            CopyText(info.szTags[HTTPRADIO_TAG_ARTIST], HTTPRADIO_TEXT_SIZE, artist.c_str());
            CopyText(info.szTags[HTTPRADIO_TAG_TITLE], HTTPRADIO_TEXT_SIZE, song.c_str());
            info.nTagsState = 2;
            CopyText(info.szStreamTitle, HTTPRADIO_TEXT_SIZE, title.c_str());
        }
        m_lastTitle = title;
        Notify(HTTPRADIO_TITLE_CHANGED);
    }
    else if (m_kind == 2 && m_ogg.TakeNewComments())
        Notify(HTTPRADIO_TITLE_CHANGED);
}

int CHttpInetReader::Process(const uint8_t* bytes, size_t count)
{
    if (count == 0)
        return 0;
    CheckTitle();
    const HRESULT hr = DeliverData(bytes, count);
    if (FAILED(hr) && hr != VFW_E_WRONG_STATE)
        return WM_DSLIB_ERROR_DELIVER;
    if (m_kind == 2)
        CheckTitle();   // the comments of a new title come with its decoding
    const LONG forced = ForcedSaverType();
    if (forced == 0 || forced == m_kind)
    {
        HRESULT saved;
        if (m_kind == 1)
            saved = SaveMp3Chunk(bytes, count);
        else
        {
            CHttpLockedBuffer* pages = nullptr;
            CHttpLockedBuffer* headerPages = nullptr;
            bool newHeaderPages = false;
            m_ogg.GetPages(&pages, &headerPages, &newHeaderPages);
            saved = SaveOggPages(pages ? pages->Data() : nullptr, pages ? size_t(pages->Size()) : 0,
                                 headerPages ? headerPages->Data() : nullptr,
                                 headerPages ? size_t(headerPages->Size()) : 0, newHeaderPages);
            m_ogg.ReleasePages();
        }
        if (FAILED(saved))
            return WM_DSLIB_ERROR_SAVE_WRITE;
    }
    return 0;
}
