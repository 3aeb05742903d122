// The preview player window's playback: the engines, the play state, transport, seeking,
// the position timer, stream choice, volume and full screen.
#include "DSGMediaPlayer.h"

#include <algorithm>

#include "DSGDvdPlayer.h"
#include "DSLibGuidList.h"
#include "DSLibSourceInterfaces.h"
#include "KWFTimeUtil.h"
#include "KWFTrace.h"
#include "PlayerResource.h"

namespace {

const char kSource[] = "DSGMediaPlayerPlay.cpp";

HRESULT Traced(int line, HRESULT hr)
{
    return TraceHResult(g_Trace, KWF_TRACE_ERRORS, kSource, line, hr);
}

// This is a macro, not a function, so that __LINE__ gives the line of the failing call and the
// trace can tell the many exits apart.
#define PLAYER_FAIL(hr) Traced(__LINE__, (hr))

// Lowest volume on the renderer's scale, which DoAction takes to run from -10000 to 0. Muting sets
// this value and keeps the wanted volume in m_volume.
const long kSilence = -10000;
// Frame steps without a frame rate: a CD sector for a CD, else 40 ms.
const REFERENCE_TIME kCdStep = 10000000 / 75;
const REFERENCE_TIME kDefaultStep = 400000;

}  // namespace

// At most one engine exists at a time: OpenDvdTitle deletes both before it makes a new one, and
// SetStoryboard deletes the disc player. The batch player is asked first, but the order decides
// nothing. The pointer belongs to the engine, so callers must not keep it past DeleteEngines.
IDSLibBaseAudioRenderer* CDSGMediaPlayer::AudioRenderer() const
{
    if (m_pBatch != nullptr)
        return m_pBatch->GetAudioRenderer();
    return m_pDvd != nullptr ? m_pDvd->GetAudioRenderer() : nullptr;
}

IDSLibBaseVideoRenderer* CDSGMediaPlayer::VideoRenderer() const
{
    if (m_pBatch != nullptr)
        return m_pBatch->GetVideoRenderer();
    return m_pDvd != nullptr ? m_pDvd->GetVideoRenderer() : nullptr;
}

bool CDSGMediaPlayer::IsFullScreen() const
{
    BOOL on = FALSE;
    IDSLibBaseVideoRenderer* video = VideoRenderer();
    // A missing renderer or a failed query counts as not full screen.
    return video != nullptr && SUCCEEDED(video->IsFullScreen(&on)) && on;
}

void CDSGMediaPlayer::LeaveFullScreen()
{
    if (IDSLibBaseVideoRenderer* video = VideoRenderer())
        video->SetFullScreen(FALSE, m_hWnd);
}

double CDSGMediaPlayer::FrameRate() const
{
    if (m_pDvd != nullptr)
        return m_pDvd->GetVideoRecord().frameRate;
    if (m_pBatch != nullptr)
        return m_pBatch->GetSegmentRecord().frameRate;
    return 0;
}

// Length of one frame in 100 ns units, e.g. 25 frames per second give 400000. Zero means the rate
// is unknown, and DoAction then picks a fixed step instead.
REFERENCE_TIME CDSGMediaPlayer::FrameTime() const
{
    const double rate = FrameRate();
    if (rate > 0)
        return SecondsToTime100ns(1.0 / rate);
    return 0;   // no truncation without a frame rate
}

// The owner hears of the state (event type 0) only when it changes, but the buttons and the
// picture are refreshed on every call, so calling it again with the same state is harmless.
void CDSGMediaPlayer::SetPlayState(int state)
{
    if (state != m_playState) {
        m_playState = state;
        const MediaPlayerEvent event = {0, -1, state, 0, 0};
        SendOwnerEvent(event);
    }
    // play, pause, stop, step back, step forward per state
    static const bool kEnabled[4][5] = {{true, true, true, true, true},
                                        {false, true, true, false, false},
                                        {true, false, true, true, true},
                                        {true, false, false, true, true}};
    static const int kKinds[5] = {MediaPlayerSettings::KIND_PLAY, MediaPlayerSettings::KIND_PAUSE,
                                  MediaPlayerSettings::KIND_STOP, MediaPlayerSettings::KIND_STEP_BACK,
                                  MediaPlayerSettings::KIND_STEP_FORWARD};
    // The rows of kEnabled follow the order of the STATE_ values, so a new state needs a new row
    // and a new upper limit here. STATE_PAUSED is 2 and takes the third row, where only pause is
    // off.
    const int row = std::min(3, std::max(0, m_playState));
    for (int i = 0; i < 5; ++i) {
        // The index is negative when the current layout has no button of this kind.
        const int index = ButtonIndexOfKind(kKinds[i]);
        if (index >= 0 && IsButtonEnabled(kKinds[i]) != kEnabled[row][i])
            m_buttons.EnableButton(kEnabled[row][i], index);
    }
    Repaint();
}

void CDSGMediaPlayer::DeleteEngines()
{
    KillTimer(TIMER_POSITION);
    DeleteDvdPlayer();
    delete m_pBatch;
    m_pBatch = nullptr;
}

void CDSGMediaPlayer::DeleteDvdPlayer()
{
    // The pointer must be null after the delete, because the other methods test it to find out
    // which engine is in use.
    delete m_pDvd;
    m_pDvd = nullptr;
}

void CDSGMediaPlayer::ReadInitialVolume()
{
    // The start value 1 lies above the volume range and means "not read yet". The volume is taken
    // from the first source with an audio renderer that answers; later sources keep the user's
    // m_volume. A source without sound leaves the mark in place for the next one.
    if (m_initialVolume != 1)
        return;
    IDSLibBaseAudioRenderer* audio = AudioRenderer();
    long volume = 0;
    if (audio != nullptr && SUCCEEDED(audio->GetVolume(&volume))) {
        m_initialVolume = volume;
        m_volume = volume;
    }
}

// Both results are zeroed before the engine is asked, so callers that ignore the return code, such
// as Play and the timer, don't work on garbage. With no engine it answers E_POINTER.
HRESULT CDSGMediaPlayer::EnginePositions(REFERENCE_TIME* position, REFERENCE_TIME* duration)
{
    *position = *duration = 0;
    if (m_pBatch != nullptr) {
        HRESULT hr = m_pBatch->GetControls()->GetCurrentPosition(position);
        if (SUCCEEDED(hr))
            hr = m_pBatch->GetControls()->GetDuration(duration);
        return hr;
    }
    if (m_pDvd != nullptr)
        return m_pDvd->GetPositions(position, duration);
    return E_POINTER;
}

void CDSGMediaPlayer::SetSelectionCaption(int selection, bool repaint)
{
    // Both numbers are zero-based and 0xFFFF means none. Selection 0x00010004 is title 1, chapter
    // 4 and is shown as 2 and 5; a CD shows only the chapter, as track 5.
    const int title = (selection >> 16) & 0xFFFF, chapter = selection & 0xFFFF;
    const bool cd = IsEqualGUID(m_sourceKind, DSLIB_SOURCEKIND_AUDIOCD) != 0;
    CString format, text;
    if (chapter != 0xFFFF) {
        format.LoadString(cd ? IDS_PLAYER_TRACK : IDS_PLAYER_TITLE_CHAPTER);
        if (cd)
            text.Format(format, chapter + 1);
        else
            text.Format(format, title + 1, chapter + 1);
    } else if (cd) {
        text.LoadString(IDS_PLAYER_AUDIO_CD);
    } else {
        format.LoadString(IDS_PLAYER_TITLE);
        text.Format(format, title + 1);
    }
    SetCaption(text, repaint);
}

// In disc mode this only notes the path, and the first Play opens it. Otherwise the file is loaded
// at once as a storyboard with one segment. An empty path unloads in either mode.
HRESULT CDSGMediaPlayer::SetSource(const CString& path)
{
    // Without a selection, Play loads the path through SetStoryboard instead of LoadSelection.
    m_selection = -1;
    m_loaded = false;
    m_sourcePath.Empty();
    m_caption = path;
    if (m_discMode) {
        Stop();
        m_position = 0;
        m_sourcePath = path;
        SetPlayState(path.IsEmpty() ? STATE_NO_MEDIA : STATE_STOPPED);
        if (m_pDvd != nullptr)
            m_pDvd->Open(nullptr);
        // The batch player itself is kept, and SetStoryboard uses it again.
        if (m_pBatch != nullptr)
            m_pBatch->GetSegmentsInterface()->Clear();
        return S_OK;
    }
    std::vector<MediaPlayerStoryboardEntry> list;
    if (!path.IsEmpty())
        list.push_back({path, KWF_TIME_INVALID, KWF_TIME_INVALID});
    return SetStoryboard(list);
}

HRESULT CDSGMediaPlayer::SelectDvdTitle(int chapter, const CString& path, int title)
{
    // The title goes in the high word and the chapter in the low one, so title 2, chapter 3 gives
    // 0x00020003. The mask turns chapter -1 into 0xFFFF, the mark for no chapter, and keeps its
    // sign bits out of the title.
    m_selection = (title << 16) | (chapter & 0xFFFF);
    m_loaded = false;
    // As in SetSource, disc mode puts off the opening until Play, which sees that m_loaded is
    // false.
    if (m_discMode) {
        Stop();
        m_position = 0;
        m_sourcePath = path;
        SetPlayState(STATE_STOPPED);
        SetSelectionCaption(m_selection, false);
        return S_OK;
    }
    const HRESULT hr = OpenDvdTitle(path, m_selection);
    return FAILED(hr) ? PLAYER_FAIL(hr) : hr;
}

HRESULT CDSGMediaPlayer::OpenDvdTitle(const CString& path, int selection)
{
    DeleteEngines();
    if (path.IsEmpty())
        return S_FALSE;
    SetCaption(CString(MAKEINTRESOURCE(IDS_PLAYER_LOADING)), true);
    m_pDvd = new (std::nothrow) CDSGDvdPlayer(m_hWnd);
    if (m_pDvd == nullptr)
        return PLAYER_FAIL(E_OUTOFMEMORY);
    // The UTF-16 text is a temporary that lives only until this call returns.
    HRESULT hr = m_pDvd->Open(Wide(path).c_str());
    if (FAILED(hr)) {
        DeleteDvdPlayer();   // no engine is left behind: play answers E_POINTER
        SetCaption(CString(), true);
        return PLAYER_FAIL(hr);
    }
    m_pDvd->ReadVideoRecord();
    m_rcPicture = CRect();
    Layout();
    Stop();
    SetSelectionCaption(selection, false);
    const int title = (selection >> 16) & 0xFFFF, chapter = selection & 0xFFFF;
    // Title 0xFFFF leaves the engine's own choice alone. Title and chapter are chosen first and
    // take effect together through ApplySelection. A failure here returns with the engine still in
    // place, unlike a failed Open.
    if (title != 0xFFFF) {
        if (FAILED(hr = m_pDvd->SelectTitle(title)))
            return PLAYER_FAIL(hr);
        if (chapter != 0xFFFF && FAILED(hr = m_pDvd->SelectChapter(title, chapter)))
            return PLAYER_FAIL(hr);
        if (FAILED(hr = m_pDvd->ApplySelection()))
            return PLAYER_FAIL(hr);
    }
    // The audio stream the owner chose earlier is set again on the new engine. The result is
    // ignored because a title with one stream, or without that id, must still open.
    if (m_streamId != -1)
        SelectAudioStreamById(m_streamId);
    m_pDvd->SetPosition(0);
    // The first read came before the title was chosen, and FrameRate takes its value from this
    // record.
    m_pDvd->ReadVideoRecord();
    // This pauses the engine directly; the window's own Pause would change the play state from
    // stopped to paused.
    m_pDvd->Pause();
    REFERENCE_TIME position = 0;
    m_pDvd->GetPositions(&position, &m_duration);
    m_position = 0;
    ReadInitialVolume();
    LeaveFullScreen();
    m_storyboard.clear();
    m_rcPicture = CRect();
    LayoutAndRepaint(false);
    return S_OK;
}

HRESULT CDSGMediaPlayer::LoadSelection()
{
    HRESULT hr = S_OK;
    if (!m_sourcePath.IsEmpty())
        hr = OpenDvdTitle(m_sourcePath, m_selection);
    // Set even after a failure, so the next Play goes straight to its engine check instead of
    // opening the disc again. SetSource and SelectDvdTitle clear it.
    m_loaded = true;
    return hr;
}

// Loads a list of file segments into the batch player, or unloads when the list is empty. An entry
// that can't be added is skipped and the rest stay playable; the return value is then the last
// failure.
HRESULT CDSGMediaPlayer::SetStoryboard(const std::vector<MediaPlayerStoryboardEntry>& list)
{
    DeleteDvdPlayer();
    KillTimer(TIMER_POSITION);
    // A copy, because open start and stop times are replaced below by the real ones before it
    // becomes m_storyboard.
    std::vector<MediaPlayerStoryboardEntry> kept = list;
    if (!list.empty()) {
        if (m_pBatch == nullptr) {
            m_pBatch = new (std::nothrow) CDSGBatchPlayer(m_video.m_hWnd, this);
            if (m_pBatch == nullptr)
                return PLAYER_FAIL(E_OUTOFMEMORY);
        }
        Stop();
        IDSLibSegmentsContols* segments = m_pBatch->GetSegmentsInterface();
        segments->Clear();
        HRESULT failed = S_OK;
        for (size_t i = 0; i < kept.size(); ++i) {
            MediaPlayerStoryboardEntry& entry = kept[i];
            REFERENCE_TIME start = entry.start, stop = entry.stop;
            // A null time pointer stands for the start or the end of the file.
            const HRESULT hr = segments->AddSegment(start != KWF_TIME_INVALID ? &start : nullptr,
                                                    stop != KWF_TIME_INVALID ? &stop : nullptr,
                                                    Wide(entry.path).c_str(), nullptr);
            if (FAILED(hr)) {
                failed = PLAYER_FAIL(hr);
                continue;
            }
            if (entry.start == KWF_TIME_INVALID)
                entry.start = 0;
            if (entry.stop == KWF_TIME_INVALID) {
                int count = 0;
                segments->GetCount(&count);
                REFERENCE_TIME s = 0, e = 0;
                // The segment just added is the last one, which need not be number i: if entry 0
                // failed, entry 1 is segment 0.
                if (SUCCEEDED(segments->GetSegment(count - 1, &s, &e, nullptr)))
                    entry.stop = e;
            }
        }
        m_pBatch->GetControls()->SetCurrentPosition(0);
        m_pBatch->SelectSegment(0);
        m_duration = 0;
        segments->GetTotalDuration(&m_duration);
        m_position = 0;
        ReadInitialVolume();
        LeaveFullScreen();
        m_storyboard = kept;
        m_rcPicture = CRect();
        Layout();
        int count = 0;
        segments->GetCount(&count);
        // This counts the segments that were accepted, not the entries given, so a list in which
        // every file failed ends as no media.
        SetPlayState(count > 0 ? STATE_STOPPED : STATE_NO_MEDIA);
        Repaint();
        return failed;
    }
    Stop();
    if (m_pBatch != nullptr)
        m_pBatch->GetSegmentsInterface()->Clear();
    m_duration = 0;
    m_storyboard.clear();
    // This must come after Stop, which sets the stopped state whenever an engine exists.
    SetPlayState(STATE_NO_MEDIA);
    Repaint();
    return S_OK;
}

HRESULT CDSGMediaPlayer::Play()
{
    // The first Play in disc mode does the opening that SetSource or SelectDvdTitle put off. Later
    // calls skip it, since m_loaded stays set after a stop.
    if (m_discMode && m_playState == STATE_STOPPED && !m_loaded) {
        if (m_selection == -1) {
            std::vector<MediaPlayerStoryboardEntry> list;
            if (!m_sourcePath.IsEmpty())
                list.push_back({m_sourcePath, KWF_TIME_INVALID, KWF_TIME_INVALID});
            SetStoryboard(list);
            m_loaded = true;
        } else {
            const HRESULT hr = LoadSelection();
            if (FAILED(hr))
                return hr;
        }
    }
    if (m_pDvd == nullptr && m_pBatch == nullptr)
        return PLAYER_FAIL(E_POINTER);
    REFERENCE_TIME position = 0, duration = 0;
    EnginePositions(&position, &duration);
    // Playback that reached its end starts again from the beginning. Positions that could not be
    // read are 0 and 0 and lead here too.
    if (position >= duration)
        SeekTo(0);
    HRESULT hr = m_pBatch != nullptr ? m_pBatch->GetControls()->Run() : m_pDvd->Run();
    if (FAILED(hr))
        return PLAYER_FAIL(hr);
    // The volume is set on every start because the engine may be new; this also carries muting
    // over to the next source.
    if (IDSLibBaseAudioRenderer* audio = AudioRenderer())
        audio->SetVolume(m_muted ? kSilence : m_volume);
    SetPlayState(STATE_PLAYING);
    int segment = 0;
    if (m_pBatch != nullptr)
        m_pBatch->GetSegmentsInterface()->GetCurrentSegment(&segment);
    // Event type 2 names the segment that starts playing, after the state event from SetPlayState.
    // A disc title reports 0.
    const MediaPlayerEvent event = {2, -1, segment, 0, 0};
    SendOwnerEvent(event);
    SetTimer(TIMER_POSITION, 500, nullptr);
    return S_OK;
}

HRESULT CDSGMediaPlayer::Pause()
{
    KillTimer(TIMER_POSITION);
    if (m_pDvd == nullptr && m_pBatch == nullptr)
        return PLAYER_FAIL(E_POINTER);
    const HRESULT hr = m_pBatch != nullptr ? m_pBatch->GetControls()->Pause() : m_pDvd->Pause();
    if (FAILED(hr))
        return PLAYER_FAIL(hr);
    REFERENCE_TIME duration = 0;
    // The exact position is read once more, as the last timer tick can be half a second old. It is
    // then cut to a whole frame: at 25 frames per second 1234567 becomes 1200000.
    EnginePositions(&m_position, &duration);
    TruncateToMultiple(m_position, FrameTime());
    SetPlayState(STATE_PAUSED);
    return hr;
}

// Stops and rewinds whichever engine exists. Without one it still succeeds, resets the position
// and informs the owner. If the engine fails, position and state stay as they were.
HRESULT CDSGMediaPlayer::Stop()
{
    KillTimer(TIMER_POSITION);
    HRESULT hr = S_OK;
    if (m_pBatch != nullptr) {
        hr = m_pBatch->GetControls()->Stop();
        if (SUCCEEDED(hr))
            hr = m_pBatch->GetControls()->SetCurrentPosition(0);
    } else if (m_pDvd != nullptr) {
        hr = m_pDvd->Stop();
        if (SUCCEEDED(hr))
            hr = m_pDvd->SetPosition(0);
    }
    if (FAILED(hr))
        return PLAYER_FAIL(hr);
    m_position = 0;
    // An empty window stays at no media, while a disc path waiting to be opened has no engine yet
    // but counts as stopped.
    if (m_pDvd != nullptr || m_pBatch != nullptr || m_playState != STATE_NO_MEDIA)
        SetPlayState(STATE_STOPPED);
    // The same event type as the timer's, with zeros, so the owner's position display returns to
    // the start.
    const MediaPlayerEvent event = {1, -1, 0, 0, 0};
    SendOwnerEvent(event);
    return hr;
}

// Leaves the play state alone and doesn't check the range, so callers must pass a time within the
// duration. The owner gets no event from here.
HRESULT CDSGMediaPlayer::SeekTo(REFERENCE_TIME time)
{
    HRESULT hr;
    if (m_pBatch != nullptr)
        hr = m_pBatch->GetControls()->SetCurrentPosition(time);
    else if (m_pDvd != nullptr)
        hr = m_pDvd->SetPosition(time);
    else
        return PLAYER_FAIL(E_POINTER);
    if (FAILED(hr))
        return PLAYER_FAIL(hr);
    m_position = time;
    Repaint();
    return hr;
}

void CDSGMediaPlayer::OnPositionTimer()
{
    REFERENCE_TIME position = 0, duration = 0;
    if (m_pBatch != nullptr) {
        EnginePositions(&position, &duration);
        if (position >= duration) {
            KillTimer(TIMER_POSITION);
            // At the end the engine is paused rather than stopped and rewound. Its position stays
            // at the end, which is how the next Play knows to start over.
            m_pBatch->GetControls()->Pause();
            SetPlayState(STATE_STOPPED);
        }
    } else if (m_pDvd != nullptr) {
        m_pDvd->GetPositions(&position, &duration);
        // The duration may still have been 0 when the title was opened, so it is picked up here.
        if (m_duration == 0)
            m_duration = duration;
        if (position >= duration) {
            position = duration;
            KillTimer(TIMER_POSITION);
            m_pDvd->Pause();
            SetPlayState(STATE_STOPPED);
        }
    } else {
        KillTimer(TIMER_POSITION);
        return;
    }
    TruncateToMultiple(position, FrameTime());
    m_position = position;
    // Both times start out as the overall position, which is right for a disc title. For a
    // storyboard they part: 12 s into two segments of 10 s gives segment 1 and 2 s within it.
    MediaPlayerEvent event = {1, -1, 0, position, position};
    if (m_pBatch != nullptr) {
        int segment = 0;
        REFERENCE_TIME file = 0, inSegment = 0;
        if (SUCCEEDED(m_pBatch->GetSegmentsInterface()->GetCurrentPosition(&segment, &file, &inSegment))) {
            event.value = segment;
            event.segmentPosition = inSegment;
        }
    }
    SendOwnerEvent(event);
    Repaint();
}

HRESULT CDSGMediaPlayer::SelectAudioStreamById(int streamId)
{
    // Stored before the engine check, so a choice made while no disc is open is still applied by
    // OpenDvdTitle later.
    m_streamId = streamId;
    if (m_pDvd == nullptr)
        return PLAYER_FAIL(E_POINTER);
    ISourceStreamSelector* selector = nullptr;
    HRESULT hr = m_pDvd->QueryInterface(IID_ISourceStreamSelector, reinterpret_cast<void**>(&selector));
    if (FAILED(hr))
        return PLAYER_FAIL(hr);
    int count = 0;
    hr = selector->GetAudioStreamCount(&count);
    // With fewer than two streams there is nothing to choose. From here on, every way out must
    // release the selector.
    if (FAILED(hr) || count < 2) {
        selector->Release();
        return FAILED(hr) ? PLAYER_FAIL(hr) : S_FALSE;
    }
    // Stream 0 is taken when no stream has the wanted id.
    int index = 0;
    for (int i = 0; i < count; ++i) {
        DvdAudioStreamInfo info = {};
        info.dwSize = sizeof info;
        BYTE selected = 0;
        if (SUCCEEDED(selector->GetAudioStreamInfo(i, &selected, &info)) &&
            static_cast<int>(info.dwStreamId) == streamId) {
            index = i;
            break;
        }
    }
    const int state = m_playState;
    const bool running = state == STATE_PLAYING || state == STATE_PAUSED;
    REFERENCE_TIME position = 0, duration = 0;
    // The position is read before the switch and set again after it, and the engine is then run or
    // paused as before. A stopped title is left stopped.
    if (running)
        m_pDvd->GetPositions(&position, &duration);
    hr = selector->SelectAudioStream(index, 1);
    selector->Release();
    if (FAILED(hr))
        return PLAYER_FAIL(hr);
    if (running) {
        m_pDvd->SetPosition(position);
        m_position = position;
        TruncateToMultiple(m_position, FrameTime());
        if (state == STATE_PLAYING)
            m_pDvd->Run();
        else
            m_pDvd->Pause();
    }
    Repaint();
    return hr;
}

HRESULT CDSGMediaPlayer::DoAction(int kind)
{
    IDSLibBaseAudioRenderer* audio = AudioRenderer();
    switch (kind) {
    case MediaPlayerSettings::KIND_SOUND: {
        if (audio == nullptr)
            return PLAYER_FAIL(E_POINTER);
        // When already muted, the renderer reports silence, and storing that would lose the volume
        // to return to.
        if (!m_muted) {
            long volume = 0;
            if (SUCCEEDED(audio->GetVolume(&volume)))
                m_volume = volume;
        }
        const HRESULT hr = audio->SetVolume(kSilence);
        if (FAILED(hr))
            return PLAYER_FAIL(hr);
        m_muted = true;
        return hr;
    }
    case MediaPlayerSettings::KIND_MUTED: {
        if (audio == nullptr)
            return PLAYER_FAIL(E_POINTER);
        // A volume that was never read is still 1, outside the range, and becomes 0, the top of
        // the scale.
        if (m_volume < kSilence || m_volume > 0)
            m_volume = 0;
        m_muted = false;
        const HRESULT hr = audio->SetVolume(m_volume);
        return FAILED(hr) ? PLAYER_FAIL(hr) : hr;
    }
    case MediaPlayerSettings::KIND_PLAY:
        return Play();
    case MediaPlayerSettings::KIND_STOP:
        return Stop();
    case MediaPlayerSettings::KIND_PAUSE:
        return Pause();
    case MediaPlayerSettings::KIND_STEP_BACK:
    case MediaPlayerSettings::KIND_STEP_FORWARD: {
        if (m_pDvd == nullptr && m_pBatch == nullptr)
            return PLAYER_FAIL(E_POINTER);
        if (m_playState == STATE_NO_MEDIA)
            return S_FALSE;
        REFERENCE_TIME step = FrameTime();
        if (step <= 0)
            step = IsEqualGUID(m_sourceKind, DSLIB_SOURCEKIND_AUDIOCD) ? kCdStep : kDefaultStep;
        // The target is kept between 0 and the duration. With a step of 400000, going back from
        // 200000 ends at 0, not at -200000.
        REFERENCE_TIME target = kind == MediaPlayerSettings::KIND_STEP_BACK ? std::max<REFERENCE_TIME>(0, m_position - step)
                                                                           : std::min(m_duration, m_position + step);
        return SeekTo(target);
    }
    case MediaPlayerSettings::KIND_FULLSCREEN: {
        IDSLibBaseVideoRenderer* video = VideoRenderer();
        if (video == nullptr)
            return PLAYER_FAIL(E_POINTER);
        const HRESULT hr = video->SetFullScreen(TRUE, m_hWnd);
        return FAILED(hr) ? PLAYER_FAIL(hr) : hr;
    }
    // Kinds without a case here, such as KIND_SNAPSHOT, are answered with S_FALSE, which isn't an
    // error.
    default:
        return S_FALSE;
    }
}
