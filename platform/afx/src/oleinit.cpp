// AfxOleInit and the program-wide OLE switches.
#include "afxdisp.h"

#include <atomic>

namespace {
std::atomic<BOOL> g_userCtrl{TRUE};
std::atomic<BOOL> g_containerEnabled{FALSE};

// OLE of one thread, undone when the thread (or, for the main thread, the program) ends.
struct ThreadOle {
    bool initialised = false;
    ~ThreadOle()
    {
        if (initialised)
            ::OleUninitialize();
    }
};
thread_local ThreadOle t_ole;
}  // namespace

BOOL AFXAPI AfxOleInit()
{
    if (t_ole.initialised)
        return TRUE;
    HRESULT hr = ::OleInitialize(nullptr);
    if (FAILED(hr))
        return FALSE;
    t_ole.initialised = true;
    return TRUE;
}

void AFXAPI AfxOleTerm(BOOL bJustRevoke)
{
    if (bJustRevoke || !t_ole.initialised)
        return;
    t_ole.initialised = false;
    ::OleUninitialize();
}

BOOL AFXAPI AfxOleGetUserCtrl() { return g_userCtrl.load(); }
void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl) { g_userCtrl = bUserCtrl ? TRUE : FALSE; }

void AFXAPI AfxEnableControlContainer(void*) { g_containerEnabled = TRUE; }
BOOL AFXAPI AfxOleControlContainerEnabled() { return g_containerEnabled.load(); }
