// The names of wave format tags, as the program's forms show them.
#pragma once

#include "DSLibLog.h"

struct WaveFormatTagTable {
    // "UNKNOWN" for a tag the table does not hold.
    static LPCSTR GetName(int tag) { return LookupWaveFormatTag(tag).name; }
};
