// Optavo disc library: the records and functions shared by the library (Optavo.dll) and
// the program's wrapper. The program never links against the library: it loads the module
// on first use and looks the functions up by the names declared here.
#pragma once

#include <windows.h>
#include <stddef.h>

#ifdef OPTAVO_BUILD
#define OPTAVO_API extern "C" __declspec(dllexport)
#else
#define OPTAVO_API extern "C"
#endif
#define OPTAVO_CALL __cdecl

// Error numbers (EN) of the library.
enum OptavoErrorNumber : DWORD {
    OPTAVO_EN_SUCCESS = 0,
    OPTAVO_EN_FAILURE = 1,
    OPTAVO_EN_INVALID_INPUT_PARAMETER = 2,
    OPTAVO_EN_INVALID_STATE = 3,
    OPTAVO_EN_MEMORY_ALLOCATION_FAILED = 4,
    OPTAVO_EN_SYSTEM_CALL_FAILED = 5,
    OPTAVO_EN_SCSI_TRANSPORT_FAILED = 6,
    OPTAVO_EN_SCSI_DEVICE_BUSY = 7,
    OPTAVO_EN_SCSI_CDB_FAILED = 8,
    OPTAVO_EN_SCSI_DEVICE_INVALID_TYPE = 9,
    OPTAVO_EN_INVALID_RESPONSE = 10,
    OPTAVO_EN_BUFFER_UNDERRUN = 11,
    OPTAVO_EN_INVALID_EXCEPTION = 12,
    OPTAVO_EN_ACCESS_TO_FEATURE_DENIED = 13,
    OPTAVO_EN_USER_EXCEPTION = 14,
    OPTAVO_EN_PATH_TOO_LONG = 15,
    OPTAVO_EN_UNDER_CONSTRUCTION = 16,
    OPTAVO_EN_NOT_FOUND = 17,
    OPTAVO_EN_FILE_TOO_BIG = 18,
    OPTAVO_EN_NOT_IMPLEMENTED = 19,
    OPTAVO_EN_RANGE = 20,
};

// Library events (first argument A, second B).
enum OptavoEvent : DWORD {
    OPTAVO_EVENT_TREE = 3,               // A[0] items added so far, B[0] folders added so far
    OPTAVO_EVENT_DEVICE_FOUND = 10,      // A: OptavoDeviceRecord
    OPTAVO_EVENT_PROGRESS64 = 11,        // A: total (64-bit), B: done (64-bit)
    OPTAVO_EVENT_WRITE_PROGRESS64 = 12,  // A: total, B: done (64-bit, in 2048-byte blocks)
    OPTAVO_EVENT_PROGRESS32 = 13,        // A[0]: total, B[0]: done
    OPTAVO_EVENT_WRITE_DONE = 25,        // once per write call, after the data, before the session is closed
};

// Medium type codes.
enum OptavoMediumType : DWORD {
    OPTAVO_MEDIUM_NONE = 0,
    OPTAVO_MEDIUM_CDROM = 1,
    OPTAVO_MEDIUM_CDR = 2,
    OPTAVO_MEDIUM_CDRW = 3,
    OPTAVO_MEDIUM_DVDROM = 4,
    OPTAVO_MEDIUM_DVDR = 5,
    OPTAVO_MEDIUM_DVDRW = 6,
    OPTAVO_MEDIUM_DVDPR = 7,
    OPTAVO_MEDIUM_DVDPRW = 8,
    OPTAVO_MEDIUM_DVDRAM = 9,  // mounted by the system as a drive letter
    OPTAVO_MEDIUM_DVDPR_DL = 13,
    OPTAVO_MEDIUM_DVDR_DL = 14,
};

// Item kinds of Optavo_FileTree_AddItem.
enum OptavoItemKind : DWORD {
    OPTAVO_ITEM_FOLDER = 0,       // an empty folder, no source
    OPTAVO_ITEM_FOLDER_TREE = 1,  // a folder of the hard disc with everything below it
    OPTAVO_ITEM_FILE = 2,         // one file of the hard disc
};

typedef void* OPTAVO_HANDLE;
typedef void(OPTAVO_CALL* OptavoCallback)(DWORD event, void* context, void* a, void* b);

#pragma pack(push, 1)

struct OptavoDeviceAddress {
    BYTE port, path, target, lun;
};
static_assert(sizeof(OptavoDeviceAddress) == 4);

// Details of a failed command (valid only when bValid is set).
struct CDB_FAILURE_INFORMATION {
    BYTE bValid;
    BYTE bCdbLength;
    BYTE Cdb[16];
    BYTE bSenseLength;
    BYTE Sense[32];
    BYTE bTransportStatus;
    BYTE bTargetStatus;
    BYTE bHostAdapterStatus;
};
static_assert(sizeof(CDB_FAILURE_INFORMATION) == 54);
static_assert(offsetof(CDB_FAILURE_INFORMATION, bSenseLength) == 18);
static_assert(offsetof(CDB_FAILURE_INFORMATION, bTransportStatus) == 51);

// Record of event 10: a kind byte, then the address.
struct OptavoDeviceRecord {
    BYTE kind;
    OptavoDeviceAddress address;
    char deviceName[257];
};
static_assert(sizeof(OptavoDeviceRecord) == 262);
static_assert(offsetof(OptavoDeviceRecord, address) == 1);

#define OPTAVO_MAX_TRACKS 99

struct AudioTrackEntry {
    BYTE flags[3];  // 1, 0, 0
    DWORD reserved0;
    DWORD pregapFrames;  // 1/75 s
    DWORD reserved1;
    char path[260];
    DWORD reserved2[3];
};
static_assert(sizeof(AudioTrackEntry) == 287);
static_assert(offsetof(AudioTrackEntry, path) == 15);

struct AudioTrackList {
    DWORD count;
    AudioTrackEntry tracks[OPTAVO_MAX_TRACKS];
    // The session's settings: flags[2] and reserved0 carry the single-track setting (reserved0
    // is 2 for a list of one track, else 0).
    AudioTrackEntry session;
    DWORD reserved[2];
};
static_assert(offsetof(AudioTrackList, tracks) == 4);
static_assert(offsetof(AudioTrackList, session) == 4 + 99 * 287);
static_assert(offsetof(AudioTrackList, session.reserved0) == 4 + 99 * 287 + 3);
static_assert(sizeof(AudioTrackList) == 4 + 100 * 287 + 8);

#define CUE_FILE_LIST_MAX 100

struct CueFileEntry {
    BYTE reserved0[8];
    char path[260];
    BYTE reserved1[4];
    BYTE optionA;
    BYTE optionB;
    BYTE reserved2[4];
};
static_assert(sizeof(CueFileEntry) == 278);
static_assert(offsetof(CueFileEntry, optionA) == 272);

struct CueFileListRecord {
    DWORD count;
    CueFileEntry entries[CUE_FILE_LIST_MAX];
};
static_assert(sizeof(CueFileListRecord) == 4 + 100 * 278);

// 33-byte disc information.
struct OptavoDiscInformation {
    BYTE length;      // 32
    BYTE discStatus;  // 0 empty, 1 appendable, 2 complete, 3 other
    BYTE lastSessionStatus;
    BYTE erasable;
    DWORD sessionCount;
    DWORD trackCount;
    DWORD usedBlocks;
    DWORD freeBlocks;
    DWORD mediumType;
    DWORD reserved[2];
    BYTE reserved2;
};
static_assert(sizeof(OptavoDiscInformation) == 33);

// 28-byte track information.
struct OptavoTrackInformation {
    BYTE length;  // 27
    BYTE trackNumber;
    BYTE sessionNumber;
    BYTE dataMode;
    DWORD trackStart;
    DWORD trackSize;
    DWORD nextWritable;
    DWORD writtenBlocks;  // blocks written on the disc; 0 on an empty disc
    DWORD freeBlocks;
    DWORD reserved;
};
static_assert(sizeof(OptavoTrackInformation) == 28);
static_assert(offsetof(OptavoTrackInformation, writtenBlocks) == 16);

#pragma pack(pop)

// ---- functions the program calls --------------------------------------------------------
// The common error arguments: error text buffer, its size, system error out, and (drives
// only) the failure record of the last command.
#define OPTAVO_ERR char *et, DWORD etSize, DWORD *se
#define OPTAVO_ERRC char *et, DWORD etSize, DWORD *se, CDB_FAILURE_INFORMATION *cdb

OPTAVO_API DWORD OPTAVO_CALL Optavo_CloseHandle(OPTAVO_HANDLE* handle);
OPTAVO_API DWORD OPTAVO_CALL Optavo_EnumerateDevices(DWORD mode, DWORD flags, OptavoCallback cb, void* context);
OPTAVO_API DWORD OPTAVO_CALL Optavo_GetDeviceNameOfAddress(BYTE port, BYTE path, BYTE target, BYTE lun, char* name257);
OPTAVO_API DWORD OPTAVO_CALL Optavo_GetWAVSize(const char* path, OPTAVO_ERR, DWORD* size);

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Open(OPTAVO_HANDLE* handle, OPTAVO_ERRC, OptavoCallback cb,
                                                           void* context, BYTE port, BYTE path, BYTE target, BYTE lun,
                                                           DWORD mode);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Inquiry(OPTAVO_HANDLE h, char* vendor, char* product,
                                                              char* revision, DWORD* cacheSize);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetMediaCapabilities(OPTAVO_HANDLE h, OPTAVO_ERRC, BYTE* caps10);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetMediaCapabilitiesEx(OPTAVO_HANDLE h, OPTAVO_ERRC, BYTE* caps4);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_TestUnitReady(OPTAVO_HANDLE h, OPTAVO_ERRC);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetBufferUnderrunProtection(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                                  BYTE* enabled, BYTE* supported);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SetBufferUnderrunProtection(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                                  BYTE on);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SetSpeeds(OPTAVO_HANDLE h, OPTAVO_ERRC, DWORD readKBs,
                                                                DWORD writeKBs);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetSpeeds(OPTAVO_HANDLE h, OPTAVO_ERRC, DWORD* curRead,
                                                                DWORD* maxRead, DWORD* curWrite, DWORD* maxWrite);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_OptimumPowerCalibration(OPTAVO_HANDLE h, OPTAVO_ERRC);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                                 const AudioTrackList* list, DWORD v1,
                                                                                 DWORD v2, DWORD v3, DWORD v4,
                                                                                 DWORD v5);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_BurnXmdImage(OPTAVO_HANDLE h, OPTAVO_ERRC, const char* path,
                                                                   DWORD v3, DWORD v4, DWORD v5, DWORD v1, DWORD v2);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                          OPTAVO_HANDLE tree, DWORD v1, DWORD v2,
                                                                          DWORD v3, DWORD v4, DWORD v5);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_BurnImageFile(OPTAVO_HANDLE h, OPTAVO_ERRC, const char* path,
                                                                    DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOncePQfromCUE(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                          const CueFileListRecord* list, DWORD v1,
                                                                          DWORD v2, DWORD v3, DWORD v4, DWORD v5,
                                                                          DWORD v6);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWfromCUE(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                             const CueFileListRecord* list, DWORD v1,
                                                                             DWORD v2, DWORD v3, DWORD v4, DWORD v5,
                                                                             DWORD v6);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOncePQFromTree(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                           OPTAVO_HANDLE tree, DWORD v1, DWORD v2,
                                                                           DWORD v3, DWORD v4, DWORD v5);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                              OPTAVO_HANDLE tree, DWORD v1, DWORD v2,
                                                                              DWORD v3, DWORD v4, DWORD v5);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                              const char* cuePath, DWORD v1, DWORD v2,
                                                                              DWORD v3);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_WriteImage(OPTAVO_HANDLE h, OPTAVO_ERRC, const char* path,
                                                                 DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_CloseSession(OPTAVO_HANDLE h, OPTAVO_ERRC);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Eject(OPTAVO_HANDLE h, OPTAVO_ERRC);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Erase(OPTAVO_HANDLE h, OPTAVO_ERRC, DWORD mode);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_ReadTrackInformation(OPTAVO_HANDLE h, OPTAVO_ERRC, DWORD track,
                                                                           OptavoTrackInformation* info);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_ReadDiscInformation(OPTAVO_HANDLE h, OPTAVO_ERRC,
                                                                          OptavoDiscInformation* info);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetWriteModes(OPTAVO_HANDLE h, OPTAVO_ERRC, BYTE* modes4);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetMediumType(OPTAVO_HANDLE h);
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Abort(OPTAVO_HANDLE h);

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_Create(OPTAVO_HANDLE* handle, OPTAVO_ERR, OptavoCallback cb, void* context,
                                                    DWORD v1, DWORD v2, DWORD v3, DWORD v4);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_AddItem(OPTAVO_HANDLE h, OPTAVO_ERR, const char* source,
                                                     const char* target, DWORD kind, DWORD* parentItem);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetDirectoryDepth(OPTAVO_HANDLE h);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_BuildImageLayout(OPTAVO_HANDLE h, OPTAVO_ERR, DWORD startBlock,
                                                              DWORD maxDepth, DWORD joliet, DWORD options,
                                                              const char* applicationId, const char* volumeId);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetImageSize(OPTAVO_HANDLE h, DWORD* high);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_BeginImageRead(OPTAVO_HANDLE h, OPTAVO_ERR);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_ReadImageBlocks(OPTAVO_HANDLE h, OPTAVO_ERR, DWORD count, void* buffer);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetRootItem(OPTAVO_HANDLE h);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetFirstChild(OPTAVO_HANDLE h, DWORD item);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetNextChild(OPTAVO_HANDLE h, DWORD parent, DWORD item);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetItemNames(OPTAVO_HANDLE h, DWORD item, char* source260, char* target260,
                                                          char* isoName260);
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_Abort(OPTAVO_HANDLE h);

// ---- test support (not called by the program) -------------------------------------------
// Loads the virtual drives from an INI file (the default is the file named by the environment
// variable OPTAVO_CONFIG, else "Optavo.ini" beside the library). Every drive takes the media state of the file;
// a drive listed before under the same address keeps its open handles (a swapped disc).
OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_LoadConfig(const char* path);
// Makes the next `count` calls of the named function (e.g. "Optavo_FileTree_ReadImageBlocks")
// fail with this record (count -1: every call). A null function name clears every injection.
OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_InjectError(const char* function, DWORD en, DWORD se, const char* text,
                                                     const CDB_FAILURE_INFORMATION* cdb, LONG count);
// Copies the call log (one line per call: function name and arguments) into the buffer;
// returns the length of the whole log. `clear` empties the log afterwards.
OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_GetCallLog(char* buffer, DWORD size, BOOL clear);
// Makes Optavo_FileTree_ReadImageBlocks wait the given milliseconds per call, and burning a
// tree per 1 MiB written (for cancel tests).
OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_SetReadDelay(DWORD ms);
// Test hook: a write delay per MiB written (0: none).
OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_SetWriteDelay(DWORD msPerMiB);
// Makes Optavo_EnumerateDevices wait the given milliseconds before it reports the drives
// (holding none of the library's locks meanwhile).
OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_SetEnumDelay(DWORD ms);

#undef OPTAVO_ERR
#undef OPTAVO_ERRC
