// The encoder configuration record's loader, as a table. Builds under Wine and natively
// (tests/avencconfig_native.sh).
#include <gtest/gtest.h>

#include "DSLibAvEncConfig.h"

#include <cstring>
#include <vector>

namespace {

// Builds the stored form of a record: the bytes hold the fill, and the version overlays the first
// four. Below 4 bytes no version fits, so the row with size 3 holds fill alone and its 9 is not
// used.
std::vector<uint8_t> Stored(size_t size, int32_t version, uint8_t fill)
{
    std::vector<uint8_t> bytes(size > 0 ? size : 1, fill);   // never a null source
    if (size >= 4)
        std::memcpy(bytes.data(), &version, 4);
    return bytes;
}

// A comparison with a fresh record would also pass if both started out wrong, so the version is
// checked by value too.
bool IsReset(const AvEncConfig& record)
{
    AvEncConfig fresh;
    return std::memcmp(&fresh, &record, sizeof record) == 0 && record.version == 1;
}

TEST(AvEncConfig, LoadsOnlyTheWholeRecord)
{
    // Only 180 bytes load. At the other sizes that hold a version, 2 and 3 give E_INVALIDARG,
    // while 1, 0 and -1 give E_FAIL.
    struct Case {
        size_t size;
        int32_t version;
        AvEncResult result;
    } cases[] = {
        {180, 7, S_OK},         // the stored version is kept, not checked
        {180, 1, S_OK},
        {100, 2, E_INVALIDARG},
        {100, 1, E_FAIL},
        {100, 0, E_FAIL},
        {100, -1, E_FAIL},
        {181, 1, E_FAIL},
        {4, 3, E_INVALIDARG},
        {3, 9, E_INVALIDARG},
        {0, 0, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Stored(c.size, c.version, 0xA5);
        AvEncConfig record;
        std::memset(static_cast<void*>(&record), 0x5A, sizeof record);   // whatever was there before
        EXPECT_EQ(c.result, AvEncConfig::FromBytes(bytes.data(), &record, c.size)) << c.size << "/" << c.version;
        if (c.result == S_OK) {
            EXPECT_EQ(0, std::memcmp(bytes.data(), &record, 180));
            EXPECT_EQ(c.version, record.version);
        } else {
            EXPECT_TRUE(IsReset(record)) << c.size << "/" << c.version;
        }
    }
}

TEST(AvEncConfig, NullSourceOrRecordIsRefused)
{
    AvEncConfig record;
    // Makes the record differ from a fresh one, so that the reset by the refused load can be seen.
    record.contents[5] = 9;
    EXPECT_EQ(E_POINTER, AvEncConfig::FromBytes(nullptr, &record, 180));
    EXPECT_TRUE(IsReset(record));
    uint8_t bytes[180] = {};
    EXPECT_EQ(E_POINTER, AvEncConfig::FromBytes(bytes, nullptr, 180));
    record.contents[0] = 1;
    record.version = 5;
    record.Reset();
    EXPECT_TRUE(IsReset(record));
}

} // namespace
