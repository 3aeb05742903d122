/*
 * Turns the navigation files of a DVD-Video folder into title sets, program chains and cells, then
 * hands the cells of the selected chain to a VOB reader. OpenNavigation drives the parsing: it
 * reads the manager file if there is one, lists the title sets, and parses each set down to its
 * cells. Titles are numbered from 0 by counting chains through the set list, so the list order and
 * the chain counts decide what a title number means. BuildCellList needs a selected set and chain,
 * and must succeed before ReadSelectionBytes has anything to read. Log and parser methods take
 * recursive locks, because they call each other while holding them.
 */
#include "DPIfoParser.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

namespace dvdnav {

namespace {

// A title set may not describe more cells than this over all its program chains;
// chains that share their bytes could otherwise multiply a small file into gigabytes.
constexpr size_t kMaxCellsPerTitleSet = 65535;

// The result is cut to size - 1 characters and ends in a NUL; a null source gives an empty string.
void CopyText(char* dst, size_t size, const char* src) {
    std::snprintf(dst, size, "%s", src ? src : "");
}

// The cast matters: isalnum is undefined for the negative values a plain char can hold.
// OpenNavigation uses this test to strip the file name from the end of a path.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
}

// Keeps the separator, so a name can be appended directly: "D:\VIDEO_TS\X.IFO" gives
// "D:\VIDEO_TS\" and "D:X.IFO" gives "D:". A bare name gives an empty string, which leaves the
// appended name relative to the current directory.
std::string DriveAndDirectory(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    if (cut != std::string::npos) return path.substr(0, cut + 1);
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return std::string();
}

// Presence is tested by opening for reading, so a file that exists but cannot be opened counts as
// absent.
bool CanOpen(const std::string& path) {
    CDPFileIO32 f;
    return SUCCEEDED(f.Open(path.c_str(), GENERIC_READ));
}

}  // namespace

// ---- time --------------------------------------------------------------------------

DPTime DecodeDvdTime(const uint8_t b[4]) {
    // Each byte holds two decimal digits, one per half: 0x59 gives 5 * 10 + 9 = 59. The digits are
    // not checked, so 0xFF gives 165.
    auto bcd = [](uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); };
    DPTime t;
    int hours = bcd(b[0]), minutes = bcd(b[1]), seconds = bcd(b[2]);
    // The top two bits of this byte are the frame rate code, so the tens digit has only two bits.
    // 0x52 means rate code 1 and 1 * 10 + 2 = 12 frames.
    int frames = ((b[3] >> 4) & 0x03) * 10 + (b[3] & 0x0F);
    // Hours go in the lowest byte and frames in the highest: 01:02:03 with 4 frames gives
    // 0x04030201.
    t.decoded = uint32_t(hours & 0xFF) | (uint32_t(minutes & 0xFF) << 8) | (uint32_t(seconds & 0xFF) << 16) |
                (uint32_t(frames & 0xFF) << 24);
    t.time100ns = (int64_t(hours) * 3600 + minutes * 60 + seconds) * 10000000LL;
    // Adds the frames in units of 100 ns: 400000 is 1/25 s, 333333 is 1/30 s and 333667 is
    // 1001/30000 s. Twelve frames at code 1 add 4800000, or 0.48 s. With rate code 0 the length of
    // a frame is unknown, so the frames stay in t.decoded but add no time.
    switch (b[3] >> 6) {
    case 1: t.frameRateCode = 1; t.time100ns += frames * 400000LL; break;
    case 2: t.frameRateCode = 2; t.time100ns += frames * 333333LL; break;
    case 3: t.frameRateCode = 4; t.time100ns += frames * 333667LL; break;
    default: t.frameRateCode = 8; break;
    }
    return t;
}

// ---- log ---------------------------------------------------------------------------

HRESULT CDPLog::SetFile(const char* path) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!path) {
        // A null path returns E_POINTER but still takes effect: it ends file mode, and later
        // formatted lines go to memory again.
        m_fileMode = false;
        return E_POINTER;
    }
    m_file = path;
    m_fileMode = true;
    return S_OK;
}

HRESULT CDPLog::AddFormatted(const char* format, ...) {
    if (!format) return E_POINTER;
    char line[512];
    va_list ap;
    va_start(ap, format);
    // Lines longer than 511 characters are cut here. The formatting uses only local data, so it is
    // done before the lock is taken.
    std::vsnprintf(line, sizeof(line), format, ap);
    va_end(ap);
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_fileMode) {
        // The file is opened for appending and closed again for each line, so the lines already
        // logged are on file if the program stops. Lines written this way are not kept in m_lines,
        // so Count, Line and SaveAll do not see them.
        FILE* f = std::fopen(m_file.c_str(), "at");
        if (!f) return E_ACCESSDENIED;
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
        return S_OK;
    }
    Add(line);
    return S_OK;
}

// Narrows one character at a time: codes below 0x100 keep their value as a byte, others become
// '?'. The text is cut at 259 characters to leave room for the NUL. It goes to memory through Add,
// in file mode too.
void CDPLog::AddWide(const wchar_t* line) {
    if (!line) return;
    char narrow[260];
    size_t n = 0;
    for (; line[n] && n + 1 < sizeof(narrow); ++n)
        narrow[n] = (line[n] < 0x100) ? static_cast<char>(line[n]) : '?';
    narrow[n] = 0;
    Add(narrow);
}

void CDPLog::Add(const char* line) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // When memory runs out the line is dropped, so that logging does not throw into the code that
    // reports a problem.
    try {
        m_lines.emplace_back(line ? line : "");
    } catch (...) {
    }
}

void CDPLog::AddError(HRESULT hr) {
    std::string text = ResultText(hr);
    AddFormatted("Error[0x%x], desc.[%s].", static_cast<unsigned>(hr), text.c_str());
}

int CDPLog::Count() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return static_cast<int>(m_lines.size());
}

// Returns a copy, which stays valid after Clear or further lines. An index out of range gives an
// empty string.
std::string CDPLog::Line(int index) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (index < 0 || index >= static_cast<int>(m_lines.size())) return std::string();
    return m_lines[index];
}

// Returns 0 when done, -1 for no path and -2 when the file cannot be opened. An existing file is
// replaced, and the lines stay in memory.
int CDPLog::SaveAll(const char* path) {
    if (!path) return -1;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    FILE* f = std::fopen(path, "wt");
    if (!f) return -2;
    for (const auto& l : m_lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
    return 0;
}

void CDPLog::Clear() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_lines.clear();
}

// ---- text data ---------------------------------------------------------------------

HRESULT ParseTextData(ByteView block, std::vector<DPTextLanguageUnit>& units) {
    units.clear();
    if (block.size() < 9) return E_INVALIDARG;
    uint8_t unitCount = 0;
    // Only a block with exactly one language unit is decoded. Other counts, or a block too short
    // to hold the count, give S_OK with no units, so the caller must not expect an element.
    if (!block.U8(15, unitCount) || unitCount != 1) return S_OK;

    DPTextLanguageUnit unit;
    uint16_t count = 0;
    uint32_t endAddress = 0;
    if (!block.U16(0x14, unit.languageCode) || !block.U32(16, endAddress) || !block.U16(232, count))
        return E_INVALIDARG;
    // Item pointers and strings must lie inside the block.
    size_t pointers = 236;
    // Counts the four-byte entries that fit after offset 236: a block of 300 bytes has room for
    // (300 - 236) / 4 = 16. The size test comes first because the unsigned subtraction would wrap
    // for a shorter block.
    size_t havePointers = block.size() > pointers ? (block.size() - pointers) / 4 : 0;
    if (count > havePointers) count = static_cast<uint16_t>(havePointers);
    size_t begin = pointers + 4 * size_t(count);
    size_t end = endAddress < block.size() ? size_t(endAddress) : block.size();

    std::vector<std::string> strings;
    try {
        if (end > begin) {
            const char* p = reinterpret_cast<const char*>(block.data()) + begin;
            size_t n = end - begin;
            size_t start = 0;
            // Runs one step past the last byte so that a string without a closing tab is stored
            // too. "A", tab, "B" has n = 3 and is cut at i = 1 and i = 3, giving two strings.
            for (size_t i = 0; i <= n; ++i) {
                if (i == n || p[i] == '\t') {
                    if (i == n && i == start) break;  // nothing after the last tab
                    std::string s(p + start, i - start);
                    s = s.c_str();  // disc text ends at its first NUL
                    // An empty string before a tab is stored as one space. It has to take a place
                    // in the list, because the entries below pick up their strings by order.
                    strings.push_back(s.empty() && i < n ? std::string(" ") : s);
                    start = i + 1;
                }
            }
        }

        size_t next = 0;
        // The entries are a flat list that describes a tree. Kind 1 names the disc, kind 2 opens
        // an item, kind 4 opens a sub-item of the latest item, and kinds above 5 attach to
        // whichever of these came last. The remaining kinds close the level, so texts after them
        // are dropped until a new level opens.
        enum Level { None, Disc, Item, SubItem } level = None;
        for (size_t k = 0; k < count; ++k) {
            size_t at = pointers + 4 * k;
            uint8_t kind = block.At(at);
            bool hasText = block.At(at + 2) != 0 || block.At(at + 3) != 0;
            std::string text;
            // The entry's offset is only tested for zero; the string itself is the next unused
            // one. This must happen before the kind is examined, since an entry that is then
            // dropped still uses up its string.
            if (hasText && next < strings.size()) text = strings[next++];
            if (kind == 1) {
                unit.discText = text;
                level = Disc;
            } else if (kind == 2) {
                unit.items.emplace_back();
                unit.items.back().name = text;
                level = Item;
            } else if (kind == 4) {
                // A sub-item before any item has no parent, and back() on an empty vector would be
                // undefined.
                if (unit.items.empty()) {
                    level = None;
                } else {
                    unit.items.back().subItems.emplace_back();
                    unit.items.back().subItems.back().name = text;
                    level = SubItem;
                }
            } else if (kind <= 5) {
                level = None;
            } else {
                DPTextEntry e;
                e.kind = kind;
                e.text = text;
                if (level == Disc) unit.texts.push_back(e);
                else if (level == Item) unit.items.back().texts.push_back(e);
                else if (level == SubItem) unit.items.back().subItems.back().texts.push_back(e);
            }
        }
        units.push_back(std::move(unit));
    } catch (const std::bad_alloc&) {
        units.clear();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// ---- video manager -----------------------------------------------------------------

void CDPIfoVideoManager::Clear() {
    path.clear();
    folder.clear();
    block.clear();
    header = Header();
    titleTable.clear();
    textUnits.clear();
}

HRESULT CDPIfoVideoManager::Read(const std::string& anyPathInFolder) {
    Clear();
    std::string dir = DriveAndDirectory(anyPathInFolder);
    if (dir.size() >= kMaxPath) return E_FAIL;
    std::string vmgPath = dir + "VIDEO_TS.IFO";
    if (vmgPath.size() >= kMaxPath) return E_FAIL;

    CDPFileIO32 f;
    // S_FALSE sets a folder without a manager file apart from one whose manager file is bad. It is
    // a success code, so callers must compare with S_OK instead of using SUCCEEDED.
    if (FAILED(f.Open(vmgPath.c_str(), GENERIC_READ))) return S_FALSE;
    int64_t size = f.Size64();
    // The bounds come before the allocation and before the narrowing to int32_t in the read below.
    if (size <= 11 || size > kMaxIfoSize) return E_FAIL;
    try {
        block.resize(static_cast<size_t>(size));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (f.ReadSequential(block.data(), static_cast<int32_t>(size)) != size) {
        block.clear();
        return E_FAIL;
    }
    HRESULT hr = Parse(ByteView(reinterpret_cast<const uint8_t*>(block.data()), block.size()));
    if (FAILED(hr)) return hr;
    // Set only after a good parse. A failed parse can leave header fields and table entries
    // behind, which is why OpenNavigation calls Clear when this method does not return S_OK.
    folder = dir;
    path = vmgPath;
    return S_OK;
}

HRESULT CDPIfoVideoManager::Parse(ByteView file) {
    titleTable.clear();
    textUnits.clear();
    header = Header();
    if (file.size() < 12 || std::memcmp(file.data(), "DVDVIDEO-VMG", 12) != 0) return E_FAIL;
    // The header's last field is the byte at 0x103: 260 bytes.
    if (file.size() < 0x104) return E_INVALIDARG;

    Header& h = header;
    std::memcpy(h.identifier, file.data(), 12);
    h.lastSectorOfSet = file.Be32(0x0C);
    h.lastSectorOfFile = file.Be32(0x1C);
    h.version = file.Be16(0x20);
    h.category[0] = file.At(0x22);
    h.category[1] = file.At(0x23);
    h.volumes = file.Be16(0x24);
    h.volumeNumber = file.Be16(0x26);
    h.side = file.At(0x2A);
    h.titleSets = file.Be16(0x3E);
    std::memcpy(h.providerId, file.data() + 0x40, 32);
    std::memcpy(h.bytes60, file.data() + 0x60, 8);
    h.headerEnd = file.Be32(0x80);
    h.firstPlay = file.Be32(0x84);
    h.menuVobs = file.Be32(0xC0);
    h.titleTable = file.Be32(0xC4);
    h.menuPgcs = file.Be32(0xC8);
    h.parental = file.Be32(0xCC);
    h.titleSetAttributes = file.Be32(0xD0);
    h.textData = file.Be32(0xD4);
    h.menuCells = file.Be32(0xD8);
    h.menuVobuMap = file.Be32(0xDC);
    h.menuVideoAttributes = file.Be16(0x100);
    h.byte103 = file.At(0x103);

    // Title table.
    uint64_t tt = uint64_t(h.titleTable) * kSectorSize;
    // The table's own header takes eight bytes. Testing tt against the size first keeps the
    // unsigned subtraction from wrapping.
    if (h.titleTable == 0 || tt >= file.size() || file.size() - tt <= 7) return E_FAIL;
    ByteView table = file.From(static_cast<size_t>(tt));
    uint16_t count = table.Be16(0);
    uint32_t endAddress = table.Be32(4);
    if (uint64_t(endAddress) + 4 > table.size()) return E_FAIL;
    try {
        for (size_t i = 0; i < count; ++i) {
            // Entries of 12 bytes follow the 8-byte table header, so entry 2 starts at 8 + 24 =
            // 32.
            size_t at = 8 + 12 * i;
            if (!table.Has(at, 12)) break;  // entries end with the bytes read
            DPTitleTableEntry e;
            e.playbackType = table.At(at);
            e.angles = table.At(at + 1);
            e.chapters = table.Be16(at + 2);
            e.parentalMask = table.Be16(at + 4);
            e.titleSet = table.At(at + 6);
            e.titleInSet = table.At(at + 7);
            e.titleSetStartSector = table.Be32(at + 8);
            titleTable.push_back(e);
        }
    } catch (...) {
        return E_OUTOFMEMORY;
    }

    // Text data.
    if (h.textData != 0) {
        uint64_t td = uint64_t(h.textData) * kSectorSize;
        if (td >= file.size() || file.size() - td < 8) return E_FAIL;
        // Disc text is optional: if it cannot be decoded it is dropped and the manager stays
        // usable. A text pointer that leads outside the file, tested above, fails the whole parse.
        if (FAILED(ParseTextData(file.From(static_cast<size_t>(td)), textUnits))) textUnits.clear();
    }
    return S_OK;
}

// ---- title set ---------------------------------------------------------------------

void CDPTitleSet::MarkUnreadable(size_t titles) {
    // Throws away what a partial parse left behind and puts empty chains in its place. Titles are
    // counted by chains, so these hold the numbers of the titles that could not be read.
    audio.clear();
    subpictures.clear();
    subpictureNames.clear();
    chains.clear();
    chains.resize(titles);
    for (DPProgramChain& c : chains) c.unreadable = true;
}

HRESULT CDPTitleSet::ReadFile() {
    CDPFileIO32 f;
    HRESULT hr = f.Open(navPath.c_str(), GENERIC_READ);
    if (FAILED(hr)) return hr;
    int64_t size = f.Size64();
    // Size64 gives -1 when the size is unknown, so that case ends here as well.
    if (size < 4096) return E_PENDING;
    if (size > kMaxIfoSize) return E_FAIL;
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (f.ReadSequential(bytes.data(), static_cast<int32_t>(size)) != size) return E_FAIL;
    return Parse(ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

HRESULT CDPTitleSet::Parse(ByteView file) {
    if (file.size() < 4096) return E_PENDING;
    if (std::memcmp(file.data(), "DVDVIDEO-VTS", 12) != 0) return E_PENDING;
    // Ten pointers of four bytes from 0xC0: index 2 lies at 0xC8 and index 3 at 0xCC. Those two
    // are used below, for the chapter and chain tables.
    for (int i = 0; i < 10; ++i) sectorPointers[i] = file.Be32(0xC0 + 4 * i);

    // Video attributes.
    uint8_t v0 = file.At(0x200), v1 = file.At(0x201);
    // From the top, the byte holds two bits each for coding mode, TV system and aspect ratio. 0x5C
    // is 01 01 11 00: coding mode 2, TV system 1 (PAL) and 16:9.
    video.codingMode = (v0 >> 6) + 1;
    video.tvSystem = (v0 >> 4) & 3;
    switch ((v0 >> 2) & 3) {
    case 0: video.aspectX = 4; video.aspectY = 3; break;
    case 3: video.aspectX = 16; video.aspectY = 9; break;
    default: video.aspectX = 1; video.aspectY = 1; break;
    }
    static const int kWidths[4] = {720, 704, 352, 352};
    int size = (v1 >> 2) & 3;
    video.width = kWidths[size];
    bool pal = video.tvSystem == 1;
    // Size code 3 is the one with half height: 352 x 288 for PAL and 352 x 240 otherwise. Code 2
    // has the same width at full height.
    video.height = (size == 3) ? (pal ? 288 : 240) : (pal ? 576 : 480);

    HRESULT hr = ParseAudio(file);
    // A set without audio gives S_FALSE, which is not a failure, so parsing goes on.
    if (FAILED(hr)) return hr;
    hr = ParseSubpictures(file);
    if (FAILED(hr)) return hr;

    // The chapter table is not read here, but a set without one is refused.
    if (sectorPointers[2] == 0) return E_FAIL;  // chapter table
    uint64_t at = uint64_t(sectorPointers[3]) * kSectorSize;
    if (at >= file.size()) return E_FAIL;
    return ParseChainTable(file.From(static_cast<size_t>(at)));
}

HRESULT CDPTitleSet::ParseAudio(ByteView file) {
    audio.clear();
    uint8_t count = file.At(0x203);
    if (count == 0) return S_FALSE;
    // Eight is also what the stream ids allow: each coding below has a range of eight, so a ninth
    // AC3 stream would get 0x88, the first DTS id.
    if (count > 8) return E_INVALIDARG;
    if (!file.Has(0x203, 1 + 8 * size_t(count))) return E_INVALIDARG;
    static const char* kCodingNames[8] = {"AC3", "???", "MPEG", "MPEG2x", "LPCM", "???", "DTS", "???"};
    for (int n = 0; n < count; ++n) {
        size_t at = 0x204 + 8 * n;
        uint8_t b0 = file.At(at), b1 = file.At(at + 1);
        DPAudioStream s;
        s.applicationMode = b0 & 3;
        s.multichannelExtension = (b0 >> 4) & 1;
        s.codingMode = b0 >> 5;
        s.quantization = b1 >> 6;
        s.channels = (b1 & 7) + 1;
        int rate = (b1 >> 4) & 3;
        // Rate codes 2 and 3 give 0, so users of sampleRate must be ready for zero.
        s.sampleRate = rate == 0 ? 48000 : rate == 1 ? 96000 : 0;
        // The first letter goes in the low byte: "en", stored as 0x65 0x6E, becomes 0x6E65.
        s.languageCode = uint16_t(file.At(at + 2) | (file.At(at + 3) << 8));
        // The id is the base for the coding plus the stream's place among all audio streams, not
        // among those of its own coding. For the third stream, n = 2, AC3 gives 0x82 and DTS gives
        // 0x8A.
        switch (s.codingMode) {
        case 0: s.streamId = 0x80 + n; break;
        case 2: s.streamId = 0xC0 + n; break;
        case 3: s.streamId = 0xC8 + n; break;
        case 4: s.streamId = 0xA0 + n; break;
        case 5:
        case 6: s.streamId = 0x88 + n; break;
        default: s.streamId = n; break;  // 1 and the reserved 7
        }
        char text[33];
        std::snprintf(text, sizeof(text), "%s %s %dch (0x%02X)", LanguageName(s.languageCode),
                      kCodingNames[s.codingMode], s.channels, s.streamId);
        s.description = text;
        audio.push_back(s);
    }
    return S_OK;
}

HRESULT CDPTitleSet::ParseSubpictures(ByteView file) {
    subpictures.clear();
    subpictureNames.clear();
    uint8_t count = file.At(0x255);
    if (count == 0) return S_OK;
    if (count > 32) return E_INVALIDARG;
    for (int n = 0; n < count; ++n) {
        size_t at = 0x256 + 6 * n;
        // An entry whose first byte is zero ends the list, even if the count promised more.
        if (!file.Has(at, 6) || file.At(at) == 0) break;
        DvdSubpictureInfo info;
        std::memset(&info, 0, sizeof(info));
        info.dwSize = sizeof(DvdSubpictureInfo);
        info.dwStreamId = 0x20 + n;
        info.dwLanguageCode = uint32_t(file.At(at + 2) | (file.At(at + 3) << 8));
        const char* lang = LanguageName(static_cast<uint16_t>(info.dwLanguageCode));
        CopyText(info.szLanguage, sizeof(info.szLanguage), lang);
        subpictures.push_back(info);

        DPSubpictureName name;
        name.subStreamId = 0x20 + n;
        char narrow[129];
        std::snprintf(narrow, sizeof(narrow), "SubPic[0x%2x] - %s", 0x20 + n, lang);
        for (const char* p = narrow; *p; ++p) name.name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
        // Both lists grow by one in each pass, so the same index describes the same stream in
        // each.
        subpictureNames.push_back(name);
    }
    return S_OK;
}

HRESULT CDPTitleSet::ParseChainTable(ByteView table) {
    chains.clear();
    uint16_t count = 0;
    if (!table.U16(0, count) || count == 0) return E_FAIL;
    size_t totalCells = 0;
    for (size_t i = 0; i < count; ++i) {
        // Entries of eight bytes follow an 8-byte header. The last four bytes of an entry give the
        // chain's offset from the start of this table, not of the file.
        size_t at = 8 + 8 * i;
        if (!table.Has(at, 8)) return E_FAIL;
        uint32_t offset = table.Be32(at + 4);
        if (offset >= table.size()) return E_FAIL;
        DPProgramChain chain;
        HRESULT hr = ParseProgramChain(table.From(offset), chain);
        // One bad chain fails the whole set; OpenNavigation then replaces all its chains with
        // unreadable ones.
        if (FAILED(hr)) return hr;
        // These fields come from the table entry and must be set after ParseProgramChain, which
        // starts by resetting the chain.
        chain.searchBytes[0] = table.At(at);
        chain.searchBytes[1] = table.At(at + 1);
        chain.parentalMask = table.Be16(at + 2);
        chain.titleNumber = table.At(at + 1) & 0x7F;
        totalCells += chain.cells.size();
        // A chain has at most 255 cells, so 257 full chains reach the limit exactly and one more
        // cell fails the set.
        if (totalCells > kMaxCellsPerTitleSet) return E_FAIL;
        try {
            chains.push_back(std::move(chain));
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT ParseProgramChain(ByteView pgc, DPProgramChain& chain) {
    chain = DPProgramChain();
    // The fixed part ends at 0xEC. Once it is known to be present, the times, palette and stream
    // controls below can be read without further checks.
    if (!pgc.Has(0, 0xEC)) return E_FAIL;
    uint8_t programs = pgc.At(2), cellCount = pgc.At(3);
    if (programs == 0 || cellCount == 0 || cellCount < programs) return E_FAIL;
    chain.programCount = programs;

    uint8_t tb[4] = {pgc.At(4), pgc.At(5), pgc.At(6), pgc.At(7)};
    DPTime t = DecodeDvdTime(tb);
    chain.playbackTime = t.time100ns;
    chain.playbackDecoded = t.decoded;
    chain.frameRateCode = t.frameRateCode;

    size_t playback = pgc.Be16(0xE8), position = pgc.Be16(0xEA), map = pgc.Be16(0xE6);
    // The three tables lie at offsets from the start of the chain, with 24 bytes per cell, 4 bytes
    // per cell and 1 byte per program. Checking them whole here lets the loops below index freely.
    if (!pgc.Has(playback, 24 * size_t(cellCount)) || !pgc.Has(position, 4 * size_t(cellCount)) ||
        !pgc.Has(map, programs))
        return E_FAIL;

    // Program map: entry cells from 1, never beyond the cells, never going back.
    chain.programMap.resize(programs);
    for (int k = 0; k < programs; ++k) {
        uint8_t entry = pgc.At(map + k);
        if (entry == 0 || entry > cellCount || (k > 0 && entry < chain.programMap[k - 1])) return E_FAIL;
        chain.programMap[k] = entry;
    }

    chain.cells.resize(cellCount);
    for (int c = 0; c < cellCount; ++c) {
        DPCell& cell = chain.cells[c];
        size_t at = playback + 24 * c;
        uint8_t b0 = pgc.At(at);
        cell.cellFlags = b0;
        // Block mode 0 is a cell outside any block, 1 the first of a block, 2 an inner one and 3
        // the last. A first byte of 0x50 is therefore the first cell of an angle block.
        cell.blockMode = b0 >> 6;
        cell.angleBlock = ((b0 >> 4) & 3) == 1;
        cell.seamlessPlayback = (b0 >> 3) & 1;
        cell.interleaved = (b0 >> 2) & 1;
        cell.stcDiscontinuity = (b0 >> 1) & 1;
        cell.seamlessAngle = b0 & 1;
        cell.stillTime = pgc.At(at + 2);
        cell.commandNumber = pgc.At(at + 3);
        uint8_t ct[4] = {pgc.At(at + 4), pgc.At(at + 5), pgc.At(at + 6), pgc.At(at + 7)};
        DPTime d = DecodeDvdTime(ct);
        cell.duration = d.time100ns;
        cell.seconds = double(d.time100ns) / 1e7;
        cell.firstSector = pgc.Be32(at + 8);
        cell.lastSector = pgc.Be32(at + 20);
        // The last sector belongs to the cell, so equal numbers mean a cell of one sector.
        if (cell.lastSector < cell.firstSector) return E_FAIL;
        cell.vobId = pgc.Be16(position + 4 * c);
        cell.cellId = pgc.At(position + 4 * c + 3);
    }

    // Number of angles: the cells of the first block.
    int angles = 1;
    for (int c = 0; c < cellCount; ++c) {
        // Modes 0, 1, 2, 3, 0 give three angles. Later blocks are not counted, and a chain without
        // a block keeps one angle.
        if (chain.cells[c].blockMode != 1) continue;
        int n = 1;
        for (int d = c + 1; d < cellCount && chain.cells[d].blockMode >= 2; ++d) {
            ++n;
            if (chain.cells[d].blockMode == 3) break;
        }
        angles = n;
        break;
    }
    chain.angles = static_cast<uint8_t>(angles);

    // Chapters.
    for (int k = 0; k < programs; ++k) {
        // The map counts cells from 1 and the vector from 0. With map 1, 3, 3 and five cells,
        // program 0 gets cells 0 and 1, program 1 gets none and program 2 gets cells 2 to 4. The
        // map check above keeps the range within the cells.
        int from = chain.programMap[k] - 1;
        int to = (k + 1 < programs) ? chain.programMap[k + 1] - 1 : cellCount;
        for (int c = from; c < to; ++c) chain.cells[c].programIndex = k;
    }

    // Angles and times.
    int nextAngle = 1;
    int64_t running = 0, lastStart = 0, lastEnd = 0;
    for (auto& cell : chain.cells) {
        cell.chainAngles = chain.angles;
        switch (cell.blockMode) {
        case 1: cell.angle = 1; nextAngle = 2; break;
        case 2: cell.angle = static_cast<uint8_t>(nextAngle); nextAngle++; break;
        case 3: cell.angle = static_cast<uint8_t>(nextAngle); break;
        default: cell.angle = 1; break;
        }
        // The angles of a block share one stretch of time, so only angle 1 moves the clock and the
        // others copy its start and end. Durations 10, 5 (angle 1), 6 (angle 2) and 4 give 0-10,
        // 10-15, 10-15 and 15-19. The copied span can differ from the cell's own duration.
        if (cell.angleBlock && cell.blockMode != 0 && cell.angle != 1) {
            cell.startTime = lastStart;
            cell.endTime = lastEnd;
        } else {
            cell.startTime = running;
            cell.endTime = running + cell.duration;
            running = cell.endTime;
            lastStart = cell.startTime;
            lastEnd = cell.endTime;
        }
    }

    for (int i = 0; i < 16; ++i) {
        size_t at = 0xA4 + 4 * i;
        chain.palette[i][0] = 0;
        chain.palette[i][1] = pgc.At(at + 1);
        chain.palette[i][2] = pgc.At(at + 2);
        chain.palette[i][3] = pgc.At(at + 3);
    }
    for (int i = 0; i < 8; ++i) {
        uint8_t b0 = pgc.At(0x0C + 2 * i);
        if (b0 & 0x80) chain.audioControl.push_back({static_cast<uint8_t>(b0 & 7), true});
    }
    for (int i = 0; i < 32; ++i) {
        size_t at = 0x1C + 4 * i;
        uint8_t b0 = pgc.At(at);
        // Streams without the top bit are skipped, so a place in the vector is not the stream
        // number; index keeps that.
        if (!(b0 & 0x80)) continue;
        DPSubpictureControl s;
        s.index = static_cast<uint8_t>(i);
        s.available = true;
        s.wide = pgc.At(at + 1) & 0x1F;
        s.letterbox = pgc.At(at + 2) & 0x1F;
        s.panScan = pgc.At(at + 3) & 0x1F;
        s.standard = b0 & 0x1F;
        chain.subpictureControl.push_back(s);
    }
    return S_OK;
}

// ---- parser ------------------------------------------------------------------------

CDPIfoParser::CDPIfoParser() : m_vobs(new (std::nothrow) CDPVobsReader) {}

// The constructor's nothrow new leaves m_vobs null when memory runs out. Delete accepts null, and
// the methods that use the reader test for it first.
CDPIfoParser::~CDPIfoParser() { delete m_vobs; }

bool CDPIfoParser::HasManagementFile() { return m_hasVmg; }

// Takes no lock itself; ClearTitleSets calls it with the lock held. The value -1 means unknown or
// not selected, which the GetSelection methods test for.
void CDPIfoParser::ClearSelection() {
    m_titleSize = m_titleDuration = m_chapterSize = m_chapterDuration = -1;
    m_title = m_setIndex = m_chainIndex = m_chapter = -1;
    m_selSet = nullptr;
    m_selChain = nullptr;
}

void CDPIfoParser::ClearTitleSets() {
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    // Goes first because a selection refers to elements of m_titleSets, which are destroyed below.
    ClearSelection();
    if (m_vobs) m_vobs->Reset();
    m_titleSets.clear();
    // Zero makes TitleCountLocked count again.
    m_titleCount = 0;
}

HRESULT CDPIfoParser::OpenNavigation(const char* path) {
    if (!path) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    ClearTitleSets();
    m_parsed = false;
    m_hasVmg = false;

    m_hasVmg = m_vmg.Read(path) == S_OK;
    if (!m_hasVmg) m_vmg.Clear();

    std::string p(path);
    size_t n = p.size();
    while (n > 0 && IsNameChar(p[n - 1])) --n;
    // What remains after dropping trailing name characters is the folder:
    // "D:\VIDEO_TS\VTS_01_0.IFO" gives "D:\VIDEO_TS\". A folder passed on its own must end in a
    // separator, or its last part is taken for a file name.
    m_folder = p.substr(0, n);

    HRESULT hr = FindTitleSets();
    if (FAILED(hr)) {
        m_titleSets.clear();
        return hr;
    }
    for (auto& ts : m_titleSets) {
        // A set that cannot be parsed does not stop the others. Without a manager file its number
        // of titles is unknown, and it then adds none.
        if (FAILED(ts.ReadFile())) {
            m_log.AddFormatted("Error: Can't parse Ifo file: [%s]", ts.navPath.c_str());
            // Its titles keep their places, so that every later title keeps its number.
            size_t titles = 0;
            if (m_hasVmg)
                for (const DPTitleTableEntry& e : m_vmg.titleTable)
                    if (e.titleSet == ts.number) ++titles;
            ts.MarkUnreadable(titles);
        }
    }
    m_parsed = true;
    return hr;
}

HRESULT CDPIfoParser::FindTitleSets() {
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    m_titleSets.clear();
    char name[16];
    if (m_hasVmg) {
        int count = m_vmg.header.titleSets;
        if (count > 99) return E_FAIL;
        for (int n = 1; n <= count; ++n) {
            std::snprintf(name, sizeof(name), "vts_%02d_0.ifo", n);
            std::string path = m_folder + name;
            CDPFileIO32 f;
            HRESULT hr = f.Open(path.c_str(), GENERIC_READ);
            // The manager file says how many sets there are, so a missing one fails the open. In
            // the branch without a manager file, gaps in the numbering are skipped.
            if (FAILED(hr)) return hr;
            m_titleSets.emplace_back();
            m_titleSets.back().navPath = path;
            m_titleSets.back().number = n;
        }
    } else {
        for (int n = 1; n <= 99; ++n) {
            std::snprintf(name, sizeof(name), "vts_%02d_0.ifo", n);
            std::string path = m_folder + name;
            if (!CanOpen(path)) continue;
            m_titleSets.emplace_back();
            m_titleSets.back().navPath = path;
            m_titleSets.back().number = n;
        }
    }
    for (auto& ts : m_titleSets) {
        // Starts at 1 because part 0 holds menus, not title content. A missing part does not end
        // the search.
        for (int k = 1; k <= 9; ++k) {
            std::snprintf(name, sizeof(name), "vts_%02d_%01d.vob", ts.number, k);
            std::string path = m_folder + name;
            if (CanOpen(path)) ts.vobPaths.push_back(path);
        }
    }
    for (auto it = m_titleSets.begin(); it != m_titleSets.end();) {
        // Sets without a VOB file are removed, so a set's place in the list can differ from its
        // number: with sets 1 and 3 left, index 1 is number 3.
        if (it->vobPaths.empty()) it = m_titleSets.erase(it);
        else ++it;
    }
    return m_titleSets.empty() ? E_FAIL : S_OK;
}

int CDPIfoParser::TitleCountLocked() {
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    // The sum is kept until ClearTitleSets sets it back to zero. The chain counts must therefore
    // be final before the first call.
    if (m_titleCount == 0) {
        int sum = 0;
        for (const auto& ts : m_titleSets) sum += static_cast<int>(ts.chains.size());
        m_titleCount = sum;
    }
    return m_titleCount;
}

HRESULT CDPIfoParser::MapTitle(int title, int& setIndex, int& chainIndex) {
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    if (title < 0 || title >= TitleCountLocked()) return E_FAIL;
    int before = 0, index = 0;
    for (const auto& ts : m_titleSets) {
        int n = static_cast<int>(ts.chains.size());
        // With sets of 2, 0 and 3 chains, title 2 passes the first two sets and gives set index 2,
        // chain 0. On failure the outputs are left untouched.
        if (title < before + n) {
            setIndex = index;
            chainIndex = title - before;
            return S_OK;
        }
        before += n;
        ++index;
    }
    return E_FAIL;
}

// The returned pointers lead into m_titleSets and go stale when ClearTitleSets runs. The chain
// argument may be null; it is not written on failure.
CDPTitleSet* CDPIfoParser::TitleSetOfTitle(int title, DPProgramChain** chain) {
    int s = 0, c = 0;
    if (FAILED(MapTitle(title, s, c))) return nullptr;
    auto it = m_titleSets.begin();
    std::advance(it, s);
    if (chain) *chain = &it->chains[c];
    return &*it;
}

HRESULT CDPIfoParser::BuildCellList() {
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    if (!m_vobs) return E_OUTOFMEMORY;
    // Resetting before the selection is tested means that a failed call does not leave the
    // previous title in the reader.
    m_vobs->Reset();
    if (!m_selSet || !m_selChain) return E_INVALIDARG;
    for (const auto& cell : m_selChain->cells) {
        if (!cell.selected || cell.angle != m_selChain->currentAngle) continue;
        // The reader is given an end one past the last sector. The sum is done in 64 bits because
        // 0xFFFFFFFF + 1 would wrap to 0 in 32.
        HRESULT hr = m_vobs->AddCell(cell.firstSector, int64_t(cell.lastSector) + 1, cell.vobId, cell.startTime,
                                     cell.endTime, cell.duration);
        if (FAILED(hr)) return hr;
    }
    for (const auto& path : m_selSet->vobPaths) {
        HRESULT hr = m_vobs->AddFile(path.c_str());
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = m_vobs->Open();
    if (FAILED(hr)) return hr;
    // Whatever code Check fails with, the caller sees DP_E_TITLE_UNREADABLE, which sets this case
    // apart from failures to add or open files.
    return FAILED(m_vobs->Check()) ? DP_E_TITLE_UNREADABLE : S_OK;
}

HRESULT CDPIfoParser::GetSelectionSize(int64_t* size) {
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    if (!size) return E_POINTER;
    if (!m_selChain) return E_PENDING;
    // A selected chapter takes precedence over its title. E_PENDING means nothing is selected,
    // E_FAIL that the size is not known; in both cases *size is left alone.
    int64_t v = m_chapter >= 0 ? m_chapterSize : m_titleSize;
    if (v < 0) return E_FAIL;
    *size = v;
    return S_OK;
}

HRESULT CDPIfoParser::GetSelectionDuration(int64_t* duration) {
    std::lock_guard<std::recursive_mutex> g(m_parserLock);
    if (!duration) return E_POINTER;
    if (!m_selChain) return E_PENDING;
    // Follows the same rules as GetSelectionSize, in the time units of the cells.
    int64_t v = m_chapter >= 0 ? m_chapterDuration : m_titleDuration;
    if (v < 0) return E_FAIL;
    *duration = v;
    return S_OK;
}

HRESULT CDPIfoParser::ReadSelectionBytes(int64_t position, int32_t length, void* buffer, int32_t* bytesRead) {
    if (!m_vobs) return E_POINTER;
    // Works on the cells and files last handed over by BuildCellList, and ClearTitleSets empties
    // the reader again.
    return m_vobs->ReadSelection(position, length, buffer, bytesRead);
}

}  // namespace dvdnav
