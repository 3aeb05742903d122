// The encoders' shared records: kinds lists, completion and progress records.
#include <gtest/gtest.h>

#include "DSLibEncoderRecords.h"

#include <thread>

namespace {

TEST(CodecList, CopiesEntriesInAndOutAndFindsThemById)
{
    // An unset entry carries id -1, and the list does not find that id further down.
    CodecListEntry unset;
    EXPECT_EQ(-1, unset.id);
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, unset.clsid));
    EXPECT_STREQ("", unset.name);
    EXPECT_EQ(0, unset.value);

    CodecList list;
    int index = -1;
    EXPECT_EQ(E_FAIL, list.Find(0, &index)) << "empty list";
    ASSERT_EQ(S_OK, list.Append(CodecListEntry(0, GUID_NULL, "File source", 0)));
    ASSERT_EQ(S_OK, list.Append(CodecListEntry(6, GUID_NULL, "MS Wave file format", 3)));
    CodecListEntry entry;
    ASSERT_EQ(S_OK, list.Get(1, &entry));
    EXPECT_EQ(6, entry.id);
    EXPECT_STREQ("MS Wave file format", entry.name);
    EXPECT_EQ(3, entry.value);
    // Valid indices run from 0 to 1 here.
    EXPECT_EQ(E_FAIL, list.Get(2, &entry)) << "an index equal to the length";
    EXPECT_EQ(E_FAIL, list.Get(-1, &entry));
    EXPECT_EQ(E_POINTER, list.Get(0, nullptr));
    // Find searches by id but gives back the position: id 6 sits at index 1.
    EXPECT_EQ(S_OK, list.Find(6, &index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(E_FAIL, list.Find(-1, &index));
    EXPECT_EQ(E_FAIL, list.Find(5, &index));

    char longName[200];
    // 199 characters and a terminator go in. The entry keeps 79, so an overlong name is cut, not
    // refused.
    memset(longName, 'x', sizeof longName - 1);
    longName[sizeof longName - 1] = '\0';
    CodecListEntry cut(1, GUID_NULL, longName, 0);
    EXPECT_EQ(79u, strlen(cut.name));
}

TEST(EncoderRecords, AreWrittenUnderTheirLocksFromAnotherThread)
{
    EncoderResult result;
    EncoderStatistics statistics;
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) {
            // Both counters go in by one call and always as i and 2 * i. The reader can therefore
            // detect a half-written pair: 5 with 8 would mean the lock does not cover both.
            statistics.SetCounters(i, 2 * i);
            statistics.SetElapsed(i);
        }
        statistics.SetFileName("C:\\out.wav");
        statistics.SetTimeFormat(TIME_FORMAT_MEDIA_TIME);
        result.SetElapsed(3);
        result.SetCode(EC_COMPLETE);
    });
    for (int i = 0; i < 1000; ++i) {
        LONGLONG a = 0, b = 0;
        // Outputs the caller does not want may be null.
        statistics.GetCounters(&a, &b, nullptr, nullptr);
        EXPECT_EQ(2 * a, b);
    }
    // The final values are certain only once the worker has ended; the last elapsed value written
    // is 999.
    worker.join();
    EXPECT_EQ(EC_COMPLETE, result.GetCode());
    EXPECT_EQ(3, result.GetElapsed());
    EXPECT_STREQ("C:\\out.wav", (LPCSTR)statistics.GetFileName());
    EXPECT_TRUE(IsEqualGUID(TIME_FORMAT_MEDIA_TIME, statistics.GetTimeFormat()));
    EXPECT_EQ(999, statistics.GetElapsed());
}

} // namespace
