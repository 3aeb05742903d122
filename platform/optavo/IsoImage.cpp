// ISO 9660 image with a Joliet tree: layout and sequential reading.
//
// Image layout: blocks 0-15 system area (zero), 16 primary volume descriptor, 17 Joliet
// supplementary descriptor, then the terminator, the four path tables (primary L and M,
// Joliet L and M), the primary directories, the Joliet directories, and the file data in
// the order of the primary tree (breadth first), each file starting on a block.
#include "IsoImage.h"

#include "OptavoApi.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>

namespace optavo {

namespace {

// Turns a tree of items in memory into a disc image that is handed out as one stream of bytes.
// AddItem fills the tree, BuildLayout assigns names, numbers and block addresses and renders the
// blocks before the file data into meta_, and Read copies those blocks and then the source files,
// opened one at a time. A new item makes the layout invalid, so BuildLayout has to run again
// before the next read. Addresses stored in the image have startBlock added, while offsets into
// meta_ count from the image's own first block.
constexpr uint32_t kBlock = 2048;

// Rounds up to whole blocks: 0 bytes take 0, 1 to 2048 take 1 and 2049 take 2. An empty file
// therefore occupies no block.
uint32_t BlocksOf(uint64_t bytes) { return static_cast<uint32_t>((bytes + kBlock - 1) / kBlock); }

// Stores the value twice, low byte first and then high byte first, as many ISO 9660 fields want
// it: the block size 2048 (0x0800) becomes 00 08 08 00.
void Put16Both(uint8_t* p, uint16_t v)
{
    p[0] = v & 0xFF;
    p[1] = v >> 8;
    p[2] = v >> 8;
    p[3] = v & 0xFF;
}
// The 32-bit form of the double byte order: 0x12345678 becomes 78 56 34 12 12 34 56 78.
void Put32Both(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = (v >> (8 * i)) & 0xFF;
        p[7 - i] = (v >> (8 * i)) & 0xFF;
    }
}
void Put32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xFF;
}
void Put32BE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = (v >> (8 * i)) & 0xFF;
}
void Put16LE(uint8_t* p, uint16_t v)
{
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}
void Put16BE(uint8_t* p, uint16_t v)
{
    p[0] = v >> 8;
    p[1] = v & 0xFF;
}

// Fills a text field with blanks behind the text.
void PutA(uint8_t* p, size_t len, const std::string& s)
{
    memset(p, ' ', len);
    // Text longer than the field is cut, and no terminator is written.
    memcpy(p, s.data(), std::min(len, s.size()));
}
// Fills a Joliet text field (UCS-2 big endian), blank padded.
void PutW(uint8_t* p, size_t len, const std::wstring& s)
{
    // Only whole two-byte characters are filled. A 37-byte field takes 18 of them, and its odd
    // last byte is set to zero below.
    for (size_t i = 0; i + 1 < len; i += 2) {
        p[i] = 0;
        p[i + 1] = ' ';
    }
    if (len & 1)
        p[len - 1] = 0;
    // Cuts the text at a whole character: the 32-byte volume field holds 16 characters, half of
    // what the primary descriptor has room for.
    for (size_t i = 0; i < s.size() && 2 * i + 1 < len; ++i) {
        p[2 * i] = static_cast<uint8_t>(s[i] >> 8);
        p[2 * i + 1] = static_cast<uint8_t>(s[i] & 0xFF);
    }
}

// Converts from the system code page in two calls, the first of which only measures. The length is
// passed explicitly, so no terminator is counted; empty text returns early because the API treats
// a length of 0 as an error.
std::wstring Widen(const std::string& s)
{
    if (s.empty())
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Text for an identifier field of the primary descriptor: printable ASCII only.
std::string AsciiField(const char* s)
{
    std::string r;
    // A null pointer counts as empty text.
    for (const char* p = s ? s : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        r += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '_';
    }
    return r;
}

// Maps one character to the set A-Z, 0-9 and '_'. Only a-z are raised to capitals; a blank, a dot
// or an accented letter becomes '_'.
char DChar(wchar_t c)
{
    if (c >= L'a' && c <= L'z')
        return static_cast<char>(c - L'a' + 'A');
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_')
        return static_cast<char>(c);
    return '_';
}

// Splits at the last dot: "a.tar.gz" gives "a.tar" and "gz". A name whose only dot comes first,
// such as ".profile", is all base, so the base does not end up empty.
void SplitExt(const std::wstring& name, std::wstring& base, std::wstring& ext)
{
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0) {
        base = name;
        ext.clear();
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

// Primary identifier: level 2 names of d-characters, at most 31 characters.
std::string IsoName(const TreeItem& it, int serial)
{
    std::wstring w = Widen(it.name), base, ext;
    std::string b, e;
    // A folder name is not split, so its dots go through DChar like other characters: "v1.2"
    // becomes "V1_2".
    if (it.folder) {
        base = w;
    } else {
        SplitExt(w, base, ext);
    }
    for (wchar_t c : base)
        b += DChar(c);
    for (wchar_t c : ext)
        e += DChar(c);
    if (e.size() > 8)
        e.resize(8);
    // Base, dot and extension of a file share 30 characters, the version ";1" not counted. With a
    // 3-character extension the base may have 30 - 1 - 3 = 26.
    size_t maxBase = it.folder ? 31 : 30 - 1 - e.size();
    std::string tag = serial ? "~" + std::to_string(serial) : "";
    // The base gives way, not the tag; otherwise two long names with the same beginning would stay
    // equal whatever the serial.
    if (b.size() + tag.size() > maxBase)
        b.resize(maxBase - tag.size());
    b += tag;
    if (b.empty())
        b = "_";
    // A file keeps its dot even without an extension: "readme" gives "README.;1". "Track 01.mp3"
    // with serial 1 gives "TRACK_01~1.MP3;1".
    return it.folder ? b : b + "." + e + ";1";
}

std::wstring JolietName(const TreeItem& it, int serial)
{
    std::wstring w = Widen(it.name), base, ext;
    for (wchar_t& c : w)
        if (c < 0x20 || c == L'*' || c == L'/' || c == L':' || c == L';' || c == L'?' || c == L'\\')
            c = L'_';
    if (it.folder)
        base = w;
    else
        SplitExt(w, base, ext);
    std::wstring tag = serial ? L"~" + std::to_wstring(serial) : L"";
    size_t extLen = ext.empty() ? 0 : ext.size() + 1;
    // Files get 62 because the ";1" added at the end brings them to 64, the limit for folders.
    // That makes at most 128 identifier bytes and a record of 162, which still fits the record's
    // one-byte length field.
    size_t maxLen = it.folder ? 64 : 62;
    // A very long extension may take only half the room. With 40 characters extLen is 41, above
    // 31, so the extension is cut to 30 and 31 characters remain for base and tag.
    if (extLen > maxLen / 2) {
        ext.resize(maxLen / 2 - 1);
        extLen = ext.size() + 1;
    }
    if (base.size() + tag.size() + extLen > maxLen)
        base.resize(maxLen - tag.size() - extLen);
    std::wstring r = base + tag;
    if (!ext.empty())
        r += L"." + ext;
    if (!it.folder)
        r += L";1";
    return r;
}

// Order of the primary directory records: name, then extension, blank padded.
bool IsoLess(const std::string& a, const std::string& b)
{
    // Drops the version and splits at the first dot. A folder identifier has neither, so its
    // extension part is empty.
    auto part = [](const std::string& s, std::string& n, std::string& e) {
        size_t semi = s.find(';');
        std::string t = s.substr(0, semi);
        size_t dot = t.find('.');
        n = t.substr(0, dot);
        e = dot == std::string::npos ? "" : t.substr(dot + 1);
    };
    std::string an, ae, bn, be;
    part(a, an, ae);
    part(b, bn, be);
    size_t n = std::max(an.size(), bn.size());
    // Padding makes a shorter part sort before a longer one with the same start. Compared as plain
    // strings, "A.T1;1" would come before "A.T;1", because '1' is less than ';'.
    an.resize(n, ' ');
    bn.resize(n, ' ');
    if (an != bn)
        return an < bn;
    size_t m = std::max(ae.size(), be.size());
    ae.resize(m, ' ');
    be.resize(m, ' ');
    return ae < be;
}

std::wstring Upper(std::wstring s)
{
    if (!s.empty())
        CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

// FileTimeToSystemTime yields UTC, so the zone offset in the last byte is 0. The year counts from
// 1900: 2024 is stored as 124.
void PutDate7(uint8_t* p, const FILETIME& ft)
{
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    p[0] = static_cast<uint8_t>(st.wYear - 1900);
    p[1] = static_cast<uint8_t>(st.wMonth);
    p[2] = static_cast<uint8_t>(st.wDay);
    p[3] = static_cast<uint8_t>(st.wHour);
    p[4] = static_cast<uint8_t>(st.wMinute);
    p[5] = static_cast<uint8_t>(st.wSecond);
    p[6] = 0;
}

void PutDate17(uint8_t* p, const FILETIME* ft)
{
    // A null time means "not specified", written as sixteen '0' digits and a zero byte.
    if (!ft) {
        memset(p, '0', 16);
        p[16] = 0;
        return;
    }
    SYSTEMTIME st{};
    FileTimeToSystemTime(ft, &st);
    char buf[32];
    // Four year digits and six pairs make exactly the 16 characters copied below. The last pair is
    // hundredths of a second, so 987 ms gives 98.
    snprintf(buf, sizeof buf, "%04u%02u%02u%02u%02u%02u%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond, st.wMilliseconds / 10);
    memcpy(p, buf, 16);
    p[16] = 0;
}

FILETIME Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return ft;
}

// A record is 33 fixed bytes plus the identifier, padded to an even length: an identifier of 1
// byte gives 34, one of 12 bytes gives 46.
uint32_t RecordLen(size_t idLen) { return static_cast<uint32_t>(33 + idLen + ((idLen & 1) ? 0 : 1)); }

// Writes one directory record; returns its length.
uint32_t PutRecord(uint8_t* p, uint32_t extent, uint32_t size, const FILETIME& t, bool dir, const uint8_t* id,
                   size_t idLen)
{
    uint32_t len = RecordLen(idLen);
    // Clearing the record first leaves the pad byte and the fields not set here at zero.
    memset(p, 0, len);
    p[0] = static_cast<uint8_t>(len);
    Put32Both(p + 2, extent);
    Put32Both(p + 10, size);
    PutDate7(p + 18, t);
    p[25] = dir ? 2 : 0;
    Put16Both(p + 28, 1);
    p[32] = static_cast<uint8_t>(idLen);
    memcpy(p + 33, id, idLen);
    return len;
}

// Writes each character high byte first, so the result is twice as long as the name. The sizes
// computed in Layout count on this factor of 2.
std::string JolietBytes(const std::wstring& w)
{
    std::string r;
    for (wchar_t c : w) {
        r += static_cast<char>(c >> 8);
        r += static_cast<char>(c & 0xFF);
    }
    return r;
}

}  // namespace

// The root is created first and so is items_[0] with handle 1; Depth and Layout rely on that
// place.
FileTree::FileTree()
{
    TreeItem* root = NewItem(nullptr, true);
    root->time = Now();
}

FileTree::~FileTree() { CloseFile(); }

// The handle is the item's position plus 1, which is why it is taken before the push. The items
// are held by unique_ptr, so the raw pointers in parent, children and files_ stay valid while
// items_ grows. Any new item discards the layout and the remembered layout error.
TreeItem* FileTree::NewItem(TreeItem* parent, bool folder)
{
    auto it = std::make_unique<TreeItem>();
    it->handle = static_cast<DWORD>(items_.size() + 1);
    it->parent = parent;
    it->folder = folder;
    TreeItem* raw = it.get();
    items_.push_back(std::move(it));
    if (parent)
        parent->children.push_back(raw);
    laidOut_ = false;
    layoutError_ = TreeError{};
    return raw;
}

// Inverse of the numbering in NewItem; 0 and handles not yet given out yield null.
TreeItem* FileTree::Find(DWORD handle)
{
    if (handle == 0 || handle > items_.size())
        return nullptr;
    return items_[handle - 1].get();
}

// Has to run directly after the failing system call, since another call may replace the last
// error. Returns false so that callers can return its result at once.
static bool SysFail(TreeError& err, DWORD en, const std::string& what)
{
    err.en = en;
    err.se = GetLastError();
    char buf[600];
    snprintf(buf, sizeof buf, "%s (system error %lu)", what.c_str(), static_cast<unsigned long>(err.se));
    err.text = buf;
    return false;
}

static bool Fail(TreeError& err, DWORD en, const std::string& what)
{
    err.en = en;
    err.text = what;
    return false;
}

bool FileTree::AddItem(const char* source, const char* target, DWORD kind, TreeItem* parent, TreeItem** added,
                       TreeError& err, const std::function<void(DWORD, DWORD)>& progress)
{
    if (!parent || !parent->folder)
        return Fail(err, OPTAVO_EN_INVALID_INPUT_PARAMETER, "parent item is not a folder");
    std::string name = target ? target : "";
    // Without a target the last part of the source path becomes the name: "D:\Music\" gives
    // "Music". "C:\" is stripped to "C:", leaves nothing behind the colon and is refused below.
    if (name.empty() && source && *source) {
        std::string s = source;
        while (!s.empty() && (s.back() == '\\' || s.back() == '/'))
            s.pop_back();
        size_t cut = s.find_last_of("\\/:");
        name = cut == std::string::npos ? s : s.substr(cut + 1);
    }
    if (name.empty())
        return Fail(err, OPTAVO_EN_INVALID_INPUT_PARAMETER, "target name missing");
    if (name.size() >= MAX_PATH)
        return Fail(err, OPTAVO_EN_PATH_TOO_LONG, "target name too long");
    // A plain folder exists only in the image: its source is not looked up on disc, and it gets
    // the current time.
    if (kind == OPTAVO_ITEM_FOLDER) {
        TreeItem* it = NewItem(parent, true);
        it->name = name;
        it->time = Now();
        ++addedFolders_;
        if (added)
            *added = it;
        return true;
    }
    if (kind != OPTAVO_ITEM_FOLDER_TREE && kind != OPTAVO_ITEM_FILE)
        return Fail(err, OPTAVO_EN_INVALID_INPUT_PARAMETER, "unknown item kind");
    if (!source || !*source)
        return Fail(err, OPTAVO_EN_INVALID_INPUT_PARAMETER, "source path missing");
    if (strlen(source) >= MAX_PATH)
        return Fail(err, OPTAVO_EN_PATH_TOO_LONG, "source path too long");
    WIN32_FILE_ATTRIBUTE_DATA fa{};
    if (!GetFileAttributesExA(source, GetFileExInfoStandard, &fa))
        return SysFail(err, OPTAVO_EN_NOT_FOUND, std::string("cannot find '") + source + "'");
    bool isDir = (fa.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The kind must agree with what is on disc. This is checked before NewItem, so a mismatch
    // leaves the tree and its layout untouched.
    if (isDir != (kind == OPTAVO_ITEM_FOLDER_TREE))
        return Fail(err, OPTAVO_EN_INVALID_INPUT_PARAMETER, std::string("wrong item kind for '") + source + "'");
    TreeItem* it = NewItem(parent, isDir);
    it->name = name;
    it->source = source;
    it->time = fa.ftLastWriteTime;
    if (added)
        *added = it;
    if (!isDir) {
        it->size = (static_cast<uint64_t>(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
        // A directory record stores the size in 32 bits, and Layout narrows it on the strength of
        // this check. The largest size accepted is 4294967294 bytes.
        if (it->size >= 0xFFFFFFFFull)
            return Fail(err, OPTAVO_EN_FILE_TOO_BIG, std::string("file too big: ") + source);
        ++added_;
        if (progress)
            progress(added_, addedFolders_);
        return true;
    }
    ++addedFolders_;
    if (progress)
        progress(added_, addedFolders_);
    return AddFolderTree(it->source, it, err, progress);
}

bool FileTree::AddFolderTree(const std::string& source, TreeItem* folder, TreeError& err,
                             const std::function<void(DWORD, DWORD)>& progress)
{
    std::string pattern = source;
    // A source such as "C:\" already ends in a separator and must not get a second one.
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    std::string dir = pattern;
    pattern += '*';
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(pattern.c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) {
        // A drive root has no "." entry, so an empty one reports "file not found"; that counts as
        // an empty folder, not as an error.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return true;
        return SysFail(err, OPTAVO_EN_SYSTEM_CALL_FAILED, "cannot list '" + source + "'");
    }
    // The listing is collected and its handle closed before the recursion starts, so deep trees do
    // not hold one search handle for each level.
    std::vector<WIN32_FIND_DATAA> entries;
    do {
        if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, ".."))
            entries.push_back(fd);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    for (const auto& e : entries) {
        // The flag is polled before each entry, so it also stops the nested calls. This class
        // never clears it; the caller must do so before the next operation.
        if (abort.load())
            return Fail(err, OPTAVO_EN_USER_EXCEPTION, "aborted");
        std::string path = dir + e.cFileName;
        if (path.size() >= MAX_PATH)
            return Fail(err, OPTAVO_EN_PATH_TOO_LONG, "path too long: " + path);
        bool isDir = (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        TreeItem* it = NewItem(folder, isDir);
        it->name = e.cFileName;
        it->source = path;
        it->time = e.ftLastWriteTime;
        if (isDir) {
            ++addedFolders_;
            if (progress)
                progress(added_, addedFolders_);
            if (!AddFolderTree(path, it, err, progress))
                return false;
        } else {
            it->size = (static_cast<uint64_t>(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
            if (it->size >= 0xFFFFFFFFull)
                return Fail(err, OPTAVO_EN_FILE_TOO_BIG, "file too big: " + path);
            ++added_;
            if (progress)
                progress(added_, addedFolders_);
        }
    }
    return true;
}

// Counts folder levels with the root as 1, so root/A/B gives 3 and files add nothing. An explicit
// stack replaces recursion.
DWORD FileTree::Depth() const
{
    DWORD best = 1;
    std::vector<std::pair<const TreeItem*, DWORD>> stack{{items_[0].get(), 1}};
    while (!stack.empty()) {
        auto [it, d] = stack.back();
        stack.pop_back();
        best = std::max(best, d);
        for (const TreeItem* c : it->children)
            if (c->folder)
                stack.push_back({c, d + 1});
    }
    return best;
}

// Runs Layout and keeps its error, so that a later BeginRead can report the real cause instead of
// a missing layout.
bool FileTree::BuildLayout(DWORD startBlock, DWORD maxDepth, bool joliet, const char* applicationId,
                           const char* volumeId, TreeError& err)
{
    layoutError_ = TreeError{};
    if (Layout(startBlock, maxDepth, joliet, applicationId, volumeId, err))
        return true;
    layoutError_ = err;
    return false;
}

// The steps depend on each other: names fix the sort orders, these fix the folder numbers, names
// also give the table and directory sizes, sizes give the block addresses, and only then can the
// metadata be written.
bool FileTree::Layout(DWORD startBlock, DWORD maxDepth, bool joliet, const char* applicationId, const char* volumeId,
                      TreeError& err)
{
    CloseFile();
    laidOut_ = false;
    meta_.clear();
    files_.clear();
    // A maxDepth of 0 means no limit.
    if (maxDepth != 0 && Depth() > maxDepth)
        return Fail(err, OPTAVO_EN_RANGE, "the tree is deeper than the allowed directory depth");

    // Names, unique within each folder, and the two sort orders.
    for (auto& up : items_) {
        TreeItem* dir = up.get();
        if (!dir->folder)
            continue;
        std::vector<std::string> isoSeen;
        std::vector<std::wstring> jolSeen;
        for (TreeItem* c : dir->children) {
            for (int serial = 0;; ++serial) {
                // Serial 0 is the plain name; a clash tries "~1", "~2" and so on. Items are named
                // in the order they were added, so the earlier one keeps the plain name.
                c->isoName = IsoName(*c, serial);
                if (std::find(isoSeen.begin(), isoSeen.end(), c->isoName) == isoSeen.end())
                    break;
            }
            isoSeen.push_back(c->isoName);
            for (int serial = 0;; ++serial) {
                c->jolietName = JolietName(*c, serial);
                // Joliet names keep their case but must differ without it: after "Song.mp3",
                // "song.mp3" becomes "song~1.mp3;1".
                std::wstring key = Upper(c->jolietName);
                if (std::find(jolSeen.begin(), jolSeen.end(), key) == jolSeen.end()) {
                    jolSeen.push_back(key);
                    break;
                }
            }
        }
    }
    // Sorts a copy; children itself keeps the order of adding, on which the serials depend.
    auto isoSorted = [](const TreeItem* d) {
        std::vector<TreeItem*> v = d->children;
        std::stable_sort(v.begin(), v.end(),
                         [](const TreeItem* a, const TreeItem* b) { return IsoLess(a->isoName, b->isoName); });
        return v;
    };
    auto jolSorted = [](const TreeItem* d) {
        std::vector<TreeItem*> v = d->children;
        std::stable_sort(v.begin(), v.end(),
                         [](const TreeItem* a, const TreeItem* b) { return a->jolietName < b->jolietName; });
        return v;
    };
    TreeItem* root = items_[0].get();
    std::vector<TreeItem*> isoDirs{root}, jolDirs{root};
    // The list grows while it is walked, hence the index instead of iterators. The result is
    // breadth first with sorted siblings, the order a path table needs, and parents come before
    // their children.
    for (size_t i = 0; i < isoDirs.size(); ++i)
        for (TreeItem* c : isoSorted(isoDirs[i]))
            if (c->folder)
                isoDirs.push_back(c);
    for (size_t i = 0; i < jolDirs.size(); ++i)
        for (TreeItem* c : jolSorted(jolDirs[i]))
            if (c->folder)
                jolDirs.push_back(c);
    // Path tables store the parent's number in 16 bits, so this must precede the casts below. Both
    // lists hold the same folders, so one check covers both.
    if (isoDirs.size() > 0xFFFF)
        return Fail(err, OPTAVO_EN_RANGE, "too many folders");
    for (size_t i = 0; i < isoDirs.size(); ++i)
        isoDirs[i]->isoDirNumber = static_cast<uint16_t>(i + 1);
    for (size_t i = 0; i < jolDirs.size(); ++i)
        jolDirs[i]->jolDirNumber = static_cast<uint16_t>(i + 1);

    // Sizes of path tables and directories.
    uint32_t isoPt = 0, jolPt = 0;
    for (TreeItem* d : isoDirs) {
        // The root's identifier is a single zero byte, so its entry takes 8 + 1 + 1 = 10 bytes. A
        // folder "MUSIC" takes 8 + 5 + 1 = 14, or 8 + 10 = 18 in the Joliet table.
        size_t n = d == root ? 1 : d->isoName.size();
        isoPt += static_cast<uint32_t>(8 + n + (n & 1));
    }
    for (TreeItem* d : jolDirs) {
        size_t n = d == root ? 1 : 2 * d->jolietName.size();
        jolPt += static_cast<uint32_t>(8 + n + (n & 1));
    }
    auto dirBytes = [](const std::vector<size_t>& idLens) {
        uint32_t off = 68;  // "." and ".."
        for (size_t n : idLens) {
            uint32_t len = RecordLen(n);
            if (off % kBlock + len > kBlock)
                off = (off / kBlock + 1) * kBlock;
            off += len;
        }
        return BlocksOf(off) * kBlock;
    };
    for (TreeItem* d : isoDirs) {
        std::vector<size_t> lens;
        for (TreeItem* c : d->children)
            lens.push_back(c->isoName.size());
        d->isoDirSize = dirBytes(lens);
    }
    if (joliet)
        for (TreeItem* d : jolDirs) {
            std::vector<size_t> lens;
            for (TreeItem* c : d->children)
                lens.push_back(2 * c->jolietName.size());
            d->jolDirSize = dirBytes(lens);
        }

    // Blocks.
    uint64_t cur = 16 + (joliet ? 3 : 2);
    // cur counts blocks of the image without startBlock. With Joliet and path tables of one block
    // each, the tables lie at 19, 20, 21 and 22 and the primary root directory at 23; with
    // startBlock 1000 its stored address is 1023.
    const uint64_t isoL = cur;
    cur += BlocksOf(isoPt);
    const uint64_t isoM = cur;
    cur += BlocksOf(isoPt);
    uint64_t jolL = 0, jolM = 0;
    if (joliet) {
        jolL = cur;
        cur += BlocksOf(jolPt);
        jolM = cur;
        cur += BlocksOf(jolPt);
    }
    for (TreeItem* d : isoDirs) {
        d->isoDirExtent = static_cast<uint32_t>(cur + startBlock);
        cur += d->isoDirSize / kBlock;
    }
    if (joliet)
        for (TreeItem* d : jolDirs) {
            d->jolDirExtent = static_cast<uint32_t>(cur + startBlock);
            cur += d->jolDirSize / kBlock;
        }
    const uint64_t metaBlocks = cur;
    for (TreeItem* d : isoDirs)
        for (TreeItem* c : isoSorted(d))
            if (!c->folder) {
                // An empty file gets the address of whatever follows it, as cur does not move.
                // files_ must keep exactly this order, because Read delivers the data by walking
                // it.
                c->extent = static_cast<uint32_t>(cur + startBlock);
                cur += BlocksOf(c->size);
                files_.push_back(c);
            }
    // Extents narrowed above may have wrapped by now; failing here keeps them from being used.
    if (cur + startBlock > 0xFFFFFFFFull)
        return Fail(err, OPTAVO_EN_FILE_TOO_BIG, "image too big");
    const uint32_t total = static_cast<uint32_t>(cur);
    imageSize_ = static_cast<uint64_t>(total) * kBlock;

    // Metadata blocks.
    try {
        // The zero fill matters: pad bytes, gaps between records and the system area are not
        // written again.
        meta_.assign(metaBlocks * kBlock, 0);
    } catch (const std::bad_alloc&) {
        return Fail(err, OPTAVO_EN_MEMORY_ALLOCATION_FAILED, "out of memory");
    }
    const FILETIME now = Now();
    auto descriptor = [&](uint8_t* p, bool sup) {
        p[0] = sup ? 2 : 1;
        memcpy(p + 1, "CD001", 5);
        p[6] = 1;
        std::wstring vol = Widen(volumeId ? volumeId : ""), app = Widen(applicationId ? applicationId : "");
        if (sup) {
            PutW(p + 8, 32, L"");
            PutW(p + 40, 32, vol);
            // These three bytes are "%/E", the Joliet escape sequence by which readers recognise
            // the UCS-2 tree.
            p[88] = 0x25;
            p[89] = 0x2F;
            p[90] = 0x45;
            PutW(p + 190, 128, L"");
            PutW(p + 318, 128, L"");
            PutW(p + 446, 128, L"");
            PutW(p + 574, 128, app);
            PutW(p + 702, 37, L"");
            PutW(p + 739, 37, L"");
            PutW(p + 776, 37, L"");
        } else {
            PutA(p + 8, 32, "");
            PutA(p + 40, 32, AsciiField(volumeId));
            PutA(p + 190, 128, "");
            PutA(p + 318, 128, "");
            PutA(p + 446, 128, "");
            PutA(p + 574, 128, AsciiField(applicationId));
            PutA(p + 702, 37, "");
            PutA(p + 739, 37, "");
            PutA(p + 776, 37, "");
        }
        Put32Both(p + 80, total + startBlock);
        Put16Both(p + 120, 1);
        Put16Both(p + 124, 1);
        Put16Both(p + 128, kBlock);
        // The table size is in bytes, not blocks. The two table addresses that follow are each
        // stored in one byte order only, that of the table they point to.
        Put32Both(p + 132, sup ? jolPt : isoPt);
        Put32LE(p + 140, static_cast<uint32_t>((sup ? jolL : isoL) + startBlock));
        Put32BE(p + 148, static_cast<uint32_t>((sup ? jolM : isoM) + startBlock));
        const uint8_t self = 0;
        // The root record is 34 bytes long and ends exactly where the next field starts, at 190.
        PutRecord(p + 156, sup ? root->jolDirExtent : root->isoDirExtent, sup ? root->jolDirSize : root->isoDirSize,
                  root->time, true, &self, 1);
        PutDate17(p + 813, &now);
        PutDate17(p + 830, &now);
        PutDate17(p + 847, nullptr);
        PutDate17(p + 864, nullptr);
        p[881] = 1;
    };
    uint8_t* m = meta_.data();
    descriptor(m + 16 * kBlock, false);
    uint64_t term = 17;
    if (joliet) {
        descriptor(m + 17 * kBlock, true);
        term = 18;
    }
    // The terminator directly follows the last descriptor: block 17 without Joliet, 18 with it.
    uint8_t* t = m + term * kBlock;
    t[0] = 255;
    memcpy(t + 1, "CD001", 5);
    t[6] = 1;

    auto pathTables = [&](const std::vector<TreeItem*>& dirs, bool sup, uint64_t lBlock, uint64_t mBlock) {
        uint8_t* l = m + lBlock * kBlock;
        uint8_t* b = m + mBlock * kBlock;
        for (TreeItem* d : dirs) {
            std::string id = d == root ? std::string(1, '\0') : (sup ? JolietBytes(d->jolietName) : d->isoName);
            uint32_t ext = sup ? d->jolDirExtent : d->isoDirExtent;
            // The root counts as its own parent, number 1.
            uint16_t par = d == root ? 1 : (sup ? d->parent->jolDirNumber : d->parent->isoDirNumber);
            for (int pass = 0; pass < 2; ++pass) {
                // A reference, so that advancing p moves l or b itself and both tables grow in
                // step.
                uint8_t*& p = pass ? b : l;
                p[0] = static_cast<uint8_t>(id.size());
                p[1] = 0;
                if (pass) {
                    Put32BE(p + 2, ext);
                    Put16BE(p + 6, par);
                } else {
                    Put32LE(p + 2, ext);
                    Put16LE(p + 6, par);
                }
                memcpy(p + 8, id.data(), id.size());
                p += 8 + id.size() + (id.size() & 1);
            }
        }
    };
    pathTables(isoDirs, false, isoL, isoM);
    if (joliet)
        pathTables(jolDirs, true, jolL, jolM);

    auto directory = [&](TreeItem* d, bool sup) {
        uint32_t ext = sup ? d->jolDirExtent : d->isoDirExtent;
        uint32_t size = sup ? d->jolDirSize : d->isoDirSize;
        // Takes startBlock off again to turn the disc address into an offset in meta_.
        uint8_t* p = m + static_cast<uint64_t>(ext - startBlock) * kBlock;
        TreeItem* par = d == root ? root : d->parent;
        const uint8_t dot = 0, dotdot = 1;
        uint32_t off = PutRecord(p, ext, size, d->time, true, &dot, 1);
        off += PutRecord(p + off, sup ? par->jolDirExtent : par->isoDirExtent, sup ? par->jolDirSize : par->isoDirSize,
                         par->time, true, &dotdot, 1);
        for (TreeItem* c : sup ? jolSorted(d) : isoSorted(d)) {
            std::string id = sup ? JolietBytes(c->jolietName) : c->isoName;
            uint32_t len = RecordLen(id.size());
            // A record may not cross a block boundary. At offset 2030 a record of 46 bytes would
            // end at 2076, so it starts at 2048 and the gap remains zero.
            if (off % kBlock + len > kBlock)
                off = (off / kBlock + 1) * kBlock;
            uint32_t cext = c->folder ? (sup ? c->jolDirExtent : c->isoDirExtent) : c->extent;
            uint32_t csize = c->folder ? (sup ? c->jolDirSize : c->isoDirSize) : static_cast<uint32_t>(c->size);
            off += PutRecord(p + off, cext, csize, c->time, c->folder, reinterpret_cast<const uint8_t*>(id.data()),
                             id.size());
        }
    };
    for (TreeItem* d : isoDirs)
        directory(d, false);
    if (joliet)
        for (TreeItem* d : jolDirs)
            directory(d, true);
    // Must be set before BeginRead, which refuses to start without a layout.
    laidOut_ = true;
    return BeginRead(err);
}

// Also clears the two counters, so that Read does not go on in the middle of a file after a
// restart.
void FileTree::CloseFile()
{
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    fileLeft_ = padLeft_ = 0;
}

bool FileTree::BeginRead(TreeError& err)
{
    // A failed layout is reported with its own error; the general message is for a tree that was
    // never laid out or has changed since.
    if (!laidOut_ && layoutError_.en) {
        err = layoutError_;
        return false;
    }
    if (!laidOut_)
        return Fail(err, OPTAVO_EN_INVALID_STATE, "the image layout has not been built");
    CloseFile();
    readPos_ = 0;
    fileIndex_ = 0;
    return true;
}

bool FileTree::Read(void* buffer, DWORD count, TreeError& err)
{
    if (!laidOut_)
        return Fail(err, OPTAVO_EN_INVALID_STATE, "the image layout has not been built");
    // Checked before anything is copied, so a request that is too long delivers nothing.
    if (count > imageSize_ - readPos_)
        return Fail(err, OPTAVO_EN_RANGE, "read beyond the end of the image");
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Each pass delivers one piece: metadata, file data or padding, or else opens the next file.
    // The state outlives the call, so reads may end anywhere. A file of 5000 bytes read in blocks
    // gives 2048, 2048, and then 904 data bytes with 1144 zeros.
    while (count > 0) {
        if (abort.load())
            return Fail(err, OPTAVO_EN_USER_EXCEPTION, "aborted");
        DWORD n;
        if (readPos_ < meta_.size()) {
            n = static_cast<DWORD>(std::min<uint64_t>(count, meta_.size() - readPos_));
            memcpy(out, meta_.data() + readPos_, n);
        } else if (fileLeft_ > 0) {
            n = static_cast<DWORD>(std::min<uint64_t>(count, fileLeft_));
            DWORD got = 0;
            // fileIndex_ was already advanced when the file was opened, so the current file is at
            // fileIndex_ - 1.
            if (!ReadFile(file_, out, n, &got, nullptr))
                return SysFail(err, OPTAVO_EN_SYSTEM_CALL_FAILED,
                               "cannot read '" + files_[fileIndex_ - 1]->source + "'");
            // The file shrank after it was added, and its size is already fixed in the
            // directories. ReadFile itself succeeded, so an error code is set for SysFail to pick
            // up. A file that grew is simply cut at its recorded size.
            if (got != n) {
                SetLastError(ERROR_HANDLE_EOF);
                return SysFail(err, OPTAVO_EN_SYSTEM_CALL_FAILED,
                               "file became shorter: '" + files_[fileIndex_ - 1]->source + "'");
            }
            fileLeft_ -= n;
            if (fileLeft_ == 0) {
                CloseHandle(file_);
                file_ = INVALID_HANDLE_VALUE;
            }
        } else if (padLeft_ > 0) {
            n = static_cast<DWORD>(std::min<uint64_t>(count, padLeft_));
            memset(out, 0, n);
            padLeft_ -= n;
        } else {
            if (fileIndex_ >= files_.size())
                return Fail(err, OPTAVO_EN_RANGE, "read beyond the end of the image");
            TreeItem* f = files_[fileIndex_++];
            // An empty file owns no blocks, so it is passed over without being opened.
            if (f->size == 0)
                continue;
            // Sharing only for reading makes the open fail while another program has the file open
            // for writing, and keeps writers out until it is closed.
            file_ = CreateFileA(f->source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            if (file_ == INVALID_HANDLE_VALUE)
                return SysFail(err, OPTAVO_EN_SYSTEM_CALL_FAILED, "cannot open '" + f->source + "'");
            fileLeft_ = f->size;
            // Zeros up to the next block boundary: 5000 bytes take 3 blocks, so 6144 - 5000 =
            // 1144.
            padLeft_ = static_cast<uint64_t>(BlocksOf(f->size)) * kBlock - f->size;
            continue;
        }
        out += n;
        count -= n;
        readPos_ += n;
    }
    return true;
}

}  // namespace optavo
