// Fuzzes the disc parsers on bytes in memory: the first byte picks the track stub, the drive's
// table of contents or a CUE sheet (with an image size from the next bytes); whatever they
// accept must pass the table check and give ranges inside the disc.
#include "CdToc.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t kind = data[0] % 3;
    ++data;
    --size;
    cdda::Toc toc;
    bool parsed = false;
    if (kind == 0) {
        cdda::CdaStub stub;
        if (cdda::ParseCdaStub(data, size, &stub)) {
            uint8_t again[cdda::kStubBytes];
            cdda::WriteCdaStub(stub, again);
            cdda::CdaStub back;
            if (!cdda::ParseCdaStub(again, sizeof(again), &back) || back.track != stub.track || back.start != stub.start ||
                back.length != stub.length)
                std::abort();
        }
        return 0;
    }
    if (kind == 1) {
        parsed = cdda::ParseRawToc(data, size, &toc);
    } else {
        if (size < 4)
            return 0;
        uint32_t sectors;
        std::memcpy(&sectors, data, 4);
        const uint64_t bin = static_cast<uint64_t>(sectors % (cdda::kMaxDiscSectors + 100)) * cdda::kSectorBytes;
        std::string name, why;
        parsed = cdda::ParseCueSheet(reinterpret_cast<const char*>(data + 4), size - 4, bin, &toc, &name, &why);
        std::string alone;
        cdda::CueImageName(reinterpret_cast<const char*>(data + 4), size - 4, &alone);
        if (parsed && alone != name)
            std::abort();
    }
    if (parsed) {
        if (!cdda::TocIsValid(toc))
            std::abort();
        const cdda::Range whole = cdda::DiscRange(toc);
        if (static_cast<uint64_t>(whole.start) + whole.length > toc.leadOut)
            std::abort();
        for (size_t i = 0; i < toc.tracks.size(); ++i) {
            const cdda::Range r = cdda::TrackRange(toc, i);
            if (r.length == 0 || static_cast<uint64_t>(r.start) + r.length > toc.leadOut)
                std::abort();
        }
    }
    return 0;
}
