// The media player window's segment player: the media library's batch player built on the
// window's video child, with the window's segment-change handling. The handler runs on the
// caller's thread for the first segment and on the player's segment thread afterwards, so
// the window posts (never sends) to its own thread from SendOwnerEvent: a window thread
// stopping the player waits for the segment thread.
#pragma once

#include "DSLibBatchPlayer.h"
#include "DSLibMediaInfo.h"

// An event the media player window sends to its owner.
struct MediaPlayerEvent {
    int kind;                        // 0 play state, 1 position, 2 segment changed while playing
    int reserved;                    // -1
    int value;                       // new play state, or segment index
    REFERENCE_TIME position;         // kind 1: within the whole
    REFERENCE_TIME segmentPosition;  // kind 1: within the segment
};

// What the segment player needs of the media player window it plays for.
class CDSGMediaPlayerLink {
public:
    // 1: the window plays a storyboard.
    virtual int GetPlayerMode() const = 0;
    // Calls the owner's event callback with the owner's user data (no callback: S_FALSE).
    virtual HRESULT SendOwnerEvent(const MediaPlayerEvent& event) = 0;

protected:
    ~CDSGMediaPlayerLink() = default;
};

class CDSGBatchPlayer : public CDSLibBatchPlayer {
public:
    // videoWindow: the window's video child; window: the media player window (may be null).
    CDSGBatchPlayer(HWND videoWindow, CDSGMediaPlayerLink* window);
    ~CDSGBatchPlayer() override;

    // Reads the segment's video record and makes the index current; E_FAIL without the
    // segments interface.
    HRESULT SelectSegment(int index);

    int GetCurrentSegmentIndex();
    MediaVideoStreamInfo GetSegmentRecord();

    IDSLibBaseControls* GetControls() const { return m_pControls; }
    IDSLibSegmentsContols* GetSegmentsInterface() const { return m_pSegmentsItf; }
    IDSLibBaseAudioRenderer* GetAudioRenderer() const { return m_pAudioItf; }
    IDSLibBaseVideoRenderer* GetVideoRenderer() const { return m_pVideoItf; }

private:
    static int CALLBACK OnSegmentChanged(int index, void* user);
    HRESULT HandleSegmentChange(int index);

    CDSGMediaPlayerLink* m_pWindow;
    IDSLibBaseControls* m_pControls;
    IDSLibSegmentsContols* m_pSegmentsItf;
    IDSLibBaseAudioRenderer* m_pAudioItf;
    IDSLibBaseVideoRenderer* m_pVideoItf;
    CRITICAL_SECTION m_recordLock;   // the current index and record (segment thread and window)
    int m_currentSegment;
    MediaVideoStreamInfo m_record;
};
