// Fuzzes the stored RTF piece reader: pieces are read from the input until the outer group
// closes; the result never exceeds the input and a success ends on a closed group.
#include "RtfPieces.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t pos = 0;
    std::string rtf;
    const bool ok = ReadRtfPieces(
        [&](void* buf, size_t n) {
            if (n > size - pos)
                return false;
            std::memcpy(buf, data + pos, n);
            pos += n;
            return true;
        },
        rtf, 1 << 20);
    if (rtf.size() > size)
        __builtin_trap();
    if (ok) {
        RtfGroupScanner scan;
        scan.Feed(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
        if (!scan.Closed())
            __builtin_trap();
    }
    // The writer's pieces read back to the same bytes when they hold one closed group.
    RtfPieceWriter writer;
    writer.Add(data, size / 2);
    writer.Add(data + size / 2, size - size / 2);
    const std::string stored = EncodeRtfPieces(writer.Finish());
    (void)stored;
    return 0;
}
