/*
 * Turns a station title into text fit for a file name and builds the pattern a recording is saved
 * under. SavingPattern chooses the pattern, and ReplaceStationName puts the name made by
 * StationFileName in place of "%S" while "%1" and "%2" pass through untouched. The functions share
 * no state: each result depends on the arguments alone.
 */
#include "StationNaming.h"

#include <cstring>

namespace radio {

std::string StationFileName(const std::string& title, int maxLength)
{
    size_t b = title.find_first_not_of(' ');
    size_t e = title.find_last_not_of(' ');
    std::string name;
    if (b != std::string::npos) {
        // A NUL would match the terminator that strchr also searches, so it is tested apart and
        // kept.
        for (char c : title.substr(b, e - b + 1)) {
            if (c == '[')
                c = '(';
            else if (c == ']')
                c = ')';
            else if (c != '\0' && strchr("\\/:;*?\"<>|+,.", c) != nullptr)
                continue;
            name += c;
        }
    }
    if (maxLength < 0)
        maxLength = 0;
    // The limit counts bytes after the removals: "A:B" with a limit of 2 stays "AB".
    if (name.size() > size_t(maxLength))
        name.resize(size_t(maxLength));
    return name;
}

std::string TrimBlanksAndDashes(const std::string& text)
{
    size_t b = text.find_first_not_of(" -");
    if (b == std::string::npos)
        return std::string();
    size_t e = text.find_last_not_of(" -");
    return text.substr(b, e - b + 1);
}

std::string SavingPattern(int pathNaming)
{
    switch (pathNaming) {
    case 0:
        return "%1 - %2";
    case 2:
        return "%S\\%1 - %2";
    case 3:
        return "%S\\%1\\%2";
    default:
        return "%1\\%2";
    }
}

std::string ReplaceStationName(const std::string& pattern, const std::string& stationFileName)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'S') {
            out += stationFileName;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace radio
