// Stand-in for the saver owner while the file savers are not in this tree: the same
// entry points, and no files are written. Used only when src/HttpFilesSaver.cpp is absent.
#pragma once

#include "HttpInfo.h"

#include <cstring>
#include <string>

// The setters check at most their pointers and drop the values, except for the forced type, which
// is kept, like the kind given to MakeSaver(), to be read back. StreamTitle() cuts the title out
// of the metadata buffer, m_urlLock guards the URL shared by StoreUrl() and StreamUrl(), and
// RequestReaderStop() signals a stop through a state byte and an event.
class CHttpFilesSaver : public CHttpInfo
{
public:
    enum : int { KIND_NONE = 0, KIND_MP3 = 1, KIND_OGG = 2 };

    // The event is auto-reset and starts unsignalled: one SetEvent() releases one wait, after
    // which it resets itself.
    CHttpFilesSaver() { InitializeCriticalSection(&m_urlLock); m_stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr); }
    ~CHttpFilesSaver() override { CloseHandle(m_stopEvent); DeleteCriticalSection(&m_urlLock); }

    HRESULT STDMETHODCALLTYPE SetDefFileName(const char*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTimeStampFormat(const char* f) override { return f ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE SetTrackSplitting(LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetRecording(BOOL, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddFilterListEntry(LONG, const char* t, LONG) override { return t ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE ClearFilterList(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPathForSaving(const char* a, const char* b) override { return a && b ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE SetSecondFolder(const char*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStreamTitlePattern(const char* p) override { return p ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE SetPreceedingSucceedingTime(LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSaveTempCopies(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddIgnoreListEntry(const char* t, LONG) override { return t ? S_OK : E_POINTER; }
    HRESULT STDMETHODCALLTYPE SetForcedSaverType(LONG type) override { m_forced = type; return S_OK; }

    HRESULT MakeSaver(int kind) { m_kind = kind; return S_OK; }
    HRESULT SaveMp3Chunk(const uint8_t*, size_t) { return S_OK; }
    HRESULT SaveOggPages(const uint8_t*, size_t, const uint8_t*, size_t, bool) { return S_OK; }
    void FinishSaverFiles() {}
    void EndSaverStream() {}
    void SetPcmByteRate(DWORD) {}
    bool HasSaver() { return true; }

    // Takes the text from the first apostrophe to the next "';" pair, so StreamTitle='Don't Stop';
    // gives Don't Stop: a lone apostrophe does not end the title. An empty title gives an empty
    // string, not "unknown".
    virtual std::string StreamTitle()
    {
        const char* b = MetadataBuffer();
        const std::string meta(b, strnlen(b, HTTPRADIO_TEXT_SIZE));
        const size_t open = meta.find('\'');
        // Without the npos test, open + 1 would wrap to 0 and the search would run from the start.
        const size_t close = open == std::string::npos ? open : meta.find("';", open + 1);
        if (meta.empty() || close == std::string::npos)
            return "unknown";
        return meta.substr(open + 1, close - open - 1);
    }
    // The state byte is set before the event, so that a thread woken by the event already finds
    // the flag.
    virtual void RequestReaderStop() { SetStateByte(HTTPRADIO_STATE_STOPPING, true); SetEvent(m_stopEvent); }
    // The copy is made under the lock, so a later StoreUrl() cannot change the string the caller
    // holds.
    std::string StreamUrl() { EnterCriticalSection(&m_urlLock); std::string u = m_url; LeaveCriticalSection(&m_urlLock); return u; }
    LONG ForcedSaverType() const { return m_forced; }
    int DetectedKind() const { return m_kind; }
    HANDLE StopEvent() const { return m_stopEvent; }

protected:
    void StoreUrl(const char* url) { EnterCriticalSection(&m_urlLock); m_url = url ? url : ""; LeaveCriticalSection(&m_urlLock); }

private:
    CRITICAL_SECTION m_urlLock;
    HANDLE m_stopEvent = nullptr;
    std::string m_url;
    int m_kind = KIND_NONE;
    LONG m_forced = 0;
};
