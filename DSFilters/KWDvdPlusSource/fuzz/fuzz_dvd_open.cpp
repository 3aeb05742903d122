// Fuzzes a whole open through the file layer: the input holds a management file and a
// title set file ([32-bit length][VIDEO_TS.IFO][VTS_01_0.IFO]; length 0: no management
// file). The reader then answers every query, selects every title and chapter, builds
// the cell list and reads the selection.
#include "DPDvdReader.h"
#include "DvdIfoBuilder.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace dvdnav;

namespace {
// The static initializer runs once per process, so the folder and the VOB are made on the first
// input and shared by all later ones; the process id in the name keeps parallel fuzzers apart. The
// path ends in a slash, and callers append file names directly.
std::string Dir() {
    static std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string d = std::string(base && *base ? base : "/tmp") + "/dvdnav_fuzz_" + std::to_string(getpid()) + "/";
        mkdir(d.c_str(), 0755);
        // A small video object file with navigation packs every 16 sectors.
        std::vector<uint32_t> nav;
        for (uint32_t s = 0; s < 96; s += 16) nav.push_back(s);
        dvdtest::WriteVob(d + "VTS_01_1.VOB", 0, 96, nav);
        return d;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The length is big-endian: bytes 00 00 01 00 give 256.
    size_t vmgLen = (size_t(data[0]) << 24) | (size_t(data[1]) << 16) | (size_t(data[2]) << 8) | data[3];
    // A length beyond the input is cut to what is left, which leaves the title set file empty. The
    // size check above keeps size - 4 from wrapping.
    if (vmgLen > size - 4) vmgLen = size - 4;
    std::string dir = Dir();
    dvdtest::Bytes vmg(data + 4, data + 4 + vmgLen), vts(data + 4 + vmgLen, data + size);
    // The folder outlives each input, so an earlier management file has to go, or an input with
    // length 0 would still find it.
    unlink((dir + "VIDEO_TS.IFO").c_str());
    if (vmgLen) dvdtest::WriteFile(dir + "VIDEO_TS.IFO", vmg);
    dvdtest::WriteFile(dir + "VTS_01_0.IFO", vts);

    CDPDvdReader r;
    if (FAILED(r.Open((dir + "VTS_01_0.IFO").c_str()))) return 0;
    int count = 0, n = 0;
    r.GetTitleCount(&count);
    for (int t = 0; t < count && t < 64; ++t) {
        int pt = 0, rate = 0;
        int64_t d = 0;
        r.GetTitleInfo(t, &pt, &d, &rate);
        DvdVideoStreamInfo vi;
        r.GetVideoInfo(t, &vi);
        r.GetAudioStreamCount(t, &n);
        // DVD-Video allows 8 audio and 32 sub-picture streams, so this loop and the one below also
        // ask for an index past the limit.
        for (int a = 0; a < 9; ++a) {
            DvdAudioStreamInfo ai;
            r.GetAudioStreamInfo(t, a, &ai);
        }
        r.GetSubpictureCount(t, &n);
        for (int s = 0; s < 33; ++s) {
            DvdSubpictureInfo si;
            r.GetSubpictureInfo(t, s, &si);
        }
        int chapters = 0;
        r.GetChapterCount(t, &chapters);
        r.GetTitleAngleCount(t, &n);
        if (FAILED(r.SelectTitle(t))) continue;
        // The pass with c = -1 reads the selection as SelectTitle left it; later passes narrow it
        // to one chapter.
        for (int c = -1; c < chapters && c < 16; ++c) {
            if (c >= 0) {
                r.GetChapterDuration(t, c, &d);
                r.SelectChapter(t, c);
            }
            int64_t size64 = 0;
            r.GetSelectionSize(&size64);
            r.GetSelectionDuration(&size64);
            if (SUCCEEDED(r.BuildCellList())) {
                uint8_t buf[4096];
                int32_t got = 0;
                r.ReadSelectionBytes(0, sizeof(buf), buf, &got);
                // Starts at byte 65436, so the 4096 bytes asked for straddle the 64 KB mark: 100
                // before it and 3996 after.
                r.ReadSelectionBytes(0x10000 - 100, sizeof(buf), buf, &got);
            }
        }
    }
    r.GetTextLanguageCount(&n);
    for (int i = 0; i < 4; ++i)
        for (int s = 0; s < 4; ++s) {
            char a[16], b[16];
            uint32_t lang = 0;
            int la = 0, lb = 0;
            r.GetTextItem(i, s, &lang, a, sizeof(a), &la, b, sizeof(b), &lb);
        }
    std::vector<DPCell> cells;
    r.GetSelectedCells(cells);
    return 0;
}
