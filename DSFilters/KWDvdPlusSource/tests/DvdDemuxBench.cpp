// Throughput of the demultiplexer alone: a title's selected bytes read into memory once,
// then parsed in 64 KiB windows as the reading thread does, with pins that only count.
//   DvdDemuxBench <navigation file> [title] [seconds]
#include <initguid.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DPDvdReader.h"
#include "MPEG2Parser.h"

// Loads the selection into one buffer, copies its cell list into the angle manager, and scans the
// start of the data before timing begins. The timed loop then parses the buffer from start to end
// until enough time has passed, with the parser calling Notify for pins and CountingStream for
// payloads. Stream counts add up over the rounds, while the printed rate is based on the input
// bytes.
CFactoryTemplate g_Templates[1] = {{L"", &GUID_NULL, NULL, NULL, NULL}};
int g_cTemplates = 0;

namespace {
// The copy stands for the cost of filling a sample; payloads above 4096 bytes are counted but not
// copied.
struct CountingStream : CStreamNotify {
    LONGLONG bytes = 0;
    BYTE sink[4096];
    HRESULT Deliver(const BYTE* p, LONG cb, REFERENCE_TIME, BOOL) override
    {
        if (cb > 0 && cb <= (LONG)sizeof(sink))
            memcpy(sink, p, size_t(cb));   // the copy into a sample buffer
        bytes += cb;
        return S_OK;
    }
    HRESULT AddMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
};
struct Notify : CParserNotify {
    // Keeps the pointers given to the parser, so that main can total their bytes at the end.
    std::vector<CountingStream*> streams;
    HRESULT CreatePin(LPCWSTR, int, int, CStreamNotify** pp) override
    {
        streams.push_back(new CountingStream);
        *pp = streams.back();
        return S_OK;
    }
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: DvdDemuxBench <ifo> [title] [seconds]\n");
        return 2;
    }
    // With -1 no title is selected, and the reader's own initial selection is used.
    int title = argc > 2 ? atoi(argv[2]) : -1;
    double minSeconds = argc > 3 ? atof(argv[3]) : 3.0;
    dvdnav::CDPDvdReader reader;
    if (FAILED(reader.Open(argv[1])) || (title >= 0 && FAILED(reader.SelectTitle(title))) ||
        FAILED(reader.BuildCellList())) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    int64_t size = 0;
    reader.GetSelectionSize(&size);
    std::vector<BYTE> data(static_cast<size_t>(size));
    for (int64_t pos = 0; pos < size;) {
        int32_t got = 0;
        // Asks for at most 1 MiB at a time and advances by what was really read, so short reads
        // are continued.
        int32_t want = int32_t(std::min<int64_t>(size - pos, 1 << 20));
        if (FAILED(reader.ReadSelectionBytes(pos, want, data.data() + pos, &got)) || got <= 0)
            break;
        pos += got;
    }
    std::vector<dvdnav::DPCell> cells;
    reader.GetSelectedCells(cells);
    CKwAngelsManager angles;
    for (const dvdnav::DPCell& c : cells) {
        KwAngleEntry e;
        e.vobId = c.vobId;
        e.cellId = c.cellId;
        e.stcDiscontinuity = c.stcDiscontinuity;
        e.startTime = c.startTime;
        e.angle = c.angle;
        angles.Add(e);
    }
    // The largest signed 64-bit value, so that no time stamp lies beyond the limit.
    angles.m_endLimit = 0x7FFFFFFFFFFFFFFFLL;
    Notify notify;
    CMPEG2Parser parser(&notify, 1.0);
    LONG probe = CMPEG2Parser::ProbeLength(size);
    if (FAILED(parser.ScanBuffer(data.data(), probe, NULL, &angles))) {
        fprintf(stderr, "scan failed\n");
        return 1;
    }
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    LONGLONG parsed = 0;
    double secs = 0;
    int rounds = 0;
    // The time is checked between rounds only: at least one full round runs, and the last may go
    // past minSeconds.
    do {
        // Each round starts again at byte 0, so the parser's state and time stamps must start over
        // too.
        parser.Reset();
        parser.RestartTimeStamps();
        BOOL cur = FALSE;
        LONGLONG pos = 0;
        while (pos < size) {
            LONG cb = LONG(std::min<LONGLONG>(0x10000, size - pos));
            LONG consumed = 0;
            BOOL final = pos + cb >= size;
            if (FAILED(parser.Parse(data.data() + pos, cb, &consumed, &cur, final)))
                break;
            // Guarantees progress when the parser consumes nothing: a full window moves on by
            // 63488 bytes, keeping its last 2048 for the next one, and a window of 2048 or less is
            // skipped whole.
            if (consumed <= 0)
                consumed = cb > 2048 ? cb - 2048 : cb;
            pos += consumed;
        }
        parsed += size;
        ++rounds;
        QueryPerformanceCounter(&t1);
        secs = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
    } while (secs < minSeconds);
    LONGLONG delivered = 0;
    for (CountingStream* s : notify.streams)
        delivered += s->bytes;
    printf("demux: %lld bytes x %d rounds in %.3f s = %.1f MB/s (%zu streams, %lld bytes delivered)\n",
           (long long)size, rounds, secs, parsed / secs / 1e6, notify.streams.size(), (long long)delivered);
    return 0;
}
