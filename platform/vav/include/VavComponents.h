// The audio components: class ids, interfaces and their slot numbers, shared by the
// components' server (kwvav.dll) and the program that hosts them. The program calls the
// methods by slot (VavCallSlot below); the named declarations give the same tables.
// Dual interfaces: slots 0-2 IUnknown, 3-6 IDispatch, every slot up to the highest used
// one is present (the unused ones answer E_NOTIMPL). Each put slot n has its get partner
// at n - 1.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "VavErrors.h"

// ---- class ids ---------------------------------------------------------------------
inline const CLSID CLSID_VavEditor = {0x2C146E0F, 0x29FE, 0x4BA6, {0xAB, 0xB0, 0xE9, 0x2C, 0x23, 0xBB, 0x2A, 0x24}};
inline const CLSID CLSID_VavDisplay = {0xDD957086, 0xC09C, 0x47BF, {0xA1, 0xFD, 0x9B, 0xCF, 0xA1, 0x11, 0xED, 0x95}};
inline const CLSID CLSID_VavVisualization = {0xD24FF6DB, 0x59CF, 0x44D6, {0x96, 0xB9, 0x02, 0x3A, 0x90, 0x1E, 0xF4, 0x76}};
inline const CLSID CLSID_VavVisualizationEx = {0x55C728B0, 0x06B5, 0x4D23, {0xA3, 0xC7, 0x04, 0x0A, 0x2C, 0x8E, 0xAE, 0xD2}};
inline const CLSID CLSID_VavRecorder = {0x1C9920E5, 0x7623, 0x4AAF, {0x93, 0x6B, 0xA1, 0x4B, 0xCA, 0xB7, 0x42, 0xEC}};
inline const CLSID CLSID_VavFormat = {0x77829F14, 0xD911, 0x40FF, {0xA2, 0xF0, 0xD1, 0x1D, 0xB8, 0xD6, 0xD0, 0xBC}};

// ---- interface ids -------------------------------------------------------------------
inline const IID IID_IVavEditor = {0x43A74675, 0x1E82, 0x4D9E, {0x96, 0x85, 0x28, 0x38, 0x98, 0x54, 0x3C, 0x45}};
inline const IID IID_IVavDisplay = {0x0E243CED, 0x2C89, 0x4C2E, {0x84, 0x89, 0x82, 0x62, 0x92, 0x44, 0xF7, 0xC7}};
inline const IID IID_IVavVisualization = {0x5B227078, 0x049D, 0x4679, {0xBA, 0x05, 0x7E, 0x58, 0x84, 0x7A, 0xA3, 0x14}};
inline const IID IID_IVavVisualizationEx = {0x1B835670, 0xD324, 0x4B8F, {0x8E, 0x82, 0xD4, 0x14, 0xEB, 0x6E, 0x4C, 0x82}};
inline const IID IID_IVavRecorder = {0x73F620FC, 0x3000, 0x44BC, {0xBA, 0x90, 0x5D, 0x09, 0xA7, 0x08, 0xEC, 0x0A}};
inline const IID IID_IVavFormat = {0x3F607E46, 0x0D3C, 0x4442, {0xB1, 0xDE, 0xDE, 0x7F, 0xA4, 0x76, 0x8F, 0x5C}};

// Event interfaces (dispatch interfaces; the sink's Invoke gets the DISPIDs below).
inline const IID DIID_IVavEditorEvents = {0xC1E1DC07, 0xA618, 0x4F48, {0x82, 0x5C, 0x6D, 0x6F, 0x03, 0x83, 0xC0, 0x63}};
inline const IID DIID_IVavVisualizationEvents = {0x8DB7E42E, 0xB570, 0x4D35, {0xAA, 0x1A, 0xFE, 0xA5, 0xF6, 0x51, 0x25, 0xAB}};
inline const IID DIID_IVavRecorderEvents = {0x6F6E7853, 0xC3D2, 0x4A50, {0xBA, 0x90, 0x5D, 0x09, 0xA7, 0x08, 0xEC, 0x0A}};

// Visualisation control events: Click(), DblClick(), MouseDown/MouseMove/MouseUp(button,
// shift, x, y) with button 1 left, 2 right, 4 middle and shift 1 Shift, 2 Control.
enum VavVisualizationEvent : DISPID {
    VAV_EV_CLICK = 1, VAV_EV_DBLCLICK = 2, VAV_EV_MOUSEDOWN = 3, VAV_EV_MOUSEMOVE = 4, VAV_EV_MOUSEUP = 5
};

// ---- slot numbers ----------------------------------------------------------------------
// Display control: two stacked channel panes.
enum VavDisplaySlot {
    VAV_DISP_SETDATA = 8,        // (SAFEARRAY* of VT_I2, interleaved; null clears)
    VAV_DISP_PRESET = 13,        // 0 outline, 1 analog, 2 FFT fire, 3 FFT glass, 4 FFT kryptonite
    VAV_DISP_BACKCOLOR = 15,
    VAV_DISP_FORECOLOR = 19,
    VAV_DISP_PANECOLOR = 21,
    VAV_DISP_FRAMECOLOR = 23,
    VAV_DISP_BLOCKSIZE_GET = 26,
    VAV_DISP_BLOCKSIZE = 27,
    VAV_DISP_CHANNELS = 33,
    VAV_DISP_SAMPLERATE = 35,
    VAV_DISP_LAST = 35
};
// Visualisation control: the channels united.
enum VavVisualizationSlot {
    VAV_VIS_SETFORMAT = 8,       // (long rate, long channels)
    VAV_VIS_SETDATA = 9,
    VAV_VIS_BACKCOLOR = 12,
    VAV_VIS_PANECOLOR = 14,
    VAV_VIS_FORECOLOR = 18,
    VAV_VIS_FRAMECOLOR = 20,
    VAV_VIS_PEAKCOLOR = 22,
    VAV_VIS_PRESET = 26,         // 0 analog, 1 FFT linear, 2 FFT normal (dB), 3 fire, 4 glass, 5 kryptonite
    VAV_VIS_SHOWGRID = 30,
    VAV_VIS_SHOWFRAME = 32,
    VAV_VIS_BLOCKSIZE_GET = 38,
    VAV_VIS_BLOCKSIZE = 39,
    // The oscilloscope's full scale in percent of the largest sample: a sample of that size
    // reaches the picture's edge, so a lower value draws the trace taller (1..1000).
    VAV_VIS_SCALE_GET = 40,
    VAV_VIS_SCALE = 41,
    // The spectrum's floor in dB (-140..-10): a lower floor shows quieter parts and draws
    // the bars taller.
    VAV_VIS_FLOOR_GET = 42,
    VAV_VIS_FLOOR = 43,
    VAV_VIS_MODE = 46,           // stored
    VAV_VIS_LAST = 46
};
// Visualisation-Ex control: FFT bands with peak hold and decay.
enum VavVisualizationExSlot {
    VAV_EX_SETDATA = 8,
    VAV_EX_SETFORMAT = 9,        // (long rate, long channels)
    VAV_EX_BACKCOLOR = 12,
    VAV_EX_LOWCOLOR = 18,        // bar colour at the bottom
    VAV_EX_MIDCOLOR = 20,        // bar colour in the middle
    VAV_EX_PEAKCOLOR = 22,       // bar top and peak marks
    VAV_EX_PEAKHOLD = 30,        // ms a peak mark stays
    VAV_EX_DECAY = 32,           // percent of the height a peak falls per second / 10
    VAV_EX_BARWIDTH = 34,        // relative bar width
    VAV_EX_BARGAP = 36,          // relative gap
    VAV_EX_BANDS = 38,           // number of bands
    VAV_EX_FLOOR = 40,           // lift of quiet bands in dB
    VAV_EX_RANGE = 42,           // range in dB
    VAV_EX_SHOWPEAKS = 44,
    VAV_EX_SMOOTH = 46,          // bars fall smoothly
    VAV_EX_MIRROR = 48,          // bars grow from the middle
    VAV_EX_RESERVED50 = 50,
    VAV_EX_RESERVED52 = 52,
    VAV_EX_RESERVED54 = 54,
    VAV_EX_STYLE = 56,           // stored
    VAV_EX_LOGSCALE = 58,        // logarithmic frequency axis
    VAV_EX_SEGMENTS = 60,        // 0 solid bars, n > 0: segments of n + 2 pixels
    VAV_EX_LAST = 60
};
// Format object: one class serves as input (opens and decodes a source) or as output
// (encodes and writes a target), by the open slot called. Blocks are SAFEARRAYs of VT_I2,
// interleaved; one block is one second of audio (rate x channels samples).
enum VavFormatSlot {
    VAV_FMT_OPEN_SOURCE = 7,     // (BSTR path, long, long)
    VAV_FMT_CLOSE = 8,           // ()
    VAV_FMT_OPEN_TARGET = 9,     // (BSTR path, long); the kind set below, else the extension's
    VAV_FMT_WRITE = 10,          // (SAFEARRAY* samples)
    VAV_FMT_READ = 11,           // (long samples, SAFEARRAY** out): empty at the end
    VAV_FMT_CHECK_MP3 = 13,      // (long rate, long kbit/s, long channels, VARIANT_BOOL* out)
    VAV_FMT_CHECK_OGG = 14,      // (long rate, long channels, long kbit/s, long min, long max, VARIANT_BOOL* out)
    VAV_FMT_SET_LAYOUT = 15,     // (long rate, long channels): input: what Read gives; output: what Write gets
    VAV_FMT_FORMAT_DIALOG = 17,  // (): nothing to choose here
    VAV_FMT_TARGET_PCM = 19,     // (long rate, long channels, long bits = 16)
    VAV_FMT_TARGET_MP2 = 27,     // (long rate, long kbit/s, long channels)
    VAV_FMT_TARGET_MP3 = 28,     // (long rate, long kbit/s, long channels)
    VAV_FMT_TARGET_OGG = 30,     // (long rate, long channels, long kbit/s, long min, long max, long quality)
    VAV_FMT_WMA_PROFILE = 31,    // (long profile 1-50): Windows Media Audio with that profile
    VAV_FMT_LENGTH = 35,         // (long* blocks) of the opened source, 0 when not known
    VAV_FMT_BLOCK_SAMPLES = 38,  // (long* samples per block)
    VAV_FMT_NAME = 39,           // (BSTR* out): the source's format, the target's, or the profile's name
    VAV_FMT_TAG = 41,            // (BSTR key, BSTR value): a tag of the targets opened after it ("title",
                                 // "artist", "album", "year", "comment"); an empty key clears them all
    VAV_FMT_STATE = 43,          // (long* out): VAV_FMT_READY, VAV_FMT_NO_CODEC or VAV_FMT_FAILED
    VAV_FMT_CHANNELS = 44,       // (long* out)
    VAV_FMT_RATE = 45,           // (long* out)
    VAV_FMT_OPTION = 48,         // put (long); its get at 47
    VAV_FMT_ENCODER_CHOICE = 50, // put (long): 1 codec, 2 library (MP3 goes through the library); get at 49
    VAV_FORMAT_LAST = 50
};
enum VavFormatState { VAV_FMT_READY = 0, VAV_FMT_FAILED = -1, VAV_FMT_NO_CODEC = -17 };
// Recorder object: captures the selected source of the selected device on a thread of its
// own; its events are posted to the thread that created it. Device 0 is the system's wave
// mapper, devices 1..count the wave-in devices. Blocks are SAFEARRAYs of VT_I2, interleaved.
// Truth values are -1 (true) and 0.
enum VavRecorderSlot {
    VAV_REC_START = 9,           // ()
    VAV_REC_STOP = 10,           // (): the last block's data-ready event comes before it returns
    VAV_REC_SET_FORMAT = 11,     // (long rate, long channels)
    VAV_REC_DATA = 12,           // (SAFEARRAY** out): everything captured since the last call
    VAV_REC_SAMPLES = 15,        // (long count, SAFEARRAY** out): the latest `count` samples
    VAV_REC_OPTION = 22,         // put (long): stored; its get at 21
    VAV_REC_INTERVAL = 24,       // put (long ms between samples-ready events); its get at 23
    VAV_REC_STATE = 39,          // (long* out): 0 capturing, 1 stopped, else the wave-in error
    VAV_REC_DEVICE_COUNT = 40,   // (long* out)
    VAV_REC_DEVICE_NAME = 41,    // (BSTR* out) of the selected device
    VAV_REC_DEVICE = 43,         // put (long); its get at 42
    VAV_REC_DEVICE_ENABLED = 44, // (long* out)
    VAV_REC_SOURCE_COUNT = 45,   // (long* out) of the selected device
    VAV_REC_SOURCE_NAME = 46,    // (BSTR* out) of the selected source
    VAV_REC_SOURCE = 48,         // put (long); its get at 47
    VAV_REC_SOURCE_SELECTABLE = 55, // (long* out)
    VAV_REC_SOURCE_ON = 57,      // put (long 0 off, -1 on): the selected source's state; its get at 56
};
// Recorder events (no arguments).
enum VavRecorderEvent : DISPID { VAV_REC_EV_DATA = 1, VAV_REC_EV_SAMPLES = 2, VAV_REC_EV_ENDED = 3 };
// Editor control: a document of 16-bit PCM with a wave view. Positions are frames (one
// sample of every channel). Open, save and the effects report progress (event 6, percent)
// while they run on the caller's thread; event 11 follows once the call has returned, on the
// same thread (also after a failure). The failing slots set the last error.
enum VavEditorSlot {
    VAV_ED_OPEN = 7,             // (BSTR path, long)
    VAV_ED_NEW = 8,              // (long rate, long channels)
    VAV_ED_SAVE = 9,             // (BSTR path, VARIANT_BOOL save-as, long): the kind by the extension
    VAV_ED_PLAY = 11,            // (long): the selection, else from the cursor to the end
    VAV_ED_RECORD = 12,          // (long): inserts at the cursor what is captured until the stop
    VAV_ED_STOP = 13,            // (): ends playback or recording
    VAV_ED_PAUSE = 14,           // ()
    VAV_ED_RESUME = 15,          // ()
    VAV_ED_ZOOM_IN = 18,         // (): to the selection, else half the visible span around the cursor
    VAV_ED_ZOOM_OUT = 19,        // (): twice the visible span
    VAV_ED_DEFAULT_VIEW = 20,    // (): the whole document
    VAV_ED_UNDO = 25,            // ()
    VAV_ED_REDO = 26,            // ()
    VAV_ED_COPY = 27,            // (): the selection to the clipboard as wave data
    VAV_ED_CUT = 28,             // ()
    VAV_ED_PASTE = 29,           // (): wave data of the clipboard inserted at the cursor
    VAV_ED_SELECTION_GET = 30,   // (long* first, long* end): end == first when nothing is selected
    VAV_ED_SELECTION = 31,       // (long first, long end)
    VAV_ED_CURSOR_GET = 32,      // (long* frame)
    VAV_ED_CURSOR = 33,          // (long frame): also ends the selection
    VAV_ED_VIEW_GET = 34,        // (long* first, long* frames): the visible span
    VAV_ED_STATE = 35,           // (long* out): VavEditorState
    VAV_ED_OPTION = 40,          // put (long): stored; its get at 39
    VAV_ED_SETTINGS = 57,        // (IDispatch** out): settings object
    VAV_ED_VIEW = 61,            // (IDispatch** out): view object
    VAV_ED_FORMAT = 63,          // (IDispatch** out): format object
    VAV_ED_EFFECTS = 67,         // (IDispatch** out): effects object
    VAV_ED_INFO = 68,            // (IDispatch** out): audio information object
    VAV_ED_OUTPUT = 71,          // (IDispatch** out): output format object
    VAV_ED_LAST_ERROR = 72,      // (long* out): 0, VAV_ED_ERR_NO_CODEC, VAV_ED_ERR_FORMAT, VAV_ED_ERR_DAMAGED or -1
};
enum VavEditorState { VAV_ED_IDLE = 0, VAV_ED_PLAYING = 1, VAV_ED_PAUSED = 2, VAV_ED_RECORDING = 3 };
// An open: VAV_ED_ERR_NO_CODEC for a file of no kind the control reads, VAV_ED_ERR_DAMAGED for
// one of a kind it reads that gives no sound, VAV_ED_ERR_FAILED for one it cannot read at all.
enum VavEditorError {
    VAV_ED_ERR_NONE = 0,
    VAV_ED_ERR_FAILED = -1,
    VAV_ED_ERR_FORMAT = -13,
    VAV_ED_ERR_DAMAGED = -14,
    VAV_ED_ERR_NO_CODEC = -17
};
// Editor events: progress (long percent), operation finished (no arguments).
enum VavEditorEvent : DISPID { VAV_ED_EV_PROGRESS = 6, VAV_ED_EV_FINISHED = 11 };
// The editor's sub-objects (their put slots store; each get sits at put - 1).
enum VavEditorSettingsSlot { VAV_EDS_OPTION = 11, VAV_EDS_LAST = 11 };
enum VavEditorViewSlot {
    VAV_EDV_CURSORCOLOR = 10,    // the cursor line
    VAV_EDV_WAVECOLOR = 14,      // the wave
    VAV_EDV_SELECTCOLOR = 16,    // the selection's background
    VAV_EDV_BACKCOLOR = 18,
    VAV_EDV_GRIDCOLOR = 24,      // the middle lines of the channels
    VAV_EDV_FRAMECOLOR = 34,
    VAV_EDV_LAST = 34
};
enum VavEditorFormatSlot { VAV_EDF_TEXT = 18, VAV_EDF_LAST = 18 };  // (BSTR* out) "PCM 44100 Hz, 16 Bit, Stereo"
enum VavEditorEffectsSlot {
    VAV_EDE_SILENCE = 15,        // ()
    VAV_EDE_REVERSE = 16,        // ()
    VAV_EDE_INVERT = 17,         // ()
    VAV_EDE_LEVEL = 18,          // (long percent)
    VAV_EDE_FADE = 19,           // (long start percent, long end percent)
    VAV_EDE_NORMALIZE = 20,      // (long percent of full scale, long)
    VAV_EDE_LAST = 20
};
enum VavEditorInfoSlot {
    VAV_EDI_MILLISECONDS = 8,    // (long samples, long* ms)
    VAV_EDI_SAMPLES = 20,        // (long* out): the document's length in frames
    VAV_EDI_LAST = 20
};
enum VavEditorOutputSlot {
    VAV_EDO_PCM = 9,             // (long rate, long channels, long bits): what ".wav" writes
    VAV_EDO_BITRATE = 21,        // put (long kbit/s) for ".mp3" and ".ogg", 0 = 128; its get at 20
    VAV_EDO_LAST = 21
};
enum { VAV_EDITOR_LAST = 72, VAV_RECORDER_LAST = 57 };

// Calls slot `slot` of interface pointer `p` (the slot counted from 0 in its table).
template <class... A>
inline HRESULT VavCallSlot(IUnknown* p, int slot, A... args)
{
    using Entry = HRESULT(STDMETHODCALLTYPE*)();
    using Fn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, A...);
    Fn fn = reinterpret_cast<Fn>((*reinterpret_cast<Entry**>(p))[slot]);
    return fn(p, args...);
}
