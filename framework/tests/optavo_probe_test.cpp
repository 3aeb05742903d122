// Drive probe: speed lists from the drive's speed tables, drive letters, capabilities,
// cancelling.
#include <map>
#include <set>
#include <vector>

#include "OptavoWrap.h"
#include "optavo_test_util.h"

using namespace optavo_test;

namespace {

// Copies the array through its data pointer and size, so that a whole speed list can be compared,
// and printed on a mismatch, in one expectation. An empty array gives an empty vector.
std::vector<DWORD> List(const CDWordArray& a) { return std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize()); }

// A system with chosen CD-ROM letters, SCSI addresses and mounted-device values.
class FakeSystem : public Optavo::ProbeSystem {
 public:
  bool nt = true;
  std::set<char> cdroms;
  std::map<char, OptavoDeviceAddress> scsi;
  std::map<std::string, std::string> mounted;
  // Called before DriveType answers, so a test can change state in the middle of the probe's
  // letter search.
  std::function<void(char)> onDriveType;
  std::vector<std::string> opened;

  bool IsNtFamily() override { return nt; }
  // Only the first character of the root counts. A letter that is not in cdroms is reported as a
  // fixed disk, never as missing.
  UINT DriveType(LPCSTR root) override {
    if (onDriveType) onDriveType(root[0]);
    return cdroms.count(root[0]) ? DRIVE_CDROM : DRIVE_FIXED;
  }
  HANDLE OpenDevice(LPCSTR path, DWORD, DWORD) override {
    opened.push_back(path);
    // The handle is just the fifth character of the path: "\\.\E:" gives 'E'. GetScsiAddress turns
    // it back into the letter to find the address in scsi.
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(path[4]));
  }
  bool GetScsiAddress(HANDLE h, BYTE* port, BYTE* path, BYTE* target, BYTE* lun) override {
    auto it = scsi.find(static_cast<char>(reinterpret_cast<INT_PTR>(h)));
    // A letter without an entry fails the query and leaves the four output bytes untouched.
    if (it == scsi.end()) return false;
    *port = it->second.port;
    *path = it->second.path;
    *target = it->second.target;
    *lun = it->second.lun;
    return true;
  }
  void CloseDevice(HANDLE) override {}
  bool ReadMountedDevice(LPCSTR name, BYTE* data, DWORD size) override {
    auto it = mounted.find(name);
    if (it == mounted.end()) return false;
    // Copies no more than the caller's buffer holds. A shorter value leaves the rest of the buffer
    // as it was, and the call still returns true.
    memcpy(data, it->second.data(), std::min<size_t>(size, it->second.size()));
    return true;
  }
};

class ProbeTest : public OptavoTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: it checks that the library is there and resets errors, delays
    // and drives before the fake system is put in place.
    OptavoTest::SetUp();
    Optavo::SetProbeSystem(&sys);
  }
  void TearDown() override {
    // The probe code holds a plain pointer to sys, so it is taken out before the fixture, and sys
    // with it, is destroyed.
    Optavo::SetProbeSystem(nullptr);
    OptavoTest::TearDown();
  }
  // Replaces the two standard drives by one at the address of kWriter. The keys land in the
  // [Drive0] section, so each needs its own line end.
  void OneDrive(const std::string& keys) {
    ASSERT_EQ(LoadDrives("[Optavo]\r\nDrives=1\r\n[Drive0]\r\nAddress=1,0,2,0\r\n" + keys), 1u);
  }
  FakeSystem sys;
};

}  // namespace

// Each table goes to the virtual drive through the INI text, and the probe has to find the speeds
// again by itself. In the last case 6900 lies only 156 below 7056 and is left out, so three table
// entries give the list 1764, 7056.
TEST_F(ProbeTest, SpeedListsFromTheSpeedTables) {
  struct Case {
    const char* name;
    const char* readTable;
    const char* writeTable;
    std::vector<DWORD> read, write;
  } cases[] = {
      {"every speed found", "1764,3528,5292,7056", "706,1411,2822,4234", {1764, 3528, 5292, 7056}, {706, 1411, 2822, 4234}},
      {"one speed each", "4234", "1411", {4234}, {1411}},
      {"slow steps below 2112", "176,352,528,706", "176,352", {176, 352, 528, 706}, {176, 352}},
      {"a close neighbour above 2112 is stepped over", "1764,6900,7056", "2822,4234", {1764, 7056}, {2822, 4234}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneDrive(std::string("ReadSpeeds=") + c.readTable + "\r\nWriteSpeeds=" + c.writeTable + "\r\n");
    DeviceInfo info(kWriter);
    ASSERT_EQ(Optavo::ProbeDrive(info, false, false, false, true, true), S_OK);
    EXPECT_EQ(List(info.m_ReadSpeeds), c.read);
    EXPECT_EQ(List(info.m_WriteSpeeds), c.write);
    // The lists are in rising order, so the last entry is also the maximum.
    EXPECT_EQ(info.m_dwMaxReadSpeed, c.read.back());
    EXPECT_EQ(info.m_dwMaxWriteSpeed, c.write.back());
  }
  // The drive gets its maximum speeds back at the end.
  EXPECT_NE(CallLog().rfind("Optavo_CdvdBurnerGrabber_SetSpeeds("), std::string::npos);
  Optavo::BurnerGrabber g(nullptr, nullptr);
  // A second drive object reads the speeds back from the library: current and maximum must be
  // equal, for reading as well as writing.
  ASSERT_TRUE(g.Open(kWriter, 0, false));
  DWORD cr, mr, cw, mw;
  ASSERT_TRUE(g.GetSpeeds(&cr, &mr, &cw, &mw));
  EXPECT_EQ(cr, mr);
  EXPECT_EQ(cw, mw);
}

TEST_F(ProbeTest, UnchangedSpeedsEndAfterFourRounds) {
  OneDrive("ReadSpeeds=7056\r\nWriteSpeeds=4234\r\n");
  DeviceInfo info(kWriter);
  // Empties the log, so that only the calls of the probe are counted below.
  CallLog();
  ASSERT_EQ(Optavo::ProbeDrive(info, false, false, false, false, true), S_OK);
  std::string log = CallLog();
  size_t rounds = 0;
  // The search goes on one character behind the last hit; from the hit itself it would find the
  // same call for ever.
  for (size_t p = log.find("_GetSpeeds("); p != std::string::npos; p = log.find("_GetSpeeds(", p + 1)) ++rounds;
  EXPECT_EQ(rounds, 4u);
  EXPECT_EQ(List(info.m_ReadSpeeds), std::vector<DWORD>{7056});
}

TEST_F(ProbeTest, DriveLetters) {
  struct Case {
    const char* name;
    const char* deviceName;
    std::set<char> cdroms;
    std::map<char, OptavoDeviceAddress> scsi;
    std::map<std::string, std::string> mounted;
    bool nameFails;
    bool nt;
    const char* expected;
  } cases[] = {
      {"name ending in a colon", "F:", {'D', 'E'}, {}, {}, false, true, "F"},
      {"name found among the mounted devices", "\\\\?\\cdrom#1", {'D'}, {},
       {{"\\??\\cdrom#1", "volume-7"}, {"\\DosDevices\\C:", "volume-1"}, {"\\DosDevices\\G:", "volume-7"}}, false, true, "G"},
      {"name not mounted keeps the name", "\\\\?\\cdrom#2", {'D'}, {}, {}, false, true, "\\\\?\\cdrom#2"},
      {"SCSI address of the letter", "", {'D', 'E'}, {{'D', {3, 0, 2, 0}}, {'E', {1, 0, 2, 0}}}, {}, true, true, "E"},
      {"path byte does not count", "", {'E'}, {{'E', {1, 7, 2, 0}}}, {}, true, true, "E"},
      {"no CD-ROM letter: the device name", "x?dev", {}, {}, {}, false, true, "x\\dev"},
      {"no CD-ROM letter: a name ending in a colon is the letter", "F:", {}, {}, {}, false, true, "F"},
      {"Windows 9x without ASPI: the device name's letter", "E:", {'E'}, {}, {}, false, false, "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneDrive(std::string("DeviceName=") + c.deviceName + "\r\nVendor=  ACME \r\nProduct=Burner 9 \r\n");
    sys.cdroms = c.cdroms;
    sys.scsi = c.scsi;
    sys.mounted = c.mounted;
    sys.nt = c.nt;
    // With the name query failing, the letter can only come from comparing SCSI addresses with the
    // drive's 1,0,2,0. D has port 3 and is passed over, E matches.
    if (c.nameFails) Lib().InjectError("Optavo_GetDeviceNameOfAddress", 17, 0, "", nullptr, 2);
    DeviceInfo info(kWriter);
    ASSERT_EQ(Optavo::ProbeDrive(info, true, false, false, false, false), S_OK);
    // Takes back what is left of the injected error before the next case loads its drive.
    Lib().InjectError(nullptr, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(std::string(info.m_strDrive), c.expected);
    EXPECT_EQ(std::string(info.m_strVendor), "ACME");
    // The text found is put into the display name whole, even when it is no letter: "x?dev" gives
    // "(x\dev:) ACME Burner 9". The blanks around vendor and product are gone.
    EXPECT_EQ(std::string(info.m_strDisplayName), std::string("(") + c.expected + ":) ACME Burner 9");
  }
}

TEST_F(ProbeTest, CapabilityFlagsAndPredicates) {
  OneDrive("Capabilities=1,0,1,0,1,0,0,1,1,0\r\nCapabilitiesEx=1,0,1,0\r\nUnderrunSupported=1\r\nUnderrunEnabled=0\r\n");
  DeviceInfo info(kWriter);
  ASSERT_EQ(Optavo::ProbeDrive(info, false, true, true, true, false), S_OK);
  // 0-4 and 7-11 from the ten, 5-6 and 12-13 from the four, 14 enabled, 15 supported.
  const BYTE expected[16] = {1, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1};
  EXPECT_EQ(std::vector<BYTE>(info.m_Caps, info.m_Caps + 16), std::vector<BYTE>(expected, expected + 16));
  EXPECT_TRUE(info.CanWrite());
  EXPECT_TRUE(info.IsRecorder());
  EXPECT_TRUE(info.IsDvdRecorder());
  EXPECT_TRUE(info.IsValid());
  EXPECT_TRUE(info.HasAddress(kWriter));
  EXPECT_FALSE(info.HasAddress(kReader));
  DeviceInfo copy(info);
  EXPECT_EQ(copy.m_dwMaxReadSpeed, info.m_dwMaxReadSpeed);
  EXPECT_FALSE(DeviceInfo().IsValid());
  // Starts from an empty record, so the predicates depend on nothing but the flags set here. Flag
  // 0 alone makes a CD or DVD drive, but no recorder.
  DeviceInfo reader;
  reader.m_Caps[0] = 1;
  EXPECT_TRUE(reader.IsCdOrDvdDrive());
  EXPECT_FALSE(reader.IsRecorder());
  reader.m_Caps[7] = 1;  // in no group
  EXPECT_FALSE(reader.CanWrite());
}

TEST_F(ProbeTest, CancelFlagStopsTheProbe) {
  OneDrive("DeviceName=F:\r\n");
  Optavo::ActiveOperation op;
  op.cancel = true;
  DeviceInfo before(kWriter, &op);
  CallLog();
  EXPECT_EQ(Optavo::ProbeDrive(before, true, true, true, true, true), E_FAIL);
  EXPECT_EQ(CallLog(), "");  // stopped before the drive was opened

  // Cancelled during the letter search: the record stays partly filled.
  op.cancel = false;
  sys.cdroms = {'E'};
  // The flag is set when the search asks about C, which is no CD-ROM here, so the probe has to
  // stop before it takes E.
  sys.onDriveType = [&](char letter) { if (letter == 'C') op.cancel = true; };
  DeviceInfo during(kWriter, &op);
  EXPECT_EQ(Optavo::ProbeDrive(during, true, true, true, true, true), E_FAIL);
  EXPECT_TRUE(during.m_strDrive.IsEmpty());
  EXPECT_TRUE(during.m_strVendor.IsEmpty());
  // The operation must not keep pointing at a drive object once the probe has returned.
  EXPECT_EQ(op.grabber.load(), nullptr);
}

TEST_F(ProbeTest, UnknownDriveOrUnreadableSpeedsFail) {
  OneDrive("DeviceName=F:\r\n");
  DeviceInfo unknown(OptavoDeviceAddress{7, 7, 7, 7});
  EXPECT_EQ(Optavo::ProbeDrive(unknown, true, true, true, true, true), E_FAIL);
  // The speed query is the step that fails, so the capabilities read before it are already in the
  // record.
  Lib().InjectError("Optavo_CdvdBurnerGrabber_GetSpeeds", 6, 0, "bus", nullptr, 1);
  DeviceInfo info(kWriter);
  EXPECT_EQ(Optavo::ProbeDrive(info, false, true, true, true, true), E_FAIL);
  EXPECT_EQ(info.m_Caps[0], 1);  // filled up to the failing step
}

TEST_F(ProbeTest, OpenWithRefreshProbesTheDrive) {
  OneDrive("DeviceName=H:\r\nProduct=Refresh\r\n");
  // D is the only CD-ROM letter, yet the result is H: a device name ending in a colon wins over
  // the search.
  sys.cdroms = {'D'};
  Optavo::BurnerGrabber g(nullptr, nullptr);
  ASSERT_TRUE(g.Open(kWriter, 0, true));
  EXPECT_EQ(std::string(g.GetDeviceInfo().m_strDrive), "H");
  EXPECT_EQ(std::string(g.GetDeviceInfo().m_strProduct), "Refresh");
  // The INI text gives no ReadSpeeds, so these are the speeds the virtual drive has by default.
  EXPECT_EQ(List(g.GetDeviceInfo().m_ReadSpeeds), (std::vector<DWORD>{1764, 3528, 7056}));
}
