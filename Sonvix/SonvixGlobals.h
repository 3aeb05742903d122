// Program-wide flags of the main program: set while a disc job (burn, erase) or an audio
// conversion runs; the main frame refuses to close while either is set.
#pragma once

extern bool g_bDiscJobRunning;
extern bool g_bConversionRunning;
