// Helpers of the device-list tests: four virtual drives with letters, a drive-letter probe
// that takes the library's letter names, broadcasts and waits.
#pragma once

#include <dbt.h>
#include <winioctl.h>

#include <functional>
#include <string>
#include <vector>

#include "KWFDeviceChangeHandler.h"
#include "OptavoDevices.h"
#include "optavo_test_util.h"

namespace devices_test {

// Wine's mount manager request that defines a drive letter.
struct UnixDriveRequest {
  ULONG size;
  ULONG type;
  ULONG fsType;
  DWORD serial;
  ULONGLONG unixDev;
  WCHAR letter;
  USHORT mountPoint;  // offset of the Unix path
  USHORT device;
  USHORT label;
};

inline bool DefineUnixDrive(char letter, const std::string& unixPath, ULONG type) {
  std::vector<BYTE> buf(sizeof(UnixDriveRequest) + unixPath.size() + 1, 0);
  auto* d = reinterpret_cast<UnixDriveRequest*>(buf.data());
  d->size = static_cast<ULONG>(buf.size());
  d->type = type;
  d->letter = static_cast<WCHAR>(tolower(letter));
  if (!unixPath.empty()) {
    d->mountPoint = sizeof(UnixDriveRequest);
    memcpy(buf.data() + sizeof(UnixDriveRequest), unixPath.c_str(), unixPath.size());
  } else {
    d->size = sizeof(UnixDriveRequest);
  }
  HANDLE h = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  const DWORD code = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
  BOOL ok = DeviceIoControl(h, code, buf.data(), d->size, nullptr, 0, &got, nullptr);
  CloseHandle(h);
  return ok != FALSE;
}

using namespace optavo_test;

// The library names every drive by its letter ("D:"); this system shows one CD-ROM letter
// so that the probe asks for that name.
class LetterSystem : public Optavo::ProbeSystem {
 public:
  UINT DriveType(LPCSTR root) override { return root[0] == 'A' ? DRIVE_CDROM : DRIVE_NO_ROOT_DIR; }
  HANDLE OpenDevice(LPCSTR, DWORD, DWORD) override { return reinterpret_cast<HANDLE>(1); }
  bool GetScsiAddress(HANDLE, BYTE*, BYTE*, BYTE*, BYTE*) override { return false; }
  void CloseDevice(HANDLE) override {}
};

struct Drive {
  const char* letter;
  const char* address;
  const char* product;
  const char* caps;    // ten booleans
  const char* capsEx;  // four booleans
  int medium;          // 0: none
};

// Drive sections for the library's INI; `extra` is added to every drive.
inline std::string DrivesIni(const std::vector<Drive>& drives, const std::string& extra = "") {
  std::string ini = "[Optavo]\r\nDrives=" + std::to_string(drives.size()) + "\r\n";
  for (size_t i = 0; i < drives.size(); ++i) {
    const Drive& d = drives[i];
    ini += "[Drive" + std::to_string(i) + "]\r\nAddress=" + d.address + "\r\nVendor=SONVIX\r\nProduct=" + d.product +
           "\r\nRevision=1.00\r\nDeviceName=" + d.letter + ":\r\nCapabilities=" + d.caps + "\r\nCapabilitiesEx=" +
           d.capsEx + "\r\nReadSpeeds=1764\r\nWriteSpeeds=706\r\n";
    ini += d.medium ? "MediumPresent=1\r\nMediumType=" + std::to_string(d.medium) + "\r\n" : "MediumPresent=0\r\n";
    ini += extra;
  }
  return ini;
}

// Two writers (DVD and CD), a DVD reader and a CD reader.
inline std::vector<Drive> FourDrives() {
  return {{"D", "1,0,0,0", "DVD-WRITER", "1,1,1,1,1,1,1,1,1,1", "1,1,1,1", 8},
          {"E", "1,0,1,0", "CD-WRITER", "1,1,0,0,0,0,1,1,0,0", "0,0,0,0", 2},
          {"F", "1,0,2,0", "DVD-ROM", "1,1,1,1,1,0,0,0,0,0", "1,1,0,0", 4},
          {"G", "2,0,0,0", "CD-ROM", "1,1,0,0,0,0,0,0,0,0", "0,0,0,0", 0}};
}

inline const OptavoDeviceAddress kD{1, 0, 0, 0}, kE{1, 0, 1, 0}, kF{1, 0, 2, 0}, kG{2, 0, 0, 0};

inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A volume broadcast for the letters (flags 0: volume, DBTF_MEDIA: medium).
inline void SendVolume(HWND wnd, UINT event, const char* letters, WORD flags) {
  DEV_BROADCAST_VOLUME v{};
  v.dbcv_size = sizeof v;
  v.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  for (const char* p = letters; *p; ++p) v.dbcv_unitmask |= 1u << (*p - 'A');
  v.dbcv_flags = flags;
  SendMessageA(wnd, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&v));
}

inline bool WaitFor(const std::function<bool()>& cond, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - start > ms) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  return true;
}

// Waits until the device-change worker has handled what was queued (it holds the list's
// lock while it works) and the call log shows `what`.
inline bool WaitForWorker(const std::string& what, std::string& log, DWORD ms) {
  bool seen = WaitFor([&] {
    log += CallLog();
    return log.find(what) != std::string::npos && Optavo::g_Devices.IsValid();
  }, ms);
  Optavo::g_Devices.Lock();
  Optavo::g_Devices.Unlock();
  log += CallLog();
  return seen;
}

// Maps a drive letter onto a folder through Wine's mount manager (a dosdevices link, as the
// configuration tool makes it); type 2 is a hard-disk volume, whose label Wine reads from
// the folder's ".windows-label". The first free letter from `first` on (test programs take
// apart ranges); returns the letter, or 0.
inline char MapDrive(const std::string& folder, char first, ULONG type = 2) {
  typedef char*(CDECL * UnixName)(LPCWSTR);
  auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return 0;
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH);
  char* p = unixName(wide);
  if (!p) return 0;
  std::string unixPath = p;
  HeapFree(GetProcessHeap(), 0, p);
  while (unixPath.size() > 1 && unixPath.back() == '/') unixPath.pop_back();
  const DWORD used = GetLogicalDrives();
  for (char letter = first; letter <= 'Y'; ++letter) {
    if (used & (1u << (letter - 'A'))) continue;
    if (!DefineUnixDrive(letter, unixPath, type)) return 0;
    return letter;
  }
  return 0;
}

inline void UnmapDrive(char letter) {
  if (letter) DefineUnixDrive(letter, std::string(), 0);
}

class DevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Lib().LoadConfig, nullptr) << "Optavo.dll missing";
    Lib().InjectError(nullptr, 0, 0, nullptr, nullptr, 0);
    Lib().SetReadDelay(0);
    Optavo::SetProbeSystem(&letters);
    ASSERT_EQ(LoadDrives(DrivesIni(FourDrives())), 4u);
    Optavo::g_Devices.EnumerateDevices();
    CallLog();
  }
  void TearDown() override {
    Lib().InjectError(nullptr, 0, 0, nullptr, nullptr, 0);
    Lib().SetReadDelay(0);
    Lib().SetEnumDelay(0);
    Optavo::SetProbeSystem(nullptr);
  }
  LetterSystem letters;
};

}  // namespace devices_test
