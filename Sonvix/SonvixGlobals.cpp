// Program-wide flags (see SonvixGlobals.h).
#include "SonvixGlobals.h"

// Defines the shared flags and message ids; Windows gives one id per message string, so code
// registering the same string gets the same id.
bool g_bDiscJobRunning = false;
bool g_bConversionRunning = false;

#include <windows.h>

const unsigned int g_uiRegMsgVavWriterDeviceChange = ::RegisterWindowMessageA("VAVWriter::s_uiRegMsgDeviceChange");
const unsigned int g_uiRegMsgStopWriting = ::RegisterWindowMessageA("s_uiRegMsgStopWriting");
const unsigned int g_uiRegMsgStopErase = ::RegisterWindowMessageA("s_uiRegMsgStopErase");
const double g_dScheduleCheckSpanDays = 0.5 / 86400.0;
