#include "PlsFormat.h"

#include <climits>
#include <cstring>
#include <map>

namespace pls {

const char kDefaultTitleFormat[] = "%1 - %2";

namespace {

const char* const kKeys[FIELD_COUNT] = {"File",    "Title",   "Type",    "Genre",     "TitleFormat",
                                        "SplitSize", "SplitMode", "Bitrate", "Offset",  "Overlap",
                                        "Rating",  "Favorites", "BlackList"};
// Order of the keys in a written row.
const Field kWriteOrder[FIELD_COUNT] = {FIELD_FILE,      FIELD_TITLE,     FIELD_TYPE,    FIELD_GENRE,
                                        FIELD_TITLEFORMAT, FIELD_SPLITSIZE, FIELD_SPLITMODE, FIELD_BITRATE,
                                        FIELD_OFFSET,    FIELD_OVERLAP,   FIELD_FAVORITES, FIELD_RATING,
                                        FIELD_BLACKLIST};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks the text line by line (a line ends at LF; a CR before it is part of the line)
// while f returns true.
template <class F>
void ForEachLine(const char* text, size_t size, F f)
{
    const char* p = text;
    const char* end = text + size;
    while (p < end) {
        const char* lf = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = lf ? lf : end;
        if (!f(p, lineEnd))
            return;
        p = lf ? lf + 1 : end;
    }
}

void TrimRange(const char*& b, const char*& e)
{
    while (b < e && IsSpace(*b))
        ++b;
    while (e > b && IsSpace(e[-1]))
        --e;
}

bool RangeEqualNoCase(const char* b, const char* e, const char* word)
{
    size_t n = strlen(word);
    if (size_t(e - b) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = b[i], y = word[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// "numberofentries" of the two sections as the private-profile reader gives it: section
// and key without regard to case, blanks around them ignored, the first value found;
// missing, negative or non-numeric values read as 0. True when the playlist section has one.
bool ReadCounts(const char* text, size_t size, long long& playlist, long long& favorites)
{
    enum { NONE, PLAYLIST, FAVORITES } section = NONE;
    bool havePlaylist = false, haveFavorites = false;
    playlist = favorites = 0;
    ForEachLine(text, size, [&](const char* b, const char* e) {
        TrimRange(b, e);
        if (b == e)
            return true;
        if (*b == '[') {
            const char* close = static_cast<const char*>(memchr(b, ']', size_t(e - b)));
            const char* nb = b + 1;
            const char* ne = close ? close : e;
            TrimRange(nb, ne);
            section = RangeEqualNoCase(nb, ne, "playlist")    ? PLAYLIST
                      : RangeEqualNoCase(nb, ne, "favorites") ? FAVORITES
                                                              : NONE;
            return true;
        }
        if (section == NONE)
            return true;
        const char* eq = static_cast<const char*>(memchr(b, '=', size_t(e - b)));
        if (eq == nullptr)
            return true;
        const char* kb = b;
        const char* ke = eq;
        TrimRange(kb, ke);
        if (!RangeEqualNoCase(kb, ke, "numberofentries"))
            return true;
        bool& have = section == PLAYLIST ? havePlaylist : haveFavorites;
        if (!have) {
            have = true;
            int v = ToInt(std::string(eq + 1, e));
            (section == PLAYLIST ? playlist : favorites) = v > 0 ? v : 0;
        }
        // Only the first value of each counts: the rest of the text is not needed.
        return !(havePlaylist && haveFavorites);
    });
    return havePlaylist;
}

// True when the text holds something but blanks.
bool HasContent(const char* text, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (!IsSpace(text[i]))
            return true;
    return false;
}

// The program's own list begins with its favourites section.
bool IsOwnList(const char* text, size_t size)
{
    const char* b = text;
    const char* e = text + size;
    while (b < e && IsSpace(*b))
        ++b;
    const char* lineEnd = static_cast<const char*>(memchr(b, '\n', size_t(e - b)));
    const char* le = lineEnd ? lineEnd : e;
    TrimRange(b, le);
    return RangeEqualNoCase(b, le, "[favorites]");
}

}  // namespace

Row EmptyRow()
{
    Row row;
    row[FIELD_OVERLAP] = "10";
    return row;
}

int ToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 1LL + INT_MAX)
            v = 1LL + INT_MAX;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return int(v);
}

uint32_t ToMask(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    unsigned long long v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        v = v * 10 + unsigned(text[i] - '0');
        if (v > 0xFFFFFFFFull)
            v = 0x100000000ull;
    }
    if (negative)
        return v <= 0x80000000ull ? uint32_t(0u - uint32_t(v)) : 0x80000000u;
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v);
}

void Parse(const char* text, size_t size, Data& out)
{
    out.rows.clear();
    out.favorites.clear();
    out.declaredRows = out.declaredFavorites = 0;
    out.complete = true;
    if (text == nullptr || size == 0)
        return;
    long long rowCount = 0, favCount = 0;
    // Text without a playlist count is no station list (or lost its head): nothing of it
    // can be read.
    if (!ReadCounts(text, size, rowCount, favCount) && HasContent(text, size))
        out.complete = false;
    // A count can not exceed the lines that could fill it.
    long long lines = 1;
    for (const char* p = text; (p = static_cast<const char*>(memchr(p, '\n', size_t(text + size - p)))) != nullptr; ++p)
        ++lines;
    if (rowCount > lines || favCount > lines)
        out.complete = false;
    if (rowCount > lines)
        rowCount = lines;
    if (favCount > lines)
        favCount = lines;
    out.declaredRows = rowCount;
    out.declaredFavorites = favCount;
    if (rowCount < 1 && favCount < 1)
        return;
    // The program writes every key of every row and ends its text with a line end: its
    // own list that lacks either was cut.
    const bool ownList = IsOwnList(text, size);
    if (ownList && text[size - 1] != '\n')
        out.complete = false;

    // Only rows and names that a line touches are kept; the untouched ones would be
    // dropped at the end anyway.
    std::map<long long, Row> rows;
    std::map<long long, unsigned> keysSeen;  // bit per field of each row
    std::map<long long, std::string> names;
    enum { NONE, PLAYLIST, FAVORITES } section = NONE;
    ForEachLine(text, size, [&](const char* b, const char* e) {
        // The reader takes at most kMaxLine characters of a line (a CR LF counts as the
        // line end); the rest of a longer line is skipped, never read as a line of its own.
        if (e > b && e[-1] == '\r')
            --e;
        if (size_t(e - b) > kMaxLine) {
            e = b + kMaxLine;
            out.complete = false;
        }
        if (b == e)
            return true;
        if (*b == '[') {
            section = (e - b > 1 && b[1] == 'f') ? FAVORITES : PLAYLIST;
            return true;
        }
        if (*b == 'n')
            return true;
        const char* eq = static_cast<const char*>(memchr(b, '=', size_t(e - b)));
        if (eq == nullptr)
            return true;
        const char* valueEnd = eq + 1;
        while (valueEnd < e && *valueEnd != '\r' && *valueEnd != '\n' && *valueEnd != '\t' && *valueEnd != '\v' &&
               *valueEnd != '\f')
            ++valueEnd;
        std::string value(eq + 1, valueEnd);
        // Text after a tab, vertical tab or form feed is not read.
        bool cut = false;
        for (const char* rest = valueEnd; rest < e && !cut; ++rest)
            cut = !IsSpace(*rest);
        const char* digit = b;
        while (digit < eq && !IsDigit(*digit))
            ++digit;
        if (digit == eq)
            return true;
        std::string key(b, digit);
        long long number = 0;
        for (const char* d = digit; d < e && IsDigit(*d) && number <= INT_MAX; ++d)
            number = number * 10 + (*d - '0');

        if (section == FAVORITES) {
            if (number >= 1 && number <= favCount && key == "Favorite") {
                names[number] = value;
                out.complete = out.complete && !cut;
            }
            return true;
        }
        if (section != PLAYLIST || number < 1 || number > rowCount)
            return true;
        int field = -1;
        for (int i = 0; i < FIELD_COUNT; ++i)
            if (key == kKeys[i])
                field = i;
        if (field < 0)
            return true;
        auto it = rows.find(number);
        if (it == rows.end())
            it = rows.emplace(number, EmptyRow()).first;
        keysSeen[number] |= 1u << field;
        out.complete = out.complete && !cut;
        Row& row = it->second;
        switch (field) {
        case FIELD_FILE:
            row[FIELD_FILE] = value;
            row[FIELD_TITLEFORMAT] = kDefaultTitleFormat;
            row[FIELD_SPLITMODE] = "3";
            break;
        case FIELD_TITLEFORMAT:
            row[field] = (!value.empty() && value.find('%') != std::string::npos) ? value : kDefaultTitleFormat;
            break;
        case FIELD_SPLITMODE:
            row[field] = value.empty() ? "3" : value;
            break;
        case FIELD_OFFSET:
        case FIELD_FAVORITES:
        case FIELD_RATING:
            row[field] = value.empty() ? "0" : value;
            break;
        case FIELD_OVERLAP:
            row[field] = value.empty() ? "10" : value;
            break;
        default:
            row[field] = value;
            break;
        }
        return true;
    });
    // Every counted row and name must have come; the program's own rows with all keys.
    if (static_cast<long long>(rows.size()) != rowCount || static_cast<long long>(names.size()) != favCount)
        out.complete = false;
    if (ownList)
        for (const auto& [number, seen] : keysSeen)
            if (seen != (1u << FIELD_COUNT) - 1)
                out.complete = false;
    out.rows.reserve(rows.size());
    for (auto& [number, row] : rows)
        if (!row[FIELD_FILE].empty())
            out.rows.push_back(std::move(row));
    for (auto& [number, name] : names)
        if (!name.empty())
            out.favorites.push_back(std::move(name));
}

std::vector<std::string> ExtractM3uUrls(const char* text, size_t size)
{
    std::vector<std::string> urls;
    if (text == nullptr)
        return urls;
    ForEachLine(text, size, [&](const char* b, const char* e) {
        if (size_t(e - b) > kMaxLine)
            e = b + kMaxLine;
        static const char kPrefix[] = "http://";
        const size_t n = sizeof kPrefix - 1;
        for (const char* p = b; size_t(e - p) >= n; ++p) {
            size_t i = 0;
            while (i < n && (p[i] >= 'A' && p[i] <= 'Z' ? char(p[i] - 'A' + 'a') : p[i]) == kPrefix[i])
                ++i;
            if (i < n)
                continue;
            const char* stop = p;
            while (stop < e && *stop != ';' && *stop != ' ' && *stop != ',' && *stop != '\r' && *stop != '\n')
                ++stop;
            urls.emplace_back(p, stop);
            break;
        }
        return true;
    });
    return urls;
}

std::string Serialize(const Data& data)
{
    auto line = [](std::string& s, const char* key, size_t n, const std::string& value) {
        const size_t start = s.size();
        s += key;
        s += std::to_string(n);
        s += '=';
        const size_t room = kMaxLine > s.size() - start ? kMaxLine - (s.size() - start) : 0;
        for (size_t i = 0; i < value.size() && i < room; ++i) {
            const char c = value[i];
            s += (c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f') ? ' ' : c;
        }
        s += "\r\n";
    };
    std::string s;
    s.reserve(64 + data.favorites.size() * 32 + data.rows.size() * 256);
    s += "[favorites]\r\nnumberofentries=" + std::to_string(data.favorites.size()) + "\r\n\r\n";
    for (size_t k = 0; k < data.favorites.size(); ++k)
        line(s, "Favorite", k + 1, data.favorites[k]);
    s += "\r\n[playlist]\r\nnumberofentries=" + std::to_string(data.rows.size()) + "\r\n\r\n";
    for (size_t n = 0; n < data.rows.size(); ++n) {
        for (Field f : kWriteOrder)
            line(s, kKeys[f], n + 1, data.rows[n][f]);
        s += "\r\n";
    }
    return s;
}

}  // namespace pls
