// The wave readers' format names, for the native fuzz build: the name table is the media
// library's and takes no outside input.
#pragma once
struct WaveFormatTagTable {
    static const char* GetName(int) { return "PCM"; }
};
