// The preview player window: a caption line, the video picture, a status line with the play
// state and the times, a timeline with a thumb and segment marks, and a bar of image buttons.
// It subclasses a static control of its owner and plays either a disc title (DVD or audio CD)
// or a list of file segments; the owner hears of state changes, positions and segment changes.
#pragma once

#include <afxwin.h>
#include <afxctrls.h>

#include <string>
#include <vector>

#include "DSGBatchPlayer.h"
#include "KWFButtonCollection.h"
#include "KWFFileDropTarget.h"
#include "KWFGdiPlus.h"

class CDSGDvdPlayer;
class CDSGMediaPlayer;

// The window's look; the owner fills one and hands it over (colours are ARGB).
struct MediaPlayerSettings {
    enum { KIND_SOUND, KIND_MUTED, KIND_PLAY, KIND_STOP, KIND_PAUSE, KIND_STEP_BACK, KIND_STEP_FORWARD,
           KIND_FULLSCREEN, KIND_SNAPSHOT, KIND_COUNT, KIND_SPACER = 11 };

    Gdiplus::ARGB captionBack = 0xFF000000;
    Gdiplus::ARGB videoBack = 0xFF000000;
    Gdiplus::ARGB statusBack = 0xFF000000;
    Gdiplus::ARGB frameColour = 0xFFD3D3D3;
    Gdiplus::ARGB captionText = 0xFFFFFFFF;
    Gdiplus::ARGB statusText = 0xFFFFFFFF;
    Gdiplus::ARGB markColour = 0xFF6495ED;
    UINT lineImages[3] = {25304, 25305, 25306};   // left cap, middle (tiled), right cap
    UINT thumbImage = 25300;                      // normal, hot, pressed side by side
    UINT barImages[3] = {25301, 25302, 25303};
    UINT buttonImages[KIND_COUNT] = {25308, 25309, 25310, 25311, 25312, 25313, 25314, 25307, 25339};
    bool showCaption = true;
    bool showVideo = true;
    bool showStatus = true;
    bool showTimeline = true;
    bool showMarks = true;
    bool showStepButtons = true;
    bool fullScreenInBar = false;
    bool showSnapshot = false;
    int spacing = 10;
    int statusHeight = 18;
    std::vector<int> layout = {11, 2, 3, 4, 11, 5, 6, 11, 0, 1, 11, 11, 11, 8, 11, 7};
};

// One segment of a storyboard; an invalid time (KWF_TIME_INVALID) is from the start or to
// the end.
struct MediaPlayerStoryboardEntry {
    CString path;
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
};

typedef HRESULT (*MediaPlayerCallback)(const MediaPlayerEvent* event, void* userData);

class CDSGMediaPlayerFileDropTarget : public CKWFFileDropTarget {
public:
    explicit CDSGMediaPlayerFileDropTarget(CDSGMediaPlayer* window);
    // A file with an extension; with the window's filter set, one of the filter's.
    static bool Accepts(const CString& filter, LPCSTR path);

private:
    static bool Filter(void* window, LPCSTR path);
};

class CDSGMediaPlayer : public CStatic, public CGdiPlusDoubleBuffering, public CDSGMediaPlayerLink {
    DECLARE_DYNCREATE(CDSGMediaPlayer)

public:
    enum { STATE_NO_MEDIA, STATE_PLAYING, STATE_PAUSED, STATE_STOPPED };
    enum { TIMER_POSITION = 42 };
    enum { WM_FILES = WM_USER, WM_OWNER_EVENT = WM_USER + 1 };

    CDSGMediaPlayer();
    ~CDSGMediaPlayer() override;

    // ---- the window ----
    void ApplySettings(const MediaPlayerSettings& settings, bool relayout);
    const MediaPlayerSettings& GetSettings() const { return m_settings; }
    void SetCaption(const CString& text, bool repaint);
    const CString& GetCaption() const { return m_caption; }
    void SetCallback(MediaPlayerCallback callback, void* userData)
    {
        m_callback = callback;
        m_userData = userData;
    }
    void LayoutAndRepaint(bool updateNow);
    // Extensions a dropped file must have, as ";mp3;wav;" (lower case); empty: any.
    void SetExtensionFilter(const CString& filter) { m_extensionFilter = filter; }
    const CString& GetExtensionFilter() const { return m_extensionFilter; }

    // ---- playback ----
    HRESULT SetSource(const CString& path);
    HRESULT SelectDvdTitle(int chapter, const CString& path, int title);
    HRESULT SetStoryboard(const std::vector<MediaPlayerStoryboardEntry>& list);
    HRESULT Play();
    HRESULT Pause();
    HRESULT Stop();
    HRESULT SeekTo(REFERENCE_TIME time);
    HRESULT SelectAudioStreamById(int streamId);
    HRESULT DoAction(int kind);

    void SetDiscMode(bool on) { m_discMode = on; }
    void SetSourceKind(const GUID& kind) { m_sourceKind = kind; }
    int GetPlayState() const { return m_playState; }
    REFERENCE_TIME GetPosition() const { return m_position; }
    REFERENCE_TIME GetDuration() const { return m_duration; }
    bool IsMuted() const { return m_muted; }
    long GetStoredVolume() const { return m_volume; }

    // ---- what tests and the owner read of the layout ----
    CRect GetCaptionRect() const { return m_rcCaption; }
    CRect GetVideoRect() const { return m_rcVideo; }
    CRect GetStatusRect() const { return m_rcStatus; }
    CRect GetTimelineRect() const { return m_rcTimeline; }
    CRect GetThumbRect() const { return m_rcThumb; }
    CRect GetBarRect() const { return m_rcBar; }
    // The button of a kind in window client coordinates (empty when it has none or is hidden).
    CRect GetButtonRect(int kind) const;
    bool IsButtonEnabled(int kind) const;
    CWnd* GetVideoWindow() { return &m_video; }
    CDSGMediaPlayerFileDropTarget* GetDropTarget() const { return m_pDropTarget; }
    // The player of a media file (null without one); its video renderer holds the shown picture.
    CDSGBatchPlayer* GetBatchPlayer() const { return m_pBatch; }
    // The preview of a disc's title (null without one).
    CDSGDvdPlayer* GetDvdPlayer() const { return m_pDvd; }
    // The time at a timeline x (factor 1: follows the mouse; 10: ten times slower).
    REFERENCE_TIME TimeAtX(int x, int factor) const;

    // A text of the program's code page as UTF-16.
    static std::wstring Wide(const CString& text);

    // CDSGMediaPlayerLink
    int GetPlayerMode() const override;
    HRESULT SendOwnerEvent(const MediaPlayerEvent& event) override;

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDraw(Gdiplus::Graphics* graphics, const Gdiplus::Rect& client) override;

private:
    // window (DSGMediaPlayer.cpp)
    void LoadImages();
    void FreeImages();
    void Layout();
    void PlaceVideoWindow(const CRect& picture);
    int ButtonIndexOfKind(int kind) const;
    int KindOfButtonIndex(int index) const;
    void OnLeftDown(CPoint pt);
    void OnLeftUp(CPoint pt);
    void OnMove(CPoint pt, UINT keys);
    void OnFilesDropped();
    void Repaint(bool now = false);
    void DrawTimeline(Gdiplus::Graphics* g);
    static HRESULT OnButtonEvent(DWORD_PTR context, const ButtonCollectionEvent& event);
    void SetThumbState(int state);
    void PlaceThumb();

    // playback (DSGMediaPlayerPlay.cpp)
    void SetPlayState(int state);
    HRESULT OpenDvdTitle(const CString& path, int selection);
    HRESULT LoadSelection();
    void SetSelectionCaption(int selection, bool repaint);
    void DeleteEngines();
    void DeleteDvdPlayer();
    void ReadInitialVolume();
    void LeaveFullScreen();
    void OnPositionTimer();
    REFERENCE_TIME FrameTime() const;
    double FrameRate() const;
    IDSLibBaseAudioRenderer* AudioRenderer() const;
    IDSLibBaseVideoRenderer* VideoRenderer() const;
    bool IsFullScreen() const;
    HRESULT EnginePositions(REFERENCE_TIME* position, REFERENCE_TIME* duration);

    MediaPlayerSettings m_settings;
    CString m_caption;
    int m_playState = STATE_NO_MEDIA;
    REFERENCE_TIME m_duration = 0;
    REFERENCE_TIME m_position = 0;
    CRect m_rcCaption, m_rcVideo, m_rcStatus, m_rcTimeline, m_rcThumb, m_rcBar, m_rcPicture;
    int m_thumbState = 0;
    bool m_dragging = false;
    int m_dragOffset = 0;
    int m_fineAnchor = -1;
    REFERENCE_TIME m_dragTime = 0;
    CPoint m_lastMouse = CPoint(-1, -1);
    CKWFButtonCollection m_buttons;
    CToolTipCtrl m_toolTip;
    CStatic m_video;
    HBRUSH m_blackBrush = nullptr;
    Gdiplus::Font* m_font = nullptr;
    Gdiplus::Font* m_boldFont = nullptr;
    Gdiplus::Bitmap* m_lineImages[3] = {};
    Gdiplus::Bitmap* m_barImages[3] = {};
    Gdiplus::Bitmap* m_thumbImages[3] = {};
    int m_fullScreenIndex = -1;   // the full-screen button when it sits in the status line
    CString m_extensionFilter;
    MediaPlayerCallback m_callback = nullptr;
    void* m_userData = nullptr;
    std::vector<MediaPlayerStoryboardEntry> m_storyboard;
    CDSGMediaPlayerFileDropTarget* m_pDropTarget = nullptr;

    CDSGDvdPlayer* m_pDvd = nullptr;
    CDSGBatchPlayer* m_pBatch = nullptr;
    bool m_discMode = false;
    CString m_sourcePath;
    int m_selection = -1;
    bool m_loaded = false;
    GUID m_sourceKind = {};
    int m_streamId = -1;
    long m_initialVolume = 1;
    long m_volume = 1;
    bool m_muted = false;
};
