// Drive and size choosers in a real dialog: profile keys, the remembered drive, refills on
// device changes, the size editor driven by real keys, the physical-drive chooser on a
// drive letter mapped to a DVD-Video folder.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "KWFChooserUtil.h"
#include "KWFDriveCombo.h"
#include "KWFDriveSizesCombo.h"
#include "KWFResource.h"
#include "kwf_choosers_res.h"
#include "optavo_devices_test_util.h"
#include "uidriver.h"

using namespace devices_test;
using Optavo::g_Devices;

namespace {

// MFC needs one application object before dialogs and profile calls work. Its name becomes the
// level below SonvixTest in the registry path that RegQuery reads, so renaming it means changing
// the path there too.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("KwfChoosersTest") {}
};
TestApp theApp;

// What the registry tool says of a value of the test application's MRU section.
std::string RegQuery(const std::string& value) {
  // The path is built from SetRegistryKey's name, the application's name and the profile section.
  // The value goes in without quotes, so it must not contain spaces.
  std::string cmd = "reg.exe query HKCU\\Software\\SonvixTest\\KwfChoosersTest\\MRU /v " + value;
  // The handles are made inheritable because reg.exe writes straight into the pipe.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd, wr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return "";
  // The read end stays with this process; the child needs only the write end.
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  std::string out;
  if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    // Our copy of the write end has to go before the read loop. While it is open, ReadFile would
    // wait for more data even after reg.exe has ended, and the loop would never finish.
    CloseHandle(wr);
    char buf[512];
    DWORD n;
    while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
    WaitForSingleObject(pi.hProcess, uid::kHangGuardMs);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  } else {
    CloseHandle(wr);
  }
  CloseHandle(rd);
  return out;
}

// A key starts with CTRL_ when there is a control id and with DLG_ otherwise. Then come qualifier,
// dialog and control as four hex digits each, with zero parts left out: 28056 is 0x6D98, so with
// qualifier 0x85 and no control it gives DLG_0085_6D98. All zeros give an empty key.
TEST(ProfileKeys, Table) {
  const struct {
    UINT dialog, qualifier, control;
    const char* key;
  } cases[] = {
      {0x6D98, 0, 0x4D2, "CTRL_6D98_04D2"}, {0x6D98, 0, 0, "DLG_6D98"},   {0x6D98, 0x85, 0x4D2, "CTRL_0085_6D98_04D2"},
      {28056, 0x85, 0, "DLG_0085_6D98"},    {0, 0, 0x4D2, "CTRL_04D2"},   {0, 0, 0, ""},
      {0, 0x136, 0x4D2, "CTRL_0136_04D2"},  {0, 0x136, 0, "DLG_0136"},
  };
  for (const auto& c : cases) {
    CStringPair k = MakeProfileKey(c.dialog, c.control, c.qualifier);
    EXPECT_EQ(k.first, "MRU");
    EXPECT_EQ(k.second, c.key) << c.dialog << "/" << c.qualifier << "/" << c.control;
    // The two makers take the same numbers in a different order: dialog, control, qualifier above,
    // and qualifier, dialog, control here. All are plain integers, so the compiler does not notice
    // a mix-up.
    EXPECT_EQ(MakeDialogProfileKey(c.qualifier, c.dialog, c.control).second, c.key);
  }
  EXPECT_EQ(MakeControlProfileKey(nullptr, 0x10, 0).second, "DLG_0010") << "no window: control id 0";
}

// The text uses the largest unit that divides the size without a remainder, and GB is the largest
// there is. 1474560000 is 1406.25 MB, so it is shown as 1440000 kB; 5000000001 is odd and stays in
// bytes; 3 TB becomes 3072 GB.
TEST(SizeText, FormatAndParse) {
  const struct {
    LONGLONG size;
    const char* text;
  } shown[] = {
      {1474560000LL, "Benutzerdefiniert (1440000 kB)"},
      {5000000001LL, "Benutzerdefiniert (5000000001 B)"},
      {700LL << 20, "Benutzerdefiniert (700 MB)"},
      {8LL << 30, "Benutzerdefiniert (8 GB)"},
      {3LL << 40, "Benutzerdefiniert (3072 GB)"},
  };
  for (const auto& c : shown) EXPECT_EQ(CKWFDriveSizesCombo::FormatCustomSize(c.size), c.text);

  // The unit is the index in the editor's unit list, each step multiplying by 1024. Empty,
  // non-numeric and too large input all give 0. In the GB case 8589934592 is 2^33, and times 2^30
  // that makes 2^63, one more than a LONGLONG holds.
  const struct {
    const char* text;
    int unit;
    LONGLONG size;
  } parsed[] = {
      {"1440000", 1, 1474560000LL}, {"5000000001", 0, 5000000001LL}, {"", 2, 0},
      {"1234567890123456789012345", 0, 0},  // more than 63 bits
      {"9223372036854775807", 0, 9223372036854775807LL}, {"9223372036854775808", 0, 0},
      {"8589934592", 3, 0},  // the unit takes it past 63 bits
      {"12a", 0, 0},
  };
  for (const auto& c : parsed) EXPECT_EQ(CKWFInnerDriveSizesCombo::ParseSizeText(c.text, c.unit), c.size) << c.text;
}

// A source is named after a folder: for a VIDEO_TS folder its parent, for an image the folder it
// lies in. The size of a folder is the sum of its files: VOB and BUP hold 2,000,000 bytes
// together, and the VOB alone would not reach 2 MB.
TEST(HardDiskSource, Names) {
  const std::string dir = TempDir("hdsrc");
  CreateDirectoryA((dir + "\\Urlaub").c_str(), nullptr);
  CreateDirectoryA((dir + "\\Urlaub\\VIDEO_TS").c_str(), nullptr);
  WriteFileText(dir + "\\Urlaub\\VIDEO_TS\\VTS_01_1.VOB", std::string(1500000, 'v'));
  WriteFileText(dir + "\\Urlaub\\VIDEO_TS\\VTS_01_1.BUP", std::string(500000, 'b'));
  WriteFileText(dir + "\\bild.iso", std::string(2500000, 'i'));
  // A null name stands for the temporary folder's own name, which is known only at run time. An
  // image directly in a drive's root and an empty folder path both end in the general text with no
  // size.
  const struct {
    DWORD selection;
    std::string path;
    const char* name;
    const char* size;
  } cases[] = {
      {KWF_PHYDRIVE_FOLDER, dir + "\\Urlaub\\VIDEO_TS", "Urlaub", "2 MB"},
      {KWF_PHYDRIVE_IMAGE, dir + "\\bild.iso", nullptr, "2 MB"},  // the folder holding the image
      {KWF_PHYDRIVE_IMAGE, "C:\\bild.iso", "Festplatte gewählt", ""},
      {KWF_PHYDRIVE_FOLDER, "", "Festplatte gewählt", ""},
  };
  for (const auto& c : cases) {
    CKWFPhyDriveDoc doc;
    doc.m_nSelection = c.selection;
    (c.selection == KWF_PHYDRIVE_IMAGE ? doc.m_strImage : doc.m_strFolder) = c.path.c_str();
    DescribeHardDiskSource(&doc);
    const std::string folderName = dir.substr(dir.rfind('\\') + 1);
    EXPECT_EQ(std::string(doc.m_strName), c.name ? c.name : folderName.c_str()) << c.path;
    EXPECT_EQ(std::string(doc.m_strSize), c.size) << c.path;
  }
}

// A dialog with the three choosers; the drive chooser belongs to the test.
class CChoosersDlg : public CDialog {
 public:
  explicit CChoosersDlg(UINT qualifier = 0x85) : drives(IDD_CHOOSERS, qualifier) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The controls exist only once the dialog has been created from its template, so they are
    // attached here and not in the constructor. FillDrives and FillSizes are left to the tests.
    drives.SubclassDlgItem(IDC_DRIVES, this);
    sizes.SubclassDlgItem(IDC_SIZES, this);
    return TRUE;
  }
  CKWFDriveComboBox drives;
  CKWFDriveSizesCombo sizes;
};

std::vector<std::string> Items(CComboBox& box) {
  std::vector<std::string> v;
  for (int i = 0; i < box.GetCount(); ++i) {
    CString s;
    box.GetLBText(i, s);
    v.push_back(s.GetString());
  }
  return v;
}

// Gives an empty string when nothing is selected, since GetCurSel then returns a negative index
// that GetLBText must not get.
std::string Selected(CComboBox& box) {
  CString s;
  if (box.GetCurSel() >= 0) box.GetLBText(box.GetCurSel(), s);
  return s.GetString();
}

// Windows sends no CBN_SELCHANGE for a selection set by program, so the dialog is told by hand, as
// if the user had chosen. SendMessage returns only after the handlers have run, including a modal
// dialog they open.
void Choose(CDialog& dlg, CComboBox& box, int index) {
  box.SetCurSel(index);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(box.GetDlgCtrlID(), CBN_SELCHANGE), reinterpret_cast<LPARAM>(box.m_hWnd));
}

class ChooserTest : public DevicesTest {
 protected:
  void SetUp() override {
    DevicesTest::SetUp();
    theApp.SetRegistryKey("SonvixTest");
    // The key belongs to the drive chooser of CChoosersDlg: qualifier 0x85, IDD_CHOOSERS 4100 =
    // 0x1004, IDC_DRIVES 4101 = 0x1005. The null removes what an earlier run remembered, so that
    // the first fill starts with the first drive.
    WriteProfileStringByKey(CStringPair{"MRU", "CTRL_0085_1004_1005"}, nullptr);
    ASSERT_TRUE(handler.Create());
    SetDeviceChangeHandler(&handler);
    // The device list is registered here, before a test creates its dialog and choosers.
    ASSERT_EQ(handler.AddObserver(&g_Devices), S_OK);
  }
  void TearDown() override {
    // The handler is a member of the fixture and ends with it, so its address is withdrawn before
    // the base class cleans up.
    SetDeviceChangeHandler(nullptr);
    DevicesTest::TearDown();
  }
  CKWFDeviceChangeHandler handler;
};

// Goes through three states of one remembered choice: made in a first dialog, taken up by a second
// one, and lost when the drive disappears. The first dialog is destroyed in its own block, so only
// the registry can carry the choice over.
TEST_F(ChooserTest, DriveChooserRemembersAndFollowsTheDrives) {
  {
    CChoosersDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_CHOOSERS));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(dlg.drives.FillDrives(1), 2);
    EXPECT_EQ(Items(dlg.drives), (std::vector<std::string>{"(D:) SONVIX DVD-WRITER", "(E:) SONVIX CD-WRITER"}));
    EXPECT_EQ(Selected(dlg.drives), "(D:) SONVIX DVD-WRITER");
    Choose(dlg, dlg.drives, 1);
    const OptavoDeviceAddress e = dlg.drives.GetSelectedDevice();
    EXPECT_EQ(memcmp(&e, &kE, 4), 0);
    // The choice is already stored while the dialog is open, not only when it closes. The drive's
    // four address bytes are kept as one DWORD, which reg.exe prints without leading zeros.
    EXPECT_NE(RegQuery("CTRL_0085_1004_1005").find("REG_DWORD    0x1000100"), std::string::npos)
        << RegQuery("CTRL_0085_1004_1005");
    uid::PumpFor(100);
    uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("kwf_drive_chooser.png"));
    dlg.DestroyWindow();
  }
  CChoosersDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_CHOOSERS));
  EXPECT_EQ(dlg.drives.FillDrives(1), 2);
  EXPECT_EQ(Selected(dlg.drives), "(E:) SONVIX CD-WRITER") << "a new dialog takes the remembered drive";

  // The remembered writer goes; a new one comes: the list is right when the broadcast returns.
  std::vector<Drive> drives = FourDrives();
  // Takes the place of the E: writer under another letter and another address, so the remembered
  // address matches no drive any more.
  drives[1] = {"H", "3,0,0,0", "NEW-WRITER", "1,1,1,1,1,1,1,1,1,1", "1,1,1,1", 8};
  ASSERT_EQ(LoadDrives(DrivesIni(drives)), 4u);
  // Loading new drives does not change the open chooser by itself; this message does. It is sent,
  // not posted, so the list can be checked at once without pumping.
  handler.SendMessage(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  EXPECT_EQ(Items(dlg.drives), (std::vector<std::string>{"(D:) SONVIX DVD-WRITER", "(H:) SONVIX NEW-WRITER"}));
  EXPECT_EQ(Selected(dlg.drives), "(D:) SONVIX DVD-WRITER") << "vanished: the first";

  ASSERT_EQ(LoadDrives("[Optavo]\r\nDrives=0\r\n"), 0u);
  handler.SendMessage(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  EXPECT_EQ(dlg.drives.GetCount(), 0);
  const OptavoDeviceAddress none = dlg.drives.GetSelectedDevice();
  // With nothing to select, the address is four FF bytes, which marks "no drive". A zeroed address
  // would not do as a marker for callers that compare with this one.
  EXPECT_EQ(memcmp(&none, "\xFF\xFF\xFF\xFF", 4), 0);
  dlg.DestroyWindow();
  std::string log;
  WaitForWorker("", log, uid::kHangGuardMs);
}

// The size editor as a user meets it: real keys into the popup's number box.
class SizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dlg.Create(IDD_CHOOSERS));
    dlg.ShowWindow(SW_SHOW);
    // Real keys go to the window that has the input focus, so the dialog must be in front before a
    // test types.
    ASSERT_TRUE(uid::Activate(dlg));
  }
  void TearDown() override { dlg.DestroyWindow(); }
  // Opens the editor on the last entry, types the keys, picks the unit, ends with `end`.
  void Edit(const std::vector<WORD>& keys, int unit, WORD end) {
    const int last = dlg.sizes.GetCount() - 1;
    // The custom entry has to be the last in the list, as FillSizes puts it; choosing it is what
    // opens the editor.
    Choose(dlg, dlg.sizes, last);
    // The popup opens after the choice has been handled, and keys typed before its number box
    // (1125) has the focus would go elsewhere. Hence the wait for all three conditions.
    ASSERT_TRUE(uid::WaitUntil([&] {
      CKWFInnerDriveSizesCombo* e = dlg.sizes.GetEditor();
      return e && e->IsWindowVisible() && ::GetFocus() == ::GetDlgItem(*e, 1125);
    }, uid::kHangGuardMs)) << "the editor opened with the focus in its number box";
    CKWFInnerDriveSizesCombo* editor = dlg.sizes.GetEditor();
    for (WORD k : keys) uid::Key(k);
    // A negative unit leaves the list (1126) as the editor set it up.
    if (unit >= 0) ::SendDlgItemMessageA(*editor, 1126, CB_SETCURSEL, unit, 0);
    uid::PumpFor(50);
    // Only the first edit of each test takes a picture; the fixture is new for each test.
    if (shot) {
      uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("kwf_size_editor.png"));
      shot = false;
    }
    uid::Key(end);
    // Asks the chooser again instead of using the pointer from above, which is not valid once the
    // editor has closed.
    ASSERT_TRUE(uid::WaitUntil([&] { return dlg.sizes.GetEditor() == nullptr; }, uid::kHangGuardMs))
        << "the editor closed";
    uid::PumpFor(50);
  }
  // Virtual key codes of digits and letters are their upper-case ASCII codes. Without toupper, 'a'
  // (0x61) and 'b' (0x62) would be the number pad's 1 and 2, and the letters would arrive as
  // digits. Other characters cannot be typed this way.
  static std::vector<WORD> Keys(const char* text) {
    std::vector<WORD> v;
    for (const char* p = text; *p; ++p) v.push_back(static_cast<WORD>(toupper(*p)));
    return v;
  }
  CChoosersDlg dlg;
  bool shot = true;
};

TEST_F(SizeTest, TypedSizesAndTheirLimits) {
  dlg.sizes.FillSizes(IDS_SIZE_TABLE, 0, true);
  EXPECT_EQ(Items(dlg.sizes), (std::vector<std::string>{"CD 650 MB", "CD 700 MB", "DVD 4,7 GB", "Benutzerdefiniert"}));
  Choose(dlg, dlg.sizes, 2);
  // The entry gives the exact bytes from the table, not 4.7 times 2^30.
  EXPECT_EQ(dlg.sizes.GetSelectedSize(), 4700000000LL);

  // What remains is 1440000, and with unit 1 (kB) that is 1440000 * 1024 = 1474560000 bytes.
  Edit(Keys("a1b440000"), 1, VK_RETURN);  // letters are not taken
  EXPECT_EQ(Selected(dlg.sizes), "Benutzerdefiniert (1440000 kB)");
  EXPECT_EQ(dlg.sizes.GetSelectedSize(), 1474560000LL);

  // Moves off the custom entry first, so that Escape has a different entry to go back to.
  Choose(dlg, dlg.sizes, 0);
  Edit(Keys("777"), -1, VK_ESCAPE);
  EXPECT_EQ(Selected(dlg.sizes), "CD 650 MB") << "Escape keeps the entry";

  Edit(Keys("5000000001"), 0, VK_RETURN);
  EXPECT_EQ(Selected(dlg.sizes), "Benutzerdefiniert (5000000001 B)");
  EXPECT_EQ(dlg.sizes.GetSelectedSize(), 5000000001LL);

  Choose(dlg, dlg.sizes, 1);
  Edit(Keys("1234567890123456789012345"), 0, VK_RETURN);
  EXPECT_EQ(Selected(dlg.sizes), "CD 700 MB") << "a number beyond 63 bits keeps the entry";

  // Leaving the editor for the dialog takes the size; a late answer finds no editor.
  Choose(dlg, dlg.sizes, dlg.sizes.GetCount() - 1);
  ASSERT_TRUE(uid::WaitUntil([&] { return dlg.sizes.GetEditor() && ::GetFocus() == ::GetDlgItem(*dlg.sizes.GetEditor(), 1125); },
                             uid::kHangGuardMs));
  // The unit is not touched here, so the result also shows that the editor starts with MB.
  uid::Key('2');
  ASSERT_TRUE(uid::Activate(dlg));
  ASSERT_TRUE(uid::WaitUntil([&] { return dlg.sizes.GetEditor() == nullptr; }, uid::kHangGuardMs))
      << "deactivation ended the edit";
  EXPECT_EQ(Selected(dlg.sizes), "Benutzerdefiniert (2 MB)");
  Choose(dlg, dlg.sizes, 0);
  // The message that ends an edit arrives although none is open. It must leave the chosen entry as
  // it is.
  dlg.sizes.SendMessage(WM_SIZE_EDIT_DONE);
  uid::PumpFor(50);
  EXPECT_EQ(Selected(dlg.sizes), "CD 650 MB");
}

// Each FillSizes replaces the whole list, so the calls do not depend on each other. A size found
// in the table selects its entry; any other size gets a custom entry, even when the list is not
// editable.
TEST_F(SizeTest, FillingFromTheTableAndWithoutOne) {
  dlg.sizes.FillSizes(IDS_SIZE_TABLE, 0, false);
  EXPECT_EQ(dlg.sizes.GetCount(), 3) << "no custom entry when not editable and without a size";
  // 737280000 bytes is about 703 MB, so the entry cannot be found from the number in its text.
  dlg.sizes.FillSizes(IDS_SIZE_TABLE, 737280000, false);
  EXPECT_EQ(Selected(dlg.sizes), "CD 700 MB");
  dlg.sizes.FillSizes(IDS_SIZE_TABLE, 3LL << 30, false);
  EXPECT_EQ(Items(dlg.sizes).back(), "Benutzerdefiniert (3 GB)");
  EXPECT_EQ(Selected(dlg.sizes), "Benutzerdefiniert (3 GB)");
  // Table id 0 means no table, which leaves the custom entry alone in the list.
  dlg.sizes.FillSizes(0, 5000000001LL, true);
  EXPECT_EQ(Items(dlg.sizes), (std::vector<std::string>{"Benutzerdefiniert (5000000001 B)"}));
  EXPECT_EQ(dlg.sizes.GetSelectedSize(), 5000000001LL) << "bytes, with or without a table";
  // The item data holds whole MB, here 4768, and so loses the rest. The exact size has to be kept
  // apart from it, as the check above shows.
  EXPECT_EQ(dlg.sizes.GetItemData(0), static_cast<DWORD_PTR>(5000000001LL >> 20));
}

// The physical-drive chooser on a letter mapped to a DVD-Video folder (made by the test
// script: SV_DVD_ROOT holds VIDEO_TS and ".windows-label", SV_DVD_TITLESET the largest
// title set's bytes from stat, SV_ARCHIVE_OUT where the selection is archived).
class CPhyDlg : public CDialog {
 public:
  // Must be set before Create: the dialog's initialisation already runs the data exchange, which
  // passes this pointer on.
  CKWFPhyDriveDoc* doc = nullptr;
  void DoDataExchange(CDataExchange* pDX) override { DDX_PhyDriveCombo(pDX, IDC_PHYDRIVE, doc, 1, false, true, true); }
};

TEST_F(ChooserTest, PhysicalChooserOnAMappedDvdFolder) {
  const char* root = getenv("SV_DVD_ROOT");
  const char* titleSet = getenv("SV_DVD_TITLESET");
  const char* archive = getenv("SV_ARCHIVE_OUT");
  ASSERT_TRUE(root && titleSet && archive) << "run through kwf_choosers_run.sh";
  const char letter = MapDrive(root, 'T');
  ASSERT_NE(letter, 0);
  std::vector<Drive> drives = FourDrives();
  std::string letterText(1, letter);
  drives[1].letter = letterText.c_str();
  ASSERT_EQ(LoadDrives(DrivesIni(drives)), 4u);
  // No device message is sent in this test, so the changed drives are read in directly.
  g_Devices.EnumerateDevices();

  CKWFPhyDriveDoc doc;
  doc.m_bUseTitleSetSize = true;
  // Selects the second writer in advance. The exchange during Create then picks its entry and
  // fills the document's drive, name and sizes, which are checked below without any choice by the
  // user.
  doc.m_nSelection = PackDeviceAddress(kE);
  CPhyDlg dlg;
  dlg.doc = &doc;
  ASSERT_TRUE(dlg.Create(IDD_CHOOSERS));
  // FromHandlePermanent finds only windows attached to a lasting MFC object and makes no temporary
  // one, so a result proves that the exchange has subclassed the control.
  auto* combo = dynamic_cast<CKWFPhyDriveCombo*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg, IDC_PHYDRIVE)));
  ASSERT_NE(combo, nullptr) << "the data exchange took the control";
  EXPECT_EQ(Items(*combo), (std::vector<std::string>{"(D:) SONVIX DVD-WRITER", "(" + letterText + ":) SONVIX CD-WRITER",
                                                     "Festplatten-Verzeichnis auswählen...", "Imagedatei auswählen..."}));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(doc.m_strDrive, CString(letter));
  EXPECT_EQ(doc.m_strName, "SONVIX_DVD") << "the volume label";
  EXPECT_EQ(doc.m_llTitleSetSize, _strtoui64(titleSet, nullptr, 10));
  // With m_bUseTitleSetSize the reported size is that of the largest title set, not of the whole
  // volume, which is larger.
  EXPECT_EQ(doc.m_llSize, doc.m_llTitleSetSize);
  EXPECT_EQ(std::string(doc.m_strSize), std::to_string(doc.m_llSize >> 20) + " MB");
  EXPECT_GT(doc.m_llVolumeSize, doc.m_llTitleSetSize);
  dlg.ShowWindow(SW_SHOW);
  uid::PumpFor(100);
  uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("kwf_phydrive_chooser.png"));

  // Saving takes the selection; the document keeps only it, in four bytes.
  Choose(dlg, *combo, 0);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(doc.m_nSelection, PackDeviceAddress(kD));
  {
    // The archive is declared after the file and so is destroyed first, writing its buffer while
    // the file is still open. The block ends before the file is opened again for reading.
    CFile file(archive, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    doc.Serialize(ar);
  }
  CKWFPhyDriveDoc loaded;
  {
    CFile file(archive, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
  }
  EXPECT_EQ(loaded.m_nSelection, PackDeviceAddress(kD));
  dlg.DestroyWindow();
  UnmapDrive(letter);
}

// Ends any dialog of this process still open after the bound (a modal loop in a test
// always ends).
class Watchdog {
 public:
  // The thread uses the event and the flag, and both are ready before the body starts it. The
  // event is manual-reset and stays signalled, so it does not matter whether the thread is waiting
  // yet.
  explicit Watchdog(DWORD ms) : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = std::thread([this, ms] {
      if (WaitForSingleObject(stop_, ms) == WAIT_OBJECT_0) return;
      // Set before the dialogs are told to close, so a test that gets going again because of it
      // already sees the flag.
      fired = true;
      // Posted and not sent, so a dialog that does not answer cannot hold up this thread. The
      // class is that of all standard dialogs, so the test's own dialog gets the message too.
      for (HWND w : uid::FindWindows({.className = "#32770"})) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    });
  }
  // The order matters: wake the thread, wait for its end, then close the event it waits on. A
  // std::thread destroyed without a join would end the program.
  ~Watchdog() {
    SetEvent(stop_);
    thread_.join();
    CloseHandle(stop_);
  }
  std::atomic<bool> fired{false};

 private:
  HANDLE stop_;
  std::thread thread_;
};

class CSourceDlg : public CDialog {
 public:
  CKWFPhyDriveDoc* doc = nullptr;
  // Differs from CPhyDlg in the first flag, which adds the hard-disk entry: five entries instead
  // of four.
  void DoDataExchange(CDataExchange* pDX) override { DDX_PhyDriveCombo(pDX, IDC_PHYDRIVE, doc, 1, true, true, true); }
};

TEST_F(ChooserTest, ImageChosenInTheFileDialog) {
  const std::string dir = TempDir("sources");
  CreateDirectoryA((dir + "\\Urlaub").c_str(), nullptr);
  CreateDirectoryA((dir + "\\Urlaub\\VIDEO_TS").c_str(), nullptr);
  WriteFileText(dir + "\\Urlaub\\VIDEO_TS\\VIDEO_TS.IFO", "i");
  WriteFileText(dir + "\\Urlaub\\VIDEO_TS\\VIDEO_TS.BUP", "b");
  WriteFileText(dir + "\\bild.iso", std::string(3000000, 'i'));
  CKWFPhyDriveDoc doc;
  doc.m_strImageFilter = "Images (*.iso)|*.iso|Alle Dateien (*.*)|*.*||";
  CSourceDlg dlg;
  dlg.doc = &doc;
  ASSERT_TRUE(dlg.Create(IDD_CHOOSERS));
  dlg.ShowWindow(SW_SHOW);
  auto* combo = dynamic_cast<CKWFPhyDriveCombo*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg, IDC_PHYDRIVE)));
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetCount(), 5);  // two writers, hard disk, folder, image
  EXPECT_EQ(combo->GetCurSel(), 0) << "no remembered source: the first drive";
  // The positions stay valid for the whole test, since refilling and choosing change the entries'
  // texts but not their order.
  const int folderItem = combo->FindValue(KWF_PHYDRIVE_FOLDER), imageItem = combo->FindValue(KWF_PHYDRIVE_IMAGE);

  Watchdog watchdog(uid::kHangGuardMs);
  {
    doc.m_strFolder = (dir + "\\Urlaub\\VIDEO_TS").c_str();
    doc.m_nSelection = KWF_PHYDRIVE_FOLDER;  // as a chosen folder leaves it
    combo->Fill(1, true, true, true, &doc);
    EXPECT_EQ(Items(*combo)[folderItem], dir + "\\Urlaub\\VIDEO_TS") << "an existing chosen folder is shown";
    // Has to be in place before Choose, which does not return until the file dialog has been
    // closed.
    uid::DialogAnswerer answerer({uid::Answer{"ffnen", "Öffnen", dir + "\\bild.iso"}});
    Choose(dlg, *combo, imageItem);
    EXPECT_EQ(Selected(*combo), dir + "\\bild.iso");
    EXPECT_EQ(std::string(doc.m_strImage), dir + "\\bild.iso");
    EXPECT_EQ(Items(*combo)[folderItem], "Festplatten-Verzeichnis auswählen...") << "only one source shows its path";
  }
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(doc.m_nSelection, static_cast<DWORD>(KWF_PHYDRIVE_IMAGE));
  // Saving stored only the selection; the exchange in the other direction describes the chosen
  // image and fills in its size.
  dlg.UpdateData(FALSE);
  EXPECT_EQ(std::string(doc.m_strSize), "3 MB");
  {
    uid::DialogAnswerer answerer({uid::Answer{"ffnen", "Abbrechen"}});
    Choose(dlg, *combo, imageItem);
    // Cancel does not go back to the image chosen before but to the first entry.
    EXPECT_EQ(combo->GetCurSel(), 0) << "cancelled";
  }
  {
    // The image entry as a target: its owner asks for the file, the chooser opens nothing.
    doc.m_bImageIsTarget = true;
    uid::DialogAnswerer answerer({uid::Answer{"ffnen", "Abbrechen"}});
    Choose(dlg, *combo, imageItem);
    // Leaves time for a file dialog that should not come, so that the answerer would have recorded
    // it.
    uid::PumpFor(300);
    EXPECT_EQ(combo->GetCurSel(), imageItem);
    for (const auto& e : answerer.Events()) EXPECT_EQ(e.caption.find("ffnen"), std::string::npos) << e.caption;
  }
  EXPECT_FALSE(watchdog.fired) << "a system dialog stayed open";
  dlg.DestroyWindow();
}

// Picks entry `index` of a drop-down list with the mouse, as a user does: a click opens the
// list, a click on the entry takes it.
bool ClickComboEntry(HWND box, int index) {
  RECT rc{};
  ::GetClientRect(box, &rc);
  if (!uid::Click(box, POINT{rc.right / 2, rc.bottom / 2})) return false;
  // GetComboBoxInfo fails unless the structure's size is filled in first.
  COMBOBOXINFO info{sizeof info};
  if (!uid::WaitUntil(
          [&] {
            return ::SendMessageA(box, CB_GETDROPPEDSTATE, 0, 0) && ::GetComboBoxInfo(box, &info) && info.hwndList &&
                   ::IsWindowVisible(info.hwndList);
          },
          uid::kHangGuardMs))
    return false;
  RECT item{};
  // The rectangle is in the list's own client coordinates, as is the click. The entry must be in
  // the visible part of the list.
  if (::SendMessageA(info.hwndList, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) == LB_ERR) return false;
  return uid::Click(info.hwndList, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
}

// The test's own dialog has the same window class, so caption and visibility decide. Null means
// that it is not open yet, and callers poll.
HWND FindFolderChooser() {
  for (HWND w : uid::FindWindows({.className = "#32770"}))
    if (uid::WindowText(w) == "Ordner suchen" && ::IsWindowVisible(w)) return w;
  return nullptr;
}

void ClickButton(HWND dlg, int id) {
  HWND button = ::GetDlgItem(dlg, id);
  RECT rc{};
  ::GetClientRect(button, &rc);
  uid::Click(button, POINT{rc.right / 2, rc.bottom / 2});
}

// The folder entry by real clicks: the framework's folder chooser opens, and a DVD folder typed
// into its field becomes the entry. Opened again after another source was chosen, the chooser
// starts at that folder (the folder the user chose), not where it started the first time.
TEST_F(ChooserTest, FolderEntryOpensAgainAtTheChosenFolder) {
  const std::string dir = TempDir("folderentry"), film = dir + "\\Film\\VIDEO_TS";
  // CreateDirectory makes one level at a time, so the parent comes first.
  for (const char* sub : {"\\Film", "\\Film\\VIDEO_TS"}) CreateDirectoryA((dir + sub).c_str(), nullptr);
  // Both files are needed: without the BUP copy, ResolveDvdFolder does not accept the folder.
  WriteFileText(film + "\\VIDEO_TS.IFO", "i");
  WriteFileText(film + "\\VIDEO_TS.BUP", "b");
  CKWFPhyDriveDoc doc;
  CPhyDlg dlg;
  dlg.doc = &doc;
  ASSERT_TRUE(dlg.Create(IDD_CHOOSERS));
  dlg.ShowWindow(SW_SHOW);
  auto* combo = dynamic_cast<CKWFPhyDriveCombo*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg, IDC_PHYDRIVE)));
  ASSERT_NE(combo, nullptr);
  const int folderItem = combo->FindValue(KWF_PHYDRIVE_FOLDER);
  // Entry 0 must be a drive, because the test later selects it as the other source and expects
  // Cancel to return to it.
  ASSERT_GE(folderItem, 1);
  // MFC keeps its window objects per thread, so the second thread works with the plain handle and
  // messages instead of the combo object.
  const HWND box = *combo;
  // The length is checked first because CB_GETLBTEXT does not know the buffer's size. An index
  // that does not exist gives an empty string.
  auto entry = [&](int index) {
    char text[MAX_PATH] = "";
    return ::SendMessageA(box, CB_GETLBTEXTLEN, index, 0) < MAX_PATH &&
                   ::SendMessageA(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text)) != CB_ERR
               ? std::string(text)
               : std::string();
  };
  auto selection = [&] { return static_cast<int>(::SendMessageA(box, CB_GETCURSEL, 0, 0)); };

  // The hand works from a second thread (the chooser runs modally on this one); every step has
  // its bound, and what it saw is checked afterwards.
  std::string firstStart, chosenEntry, secondStart;
  bool picked = false, drivePicked = false, reopened = false, cancelled = false;
  // Only this flag is read while both threads run, so only it is atomic. The strings and the other
  // flags are read after the join.
  std::atomic<bool> done{false};
  std::thread hand([&] {
    // The chooser shows its current folder in the status field, which may still be empty just
    // after opening. If it stays empty until the bound, the empty text is returned and the later
    // check fails.
    auto startOf = [](HWND chooser) {
      HWND status = ::GetDlgItem(chooser, IDC_KWF_FOLDER_STATUS);
      uid::WaitUntil([&] { return !uid::WindowText(status).empty(); }, uid::kHangGuardMs);
      return uid::WindowText(status);
    };
    HWND chooser = nullptr;
    uid::Activate(dlg);
    if (ClickComboEntry(box, folderItem) &&
        uid::WaitUntil([&] { return (chooser = FindFolderChooser()) != nullptr; }, uid::kHangGuardMs)) {
      uid::Activate(chooser);
      firstStart = startOf(chooser);
      HWND edit = ::GetDlgItem(chooser, IDC_KWF_FOLDER_EDIT);
      uid::Click(edit, POINT{5, 5});
      uid::WaitUntil(
          [&] {
            // GetFocus reports only on the calling thread's windows, and the edit field belongs to
            // the other thread.
            GUITHREADINFO gui{sizeof gui};
            return ::GetGUIThreadInfo(::GetWindowThreadProcessId(edit, nullptr), &gui) && gui.hwndFocus == edit;
          },
          uid::kHangGuardMs);
      // Home and then Shift+End select the text already there, so that typing replaces it.
      uid::Key(VK_HOME);
      uid::Key(VK_END, {VK_SHIFT});
      uid::Type(film);
      // OK must wait until the last character has arrived, or the chooser would take a shortened
      // path.
      uid::WaitUntil([&] { return uid::WindowText(edit) == film; }, uid::kHangGuardMs);
      ClickButton(chooser, IDOK);
      picked = uid::WaitUntil([&] { return !::IsWindow(chooser) && entry(folderItem) == film; }, uid::kHangGuardMs);
      chosenEntry = entry(folderItem);
    }
    // Another source, then the folder entry again.
    uid::Activate(dlg);
    drivePicked = ClickComboEntry(box, 0) && uid::WaitUntil([&] { return selection() == 0; }, uid::kHangGuardMs);
    uid::Activate(dlg);
    chooser = nullptr;
    if (ClickComboEntry(box, folderItem) &&
        uid::WaitUntil([&] { return (chooser = FindFolderChooser()) != nullptr; }, uid::kHangGuardMs)) {
      reopened = true;
      uid::Activate(chooser);
      secondStart = startOf(chooser);
      uid::CaptureWindow(chooser, false).SavePng(uid::ArtifactPath("kwf_phydrive_folder_again.png"));
      ClickButton(chooser, IDCANCEL);
      cancelled = uid::WaitUntil([&] { return !::IsWindow(chooser) && selection() == 0; }, uid::kHangGuardMs);
    }
    // Reached on every path, also when a step has failed; otherwise the other thread would pump
    // forever.
    done = true;
  });
  // Four minutes for the whole sequence, because the hand goes through many waits, each with its
  // own bound.
  Watchdog watchdog(240000);
  // This thread pumps until the hand is through (its steps are bounded), then lets it go.
  while (!done) uid::PumpFor(50);
  // Safe to wait here only because the hand has finished: its clicks and messages need this thread
  // to pump, so an earlier join would block both.
  hand.join();
  EXPECT_FALSE(watchdog.fired) << "a dialog stayed open";
  EXPECT_TRUE(picked) << "the typed folder became the entry: '" << chosenEntry << "', the chooser started at '"
                      << firstStart << "'";
  // The second visit was cancelled, so the document must still hold the folder from the first.
  EXPECT_EQ(std::string(doc.m_strFolder), film);
  EXPECT_TRUE(drivePicked) << "the first drive chosen by a click";
  ASSERT_TRUE(reopened) << "the folder entry opened the chooser again";
  EXPECT_EQ(secondStart, film) << "opened again, the chooser starts at the folder chosen before (first: '" << firstStart
                               << "')";
  EXPECT_TRUE(cancelled) << "Cancel goes back to the first entry";
  dlg.DestroyWindow();
}

TEST(ListAndFolder, SelectAllAndFolderTest) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.CreateEx(0, WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 200), &parent, 1));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
  for (const char* name : {"a", "b", "c"}) list.InsertItem(list.GetItemCount(), name);
  SelectAllListItems(list);
  EXPECT_EQ(list.GetSelectedCount(), 3u);
  // Selecting all also puts the focus on the last item, index 2 of three.
  EXPECT_EQ(list.GetItemState(2, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
  // Destroys the list as well, since it is a child window.
  parent.DestroyWindow();

  const std::string dir = TempDir("folder");
  WriteFileText(dir + "\\datei.txt", "x");
  EXPECT_TRUE(IsExistingFolder(dir.c_str()));
  EXPECT_FALSE(IsExistingFolder((dir + "\\datei.txt").c_str()));
  EXPECT_FALSE(IsExistingFolder((dir + "\\fehlt").c_str()));
  EXPECT_FALSE(IsExistingFolder(nullptr));
}

// The path is changed in place: a trailing backslash goes, and VIDEO_TS is added unless it is
// already the last part. The result is true only if VIDEO_TS.IFO and its BUP are both there, but
// the path is completed even when it is false.
TEST(DvdFolder, ChosenFolders) {
  const std::string dir = TempDir("dvdfolder");
  for (const char* sub : {"\\Film", "\\Film\\VIDEO_TS", "\\Leer", "\\Halb", "\\Halb\\VIDEO_TS"})
    CreateDirectoryA((dir + sub).c_str(), nullptr);
  WriteFileText(dir + "\\Film\\VIDEO_TS\\VIDEO_TS.IFO", "i");
  WriteFileText(dir + "\\Film\\VIDEO_TS\\VIDEO_TS.BUP", "b");
  WriteFileText(dir + "\\Halb\\VIDEO_TS\\VIDEO_TS.IFO", "i");  // the copy is missing
  const struct {
    std::string chosen, path;
    bool ok;
  } cases[] = {
      {dir + "\\Film", dir + "\\Film\\VIDEO_TS", true},
      {dir + "\\Film\\", dir + "\\Film\\VIDEO_TS", true},
      {dir + "\\Film\\VIDEO_TS\\", dir + "\\Film\\VIDEO_TS", true},
      {dir + "\\Leer", dir + "\\Leer\\VIDEO_TS", false},
      {dir + "\\Halb", dir + "\\Halb\\VIDEO_TS", false},
  };
  for (const auto& c : cases) {
    CString path = c.chosen.c_str();
    EXPECT_EQ(ResolveDvdFolder(path), c.ok) << c.chosen;
    EXPECT_EQ(std::string(path), c.path) << c.chosen;
  }
}

TEST(TitleSets, EmptyFirstSetGivesNothing) {
  const std::string dir = TempDir("vts");
  CreateDirectoryA((dir + "\\VIDEO_TS").c_str(), nullptr);
  // Starts with a value other than 0, so the check shows that a failed search resets it.
  ULONGLONG size = 99;
  EXPECT_FALSE(GetLargestTitleSetSize(dir.c_str(), size));
  EXPECT_EQ(size, 0u);
  WriteFileText(dir + "\\VIDEO_TS\\VTS_02_1.VOB", "x");  // set 1 missing: the search stops there
  EXPECT_FALSE(GetLargestTitleSetSize((dir + "\\").c_str(), size));
}

}  // namespace
