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

// What a source object tells about the path it opened (handed out whole).
struct MediaSourceInfo {
    DWORD size;              // 720
    GUID kind;               // source kind of the path, GUID_NULL when none was recognised
    char kindName[516];      // name of the kind
    char title[31];
    char author[31];
    char reserved1[31];
    char reserved2[5];
    char description[31];
    char reserved3[31];
    LONG value1;             // -1 once the content texts were read
    LONG value2;
    BYTE reserved4[16];
};
static_assert(sizeof(MediaSourceInfo) == 720, "MediaSourceInfo layout");
static_assert(offsetof(MediaSourceInfo, kindName) == 20, "MediaSourceInfo layout");
static_assert(offsetof(MediaSourceInfo, title) == 536, "MediaSourceInfo layout");
static_assert(offsetof(MediaSourceInfo, description) == 634, "MediaSourceInfo layout");
static_assert(offsetof(MediaSourceInfo, value1) == 696, "MediaSourceInfo layout");

// The content texts of an opened file, in the order of the content getters.
enum {
    MEDIACONTENT_AUTHOR, MEDIACONTENT_TITLE, MEDIACONTENT_RATING, MEDIACONTENT_DESCRIPTION,
    MEDIACONTENT_COPYRIGHT, MEDIACONTENT_BASEURL, MEDIACONTENT_LOGOURL, MEDIACONTENT_LOGOICONURL,
    MEDIACONTENT_WATERMARKURL, MEDIACONTENT_MOREINFOURL, MEDIACONTENT_MOREINFOBANNERIMAGE,
    MEDIACONTENT_MOREINFOBANNERURL, MEDIACONTENT_MOREINFOTEXT, MEDIACONTENT_COUNT
};
struct MediaContentInfo {
    DWORD cchText;           // 1024
    DWORD cbText;            // 2048
    WCHAR text[MEDIACONTENT_COUNT][1024];
};
static_assert(sizeof(MediaContentInfo) == 8 + 13 * 2048, "MediaContentInfo layout");
