// What the DVD audio encoder's tests share: fixture paths, job builders and a recorder of
// the four callbacks.
#pragma once

#include <DSLibDvdAudioEncoder.h>
#include <DSLibGuids.h>
#include <KwAudioFilters.h>

#include <mutex>
#include <string>
#include <vector>

namespace dvdtest {

// "<build>/dvdsource_fx/<rel>" as a Windows path ('/' in rel becomes '\').
std::string Fixture(const std::string& rel);
// A fresh folder for a test's output files (emptied first), ends in a backslash.
std::string OutDir(const std::string& name);
std::vector<unsigned char> ReadAll(const std::string& path);
// The "data" chunk of a WAV file, and its format; false when the file is no WAV.
bool WavData(const std::vector<unsigned char>& file, WAVEFORMATEX* format, std::vector<unsigned char>* data);

DvdAudioSegment DvdSegment(const std::string& ifo, int title, int streamId, double seconds);
DvdAudioJob Job(const GUID& format, const std::string& out, const DvdAudioSegment& segment, int rate = 48000,
                int channels = 2, int kbits = 128);

// The PAL disc's MP2 stream (title 0, 3 s) and the long title (60 s).
const int kMp2Stream = 0xC0;
const int kAc3Stream = 0x80;
const int kLpcmStream = 0xA0;
std::string PalIfo();
std::string NtscIfo();
std::string LongIfo();

// Ends the program with a message when the step it guards has not returned in time: a
// deadlock fails the test at once instead of hanging it.
class Watchdog {
public:
    Watchdog(DWORD ms, const char* what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static DWORD WINAPI Watch(void* self);
    DWORD m_ms;
    const char* m_what;
    HANDLE m_done;
    HANDLE m_thread;
};

// Records the callbacks; finished sets an event.
struct Recorder {
    struct Event {
        char kind;          // 's' started, 'p' progress, 'e' error, 'f' finished
        DWORD thread;
        DWORD tick;
        HRESULT hr;
        DvdAudioProgress progress;
        DvdAudioError error;
    };
    std::mutex lock;
    std::vector<Event> events;
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE errorSeen = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LONG startedResult = 0;
    LONG errorResult = 0;
    HWND errorBoxOwner = nullptr;   // the error callback shows a box owned by it
    ~Recorder();

    void Attach(CDSLibDvdAudioEncoder& encoder);
    // Waits for the finished callback (bounded); false on time-out.
    bool WaitFinished(DWORD ms);
    void Reset();
    std::vector<Event> Of(char kind);
    std::string Kinds();
};

} // namespace dvdtest
