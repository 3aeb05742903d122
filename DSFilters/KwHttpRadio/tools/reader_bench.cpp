// Figures of the radio reader's data path, run by hand (tools/reader_bench.sh):
//   KwHttpRadioReaderBench path <stream.mp3> <folder> [megabytes]
//       metadata stripping and MP3 recording of an ICY stream held in memory (MB/s)
//   KwHttpRadioReaderBench station <url> <stations> <seconds>
//       that many filters receiving, decoding and stripping a live station at once:
//       processor time and memory per station
#include <streams.h>
#include <psapi.h>

#include "HttpIcyProtocol.h"
#include "KwHttpRadio2.h"
#include "StubReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened and an empty one look the same to the caller: both give an empty
// vector, which PathBench turns into exit code 2.
std::vector<uint8_t> ReadAll(const char* path)
{
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

// The counter's zero point is arbitrary, so only the difference of two calls means anything.
double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// Adds kernel and user time over all threads of the process. FILETIME counts 100 ns units in two
// 32-bit halves, so the joined value is divided by 1e7 to give seconds.
double ProcessCpu()
{
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    auto s = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7; };
    return s(k) + s(u);
}

// Gives the memory committed by the process, not its working set, and 0 when the query fails.
size_t Memory()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    return GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)) ? pmc.PagefileUsage : 0;
}

int PathBench(const char* source, const char* folder, int megabytes)
{
    const std::vector<uint8_t> mp3 = ReadAll(source);
    if (mp3.empty())
        return 2;
    // About 16 MB of stream with metadata every 8192 bytes and a new title every MB.
    const uint32_t metaint = 8192;
    std::vector<uint8_t> stream;
    size_t audio = 0;
    int title = 0;
    // The size is tested only between passes over the source, so the stream ends after a whole
    // pass. The tail of the source shorter than metaint is dropped in each pass, which keeps every
    // metadata block exactly 8192 audio bytes after the last: a 20000-byte file gives two runs and
    // leaves out 3616 bytes.
    while (stream.size() < (16u << 20))
    {
        for (size_t at = 0; at + metaint <= mp3.size(); at += metaint)
        {
            stream.insert(stream.end(), mp3.begin() + long(at), mp3.begin() + long(at + metaint));
            audio += metaint;
            std::string block = "StreamTitle='Bench Artist " + std::to_string(title) + " - Song';";
            block.resize(64, '\0');
            // The length byte counts units of 16 bytes, so 4 stands for the 64 bytes the text was
            // padded to. Change the two together, or the stripper loses its place in the audio.
            stream.push_back(uint8_t(4));
            stream.insert(stream.end(), block.begin(), block.end());
            // The audio count grows in steps of 8192, so this holds once per MB, after every 128th
            // run, and the next block carries the new title.
            if (audio % (1u << 20) < metaint)
                ++title;
        }
    }
    StubReader owner;
    owner.OpenNotifications();
    owner.SetUrl("http://127.0.0.1:8000/bench.mp3");
    owner.Info().nBitrate = 128;
    owner.Info().nChannels = 2;
    owner.Info().nSampleRate = 44100;
    owner.SetStreamTitlePattern("%1 - %2");
    owner.SetPathForSaving(folder, "%1 - %2");
    if (FAILED(owner.MakeSaver(1)))
        return 3;
    // Only the presence of the variable counts: SV_BENCH_NOREC=0 also leaves recording off. The
    // chunks still go through SaveMp3Chunk, so two runs can be compared.
    const bool record = std::getenv("SV_BENCH_NOREC") == nullptr;
    if (record)
        owner.SetRecording(TRUE, FALSE);
    HttpIcy::MetadataStripper stripper;
    stripper.Reset(metaint);
    char* metadata = owner.MetadataBuffer();
    std::vector<uint8_t> chunk(4096);
    const size_t total = size_t(megabytes) << 20;
    size_t done = 0;
    const double t0 = Seconds();
    while (done < total)
    {
        // The stream is a whole number of audio runs with their blocks, so starting over at offset
        // 0 finds the stripper at the start of a run and needs no Reset.
        for (size_t at = 0; at < stream.size() && done < total; at += chunk.size(), done += chunk.size())
        {
            const size_t n = std::min(chunk.size(), stream.size() - at);
            // Strip changes the chunk in place, so it works on a copy and the stream stays intact
            // for the next pass. This copy is part of the measured time.
            std::memcpy(chunk.data(), stream.data() + at, n);
            const size_t left = stripper.Strip(chunk.data(), n, [metadata](const uint8_t* b, size_t len) {
                // An empty block means an unchanged title and leaves the old text standing.
                // Otherwise the rest of the buffer is cleared, so that a shorter title does not
                // keep the end of a longer one.
                if (len)
                {
                    std::memcpy(metadata, b, len);
                    std::memset(metadata + len, 0, HTTPRADIO_TEXT_SIZE - len);
                }
            });
            if (FAILED(owner.SaveMp3Chunk(chunk.data(), left)))
                return 4;
        }
    }
    // Ending the stream comes before the clock is read, so the saver's closing work counts too.
    owner.EndSaverStream();
    const double t = Seconds() - t0;
    std::printf("path: %.0f MB of ICY stream stripped%s in %.2f s: %.0f MB/s\n", double(done) / 1048576.0,
                record ? " and recorded" : " (not recorded)", t, double(done) / 1048576.0 / t);
    owner.CloseNotifications();
    return 0;
}

int StationBench(const char* url, int count, int seconds)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HMODULE module = LoadLibraryA("KwHttpRadio.ax");
    // The class factory is taken straight from the module's export, so the filter need not be
    // registered.
    auto get = module ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
                            GetProcAddress(module, "DllGetClassObject"))
                      : nullptr;
    IClassFactory* cf = nullptr;
    if (!get || FAILED(get(CLSID_KWHttpRadio, IID_IClassFactory, reinterpret_cast<void**>(&cf))))
        return 2;
    // Read after the module is loaded and its factory exists, so their memory is not charged to
    // the stations.
    const size_t m0 = Memory();
    std::vector<IKWHttpRadio2*> radios;
    std::vector<HANDLE> started;
    for (int i = 0; i < count; ++i)
    {
        IKWHttpRadio2* r = nullptr;
        if (FAILED(cf->CreateInstance(nullptr, IID_IKWHttpRadio2, reinterpret_cast<void**>(&r))))
            return 3;
        // Manual reset: a station that signals before the wait loop reaches it is still seen as
        // started.
        HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        r->SetEvents(ev, nullptr);
        r->SetAllowedFormats(3);
        r->SetUrl(url);
        r->Start();
        radios.push_back(r);
        started.push_back(ev);
    }
    // The waits follow one another, so four stations that never signal hold this up for 60 s.
    for (HANDLE ev : started)
        WaitForSingleObject(ev, 15000);
    Sleep(1000);
    const double c0 = ProcessCpu(), t0 = Seconds();
    Sleep(DWORD(seconds) * 1000);
    const double cpu = ProcessCpu() - c0, wall = Seconds() - t0;
    const size_t m1 = Memory();
    // For example, 0.6 s of processor time in 30 s with 4 stations prints 0.50% of a core per
    // station.
    std::printf("station: %d stations for %.1f s: %.2f%% of a core per station; memory %.2f MB per station\n", count,
                wall, 100.0 * cpu / wall / count, double(m1 - m0) / 1048576.0 / count);
    for (IKWHttpRadio2* r : radios)
    {
        r->Stop();
        r->Release();
    }
    // The events are closed only after the radios that were given them have been stopped and
    // released.
    for (HANDLE ev : started)
        CloseHandle(ev);
    cf->Release();
    CoUninitialize();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "path") == 0)
        return PathBench(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 256);
    if (argc >= 5 && std::strcmp(argv[1], "station") == 0)
        return StationBench(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: KwHttpRadioReaderBench path <stream.mp3> <folder> [MB] | station <url> <n> <s>\n");
    return 2;
}
