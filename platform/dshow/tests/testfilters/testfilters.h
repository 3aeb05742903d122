// Test-only filter module (never shipped): a tone source, a pass-through transform and a
// sink, with small control interfaces for the tests and the benchmark.
#pragma once
#include <windows.h>
#include <strmif.h>

// {E9F8C512-7D44-4636-B37B-081813ACA383}
DEFINE_GUID(CLSID_SvToneSource, 0xe9f8c512, 0x7d44, 0x4636, 0xb3, 0x7b, 0x08, 0x18, 0x13, 0xac, 0xa3, 0x83);
// {CE51BC28-93C7-472A-BF5C-BBA676D21FF4}
DEFINE_GUID(CLSID_SvPassTransform, 0xce51bc28, 0x93c7, 0x472a, 0xbf, 0x5c, 0xbb, 0xa6, 0x76, 0xd2, 0x1f, 0xf4);
// {7D706010-2898-47AB-97B4-237AD709BF12}
DEFINE_GUID(CLSID_SvTestSink, 0x7d706010, 0x2898, 0x47ab, 0x97, 0xb4, 0x23, 0x7a, 0xd7, 0x09, 0xbf, 0x12);
// {2A97A210-CD62-46D4-A2D4-6D52DA0C6403}
DEFINE_GUID(IID_ISvToneSource, 0x2a97a210, 0xcd62, 0x46d4, 0xa2, 0xd4, 0x6d, 0x52, 0xda, 0x0c, 0x64, 0x03);
// {31822DE3-E8CB-480E-A607-7129167F1304}
DEFINE_GUID(IID_ISvPassTransform, 0x31822de3, 0xe8cb, 0x480e, 0xa6, 0x07, 0x71, 0x29, 0x16, 0x7f, 0x13, 0x04);
// {4AE76100-3E1B-4A41-9500-0544DFCF487C}
DEFINE_GUID(IID_ISvTestSink, 0x4ae76100, 0x3e1b, 0x4a41, 0x95, 0x00, 0x05, 0x44, 0xdf, 0xcf, 0x48, 0x7c);

// The tone: 16-bit stereo PCM at 44,100 Hz.
const LONG SV_TONE_RATE = 44100;
const LONG SV_TONE_BLOCK = 4;
const LONG SV_TONE_BYTES_PER_SEC = SV_TONE_RATE * SV_TONE_BLOCK;

struct SvToneConfig {
    LONGLONG cbLimit;      // bytes until end of stream; -1 without end
    LONG cbSample;         // bytes per sample (a multiple of 4)
    LONG cBuffers;         // buffers asked of the allocator
    BOOL bFill;            // write the tone (else the data is left as it is)
    BOOL bQueued;          // deliver through an output queue with its own thread
};

struct SvSinkStats {
    LONG cSamples;
    LONGLONG cbTotal;
    LONG cGaps;            // samples whose start is not the previous stop
    LONG cUntimed;
    LONG cDiscontinuities;
    LONG cEndOfStream;
    LONG cNewSegments;
    REFERENCE_TIME tFirst; // start of the first sample
    REFERENCE_TIME tLast;  // stop of the last sample
};

MIDL_INTERFACE("2A97A210-CD62-46D4-A2D4-6D52DA0C6403")
ISvToneSource : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetConfig(const SvToneConfig* pConfig) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllocatorProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeliveredBytes(LONGLONG* pcb) = 0;
};

MIDL_INTERFACE("31822DE3-E8CB-480E-A607-7129167F1304")
ISvPassTransform : public IUnknown {
    // TRUE: each input sample itself goes downstream, nothing is copied.
    virtual HRESULT STDMETHODCALLTYPE SetNoCopy(BOOL bNoCopy) = 0;
};

MIDL_INTERFACE("4AE76100-3E1B-4A41-9500-0544DFCF487C")
ISvTestSink : public IUnknown {
    // TRUE: every Receive waits until the sink stops or flushes.
    virtual HRESULT STDMETHODCALLTYPE SetBlocking(BOOL bBlock) = 0;
    // Waits until a Receive is blocked.
    virtual HRESULT STDMETHODCALLTYPE WaitBlocked(DWORD dwMilliseconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStats(SvSinkStats* pStats) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetStats() = 0;
};
