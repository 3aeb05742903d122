// The editor control's slots as the page calls them (interface slots counted from 0, the
// IUnknown entries being 0-2), those of its sub-objects, and its events.
#pragma once

#include "VavComponents.h"

namespace editor {

enum EditorSlot {
    OPEN = 7,            // (BSTR path, long 0)
    NEW = 8,             // (long rate, long channels)
    SAVE = 9,            // (BSTR path, VARIANT_BOOL save as, long 0)
    PLAY = 11,           // (long 1)
    RECORD = 12,         // (long 2): at the cursor
    STOP = 13,
    PAUSE = 14,
    RESUME = 15,
    ZOOM_IN = 18,
    ZOOM_OUT = 19,
    ZOOM_DEFAULT = 20,
    UNDO = 25,
    REDO = 26,
    COPY = 27,
    CUT = 28,
    PASTE = 29,
    OPTION = 40,         // put (long)
    SETTINGS = 57,       // (IDispatch** out): the sub-objects
    VIEW = 61,
    FORMAT = 63,
    EFFECTS = 67,
    AUDIO_INFO = 68,
    OUTPUT_FORMAT = 71,
    LAST_ERROR = 72,     // (long* out)
};

// Sub-objects.
enum SubObjectSlot {
    SETTINGS_OPTION = 11,       // put (long)
    VIEW_CURSORCOLOR = 10,      // put (long colour) each
    VIEW_GRIDCOLOR = 14,
    VIEW_SELECTCOLOR = 16,
    VIEW_BACKCOLOR = 18,
    VIEW_WAVECOLOR = 24,
    VIEW_FRAMECOLOR = 34,
    FORMAT_DESCRIPTION = 18,    // (BSTR* out), "PCM 44100 Hz, 16 Bit, Stereo"
    FX_SILENCE = 15,            // () the effects act on the selection, else on the whole document
    FX_REVERSE = 16,
    FX_INVERT = 17,
    FX_LEVEL = 18,              // (long percent)
    FX_FADE = 19,               // (long start percent, long end percent)
    FX_NORMALIZE = 20,          // (long percent, long 1)
    INFO_MILLISECONDS = 8,      // (long samples, long* ms out)
    INFO_SAMPLES = 20,          // (long* out)
    OUT_PCM = 9,                // (long rate, long channels, long bits)
    OUT_BITRATE = 21,           // put (long kbit/s)
};

// The last error's codes the page tells apart.
enum { ERROR_NO_CODEC = -17, ERROR_FORMAT_REFUSED = -13 };

// Events: progress (long percent) and operation finished.
enum EditorEvent : DISPID { EV_PROGRESS = 6, EV_FINISHED = 11 };

}  // namespace editor
