// Player of one media file in a graph of its own: opens the file through the universal file
// source, connects the first video pin to a video renderer in an owner window and the first
// audio pin to an audio renderer, and offers the graph's transport through base controls.
// In frame-grabbing mode a sample grabber in front of the video renderer copies each frame.
#pragma once

#include "DSLibBaseControls.h"
#include "DSLibBaseObject.h"
#include "DSLibGraph.h"
#include "DSLibMediaInfo.h"
#include "DSLibRenderers.h"

class CDSLibUniFileSource;
class CDSLibUniPlayer;

// The sample grabber's callback: hands each sample to the player. Not reference counted:
// the player deletes it.
class CDSLibUPGrabberCB : public ISampleGrabberCB {
public:
    explicit CDSLibUPGrabberCB(CDSLibUniPlayer* player) : m_pPlayer(player) {}
    virtual ~CDSLibUPGrabberCB() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 2; }
    STDMETHODIMP SampleCB(double time, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double time, BYTE* buffer, long size) override;

private:
    CDSLibUniPlayer* m_pPlayer;
};

class CDSLibUniPlayer : public CDSLibBaseObject,
                        public IFileSinkFilter,
                        public IDSLibBaseVideoRenderer,
                        public IDSLibBaseAudioRenderer {
public:
    // owner null: no video window (style, position and size are then ignored); each pointer
    // may be null. *phr: S_OK, or why the player cannot be used.
    CDSLibUniPlayer(IUnknown* outer, HRESULT* phr, HWND owner, const long* style, const POINT* position,
                    const SIZE* size, bool grab);
    ~CDSLibUniPlayer() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFileSinkFilter: the player's open-a-file interface. A null path closes the file (S_FALSE).
    STDMETHODIMP SetFileName(LPCOLESTR path, const AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* path, AM_MEDIA_TYPE* mt) override;

    // IDSLibBaseVideoRenderer
    STDMETHODIMP GetRendererClsid(CLSID* clsid) override;
    STDMETHODIMP SetVideoWindow(HWND owner, long style, int x, int y, int width, int height) override;
    STDMETHODIMP SetFullScreen(BOOL on, HWND messageDrain) override;
    STDMETHODIMP IsFullScreen(BOOL* on) override;
    STDMETHODIMP GetVideoWindow(HWND* window) override;
    STDMETHODIMP GetCurrentImage(long* size, long* image) override;
    // IDSLibBaseAudioRenderer
    STDMETHODIMP GetVolume(long* volume) override;
    STDMETHODIMP SetVolume(long volume) override;
    STDMETHODIMP GetBalance(long* balance) override;
    STDMETHODIMP SetBalance(long balance) override;

    // The grabber callback's work: copies the sample into the snapshot buffer.
    HRESULT OnSample(IMediaSample* sample);

    // Grab mode, read-only: the snapshot (bitmap header and the latest frame) copied into the
    // caller's buffer; its size and the latest frame's byte count come back.
    HRESULT CopySnapshot(BYTE* buffer, size_t capacity, size_t* size, size_t* frameBytes);
    HRESULT GetStreamRecords(MediaVideoStreamInfo* video, MediaAudioStreamInfo* audio);
    CDSLibGraph* GetGraph() const { return m_pGraph; }
    DSLibLog& GetLog() { return m_log; }

private:
    HRESULT BuildPlayback();
    HRESULT BuildGrabber(IPin* video, IPin* audio);
    HRESULT AddListed(REFCLSID clsid, LPCWSTR name, IBaseFilter** ppFilter);
    HRESULT FillStreamRecords(IPin* video, IPin* audio);
    void CloseSource();

    CDSLibGraph* m_pGraph;
    CRITICAL_SECTION m_lock;
    DSLibLog m_log;
    CDSLibFilterList m_filters;
    bool m_bGrab;
    WCHAR m_szPath[MAX_PATH];
    HWND m_hOwner;
    long m_style;
    int m_x, m_y, m_width, m_height;
    CDSLibBaseControls* m_pControls;
    CDSLibUniFileSource* m_pSource;
    CDSLibBaseVideoRenderer* m_pVideo;
    CDSLibBaseAudioRenderer* m_pAudio;
    CDSLibUPGrabberCB* m_pGrabberCB;
    AM_MEDIA_TYPE m_grabType;
    BYTE* m_pSnapshot;         // bitmap header, then the image
    size_t m_snapshotSize;
    size_t m_latestBytes;      // bytes of the latest frame copied behind the header
    MediaVideoStreamInfo m_videoInfo;
    MediaAudioStreamInfo m_audioInfo;
};
