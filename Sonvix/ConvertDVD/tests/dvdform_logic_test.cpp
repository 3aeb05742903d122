// The "Audio auslesen" page's logic without windows: encoding parameters by format and step,
// stream ids read from the "Sprache" values, output names (and that no disc text leads out of
// the destination), the jobs of a run, and the archive formats of the page's records and of
// the encoder configuration list.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <DSLibGuids.h>
#include <KwAudioFilters.h>

#include <cstring>
#include <string>
#include <vector>

#include "AvEncConfList.h"
#include "ConvertDvdCommon.h"
#include "ConvertDvdResource.h"
#include "ConvertInfoList.h"
#include "DvdJobBuilder.h"
#include "DvdOutputFormat.h"
#include "temp_folder_util.h"

namespace {

// Checks the page's logic through plain calls: format tables, stream ids, output names, job
// building and two archive layouts. The four constants here stand for the possible MP3 encoder
// situations and are shared by the format and job tests. For the jobs, Title and Chapter build the
// input, BuildDvdJobs turns it into jobs, and Tag reads the results back. The archive tests work
// on memory files, while the path and job tests use a temporary folder that they empty and remove
// at their end.
const DvdMp3Availability kLame = DvdMp3Availability::Normalised(true, true, true);
const DvdMp3Availability kAdvanced = DvdMp3Availability::Normalised(true, true, false);
const DvdMp3Availability kBasic = DvdMp3Availability::Normalised(true, false, false);
const DvdMp3Availability kNone = DvdMp3Availability::Normalised(false, false, false);

// Converts to std::string so that gtest compares the characters and prints them when a check
// fails.
std::string Text(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s));
}

}  // namespace

TEST(DvdOutputFormat, OnlyOneMp3EncoderCountsAndTheListFollowsIt)
{
    EXPECT_TRUE(kLame.lame && !kLame.advancedAcm && !kLame.basicAcm);
    EXPECT_TRUE(kAdvanced.advancedAcm && !kAdvanced.basicAcm);
    EXPECT_TRUE(kBasic.basicAcm);
    DvdFormatEntry entries[7];
    ASSERT_EQ(DvdFormatEntries(kLame, entries), 7);
    // Only LAME brings the variable MP3 entry, so the second slot tells the cases apart: with the
    // advanced codec OGG already stands there.
    EXPECT_EQ(entries[1].itemData, kDvdItemMp3Variable);
    ASSERT_EQ(DvdFormatEntries(kAdvanced, entries), 6);
    EXPECT_EQ(entries[0].itemData, kDvdItemMp3);
    EXPECT_EQ(entries[1].itemData, kDvdItemOgg);
    ASSERT_EQ(DvdFormatEntries(kNone, entries), 5);
    EXPECT_EQ(entries[0].itemData, kDvdItemOgg) << "without an MP3 encoder the list starts with OGG";
    EXPECT_EQ(Text(LoadText(entries[0].stringId)), "OGG");
    EXPECT_EQ(entries[4].itemData, kDvdItemWav);
}

TEST(DvdOutputFormat, ParametersByFormatAndStep)
{
    // Each row gives the input (entry, step, encoders) and then everything expected from it. Rows
    // at step 0 of a variable entry expect variable to be false and quality 0, since the lowest
    // step is always constant.
    struct Case {
        int item, step;
        const DvdMp3Availability* mp3;
        int channels, rate, bitrate;
        bool variable;
        int quality;
        GUID kind;
        const char* description;
    } cases[] = {
        {kDvdItemMp3, 0, &kLame, 1, 8000, 8, false, 0, OutputFormatMp3, "Telefonqualität: 8 KBit; 8 kHz; Mono"},
        {kDvdItemMp3, 1, &kLame, 2, 32000, 96, false, 0, OutputFormatMp3, "Radioqualität: 96 kBit; 32 kHz; Stereo"},
        {kDvdItemMp3, 1, &kBasic, 2, 22050, 56, false, 0, OutputFormatMp3, "Radioqualität: 56 kBit; 22 kHz; Stereo"},
        {kDvdItemMp3, 4, &kAdvanced, 2, 48000, 256, false, 0, OutputFormatMp3,
         "Archivierungsqualität: 256 kBit; 48 kHz; Stereo"},
        {kDvdItemMp3Variable, 0, &kLame, 1, 8000, 8, false, 0, OutputFormatMp3, "Telefonqualität: 8 KBit; 8 kHz; Mono"},
        {kDvdItemMp3Variable, 3, &kLame, 2, 44100, 192, true, 800, OutputFormatMp3,
         "Hohe Qualität: Durchschn. 192 kBit; 44 kHz; Stereo"},
        {kDvdItemOgg, 2, &kNone, 2, 44100, 96, false, 0, OutputFormatOgg, "CD Qualität: 96 kBit; 44 kHz; Stereo"},
        {kDvdItemOggVariable, 4, &kNone, 2, 48000, 224, true, 1000, OutputFormatOgg,
         "Archivierungsqualität: Durchschn. 224 kBit; 48 kHz; Stereo"},
        {kDvdItemWma, 1, &kNone, 2, 32000, 32, false, 0, OutputFormatWma, "Radioqualität: 32 kBit; 32 kHz; Stereo"},
        {kDvdItemWmaVariable, 1, &kNone, 2, 44100, 32, true, 400, OutputFormatWma,
         "Radioqualität: Durchschn. 32 kBit; 44 kHz; Stereo"},
        {kDvdItemWav, 0, &kNone, 2, 44100, 0, false, 0, OutputFormatWav, "CD Qualität: 44 kHz; Stereo"},
        {kDvdItemWav, 1, &kNone, 2, 48000, 0, false, 0, OutputFormatWav, "Archiv Qualität: 48 kHz; Stereo"},
    };
    for (const Case& c : cases) {
        const DvdOutputFormat f = DvdComputeOutputFormat(c.item, c.step, *c.mp3);
        SCOPED_TRACE(testing::Message() << "item " << c.item << " step " << c.step);
        EXPECT_EQ(f.channels, c.channels);
        EXPECT_EQ(f.sampleRate, c.rate);
        EXPECT_EQ(f.bitrate, c.bitrate);
        EXPECT_EQ(f.variable, c.variable);
        EXPECT_EQ(f.quality, c.quality);
        EXPECT_TRUE(IsEqualGUID(f.outputKind, c.kind));
        // The description is built from the format just computed, so a wrong rate or bitrate shows
        // up here as well; 22050 Hz must read as 22 kHz.
        EXPECT_EQ(Text(DvdQualityDescription(c.item, c.step, f)), c.description);
    }
    EXPECT_STREQ(DvdExtensionOf(OutputFormatWma), ".wma");
    EXPECT_STREQ(DvdExtensionOf(GUID_NULL), ".mp3");
}

TEST(DvdOutputFormat, SliderRangesClampTheStep)
{
    // clamped is the step expected after the call. For MP3 with the basic codec it stays 3
    // although the range ends at 1, whereas WAV cuts 3 down to 1 and variable WMA lifts 0 to 1.
    struct Case {
        int item;
        const DvdMp3Availability* mp3;
        int step, low, high, clamped;
    } cases[] = {
        {kDvdItemMp3, &kBasic, 3, 0, 1, 3},   // the slider keeps the position inside its range
        {kDvdItemMp3, &kLame, 3, 0, 4, 3},
        {kDvdItemWmaVariable, &kNone, 0, 1, 4, 1},
        {kDvdItemWmaVariable, &kNone, 3, 1, 4, 3},
        {kDvdItemWav, &kNone, 3, 0, 1, 1},
        {kDvdItemOgg, &kNone, 4, 0, 4, 4},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a bound that the call leaves unset visible, because 0 is itself a
        // valid low end.
        int low = -1, high = -1, step = c.step;
        DvdQualityRange(c.item, *c.mp3, &low, &high, &step);
        EXPECT_EQ(low, c.low) << c.item;
        EXPECT_EQ(high, c.high) << c.item;
        EXPECT_EQ(step, c.clamped) << c.item;
    }
}

TEST(DvdTitleValues, StreamIdOfALanguageValue)
{
    // The last pair of brackets counts, so "(ac3 6)" is passed over. Digits are read up to the
    // first character that is not hexadecimal, so "(0x1g)" gives 1. Eleven hexadecimal digits do
    // not fit an int and must give 0 rather than a cut-off number.
    struct Case {
        const char* value;
        int id;
    } cases[] = {
        {"de (ac3 6) (0x80)", 0x80}, {"--- (0x0)", 0}, {"en (0XC1)", 0xC1}, {"x ( 0x8a )", 0x8A},
        {"(0x88", 0},  {"0x88)", 0},  {"()", 0},  {"(zz)", 0},  {"(0x1g)", 1},  {")(", 0},
        {"", 0},       {"(12345678901)", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DvdParseStreamId(c.value), c.id) << c.value;
    EXPECT_EQ(DvdParseStreamId(nullptr), 0);
}

TEST(DvdJobNames, SchemesAndTextsThatMayNotLeaveTheDestination)
{
    // The schemes' own backslashes make the folders, and the number is padded to two digits:
    // scheme 0 with number 3 gives "Band\Platte\03-Titel". In the hostile rows a backslash or
    // colon inside a tag turns into "_", so "..\..\x:y" ends as the single element ".._.._x_y" and
    // cannot climb out of the destination.
    const CString schemes[4] = {"Interpret\\Album\\Nr-Titel", "Interpret\\Album-Nr-Titel", "Interpret-Album\\Nr-Titel",
                                "Album\\Nr-Titel-Interpret"};
    struct Case {
        int scheme;  // -1: a value that is no scheme
        const char* title;
        const char* artist;
        const char* album;
        int number;
        const char* name;
    } cases[] = {
        {0, "Titel", "Band", "Platte", 3, "Band\\Platte\\03-Titel"},
        {1, "Titel", "Band", "Platte", 12, "Band\\Platte-12-Titel"},
        {2, "Titel", "Band", "Platte", 1, "Band-Platte\\01-Titel"},
        {3, "Titel", "Band", "Platte", 1, "Platte\\01-Titel-Band"},
        // empty tags leave no empty folders and no separators at the ends
        {0, "disc", "", "", 1, "01-disc"},
        {3, "disc", "", "", 2, "02-disc"},
        {2, "disc", "", "", 2, "02-disc"},
        {-1, "disc", "a", "b", 1, ""},
        // disc texts and tags: no way up, no drive, no folder of their own
        {0, "..\\..\\x:y", "", "", 3, "03-.._.._x_y"},
        {0, "t", "..", "..", 1, "01-t"},
        {0, "t", "C:\\Windows", "a/b", 1, "C__Windows\\a_b\\01-t"},
        {0, "t", "...", " . ", 1, "01-t"},
        {1, "t", "Band.", "x", 1, "Band\\x-01-t"},
        {0, "a\"b|c?d*e<f>g", "", "", 1, "01-a_b_c_d_e_f_g"},
    };
    for (const Case& c : cases) {
        // "Titel\Nr" looks like a scheme but is none of the four, and so must yield an empty name.
        const CString naming = c.scheme >= 0 ? schemes[c.scheme] : CString("Titel\\Nr");
        EXPECT_EQ(Text(DvdOutputName(naming, schemes, c.title, c.artist, c.album, c.number)), c.name) << c.title;
    }
}

TEST(DvdJobNames, NamesAreUniqueInTheRunAndFilesOnDiskStay)
{
    CDvdRunNames names;
    EXPECT_EQ(Text(names.MakeUnique("a\\01-x")), "a\\01-x");
    EXPECT_EQ(Text(names.MakeUnique("a\\01-x")), "a\\01-x(2)");
    // "A\01-X" matches the first name and "A\01-X(2)" the second when case is ignored, so (3) is
    // the first free one. The result keeps the case it was asked with.
    EXPECT_EQ(Text(names.MakeUnique("A\\01-X")), "A\\01-X(3)") << "the file system does not tell case";
    EXPECT_EQ(Text(names.MakeUnique("")), "");
    EXPECT_EQ(Text(names.MakeUnique("")), "") << "an empty name is not remembered";

    const std::string dir = svtest::FreshTempFolder("svdvd", "paths");
    // An empty file is enough here, since only its existence on disk matters to ReservePath.
    HANDLE h = CreateFileA((dir + "song.mp3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    CString first = (dir + "song.mp3").c_str();
    ASSERT_TRUE(names.ReservePath(first));
    EXPECT_EQ(Text(first), dir + "song(1).mp3");
    // A second job of the run that would take the same free name gets the next one.
    CString second = (dir + "song.mp3").c_str();
    // song(1).mp3 was never created on disk; it counts as taken only because the run has reserved
    // it.
    ASSERT_TRUE(names.ReservePath(second));
    EXPECT_EQ(Text(second), dir + "song(2).mp3");
    // This name is also known only from the run's reservations and differs in case. The new number
    // goes before the extension and after the "(1)" already there.
    CString third = (dir + "SONG(1).mp3").c_str();
    ASSERT_TRUE(names.ReservePath(third));
    EXPECT_EQ(Text(third), dir + "SONG(1)(1).mp3");
    // RemoveDirectoryA removes only an empty folder, so the contents have to go first.
    svtest::EmptyFolder(dir);
    RemoveDirectoryA(dir.c_str());
}

namespace {

// Makes a title with fixed tags and the first naming scheme, so titles made here collide in name
// unless a test changes them. The start stays 0, which makes the stop time the length: 20 seconds
// become 200000000 units of 100 ns.
DvdRunTitle Title(int index, const char* split, bool checked, LONGLONG seconds, const char* stream)
{
    DvdRunTitle t;
    t.index = index;
    t.split = split;
    t.checked = checked;
    t.stop = seconds * 10000000;
    t.stream = stream;
    t.naming = "Interpret\\Album\\Nr-Titel";
    t.tags[0] = "Titelname";
    t.tags[1] = "Band";
    t.tags[2] = "Platte";
    t.tags[3] = "2024";
    t.tags[4] = "Notiz";
    return t;
}

// The length is given in tenths of a second so that a chapter can sit just under the 15 s limit:
// 149 becomes 149000000, below kDvdMinimumLength at 150000000.
DvdRunChapter Chapter(int number, const char* name, bool checked, LONGLONG tenths)
{
    DvdRunChapter c;
    c.number = number;
    c.name = name;
    c.checked = checked;
    c.stop = tenths * 1000000;
    return c;
}

std::string Tag(const DvdAudioJob& job, const char* key)
{
    unsigned count = 0;
    job.m_tags.GetCount(&count);
    for (unsigned i = 0; i < count; ++i) {
        char k[32] = "", v[256] = "";
        job.m_tags.GetTag(k, i, sizeof k, v, sizeof v);
        if (std::strcmp(k, key) == 0)
            return v;
    }
    return "<none>";
}

}  // namespace

TEST(DvdJobs, ChecksLengthsStreamsAndNamesMakeTheJobs)
{
    const std::string dir = svtest::FreshTempFolder("svdvd", "jobs");
    DvdRunSettings settings;
    // The surplus backslashes at the end must not show up in the jobs' paths, which are compared
    // below with a single separator.
    settings.destination = (dir + "\\\\").c_str();
    settings.sourcePath = "D:\\VIDEO_TS";
    settings.sourceKind = DSLIB_SOURCEKIND_DVD;
    // Step 2 of variable OGG means 96 kbit/s, 44100 Hz and quality (2 + 1) * 200 = 600, the
    // numbers expected of the chapter job further down.
    settings.format = DvdComputeOutputFormat(kDvdItemOggVariable, 2, kNone);
    settings.namingTexts[0] = "Interpret\\Album\\Nr-Titel";
    settings.namingTexts[1] = "Interpret\\Album-Nr-Titel";
    settings.namingTexts[2] = "Interpret-Album\\Nr-Titel";
    settings.namingTexts[3] = "Album\\Nr-Titel-Interpret";
    settings.splitProgram = "Nach Programm";
    settings.splitChapter = "Nach Kapitel";

    std::vector<DvdRunTitle> titles;
    // Per chapter: the 14.9 s chapter is skipped but keeps its name ("03-Kurz" is then taken).
    titles.push_back(Title(0, "Nach Kapitel", true, 60, "de (mpeg1 2) (0xc0)"));
    // 16 s, 20 s, 14.9 s and an unchecked one: only the first two become jobs.
    titles[0].chapters = {Chapter(0, "Eins", true, 160), Chapter(1, "Eins", true, 200), Chapter(2, "Kurz", true, 149),
                          Chapter(3, "Aus", false, 200)};
    // Whole titles with equal tags: the second gets "(2)".
    titles.push_back(Title(1, "Nach Programm", true, 20, "en (ac3 6) (0x80)"));
    // Only the stream id and title index differ from the title before, so the checks on the last
    // job can tell which title it came from.
    titles.push_back(Title(2, "Nach Programm", true, 20, "en (ac3 6) (0x81)"));
    // No stream, unchecked, too short, an unknown split: no job.
    titles.push_back(Title(3, "Nach Programm", true, 20, "--- (0x0)"));
    titles.push_back(Title(4, "Nach Programm", false, 20, "x (0x80)"));
    titles.push_back(Title(5, "Nach Programm", true, 14, "x (0x80)"));
    // An unknown split gives neither a job nor a skipped item; that is why three skipped items are
    // expected below.
    titles.push_back(Title(6, "anders", true, 20, "x (0x80)"));

    CDvdRunNames names;
    std::vector<DvdSkippedItem> skipped;
    // Four jobs come from seven titles: two chapters of the first title, then titles 1 and 2 as a
    // whole.
    const std::vector<DvdAudioJob> jobs = BuildDvdJobs(titles, settings, names, &skipped);
    ASSERT_EQ(jobs.size(), 4u);
    // Every checked title or chapter without a file is told, with its name, length and reason.
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(std::string(skipped[0].name), "Band\\Platte\\03-Kurz");
    EXPECT_EQ(skipped[0].length, 149000000);
    EXPECT_EQ(skipped[0].reason, DvdSkippedItem::TooShort);
    // Title 3, whose stream value "--- (0x0)" parses to id 0.
    EXPECT_EQ(skipped[1].reason, DvdSkippedItem::NoStream);
    EXPECT_EQ(skipped[2].reason, DvdSkippedItem::TooShort);
    // Title 5, at 14 s.
    EXPECT_EQ(skipped[2].length, 140000000);
    const std::string base = dir + "Band\\Platte\\";
    EXPECT_EQ(jobs[0].m_outputPath, base + "01-Eins.ogg");
    EXPECT_EQ(jobs[1].m_outputPath, base + "02-Eins.ogg") << "chapters of one name differ by number";
    EXPECT_EQ(jobs[2].m_outputPath, base + "01-Titelname.ogg");
    // No job has been encoded, so there is no file on disk to collide with; the "(2)" comes from
    // the names remembered during the run.
    EXPECT_EQ(jobs[3].m_outputPath, base + "01-Titelname(2).ogg");
    // Three checked chapters plus the whole titles 1, 2, 3 and 5 make seven. The unchecked
    // chapter, the unchecked title and the one with the unknown split take no name.
    EXPECT_EQ(names.m_names.GetSize(), 7) << "the skipped chapter and titles keep their names";
    EXPECT_NE(GetFileAttributesA(base.c_str()), INVALID_FILE_ATTRIBUTES) << "the folders are made";

    const DvdAudioJob& chapter = jobs[1];
    ASSERT_EQ(chapter.GetSegmentCount(), 1);
    const DvdAudioSegment* s = chapter.GetSegment(0);
    EXPECT_STREQ(s->GetSourcePath(), "D:\\VIDEO_TS");
    EXPECT_TRUE(IsEqualGUID(s->m_sourceKind, DSLIB_SOURCEKIND_DVD));
    EXPECT_EQ(s->m_title, 0);
    EXPECT_EQ(s->m_streamId, 0xC0);
    ASSERT_EQ(s->GetChapterCount(), 1);
    // The chapter list keeps the index counted from 0, while the file name of the same chapter
    // counts from 1 and reads "02-Eins".
    EXPECT_EQ(s->GetChapter(0), 1);
    EXPECT_EQ(s->m_stop - s->m_start, 200000000);
    // For a chapter job the title tag is the chapter's name; artist, year and comment come from
    // the title's tags. The whole-title job below keeps "Titelname".
    EXPECT_EQ(Tag(chapter, "title"), "Eins");
    EXPECT_EQ(Tag(chapter, "artist"), "Band");
    EXPECT_EQ(Tag(chapter, "year"), "2024");
    EXPECT_EQ(Tag(chapter, "comment"), "Notiz");
    EXPECT_TRUE(IsEqualGUID(chapter.m_outputFormat, OutputFormatOgg));
    // The flag is 1 for a variable bitrate, and m_quality then holds the computed quality.
    EXPECT_EQ(chapter.m_qualityFlag, 1);
    EXPECT_EQ(chapter.m_quality, 600);
    EXPECT_EQ(chapter.m_bitrate, 96);
    EXPECT_EQ(chapter.m_sampleRate, 44100);

    const DvdAudioSegment* whole = jobs[3].GetSegment(0);
    EXPECT_EQ(whole->GetChapterCount(), 0) << "a whole title has no chapter list";
    EXPECT_EQ(whole->m_streamId, 0x81);
    EXPECT_EQ(whole->m_title, 2);
    EXPECT_EQ(Tag(jobs[3], "title"), "Titelname");

    // An audio CD needs no stream id: its track is converted.
    settings.sourceKind = DSLIB_SOURCEKIND_AUDIOCD;
    // Clearing starts a new run, so names and paths given out before no longer count as taken.
    names.Clear();
    // The same title was skipped for its missing stream under the DVD source kind. The list of
    // skipped items is optional and left out here.
    const std::vector<DvdAudioJob> cd = BuildDvdJobs({titles[3]}, settings, names);
    ASSERT_EQ(cd.size(), 1u);
    EXPECT_EQ(cd[0].GetSegment(0)->m_streamId, 0);
    svtest::EmptyFolder(dir);
    RemoveDirectoryA(dir.c_str());
}

TEST(DvdRecords, ArchiveFormatsOfTheAnalysisRecords)
{
    CMemFile file;
    {
        // The inner block ends the archive before the length is taken: data still in its buffer
        // would otherwise be missing from the file.
        CArchive ar(&file, CArchive::store);
        CConvertInfo info("D:\\", true);
        // Set explicitly so that the reload below can show that the mark survives storing.
        info.m_bMarked = true;
        info.Serialize(ar);
        CConvertInfoList list;
        list.Serialize(ar);
        ar.Close();
    }
    const ULONGLONG size = file.GetLength();
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(size));
    // Compared byte by byte, so a change in the order or width of any stored field fails here,
    // even if storing and loading still agree with each other. The 3 is the length byte that an
    // MFC archive writes before a short string, followed by the three characters of "D:\".
    const BYTE expected[] = {0x02, 0x9F, 0, 0, 1, 0, 0, 0, 3, 'D', ':', '\\', 1, 0xE2, 0x79, 0, 0};
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);

    file.SeekToBegin();
    // Only the record is read back; the bytes of the list stored after it stay unread.
    CArchive ar(&file, CArchive::load);
    CConvertInfo loaded;
    loaded.Serialize(ar);
    EXPECT_EQ(Text(loaded.m_strPath), "D:\\");
    EXPECT_TRUE(loaded.m_bAnalysed);
    EXPECT_TRUE(loaded.m_bMarked);
}

namespace {

// An archive of encoder configurations: count, then per record its byte count and bytes.
std::vector<BYTE> ConfigArchive(uint32_t count, const std::vector<uint32_t>& sizes)
{
    // The count is passed separately from the sizes so that a test can announce more records than
    // the archive holds.
    std::vector<BYTE> out;
    // Appends a number as four bytes, lowest first: 180 becomes B4 00 00 00.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    // The same number stands in front of the count and in front of each record's byte count.
    put(40816);
    put(count);
    for (size_t r = 0; r < sizes.size(); ++r) {
        put(40816);
        put(sizes[r]);
        // A record starts with the bytes 1, 0, 0, 0; the rest is filled with its position counted
        // from 1, so records can be told apart.
        for (uint32_t i = 0; i < sizes[r]; ++i)
            out.push_back(i < 4 ? BYTE(i == 0 ? 1 : 0) : BYTE(r + 1));
    }
    return out;
}

// Loads the bytes; the archive exception's cause, or -1 when none came.
int Load(std::vector<BYTE> bytes, CAvEncConfList& list)
{
    // The memory file works directly on the vector's buffer and does not own it. The vector is a
    // parameter and outlives both file and archive.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        list.Serialize(ar);
    } catch (CArchiveException* e) {
        // The cause has to be copied first, because Delete frees the exception object. MFC
        // exceptions caught by pointer must be released this way.
        const int cause = e->m_cause;
        EXPECT_TRUE(e->m_strFileName.IsEmpty());
        e->Delete();
        return cause;
    }
    return -1;
}

}  // namespace

TEST(AvEncConfList, StoresAndLoadsWholeRecordsOnly)
{
    CAvEncConfList list;
    for (int r = 0; r < 2; ++r) {
        auto* record = new AvEncConfig;
        // Gives the two records different first bytes, 7 and 8, so that the check after loading
        // also proves their order.
        record->contents[0] = BYTE(r + 7);
        list.Add(record);
    }
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
        ar.Close();
    }
    // Two numbers of four bytes head the list, and two more head each record of 180 bytes: 8 + 2 *
    // 188 = 384.
    EXPECT_EQ(file.GetLength(), 8u + 2 * (8 + 180));
    file.SeekToBegin();
    CAvEncConfList loaded;
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    ASSERT_EQ(loaded.GetCount(), 2u);
    EXPECT_EQ(loaded.GetAt(1)->contents[0], 8);
    EXPECT_EQ(loaded.GetAt(1)->version, 1);

    // The list still holds the two records loaded above, so this shows that loading replaces the
    // old contents.
    EXPECT_EQ(Load(ConfigArchive(0, {}), loaded), -1);
    EXPECT_EQ(loaded.GetCount(), 0u) << "a count of 0 empties the list";

    // A count other than 180 ends the load before a byte of the record is read; the records
    // before it stay. Too few records for the count end with the end of the archive.
    struct Case {
        // The sizes are one below, one above, far above and far below 180. kept is the number of
        // records left in the list after the failed load, so a bad second record leaves 1 and a
        // bad first record leaves 0.
        std::vector<uint32_t> sizes;
        int cause;
        size_t kept;
    } cases[] = {{{180, 179}, 42, 1}, {{180, 181}, 42, 1}, {{100000}, 42, 0}, {{3}, 42, 0},
                 {{180}, CArchiveException::endOfFile, 1}};
    for (const Case& c : cases) {
        // For the end-of-file case the archive announces two records but holds one; in the other
        // cases count and records agree, so the wrong size is the only cause of failure.
        const uint32_t count = c.cause == CArchiveException::endOfFile ? 2 : static_cast<uint32_t>(c.sizes.size());
        // A new list for each case, so that the kept count comes from this load alone.
        CAvEncConfList partial;
        EXPECT_EQ(Load(ConfigArchive(count, c.sizes), partial), c.cause) << c.sizes.back();
        EXPECT_EQ(partial.GetCount(), c.kept) << c.sizes.back();
    }
    // FromName finds only classes registered with MFC's run-time class information, so this fails
    // if the class loses its registration or its name changes.
    EXPECT_NE(CRuntimeClass::FromName("CAvEncConfList"), nullptr);
}
