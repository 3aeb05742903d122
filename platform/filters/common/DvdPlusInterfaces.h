// The DVD source's own COM interfaces: information about the opened DVD, the title and
// chapter selection, and each output pin's stream identity.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "DvdStreamInfo.h"

// {5E774A9A-8B36-4A21-8D2A-F02C47B5FB10}
DEFINE_GUID(IID_IDvdPlusInfo2, 0x5e774a9a, 0x8b36, 0x4a21, 0x8d, 0x2a, 0xf0, 0x2c, 0x47, 0xb5, 0xfb, 0x10);
// {23275BC4-101D-4F01-992E-111D32D877E5}
DEFINE_GUID(IID_IDvdPlusControls2, 0x23275bc4, 0x101d, 0x4f01, 0x99, 0x2e, 0x11, 0x1d, 0x32, 0xd8, 0x77, 0xe5);
// {BA386F69-4985-41EF-AF45-E97FA2BF2894}
DEFINE_GUID(IID_IDvdPlusPinInfo, 0xba386f69, 0x4985, 0x41ef, 0xaf, 0x45, 0xe9, 0x7f, 0xa2, 0xbf, 0x28, 0x94);
// {5F3C00B3-28DA-45E9-95F7-844250AE2840}
DEFINE_GUID(CLSID_KwDvdPlusSource, 0x5f3c00b3, 0x28da, 0x45e9, 0x95, 0xf7, 0x84, 0x42, 0x50, 0xae, 0x28, 0x40);

// Callers reach these methods by their position in the virtual table, so the order is the
// contract: IUnknown takes slots 0 to 2, and the numbers at the line ends are the slots that
// follow. Never insert, remove or reorder a method; a changed interface needs a new id.
struct IDvdPlusInfo2 : public IUnknown {
    // The reserved methods hold their slots so that those after them keep theirs. Their parameters
    // matter as well: in 32-bit code a STDMETHODCALLTYPE method removes its own arguments from the
    // stack, so both sides must agree on how many there are.
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD a, DWORD b, DWORD c) = 0;                 // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD a, DWORD b, DWORD c) = 0;                 // 4
    virtual HRESULT STDMETHODCALLTYPE Reserved0() = 0;                                          // 5
    virtual HRESULT STDMETHODCALLTYPE Reserved3(DWORD a) = 0;                                   // 6
    // The answer comes through pOpen; the HRESULT only tells whether the call itself worked.
    virtual HRESULT STDMETHODCALLTYPE IsDvdOpen(BOOL* pOpen) = 0;                               // 7
    virtual HRESULT STDMETHODCALLTYPE GetTitleCount(int* pCount) = 0;                           // 8
    virtual HRESULT STDMETHODCALLTYPE GetTitleInfo(int title, int* pPlaybackTime, LONGLONG* pDuration,
                                                   int* pFrameRateCode) = 0;                    // 9
    virtual HRESULT STDMETHODCALLTYPE GetVideoInfo(int title, DvdVideoStreamInfo* pInfo) = 0;   // 10
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamCount(int title, int* pCount) = 0;          // 11
    // Slot 12, between the numbered neighbours 11 and 13.
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureCount(int title, int* pCount) = 0;           // 13
    // Slot 14.
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChapterCount(int title, int* pCount) = 0;              // 15
    // REFERENCE_TIME counts units of 100 ns, so one second is 10,000,000.
    virtual HRESULT STDMETHODCALLTYPE GetChapterDuration(int title, int chapter, DWORD unused,
                                                         REFERENCE_TIME* pDuration) = 0;        // 16
    // One call returns two texts, the item's and the sub-item's, each with its own buffer, buffer
    // size and length.
    virtual HRESULT STDMETHODCALLTYPE GetTextItem(int item, int subItem, DWORD* pLanguage, char* pItemText,
                                                  int itemTextSize, int* pItemTextLength, char* pSubItemText,
                                                  int subItemTextSize, int* pSubItemTextLength) = 0;  // 17
    virtual HRESULT STDMETHODCALLTYPE GetTitleAngleCount(int index, int* pAngles) = 0;          // 18
    virtual HRESULT STDMETHODCALLTYPE GetTextLanguageCount(int* pCount) = 0;                    // 19
    virtual HRESULT STDMETHODCALLTYPE Reserved4(DWORD a, DWORD b, DWORD c, DWORD d) = 0;        // 20
    // Slot 21; the last method below takes slot 22.
    virtual HRESULT STDMETHODCALLTYPE Reserved5(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) = 0;
};

// Slots start again at 3, because this interface also derives directly from IUnknown. Its reserved
// methods share names with those of IDvdPlusInfo2 but differ in parameters and position, so the
// two tables cannot stand in for each other.
struct IDvdPlusControls2 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCurrentTitle(int* pTitle) = 0;                         // 3
    virtual HRESULT STDMETHODCALLTYPE SelectTitle(int title) = 0;                               // 4
    virtual HRESULT STDMETHODCALLTYPE SelectChapter(int title, int chapter) = 0;                // 5
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD a, DWORD b, DWORD c, DWORD d) = 0;        // 6
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD a, DWORD b) = 0;                          // 7
    virtual HRESULT STDMETHODCALLTYPE Reserved3(DWORD a, DWORD b) = 0;                          // 8
    virtual HRESULT STDMETHODCALLTYPE Reserved4(DWORD a, DWORD b) = 0;                          // 9
    virtual HRESULT STDMETHODCALLTYPE Reserved5(DWORD a, DWORD b) = 0;                          // 10
    // 64 bits wide, as the contents of a DVD can exceed the 4 GB that a DWORD could count.
    virtual HRESULT STDMETHODCALLTYPE GetSelectionSize(LONGLONG* pSize) = 0;                    // 11
    virtual HRESULT STDMETHODCALLTYPE GetSelectionDuration(REFERENCE_TIME* pDuration) = 0;      // 12
    // Takes no title or chapter; those are passed to SelectTitle and SelectChapter.
    virtual HRESULT STDMETHODCALLTYPE ApplySelection() = 0;                                     // 13
};

// Unlike the methods of the same names in IDvdPlusInfo2, these take no title or stream number: the
// pin that is asked stands for its stream. The slots are 3, 4 and 5, and the order is just as
// fixed.
struct IDvdPlusPinInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetVideoInfo(DvdVideoStreamInfo* pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioInfo(DvdAudioStreamInfo* pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureInfo(DvdSubpictureInfo* pInfo) = 0;
};
