/*
 * Plays a list of file segments as one continuous medium on a single universal player. A transport
 * call finds the segment for the stored list position, opens its file if needed, sets start and
 * stop positions in the inner graph and runs it; the segment thread then waits for completion and
 * opens the following segment. The operation lock serialises transport calls, list calls and the
 * thread's segment changes, while the play state and the stop request are atomics that are also
 * read without it. Stop, the destructor and a seek from a playing or paused graph into another
 * segment join the thread first.
 */
#include "DSLibBatchPlayer.h"
#include "DSLibBatchPlayerControl.h"
#include "DSLibLock.h"
#include "DSLibUniPlayer.h"
#include "DSLibWaitCursor.h"

#include <new>

using dslib::Lock;

namespace {

// The segment thread waits for the end of a segment in slices of this length so that a stop
// is seen at once; a slice that ends without an event is a time-out like any other.
constexpr long kWaitSliceMs = 100;
constexpr long kWaitMs = 2000;

} // namespace

// A part that cannot be made leaves its pointer null instead of failing the construction; Play,
// Pause and the forwarders test for that and answer E_POINTER. Style, position and size count only
// together with an owner window.
CDSLibBatchPlayer::CDSLibBatchPlayer(HWND owner, const long* style, const POINT* position, const SIZE* size)
    : CDSLibBaseObject(nullptr, nullptr), m_pInner(nullptr), m_hOwner(nullptr), m_style(0), m_position{0, 0},
      m_size{0, 0}, m_pUniPlayer(nullptr), m_pSegments(nullptr), m_pControl(nullptr), m_done(0), m_playState(-1),
      m_listPosition(0), m_reportedPosition(0), m_stopRequested(false), m_opens(0)
{
    InitializeCriticalSection(&m_stateLock);
    InitializeCriticalSection(&m_opLock);
    if (owner != nullptr) {
        m_hOwner = owner;
        if (style != nullptr)
            m_style = *style;
        if (position != nullptr)
            m_position = *position;
        if (size != nullptr)
            m_size = *size;
    }
    m_pControl = new (std::nothrow) CDSLibBatchPlayerControl(&m_log, this);
    // Preset to a failure, so the player is kept only when its constructor reports success;
    // otherwise it is deleted and looks like a failed allocation to every later null test.
    HRESULT hr = E_FAIL;
    m_pUniPlayer = new (std::nothrow) CDSLibUniPlayer(nullptr, &hr, m_hOwner, m_hOwner ? &m_style : nullptr,
                                                      m_hOwner ? &m_position : nullptr, m_hOwner ? &m_size : nullptr, false);
    if (m_pUniPlayer != nullptr && FAILED(hr)) {
        delete m_pUniPlayer;
        m_pUniPlayer = nullptr;
    }
    // The segment thread works in the apartment kind the universal player's graph was made in.
    SetComMode(GetCallerComMode());
    // This reference is held in addition to the player pointer and is given back in the destructor
    // before the player is deleted.
    if (m_pUniPlayer != nullptr)
        m_pUniPlayer->QueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&m_pInner));
    m_pSegments = new (std::nothrow) CDSLibSegmentsControl(&m_log, m_pInner);
    if (m_pSegments != nullptr) {
        m_pSegments->SetPlayState(0);
        m_pSegments->SetCurrentSegment(0);
    }
}

// Stop has to come first: it joins the segment thread, whose Run uses the inner controls, the
// segment list and the operation lock. The inner reference is released while the universal player
// still exists, and the locks go last.
CDSLibBatchPlayer::~CDSLibBatchPlayer()
{
    Stop();
    delete m_pSegments;
    delete m_pControl;
    if (m_pInner != nullptr)
        m_pInner->Release();
    m_pInner = nullptr;
    delete m_pUniPlayer;
    DeleteCriticalSection(&m_opLock);
    DeleteCriticalSection(&m_stateLock);
}

// The segment and renderer interfaces are this object's own. The transport interface comes from
// the batch player control, which works in list positions; the same interface taken from the
// universal player, as in the constructor, works on one file.
STDMETHODIMP CDSLibBatchPlayer::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    Lock lock(&m_stateLock);
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IDSLibSegmentsContols)) {
        *ppv = static_cast<IDSLibSegmentsContols*>(this);
    } else if (IsEqualIID(riid, IID_IDSLibBaseControls)) {
        if (m_pControl == nullptr)
            return E_POINTER;
        return m_pControl->NonDelegatingQueryInterface(riid, ppv);
    } else if (IsEqualIID(riid, IID_IDSLibBaseAudioRenderer)) {
        *ppv = static_cast<IDSLibBaseAudioRenderer*>(this);
    } else if (IsEqualIID(riid, IID_IDSLibBaseVideoRenderer)) {
        *ppv = static_cast<IDSLibBaseVideoRenderer*>(this);
    } else {
        return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
    }
    // The branches that get here stored differently adjusted pointers, since the interfaces are
    // separate bases of this class. Each interface begins with IUnknown's methods, so AddRef can
    // go through the untyped pointer.
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
}

// ---- opening segments ----------------------------------------------------------------------

HRESULT CDSLibBatchPlayer::LoadSegmentFile(int index, bool* loadedNow)
{
    *loadedNow = false;
    BYTE loaded = 0;
    // A segment already loaded returns here with loadedNow still false: no file is opened, and the
    // caller only has to set new positions.
    HRESULT hr = m_pSegments->IsSegmentLoaded(index, &loaded);
    if (FAILED(hr) || loaded)
        return hr;
    const wchar_t* path = m_pSegments->GetSegmentPath(index);
    if (path == nullptr)
        return static_cast<HRESULT>(-1);
    if (FAILED(hr = m_pUniPlayer->SetFileName(path, nullptr)))
        return hr;
    // Counting and marking wait until the open has succeeded, so a file that could not be opened
    // is not marked as loaded.
    ++m_opens;
    *loadedNow = true;
    return m_pSegments->MarkLoaded(index);
}

// Positions the inner graph on a segment and makes that segment current. With an index of 0 or
// more the graph is left for SetPosition to run or pause; with a negative one it is run here, as
// the segment thread does not do so itself. The play state drops to 0 first, so a failure on the
// way leaves it there.
HRESULT CDSLibBatchPlayer::OpenSegment(int index)
{
    Lock lock(&m_opLock);
    // The thread's call after a stop request: the joiner set the flag under this lock.
    if (index < 0 && m_stopRequested)
        return E_ABORT;
    if (m_pUniPlayer == nullptr || m_pSegments == nullptr || m_pInner == nullptr)
        return E_POINTER;
    m_playState = 0;
    BOOL fullScreen = FALSE;
    m_pUniPlayer->IsFullScreen(&fullScreen);
    const int target = index >= 0 ? index : m_pSegments->GetCurrentIndex() + 1;
    int count = 0;
    HRESULT hr = m_pSegments->GetCount(&count);
    if (FAILED(hr) || count == 0)
        return FAILED(hr) ? hr : E_FAIL;
    // The list ends here: with three segments and current index 2 the target is 3, and the segment
    // thread leaves Run with E_FAIL and play state 0.
    if (target >= count)
        return E_FAIL;
    BYTE loaded = 0;
    if (FAILED(hr = m_pSegments->IsSegmentLoaded(target, &loaded)))
        return hr;
    // Full screen is left only when another file has to be opened. Segments whose file is already
    // loaded follow each other without leaving it, which is why the way back below asks for
    // loadedNow too.
    if (!loaded && fullScreen)
        m_pUniPlayer->SetFullScreen(FALSE, nullptr);
    bool loadedNow = false;
    if (FAILED(hr = LoadSegmentFile(target, &loadedNow)))
        return hr;
    int found = -1;
    REFERENCE_TIME filePosition = 0;
    // After a seek the stored list position lies in the target segment, and FindSegment gives the
    // matching place in the file. When the thread moves on, the stored position may still lie in
    // an earlier segment: with found 0 and target 1 the two differ, and playback begins at the
    // start of segment 1.
    if (FAILED(m_pSegments->FindSegment(m_listPosition, &found, &filePosition)) || found != target)
        filePosition = m_pSegments->GetSegmentStart(target);
    if (FAILED(hr = m_pInner->SetPositions(filePosition, m_pSegments->GetSegmentStop(target))))
        return hr;
    m_pSegments->SetCurrentSegment(target);
    m_pSegments->NotifySegmentChanged(target);
    if (index < 0) {
        if (SUCCEEDED(m_pInner->Run())) {
            m_playState = 2;
            if (fullScreen && loadedNow)
                m_pUniPlayer->SetFullScreen(TRUE, nullptr);
        } else {
            m_playState = 0;
        }
    }
    return S_OK;
}

// Plays from the stored list position, which also decides the segment. On success the graph is
// already running, so Play only has to see to the thread, and SetPosition has to pause the graph
// again for a stopped medium.
HRESULT CDSLibBatchPlayer::OpenCurrentSegment()
{
    Lock lock(&m_opLock);
    if (m_pUniPlayer == nullptr || m_pSegments == nullptr || m_pInner == nullptr)
        return E_POINTER;
    m_playState = 0;
    int index = m_pSegments->GetCurrentIndex();
    REFERENCE_TIME filePosition = 0;
    HRESULT hr = m_pSegments->FindSegment(m_listPosition, &index, &filePosition);
    if (FAILED(hr))
        return hr;
    const REFERENCE_TIME stop = m_pSegments->GetSegmentStop(index);
    bool loadedNow = false;
    if (FAILED(hr = LoadSegmentFile(index, &loadedNow)))
        return hr;
    m_pInner->Pause();
    hr = m_pInner->SetPositions(filePosition, stop);
    if (SUCCEEDED(hr)) {
        m_pInner->Pause();
        // The segment becomes current only after the graph has accepted the new positions; a
        // failed call leaves the former one current.
        m_pSegments->SetCurrentSegment(index);
        m_pSegments->NotifySegmentChanged(index);
        hr = m_pInner->Run();
        m_playState = SUCCEEDED(hr) ? 2 : 0;
    }
    return hr;
}

// A caller that held the lock twice would still own it after the single release here. A segment
// thread waiting for it in OpenSegment or StillPlaying could then never finish, and Join would
// wait forever.
void CDSLibBatchPlayer::StopThreadAndWait()
{
    // Set before the graph is stopped, so that the thread finds the request at its next check,
    // whatever result its wait returns because of the stop.
    m_stopRequested = true;
    if (m_pInner != nullptr) {
        m_pInner->Stop();
        m_pInner->SetAbort();
    }
    // The thread may be waiting for this lock in OpenSegment: let it see the request.
    LeaveCriticalSection(&m_opLock);
    if (IsRunning())
        Join();
    // Taken again because the caller's Lock object still releases it once on leaving.
    EnterCriticalSection(&m_opLock);
}

// ---- transport -------------------------------------------------------------------------------

HRESULT CDSLibBatchPlayer::Play()
{
    Lock lock(&m_opLock);
    if (m_pUniPlayer == nullptr)
        return E_POINTER;
    HRESULT hr = OpenCurrentSegment();
    if (FAILED(hr))
        return hr;
    // After a pause the segment thread is still waiting in Run, so it simply goes on with the
    // restarted graph; S_FALSE says that no thread was started.
    if (IsRunning()) {
        m_playState = 2;
        return S_FALSE;
    }
    // Has to be cleared before Start: left over from an earlier stop, it would make the new thread
    // return at its first check.
    m_stopRequested = false;
    if (!Start())
        return E_FAIL;
    m_playState = 2;
    m_pSegments->SetPlayState(2);
    return S_OK;
}

// Stores the list position before pausing, so that Play can continue from it. The segment thread
// is not stopped; play state 1 keeps it waiting. If the position cannot be read, nothing is paused
// and the result is S_FALSE.
HRESULT CDSLibBatchPlayer::Pause()
{
    Lock lock(&m_opLock);
    if (m_pInner == nullptr || m_pSegments == nullptr)
        return E_POINTER;
    const int index = m_pSegments->GetCurrentIndex();
    REFERENCE_TIME position = 0;
    if (FAILED(m_pInner->GetCurrentPosition(&position)))
        return S_FALSE;
    REFERENCE_TIME listPosition = 0;
    if (SUCCEEDED(m_pSegments->ToListPosition(index, position, &listPosition))) {
        m_listPosition = listPosition;
        m_reportedPosition = listPosition;   // what GetPosition answers while paused
    }
    HRESULT hr = m_pInner->Pause();
    if (FAILED(hr))
        return hr;
    m_playState = 1;
    m_pSegments->SetPlayState(1);
    return S_OK;
}

// The thread is joined before the positions and the current segment are reset; otherwise it could
// still open the next segment and make that one current.
HRESULT CDSLibBatchPlayer::Stop()
{
    Lock lock(&m_opLock);
    StopThreadAndWait();
    m_listPosition = 0;
    m_reportedPosition = 0;
    m_playState = 0;
    if (m_pSegments != nullptr) {
        m_pSegments->SetCurrentSegment(0);
        m_pSegments->SetPlayState(0);
    }
    return S_OK;
}

// Within the current segment, a seek in a running or paused graph only moves the graph and leaves
// the thread alone. Into another segment it joins the thread, opens the segment and restores the
// state read at the start. A stopped medium ends up paused at the new position.
HRESULT CDSLibBatchPlayer::SetPosition(REFERENCE_TIME listPosition)
{
    Lock lock(&m_opLock);
    if (m_pInner == nullptr || m_pSegments == nullptr)
        return E_POINTER;
    OAFilterState state = State_Stopped;
    HRESULT hr = m_pInner->GetState(&state);
    if (FAILED(hr))
        return hr;
    int index = -1;
    REFERENCE_TIME filePosition = 0;
    if (FAILED(hr = m_pSegments->FindSegment(listPosition, &index, &filePosition)))
        return hr;
    m_listPosition = listPosition;
    if (index == m_pSegments->GetCurrentIndex()) {
        switch (state) {
        case State_Stopped:
            // This leaves the graph running, hence the Pause after it.
            hr = OpenCurrentSegment();
            if (SUCCEEDED(hr))
                hr = m_pInner->Pause();
            m_playState = 1;
            return hr;
        case State_Paused:
            m_pInner->Pause();
            return m_pInner->SetCurrentPosition(filePosition);
        default:
            return m_pInner->SetCurrentPosition(filePosition);
        }
    }
    CDSLibWaitCursor wait(IDC_WAIT);
    if (state != State_Stopped)
        StopThreadAndWait();
    if (FAILED(hr = OpenSegment(index)))
        return hr;
    // The state was read before the graph was stopped above, so a paused list stays paused in its
    // new segment. No thread runs then; the next Play starts one.
    if (state != State_Running) {
        hr = m_pInner->Pause();
        m_playState = 1;
        return hr;
    }
    if (FAILED(m_pInner->Run())) {
        m_playState = 0;
        return S_OK;
    }
    m_stopRequested = false;
    if (!Start())
        return E_FAIL;
    m_playState = 2;
    return S_OK;
}

// The inner graph is asked only while playing; its file position is converted with the current
// segment's index and remembered. In other states the remembered value goes out with S_FALSE: what
// Pause stored, or 0 after Stop.
HRESULT CDSLibBatchPlayer::GetPosition(REFERENCE_TIME* listPosition)
{
    if (listPosition == nullptr)
        return E_POINTER;
    HRESULT hr = S_FALSE;
    if (m_playState == 2 && m_pInner != nullptr && m_pSegments != nullptr) {
        const int index = m_pSegments->GetCurrentIndex();
        REFERENCE_TIME position = 0;
        if (FAILED(m_pInner->GetCurrentPosition(&position)))
            return S_FALSE;
        REFERENCE_TIME converted = 0;
        hr = m_pSegments->ToListPosition(index, position, &converted);
        if (SUCCEEDED(hr))
            m_reportedPosition = converted;
    }
    *listPosition = m_reportedPosition;
    return hr;
}

// ---- the segment thread ------------------------------------------------------------------------

// Paused or playing once the transport call under way (it holds the lock) has ended.
bool CDSLibBatchPlayer::StillPlaying()
{
    Lock lock(&m_opLock);
    return m_playState == 1 || m_playState == 2;
}

// Each pass waits for the end of one segment. A failed wait uses up its pass, so with three
// segments the third failure without a segment change in between ends the loop. Time-outs and
// waits in a paused graph use up none.
HRESULT CDSLibBatchPlayer::Run()
{
    if (m_pUniPlayer == nullptr || m_pInner == nullptr || m_pSegments == nullptr)
        return E_POINTER;
    int count = 0;
    HRESULT hr = m_pSegments->GetCount(&count);
    if (FAILED(hr) || count == 0)
        return FAILED(hr) ? hr : E_FAIL;
    for (int pass = 0; pass < count; ++pass) {
        Sleep(0);
        m_done = 0;
        long waited = 0;
        while (!m_done) {
            if (m_stopRequested)
                return S_OK;
            long code = 0;
            hr = m_pInner->WaitForCompletion(&code, kWaitSliceMs);
            if (hr == E_ABORT) {
                waited = (waited + kWaitSliceMs) % kWaitMs;
                continue;
            }
            if (hr == VFW_E_WRONG_STATE && StillPlaying()) {
                // A paused graph, or one a transport call is taking between states, is not at
                // its end: wait on, as for a time-out.
                Sleep(kWaitSliceMs);
                continue;
            }
            if (hr != S_OK) {
                m_done = 1;
                continue;
            }
            if (code == EC_COMPLETE) {
                m_pInner->Stop();
                hr = OpenSegment(-1);
                if (FAILED(hr))
                    return hr;   // also the end of the list (E_FAIL)
                // The loop's increment turns this into 0, so failures are counted afresh for the
                // new segment and the number of passes does not limit how many segments play.
                pass = -1;
                break;
            }
            if (code == EC_USERABORT)
                return static_cast<HRESULT>(-2);
            if (code == EC_ERRORABORT)
                return static_cast<HRESULT>(-3);
        }
    }
    m_pInner->Stop();
    return S_OK;
}

// ---- forwarders -------------------------------------------------------------------------------

#define DSLIB_SEGMENTS(call)              \
    Lock lock(&m_opLock);                 \
    if (m_pSegments == nullptr)           \
        return E_POINTER;                 \
    return m_pSegments->call;

// The list calls share the operation lock with OpenSegment, so the list cannot change through them
// while the thread looks up and opens the next segment. In return, a call may have to wait until a
// file is open.
STDMETHODIMP CDSLibBatchPlayer::AddSegment(REFERENCE_TIME* start, REFERENCE_TIME* stop, const wchar_t* path,
                                           REFERENCE_TIME* knownDuration)
{
    DSLIB_SEGMENTS(AddSegment(start, stop, path, knownDuration))
}

// The player's file name is reset only once the list has been cleared; if clearing fails, the
// player is left as it was.
STDMETHODIMP CDSLibBatchPlayer::Clear()
{
    Lock lock(&m_opLock);
    if (m_pSegments == nullptr || m_pUniPlayer == nullptr)
        return E_POINTER;
    HRESULT hr = m_pSegments->Clear();
    if (FAILED(hr))
        return hr;
    m_pUniPlayer->SetFileName(nullptr, nullptr);
    return S_OK;
}

STDMETHODIMP CDSLibBatchPlayer::GetCount(int* count) { DSLIB_SEGMENTS(GetCount(count)) }
STDMETHODIMP CDSLibBatchPlayer::GetSegment(int index, REFERENCE_TIME* start, REFERENCE_TIME* stop, wchar_t** path)
{
    DSLIB_SEGMENTS(GetSegment(index, start, stop, path))
}
STDMETHODIMP CDSLibBatchPlayer::GetSegmentInfo(int index, MediaVideoStreamInfo* video, MediaAudioStreamInfo* audio)
{
    DSLIB_SEGMENTS(GetSegmentInfo(index, video, audio))
}
STDMETHODIMP CDSLibBatchPlayer::GetTotalDuration(REFERENCE_TIME* duration) { DSLIB_SEGMENTS(GetTotalDuration(duration)) }
STDMETHODIMP CDSLibBatchPlayer::GetCurrentSegment(int* index) { DSLIB_SEGMENTS(GetCurrentSegment(index)) }
STDMETHODIMP CDSLibBatchPlayer::SetCallback(DSLibSegmentChangedProc handler, void* userData)
{
    DSLIB_SEGMENTS(SetCallback(handler, userData))
}
STDMETHODIMP CDSLibBatchPlayer::GetCurrentPosition(int* segment, REFERENCE_TIME* filePosition,
                                                   REFERENCE_TIME* segmentPosition)
{
    DSLIB_SEGMENTS(GetCurrentPosition(segment, filePosition, segmentPosition))
}

#define DSLIB_PLAYER(call)                \
    Lock lock(&m_stateLock);              \
    if (m_pUniPlayer == nullptr)          \
        return E_POINTER;                 \
    return m_pUniPlayer->call;

// Picture and sound calls take the state lock instead of the operation lock, so a volume change
// does not wait here for a transport call that is opening a file or joining the thread.
STDMETHODIMP CDSLibBatchPlayer::GetRendererClsid(CLSID* clsid) { DSLIB_PLAYER(GetRendererClsid(clsid)) }
STDMETHODIMP CDSLibBatchPlayer::SetVideoWindow(HWND owner, long style, int x, int y, int width, int height)
{
    DSLIB_PLAYER(SetVideoWindow(owner, style, x, y, width, height))
}
STDMETHODIMP CDSLibBatchPlayer::SetFullScreen(BOOL on, HWND drain) { DSLIB_PLAYER(SetFullScreen(on, drain)) }
STDMETHODIMP CDSLibBatchPlayer::IsFullScreen(BOOL* on) { DSLIB_PLAYER(IsFullScreen(on)) }
STDMETHODIMP CDSLibBatchPlayer::GetVideoWindow(HWND* window) { DSLIB_PLAYER(GetVideoWindow(window)) }
STDMETHODIMP CDSLibBatchPlayer::GetCurrentImage(long* size, long* image) { DSLIB_PLAYER(GetCurrentImage(size, image)) }
STDMETHODIMP CDSLibBatchPlayer::GetVolume(long* volume) { DSLIB_PLAYER(GetVolume(volume)) }
STDMETHODIMP CDSLibBatchPlayer::SetVolume(long volume) { DSLIB_PLAYER(SetVolume(volume)) }
STDMETHODIMP CDSLibBatchPlayer::GetBalance(long* balance) { DSLIB_PLAYER(GetBalance(balance)) }
STDMETHODIMP CDSLibBatchPlayer::SetBalance(long balance) { DSLIB_PLAYER(SetBalance(balance)) }
