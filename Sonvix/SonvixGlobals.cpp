// Program-wide flags (see SonvixGlobals.h).
#include "SonvixGlobals.h"

bool g_bDiscJobRunning = false;
bool g_bConversionRunning = false;
