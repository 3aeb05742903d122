// Copy engine: the records the program shares with the engine module (CopyEngine.dll) and the
// engine's exports. The program loads the module at run time and looks the exports up by name.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <string.h>

#include "OptavoApi.h"

#define COPYENGINE_FILE_NAME "CopyEngine.dll"

// An engine device: the drive's address at bytes 8-11, the capability bytes the program fills
// in at 334, 335 (the layout of bytes 2 and 3 of the MMC capabilities mode page), 356 and 357.
// The seventh virtual method erases the disc in the drive.
class CopyEngineDevice {
 public:
  virtual BOOL TestReady() = 0;
  virtual BOOL HasDisc() = 0;
  virtual DWORD MediumType() = 0;
  virtual BOOL IsWriter() = 0;
  virtual LPCSTR Name() = 0;
  virtual void Abort() = 0;
  // (quick, wait): true when the disc was erased.
  virtual BOOL Erase(int quick, int wait) = 0;

  OptavoDeviceAddress address{};   // 8
  BYTE reserved0[322]{};
  BYTE readCaps = 0;                 // 334
  BYTE writeCaps = 0;                // 335
  BYTE reserved1[20]{};
  BYTE mediaRead = 0;                // 356
  BYTE mediaWrite = 0;               // 357
  BYTE reserved2[2]{};
};

enum : size_t {
  kCopyDeviceAddressOffset = 8,
  kCopyDeviceReadCaps = 334,
  kCopyDeviceWriteCaps = 335,
  kCopyDeviceMediaRead = 356,
  kCopyDeviceMediaWrite = 357,
};

// The engine's device list: an array of device pointers and their number.
struct CopyDeviceList {
  CopyEngineDevice** devices;
  DWORD count;
};

// The device manager holds its device list record at byte offset 140.
#pragma pack(push, 4)
struct CopyDeviceManager {
  BYTE reserved[140];
  CopyDeviceList* list;
};
#pragma pack(pop)
static_assert(offsetof(CopyDeviceManager, list) == 140);

enum : BYTE { kCopyOperationRead = 0, kCopyOperationWrite = 1 };

// The operation handed to InitOperateDialog. It holds pointers, so it takes the natural
// 64-bit layout.
struct CopyOperationRecord {
  BYTE flags[10];                 // 1, 0, 0, 0, 1, 1, 0, 1, 1, 0
  BYTE pad0[6];
  DWORD reserved0[5];             // 16
  BYTE operation;                 // 36: kCopyOperationRead / kCopyOperationWrite
  BYTE flag37;                    // 37: 1
  CopyEngineDevice* source;       // null without a source drive
  CopyEngineDevice* target;
  WORD reserved1;
  WORD speed;                     // 0xFFFF: the drive's fastest
  char* imagePath;                // the ".xmd" image
  DWORD color0;                   // 0xFFFFFF
  DWORD colors[4];                // 0xFF00FF
  DWORD value5;                   // 5
};
static_assert(offsetof(CopyOperationRecord, reserved0) == 16);
static_assert(offsetof(CopyOperationRecord, operation) == 36);
static_assert(offsetof(CopyOperationRecord, source) == 40);
static_assert(offsetof(CopyOperationRecord, target) == 48);
static_assert(offsetof(CopyOperationRecord, speed) == 58);
static_assert(offsetof(CopyOperationRecord, imagePath) == 64);
static_assert(offsetof(CopyOperationRecord, value5) == 92);

// The CUE sheet beside an image: the path lower-cased with ".xmd" replaced by ".xmf" (".xmf"
// appended when the path has no ".xmd").
inline void CopyEngineCompanionPath(const char* image, char* out, size_t size) {
  if (!size) return;
  lstrcpynA(out, image, static_cast<int>(size));
  CharLowerBuffA(out, lstrlenA(out));
  char* ext = nullptr;
  for (char* p = strstr(out, ".xmd"); p; p = strstr(p + 1, ".xmd")) ext = p;
  if (ext) memcpy(ext, ".xmf", 4);
  else if (strlen(out) + 5 <= size) strcat(out, ".xmf");
}

// The exports, all with the C calling convention.
typedef void(__cdecl* CopyEngine_SetResource)(HINSTANCE resource);
typedef CopyDeviceManager*(__cdecl* CopyEngine_InitDeviceManager)();
typedef void(__cdecl* CopyEngine_RescanDevices)();
typedef void(__cdecl* CopyEngine_GetDeviceName)(CopyEngineDevice* device, int a, int b, char* name256);
typedef void(__cdecl* CopyEngine_InitOperateDialog)(CopyOperationRecord* operation);
typedef void(__cdecl* CopyEngine_Procedure)();
typedef int(__cdecl* CopyEngine_GetFailedCount)();
typedef int(__cdecl* CopyEngine_SupportedWritingMode)(CopyEngineDevice* device);
typedef int(__cdecl* CopyEngine_GetImageInfoList)(const char* imagePath, char* text, int size);

// Export names in the order the program looks them up.
#define COPYENGINE_EXPORTS(X) \
  X(SetResource)              \
  X(InitDeviceManager)        \
  X(RescanDevices)            \
  X(GetDeviceName)            \
  X(InitOperateDialog)        \
  X(DumpingProcedure)         \
  X(RecordingProcedure)       \
  X(ToggleCancelClose)        \
  X(GetFailedCount)           \
  X(BringToTop)               \
  X(DeleteOperateDialog)      \
  X(DeleteDeviceManager)      \
  X(SupportedWritingMode)     \
  X(GetImageInfoList)
