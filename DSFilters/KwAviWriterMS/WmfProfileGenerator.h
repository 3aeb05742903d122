// The Windows Media profile of the writer: built from the stream records a client gives
// through IAviWriterMSAsfConfig, either by choosing a matching codec format of the run
// time or by describing a stream passed through unchanged; kept so that it can be built
// again once MPEG-4 codec data is known.
#pragma once
#include <windows.h>
#include <mmreg.h>

#include "DSFSimpleBuffer.h"
#include "WmfApi.h"

#include <cstddef>
#include <memory>
#include <vector>

// Audio stream record (384 bytes). The format pointer takes 8 bytes on 64-bit Windows; the
// record keeps its size.
struct WmfAudioStreamConfig {
    DWORD size;                 // 384
    DWORD kind;                 // non-zero: Windows Media audio codec; 0: passed through
    DWORD formatTag;            // of the wanted codec format
    BYTE reserved12[12];
    WCHAR name[80];
    WCHAR description[80];
    BYTE reserved344[28];
    DWORD formatSize;
    union {
        WAVEFORMATEX* format;   // deep-copied when the record is stored
        BYTE formatSlot[8];
    };
};
static_assert(sizeof(WmfAudioStreamConfig) == 384, "audio record");
static_assert(offsetof(WmfAudioStreamConfig, formatTag) == 8 && offsetof(WmfAudioStreamConfig, name) == 24 &&
                  offsetof(WmfAudioStreamConfig, description) == 184 &&
                  offsetof(WmfAudioStreamConfig, formatSize) == 372 && offsetof(WmfAudioStreamConfig, format) == 376,
              "audio record layout");

// Video stream record (408 bytes).
struct WmfVideoStreamConfig {
    DWORD size;                 // 408
    DWORD kind;                 // non-zero: Windows Media video codec; 0: passed through
    GUID subtype;               // Data1 is the FOURCC
    WCHAR name[80];
    WCHAR description[80];
    BYTE reserved344[4];
    DWORD bitrate;
    BYTE reserved352[8];
    double frameRate;
    DWORD width;
    DWORD height;
    DWORD keyFrameSpacing;      // largest distance between key frames, in frames
    BYTE reserved380[28];
};
static_assert(sizeof(WmfVideoStreamConfig) == 408, "video record");
static_assert(offsetof(WmfVideoStreamConfig, name) == 24 && offsetof(WmfVideoStreamConfig, description) == 184 &&
                  offsetof(WmfVideoStreamConfig, bitrate) == 348 && offsetof(WmfVideoStreamConfig, frameRate) == 360 &&
                  offsetof(WmfVideoStreamConfig, width) == 368 && offsetof(WmfVideoStreamConfig, height) == 372 &&
                  offsetof(WmfVideoStreamConfig, keyFrameSpacing) == 376,
              "video record layout");

// One stored stream: the part in use has its size in its first word, the other is zero.
struct WmfStreamConfig {
    WmfAudioStreamConfig audio;
    WmfVideoStreamConfig video;
};
static_assert(sizeof(WmfStreamConfig) == 792, "stream configuration");

class CWmfProfileGenerator {
public:
    static constexpr WMT_VERSION kDefaultVersion = WMT_VER_9_0;
    static constexpr DWORD kBufferWindowMs = 3000;
    static constexpr DWORD kMaxFormatSize = 0x10000;

    CWmfProfileGenerator();
    ~CWmfProfileGenerator();
    CWmfProfileGenerator(const CWmfProfileGenerator&) = delete;
    CWmfProfileGenerator& operator=(const CWmfProfileGenerator&) = delete;

    HRESULT ResetProfile(WMT_VERSION version = kDefaultVersion);
    HRESULT AddAudioStream(const WmfAudioStreamConfig* record);
    HRESULT AddVideoStream(const WmfVideoStreamConfig* record);
    int GetStreamCount();
    // The profile, with a reference for the caller; rebuilt first when codecData holds data
    // (which is then kept).
    HRESULT GetProfile(IWMProfile** ppProfile, CDSFSimpleBuffer* codecData);
    // A copy of the stored configuration i (the audio format pointer stays the generator's).
    bool GetStreamConfig(int i, WmfStreamConfig* out);

private:
    struct Stored {
        WmfStreamConfig config{};
        std::vector<BYTE> format;
    };
    HRESULT Build(const Stored& s);
    HRESULT BuildWmAudio(const WmfAudioStreamConfig& r);
    HRESULT BuildPassAudio(const WmfAudioStreamConfig& r);
    HRESULT BuildWmVideo(const WmfVideoStreamConfig& r);
    HRESULT BuildPassVideo(const WmfVideoStreamConfig& r);
    HRESULT AddNewStream(REFGUID type, const WM_MEDIA_TYPE& mt, DWORD bitrate, const WCHAR* profileName,
                         const WCHAR* profileDescription, bool video, LONGLONG keySpacing);
    HRESULT Rebuild();
    HRESULT Store(std::unique_ptr<Stored> s);

    IWMProfileManager* m_manager = nullptr;
    IWMProfile* m_profile = nullptr;
    CRITICAL_SECTION m_lock;
    WMT_VERSION m_version = kDefaultVersion;
    std::vector<std::unique_ptr<Stored>> m_streams;
    CDSFSimpleBuffer m_codecData;
};
