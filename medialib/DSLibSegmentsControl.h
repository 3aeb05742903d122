// The batch player's list of file segments: each a file with a start and a stop inside it.
// Maps positions on the whole list (played as one medium) to a segment and a file position
// and back, learns each file's duration and stream information once, tells the player
// window when the current segment changes and refuses list changes while the list plays.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibBaseControls.h"
#include "DSLibMediaInfo.h"
#include <map>
#include <string>
#include <vector>

class DSLibLog;

// {656A7F68-C1F6-41D1-AC1E-33B4524257FD}
inline constexpr IID IID_IDSLibSegmentsContols =
    {0x656a7f68, 0xc1f6, 0x41d1, {0xac, 0x1e, 0x33, 0xb4, 0x52, 0x42, 0x57, 0xfd}};

// Segment-change handler: (new segment index, user data); its result is passed back.
typedef int (CALLBACK* DSLibSegmentChangedProc)(int index, void* userData);

struct IDSLibSegmentsContols : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddSegment(REFERENCE_TIME* start, REFERENCE_TIME* stop, const wchar_t* path,
                                                 REFERENCE_TIME* knownDuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSegment(int index, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                                 wchar_t** path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSegmentInfo(int index, MediaVideoStreamInfo* video,
                                                     MediaAudioStreamInfo* audio) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTotalDuration(REFERENCE_TIME* duration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentSegment(int* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCallback(DSLibSegmentChangedProc handler, void* userData) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(int* segment, REFERENCE_TIME* filePosition,
                                                         REFERENCE_TIME* segmentPosition) = 0;
};

struct DSLibSegment {
    LONGLONG start = -1;
    LONGLONG stop = -1;
    LONGLONG fileDuration = -1;
    LONGLONG length = -1;
    wchar_t path[MAX_PATH] = {};
    BYTE loaded = 0;
};

class CDSLibSegmentsControl : public CDSLibBaseObject, public IDSLibSegmentsContols {
public:
    // inner: the universal player's controls (not owned; may be null).
    CDSLibSegmentsControl(DSLibLog* log, IDSLibBaseControls* inner);
    ~CDSLibSegmentsControl() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP AddSegment(REFERENCE_TIME* start, REFERENCE_TIME* stop, const wchar_t* path,
                            REFERENCE_TIME* knownDuration) override;
    STDMETHODIMP Clear() override;
    STDMETHODIMP GetCount(int* count) override;
    STDMETHODIMP GetSegment(int index, REFERENCE_TIME* start, REFERENCE_TIME* stop, wchar_t** path) override;
    STDMETHODIMP GetSegmentInfo(int index, MediaVideoStreamInfo* video, MediaAudioStreamInfo* audio) override;
    STDMETHODIMP GetTotalDuration(REFERENCE_TIME* duration) override;
    STDMETHODIMP GetCurrentSegment(int* index) override;
    STDMETHODIMP SetCallback(DSLibSegmentChangedProc handler, void* userData) override;
    STDMETHODIMP GetCurrentPosition(int* segment, REFERENCE_TIME* filePosition,
                                    REFERENCE_TIME* segmentPosition) override;

    // Used by the batch player.
    virtual void SetPlayState(LONG state);
    virtual HRESULT SetCurrentSegment(int index);
    virtual int GetCurrentIndex();
    virtual const wchar_t* GetSegmentPath(int index);
    virtual LONGLONG GetSegmentStart(int index);   // -2 outside the list
    virtual LONGLONG GetSegmentStop(int index);    // -2 outside the list
    virtual HRESULT FindSegment(REFERENCE_TIME listPosition, int* index, REFERENCE_TIME* filePosition);
    virtual HRESULT ToListPosition(int index, REFERENCE_TIME filePosition, REFERENCE_TIME* listPosition);
    virtual int NotifySegmentChanged(int index);
    virtual LONGLONG GetKnownDuration(const wchar_t* path);
    virtual HRESULT IsSegmentLoaded(int index, BYTE* loaded);
    virtual HRESULT MarkLoaded(int index);
    virtual HRESULT ClearLoaded();

    // How many files were analysed for their stream information (each at most once).
    int GetAnalysisCount() const { return m_analyses; }

private:
    struct StreamInfo {
        MediaVideoStreamInfo video;
        MediaAudioStreamInfo audio;
    };

    bool InList(int index) const { return index >= 0 && index < static_cast<int>(m_segments.size()); }
    // The file's stream information from the cache or a one-time analysis; null when none.
    const StreamInfo* StreamInfoOf(const wchar_t* path);

    IDSLibBaseControls* m_pInner;
    DSLibLog* m_pLog;
    CRITICAL_SECTION m_listLock;
    int m_current;
    std::vector<DSLibSegment> m_segments;
    LONG m_playState;
    CRITICAL_SECTION m_handlerLock;
    DSLibSegmentChangedProc m_handler;
    void* m_handlerData;
    CRITICAL_SECTION m_cacheLock;
    std::map<std::wstring, StreamInfo> m_cache;
    int m_analyses;
};
