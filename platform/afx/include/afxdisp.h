// OLE start-up of the MFC-compatible layer: OLE on a thread, the user-control flag and
// the control container switch. Interface, dispatch and event-sink maps come with
// afxwin.h (afxintfmap.h); the control sites are in afxocc.h.
#pragma once

#include "afxwin.h"

// Initialises OLE on the calling thread (undone when the thread ends, for the main
// thread at program exit). FALSE on failure; a further call on the same thread does
// nothing and answers TRUE.
BOOL AFXAPI AfxOleInit();
// Undoes AfxOleInit on the calling thread now (nothing when it did not initialise).
void AFXAPI AfxOleTerm(BOOL bJustRevoke = FALSE);
// Whether the user (not an automation client) controls the program; TRUE at start.
BOOL AFXAPI AfxOleGetUserCtrl();
void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);
// Lets windows of this program host controls (CWnd::CreateControl). The argument is
// accepted for the documented signature and not used.
void AFXAPI AfxEnableControlContainer(void* pOccManager = nullptr);
BOOL AFXAPI AfxOleControlContainerEnabled();
