/*
 * Presents the batch player's segment list through the transport interface of a single medium.
 * Run, pause, stop and positions go to the batch player, which works in list time, while rate,
 * time format and notification window go straight to the inner controls of the file's graph. The
 * control's own lock is held through each forwarded call and is taken before the batch player's
 * operation lock.
 */
#include "DSLibBatchPlayerControl.h"
#include "DSLibBatchPlayer.h"
#include "DSLibLock.h"

using dslib::Lock;

// Keeps the player as a plain pointer without a reference, since the player is the owner.
CDSLibBatchPlayerControl::CDSLibBatchPlayerControl(DSLibLog* log, CDSLibBatchPlayer* player)
    : CDSLibBaseObject(nullptr, nullptr), m_pPlayer(player), m_pLog(log)
{
    InitializeCriticalSection(&m_lock);
}

CDSLibBatchPlayerControl::~CDSLibBatchPlayerControl()
{
    DeleteCriticalSection(&m_lock);
}

STDMETHODIMP CDSLibBatchPlayerControl::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    Lock lock(&m_lock);
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IDSLibBaseControls)) {
        *ppv = static_cast<IDSLibBaseControls*>(this);
        AddRef();
        return S_OK;
    }
    return CDSLibBaseObject::NonDelegatingQueryInterface(riid, ppv);
}

// Each method under the control's lock; E_POINTER without a batch player.
#define DSLIB_BATCH(body)                 \
    Lock lock(&m_lock);                   \
    if (m_pPlayer == nullptr)             \
        return E_POINTER;                 \
    body

// The inner controls (the universal player's), for what goes to the file's graph.
#define DSLIB_INNER(call)                                         \
    DSLIB_BATCH(IDSLibBaseControls* inner = m_pPlayer->GetInnerControls(); \
                return inner != nullptr ? inner->call : E_POINTER;)

STDMETHODIMP CDSLibBatchPlayerControl::Run() { DSLIB_BATCH(return m_pPlayer->Play();) }
// The control's lock stays held while the batch player joins its segment thread. That thread works
// on the inner controls directly and does not need this lock, so the join can finish.
STDMETHODIMP CDSLibBatchPlayerControl::Stop() { DSLIB_BATCH(return m_pPlayer->Stop();) }
STDMETHODIMP CDSLibBatchPlayerControl::StopWhenReady() { return E_NOTIMPL; }
STDMETHODIMP CDSLibBatchPlayerControl::StopAndNotify(long, LONG_PTR, LONG_PTR) { DSLIB_BATCH(return m_pPlayer->Stop();) }
STDMETHODIMP CDSLibBatchPlayerControl::Pause() { DSLIB_BATCH(return m_pPlayer->Pause();) }
STDMETHODIMP CDSLibBatchPlayerControl::GetState(OAFilterState* state)
{
    // Play states 0, 1 and 2 equal State_Stopped, State_Paused and State_Running, so no conversion
    // is needed. The body is a single macro argument: a comma outside parentheses would split it.
    DSLIB_BATCH(if (state == nullptr) return E_POINTER; *state = m_pPlayer->GetPlayState(); return S_OK;)
}
STDMETHODIMP CDSLibBatchPlayerControl::GetCurrentPosition(REFERENCE_TIME* position)
{
    DSLIB_BATCH(return m_pPlayer->GetPosition(position);)
}
STDMETHODIMP CDSLibBatchPlayerControl::SetCurrentPosition(REFERENCE_TIME position)
{
    DSLIB_BATCH(return m_pPlayer->SetPosition(position);)
}
STDMETHODIMP CDSLibBatchPlayerControl::SetStopPosition(REFERENCE_TIME) { return E_NOTIMPL; }
// Start and stop positions in the inner graph belong to the batch player, which sets them anew for
// each segment it opens.
STDMETHODIMP CDSLibBatchPlayerControl::SetPositions(REFERENCE_TIME, REFERENCE_TIME) { return E_NOTIMPL; }
STDMETHODIMP CDSLibBatchPlayerControl::SetNotifyWindow(OAHWND window, long message, LONG_PTR instanceData)
{
    DSLIB_INNER(SetNotifyWindow(window, message, instanceData))
}
STDMETHODIMP CDSLibBatchPlayerControl::Reserved1(DWORD, DWORD, DWORD) { return E_NOTIMPL; }
// The inner graph completes at the end of a segment, not of the list, and the segment thread uses
// that wait to move on.
STDMETHODIMP CDSLibBatchPlayerControl::WaitForCompletion(long*, long) { return E_NOTIMPL; }
STDMETHODIMP CDSLibBatchPlayerControl::SetAbort() { return E_NOTIMPL; }
STDMETHODIMP CDSLibBatchPlayerControl::SetRate(double rate) { DSLIB_INNER(SetRate(rate)) }
STDMETHODIMP CDSLibBatchPlayerControl::GetRate(double* rate)
{
    if (rate == nullptr)
        return E_POINTER;
    DSLIB_INNER(GetRate(rate))
}
STDMETHODIMP CDSLibBatchPlayerControl::RemoveClock() { return E_NOTIMPL; }
STDMETHODIMP CDSLibBatchPlayerControl::SetTimeFormat(const GUID*) { return E_NOTIMPL; }
STDMETHODIMP CDSLibBatchPlayerControl::GetTimeFormat(GUID* format)
{
    if (format == nullptr)
        return E_POINTER;
    DSLIB_INNER(GetTimeFormat(format))
}
STDMETHODIMP CDSLibBatchPlayerControl::GetDuration(REFERENCE_TIME* duration)
{
    // Zeroed first, so that a total that fails without writing a result still leaves 0 for the
    // caller.
    DSLIB_BATCH(if (duration == nullptr) return E_POINTER;
                if (m_pPlayer->GetSegments() == nullptr) return E_POINTER;
                *duration = 0;
                return m_pPlayer->GetSegments()->GetTotalDuration(duration);)
}
