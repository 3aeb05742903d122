// The station list file as text: the favourites section and the playlist section with
// thirteen keys a station. Free of window headers so it also builds natively (fuzzing).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
    // False when the text could not be read completely: a section count without its rows
    // or names, a row of the program's own list without all its keys or a text cut inside
    // a line, text that is no list at all, a line longer than the reader takes, or a value
    // with more text after a tab, vertical tab or form feed. Writing such a list over its
    // file would lose what was not read.
    bool complete = true;
};

// The default stream-title pattern.
extern const char kDefaultTitleFormat[];

// A row as a new empty one is: every field empty but Overlap "10".
Row EmptyRow();

// Reads a station list from its text. The section counts ("numberofentries") size the
// tables, each capped by the number of lines of the text; rows without a File value and
// empty favourite names are dropped. Never fails: unreadable parts are skipped.
void Parse(const char* text, size_t size, Data& out);

// The file text (lines end in CR LF). Every row is written, an empty one too. A value is
// written as the reader reads it back: a line break, tab, vertical tab or form feed in it
// becomes a blank, and it is cut where its line would grow past kMaxLine.
std::string Serialize(const Data& data);

// The stream addresses of an ".m3u" list, in order: on each line (at most kMaxLine
// characters of it) the text from the first "http://" (any case) up to the first ";",
// blank, "," or line end.
std::vector<std::string> ExtractM3uUrls(const char* text, size_t size);

// Decimal text as the C library's atoi reads it, held within the 32-bit range.
int ToInt(const std::string& text);
// A 32-bit mask (the favourites) as decimal text: the written unsigned value, or a negative
// one read as its 32-bit pattern; larger values are held at 0xFFFFFFFF.
uint32_t ToMask(const std::string& text);

}  // namespace pls
