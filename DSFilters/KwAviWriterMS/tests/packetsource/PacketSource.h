// Test-only filter module (never shipped): a source that pushes the chunks of an AVI file,
// one output pin per stream, with the chunks' times and key flags, straight from the file
// (no parser in between); or made-up uncompressed video for the benchmark.
#pragma once
#include <windows.h>
#include <strmif.h>

// {5B0E3B52-8C0B-4E0F-9D59-0F3A0B6B7C11}
DEFINE_GUID(CLSID_SvPacketSource, 0x5b0e3b52, 0x8c0b, 0x4e0f, 0x9d, 0x59, 0x0f, 0x3a, 0x0b, 0x6b, 0x7c, 0x11);
// {5B0E3B52-8C0B-4E0F-9D59-0F3A0B6B7C12}
DEFINE_GUID(IID_ISvPacketSource, 0x5b0e3b52, 0x8c0b, 0x4e0f, 0x9d, 0x59, 0x0f, 0x3a, 0x0b, 0x6b, 0x7c, 0x12);

MIDL_INTERFACE("5B0E3B52-8C0B-4E0F-9D59-0F3A0B6B7C12")
ISvPacketSource : public IUnknown {
    // Reads the file's streams and makes one output pin for each video or audio stream.
    virtual HRESULT STDMETHODCALLTYPE SetFile(LPCSTR path) = 0;
    // TRUE: the audio pins deliver nothing (until the filter stops).
    virtual HRESULT STDMETHODCALLTYPE SetHoldAudio(BOOL hold) = 0;
    // Samples delivered by a pin in the current run; S_FALSE while its thread is in Deliver.
    virtual HRESULT STDMETHODCALLTYPE GetDelivered(int pin, LONG* count) = 0;
    // Instead of a file: one video pin of uncompressed YUY2 frames at 25 per second, made
    // up here (each stamped with its number), for the benchmark.
    virtual HRESULT STDMETHODCALLTYPE SetSynthetic(LONG width, LONG height, LONG frames) = 0;
    // TRUE (before SetFile): an MP3 pin offers the block alignment the file carries (the
    // frame length, 1152) instead of 1.
    virtual HRESULT STDMETHODCALLTYPE SetFileBlockAlign(BOOL keep) = 0;
};
