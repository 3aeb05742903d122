// The station list file as text: the favourites section and the playlist section with
// thirteen keys a station. Free of window headers so it also builds natively (fuzzing).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace pls {

// Field indices of a row.
enum Field : int {
    FIELD_FILE = 0,
    FIELD_TITLE,
    FIELD_TYPE,
    FIELD_GENRE,
    FIELD_TITLEFORMAT,
    FIELD_SPLITSIZE,
    FIELD_SPLITMODE,
    FIELD_BITRATE,
    FIELD_OFFSET,
    FIELD_OVERLAP,
    FIELD_RATING,
    FIELD_FAVORITES,
    FIELD_BLACKLIST,
    FIELD_COUNT
};

// Longest line the reader takes (characters before the line end); the rest of a longer
// line is skipped.
constexpr size_t kMaxLine = 4095;

using Row = std::array<std::string, FIELD_COUNT>;

struct Data {
    std::vector<Row> rows;
    std::vector<std::string> favorites;  // favourite 1 first
    // The section counts as read (after the cap), before rows and names were dropped.
    long long declaredRows = 0;
    long long declaredFavorites = 0;
};

// The default stream-title pattern.
extern const char kDefaultTitleFormat[];

// A row as a new empty one is: every field empty but Overlap "10".
Row EmptyRow();

// Reads a station list from its text. The section counts ("numberofentries") size the
// tables, each capped by the number of lines of the text; rows without a File value and
// empty favourite names are dropped. Never fails: unreadable parts are skipped.
void Parse(const char* text, size_t size, Data& out);

// The file text (lines end in CR LF). Every row is written, an empty one too; a value is
// written up to its first line break.
std::string Serialize(const Data& data);

// The stream addresses of an ".m3u" list, in order: on each line (at most kMaxLine
// characters of it) the text from the first "http://" (any case) up to the first ";",
// blank, "," or line end.
std::vector<std::string> ExtractM3uUrls(const char* text, size_t size);

// Decimal text as the C library's atoi reads it, held within the 32-bit range.
int ToInt(const std::string& text);

}  // namespace pls
