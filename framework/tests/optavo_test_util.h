// Helpers of the disc layer tests: the library's test functions, virtual drive set-ups,
// temporary folders.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "OptavoApi.h"

namespace optavo_test {

// The bound of a wait for a worker, a task, the library's thread or a child program to come
// to a step: only a hang reaches it. On a machine loaded several times over such a step can
// take many seconds; the test's time-out ends a test that no longer moves.
constexpr DWORD kHangGuardMs = 180000;

struct TestFunctions {
  decltype(&::Optavo_Test_LoadConfig) LoadConfig = nullptr;
  decltype(&::Optavo_Test_InjectError) InjectError = nullptr;
  decltype(&::Optavo_Test_GetCallLog) GetCallLog = nullptr;
  decltype(&::Optavo_Test_SetReadDelay) SetReadDelay = nullptr;
  decltype(&::Optavo_Test_SetEnumDelay) SetEnumDelay = nullptr;
};

inline const TestFunctions& Lib() {
  static TestFunctions t = [] {
    TestFunctions f;
    HMODULE m = LoadLibraryA("Optavo.dll");
    if (m) {
      f.LoadConfig = reinterpret_cast<decltype(f.LoadConfig)>(GetProcAddress(m, "Optavo_Test_LoadConfig"));
      f.InjectError = reinterpret_cast<decltype(f.InjectError)>(GetProcAddress(m, "Optavo_Test_InjectError"));
      f.GetCallLog = reinterpret_cast<decltype(f.GetCallLog)>(GetProcAddress(m, "Optavo_Test_GetCallLog"));
      f.SetReadDelay = reinterpret_cast<decltype(f.SetReadDelay)>(GetProcAddress(m, "Optavo_Test_SetReadDelay"));
      f.SetEnumDelay = reinterpret_cast<decltype(f.SetEnumDelay)>(GetProcAddress(m, "Optavo_Test_SetEnumDelay"));
    }
    return f;
  }();
  return t;
}

inline std::string TempDir(const char* tag) {
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  char dir[MAX_PATH];
  snprintf(dir, sizeof dir, "%soptavo_%s_%lu", tmp, tag, GetCurrentProcessId());
  CreateDirectoryA(dir, nullptr);
  return dir;
}

inline void WriteFileText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

inline bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline std::string ReadAll(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// Loads drives from INI text; returns the drive count.
inline DWORD LoadDrives(const std::string& ini) {
  std::string path = TempDir("cfg") + "\\drives.ini";
  WriteFileText(path, ini);
  return Lib().LoadConfig(path.c_str());
}

inline std::string CallLog(bool clear = true) {
  DWORD n = Lib().GetCallLog(nullptr, 0, FALSE);
  std::string s(n + 1, '\0');
  Lib().GetCallLog(s.data(), n + 1, clear);
  s.resize(n);
  return s;
}

// One writer with a blank rewritable DVD (writing into `out`), one reader without medium.
inline std::string TwoDrives(const std::string& out = "") {
  return "[Optavo]\r\nDrives=2\r\n"
         "[Drive0]\r\nAddress=1,0,2,0\r\nVendor=SONVIX\r\nProduct=VIRTUAL DVD-RW\r\nRevision=1.0\r\nDeviceName=F:\r\n"
         "ReadSpeeds=1764,3528,5292,7056\r\nWriteSpeeds=706,1411,2822,4234\r\nMediumType=8\r\n" +
         (out.empty() ? std::string() : "OutputFolder=" + out + "\r\n") +
         "[Drive1]\r\nAddress=2,0,0,0\r\nVendor=SONVIX\r\nProduct=VIRTUAL CD-ROM\r\nDeviceName=\\Device\\CdRom1\r\n"
    "Capabilities=1,1,0,0,0,0,0,0,0,0\r\nCapabilitiesEx=0,0,0,0\r\nMediumPresent=0\r\n";
}

inline const OptavoDeviceAddress kWriter{1, 0, 2, 0};
inline const OptavoDeviceAddress kReader{2, 0, 0, 0};

class OptavoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Lib().LoadConfig, nullptr) << "Optavo.dll missing";
    Lib().InjectError(nullptr, 0, 0, nullptr, nullptr, 0);
    Lib().SetReadDelay(0);
    ASSERT_EQ(LoadDrives(TwoDrives()), 2u);
    CallLog();
  }
  void TearDown() override {
    Lib().InjectError(nullptr, 0, 0, nullptr, nullptr, 0);
    Lib().SetReadDelay(0);
  }
};

}  // namespace optavo_test
