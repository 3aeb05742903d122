// CopyEngine.dll: copies discs of the disc library's virtual drives.
//
// The drives come from the disc library's INI file (OPTAVO_CONFIG, else "Optavo.ini" beside
// the module): address, inquiry texts, device name and the folder holding the disc's files.
// Readiness, erasing and writing go through the disc library (Optavo.dll beside the module,
// the same instance the program uses). Reading copies the drive's disc into an image:
// "<name>.xmd" holds the sectors as the drive holds them (2048 bytes for data, 2352 for
// audio) and "<name>.xmf" is a CUE sheet naming the ".xmd". Writing hands the image to the
// library's image write. Each procedure shows the operation dialog with its progress.
// For runs of a whole program, a drive's "ReadDelay" (milliseconds per MiB) slows its
// reading down.
#include "CopyEngineApi.h"
#include "CopyEngineInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Exports a C interface over one manager of devices and one current operation, both held in static
// state. InitDeviceManager builds the device list whose pointers callers pass back, and Known
// checks such a pointer before it is used. InitOperateDialog must come before DumpingProcedure or
// RecordingProcedure, because these work on the record and image path it copied. Both run their
// disc work on a worker thread while the calling thread keeps the dialog alive, and they leave
// their outcome in g_failed. Each use of a drive opens a Session, which loads the disc library
// when needed and publishes its handle so that Abort can reach it.
#define CE_EXPORT extern "C" __declspec(dllexport)

namespace copyengine {

HMODULE g_module = nullptr;
static HINSTANCE g_resource = nullptr;
static std::string g_logFile;
static std::string g_config;

// The result keeps its trailing separator, so a file name can be appended directly:
// "C:\App\CopyEngine.dll" gives "C:\App\". A path without a separator gives an empty string.
static std::string ModuleFolder() {
  char mod[MAX_PATH] = {};
  GetModuleFileNameA(g_module, mod, sizeof mod);
  std::string s = mod;
  size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

static std::string IniString(const char* sec, const char* key, const char* def) {
  char buf[1024];
  GetPrivateProfileStringA(sec, key, def, buf, sizeof buf, g_config.c_str());
  return buf;
}

static void FindConfig() {
  char env[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("OPTAVO_CONFIG", env, sizeof env);
  // For a value that does not fit, GetEnvironmentVariableA returns the needed size, so n < sizeof
  // env rejects it; zero means unset or empty. Both cases fall back to the INI file beside the
  // module.
  g_config = (n > 0 && n < sizeof env) ? std::string(env) : ModuleFolder() + "Optavo.ini";
  // IniString reads g_config, so this has to follow its assignment.
  g_logFile = IniString("CopyEngine", "Log", "");
}

void Log(const char* fmt, ...) {
  if (g_logFile.empty()) return;
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // vsnprintf returns the length the full text would have had, which may exceed the buffer. It
  // stores at most 1021 characters here, so n is clamped to 1021 and the line end lands at 1021
  // and 1022, inside the 1024 bytes.
  int n = vsnprintf(buf, sizeof buf - 2, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  n = std::min<int>(n, sizeof buf - 3);
  buf[n++] = '\r';
  buf[n++] = '\n';
  HANDLE f = CreateFileA(g_logFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(f, buf, n, &done, nullptr);
  CloseHandle(f);
}

// ---- the disc library --------------------------------------------------------------------
#define CE_LIBRARY(X)                          \
  X(Optavo_CdvdBurnerGrabber_Open)             \
  X(Optavo_CloseHandle)                        \
  X(Optavo_CdvdBurnerGrabber_TestUnitReady)    \
  X(Optavo_CdvdBurnerGrabber_ReadDiscInformation) \
  X(Optavo_CdvdBurnerGrabber_Erase)            \
  X(Optavo_CdvdBurnerGrabber_BurnXmdImage)     \
  X(Optavo_CdvdBurnerGrabber_GetMediumType)    \
  X(Optavo_CdvdBurnerGrabber_Abort)

// The CE_LIBRARY list is expanded twice, once into typed function pointers and once into their
// lookups by name. A function added to the list therefore gets both, with its signature taken from
// the library's header.
struct Library {
#define CE_DECL(fn) decltype(&::fn) fn = nullptr;
  CE_LIBRARY(CE_DECL)
#undef CE_DECL
  HMODULE module = nullptr;
  // Loading is all or nothing: module is set only after each name was found, so a failed attempt
  // is tried again by the next Session. Whether the pointers may be used is told by module, not by
  // a pointer being non-null.
  bool Load() {
    if (module) return true;
    HMODULE m = LoadLibraryA((ModuleFolder() + "Optavo.dll").c_str());
    if (!m) return false;
#define CE_LOOK(fn) fn = reinterpret_cast<decltype(fn)>(reinterpret_cast<void*>(GetProcAddress(m, #fn))); \
  if (!fn) { FreeLibrary(m); return false; }
    CE_LIBRARY(CE_LOOK)
#undef CE_LOOK
    module = m;
    return true;
  }
  void Unload() {
    if (module) FreeLibrary(module);
    module = nullptr;
  }
};
static Library g_lib;

// ---- devices -----------------------------------------------------------------------------
// An open library handle for one call sequence; `device` routes Abort to it meanwhile.
Session::Session(Device& device, OptavoCallback cb, void* context) : device_(device) {
  // The constructor reports failure through error and a null handle. The other methods test the
  // handle first, so this text survives until the caller reads it.
  if (!g_lib.Load()) { error = "Die Laufwerksbibliothek fehlt."; return; }
  const OptavoDeviceAddress& a = device.address;
  OPTAVO_HANDLE h = nullptr;
  if (g_lib.Optavo_CdvdBurnerGrabber_Open(&h, et, sizeof et, &se, &cdb, cb, context, a.port, a.path, a.target, a.lun, 0)) {
    error = et;
    return;
  }
  handle = h;
  // Published only after the open succeeded, so Abort sees either null or an opened handle.
  device.current.store(h);
}

Session::~Session() {
  // A session that never opened must not clear current, since it did not set it.
  if (!handle) return;
  // Cleared before the close, so an Abort that begins afterwards finds no handle.
  device_.current.store(nullptr);
  g_lib.Optavo_CloseHandle(&handle);
}

// The library returns zero for success. Otherwise its text in et becomes the error, with a general
// text when it left none.
bool Session::Call(DWORD en) {
  if (!en) return true;
  error = *et ? et : "Laufwerksfehler";
  return false;
}

bool Session::Ready() { return handle && Call(g_lib.Optavo_CdvdBurnerGrabber_TestUnitReady(handle, et, sizeof et, &se, &cdb)); }

bool Session::DiscInfo(OptavoDiscInformation* info) {
  // Zeroed first, so the caller has defined fields even when no handle is open.
  memset(info, 0, sizeof *info);
  return handle && Call(g_lib.Optavo_CdvdBurnerGrabber_ReadDiscInformation(handle, et, sizeof et, &se, &cdb, info));
}

bool Session::Erase(DWORD mode) { return handle && Call(g_lib.Optavo_CdvdBurnerGrabber_Erase(handle, et, sizeof et, &se, &cdb, mode)); }

bool Session::WriteImage(const char* xmd) {
  return handle && Call(g_lib.Optavo_CdvdBurnerGrabber_BurnXmdImage(handle, et, sizeof et, &se, &cdb, xmd, 0, 0, 0, 0, 0));
}

DWORD Session::MediumType() { return handle ? g_lib.Optavo_CdvdBurnerGrabber_GetMediumType(handle) : 0; }

BOOL Device::TestReady() {
  Session s(*this);
  return s.Ready();
}

BOOL Device::HasDisc() {
  Session s(*this);
  OptavoDiscInformation info;
  return s.Ready() && s.DiscInfo(&info) && info.discStatus != 0;
}

DWORD Device::MediumType() {
  Session s(*this);
  return s.MediumType();
}

BOOL Device::IsWriter() { return (mediaWrite & 0xF0) || (mediaRead & 0x0C) || (writeCaps & 0x33); }

LPCSTR Device::Name() { return name.c_str(); }

void Device::Abort() {
  // The flag stops the read loop and a write that has not started; the library's abort reaches a
  // command already running. The flag stays set until the next procedure on this device clears it.
  cancel = true;
  if (OPTAVO_HANDLE h = current.load()) g_lib.Optavo_CdvdBurnerGrabber_Abort(h);
}

BOOL Device::Erase(int quick, int wait) {
  Log("Erase(%s, %d, %d)", name.c_str(), quick, wait);
  Session s(*this);
  return s.Ready() && s.Erase(quick ? 1 : 0);
}

// head points to list, and list points into the storage of pointers, so a Manager must stay at its
// address while callers hold head. It is therefore kept behind a unique_ptr.
struct Manager {
  CopyDeviceManager head{};
  CopyDeviceList list{};
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<CopyEngineDevice*> pointers;

  Manager() { head.list = &list; }

  // Builds the devices from the INI file (a device keeps its object while its address stays).
  void Rescan() {
    FindConfig();
    std::vector<std::unique_ptr<Device>> old;
    // Devices that are not taken back out of old are destroyed when Rescan returns, so a caller's
    // pointers to them end here.
    old.swap(devices);
    UINT count = GetPrivateProfileIntA("Optavo", "Drives", 0, g_config.c_str());
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    for (UINT i = 0; i < count && i < 64; ++i) {
      char sec[32];
      snprintf(sec, sizeof sec, "Drive%u", i);
      unsigned v[4] = {};
      std::string addr = IniString(sec, "Address", "");
      // One number is enough and the rest stay zero: "1" gives 1,0,0,0. A section without an
      // address is skipped, but later drives keep their own index for section and default folder.
      if (sscanf(addr.c_str(), "%u,%u,%u,%u", &v[0], &v[1], &v[2], &v[3]) < 1) continue;
      OptavoDeviceAddress a{static_cast<BYTE>(v[0]), static_cast<BYTE>(v[1]), static_cast<BYTE>(v[2]), static_cast<BYTE>(v[3])};
      std::unique_ptr<Device> d;
      // Moving a device out leaves its slot null, hence the test of o. If two sections share an
      // address, the second finds nothing left and gets a new Device.
      for (auto& o : old)
        if (o && memcmp(&o->address, &a, sizeof a) == 0) d = std::move(o);
      if (!d) {
        d = std::make_unique<Device>();
        d->address = a;
      }
      std::string vendor = Trim(IniString(sec, "Vendor", "OPTAVO")), product = Trim(IniString(sec, "Product", "VIRTUAL DRIVE"));
      std::string dev = IniString(sec, "DeviceName", "");
      // A device name "D:" is cut to "D" because the colon is added below, giving "(D:) OPTAVO
      // VIRTUAL DRIVE" with the default texts. Other names are used whole.
      std::string drive = dev.size() == 2 && dev[1] == ':' ? dev.substr(0, 1) : dev;
      d->name = "(" + drive + ":) " + vendor + " " + product;
      char defOut[MAX_PATH + 32];
      snprintf(defOut, sizeof defOut, "%sOptavoDrive%u", tmp, i);
      d->folder = IniString(sec, "OutputFolder", defOut);
      d->readDelayPerMiB = GetPrivateProfileIntA(sec, "ReadDelay", 0, g_config.c_str());
      devices.push_back(std::move(d));
    }
    // Filled only after the last device is in place, and data() is taken after the last push_back,
    // because growing the vector can move its storage.
    pointers.clear();
    for (auto& d : devices) pointers.push_back(d.get());
    list.devices = pointers.data();
    list.count = static_cast<DWORD>(pointers.size());
  }
};
static std::unique_ptr<Manager> g_manager;

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// Compares addresses without dereferencing d, so it can be asked about a pointer whose device a
// rescan has removed.
static bool Known(CopyEngineDevice* d) {
  if (!d || !g_manager) return false;
  for (auto* p : g_manager->pointers)
    if (p == d) return true;
  return false;
}

// ---- the operation -----------------------------------------------------------------------
static CopyOperationRecord g_op{};
static std::string g_imagePath;
// Reset at the start of each procedure; raised by Fail and by an exception caught in a guarded
// export.
static int g_failed = 0;

static bool Fail(const std::string& text) {
  ++g_failed;
  Log("failed: %s", text.c_str());
  Dialog::Status(("Fehler: " + text).c_str());
  return false;
}

// Runs `work` on a worker thread while the dialog keeps answering; the UI thread returns
// when the work is done.
static void RunWithDialog(const std::function<void()>& work) {
  // Manual-reset, so the signal persists even if the work ends before Pump starts waiting.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The thread uses work and done by reference, so it must be joined before this function returns
  // and before the event is closed. The work must not let an exception out: the exports' catch
  // covers the calling thread only, and one escaping a std::thread ends the process.
  std::thread t([&] {
    work();
    SetEvent(done);
  });
  Dialog::Pump(done);
  t.join();
  CloseHandle(done);
}

static void DumpSource() {
  Device* src = static_cast<Device*>(g_op.source);
  if (!Known(src)) { Fail("Kein Quelllaufwerk"); return; }
  if (g_imagePath.empty()) { Fail("Kein Imagepfad"); return; }
  // A cancel left from an earlier run would otherwise stop ReadDisc before its first chunk.
  src->cancel = false;
  Dialog::Begin("Lese Quellmedium", src->name.c_str());
  std::string error;
  bool ok = false;
  RunWithDialog([&] { ok = ReadDisc(*src, g_imagePath, &error, [](uint64_t total, uint64_t done) { Dialog::Progress(total, done); }); });
  if (!ok) Fail(error);
  else Dialog::Status("Das Image wurde geschrieben.");
}

static void WriteTarget() {
  Device* dst = static_cast<Device*>(g_op.target);
  if (!Known(dst)) { Fail("Kein Ziellaufwerk"); return; }
  if (g_imagePath.empty()) { Fail("Kein Imagepfad"); return; }
  if (GetFileAttributesA(g_imagePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Fail("Das Image \"" + g_imagePath + "\" fehlt.");
    return;
  }
  // An audio disc goes onto a CD only: refused before anything is written.
  std::string sheet;
  // Without a readable sheet the image passes as data. The comparison relies on the numeric order
  // of the medium types. MediumType gives 0 when the drive cannot be opened, which passes here and
  // then fails at Ready below.
  if (ReadSheet(CompanionPath(g_imagePath), &sheet) && sheet.find(" AUDIO") != std::string::npos &&
      dst->MediumType() > OPTAVO_MEDIUM_CDRW) {
    Fail("Falscher Disctyp!");
    return;
  }
  dst->cancel = false;
  Dialog::Begin("Schreibe Zielmedium", dst->name.c_str());
  std::string error;
  bool ok = false;
  RunWithDialog([&] {
    // The callback captures nothing, so it converts to the plain function pointer the library
    // takes. It passes on a as the total and b as the amount done.
    Session s(*dst, [](DWORD ev, void*, void* a, void* b) {
      if (ev == OPTAVO_EVENT_WRITE_PROGRESS64) Dialog::Progress(*static_cast<uint64_t*>(a), *static_cast<uint64_t*>(b));
    }, nullptr);
    // a cancel that came before the write began is not lost
    ok = s.Ready() && !dst->cancel && s.WriteImage(g_imagePath.c_str());
    // A cancel takes precedence over the library's text, and when it came before the write,
    // s.error is still empty.
    if (!ok) error = dst->cancel ? "Abgebrochen" : s.error;
  });
  if (!ok) Fail(error);
  else Dialog::Status("Das Medium wurde geschrieben.");
}

void CancelRunning() {
  // The record does not tell which drive is busy, so both are aborted. Known skips null and
  // removed devices.
  for (CopyEngineDevice* d : {g_op.source, g_op.target})
    if (Known(d)) static_cast<Device*>(d)->Abort();
}

}  // namespace copyengine

using namespace copyengine;

extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Must be set before FindConfig, which uses the module's folder for the default INI path.
    g_module = inst;
    DisableThreadLibraryCalls(inst);
    FindConfig();
    Log("loaded");
  } else if (reason == DLL_PROCESS_DETACH) {
    Log("unloaded");
  }
  return TRUE;
}

// These guards keep C++ exceptions from crossing the C interface: each becomes one more failure
// and the given return value, which is empty for void functions.
#define CE_GUARD_BEGIN try {
#define CE_GUARD_END(r) } catch (...) { ++g_failed; return r; }

CE_EXPORT void __cdecl SetResource(HINSTANCE resource) {
  Log("SetResource");
  // Needed before InitOperateDialog, which hands it to the dialog when creating it.
  g_resource = resource;
}

CE_EXPORT CopyDeviceManager* __cdecl InitDeviceManager() {
  CE_GUARD_BEGIN
  Log("InitDeviceManager");
  if (!g_manager) {
    g_manager = std::make_unique<Manager>();
    g_manager->Rescan();
  }
  // The engine keeps ownership; the pointer is valid until DeleteDeviceManager. Later calls return
  // the same head without scanning again.
  return &g_manager->head;
  CE_GUARD_END(nullptr)
}

CE_EXPORT void __cdecl RescanDevices() {
  CE_GUARD_BEGIN
  Log("RescanDevices");
  if (g_manager) g_manager->Rescan();
  CE_GUARD_END()
}

CE_EXPORT void __cdecl GetDeviceName(CopyEngineDevice* device, int, int, char* name) {
  if (!name) return;
  const char* text = Known(device) ? static_cast<Device*>(device)->name.c_str() : "";
  // The caller's buffer must hold 256 bytes. Longer names are cut, and an unknown device yields an
  // empty string.
  snprintf(name, 256, "%s", text);
}

CE_EXPORT void __cdecl InitOperateDialog(CopyOperationRecord* op) {
  CE_GUARD_BEGIN
  if (!op) return;
  g_op = *op;
  // A null path becomes empty, which both procedures refuse.
  g_imagePath = op->imagePath ? op->imagePath : "";
  g_op.imagePath = nullptr;  // the caller frees its copy after the procedure
  Log("InitOperateDialog(%u, %s)", op->operation, g_imagePath.c_str());
  Dialog::Create(g_resource);
  CE_GUARD_END()
}

CE_EXPORT void __cdecl DumpingProcedure() {
  CE_GUARD_BEGIN
  Log("DumpingProcedure");
  g_failed = 0;
  DumpSource();
  CE_GUARD_END()
}

CE_EXPORT void __cdecl RecordingProcedure() {
  CE_GUARD_BEGIN
  Log("RecordingProcedure");
  g_failed = 0;
  WriteTarget();
  CE_GUARD_END()
}

CE_EXPORT void __cdecl ToggleCancelClose() {
  Log("ToggleCancelClose");
  Dialog::ToggleCancelClose();
}

CE_EXPORT int __cdecl GetFailedCount() {
  Log("GetFailedCount = %d", g_failed);
  return g_failed;
}

CE_EXPORT void __cdecl BringToTop() { Dialog::BringToTop(); }

CE_EXPORT void __cdecl DeleteOperateDialog() {
  Log("DeleteOperateDialog");
  Dialog::Destroy();
}

CE_EXPORT void __cdecl DeleteDeviceManager() {
  Log("DeleteDeviceManager");
  g_manager.reset();
  // The next Session loads the library again, so no session may be open across this call.
  g_lib.Unload();
}

// Write modes a device offers: bit 0 image (disc at once).
CE_EXPORT int __cdecl SupportedWritingMode(CopyEngineDevice* device) {
  return Known(device) && static_cast<Device*>(device)->IsWriter() ? 1 : 0;
}

// The tracks an image's CUE sheet lists, as text; the number of tracks (-1: no sheet).
CE_EXPORT int __cdecl GetImageInfoList(const char* imagePath, char* text, int size) {
  CE_GUARD_BEGIN
  if (!imagePath) return -1;
  std::string sheet;
  if (!ReadSheet(CompanionPath(imagePath), &sheet)) return -1;
  std::string out;
  const int tracks = SheetTracks(sheet, &out);
  // Too small a buffer cuts the text but not the returned count. A null text asks for the count
  // alone.
  if (text && size > 0) snprintf(text, size, "%s", out.c_str());
  return tracks;
  CE_GUARD_END(-1)
}
