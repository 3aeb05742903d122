// Device record of a disc drive and the drive probe that fills it.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "OptavoApi.h"

namespace Optavo {
struct ActiveOperation;
}

// One disc drive: address, texts, capability flags, speeds and supported speed lists.
class DeviceInfo {
public:
    explicit DeviceInfo(Optavo::ActiveOperation* cancel = nullptr);
    DeviceInfo(const OptavoDeviceAddress& address, Optavo::ActiveOperation* cancel = nullptr);
    DeviceInfo(const DeviceInfo& other);
    DeviceInfo& operator=(const DeviceInfo& other);
    ~DeviceInfo() = default;

    bool IsValid() const;
    bool HasAddress(const OptavoDeviceAddress& address) const;
    bool CanWrite() const;
    bool HasDvdCapability() const;
    bool IsCdOrDvdDrive() const;
    bool IsRecorder() const { return IsCdOrDvdDrive() && CanWrite(); }
    bool IsDvdRecorder() const { return HasDvdCapability() && CanWrite(); }

    OptavoDeviceAddress m_Address;
    CString m_strVendor;
    CString m_strProduct;
    CString m_strDisplayName;
    CString m_strRevision;
    CString m_strDrive;  // a drive letter without colon, else the library's device name
    BYTE m_Caps[16];
    DWORD m_dwCurrentReadSpeed;
    DWORD m_dwMaxReadSpeed;
    DWORD m_dwCurrentWriteSpeed;
    DWORD m_dwMaxWriteSpeed;
    CDWordArray m_ReadSpeeds;  // KB/s, ascending, no duplicates
    CDWordArray m_WriteSpeeds;
    Optavo::ActiveOperation* m_pCancel;

private:
    void Clear();
};

// Binding to the ASPI layer of Windows 9x ("WNASPI32"); every entry point may be missing.
class CSCSITransport {
public:
    CSCSITransport();
    virtual ~CSCSITransport();

    typedef DWORD(__cdecl* PFN_GetASPI32SupportInfo)();
    typedef DWORD(__cdecl* PFN_SendASPI32Command)(void* srb);
    typedef BOOL(__cdecl* PFN_GetASPI32Buffer)(void* buffer);
    typedef BOOL(__cdecl* PFN_FreeASPI32Buffer)(void* buffer);
    typedef BOOL(__cdecl* PFN_TranslateASPI32Address)(DWORD* path, DWORD* devNode);

    HMODULE m_hModule;
    PFN_GetASPI32SupportInfo m_pfnGetASPI32SupportInfo;
    PFN_SendASPI32Command m_pfnSendASPI32Command;
    PFN_GetASPI32Buffer m_pfnGetASPI32Buffer;
    PFN_FreeASPI32Buffer m_pfnFreeASPI32Buffer;
    PFN_TranslateASPI32Address m_pfnTranslateASPI32Address;
    HANDLE m_hEvent;
};

namespace Optavo {

// The system calls of the drive-letter search, replaceable for tests.
class ProbeSystem {
public:
    virtual ~ProbeSystem() = default;
    virtual bool IsNtFamily();
    virtual UINT DriveType(LPCSTR root);
    virtual HANDLE OpenDevice(LPCSTR path, DWORD access, DWORD share);
    virtual bool GetScsiAddress(HANDLE device, BYTE* port, BYTE* path, BYTE* target, BYTE* lun);
    virtual void CloseDevice(HANDLE device);
    // Value of HKLM\SYSTEM\MountedDevices; false when it does not exist.
    virtual bool ReadMountedDevice(LPCSTR name, BYTE* data, DWORD size);
};

// Installs another system (null: the real one); returns the previous one.
ProbeSystem* SetProbeSystem(ProbeSystem* system);

// Fills the record (which brings its address and cancel record) from the drive; 0 or E_FAIL.
HRESULT ProbeDrive(DeviceInfo& record, bool findDriveLetter, bool capabilities, bool underrunProtection, bool speeds,
                   bool speedLists);

}  // namespace Optavo
