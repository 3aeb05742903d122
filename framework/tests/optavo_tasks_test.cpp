// Disc tasks: aborting the running library call, the running drive object, the drive
// discovery trace, the blank-disc prompt and the empty-disc test.
#include <map>

#include "KWFTrace.h"
#include "OptavoTask.h"
#include "optavo_devices_test_util.h"

using namespace devices_test;
using Optavo::g_Devices;

namespace {

// A task that writes an ISO image of a folder, or burns it onto drive D.
class WriteTask : public Optavo::OptavoTask {
 public:
  // With burn set the ISO path is not used and may be empty.
  WriteTask(std::string folder, std::string iso, bool burn) : folder_(std::move(folder)), iso_(std::move(iso)), burn_(burn) {}
  // The tree and the drive both get m_Operation. That is how a cancel from another thread reaches
  // the library call that is running at that moment.
  HRESULT Run() override {
    Optavo::FileTree tree(nullptr, &m_Operation, 0);
    if (!tree.Create(1, 0, 0, 1, false) || !tree.AddItem(folder_.c_str(), "daten", 0, OPTAVO_ITEM_FOLDER_TREE))
      return E_FAIL;
    HRESULT hr;
    if (burn_) {
      Optavo::BurnerGrabberRef drive;
      if (!g_Devices.GetBurnerGrabber(kD, drive, this, &m_Operation)) return E_FAIL;
      // Kept only so that the test can compare the pointer. The reference that holds the drive
      // ends with this block, so the object must not be used through holder afterwards.
      holder = drive.Get();
      hr = drive->WriteTreeDiscAtOncePQ(&tree, 1, 0, 0, 1, 5) ? S_OK : E_FAIL;
      // The text has to be copied here, before the reference to the drive goes out of scope.
      error = drive->GetErrorText();
    } else {
      hr = tree.WriteIsoImage(iso_.c_str(), 0, "Optavo", "TEST");
      error = tree.GetErrorText();
    }
    // An aborted library call comes back as a failure. The cancel flag is asked first, so that
    // such a task ends as terminated and not as failed.
    return m_Operation.IsCancelled() ? SCHED_S_TASK_TERMINATED : hr;
  }
  // Only notes that burning has begun and passes nothing on. The manager's own counter must rise
  // all the same.
  void OnWriteProgress64(ULONGLONG, ULONGLONG) override { writing = true; }
  void OnReport(const KWF::LogEntry&) override {}
  // Both atomics are written by the running task and read by the waiting test thread. The plain
  // string error is read only after WaitForCompletion.
  std::atomic<bool> writing{false};
  std::atomic<Optavo::BurnerGrabber*> holder{nullptr};
  std::string error;

 private:
  std::string folder_, iso_;
  bool burn_;
};

// A manager that counts the library events its tasks pass on.
class CountingManager : public Optavo::OptavoTaskManager {
 public:
  CountingManager() : OptavoTaskManager(nullptr, "OptavoTaskManager") {}
  void OnWriteProgress64(ULONGLONG, ULONGLONG) override { ++events; }
  std::atomic<int> events{0};
};

class TaskTest : public DevicesTest {
 protected:
  void SetUp() override {
    DevicesTest::SetUp();
    dir = TempDir("tasks");
    CreateDirectoryA((dir + "\\src").c_str(), nullptr);
    // 6 MiB are enough data, together with the read delay, to keep a write running until the test
    // cancels it.
    WriteFileText(dir + "\\src\\gross.bin", std::string(6 << 20, 'x'));
  }
  std::string dir;
};

TEST_F(TaskTest, AbortEndsTheRunningTreeWriteAndTheCancelStays) {
  Lib().SetReadDelay(200);  // the write spends its time inside the library's read calls
  CountingManager manager;
  // The test never deletes the task and reads it only while the manager still exists.
  auto* task = new WriteTask(dir + "\\src", dir + "\\out.iso", false);
  ASSERT_EQ(manager.AddTask(task, 100, "Image", "schreiben"), S_OK);
  ASSERT_EQ(manager.Start(), S_OK);
  // The image is written under a name of its own beside the file until it is complete.
  auto partial = [&] {
    WIN32_FIND_DATAA found;
    // The pattern matches the temporary name whatever its middle part is. The find handle is
    // closed at once, as this runs again and again inside WaitFor.
    HANDLE h = FindFirstFileA((dir + "\\~iso*.tmp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
  };
  // Both conditions are needed: the partial file shows that writing has begun, and the tree
  // pointer that a library call is registered which Cancel can abort.
  ASSERT_TRUE(WaitFor([&] { return partial() && task->GetActiveOperation()->tree.load() != nullptr; },
                      kHangGuardMs))
      << "writing began";
  EXPECT_EQ(Optavo::GetRunningBurnerGrabber(&manager), nullptr) << "a tree call, not a drive call";
  EXPECT_EQ(manager.Cancel(), S_OK);
  ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
  EXPECT_EQ(task->GetState(), SCHED_S_TASK_TERMINATED);
  // The library's own text proves that the call was broken off and did not just run to its end
  // before the cancel was seen.
  EXPECT_NE(task->error.find("aborted"), std::string::npos) << task->error;
  EXPECT_TRUE(task->GetActiveOperation()->IsCancelled());
  EXPECT_FALSE(FileExists(dir + "\\out.iso"));
  EXPECT_FALSE(partial());

  WriteTask idle("", "", false);
  // Abort tells by its result that there was no call to stop, but it sets the cancel flag all the
  // same.
  EXPECT_EQ(idle.Abort(), 1) << "no call runs";
  EXPECT_TRUE(idle.GetActiveOperation()->IsCancelled());
}

TEST_F(TaskTest, RunningDriveCallIsFoundAndAborted) {
  Lib().SetReadDelay(100);
  CountingManager manager;
  auto* task = new WriteTask(dir + "\\src", "", true);
  ASSERT_EQ(manager.AddTask(task, 100, "Brennen", "Disc"), S_OK);
  ASSERT_EQ(manager.Start(), S_OK);
  // Run stores holder before it starts to write, so once a progress event has come the pointer
  // compared below is set.
  ASSERT_TRUE(WaitFor([&] { return task->writing.load(); }, kHangGuardMs)) << "burning began";
  EXPECT_EQ(Optavo::GetRunningBurnerGrabber(&manager), task->holder.load());
  EXPECT_NE(task->holder.load(), nullptr);
  EXPECT_GT(manager.events.load(), 0) << "the drive's events reach the manager";
  EXPECT_EQ(manager.Cancel(), S_OK);
  ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
  EXPECT_EQ(task->GetState(), SCHED_S_TASK_TERMINATED);
  EXPECT_NE(task->error.find("aborted"), std::string::npos) << task->error;
  // With the task ended, the manager must no longer name a running drive.
  EXPECT_EQ(Optavo::GetRunningBurnerGrabber(&manager), nullptr);
}

TEST_F(TaskTest, FindDevicesTracesEachDriveFound) {
  const std::string trace = dir + "\\find.txt";
  for (bool firstFails : {false, true}) {
    // The trace of the first round must not be counted in the second.
    DeleteFileA(trace.c_str());
    g_Trace.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 0xFFFFFFFF, trace.c_str(), 4096);
    if (firstFails)
      Lib().InjectError("Optavo_CdvdBurnerGrabber_Open", OPTAVO_EN_SCSI_TRANSPORT_FAILED, 0, "weg", nullptr, 1);
    Optavo::OptavoTaskManager manager(nullptr, "TaskManager-FindDevices");
    ASSERT_EQ(manager.AddTask(new Optavo::TaskFindDevices(&g_Devices), 100, "", ""), S_OK);
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
    // The trace is closed before it is read, so that the file is complete.
    g_Trace.Close();
    const std::string text = ReadAll(trace);
    g_Trace.Init(0, 0, 0, nullptr, 0);
    // Four drives are set up. When the first open fails, only that drive is missing: D: has no
    // line, G: still has one, and the search itself goes on.
    EXPECT_EQ(Count(text, "Found device '"), firstFails ? 3 : 4) << text;
    EXPECT_EQ(Count(text, "Found device '(D:) SONVIX DVD-WRITER' FW:'1.00'"), firstFails ? 0 : 1) << text;
    EXPECT_EQ(Count(text, "Found device '(G:) SONVIX CD-ROM' FW:'1.00'"), 1) << text;
  }
}

// ---- the blank-disc prompt ----------------------------------------------------------------
struct Prompt {
  std::vector<std::string> asked;  // "erase", "nodisc", "noterase"
  // Answer number n belongs to question number n, counted from 0.
  std::vector<int> answers;
  std::function<void(int)> onAsk;  // called with the number of the question
};
// The message box hook is a plain function without a context argument, so it finds the current
// prompt through this pointer.
Prompt* g_prompt = nullptr;

// Tells the questions apart by how their text begins. An unknown text is recorded as "?", which
// makes the comparison with the expected questions fail.
int AnswerPrompt(LPCSTR text, UINT, UINT) {
  std::string t = text;
  const char* kind = t.rfind("Inhalt der eingelegten Disc", 0) == 0 ? "erase"
                     : t.rfind("Keine Disc eingelegt", 0) == 0  ? "nodisc"
                     : t.rfind("Disc ist nicht l\xF6schbar", 0) == 0 ? "noterase"
                                                                    : "?";
  const size_t n = g_prompt->asked.size();
  g_prompt->asked.push_back(kind);
  // Runs before the answer is returned, so a test can change the disc while the question is still
  // open.
  if (g_prompt->onAsk) g_prompt->onAsk(static_cast<int>(n));
  // Cancels when the answers run out; a question that is repeated until it is answered otherwise
  // would never end.
  return n < g_prompt->answers.size() ? g_prompt->answers[n] : IDCANCEL;
}

// Installs the prompt for one block. The pointer is set before the hook and cleared after it, so
// the hook never meets a null pointer. The Prompt must be declared before the scope to outlive it.
struct PromptScope {
  explicit PromptScope(Prompt& p) {
    g_prompt = &p;
    AfxSetMessageBoxHook(&AnswerPrompt);
  }
  ~PromptScope() {
    AfxSetMessageBoxHook(nullptr);
    g_prompt = nullptr;
  }
};

// Builds one writer as drive D. Status 0 goes with no used blocks, any other status with 1000. The
// text ends inside the [Drive0] section, so a caller can append more keys for the drive.
std::string WriterIni(int medium, int status, bool erasable, bool present = true) {
  return "[Optavo]\r\nDrives=1\r\n[Drive0]\r\nAddress=1,0,0,0\r\nDeviceName=D:\r\nProduct=WRITER\r\n"
         "MediumPresent=" + std::to_string(present ? 1 : 0) + "\r\nMediumType=" + std::to_string(medium) +
         "\r\nMediumStatus=" + std::to_string(status) + "\r\nErasable=" + std::to_string(erasable ? 1 : 0) +
         "\r\nUsedBlocks=" + std::to_string(status ? 1000 : 0) + "\r\n";
}

// Collects the last argument of each erase call in the log, which is the character before the
// closing bracket: "1" for a quick erase, "0" for a full one. Two quick erases would give "11", no
// erase an empty string.
std::string EraseModes(const std::string& log) {
  std::string modes;
  for (size_t p = log.find("Optavo_CdvdBurnerGrabber_Erase("); p != std::string::npos;
       p = log.find("Optavo_CdvdBurnerGrabber_Erase(", p + 1)) {
    size_t close = log.find(')', p);
    modes += log[close - 1];
  }
  return modes;
}

TEST_F(TaskTest, EnsureBlankDiscTable) {
  struct Case {
    const char* what;
    int medium, status;
    // These are the arguments of EnsureBlankDisc in the order of the call, with withOut deciding
    // whether it gets a pointer or null for its output.
    bool erasable, offer, eraseWithoutAsking, withOut, quick, eraseMounted;
    std::vector<int> answers;
    HRESULT result;
    const char* eraseModes;
    std::vector<std::string> asked;
    bool out;
  };
  // With an output pointer, OK only sets it to true and nothing is erased: the written DVD+RW
  // gives no erase mode. Without one, the method asks a second time and then erases itself, hence
  // two questions and mode "1". A mounted disc is erased only if eraseMounted is set.
  const std::vector<Case> cases = {
      {"blank CD-R, asking call, full", 2, 0, false, true, false, true, false, false, {}, S_OK, "", {}, false},
      {"blank DVD+RW", 8, 0, true, true, false, true, true, false, {}, S_OK, "", {}, false},
      {"written DVD+RW, asked, OK", 8, 2, true, true, false, true, true, false, {IDOK}, S_OK, "", {"erase"}, true},
      {"written DVD+RW, asked, Cancel", 8, 2, true, true, false, true, true, false, {IDCANCEL}, SCHED_S_TASK_TERMINATED, "",
       {"erase"}, false},
      {"written DVD+RW, not offered", 8, 2, true, false, false, true, true, false, {}, S_OK, "", {}, false},
      {"written DVD+RW, erase decided, quick", 8, 2, true, false, true, false, true, false, {}, S_OK, "1", {}, false},
      {"written DVD+RW, erase decided, full", 8, 2, true, false, true, false, false, false, {}, S_OK, "0", {}, false},
      {"offered without out: asked twice", 8, 2, true, true, false, false, true, false, {IDOK, IDOK}, S_OK, "1",
       {"erase", "erase"}, false},
      {"finished mounted disc, asked", 9, 2, true, true, false, true, true, false, {IDOK}, S_OK, "", {"erase"}, true},
      {"finished mounted disc, kept", 9, 2, true, false, true, false, true, false, {}, S_OK, "", {}, false},
      {"finished mounted disc, erased", 9, 2, true, false, true, false, true, true, {}, S_OK, "1", {}, false},
      {"appendable mounted disc, asked", 9, 1, true, true, false, true, true, false, {IDOK}, S_OK, "", {"erase"}, true},
      {"other status passes", 2, 3, false, true, false, true, true, false, {}, S_OK, "", {}, false},
      {"written CD-R: cancel", 2, 2, false, true, false, true, true, false, {IDRETRY, IDCANCEL}, SCHED_S_TASK_TERMINATED, "",
       {"noterase", "noterase"}, false},
      {"no disc: cancel", 8, 0, true, true, false, true, true, false, {IDCANCEL}, SCHED_S_TASK_TERMINATED, "", {"nodisc"},
       false},
      {"no disc: retry", 8, 0, true, true, false, true, true, false, {IDRETRY}, E_FAIL, "", {"nodisc"}, false},
  };
  for (const Case& c : cases) {
    // The drive has no medium just in the cases that expect the question for a disc first.
    const bool present = c.asked.empty() || c.asked[0] != "nodisc";
    ASSERT_EQ(LoadDrives(WriterIni(c.medium, c.status, c.erasable, present)), 1u);
    // The device list has to be read again after each load, otherwise it would still describe the
    // drive of the case before.
    g_Devices.EnumerateDevices();
    Optavo::BurnerGrabberRef drive;
    ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, drive, nullptr, nullptr)) << c.what;
    // Drops the calls made by opening the drive, so that the erase modes come from EnsureBlankDisc
    // alone.
    CallLog();
    Prompt prompt;
    prompt.answers = c.answers;
    PromptScope scope(prompt);
    bool out = false;
    const HRESULT hr = drive->EnsureBlankDisc(c.offer, c.eraseWithoutAsking, c.withOut ? &out : nullptr, c.quick,
                                              c.eraseMounted);
    EXPECT_EQ(hr, c.result) << c.what;
    EXPECT_EQ(EraseModes(CallLog()), c.eraseModes) << c.what;
    EXPECT_EQ(prompt.asked, c.asked) << c.what;
    EXPECT_EQ(out, c.out) << c.what;
  }
}

// An erase the drive fails is reported as failed, one the user stops as cancelled.
TEST_F(TaskTest, EraseFailureIsNoCancel) {
  class EraseTask : public Optavo::OptavoTask {
   public:
    HRESULT Run() override {
      Optavo::BurnerGrabberRef drive;
      if (!g_Devices.GetBurnerGrabber(kD, drive, this, &m_Operation)) return E_FAIL;
      // Erases quickly without asking and hands the result on unchanged, so the task's state is
      // exactly what the method returned.
      return drive->EnsureBlankDisc(false, true, nullptr, true, false);
    }
    void OnReport(const KWF::LogEntry&) override {}
  };
  // Both rows fail the same erase call and differ only in the error number. The number alone
  // decides between a failed and a cancelled task, and between the two messages.
  const struct {
    DWORD error;
    HRESULT state;
    const char* message;
  } cases[] = {{OPTAVO_EN_SCSI_CDB_FAILED, E_FAIL, "Disc l\xf6schen fehlgeschlagen!"},
               {OPTAVO_EN_USER_EXCEPTION, SCHED_S_TASK_TERMINATED, "Disc l\xf6schen abgebrochen!"}};
  for (const auto& c : cases) {
    ASSERT_EQ(LoadDrives(WriterIni(8, 2, true)), 1u);
    g_Devices.EnumerateDevices();
    Lib().InjectError("Optavo_CdvdBurnerGrabber_Erase", c.error, 0, "Laufwerk", nullptr, 1);
    CountingManager manager;
    auto* task = new EraseTask;
    ASSERT_EQ(manager.AddTask(task, 100, "Disc l\xf6schen", "Schnell"), S_OK);
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0);
    EXPECT_EQ(task->GetState(), c.state) << c.message;
    ASSERT_FALSE(manager.GetLog().empty());
    // The message must be the last entry of the manager's log.
    EXPECT_STREQ(manager.GetLog().back().text, c.message);
  }
}

TEST_F(TaskTest, FullEraseRemovesTheDiscImage) {
  // The added key gives the virtual drive a folder in which it keeps what is burned, so the test
  // can look at the disc as a file.
  ASSERT_EQ(LoadDrives(WriterIni(8, 0, true) + "OutputFolder=" + dir + "\\disc\r\n"), 1u);
  CreateDirectoryA((dir + "\\disc").c_str(), nullptr);
  g_Devices.EnumerateDevices();
  Optavo::BurnerGrabberRef drive;
  ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, drive, nullptr, nullptr));
  WriteFileText(dir + "\\bild.img", std::string(100000, 'i'));
  ASSERT_TRUE(drive->BurnImageFile((dir + "\\bild.img").c_str(), 0, 0, 0, 0, 0)) << drive->GetLastErrorText().GetString();
  ASSERT_TRUE(FileExists(dir + "\\disc\\disc.img"));
  EXPECT_FALSE(drive->IsMediumEmpty());
  CallLog();
  // Erase without asking and not quick: the log must show mode "0", and the image file of the disc
  // must be gone.
  EXPECT_EQ(drive->EnsureBlankDisc(false, true, nullptr, false, false), S_OK);
  EXPECT_EQ(EraseModes(CallLog()), "0");
  EXPECT_FALSE(FileExists(dir + "\\disc\\disc.img"));
  EXPECT_TRUE(drive->IsMediumEmpty());
}

TEST_F(TaskTest, NotErasableUntilABlankDiscIsInserted) {
  ASSERT_EQ(LoadDrives(WriterIni(2, 2, false)), 1u);
  g_Devices.EnumerateDevices();
  Optavo::BurnerGrabberRef drive;
  ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, drive, nullptr, nullptr));
  Prompt prompt;
  prompt.answers = {IDRETRY, IDRETRY, IDRETRY};
  prompt.onAsk = [](int n) {
    // Question 2 is the third one. The blank disc is there before that retry is answered, so the
    // next check passes and no fourth question comes.
    if (n == 2) LoadDrives(WriterIni(2, 0, false));  // the user swaps the disc, then retries
  };
  PromptScope scope(prompt);
  // Starts as true, so that the false expected at the end shows that the method has set it.
  bool out = true;
  EXPECT_EQ(drive->EnsureBlankDisc(true, false, &out, true, false), S_OK);
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"noterase", "noterase", "noterase"}));
  EXPECT_FALSE(out);
}

TEST_F(TaskTest, MountedDiscIsEmptyWithoutEntries) {
  const std::string root = dir + "\\ram";
  CreateDirectoryA(root.c_str(), nullptr);
  DeleteFileA((root + "\\datei.txt").c_str());  // from an earlier run
  const char letter = MapDrive(root, 'P');
  // MapDrive gives 0 when it finds no letter; the INI text below would then name no drive.
  ASSERT_NE(letter, 0) << "no drive letter for " << root;
  const std::string ini = "[Optavo]\r\nDrives=1\r\n[Drive0]\r\nAddress=1,0,0,0\r\nDeviceName=" + std::string(1, letter) +
                          ":\r\nMediumType=9\r\nMediumStatus=1\r\nUsedBlocks=50\r\n";
  ASSERT_EQ(LoadDrives(ini), 1u);
  g_Devices.EnumerateDevices();
  {
    Optavo::BurnerGrabberRef drive;
    ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, drive, nullptr, nullptr));
    EXPECT_EQ(drive->GetDeviceInfo().m_strDrive, CString(letter));
    // The medium has 50 used blocks, yet it counts as empty as long as the mapped folder has no
    // entries. One small file is enough to change that.
    EXPECT_TRUE(drive->IsMediumEmpty()) << "written blocks do not count on a mounted disc";
    WriteFileText(root + "\\datei.txt", "x");
    EXPECT_FALSE(drive->IsMediumEmpty());
  }
  // The inner block has released the drive by now, so nothing opened through it is left when the
  // letter goes away.
  UnmapDrive(letter);
}

}  // namespace
