// Device changes: the observer interface, the hidden window that receives WM_DEVICECHANGE
// and hands it to the observers, and the list of open task progress dialogs (while one is
// open, device changes are ignored).
#pragma once

#include <afxwin.h>
#include <dbt.h>

#include <vector>

// Receives device changes on the main thread; every base operation does nothing.
class DeviceChangeObserver {
 public:
  virtual void OnMediaArrived(LPCSTR drive) {}
  virtual void OnMediaRemoved(LPCSTR drive) {}
  virtual void OnVolumeArrived(LPCSTR drive) {}
  virtual void OnVolumeRemoved(LPCSTR drive) {}
  virtual void OnNetVolumeArrived(LPCSTR drive) {}
  virtual void OnNetVolumeRemoved(LPCSTR drive) {}
  virtual void OnDevNodesChanged() {}
  virtual void OnDeviceChange(WPARAM wParam, LPARAM lParam) {}

 protected:
  ~DeviceChangeObserver() = default;
};

class CKWFDeviceChangeHandler : public CWnd {
  DECLARE_DYNCREATE(CKWFDeviceChangeHandler)

 public:
  CKWFDeviceChangeHandler();
  ~CKWFDeviceChangeHandler() override;

  // The hidden window (no class name, empty title, WS_OVERLAPPEDWINDOW, empty rectangle,
  // child of the desktop window, id 0).
  BOOL Create();
  // E_INVALIDARG when already registered / not registered.
  HRESULT AddObserver(DeviceChangeObserver* observer);
  HRESULT RemoveObserver(DeviceChangeObserver* observer);

  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);

  // The header line of a broadcast's device record ("" for an unknown device type).
  static CString TraceBroadcast(LPCSTR prefix, const DEV_BROADCAST_HDR* header);

 protected:
  std::vector<DeviceChangeObserver*> m_Observers;
  BYTE m_bBusy = 0;

  DECLARE_MESSAGE_MAP()
};

// The application's device-change window (null until the application made it).
CKWFDeviceChangeHandler* GetDeviceChangeHandler();
void SetDeviceChangeHandler(CKWFDeviceChangeHandler* handler);

// The open task progress dialogs, in creation order (main thread only).
extern std::vector<CWnd*> g_TaskProgressDialogs;
