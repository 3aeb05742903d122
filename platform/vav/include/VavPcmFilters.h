// Contract of the format object's two PCM filters (module "KwVavPcm.ax", created through the
// module's own class factory, never registered): the sink that ends a decoding graph and
// hands its frames to a reader on another thread, and the source that starts an encoding
// graph and delivers the frames its owner hands it on the owner's thread.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

// {6F8A25B3-0C6E-4D54-9B0E-3A5E2C8F61D1}
inline constexpr CLSID CLSID_VavPcmSink = {0x6f8a25b3, 0x0c6e, 0x4d54, {0x9b, 0x0e, 0x3a, 0x5e, 0x2c, 0x8f, 0x61, 0xd1}};
// {1D6A4C52-8B7E-4F3A-A1C9-5E0B7D2F9C44}
inline constexpr CLSID CLSID_VavPcmSource = {0x1d6a4c52, 0x8b7e, 0x4f3a, {0xa1, 0xc9, 0x5e, 0x0b, 0x7d, 0x2f, 0x9c, 0x44}};
// {0B8E3D6A-5C41-4E8F-9A27-6D3F1C0E4B85}
inline constexpr IID IID_IVavPcmSink = {0x0b8e3d6a, 0x5c41, 0x4e8f, {0x9a, 0x27, 0x6d, 0x3f, 0x1c, 0x0e, 0x4b, 0x85}};
// {4A2F7C19-8E63-4D0B-B5A8-2F9E6C1D3A70}
inline constexpr IID IID_IVavPcmSource = {0x4a2f7c19, 0x8e63, 0x4d0b, {0xb5, 0xa8, 0x2f, 0x9e, 0x6c, 0x1d, 0x3a, 0x70}};

// The sink takes PCM of the common sample formats (8, 16, 24, 32-bit integers, 32 or 64-bit
// floats) and queues it as interleaved 16-bit samples; the graph's streaming thread waits
// while about two seconds of audio wait.
struct IVavPcmSink : public IUnknown {
    // Rate and channels of the connected stream (0 while unconnected).
    virtual HRESULT STDMETHODCALLTYPE GetLayout(int* rate, int* channels) = 0;
    // Copies up to maxFrames queued frames. S_OK with *frames possibly 0 (nothing queued
    // yet), S_FALSE once the stream has ended and the queue is empty.
    virtual HRESULT STDMETHODCALLTYPE Take(int16_t* dst, size_t maxFrames, size_t* frames) = 0;
    // A manual-reset event, signalled while about a second of audio waits (half of what the
    // sink holds) or the stream has ended or stops. Take may find fewer frames at any time.
    virtual HANDLE STDMETHODCALLTYPE DataEvent() = 0;
};

// The source offers 16-bit PCM of the layout set before it is connected.
struct IVavPcmSource : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetLayout(int rate, int channels) = 0;
    // Sends whole frames downstream; the first failure of a downstream filter is returned,
    // and every later call returns it too.
    virtual HRESULT STDMETHODCALLTYPE Deliver(const int16_t* samples, size_t count) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeliverEnd() = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IVavPcmSink, 0x0b8e3d6a, 0x5c41, 0x4e8f, 0x9a, 0x27, 0x6d, 0x3f, 0x1c, 0x0e, 0x4b, 0x85)
__CRT_UUID_DECL(IVavPcmSource, 0x4a2f7c19, 0x8e63, 0x4d0b, 0xb5, 0xa8, 0x2f, 0x9e, 0x6c, 0x1d, 0x3a, 0x70)
#endif
