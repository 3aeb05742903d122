// Stream objects between the input pins (producers, on the graph's streaming threads) and
// the writer thread (consumer): the stream description for the file, the queue of video
// frames and the buffer of audio bytes handed out in blocks of one frame's duration.
#pragma once
#include <windows.h>
#include <strmif.h>

#include "core/Avi2AudioBlockSchedule.h"
#include "core/AviFormat.h"

#include <deque>
#include <memory>
#include <vector>

enum Avi2StreamKind { kAvi2None = -1, kAvi2Video = 0, kAvi2Audio = 1, kAvi2Text = 3 };

constexpr DWORD kAvi2KeyFrame = 0x10;

// The description a stream header is made from.
struct Avi2StreamInfo {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

class CAvi2StreamAutoLockSettings {
protected:
    LONG m_videoQueueLimit = 150;
    DWORD m_audioBufferSize = 0x800000;
    bool m_producerWait = true;
};

class IDataFrame {
public:
    virtual BYTE* GetData() = 0;
    virtual DWORD GetSize() = 0;
    virtual DWORD GetSampleCount() = 0;
    virtual DWORD GetFlags() = 0;
    virtual LONGLONG GetTime() = 0;
    virtual int GetValue() = 0;
    virtual BYTE GetByteFlag() = 0;
    virtual DWORD GetBytesPerSecond() = 0;
    virtual ~IDataFrame() = default;
};

class CVideoFrame final : public IDataFrame {
public:
    // Holds the sample (a reference is kept) and points into its data.
    CVideoFrame(IMediaSample* sample, BYTE* data, DWORD size, DWORD flags, LONGLONG stop);
    // Keeps its own copy of the data (none for size 0).
    CVideoFrame(const BYTE* data, DWORD size, DWORD flags, LONGLONG stop);
    ~CVideoFrame() override;
    CVideoFrame(const CVideoFrame&) = delete;
    CVideoFrame& operator=(const CVideoFrame&) = delete;

    BYTE* GetData() override { return m_data; }
    DWORD GetSize() override { return m_size; }
    DWORD GetSampleCount() override { return 1; }
    DWORD GetFlags() override { return m_flags; }
    LONGLONG GetTime() override { return m_stop; }
    IMediaSample* HeldSample() const { return m_sample; }
    int GetValue() override { return 0; }
    BYTE GetByteFlag() override { return 0; }
    DWORD GetBytesPerSecond() override { return 1; }

private:
    IMediaSample* m_sample = nullptr;
    std::vector<BYTE> m_copy;
    BYTE* m_data = nullptr;
    DWORD m_size = 0;
    DWORD m_flags = 0;
    LONGLONG m_stop = 0;
};

class CAudioFrame final : public IDataFrame {
public:
    BYTE* GetData() override { return m_data; }
    DWORD GetSize() override { return m_size; }
    DWORD GetSampleCount() override { return m_samples; }
    DWORD GetFlags() override { return kAvi2KeyFrame; }
    LONGLONG GetTime() override { return m_duration; }
    int GetValue() override { return 1; }
    BYTE GetByteFlag() override { return 0; }
    DWORD GetBytesPerSecond() override { return m_bytesPerSec; }

    BYTE* m_data = nullptr;
    DWORD m_size = 0;
    DWORD m_samples = 0;
    LONGLONG m_duration = 0;
    DWORD m_bytesPerSec = 0;
};

// Producer side (the input pins).
class IAvi2InputStream {
public:
    virtual HRESULT PushSample(IMediaSample* sample, DWORD flags, LONGLONG stop) = 0;
    virtual HRESULT PushData(const BYTE* data, DWORD size, DWORD flags, LONGLONG stop) = 0;
    virtual HRESULT SetEnded(BOOL ended) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual ~IAvi2InputStream() = default;
};

// Consumer side (the writer thread, which holds Lock() around GetCount, GetFrame, the write
// and ReleaseFrame).
class IAvi2OutputStream {
public:
    virtual BOOL IsEnded() = 0;
    virtual int GetKind() = 0;
    virtual IDataFrame* GetFrame(LONGLONG duration) = 0;
    virtual void ReleaseFrame() = 0;
    virtual LONG GetCount() = 0;
    virtual LONG GetReserved() = 0;
    virtual LONGLONG GetTime() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The consumer is gone for good: every waiting producer returns, and later deliveries
    // are refused until the next Start.
    virtual void ReleaseProducers() = 0;
    // The producer can deliver nothing more until the consumer takes from this stream.
    virtual bool IsFull() = 0;
protected:
    ~IAvi2OutputStream() = default;
};

class CKwAvi2BaseStream : public CAvi2StreamAutoLockSettings, public IAvi2InputStream, public IAvi2OutputStream {
public:
    CKwAvi2BaseStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG duration, LONGLONG stop, HRESULT* phr);
    ~CKwAvi2BaseStream() override;
    CKwAvi2BaseStream(const CKwAvi2BaseStream&) = delete;
    CKwAvi2BaseStream& operator=(const CKwAvi2BaseStream&) = delete;

    static int KindOf(const AM_MEDIA_TYPE* mt, int inputIndex);

    // IAvi2InputStream (common part)
    HRESULT SetEnded(BOOL ended) override;
    HRESULT Start() override;
    HRESULT Stop() override;

    // IAvi2OutputStream (common part)
    BOOL IsEnded() override;
    int GetKind() override { return m_kind; }
    LONG GetReserved() override { return 0; }
    LONGLONG GetTime() override;
    void Lock() override { EnterCriticalSection(&m_lock); }
    void Unlock() override { LeaveCriticalSection(&m_lock); }
    void ReleaseProducers() override;

    int GetInputIndex() const { return m_inputIndex; }
    const KwAvi::AVISTREAMHEADER& GetStreamHeader() const { return m_header; }
    const Avi2StreamInfo& GetStreamInfo() const { return m_info; }
    const BYTE* GetFormat() const { return m_format.empty() ? nullptr : m_format.data(); }
    DWORD GetFormatSize() const { return DWORD(m_format.size()); }
    const AM_MEDIA_TYPE& GetMediaType() const { return m_mt; }
    LONGLONG GetFrameDuration() const { return m_frameDuration; }
    LONGLONG GetItemsAccepted();

protected:
    void MakeHeader();
    // Waits (without the lock held) until mustWait() is false or the stream is released;
    // returns false when the consumer has gone.
    template <class Pred> bool WaitForRoom(Pred mustWait);
    bool MayWaitLocked() const { return m_producerWait && !m_ended && m_running && !m_consumerGone; }

    int m_kind = kAvi2None;
    int m_inputIndex = -1;
    KwAvi::AVISTREAMHEADER m_header{};
    Avi2StreamInfo m_info{};
    LONGLONG m_lastInputTime = 0;
    LONGLONG m_frameDuration = 400000;
    CRITICAL_SECTION m_lock;
    bool m_ended = false;
    bool m_running = false;
    bool m_consumerGone = false;
    HANDLE m_event = nullptr;
    LONGLONG m_itemsAccepted = 0;
    AM_MEDIA_TYPE m_mt{};
    bool m_firstFrame = true;
    std::vector<BYTE> m_format;
};

class CKwAvi2VideoStream final : public CKwAvi2BaseStream {
public:
    // Gaps in the input longer than this many frames are not filled further.
    static constexpr LONGLONG kMaxRepeatedFrames = 150;

    CKwAvi2VideoStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG duration, LONGLONG stop,
                       double frameRate, HRESULT* phr);
    ~CKwAvi2VideoStream() override;

    HRESULT PushSample(IMediaSample* sample, DWORD flags, LONGLONG stop) override;
    HRESULT PushData(const BYTE* data, DWORD size, DWORD flags, LONGLONG stop) override;

    IDataFrame* GetFrame(LONGLONG duration) override;
    void ReleaseFrame() override;
    LONG GetCount() override;
    // Full: the queue is at its limit, or it holds every buffer of the upstream allocator
    // (the frames keep the delivered samples), so the upstream waits for one of them.
    bool IsFull() override;
    // The number of buffers of the allocator the pin's samples come from (0: unknown).
    void SetUpstreamBuffers(LONG buffers);

    LONGLONG GetFramesQueued();
    LONGLONG GetFramesSkipped();

private:
    // How many repetitions go before this frame (capped; the excess is dropped from the
    // time line and traced).
    LONGLONG RepeatsFor(LONGLONG stop);
    // Queues one frame made by make() once the queue has room; S_FALSE when the consumer
    // has gone.
    template <class Make> HRESULT QueueOne(Make make);

    std::deque<CVideoFrame*> m_queue;
    LONG m_upstreamBuffers = 0;
    LONGLONG m_framesQueued = 0;
    LONGLONG m_framesSkipped = 0;
};

class CKwAvi2AudioStream final : public CKwAvi2BaseStream {
public:
    CKwAvi2AudioStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG duration, LONGLONG stop, HRESULT* phr);
    ~CKwAvi2AudioStream() override;

    HRESULT PushSample(IMediaSample*, DWORD, LONGLONG) override { return S_FALSE; }
    HRESULT PushData(const BYTE* data, DWORD size, DWORD flags, LONGLONG stop) override;

    IDataFrame* GetFrame(LONGLONG duration) override;
    void ReleaseFrame() override;
    LONG GetCount() override;
    // Full: less room than one block is left, even after moving the data to the front.
    bool IsFull() override;

    HRESULT SetFrameDuration(LONGLONG duration);
    DWORD GetMinBlockSize() const { return m_minBlock; }
    DWORD GetByteRate() const { return m_byteRate; }
    DWORD GetBlockAlign() const { return m_blockAlign; }
    // How many frame durations the block handed out last spans (a block of a large block
    // alignment can span several).
    LONG GetLastBlockFrames();
    LONGLONG GetTotalDuration();

private:
    void CompactLocked();
    DWORD AvailableLocked() const { return m_write - m_read; }

    std::unique_ptr<BYTE[]> m_buffer;
    DWORD m_capacity = 0;
    DWORD m_write = 0;
    DWORD m_blockStart = 0;
    DWORD m_read = 0;
    bool m_handedOut = false;
    Avi2AudioBlockSchedule m_schedule;
    DWORD m_minBlock = 0;
    DWORD m_samplesPerBlock = 0;
    LONGLONG m_duration = 400000;
    DWORD m_byteRate = 16000;
    DWORD m_blockAlign = 1;
    bool m_keepPartialTail = false;
    LONG m_lastBlockFrames = 1;
    LONGLONG m_totalDuration = 0;
    CAudioFrame m_frame;
};
