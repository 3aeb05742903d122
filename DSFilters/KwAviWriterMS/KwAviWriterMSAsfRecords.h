// The stream records of IAviWriterMSAsfConfig (SetAudioStreamConfig, SetVideoStreamConfig):
// the contract between the filter and its callers; each record begins with its size.
#pragma once
#include <windows.h>
#include <mmreg.h>

#include <cstddef>

// Audio stream record (384 bytes). The format pointer takes 8 bytes on 64-bit Windows; the
// record keeps its size.
struct WmfAudioStreamConfig {
    DWORD size;                 // 384
    DWORD kind;                 // non-zero: Windows Media audio codec; 0: passed through
    DWORD formatTag;            // of the wanted codec format
    BYTE reserved12[12];
    WCHAR name[80];
    WCHAR description[80];
    BYTE reserved344[28];
    DWORD formatSize;
    union {
        WAVEFORMATEX* format;   // deep-copied when the record is stored
        BYTE formatSlot[8];
    };
};
static_assert(sizeof(WmfAudioStreamConfig) == 384, "audio record");
static_assert(offsetof(WmfAudioStreamConfig, formatTag) == 8 && offsetof(WmfAudioStreamConfig, name) == 24 &&
                  offsetof(WmfAudioStreamConfig, description) == 184 &&
                  offsetof(WmfAudioStreamConfig, formatSize) == 372 && offsetof(WmfAudioStreamConfig, format) == 376,
              "audio record layout");

// Video stream record (408 bytes).
struct WmfVideoStreamConfig {
    DWORD size;                 // 408
    DWORD kind;                 // non-zero: Windows Media video codec; 0: passed through
    GUID subtype;               // Data1 is the FOURCC
    WCHAR name[80];
    WCHAR description[80];
    BYTE reserved344[4];
    DWORD bitrate;
    BYTE reserved352[8];
    double frameRate;
    DWORD width;
    DWORD height;
    DWORD keyFrameSpacing;      // largest distance between key frames, in frames
    BYTE reserved380[28];
};
static_assert(sizeof(WmfVideoStreamConfig) == 408, "video record");
static_assert(offsetof(WmfVideoStreamConfig, name) == 24 && offsetof(WmfVideoStreamConfig, description) == 184 &&
                  offsetof(WmfVideoStreamConfig, bitrate) == 348 && offsetof(WmfVideoStreamConfig, frameRate) == 360 &&
                  offsetof(WmfVideoStreamConfig, width) == 368 && offsetof(WmfVideoStreamConfig, height) == 372 &&
                  offsetof(WmfVideoStreamConfig, keyFrameSpacing) == 376,
              "video record layout");

// One stored stream: the part in use has its size in its first word, the other is zero.
struct WmfStreamConfig {
    WmfAudioStreamConfig audio;
    WmfVideoStreamConfig video;
};
static_assert(sizeof(WmfStreamConfig) == 792, "stream configuration");
