// The station's notification callback on its own: bandwidth accounting from many threads,
// a refusal over the limit, and copies that cannot be posted.
#include <gtest/gtest.h>

#include "radio_test_util.h"
#include "radio_owner.h"

#include <memory>
#include <thread>

using namespace radiotest;

namespace {

struct CallbackFixture : ::testing::Test {
    void SetUp() override
    {
        // Total and limit are static and outlive a single station, so each test starts from zero
        // and a known limit.
        RadioStation::ResetTotalBitrate();
        RadioStation::SetBandwidthLimit(1000);
        list = std::make_unique<CStationList>((FreshDir("radio_cb") + "\\Station.pls").c_str());
        entry = list->AddStation("http://cb/", "", "CB", 0, 3, "", "", 0, 0, "", "", 0, 10, false, false);
        info = std::make_unique<HttpRadioStationInfo>();
    }
    void TearDown() override
    {
        // Puts back the limit that a test may have raised.
        RadioStation::SetBandwidthLimit(1000);
        list->SetModified(false);
    }
    // One record is used again for each call, so a test sets only the code and the bitrate that
    // matter to it.
    LONG Call(RadioStation* station, int code, int bitrate)
    {
        info->nNotifyCode = code;
        info->nBitrate = bitrate;
        return RadioStation::Callback(info.get(), station);
    }
    std::unique_ptr<CStationList> list;
    StationEntry* entry = nullptr;
    std::unique_ptr<HttpRadioStationInfo> info;
};

// Blocks of a record copy's size in use on the process's heaps.
int RecordSizedBlocks()
{
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps);
    int count = 0;
    for (DWORD h = 0; h < n && h < 64; ++h) {
        // HeapWalk starts at the first block when the entry is zeroed. The heap stays locked
        // during the walk so that other threads cannot change it.
        PROCESS_HEAP_ENTRY entry = {};
        HeapLock(heaps[h]);
        while (HeapWalk(heaps[h], &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.cbData >= sizeof(HttpRadioStationInfo) &&
                entry.cbData < sizeof(HttpRadioStationInfo) + 64)
                ++count;
        HeapUnlock(heaps[h]);
    }
    return count;
}

}  // namespace

TEST_F(CallbackFixture, BandwidthLimitRefusesAndTakesTheBitrateBack)
{
    TestOwner owner(".");
    RadioStation station(entry);
    station.SetForm(&owner);
    EXPECT_EQ(Call(&station, HTTPRADIO_STARTED, 128), 1);
    EXPECT_EQ(Call(&station, HTTPRADIO_STARTED, 128), 1);
    // Starts add up per call, even for the same station: 128 + 128 = 256.
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 256);
    // (limit 1000, total 256): 800 is refused, 744 is accepted.
    EXPECT_EQ(Call(&station, HTTPRADIO_STARTED, 800), -1);
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 256) << "a refused start leaves no bitrate behind";
    // Reaching the limit exactly is allowed: 256 + 744 = 1000 passes, while 256 + 800 = 1056 did
    // not.
    EXPECT_EQ(Call(&station, HTTPRADIO_STARTED, 744), 1);
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 1000);
    // Notifications are posted to the owner's window, so the events are there only after its
    // messages have been pumped.
    owner.Pump();
    std::vector<int> codes;
    for (const TestOwner::Event& e : owner.m_events)
        codes.push_back(e.code);
    EXPECT_EQ(codes, (std::vector<int>{1228, 1228, 1285, 1228})) << "the refusal reaches the form as 1285";
    for (int b : {128, 128, 744})
        EXPECT_EQ(Call(&station, HTTPRADIO_STOPPED, b), 1);
    // Each stop takes its own bitrate off again: 1000 - 128 - 128 - 744 = 0.
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 0);
    EXPECT_EQ(RadioStation::Callback(nullptr, &station), -1);
}

TEST_F(CallbackFixture, TotalStaysExactUnderConcurrentStations)
{
    // With the largest limit no start is refused. A refused start followed by a stop would upset
    // the balance this test checks.
    RadioStation::SetBandwidthLimit(0x7fffffff);
    RadioStation station(entry);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&station, t] {
            // Each thread has its own record; the running total is what they share. Thread t adds
            // and removes 1 + t, so a lost update leaves a remainder other than zero.
            auto own = std::make_unique<HttpRadioStationInfo>();
            own->nBitrate = 1 + t;
            for (int i = 0; i < 2000; ++i) {
                own->nNotifyCode = HTTPRADIO_STARTED;
                RadioStation::Callback(own.get(), &station);
                own->nNotifyCode = HTTPRADIO_STOPPED;
                RadioStation::Callback(own.get(), &station);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 0);
}

TEST_F(CallbackFixture, CopiesThatCannotBePostedAreFreed)
{
    // A station whose form window is gone: no copy may stay behind.
    auto* owner = new TestOwner(".");
    RadioStation station(entry);
    station.SetForm(owner);
    delete owner;  // the window goes
    // Counted after the window is gone, so only blocks left by the calls below can raise the
    // number.
    int before = RecordSizedBlocks();
    for (int i = 0; i < 200; ++i)
        Call(&station, HTTPRADIO_TITLE_CHANGED, 0);
    // The margin of 10 allows for unrelated blocks of similar size; 200 copies left behind would
    // go far beyond it.
    EXPECT_LT(RecordSizedBlocks(), before + 10);
}
