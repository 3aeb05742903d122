// General settings values (see PageValues.h).
#include "PageValues.h"

namespace sonvix {

std::size_t BandwidthChoiceOf(int kbit)
{
    // The loop stops before the last entry, so 0 and unlisted rates share the fallback: 1000 gives
    // index 7, 1200 gives 13.
    for (std::size_t i = 0; i + 1 < kBandwidthChoiceCount; ++i)
        if (kBandwidthChoices[i].kbit == kbit)
            return i;
    return kBandwidthChoiceCount - 1;
}

int ClampTrackPregap(int seconds)
{
    if (seconds < 0)
        return 0;
    if (seconds >= 100)
        return 99;
    return seconds;
}

std::string ShortenFolderForChoice(std::string_view folder)
{
    const std::size_t last = folder.rfind('\\');
    if (last == std::string_view::npos || last == 0)
        return std::string(folder);
    // A leading backslash was returned above, so last - 1 cannot wrap. "C:\Music\Pop\Live" becomes
    // "...\Pop\Live".
    const std::size_t before = folder.rfind('\\', last - 1);
    if (before == std::string_view::npos)
        return std::string(folder);
    std::string s = "...";
    s.append(folder.substr(before));
    return s;
}

} // namespace sonvix
