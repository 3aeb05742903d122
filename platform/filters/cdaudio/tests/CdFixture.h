// What the CD audio tests share: the virtual disc made at test time (three tone and silence
// tracks burned by the disc library with a pregap, then the track stubs), a capture sink, a
// drive letter of type CD-ROM mapped onto a folder, and graph helpers.
#pragma once
#include <streams.h>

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

// The disc: its folder (with disc.cue, disc.bin, Track01..03.cda) and each track's PCM as it
// lies on the disc (the source's samples, padded with silence to whole sectors).
struct Disc {
    std::wstring folder;          // ends in a backslash
    std::string cueText;
    std::vector<BYTE> track[3];
    std::vector<BYTE> whole;      // track 1 start to the end: with the pregap's silence
    uint32_t start[3] = {};       // sectors
    uint32_t length[3] = {};
};

// Makes the disc once per test program (a failure is returned as text).
const Disc& TheDisc(std::string* error);
// Burns a disc of three tracks from WAV files (44.1 kHz, 16-bit stereo) with the disc library
// into a new folder below the temporary folder, with the pregaps (1/75-second frames) before
// them, and writes the track stubs; a failure is returned as text.
std::string BurnDisc(const std::string wavs[3], const int pregapFrames[3], Disc* d);
std::string BinDir();
std::wstring Wide(const std::string& s);

// Writes a 44-byte track stub by hand (the layout the system uses for CD tracks).
std::vector<BYTE> StubBytes(int track, uint32_t start, uint32_t length);
bool WriteFileBytes(const std::wstring& path, const void* data, size_t size);

// Maps a drive letter of type CD-ROM onto a folder through Wine's mount manager (a
// dosdevices link and the drive-type value, as the configuration tool makes them).
// Returns the letter, or 0 with `error` set.
wchar_t MapCdDrive(const std::wstring& folder, std::string* error);
void UnmapDrive(wchar_t letter);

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
