// Benchmark of the AVI core: writes large video frames (and optionally an audio block per
// frame) into one AVI file, finalises it, flushes it to the disk and reports the rate.
// Free of Windows headers: builds for Windows (run under Wine) and natively.
//
//   KwAviCoreBench <out.avi> [total MiB = 4096] [frame KiB = 4096] [--audio]
#include "core/AVIOutputFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// Opens the file anew by its path, as the flush works on the file and not on the handle that wrote
// it. If the open fails, the flush is skipped silently.
static void FlushToDisk(const char* path)
{
    int fd = _open(path, _O_RDWR | _O_BINARY);
    if (fd >= 0) {
        _commit(fd);
        _close(fd);
    }
}
#else
#include <fcntl.h>
#include <unistd.h>
static void FlushToDisk(const char* path)
{
    int fd = open(path, O_RDWR);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}
#endif

// Sets up the stream headers and formats first, then opens the file, writes, finalises and
// flushes. Returns 2 for missing arguments and 1 for a failure.
int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: KwAviCoreBench <out.avi> [total MiB] [frame KiB] [--audio]\n");
        return 2;
    }
    const char* path = argv[1];
    const uint64_t totalMiB = argc > 2 ? strtoull(argv[2], nullptr, 10) : 4096;
    const uint32_t frameKiB = argc > 3 ? uint32_t(strtoul(argv[3], nullptr, 10)) : 4096;
    // Looked for in the fourth place only, so both sizes must be given before it.
    const bool audio = argc > 4 && !strcmp(argv[4], "--audio");
    const uint32_t frameBytes = frameKiB * 1024;
    // Rounded down to whole frames: 4096 MiB in frames of 4096 KiB makes 1024.
    const uint64_t frames = totalMiB * 1024 * 1024 / frameBytes;

    AVIOutputFile f;
    if (!f.initOutputStreams(audio ? 1 : 0))
        return 1;
    KwAvi::AVISTREAMHEADER& vh = f.videoOut->streamInfo;
    vh.fccType = KwAvi::kFccvids;
    vh.fccHandler = KwAvi::MakeFourCC('Y', 'U', 'Y', '2');
    vh.dwScale = 1000;
    vh.dwRate = 25000;
    // A YUY2 row of 1024 pixels takes 2048 bytes, so a frame of 4096 KiB has 2048 rows.
    const int width = 1024, height = int(frameBytes / 2048);
    // A BITMAPINFOHEADER filled in by byte offset, as the Windows type is not available here;
    // fields not set stay zero.
    uint8_t bih[40] = {};
    uint32_t v32 = 40;
    memcpy(bih, &v32, 4);
    memcpy(bih + 4, &width, 4);
    memcpy(bih + 8, &height, 4);
    uint16_t planes = 1, bits = 16;
    memcpy(bih + 12, &planes, 2);
    memcpy(bih + 14, &bits, 2);
    v32 = KwAvi::MakeFourCC('Y', 'U', 'Y', '2');
    memcpy(bih + 16, &v32, 4);
    f.videoOut->setFormat(bih, sizeof bih);
    if (audio) {
        const uint8_t wfx[18] = {1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 2, 0, 4, 0, 16, 0, 0, 0};
        f.audioOut[0]->streamInfo.fccType = KwAvi::kFccauds;
        f.audioOut[0]->streamInfo.dwScale = 4;
        f.audioOut[0]->streamInfo.dwRate = 192000;
        f.audioOut[0]->streamInfo.dwSampleSize = 4;
        f.audioOut[0]->setFormat(wfx, sizeof wfx);
    }

    // The audio block lasts as long as one frame: 7680 / 4 = 1920 blocks at 192000 / 4 = 48,000
    // per second is 40 ms, or 1/25 s.
    std::vector<uint8_t> frame(frameBytes), block(7680);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 13);
    auto t0 = std::chrono::steady_clock::now();
    try {
        f._init(path, width, height, audio ? 1 : 0, true);
        for (uint64_t i = 0; i < frames; ++i) {
            // Makes each frame differ from the one before at almost no cost.
            frame[0] = uint8_t(i);
            f.videoOut->write(KwAvi::kAviifKeyFrame, frame.data(), frameBytes);
            if (audio)
                f.audioOut[0]->write(KwAvi::kAviifKeyFrame, block.data(), uint32_t(block.size()), 1);
        }
        f.finalize();
    } catch (const MyError& e) {
        fprintf(stderr, "error: %s\n", e.gets());
        return 1;
    }
    // Comes before the clock is read; otherwise data still in the system's cache would count as
    // written and the rate would look too high.
    FlushToDisk(path);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Counts the video data alone; audio blocks and the file's own structures add to the time but
    // not to the rate.
    const double bytes = double(frames) * frameBytes;
    printf("frames %llu of %u KiB, %d RIFF parts, %.1f MiB in %.2f s: %.1f MB/s\n",
           (unsigned long long)frames, frameKiB, f.riffCount(), bytes / 1048576.0, secs, bytes / secs / 1e6);
    return 0;
}
