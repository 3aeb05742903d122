// Values of the general settings page: the bandwidth item of a number, the track pause as
// typed and the music folder as the naming choices show it.
#include <gtest/gtest.h>

#include "PageValues.h"

TEST(PageValues, BandwidthItemOfANumber)
{
    struct Case {
        int kbit;
        const char* text;  // nullptr: "Benutzerdefiniert"
    } cases[] = {{56, "Modem (56 Kbit)"}, {384, "DSL (384 Kbit)"}, {1544, "T1 (1.544 Mbit)"},
                 {44000, "T3+ (44 Mbit)"}, {400, nullptr}, {0, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        const auto& item = sonvix::kBandwidthChoices[sonvix::BandwidthChoiceOf(c.kbit)];
        if (c.text) {
            ASSERT_NE(item.text, nullptr) << c.kbit;
            EXPECT_STREQ(item.text, c.text) << c.kbit;
        } else {
            EXPECT_EQ(sonvix::BandwidthChoiceOf(c.kbit), sonvix::kBandwidthChoiceCount - 1) << c.kbit;
        }
    }
    EXPECT_EQ(sonvix::kBandwidthChoiceCount, 14u);
}

TEST(PageValues, TrackPauseAndShortenedFolder)
{
    for (auto [typed, kept] : {std::pair{-5, 0}, {0, 0}, {2, 2}, {99, 99}, {100, 99}, {150, 99}})
        EXPECT_EQ(sonvix::ClampTrackPregap(typed), kept) << typed;
    struct Case {
        const char* folder;
        const char* shown;
    } cases[] = {
        {"C:\\Users\\anna\\Music", "...\\anna\\Music"},
        {"C:\\Musik", "C:\\Musik"},
        {"D:\\A\\B", "...\\A\\B"},
        {"Musik", "Musik"},
        {"\\\\server\\freigabe\\Musik", "...\\freigabe\\Musik"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sonvix::ShortenFolderForChoice(c.folder), c.shown) << c.folder;
}
