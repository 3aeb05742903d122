// Fuzz target: any server text scanned as the update file. An address found is a web
// address that the text holds; a verdict never depends on bytes past the read limit.
#include "UpdateRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string section = sonvix::UpdateSectionName("1031");
    const sonvix::UpdateScan scan = sonvix::ScanUpdateText(text, section, "2.0.0.1");
    if (scan.verdict == sonvix::UpdateVerdict::Available) {
        if (!sonvix::IsWebAddress(scan.address) || text.find(scan.address) == std::string_view::npos)
            abort();
    } else if (!scan.address.empty()) {
        abort();
    }
    if (size > sonvix::kUpdateTextLimit) {
        const sonvix::UpdateScan cut =
            sonvix::ScanUpdateText(text.substr(0, sonvix::kUpdateTextLimit), section, "2.0.0.1");
        if (cut.verdict != scan.verdict || cut.address != scan.address)
            abort();
    }
    return 0;
}
