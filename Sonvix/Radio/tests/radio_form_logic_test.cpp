// The radio form's rules without windows: URL order, title texts, search, add-URL check,
// favourites plan, and the title filter rule file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "RadioFormLogic.h"
#include "TitleFilterRules.h"
#include "radio_test_util.h"

using namespace radioform;

TEST(RadioFormLogic, UrlOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        // the last number decides by value, not by text
        {"http://10.0.0.2:8000/live", "http://10.0.0.10:8000/live", -1},
        {"http://10.0.0.10:8000/live", "http://10.0.0.2:8000/live", 1},
        // the port, then the path
        {"http://1.2.3.4:80/x", "http://1.2.3.4:8000/x", -1},
        // equal numbers: the rests compared b against a (the reversed last step)
        {"http://1.2.3.4:80/a", "http://1.2.3.4:80/b", 1},
        {"http://1.2.3.4:80/B", "http://1.2.3.4:80/b", 0},
        // no digit: the whole URLs, reversed
        {"http://alpha", "http://beta", 1},
        // text pieces between separators count 0 and never decide
        {"http://alpha/", "http://beta/", 0},
        // a non-numeric piece counts 0
        {"http://h1.example/x", "http://h2.example/x", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareStationUrls(c.a, c.b), c.sign) << c.a << " vs " << c.b;

    // A native sort with the compare puts addresses 2 before 10.
    std::vector<std::string> urls = {"http://192.168.0.10:8000/s", "http://192.168.0.2:8000/s",
                                     "http://192.168.0.1:8000/s", "http://192.168.0.100:8000/s"};
    std::sort(urls.begin(), urls.end(),
              [](const std::string& a, const std::string& b) { return CompareStationUrls(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(urls[0], "http://192.168.0.1:8000/s");
    EXPECT_EQ(urls[1], "http://192.168.0.2:8000/s");
    EXPECT_EQ(urls[2], "http://192.168.0.10:8000/s");
    EXPECT_EQ(urls[3], "http://192.168.0.100:8000/s");
}

TEST(RadioFormLogic, TitleTexts)
{
    EXPECT_EQ(JoinTagTexts("Artist", "Title", ""), "Artist - Title");
    EXPECT_EQ(JoinTagTexts("", "Title", "Live"), "Title - Live");
    EXPECT_EQ(JoinTagTexts("", "", ""), "");
    EXPECT_TRUE(IsUnknownTitle("unknown - unknown"));
    EXPECT_TRUE(IsUnknownTitle("x unknown - unknown y"));
    EXPECT_FALSE(IsUnknownTitle("Unknown - Artist"));
    const std::string title(200, 'T');
    const std::string tip = TrayTip("Gerade l\xE4uft:", title);
    EXPECT_EQ(tip.size(), 127u);
    EXPECT_EQ(tip.substr(0, 15), "Gerade l\xE4uft: T");
    EXPECT_EQ(TrayTip("", "a"), " a");
}

TEST(RadioFormLogic, SearchFormAndOrder)
{
    EXPECT_EQ(SearchForm("Rock Antenne\t\n", true, true), "ROCKANTENNE");
    EXPECT_EQ(SearchForm("Rock Antenne", false, false), "Rock Antenne");
    EXPECT_EQ(SearchForm("a b", true, false), "A B");
    // from the row after the selected one, wrapping to 0; the selected row comes last
    EXPECT_EQ(SearchOrder(5, 2), (std::vector<int>{3, 4, 0, 1, 2}));
    EXPECT_EQ(SearchOrder(5, -1), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(SearchOrder(5, 4), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(SearchOrder(0, -1).empty());
}

TEST(RadioFormLogic, AddUrlTable)
{
    struct Case {
        const char* text;
        AddUrlKind kind;
        const char* trimmed;
    };
    const Case cases[] = {
        {"abc", AddUrlKind::Invalid, "abc"},
        {"  HTTP://host/list.PLS/ ", AddUrlKind::Import, "HTTP://host/list.PLS"},
        {"ftp://host/a.m3u", AddUrlKind::Import, "ftp://host/a.m3u"},
        {"http://host:8000/live//", AddUrlKind::Station, "http://host:8000/live"},
        {"file://c/x.pls", AddUrlKind::Invalid, "file://c/x.pls"},
        {"", AddUrlKind::Invalid, ""},
    };
    for (const Case& c : cases) {
        std::string trimmed;
        EXPECT_EQ(ClassifyAddUrl(c.text, &trimmed), c.kind) << c.text;
        EXPECT_EQ(trimmed, c.trimmed) << c.text;
    }
}

TEST(RadioFormLogic, FavoritesPlan)
{
    // rename the first, delete the middle, add two
    FavoritePlan p = PlanFavorites(3, {{"Rock!", 1}, {"Jazz", 4}, {"Neu A", 0}, {"Neu B", 0}});
    EXPECT_EQ(p.removedMask, 2u);
    ASSERT_EQ(p.renames.size(), 2u);
    EXPECT_EQ(p.renames[0], std::make_pair(1, std::string("Rock!")));
    EXPECT_EQ(p.renames[1], std::make_pair(3, std::string("Jazz")));
    EXPECT_EQ(p.added, (std::vector<std::string>{"Neu A", "Neu B"}));
    EXPECT_EQ(p.newIndex, 3);  // two kept, then A (2) and B (3)

    // the proposal deleted again: nothing added
    p = PlanFavorites(2, {{"A", 1}, {"B", 2}});
    EXPECT_EQ(p.removedMask, 0u);
    EXPECT_TRUE(p.added.empty());
    EXPECT_EQ(p.newIndex, -1);

    // 30 kept: one more fits (the 31st), the next is refused; bit 31 stays the search mark
    std::vector<FavoriteRow> rows;
    for (int n = 1; n <= 30; ++n)
        rows.push_back({"F" + std::to_string(n), 1u << (n - 1)});
    rows.push_back({"new31", 0});
    rows.push_back({"new32", 0});
    p = PlanFavorites(30, rows);
    EXPECT_EQ(p.added, (std::vector<std::string>{"new31"}));
    EXPECT_EQ(p.refused, 1);
    EXPECT_EQ(p.newIndex, 30);

    EXPECT_EQ(ProposeFavoriteName("Neuer Favorit", {}), "Neuer Favorit");
    EXPECT_EQ(ProposeFavoriteName("Neuer Favorit", {"Neuer Favorit", "Neuer Favorit (1)"}), "Neuer Favorit (2)");
    EXPECT_EQ(ProposeFavoriteName("Neuer Favorit", {"neuer favorit"}), "Neuer Favorit (1)");
}

namespace {

std::string Rules(const std::string& name)
{
    return radiotest::FreshDir("radio_rules") + "\\" + name;
}

std::string ArchiveString(const std::string& s)
{
    std::string out;
    if (s.size() < 255) {
        out += char(s.size());
    } else if (s.size() < 0xFFFE) {
        out += '\xFF';
        out += char(s.size() & 0xFF);
        out += char(s.size() >> 8);
    } else {
        out += "\xFF\xFF\xFF";
        for (int i = 0; i < 4; ++i)
            out += char((s.size() >> (8 * i)) & 0xFF);
    }
    return out + s;
}

std::string Int32(int v)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char((unsigned(v) >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

TEST(TitleFilterRules, LoadCases)
{
    const std::string path = Rules("Filter.wrf");
    {
        CTitleFilterRules rules;
        rules.m_bEnabled = FALSE;
        EXPECT_EQ(rules.Load(path.c_str()), S_OK);  // missing: enabled and empty
        EXPECT_TRUE(rules.m_bEnabled);
        EXPECT_TRUE(rules.m_rules.empty());
        EXPECT_EQ(rules.Summary(), "Aus");
        EXPECT_EQ(rules.PassTo(nullptr), 0);
    }
    // two rules: summary joined with " ; "
    const std::string two = Int32(1) + Int32(1) + Int32(2) + Int32(0) + Int32(0) + ArchiveString("Queen") +
                            Int32(1) + Int32(1) + ArchiveString("Live");
    ASSERT_TRUE(radiotest::WriteAll(path, two));
    CTitleFilterRules rules;
    ASSERT_EQ(rules.Load(path.c_str()), S_OK);
    ASSERT_EQ(rules.m_rules.size(), 2u);
    EXPECT_EQ(rules.Summary(), "Interpret Enth\xE4lt 'Queen' ; Titel Enth\xE4lt nicht 'Live'");
    rules.m_bEnabled = FALSE;
    EXPECT_EQ(rules.Summary(), "Aus");

    // version 2: the list stays as it was
    ASSERT_TRUE(radiotest::WriteAll(path, Int32(2) + Int32(1) + Int32(0)));
    EXPECT_EQ(rules.Load(path.c_str()), S_FALSE);
    EXPECT_EQ(rules.m_rules.size(), 2u);
    EXPECT_FALSE(rules.m_bEnabled);

    // truncated (in the middle of the second rule, and a hostile count): disabled and empty
    for (const std::string& bad : {two.substr(0, two.size() - 3), Int32(1) + Int32(1) + Int32(0x7FFFFFFF)}) {
        CTitleFilterRules damaged;
        ASSERT_TRUE(radiotest::WriteAll(path, bad));
        EXPECT_EQ(damaged.Load(path.c_str()), E_FAIL);
        EXPECT_FALSE(damaged.m_bEnabled);
        EXPECT_TRUE(damaged.m_rules.empty());
    }
}

TEST(TitleFilterRules, SaveWritesArchiveAndEmpties)
{
    // SV_RULES_OUT: the script compares the file with its own writer's bytes.
    const char* out = std::getenv("SV_RULES_OUT");
    const std::string path = out != nullptr ? std::string(out) : Rules("Saved.wrf");
    CTitleFilterRules rules;
    rules.m_bEnabled = TRUE;
    rules.m_rules.push_back({0, 0, "Queen"});                       // 1-byte length
    rules.m_rules.push_back({1, 1, CString('a', 300)});             // 3-byte length
    rules.m_rules.push_back({0, 1, CString('b', 70000)});           // 7-byte length
    ASSERT_EQ(rules.Save(path.c_str()), S_OK);
    EXPECT_TRUE(rules.m_rules.empty());
    const std::string expected = Int32(1) + Int32(1) + Int32(3) + Int32(0) + Int32(0) + ArchiveString("Queen") +
                                 Int32(1) + Int32(1) + ArchiveString(std::string(300, 'a')) + Int32(1) + Int32(0) +
                                 ArchiveString(std::string(70000, 'b'));
    EXPECT_EQ(radiotest::ReadAll(path), expected);
    CTitleFilterRules back;
    ASSERT_EQ(back.Load(path.c_str()), S_OK);
    ASSERT_EQ(back.m_rules.size(), 3u);
    EXPECT_EQ(back.m_rules[2].strText.GetLength(), 70000);
    EXPECT_EQ(back.m_rules[1].nField, 1);
    EXPECT_EQ(back.m_rules[1].nMode, 1);
    // no temporary left beside it
    EXPECT_TRUE(radiotest::ReadAll(path + ".~tmp").empty());
}
