// Names and times a station hands to the radio filter: the station's file name, the
// saving pattern of the "PathNaming" setting, lead-in and run-on. Free of window headers.
#pragma once

#include <string>

namespace radio {

// The station's title as a file name: blanks trimmed, "[" and "]" as "(" and ")", the
// characters \ / : ; * ? " < > | + , . removed, cut to maxLength characters.
std::string StationFileName(const std::string& title, int maxLength);

// Blanks and dashes trimmed from both ends.
std::string TrimBlanksAndDashes(const std::string& text);

// The saving pattern of a "PathNaming" value: 0 "%1 - %2", 2 "%S\%1 - %2", 3 "%S\%1\%2",
// any other "%1\%2".
std::string SavingPattern(int pathNaming);

// Every "%S" of a pattern replaced by the station's file name.
std::string ReplaceStationName(const std::string& pattern, const std::string& stationFileName);

// Seconds recorded before and after a title: overlap / 2 - offset and offset + overlap / 2.
inline int LeadInSeconds(int offset, int overlap) { return overlap / 2 - offset; }
inline int RunOnSeconds(int offset, int overlap) { return offset + overlap / 2; }

}  // namespace radio
