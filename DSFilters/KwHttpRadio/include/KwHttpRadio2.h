// Control contract of the network radio source filter "KW Http Radio": the interface
// IKWHttpRadio2, the station-information record handed to the owner with every
// notification, the state block, the callback type, the posted message and the
// notification codes. Included by the filter module and by the programs that drive it;
// the record crosses the module boundary and is copied byte for byte, so its layout is fixed.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <cstddef>
#include <cstdint>

// ---- station-information record ------------------------------------------------------

enum : int
{
    HTTPRADIO_TEXT_SIZE = 4080,      // every text area of the record
    HTTPRADIO_TAG_COUNT = 10,        // tag texts, in the order of HttpRadioTag
    HTTPRADIO_LANGUAGE_SIZE = 20,
    HTTPRADIO_PATH_SIZE = 260,
};

// Order of the tag texts (Vorbis comment names; an MP3 stream fills the first two from
// the fields of its stream title).
enum HttpRadioTag : int
{
    HTTPRADIO_TAG_ARTIST = 0,
    HTTPRADIO_TAG_TITLE,
    HTTPRADIO_TAG_VERSION,
    HTTPRADIO_TAG_TRACKNUMBER,
    HTTPRADIO_TAG_PERFORMER,
    HTTPRADIO_TAG_COPYRIGHT,
    HTTPRADIO_TAG_LICENSE,
    HTTPRADIO_TAG_ORGANIZATION,
    HTTPRADIO_TAG_GENRE,
    HTTPRADIO_TAG_DESCRIPTION,
};

// Index of the state bytes (record bytes 77860..77867, HttpRadioState bytes 0..7).
enum HttpRadioStateByte : int
{
    HTTPRADIO_STATE_CONNECTING = 0,  // reader thread connecting
    HTTPRADIO_STATE_RUNNING = 1,     // stream format accepted, stream running
    HTTPRADIO_STATE_OWNER = 2,       // never written by the filter (owner's mute flag)
    HTTPRADIO_STATE_RECORDING = 3,   // recording on
    HTTPRADIO_STATE_TO_FILE = 4,     // the current title goes to a file
    HTTPRADIO_STATE_NEW_FILE = 5,    // new file requested
    HTTPRADIO_STATE_TEMP_COPIES = 6, // save temporary copies
    HTTPRADIO_STATE_STOPPING = 7,    // stopping
};

#pragma pack(push, 1)
struct HttpRadioStationInfo
{
    char     szStationName[HTTPRADIO_TEXT_SIZE];  // "icy-name" (Ogg: taken from the URL)
    char     szGenre[HTTPRADIO_TEXT_SIZE];        // "icy-genre"
    char     szUrl[HTTPRADIO_TEXT_SIZE];          // "icy-url" (Ogg: the stream URL)
    char     szContentType[HTTPRADIO_TEXT_SIZE];  // "content-type"
    char     szBitrate[HTTPRADIO_TEXT_SIZE];      // "icy-br"
    char     szNotice1[HTTPRADIO_TEXT_SIZE];      // "icy-notice1"
    char     szNotice2[HTTPRADIO_TEXT_SIZE];      // "icy-notice2"
    int32_t  nBitrate;                            // kbit/s
    int32_t  nChannels;
    int32_t  nSampleRate;                         // Hz, -1 until known
    int32_t  nReserved1;                          // -1
    int32_t  nReserved2;                          // -1
    int32_t  nReserved3;                          // 0
    char     szLanguage[HTTPRADIO_LANGUAGE_SIZE]; // language of an Ogg stream
    char     szTags[HTTPRADIO_TAG_COUNT][HTTPRADIO_TEXT_SIZE];
    char     szStreamTitle[HTTPRADIO_TEXT_SIZE];
    char     szReserved[HTTPRADIO_TEXT_SIZE];
    int32_t  nTagsState;                          // 2 once the tag texts were refreshed
    int32_t  nNotifyCode;                         // code of the notification being sent
    GUID     guidSession;
    char     szFilePath[HTTPRADIO_PATH_SIZE];
    uint32_t nFileSize;
    uint64_t nBytesReceived;
    uint8_t  state[8];                            // HttpRadioStateByte
    uint8_t  bOutputActive;
};

// GetState's copy of the state bytes (byte 4 is left as the caller had it).
struct HttpRadioState
{
    uint8_t state[8];
};
#pragma pack(pop)

static_assert(sizeof(HttpRadioStationInfo) == 77869);
static_assert(offsetof(HttpRadioStationInfo, szStationName) == 0);
static_assert(offsetof(HttpRadioStationInfo, szGenre) == 4080);
static_assert(offsetof(HttpRadioStationInfo, szUrl) == 8160);
static_assert(offsetof(HttpRadioStationInfo, szContentType) == 12240);
static_assert(offsetof(HttpRadioStationInfo, szBitrate) == 16320);
static_assert(offsetof(HttpRadioStationInfo, szNotice1) == 20400);
static_assert(offsetof(HttpRadioStationInfo, szNotice2) == 24480);
static_assert(offsetof(HttpRadioStationInfo, nBitrate) == 28560);
static_assert(offsetof(HttpRadioStationInfo, nChannels) == 28564);
static_assert(offsetof(HttpRadioStationInfo, nSampleRate) == 28568);
static_assert(offsetof(HttpRadioStationInfo, nReserved1) == 28572);
static_assert(offsetof(HttpRadioStationInfo, nReserved2) == 28576);
static_assert(offsetof(HttpRadioStationInfo, nReserved3) == 28580);
static_assert(offsetof(HttpRadioStationInfo, szLanguage) == 28584);
static_assert(offsetof(HttpRadioStationInfo, szTags) == 28604);
static_assert(offsetof(HttpRadioStationInfo, szStreamTitle) == 69404);
static_assert(offsetof(HttpRadioStationInfo, szReserved) == 73484);
static_assert(offsetof(HttpRadioStationInfo, nTagsState) == 77564);
static_assert(offsetof(HttpRadioStationInfo, nNotifyCode) == 77568);
static_assert(offsetof(HttpRadioStationInfo, guidSession) == 77572);
static_assert(offsetof(HttpRadioStationInfo, szFilePath) == 77588);
static_assert(offsetof(HttpRadioStationInfo, nFileSize) == 77848);
static_assert(offsetof(HttpRadioStationInfo, nBytesReceived) == 77852);
static_assert(offsetof(HttpRadioStationInfo, state) == 77860);
static_assert(offsetof(HttpRadioStationInfo, bOutputActive) == 77868);
static_assert(sizeof(HttpRadioState) == 8);

// A record behind the critical section that guards it: the filter keeps its own record
// this way, and the owner's buffer for WM_HTTPRADIO_NOTIFY has the same layout (the owner
// initialises the critical section; the filter holds it while it copies the record in).
struct HttpRadioInfoBlock
{
    CRITICAL_SECTION     lock;
    HttpRadioStationInfo info;
};
static_assert(offsetof(HttpRadioInfoBlock, info) == sizeof(CRITICAL_SECTION));

// ---- callback, message ---------------------------------------------------------------

// Called with the filter's record (valid only during the call) and the owner's user data;
// a negative result asks the filter to give up the step that sent the notification.
typedef LONG (STDMETHODCALLTYPE* HttpRadioNotifyCallback)(const HttpRadioStationInfo* info, void* userData);

// Posted when SetCallback was given a buffer and a window: wParam the notification code,
// lParam the owner's HttpRadioInfoBlock holding a copy of the record.
constexpr UINT WM_HTTPRADIO_NOTIFY = WM_USER + 201; // 1225

// ---- notification codes --------------------------------------------------------------

enum HttpRadioNotifyCode : int
{
    HTTPRADIO_CONNECTING = 1226,
    HTTPRADIO_TITLE_CHANGED = 1227,
    HTTPRADIO_STARTED = 1228,
    HTTPRADIO_STOPPED = 1229,
    HTTPRADIO_THREAD_ENDED = 1230,
    HTTPRADIO_FILTER_RUN = 1231,
    HTTPRADIO_FILTER_STOP = 1232,
    HTTPRADIO_RECORD_ON = 1233,
    HTTPRADIO_RECORD_OFF = 1234,
    HTTPRADIO_NEW_FILE = 1235,
    HTTPRADIO_FILE_CHANGED = 1236,
    HTTPRADIO_FILE_CLOSED = 1237,
    HTTPRADIO_REDIRECTED = 1245,

    // Error range: a code from here means that the reader thread is about to end.
    HTTPRADIO_ERROR_FIRST = 1264,
    WM_DSLIB_ERROR_URL = 1265,                   // not sent (every URL splits)
    WM_DSLIB_ERROR_INTERNET_OPEN = 1266,
    WM_DSLIB_ERROR_CONNECT = 1267,
    WM_DSLIB_ERROR_STOPPED = 1268,
    WM_DSLIB_ERROR_STATUS_CALLBACK = 1269,
    WM_DSLIB_ERROR_OPEN_REQUEST = 1270,
    WM_DSLIB_ERROR_TIMEOUT = 1271,
    WM_DSLIB_ERROR_NO_HANDLE = 1272,
    WM_DSLIB_ERROR_ADD_HEADERS = 1273,
    WM_DSLIB_ERROR_SEND_REQUEST = 1274,
    WM_DSLIB_ERROR_READ = 1275,
    WM_DSLIB_ERROR_FORMAT = 1276,
    WM_DSLIB_ERROR_SAVER = 1277,
    WM_DSLIB_ERROR_PIN = 1278,
    WM_DSLIB_ERROR_SAVE_WRITE = 1279,
    WM_DSLIB_ERROR_DELIVER = 1280,
    WM_DSLIB_ERROR_NO_DATA = 1281,
    WM_DSLIB_ERROR_NOT_ICY = 1282,
    WM_DSLIB_ERROR_ICY_HEADER = 1283,
    WM_DSLIB_ERROR_ICY_METAINT = 1284,
    WM_DSLIB_ERROR_SIZE_LIMIT = 1285,            // set by the owner in its own copy only
    WM_DSLIB_ERROR_NO_FILE = 1286,
    WM_DSLIB_ERROR_ICY_HEADER_SERVER_FULL = 1287,
    WM_DSLIB_ERROR_FORMAT_NOT_ALLOWED = 1288,
    HTTPRADIO_ERROR_LAST = 1323,
};

inline bool HttpRadioIsErrorCode(int code)
{
    return code >= HTTPRADIO_ERROR_FIRST && code <= HTTPRADIO_ERROR_LAST;
}

// Allowed-format mask of SetAllowedFormats.
enum : DWORD
{
    HTTPRADIO_FORMAT_MP3 = 1,
    HTTPRADIO_FORMAT_OGG = 2,
};

// ---- the interface -------------------------------------------------------------------

// {B585BCE0-F547-4BD6-B3E6-B93CF1879BD9}
inline constexpr IID IID_IKWHttpRadio2 =
    {0xB585BCE0, 0xF547, 0x4BD6, {0xB3, 0xE6, 0xB9, 0x3C, 0xF1, 0x87, 0x9B, 0xD9}};
// Class id of the filter "KW Http Radio": {D5812EF0-F6AD-4BD5-A08B-9463F58A945F}
inline constexpr CLSID CLSID_KWHttpRadio =
    {0xD5812EF0, 0xF6AD, 0x4BD5, {0xA0, 0x8B, 0x94, 0x63, 0xF5, 0x8A, 0x94, 0x5F}};

// Strings are single-byte, NUL-terminated, in the system code page. Slot numbers count
// QueryInterface, AddRef and Release as 0 to 2.
struct IKWHttpRadio2 : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetState(HttpRadioState* state) = 0;                        // 3
    virtual HRESULT STDMETHODCALLTYPE SetCallback(HttpRadioInfoBlock* buffer, HWND window,
                                                  void* userData, HttpRadioNotifyCallback callback) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE SetEvents(HANDLE started, HANDLE failed) = 0;              // 5
    virtual HRESULT STDMETHODCALLTYPE GetSessionGuid(GUID* guid) = 0;                             // 6
    virtual HRESULT STDMETHODCALLTYPE SetDefFileName(const char* name) = 0;                       // 7
    virtual HRESULT STDMETHODCALLTYPE SetTimeStampFormat(const char* format) = 0;                 // 8
    virtual HRESULT STDMETHODCALLTYPE SetTrackSplitting(LONG mode, LONG value) = 0;              // 9
    virtual HRESULT STDMETHODCALLTYPE SetRecording(BOOL on, BOOL newFile) = 0;                    // 10
    virtual HRESULT STDMETHODCALLTYPE AddFilterListEntry(LONG field, const char* text, LONG mode) = 0; // 11
    virtual HRESULT STDMETHODCALLTYPE ClearFilterList(LONG field) = 0;                            // 12
    virtual HRESULT STDMETHODCALLTYPE SetPathForSaving(const char* folder, const char* pattern) = 0; // 13
    virtual HRESULT STDMETHODCALLTYPE SetSecondFolder(const char* folder, BOOL enable) = 0;       // 14
    virtual HRESULT STDMETHODCALLTYPE SetStreamTitlePattern(const char* pattern) = 0;             // 15
    virtual HRESULT STDMETHODCALLTYPE SetPreceedingSucceedingTime(LONG secondsBefore, LONG secondsAfter) = 0; // 16
    virtual HRESULT STDMETHODCALLTYPE SetUrl(const char* url) = 0;                                // 17
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;                                                // 18
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                                 // 19
    virtual HRESULT STDMETHODCALLTYPE SetSaveTempCopies(BOOL on) = 0;                             // 20
    virtual HRESULT STDMETHODCALLTYPE SetTimeout(DWORD milliseconds) = 0;                         // 21
    virtual HRESULT STDMETHODCALLTYPE AddIgnoreListEntry(const char* text, LONG position) = 0;    // 22
    virtual HRESULT STDMETHODCALLTYPE SetForcedSaverType(LONG type) = 0;                          // 23
    virtual HRESULT STDMETHODCALLTYPE SetExpectedBitrate(LONG kbps) = 0;                          // 24
    virtual HRESULT STDMETHODCALLTYPE SetAllowedFormats(DWORD mask) = 0;                          // 25
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IKWHttpRadio2, 0xB585BCE0, 0xF547, 0x4BD6, 0xB3, 0xE6, 0xB9, 0x3C, 0xF1, 0x87, 0x9B, 0xD9)
#endif
