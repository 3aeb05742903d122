// What a progress display reads from a disc write: progress in 2048-byte blocks, one
// end-of-data event per write call after the last progress, and a write slowed per MiB.
#include <mutex>
#include <vector>

#include "OptavoTask.h"
#include "optavo_devices_test_util.h"

using namespace devices_test;
using Optavo::g_Devices;

namespace {

class BurnTask : public Optavo::OptavoTask {
 public:
  explicit BurnTask(std::string folder) : folder_(std::move(folder)) {}
  HRESULT Run() override {
    Optavo::FileTree tree(nullptr, &m_Operation, 0);
    if (!tree.Create(1, 0, 0, 1, false) || !tree.AddItem(folder_.c_str(), "daten", 0, OPTAVO_ITEM_FOLDER_TREE))
      return E_FAIL;
    Optavo::BurnerGrabberRef drive;
    if (!g_Devices.GetBurnerGrabber(kD, drive, this, &m_Operation)) return E_FAIL;
    return drive->WriteTreeDiscAtOncePQ(&tree, 1, 0, 0, 1, 5) ? S_OK : E_FAIL;
  }
  void OnWriteProgress64(ULONGLONG done, ULONGLONG total) override {
    std::lock_guard<std::mutex> g(lock);
    events.push_back({12, done, total});
  }
  void OnEvent25() override {
    std::lock_guard<std::mutex> g(lock);
    events.push_back({25, 0, 0});
  }
  void OnReport(const KWF::LogEntry&) override {}
  struct Event { int code; ULONGLONG done, total; };
  std::mutex lock;
  std::vector<Event> events;

 private:
  std::string folder_;
};

using SetWriteDelayFn = DWORD(OPTAVO_CALL*)(DWORD);
SetWriteDelayFn SetWriteDelay() {
  HMODULE m = GetModuleHandleA("Optavo.dll");
  return m ? reinterpret_cast<SetWriteDelayFn>(GetProcAddress(m, "Optavo_Test_SetWriteDelay")) : nullptr;
}

class WriteEvents : public DevicesTest {
 protected:
  void TearDown() override {
    if (auto fn = SetWriteDelay()) fn(0);
    DevicesTest::TearDown();
  }
};

}  // namespace

TEST_F(WriteEvents, BlocksThenOneEndOfDataEventAndTheWriteDelay) {
  ASSERT_NE(SetWriteDelay(), nullptr) << "write delay hook exported";
  std::string dir = TempDir("progress");
  CreateDirectoryA((dir + "\\src").c_str(), nullptr);
  WriteFileText(dir + "\\src\\gross.bin", std::string(4 << 20, 'x'));
  SetWriteDelay()(100);  // 100 ms per MiB: at least 400 ms for the data
  Optavo::OptavoTaskManager manager(nullptr, "OptavoTaskManager");
  auto* task = new BurnTask(dir + "\\src");
  ASSERT_EQ(manager.AddTask(task, 100, "Brennen", "schreiben"), S_OK);
  DWORD start = GetTickCount();
  ASSERT_EQ(manager.Start(), S_OK);
  ASSERT_EQ(manager.WaitForCompletion(kHangGuardMs), 0) << "write ended";
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(task->GetState(), S_OK);
  EXPECT_GE(elapsed, 380u);
  std::lock_guard<std::mutex> g(task->lock);
  const auto& ev = task->events;
  ASSERT_GE(ev.size(), 2u);
  int ends = 0;
  for (const auto& e : ev) ends += e.code == 25;
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ev.back().code, 25) << "after the data";
  const auto& last = ev[ev.size() - 2];
  ASSERT_EQ(last.code, 12);
  EXPECT_EQ(last.done, last.total);
  // Blocks of 2048 bytes: the 4-MiB file alone takes 2048 of them; a byte count would be
  // 2048 times larger.
  EXPECT_GE(last.total, 2048u);
  EXPECT_LT(last.total, 4096u);
}
