// The update file the program fetches from its web server, free of window code: records
// "<section>;<version>;<download address>;" in plain text, of which only the first 4095
// bytes count. The scan decides whether this version is current, has an update (and where
// to get it) or is no longer served.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sonvix {

// Bytes of the update file that are read; records behind this point are not seen.
constexpr std::size_t kUpdateTextLimit = 4095;
// Path of the update file on the update server.
constexpr const char* kUpdateFilePath = "/software/sonvix.ini";

// "[sonvix_2_<language id>]", the section name of this program's records.
std::string UpdateSectionName(std::string_view languageId);

enum class UpdateVerdict {
    Current,    // a record of this section with exactly this version
    Available,  // a record of this section with another version and a web address
    NoRecord,   // no usable record of this section: the version gets no more updates
};

struct UpdateScan {
    UpdateVerdict verdict = UpdateVerdict::NoRecord;
    std::string address;  // Available only: an http or https address
};

// Scans the first kUpdateTextLimit bytes of `text`. A record whose address has no closing
// ";" takes the rest of the text; blanks and line ends around the address are dropped. A
// record with fewer than two ";" after its section name, or whose address is not an http or
// https address, counts as no record. Never reads past the text.
UpdateScan ScanUpdateText(std::string_view text, std::string_view section, std::string_view version);

// True for "http://..." or "https://..." (scheme in any case) with at least one character
// after the "//" and no blank, control character or quote anywhere: the only addresses the
// program hands to the shell.
bool IsWebAddress(std::string_view address);

// The address of the update file on `server` ("http://host[:port][/]"): the server without
// its trailing slashes, then kUpdateFilePath.
std::string UpdateFileUrl(std::string_view server);

} // namespace sonvix
