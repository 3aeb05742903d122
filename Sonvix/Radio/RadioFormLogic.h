// Rules of the internet radio form that need no window: the natural order of station URLs,
// the texts shown for a stream title, the search needle, the add-URL check, and the plan that
// applies an edited favourites list. Free of window headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace radioform {

// URL order of the station list: negative when a comes before b. The URLs are cut to the
// part from their first digit; while both parts hold one of ".", ":" or "/", the pieces
// before it are compared as numbers (a non-numeric piece counts 0); then b's rest is
// compared with a's rest without case (the last step compares in the opposite order).
int CompareStationUrls(const char* a, const char* b);

// The non-empty texts of artist, title and version joined with " - " (empty when all are).
std::string JoinTagTexts(const std::string& artist, const std::string& title, const std::string& version);

// A title holding "unknown - unknown" is shown as unknown.
bool IsUnknownTitle(const std::string& title);

// A station name as the station list file keeps it: line breaks, tabs, vertical tabs and form
// feeds become spaces.
std::string OneLineName(const std::string& name);

// The tray tip: prefix, " " and the title, cut to its first 127 characters.
std::string TrayTip(const std::string& prefix, const std::string& title);
constexpr size_t kTrayTipMax = 127;

// The search form of a text: upper-cased (ignoreCase) and without blanks of any kind
// (ignoreSpaces: space, tab, vertical tab, form feed, line feed, carriage return).
std::string SearchForm(const std::string& text, bool ignoreCase, bool ignoreSpaces);

// The rows a search visits: from the row after the selected one to the last, then from row 0
// to the row before that start (row 0 when nothing or the last row is selected).
std::vector<int> SearchOrder(int rowCount, int selectedRow);

// What the add-URL command does with a text (trimmed of blanks and trailing "/").
enum class AddUrlKind { Invalid, Import, Station };
AddUrlKind ClassifyAddUrl(const std::string& text, std::string* trimmed);

// Favourites: bit n - 1 of a station's mask is favourite n; bit 31 marks search results, so
// at most 31 favourites exist.
constexpr int kMaxFavorites = 31;
constexpr std::uint32_t kSearchResultMask = 0x80000000u;

// A row of the favourites dialog: its name and its favourite's bit (0 for a row added there).
struct FavoriteRow {
    std::string name;
    std::uint32_t bit = 0;
};

// What OK in the favourites dialog does to a list of favoriteCount favourites.
struct FavoritePlan {
    std::vector<std::pair<int, std::string>> renames;  // (1-based number before removal, name)
    std::uint32_t removedMask = 0;                     // favourites whose row was deleted
    std::vector<std::string> added;                    // new favourites, in row order
    int refused = 0;                                   // new rows over the 31-favourite limit
    int newIndex = -1;                                 // 0-based position of the last one added
};
FavoritePlan PlanFavorites(int favoriteCount, const std::vector<FavoriteRow>& rows);

// The status text (string id) of a failure the radio filter reports that has no handling of
// its own; 0 for a code without one (for example a stop while connecting).
unsigned ErrorTextId(int code);

// The name proposed for a new favourite: base, or "base (n)" for the first free n = 1, 2, ...
std::string ProposeFavoriteName(const std::string& base, const std::vector<std::string>& names);

}  // namespace radioform
