// Transport controls of one filter graph: run, pause, stop, positions, rate, time format,
// completion and event notification, each forwarded to the owner's graph wrapper.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibGraph.h"

// {6D8046C8-34C7-4A88-8FF9-FC5542276E0B}
inline constexpr IID IID_IDSLibBaseControls =
    {0x6d8046c8, 0x34c7, 0x4a88, {0x8f, 0xf9, 0xfc, 0x55, 0x42, 0x27, 0x6e, 0x0b}};

// The order of the methods is the vtable layout that callers are compiled against, so none may be
// moved, removed or inserted between others.
struct IDSLibBaseControls : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Run() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopWhenReady() = 0;
    // Stops the graph first and sends the event through the graph's event sink only if the stop
    // succeeded.
    virtual HRESULT STDMETHODCALLTYPE StopAndNotify(long code, LONG_PTR param1, LONG_PTR param2) = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    // Asks with a zero timeout, so during a state change it can answer VFW_S_STATE_INTERMEDIATE
    // instead of S_OK.
    virtual HRESULT STDMETHODCALLTYPE GetState(OAFilterState* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(REFERENCE_TIME* position) = 0;
    // Leaves the stop position alone. A paused or running graph is stopped for the seek and then
    // brought back to its state.
    virtual HRESULT STDMETHODCALLTYPE SetCurrentPosition(REFERENCE_TIME position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStopPosition(REFERENCE_TIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPositions(REFERENCE_TIME current, REFERENCE_TIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNotifyWindow(OAHWND window, long message, LONG_PTR instanceData) = 0;
    // Holds its place in the vtable and answers E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD a, DWORD b, DWORD c) = 0;
    // Needs a running graph, else VFW_E_WRONG_STATE. INFINITE waits without limit; otherwise the
    // timeout covers the whole call: with 500 ms given and 200 spent on other events, the next
    // wait lasts at most 300. E_ABORT means that the time ran out.
    virtual HRESULT STDMETHODCALLTYPE WaitForCompletion(long* code, long timeoutMs) = 0;
    // Only raises the flag that IsAbortSet reports; the graph is not stopped by it.
    virtual HRESULT STDMETHODCALLTYPE SetAbort() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(double rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRate(double* rate) = 0;
    // Takes the reference clock away, so that renderers no longer wait for presentation times. Any
    // success code is returned as S_OK.
    virtual HRESULT STDMETHODCALLTYPE RemoveClock() = 0;
    // Positions and durations are counted in the units of this format, even though their
    // parameters are typed REFERENCE_TIME.
    virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(REFERENCE_TIME* duration) = 0;
};

// The transport methods, declared by each class that answers IDSLibBaseControls.
#define DSLIB_DECLARE_BASE_CONTROLS                                                             \
    STDMETHODIMP Run() override;                                                                \
    STDMETHODIMP Stop() override;                                                               \
    STDMETHODIMP StopWhenReady() override;                                                      \
    STDMETHODIMP StopAndNotify(long code, LONG_PTR param1, LONG_PTR param2) override;           \
    STDMETHODIMP Pause() override;                                                              \
    STDMETHODIMP GetState(OAFilterState* state) override;                                       \
    STDMETHODIMP GetCurrentPosition(REFERENCE_TIME* position) override;                         \
    STDMETHODIMP SetCurrentPosition(REFERENCE_TIME position) override;                          \
    STDMETHODIMP SetStopPosition(REFERENCE_TIME stop) override;                                 \
    STDMETHODIMP SetPositions(REFERENCE_TIME current, REFERENCE_TIME stop) override;            \
    STDMETHODIMP SetNotifyWindow(OAHWND window, long message, LONG_PTR instanceData) override;  \
    STDMETHODIMP Reserved1(DWORD a, DWORD b, DWORD c) override;                                 \
    STDMETHODIMP WaitForCompletion(long* code, long timeoutMs) override;                        \
    STDMETHODIMP SetAbort() override;                                                           \
    STDMETHODIMP SetRate(double rate) override;                                                 \
    STDMETHODIMP GetRate(double* rate) override;                                                \
    STDMETHODIMP RemoveClock() override;                                                        \
    STDMETHODIMP SetTimeFormat(const GUID* format) override;                                    \
    STDMETHODIMP GetTimeFormat(GUID* format) override;                                          \
    STDMETHODIMP GetDuration(REFERENCE_TIME* duration) override;

// Holds no playback state of its own: each transport call fetches the interface it needs from the
// graph wrapper and gives E_POINTER if there is none.
class CDSLibBaseControls : public CDSLibBaseObject, public IDSLibBaseControls {
public:
    // The owner keeps the graph alive as long as the controls and deletes them first.
    CDSLibBaseControls(IUnknown* outer, CDSLibGraph* graph);

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    DSLIB_DECLARE_BASE_CONTROLS

    bool IsAbortSet() const { return m_bAbort; }

private:
    // Called before both Run and Pause, since either can begin a run from a stop. Run after Pause
    // finds the graph paused and keeps the queued events.
    void DropEventsIfStopped(IMediaControl* control);
    // Shared by the three position setters, which mark a position they do not change with
    // AM_SEEKING_NoPositioning.
    HRESULT Seek(REFERENCE_TIME* current, DWORD currentFlags, REFERENCE_TIME* stop, DWORD stopFlags);
    IMediaControl* Control() const { return m_pGraph != nullptr ? m_pGraph->GetControl() : nullptr; }
    IMediaSeeking* Seeking() const { return m_pGraph != nullptr ? m_pGraph->GetSeeking() : nullptr; }

    // Borrowed from the owner and not deleted here.
    CDSLibGraph* m_pGraph;
    bool m_bAbort;
};
