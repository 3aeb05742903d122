// File trees and ISO image writing through the wrapper.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "OptavoWrap.h"
#include "optavo_test_util.h"

using namespace optavo_test;
using Optavo::ActiveOperation;
using Optavo::FileTree;

namespace {

// One message the tree has reported. The text is a copy, so it stays valid after the report
// callback has returned.
struct Report {
  std::string text;
  int type;
};

// A tree that keeps its messages and progress; optionally cancels at a percentage.
class RecordingTree : public FileTree {
 public:
  // The operation may be null; cancelAt then has no effect.
  RecordingTree(ActiveOperation* op) : FileTree(nullptr, op, -1), op_(op) {}
  std::vector<Report> reports;
  std::vector<double> progress;
  // A negative value never cancels, since OnProgress compares only from 0 upwards.
  double cancelAt = -1;
  // Atomic because a test thread waits on it while the writing thread sets it.
  std::atomic<bool> started{false};

 protected:
  void OnReport(const KWF::LogEntry& e) override { reports.push_back({std::string(e.text), e.type}); }
  HRESULT OnProgress(double percent, double) override {
    progress.push_back(percent);
    started = true;
    // Only sets the flag and still returns S_OK, so the writer has to notice the cancel by itself
    // between two chunks.
    if (cancelAt >= 0 && percent >= cancelAt && op_) op_->cancel = true;
    return S_OK;
  }

 private:
  ActiveOperation* op_;
};

class TreeTest : public OptavoTest {
 protected:
  // The files cover the edge cases of a layout: a name with umlauts, an empty file, and 300000
  // bytes, which do not fill their last sector (146.5 sectors of 2048 bytes).
  void SetUp() override {
    OptavoTest::SetUp();
    dir = TempDir("tree");
    src = dir + "\\src";
    CreateDirectoryA(src.c_str(), nullptr);
    CreateDirectoryA((src + "\\Unterordner").c_str(), nullptr);
    WriteFileText(src + "\\Größe.txt", "Grüße");
    WriteFileText(src + "\\Unterordner\\daten.bin", std::string(300000, 'd'));
    WriteFileText(src + "\\leer.txt", "");
  }
  // The order of the items matters: the walking test expects them back in this order. The folder
  // is added as a tree, so whatever is in it at this moment comes along.
  void Fill(FileTree& t) {
    ASSERT_TRUE(t.Create(1, 0, 0, 1, false));
    ASSERT_TRUE(t.AddItem((src + "\\Größe.txt").c_str(), "Größe.txt", 0, OPTAVO_ITEM_FILE));
    ASSERT_TRUE(t.AddItem((src + "\\leer.txt").c_str(), "leer.txt", 0, OPTAVO_ITEM_FILE));
    ASSERT_TRUE(t.AddItem((src + "\\Unterordner").c_str(), "Unterordner", 0, OPTAVO_ITEM_FOLDER_TREE));
  }
  std::string dir, src;
};

}  // namespace

TEST_F(TreeTest, ImageFileNameRules) {
  struct Case {
    std::string name;
    HRESULT hr;
    const char* message;
  } cases[] = {
      {"", E_INVALIDARG, "Keine Datei ausgewählt!"},
      {"\\image.txt", E_INVALIDARG, "Falscher Dateityp!"},
      {"\\imageiso", E_INVALIDARG, "Falscher Dateityp!"},
      {"\\IMAGE.ISO", S_OK, "Schreibe Image "},
      {"\\image.Iso", S_OK, "Schreibe Image "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActiveOperation op;
    RecordingTree t(&op);
    Fill(t);
    // The empty name stays empty and does not become the folder's path.
    std::string path = c.name.empty() ? "" : dir + c.name;
    EXPECT_EQ(t.WriteIsoImage(path.c_str(), 0, "Optavo", "RULES"), c.hr);
    ASSERT_FALSE(t.reports.empty());
    // Only the beginning is compared, as the success message goes on behind these words.
    EXPECT_EQ(t.reports.back().text.substr(0, strlen(c.message)), c.message);
    EXPECT_EQ(t.reports.back().type, 1);
    EXPECT_EQ(FileExists(path), c.hr == S_OK);
    if (c.hr == S_OK) {
      EXPECT_EQ(t.progress.back(), 100.0);
      // Progress must rise with every call and end at exactly 100; a value reported twice fails
      // here too.
      for (size_t i = 1; i < t.progress.size(); ++i) EXPECT_GT(t.progress[i], t.progress[i - 1]);
      // IMAGE.ISO and image.Iso are the same file on Windows, so the first must be gone before the
      // second is written.
      DeleteFileA(path.c_str());
    }
  }
}

TEST_F(TreeTest, BurningTheTreeWritesTheSameImage) {
  ASSERT_EQ(LoadDrives(TwoDrives(dir + "\\disc")), 2u);
  ActiveOperation op;
  RecordingTree t(&op);
  Fill(t);
  ASSERT_EQ(t.WriteIsoImage((dir + "\\a.iso").c_str(), 0, "Optavo", "GLEICH"), S_OK);
  Optavo::BurnerGrabber g(nullptr, &op);
  ASSERT_TRUE(g.Open(kWriter, 0, false));
  // The layout is built again for the burn, with the same arguments as for the file, so that both
  // images can be equal.
  ASSERT_TRUE(t.BuildImageLayout(0, t.GetDirectoryDepth(), 1, 0, "Optavo", "GLEICH"));
  ASSERT_TRUE(g.WriteTreeDiscAtOncePQ(&t, 1, 0, 0, 1, 5)) << g.GetLastErrorText().GetString();
  std::string iso = ReadAll(dir + "\\a.iso"), disc = ReadAll(dir + "\\disc\\disc.iso");
  ASSERT_EQ(iso.size(), disc.size());
  ASSERT_EQ(iso.size() % 2048, 0u);
  // Equal but for the creation times of the two volume descriptors.
  for (size_t block : {16u, 17u}) {
    // Offset 813 of a volume descriptor holds the creation date, 17 bytes long, followed by the
    // modification date of the same length. Overwriting 34 bytes with 34 characters keeps all
    // later offsets in place.
    iso.replace(block * 2048 + 813, 34, 34, '0');
    disc.replace(block * 2048 + 813, 34, 34, '0');
  }
  EXPECT_TRUE(iso == disc);
  EXPECT_EQ(iso.substr(16 * 2048 + 40, 6), "GLEICH");
  // The disc is written now: a second burn is refused.
  EXPECT_FALSE(g.WriteTreeDiscAtOncePQ(&t, 1, 0, 0, 1, 5));
  EXPECT_EQ(g.GetErrorNumber(), 3u);
  OptavoTrackInformation ti{};
  ASSERT_TRUE(g.ReadTrackInformation(255, &ti));
  // The drive must report as many written blocks as the image has sectors, and none after the
  // erase below.
  EXPECT_EQ(ti.writtenBlocks, iso.size() / 2048);
  ASSERT_TRUE(g.EraseDisc(1));
  ASSERT_TRUE(g.ReadTrackInformation(255, &ti));
  EXPECT_EQ(ti.writtenBlocks, 0u);
  EXPECT_FALSE(FileExists(dir + "\\disc\\disc.iso"));
}

TEST_F(TreeTest, VolumeLabelInBothVolumeDescriptors) {
  RecordingTree t(nullptr);
  Fill(t);
  const std::string path = dir + "\\label.iso";
  ASSERT_EQ(t.WriteIsoImage(path.c_str(), 0, "Optavo", "Prüf-CD"), S_OK);
  std::string iso = ReadAll(path);
  // The two descriptors are sectors 16 and 17, so the file must be longer than 18 sectors before
  // the fixed offsets below are read.
  ASSERT_GT(iso.size(), 18u * 2048);
  EXPECT_EQ(iso.substr(16 * 2048 + 40, 8), "Pr_f-CD ");  // printable ASCII only
  EXPECT_EQ(iso.substr(16 * 2048 + 574, 7), "Optavo ");
  // The length is given because the text contains zero bytes and would otherwise end at the first
  // one. Eight characters of two bytes, high byte first, make 16.
  EXPECT_EQ(iso.substr(17 * 2048 + 40, 16), std::string("\0P\0r\0\xFC\0f\0-\0C\0D\0 ", 16));  // Joliet: UCS-2
  // This escape sequence marks the descriptor as Joliet, level 3.
  EXPECT_EQ(iso.substr(17 * 2048 + 88, 3), "%/E");
  DeleteFileA(path.c_str());
}

TEST_F(TreeTest, CancelBetweenChunksLeavesNoFile) {
  // Written before Fill, so that the added folder contains it and the image has enough chunks for
  // a cancel at 10 percent to come in the middle.
  WriteFileText(src + "\\Unterordner\\mehr.bin", std::string(1 << 20, 'm'));
  ActiveOperation op;
  RecordingTree t(&op);
  Fill(t);
  t.cancelAt = 10;
  const std::string path = dir + "\\cancel.iso";
  // 0x41306 is SCHED_S_TASK_TERMINATED. It is a success code, so a test for failure alone would
  // not notice the cancel.
  EXPECT_EQ(t.WriteIsoImage(path.c_str(), 0, "Optavo", "ABBRUCH"), 0x41306);
  EXPECT_FALSE(FileExists(path));
  // The tree must have taken itself out of the operation, or a later abort would reach a tree that
  // no longer writes.
  EXPECT_EQ(op.tree.load(), nullptr);
}

TEST_F(TreeTest, AbortFromAnotherThreadIsACancel) {
  WriteFileText(src + "\\Unterordner\\mehr.bin", std::string(2 << 20, 'm'));
  // Slows down the library's reads, so that the write is still running when the abort comes.
  Lib().SetReadDelay(20);
  ActiveOperation op;
  RecordingTree t(&op);
  Fill(t);
  const std::string path = dir + "\\abort.iso";
  HRESULT hr = S_OK;
  std::thread worker([&] { hr = t.WriteIsoImage(path.c_str(), 0, "Optavo", "ABBRUCH"); });
  while (!t.started) Sleep(1);  // writing has begun
  // The flag is set before the abort. The library call then fails with the cancel already visible,
  // and the writer reports a cancel instead of an error.
  op.cancel = true;
  op.AbortRunning();
  worker.join();
  // The worker writes hr without a lock, so it may be read only after the join.
  EXPECT_EQ(hr, 0x41306);
  EXPECT_FALSE(FileExists(path));
}

TEST_F(TreeTest, AbortOfATreeClearsTheErrorRecordAndSaysTrue) {
  ActiveOperation op;
  RecordingTree t(&op);
  Fill(t);
  // Error 4 with system error 7 and a text fills all three parts of the error record, and Abort
  // has to clear each of them.
  Lib().InjectError("Optavo_FileTree_BeginImageRead", 4, 7, "memory", nullptr, 1);
  ASSERT_FALSE(t.BeginImageRead());
  ASSERT_EQ(t.GetErrorNumber(), 4u);
  ASSERT_STRNE(t.GetErrorText(), "");
  EXPECT_TRUE(t.Abort());
  EXPECT_EQ(t.GetErrorNumber(), 0u);
  EXPECT_EQ(t.GetSystemError(), 0u);
  EXPECT_STREQ(t.GetErrorText(), "");
}

namespace {
// Puts the bytes together one by one, lowest first, as the fields in the image need not be
// aligned. The fourth byte is widened before the shift, because a value from 0x80 on would
// otherwise reach the sign bit of an int.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// A file of the given size whose data is a hole (no disc space), with a name at its start.
bool MakeSparseFile(const std::string& path, ULONGLONG size, const char* mark) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // The order counts: the mark is written at the start, then the pointer moves to the wanted size
  // and the file end is set there. The first step that fails skips the rest, and the handle is
  // closed in either case.
  bool ok = WriteFile(f, mark, DWORD(strlen(mark)), &written, nullptr) &&
            SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
  CloseHandle(f);
  return ok;
}
}  // namespace

// A tree of more than 4 GiB: the image size keeps its high part, and the layout the image
// header describes (volume size, file extents) reaches past 4 GiB up to that size.
TEST_F(TreeTest, ImageOfMoreThanFourGibibytes) {
  // The 64-bit constant is needed: 3 << 29 is 1610612736 and does fit 32 bits unsigned, but not an
  // int.
  const ULONGLONG part = 3ull << 29;  // 1.5 GiB a file, 4.5 GiB in all
  const std::string big = dir + "\\gross";
  CreateDirectoryA(big.c_str(), nullptr);
  ActiveOperation op;
  RecordingTree t(&op);
  ASSERT_TRUE(t.Create(1, 0, 0, 1, false));
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "teil" + std::to_string(i) + ".bin";
    ASSERT_TRUE(MakeSparseFile(big + "\\" + name, part, name.c_str())) << name;
    ASSERT_TRUE(t.AddItem((big + "\\" + name).c_str(), name.c_str(), 0, OPTAVO_ITEM_FILE)) << name;
  }
  ASSERT_TRUE(t.BuildImageLayout(0, t.GetDirectoryDepth(), 1, 0, "Optavo", "GROSS"));
  const ULONGLONG size = t.GetImageSize();
  EXPECT_GT(size, 3 * part);
  // Descriptors, path tables and directories may add less than 1 MiB to the file data.
  EXPECT_LT(size, 3 * part + (1u << 20));
  EXPECT_EQ(size % 2048, 0u);

  // The first sectors: volume descriptors and the root directory.
  ASSERT_TRUE(t.BeginImageRead());
  // 64 sectors hold the 16 reserved ones, the descriptors and, for a tree this small, the root
  // directory. The assertion on rootExtent below checks this before the buffer is read there.
  std::vector<BYTE> head(64 * 2048);
  ASSERT_TRUE(t.ReadImageBlocks(DWORD(head.size()), head.data()));
  const BYTE* pvd = head.data() + 16 * 2048;
  ASSERT_EQ(pvd[0], 1);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(pvd + 1), 5), "CD001");
  const uint32_t volumeBlocks = Le32(pvd + 80);
  // Widened before the multiplication, as the product is past 32 bits.
  EXPECT_EQ(ULONGLONG(volumeBlocks) * 2048, size) << "volume size in the header";
  // The root directory's own record lies inside the descriptor. Extent and length are at 2 and 10
  // in it, as in the records read below.
  const BYTE* root = pvd + 156;
  const uint32_t rootExtent = Le32(root + 2), rootLength = Le32(root + 10);
  ASSERT_LE(ULONGLONG(rootExtent) * 2048 + rootLength, head.size()) << "root directory beyond the first sectors";
  int files = 0;
  uint32_t lastEnd = 0;
  for (uint32_t pos = 0; pos < rootLength;) {
    const BYTE* rec = head.data() + ULONGLONG(rootExtent) * 2048 + pos;
    if (rec[0] == 0) {  // records do not cross sectors: go on in the next one
      // Goes to the start of the next sector: from 2100 it is (1 + 1) * 2048 = 4096.
      pos = (pos / 2048 + 1) * 2048;
      continue;
    }
    // Bit 2 of the flags marks a directory. That leaves out the entries for the directory itself
    // and its parent.
    if (!(rec[25] & 2)) {
      ++files;
      EXPECT_EQ(Le32(rec + 10), part);
      // The end is the first sector plus the size rounded up to whole sectors: 1610612736 / 2048 =
      // 786432. Three such files make 2359296 sectors, more than the 2097152 of 4 GiB.
      lastEnd = std::max<uint32_t>(lastEnd, Le32(rec + 2) + uint32_t((part + 2047) / 2048));
    }
    pos += rec[0];
  }
  EXPECT_EQ(files, 3);
  EXPECT_GT(ULONGLONG(lastEnd) * 2048, 4ull << 30) << "no file data past 4 GiB";
  EXPECT_LE(lastEnd, volumeBlocks) << "file data past the end of the image";
  EXPECT_GE(lastEnd + 16, volumeBlocks) << "the last sectors hold no file data";
  // The tree is closed before the files it describes are deleted.
  t.Close();
  for (int i = 1; i <= 3; ++i) DeleteFileA((big + "\\teil" + std::to_string(i) + ".bin").c_str());
  RemoveDirectoryA(big.c_str());
}

TEST_F(TreeTest, FailuresReturnErrorsAndRemoveThePartialImage) {
  // One operation serves all three failures. None of them may leave the cancel flag set, or the
  // next block would end as cancelled and not with its own error.
  ActiveOperation op;
  {
    // The library fails to deliver image bytes in the middle.
    RecordingTree t(&op);
    Fill(t);
    Lib().InjectError("Optavo_FileTree_ReadImageBlocks", 6, 0, "transport", nullptr, 1);
    const std::string path = dir + "\\read.iso";
    EXPECT_EQ(t.WriteIsoImage(path.c_str(), 0, "Optavo", "FEHLER"), E_FAIL);
    EXPECT_EQ(t.reports.back().text, "Fehler bei Imageerzeugung!");
    EXPECT_FALSE(FileExists(path));
  }
  {
    // The file cannot be created.
    RecordingTree t(&op);
    Fill(t);
    const std::string path = dir + "\\fehlt\\x.iso";
    // The folder does not exist, so the result is the system error for a path not found, as an
    // HRESULT.
    EXPECT_EQ(t.WriteIsoImage(path.c_str(), 0, "Optavo", "FEHLER"), static_cast<HRESULT>(0x80070003));
    EXPECT_EQ(t.reports.back().text, "'" + path + "' kann nicht geöffnet werden!");
    EXPECT_EQ(t.reports.back().type, 2);
  }
  {
    // The layout cannot be built.
    RecordingTree t(&op);
    Fill(t);
    Lib().InjectError("Optavo_FileTree_BeginImageRead", 4, 0, "memory", nullptr, 1);
    EXPECT_EQ(t.WriteIsoImage((dir + "\\layout.iso").c_str(), 0, "Optavo", "FEHLER"), E_FAIL);
    EXPECT_EQ(t.GetErrorNumber(), 4u);
    EXPECT_FALSE(FileExists(dir + "\\layout.iso"));
  }
}

TEST_F(TreeTest, TreeWithoutLibraryTree) {
  // Create is never called, so there is no library tree behind the object. Every call must fail by
  // itself with error 2 or return 0, and the empty call log shows that none of them reached the
  // library.
  RecordingTree t(nullptr);
  EXPECT_EQ(t.GetRootItem().item, 0u);
  EXPECT_EQ(t.GetErrorNumber(), 2u);
  EXPECT_EQ(t.GetDirectoryDepth(), 0u);
  EXPECT_EQ(t.GetImageSize(), 0u);
  EXPECT_FALSE(t.AddItem((src + "\\leer.txt").c_str(), "leer.txt", 0, OPTAVO_ITEM_FILE));
  EXPECT_FALSE(t.BeginImageRead());
  EXPECT_FALSE(t.Abort());
  CString a, b, c;
  EXPECT_FALSE(t.GetItemNames(1, a, b, c));
  EXPECT_EQ(t.GetErrorNumber(), 2u);
  EXPECT_EQ(CallLog(), "");
  // Writing an image reports the missing selection and fails.
  EXPECT_EQ(t.WriteIsoImage((dir + "\\none.iso").c_str(), 0, "Optavo", "LEER"), E_FAIL);
  EXPECT_EQ(t.reports.front().text, "Keine Datei ausgewählt!");
}

TEST_F(TreeTest, WalkingAndHandingOverTheTree) {
  FileTree t(nullptr, nullptr, -1);
  Fill(t);
  // The root counts as the first level and the subfolder as the second.
  EXPECT_EQ(t.GetDirectoryDepth(), 2u);
  DWORD root = t.GetRootItem().item;
  ASSERT_NE(root, 0u);
  std::vector<std::string> names;
  // An item number of 0 ends the list of children.
  for (DWORD it = t.GetFirstChild(root).item; it; it = t.GetNextChild(root, it).item) {
    CString source, target, iso;
    ASSERT_TRUE(t.GetItemNames(it, source, target, iso));
    names.push_back(std::string(target));
    if (std::string(target) == "Unterordner") {
      DWORD child = t.GetFirstChild(it).item;
      ASSERT_TRUE(t.GetItemNames(child, source, target, iso));
      EXPECT_EQ(std::string(target), "daten.bin");
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Größe.txt", "leer.txt", "Unterordner"}));
  // A layout failure stays visible through the begin call that decides the result.
  EXPECT_FALSE(t.BuildImageLayout(0, 1, 1, 0, "Optavo", "FLACH"));
  EXPECT_EQ(t.GetErrorNumber(), 20u);
  EXPECT_TRUE(t.BuildImageLayout(0, 2, 1, 0, "Optavo", "TIEF"));

  FileTree receiver(nullptr, nullptr, -1);
  // The library tree changes its owner: t is empty from now on, and the receiver sees the same
  // root item.
  receiver.AttachHandle(t.DetachHandle());
  EXPECT_EQ(t.GetRootItem().item, 0u);
  EXPECT_EQ(receiver.GetRootItem().item, root);
  CallLog();
  t.Close();
  EXPECT_EQ(CallLog(), "");  // only the receiver closes it
}

// A file that grows shorter between the layout and its writing fails the burn: a disc with a
// file cut short is never reported good.
TEST_F(TreeTest, AFileCutShortBeforeItIsWrittenFailsTheBurn) {
  ASSERT_EQ(LoadDrives(TwoDrives(dir + "\\disc")), 2u);
  ActiveOperation op;
  RecordingTree t(&op);
  Fill(t);
  Optavo::BurnerGrabber g(nullptr, &op);
  ASSERT_TRUE(g.Open(kWriter, 0, false));
  ASSERT_TRUE(t.BuildImageLayout(0, t.GetDirectoryDepth(), 1, 0, "Optavo", "KURZ"));
  // The layout has already reserved 147 sectors for 300000 bytes. Now the file has only 1000, so
  // its data ends long before the reserved space does.
  WriteFileText(src + "\\Unterordner\\daten.bin", std::string(1000, 'd'));
  EXPECT_FALSE(g.WriteTreeDiscAtOncePQ(&t, 1, 0, 0, 1, 5)) << "a file cut short burned as good";
}
