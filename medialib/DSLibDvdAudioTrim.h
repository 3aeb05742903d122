// The sample-exact cut of a DVD segment. A chapter's audio does not begin or end with a
// packet: the source delivers whole packets from a little before the chapter to a little
// after it (a decoder needs the frames before the first one it is to give), and this
// pass-through filter for 16-bit PCM keeps the samples whose time lies in the chapter.
// Times are the stream's own (100-ns units), a sample's position its time at the stream's
// rate rounded to a whole sample, so that the chapters either side of a mark cut at the
// same sample. A stream whose time stamps do not tell where its samples lie (DVD LPCM: a
// packet's time may belong to a sample inside it) is cut instead where the first stamped
// sample at or after the mark begins; both chapters of a mark find the same one. The kept
// samples are stamped from 0 on.
//
// The DVD audio encoder makes it in process for its own graphs; it is registered nowhere.
#pragma once

#include <streams.h>

// {0B6E4E21-6C2D-4F43-9B0A-5E1C7C2F8D31}
inline constexpr CLSID CLSID_DSLibDvdAudioTrim =
    {0x0b6e4e21, 0x6c2d, 0x4f43, {0x9b, 0x0a, 0x5e, 0x1c, 0x7c, 0x2f, 0x8d, 0x31}};

class CDSLibDvdAudioTrim : public CTransformFilter {
public:
    // A new filter with its filter interface referenced once; *ppTrim (optional) is the same
    // object, for SetWindow, and holds no reference of its own.
    static HRESULT Create(IBaseFilter** ppFilter, CDSLibDvdAudioTrim** ppTrim);
    explicit CDSLibDvdAudioTrim(LPUNKNOWN pUnk);

    // The samples kept from the next run on: those at or after `from` (none cut when
    // negative) and before `to` (none cut when not above `from`, or 0); with `atStamps`
    // the cuts lie where stamped samples begin.
    void SetWindow(REFERENCE_TIME from, REFERENCE_TIME to, bool atStamps = false);
    // Frames passed on and dropped in the last run.
    void GetCounts(LONGLONG* kept, LONGLONG* dropped);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndFlush() override;

private:
    CCritSec m_csWindow;
    REFERENCE_TIME m_from = -1;
    REFERENCE_TIME m_to = 0;
    bool m_atStamps = false;
    // The run's state: the window in frames, the next frame's position.
    bool m_cutStart = false, m_cutEnd = false, m_byStamps = false;
    REFERENCE_TIME m_runFrom = 0, m_runTo = 0;
    bool m_inside = false, m_past = false;   // by stamps: the window has begun, has ended
    LONGLONG m_fromFrame = 0, m_toFrame = 0;
    bool m_havePos = false;
    LONGLONG m_nextFrame = 0;
    LONGLONG m_kept = 0, m_dropped = 0;
    bool m_discontinuity = true;
    DWORD m_rate = 0;
    WORD m_frameBytes = 0;
};
