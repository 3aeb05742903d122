// The batch player as one medium: its whole segment list behind the library's transport
// interface (run, pause, stop, list positions, list duration).
#pragma once

#include "DSLibBaseControls.h"
#include "DSLibBaseObject.h"

class CDSLibBatchPlayer;
class DSLibLog;

class CDSLibBatchPlayerControl : public CDSLibBaseObject, public IDSLibBaseControls {
public:
    // The batch player owns this control and outlives it.
    CDSLibBatchPlayerControl(DSLibLog* log, CDSLibBatchPlayer* player);
    ~CDSLibBatchPlayerControl() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Run() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP StopWhenReady() override;
    STDMETHODIMP StopAndNotify(long code, LONG_PTR param1, LONG_PTR param2) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP GetState(OAFilterState* state) override;
    STDMETHODIMP GetCurrentPosition(REFERENCE_TIME* position) override;
    STDMETHODIMP SetCurrentPosition(REFERENCE_TIME position) override;
    STDMETHODIMP SetStopPosition(REFERENCE_TIME stop) override;
    STDMETHODIMP SetPositions(REFERENCE_TIME current, REFERENCE_TIME stop) override;
    STDMETHODIMP SetNotifyWindow(OAHWND window, long message, LONG_PTR instanceData) override;
    STDMETHODIMP Reserved1(DWORD a, DWORD b, DWORD c) override;
    STDMETHODIMP WaitForCompletion(long* code, long timeoutMs) override;
    STDMETHODIMP SetAbort() override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP RemoveClock() override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP GetDuration(REFERENCE_TIME* duration) override;

private:
    CDSLibBatchPlayer* m_pPlayer;
    DSLibLog* m_pLog;
    CRITICAL_SECTION m_lock;
};
