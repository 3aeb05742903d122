/*
 * Gives the control interface and the stream code one access point to the current format saver and
 * replaces that saver once the stream's format is known. Calls reach m_saver under m_saverLock,
 * which one thread may enter repeatedly. Notifications raised inside the lock are queued in
 * m_deferred and sent after the outermost exit, so receivers run without it. When the saver lock
 * and the record lock are both needed, the saver lock is taken first.
 */
#include "HttpFilesSaver.h"
#include "HttpIcyProtocol.h"
#include "HttpMp3FilesSaver.h"
#include "HttpOggFilesSaver.h"

#include <cstring>
#include <new>

// Leaving the scope can send queued notifications. That happens after the return value has been
// computed, so results read from the saver are already copied by then.
class SaverLock
{
public:
    explicit SaverLock(CHttpFilesSaver& owner) : m_owner(owner) { m_owner.EnterSaver(); }
    ~SaverLock() { m_owner.LeaveSaver(); }
    SaverLock(const SaverLock&) = delete;
    SaverLock& operator=(const SaverLock&) = delete;

private:
    CHttpFilesSaver& m_owner;
};

CHttpFilesSaver::CHttpFilesSaver()
{
    InitializeCriticalSection(&m_saverLock);
    InitializeCriticalSection(&m_urlLock);
    // A saver exists from the start so that settings made before the format is known have a place;
    // MakeSaver carries them over.
    m_saver = NewSaver(KIND_MP3);
}

CHttpFilesSaver::~CHttpFilesSaver()
{
    {
        // The inner scope ends the lock, and sends the notes of the closing files, before the
        // critical sections are deleted.
        SaverLock lock(*this);
        if (m_saver)
            m_saver->CloseFiles();
        m_saver.reset();
    }
    DeleteCriticalSection(&m_urlLock);
    DeleteCriticalSection(&m_saverLock);
}

// Returns null for an unknown kind or when memory for the saver runs out. The file layer and clock
// set earlier are applied to each new saver.
std::unique_ptr<CHttpBaseFilesSaver> CHttpFilesSaver::NewSaver(int kind)
{
    std::unique_ptr<CHttpBaseFilesSaver> saver;
    if (kind == KIND_MP3)
        saver.reset(new (std::nothrow) CHttpMp3FilesSaver(this));
    else if (kind == KIND_OGG)
        saver.reset(new (std::nothrow) CHttpOggFilesSaver(this));
    if (saver)
    {
        saver->SetFileLayer(m_fileLayer);
        if (m_clock)
            saver->SetClock(m_clock);
    }
    return saver;
}

// Declares the lock and returns, so it must be the last statement of a body; checks of arguments
// go before it.
#define FORWARD(call)                  \
    SaverLock lock(*this);       \
    if (!m_saver)                      \
        return E_FAIL;                 \
    return m_saver->call

HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetDefFileName(const char* name) { FORWARD(SetDefFileName(name)); }
HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetTrackSplitting(LONG mode, LONG value) { FORWARD(SetTrackSplitting(mode, value)); }
HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetRecording(BOOL on, BOOL newFile) { FORWARD(SetRecording(on, newFile)); }
HRESULT STDMETHODCALLTYPE CHttpFilesSaver::ClearFilterList(LONG field) { FORWARD(ClearFilterList(field)); }
HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetSecondFolder(const char* folder, BOOL enable) { FORWARD(SetSecondFolder(folder, enable)); }
HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetPreceedingSucceedingTime(LONG before, LONG after) { FORWARD(SetPreceedingSucceedingTime(before, after)); }
HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetSaveTempCopies(BOOL on) { FORWARD(SetSaveTempCopies(on)); }

HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetTimeStampFormat(const char* format)
{
    if (!format)
        return E_POINTER;
    FORWARD(SetTimeStampFormat(format));
}

HRESULT STDMETHODCALLTYPE CHttpFilesSaver::AddFilterListEntry(LONG field, const char* text, LONG mode)
{
    if (!text)
        return E_POINTER;
    FORWARD(AddFilterListEntry(field, text, mode));
}

HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetPathForSaving(const char* folder, const char* pattern)
{
    if (!folder || !pattern)
        return E_POINTER;
    FORWARD(SetPathForSaving(folder, pattern));
}

HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetStreamTitlePattern(const char* pattern)
{
    if (!pattern)
        return E_POINTER;
    FORWARD(SetStreamTitlePattern(pattern));
}

HRESULT STDMETHODCALLTYPE CHttpFilesSaver::AddIgnoreListEntry(const char* text, LONG position)
{
    if (!text)
        return E_POINTER;
    FORWARD(AddIgnoreListEntry(text, position));
}

#undef FORWARD

// Takes effect at the next MakeSaver and leaves the current saver alone; 0 allows both kinds.
HRESULT STDMETHODCALLTYPE CHttpFilesSaver::SetForcedSaverType(LONG type)
{
    SaverLock lock(*this);
    m_forcedSaverType = type;
    return S_OK;
}

// The old saver is taken out before the kind is checked, so after a refusal there is no saver and
// forwarded calls return E_FAIL.
HRESULT CHttpFilesSaver::MakeSaver(int kind)
{
    SaverLock lock(*this);
    m_detectedKind = KIND_NONE;
    std::unique_ptr<CHttpBaseFilesSaver> old = std::move(m_saver);
    if (old)
        old->CloseFiles();   // nothing stays open across the replacement
    if ((kind != KIND_MP3 && kind != KIND_OGG) || (m_forcedSaverType != 0 && m_forcedSaverType != kind))
        return E_FAIL;
    m_saver = NewSaver(kind);
    if (!m_saver)
        return E_OUTOFMEMORY;
    if (old)
        m_saver->TakeOver(*old);
    old.reset();
    m_detectedKind = kind;

    // The record lock is held only to copy the bitrate, not during the sizing that follows.
    EnterCriticalSection(&RecordLock());
    const int kbps = Info().nBitrate;
    LeaveCriticalSection(&RecordLock());
    // Comes after TakeOver, which brings the lead-in and run-on settings to be sized. On failure
    // the new saver stays in place, but InitForBitrate is not called.
    const HRESULT hr = m_saver->SizeForBitrate(kbps);
    if (FAILED(hr))
        return hr;
    m_saver->InitForBitrate(kbps);
    return hr;
}

HRESULT CHttpFilesSaver::SaveMp3Chunk(const uint8_t* bytes, size_t count)
{
    SaverLock lock(*this);
    if (!m_saver)
        return E_FAIL;
    const bool splitNow = m_saver->IsSplitTime();
    return m_saver->Write(bytes, count, nullptr, 0, splitNow);
}

HRESULT CHttpFilesSaver::SaveOggPages(const uint8_t* pages, size_t count, const uint8_t* headerPages,
                                      size_t headerLength, bool newHeaderPages)
{
    SaverLock lock(*this);
    if (!m_saver)
        return E_FAIL;
    // A pending mark stays until the saver clears it; a later call without new header pages must
    // not wipe it out.
    if (!m_saver->NewHeaderPagesPending())
        m_saver->SetNewHeaderPagesPending(newHeaderPages);
    // Modes 1 and 2 ask IsSplitTime, mode 0 splits where new header pages begin, and other modes
    // request no split here.
    bool split = false;
    if (m_saver->SplitMode() == 1 || m_saver->SplitMode() == 2)
        split = m_saver->IsSplitTime();
    else if (m_saver->SplitMode() == 0)
        split = newHeaderPages;
    return m_saver->Write(pages, count, headerPages, headerLength, split);
}

void CHttpFilesSaver::FinishSaverFiles()
{
    SaverLock lock(*this);
    if (m_saver)
        m_saver->FinishFiles();
}

void CHttpFilesSaver::EndSaverStream()
{
    SaverLock lock(*this);
    if (m_saver)
        m_saver->CloseFiles();
}

void CHttpFilesSaver::SetPcmByteRate(DWORD rate)
{
    SaverLock lock(*this);
    if (m_saver)
        m_saver->SetPcmByteRate(rate);
}

bool CHttpFilesSaver::HasSaver()
{
    SaverLock lock(*this);
    return m_saver != nullptr;
}

void CHttpFilesSaver::SetSaverFileLayer(CHttpSaverFileLayer* layer)
{
    SaverLock lock(*this);
    // Kept for savers made later. The layer is not owned and must outlive its use; null selects
    // the default one.
    m_fileLayer = layer;
    if (m_saver)
        m_saver->SetFileLayer(layer);
}

void CHttpFilesSaver::SetSaverClock(std::function<uint64_t()> clock)
{
    SaverLock lock(*this);
    m_clock = clock;
    if (m_saver)
        m_saver->SetClock(clock);
}

std::string CHttpFilesSaver::StreamTitle()
{
    std::string title;
    // The saver lock is taken only when the metadata holds no title.
    if (HttpIcy::StreamTitleOf(MetadataBuffer(), HTTPRADIO_TEXT_SIZE, &title))
        return title;
    SaverLock lock(*this);
    return m_saver ? m_saver->DefaultName() : std::string("unknown");
}

void CHttpFilesSaver::RequestReaderStop()
{
    SetStateByte(HTTPRADIO_STATE_STOPPING, true);
}

void CHttpFilesSaver::EnterSaver()
{
    EnterCriticalSection(&m_saverLock);
    // Nested entries by the same thread only raise the depth; the owner is recorded at the
    // outermost one.
    if (m_saverDepth++ == 0)
        m_saverOwner = GetCurrentThreadId();
}

// Depth, owner and queue are changed while the lock is still held. The notes move to a local list
// first, so a receiver can call back into the saver, and what that raises is queued and sent
// separately.
void CHttpFilesSaver::LeaveSaver()
{
    std::vector<Deferred> notes;
    if (--m_saverDepth == 0)
    {
        m_saverOwner = 0;
        notes.swap(m_deferred);
    }
    LeaveCriticalSection(&m_saverLock);
    if (notes.empty())
        return;
    // Each note goes out with the file it reported; afterwards the record shows the file
    // the saver left there.
    std::string path;
    uint32_t size;
    {
        EnterCriticalSection(&RecordLock());
        path.assign(Info().szFilePath, strnlen(Info().szFilePath, sizeof(Info().szFilePath)));
        size = Info().nFileSize;
        LeaveCriticalSection(&RecordLock());
    }
    for (const Deferred& note : notes)
        CHttpInfo::NotifyFile(note.code, note.path.c_str(), note.size);
    EnterCriticalSection(&RecordLock());
    CopyText(Info().szFilePath, sizeof(Info().szFilePath), path.c_str());
    Info().nFileSize = size;
    LeaveCriticalSection(&RecordLock());
}

// A queued note stores the path and size of this moment, since the record may show another file
// when it is sent. The 0 returned then is not the receiver's answer.
LONG CHttpFilesSaver::Notify(int code)
{
    if (!HoldsSaver())
        return CHttpInfo::Notify(code);
    // Raised under the saver lock by this thread: sent when it lets go of the lock.
    Deferred note{code, std::string(), 0};
    EnterCriticalSection(&RecordLock());
    note.path.assign(Info().szFilePath, strnlen(Info().szFilePath, sizeof(Info().szFilePath)));
    note.size = Info().nFileSize;
    LeaveCriticalSection(&RecordLock());
    m_deferred.push_back(std::move(note));
    return 0;
}

void CHttpFilesSaver::NotifySaverFile(int code, const std::string& path, uint64_t size)
{
    // The record holds 32 bits: a file of 4294967296 bytes or more is reported as 4294967295.
    const uint32_t size32 = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(size);
    if (!HoldsSaver())
    {
        CHttpInfo::NotifyFile(code, path.c_str(), size32);
        return;
    }
    // The record shows the file at once, as before; the note goes out later with it.
    EnterCriticalSection(&RecordLock());
    CopyText(Info().szFilePath, sizeof(Info().szFilePath), path.c_str());
    Info().nFileSize = size32;
    LeaveCriticalSection(&RecordLock());
    m_deferred.push_back({code, path, size32});
}

// The URL has its own lock, so reading it does not wait for a saver that is writing; the caller
// gets a copy.
std::string CHttpFilesSaver::StreamUrl()
{
    EnterCriticalSection(&m_urlLock);
    std::string url = m_url;
    LeaveCriticalSection(&m_urlLock);
    return url;
}

void CHttpFilesSaver::StoreUrl(const char* url)
{
    EnterCriticalSection(&m_urlLock);
    m_url = url ? url : "";
    LeaveCriticalSection(&m_urlLock);
}
