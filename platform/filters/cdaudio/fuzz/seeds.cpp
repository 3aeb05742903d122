// Writes the fuzzer's seed corpus: a stub, a drive table and CUE sheets like the disc
// library writes them.
#include "CdToc.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Writes four seed files into the folder named by the first argument: a stub, a drive table and
// two CUE sheets. Each is built in memory and begins with a selector byte, which the fuzz target
// takes modulo 3 to choose the parser. The folder must already exist, since Put only opens files
// in it and skips one that it cannot open.
static void Put(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes)
{
    std::string path = dir + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string dir = argv[1];
    std::vector<uint8_t> stub(1 + cdda::kStubBytes, 0);
    // Written from index 1, as the zero before it selects the stub parser.
    cdda::WriteCdaStub({2, 0x1234, 300, 113}, stub.data() + 1);
    Put(dir, "stub", stub);

    std::vector<uint8_t> toc = {1, 0, 26, 1, 3};
    const uint32_t starts[4] = {0, 300, 413, 638};
    for (int i = 0; i < 4; ++i) {
        const uint32_t a = starts[i] + 150;
        // A minute has 4500 sectors; the lead-out at 638 becomes 788, or 0:10:38.
        const uint8_t e[8] = {0, 0x10, static_cast<uint8_t>(i < 3 ? i + 1 : 0xAA), 0, 0, static_cast<uint8_t>(a / 4500),
                              static_cast<uint8_t>(a / 75 % 60), static_cast<uint8_t>(a % 75)};
        toc.insert(toc.end(), e, e + 8);
    }
    Put(dir, "toc", toc);

    const char* sheets[] = {
        "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n"
        "    INDEX 00 00:02:00\r\n    INDEX 01 00:04:00\r\n  TRACK 03 AUDIO\r\n    INDEX 01 00:05:38\r\n",
        "REM x\nTITLE \"t\"\nFILE \"a b.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
        "PREGAP 00:02:00\nINDEX 01 00:10:00\nINDEX 02 00:11:00\n",
    };
    int n = 0;
    for (const char* s : sheets) {
        std::vector<uint8_t> b = {2};
        const uint32_t sectors = 638;
        // Copied in native byte order, as the fuzz target reads it back with memcpy.
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(&sectors), reinterpret_cast<const uint8_t*>(&sectors) + 4);
        // Leaves out the terminator, because ParseCueSheet refuses a sheet with a zero byte.
        b.insert(b.end(), s, s + std::strlen(s));
        char name[16];
        std::snprintf(name, sizeof(name), "cue%d", n++);
        Put(dir, name, b);
    }
    return 0;
}
