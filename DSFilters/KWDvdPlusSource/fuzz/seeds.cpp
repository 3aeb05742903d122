// Writes starting inputs for the fuzzers from hand-made navigation files:
//   dvdnav_seeds <parse corpus folder> <open corpus folder> [more IFO files...]
// Further IFO files given (VIDEO_TS.IFO and VTS_nn_0.IFO pairs from authored folders)
// are added as they are.
#include "DvdIfoBuilder.h"

#include <fstream>
#include <iterator>
#include <string>

using namespace dvdtest;

namespace {
// Put and PutOpen share this counter, so seed names stay distinct even when both corpus folders
// are the same.
int g_n = 0;
// The kind byte goes in front because the parse fuzzer picks its parser from the low two bits: 0
// manager, 1 title set, 2 program chain, 3 text data.
void Put(const std::string& dir, uint8_t kind, const Bytes& b) {
    Bytes s{kind};
    s.insert(s.end(), b.begin(), b.end());
    WriteFile(dir + "/seed" + std::to_string(g_n++), s);
}
// Builds the open fuzzer's layout: length of the manager, manager, title set. An empty vmg stores
// length 0, the case without a management file.
void PutOpen(const std::string& dir, const Bytes& vmg, const Bytes& vts) {
    Bytes s(4);
    Put32(s, 0, uint32_t(vmg.size()));
    s.insert(s.end(), vmg.begin(), vmg.end());
    s.insert(s.end(), vts.begin(), vts.end());
    WriteFile(dir + "/seed" + std::to_string(g_n++), s);
}
// A file that can't be opened yields empty bytes, not an error.
Bytes Read(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
// Both sector numbers are inclusive: 0-15 is followed by 16-31.
CellDef Cell(uint32_t first, uint32_t last, int secs, uint8_t mode = 0, bool angle = false) {
    CellDef c;
    c.first = first;
    c.last = last;
    c.time = DvdTime(0, 0, secs, 5);
    c.blockMode = mode;
    c.angleBlock = angle;
    return c;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string parse = argv[1], open = argv[2];
    TitleSetDef ts;
    ts.audio = {{0, 6, "de"}, {2, 2, "en"}, {4, 2, "fr"}};
    ts.subpLangs = {"de", "en"};
    ChainDef a;
    // Cells 2 to 4 form one angle block, with modes 1, 2 and 3 for its first, middle and last
    // cell. The sectors run from 0 to 95, matching the 96-sector VOB that the open fuzzer writes.
    a.cells = {Cell(0, 15, 1), Cell(16, 31, 2, 1, true), Cell(32, 47, 2, 2, true), Cell(48, 63, 2, 3, true),
               Cell(64, 95, 3)};
    // Entries are 1-based first cells of each program, so program 2 covers cells 2 to 4 and
    // program 3 starts at cell 5.
    a.programMap = {1, 2, 5};
    a.audioControl = 3;
    a.subpControl = 2;
    ChainDef b;
    b.cells = {Cell(0, 31, 2), Cell(32, 63, 2), Cell(64, 95, 2)};
    b.programMap = {1, 3};
    ts.chains = {a, b};
    Bytes vts = BuildTitleSet(ts);
    Bytes text = BuildTextData(1, "en", {{1, "Disc"}, {0x30, "x"}, {2, "Item"}, {0x31, "y"}, {4, "Sub"}, {0x40, "z"}});
    Bytes vmg = BuildManager(1, {{3, 3, 1, 1}, {1, 2, 1, 2}}, text);
    Put(parse, 0, vmg);
    Put(parse, 1, vts);
    Put(parse, 2, BuildChain(a));
    Put(parse, 3, text);
    PutOpen(open, vmg, vts);
    PutOpen(open, Bytes(), vts);
    // Files are taken in pairs, manager first; a last one without a partner is ignored.
    for (int i = 3; i + 1 < argc; i += 2) {
        Bytes m = Read(argv[i]), t = Read(argv[i + 1]);
        Put(parse, 0, m);
        Put(parse, 1, t);
        PutOpen(open, m, t);
    }
    return 0;
}
