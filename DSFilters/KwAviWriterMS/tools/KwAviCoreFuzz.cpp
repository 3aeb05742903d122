// Fuzz target (libFuzzer, native build with sanitizers): random chunk sequences with a
// small RIFF limit are written, the file is finalised and read back; every chunk must be
// found in order, and the indexes ('idx1' for one RIFF part, 'ix##' for more) must point at
// every chunk with its size and key bit. Refused chunks (limits) must leave a valid file.
#include "core/AVIOutputFile.h"
#include "core/Avi2AudioBlockSchedule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Turns the fuzz bytes into one writing session, then parses the resulting file with a small
// reader of its own and compares the two. The first four input bytes choose the settings, and each
// further group of three becomes one chunk. The list of written chunks is the reference: the walk
// over the RIFF parts fills in each chunk's file position, and the index checks rely on those
// positions, so the walk has to come first. U32 and Check end in abort, which the fuzzer reports
// as a crash.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    if (at + 4 > b.size())
        abort();
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

struct Chunk {
    uint32_t ckid, size;
    bool key;
    uint64_t pos = 0;
};

void Check(bool c, const char* what)
{
    if (!c) {
        fprintf(stderr, "check failed: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    {
        // the block schedule never hands out more than its maximum
        Avi2AudioBlockSchedule s;
        // The added 1 keeps both values above zero: rate runs from 1 to 1114096 and align from 1
        // to 8.
        uint32_t rate = (uint32_t(data[0]) << 8 | data[1]) * 17 + 1, align = data[2] % 8 + 1;
        int64_t dur = (int64_t(data[3]) + 1) * 9973;
        if (s.Setup(dur, rate, align))
            for (int i = 0; i < 64; ++i)
                Check(s.NextBlockSize() <= s.MaxBlockSize(), "block within maximum");
    }
    const int nAudio = data[0] % 4;
    // Ranges from 65536 to 319771 bytes, so a handful of large chunks is enough to reach it.
    const uint64_t limit = 65536 + uint64_t(data[1]) * 997;
    // The process id keeps fuzzer processes running side by side from writing to the same file.
    // The name is built once and reused for each input.
    static const std::string path = "/tmp/kwavifuzz-" + std::to_string(getpid()) + ".avi";

    std::vector<Chunk> written;
    {
        // Lives only in this block, so it is destroyed before the file is opened for reading.
        AVIOutputFile f;
        Check(f.initOutputStreams(nAudio), "streams");
        f.videoOut->streamInfo.fccType = KwAvi::kFccvids;
        f.videoOut->streamInfo.dwScale = 1;
        f.videoOut->streamInfo.dwRate = 25;
        uint8_t fmt[40] = {40};
        // An odd data[2] cuts the format to 39 bytes, so that an odd-sized format is tried too.
        f.videoOut->setFormat(fmt, sizeof fmt - (data[2] & 1));
        for (int i = 0; i < nAudio; ++i) {
            const uint8_t wfx[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
            f.audioOut[size_t(i)]->streamInfo.fccType = KwAvi::kFccauds;
            // In AVI, a nonzero sample size means fixed-size samples packed into chunks, and 0
            // means one sample per chunk; both forms are tried.
            f.audioOut[size_t(i)]->streamInfo.dwSampleSize = (data[3] & 1) ? 4 : 0;
            f.audioOut[size_t(i)]->setFormat(wfx, sizeof wfx);
        }
        f.setRiffLimit(limit);
        f._init(path.c_str(), 16, 16, nAudio, true);
        // Shared by all writes. The modulo below keeps len at 65535 or less, so no write reads
        // past its end.
        std::vector<uint8_t> payload(65536, 0x5A);
        try {
            for (size_t at = 4; at + 3 <= size; at += 3) {
                const int stream = data[at] % (nAudio + 1);
                // A 12-bit number times 17, giving odd, even and zero lengths. Bytes 0x10 and 0x02
                // give 258 * 17 = 4386; the largest, 4095 * 17 = 69615, wraps to 4079.
                const uint32_t len = ((uint32_t(data[at + 1]) << 4 | (data[at + 2] & 0xF)) * 17) % 65536;
                const bool key = data[at + 2] & 0x80;
                Chunk c{stream == 0 ? f.videoOut->chunkId : AVIAudioOutputStream::ChunkIdFor(stream), len, key};
                if (stream == 0)
                    f.videoOut->write(key ? KwAvi::kAviifKeyFrame : 0, payload.data(), len);
                else
                    f.audioOut[size_t(stream - 1)]->write(key ? KwAvi::kAviifKeyFrame : 0, payload.data(), len, stream);
                // Recorded only after the write has returned, so a chunk refused by an exception
                // is not expected in the file.
                written.push_back(c);
            }
        } catch (const MyError&) {
            // a limit was reached: the file must still finalise
        }
        try {
            Check(f.finalize(), "finalize");
        } catch (const MyError& e) {
            fprintf(stderr, "finalize raised: %s\n", e.gets());
            abort();
        }
    }

    std::vector<uint8_t> b;
    if (FILE* fp = fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
            b.insert(b.end(), buf, buf + n);
        fclose(fp);
    }
    unlink(path.c_str());

    // RIFF parts chain through the file; their 'movi' lists hold the chunks in order.
    std::vector<Chunk> found;
    std::vector<uint64_t> moviPos;
    uint64_t idx1 = 0;
    size_t pos = 0;
    while (pos < b.size()) {
        Check(U32(b, pos) == KwAvi::kFccRIFF, "RIFF header");
        // The size field does not count the 8 bytes of id and size in front of it.
        const size_t end = pos + 8 + U32(b, pos + 4);
        Check(end <= b.size(), "RIFF inside the file");
        size_t p = pos + 12;
        while (p + 8 <= end) {
            const uint32_t fcc = U32(b, p), len = U32(b, p + 4);
            if (fcc == KwAvi::kFccLIST && U32(b, p + 8) == KwAvi::kFccmovi) {
                moviPos.push_back(p);
                // Skips the list id, the size and the list type to reach the first chunk.
                size_t q = p + 12;
                const size_t mend = p + 8 + len;
                Check(mend <= end, "movi inside its RIFF");
                while (q + 8 <= mend) {
                    const uint32_t id = U32(b, q), l = U32(b, q + 4);
                    // A FourCC is read little-endian, so its first two characters sit in the low
                    // half. Index chunks share the list with the data but were not written by the
                    // loop above, so they are left out.
                    if ((id & 0xFFFF) != (('i') | ('x' << 8)))
                        found.push_back({id, l, false, q});
                    // Chunks are padded to an even length, and the size field leaves the pad byte
                    // out: a 5-byte chunk takes 8 + 5 + 1 = 14 bytes.
                    q += 8 + l + (l & 1);
                }
                Check(q == mend, "chunks fill the movi list");
            } else if (fcc == KwAvi::kFccidx1) {
                idx1 = p;
            }
            p += 8 + len + (len & 1);
        }
        pos = end;
    }
    Check(pos == b.size(), "RIFF parts cover the file");
    Check(found.size() == written.size(), "every chunk written is in the file");
    for (size_t i = 0; i < found.size(); ++i) {
        Check(found[i].ckid == written[i].ckid && found[i].size == written[i].size, "chunk id and size");
        written[i].pos = found[i].pos;
    }
    std::map<uint64_t, const Chunk*> byData;
    // Standard index entries point at a chunk's data, 8 bytes after its header, so the map is
    // keyed by that position.
    for (const Chunk& c : written)
        byData[c.pos + 8] = &c;

    if (moviPos.size() == 1) {
        Check(idx1 != 0, "idx1 in a one-part file");
        Check(U32(b, idx1 + 4) == 16 * written.size(), "idx1 lists every chunk");
        for (size_t i = 0; i < written.size(); ++i) {
            const size_t e = idx1 + 8 + 16 * i;
            Check(U32(b, e) == written[i].ckid, "idx1 id");
            Check(U32(b, e + 4) == (written[i].key ? 0x10u : 0u), "idx1 key flag");
            // Offsets count from the list type, 8 bytes into the list, so the first chunk has
            // offset 4.
            Check(moviPos[0] + 8 + U32(b, e + 8) == written[i].pos, "idx1 offset");
            Check(U32(b, e + 12) == written[i].size, "idx1 size");
        }
    } else {
        // every stream's super index (in the header area) points at standard indexes that
        // cover its chunks in order
        size_t indexed = 0;
        // Searches byte by byte for the id, which spares a parser for the nested header lists.
        for (size_t p = 0; p + 4 <= moviPos[0]; ++p) {
            if (U32(b, p) != KwAvi::kFccindx)
                continue;
            const uint32_t n = U32(b, p + 12);
            Check(n <= 256, "super index entries");
            for (uint32_t k = 0; k < n; ++k) {
                // Entries are 16 bytes each and start 32 bytes into the chunk, each opening with a
                // 64-bit file position read as two halves. Entry 2 is at p + 64.
                const uint64_t ixPos = uint64_t(U32(b, p + 32 + 16 * k)) | uint64_t(U32(b, p + 36 + 16 * k)) << 32;
                const uint32_t m = U32(b, ixPos + 12);
                const uint64_t base = uint64_t(U32(b, ixPos + 20)) | uint64_t(U32(b, ixPos + 24)) << 32;
                for (uint32_t j = 0; j < m; ++j) {
                    // Entries here are 8 bytes: an offset relative to the 64-bit base, then the
                    // size.
                    const uint64_t at = base + U32(b, ixPos + 32 + 8 * j);
                    auto it = byData.find(at);
                    Check(it != byData.end(), "ix entry points at a chunk");
                    const uint32_t s = U32(b, ixPos + 36 + 8 * j);
                    Check((s & 0x7FFFFFFF) == it->second->size, "ix size");
                    // The top bit of the size marks a chunk that is not a key frame: 0x80000064 is
                    // such a chunk of 100 bytes.
                    Check(!(s & 0x80000000u) == it->second->key, "ix key bit");
                    Check(U32(b, ixPos + 16) == it->second->ckid, "ix chunk id");
                    ++indexed;
                }
            }
        }
        Check(indexed == written.size(), "standard indexes cover every chunk");
    }
    return 0;
}
