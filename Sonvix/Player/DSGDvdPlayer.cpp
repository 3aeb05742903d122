/*
 * Wraps the library's DVD preview so that the window can read its renderers and a stored video
 * record; the renderer pointers are null until an open with a path succeeds.
 */
#include "DSGDvdPlayer.h"

CDSGDvdPlayer::CDSGDvdPlayer(HWND owner)
    : CDSLibDVDSimplePreview(nullptr, nullptr), m_owner(owner), m_pAudioItf(nullptr), m_pVideoItf(nullptr), m_video{}
{
    m_video.size = sizeof m_video;
}

CDSGDvdPlayer::~CDSGDvdPlayer()
{
    // The interfaces are parts of this object: no reference was kept for them.
    m_pAudioItf = nullptr;
    m_pVideoItf = nullptr;
    CDSLibDVDSimplePreview::Stop();
    CDSLibDVDSimplePreview::Open(nullptr);
}

HRESULT CDSGDvdPlayer::Open(LPCWSTR path)
{
    const HRESULT hr = CDSLibDVDSimplePreview::Open(path);
    // The pointers are set once and stay set through later opens. They point into this object
    // without an added reference, so they are never released.
    if (SUCCEEDED(hr) && path != nullptr && m_pAudioItf == nullptr) {
        m_pAudioItf = static_cast<IDSLibBaseAudioRenderer*>(this);
        m_pVideoItf = static_cast<IDSLibBaseVideoRenderer*>(this);
    }
    return hr;
}

HRESULT CDSGDvdPlayer::ReadVideoRecord()
{
    MediaVideoStreamInfo record = {};
    record.size = sizeof record;
    const HRESULT hr = GetVideoStreamInfo(0, &record);
    if (FAILED(hr)) {
        m_video = {};
        m_video.size = sizeof m_video;
        return hr;
    }
    m_video = record;
    return hr;
}
