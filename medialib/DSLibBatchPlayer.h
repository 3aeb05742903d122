// Plays a list of file segments one after another as one medium: a universal player plays
// the current segment's file, the segments control keeps the list, the batch player control
// offers the list as one transport, and a segment thread waits for each segment's end and
// opens the next one.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibBaseThread.h"
#include "DSLibLog.h"
#include "DSLibRenderers.h"
#include "DSLibSegmentsControl.h"

#include <atomic>

class CDSLibUniPlayer;
class CDSLibBatchPlayerControl;

class CDSLibBatchPlayer : public CDSLibBaseObject,
                          public CDSLibBaseThread,
                          public IDSLibSegmentsContols,
                          public IDSLibBaseVideoRenderer,
                          public IDSLibBaseAudioRenderer {
public:
    // owner: the window the video is shown in (null: none); each pointer may be null.
    CDSLibBatchPlayer(HWND owner, const long* style, const POINT* position, const SIZE* size);
    ~CDSLibBatchPlayer() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    virtual HRESULT Play();
    virtual HRESULT Stop();
    virtual HRESULT Pause();
    virtual HRESULT SetPosition(REFERENCE_TIME listPosition);
    virtual HRESULT GetPosition(REFERENCE_TIME* listPosition);

    // The segment thread.
    HRESULT Run() override;

    // For the batch player control.
    LONG GetPlayState() const { return m_playState; }
    IDSLibBaseControls* GetInnerControls() const { return m_pInner; }
    CDSLibSegmentsControl* GetSegments() const { return m_pSegments; }
    CDSLibUniPlayer* GetUniPlayer() const { return m_pUniPlayer; }

    // IDSLibSegmentsContols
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
    // IDSLibBaseVideoRenderer
    STDMETHODIMP GetRendererClsid(CLSID* clsid) override;
    STDMETHODIMP SetVideoWindow(HWND owner, long style, int x, int y, int width, int height) override;
    STDMETHODIMP SetFullScreen(BOOL on, HWND messageDrain) override;
    STDMETHODIMP IsFullScreen(BOOL* on) override;
    STDMETHODIMP GetVideoWindow(HWND* window) override;
    STDMETHODIMP GetCurrentImage(long* size, long* image) override;
    // IDSLibBaseAudioRenderer
    STDMETHODIMP GetVolume(long* volume) override;
    STDMETHODIMP SetVolume(long volume) override;
    STDMETHODIMP GetBalance(long* balance) override;
    STDMETHODIMP SetBalance(long balance) override;

    // How many files were opened in the universal player (a switch within one file opens none).
    int GetOpenCount() const { return m_opens; }

private:
    // index < 0: the segment after the current one, opened by the segment thread.
    HRESULT OpenSegment(int index);
    HRESULT OpenCurrentSegment();
    bool StillPlaying();
    HRESULT LoadSegmentFile(int index, bool* loadedNow);
    // Stops the inner graph and waits for the segment thread; the caller holds the operation
    // lock exactly once, and it is released around the wait.
    void StopThreadAndWait();

    DSLibLog m_log;
    IDSLibBaseControls* m_pInner;
    HWND m_hOwner;
    long m_style;
    POINT m_position;
    SIZE m_size;
    CDSLibUniPlayer* m_pUniPlayer;
    CDSLibSegmentsControl* m_pSegments;
    CDSLibBatchPlayerControl* m_pControl;
    CRITICAL_SECTION m_stateLock;
    BYTE m_done;
    std::atomic<LONG> m_playState;
    REFERENCE_TIME m_listPosition;
    REFERENCE_TIME m_reportedPosition;
    CRITICAL_SECTION m_opLock;
    std::atomic<bool> m_stopRequested;
    int m_opens;
};
