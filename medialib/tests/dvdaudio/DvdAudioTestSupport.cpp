// The DVD audio encoder tests' shared helpers.
#include "DvdAudioTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dvdtest {

// Gives the encoder tests their paths, segments and jobs, reads WAV output back and records the
// callbacks. Paths start from SV_BINARY_DIR, where "/home/b" becomes "Z:\home\b\"; without it they
// start two levels above the program, so "C:\b\bin\t.exe" gives "C:\b\". Recorder::Attach
// registers four static functions with the recorder's address as user value; they append to one
// event list under its lock, and the test thread waits on the event handles before reading the
// list. The recorder therefore must stay in place for as long as callbacks can come.
static std::string BuildDir()
{
    const char* b = getenv("SV_BINARY_DIR");
    std::string dir = b ? b : "";
    if (dir.empty()) {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        dir = path;
        dir = dir.substr(0, dir.find_last_of("\\/"));   // bin
        dir = dir.substr(0, dir.find_last_of("\\/"));   // build
        return dir + "\\";
    }
    for (char& c : dir)
        if (c == '/')
            c = '\\';
    return (dir[0] == '\\' ? "Z:" : "") + dir + "\\";
}

std::string Fixture(const std::string& rel)
{
    std::string r = rel;
    for (char& c : r)
        if (c == '/')
            c = '\\';
    return BuildDir() + r;
}

Watchdog::Watchdog(DWORD ms, const char* what)
    : m_ms(ms), m_what(what), m_done(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    // Started last, because Watch reads the other fields through this pointer as soon as it runs.
    // Only the pointer to the text is kept, so the text must outlive the guard.
    m_thread = CreateThread(nullptr, 0, Watch, this, 0, nullptr);
}

Watchdog::~Watchdog()
{
    SetEvent(m_done);
    // The thread still uses this object and m_done, so it must have ended before the handles are
    // closed.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_done);
}

DWORD WINAPI Watchdog::Watch(void* self)
{
    const Watchdog* w = static_cast<const Watchdog*>(self);
    if (WaitForSingleObject(w->m_done, w->m_ms) == WAIT_TIMEOUT) {
        fprintf(stderr, "%s did not return\n", w->m_what);
        // TerminateProcess does not flush the C streams, so both are flushed by hand or the last
        // output would be lost.
        fflush(stdout);
        fflush(stderr);
        // Not ExitProcess: the stuck thread may hold a lock the library detach needs.
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

std::string PalIfo() { return Fixture("dvdsource_fx/pal/VIDEO_TS/VIDEO_TS.IFO"); }
std::string NtscIfo() { return Fixture("dvdsource_fx/ntsc/VIDEO_TS/VIDEO_TS.IFO"); }
std::string LongIfo() { return Fixture("dslib_dvdaudio_fx/long/VIDEO_TS/VIDEO_TS.IFO"); }

std::string OutDir(const std::string& name)
{
    std::string dir = Fixture("dslib_dvdaudio_out\\");
    // CreateDirectoryA makes one level at a time, so the parent comes first. A folder that already
    // exists makes the call fail, which does no harm here.
    CreateDirectoryA(dir.c_str(), nullptr);
    dir += name + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Only files are deleted; subfolders stay, and "." and ".." are passed over by the
            // same test.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((dir + fd.cFileName).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return dir;
}

std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::vector<unsigned char> out;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    if (!f)
        return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

bool WavData(const std::vector<unsigned char>& file, WAVEFORMATEX* format, std::vector<unsigned char>* data)
{
    if (file.size() < 12 || memcmp(file.data(), "RIFF", 4) || memcmp(file.data() + 8, "WAVE", 4))
        return false;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        uint32_t len;
        memcpy(&len, &file[pos + 4], 4);
        // A chunk that claims more bytes than the file has left makes the whole file invalid.
        if (pos + 8 + len > file.size())
            return false;
        if (!memcmp(&file[pos], "fmt ", 4) && len >= 16) {
            memset(format, 0, sizeof(*format));
            // A 16-byte format chunk is shorter than the 18-byte WAVEFORMATEX; the clearing above
            // leaves cbSize at 0 then. A longer chunk is cut to the structure's size.
            memcpy(format, &file[pos + 8], len < sizeof(*format) ? len : sizeof(*format));
            haveFormat = true;
        } else if (!memcmp(&file[pos], "data", 4)) {
            data->assign(file.begin() + static_cast<ptrdiff_t>(pos + 8),
                         file.begin() + static_cast<ptrdiff_t>(pos + 8 + len));
            // The walk ends at the first data chunk, so the result is false if no format chunk
            // came before it, although data has been filled.
            return haveFormat;
        }
        // RIFF chunks are padded to an even length: a chunk with len 5 moves pos by 8 + 5 + 1 =
        // 14.
        pos += 8 + len + (len & 1);
    }
    return false;
}

DvdAudioSegment DvdSegment(const std::string& ifo, int title, int streamId, double seconds)
{
    DvdAudioSegment s;
    s.SetSourcePath(ifo.c_str());
    s.m_sourceKind = DSLIB_SOURCEKIND_DVD;
    s.m_title = title;
    s.m_streamId = streamId;
    s.m_start = 0;
    // Seconds become 100-ns units: 1.5 gives 15000000.
    s.m_stop = static_cast<LONGLONG>(seconds * 10000000);
    return s;
}

DvdAudioJob Job(const GUID& format, const std::string& out, const DvdAudioSegment& segment, int rate, int channels,
                int kbits)
{
    DvdAudioJob j;
    j.m_outputFormat = format;
    j.SetOutputPath(out.c_str());
    j.SetAudioFormat(kbits, channels, rate);
    j.AddSegment(segment);
    return j;
}

// ---- recorder ----

static LONG CALLBACK OnStarted(LONG, DWORD_PTR user)
{
    Recorder* r = reinterpret_cast<Recorder*>(user);
    std::lock_guard<std::mutex> g(r->lock);
    // The thread id and tick let a test check where and when a callback ran; the two empty braces
    // are the unused progress and error records.
    r->events.push_back({'s', GetCurrentThreadId(), GetTickCount(), S_OK, {}, {}});
    return r->startedResult;
}

static LONG CALLBACK OnFinished(HRESULT hr, DWORD_PTR user)
{
    Recorder* r = reinterpret_cast<Recorder*>(user);
    {
        std::lock_guard<std::mutex> g(r->lock);
        r->events.push_back({'f', GetCurrentThreadId(), GetTickCount(), hr, {}, {}});
    }
    // Signalled after the event is stored and the lock released, so a thread woken by WaitFinished
    // finds the 'f' entry and can take the lock at once.
    SetEvent(r->finished);
    return 0;
}

static LONG CALLBACK OnProgress(DvdAudioProgress p, DWORD_PTR user)
{
    Recorder* r = reinterpret_cast<Recorder*>(user);
    std::lock_guard<std::mutex> g(r->lock);
    r->events.push_back({'p', GetCurrentThreadId(), GetTickCount(), S_OK, p, {}});
    return 0;
}

static LONG CALLBACK OnError(DvdAudioError e, DWORD_PTR user)
{
    Recorder* r = reinterpret_cast<Recorder*>(user);
    {
        std::lock_guard<std::mutex> g(r->lock);
        r->events.push_back({'e', GetCurrentThreadId(), GetTickCount(), e.hr, {}, e});
    }
    // Set before the box opens, so a test can wait for it and then answer the box.
    SetEvent(r->errorSeen);
    if (r->errorBoxOwner) {
        // The box blocks this callback until it is answered, so the lock must be free by now or Of
        // and Kinds would hang. No returns -1 and Yes returns 0; errorResult counts only when
        // there is no owner window.
        int answer = MessageBoxA(r->errorBoxOwner, e.szMessage, "DvdAudioTestError", MB_YESNO | MB_ICONERROR);
        return answer == IDNO ? -1 : 0;
    }
    return r->errorResult;
}

Recorder::~Recorder()
{
    CloseHandle(finished);
    CloseHandle(errorSeen);
}

void Recorder::Attach(CDSLibDvdAudioEncoder& encoder)
{
    DWORD_PTR self = reinterpret_cast<DWORD_PTR>(this);
    encoder.SetStartedCallback(OnStarted, self);
    encoder.SetFinishedCallback(OnFinished, self);
    encoder.SetProgressCallback(OnProgress, self);
    encoder.SetErrorCallback(OnError, self);
}

bool Recorder::WaitFinished(DWORD ms)
{
    return WaitForSingleObject(finished, ms) == WAIT_OBJECT_0;
}

void Recorder::Reset()
{
    // Both events are manual-reset and stay set until this call. The configured results and the
    // box owner are kept for the next run.
    std::lock_guard<std::mutex> g(lock);
    events.clear();
    ResetEvent(finished);
    ResetEvent(errorSeen);
}

std::vector<Recorder::Event> Recorder::Of(char kind)
{
    std::lock_guard<std::mutex> g(lock);
    // Returns copies, so the caller can go through them without holding the lock.
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

std::string Recorder::Kinds()
{
    std::lock_guard<std::mutex> g(lock);
    std::string s;
    // A run of progress events shrinks to one letter, while other kinds are all kept: s, p, p, e,
    // e, p, f gives "speepf". The result does not depend on how many progress calls came in a row.
    for (const Event& e : events)
        if (s.empty() || s.back() != e.kind || e.kind != 'p')
            s += e.kind;
    return s;
}

} // namespace dvdtest
