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

    DSLIB_DECLARE_BASE_CONTROLS

private:
    CDSLibBatchPlayer* m_pPlayer;
    DSLibLog* m_pLog;
    CRITICAL_SECTION m_lock;
};
