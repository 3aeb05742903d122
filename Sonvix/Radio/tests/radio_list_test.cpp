// The station list file and the station list: reading edge cases, the written format,
// a save that fails part-way, hostile counts and lines, favourites and duplicates.
#include <gtest/gtest.h>

#include "PlsFile.h"

#include <psapi.h>

#include "StationList.h"
#include "radio_test_util.h"

using namespace radiotest;

namespace {

radiotest::TestApp theApp("RadioListTest");

struct Expect {
    std::string file, title, titleFormat, splitMode, offset, overlap, favorites, rating;
};

struct ReadCase {
    const char* name;
    std::string text;
    int favorites;
    std::vector<Expect> rows;
};

// Numbers as the station list converts them (empty text: 0).
int Num(const CPlsFile& f, int row, int field)
{
    return pls::ToInt(std::string((LPCSTR)f.GetField(row, field)));
}

void CheckRows(const CPlsFile& f, const ReadCase& c)
{
    ASSERT_EQ(f.GetRowCount(), int(c.rows.size())) << c.name;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const Expect& e = c.rows[i];
        int r = int(i);
        EXPECT_STREQ(f.GetField(r, pls::FIELD_FILE), e.file.c_str()) << c.name << " row " << i;
        EXPECT_STREQ(f.GetField(r, pls::FIELD_TITLE), e.title.c_str()) << c.name << " row " << i;
        EXPECT_STREQ(f.GetField(r, pls::FIELD_TITLEFORMAT), e.titleFormat.c_str()) << c.name << " row " << i;
        EXPECT_EQ(Num(f, r, pls::FIELD_SPLITMODE), pls::ToInt(e.splitMode)) << c.name << " row " << i;
        EXPECT_EQ(Num(f, r, pls::FIELD_OFFSET), pls::ToInt(e.offset)) << c.name << " row " << i;
        EXPECT_EQ(Num(f, r, pls::FIELD_OVERLAP), pls::ToInt(e.overlap)) << c.name << " row " << i;
        EXPECT_EQ(Num(f, r, pls::FIELD_FAVORITES), pls::ToInt(e.favorites)) << c.name << " row " << i;
        EXPECT_EQ(Num(f, r, pls::FIELD_RATING), pls::ToInt(e.rating)) << c.name << " row " << i;
    }
    EXPECT_EQ(f.GetFavoriteCount(), c.favorites) << c.name;
}

}  // namespace

TEST(PlsRead, EdgeCasesGiveTheDocumentedRows)
{
    const std::string dir = FreshDir("pls_read");
    // Defaults of a row: format "%1 - %2", split mode 3, offset 0, overlap 10, favourites 0, rating 0.
    auto def = [](const char* url, const char* title) {
        return Expect{url, title, "%1 - %2", "3", "0", "10", "0", "0"};
    };
    const ReadCase cases[] = {
        {"only File and Title", "[playlist]\r\nnumberofentries=1\r\n\r\nFile1=http://a/1\r\nTitle1=Eins\r\n", 0,
         {def("http://a/1", "Eins")}},
        {"TitleFormat without %, empty values",
         "[playlist]\r\nnumberofentries=2\r\nFile1=http://a/1\r\nTitleFormat1=Artist\r\nSplitMode1=\r\n"
         "Offset1=\r\nOverlap1=\r\nFavorites1=\r\nRating1=\r\nFile2=http://a/2\r\nTitleFormat2=%2 / %1\r\n"
         "SplitMode2=1\r\nOffset2=-3\r\nOverlap2=4\r\nFavorites2=5\r\nRating2=7\r\n",
         0,
         {def("http://a/1", ""), Expect{"http://a/2", "", "%2 / %1", "1", "-3", "4", "5", "7"}}},
        {"a later File resets format and mode; value ends at a tab",
         "[playlist]\nnumberofentries=1\nTitleFormat1=%1\nSplitMode1=2\nFile1=http://a/1\tcomment\nTitle1=X\n", 0,
         {def("http://a/1", "X")}},
        {"rows above numberofentries, rows without File, keys of another case",
         "[playlist]\r\nnumberofentries=2\r\nFile1=http://a/1\r\nTitle2=no file\r\nFile3=http://a/3\r\n"
         "file2=http://lower/2\r\nTitle1=Eins\r\n",
         0,
         {def("http://a/1", "Eins")}},
        {"favourites: empty names dropped, numbers above the count ignored",
         "[favorites]\r\nnumberofentries=3\r\n\r\nFavorite1=Rock\r\nFavorite2=\r\nFavorite3=Jazz\r\nFavorite4=Pop\r\n"
         "\r\n[playlist]\r\nnumberofentries=1\r\nFile1=http://a/1\r\n",
         2,
         {def("http://a/1", "")}},
        {"no counts: nothing read", "[playlist]\r\nFile1=http://a/1\r\n", 0, {}},
    };
    for (const ReadCase& c : cases) {
        std::string path = dir + "\\case.pls";
        ASSERT_TRUE(WriteAll(path, c.text));
        CPlsFile f(path.c_str());
        CheckRows(f, c);
    }
    CPlsFile f((dir + "\\case.pls").c_str());
    ASSERT_TRUE(WriteAll(dir + "\\case.pls", cases[4].text));
    f.Load((dir + "\\case.pls").c_str());
    EXPECT_STREQ(f.GetFavoriteName(1), "Rock");
    EXPECT_STREQ(f.GetFavoriteName(2), "Jazz");
    // Out of range: empty text, writes refused.
    EXPECT_STREQ(f.GetFavoriteName(3), "");
    EXPECT_STREQ(f.GetField(1, 0), "");
    EXPECT_STREQ(f.GetField(0, pls::FIELD_COUNT), "");
    EXPECT_EQ(f.SetField(1, 0, "x"), E_FAIL);
    EXPECT_EQ(f.SetFavoriteName(0, "x"), E_FAIL);
    // A missing file gives an empty object.
    CPlsFile missing((dir + "\\missing.pls").c_str());
    EXPECT_EQ(missing.GetRowCount(), 0);
}

TEST(PlsRead, HostileCountsAndLongLinesStayBounded)
{
    const std::string dir = FreshDir("pls_hostile");
    // A count of 2^31-1 in both sections: loading takes time and memory of the file's size.
    std::string text = "[favorites]\r\nnumberofentries=2147483647\r\nFavorite1=A\r\n[playlist]\r\n"
                       "numberofentries=2147483647\r\n\r\nFile1=http://a/1\r\nFile2147483647=http://a/last\r\n";
    ASSERT_TRUE(WriteAll(dir + "\\huge.pls", text));
    PROCESS_MEMORY_COUNTERS before = {sizeof before}, after = {sizeof after};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    DWORD start = GetTickCount();
    CPlsFile huge((dir + "\\huge.pls").c_str());
    DWORD took = GetTickCount() - start;
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    EXPECT_EQ(huge.GetRowCount(), 1);  // the count is capped by the file's 9 lines
    EXPECT_EQ(huge.GetFavoriteCount(), 1);
    EXPECT_LT(took, 2000u);
    EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + 16u * 1024 * 1024);

    // A 10,000-character line: its rest is no line of its own, so the text that follows
    // character 4095 ("Title2=...") does not set row 2.
    std::string longLine = "Title1=" + std::string(4095 - 7, 'x') + "Title2=Injected" + std::string(5000, 'y');
    text = "[playlist]\r\nnumberofentries=2\r\nFile1=http://a/1\r\n" + longLine +
           "\r\nFile2=http://a/2\r\nTitle2=Good\r\n";
    ASSERT_TRUE(WriteAll(dir + "\\long.pls", text));
    CPlsFile lf((dir + "\\long.pls").c_str());
    ASSERT_EQ(lf.GetRowCount(), 2);
    EXPECT_EQ(lf.GetField(0, pls::FIELD_TITLE).GetLength(), 4095 - 7);
    EXPECT_STREQ(lf.GetField(1, pls::FIELD_TITLE), "Good");
    EXPECT_STREQ(lf.GetField(1, pls::FIELD_FILE), "http://a/2");
}

namespace {

void AddSample(CStationList& list, LPCSTR url, LPCSTR title, DWORD fav)
{
    list.AddStation(url, "mp3", title, 64, 2, "128", "Pop", fav, 4, "%2 - %1", "Werbung", 3, 12, false, false);
}

}  // namespace

TEST(StationListFile, WrittenFormatReadsBackAndEmptyUrlRowsAreDropped)
{
    const std::string dir = FreshDir("pls_write");
    const std::string path = dir + "\\Station.pls";
    {
        CStationList list(path.c_str());
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.AddFavorite("Rock"), 1);
        EXPECT_EQ(list.AddFavorite("Jazz"), 2);
        AddSample(list, "http://a/1", "Eins", 1);
        list.AddStation("", "", "leer", 0, 3, "", "", 0, 0, "%1 - %2", "", 0, 10, false, false);
        AddSample(list, "http://a/3", "Drei", 3);
        EXPECT_TRUE(list.IsModified());
        ASSERT_EQ(list.Save(), S_OK);
        EXPECT_FALSE(list.IsModified());
    }  // the destructor saves once more
    const std::string expectedStart =
        "[favorites]\r\nnumberofentries=2\r\n\r\nFavorite1=Rock\r\nFavorite2=Jazz\r\n\r\n[playlist]\r\n"
        "numberofentries=3\r\n\r\nFile1=http://a/1\r\nTitle1=Eins\r\nType1=mp3\r\nGenre1=Pop\r\n"
        "TitleFormat1=%2 - %1\r\nSplitSize1=64\r\nSplitMode1=2\r\nBitrate1=128\r\nOffset1=3\r\nOverlap1=12\r\n"
        "Favorites1=1\r\nRating1=4\r\nBlackList1=Werbung\r\n\r\nFile2=\r\nTitle2=\r\nType2=\r\nGenre2=\r\n"
        "TitleFormat2=\r\nSplitSize2=\r\nSplitMode2=\r\nBitrate2=\r\nOffset2=\r\nOverlap2=\r\nFavorites2=\r\n"
        "Rating2=\r\nBlackList2=\r\n\r\nFile3=http://a/3\r\n";
    std::string text = ReadAll(path);
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    EXPECT_TRUE(ListFiles(dir, "~pls*").empty());

    CStationList again(path.c_str());
    ASSERT_EQ(again.GetCount(), 2);
    const StationEntry* e = again.GetEntry(1);
    EXPECT_STREQ(e->strUrl, "http://a/3");
    EXPECT_STREQ(e->strTitle, "Drei");
    EXPECT_STREQ(e->strType, "mp3");
    EXPECT_STREQ(e->strBitrate, "128");
    EXPECT_STREQ(e->strGenre, "Pop");
    EXPECT_STREQ(e->strTitleFormat, "%2 - %1");
    EXPECT_STREQ(e->strBlackList, "Werbung");
    EXPECT_EQ(e->nSplitSize, 64);
    EXPECT_EQ(e->nSplitMode, 2);
    EXPECT_EQ(e->nOffset, 3);
    EXPECT_EQ(e->nOverlap, 12);
    EXPECT_EQ(e->dwFavorites, 3u);
    EXPECT_EQ(e->nRating, 4);
    EXPECT_EQ(again.GetFavoriteCount(), 2);
    EXPECT_STREQ(again.GetFavoriteName(2), "Jazz");
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(again.GetEntry(2), nullptr);

    // For the outside reader (configparser): the list stays where the script finds it.
    if (const char* out = getenv("SV_RADIO_LIST_OUT")) {
        EXPECT_TRUE(CopyFileA(path.c_str(), out, FALSE));
    }
}

namespace {
int g_writesBeforeFailure = 0;
BOOL WINAPI FailingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED ov)
{
    if (g_writesBeforeFailure-- <= 0) {
        SetLastError(ERROR_DISK_FULL);
        *written = 0;
        return FALSE;
    }
    return WriteFile(file, data, size, written, ov);
}
}  // namespace

TEST(StationListFile, SaveFailingPartWayLeavesTheOldFile)
{
    const std::string dir = FreshDir("pls_fail");
    const std::string path = dir + "\\Station.pls";
    CStationList list(path.c_str());
    AddSample(list, "http://old/1", "Alt", 0);
    ASSERT_EQ(list.Save(), S_OK);
    const std::string old = ReadAll(path);
    // Enough stations for several blocks; the second block fails.
    for (int i = 0; i < 600; ++i)
        AddSample(list, ("http://new/" + std::to_string(i)).c_str(), "Neu", 0);
    g_writesBeforeFailure = 1;
    g_pfnPlsWriteFile = FailingWrite;
    HRESULT hr = list.Save();
    g_pfnPlsWriteFile = ::WriteFile;
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_TRUE(ListFiles(dir, "~pls*").empty());
    ASSERT_EQ(list.Save(), S_OK);
    EXPECT_EQ(CStationList(path.c_str()).GetCount(), 601);
}

TEST(StationList, DuplicatesFavouritesAndRemoval)
{
    const std::string dir = FreshDir("pls_fav");
    CStationList list((dir + "\\Station.pls").c_str());
    for (const char* name : {"A", "B", "C"})
        list.AddFavorite(name);
    // Station 1 in A, 2 in B, 3 in C, 4 in A and C with the search mark (bit 31).
    AddSample(list, "http://s/1", "1", 1);
    AddSample(list, "http://s/2", "2", 2);
    AddSample(list, "http://s/3", "3", 4);
    AddSample(list, "http://s/4", "4", 0x80000005);
    EXPECT_EQ(list.AnyInFavorites(2), 1);
    EXPECT_EQ(list.AnyInFavorites(8), 0);
    list.SetModified(false);
    list.RemoveFavorites(2);  // B goes: C moves to position 2
    EXPECT_TRUE(list.IsModified());
    ASSERT_EQ(list.GetFavoriteCount(), 2);
    EXPECT_STREQ(list.GetFavoriteName(1), "A");
    EXPECT_STREQ(list.GetFavoriteName(2), "C");
    EXPECT_EQ(list.FindEntry("http://s/1")->dwFavorites, 1u);
    EXPECT_EQ(list.FindEntry("http://s/2")->dwFavorites, 0u);
    EXPECT_EQ(list.FindEntry("http://s/3")->dwFavorites, 2u);
    EXPECT_EQ(list.FindEntry("http://s/4")->dwFavorites, 0x80000003u);

    // A duplicate add: no new entry, favourites added; with update the listed fields replaced.
    list.SetModified(false);
    EXPECT_EQ(list.AddStation("http://s/1", "ogg", "Neu", 9, 1, "32", "Jazz", 2, 1, "%1", "x", 7, 2, true, false),
              nullptr);
    StationEntry* e = list.FindEntry("http://s/1");
    EXPECT_EQ(list.GetLastEntry(), e);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(e->dwFavorites, 3u);
    EXPECT_STREQ(e->strBitrate, "128");
    EXPECT_EQ(list.AddStation("http://s/1", "ogg", "Neu", 9, 1, "32", "Jazz", 0, 1, "%1", "x", 7, 2, true, true),
              nullptr);
    EXPECT_STREQ(e->strBitrate, "32");
    EXPECT_STREQ(e->strTitleFormat, "%1");
    EXPECT_STREQ(e->strBlackList, "x");
    EXPECT_EQ(e->nSplitMode, 1);
    EXPECT_EQ(e->nOffset, 7);
    EXPECT_EQ(e->nOverlap, 2);
    EXPECT_EQ(e->nRating, 1);
    // Not replaced: title, type, genre, split size.
    EXPECT_STREQ(e->strTitle, "1");
    EXPECT_STREQ(e->strType, "mp3");
    EXPECT_STREQ(e->strGenre, "Pop");
    EXPECT_EQ(e->nSplitSize, 64);
    // URLs compare case-sensitively.
    EXPECT_NE(list.AddStation("HTTP://s/1", "", "", 0, 3, "", "", 0, 0, "", "", 0, 10, true, false), nullptr);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.RemoveEntry(e), 1);
    EXPECT_EQ(list.RemoveEntry(e), 0);  // no longer listed (the pointer is only compared)
    EXPECT_EQ(list.FindEntry("http://s/1"), nullptr);
    list.SetModified(false);
}

TEST(StationList, ImportOfALocalPlsTakesUpdateAttributes)
{
    const std::string dir = FreshDir("pls_import_local");
    CStationList list((dir + "\\Station.pls").c_str());
    AddSample(list, "http://s/1", "Eins", 1);
    const std::string other = dir + "\\other.PLS";
    ASSERT_TRUE(WriteAll(other, "[playlist]\r\nnumberofentries=2\r\nFile1=http://s/1\r\nBitrate1=320\r\n"
                                "Rating1=9\r\nFile2=http://s/2\r\nTitle2=Zwei\r\nFavorites2=8\r\n"));
    for (int update : {0, 1}) {
        theApp.WriteProfileInt("Settings", "UpdateAttributes", update);
        EXPECT_EQ(list.Import(other.c_str(), 4), update == 0 ? 1 : 0);
        const StationEntry* e = list.FindEntry("http://s/1");
        EXPECT_EQ(e->dwFavorites, 5u);
        EXPECT_STREQ(e->strBitrate, update ? "320" : "128");
        EXPECT_EQ(e->nRating, update ? 9 : 4);
        EXPECT_STREQ(e->strTitle, "Eins");
        // The imported station takes the given favourites, not its own.
        EXPECT_EQ(list.FindEntry("http://s/2")->dwFavorites, 4u);
    }
    EXPECT_EQ(list.GetCount(), 2);
    list.SetModified(false);
}

TEST(StationList, ImportOfALocalM3uTakesOneAddressALine)
{
    const std::string dir = FreshDir("m3u_import_local");
    CStationList list((dir + "\\Station.pls").c_str());
    const struct {
        std::string line;
        std::string url;  // the station the line adds; empty: none
    } lines[] = {
        {"#EXTM3U", ""},
        {"http://a.example/1 http://a.example/2", "http://a.example/1"},
        {"Sender: HTTP://b.example/live,http://b.example/alt", "HTTP://b.example/live"},
        {"http://c.example/x;http://c.example/y", "http://c.example/x"},
        {"ftp://d.example/nicht", ""},
    };
    std::string text;
    std::vector<std::string> expected;
    for (const auto& l : lines) {
        text += l.line + "\r\n";
        if (!l.url.empty())
            expected.push_back(l.url);
    }
    const std::string path = dir + "\\list.m3u";
    ASSERT_TRUE(WriteAll(path, text));
    EXPECT_EQ(list.Import(path.c_str(), 0), int(expected.size()));
    std::vector<std::string> urls;
    for (int i = 0; i < list.GetCount(); ++i)
        urls.push_back((LPCSTR)list.GetEntry(i)->strUrl);
    EXPECT_EQ(urls, expected);
    list.SetModified(false);
}

namespace {

// The program's own list of three stations and two favourites, as it writes it.
std::string WrittenList(const std::string& dir)
{
    const std::string path = dir + "\\written.pls";
    {
        CStationList list(path.c_str());
        list.AddFavorite("Rock");
        list.AddFavorite("Jazz");
        AddSample(list, "http://a/1", "Eins", 1);
        AddSample(list, "http://a/2", "Zwei", 2);
        AddSample(list, "http://a/3", "Drei", 3);
    }
    std::string text = ReadAll(path);
    DeleteFileA(path.c_str());
    return text;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    const size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

}  // namespace

// A list file that can not be read completely is never written over: its bytes are kept in a
// copy beside it (the list goes on with what was read and saves as before), or, when it can not
// be read at all, nothing of the list is saved. A file that reads cleanly behaves as before.
TEST(StationListFile, DamagedFileIsKeptAndNeverWrittenOver)
{
    const std::string dir = FreshDir("pls_damaged");
    const std::string good = WrittenList(dir);
    ASSERT_FALSE(good.empty());
    std::string garbage;
    for (int i = 0; i < 3000; ++i)
        garbage += char((i * 7919 + i / 13) & 0xFF);
    struct Case {
        const char* name;
        std::string text;
        int rowsRead;  // stations of the text that are still read
    };
    const Case damaged[] = {
        {"cut in the favourites", good.substr(0, good.find("Favorite2=") + 5), 0},
        {"cut inside a station's line", good.substr(0, good.find("Genre2=") + 3), 2},
        {"cut between two stations", good.substr(0, good.find("File3=")), 2},
        {"cut after the last line's first letters", good.substr(0, good.size() - 5), 3},
        {"garbage", garbage, 0},
        {"a tab in a name", Replaced(good, "Title2=Zwei", "Title2=Zwei\tund Drei"), 3},
        {"a line longer than the reader takes", Replaced(good, "Title1=Eins", "Title1=" + std::string(5000, 'E')), 3},
    };
    const std::string path = dir + "\\Station.pls";
    const std::string copy = dir + "\\Station (Sicherung).pls";
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        DeleteFileA(copy.c_str());
        ASSERT_TRUE(WriteAll(path, c.text));
        {
            CStationList list(path.c_str());
            EXPECT_EQ(list.GetLoadState(), CStationList::LoadState::Damaged);
            EXPECT_EQ(list.GetCount(), c.rowsRead);
            EXPECT_STREQ(list.GetKeptCopy(), copy.c_str());
            EXPECT_EQ(ReadAll(copy), c.text);
            AddSample(list, "http://neu/1", "Neu", 0);
            EXPECT_EQ(list.Save(), S_OK);
        }
        // The list is whole again and reads cleanly; the copy keeps the user's bytes.
        CStationList again(path.c_str());
        EXPECT_EQ(again.GetLoadState(), CStationList::LoadState::Clean);
        EXPECT_EQ(again.GetCount(), c.rowsRead + 1);
        EXPECT_EQ(ReadAll(copy), c.text);
    }
    // An older copy is never written over: the next one gets a number.
    ASSERT_TRUE(WriteAll(path, damaged[2].text));
    {
        CStationList list(path.c_str());
        EXPECT_STREQ(list.GetKeptCopy(), (dir + "\\Station (Sicherung 2).pls").c_str());
    }
    EXPECT_EQ(ReadAll(copy), damaged[std::size(damaged) - 1].text);

    // Files that read cleanly: the program's own, another program's list, an empty file.
    const std::string foreign =
        "[playlist]\nNumberOfEntries=2\nFile1=http://b/1\nTitle1=B1\nLength1=-1\nFile2=http://b/2\nVersion=2\n";
    for (const std::string& text : {good, foreign, std::string()}) {
        ASSERT_TRUE(DeleteFileA(copy.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
        ASSERT_TRUE(WriteAll(path, text));
        CStationList list(path.c_str());
        EXPECT_EQ(list.GetLoadState(), CStationList::LoadState::Clean);
        EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
        list.SetModified(false);
    }
}

TEST(StationListFile, UnreadableFileIsNeverWrittenOver)
{
    const std::string dir = FreshDir("pls_locked");
    const std::string good = WrittenList(dir);
    const std::string path = dir + "\\Station.pls";
    ASSERT_TRUE(WriteAll(path, good));
    // Held open by another without sharing: the list can not read it.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    {
        CStationList list(path.c_str());
        EXPECT_EQ(list.GetLoadState(), CStationList::LoadState::Unreadable);
        EXPECT_EQ(list.GetCount(), 0);
        CloseHandle(other);
        // Let go meanwhile, the file still holds the stations that were not read.
        AddSample(list, "http://neu/1", "Neu", 0);
        EXPECT_EQ(list.Save(), E_ACCESSDENIED);
        EXPECT_TRUE(list.IsModified());
    }  // nor does the destructor's save write it
    EXPECT_EQ(ReadAll(path), good);
    EXPECT_TRUE(ListFiles(dir, "*Sicherung*").empty());
}

// What is written is what the reader reads back: the favourites mask with its top bit (the
// search mark), and values holding characters the reader stops at or too long for a line.
TEST(StationListFile, WrittenValuesReadBackExactly)
{
    const std::string dir = FreshDir("pls_roundtrip");
    const std::string path = dir + "\\Station.pls";
    const std::string longTitle(5000, 'L');
    {
        CStationList list(path.c_str());
        AddSample(list, "http://a/1", "Tab\tVT\vFF\fCR\rLF\nEnde", 0x80000001);
        AddSample(list, "http://a/2", longTitle.c_str(), 0xFFFFFFFF);
        AddSample(list, "http://a/3", "Drei", 0x7FFFFFFF);
    }
    const std::string written = ReadAll(path);
    CStationList again(path.c_str());
    ASSERT_EQ(again.GetLoadState(), CStationList::LoadState::Clean);
    ASSERT_EQ(again.GetCount(), 3);
    EXPECT_EQ(again.GetEntry(0)->dwFavorites, 0x80000001u);
    EXPECT_EQ(again.GetEntry(1)->dwFavorites, 0xFFFFFFFFu);
    EXPECT_EQ(again.GetEntry(2)->dwFavorites, 0x7FFFFFFFu);
    EXPECT_STREQ(again.GetEntry(0)->strTitle, "Tab VT FF CR LF Ende");
    const CString title2 = again.GetEntry(1)->strTitle;
    EXPECT_EQ(title2.GetLength(), int(pls::kMaxLine - std::string("Title2=").size()));
    EXPECT_EQ(std::string(title2), longTitle.substr(0, size_t(title2.GetLength())));
    // Saved again unchanged, the file is the same bytes.
    ASSERT_EQ(again.Save(), S_OK);
    EXPECT_EQ(ReadAll(path), written);
    // Masks as text: the written unsigned value, a signed one of another writer, out of range.
    EXPECT_EQ(pls::ToMask("2147483649"), 0x80000001u);
    EXPECT_EQ(pls::ToMask("-2147483647"), 0x80000001u);
    EXPECT_EQ(pls::ToMask("99999999999"), 0xFFFFFFFFu);
    EXPECT_EQ(pls::ToMask("x"), 0u);
}
