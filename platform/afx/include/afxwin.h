// Windowing part of the MFC-compatible layer: windows, message maps, dialogs, views,
// controls, GDI wrappers and the application object.
#pragma once

#include <windows.h>
#include "afx.h"
#include "afxwnd.h"
#include "afxctrls.h"
#include "afxwin_app.h"
// Dates, spin and date-time controls, the file dialog.
#include "afxdate.h"
#include "afxspin.h"
#include "afxdlgs.h"
// Documents, frames, splitter, printing, threads and the program entry.
#include "afxdoc.h"
#include "afxframe.h"
