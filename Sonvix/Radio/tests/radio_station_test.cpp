// Stations against icecast2 on loopback (started by radio_stations.sh): recordings in every
// split mode and naming, the bandwidth check, and the planner of the radio schedule.
// SV_RADIO_MP3_128 / _64 / _32: MP3 mounts whose titles change every 2.5 s ("Station
// Artist N - Song N"); SV_RADIO_OGG an Ogg mount; SV_RADIO_OUT the folder the recordings
// go to (the script checks them with mpg123, id3v2 and ogginfo afterwards).
#include <gtest/gtest.h>

#include "ScheduleData.h"
#include "radio_owner.h"
#include "radio_test_util.h"

#include <cstdlib>

using namespace radiotest;

namespace {

radiotest::TestApp theApp("RadioStationTest");

// The bound of a wait for a station's event (started, refused, stopped, its thread ended): only
// a hang reaches it. Wine can take many seconds to build or end a station's graph on a machine
// loaded several times over; the test's time-out stays the outer bound.
constexpr DWORD kHangGuardMs = 180000;

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v != nullptr ? v : "";
}

// Pumps the owners' windows for the given time.
void PumpFor(DWORD ms)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(10))
        TestOwner::Pump();
}

class Stations : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        out = Env("SV_RADIO_OUT");
        ASSERT_FALSE(out.empty()) << "run through radio_stations.sh";
        RadioStation::ResetTotalBitrate();
        RadioStation::SetBandwidthLimit(100000);
    }
    void TearDown() override { CoUninitialize(); }
    StationEntry* Entry(CStationList& list, const std::string& url, const char* title, int mode, int size,
                        int offset = 0, int overlap = 10)
    {
        return list.AddStation(url.c_str(), "mp3", title, size, mode, "128", "", 0, 0, "%1 - %2", "", offset,
                               overlap, false, false);
    }
    std::string out;
};

}  // namespace

TEST(StationNaming, FileNamesPatternsAndTimes)
{
    EXPECT_EQ(radio::StationFileName("  Radio [One]: Live ", 16), "Radio (One) Live");
    EXPECT_EQ(radio::StationFileName("a\\b/c:d;e*f?g\"h<i>j|k+l,m.n", 99), "abcdefghijklmn");
    EXPECT_EQ(radio::StationFileName("Ein sehr langer Sendername", 8), "Ein sehr");
    EXPECT_EQ(radio::TrimBlanksAndDashes(" - Name - "), "Name");
    EXPECT_EQ(radio::ReplaceStationName(radio::SavingPattern(2), "Radio (One) Live"), "Radio (One) Live\\%1 - %2");
    const struct {
        int naming;
        const char* pattern;
    } patterns[] = {{0, "%1 - %2"}, {1, "%1\\%2"}, {2, "%S\\%1 - %2"}, {3, "%S\\%1\\%2"}, {7, "%1\\%2"}};
    for (const auto& p : patterns)
        EXPECT_EQ(radio::SavingPattern(p.naming), p.pattern) << p.naming;
    // (offset, overlap) -> (lead-in, run-on)
    const int times[][4] = {{0, 10, 5, 5}, {3, 10, 2, 8}, {8, 10, -3, 13}, {0, 4, 2, 2}};
    for (const auto& t : times) {
        EXPECT_EQ(radio::LeadInSeconds(t[0], t[1]), t[2]) << t[0] << "," << t[1];
        EXPECT_EQ(radio::RunOnSeconds(t[0], t[1]), t[3]) << t[0] << "," << t[1];
    }
}

// All recordings run side by side; radio_stations.sh checks the files they leave.
TEST_F(Stations, SplitModesAndNamingRecordTheExpectedFiles)
{
    CStationList list((out + "\\Station.pls").c_str());
    struct Case {
        const char* folder;
        const char* url;
        const char* title;
        int mode, size, naming;
    } cases[] = {
        {"title_naming0", "SV_RADIO_MP3_128", "Sender Null", SPLIT_TITLE, 0, 0},
        {"title_naming1", "SV_RADIO_MP3_64", "Sender Eins", SPLIT_TITLE, 0, 1},
        {"title_naming3", "SV_RADIO_MP3_32", "Radio [One]: Live", SPLIT_TITLE, 0, 3},
        {"time5", "SV_RADIO_MP3_128", "Zeit", SPLIT_TIME, 5, 0},
        {"size64", "SV_RADIO_MP3_128", "Groesse", SPLIT_SIZE, 64, 0},
        {"none", "SV_RADIO_MP3_128", "Ganz", SPLIT_NONE, 0, 0},
        {"ogg", "SV_RADIO_OGG", "Ogg Sender", SPLIT_TITLE, 0, 0},
    };
    std::vector<std::unique_ptr<TestOwner>> owners;
    std::vector<RadioStation*> stations;
    for (const Case& c : cases) {
        std::string folder = out + "\\" + c.folder;
        CreateDirectoryA(folder.c_str(), nullptr);
        owners.push_back(std::make_unique<TestOwner>(folder, c.naming));
        StationEntry* entry = Entry(list, Env(c.url), c.title, c.mode, c.size);
        auto* station = new RadioStation(entry);
        stations.push_back(station);
        ASSERT_EQ(station->Record(owners.back().get(), folder.c_str(), "", 0), S_OK) << c.folder;
        EXPECT_TRUE(station->IsRecording());
        EXPECT_EQ(owners.back()->m_recording.size(), 1u);
        EXPECT_GE(owners.back()->m_ruleHandOvers, 2);  // at the start and at the record
    }
    EXPECT_STREQ(stations[2]->GetNamePattern(), "Radio (One) Live\\%1\\%2");
    for (size_t i = 0; i < stations.size(); ++i)
        EXPECT_TRUE(owners[i]->WaitForCode(stations[i], HTTPRADIO_STARTED, kHangGuardMs)) << cases[i].folder;
    PumpFor(15000);  // room for at least three files in every split mode
    for (size_t i = 0; i < stations.size(); ++i) {
        EXPECT_EQ(stations[i]->StopRecording(), S_OK);
        EXPECT_FALSE(stations[i]->IsRecording());
        EXPECT_STREQ(stations[i]->GetStatusText(), "Gestoppt");
        EXPECT_EQ(stations[i]->GetRemainingSeconds(), 0);
        EXPECT_TRUE(owners[i]->WaitForCode(stations[i], HTTPRADIO_THREAD_ENDED, kHangGuardMs)) << cases[i].folder;
    }
    for (RadioStation* s : stations)
        delete s;
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 0);
    list.SetModified(false);
}

// Titles of 12 s (SV_RADIO_LONG): consecutive title files share the overlap; the script
// measures it in the decoded audio.
TEST_F(Stations, OverlapOfConsecutiveTitleFiles)
{
    CStationList list((out + "\\overlap.pls").c_str());
    std::vector<std::unique_ptr<TestOwner>> owners;
    std::vector<RadioStation*> stations;
    for (int overlap : {10, 4}) {
        std::string folder = out + "\\overlap" + std::to_string(overlap);
        CreateDirectoryA(folder.c_str(), nullptr);
        owners.push_back(std::make_unique<TestOwner>(folder, 0));
        auto* s = new RadioStation(Entry(list, Env("SV_RADIO_LONG"), "Lang", SPLIT_TITLE, 0, 0, overlap));
        stations.push_back(s);
        ASSERT_EQ(s->Record(owners.back().get(), folder.c_str(), "", 0), S_OK);
    }
    for (size_t i = 0; i < stations.size(); ++i)
        ASSERT_TRUE(owners[i]->WaitForCode(stations[i], HTTPRADIO_STARTED, kHangGuardMs));
    PumpFor(42000);
    for (size_t i = 0; i < stations.size(); ++i) {
        stations[i]->StopRecording();
        EXPECT_TRUE(owners[i]->WaitForCode(stations[i], HTTPRADIO_THREAD_ENDED, kHangGuardMs));
        delete stations[i];
    }
    list.SetModified(false);
}

TEST_F(Stations, BandwidthRefusesAStationOverTheLimitAndTakesItsBitrateBack)
{
    RadioStation::SetBandwidthLimit(300);
    CStationList list((out + "\\bw.pls").c_str());
    std::string folder = out + "\\bandwidth";
    CreateDirectoryA(folder.c_str(), nullptr);
    TestOwner owner(folder, 0);
    auto start = [&](const char* env, const char* title) {
        auto* s = new RadioStation(Entry(list, Env(env), title, SPLIT_NONE, 0));
        EXPECT_EQ(s->Record(&owner, folder.c_str(), "", 0), S_OK);
        return s;
    };
    RadioStation* a = start("SV_RADIO_MP3_128", "A");
    ASSERT_TRUE(owner.WaitForCode(a, HTTPRADIO_STARTED, kHangGuardMs));
    RadioStation* b = start("SV_RADIO_MP3_128", "B");
    ASSERT_TRUE(owner.WaitForCode(b, HTTPRADIO_STARTED, kHangGuardMs));
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 256);
    RadioStation* c = start("SV_RADIO_MP3_64", "C");
    ASSERT_TRUE(owner.WaitForCode(c, WM_DSLIB_ERROR_SIZE_LIMIT, kHangGuardMs));
    EXPECT_TRUE(owner.WaitForCode(c, HTTPRADIO_THREAD_ENDED, kHangGuardMs)) << "the refused stream ends";
    EXPECT_FALSE(owner.HasCode(c, HTTPRADIO_STARTED));
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 256);
    RadioStation* d = start("SV_RADIO_MP3_32", "D");
    EXPECT_TRUE(owner.WaitForCode(d, HTTPRADIO_STARTED, kHangGuardMs)) << "32 kbit/s fit after the refusal";
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 288);
    for (RadioStation* s : {a, b, c, d})
        s->StopRecording();
    for (RadioStation* s : {a, b, d})
        EXPECT_TRUE(owner.WaitForCode(s, HTTPRADIO_STOPPED, kHangGuardMs));
    EXPECT_EQ(RadioStation::GetTotalBitrate(), 0);
    for (RadioStation* s : {a, b, c, d})
        delete s;
    list.SetModified(false);
}

TEST_F(Stations, PlannerRecordsAtOnceUntilTheEndAndAForgottenEntryDoesNothing)
{
    CStationList list((out + "\\plan.pls").c_str());
    std::string folder = out + "\\planner";
    CreateDirectoryA(folder.c_str(), nullptr);
    TestOwner owner(folder, 0);
    StationEntry* entry = Entry(list, Env("SV_RADIO_MP3_128"), "Planer", SPLIT_NONE, 0);
    CScheduleData schedule(CScheduleData::KIND_RADIO);
    schedule.m_nMode = CScheduleData::MODE_PLANNER;
    schedule.m_strUrl = entry->strUrl;
    schedule.ResolveStationEntry(list);
    ASSERT_EQ(schedule.m_pStationEntry, entry);
    COleDateTime now = COleDateTime::GetCurrentTime();
    schedule.m_start = now - COleDateTimeSpan(0, 1, 0, 0);
    schedule.m_end = now + COleDateTimeSpan(0, 0, 0, 6);

    // A forgotten entry (its station was deleted): the check does nothing, the URL stays.
    schedule.ForgetStationEntry(entry);
    EXPECT_EQ(CheckRadioSchedule(schedule, &owner), 0);
    EXPECT_EQ(entry->pStation, nullptr);
    EXPECT_STREQ(schedule.m_strUrl, entry->strUrl);
    schedule.ResolveStationEntry(list);

    EXPECT_EQ(CheckRadioSchedule(schedule, &owner), 1);
    RadioStation* station = entry->pStation;
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->IsRecording());
    EXPECT_TRUE(station->IsTimed());
    // Recorded for end minus start: an hour and six seconds from the start.
    long remaining = station->GetRemainingSeconds();
    EXPECT_GE(remaining, 3600 + 6 - 2);
    EXPECT_LE(remaining, 3600 + 6);
    EXPECT_TRUE(owner.WaitForCode(station, HTTPRADIO_STARTED, kHangGuardMs));
    int stopped = 0;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000 && stopped == 0;) {
        PumpFor(1000);  // the form's one-second tick
        int r = CheckRadioSchedule(schedule, &owner);
        EXPECT_NE(r, 1) << "no second start while it records";
        if (r == 2)
            stopped = 1;
    }
    EXPECT_EQ(stopped, 1);
    EXPECT_GT(COleDateTime::GetCurrentTime(), schedule.m_end);
    EXPECT_FALSE(station->IsRecording());
    EXPECT_TRUE(owner.WaitForCode(station, HTTPRADIO_THREAD_ENDED, kHangGuardMs));
    // Past the end nothing starts again.
    EXPECT_EQ(CheckRadioSchedule(schedule, &owner), 0);
    delete station;
    EXPECT_EQ(entry->pStation, nullptr);
    list.SetModified(false);
}
