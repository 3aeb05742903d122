// CHttpInetReader: receives one internet radio stream over HTTP with the ICY extension on
// a thread of its own (WinINet, asynchronous), checks the reply, strips the in-band
// metadata, detects and accepts MP3 or Ogg Vorbis, and hands every chunk to the filter
// (decoding and delivery) and to the file saver. Reports through the notifications of
// the control interface. The filter that embeds it supplies the three hooks.
#pragma once

#include "DSFThread.h"
#include "HttpFileNaming.h"
#include "HttpFilesSaver.h"
#include "HttpIcyProtocol.h"
#include "HttpMp3AcmDecoder.h"
#include "HttpOggVorbisDecoder.h"

#include <windows.h>
#include <wininet.h>

#include <string>
#include <vector>

class CHttpInetReader : public CHttpFilesSaver, public CDSFThread
{
public:
    enum : DWORD
    {
        kReadSize = 4096,
        kDetectCapacity = 65536,
        kDefaultTimeout = 20000,
        kFirstReadPause = 5,     // ms before a read while the reply header comes
        kGatherPause = 100,      // ms before the next read after a short one
    };

    CHttpInetReader();
    ~CHttpInetReader() override;

    // IKWHttpRadio2 methods of the reader.
    HRESULT STDMETHODCALLTYPE SetEvents(HANDLE started, HANDLE failed) override;
    HRESULT STDMETHODCALLTYPE SetUrl(const char* url) override;
    HRESULT STDMETHODCALLTYPE Start() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE SetTimeout(DWORD milliseconds) override;
    HRESULT STDMETHODCALLTYPE SetExpectedBitrate(LONG kbps) override;
    HRESULT STDMETHODCALLTYPE SetAllowedFormats(DWORD mask) override;
    HRESULT STDMETHODCALLTYPE SetStreamTitlePattern(const char* pattern) override;

    // Hooks of the filter.
    virtual HRESULT CreateOutputPin(int kind) { (void)kind; return E_NOTIMPL; }
    virtual HRESULT DeliverData(const uint8_t* bytes, size_t count) { (void)bytes; (void)count; return E_NOTIMPL; }
    virtual HRESULT SetOutputActive(bool active);

    // Asks the thread to end without waiting for it.
    void RequestReaderStop() override;
    // Asks the thread to end and waits for it (the filter calls it before it goes).
    void StopThread();

    CHttpMp3AcmDecoder& Mp3Decoder() { return m_mp3; }
    CHttpOggVorbisDecoder& OggDecoder() { return m_ogg; }
    int StreamKind() const { return m_kind; }

protected:
    DWORD ThreadProc() override;

private:
    struct RequestSlot;
    struct Context
    {
        CHttpInetReader* reader;
        int which;                     // 0 session, 1 connection, 2 request
        RequestSlot* slot = nullptr;   // the request's: its notifications go through the slot
    };
    // What WinINet may still use after the reader has let go of a request: a read that
    // was pending when the run ended goes on in WinINet until data comes or the
    // connection ends, and then writes into this buffer and its INTERNET_BUFFERS. The
    // slot therefore lives until both the reader has let go of it and WinINet has
    // reported the request handle closed (its last notification); whichever comes last
    // frees it. Notifications after the reader let go reach nothing of the reader.
    struct RequestSlot
    {
        explicit RequestSlot(CHttpInetReader* owner);
        ~RequestSlot();
        RequestSlot(const RequestSlot&) = delete;
        RequestSlot& operator=(const RequestSlot&) = delete;

        Context ctx;
        CRITICAL_SECTION lock;
        CHttpInetReader* reader;   // under the lock; null once the reader let go
        bool handleOpen = false;   // under the lock; a request handle exists for this slot
        INTERNET_BUFFERSA buffers{};
        uint8_t data[kReadSize];
    };
    // Keeps this module loaded for the rest of the process (see the definition).
    static void PinModule();
    // Marks the slot's request handle as existing (WinINet will report its closing).
    static void SlotHandleOpen(RequestSlot* slot);
    // The reader lets go of its slot; freed here when WinINet is done with it too.
    void ReleaseSlot();

    static void CALLBACK StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);
    static void Handle(CHttpInetReader* r, int which, DWORD status, LPVOID info);
    // Waits for a step's event or the stop request; true only for the step's event.
    bool WaitStep(HANDLE event);
    bool Stopping() const { return StateByte(HTTPRADIO_STATE_STOPPING) != 0; }
    int Connect();
    int ReadLoop();
    // The reply header is complete: takes it over; returns kGoOn or the code that ends.
    int TakeReply(const std::string& header);
    int OnAudio(uint8_t* bytes, size_t count);
    // Before acceptance: collects and examines the stream; 0 to go on, or an error code.
    int Detect(const uint8_t* bytes, size_t count);
    int Accept(int kind);
    int Process(const uint8_t* bytes, size_t count);
    void CheckTitle();
    void CloseHandles();
    void SetRecordText(char* area, const std::string& text);

    Context m_ctx[3];
    HINTERNET m_session = nullptr;
    HINTERNET m_connection = nullptr;
    HINTERNET m_request = nullptr;
    volatile DWORD m_asyncError = 0;
    volatile DWORD_PTR m_asyncResult = 0;
    HANDLE m_evCreated[2] = {};        // handle created: connection, request
    HANDLE m_evRequestComplete = nullptr;
    HANDLE m_evClosing = nullptr;
    HANDLE m_evQuit = nullptr;         // manual-reset: a stop was requested
    volatile DWORD m_timeout = kDefaultTimeout;
    HANDLE m_started = nullptr;
    HANDLE m_failed = nullptr;
    volatile DWORD m_allowed = 0;
    volatile LONG m_expectedKbps = 0;

    // Thread state of one run.
    RequestSlot* m_slot = nullptr;     // of the current request (reader thread)
    HttpIcy::HeaderCollector m_collector;
    std::string m_statusLine;          // status line that WinINet took from an ICY reply
    HttpIcy::MetadataStripper m_stripper;
    bool m_replyDone = false;
    bool m_gotData = false;
    bool m_accepted = false;
    bool m_started1228 = false;
    int m_acceptCount = 0;
    std::vector<uint8_t> m_detect;
    std::string m_lastTitle;
    std::string m_url;
    HttpIcy::UrlParts m_parts;
    int m_kind = 0;

    CHttpFileNaming m_titleNaming;     // splits stream titles into the tag texts
    CRITICAL_SECTION m_titleLock;
    CHttpMp3AcmDecoder m_mp3;
    CHttpOggVorbisDecoder m_ogg;
};
