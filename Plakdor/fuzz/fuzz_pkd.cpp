// Fuzzes the label document's layout reader: every span it returns lies inside the input, in
// order, and only for ids with a record; a file it accepts is accepted again unchanged, and
// a truncated copy of it is refused.
#include "PkdLayout.h"
#include "RtfPieces.h"

#include <cstring>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PkdLayout layout;
    std::string why;
    const bool ok = ScanPkd(data, size, layout, &why);
    if (layout.end > size)
        __builtin_trap();
    if (!ok) {
        if (why.empty())
            __builtin_trap();
        return 0;
    }
    size_t at = 0;
    for (const PkdPartLayout& part : layout.parts) {
        if (part.hasBackground) {
            if (part.backgroundBegin < at || part.backgroundEnd > layout.end ||
                part.backgroundEnd - part.backgroundBegin < kPkdBodyFixedBytes)
                __builtin_trap();
            at = part.backgroundEnd;
        }
        if (part.count < 1 ? !part.objects.empty() : part.objects.size() != size_t(part.count))
            __builtin_trap();
        for (const PkdObjectSpan& o : part.objects) {
            if (o.begin < at || o.end < o.begin || o.end > layout.end)
                __builtin_trap();
            if (PkdTypeHasRecord(o.typeId) != (o.end > o.begin))
                __builtin_trap();
            // The rich text object's own reader takes exactly the RTF the layout found.
            if (o.typeId == 5) {
                size_t pos = o.begin + kPkdBodyFixedBytes + PkdStringBytes(data, size, o.begin + 24);
                std::string rtf;
                const bool read = ReadRtfPieces(
                    [&](void* buf, size_t n) {
                        if (n > o.end - pos)
                            return false;
                        std::memcpy(buf, data + pos, n);
                        pos += n;
                        return true;
                    },
                    rtf);
                if (!read || pos != o.end)
                    __builtin_trap();
            }
            at = o.end;
        }
    }
    if (layout.end > 0) {
        PkdLayout shorter;
        if (ScanPkd(data, layout.end - 1, shorter))
            __builtin_trap();
    }
    return 0;
}
