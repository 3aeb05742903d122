// A codec description: the entry of the audio codec selector's list, also carried by the DVD
// audio encoder's jobs and segments for their caller. 1100 bytes, no pointers: the layout is
// kept exactly.
#pragma once

#include <windows.h>

#include <cstddef>

#pragma pack(push, 4)
struct AudioCodecInfo {
    WCHAR szFriendlyName[256];
    WCHAR szDescription[256];
    LONG nKind;              // the selector's entry kind; -1 when unset
    CLSID clsid;
    BYTE formatData[52];
    LONG nLast;              // -1 when unset

    AudioCodecInfo() { Reset(); }
    // Clears both names, sets kind and the last value to -1 and zeroes the rest.
    void Reset()
    {
        ZeroMemory(this, sizeof(*this));
        nKind = -1;
        nLast = -1;
    }
    void Copy(const AudioCodecInfo& other)
    {
        if (&other != this)
            CopyMemory(this, &other, sizeof(*this));
    }
};
#pragma pack(pop)

static_assert(sizeof(AudioCodecInfo) == 1100, "AudioCodecInfo layout");
static_assert(offsetof(AudioCodecInfo, nKind) == 1024, "AudioCodecInfo layout");
static_assert(offsetof(AudioCodecInfo, clsid) == 1028, "AudioCodecInfo layout");
static_assert(offsetof(AudioCodecInfo, formatData) == 1044, "AudioCodecInfo layout");
static_assert(offsetof(AudioCodecInfo, nLast) == 1096, "AudioCodecInfo layout");
