// The disc job on the disc library's virtual drives, in the test process, where the library's
// error injection reaches it: failures after a good step end the job as failed (an eject
// after writing, an erase followed by a good eject), a drive that cannot be opened, a failed
// write call, a data image at the edge of the disc's free blocks, track lists that would
// overflow, a simulated write, a tree deeper than 8 levels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BurnTask.h"
#include "OptavoDevices.h"
#include "optavo_test_util.h"

using namespace optavo_test;

namespace {

constexpr HRESULT kCancelled = SCHED_S_TASK_TERMINATED;
// The bound of the wait for a job's end: only a hang reaches it (on a machine loaded several
// times over a job on the virtual drives can take many seconds).
constexpr DWORD kJobGuardMs = 180000;
const OptavoDeviceAddress kCd{1, 0, 2, 0};
const OptavoDeviceAddress kDvd{1, 0, 3, 0};

// A CD writer with a blank CD-RW and a DVD writer with a blank DVD+RW, each writing into its
// own folder below `dir`.
std::string Drives(const std::string& dir)
{
    return "[Optavo]\r\nDrives=2\r\n"
           "[Drive0]\r\nAddress=1,0,2,0\r\nProduct=CD-RW\r\nDeviceName=\\Device\\CdRom7\r\nMediumType=3\r\n"
           "OutputFolder=" + dir + "\\cd\r\n"
           "[Drive1]\r\nAddress=1,0,3,0\r\nProduct=DVD-RW\r\nDeviceName=\\Device\\CdRom8\r\nMediumType=8\r\n"
           "OutputFolder=" + dir + "\\dvd\r\n";
}

// A CD audio WAV of `frames` stereo frames.
std::string Wav(const std::string& path, DWORD frames)
{
    const DWORD bytes = frames * 4, riff = 36 + bytes;
    std::string h = "RIFF" + std::string(reinterpret_cast<const char*>(&riff), 4) + "WAVEfmt " +
                    std::string("\x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20) + "data" +
                    std::string(reinterpret_cast<const char*>(&bytes), 4);
    WriteFileText(path, h + std::string(bytes, '\x11'));
    return path;
}

std::string Text(const std::vector<KWF::LogEntry>& log)
{
    std::string all;
    for (const KWF::LogEntry& e : log)
        all += std::to_string(e.type) + " " + std::string(e.text.GetString()) + "\n";
    return all;
}

struct JobRun {
    HRESULT state;
    std::string log;   // the dialog's log: "<kind> <text>" lines
    std::string calls;  // the library's call log
};

class BurnTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Lib().LoadConfig, nullptr) << "Optavo.dll missing";
        Lib().InjectError(nullptr, 0, 0, nullptr, nullptr, 0);
        dir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder's name repeats between runs: the discs start blank.
        for (const char* disc : {"\\cd\\disc.iso", "\\cd\\disc.bin", "\\cd\\disc.cue", "\\dvd\\disc.iso"})
            DeleteFileA((dir + disc).c_str());
        ASSERT_EQ(LoadDrives(Drives(dir)), 2u);
        Optavo::g_Devices.EnumerateDevices();
        CallLog();
    }
    void TearDown() override { Lib().InjectError(nullptr, 0, 0, nullptr, nullptr, 0); }

    // A task whose tree holds the paths (files, or folders with everything below them).
    std::unique_ptr<TaskBurnCreatedTree> Task(const std::vector<std::string>& paths)
    {
        auto task = std::make_unique<TaskBurnCreatedTree>();
        EXPECT_TRUE(task->m_tree.Create(1, 0, 0, 1, false));
        for (const std::string& p : paths) {
            const bool folder = GetFileAttributesA(p.c_str()) & FILE_ATTRIBUTE_DIRECTORY;
            const std::string name = p.substr(p.find_last_of('\\') + 1);
            EXPECT_TRUE(task->m_tree.AddItem(p.c_str(), name.c_str(), 0, folder ? OPTAVO_ITEM_FOLDER_TREE : OPTAVO_ITEM_FILE))
                << p;
        }
        task->discName = "Test";
        task->writeSpeed = 0;
        return task;
    }

    JobRun Start(std::unique_ptr<TaskBurnCreatedTree> task)
    {
        Optavo::OptavoTaskManager manager(nullptr, "BurnTaskTest");
        KWF::Task* t = task.release();
        EXPECT_EQ(manager.AddTask(t, 100, "CD/DVD erstellen", "Test"), S_OK);
        EXPECT_EQ(manager.Start(), S_OK);
        EXPECT_EQ(manager.WaitForCompletion(kJobGuardMs), 0);
        return JobRun{t->GetState(), Text(manager.GetLog()), CallLog()};
    }

    std::string dir;
};

TEST_F(BurnTaskTest, ErrorsAfterAGoodStepEndTheJobAsFailed)
{
    const std::string wav = Wav(dir + "\\a.wav", 588);
    struct Case {
        const char* what;
        const char* inject;  // the library call that fails
        bool eraseOnly;
        HRESULT state;
        int kind;  // of the log line with the drive's error
        bool ejected;
    } cases[] = {
        {"eject after a good write", "Optavo_CdvdBurnerGrabber_Eject", false, E_FAIL, 0, true},
        {"erase, then a good eject", "Optavo_CdvdBurnerGrabber_Erase", true, E_FAIL, 2, true},
        {"the write call", "Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList", false, E_FAIL, 2, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LoadDrives(Drives(dir)), 2u);
        CallLog();
        Lib().InjectError(c.inject, OPTAVO_EN_SCSI_CDB_FAILED, 0, "Laufwerksfehler", nullptr, 1);
        auto task = Task(c.eraseOnly ? std::vector<std::string>{} : std::vector<std::string>{wav});
        task->targetDevice = kCd;
        task->audioCd = !c.eraseOnly;
        task->trackCount = 1;
        task->eraseOnly = c.eraseOnly;
        task->eraseWithoutAsking = c.eraseOnly;
        task->quickErase = false;
        const JobRun r = Start(std::move(task));
        EXPECT_EQ(r.state, c.state) << c.what << "\n" << r.log;
        // The drive's error text names the library's text.
        const size_t line = r.log.find("\n" + std::to_string(c.kind) + " BurnerGrabber ");
        EXPECT_NE(line, std::string::npos) << c.what << "\n" << r.log;
        EXPECT_NE(r.log.find("ET: 'Laufwerksfehler'", line), std::string::npos) << c.what << "\n" << r.log;
        EXPECT_EQ(r.calls.find("Optavo_CdvdBurnerGrabber_Eject(") != std::string::npos, c.ejected) << c.what;
    }
}

TEST_F(BurnTaskTest, ADriveThatCannotBeOpenedIsNotReady)
{
    auto task = Task({});
    task->targetDevice = OptavoDeviceAddress{9, 9, 9, 9};
    const JobRun r = Start(std::move(task));
    EXPECT_EQ(r.state, E_FAIL);
    EXPECT_NE(r.log.find("2 Laufwerk ist nicht bereit!"), std::string::npos) << r.log;
}

// The errors the user can act on are said in the program's words, where they happen, and end
// the job as failed before anything is written; the library's English stays in the trace.
TEST_F(BurnTaskTest, DiscErrorsInTheProgramsWords)
{
    const std::string wav = Wav(dir + "\\lang.wav", 588 * 75 * 2);  // 2 s: 150 blocks
    CreateDirectoryA((dir + "\\daten").c_str(), nullptr);
    WriteFileText(dir + "\\daten\\gross.bin", std::string(2000000, 'x'));
    struct Case {
        const char* what;
        const char* medium;  // the drive's medium lines
        bool audio, erase;
        const char* text;    // the error line, kind 2
        const char* before;  // a line the error comes before ("" none)
        const char* call;    // a library call that must not happen
    } cases[] = {
        {"data onto 1000 free blocks", "MediumType=2\r\nCapacityBlocks=1000\r\n", false, false,
         "2 Zu viele Daten ausgewählt!", "Schreibe auf Disc...", "FromTree("},
        {"audio onto 100 free blocks", "MediumType=2\r\nCapacityBlocks=100\r\n", true, false,
         "2 Zu viele Daten ausgewählt!", "", ""},
        {"erasing a written CD-R", "MediumType=2\r\nMediumStatus=2\r\nErasable=0\r\nUsedBlocks=500\r\n", false, true,
         "2 Disc ist nicht löschbar.", "Auswerfen der Disc...", ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LoadDrives("[Optavo]\r\nDrives=1\r\n[Drive0]\r\nAddress=1,0,2,0\r\nProduct=CD-R\r\n" +
                             std::string(c.medium) + "OutputFolder=" + dir + "\\cd\r\n"),
                  1u);
        Optavo::g_Devices.EnumerateDevices();
        CallLog();
        auto task = Task(c.erase ? std::vector<std::string>{} : std::vector<std::string>{c.audio ? wav : dir + "\\daten"});
        task->targetDevice = kCd;
        task->audioCd = c.audio;
        task->trackCount = 1;
        task->eraseOnly = task->eraseWithoutAsking = c.erase;
        task->quickErase = false;
        const JobRun r = Start(std::move(task));
        EXPECT_EQ(r.state, E_FAIL) << c.what << "\n" << r.log;
        const size_t line = r.log.find(c.text);
        EXPECT_NE(line, std::string::npos) << c.what << "\n" << r.log;
        if (*c.before)
            EXPECT_LT(line, r.log.find(c.before)) << c.what << "\n" << r.log;
        for (const char* english : {"not enough space", "cannot be erased", "CDB"})
            EXPECT_EQ(r.log.find(english), std::string::npos) << c.what << "\n" << r.log;
        if (*c.call)
            EXPECT_EQ(r.calls.find(c.call), std::string::npos) << c.what << "\n" << r.calls;
        EXPECT_FALSE(FileExists(dir + "\\cd\\disc.iso") || FileExists(dir + "\\cd\\disc.bin")) << c.what;
    }
    Optavo::g_Devices.EnumerateDevices();
}

// The free-block check at its edge: a data image of exactly the disc's free blocks is written
// whole; one block more is refused before anything is written.
TEST_F(BurnTaskTest, ADataImageOfExactlyTheFreeBlocksIsWritten)
{
    CreateDirectoryA((dir + "\\rand").c_str(), nullptr);
    WriteFileText(dir + "\\rand\\daten.bin", std::string(300000, 'r'));
    const std::string written = dir + "\\cd\\disc.iso";
    const auto size = [&] {
        WIN32_FILE_ATTRIBUTE_DATA a;
        return GetFileAttributesExA(written.c_str(), GetFileExInfoStandard, &a)
                   ? (static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow
                   : 0;
    };
    const auto burn = [&](ULONGLONG capacity) {
        EXPECT_EQ(LoadDrives("[Optavo]\r\nDrives=1\r\n[Drive0]\r\nAddress=1,0,2,0\r\nProduct=CD-R\r\nMediumType=2\r\n"
                             "CapacityBlocks=" + std::to_string(capacity) + "\r\nOutputFolder=" + dir + "\\cd\r\n"),
                  1u);
        Optavo::g_Devices.EnumerateDevices();
        DeleteFileA(written.c_str());
        CallLog();
        auto task = Task({dir + "\\rand"});
        task->targetDevice = kCd;
        task->ejectAfter = false;
        return Start(std::move(task));
    };
    // the image's blocks, as written onto a disc with room to spare
    const JobRun spare = burn(100000);
    ASSERT_EQ(spare.state, S_OK) << spare.log;
    const ULONGLONG blocks = size() / 2048;
    ASSERT_GT(blocks, 150u);
    ASSERT_EQ(size() % 2048, 0u);

    const JobRun exact = burn(blocks);
    EXPECT_EQ(exact.state, S_OK) << exact.log;
    EXPECT_EQ(size(), blocks * 2048) << "written whole";

    const JobRun over = burn(blocks - 1);
    EXPECT_EQ(over.state, E_FAIL) << over.log;
    const size_t refused = over.log.find("2 Zu viele Daten ausgewählt!");
    EXPECT_NE(refused, std::string::npos) << over.log;
    EXPECT_LT(refused, over.log.find("Schreibe auf Disc...")) << over.log;
    EXPECT_EQ(over.calls.find("FromTree("), std::string::npos) << over.calls;
    EXPECT_FALSE(FileExists(written));
    Optavo::g_Devices.EnumerateDevices();
}

// An audio CD holds 99 tracks: more never reach a write call (the session list has 99
// slots, the disc-at-once source list 100), so no track is silently left out.
TEST_F(BurnTaskTest, TrackListsThatWouldOverflowAreRefused)
{
    CreateDirectoryA((dir + "\\many").c_str(), nullptr);
    std::vector<std::string> files;
    for (int i = 0; i < 101; ++i)
        files.push_back(Wav(dir + "\\many\\t" + std::to_string(i) + ".wav", 588));
    struct Case {
        int tracks;
        int pregap;  // 0: disc at once, else session at once
    } cases[] = {{100, 2}, {101, 0}};
    for (const Case& c : cases) {
        auto task = Task(std::vector<std::string>(files.begin(), files.begin() + c.tracks));
        task->targetDevice = kCd;
        task->audioCd = true;
        task->trackCount = c.tracks;
        task->pregapSeconds = c.pregap;
        const JobRun r = Start(std::move(task));
        EXPECT_EQ(r.state, E_FAIL) << c.tracks;
        EXPECT_NE(r.log.find("2 Zu viele Daten ausgewählt!"), std::string::npos) << r.log;
        for (const char* write : {"SessionAtOnceFromTrackList", "fromCUE", "BurnImageFile"})
            EXPECT_EQ(r.calls.find(write), std::string::npos) << c.tracks << " " << write;
        EXPECT_FALSE(FileExists(dir + "\\cd\\disc.bin"));
    }
}

TEST_F(BurnTaskTest, SimulatedAndDeepDataWrites)
{
    // Nine folder levels below the tree's root.
    std::string deep = dir + "\\tief";
    CreateDirectoryA(deep.c_str(), nullptr);
    std::string level = deep;
    for (int i = 1; i <= 9; ++i) {
        level += "\\e" + std::to_string(i);
        CreateDirectoryA(level.c_str(), nullptr);
    }
    WriteFileText(level + "\\unten.txt", "ganz unten");
    for (bool simulate : {true, false}) {
        ASSERT_EQ(LoadDrives(Drives(dir)), 2u);
        CallLog();
        auto task = Task({deep});
        task->targetDevice = kDvd;
        task->simulate = simulate;
        task->ejectAfter = false;
        const JobRun r = Start(std::move(task));
        EXPECT_EQ(r.state, S_OK) << r.log;
        EXPECT_NE(r.log.find("0 Die Verzeichnistiefe überschreitet die zugelassenen 8."), std::string::npos) << r.log;
        EXPECT_NE(r.calls.find("Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree("), std::string::npos);
        EXPECT_EQ(r.calls.find("CloseSession") == std::string::npos, simulate) << r.calls;
        EXPECT_EQ(r.log.find("Überspringe das Schließen der Session im Testmodus...") != std::string::npos, simulate);
        EXPECT_EQ(FileExists(dir + "\\dvd\\disc.iso"), !simulate);
    }
}

}  // namespace

namespace {

// An erase that fails before a burn ends the job as failed, and nothing is written onto the
// disc that was not erased.
TEST_F(BurnTaskTest, AFailedEraseBeforeBurningWritesNothing)
{
    const std::string wav = Wav(dir + "\\a.wav", 588);
    // The CD-RW is written: it must be erased before the burn.
    std::string ini = Drives(dir);
    const std::string cd = "MediumType=3\r\n";
    ini.insert(ini.find(cd) + cd.size(), "MediumStatus=2\r\nErasable=1\r\nUsedBlocks=500\r\n");
    ASSERT_EQ(LoadDrives(ini), 2u);
    CallLog();
    Lib().InjectError("Optavo_CdvdBurnerGrabber_Erase", OPTAVO_EN_SCSI_CDB_FAILED, 0, "Laufwerksfehler", nullptr, 1);
    auto task = Task({wav});
    task->targetDevice = kCd;
    task->audioCd = true;
    task->trackCount = 1;
    task->eraseWithoutAsking = true;
    task->quickErase = true;
    const JobRun r = Start(std::move(task));
    EXPECT_EQ(r.state, E_FAIL) << r.log;
    EXPECT_NE(r.calls.find("Optavo_CdvdBurnerGrabber_Erase("), std::string::npos) << r.calls;
    EXPECT_EQ(r.calls.find("FromTrackList("), std::string::npos) << r.calls;
    EXPECT_FALSE(FileExists(dir + "\\cd\\disc.bin")) << r.log;
}

// The depth warning comes from the ninth folder level on (the root is the first): a tree of
// eight levels is written without it.
TEST_F(BurnTaskTest, DepthWarningFromTheNinthLevel)
{
    for (int levels : {8, 9}) {
        std::string top = dir + "\\tiefe" + std::to_string(levels), level = top;
        CreateDirectoryA(top.c_str(), nullptr);
        for (int i = 3; i <= levels; ++i) {
            level += "\\e" + std::to_string(i);
            CreateDirectoryA(level.c_str(), nullptr);
        }
        WriteFileText(level + "\\unten.txt", "ganz unten");
        ASSERT_EQ(LoadDrives(Drives(dir)), 2u);
        DeleteFileA((dir + "\\dvd\\disc.iso").c_str());
        CallLog();
        auto task = Task({top});
        task->targetDevice = kDvd;
        task->ejectAfter = false;
        const JobRun r = Start(std::move(task));
        EXPECT_EQ(r.state, S_OK) << levels << "\n" << r.log;
        EXPECT_EQ(r.log.find("Die Verzeichnistiefe überschreitet die zugelassenen 8.") != std::string::npos, levels > 8)
            << levels << " levels\n" << r.log;
    }
}

}  // namespace
