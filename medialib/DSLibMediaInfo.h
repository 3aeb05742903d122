// Records that describe the streams of a source (filled from pins by the graph utilities).
#pragma once

#include <windows.h>

#include <cstddef>

struct MediaAudioStreamInfo {
    DWORD size;              // 552
    char description[512];
    DWORD reserved;
    WORD formatTag;          // 0: none found
    WORD channels;
    DWORD samplesPerSec;
    DWORD avgBytesPerSec;
    DWORD bitsPerSample;
    double durationSeconds;
    BYTE reserved2[8];
};
static_assert(sizeof(MediaAudioStreamInfo) == 552, "MediaAudioStreamInfo layout");
static_assert(offsetof(MediaAudioStreamInfo, formatTag) == 520, "MediaAudioStreamInfo layout");
static_assert(offsetof(MediaAudioStreamInfo, durationSeconds) == 536, "MediaAudioStreamInfo layout");

struct MediaVideoStreamInfo {
    DWORD size;              // 584
    char description[512];
    DWORD reserved;
    LONG width;
    LONG height;
    DWORD planes;
    DWORD bitCount;
    DWORD compression;       // FOURCC
    double durationSeconds;
    LONGLONG duration;       // 100-ns units
    double frameRate;
    DWORD aspectX;
    DWORD aspectY;
    BYTE reserved2[8];
};
static_assert(sizeof(MediaVideoStreamInfo) == 584, "MediaVideoStreamInfo layout");
static_assert(offsetof(MediaVideoStreamInfo, durationSeconds) == 544, "MediaVideoStreamInfo layout");
static_assert(offsetof(MediaVideoStreamInfo, frameRate) == 560, "MediaVideoStreamInfo layout");
