// Program-wide flags of the main program: set while a disc job (burn, erase) or an audio
// conversion runs; the main frame refuses to close while either is set.
#pragma once

extern bool g_bDiscJobRunning;
extern bool g_bConversionRunning;

// Registered messages of the main program, registered by static initialisers at start: the
// writer's device change (no window handles it), stop writing (burn page), stop erasing
// (erase page).
extern const unsigned int g_uiRegMsgVavWriterDeviceChange;
extern const unsigned int g_uiRegMsgStopWriting;
extern const unsigned int g_uiRegMsgStopErase;
// Half a second in days (the capture page's schedule check).
extern const double g_dScheduleCheckSpanDays;
