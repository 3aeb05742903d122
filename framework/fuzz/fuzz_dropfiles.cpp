// Fuzz target: file list and extra-data blocks as any program may offer them in a drag.
// The parsers must stay inside the block, and a parsed single-byte list must build back to
// a block that parses to the same names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "KWFDropFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
    bool isWide = false;
    if (KWF::ParseDropFiles(data, size, narrow, wide, isWide) && !isWide) {
        for (const std::string& n : narrow)
            if (n.empty() || n.size() >= size)
                std::abort();
        std::vector<unsigned char> block = KWF::BuildDropFiles(narrow);
        std::vector<std::string> again;
        bool w = true;
        if (!KWF::ParseDropFiles(block.data(), block.size(), again, wide, w) || w || again != narrow)
            std::abort();
    }
    const unsigned char* bytes = nullptr;
    uint32_t count = 0;
    if (KWF::ParseExtraData(data, size, bytes, count)) {
        if (bytes != data + 4 || count > size - 4)
            std::abort();
        unsigned char x = 0;
        for (uint32_t i = 0; i < count; i++)
            x = static_cast<unsigned char>(x ^ bytes[i]);  // every byte is readable
        volatile unsigned char sink = x;
        (void)sink;
    }
    return 0;
}
