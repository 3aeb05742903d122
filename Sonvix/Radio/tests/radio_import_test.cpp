// Imports of station lists from loopback servers (started by radio_files.sh):
// SV_HTTP_BASE a web server (with request log), SV_FTP_BASE an FTP server, both serving
// the lists the script made.
#include <gtest/gtest.h>

#include "StationList.h"
#include "radio_test_util.h"

#include <algorithm>
#include <cstdlib>

using namespace radiotest;

namespace {

radiotest::TestApp theApp("RadioImportTest");

// An unset variable gives an empty string, which SetUp checks for. The null test is needed because
// a std::string can't be built from a null pointer.
std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v != nullptr ? v : "";
}

// GetTempPathA ends its result with a backslash. It is cut off so that the folder has the same
// form as those from FreshDir, to which the tests add "\\" and a name themselves.
std::string TempFolder()
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string t = tmp;
    if (!t.empty() && t.back() == '\\')
        t.pop_back();
    return t;
}

// Keeps the list's order, so comparing the result checks the position of each station as well as
// its presence.
std::vector<std::string> Urls(const CStationList& list)
{
    std::vector<std::string> urls;
    for (int i = 0; i < list.GetCount(); ++i)
        urls.push_back((LPCSTR)list.GetEntry(i)->strUrl);
    return urls;
}

class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        http = Env("SV_HTTP_BASE");
        ftp = Env("SV_FTP_BASE");
        ASSERT_FALSE(http.empty()) << "SV_HTTP_BASE: run through radio_files.sh";
        ASSERT_FALSE(ftp.empty()) << "SV_FTP_BASE: run through radio_files.sh";
        dir = FreshDir("radio_import");
        // Taken before the test imports anything, so CTT files that other programs left in the
        // shared temp folder don't count against it in TearDown.
        before = ListFiles(TempFolder(), "CTT*");
    }
    void TearDown() override
    {
        // No temporary file of an import stays behind.
        EXPECT_EQ(ListFiles(TempFolder(), "CTT*"), before);
    }
    std::string http, ftp, dir;
    std::vector<std::string> before;
};

}  // namespace

TEST_F(Import, ListsFromWebAndFtpServers)
{
    CStationList list((dir + "\\Station.pls").c_str());
    struct Case {
        std::string url;
        int added;
        std::vector<std::string> urls;  // the list's URLs afterwards
    };
    const std::vector<std::string> gz = {"http://gz/1", "http://gz/2", "http://gz/3"};
    const std::vector<std::string> m3u = {"HTTP://Radio.example/a", "http://b.example/b", "http://a/c"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The cases share one list and build on each other, so their order matters: the count goes 3,
    // 5, 8 and then stays at 8. The FTP case adds 0 because its three URLs came in with the case
    // before it.
    const std::vector<Case> cases = {
        {http + "/gzonly.pls", 3, gz},                                       // served only as ".gz"
        {http + "/plain.pls", 2, join(gz, {"http://plain/1", "http://plain/2"})},
        {http + "/list.m3u", 3, join(join(gz, {"http://plain/1", "http://plain/2"}), m3u)},
        {ftp + "/list.m3u", 0, join(join(gz, {"http://plain/1", "http://plain/2"}), m3u)},  // all known
        {http + "/missing.pls", 0, join(join(gz, {"http://plain/1", "http://plain/2"}), m3u)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.Import(c.url.c_str(), 0), c.added) << c.url;
        EXPECT_EQ(Urls(list), c.urls) << c.url;
    }
    // The lookup needs the exact spelling from the list, capitals included. The values checked
    // below are the defaults for a station whose list gives only an address.
    const StationEntry* e = list.FindEntry("HTTP://Radio.example/a");
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->strTitleFormat, "%1 - %2");
    EXPECT_EQ(e->nSplitMode, 3);
    EXPECT_EQ(e->nOverlap, 10);
    EXPECT_EQ(e->nOffset, 0);
    // The gzip list's own values came along.
    EXPECT_STREQ(list.FindEntry("http://gz/2")->strTitle, "Zwei gz");

    // Over FTP into an empty list: the same stations.
    CStationList viaFtp((dir + "\\Ftp.pls").c_str());
    // The same address added 0 stations above. Getting 3 here shows that duplicates were the
    // reason, not a failed download.
    EXPECT_EQ(viaFtp.Import((ftp + "/list.m3u").c_str(), 0), 3);
    EXPECT_EQ(Urls(viaFtp), m3u);
    EXPECT_EQ(viaFtp.Import((ftp + "/plain.pls").c_str(), 0), 2);
    EXPECT_EQ(viaFtp.GetCount(), 5);
}

TEST_F(Import, DuplicateFromServerUpdatesAttributesAndOrsFavourites)
{
    CStationList list((dir + "\\Station.pls").c_str());
    // Bitrate 64, split mode 1 and rating 2 differ from the served values, so each check below can
    // tell an update from an untouched field.
    list.AddStation("http://plain/1", "mp3", "Mein Name", 0, 1, "64", "", 1, 2, "%2", "", 0, 10, false, false);
    theApp.WriteProfileInt("Settings", "UpdateAttributes", 1);
    EXPECT_EQ(list.Import((http + "/plain.pls").c_str(), 4), 1);
    // The setting is stored in the application's profile, not in the list, so it is put back for
    // later imports.
    theApp.WriteProfileInt("Settings", "UpdateAttributes", 0);
    const StationEntry* e = list.FindEntry("http://plain/1");
    EXPECT_EQ(e->dwFavorites, 5u);
    EXPECT_STREQ(e->strBitrate, "192");   // from the served list
    EXPECT_EQ(e->nSplitMode, 2);
    EXPECT_EQ(e->nRating, 3);
    EXPECT_STREQ(e->strTitle, "Mein Name");  // the title is kept
    EXPECT_EQ(list.FindEntry("http://plain/2")->dwFavorites, 4u);
    list.SetModified(false);
}
