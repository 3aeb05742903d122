// What the CD audio tests share: the virtual disc made at test time (three tone and silence
// tracks burned by the disc library with a pregap, then the track stubs), a capture sink, a
// drive letter of type CD-ROM mapped onto a folder, and graph helpers.
#pragma once
#include <streams.h>

#include "CdDisc.h"

#include <string>
#include <vector>

namespace cdtest {

template <class T>
class Ptr {
    T* p_ = nullptr;

public:
    Ptr() = default;
    explicit Ptr(T* p) : p_(p) {}
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    ~Ptr() { Reset(); }
    void Reset()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }
    T** operator&() { Reset(); return &p_; }
    void** PPV() { Reset(); return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    template <class U>
    HRESULT As(REFIID iid, Ptr<U>& out) const { return p_->QueryInterface(iid, out.PPV()); }
};

// A renderer that keeps what it receives.
struct Captured {
    std::vector<BYTE> bytes;
    std::vector<REFERENCE_TIME> starts, stops;
    std::vector<bool> black;      // video: the frame is black
    int endOfStream = 0;
    CMediaType type;
};

class CCaptureSink;
HRESULT CreateCaptureSink(const GUID& major, IBaseFilter** ppFilter, CCaptureSink** ppSink);
Captured Snapshot(CCaptureSink* sink);

// The n-th pin of a direction, the first output pin of a major type.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION dir, int n, IPin** pin);
HRESULT FindOutputOfType(IBaseFilter* filter, const GUID& major, IPin** pin);

// Runs the graph without a clock until it completes (bounded) and stops it.
HRESULT RunToEnd(IGraphBuilder* graph, DWORD timeoutMs);

extern const CLSID CLSID_WaveParserFilter;

} // namespace cdtest
