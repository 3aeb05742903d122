// The media player window's DVD and audio CD preview: the media library's preview with the
// renderer interfaces and the video record the window reads.
#pragma once

#include "DSLibDvdSimplePreview.h"
#include "DSLibMediaInfo.h"

class CDSGDvdPlayer : public CDSLibDVDSimplePreview {
public:
    explicit CDSGDvdPlayer(HWND owner);
    ~CDSGDvdPlayer() override;

    // Opens the path and, after the first successful open, queries the renderers.
    HRESULT Open(LPCWSTR path) override;
    // Reads the first video stream's record (an empty record when there is none).
    HRESULT ReadVideoRecord();

    IDSLibBaseAudioRenderer* GetAudioRenderer() const { return m_pAudioItf; }
    IDSLibBaseVideoRenderer* GetVideoRenderer() const { return m_pVideoItf; }
    const MediaVideoStreamInfo& GetVideoRecord() const { return m_video; }
    HWND GetOwner() const { return m_owner; }

private:
    HWND m_owner;
    IDSLibBaseAudioRenderer* m_pAudioItf;
    IDSLibBaseVideoRenderer* m_pVideoItf;
    MediaVideoStreamInfo m_video;
};
