// Decoding speed of the two decoder modules' cores on elementary streams (run by
// bench_decoders.sh beside ffmpeg and mpeg2dec; not a test):
//   DecoderBench ac3 <file.ac3>      AC-3 to 6-channel 16-bit PCM in WAVE order
//   DecoderBench mpv <file.m2v>      MPEG-2 video to YUY2
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Ac3Stream.h"
#include "PictureConvert.h"

extern "C" {
#include <mpeg2dec/mpeg2.h>
}

static double Now()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    FILE* f = fopen(argv[2], "rb");
    if (!f)
        return 2;
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    // The clock starts after the file is in memory, so disk speed stays out of the result.
    double t0 = Now();
    if (!strcmp(argv[1], "ac3")) {
        Ac3Stream s;
        s.SetOutputChannels(6);
        std::vector<int16_t> pcm;
        long frames = 0;
        int rate = 48000;
        for (size_t pos = 0; pos < data.size(); pos += 4096) {
            s.Append(data.data() + pos, data.size() - pos < 4096 ? data.size() - pos : 4096);
            // One appended chunk can complete several frames or none, so frames are drawn until
            // NextFrame returns something other than 1.
            while (s.NextFrame(pcm, nullptr, &rate) == 1)
                ++frames;
        }
        // An AC-3 frame holds 1536 samples per channel: 1000 frames at 48000 Hz are 32 seconds of
        // media. The last rate reported stands for the whole file.
        double secs = Now() - t0, media = frames * 1536.0 / rate;
        printf("ac3 frames %ld media %.2f s decode %.3f s speed %.1fx\n", frames, media, secs, media / secs);
        return 0;
    }
    // Fixes the instruction sets libmpeg2 may use instead of letting it detect them, and has to
    // come before mpeg2_init.
    mpeg2_accel(MPEG2_ACCEL_X86_MMX | MPEG2_ACCEL_X86_MMXEXT);
    mpeg2dec_t* dec = mpeg2_init();
    const mpeg2_info_t* info = mpeg2_info(dec);
    std::vector<uint8_t> yuy2;
    long frames = 0;
    double period = 0.04;
    // A sequence end code makes the decoder give out the last picture it holds back for
    // reordering. It is appended before the loop because libmpeg2 reads the data in place and the
    // vector must not move then.
    data.push_back(0); data.push_back(0); data.push_back(1); data.push_back(0xB7);
    for (size_t pos = 0; pos < data.size(); pos += 65536) {
        size_t len = data.size() - pos < 65536 ? data.size() - pos : 65536;
        mpeg2_buffer(dec, data.data() + pos, data.data() + pos + len);
        for (;;) {
            mpeg2_state_t st = mpeg2_parse(dec);
            if (st == STATE_BUFFER)
                break;
            // display_fbuf is null while no picture is due, as at the start of a stream.
            if ((st == STATE_SLICE || st == STATE_END || st == STATE_INVALID_END) && info->display_fbuf) {
                const mpeg2_sequence_t* q = info->sequence;
                // frame_period counts 27 MHz ticks: 1080000 is 0.04 s.
                period = q->frame_period / 27000000.0;
                PlanarPicture p = {info->display_fbuf->buf[0], info->display_fbuf->buf[1], info->display_fbuf->buf[2],
                                   int(q->picture_width), int(q->picture_height), int(q->width), int(q->chroma_width)};
                // The conversion to YUY2 is part of the measured time.
                yuy2.resize(size_t(p.width) * 2 * size_t(p.height));
                picture::Convert(p, picture::Yuy2, yuy2.data(), p.width * 2);
                ++frames;
            }
        }
    }
    mpeg2_close(dec);
    double secs = Now() - t0, media = frames * period;
    printf("mpv frames %ld media %.2f s decode %.3f s fps %.0f speed %.1fx\n", frames, media, secs, frames / secs,
           media / secs);
    return 0;
}
