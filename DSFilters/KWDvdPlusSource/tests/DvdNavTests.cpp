// DVD navigation data, reader selection and VOB access on hand-made folders.
#include "DPDvdReader.h"
#include "DvdIfoBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

using namespace dvdnav;
using namespace dvdtest;
namespace fs = std::filesystem;

namespace {

std::string BaseDir() {
    // A variable that is set but empty counts as unset, and the system's temporary folder is used.
    const char* env = std::getenv("SV_BINARY_DIR");
    std::string base = env && *env ? env : fs::temp_directory_path().string();
#if defined(_WIN32)
    // A Windows build run under Wine may be handed a Unix path. Wine maps the root to drive Z, so
    // /tmp/x becomes Z:\tmp\x.
    if (!base.empty() && base[0] == '/') {
        for (char& c : base)
            if (c == '/') c = '\\';
        base = "Z:" + base;
    }
#endif
    return base;
}

// A fresh folder for one test; returned with a trailing separator.
std::string Folder(const std::string& name) {
    // Leftovers of an earlier run are deleted first, so probing cannot find stale title sets.
    // Tests must not share a name, or one would wipe the other's files.
    fs::path p = fs::path(BaseDir()) / "dvdnav_tmp" / name;
    fs::remove_all(p);
    fs::create_directories(p);
    std::string s = p.string();
    return s + static_cast<char>(fs::path::preferred_separator);
}

std::string VtsName(int n, int k) {
    // The longest name in use here has 12 characters, which fits with its terminator. Number 0 is
    // the navigation file: (2, 0) gives VTS_02_0.IFO and (1, 3) gives VTS_01_3.VOB.
    char b[16];
    std::snprintf(b, sizeof(b), "VTS_%02d_%d.%s", n, k, k == 0 ? "IFO" : "VOB");
    return b;
}

// Writes a title set's navigation file and one video object file that holds every
// cell's sectors.
void WriteTitleSet(const std::string& dir, int n, const TitleSetDef& ts) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(WriteFile(dir + VtsName(n, 0), BuildTitleSet(ts)));
    // One past the highest sector of any cell, which is the file's length in sectors: three cells
    // of 40 give 120. The file starts at sector 0, so cell sectors are also file sectors.
    uint32_t end = 0;
    for (const auto& c : ts.chains)
        for (const auto& cell : c.cells) end = std::max(end, cell.last + 1);
    ASSERT_TRUE(WriteVob(dir + VtsName(n, 1), 0, end, CellStarts(ts)));
}

// The seconds go into the seconds byte alone, without carry into minutes, so keep them below 60.
CellDef Cell(uint32_t first, uint32_t last, int seconds, uint8_t blockMode = 0, bool angle = false) {
    CellDef c;
    c.first = first;
    c.last = last;
    c.time = DvdTime(0, 0, seconds, 0);
    c.blockMode = blockMode;
    c.angleBlock = angle;
    return c;
}

// The default map makes the whole chain a single chapter.
ChainDef Chain(std::vector<CellDef> cells, std::vector<uint8_t> map = {1}) {
    ChainDef c;
    c.cells = std::move(cells);
    c.programMap = std::move(map);
    return c;
}

// One title set, one chain of 40-sector cells.
TitleSetDef SimpleSet(int cells = 3, uint32_t base = 0) {
    TitleSetDef ts;
    std::vector<CellDef> v;
    // Cells last 1, 2, 3 seconds and so on, so the default set runs 6 seconds over sectors 0 to
    // 119.
    for (int i = 0; i < cells; ++i) v.push_back(Cell(base + 40 * i, base + 40 * i + 39, 1 + i));
    ts.chains.push_back(Chain(v));
    return ts;
}

}  // namespace

// ---- time, languages, text ---------------------------------------------------------

TEST(DvdNavData, TimeRule) {
    // The last byte holds the rate in its top two bits and BCD frames below. 0x52 is rate 1 with
    // 12 frames of 40 ms, and 0xD5 is rate 3 with 15 frames of 33.3667 ms. Rate 0 in the last case
    // adds no time for its 12 frames, yet the decoded value keeps them. That value packs frames,
    // seconds, minutes and hours from the top byte down.
    struct Case {
        uint8_t b[4];
        int64_t time;
        uint8_t rateCode;
        uint32_t decoded;
    } cases[] = {
        {{0x01, 0x23, 0x45, 0x52}, (3600LL + 23 * 60 + 45) * 10000000 + 12 * 400000LL, 1, 0x0C2D1701},
        {{0x00, 0x00, 0x02, 0x81}, 2 * 10000000LL + 1 * 333333, 2, 0x01020000},
        {{0x00, 0x00, 0x02, 0xD5}, 2 * 10000000LL + 15 * 333667, 4, 0x0F020000},
        {{0x10, 0x00, 0x00, 0x12}, 10 * 3600 * 10000000LL, 8, 0x0C00000A},
    };
    for (const auto& c : cases) {
        DPTime t = DecodeDvdTime(c.b);
        EXPECT_EQ(t.time100ns, c.time);
        EXPECT_EQ(t.frameRateCode, c.rateCode);
        EXPECT_EQ(t.decoded, c.decoded);
    }
}

TEST(DvdNavData, LanguageTable) {
    EXPECT_EQ(LanguageRowCount(), 143);
    // Language codes carry the first letter in the low byte, the reverse of the text data's codes.
    EXPECT_STREQ(LanguageName('d' | ('e' << 8)), "German");
    EXPECT_STREQ(LanguageName('z' | ('h' << 8)), "Chinese(Simplified)");
    EXPECT_STREQ(LanguageName('j' | ('w' << 8)), "Javanese");
    // A code that is not in the table and a zero code both give the neutral name, not a null
    // pointer.
    EXPECT_STREQ(LanguageName('q' | ('q' << 8)), "Neutral");
    EXPECT_STREQ(LanguageName(0), "Neutral");
}

TEST(DvdNavData, TextDataLevelsAndBounds) {
    // Kinds from 0x30 up are texts that belong to the nearest opener before them: "Disc text" to
    // the disc, the percent text to Item A, "Sub text" to Sub 1. The percent signs must come
    // through as plain characters.
    std::vector<TextItemDef> items = {
        {1, "Disc"}, {0x30, "Disc text"}, {2, "Item A"}, {0x31, "%s%n%x text"}, {4, "Sub 1"}, {0x40, "Sub text"},
        {5, ""}, {0x41, "dropped"}, {2, "Item B"}, {0x32, ""},
    };
    std::vector<DPTextLanguageUnit> units;
    Bytes block = BuildTextData(1, "en", items);
    ASSERT_EQ(ParseTextData(ByteView(block.data(), block.size()), units), S_OK);
    ASSERT_EQ(units.size(), 1u);
    const auto& u = units[0];
    EXPECT_EQ(u.languageCode, ('e' << 8) | 'n');  // a big-endian number here
    EXPECT_EQ(u.discText, "Disc");
    ASSERT_EQ(u.texts.size(), 1u);
    EXPECT_EQ(u.texts[0].text, "Disc text");
    ASSERT_EQ(u.items.size(), 2u);
    EXPECT_EQ(u.items[0].name, "Item A");
    ASSERT_EQ(u.items[0].texts.size(), 1u);
    EXPECT_EQ(u.items[0].texts[0].text, "%s%n%x text");
    ASSERT_EQ(u.items[0].subItems.size(), 1u);
    ASSERT_EQ(u.items[0].subItems[0].texts.size(), 1u);  // the entry after kind 5 is dropped
    // The last item has no text behind its pointer, but still counts as one entry with an empty
    // string.
    EXPECT_EQ(u.items[1].texts.size(), 1u);
    EXPECT_EQ(u.items[1].texts[0].text, "");

    // An end address far beyond the block and a pointer count beyond it stay inside.
    Bytes bad = block;
    // The block itself keeps its length, so the parser has to bound both values by the view and
    // not by what the header claims.
    Put32(bad, 16, 0xFFFFFFF0u);
    Put16(bad, 232, 0xFFFF);
    EXPECT_EQ(ParseTextData(ByteView(bad.data(), bad.size()), units), S_OK);
    // Two units are not read; a short block is refused.
    Bytes two = BuildTextData(2, "en", items);
    EXPECT_EQ(ParseTextData(ByteView(two.data(), two.size()), units), S_OK);
    // The vector still held the units of earlier calls, so this also shows that a parse clears its
    // output.
    EXPECT_TRUE(units.empty());
    EXPECT_EQ(ParseTextData(ByteView(block.data(), 8), units), E_INVALIDARG);
}

TEST(DvdNavData, EmptyStringsBetweenTabsBecomeBlanks) {
    Bytes t = BuildTextData(1, "de", {{2, "A"}, {0x30, "x"}, {0x31, "y"}});
    // Replace "A\tx\ty" by "A\t\ty": the middle string is empty.
    size_t at = 236 + 12;
    std::string s = "A\t\ty";
    // Cuts off the old strings but keeps the head and the pointers, which still mark all three
    // items as having text.
    t.resize(at);
    PutText(t, at, s);
    // The new text is one byte shorter, so the old end address would lie past the block.
    Put32(t, 16, uint32_t(t.size()));
    std::vector<DPTextLanguageUnit> units;
    ASSERT_EQ(ParseTextData(ByteView(t.data(), t.size()), units), S_OK);
    ASSERT_EQ(units[0].items[0].texts.size(), 2u);
    // A string that is present but empty becomes one blank, while an item without text gives an
    // empty string, as the test before shows.
    EXPECT_EQ(units[0].items[0].texts[0].text, " ");
    EXPECT_EQ(units[0].items[0].texts[1].text, "y");
}

// ---- program chains ----------------------------------------------------------------

TEST(DvdNavData, ChaptersFromTheProgramMap) {
    // The map starts the second program at cell 4, so the cells with index 0 to 2 belong to
    // program 0 and the rest to program 1.
    ChainDef def = Chain({Cell(0, 9, 1), Cell(10, 19, 1), Cell(20, 29, 1), Cell(30, 39, 2), Cell(40, 49, 2),
                            Cell(50, 59, 2)},
                           {1, 4});
    Bytes b = BuildChain(def);
    DPProgramChain chain;
    ASSERT_EQ(ParseProgramChain(ByteView(b.data(), b.size()), chain), S_OK);
    ASSERT_EQ(chain.cells.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(chain.cells[i].programIndex, i < 3 ? 0 : 1) << i;
    // The five cells before it last 1 + 1 + 1 + 2 + 2 seconds, and the last one adds 2.
    EXPECT_EQ(chain.cells[5].startTime, 7 * 10000000LL);
    EXPECT_EQ(chain.cells[5].endTime, 9 * 10000000LL);
    EXPECT_EQ(chain.angles, 1);
}

TEST(DvdNavData, AngleBlock) {
    // One plain cell, a block of three angles and another plain cell. Cells outside the block
    // count as angle 1.
    ChainDef def = Chain({Cell(0, 9, 2), Cell(10, 19, 3, 1, true), Cell(20, 29, 3, 2, true),
                            Cell(30, 39, 3, 3, true), Cell(40, 49, 4)});
    Bytes b = BuildChain(def);
    DPProgramChain chain;
    ASSERT_EQ(ParseProgramChain(ByteView(b.data(), b.size()), chain), S_OK);
    EXPECT_EQ(chain.angles, 3);
    const int angles[] = {1, 1, 2, 3, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(chain.cells[i].angle, angles[i]) << i;
    for (int i = 2; i <= 3; ++i) {
        EXPECT_EQ(chain.cells[i].startTime, chain.cells[1].startTime);
        EXPECT_EQ(chain.cells[i].endTime, chain.cells[1].endTime);
    }
    // 2 seconds plus 3 for the block: its three cells move the clock on once, since they share
    // start and end.
    EXPECT_EQ(chain.cells[4].startTime, 5 * 10000000LL);
    EXPECT_TRUE(chain.cells[2].angleBlock);
}

TEST(DvdNavData, DamagedChainsAreRefused) {
    // Each case spoils either the definition before it is built or the finished bytes, and the
    // unused parameter is left alone.
    struct Case {
        const char* what;
        void (*spoil)(ChainDef&, Bytes&);
    } cases[] = {
        {"program map names cell 0", [](ChainDef& c, Bytes&) { c.programMap = {0}; }},
        {"program map beyond the cells", [](ChainDef& c, Bytes&) { c.programMap = {1, 4}; }},
        {"program map goes back", [](ChainDef& c, Bytes&) { c.programMap = {2, 1}; }},
        {"last sector before first", [](ChainDef& c, Bytes&) { c.cells[1].last = c.cells[1].first - 1; }},
        {"no programs", [](ChainDef& c, Bytes&) { c.programMap.clear(); }},
        {"cell table beyond the bytes", [](ChainDef&, Bytes& b) { Put16(b, 0xE8, 0xFFF0); }},
        {"position table beyond the bytes", [](ChainDef&, Bytes& b) { Put16(b, 0xEA, 0xFFF0); }},
        {"program map beyond the bytes", [](ChainDef&, Bytes& b) { Put16(b, 0xE6, uint16_t(b.size())); }},
        {"fewer cells than programs", [](ChainDef&, Bytes& b) { Put8(b, 2, 4); }},
    };
    for (const auto& c : cases) {
        ChainDef def = Chain({Cell(0, 9, 1), Cell(10, 19, 1), Cell(20, 29, 1)});
        Bytes none;
        // The first call reaches the definition, and byte edits go to a throwaway buffer. The
        // second call edits the built bytes, when changes to the definition no longer matter.
        c.spoil(def, none);
        Bytes b = BuildChain(def);
        c.spoil(def, b);
        DPProgramChain chain;
        EXPECT_EQ(ParseProgramChain(ByteView(b.data(), b.size()), chain), E_FAIL) << c.what;
        // A damaged chain fails its title set; the open still succeeds with the others.
        std::string dir = Folder("damaged");
        TitleSetDef good = SimpleSet();
        WriteTitleSet(dir, 1, good);
        TitleSetDef badSet = SimpleSet();
        Bytes vts = BuildTitleSet(badSet);
        // Sector 2, then 8 bytes of table head and 8 for the single entry. The spoiled chain is no
        // longer than the one it replaces, so the copy stays within the padded sector.
        size_t chainAt = 2 * 2048 + 16;  // first chain of the table
        std::copy(b.begin(), b.end(), vts.begin() + chainAt);
        ASSERT_TRUE(WriteFile(dir + VtsName(2, 0), vts));
        // Title set 2 gets its video objects, so that its absence from the count can only come
        // from the damaged chain.
        ASSERT_TRUE(WriteVob(dir + VtsName(2, 1), 0, 120, {0, 40, 80}));
        CDPDvdReader r;
        ASSERT_EQ(r.Open((dir + VtsName(1, 0)).c_str()), S_OK) << c.what;
        int count = 0;
        r.GetTitleCount(&count);
        EXPECT_EQ(count, 1) << c.what;
        bool logged = false;
        for (int i = 0; i < r.Log().Count(); ++i)
            logged |= r.Log().Line(i).find("Error: Can't parse Ifo file: [") == 0;
        EXPECT_TRUE(logged) << c.what;
    }
}

// Bytes that end right before a page no one may read: a parser that reads one byte past
// its input faults at once.
class GuardedBytes {
public:
    explicit GuardedBytes(const Bytes& b) : m_size(b.size()) {
        const size_t page = 65536;
        // Rounds the data up to whole blocks of 64 KiB and adds one as the guard. 300 bytes take
        // 131072, with the data starting at 65236. The block size is a multiple of the usual page
        // sizes, as changing the protection needs.
        m_span = (b.size() + page - 1) / page * page + page;
#if defined(_WIN32)
        m_base = static_cast<uint8_t*>(VirtualAlloc(nullptr, m_span, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(m_base + m_span - page, page, PAGE_NOACCESS, &old);
#else
        m_base = static_cast<uint8_t*>(mmap(nullptr, m_span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_base + m_span - page, page, PROT_NONE);
#endif
        // Data is placed against the guard and not at the start of the mapping, so even an
        // overread by one byte hits the guard.
        m_data = m_base + m_span - page - m_size;
        std::memcpy(m_data, b.data(), m_size);
    }
    // The object owns the mapping, guard included, so it must not be copied: both copies would
    // release it.
    ~GuardedBytes() {
#if defined(_WIN32)
        VirtualFree(m_base, 0, MEM_RELEASE);
#else
        munmap(m_base, m_span);
#endif
    }
    // The view points into the mapping and is valid only while this object lives.
    ByteView View() const { return ByteView(m_data, m_size); }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size, m_span;
};

// A management file cut anywhere in its header is refused without a byte read past its end:
// the header takes 260 bytes (up to the byte at 0x103).
TEST(DvdNavData, ShortManagementFilesAreNotOverread) {
    const Bytes whole = BuildManager(1, {{1, 3, 1, 1}});
    // Starts at 12, the length of the identification text, and runs a little past the full header
    // to cover the change of result.
    for (size_t size = 12; size <= 0x110; ++size) {
        GuardedBytes cut(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
        CDPIfoVideoManager m;
        const HRESULT hr = m.Parse(cut.View());
        // From 0x104 bytes on the header is complete, but the title table it points to, at sector
        // 1, still lies outside the bytes, so another error is due.
        if (size < 0x104)
            EXPECT_EQ(hr, E_INVALIDARG) << size;
        else
            EXPECT_EQ(hr, E_FAIL) << size << ": no title table in the file";
    }
}

TEST(DvdNavData, TitleSetAttributes) {
    TitleSetDef ts = SimpleSet();
    ts.pal = false;
    // The codings differ so that each takes another range of stream ids; "xx" is not in the
    // language table.
    ts.audio = {{0, 6, "de"}, {2, 2, "en"}, {4, 2, "fr"}, {6, 6, "xx"}, {3, 2, "it"}};
    ts.subpLangs = {"de", "en"};
    // The chain offers three audio streams and the set describes five; the parsed list follows the
    // set.
    ts.chains[0].audioControl = 3;
    ts.chains[0].subpControl = 2;
    Bytes b = BuildTitleSet(ts);
    CDPTitleSet set;
    ASSERT_EQ(set.Parse(ByteView(b.data(), b.size())), S_OK);
    EXPECT_EQ(set.video.width, 720);
    EXPECT_EQ(set.video.height, 480);
    EXPECT_EQ(set.video.codingMode, 2);
    ASSERT_EQ(set.audio.size(), 5u);
    // The id is a base for the coding plus the stream's index among all audio streams, not among
    // those of its own coding. DTS starts at 0x88, so stream 3 gets 0x8B; LPCM starts at 0xA0, so
    // stream 2 gets 0xA2.
    EXPECT_EQ(set.audio[0].streamId, 0x80);
    EXPECT_EQ(set.audio[1].streamId, 0xC1);
    EXPECT_EQ(set.audio[2].streamId, 0xA2);
    EXPECT_EQ(set.audio[3].streamId, 0x8B);
    EXPECT_EQ(set.audio[4].streamId, 0xCC);   // MPEG-2 with extension: from 0xC8
    EXPECT_EQ(set.audio[4].description, "Italian MPEG2x 2ch (0xCC)");
    EXPECT_EQ(set.audio[0].description, "German AC3 6ch (0x80)");
    EXPECT_EQ(set.audio[3].description, "Neutral DTS 6ch (0x8B)");
    ASSERT_EQ(set.subpictures.size(), 2u);
    // Sub-picture ids start at 0x20, so the second one is 0x21.
    EXPECT_EQ(set.subpictures[1].dwStreamId, 0x21u);
    EXPECT_STREQ(set.subpictures[1].szLanguage, "English");
    EXPECT_EQ(set.subpictureNames[1].name, L"SubPic[0x21] - English");

    // Too many streams are refused.
    Put8(b, 0x203, 9);
    EXPECT_EQ(set.Parse(ByteView(b.data(), b.size())), E_INVALIDARG);
}

// ---- folders -----------------------------------------------------------------------

TEST(DvdNavFolder, WithoutManagerTitleSetsAreProbed) {
    std::string dir = Folder("noVmg");
    // The gap between 2 and 5 must not end the search.
    for (int n : {1, 2, 5}) WriteTitleSet(dir, n, SimpleSet());
    ASSERT_TRUE(WriteFile(dir + VtsName(7, 0), BuildTitleSet(SimpleSet())));  // no video objects
    CDPDvdReader r;
    // Any navigation file of the folder will do: opening set 2 still brings in set 1.
    ASSERT_EQ(r.Open((dir + VtsName(2, 0)).c_str()), S_OK);
    ASSERT_EQ(r.TitleSets().size(), 3u);
    EXPECT_EQ(r.TitleSets().back().number, 5);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    int open = 1, angles = 0, count = 0;
    EXPECT_EQ(r.IsDvdOpen(&open), S_OK);
    EXPECT_EQ(open, 0);
    // Angle counts and disc text come from the manager file, so without one these calls are not
    // available at all.
    EXPECT_EQ(r.GetTitleAngleCount(0, &angles), E_NOTIMPL);
    EXPECT_EQ(r.GetTextLanguageCount(&count), E_NOTIMPL);

    // Records of the information interface: refused indexes leave a zeroed record.
    DvdAudioStreamInfo audio;
    // Filled with a non-zero byte, so the zero check proves that the refused call cleared the
    // record and did not just leave it.
    std::memset(&audio, 0xCD, sizeof(audio));
    EXPECT_EQ(r.GetAudioStreamInfo(0, 1, &audio), E_INVALIDARG);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&audio);
    EXPECT_TRUE(std::all_of(raw, raw + sizeof(audio), [](uint8_t b) { return b == 0; }));
    ASSERT_EQ(r.GetAudioStreamInfo(0, 0, &audio), S_OK);
    EXPECT_EQ(audio.dwSize, 188u);
    EXPECT_EQ(audio.dwStreamId, 0x80u);
    EXPECT_STREQ(audio.szDescription, "German AC3 2ch (0x80)");
    EXPECT_STREQ(audio.szLanguage, "German");
    // A valid title with nothing asked for is S_FALSE, while index 3 is one past the three titles
    // and is an error.
    EXPECT_EQ(r.GetTitleInfo(0, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(r.GetTitleInfo(3, nullptr, nullptr, nullptr), E_INVALIDARG);
    DvdVideoStreamInfo video;
    ASSERT_EQ(r.GetVideoInfo(0, &video), S_OK);
    EXPECT_EQ(video.dwSize, 120u);
    EXPECT_EQ(video.dwHeight, 576u);
    EXPECT_EQ(video.dFrameRate, 25.0);
    EXPECT_EQ(r.GetVideoInfo(0, nullptr), E_POINTER);
}

TEST(DvdNavFolder, OpenFailures) {
    {   // The manager declares three title sets; the second navigation file is missing.
        std::string dir = Folder("missingVts");
        // With a manager the declared title sets must all be there; without one, as in the test
        // before, gaps are accepted.
        ASSERT_TRUE(WriteFile(dir + "VIDEO_TS.IFO", BuildManager(3, {{}, {}, {}})));
        WriteTitleSet(dir, 1, SimpleSet());
        WriteTitleSet(dir, 3, SimpleSet());
        CDPDvdReader r;
        EXPECT_EQ(r.Open((dir + "VIDEO_TS.IFO").c_str()), E_FAIL);
        EXPECT_FALSE(r.IsOpened());
        char buf[16];
        int32_t got = 0;
        // A failed open leaves the reader closed, so reading is denied.
        EXPECT_EQ(r.ReadSelectionBytes(0, 16, buf, &got), E_ACCESSDENIED);
    }
    {   // No title set keeps a video object file.
        std::string dir = Folder("noVobs");
        ASSERT_TRUE(WriteFile(dir + VtsName(1, 0), BuildTitleSet(SimpleSet())));
        CDPDvdReader r;
        EXPECT_EQ(r.Open((dir + VtsName(1, 0)).c_str()), E_FAIL);
    }
    {   // A navigation file above 64 MiB is not read.
        std::string dir = Folder("hugeVts");
        WriteTitleSet(dir, 1, SimpleSet());
        WriteTitleSet(dir, 2, SimpleSet());
        // One sector above 64 MiB. The file is stretched with zeros and its start stays valid, so
        // only its size can get the set dropped.
        fs::resize_file(dir + VtsName(2, 0), 0x4000000 + 2048);
        CDPDvdReader r;
        ASSERT_EQ(r.Open((dir + VtsName(1, 0)).c_str()), S_OK);
        int count = 0;
        r.GetTitleCount(&count);
        EXPECT_EQ(count, 1);
    }
    CDPDvdReader r;
    EXPECT_EQ(r.Open(nullptr), E_POINTER);
    int64_t size = 0;
    // Before any open the size is pending rather than zero; a null pointer is reported ahead of
    // that state.
    EXPECT_EQ(r.GetSelectionSize(&size), E_PENDING);
    EXPECT_EQ(r.GetSelectionSize(nullptr), E_POINTER);
    EXPECT_EQ(r.BuildCellList(), E_ACCESSDENIED);
}

// A title set whose navigation file is cut short or empty keeps its titles' places: the
// disc's title table tells how many; they answer as unreadable, and the later titles keep
// their numbers.
TEST(DvdNavFolder, ADamagedTitleSetKeepsItsTitlesPlaces) {
    // 3000 bytes keep the header sector but end before the program chain table at byte 4096.
    struct Case { const char* what; uintmax_t size; } cases[] = {{"cut", 3000}, {"empty", 0}};
    for (const Case& c : cases) {
        std::string dir = Folder(std::string("damaged_") + c.what);
        // Each title entry gives angles, chapters, title set and number within the set, so titles
        // 1 to 3 lie in sets 1 to 3.
        ASSERT_TRUE(WriteFile(dir + "VIDEO_TS.IFO", BuildManager(3, {{1, 1, 1, 1}, {1, 1, 2, 1}, {1, 1, 3, 1}})));
        for (int n : {1, 2, 3}) WriteTitleSet(dir, n, SimpleSet());
        fs::resize_file(dir + VtsName(2, 0), c.size);
        CDPDvdReader r;
        ASSERT_EQ(r.Open((dir + "VIDEO_TS.IFO").c_str()), S_OK) << c.what;
        int count = 0, playback = 0;
        r.GetTitleCount(&count);
        EXPECT_EQ(count, 3) << c.what;
        int64_t first = 0, second = 0, third = 0;
        EXPECT_EQ(r.GetTitleInfo(0, &playback, &first, nullptr), S_OK) << c.what;
        EXPECT_EQ(r.GetTitleInfo(1, &playback, &second, nullptr), DP_E_TITLE_UNREADABLE) << c.what;
        EXPECT_EQ(r.GetTitleInfo(2, &playback, &third, nullptr), S_OK) << c.what;
        EXPECT_GT(third, 0) << c.what;
        // The three sets are alike, so equal durations show that title index 2 still reads set 3
        // and has not slipped to another place.
        EXPECT_EQ(third, first) << c.what;
        EXPECT_EQ(r.SelectTitle(2), S_OK) << c.what;
        EXPECT_EQ(r.BuildCellList(), S_OK) << c.what;
        // Selecting the unreadable title may succeed or fail; if it succeeds, building its cells
        // must not.
        if (r.SelectTitle(1) == S_OK)
            EXPECT_NE(r.BuildCellList(), S_OK) << c.what << ": nothing to read";
    }
}

TEST(DvdNavFolder, ManagerTitleTableAndText) {
    std::string dir = Folder("withText");
    Bytes text = BuildTextData(1, "de", {{1, "Disk"}, {2, "Titel"}, {0x30, "Erster %s Titel"}, {4, "Kapitel"},
                                         {0x31, "Kapiteltext"}});
    // The table claims 3 angles although the chain of the title set has no angle block, so the 3
    // expected below can only come from the manager.
    ASSERT_TRUE(WriteFile(dir + "VIDEO_TS.IFO", BuildManager(1, {{3, 2, 1, 1}}, text)));
    WriteTitleSet(dir, 1, SimpleSet());
    CDPDvdReader r;
    ASSERT_EQ(r.Open((dir + "VIDEO_TS.IFO").c_str()), S_OK);
    int open = 0, angles = 0, units = 0;
    EXPECT_EQ(r.IsDvdOpen(&open), S_OK);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(r.GetTitleAngleCount(0, &angles), S_OK);
    EXPECT_EQ(angles, 3);
    EXPECT_EQ(r.GetTitleAngleCount(1, &angles), E_INVALIDARG);
    EXPECT_EQ(r.GetTextLanguageCount(&units), S_OK);
    EXPECT_EQ(units, 1);

    uint32_t lang = 0;
    // Room for seven characters and the terminator, less than the item's text needs.
    char item[8], sub[64];
    int itemLen = -1, subLen = -1;
    EXPECT_EQ(r.GetTextItem(0, 0, &lang, item, sizeof(item), &itemLen, sub, sizeof(sub), &subLen), S_OK);
    EXPECT_EQ(lang, uint32_t(('d' << 8) | 'e'));
    EXPECT_STREQ(item, "Erster ");  // cut to the buffer, terminated, "%s" kept as text
    // The length is that of the text as cut, not of the full string.
    EXPECT_EQ(itemLen, 7);
    EXPECT_STREQ(sub, "Kapiteltext");
    EXPECT_EQ(subLen, 11);
    // There is one language unit and one item, so index 1 is out of range for either.
    EXPECT_EQ(r.GetTextItem(1, 0, nullptr, item, sizeof(item), nullptr, nullptr, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(r.GetTextItem(0, 1, nullptr, item, sizeof(item), nullptr, nullptr, 0, nullptr), E_INVALIDARG);
}

// ---- selection ---------------------------------------------------------------------

TEST(DvdNavSelection, LongestTitleAndChapters) {
    std::string dir = Folder("longest");
    TitleSetDef a, b;
    a.chains.push_back(Chain({Cell(0, 39, 10)}));  // 10 minutes as seconds are enough
    auto minutes = [](uint32_t first, int m) {
        CellDef c = Cell(first, first + 39, 0);
        c.time = DvdTime(0, m, 0, 0);
        return c;
    };
    // Replaces the ten-second cell with one of ten minutes.
    a.chains[0].cells[0] = minutes(0, 10);
    // 45 and 50 minutes in two chapters equal the 95 minutes of the other set's single cell, which
    // makes a tie for the longest title.
    a.chains.push_back(Chain({minutes(40, 45), minutes(80, 50)}, {1, 2}));
    b.chains.push_back(Chain({minutes(0, 95)}));
    WriteTitleSet(dir, 1, a);
    WriteTitleSet(dir, 2, b);
    CDPDvdReader r;
    ASSERT_EQ(r.Open((dir + VtsName(1, 0)).c_str()), S_OK);
    int title = -1, count = 0;
    r.GetTitleCount(&count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(r.GetCurrentTitle(&title), S_OK);
    EXPECT_EQ(title, 1);  // 95 minutes in two chapters, the first of the longest

    int64_t size = 0, duration = 0, c0 = 0, c1 = 0;
    EXPECT_EQ(r.GetSelectionSize(&size), S_OK);
    // Two cells of 40 sectors each.
    EXPECT_EQ(size, 80 * 2048);
    EXPECT_EQ(r.GetSelectionDuration(&duration), S_OK);
    EXPECT_EQ(duration, 95 * 60 * 10000000LL);
    EXPECT_EQ(r.GetChapterDuration(1, 0, &c0), S_OK);
    EXPECT_EQ(r.GetChapterDuration(1, 1, &c1), S_OK);
    EXPECT_EQ(c0 + c1, duration);
    // A chapter past the end of a valid title is E_FAIL, while an unknown title is E_INVALIDARG.
    EXPECT_EQ(r.GetChapterDuration(1, 2, &c1), E_FAIL);
    EXPECT_EQ(r.GetChapterDuration(7, 0, &c1), E_INVALIDARG);

    // Title 0 has a chapter 0, but title 1 is the one selected.
    EXPECT_EQ(r.SelectChapter(0, 0), E_INVALIDARG);
    EXPECT_EQ(r.SelectChapter(1, 2), E_INVALIDARG);
    ASSERT_EQ(r.SelectChapter(1, 1), S_OK);
    EXPECT_EQ(r.GetSelectionSize(&size), S_OK);
    EXPECT_EQ(size, 40 * 2048);
    EXPECT_EQ(r.GetSelectionDuration(&duration), S_OK);
    EXPECT_EQ(duration, 50 * 60 * 10000000LL);

    // The chapter's cells as one stream: the sectors of cell 2 (80..119).
    ASSERT_EQ(r.BuildCellList(), S_OK);
    // 100 bytes more than the chapter holds, so the read ends early and must say so with S_FALSE
    // and the true count.
    std::vector<uint8_t> buf(40 * 2048 + 100);
    int32_t got = 0;
    EXPECT_EQ(r.ReadSelectionBytes(0, int32_t(buf.size()), buf.data(), &got), S_FALSE);
    EXPECT_EQ(got, 40 * 2048);
    EXPECT_EQ(buf[0x40E], 80);  // its navigation pack names sector 80
    EXPECT_EQ(buf[2048 + 3], 0);
    // The stream's second sector is sector 81 of the file. It has no navigation pack, so its fill
    // pattern shows.
    EXPECT_EQ(buf[2048 + 2], 81);

    EXPECT_EQ(r.SelectTitle(3), E_FAIL);
    EXPECT_EQ(r.SelectTitle(-1), E_FAIL);

    // A second open of another folder counts that folder's titles.
    std::string other = Folder("longest2");
    WriteTitleSet(other, 1, SimpleSet());
    // The same reader is opened again without a close, so the state of the first folder has to be
    // replaced and not added to.
    ASSERT_EQ(r.Open((other + VtsName(1, 0)).c_str()), S_OK);
    r.GetTitleCount(&count);
    EXPECT_EQ(count, 1);
}

TEST(DvdNavSelection, AngleCellsCountOnce) {
    std::string dir = Folder("angles");
    TitleSetDef ts;
    // The second chapter begins with the angle block, cell 2. Each cell has 40 sectors.
    ts.chains.push_back(Chain({Cell(0, 39, 2), Cell(40, 79, 3, 1, true), Cell(80, 119, 3, 2, true),
                               Cell(120, 159, 3, 3, true), Cell(160, 199, 4)},
                              {1, 2}));
    WriteTitleSet(dir, 1, ts);
    CDPDvdReader r;
    ASSERT_EQ(r.Open((dir + VtsName(1, 0)).c_str()), S_OK);
    int64_t size = 0, duration = 0, c1 = 0;
    r.GetSelectionSize(&size);
    r.GetSelectionDuration(&duration);
    // Three cells count, 40 sectors each: the first, one angle of the block and the last. The
    // duration is likewise 2 + 3 + 4 seconds.
    EXPECT_EQ(size, 120 * 2048);
    EXPECT_EQ(duration, 9 * 10000000LL);
    r.GetChapterDuration(0, 1, &c1);
    // The chapter holds the block once and the last cell: 3 + 4 seconds.
    EXPECT_EQ(c1, 7 * 10000000LL);
    ASSERT_EQ(r.SelectChapter(0, 1), S_OK);
    r.GetSelectionSize(&size);
    EXPECT_EQ(size, 80 * 2048);

    // The stream holds angle 1 only: sectors 40..79 then 160..199.
    ASSERT_EQ(r.BuildCellList(), S_OK);
    std::vector<uint8_t> buf(80 * 2048);
    int32_t got = 0;
    ASSERT_EQ(r.ReadSelectionBytes(0, int32_t(buf.size()), buf.data(), &got), S_OK);
    // Sector 39 of the stream is the last of angle 1, sector 79; the next one must jump over the
    // other angles to 160.
    EXPECT_EQ(buf[39 * 2048 + 2], 79);
    EXPECT_EQ(buf[0x40E + 40 * 2048], 160);
    std::vector<DPCell> cells;
    ASSERT_EQ(r.GetSelectedCells(cells), S_OK);
    // The cell list keeps all five cells of the title, other angles included, although a chapter
    // is selected and the stream uses just two.
    EXPECT_EQ(cells.size(), 5u);
}

// ---- VOB access --------------------------------------------------------------------

namespace {

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    // The generator's output is fixed by the C++ standard, so the same seed gives the same bytes
    // on each platform.
    std::mt19937 g(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(g());
    return v;
}

void WriteAt(const std::string& path, int64_t at, const std::vector<uint8_t>& bytes) {
    CDPFileIO32 f;
    ASSERT_EQ(f.Open(path.c_str(), GENERIC_WRITE), S_OK);
    // Seeking past the end of a new file before writing leaves a gap, so a large file can be made
    // from few real bytes.
    ASSERT_EQ(f.Seek64(at), at);
    ASSERT_EQ(f.Write(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
}

// Reads with the plain file class, so the expected bytes do not depend on the multi-file reader
// under test.
std::vector<uint8_t> ReadDirect(const std::string& path, int64_t at, int32_t n) {
    CDPFileIO32 f;
    std::vector<uint8_t> v(n);
    int32_t got = 0;
    EXPECT_EQ(f.Open(path.c_str(), GENERIC_READ), S_OK);
    EXPECT_EQ(f.ReadAt(at, n, v.data(), &got), S_OK);
    // Shortened to what was really read, so a short read shows up as a size mismatch.
    v.resize(got);
    return v;
}

}  // namespace

TEST(DvdVobAccess, ReadAcrossTheSeamOfTwoLargeFiles) {
    const int64_t kGiB = 1LL << 30, k300MiB = 300LL << 20, kHalf = 512 * 1024;
    std::string dir = Folder("seam");
    std::string f1 = dir + "VTS_01_1.VOB", f2 = dir + "VTS_01_2.VOB";
    // Sparse files with real bytes around the seam.
    std::vector<uint8_t> tail = Pattern(2 * kHalf, 1), head = Pattern(2 * kHalf, 2);
    uint8_t nav[2048];
    PutNavPack(nav, uint32_t((kGiB - kHalf) / 2048));
    // Half of the tail lies before this point, so the pack sits at 1 GiB less 512 KiB, sector
    // 524032, where the cell below starts. Check wants a cell to begin with a pack that names its
    // own sector.
    std::copy(nav, nav + 2048, tail.begin() + kHalf);
    WriteAt(f1, kGiB - 2 * kHalf, tail);
    WriteAt(f2, 0, head);
    // Stretches the second file with zeros after its 1 MiB of real bytes.
    fs::resize_file(f2, k300MiB);
    ASSERT_EQ(fs::file_size(f1), uint64_t(kGiB));

    CDPMultiFileReader m;
    ASSERT_EQ(m.AddFile(f1.c_str()), S_OK);
    ASSERT_EQ(m.AddFile(f2.c_str()), S_OK);
    EXPECT_EQ(m.TotalSize(), kGiB + k300MiB);
    EXPECT_EQ(m.TotalSectors(), (kGiB + k300MiB) / 2048);
    std::vector<uint8_t> buf(2 * kHalf);
    int32_t got = 0;
    // Adding files only lists them; reads fail until Open.
    EXPECT_EQ(m.Read(kGiB - kHalf, buf.data(), int32_t(buf.size()), &got), E_FAIL);  // not open
    ASSERT_EQ(m.Open(), S_OK);
    // Half of this read comes from the first file and half from the second.
    ASSERT_EQ(m.Read(kGiB - kHalf, buf.data(), int32_t(buf.size()), &got), S_OK);
    ASSERT_EQ(got, 2 * kHalf);
    std::vector<uint8_t> direct = ReadDirect(f1, kGiB - kHalf, kHalf);
    std::vector<uint8_t> direct2 = ReadDirect(f2, 0, kHalf);
    direct.insert(direct.end(), direct2.begin(), direct2.end());
    EXPECT_TRUE(buf == direct);
    EXPECT_EQ(m.Read(kGiB + k300MiB, buf.data(), 16, &got), E_INVALIDARG);
    EXPECT_EQ(m.Read(-1, buf.data(), 16, &got), E_INVALIDARG);
    // Eight bytes are left for a request of 16. This layer fails such a read, while ReadSelection
    // returns the part there is with S_FALSE.
    EXPECT_EQ(m.Read(kGiB + k300MiB - 8, buf.data(), 16, &got), E_FAIL);  // runs out of files

    // The same bytes as a cell that spans the seam, read through the dense stream.
    CDPVobsReader v;
    // The second sector is one past the end, unlike the inclusive last sector of CellDef: 524032
    // to 524544 is 512 sectors, or 1 MiB.
    ASSERT_EQ(v.AddCell((kGiB - kHalf) / 2048, (kGiB + kHalf) / 2048, 1, 0, 10, 10), S_OK);
    ASSERT_EQ(v.AddFile(f1.c_str()), S_OK);
    ASSERT_EQ(v.AddFile(f2.c_str()), S_OK);
    ASSERT_EQ(v.Open(), S_OK);
    ASSERT_EQ(v.Check(), S_OK);
    std::vector<uint8_t> dense(2 * kHalf);
    ASSERT_EQ(v.ReadSelection(0, int32_t(dense.size()), dense.data(), &got), S_OK);
    EXPECT_TRUE(dense == direct);
}

TEST(DvdVobAccess, DenseStreamOverCells) {
    std::string dir = Folder("dense");
    ASSERT_TRUE(WriteVob(dir + "a.vob", 0, 100, {10, 50, 90}));
    CDPVobsReader v;
    ASSERT_EQ(v.AddCell(10, 30, 1, 0, 1, 1), S_OK);
    // Sector 30 has no navigation pack, yet Check passes below, as a cell without duration is left
    // out.
    ASSERT_EQ(v.AddCell(30, 40, 1, 1, 1, 0), S_OK);  // no duration: never read
    ASSERT_EQ(v.AddCell(50, 70, 1, 1, 2, 1), S_OK);
    ASSERT_EQ(v.AddCell(90, 100, 1, 2, 3, 1), S_OK);
    ASSERT_EQ(v.AddFile((dir + "a.vob").c_str()), S_OK);
    ASSERT_EQ(v.Open(), S_OK);
    ASSERT_EQ(v.Check(), S_OK);
    // 20 + 20 + 10 sectors from the three cells that have a duration.
    EXPECT_EQ(v.DenseTotal(), 50 * 2048);

    // A read that starts in the last 100 bytes of a cell goes on at the next cell's start.
    uint8_t buf[2200];
    int32_t got = 0;
    // Takes the last 100 bytes of sector 29, all of sector 50 and the first 52 bytes of sector 51.
    ASSERT_EQ(v.ReadSelection(20 * 2048 - 100, 2200, buf, &got), S_OK);
    EXPECT_EQ(got, 2200);
    // Index 98 is offset 2046 of the sector, a place where the fill pattern holds the low byte of
    // the number.
    EXPECT_EQ(buf[98], 29);  // sector 29, its last bytes
    EXPECT_EQ(buf[100 + 0x40E], 50);
    // Past what the cells hold: the bytes there are, S_FALSE.
    ASSERT_EQ(v.ReadSelection(50 * 2048 - 100, 300, buf, &got), S_FALSE);
    EXPECT_EQ(got, 100);
    // A start exactly at the end is an error, while a zero-length read at a valid start is S_FALSE
    // with nothing read.
    EXPECT_EQ(v.ReadSelection(50 * 2048, 1, buf, &got), E_INVALIDARG);
    EXPECT_EQ(v.ReadSelection(0, 0, buf, &got), S_FALSE);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(v.ReadSelection(0, 1, nullptr, &got), E_POINTER);

    // 0xFFFF bytes or less of cells fail the check, which resets the reader.
    CDPVobsReader small;
    // One sector more would make 65536 bytes and pass the size limit.
    small.AddCell(10, 41, 1, 0, 1, 1);  // 31 sectors = 63488 bytes
    small.AddFile((dir + "a.vob").c_str());
    small.Open();
    EXPECT_EQ(small.Check(), E_FAIL);
    EXPECT_EQ(small.DenseTotal(), 0);
    EXPECT_EQ(small.TotalFileSize(), 0);
}

TEST(DvdVobAccess, TruncatedMiddleFileFailsCleanly) {
    std::string dir = Folder("truncated");
    // Three files of 100 sectors; cells start at sectors 10, 90, 110 and 210.
    auto write = [&] {
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(WriteVob(dir + VtsName(1, k + 1), 100 * k, 100, {10, 90, 110, 210}));
    };
    write();
#if !defined(_WIN32)  // Windows refuses to resize a file that a reader holds open.
    {
        CDPVobsReader v;
        v.AddCell(10, 60, 1, 0, 1, 1);
        v.AddCell(90, 130, 1, 1, 2, 1);  // runs from the first file into the second
        for (int k = 0; k < 3; ++k) v.AddFile((dir + VtsName(1, k + 1)).c_str());
        v.Open();
        ASSERT_EQ(v.Check(), S_OK);
        // The first file loses its last 5 sectors while open: a read across the seam
        // fails instead of taking the second file's bytes too early.
        fs::resize_file(dir + VtsName(1, 1), 95 * 2048);
        std::vector<uint8_t> buf(40 * 2048);
        int32_t got = -1;
        // The first cell fills 50 sectors of the stream, so this read covers sectors 90 to 129, of
        // which 95 to 99 are gone.
        EXPECT_EQ(v.ReadSelection(50 * 2048, int32_t(buf.size()), buf.data(), &got), E_FAIL);
        // The count is reset too, so a caller cannot take the sectors read before the gap for
        // valid data.
        EXPECT_EQ(got, 0);
        // Before the loss the bytes are right.
        ASSERT_EQ(v.ReadSelection(51 * 2048, 2048, buf.data(), &got), S_OK);
        EXPECT_EQ(buf[2], 91);
    }
    write();
#endif
    // Truncated before opening: everything after the middle file moves, and the third
    // cell no longer starts with its own navigation pack.
    fs::resize_file(dir + VtsName(1, 2), 80 * 2048);
    CDPVobsReader v;
    v.AddCell(10, 60, 1, 0, 1, 1);
    v.AddCell(110, 160, 1, 1, 2, 1);
    v.AddCell(210, 260, 1, 2, 3, 1);
    for (int k = 0; k < 3; ++k) v.AddFile((dir + VtsName(1, k + 1)).c_str());
    v.Open();
    // The last cell ends at 260, so the size alone cannot reveal the damage; the pack comparison
    // in Check has to.
    EXPECT_EQ(v.TotalFileSize(), 280 * 2048);  // long enough for every cell
    EXPECT_EQ(v.Check(), E_FAIL);
    EXPECT_EQ(v.DenseTotal(), 0);
}

#if defined(_WIN32)
// Under Wine a file cannot be cut short while the reader holds it open (the share mode
// forbids writers), so the short read comes from a file that promises more than it gives:
// a kernel attribute file reports a size of a page and reads a few bytes. A read across its
// end must fail instead of taking the next file's bytes too early.
TEST(DvdVobAccess, ShortReadOfAMiddleFileFailsUnderWine) {
    const char* attr = "Z:\\sys\\devices\\system\\cpu\\online";
    CDPFileIO32 probe;
    // The page size matters: 4096 bytes count as two sectors, which the positions below rely on.
    if (FAILED(probe.Open(attr, GENERIC_READ)) || probe.Size64() != 4096)
        GTEST_SKIP() << "no kernel attribute file of one page at " << attr;
    char small[64];
    int32_t have = 0;
    ASSERT_TRUE(SUCCEEDED(probe.ReadAt(0, 64, small, &have)));
    ASSERT_LT(have, 64) << "the attribute file reads short";
    probe.Close();

    std::string dir = Folder("shortread");
    ASSERT_TRUE(WriteVob(dir + VtsName(1, 1), 0, 10, {}));
    ASSERT_TRUE(WriteVob(dir + VtsName(1, 3), 20, 10, {}));
    CDPMultiFileReader files;
    ASSERT_EQ(files.AddFile((dir + VtsName(1, 1)).c_str()), S_OK);
    ASSERT_EQ(files.AddFile(attr), S_OK);
    ASSERT_EQ(files.AddFile((dir + VtsName(1, 3)).c_str()), S_OK);
    ASSERT_EQ(files.Open(), S_OK);
    // 10 + 2 + 10 sectors, counting the attribute file by the size it reports.
    ASSERT_EQ(files.TotalSize(), 22 * 2048);
    std::vector<uint8_t> buf(4 * 2048);
    int32_t got = -1;
    // From the first file into the short one, and from the short one into the third.
    EXPECT_EQ(files.Read(9 * 2048, buf.data(), int32_t(buf.size()), &got), E_FAIL);
    EXPECT_EQ(got, 0);
    got = -1;
    EXPECT_EQ(files.Read(11 * 2048, buf.data(), int32_t(buf.size()), &got), E_FAIL);
    EXPECT_EQ(got, 0);
    // Reads that end in a whole file still work: the third file's first sector.
    ASSERT_EQ(files.Read(12 * 2048, buf.data(), 2048, &got), S_OK);
    EXPECT_EQ(got, 2048);
    // The third file was written with numbers from 20, so its first sector shows 20 although it
    // sits at position 12.
    EXPECT_EQ(buf[2], 20);
}
#endif

TEST(DvdVobAccess, FileLayer) {
    std::string dir = Folder("fileio");
    CDPFileIO32 f;
    // An access value that is neither read nor write is refused.
    EXPECT_EQ(f.Open((dir + "x.bin").c_str(), 0x20000000), E_FAIL);
    EXPECT_EQ(f.Open(nullptr, GENERIC_READ), E_POINTER);
    EXPECT_EQ(f.Open((dir + "missing.bin").c_str(), GENERIC_READ), E_FAIL);
    // Opening for writing creates the file, and the failed opens before have left the object
    // usable.
    ASSERT_EQ(f.Open((dir + "x.bin").c_str(), GENERIC_WRITE), S_OK);
    EXPECT_EQ(f.Write("0123456789", 10), 10);
    EXPECT_EQ(f.Write(nullptr, 1), E_POINTER);
    f.Close();
    // After Close, writing and asking for the size give -1, while a null buffer on an open file
    // gives E_POINTER.
    EXPECT_EQ(f.Write("x", 1), -1);
    EXPECT_EQ(f.Size64(), -1);
    ASSERT_EQ(f.Open((dir + "x.bin").c_str(), GENERIC_READ), S_OK);
    EXPECT_EQ(f.Size64(), 10);
    EXPECT_EQ(f.AccessMode(), GENERIC_READ);
    char buf[16] = {};
    int32_t got = 0;
    EXPECT_EQ(f.ReadAt(4, 4, buf, &got), S_OK);
    EXPECT_EQ(std::string(buf, 4), "4567");
    // Goes on where ReadAt stopped, at byte 8, so two of the eight bytes asked for are left.
    EXPECT_EQ(f.Read(8, buf, &got), S_FALSE);
    EXPECT_EQ(got, 2);
    int64_t total = 0, avail = 0;
    EXPECT_EQ(f.Length(&total, &avail), S_OK);
    EXPECT_EQ(total, 10);
    f.Close();
    EXPECT_EQ(f.ReadAt(0, 1, buf, &got), E_FAIL);
    ASSERT_TRUE(WriteFile(dir + "empty.bin", Bytes()));
    ASSERT_EQ(f.Open((dir + "empty.bin").c_str(), GENERIC_READ), S_OK);
    // An empty file opens, but its length is reported as a failure. The total still holds 10 from
    // the earlier call, so the 0 shows that it was overwritten.
    EXPECT_EQ(f.Length(&total, &avail), E_FAIL);
    EXPECT_EQ(total, 0);
}
