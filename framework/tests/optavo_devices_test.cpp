// Device list and device changes: filters, lookups, broadcasts handled in one batch by the
// worker, shared drive objects, and no hang when a task refreshes its drive meanwhile.
#include <thread>
#include <vector>

#include "KWFTrace.h"
#include "optavo_devices_test_util.h"

using namespace devices_test;
using Optavo::g_Devices;

namespace {

// Joins the drive letters in list order, so the comparisons below check the order as well as the
// content; an empty list gives "".
std::string Letters(const std::vector<DeviceInfo>& list) {
  std::string s;
  for (const DeviceInfo& d : list) s += d.m_strDrive.GetString();
  return s;
}

// Writes what it is told, in order.
struct RecordingObserver : DeviceChangeObserver {
  std::vector<std::string> seen;
  void OnMediaArrived(LPCSTR d) override { seen.push_back(std::string("media+") + d); }
  void OnMediaRemoved(LPCSTR d) override { seen.push_back(std::string("media-") + d); }
  void OnVolumeArrived(LPCSTR d) override { seen.push_back(std::string("volume+") + d); }
  void OnVolumeRemoved(LPCSTR d) override { seen.push_back(std::string("volume-") + d); }
  void OnDevNodesChanged() override { seen.push_back("nodes"); }
  // Records the raw event as four hex digits, so DBT_DEVICEARRIVAL (0x8000) reads "raw8000" and
  // DBT_DEVNODES_CHANGED (7) reads "raw0007".
  void OnDeviceChange(WPARAM w, LPARAM) override {
    char buf[16];
    snprintf(buf, sizeof buf, "raw%04X", static_cast<unsigned>(w));
    seen.push_back(buf);
  }
};

// The program's device-change window with the device list and a recorder registered.
class BroadcastTest : public DevicesTest {
 protected:
  void SetUp() override {
    DevicesTest::SetUp();
    ASSERT_TRUE(handler.Create());
    SetDeviceChangeHandler(&handler);
    ASSERT_EQ(handler.AddObserver(&g_Devices), S_OK);
    ASSERT_EQ(handler.AddObserver(&recorder), S_OK);
    trace = TempDir("trace") + "\\devices.txt";
    // Text left by an earlier run must not satisfy the searches in the trace.
    DeleteFileA(trace.c_str());
    g_Trace.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 0xFFFFFFFF, trace.c_str(), 4096);
  }
  void TearDown() override {
    g_Trace.Init(0, 0, 0, nullptr, 0);
    // The handler is a member of the fixture, so the global pointer to it is cleared before the
    // fixture goes.
    SetDeviceChangeHandler(nullptr);
    DevicesTest::TearDown();
  }
  std::string Trace() {
    // Closed before the file is read, so call this after the last step whose trace text matters.
    g_Trace.Close();
    return ReadAll(trace);
  }
  CKWFDeviceChangeHandler handler;
  RecordingObserver recorder;
  std::string trace;
};

TEST_F(DevicesTest, FiltersAndLookups) {
  std::vector<DeviceInfo> list;
  const struct {
    // The filter works as bits that must all match: 1 keeps the writers D and E, 2 the DVD drives
    // D and F, 3 only D, which is both, and 4 matches none. The same vector serves every case, so
    // each call has to replace its content.
    int filter;
    const char* letters;
  } cases[] = {{0, "DEFG"}, {1, "DE"}, {2, "DF"}, {3, "D"}, {4, ""}};
  for (const auto& c : cases) {
    g_Devices.GetDevices(list, c.filter);
    EXPECT_EQ(Letters(list), c.letters) << "filter " << c.filter;
  }

  OptavoDeviceAddress found{};
  // The lookup takes a path in lower case as well as a bare letter.
  ASSERT_TRUE(g_Devices.FindDeviceByDrive("d:\\x", &found));
  EXPECT_EQ(memcmp(&found, &kD, 4), 0);
  ASSERT_TRUE(g_Devices.FindDeviceByDrive("G", &found));
  EXPECT_EQ(memcmp(&found, &kG, 4), 0);
  EXPECT_FALSE(g_Devices.FindDeviceByDrive("h:\\", &found));
  EXPECT_EQ(g_Devices.GetDriveOfDevice(kF), "F");

  DeviceInfo info;
  ASSERT_EQ(g_Devices.GetDeviceInfo(kE, info), S_OK);
  EXPECT_EQ(info.m_strDisplayName, "(E:) SONVIX CD-WRITER");
  // An address outside the list gives an error or an empty value: E_FAIL, "" or 0.
  const OptavoDeviceAddress unknown{7, 7, 7, 7};
  EXPECT_EQ(g_Devices.GetDeviceInfo(unknown, info), E_FAIL);
  EXPECT_EQ(g_Devices.GetDriveOfDevice(unknown), "");
  EXPECT_EQ(g_Devices.GetMediumType(unknown), 0u);
  EXPECT_EQ(g_Devices.GetMediumType(kE), 2u);
}

TEST_F(BroadcastTest, OneBatchEnumeratesOnceAndFindsTheNewDrive) {
  std::vector<Drive> five = FourDrives();
  five.push_back({"H", "3,0,0,0", "NEW-WRITER", "1,1,1,1,1,1,1,1,1,1", "1,1,1,1", 8});
  ASSERT_EQ(LoadDrives(DrivesIni(five)), 5u);
  // Empties the call log, so that only calls made from here on are counted.
  CallLog();
  {
    // The worker cannot handle anything while a drive call runs: both changes wait for it
    // and are handled together.
    Optavo::BurnerGrabberRef held;
    ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, held, nullptr, nullptr));
    held->Lock();
    // "DE" sets bits 3 and 4 of the unit mask (0x18): one broadcast that the observers get as two
    // calls, one for each letter.
    SendVolume(handler, DBT_DEVICEARRIVAL, "DE", 0);
    SendMessageA(handler, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    // Gives the worker time to enumerate too early, if it did not wait for the drive's lock.
    Sleep(300);
    EXPECT_EQ(Count(CallLog(false), "Optavo_EnumerateDevices("), 0) << "the worker waited for the drive";
    // Unlocked while the reference still holds the object; from here the worker can go on.
    held->Unlock();
  }
  std::string log;
  ASSERT_TRUE(WaitForWorker("Optavo_EnumerateDevices(", log, kHangGuardMs)) << log;
  Sleep(300);  // the second signal finds the queue empty
  log += CallLog();
  EXPECT_EQ(Count(log, "Optavo_EnumerateDevices("), 1) << log;
  // SendMessage returns only after the handler has run, so the recorder needs no waiting. The raw
  // event comes before the calls derived from it.
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"raw8000", "volume+D", "volume+E", "raw0007", "nodes"}));
  std::vector<DeviceInfo> list;
  g_Devices.GetDevices(list, 0);
  // H exists only in the newly loaded configuration, so the list can have it only from the
  // worker's enumeration.
  EXPECT_EQ(Letters(list), "DEFGH");

  const std::string text = Trace();
  EXPECT_NE(text.find("OnDeviceChanged: DBT_DEVICEARRIVAL: VOLUME  Drive(s): 'D E '"), std::string::npos) << text;
  EXPECT_NE(text.find("OnDeviceChanged: DBT_DEVNODES_CHANGED"), std::string::npos) << text;
}

TEST_F(BroadcastTest, NothingHappensWhileAProgressDialogIsOpen) {
  CWnd dialog;
  // A CWnd without a window is enough here: its entry in the list makes the handler ignore
  // broadcasts. The entry is cleared before the next broadcast and before the dialog object goes.
  g_TaskProgressDialogs.push_back(&dialog);
  SendVolume(handler, DBT_DEVICEARRIVAL, "D", DBTF_MEDIA);
  SendMessageA(handler, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  g_TaskProgressDialogs.clear();
  Sleep(300);
  // Not even the raw event gets through. The last check also shows that the ignored broadcasts are
  // dropped and not delivered later.
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(CallLog(), "");
  EXPECT_EQ(Trace().find("OnDeviceChanged"), std::string::npos);
  // Afterwards broadcasts count again; a removal of a letter nobody has changes nothing.
  SendVolume(handler, DBT_DEVICEREMOVECOMPLETE, "Q", 0);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"raw8004", "volume-Q"}));
}

TEST_F(BroadcastTest, ObserversRegisterOnce) {
  RecordingObserver other;
  EXPECT_EQ(handler.AddObserver(&other), S_OK);
  EXPECT_EQ(handler.AddObserver(&other), E_INVALIDARG);
  // The handler outlives this local observer, so it must be removed before the test returns.
  EXPECT_EQ(handler.RemoveObserver(&other), S_OK);
  EXPECT_EQ(handler.RemoveObserver(&other), E_INVALIDARG);
}

// A list whose worker cannot stop (it waits for a drive that a caller holds) ends it after
// 5 s instead of waiting for good.
TEST_F(DevicesTest, AWorkerThatDoesNotStopIsEnded) {
  const std::string trace = TempDir("trace") + "\\stop.txt";
  DeleteFileA(trace.c_str());
  g_Trace.Init(KWF_TRACEMODE_ON | KWF_TRACEMODE_FILE, 3, 0xFFFFFFFF, trace.c_str(), 4096);
  // A list of its own on the heap, so that the test decides when the destructor runs and can time
  // it.
  auto* list = new Optavo::Devices(nullptr, nullptr);
  list->EnumerateDevices();
  Optavo::BurnerGrabberRef held;
  ASSERT_TRUE(list->GetBurnerGrabber(kD, held, nullptr, nullptr));
  held->Lock();
  list->OnMediaArrived("D");  // the worker takes the list, then waits for this drive
  // Lets the worker reach the drive's lock, which this thread keeps during the delete.
  Sleep(300);
  held.Detach();  // the list deletes its drive objects itself
  const DWORD start = GetTickCount();
  delete list;
  const DWORD spent = GetTickCount() - start;
  // The lower bound is a little under 5 s because GetTickCount advances in coarse steps; the upper
  // one leaves room for a busy machine.
  EXPECT_GE(spent, 4900u);
  EXPECT_LT(spent, 9000u);
  g_Trace.Close();
  EXPECT_EQ(Count(ReadAll(trace), "Devices::~Devices(): Timeout"), 1) << ReadAll(trace);
  g_Trace.Init(0, 0, 0, nullptr, 0);
}

// The stand-in's enumeration delay holds no lock: the library answers meanwhile.
TEST_F(DevicesTest, SlowEnumerationLeavesTheLibraryFree) {
  Lib().SetEnumDelay(2500);
  const DWORD start = GetTickCount();
  std::thread slow([] { g_Devices.EnumerateDevices(); });
  // The other thread should be inside the delayed enumeration by now.
  Sleep(200);
  const DWORD before = GetTickCount();
  char name[257] = {};
  EXPECT_EQ(Optavo::Library()->Optavo_GetDeviceNameOfAddress(1, 0, 0, 0, name), 0u);
  CallLog(false);
  // If the enumeration held a lock, these calls would wait for the rest of the delay, about 2300
  // ms, and miss the limit.
  EXPECT_LT(GetTickCount() - before, 1500u);
  slow.join();
  // Shows that the delay really took place, without which the check above would prove nothing.
  EXPECT_GE(GetTickCount() - start, 2400u);
  std::vector<DeviceInfo> list;
  g_Devices.GetDevices(list, 0);
  EXPECT_EQ(list.size(), 4u);
}

TEST_F(DevicesTest, SharedDrivesOpenOnceAndGoWithTheirLastHolder) {
  {
    Optavo::BurnerGrabberRef a, b;
    ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, a, nullptr, nullptr));
    ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, b, nullptr, nullptr));
    // Both references share one object with a count of 2, so the log shows one open, and one close
    // once the block has released both.
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a->m_nRefCount, 2);
    EXPECT_EQ(a->GetDeviceInfo().m_strDrive, "D") << "the record comes from the list";
  }
  std::string log = CallLog();
  EXPECT_EQ(Count(log, "Optavo_CdvdBurnerGrabber_Open(1, 0, 0, 0, 0)"), 1) << log;
  EXPECT_EQ(Count(log, "Optavo_CloseHandle("), 1) << log;
  Optavo::BurnerGrabberRef c;
  ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, c, nullptr, nullptr));
  // The object went with its last holder, so asking again opens the drive a second time.
  EXPECT_EQ(Count(CallLog(), "Optavo_CdvdBurnerGrabber_Open(1, 0, 0, 0, 0)"), 1);

  // A holder asked for another drive ends up holding that one.
  ASSERT_TRUE(g_Devices.GetBurnerGrabber(kE, c, nullptr, nullptr));
  EXPECT_TRUE(c->GetAddress().port == 1 && c->GetAddress().target == 1);
  // Nobody holds F, so the request has to open it and meets the injected error; the reference then
  // stays empty.
  Lib().InjectError("Optavo_CdvdBurnerGrabber_Open", OPTAVO_EN_NOT_FOUND, 0, "gone", nullptr, -1);
  Optavo::BurnerGrabberRef d;
  EXPECT_FALSE(g_Devices.GetBurnerGrabber(kF, d, nullptr, nullptr));
  EXPECT_FALSE(d);
}

TEST_F(BroadcastTest, MediaArrivalProbesOnlyThatDrive) {
  Optavo::BurnerGrabberRef held;
  ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, held, nullptr, nullptr));
  EXPECT_EQ(g_Devices.GetMediumType(kD), 8u);
  std::vector<Drive> swapped = FourDrives();
  swapped[0].medium = 9;
  ASSERT_EQ(LoadDrives(DrivesIni(swapped)), 4u);
  // Drops the open made for the reference above, so that the counts cover only what the broadcast
  // causes.
  CallLog();
  SendVolume(handler, DBT_DEVICEARRIVAL, "D", DBTF_MEDIA);
  std::string log;
  ASSERT_TRUE(WaitForWorker("Optavo_CdvdBurnerGrabber_SetSpeeds", log, kHangGuardMs)) << log;
  // Further time for surplus calls to show up, since the counts below must be exact.
  Sleep(200);
  log += CallLog();
  EXPECT_EQ(Count(log, "Optavo_CdvdBurnerGrabber_Open("), 1) << log;
  EXPECT_EQ(Count(log, "Optavo_CdvdBurnerGrabber_Open(1, 0, 0, 0, 4)"), 1) << log;
  // A medium change renews the record of its drive, type 8 becoming 9, without enumerating the
  // devices again.
  EXPECT_EQ(Count(log, "Optavo_EnumerateDevices("), 0) << log;
  EXPECT_EQ(g_Devices.GetMediumType(kD), 9u);
}

// A task refreshing its drive while broadcasts keep the worker busy: the two take the list
// and the drive in the same order, so neither waits for the other for good.
TEST_F(BroadcastTest, RefreshOnATaskThreadDuringBroadcastsEnds) {
  Optavo::BurnerGrabberRef held;
  ASSERT_TRUE(g_Devices.GetBurnerGrabber(kD, held, nullptr, nullptr));
  std::atomic<bool> stop{false};
  std::atomic<int> refreshed{0};
  // Joining a std::thread has no time limit, so the task signals its end through an event that can
  // be waited for with one.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread task([&] {
    while (!stop) {
      held->RefreshDeviceInfo(kD);
      ++refreshed;
    }
    SetEvent(done);
  });
  const DWORD start = GetTickCount();
  // Five seconds with a pause of 20 ms give up to about 250 broadcasts against the refreshing
  // task.
  while (GetTickCount() - start < 5000) {
    SendVolume(handler, DBT_DEVICEARRIVAL, "D", DBTF_MEDIA);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  stop = true;
  const DWORD r = WaitForSingleObject(done, kHangGuardMs);
  if (r != WAIT_OBJECT_0) {
    fprintf(stderr, "FAIL: the task's refresh hangs (the worker and the task wait for each other)\n");
    fflush(stderr);
    // A hung task can't be joined, and destroying its joinable thread object would call
    // std::terminate, so the process ends here with a message.
    TerminateProcess(GetCurrentProcess(), 1);
  }
  task.join();
  CloseHandle(done);
  EXPECT_GT(refreshed.load(), 0);
  std::string log;
  // The empty text is found at once, so this waits until the list is valid and then takes its
  // lock, which the worker must have released.
  EXPECT_TRUE(WaitForWorker("", log, kHangGuardMs));
}

}  // namespace
