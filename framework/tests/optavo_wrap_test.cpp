// Disc library wrapper: error record and error line, protocol, callbacks, lists.
#include <functional>
#include <memory>
#include <thread>

#include "OptavoWrap.h"
#include "optavo_test_util.h"

using namespace optavo_test;
using Optavo::ActiveOperation;
using Optavo::BurnerGrabber;
using Optavo::CallbackObject;

namespace {

// The error line and the call log are formatted by different code, and the text of %p is left to
// each implementation. A test must therefore use Ptr for the error line and LogPtr for the call
// log.
std::string Ptr(const void* p) {
  CString s;
  s.Format("%p", p);  // as the error line prints it
  return std::string(s);
}

std::string LogPtr(const void* p) {
  char b[32];
  snprintf(b, sizeof b, "%p", p);  // as the library's call log prints it
  return b;
}

struct ErrorLineCase {
  const char* name;
  DWORD en, se;
  const char* text;
  bool withCdb;
  CDB_FAILURE_INFORMATION cdb;
  const char* expectedMiddle;  // between "(%p) " and the end
};

// Both buffers are filled to the end whatever the lengths say, so a dump that ignores a length
// prints extra bytes. With cdbLen 2 and senseLen 1 the expected dumps are 'A0 A1 ' and '00 ',
// blank included.
CDB_FAILURE_INFORMATION Cdb(BYTE valid, BYTE cdbLen, BYTE senseLen, BYTE ts, BYTE tgs, BYTE has) {
  CDB_FAILURE_INFORMATION c{};
  c.bValid = valid;
  c.bCdbLength = cdbLen;
  for (int i = 0; i < 16; ++i) c.Cdb[i] = static_cast<BYTE>(0xA0 + i);
  c.bSenseLength = senseLen;
  for (int i = 0; i < 32; ++i) c.Sense[i] = static_cast<BYTE>(i);
  c.bTransportStatus = ts;
  c.bTargetStatus = tgs;
  c.bHostAdapterStatus = has;
  return c;
}

}  // namespace

TEST_F(OptavoTest, ErrorLineTableThroughTheLibrary) {
  // The CDB part may appear only when the error number is 8 and bValid is set: the row with Cdb(0,
  // ...) and the row with error 6 both end after ET. An empty CDB still prints its empty quotes.
  // Status bytes are unsigned decimals, so 200 and 255 must not turn negative.
  const ErrorLineCase cases[] = {
      {"system error", 5, 5, "access denied", false, {},
       "EN: 'EN_SYSTEM_CALL_FAILED: System call failed, check SystemError pointer to system error value'(5) SE: 5 ET: 'access denied'"},
      {"SE is unsigned", 1, 0xFFFFFFFF, "x", false, {},
       "EN: 'EN_FAILURE: Undefined error happened, something goes really wrong'(1) SE: 4294967295 ET: 'x'"},
      {"CDB failure without valid flag", 8, 0, "cdb", true, Cdb(0, 6, 4, 1, 2, 3),
       "EN: 'EN_SCSI_CDB_FAILED: SCSI CDB delivery failed, check CDB_FAILURE_INFORMATION for details'(8) SE: 0 ET: 'cdb'"},
      {"CDB failure, empty CDB", 8, 0, "cdb", true, Cdb(1, 0, 3, 1, 2, 3),
       "EN: 'EN_SCSI_CDB_FAILED: SCSI CDB delivery failed, check CDB_FAILURE_INFORMATION for details'(8) SE: 0 ET: 'cdb' "
       "CDB: TransportStatus:1 TargetStatus:2 HostAdapterStatus:3 CDB-Dump:'' Sense-Dump:'00 01 02 '"},
      {"CDB failure, full dump", 8, 0, "", true, Cdb(1, 2, 1, 200, 0, 255),
       "EN: 'EN_SCSI_CDB_FAILED: SCSI CDB delivery failed, check CDB_FAILURE_INFORMATION for details'(8) SE: 0 ET: '' "
       "CDB: TransportStatus:200 TargetStatus:0 HostAdapterStatus:255 CDB-Dump:'A0 A1 ' Sense-Dump:'00 '"},
      {"CDB record on another error", 6, 0, "t", true, Cdb(1, 2, 1, 0, 0, 0),
       "EN: 'EN_SCSI_TRANSPORT_FAILED: SCSI transport internal error'(6) SE: 0 ET: 't'"},
      {"unknown EN", 25, 7, "odd", false, {}, "EN: '25: <unknown EN>'(25) SE: 7 ET: 'odd'"},
  };
  BurnerGrabber g(nullptr, nullptr);
  ASSERT_TRUE(g.Open(kWriter, 0, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each injection has to be used up by the single TestUnitReady below; otherwise the success
    // check after the loop would still fail.
    Lib().InjectError("Optavo_CdvdBurnerGrabber_TestUnitReady", c.en, c.se, c.text, c.withCdb ? &c.cdb : nullptr, 1);
    EXPECT_FALSE(g.TestUnitReady());
    EXPECT_EQ(g.GetErrorNumber(), c.en);
    EXPECT_EQ(std::string(g.GetLastErrorText()),
              "BurnerGrabber " + Ptr(&g) + "(" + Ptr(g.GetHandle()) + ") " + c.expectedMiddle);
  }
  // Success clears the record: the line is empty.
  EXPECT_TRUE(g.TestUnitReady());
  EXPECT_EQ(std::string(g.GetLastErrorText()), "");
  EXPECT_EQ(std::string(BurnerGrabber::GetLastErrorText(nullptr)), "");
}

TEST_F(OptavoTest, MissingMediumGivesSenseData) {
  BurnerGrabber g(nullptr, nullptr);
  ASSERT_TRUE(g.Open(kReader, 0, false));
  EXPECT_FALSE(g.TestUnitReady());
  EXPECT_EQ(g.GetErrorNumber(), 8u);
  std::string line = std::string(g.GetLastErrorText());
  EXPECT_NE(line.find("TargetStatus:2"), std::string::npos) << line;
  EXPECT_NE(line.find("Sense-Dump:'70 00 02 00 00 00 00 0A 00 00 00 00 3A 00 00 00 00 00 '"), std::string::npos) << line;
}

TEST_F(OptavoTest, OperationsOnAClosedDriveFailWithoutCallingTheLibrary) {
  // g is never opened, so each entry of the table must be refused by the wrapper itself. The log
  // is read only once, at the end, and must be empty for the whole run.
  BurnerGrabber g(nullptr, nullptr);
  bool b[10];
  DWORD d[4];
  OptavoDiscInformation di;
  OptavoTrackInformation ti;
  CString s1, s2, s3;
  const std::pair<const char*, std::function<bool()>> ops[] = {
      {"TestUnitReady", [&] { return g.TestUnitReady(); }},
      {"Inquiry", [&] { return g.Inquiry(s1, s2, s3, nullptr); }},
      {"GetMediaCapabilities", [&] { return g.GetMediaCapabilities(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8], &b[9]); }},
      {"GetMediaCapabilitiesEx", [&] { return g.GetMediaCapabilitiesEx(&b[0], &b[1], &b[2], &b[3]); }},
      {"GetSpeeds", [&] { return g.GetSpeeds(&d[0], &d[1], &d[2], &d[3]); }},
      {"SetSpeeds", [&] { return g.SetSpeeds(0xFFFF, 0xFFFF); }},
      {"BurnImageFile", [&] { return g.BurnImageFile("x.iso", 0, 0, 0, 1, 5); }},
      {"EraseDisc", [&] { return g.EraseDisc(1); }},
      {"ReadDiscInformation", [&] { return g.ReadDiscInformation(&di); }},
      {"ReadTrackInformation", [&] { return g.ReadTrackInformation(255, &ti); }},
      {"Eject", [&] { return g.Eject(); }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(op());
    EXPECT_EQ(g.GetErrorNumber(), 2u);
    EXPECT_NE(std::string(g.GetLastErrorText()).find("EN: 'EN_INVALID_INPUT_PARAMETER: User input parameter is not valid'(2)"),
              std::string::npos);
  }
  EXPECT_EQ(g.GetMediumType(), 0u);
  EXPECT_FALSE(g.Abort());
  EXPECT_EQ(CallLog(), "");
}

TEST_F(OptavoTest, MissingOutputsAreRefusedOnAnOpenDrive) {
  BurnerGrabber g(nullptr, nullptr);
  ASSERT_TRUE(g.Open(kWriter, 0, false));
  CallLog();
  DWORD d = 0;
  bool b = false;
  // One missing output is enough for refusal, wherever it stands in the list: last here, third in
  // GetWriteModes. The other arguments may share one variable, since no output is compared
  // afterwards.
  EXPECT_FALSE(g.GetSpeeds(&d, &d, &d, nullptr));
  EXPECT_EQ(g.GetErrorNumber(), 2u);
  EXPECT_FALSE(g.GetWriteModes(&b, &b, nullptr, &b));
  EXPECT_FALSE(g.ReadDiscInformation(nullptr));
  EXPECT_FALSE(g.WriteTrackListSessionAtOnce(nullptr, 0, 0, 0, 1, 5));
  EXPECT_FALSE(g.GetMediaCapabilities(&b, &b, &b, &b, &b, &b, &b, &b, &b, nullptr));
  EXPECT_EQ(CallLog(), "");
}

TEST_F(OptavoTest, QueriesOfAnOpenDrive) {
  BurnerGrabber g(nullptr, nullptr);
  ASSERT_TRUE(g.Open(kWriter, 4, false));
  CString v, p, r;
  DWORD cache = 0;
  ASSERT_TRUE(g.Inquiry(v, p, r, &cache));
  EXPECT_EQ(std::string(v), "SONVIX  ");  // as the drive reports it, blank padded
  EXPECT_EQ(std::string(p), "VIRTUAL DVD-RW  ");
  EXPECT_EQ(cache, 2u * 1024 * 1024);
  DWORD cr, mr, cw, mw;
  // The drive settles on lower speeds of its own: 3000 is read back as 1764 and 1500 as 1411.
  // Callers must ask GetSpeeds for the speed in force and not rely on what they set.
  ASSERT_TRUE(g.SetSpeeds(3000, 1500));
  ASSERT_TRUE(g.GetSpeeds(&cr, &mr, &cw, &mw));
  EXPECT_EQ(cr, 1764u);
  EXPECT_EQ(mr, 7056u);
  EXPECT_EQ(cw, 1411u);
  EXPECT_EQ(mw, 4234u);
  EXPECT_EQ(g.GetMediumType(), 8u);
  OptavoDiscInformation di{};
  ASSERT_TRUE(g.ReadDiscInformation(&di));
  EXPECT_EQ(di.discStatus, 0);
  EXPECT_EQ(di.erasable, 1);
  bool m[4];
  ASSERT_TRUE(g.GetWriteModes(&m[0], &m[1], &m[2], &m[3]));
  EXPECT_TRUE(m[1] && m[2] && m[3]);
  // Values pass through; the image writer takes them in its own order.
  CallLog();
  // Five different numbers make any swap visible: 1, 2, 3, 4, 5 go in and 3, 4, 5, 1, 2 must reach
  // the library. The result is ignored because the file does not exist; the call has to be logged
  // all the same.
  g.BurnXmdImage("none.xmd", 1, 2, 3, 4, 5);
  EXPECT_NE(CallLog().find("Optavo_CdvdBurnerGrabber_BurnXmdImage(" + LogPtr(g.GetHandle()) + ", none.xmd, 3, 4, 5, 1, 2)"),
            std::string::npos);
  EXPECT_EQ(g.GetErrorNumber(), 17u);  // no such file
  // Opening again closes the earlier handle first.
  ASSERT_TRUE(g.Open(kWriter, 4, false));
  EXPECT_NE(CallLog().find("Optavo_CloseHandle("), std::string::npos);
}

TEST_F(OptavoTest, OpeningAnUnknownAddressFails) {
  BurnerGrabber g(nullptr, nullptr);
  EXPECT_FALSE(g.Open({9, 9, 9, 9}, 4, false));
  EXPECT_FALSE(g.IsOpen());
  EXPECT_EQ(g.GetErrorNumber(), 17u);
  // With refresh, a failing probe keeps the library from being asked to open.
  CallLog();
  EXPECT_FALSE(g.Open({9, 9, 9, 9}, 4, true));
  EXPECT_EQ(g.GetErrorNumber(), 1u);
  EXPECT_EQ(CallLog().find("Optavo_CdvdBurnerGrabber_Open(9, 9, 9, 9, 4)\nOptavo_CdvdBurnerGrabber_Open"), std::string::npos);
}

TEST_F(OptavoTest, WavSizeIsKeptWhenTheCallSucceeds) {
  std::string dir = TempDir("wav");
  std::string wav = dir + "\\a.wav";
  // The length 44 is given because the header holds zero bytes, and without it the string would
  // end after RIFF. The RIFF size is left at 0, while the data size bytes E8 03 are little-endian
  // 1000, the number of bytes appended below.
  std::string hdr("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0data\xE8\x03\0\0", 44);
  WriteFileText(wav, hdr + std::string(1000, '\x01'));
  WriteFileText(dir + "\\b.wav", "not a wave file at all");
  BurnerGrabber g(nullptr, nullptr);
  EXPECT_EQ(g.GetWavSize(wav.c_str()), 1000u);
  EXPECT_EQ(g.GetErrorNumber(), 0u);
  // Zero stands for failure, so the error number tells the causes apart: 2 for a file that is no
  // wave file, 17 for one that does not exist. No drive has to be open for this.
  EXPECT_EQ(g.GetWavSize((dir + "\\b.wav").c_str()), 0u);
  EXPECT_EQ(g.GetErrorNumber(), 2u);
  EXPECT_EQ(g.GetWavSize((dir + "\\missing.wav").c_str()), 0u);
  EXPECT_EQ(g.GetErrorNumber(), 17u);
}

namespace {

// The handlers never call the base class, so the forwarding to a chained target must happen in the
// dispatch around them. lastDone and lastTotal are shared by both progress events and hold
// whichever came last.
class Counter : public CallbackObject {
 public:
  using CallbackObject::CallbackObject;
  int progress64 = 0, progress32 = 0, unknown = 0, tree = 0;
  DWORD e5[4] = {};
  ULONGLONG lastDone = 0, lastTotal = 0;
  void OnProgress64(ULONGLONG done, ULONGLONG total) override { ++progress64; lastDone = done; lastTotal = total; }
  void OnProgress32(DWORD done, DWORD total) override { ++progress32; lastDone = done; lastTotal = total; }
  void OnEvent5(DWORD a0, DWORD a1, DWORD b0, DWORD b1) override { e5[0] = a0; e5[1] = a1; e5[2] = b0; e5[3] = b1; }
  void OnTreeEvent(const void*, const void*) override { ++tree; }
  void OnUnknownEvent(DWORD, void*, void*) override { ++unknown; }
};

}  // namespace

TEST(OptavoCallback, ThrottlingAndChaining) {
  Counter target(nullptr, false);
  {
    // The constructor chains the target and switches throttling on. The inner scope ends the
    // source's life while the target still exists.
    Counter source(&target, true);
    ULONGLONG total = 200, done = 50;
    // The library hands over the total first and the done count second, whereas the handlers take
    // done first. Here 50 of 200 is a ratio of 0.25, and only the move to 100 of 200 below lets
    // the source report again.
    CallbackObject::OnLibraryCallback(11, &source, &total, &done);
    CallbackObject::OnLibraryCallback(11, &source, &total, &done);  // same ratio
    EXPECT_EQ(source.progress64, 1);
    EXPECT_EQ(target.progress64, 2);  // forwarded anyway, and the target does not throttle
    EXPECT_EQ(source.lastDone, 50u);
    EXPECT_EQ(source.lastTotal, 200u);
    done = 100;
    source.Dispatch(11, &total, &done);
    EXPECT_EQ(source.progress64, 2);
    // Each event keeps its own last ratio.
    DWORD t32 = 4, d32 = 1;
    source.Dispatch(13, &t32, &d32);
    source.Dispatch(13, &t32, &d32);
    EXPECT_EQ(source.progress32, 1);
    DWORD a[2] = {1, 2}, b[2] = {3, 4};
    // For event 5 each pointer leads to two DWORDs, which arrive as four separate arguments: {1,
    // 2} and {3, 4} become 1, 2, 3, 4.
    source.Dispatch(5, a, b);
    EXPECT_EQ(std::vector<DWORD>(source.e5, source.e5 + 4), (std::vector<DWORD>{1, 2, 3, 4}));
    source.Dispatch(99, nullptr, nullptr);
    EXPECT_EQ(source.unknown, 1);
    EXPECT_EQ(target.unknown, 1);
    // The constructor already chained this target, and a duplicate is refused.
    EXPECT_EQ(source.AddChainedCallback(&target), E_INVALIDARG);
  }
  // The source removed itself from nothing but its own list: the target is untouched.
  Counter lone(nullptr);
  EXPECT_EQ(lone.RemoveChainedCallback(&target), S_OK);  // empty list
  EXPECT_EQ(lone.AddChainedCallback(&target), S_OK);
  Counter other(nullptr);
  EXPECT_EQ(lone.RemoveChainedCallback(&other), E_INVALIDARG);
  EXPECT_EQ(lone.RemoveChainedCallback(&target), S_OK);
  CallbackObject::OnLibraryCallback(3, nullptr, nullptr, nullptr);  // no context: nothing happens
}

TEST(OptavoTexts, ErrorNumbersAndSpeedUnits) {
  EXPECT_EQ(std::string(Optavo::ErrorNumberText(0)), "EN_SUCCESS: Nothing really happened, operation completed successfuly");
  EXPECT_EQ(std::string(Optavo::ErrorNumberText(20)), "EN_RANGE: Passed range is not valid");
  EXPECT_EQ(std::string(Optavo::ErrorNumberText(21)), "21: <unknown EN>");
  // The number is printed as signed here, so 0xFFFFFFFF becomes -1, whereas the SE field of the
  // error line prints it as 4294967295.
  EXPECT_EQ(std::string(Optavo::ErrorNumberText(0xFFFFFFFF)), "-1: <unknown EN>");
  for (DWORD t : {4u, 5u, 6u, 7u, 8u, 9u, 13u, 14u, 20u, 21u}) EXPECT_EQ(Optavo::SpeedUnitOfMedium(t), 1385.0) << t;
  for (DWORD t : {0u, 1u, 2u, 3u, 10u, 12u, 15u, 22u}) EXPECT_EQ(Optavo::SpeedUnitOfMedium(t), 176.4) << t;
}

TEST(OptavoCueList, FillsUpToOneHundredEntries) {
  Optavo::CueFileList list;
  std::string longPath(300, 'p');
  // AddFile returns the index of the new entry. The 300 characters are cut to 259 so that the
  // terminator fits at index 259.
  EXPECT_EQ(list.AddFile(longPath.c_str(), true, false), 0);
  EXPECT_EQ(list.entries[0].path[258], 'p');
  EXPECT_EQ(list.entries[0].path[259], 0);
  EXPECT_EQ(list.entries[0].optionA, 1);
  EXPECT_EQ(list.entries[0].optionB, 0);
  for (int i = 1; i < 100; ++i) ASSERT_EQ(list.AddFile("x.wav", false, false), i);
  EXPECT_EQ(list.AddFile("y.wav", false, false), -1);
  EXPECT_EQ(list.count, 100u);
}

namespace {

// Reads the slot from inside a progress callback, that is, while the burning call still holds it.
// seen starts as null, so a burn without progress also fails the test.
class SlotWatcher : public CallbackObject {
 public:
  explicit SlotWatcher(ActiveOperation* op) : op_(op) {}
  void OnWriteProgress64(ULONGLONG, ULONGLONG) override { seen = op_->grabber.load(); }
  BurnerGrabber* seen = nullptr;

 private:
  ActiveOperation* op_;
};

}  // namespace

TEST_F(OptavoTest, ActiveOperationIsClaimedOnlyByTheFirstCall) {
  std::string dir = TempDir("slot");
  ASSERT_EQ(LoadDrives(TwoDrives(dir + "\\out")), 2u);
  ActiveOperation op;
  SlotWatcher watcher(&op);
  BurnerGrabber first(&watcher, &op), second(nullptr, &op);
  ASSERT_TRUE(first.Open(kWriter, 0, false));
  ASSERT_TRUE(second.Open(kWriter, 0, false));
  EXPECT_EQ(op.grabber.load(), nullptr);
  // During a call the slot names the drive that runs it.
  WriteFileText(dir + "\\img.iso", std::string(4096, 'i'));
  ASSERT_TRUE(first.BurnImageFile((dir + "\\img.iso").c_str(), 0, 0, 0, 1, 5)) << first.GetLastErrorText().GetString();
  EXPECT_EQ(watcher.seen, &first);
  EXPECT_EQ(op.grabber.load(), nullptr);
  EXPECT_EQ(ReadAll(dir + "\\out\\disc.iso"), std::string(4096, 'i'));
  // A call while another holds the slot neither takes it over nor clears it.
  ASSERT_TRUE(op.Claim(&first));
  EXPECT_TRUE(second.TestUnitReady());
  EXPECT_EQ(op.grabber.load(), &first);
  Optavo::FileTree tree(nullptr, &op, -1);
  // Trees and drives compete for the same slot, so either kind blocks the other until Release.
  EXPECT_FALSE(op.Claim(&tree));
  op.Release();
  EXPECT_TRUE(op.Claim(&tree));
  EXPECT_FALSE(op.Claim(&second));
  op.Release();
}

namespace {

class FirstProgress : public CallbackObject {
 public:
  // Manual reset and initially unset: once signalled it stays so, which means the wait cannot miss
  // a progress call that came before it, and further calls change nothing.
  FirstProgress() : event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~FirstProgress() override { CloseHandle(event); }
  void OnWriteProgress64(ULONGLONG, ULONGLONG) override { SetEvent(event); }
  HANDLE event;
};

}  // namespace

TEST_F(OptavoTest, AbortFromAnotherThreadEndsABurn) {
  std::string dir = TempDir("abort");
  ASSERT_EQ(LoadDrives(TwoDrives(dir + "\\out")), 2u);
  // Eight MiB mean eight delays, which keeps the burn running long enough for the abort to arrive.
  WriteFileText(dir + "\\big.bin", std::string(8 << 20, 'b'));
  Lib().SetReadDelay(50);  // per MiB burnt
  ActiveOperation op;
  FirstProgress progress;
  BurnerGrabber g(&progress, &op);
  ASSERT_TRUE(g.Open(kWriter, 0, false));
  // The tree gets no operation slot, so building it leaves op free for the burn.
  Optavo::FileTree tree(nullptr, nullptr, -1);
  ASSERT_TRUE(tree.Create(1, 0, 0, 1, false));
  ASSERT_TRUE(tree.AddItem((dir + "\\big.bin").c_str(), "big.bin", 0, OPTAVO_ITEM_FILE));
  ASSERT_TRUE(tree.BuildImageLayout(0, tree.GetDirectoryDepth(), 1, 0, "Optavo", "ABORT"));
  bool result = true;
  std::thread t([&] { result = g.WriteTreeDiscAtOncePQ(&tree, 1, 0, 0, 1, 5); });
  // An abort sent before the burn holds the slot would find nothing to stop, so the test waits for
  // the first progress.
  ASSERT_EQ(WaitForSingleObject(progress.event, kHangGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(op.grabber.load(), &g);
  // The flag is not reset in this test, and the drive call at the end must succeed in spite of it.
  op.cancel = true;
  EXPECT_TRUE(op.AbortRunning());
  // Only after the join may result and the error number be read, as the burn thread writes them.
  t.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(g.GetErrorNumber(), 14u);
  EXPECT_FALSE(FileExists(dir + "\\out\\disc.iso"));
  EXPECT_EQ(op.grabber.load(), nullptr);
  // The abort was meant for that call only.
  EXPECT_TRUE(g.TestUnitReady());
}

// The wrapper loads the library on first use, from the program's folder only: without it
// there, calls fail cleanly and no drive is found. Runs in a copy of this program in a
// folder without Optavo.dll, started in another folder that has one (a planted DLL in the
// current folder, also put on PATH, must not be loaded).
TEST(OptavoLibrary, MissingLibraryGivesACleanError) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  // The same test runs twice, and the variable exists only in the child. With no buffer the call
  // returns the size needed, 2 for the value "1", and 0 if the variable is missing.
  if (GetEnvironmentVariableA("OPTAVO_CHILD", nullptr, 0) > 0) {
    EXPECT_EQ(Optavo::Library(), nullptr);
    EXPECT_NE(Optavo::LibraryLoadError(), 0u);
    BurnerGrabber g(nullptr, nullptr);
    EXPECT_FALSE(g.Open(kWriter, 4, false));
    EXPECT_EQ(g.GetErrorNumber(), 5u);
    EXPECT_NE(std::string(g.GetLastErrorText()).find("Optavo.dll could not be loaded"), std::string::npos);
    DeviceInfo info(kWriter);
    EXPECT_EQ(Optavo::ProbeDrive(info, true, true, true, true, true), E_FAIL);
    Optavo::FileTree tree(nullptr, nullptr, -1);
    EXPECT_FALSE(tree.Create(1, 0, 0, 1, false));
    EXPECT_EQ(tree.GetErrorNumber(), 5u);
    return;
  }
  std::string dir = TempDir("nolib");
  std::string planted = TempDir("planted");
  std::string copy = dir + "\\optavo_child.exe";
  ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
  std::string library = self;
  library = library.substr(0, library.find_last_of('\\') + 1) + "Optavo.dll";
  ASSERT_TRUE(CopyFileA(library.c_str(), (planted + "\\Optavo.dll").c_str(), FALSE));
  char oldPath[8192] = "";
  DWORD pathLen = GetEnvironmentVariableA("PATH", oldPath, sizeof oldPath);
  // For a buffer that is too small the call returns the size needed, so this check makes sure the
  // whole PATH was read before it is changed and later put back.
  ASSERT_LT(pathLen, sizeof oldPath);
  SetEnvironmentVariableA("PATH", (planted + ";" + oldPath).c_str());
  SetEnvironmentVariableA("OPTAVO_CHILD", "1");
  std::string cmd = "\"" + copy + "\" --gtest_filter=OptavoLibrary.MissingLibraryGivesACleanError";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  // The null environment lets the child inherit the two variables set above, and planted becomes
  // its current folder.
  BOOL started =
      CreateProcessA(copy.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, planted.c_str(), &si, &pi);
  // Restored before the next assertion can leave the test, so that later tests do not run with the
  // changed environment.
  SetEnvironmentVariableA("OPTAVO_CHILD", nullptr);
  SetEnvironmentVariableA("PATH", oldPath);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, kHangGuardMs), WAIT_OBJECT_0) << "the child test did not end";
  // Starts as a failure in case the exit code cannot be read; the child's own checks reach this
  // test only through that code.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  DeleteFileA(copy.c_str());
  DeleteFileA((planted + "\\Optavo.dll").c_str());
  EXPECT_EQ(code, 0u);
}

TEST_F(OptavoTest, AudioDiscsBecomeBinAndCue) {
  std::string dir = TempDir("audio");
  ASSERT_EQ(LoadDrives(TwoDrives(dir + "\\disc")), 2u);
  auto wav = [&](const std::string& name, DWORD bytes, char fill) {
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: 1000 data bytes give 1036.
    DWORD riff = 36 + bytes;
    std::string h = "RIFF" + std::string(reinterpret_cast<char*>(&riff), 4) + "WAVEfmt " +
                    std::string("\x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20) + "data" +
                    std::string(reinterpret_cast<char*>(&bytes), 4);
    WriteFileText(dir + "\\" + name, h + std::string(bytes, fill));
    return dir + "\\" + name;
  };
  auto list = std::make_unique<AudioTrackList>();
  memset(list.get(), 0, sizeof *list);
  list->count = 2;
  // Track a fills exactly 100 sectors of 2352 bytes; track b is shorter than one sector, which
  // brings in the padding.
  std::string a = wav("a.wav", 2352 * 100, 'a'), b = wav("b.wav", 1000, 'b');
  strcpy(list->tracks[0].path, a.c_str());
  strcpy(list->tracks[1].path, b.c_str());
  // Cue times count 75 frames per second, so this is two seconds or 150 frames. Track 2 thus has
  // INDEX 00 at frame 100 (00:01:25) and INDEX 01 at frame 250 (00:03:25).
  list->tracks[1].pregapFrames = 2 * 75;
  BurnerGrabber g(nullptr, nullptr);
  ASSERT_TRUE(g.Open(kWriter, 0, false));
  ASSERT_TRUE(g.WriteTrackListSessionAtOnce(list.get(), 0, 0, 0, 1, 5)) << g.GetLastErrorText().GetString();
  EXPECT_EQ(ReadAll(dir + "\\disc\\disc.cue"),
            "FILE \"disc.bin\" BINARY\r\n"
            "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    INDEX 00 00:01:25\r\n    INDEX 01 00:03:25\r\n");
  std::string bin = ReadAll(dir + "\\disc\\disc.bin");
  // 100 sectors of track a, 150 of pregap and 1 for track b make 251, or 590352 bytes. Track b
  // begins at sector 250, and its 1000 bytes are filled up with 1352 zeros.
  ASSERT_EQ(bin.size(), 2352u * (100 + 150 + 1));
  EXPECT_EQ(bin.substr(0, 2352 * 100), std::string(2352 * 100, 'a'));
  EXPECT_EQ(bin.substr(2352 * 250, 1000), std::string(1000, 'b'));
  EXPECT_EQ(bin.substr(2352 * 250 + 1000), std::string(1352, '\0'));
  OptavoDiscInformation di{};
  ASSERT_TRUE(g.ReadDiscInformation(&di));
  EXPECT_EQ(di.discStatus, 2);
  ASSERT_TRUE(g.EraseDisc(0));
  EXPECT_FALSE(FileExists(dir + "\\disc\\disc.bin"));
  EXPECT_FALSE(FileExists(dir + "\\disc\\disc.cue"));
  // A source that is not CD audio is refused.
  Optavo::CueFileList cue;
  WriteFileText(dir + "\\c.txt", "no audio");
  cue.AddFile((dir + "\\c.txt").c_str(), false, false);
  EXPECT_FALSE(g.BurnCueDiscAtOncePQ(&cue, 0, 0, 0, 0, 1, 5));
  EXPECT_EQ(g.GetErrorNumber(), 2u);
}
