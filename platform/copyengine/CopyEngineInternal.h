// The copy engine's own parts: its devices, library sessions, disc images and the operation
// dialog.
#pragma once

#include "CopyEngineApi.h"
#include "CueSheet.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

namespace copyengine {

extern HMODULE g_module;

// Appends a line to the engine's log (the INI's [CopyEngine] "Log"; none when empty).
void Log(const char* fmt, ...);
std::string Trim(std::string s);
void CancelRunning();

class Device : public CopyEngineDevice {
 public:
  BOOL TestReady() override;
  BOOL HasDisc() override;
  DWORD MediumType() override;
  BOOL IsWriter() override;
  LPCSTR Name() override;
  void Abort() override;
  BOOL Erase(int quick, int wait) override;

  std::string name;    // as the program's drive choosers show it
  std::string folder;  // where the drive keeps its disc's files
  DWORD readDelayPerMiB = 0;  // reading slowed down by this many milliseconds per MiB
  std::atomic<bool> cancel{false};
  std::atomic<OPTAVO_HANDLE> current{nullptr};
};

// One open library handle on a device.
class Session {
 public:
  explicit Session(Device& device, OptavoCallback cb = nullptr, void* context = nullptr);
  ~Session();
  bool Ready();
  bool DiscInfo(OptavoDiscInformation* info);
  bool Erase(DWORD mode);
  bool WriteImage(const char* xmd);
  DWORD MediumType();

  std::string error;

 private:
  bool Call(DWORD en);
  Device& device_;
  OPTAVO_HANDLE handle = nullptr;
  char et[512] = {};
  DWORD se = 0;
  CDB_FAILURE_INFORMATION cdb{};
};

// ---- disc images (DiscImage.cpp) ----
// The CUE sheet beside an image: the path lower-cased, ".xmd" replaced by ".xmf".
std::string CompanionPath(const std::string& image);
// Copies the disc in the drive into `image` and its CUE sheet (each replaced atomically).
bool ReadDisc(Device& device, const std::string& image, std::string* error,
              const std::function<void(uint64_t total, uint64_t done)>& progress);

// ---- the operation dialog (OperateDialog.cpp) ----
namespace Dialog {
void Create(HINSTANCE resource);
void Destroy();
void Begin(const char* title, const char* device);
void Status(const char* text);
void Progress(uint64_t total, uint64_t done);  // any thread
void ToggleCancelClose();
void BringToTop();
// Keeps the dialog answering until `done` is signalled.
void Pump(HANDLE done);
}  // namespace Dialog

}  // namespace copyengine
