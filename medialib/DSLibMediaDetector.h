// Media detector: tells what a path holds (a DVD-Video disc or folder, a DVD-VR recording,
// an audio CD, or a media file) and describes it. For the first three it keeps the loaded
// source filter and passes title, chapter and stream questions to it; a media file's audio
// and video streams are listed with their formats and durations.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibGraph.h"
#include "DSLibSourceInterfaces.h"

#include <DvdPlusInterfaces.h>

#include <functional>
#include <string>
#include <vector>

// {B673ADAF-7CB9-4513-8320-7C108D7937D5}
inline constexpr IID IID_IPlayerMediaAnalyzer =
    {0xb673adaf, 0x7cb9, 0x4513, {0x83, 0x20, 0x7c, 0x10, 0x8d, 0x79, 0x37, 0xd5}};
// {78ED9D2E-AE1C-4A35-A55E-8E2641F63A54}
inline constexpr IID IID_IPlayerDVDInfo =
    {0x78ed9d2e, 0xae1c, 0x4a35, {0xa5, 0x5e, 0x8e, 0x26, 0x41, 0xf6, 0x3a, 0x54}};

struct IPlayerMediaAnalyzer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AnalyzeW(LPCWSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE AnalyzeA(LPCSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSourceKind(GUID* kind) = 0;
    // buffer may be null; length: the name's length in characters.
    virtual HRESULT STDMETHODCALLTYPE GetSourceKindName(LPSTR buffer, int bufferSize, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDvd() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMvr() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsAudioCd() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMediaFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResult(LONG* result) = 0;

    // The forms pass a second value that is not used.
    HRESULT AnalyzeW(LPCWSTR path, int) { return AnalyzeW(path); }
    HRESULT AnalyzeA(LPCSTR path, int) { return AnalyzeA(path); }
};

// The DVD source's information, passed unchanged to its IDvdPlusInfo2.
struct IPlayerDVDInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD a, DWORD b, DWORD c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD a, DWORD b, DWORD c) = 0;
    virtual HRESULT STDMETHODCALLTYPE Placeholder() = 0;   // a slot without an operation
    virtual HRESULT STDMETHODCALLTYPE IsDvdOpen(BOOL* open) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTitleCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTitleInfo(int title, int* playbackTime, LONGLONG* duration, int* frameRateCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoInfo(int title, DvdVideoStreamInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamCount(int title, int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureCount(int title, int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChapterCount(int title, int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChapterStart(int title, int chapter, DWORD unused, REFERENCE_TIME* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTextItem(int item, int subItem, DWORD* language, char* itemText, int itemTextSize,
                                                  int* itemTextLength, char* subItemText, int subItemTextSize,
                                                  int* subItemTextLength) = 0;
    // Forwards to the source's angle count of a title.
    virtual HRESULT STDMETHODCALLTYPE GetTextLanguage(int title, int* angles) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTextLanguageCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4(DWORD a, DWORD b, DWORD c, DWORD d) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) = 0;

    // The forms' name for the chapter time.
    HRESULT GetChapterDuration(int title, int chapter, DWORD unused, REFERENCE_TIME* time)
    {
        return GetChapterStart(title, chapter, unused, time);
    }
};

class CDSLibPlayerMediaDetector : public CDSLibBaseObject,
                                  public IPlayerMediaAnalyzer,
                                  public IPlayerDVDInfo,
                                  public IDSLibSourceMediaInfo {
public:
    CDSLibPlayerMediaDetector(IUnknown* outer, HRESULT* phr);
    ~CDSLibPlayerMediaDetector() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPlayerMediaAnalyzer
    using IPlayerMediaAnalyzer::AnalyzeA;
    using IPlayerMediaAnalyzer::AnalyzeW;
    STDMETHODIMP AnalyzeW(LPCWSTR path) override;
    STDMETHODIMP AnalyzeA(LPCSTR path) override;
    STDMETHODIMP GetSourceKind(GUID* kind) override;
    STDMETHODIMP GetSourceKindName(LPSTR buffer, int bufferSize, int* length) override;
    STDMETHODIMP IsDvd() override;
    STDMETHODIMP IsMvr() override;
    STDMETHODIMP IsAudioCd() override;
    STDMETHODIMP IsMediaFile() override;
    STDMETHODIMP GetResult(LONG* result) override;

    // IPlayerDVDInfo
    STDMETHODIMP Reserved1(DWORD a, DWORD b, DWORD c) override;
    STDMETHODIMP Reserved2(DWORD a, DWORD b, DWORD c) override;
    STDMETHODIMP Placeholder() override { return E_NOTIMPL; }
    STDMETHODIMP IsDvdOpen(BOOL* open) override;
    STDMETHODIMP GetTitleCount(int* count) override;
    STDMETHODIMP GetTitleInfo(int title, int* playbackTime, LONGLONG* duration, int* frameRateCode) override;
    STDMETHODIMP GetVideoInfo(int title, DvdVideoStreamInfo* info) override;
    STDMETHODIMP GetAudioStreamCount(int title, int* count) override;
    STDMETHODIMP GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* info) override;
    STDMETHODIMP GetSubpictureCount(int title, int* count) override;
    STDMETHODIMP GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* info) override;
    STDMETHODIMP GetChapterCount(int title, int* count) override;
    STDMETHODIMP GetChapterStart(int title, int chapter, DWORD unused, REFERENCE_TIME* time) override;
    STDMETHODIMP GetTextItem(int item, int subItem, DWORD* language, char* itemText, int itemTextSize, int* itemTextLength,
                             char* subItemText, int subItemTextSize, int* subItemTextLength) override;
    STDMETHODIMP GetTextLanguage(int title, int* angles) override;
    STDMETHODIMP GetTextLanguageCount(int* count) override;
    STDMETHODIMP Reserved4(DWORD a, DWORD b, DWORD c, DWORD d) override;
    STDMETHODIMP Reserved5(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) override;
    STDMETHODIMP Reserved6(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) override;

    // IDSLibSourceMediaInfo
    STDMETHODIMP GetSourceInfo(MediaSourceInfo* info) override;
    STDMETHODIMP GetAudioStreamCount(int* count) override;
    STDMETHODIMP GetVideoStreamCount(int* count) override;
    STDMETHODIMP GetAudioStreamInfo(int index, MediaAudioStreamInfo* info) override;
    STDMETHODIMP GetVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;
    STDMETHODIMP GetSourceAudioStreamInfo(int index, MediaAudioStreamInfo* info) override;
    STDMETHODIMP GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;

private:
    // What both entry points do with a path of `length` characters: the old path is forgotten,
    // convert() gives the path in both forms, then the analysis runs.
    HRESULT AnalyzePath(size_t length, const std::function<HRESULT(std::string&, std::wstring&)>& convert);
    HRESULT Analyze();
    void CloseAnalysis();
    HRESULT OpenSourceFilter(REFCLSID clsid, bool tryNavigationFile);
    HRESULT AnalyzeMediaFile();
    HRESULT AnalyzeWithDetector();
    HRESULT AnalyzeMpeg2();
    HRESULT AnalyzePins(IBaseFilter* filter);
    // The source's IDvdPlusInfo2 (one reference) when a DVD or CD was analysed; E_FAIL else.
    HRESULT DvdInfo(IDvdPlusInfo2** ppInfo);
    void AddAudio(const MediaAudioStreamInfo& info);
    void AddVideo(const MediaVideoStreamInfo& info);

    CRITICAL_SECTION m_lock;
    std::string m_path;
    std::wstring m_widePath;
    LONG m_result;
    GUID m_kind;
    std::string m_kindName;
    IBaseFilter* m_pSource;
    std::vector<MediaAudioStreamInfo> m_audio;
    std::vector<MediaVideoStreamInfo> m_video;
    std::vector<MediaAudioStreamInfo> m_sourceAudio;
    std::vector<MediaVideoStreamInfo> m_sourceVideo;
    MediaSourceInfo m_info;
};
