/*
 * Builds recording paths as plain byte strings and touches the disk only in the static helpers
 * MakeUnique and CreateFolders. MakePath drives the work: SplitAndBuild writes m_fields, BuildPath
 * puts them into the template, FinishName trims and limits the result, and TitlePasses then judges
 * the same fields, so splitting has to come before filtering. Lengths are planned ahead: base
 * folder, extension and the reserve for a number come off 259 characters before the name is cut.
 * No lock is taken here, so callers must keep concurrent calls on one object apart.
 */
#include "HttpFileNaming.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMaxPath = MAX_PATH - 1;      // characters of a path, without the NUL
constexpr size_t kMaxComponent = 255;

// Upper case in code page 1252.
unsigned char Upper1252(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // 0xF7 is the division sign; 32 below it lies the multiplication sign, so it must not be
    // folded like a letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    switch (c)
    {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

std::string Upper(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        c = char(Upper1252(static_cast<unsigned char>(c)));
    return r;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Upper(a) == Upper(b);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop forever, but a match starting inside inserted text is missed in that pass.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

void ReplaceChars(std::string& s, const char* chars, char by)
{
    for (char& c : s)
        if (c && std::strchr(chars, c))
            c = by;
}

// True for folders too; a failed attribute query, whatever its reason, counts as not existing.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void StripTrailingDotsAndBlanks(std::string& s)
{
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
}

} // namespace

CHttpFileNaming::CHttpFileNaming(const char* extension) : m_extension(extension ? extension : "")
{
    if (m_extension.size() > 7)
        m_extension.resize(7);
    m_pattern = "%E";
}

void CHttpFileNaming::SetDefaultName(const char* name)
{
    m_defaultName = name ? name : "unknown";
    if (m_defaultName.size() > 255)
        m_defaultName.resize(255);
}

void CHttpFileNaming::SetFolderAndTemplate(const char* folder, const char* nameTemplate)
{
    m_folder = folder ? folder : "";
    m_template = nameTemplate ? nameTemplate : "";
}

void CHttpFileNaming::SetTitlePattern(const char* pattern)
{
    // SplitAndBuild stores a field only when it meets the next marker, so the last field needs
    // this closing one: "%1 - %2" becomes "%1 - %2%E". An empty pattern leaves "%E" alone, which
    // means no splitting.
    m_pattern = std::string(pattern ? pattern : "") + "%E";
}

void CHttpFileNaming::SetIgnore(const char* text, long position)
{
    m_ignore = text ? text : "";
    m_ignorePosition = position;
}

void CHttpFileNaming::AddFilterEntry(int field, const char* text, int mode)
{
    if (field < '1' || field > '9' || !text)
        return;
    std::string t(text, strnlen(text, 4079));
    m_filters[field - '1'].push_back({t, mode});
}

void CHttpFileNaming::ClearFilterList(int field)
{
    if (field >= '1' && field <= '9')
        m_filters[field - '1'].clear();
}

// Extension, default name and current field values stay this object's own; the extension belongs
// to the new format.
void CHttpFileNaming::TakeOver(const CHttpFileNaming& other)
{
    m_folder = other.m_folder;
    m_pattern = other.m_pattern;
    m_template = other.m_template;
    for (int i = 0; i < kFieldCount; ++i)
        m_filters[i] = other.m_filters[i];
    // The owner sets the ignore entry before the stream starts, on the saver that the
    // accepted stream's saver replaces.
    m_ignore = other.m_ignore;
    m_ignorePosition = other.m_ignorePosition;
}

std::string CHttpFileNaming::FolderPrefix() const
{
    std::string folder = m_folder;
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder + "\\";
}

// Windows reserves these names with any extension as well, so only the part before the first dot
// counts, without trailing blanks: "con.mp3" and "CON .txt" are both devices.
bool CHttpFileNaming::IsDeviceName(const std::string& component)
{
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
        base.pop_back();
    base = Upper(base);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0))
    {
        const unsigned char d = static_cast<unsigned char>(base[3]);
        // The last three values are the superscript digits 1, 2 and 3 of code page 1252, which
        // Windows also accepts as port numbers.
        return (d >= '1' && d <= '9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
    }
    return false;
}

// Cleans each component by itself, then fits the whole into maxLength. lastComponentExtra is what
// the caller will still append to the last component, so that one gets a smaller limit: 245
// instead of 255 for ".mp3" and a reserve of 6.
std::string CHttpFileNaming::SanitizeRelativeName(const std::string& name, size_t maxLength, size_t lastComponentExtra)
{
    // Split into components; empty ones (doubled or leading backslashes) vanish.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('\\', start);
        if (end == std::string::npos)
            end = name.size();
        std::string c = name.substr(start, end - start);
        if (!c.empty())
            parts.push_back(c);
        start = end + 1;
    }
    if (parts.empty())
        parts.push_back("_");

    auto cleanComponent = [](std::string c, size_t limit) {
        std::string r;
        for (char ch : c)
        {
            const unsigned char u = static_cast<unsigned char>(ch);
            if (u < 0x20 || u == 0x7F)
                continue;                       // control characters
            r += (ch == ':' || ch == '/') ? '_' : ch;   // no drive, stream or other separator
        }
        // The order matters: cutting can expose a trailing dot or blank, and stripping can expose
        // a device name, as "CON " becomes "CON". The "_" put before a device name adds a
        // character, hence the second check of the limit.
        if (r.size() > limit)
            r.resize(limit);
        StripTrailingDotsAndBlanks(r);
        if (r.empty() || r == "." || r == "..")
            r = "_";
        if (IsDeviceName(r))
            r = "_" + r;
        if (r.size() > limit)
        {
            r.resize(limit);
            StripTrailingDotsAndBlanks(r);
            if (r.empty())
                r = "_";
        }
        return r;
    };

    for (size_t i = 0; i < parts.size(); ++i)
    {
        const bool last = i + 1 == parts.size();
        const size_t limit = last ? (kMaxComponent > lastComponentExtra ? kMaxComponent - lastComponentExtra : 1)
                                  : kMaxComponent;
        parts[i] = cleanComponent(parts[i], std::max<size_t>(limit, 1));
    }

    std::string result;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i)
            result += '\\';
        result += parts[i];
    }
    if (result.size() > maxLength)
    {
        // Too long for the folder it goes into: cut at the end and clean the new last part.
        result.resize(std::max<size_t>(maxLength, 1));
        while (!result.empty() && result.back() == '\\')
            result.pop_back();
        const size_t slash = result.rfind('\\');
        std::string head = slash == std::string::npos ? std::string() : result.substr(0, slash + 1);
        std::string tail = cleanComponent(slash == std::string::npos ? result : result.substr(slash + 1), kMaxComponent);
        result = head + tail;
        // With maxLength 5, "a\CONCERT" is cut to "a\CON" and cleaned to "a\_CON", six characters;
        // the last part is then replaced, giving "a\_".
        if (result.size() > std::max<size_t>(maxLength, 1))
        {
            // Cleaning lengthened it ("_" for a device name): give up the last part.
            result = head.empty() ? "_" : head + "_";
        }
    }
    return result;
}

std::string CHttpFileNaming::FinishName(std::string name) const
{
    // One pass can leave a pair behind: three backslashes become two, and the next pass makes them
    // one.
    while (name.find("\\\\") != std::string::npos)
        ReplaceAll(name, "\\\\", "\\");
    // Empty fields leave their separators in the filled template: "%1 - %2" without field 1 gives
    // " - B", which becomes "B".
    const size_t first = name.find_first_not_of(" ,-\\");
    name = first == std::string::npos ? std::string() : name.substr(first);
    // The backslash is missing from this set on purpose: "%1\%2" without field 2 ends in a
    // backslash, and the default name is then added as the file name inside that folder.
    const size_t last = name.find_last_not_of(" ,-");
    name = last == std::string::npos ? std::string() : name.substr(0, last + 1);
    if (!name.empty() && name.back() == '\\')
        name += m_defaultName;
    if (name.empty())
        name = m_defaultName;

    const std::string folder = FolderPrefix();
    const size_t used = folder.size() + m_extension.size() + kUniqueReserve;
    // For the folder "C:\Music" and ".mp3", 9 + 4 + 6 characters are used and 240 remain for the
    // name. A folder that uses up everything still leaves room for one character.
    const size_t room = used < kMaxPath ? kMaxPath - used : 1;
    return SanitizeRelativeName(name, room, m_extension.size() + kUniqueReserve);
}

// The fields decide the name, not the title argument. Each placeholder is replaced at its first
// occurrence only; a repeated "%1" stays in the name as text.
std::string CHttpFileNaming::BuildPath(const std::string& /*title*/) const
{
    std::string name;
    if (m_template.empty())
        name = m_defaultName;
    else
    {
        // One pass over the template: field texts are never scanned for placeholders.
        bool used[10] = {};
        for (size_t i = 0; i < m_template.size(); ++i)
        {
            const char c = m_template[i];
            if (c == '%' && i + 1 < m_template.size() && m_template[i + 1] >= '1' && m_template[i + 1] <= '9' &&
                !used[m_template[i + 1] - '0'])
            {
                const int n = m_template[i + 1] - '0';
                used[n] = true;
                name += m_fields[n - 1];
                ++i;
            }
            else
                name += c;
        }
    }
    return FolderPrefix() + FinishName(name) + m_extension;
}

// Walks the pattern with pos as the read position in the title and open as the marker whose text
// is being collected. For "%1 - %2%E" and "A - B", marker 2 finds " - " at 1 and stores "A" in
// field 1, pos moves to 4, and the closing marker stores the rest, "B", in field 2.
std::string CHttpFileNaming::SplitAndBuild(const std::string& title, bool* mismatch)
{
    *mismatch = false;
    if (m_pattern == "%E")
        return BuildPath(title);
    if (title.empty())
        return m_defaultName;

    size_t pos = 0;
    char open = 0;
    std::string sep;
    for (size_t i = 0; i < m_pattern.size(); ++i)
    {
        if (m_pattern[i] != '%')
        {
            sep += m_pattern[i];
            continue;
        }
        if (i + 1 >= m_pattern.size())
        {
            *mismatch = true;
            break;
        }
        const char c = m_pattern[++i];
        if (!open)
        {
            // Text before the first marker is skipped by its length and not compared with the
            // title.
            pos = sep.size();
            open = c;
            sep.clear();
            continue;
        }
        // Such leading text can be longer than the title, and substr would throw for a start
        // behind the end.
        if (pos > title.size())
        {
            *mismatch = true;
            break;
        }
        size_t found;
        if (sep.empty())
            found = title.size();
        else
        {
            found = title.find(sep, pos);
            if (found == std::string::npos)
            {
                // A separator that is not found is loosened step by step, " - " to ", " and then
                // to "-", so "%1 - %2" also splits "A, B" and "A-B".
                ReplaceAll(sep, " - ", ", ");
                found = title.find(sep, pos);
            }
            if (found == std::string::npos)
            {
                ReplaceAll(sep, ", ", "-");
                found = title.find(sep, pos);
            }
            if (found == std::string::npos)
            {
                *mismatch = true;
                break;
            }
        }
        const std::string text = title.substr(pos, found - pos);
        if (!text.empty())
        {
            if (open < '1' || open > '9')
            {
                *mismatch = true;
                break;
            }
            m_fields[open - '1'] = text;
        }
        // sep holds the variant that was really found, so its length is right here: for "A-B" pos
        // becomes 0 + 1 + 1 = 2.
        pos += sep.size() + text.size();
        sep.clear();
        open = c;
    }
    if (*mismatch)
    {
        // A title that does not fit the pattern is recorded under its own (cleaned) name.
        return FolderPrefix() + FinishName(title) + m_extension;
    }
    return BuildPath(title);
}

std::string CHttpFileNaming::MakePath(const std::string& title, bool keep, std::string* skipped)
{
    std::string t = title;
    // Done before splitting, so that a title cannot open a subfolder or fake an extension; only
    // backslashes of the template make folders.
    ReplaceChars(t, "\\:.", '_');
    bool mismatch = false;
    std::string path = SplitAndBuild(t, &mismatch);
    const bool passes = TitlePasses();
    if (passes || keep)
    {
        // Clean the part below the base folder; the folder stays as the owner gave it.
        const std::string folder = FolderPrefix();
        const size_t from = path.compare(0, folder.size(), folder) == 0 ? folder.size() : 0;
        for (size_t i = from; i < path.size(); ++i)
        {
            char& c = path[i];
            if (c == '[')
                c = '(';
            else if (c == ']')
                c = ')';
            else if (std::strchr("/*?\"<>|+,", c) && c)
                c = '_';
        }
        // A rejected title that is kept is returned and also reported in skipped; for a title that
        // passes, skipped is emptied.
        if (skipped)
            *skipped = passes ? std::string() : path;
        return path;
    }
    if (skipped)
        *skipped = path;
    return std::string();
}

// An exclude entry found in its field rejects at once, whatever else matches. Include entries of
// all fields are alternatives: with "jazz" for field 1 and "live" for field 2, one hit is enough.
// Without include entries everything not excluded passes.
bool CHttpFileNaming::TitlePasses() const
{
    bool haveInclude = false, matched = false;
    for (int f = 0; f < kFieldCount; ++f)
    {
        const std::string field = Upper(m_fields[f]);
        for (const FilterEntry& e : m_filters[f])
        {
            // An empty text is contained in every field, so an empty exclude entry would reject
            // all titles.
            if (e.text.empty())
                continue;
            const bool contained = field.find(Upper(e.text)) != std::string::npos;
            if (e.mode == 1)
            {
                if (contained)
                    return false;
            }
            else
            {
                haveInclude = true;
                if (contained)
                    matched = true;
            }
        }
    }
    return haveInclude ? matched : true;
}

// Case matters here, unlike in the filter lists, and only the first occurrence is compared with
// the position: "Ad" at position 0 ignores "Ad break" but not "Big Ad", where it is found at 4.
bool CHttpFileNaming::NotIgnored(const std::string& title) const
{
    if (m_ignore.empty())
        return true;
    const size_t found = title.find(m_ignore);
    if (found == std::string::npos)
        return true;
    return !(m_ignorePosition == -1 || size_t(m_ignorePosition) == found);
}

std::string CHttpFileNaming::DefaultPath() const
{
    std::string folder = m_folder;
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    const size_t used = folder.size() + m_extension.size() + kUniqueReserve;
    const size_t room = used < kMaxPath ? kMaxPath - used : 1;
    return folder + SanitizeRelativeName(m_defaultName, room, m_extension.size() + kUniqueReserve) + m_extension;
}

std::string CHttpFileNaming::CleanNewFilePath(const std::string& path) const
{
    const std::string folder = FolderPrefix();
    const bool inFolder = !m_folder.empty() && path.size() >= folder.size() && EqualNoCase(path.substr(0, folder.size()), folder);
    // The folder's last backslash goes to the cleaned part, so that the first character behind it
    // is checked too: "C:\Music\.x" becomes "C:\Music\_x".
    const size_t keep = inFolder ? folder.size() - 1 : 0;   // keep the folder, not its last backslash
    std::string head = path.substr(0, keep), rest = path.substr(keep);

    for (size_t i = 0; i + 1 < rest.size(); ++i)
        if (rest[i] == '\\' && std::strchr("/:;*?\"<>|.", rest[i + 1]))
            rest[i + 1] = '_';
    std::string cleaned;
    for (char c : rest)
        if (!std::strchr("/;*?\"<>|", c) || !c)
            cleaned += c;
    std::string result = head + cleaned;
    const size_t firstSlash = result.find('\\');
    if (firstSlash != std::string::npos)
    {
        // Colons are dropped only behind the first backslash and behind the base folder, which
        // keeps the drive's colon.
        const size_t from = std::max(firstSlash + 1, keep);
        std::string tail;
        for (size_t i = from; i < result.size(); ++i)
            if (result[i] != ':')
                tail += result[i];
        result = result.substr(0, from) + tail;
    }
    return result;
}

// Changes path only on success: a taken "a.mp3" becomes "a(1).mp3", then "a(2).mp3" and so on. The
// name was free only at the moment of the check, so creating the file can still fail.
HRESULT CHttpFileNaming::MakeUnique(std::string& path, int tries, const char* numberFormat)
{
    if (path.empty())
        return E_INVALIDARG;
    if (!Exists(path))
        return S_OK;
    const size_t slash = path.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    std::string format = numberFormat ? numberFormat : "(%d)";
    const size_t marker = format.find("%d");
    for (int n = 1; n <= tries; ++n)
    {
        std::string number = format;
        if (marker != std::string::npos)
            number.replace(marker, 2, std::to_string(n));
        else
            number += std::to_string(n);
        const std::string candidate = (slash == std::string::npos ? std::string() : folder + "\\") + name + number + ext;
        if (!Exists(candidate))
        {
            path = candidate;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Expects a folder path without a file name. Parents come first because CreateDirectoryA makes
// just one level; its result is not reported, so a failure shows only when the file is created.
void CHttpFileNaming::CreateFolders(const std::string& path)
{
    std::string p = path;
    if (!p.empty() && p.back() == '\\')
        p.pop_back();
    if (p.empty() || Exists(p))
        return;
    const size_t slash = p.rfind('\\');
    if (slash != std::string::npos && slash > 0)
        CreateFolders(p.substr(0, slash));
    CreateDirectoryA(p.c_str(), nullptr);
}

std::string CHttpFileNaming::InsertTimeStamp(const std::string& path, const std::string& stamp)
{
    const size_t dot = path.rfind('.');
    if (stamp.empty() || dot == std::string::npos || dot <= 2)
        return path;
    return path.substr(0, dot) + stamp + path.substr(dot);
}
