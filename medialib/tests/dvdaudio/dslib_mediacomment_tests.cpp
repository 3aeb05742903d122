// The tag set of an output file. Also built natively (see mediacomment_native.sh).
#include <DSLibMediaComment.h>

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the whole set back by index, so a comparison with the result checks order as well as
// content. Keys and values must stay under 64 characters here, or the buffers would cut them.
std::vector<std::pair<std::string, std::string>> All(const CDSLibMediaComment& c)
{
    std::vector<std::pair<std::string, std::string>> out;
    unsigned n = 0;
    EXPECT_EQ(c.GetCount(&n), S_OK);
    for (unsigned i = 0; i < n; ++i) {
        char k[64], v[64];
        EXPECT_EQ(c.GetTag(k, i, sizeof(k), v, sizeof(v)), S_OK);
        out.emplace_back(k, v);
    }
    return out;
}

TEST(MediaComment, KeysReplaceByExactBytesAndKeepFirstInsertionOrder)
{
    CDSLibMediaComment c;
    struct Step {
        const char* key;
        const char* value;
    } steps[] = {{"title", "A"}, {"artist", "X"}, {"title", "B"}, {"Title", "C"}, {"artist", "Y"}, {"year", ""}};
    for (const Step& s : steps)
        ASSERT_EQ(c.SetTag(s.key, s.value), S_OK);
    using P = std::pair<std::string, std::string>;
    // Six calls leave four entries: "B" and "Y" replace values in the slots their keys took first,
    // "Title" differs from "title" by case and gets its own slot, and an empty value still counts
    // as a tag.
    EXPECT_EQ(All(c), (std::vector<P>{{"title", "B"}, {"artist", "Y"}, {"Title", "C"}, {"year", ""}}));

    // A copy is independent of its source.
    CDSLibMediaComment copy(c);
    c.SetTag("album", "Z");
    CDSLibMediaComment assigned;
    // This tag must vanish below: assignment replaces the target's content and does not merge into
    // it.
    assigned.SetTag("old", "gone");
    assigned = copy;
    EXPECT_EQ(All(copy).size(), 4u);
    EXPECT_EQ(All(assigned), All(copy));
    EXPECT_EQ(All(c).size(), 5u);

    EXPECT_EQ(c.Clear(), S_OK);
    EXPECT_TRUE(All(c).empty());
}

TEST(MediaComment, BoundsAndNullArguments)
{
    CDSLibMediaComment c;
    const std::string key30(30, 'k'), value200(200, 'v');
    ASSERT_EQ(c.SetTag(key30.c_str(), value200.c_str()), S_OK);
    char k[20], v[160];
    // The filler makes sure that a terminator found afterwards was written by GetTag. The 20 and
    // 160 byte buffers then hold 19 and 159 characters plus the terminator.
    std::memset(k, '#', sizeof(k));
    std::memset(v, '#', sizeof(v));
    ASSERT_EQ(c.GetTag(k, 0, sizeof(k), v, sizeof(v)), S_OK);
    EXPECT_EQ(std::string(k), key30.substr(0, 19));
    EXPECT_EQ(std::string(v), value200.substr(0, 159));

    unsigned n = 0;
    ASSERT_EQ(c.GetCount(&n), S_OK);
    // The calls run in order while this array is initialised, so the loop only compares stored
    // results. With one tag stored, n is 1, the first index past the end.
    struct Case {
        const char* what;
        HRESULT hr;
        HRESULT want;
    } cases[] = {
        {"index = count", c.GetTag(k, n, sizeof(k), v, sizeof(v)), E_FAIL},
        {"index far out", c.GetTag(k, 0xffffffffu, sizeof(k), v, sizeof(v)), E_FAIL},
        {"null key buffer", c.GetTag(nullptr, 0, sizeof(k), v, sizeof(v)), E_POINTER},
        {"null value buffer", c.GetTag(k, 0, sizeof(k), nullptr, sizeof(v)), E_POINTER},
        {"null key", c.SetTag(nullptr, "x"), E_POINTER},
        {"null value", c.SetTag("x", nullptr), E_POINTER},
        {"null count", c.GetCount(nullptr), E_POINTER},
    };
    for (const Case& t : cases)
        EXPECT_EQ(t.hr, t.want) << t.what;
    ASSERT_EQ(c.GetCount(&n), S_OK);
    EXPECT_EQ(n, 1u) << "failed calls change nothing";

    // A one-character buffer gets just the terminator; a zero-sized one is not touched.
    k[0] = 'q';
    v[0] = 'q';
    ASSERT_EQ(c.GetTag(k, 0, 1, v, 0), S_OK);
    EXPECT_EQ(k[0], '\0');
    EXPECT_EQ(v[0], 'q');
}

TEST(MediaComment, ConcurrentWritersKeepEveryKeyOnce)
{
    CDSLibMediaComment c;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&c, t] {
            // Each thread writes each of the 50 keys four times, copying the set while others
            // change it. Which thread's value stays last depends on scheduling, so only the count
            // is checked.
            for (int i = 0; i < 200; ++i) {
                std::string key = "k" + std::to_string(i % 50);
                c.SetTag(key.c_str(), std::to_string(t).c_str());
                CDSLibMediaComment copy(c);
            }
        });
    for (auto& th : threads)
        th.join();
    unsigned n = 0;
    ASSERT_EQ(c.GetCount(&n), S_OK);
    EXPECT_EQ(n, 50u);
}

} // namespace
