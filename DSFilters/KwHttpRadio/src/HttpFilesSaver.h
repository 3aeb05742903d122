// The part of the radio reader that owns the active file saver: forwards the saving
// methods of the control interface to it, replaces it when a stream is accepted, and
// hands it the stream's chunks. One lock guards the saver pointer and every call into
// the saver, whichever thread makes it (owner, reader or graph). Notifications that a saver
// raises under that lock are sent when the thread lets go of it: the owner's callback runs
// under the notification lock and may call a forwarded method, so the notification lock is
// never taken while the saver lock is held.
//
// The reader: StoreUrl with the stream's address; on acceptance MakeSaver (1277 on
// failure); per chunk SaveMp3Chunk, or for Ogg SaveOggPages with the decoder's GetPages
// followed by ReleasePages (1279 on a negative result); at the end of its thread
// EndSaverStream before 1229/1230, so the files are reported while notifications are open.
// The filter: FinishSaverFiles when the output goes inactive with recording off, and
// SetPcmByteRate from the MP3 decoder's rate report.
#pragma once

#include "HttpBaseFilesSaver.h"
#include "HttpInfo.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CHttpFilesSaver : public CHttpInfo
{
public:
    enum : int
    {
        KIND_NONE = 0,
        KIND_MP3 = 1,
        KIND_OGG = 2,
    };

    CHttpFilesSaver();
    ~CHttpFilesSaver() override;

    // IKWHttpRadio2 methods forwarded to the active saver (E_FAIL without one).
    HRESULT STDMETHODCALLTYPE SetDefFileName(const char* name) override;
    HRESULT STDMETHODCALLTYPE SetTimeStampFormat(const char* format) override;
    HRESULT STDMETHODCALLTYPE SetTrackSplitting(LONG mode, LONG value) override;
    HRESULT STDMETHODCALLTYPE SetRecording(BOOL on, BOOL newFile) override;
    HRESULT STDMETHODCALLTYPE AddFilterListEntry(LONG field, const char* text, LONG mode) override;
    HRESULT STDMETHODCALLTYPE ClearFilterList(LONG field) override;
    HRESULT STDMETHODCALLTYPE SetPathForSaving(const char* folder, const char* pattern) override;
    HRESULT STDMETHODCALLTYPE SetSecondFolder(const char* folder, BOOL enable) override;
    HRESULT STDMETHODCALLTYPE SetStreamTitlePattern(const char* pattern) override;
    HRESULT STDMETHODCALLTYPE SetPreceedingSucceedingTime(LONG secondsBefore, LONG secondsAfter) override;
    HRESULT STDMETHODCALLTYPE SetSaveTempCopies(BOOL on) override;
    HRESULT STDMETHODCALLTYPE AddIgnoreListEntry(const char* text, LONG position) override;
    HRESULT STDMETHODCALLTYPE SetForcedSaverType(LONG type) override;

    // Stream acceptance: makes the saver for the kind, carries the settings over and
    // sizes it for the record's bitrate. On failure there is no saver (the reader ends with 1277).
    HRESULT MakeSaver(int kind);
    // A chunk of an MP3 stream (metadata removed).
    HRESULT SaveMp3Chunk(const uint8_t* bytes, size_t count);
    // The whole pages of an Ogg stream cut from the chunk, with the current header pages.
    HRESULT SaveOggPages(const uint8_t* pages, size_t count, const uint8_t* headerPages, size_t headerLength,
                         bool newHeaderPages);
    // The output went inactive while recording is off.
    void FinishSaverFiles();
    // The reader thread ends: every open file is closed with its tag and settled.
    void EndSaverStream();
    void SetPcmByteRate(DWORD rate);
    bool HasSaver();

    // Notifications (deferred while this thread holds the saver lock).
    LONG Notify(int code) override;
    void NotifySaverFile(int code, const std::string& path, uint64_t size);

    // What the savers need of the reader.
    virtual std::string StreamTitle();
    virtual void RequestReaderStop();
    std::string StreamUrl();
    LONG ForcedSaverType() const { return m_forcedSaverType; }
    int DetectedKind() const { return m_detectedKind; }

    // For tests: the file layer and the clock of every saver made from now on (and the current one).
    void SetSaverFileLayer(CHttpSaverFileLayer* layer);
    void SetSaverClock(std::function<uint64_t()> clock);
    // Runs f on the active saver under the saver lock (tests and tools).
    template <class F> void WithSaver(F f)
    {
        EnterSaver();
        if (m_saver)
            f(*m_saver);
        LeaveSaver();
    }

protected:
    void StoreUrl(const char* url);

private:
    friend class SaverLock;
    struct Deferred
    {
        int code;
        std::string path;   // the file the record showed when the note was raised
        uint32_t size;
    };

    std::unique_ptr<CHttpBaseFilesSaver> NewSaver(int kind);
    void EnterSaver();
    // Leaves the saver lock; the outermost leave sends what was deferred.
    void LeaveSaver();
    bool HoldsSaver() const { return m_saverOwner.load() == GetCurrentThreadId(); }

    CRITICAL_SECTION m_saverLock;
    std::atomic<DWORD> m_saverOwner{0};
    int m_saverDepth = 0;                 // under the saver lock
    std::vector<Deferred> m_deferred;     // under the saver lock
    CRITICAL_SECTION m_urlLock;
    std::string m_url;
    int m_detectedKind = KIND_NONE;
    LONG m_forcedSaverType = 0;
    std::unique_ptr<CHttpBaseFilesSaver> m_saver;
    CHttpSaverFileLayer* m_fileLayer = nullptr;
    std::function<uint64_t()> m_clock;
};
