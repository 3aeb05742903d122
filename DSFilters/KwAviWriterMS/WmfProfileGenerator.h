// The Windows Media profile of the writer: built from the stream records a client gives
// through IAviWriterMSAsfConfig, either by choosing a matching codec format of the run
// time or by describing a stream passed through unchanged; kept so that it can be built
// again once MPEG-4 codec data is known.
#pragma once
#include <windows.h>
#include <mmreg.h>

#include "DSFSimpleBuffer.h"
#include "KwAviWriterMSAsfRecords.h"
#include "WmfApi.h"

#include <cstddef>
#include <memory>
#include <vector>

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
