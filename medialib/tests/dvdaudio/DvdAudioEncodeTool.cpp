// Drives the DVD audio encoder from the command line for the checking script: builds the jobs,
// runs them and prints what the callbacks saw as "key=value" lines.
//   DvdAudioEncodeTool.exe [--interval tenths] --job FORMAT OUT RATE CHANNELS KBITS [--quality]
//       [--seg dvd|cd PATH TITLE STREAMID CHAPTER START STOP]... [--tag KEY VALUE]... [--job ...]
//   FORMAT: wav, ogg, mp3, wma or bad; CHAPTER -1 for none; START/STOP in 100-ns units.
//   --copies N after a job's segments and tags makes it N jobs.
//   --repeat N runs the same jobs N times with one encoder and prints the working set after each.
//   DvdAudioEncodeTool.exe --pins PATH TITLE   lists the audio pins' stream ids of a DVD title
#include <DSLibDvdAudioEncoder.h>
#include <DSLibGraph.h>
#include <DvdPlusInterfaces.h>
#include <KwAudioFilters.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the command line into a list of jobs, gives them to one encoder and prints what its
// callbacks report. Arguments are read from left to right, and a segment, tag, quality or copies
// option acts on the latest --job, so one that comes before any job is refused. For each run main
// resets the event in Seen, starts the encoder and sleeps until OnFinished sets the event. With
// --pins none of this happens: ListPins asks the DVD source filter directly. The exit code is 2
// for a bad argument or a source filter that cannot be created, and 1 when the encoder cannot be
// created or started or does not finish in time.
struct Seen {
    int progress = 0;
    int errors = 0;
    DvdAudioProgress last = {};
    HANDLE done = nullptr;
};

// Registered with a user value of 0, so unlike the other three callbacks it must not use that
// value as a Seen pointer.
LONG CALLBACK OnStarted(LONG, DWORD_PTR)
{
    printf("started=1\n");
    return 0;
}

LONG CALLBACK OnFinished(HRESULT hr, DWORD_PTR user)
{
    printf("finished=0x%08lx\n", static_cast<unsigned long>(hr));
    // Set after the printing, so the finished line comes out before main wakes and prints its own
    // elapsed line.
    SetEvent(reinterpret_cast<Seen*>(user)->done);
    return 0;
}

LONG CALLBACK OnProgress(DvdAudioProgress p, DWORD_PTR user)
{
    Seen* seen = reinterpret_cast<Seen*>(user);
    // The counts are not cleared between runs: with --repeat the summary at the end covers all
    // runs together.
    seen->progress++;
    seen->last = p;
    printf("progress job=%ld segment=%ld overall=%ld segprog=%ld bytes=%lld total=%lld rate=%ld channels=%ld "
           "bitrate=%ld\n",
           p.nJob, p.nSegment, p.nProgress, p.nSegmentProgress, p.llJobBytes, p.llTotalBytes, p.nSampleRate,
           p.nChannels, p.nBitrate);
    // Output to a pipe is buffered in blocks, so without the flush a reading script would get the
    // progress lines late.
    fflush(stdout);
    return 0;
}

LONG CALLBACK OnError(DvdAudioError e, DWORD_PTR user)
{
    reinterpret_cast<Seen*>(user)->errors++;
    printf("error hr=0x%08lx job=%ld segment=%ld message=\"%s\"\n", static_cast<unsigned long>(e.hr), e.nJob,
           e.nSegment, e.szMessage);
    return 0;
}

GUID FormatOf(const char* name)
{
    if (!strcmp(name, "wav"))
        return OutputFormatWav;
    if (!strcmp(name, "ogg"))
        return OutputFormatOgg;
    if (!strcmp(name, "mp3"))
        return OutputFormatMp3;
    if (!strcmp(name, "wma"))
        return OutputFormatWma;
    // Any other name, "bad" included, still makes a job, which lets the script see how the encoder
    // answers an unknown format.
    return GUID_NULL;
}

int ListPins(const char* path, int title)
{
    CDSLibFiltersManager manager;
    IBaseFilter* source = nullptr;
    if (FAILED(manager.CreateFilter(CLSID_KWDvdPlusSource, &source)))
        return 2;
    IFileSourceFilter* file = nullptr;
    IDvdPlusControls2* controls = nullptr;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file));
    HRESULT hr = file->Load(wide, nullptr);
    source->QueryInterface(IID_IDvdPlusControls2, reinterpret_cast<void**>(&controls));
    if (SUCCEEDED(hr))
        hr = controls->SelectTitle(title);
    if (SUCCEEDED(hr))
        hr = controls->ApplySelection();
    // Each step runs only if the one before it succeeded, so this value is the first failure of
    // Load, SelectTitle or ApplySelection. The pin loop runs and the exit code is 0 even then, so
    // the script has to read this line.
    printf("load=0x%08lx\n", static_cast<unsigned long>(hr));
    // Asks for the audio output pin with index 0, 1, 2 and so on; the first index without a match
    // ends the list.
    for (int i = 0;; ++i) {
        IPin* pin = nullptr;
        if (FindPinByMediaType(source, PINDIR_OUTPUT, i, &pin, MEDIATYPE_Audio, nullptr) != S_OK)
            break;
        IDvdPlusPinInfo* info = nullptr;
        // Zeroed first, so a pin without IDvdPlusPinInfo still gets its line, with stream 0x0 and
        // coding 0.
        DvdAudioStreamInfo s = {};
        s.dwSize = sizeof(s);
        if (SUCCEEDED(pin->QueryInterface(IID_IDvdPlusPinInfo, reinterpret_cast<void**>(&info)))) {
            info->GetAudioInfo(&s);
            info->Release();
        }
        printf("pin%d_stream=0x%lx coding=%lu\n", i, static_cast<unsigned long>(s.dwStreamId),
               static_cast<unsigned long>(s.dwCodingMode));
        pin->Release();
    }
    controls->Release();
    file->Release();
    source->Release();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // main later blocks on an event without pumping messages, which a multithreaded apartment
    // allows.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (argc >= 4 && !strcmp(argv[1], "--pins"))
        return ListPins(argv[2], atoi(argv[3]));

    std::vector<DvdAudioJob> jobs;
    int interval = 5;
    int repeat = 1;
    // Each branch checks that its values exist before it reads them. An option that is cut short
    // falls through to the last branch and is reported as unknown.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--repeat" && i + 1 < argc) {
            repeat = atoi(argv[++i]);
        } else if (a == "--interval" && i + 1 < argc) {
            interval = atoi(argv[++i]);
        } else if (a == "--job" && i + 5 < argc) {
            DvdAudioJob job;
            job.m_outputFormat = FormatOf(argv[i + 1]);
            job.SetOutputPath(argv[i + 2]);
            // The setter takes kbits, channels, rate, the reverse of the command line: "48000 2
            // 128" becomes SetAudioFormat(128, 2, 48000).
            job.SetAudioFormat(atoi(argv[i + 5]), atoi(argv[i + 4]), atoi(argv[i + 3]));
            jobs.push_back(job);
            // Skips the five values; the loop's own ++i then steps past the option name.
            i += 5;
        } else if (a == "--copies" && i + 1 < argc && !jobs.empty()) {
            // N counts the job already there: with 3 the loop runs for n = 3 and n = 2 and adds
            // two copies.
            for (int n = atoi(argv[++i]); n > 1; --n)
                jobs.push_back(jobs.back());
        } else if (a == "--quality" && !jobs.empty()) {
            jobs.back().m_qualityFlag = 1;
        } else if (a == "--seg" && i + 7 < argc && !jobs.empty()) {
            DvdAudioSegment seg;
            seg.m_sourceKind = !strcmp(argv[i + 1], "cd") ? DSLIB_SOURCEKIND_AUDIOCD : DSLIB_SOURCEKIND_DVD;
            seg.SetSourcePath(argv[i + 2]);
            seg.m_title = atoi(argv[i + 3]);
            // Base 0 accepts hexadecimal with a 0x prefix as well as decimal, so 0x80 and 128 name
            // the same stream.
            seg.m_streamId = static_cast<int>(strtol(argv[i + 4], nullptr, 0));
            if (atoi(argv[i + 5]) >= 0)
                seg.AddChapter(atoi(argv[i + 5]));
            seg.m_start = _atoi64(argv[i + 6]);
            seg.m_stop = _atoi64(argv[i + 7]);
            jobs.back().AddSegment(seg);
            i += 7;
        } else if (a == "--tag" && i + 2 < argc && !jobs.empty()) {
            jobs.back().m_tags.SetTag(argv[i + 1], argv[i + 2]);
            i += 2;
        } else {
            fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }

    Seen seen;
    seen.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HRESULT hr = S_OK;
    {
        // The encoder lives in an inner block so that it is destroyed before the event its
        // callback sets is closed and before CoUninitialize.
        CDSLibDvdAudioEncoder encoder(&hr);
        if (FAILED(hr)) {
            printf("create=0x%08lx\n", static_cast<unsigned long>(hr));
            return 1;
        }
        encoder.SetStartedCallback(OnStarted, 0);
        encoder.SetFinishedCallback(OnFinished, reinterpret_cast<DWORD_PTR>(&seen));
        encoder.SetProgressCallback(OnProgress, reinterpret_cast<DWORD_PTR>(&seen));
        encoder.SetErrorCallback(OnError, reinterpret_cast<DWORD_PTR>(&seen));
        encoder.SetProgressInterval(interval);
        for (const DvdAudioJob& job : jobs)
            encoder.AddJob(job);
        for (int run = 0; run < repeat; ++run) {
            // The event is manual-reset and stays set after a run, so without this the next wait
            // would return at once. It has to come before Start, or a quick finish could be wiped
            // out.
            ResetEvent(seen.done);
            const DWORD t0 = GetTickCount();
            hr = encoder.Start();
            printf("start=0x%08lx\n", static_cast<unsigned long>(hr));
            fflush(stdout);
            if (FAILED(hr))
                return 1;
            if (WaitForSingleObject(seen.done, 300000) != WAIT_OBJECT_0) {
                printf("timeout: no finished callback within 300 s\n");
                encoder.Stop();
                return 1;
            }
            encoder.Stop();
            PROCESS_MEMORY_COUNTERS mem = {};
            mem.cb = sizeof(mem);
            GetProcessMemoryInfo(GetCurrentProcess(), &mem, sizeof(mem));
            // The time includes the Stop call above. The unsigned subtraction stays right when the
            // tick count wraps once. Comparing ws_kb from run to run shows whether memory grows.
            printf("elapsed_ms=%lu ws_kb=%llu\n", GetTickCount() - t0,
                   static_cast<unsigned long long>(mem.WorkingSetSize / 1024));
        }
        // The modules the encoder's graph loaded (its filters manager keeps them loaded).
        printf("lame_module=%d acm_module=%d\n", GetModuleHandleA("KwMp3Encoder.ax") != nullptr,
               GetModuleHandleA("KwMp3AcmEncoder.ax") != nullptr);
        // The jobs are read back from the encoder and not from the local list, so these lines show
        // the formats it holds after the runs.
        int count = 0;
        encoder.GetJobCount(&count);
        for (int j = 0; j < count; ++j) {
            DvdAudioJob job;
            encoder.GetJob(static_cast<unsigned>(j), &job);
            int b, c, r;
            job.GetAudioFormat(&b, &c, &r);
            printf("job%d bitrate=%d channels=%d rate=%d\n", j, b, c, r);
        }
    }
    // The last_ values come from the latest progress callback and are 0 if there was none.
    printf("progress_count=%d errors=%d last_rate=%ld last_channels=%ld last_bitrate=%ld\n", seen.progress,
           seen.errors, seen.last.nSampleRate, seen.last.nChannels, seen.last.nBitrate);
    CloseHandle(seen.done);
    CoUninitialize();
    return 0;
}
