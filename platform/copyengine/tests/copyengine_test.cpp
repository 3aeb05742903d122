// The copy engine on the disc library's virtual drives (made by copyengine_run.sh): its
// exports and layouts, copies of a data and an audio disc to another drive and through one
// drive, and runs that must write nothing. The script checks the written files afterwards.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "CopyEngineApi.h"

namespace {

std::string Env(const char* name) {
  char buf[MAX_PATH] = {};
  GetEnvironmentVariableA(name, buf, sizeof buf);
  return buf;
}

std::string BinFolder() {
  char mod[MAX_PATH];
  GetModuleFileNameA(nullptr, mod, sizeof mod);
  std::string s = mod;
  return s.substr(0, s.find_last_of('\\') + 1);
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The engine loaded as the program loads it; the disc library stays loaded meanwhile, as in
// the program.
class Engine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { library_ = LoadLibraryA((BinFolder() + "Optavo.dll").c_str()); }

  void SetUp() override {
    ASSERT_TRUE(library_);
    module_ = LoadLibraryA((BinFolder() + COPYENGINE_FILE_NAME).c_str());
    ASSERT_TRUE(module_);
#define LOOK(name) name = reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(GetProcAddress(module_, #name))); \
    ASSERT_TRUE(name) << #name;
    LOOK(SetResource) LOOK(InitDeviceManager) LOOK(RescanDevices) LOOK(GetDeviceName) LOOK(InitOperateDialog)
    LOOK(DumpingProcedure) LOOK(RecordingProcedure) LOOK(ToggleCancelClose) LOOK(GetFailedCount) LOOK(BringToTop)
    LOOK(DeleteOperateDialog) LOOK(DeleteDeviceManager) LOOK(SupportedWritingMode) LOOK(GetImageInfoList)
#undef LOOK
    SetResource(GetModuleHandleA(nullptr));
    manager_ = InitDeviceManager();
    ASSERT_TRUE(manager_);
    RescanDevices();
  }

  void TearDown() override {
    if (!module_) return;
    if (DeleteOperateDialog) DeleteOperateDialog();
    if (DeleteDeviceManager) DeleteDeviceManager();
    FreeLibrary(module_);
  }

  // The engine device of the drive with this target number (read from the manager's list).
  CopyEngineDevice* Device(BYTE target) {
    CopyDeviceList* list = nullptr;
    memcpy(&list, reinterpret_cast<BYTE*>(manager_) + 140, sizeof list);
    for (DWORD i = 0; list && i < list->count; ++i) {
      BYTE addr[4];
      memcpy(addr, reinterpret_cast<BYTE*>(list->devices[i]) + 8, 4);
      if (addr[0] == 1 && addr[1] == 0 && addr[2] == target && addr[3] == 0) return list->devices[i];
    }
    return nullptr;
  }

  // One procedure as the program runs it; the engine's failure count.
  int Run(BYTE operation, CopyEngineDevice* source, CopyEngineDevice* target, const std::string& image) {
    CopyOperationRecord op{};
    op.operation = operation;
    op.flag37 = 1;
    op.source = source;
    op.target = target;
    op.speed = 0xFFFF;
    std::string copy = image;
    op.imagePath = copy.data();
    InitOperateDialog(&op);
    if (operation == kCopyOperationRead) DumpingProcedure();
    else RecordingProcedure();
    ToggleCancelClose();
    return GetFailedCount();
  }

  std::string Image(const char* name) { return Env("SV_CE_WORK") + "\\img\\" + name; }

  // Where the operation dialog's bar stands (0-1000), -1 without the dialog.
  static int Bar() {
    HWND dialog = FindWindowA("SonvixCopyEngineDialog", nullptr);
    return dialog ? static_cast<int>(SendDlgItemMessageA(dialog, 102, PBM_GETPOS, 0, 0)) : -1;
  }

#define DECL(name) CopyEngine_##name name = nullptr;
  DECL(SetResource) DECL(InitDeviceManager) DECL(RescanDevices) DECL(GetDeviceName) DECL(InitOperateDialog)
  DECL(GetFailedCount) DECL(SupportedWritingMode) DECL(GetImageInfoList)
#undef DECL
  CopyEngine_Procedure DumpingProcedure = nullptr, RecordingProcedure = nullptr, ToggleCancelClose = nullptr,
                       BringToTop = nullptr, DeleteOperateDialog = nullptr, DeleteDeviceManager = nullptr;
  HMODULE module_ = nullptr;
  CopyDeviceManager* manager_ = nullptr;
  static HMODULE library_;
};
HMODULE Engine::library_ = nullptr;

TEST_F(Engine, DevicesCarryAddressNameAndCapabilityBytes) {
  const struct { BYTE target; const char* name; } drives[] = {
      {0, "(D:) OPTAVO VIRTUAL DRIVE"}, {2, "(F:) OPTAVO VIRTUAL DRIVE"}, {5, "(I:) OPTAVO VIRTUAL DRIVE"}};
  for (const auto& d : drives) {
    CopyEngineDevice* dev = Device(d.target);
    ASSERT_TRUE(dev) << d.name;
    char name[256] = {};
    GetDeviceName(dev, 1, 1, name);
    EXPECT_STREQ(d.name, name);
    // the program writes the capability bytes; the engine keeps what it is given
    BYTE* b = reinterpret_cast<BYTE*>(dev);
    b[334] = 0x3B;
    b[335] = 0x33;
    b[356] = 0x0F;
    b[357] = 0xFF;
    RescanDevices();
    EXPECT_EQ(dev, Device(d.target)) << "a rescan keeps the device objects";
    EXPECT_EQ(0x3B, b[334]);
    EXPECT_EQ(0xFF, b[357]);
  }
  EXPECT_EQ(nullptr, Device(9));
}

// Read, then write: to another drive, and through one drive erased by the device's seventh
// virtual method in between.
TEST_F(Engine, CopiesDataAndAudioDiscs) {
  const struct { const char* what; BYTE source, target; const char* image; int tracks; } cases[] = {
      {"data to another drive", 0, 2, "data.xmd", 1},
      {"audio to another drive", 1, 5, "audio.xmd", 2},
      {"data through one drive", 4, 4, "same.xmd", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CopyEngineDevice* src = Device(c.source);
    CopyEngineDevice* dst = Device(c.target);
    ASSERT_TRUE(src && dst);
    ASSERT_EQ(0, Run(kCopyOperationRead, src, dst, Image(c.image)));
    EXPECT_EQ(1000, Bar()) << "the bar ends full";
    BringToTop();
    EXPECT_EQ(c.tracks, GetImageInfoList(Image(c.image).c_str(), nullptr, 0));
    if (src == dst) {
      // a written disc cannot be written again before it is erased
      EXPECT_NE(0, Run(kCopyOperationWrite, src, dst, Image(c.image)));
      using EraseFn = BOOL (*)(CopyEngineDevice*, int, int);
      EraseFn erase = (*reinterpret_cast<EraseFn**>(dst))[6];
      ASSERT_TRUE(erase(dst, 1, 1));
      EXPECT_TRUE(dst->TestReady());
      EXPECT_FALSE(dst->HasDisc());
    }
    EXPECT_EQ(0, Run(kCopyOperationWrite, src, dst, Image(c.image)));
    EXPECT_EQ(1000, Bar()) << "the bar ends full";
    EXPECT_TRUE(dst->HasDisc());
  }
}

TEST_F(Engine, FailedRunsWriteNothing) {
  // no disc in the source drive
  EXPECT_EQ(1, Run(kCopyOperationRead, Device(3), Device(2), Image("none.xmd")));
  EXPECT_FALSE(Exists(Image("none.xmd")));
  EXPECT_FALSE(Device(3)->TestReady());
  // writing an image that is not there
  EXPECT_EQ(1, Run(kCopyOperationWrite, nullptr, Device(2), Image("none.xmd")));
  // a device the engine does not know
  CopyEngineDevice* stranger = reinterpret_cast<CopyEngineDevice*>(manager_);
  EXPECT_EQ(1, Run(kCopyOperationRead, stranger, Device(2), Image("none.xmd")));
  // a closed CD-R as target
  EXPECT_EQ(1, Run(kCopyOperationWrite, nullptr, Device(0), Image("data.xmd")));
  // a disc that yields less than its table of contents names (here nothing) is no copy
  EXPECT_EQ(1, Run(kCopyOperationRead, Device(6), Device(5), Image("empty.xmd")));
  EXPECT_FALSE(Exists(Image("empty.xmd")));
  // an audio disc goes onto a CD only: the DVD+RW is refused before anything is written
  EXPECT_EQ(1, Run(kCopyOperationWrite, Device(1), Device(7), Image("audio.xmd")));
  EXPECT_FALSE(Device(7)->HasDisc());
  // a successful run after failed ones counts anew
  EXPECT_EQ(0, Run(kCopyOperationRead, Device(0), Device(2), Image("again.xmd")));
  DeleteFileA(Image("again.xmd").c_str());
  DeleteFileA(Image("again.xmf").c_str());
}

// A disc whose sectors end one block before its table of contents does is a failed read, for
// data (2048-byte blocks) and audio (2352) alike: no image, and the dialog says why.
TEST_F(Engine, ADiscOneBlockShortIsAFailedRead) {
  const struct { BYTE source; const char* image; } cases[] = {{10, "short_data.xmd"}, {11, "short_audio.xmd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    ASSERT_TRUE(Device(c.source));
    EXPECT_EQ(1, Run(kCopyOperationRead, Device(c.source), Device(2), Image(c.image)));
    EXPECT_FALSE(Exists(Image(c.image)));
    char status[256] = {};
    GetDlgItemTextA(FindWindowA("SonvixCopyEngineDialog", nullptr), 101, status, sizeof status);
    EXPECT_STREQ("Fehler: Das Medium ist nicht vollständig lesbar.", status);
  }
}

}  // namespace

namespace {

// Run by the script under a file size limit just below the data disc's size, so the system takes
// only part of the last write: the read fails and leaves neither the image nor its sheet.
TEST_F(Engine, AShortWriteFailsTheImage) {
  if (Env("SV_CE_SHORT_WRITE").empty()) GTEST_SKIP() << "run by copyengine_run.sh under a file size limit";
  EXPECT_EQ(1, Run(kCopyOperationRead, Device(0), Device(2), Image("short.xmd")));
  EXPECT_FALSE(Exists(Image("short.xmd")));
  EXPECT_FALSE(Exists(Image("short.xmf")));
  EXPECT_FALSE(Exists(Image("short.xmd.part")));
}

}  // namespace
