// Title patterns, file-name templates, filter lists and the cleaning of recorded paths.
#include "HttpFileNaming.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every path a title can produce must stay below the base folder and be a usable name.
void ExpectSafeBelow(const std::string& path, const std::string& folder)
{
    // Fatal because the substr below throws std::out_of_range when path is shorter than folder.
    // ASSERT_EQ returns from this helper only, so the calling test runs on.
    ASSERT_EQ(path.compare(0, folder.size(), folder), 0) << path;
    // MAX_PATH is 260 and counts the terminating null, so 259 characters are the ceiling, and
    // kUniqueReserve has to stay free below that.
    EXPECT_LE(path.size(), size_t(MAX_PATH - 1 - CHttpFileNaming::kUniqueReserve)) << path;
    std::string rest = path.substr(folder.size());
    size_t start = 0;
    // The <= gives a trailing backslash one more round: for "a\" start reaches 2, the size of
    // rest, and the empty component found there fails the check. An empty rest fails the same way.
    while (start <= rest.size())
    {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string c = rest.substr(start, end - start);
        EXPECT_FALSE(c.empty()) << path;
        EXPECT_NE(c, "..") << path;
        EXPECT_NE(c, ".") << path;
        EXPECT_LE(c.size(), 255u) << path;
        EXPECT_FALSE(CHttpFileNaming::IsDeviceName(c)) << path;
        // EXPECT_FALSE above does not stop the helper, and back() on an empty string is undefined.
        if (!c.empty())
        {
            // Windows drops dots and spaces at the end of a name, so the file on disk would be
            // called something other than the path says.
            EXPECT_TRUE(c.back() != '.' && c.back() != ' ') << path;
        }
        // The cast matters where char is signed: a letter such as 0xC4 would be negative there and
        // fail as a control character. A colon could start a stream name, and a slash also
        // separates folders.
        for (char ch : c)
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != ':' && ch != '/') << path;
        start = end + 1;
    }
}

TEST(KwHttpRadioNaming, TitlesToPaths)
{
    struct Row
    {
        const char* pattern;
        const char* nameTemplate;
        const char* title;
        const char* expected;
    };
    // With "%1 - %2" the separator in a title may also be a comma or a bare hyphen. Inside a
    // field, dots, slashes and backslashes turn into underscores, so "..\..\Windows" gives six of
    // them and stays one folder, while control characters vanish. Device names get a leading
    // underscore; COM10 is not one. When the last field is empty, the template's " - " before it
    // goes too.
    const Row rows[] = {
        {"%1 - %2", "%1\\%2", "Artist - Song", "D:\\Rec\\Artist\\Song.mp3"},
        {"%1 - %2", "%1\\%2", "Artist, Song", "D:\\Rec\\Artist\\Song.mp3"},
        {"%1 - %2", "%1\\%2", "Artist-Song", "D:\\Rec\\Artist\\Song.mp3"},
        {"%1 - %2", "%1 - %2", "AC/DC - T.N.T.", "D:\\Rec\\AC_DC - T_N_T_.mp3"},
        {"%1 - %2", "%1 - %2", "Artist - ", "D:\\Rec\\Artist.mp3"},
        {"%1 - %2", "%1 - %2", "[Live] A+B, C - x", "D:\\Rec\\(Live) A_B_ C - x.mp3"},
        {"%1 - %2", "%2 (%1)", "Band - Title: The Sequel", "D:\\Rec\\Title_ The Sequel (Band).mp3"},
        {"On air: %1 - %2", "%1\\%2", "On air: Band - Tune", "D:\\Rec\\Band\\Tune.mp3"},
        {"", "%1", "anything", "D:\\Rec\\unknown.mp3"},          // no pattern: fields stay empty
        {"%1 - %2", "", "A - B", "D:\\Rec\\unknown.mp3"},          // no template: the default name
        {"%1 - %2", "%1\\%2", "OnlyArtist - ", "D:\\Rec\\OnlyArtist\\unknown.mp3"},
        // One pass over the template: field texts are not scanned for placeholders.
        {"%1 - %2", "%1 - %2", "100%2 Hits - Song%1", "D:\\Rec\\100%2 Hits - Song%1.mp3"},
        // Titles that do not fit the pattern keep their own name, below the folder.
        {"%1 - %2", "%1\\%2", "JustOneText", "D:\\Rec\\JustOneText.mp3"},
        {"Now playing on the radio: %1 - %2", "%1", "short", "D:\\Rec\\short.mp3"},
        {"%1 - %x", "%1", "A - B", "D:\\Rec\\A - B.mp3"},
        // Hostile titles.
        {"%1 - %2", "%1\\%2", "CON - AUX", "D:\\Rec\\_CON\\_AUX.mp3"},
        {"%1 - %2", "%1\\%2", "com1 - LPT9", "D:\\Rec\\_com1\\_LPT9.mp3"},
        {"%1 - %2", "%1\\%2", "COM10 - nul ", "D:\\Rec\\COM10\\_nul.mp3"},
        {"%1 - %2", "%1\\%2", "..\\..\\Windows - x", "D:\\Rec\\______Windows\\x.mp3"},
        {"%1 - %2", "%1\\%2", "Art\x01ist\t - So\x7Fng", "D:\\Rec\\Artist\\Song.mp3"},
        {"%1 - %2", "%1\\%2", "C:\\Windows - x", "D:\\Rec\\C__Windows\\x.mp3"},
        {"%1 - %2", "%1\\%2", "Dots... - End . ", "D:\\Rec\\Dots___\\End _.mp3"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "pattern '" << r.pattern << "' template '" << r.nameTemplate << "' title '"
                                        << r.title << "'");
        // A new object for each row, since fields outlive a title and would leak into the next
        // row.
        CHttpFileNaming n(".mp3");
        n.SetFolderAndTemplate("D:\\Rec\\", r.nameTemplate);
        n.SetTitlePattern(r.pattern);
        // Starts as "x" so that the check for "" below proves MakePath clears it when nothing is
        // filtered out.
        std::string skipped = "x";
        const std::string path = n.MakePath(r.title, false, &skipped);
        EXPECT_EQ(path, r.expected);
        EXPECT_EQ(skipped, "");
        ExpectSafeBelow(path, "D:\\Rec\\");
    }
}

TEST(KwHttpRadioNaming, EmptyTitleGivesTheDefaultName)
{
    CHttpFileNaming n(".mp3");
    // No backslash at the end here, unlike in the tests above and below; both forms must give the
    // same paths.
    n.SetFolderAndTemplate("D:\\Rec", "%1");
    n.SetTitlePattern("%1 - %2");
    n.SetDefaultName("Station One");
    // An empty title gives the bare default name, without folder or extension. DefaultPath is what
    // builds the full path from it.
    EXPECT_EQ(n.MakePath("", false, nullptr), "Station One");
    EXPECT_EQ(n.DefaultPath(), "D:\\Rec\\Station One.mp3");
    // A null name brings back the built-in "unknown".
    n.SetDefaultName(nullptr);
    EXPECT_EQ(n.DefaultPath(), "D:\\Rec\\unknown.mp3");
    // The default name goes through the device name check as well.
    n.SetDefaultName("PRN");
    EXPECT_EQ(n.DefaultPath(), "D:\\Rec\\_PRN.mp3");
}

TEST(KwHttpRadioNaming, FieldsKeepTheirValuesUntilATitleGivesText)
{
    CHttpFileNaming n(".mp3");
    n.SetFolderAndTemplate("D:\\Rec\\", "%1 - %2");
    n.SetTitlePattern("%1 - %2");
    EXPECT_EQ(n.MakePath("First - Song", false, nullptr), "D:\\Rec\\First - Song.mp3");
    // "Second - " has no text for %2, so "Song" from the title before stays. A fresh object would
    // give "Second.mp3" here, as the "Artist - " row above shows.
    EXPECT_EQ(n.MakePath("Second - ", false, nullptr), "D:\\Rec\\Second - Song.mp3");
    EXPECT_EQ(n.Field(1), "Second");
    EXPECT_EQ(n.Field(2), "Song");
}

TEST(KwHttpRadioNaming, OggFieldsFromCommentsAreCleanedToo)
{
    // The Ogg saver fills the fields from Vorbis comments, which may hold anything.
    struct Row
    {
        const char* artist;
        const char* title;
        const char* expected;
    };
    // Unlike in titles, a backslash in these fields does split folders, and each component is
    // cleaned by itself: "..\.." becomes "_\_". The empty components in front of "\\server" are
    // dropped, so the result remains below the base folder. A device name counts even with an
    // extension, and " . " has nothing left after trimming and becomes "_".
    const Row rows[] = {
        {"..\\..\\Windows\\system32", "evil", "D:\\Rec\\_\\_\\Windows\\system32\\evil.ogg"},
        {"\\\\server\\share", "x", "D:\\Rec\\server\\share\\x.ogg"},
        {"NUL.txt", "CON.x", "D:\\Rec\\_NUL.txt\\_CON.x.ogg"},
        {"a:stream", "b/c", "D:\\Rec\\a_stream\\b_c.ogg"},
        {"Artist. . ", " . ", "D:\\Rec\\Artist\\_.ogg"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.artist);
        CHttpFileNaming n(".ogg");
        n.SetFolderAndTemplate("D:\\Rec", "%1\\%2");
        // Written straight into the field, past the title pattern, so BuildPath has to do the
        // cleaning.
        n.Field(1) = r.artist;
        n.Field(2) = r.title;
        const std::string path = n.BuildPath("");
        EXPECT_EQ(path, r.expected);
        ExpectSafeBelow(path, "D:\\Rec\\");
    }
}

TEST(KwHttpRadioNaming, LongNamesAreCutToFit)
{
    // The folder takes 183 characters, 184 with its backslash. Of the 259 usable ones 75 remain,
    // less the reserve, for two names of 300 characters, the backslash between them and ".mp3".
    const std::string folder = "D:\\" + std::string(180, 'f');
    CHttpFileNaming n(".mp3");
    n.SetFolderAndTemplate(folder.c_str(), "%1\\%2");
    n.SetTitlePattern("%1 - %2");
    const std::string title = std::string(300, 'a') + " - " + std::string(300, 'b');
    const std::string path = n.MakePath(title, false, nullptr);
    ExpectSafeBelow(path, folder + "\\");
    // Equality, not just a limit: the cut must use up the room there is and not shorten names more
    // than needed.
    EXPECT_EQ(path.size(), size_t(MAX_PATH - 1 - CHttpFileNaming::kUniqueReserve));
    // The names are cut, not the finished path, otherwise the extension would be the first thing
    // lost.
    EXPECT_EQ(path.substr(path.size() - 4), ".mp3");

    // A component longer than 255 characters, in a short folder.
    CHttpFileNaming s(".mp3");
    s.SetFolderAndTemplate("D:\\R", "%1");
    s.Field(1) = std::string(400, 'z');
    const std::string p = s.BuildPath("");
    ExpectSafeBelow(p, "D:\\R\\");
    // "D:\R\" has 5 characters, so what remains is the single component with its ".mp3".
    EXPECT_LE(p.size() - 5, 255u);
}

TEST(KwHttpRadioNaming, FilterListsAndKeep)
{
    CHttpFileNaming n(".mp3");
    n.SetFolderAndTemplate("D:\\Rec\\", "%1 - %2");
    n.SetTitlePattern("%1 - %2");
    // The field is given as the character '1', not the number. The last argument 1 makes this an
    // exclude entry; 0 makes an include entry.
    n.AddFilterEntry('1', "news", 1);
    std::string skipped;
    // Matching ignores case. A filtered title returns an empty path, and the path it would have
    // had goes to skipped.
    EXPECT_EQ(n.MakePath("NEWS - Today", false, &skipped), "");
    EXPECT_EQ(skipped, "D:\\Rec\\NEWS - Today.mp3");
    // With true as second argument the path is returned although the list rejects the title, and
    // skipped still names it.
    EXPECT_EQ(n.MakePath("NEWS - Today", true, &skipped), "D:\\Rec\\NEWS - Today.mp3");
    EXPECT_EQ(skipped, "D:\\Rec\\NEWS - Today.mp3");
    EXPECT_EQ(n.MakePath("Band - Song", false, &skipped), "D:\\Rec\\Band - Song.mp3");
    EXPECT_EQ(skipped, "");

    // Once field 2 has an include entry, a title passes only if that field contains the text:
    // "Hard ROCK Tune" does, "Pop Tune" does not.
    n.AddFilterEntry('2', "rock", 0);
    EXPECT_EQ(n.MakePath("Band - Hard ROCK Tune", false, &skipped), "D:\\Rec\\Band - Hard ROCK Tune.mp3");
    EXPECT_EQ(n.MakePath("Band - Pop Tune", false, &skipped), "");
    n.AddFilterEntry('2', "", 0);   // empty entries count for nothing
    n.AddFilterEntry('0', "pop", 0); // not a field
    n.AddFilterEntry(10, "pop", 0);
    // An empty text is contained in every string, so a stored "" would let this title through, and
    // so would "pop" if either bad field number had landed in list 2.
    EXPECT_EQ(n.MakePath("Band - Pop Tune", false, &skipped), "");
    // Without include entries field 2 accepts any text again. The exclude entry of field 1 stays,
    // which the saver o relies on below.
    n.ClearFilterList('2');
    EXPECT_EQ(n.MakePath("Band - Pop Tune", false, &skipped), "D:\\Rec\\Band - Pop Tune.mp3");
    // Upper case in code page 1252: an include entry "ä" matches "Ä".
    n.AddFilterEntry('2', "\xE4rger", 0);
    // 0xE4 and 0xC4 are the two cases of one letter in code page 1252. Upper-casing that knows
    // ASCII alone would leave them different. The path keeps the title's own case.
    EXPECT_EQ(n.MakePath("Band - \xC4RGER", false, &skipped), "D:\\Rec\\Band - \xC4RGER.mp3");

    // A new saver takes over folder, pattern, template, lists and the ignore entry (the
    // owner sets it before the stream starts, on the saver that acceptance replaces).
    n.SetIgnore("Werbung", 0);
    CHttpFileNaming o(".ogg");
    o.TakeOver(n);
    // The position came along too: the text is at 0 here, but at 6 in "Jetzt Werbung", which
    // therefore passes.
    EXPECT_FALSE(o.NotIgnored("Werbung: Auto"));
    EXPECT_TRUE(o.NotIgnored("Jetzt Werbung"));
    o.Field(1) = "NEWS";
    EXPECT_FALSE(o.TitlePasses());
    // The extension is not taken over; o keeps its own ".ogg".
    EXPECT_EQ(o.DefaultPath(), "D:\\Rec\\unknown.ogg");
}

TEST(KwHttpRadioNaming, IgnoreEntry)
{
    // Position -1 finds the text anywhere, any other value only at exactly that offset: "Jetzt "
    // has 6 characters, so "Werbung" starts at 6. An empty text ignores nothing.
    const struct { const char* text; long position; const char* title; bool notIgnored; } rows[] = {
        {"", -1, "anything", true},
        {"Werbung", -1, "Jetzt Werbung", false},
        {"Werbung", -1, "Musik", true},
        {"Werbung", 0, "Werbung: Auto", false},
        {"Werbung", 0, "Jetzt Werbung", true},
        {"Werbung", 6, "Jetzt Werbung", false},
    };
    for (const auto& r : rows)
    {
        CHttpFileNaming n;
        n.SetIgnore(r.text, r.position);
        EXPECT_EQ(n.NotIgnored(r.title), r.notIgnored) << r.title << " / " << r.position;
    }
}

TEST(KwHttpRadioNaming, NewFileCleaningKeepsTheFolder)
{
    CHttpFileNaming n(".mp3");
    n.SetFolderAndTemplate("D:\\My;Rec", "%1");
    // The semicolon in the base folder stays because that folder already exists under this name.
    // Behind it ";", "*" and "?" are removed and the leading dot becomes an underscore.
    EXPECT_EQ(n.CleanNewFilePath("D:\\My;Rec\\A\\.hidden;*?.mp3"), "D:\\My;Rec\\A\\_hidden.mp3");
    EXPECT_EQ(n.CleanNewFilePath("D:\\My;Rec\\A:B|C.mp3"), "D:\\My;Rec\\ABC.mp3");
    // A path outside the base folder is cleaned too, but its drive colon must survive.
    EXPECT_EQ(n.CleanNewFilePath("E:\\Other\\x<y>.mp3"), "E:\\Other\\xy.mp3");
    EXPECT_EQ(CHttpFileNaming::InsertTimeStamp("D:\\Rec\\A.mp3", " 12-00"), "D:\\Rec\\A 12-00.mp3");
    EXPECT_EQ(CHttpFileNaming::InsertTimeStamp("a.b", "X"), "a.b");
}

TEST(KwHttpRadioNaming, MakeUniqueAndCreateFolders)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The "%s%n" shows that MakeUnique formats the suffix alone; a path used as a format string
    // would read arguments that do not exist. The process id keeps parallel runs apart.
    const std::string base = std::string(temp) + "kwradio naming %s%n " + std::to_string(GetCurrentProcessId());
    CHttpFileNaming::CreateFolders(base + "\\Artist\\Sub\\");
    // Fatal, since the files below need the Artist folder.
    ASSERT_NE(GetFileAttributesA((base + "\\Artist\\Sub").c_str()), INVALID_FILE_ATTRIBUTES);

    auto touch = [](const std::string& p) {
        HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << p;
        CloseHandle(h);
    };
    const std::string song = base + "\\Artist\\Song.mp3";
    std::string path = song;
    EXPECT_EQ(CHttpFileNaming::MakeUnique(path, 3, "(%d)"), S_OK);
    EXPECT_EQ(path, song);   // free: kept
    touch(song);
    EXPECT_EQ(CHttpFileNaming::MakeUnique(path, 3, "(%d)"), S_OK);
    // "(%d)" receives the number of the try, starting at 1, and goes in front of the extension.
    EXPECT_EQ(path, base + "\\Artist\\Song(1).mp3");
    touch(path);
    touch(base + "\\Artist\\Song(2).mp3");
    // The last try counts: with (1) and (2) taken, (3) is the answer of three tries.
    path = song;
    EXPECT_EQ(CHttpFileNaming::MakeUnique(path, 3, "(%d)"), S_OK);
    EXPECT_EQ(path, base + "\\Artist\\Song(3).mp3");
    touch(base + "\\Artist\\Song(3).mp3");
    // MakeUnique writes its result into path, so each case has to start again from song.
    path = song;
    EXPECT_EQ(CHttpFileNaming::MakeUnique(path, 3, "(%d)"), E_FAIL);
    path.clear();
    EXPECT_EQ(CHttpFileNaming::MakeUnique(path, 3, "(%d)"), E_INVALIDARG);

    for (const char* f : {"Song.mp3", "Song(1).mp3", "Song(2).mp3", "Song(3).mp3"})
        DeleteFileA((base + "\\Artist\\" + f).c_str());
    // RemoveDirectoryA takes only empty folders, hence files first and then from the inside out.
    RemoveDirectoryA((base + "\\Artist\\Sub").c_str());
    RemoveDirectoryA((base + "\\Artist").c_str());
    RemoveDirectoryA(base.c_str());
}

} // namespace
