// Fuzzes the navigation parsers on bytes in memory: the management file, a title set
// file, a program chain and a text data block.
#include "DPIfoParser.h"

using namespace dvdnav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ByteView v(data + 1, size - 1);
    switch (data[0] & 3) {
    case 0: {
        CDPIfoVideoManager m;
        m.Parse(v);
        break;
    }
    case 1: {
        CDPTitleSet ts;
        ts.Parse(v);
        break;
    }
    case 2: {
        DPProgramChain c;
        ParseProgramChain(v, c);
        break;
    }
    default: {
        std::vector<DPTextLanguageUnit> units;
        ParseTextData(v, units);
        break;
    }
    }
    return 0;
}
