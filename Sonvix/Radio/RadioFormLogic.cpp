// Rules of the internet radio form that need no window (see RadioFormLogic.h).
#include "RadioFormLogic.h"

#include <KwHttpRadio2.h>

#include "RadioFormResource.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace radioform {

namespace {

// Folds case byte by byte through the C locale functions. The cast to unsigned char is needed
// because tolower is undefined for negative values, which plain char gives for bytes above 127.
// Equal strings end at their common terminator with 0.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// The leading number of a piece (digits only; saturates instead of overflowing).
long long PieceNumber(const char* begin, const char* end)
{
    long long value = 0;
    for (const char* p = begin; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (value > (1LL << 60))
            break;
        value = value * 10 + (*p - '0');
    }
    return value;
}

const char* FirstSeparator(const char* s)
{
    return std::strpbrk(s, ".:/");
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\n' || c == '\r';
}

}  // namespace

// Orders addresses by their numeric pieces, so that 9.1 comes before 10.1, which a text comparison
// would reverse. Both sides start at their first digit, or at the beginning if they have none, and
// null counts as empty text. The result is -1, 0 or 1.
int CompareStationUrls(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    const char* da = std::strpbrk(a, "0123456789");
    const char* db = std::strpbrk(b, "0123456789");
    const char* pa = da ? da : a;
    const char* pb = db ? db : b;
    // Pieces are compared pairwise until one side has no separator left. A piece that does not
    // begin with a digit counts as 0, so differing host words tie here and only the remaining text
    // can decide.
    for (;;) {
        const char* sa = FirstSeparator(pa);
        const char* sb = FirstSeparator(pb);
        if (sa == nullptr || sb == nullptr)
            break;
        const long long na = PieceNumber(pa, sa);
        const long long nb = PieceNumber(pb, sb);
        if (na != nb)
            return na < nb ? -1 : 1;
        pa = sa + 1;
        pb = sb + 1;
    }
    // Kept as the list has always sorted: this step compares b with a.
    const int r = CompareNoCase(pb, pa);
    // With the arguments swapped above, tails "a" and "b" give 1: equal numbers leave the rest in
    // descending order.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Empty parts bring no separator with them: "A", "" and "Live" give "A - Live".
std::string JoinTagTexts(const std::string& artist, const std::string& title, const std::string& version)
{
    std::string joined;
    for (const std::string* part : {&artist, &title, &version}) {
        if (part->empty())
            continue;
        if (!joined.empty())
            joined += " - ";
        joined += *part;
    }
    return joined;
}

bool IsUnknownTitle(const std::string& title)
{
    // Matches anywhere in the title, but only in lower case.
    return title.find("unknown - unknown") != std::string::npos;
}

std::string OneLineName(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f')
            c = ' ';
    return out;
}

std::string TrayTip(const std::string& prefix, const std::string& title)
{
    std::string tip = prefix + " " + title;
    // The limit counts bytes, prefix and blank included; the end of the title is what gets lost.
    if (tip.size() > kTrayTipMax)
        tip.resize(kTrayTipMax);
    return tip;
}

// Two texts can only be matched against each other when both went through here with the same
// flags.
std::string SearchForm(const std::string& text, bool ignoreCase, bool ignoreSpaces)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (ignoreSpaces && IsBlank(c))
            continue;
        out += ignoreCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    return out;
}

std::vector<int> SearchOrder(int rowCount, int selectedRow)
{
    std::vector<int> order;
    if (rowCount <= 0)
        return order;
    // The search begins below the selection and wraps, with the selected row last: 5 rows with row
    // 2 selected give 3, 4, 0, 1, 2. With no selection, or the last row selected, it begins at 0.
    int start = (selectedRow < 0 || selectedRow >= rowCount - 1) ? 0 : selectedRow + 1;
    order.reserve(static_cast<size_t>(rowCount));
    for (int row = start; row < rowCount; ++row)
        order.push_back(row);
    for (int row = 0; row < start; ++row)
        order.push_back(row);
    return order;
}

AddUrlKind ClassifyAddUrl(const std::string& text, std::string* trimmed)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    // Blanks and slashes are stripped in any mixture, so "list.pls/ " still ends in ".pls" for the
    // suffix test below.
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '/'))
        --end;
    std::string url = text.substr(begin, end - begin);
    // Handed out before the checks, so the caller gets the trimmed text for an invalid address
    // too.
    if (trimmed != nullptr)
        *trimmed = url;
    auto startsWith = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        return url.size() >= n && CompareNoCase(url.substr(0, n).c_str(), prefix) == 0;
    };
    auto endsWith = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return url.size() >= n && CompareNoCase(url.substr(url.size() - n).c_str(), suffix) == 0;
    };
    // Only the leading letters are tested, which lets "https" through as well.
    if (!startsWith("http") && !startsWith("ftp"))
        return AddUrlKind::Invalid;
    if (endsWith(".pls") || endsWith(".m3u"))
        return AddUrlKind::Import;
    return AddUrlKind::Station;
}

// Turns the edited rows into changes against the old list: a row with a single old bit keeps that
// favourite and renames it, a row with bit 0 is new, and an old favourite without a row is
// removed. With 3 favourites and rows of bits 1, 4 and 0, kept is 5, removedMask is 2, and the new
// row gets newIndex 2.
FavoritePlan PlanFavorites(int favoriteCount, const std::vector<FavoriteRow>& rows)
{
    FavoritePlan plan;
    favoriteCount = std::clamp(favoriteCount, 0, kMaxFavorites + 1);
    std::uint32_t kept = 0;
    for (const FavoriteRow& row : rows) {
        // Search result rows are no favourites, so they are neither renamed nor added.
        if (row.bit == 0 || row.bit == kSearchResultMask)
            continue;
        for (int n = 1; n <= favoriteCount; ++n) {
            if (row.bit == (1u << (n - 1))) {
                kept |= row.bit;
                plan.renames.emplace_back(n, row.name);
                break;
            }
        }
    }
    // Stopping at 31 keeps the top bit out of removedMask, whatever the count is.
    for (int n = 1; n <= favoriteCount && n <= 31; ++n) {
        const std::uint32_t bit = 1u << (n - 1);
        if ((kept & bit) == 0)
            plan.removedMask |= bit;
    }
    // Counts the names that survive, since new ones are numbered after the removal.
    int count = 0;
    for (int n = 1; n <= favoriteCount && n <= 31; ++n)
        if (kept & (1u << (n - 1)))
            ++count;
    for (const FavoriteRow& row : rows) {
        if (row.bit != 0)
            continue;
        if (count >= kMaxFavorites) {
            ++plan.refused;
            continue;
        }
        plan.added.push_back(row.name);
        // Position from 0 in the resulting list; the last row added wins, and without one the
        // plan's initial value stays.
        plan.newIndex = count++;
    }
    return plan;
}

std::string ProposeFavoriteName(const std::string& base, const std::vector<std::string>& names)
{
    auto taken = [&](const std::string& name) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return CompareNoCase(n.c_str(), name.c_str()) == 0; });
    };
    if (!taken(base))
        return base;
    // Ends at the latest after one more try than there are names, as each name can block only one
    // number. If "Rock" and "Rock (1)" are taken, the result is "Rock (2)".
    for (int n = 1;; ++n) {
        std::string candidate = base + " (" + std::to_string(n) + ")";
        if (!taken(candidate))
            return candidate;
    }
}

unsigned ErrorTextId(int code)
{
    switch (code) {
    case WM_DSLIB_ERROR_URL:
        return IDS_RADIO_ERR_URL;
    case WM_DSLIB_ERROR_INTERNET_OPEN:
        return IDS_RADIO_ERR_INTERNET;
    // The steps of setting up a request share one text, as the user can't act on the difference.
    case WM_DSLIB_ERROR_STATUS_CALLBACK:
    case WM_DSLIB_ERROR_OPEN_REQUEST:
    case WM_DSLIB_ERROR_NO_HANDLE:
    case WM_DSLIB_ERROR_ADD_HEADERS:
    case WM_DSLIB_ERROR_SEND_REQUEST:
        return IDS_RADIO_ERR_CONNECT;
    case WM_DSLIB_ERROR_READ:
        return IDS_RADIO_ERR_READ;
    case WM_DSLIB_ERROR_FORMAT:
        return IDS_RADIO_ERR_FORMAT;
    case WM_DSLIB_ERROR_SAVER:
        return IDS_RADIO_ERR_SAVER;
    case WM_DSLIB_ERROR_PIN:
    case WM_DSLIB_ERROR_DELIVER:
        return IDS_RADIO_ERR_PLAYBACK;
    case WM_DSLIB_ERROR_SAVE_WRITE:
        return IDS_RADIO_ERR_SAVE_WRITE;
    case WM_DSLIB_ERROR_NOT_ICY:
        return IDS_RADIO_ERR_NOT_RADIO;
    case WM_DSLIB_ERROR_NO_FILE:
        return IDS_RADIO_ERR_NO_FILE;
    default:
        // 0 means there is no text for this code, so callers must test for it before loading a
        // string.
        return 0;
    }
}

}  // namespace radioform
