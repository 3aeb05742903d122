// The wrapper through which the program talks to the disc library Optavo.dll.
//
// The library is loaded on first use (never linked): when the module or one of its functions
// is missing, every call fails with EN 5 (EN_SYSTEM_CALL_FAILED), the load error as SE and
// an explanatory text, and device enumeration finds nothing.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include <atomic>
#include <list>

#include "OptavoApi.h"
#include "OptavoDevice.h"
#include "KWFTaskManager.h"

// Every library function the program uses, in one list (loaded by name).
#define OPTAVO_FUNCTION_LIST(X)                             \
    X(Optavo_CloseHandle)                                   \
    X(Optavo_EnumerateDevices)                              \
    X(Optavo_GetDeviceNameOfAddress)                        \
    X(Optavo_GetWAVSize)                                    \
    X(Optavo_CdvdBurnerGrabber_Open)                        \
    X(Optavo_CdvdBurnerGrabber_Inquiry)                     \
    X(Optavo_CdvdBurnerGrabber_GetMediaCapabilities)        \
    X(Optavo_CdvdBurnerGrabber_GetMediaCapabilitiesEx)      \
    X(Optavo_CdvdBurnerGrabber_TestUnitReady)               \
    X(Optavo_CdvdBurnerGrabber_GetBufferUnderrunProtection) \
    X(Optavo_CdvdBurnerGrabber_SetBufferUnderrunProtection) \
    X(Optavo_CdvdBurnerGrabber_SetSpeeds)                   \
    X(Optavo_CdvdBurnerGrabber_GetSpeeds)                   \
    X(Optavo_CdvdBurnerGrabber_OptimumPowerCalibration)     \
    X(Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList)  \
    X(Optavo_CdvdBurnerGrabber_BurnXmdImage)                \
    X(Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree)         \
    X(Optavo_CdvdBurnerGrabber_BurnImageFile)               \
    X(Optavo_CdvdBurnerGrabber_DiscAtOncePQfromCUE)         \
    X(Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWfromCUE)      \
    X(Optavo_CdvdBurnerGrabber_DiscAtOncePQFromTree)        \
    X(Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree)     \
    X(Optavo_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE)     \
    X(Optavo_CdvdBurnerGrabber_WriteImage)                  \
    X(Optavo_CdvdBurnerGrabber_CloseSession)                \
    X(Optavo_CdvdBurnerGrabber_Eject)                       \
    X(Optavo_CdvdBurnerGrabber_Erase)                       \
    X(Optavo_CdvdBurnerGrabber_ReadTrackInformation)        \
    X(Optavo_CdvdBurnerGrabber_ReadDiscInformation)         \
    X(Optavo_CdvdBurnerGrabber_GetWriteModes)               \
    X(Optavo_CdvdBurnerGrabber_GetMediumType)               \
    X(Optavo_CdvdBurnerGrabber_Abort)                       \
    X(Optavo_FileTree_Create)                               \
    X(Optavo_FileTree_AddItem)                              \
    X(Optavo_FileTree_GetDirectoryDepth)                    \
    X(Optavo_FileTree_BuildImageLayout)                     \
    X(Optavo_FileTree_GetImageSize)                         \
    X(Optavo_FileTree_BeginImageRead)                       \
    X(Optavo_FileTree_ReadImageBlocks)                      \
    X(Optavo_FileTree_GetRootItem)                          \
    X(Optavo_FileTree_GetFirstChild)                        \
    X(Optavo_FileTree_GetNextChild)                         \
    X(Optavo_FileTree_GetItemNames)                         \
    X(Optavo_FileTree_Abort)

namespace KWF {

// An object that guards its state with its own critical section (entered recursively).
class ProtectedObj {
public:
    ProtectedObj() { InitializeCriticalSection(&m_cs); }
    virtual ~ProtectedObj() { DeleteCriticalSection(&m_cs); }
    ProtectedObj(const ProtectedObj&) = delete;
    ProtectedObj& operator=(const ProtectedObj&) = delete;
    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

}  // namespace KWF

namespace Optavo {

// The functions of the loaded library.
struct LibraryFunctions {
#define OPTAVO_MEMBER(name) decltype(&::name) name = nullptr;
    OPTAVO_FUNCTION_LIST(OPTAVO_MEMBER)
#undef OPTAVO_MEMBER
};

// Loads "Optavo.dll" once, on first use (thread-safe). Null when the module or one of its
// functions is missing; LoadError then gives the system error.
const LibraryFunctions* Library();
DWORD LibraryLoadError();

class BurnerGrabber;
class FileTree;

// Owned by a disc task and handed to every drive and tree object the task uses: the cancel
// flag and the object whose library call is running (at most one of the two). Read by the
// cancelling thread while the task's thread writes it, so every field is atomic.
struct ActiveOperation {
    std::atomic<bool> cancel{false};
    std::atomic<BurnerGrabber*> grabber{nullptr};
    std::atomic<FileTree*> tree{nullptr};

    bool IsCancelled() const { return cancel.load(); }
    // Claims the slot for a call; false when another call holds it.
    bool Claim(BurnerGrabber* g);
    bool Claim(FileTree* t);
    void Release();
    // Asks the library to abort the call that holds the slot; false when none does.
    bool AbortRunning();
};

// Turns the library's numbered events into virtual calls.
class CallbackObject {
public:
    explicit CallbackObject(CallbackObject* forward = nullptr, bool throttle = true);
    virtual ~CallbackObject();  // slot 0

    // Slots 1 to 29: events 0 to 28; the base handlers do nothing.
    virtual void OnEvent0(const void* a) {}
    virtual void OnEvent1(const void* a) {}
    virtual void OnEvent2(const void* a) {}
    virtual void OnTreeEvent(const void* a, const void* b) {}
    virtual void OnEvent4() {}
    virtual void OnEvent5(DWORD a0, DWORD a1, DWORD b0, DWORD b1) {}
    virtual void OnEvent6(DWORD a0) {}
    virtual void OnEvent7() {}
    virtual void OnEvent8() {}
    virtual void OnEvent9() {}
    virtual void OnDeviceFound(const OptavoDeviceRecord* record) {}
    virtual void OnProgress64(ULONGLONG done, ULONGLONG total) {}
    virtual void OnWriteProgress64(ULONGLONG done, ULONGLONG total) {}
    virtual void OnProgress32(DWORD done, DWORD total) {}
    virtual void OnEvent14() {}
    virtual void OnEvent15() {}
    virtual void OnEvent16() {}
    virtual void OnEvent17() {}
    virtual void OnEvent18(DWORD a0, DWORD b0) {}
    virtual void OnEvent19(DWORD a0, DWORD b0) {}
    virtual void OnEvent20(DWORD a0) {}
    virtual void OnEvent21() {}
    virtual void OnEvent22() {}
    virtual void OnEvent23() {}
    virtual void OnEvent24() {}
    virtual void OnEvent25() {}
    virtual void OnEvent26(DWORD a0, DWORD b0) {}
    virtual void OnEvent27(DWORD a0, const void* b) {}
    virtual void OnEvent28(DWORD b0, DWORD b1) {}
    virtual void OnUnknownEvent(DWORD event, void* a, void* b) {}  // slot 30

    // The plain callback every library object is created with (context: the object).
    static void OPTAVO_CALL OnLibraryCallback(DWORD event, void* context, void* a, void* b);
    void Dispatch(DWORD event, void* a, void* b);

    HRESULT AddChainedCallback(CallbackObject* obj);
    HRESULT RemoveChainedCallback(CallbackObject* obj);

protected:
    BYTE m_bThrottle;
    double m_LastRatio11 = -1.0, m_LastRatio12 = -1.0, m_LastRatio13 = -1.0;
    CallbackObject* m_pForward;
    std::list<CallbackObject*> m_Chained;
};

// "EN_NAME: text" of an error number, or "<n>: <unknown EN>".
CString ErrorNumberText(DWORD en);
// Single-speed transfer rate (KB/s) of a medium type.
double SpeedUnitOfMedium(DWORD mediumType);

// List of sources for the CUE writers (zeroed on construction).
struct CueFileList : CueFileListRecord {
    CueFileList() { memset(static_cast<CueFileListRecord*>(this), 0, sizeof(CueFileListRecord)); }
    // Index of the new entry, or -1 when the list is full.
    int AddFile(LPCSTR path, bool optionA, bool optionB);
};

// One disc drive of the library, every library function behind one wrapper operation.
class BurnerGrabber : public CallbackObject, public KWF::ProtectedObj {
public:
    BurnerGrabber(CallbackObject* forward, ActiveOperation* op);
    ~BurnerGrabber() override;

    virtual HRESULT RefreshDeviceInfo(const OptavoDeviceAddress& address);  // slot 31

    bool Open(const OptavoDeviceAddress& address, DWORD mode, bool refresh);
    bool Close();
    bool IsOpen() const { return m_bOpen.load() && m_hDevice.load() != nullptr; }

    bool GetDeviceName(const OptavoDeviceAddress& address, CString& name);
    ULONGLONG GetWavSize(LPCSTR path);
    bool Inquiry(CString& vendor, CString& product, CString& revision, DWORD* cacheSize);
    bool GetMediaCapabilities(bool* c0, bool* c1, bool* c2, bool* c3, bool* c4, bool* c5, bool* c6, bool* c7, bool* c8,
                              bool* c9);
    bool GetMediaCapabilitiesEx(bool* c0, bool* c1, bool* c2, bool* c3, bool* result = nullptr);
    bool TestUnitReady();
    bool GetBufferUnderrunProtection(bool* enabled, bool* supported);
    bool SetBufferUnderrunProtection(bool on);
    bool SetSpeeds(DWORD readKBs, DWORD writeKBs);
    bool GetSpeeds(DWORD* curRead, DWORD* maxRead, DWORD* curWrite, DWORD* maxWrite);
    bool OptimumPowerCalibration();
    bool WriteTrackListSessionAtOnce(const AudioTrackList* list, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
    bool BurnXmdImage(LPCSTR path, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
    bool WriteTreeTrackAtOnce(FileTree* tree, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
    bool BurnImageFile(LPCSTR path, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
    bool BurnCueDiscAtOncePQ(const CueFileList* list, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5, DWORD v6);
    bool BurnCueDiscAtOnceRawPW(const CueFileList* list, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5, DWORD v6);
    bool WriteTreeDiscAtOncePQ(FileTree* tree, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
    bool WriteTreeDiscAtOnceRawPW(FileTree* tree, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
    bool BurnVcdFromCueSessionAtOnce(LPCSTR cuePath, DWORD v1, DWORD v2, DWORD v3);
    bool WriteImage(LPCSTR path, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
    bool CloseSession();
    bool Eject();
    bool EraseDisc(DWORD mode);
    bool ReadTrackInformation(DWORD track, OptavoTrackInformation* info);
    bool ReadDiscInformation(OptavoDiscInformation* info);
    bool GetWriteModes(bool* m0, bool* m1, bool* m2, bool* m3);
    DWORD GetMediumType();
    bool Abort();
    // True when nothing is written on the disc: a mounted disc (medium type 9) holds no entry
    // in its drive's root, any other has no written blocks in its last track.
    bool IsMediumEmpty();

    CString FormatLastError() const;
    CString GetLastErrorText() const { return FormatLastError(); }
    static CString GetLastErrorText(const BurnerGrabber* grabber)
    {
        return grabber ? grabber->FormatLastError() : CString();
    }

    DWORD GetErrorNumber() const { return m_EN; }
    DWORD GetSystemError() const { return m_SE; }
    LPCSTR GetErrorText() const { return m_ET; }
    const CDB_FAILURE_INFORMATION& GetCdbFailure() const { return m_Cdb; }
    const DeviceInfo& GetDeviceInfo() const { return m_DeviceInfo; }
    OptavoDeviceAddress GetAddress() const { return m_Address; }
    OPTAVO_HANDLE GetHandle() const { return m_hDevice.load(); }
    ActiveOperation* GetActiveOperation() const { return m_pActiveOp; }

protected:
    // The wrapper protocol: lock, claim, preconditions, clear, call, release.
    template <class F>
    bool Call(bool needOpen, bool preconditions, F&& call, bool takeEn = true);
    void ClearError();
    bool NoLibrary();

    DeviceInfo m_DeviceInfo;
    std::atomic<bool> m_bOpen{false};
    OptavoDeviceAddress m_Address{0xFF, 0xFF, 0xFF, 0xFF};
    std::atomic<OPTAVO_HANDLE> m_hDevice{nullptr};
    DWORD m_EN = 0;
    DWORD m_SE = 0;
    char m_ET[1024] = {};
    CDB_FAILURE_INFORMATION m_Cdb = {};
    ActiveOperation* m_pActiveOp;
};

// An item of a tree: the library's item handle (0: none) and its tree.
struct TreeItemRef {
    DWORD item;
    FileTree* tree;
};

// A file tree of the library: items, the image layout, the image bytes.
class FileTree : public CallbackObject, public KWF::ReportingObject {
public:
    typedef void (*ProgressFunction)(DWORD, DWORD);

    FileTree(CallbackObject* forward, ActiveOperation* op, int value);
    ~FileTree() override;

    void OnTreeEvent(const void* a, const void* b) override;

    bool Create(DWORD v1, DWORD v2, DWORD v3, DWORD v4, bool flag);
    bool Close();
    bool AddItem(LPCSTR source, LPCSTR target, DWORD parent, DWORD kind);
    DWORD GetDirectoryDepth();
    bool BuildImageLayout(DWORD v1, DWORD v2, DWORD v3, DWORD v4, LPCSTR identifier, LPCSTR volumeLabel);
    ULONGLONG GetImageSize();
    bool BeginImageRead();
    bool ReadImageBlocks(DWORD count, void* buffer);
    TreeItemRef GetRootItem();
    TreeItemRef GetFirstChild(DWORD item);
    TreeItemRef GetNextChild(DWORD parent, DWORD item);
    bool GetItemNames(DWORD item, CString& source, CString& target, CString& third);
    bool Abort();

    // Writes the image of the tree into an ISO file: 0, E_INVALIDARG, E_FAIL, a result of a
    // system error, or 0x41306 when cancelled. Never leaves a partly written file behind, and a
    // file that was there is only replaced by a complete image.
    HRESULT WriteIsoImage(LPCSTR path, DWORD value, LPCSTR identifier, LPCSTR volumeLabel);

    // Hands the library tree to another object: the receiver closes it.
    OPTAVO_HANDLE DetachHandle()
    {
        OPTAVO_HANDLE h = m_hTree.exchange(nullptr);
        return h;
    }
    void AttachHandle(OPTAVO_HANDLE h)
    {
        Close();
        m_hTree = h;
    }
    OPTAVO_HANDLE GetHandle() const { return m_hTree.load(); }

    DWORD GetErrorNumber() const { return m_EN; }
    DWORD GetSystemError() const { return m_SE; }
    LPCSTR GetErrorText() const { return m_ET; }
    void SetProgressFunction(ProgressFunction fn) { m_pfnProgress = fn; }

protected:
    template <class F>
    bool Call(F&& call, bool takeEn = true);
    bool NoLibrary();

    std::atomic<OPTAVO_HANDLE> m_hTree{nullptr};
    DWORD m_EN = 0;
    DWORD m_SE = 0;
    char m_ET[1024] = {};
    ActiveOperation* m_pActiveOp;
    ProgressFunction m_pfnProgress = nullptr;
    DWORD m_dwReserved[4] = {};
    DWORD m_dwBlockSize = 2048;
    DWORD m_dwReserved2 = 0;
    int m_nValue;
    bool m_bDepthLimit = false;
};

}  // namespace Optavo
