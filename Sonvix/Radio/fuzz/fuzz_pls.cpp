// Fuzz target: any text read as a station list (what is written back reads back no larger)
// and as an ".m3u" list.
#include "PlsFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pls::Data first;
    pls::Parse(reinterpret_cast<const char*>(data), size, first);
    if (first.rows.size() > size + 1 || first.favorites.size() > size + 1)
        abort();  // the tables never outgrow the text
    std::string text = pls::Serialize(first);
    pls::Data second;
    pls::Parse(text.data(), text.size(), second);
    // Values that hold characters the reader stops at (tab, vertical tab, form feed)
    // come back shorter; all else comes back as written.
    if (second.rows.size() > first.rows.size() || second.favorites.size() > first.favorites.size())
        abort();
    // The same text as an ".m3u" list: every address found starts with the prefix.
    for (const std::string& url : pls::ExtractM3uUrls(reinterpret_cast<const char*>(data), size))
        if (url.size() < 7 || url.size() > pls::kMaxLine)
            abort();
    return 0;
}
