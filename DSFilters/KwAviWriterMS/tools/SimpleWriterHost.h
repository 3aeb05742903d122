// A small owner of streams and a file writer for test programs and tools: what the writer
// controller provides to the file writer, plus its round-robin writing loop.
#pragma once
#include "Avi2Streams.h"
#include "Avi2WriterHost.h"
#include "BaseFileWriter.h"

#include <amvideo.h>
#include <mmreg.h>
#include <uuids.h>

#include <atomic>
#include <memory>
#include <vector>

// Holds the streams of one writing session and gives the file writer access to them by position or
// by kind. SetFrameRate belongs first, because AddVideo passes the rate on and AddAudio passes the
// frame duration only if it is valid by then. All streams must be added before Run, which sizes
// its list of finished streams once, at the start. The Make functions build the media types for
// the two Add methods and keep the format bytes beside the structure that points at them.
class SimpleWriterHost final : public IKwAvi2WriterHost {
public:
    // The host owns the streams, so pointers returned by the Add methods are valid only as long as
    // it exists.
    ~SimpleWriterHost()
    {
        for (CKwAvi2BaseStream* s : streams)
            delete s;
    }

    int GetStreamCount() override { return int(streams.size()); }
    CKwAvi2BaseStream* GetStream(int i) override
    {
        return i >= 0 && size_t(i) < streams.size() ? streams[size_t(i)] : nullptr;
    }
    CKwAvi2BaseStream* FindStreamByKind(int kind, int n) override
    {
        // n counts down only on streams of the right kind. With video, audio, audio in the list,
        // asking for audio with n = 1 returns the third stream.
        for (CKwAvi2BaseStream* s : streams)
            if (s->GetKind() == kind && n-- == 0)
                return s;
        return nullptr;
    }
    Avi2FrameRateSettings GetFrameRateSettings() override { return rate; }

    void SetFrameRate(double fps)
    {
        rate.frameRate = fps;
        // In 100 ns units with the fraction cut off: 25 gives 400000 and 30 gives 333333.
        rate.frameDuration = LONGLONG(10000000.0 / fps);
        rate.fallback = false;
        rate.valid = true;
    }

    CKwAvi2VideoStream* AddVideo(const AM_MEDIA_TYPE& mt, HRESULT* phr)
    {
        auto* s = new CKwAvi2VideoStream(&mt, 0, -1, -1, rate.frameRate, phr);
        // The constructor reports failure through phr, which must not be null. A refused stream is
        // deleted and never listed, and the caller finds the reason in *phr.
        if (FAILED(*phr)) {
            delete s;
            return nullptr;
        }
        streams.push_back(s);
        return s;
    }
    CKwAvi2AudioStream* AddAudio(const AM_MEDIA_TYPE& mt, int input, HRESULT* phr)
    {
        auto* s = new CKwAvi2AudioStream(&mt, input, -1, -1, phr);
        if (FAILED(*phr)) {
            delete s;
            return nullptr;
        }
        if (rate.valid)
            s->SetFrameDuration(rate.frameDuration);
        streams.push_back(s);
        return s;
    }

    // The writing loop: one item per stream and pass, until every stream has finished or
    // stop is set. Waiting producers are released when it ends.
    HRESULT Run(CBaseFileWriter& writer, const std::atomic<bool>& stop)
    {
        HRESULT hr = writer.Reset();
        std::vector<bool> finished(streams.size(), false);
        while (SUCCEEDED(hr)) {
            for (size_t i = 0; i < streams.size() && SUCCEEDED(hr); ++i) {
                CKwAvi2BaseStream* s = streams[i];
                // Stays with this stream until it has an item or has finished, which keeps the
                // strict turn order between streams even when one producer is slow.
                for (;;) {
                    s->Lock();
                    LONG n = s->GetCount();
                    // A negative count means that the stream has finished; 0 means that nothing is
                    // waiting yet.
                    if (n < 0) {
                        s->Unlock();
                        finished[i] = true;
                        break;
                    }
                    if (n > 0) {
                        // The lock is held from the count to the end of the write, so the item
                        // counted is still there when it is written.
                        hr = s->GetKind() == kAvi2Video ? writer.WriteVideo(s, int(i)) : writer.WriteAudio(s, int(i));
                        s->Unlock();
                        finished[i] = false;
                        break;
                    }
                    s->Unlock();
                    Sleep(1);
                    // Without this test, a stream that stays empty would keep the loop here after
                    // stop was set.
                    if (stop)
                        break;
                }
            }
            bool all = true;
            for (bool f : finished)
                all = all && f;
            if (all || stop)
                break;
        }
        // Also reached after a failed write, so the caller can join its producer threads in that
        // case too.
        for (CKwAvi2BaseStream* s : streams)
            s->ReleaseProducers();
        return hr;
    }

    std::vector<CKwAvi2BaseStream*> streams;
    Avi2FrameRateSettings rate;
};

// Media types for the tools and tests.
struct OwnedMediaType {
    AM_MEDIA_TYPE mt{};
    std::vector<BYTE> format;
    // Has to run again after each change to format, since resizing can move the buffer. Moving the
    // structure keeps the pointer valid, while a copy would still point into the source's buffer.
    void Attach()
    {
        mt.cbFormat = ULONG(format.size());
        mt.pbFormat = format.empty() ? nullptr : format.data();
    }
};

inline OwnedMediaType MakeVideoType(int width, int height, WORD bitCount, DWORD compression, LONGLONG avgTimePerFrame)
{
    OwnedMediaType t;
    t.mt.majortype = MEDIATYPE_Video;
    t.mt.subtype = MEDIASUBTYPE_YUY2;
    t.mt.formattype = FORMAT_VideoInfo;
    t.mt.bFixedSizeSamples = TRUE;
    t.format.resize(sizeof(VIDEOINFOHEADER));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(t.format.data());
    vih->AvgTimePerFrame = avgTimePerFrame;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = bitCount;
    vih->bmiHeader.biCompression = compression;
    vih->bmiHeader.biSizeImage = DWORD(width * height * bitCount / 8);
    t.Attach();
    return t;
}

// Copies the format bytes, so the caller's buffer is not needed afterwards.
inline OwnedMediaType MakeAudioType(const void* wfx, size_t len, bool mpegStream = false)
{
    OwnedMediaType t;
    t.mt.majortype = mpegStream ? MEDIATYPE_Stream : MEDIATYPE_Audio;
    t.mt.subtype = mpegStream ? MEDIASUBTYPE_MPEG1Audio : MEDIASUBTYPE_PCM;
    t.mt.formattype = FORMAT_WaveFormatEx;
    t.format.assign(static_cast<const BYTE*>(wfx), static_cast<const BYTE*>(wfx) + len);
    t.Attach();
    return t;
}

inline OwnedMediaType MakePcmType(DWORD rate, WORD channels, WORD bits)
{
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    // 2 channels of 16 bits give blocks of 4 bytes, and at 48000 Hz 192000 bytes per second.
    w.nBlockAlign = WORD(channels * bits / 8);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return MakeAudioType(&w, sizeof w);
}
