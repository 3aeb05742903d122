// Encoder preview: connects the output pins a source offers to a video and an audio renderer
// in the encoder's graph. Direct mode (0): video pin to the video renderer, one audio pin to
// the audio renderer. Encoder mode (1): the video through a stream splitter ("Video Tee"),
// one branch to the renderer, the other and all audio pins offered to the encoder.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibCnPin.h"
#include "DSLibGraph.h"
#include "DSLibRenderers.h"

// {9FBB944B-B4E8-40E3-A4CD-D85D627AFB2E}
inline constexpr IID IID_IDSLibPreviewContols =
    {0x9fbb944b, 0xb4e8, 0x40e3, {0xa4, 0xcd, 0xd8, 0x5d, 0x62, 0x7a, 0xfb, 0x2e}};

struct IDSLibPreviewContols : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPair(LONG* first, LONG* second) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAudioStreamCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelectedAudioStream(int* stream) = 0;
};

class CDSLibBaseEncoder;

class CDSLibEncoderPreview : public CDSLibBaseObject, public IDSLibPreviewContols {
public:
    CDSLibEncoderPreview(HRESULT* phr, CDSLibGraph* graph, CDSLibBaseEncoder* encoder, int connectMode);
    ~CDSLibEncoderPreview() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    virtual HRESULT ApplyVideoWindow();
    virtual HRESULT SetConnectMode(int mode);
    virtual HRESULT GetCnManager(IDSLibCnManager** ppManager);
    virtual HRESULT Connect(IDSLibCnManager* source, BYTE value);
    virtual HRESULT Disconnect();
    virtual HRESULT SetPlacement(const BYTE* record24, const BYTE* record40);
    virtual HRESULT GetPlacement(BYTE* record24, BYTE* record40);
    virtual HRESULT HasAudioRenderer();
    virtual HRESULT Hook() { return 0; }
    virtual HRESULT Detach(int* reason);
    virtual HRESULT Reattach(int* reason);
    virtual HRESULT DisconnectAll();
    virtual bool HasNoVideoRenderer();
    virtual HRESULT RebuildVideo();

    STDMETHODIMP GetPair(LONG* first, LONG* second) override;
    STDMETHODIMP Reserved1(void* value) override;
    STDMETHODIMP GetAudioStreamCount(int* count) override;
    STDMETHODIMP Reserved2(DWORD value) override;
    STDMETHODIMP GetSelectedAudioStream(int* stream) override;

    void SetSelectedAudioStream(int stream) { m_selectedAudio = stream; }
    CDSLibBaseVideoRenderer* GetVideoRenderer() const { return m_pVideo; }
    CDSLibBaseAudioRenderer* GetAudioRenderer() const { return m_pAudio; }

private:
    HRESULT ConnectDirect(IDSLibCnManager* source);
    HRESULT ConnectInEncoderMode(IDSLibCnManager* source, BYTE value);
    HRESULT Prepare(IDSLibCnManager* source);
    void DropSplitter();
    void SetAutoShow(bool on);

    CDSLibGraph* m_pGraph;
    CDSLibBaseEncoder* m_pEncoder;
    CRITICAL_SECTION m_lock;
    BYTE m_value;
    CDSLibFilterList m_filters;
    int m_selectedAudio;
    int m_audioCount;
    BYTE m_record24[24];
    BYTE m_record40[40];
    CDSLibBaseVideoRenderer* m_pVideo;
    CDSLibBaseAudioRenderer* m_pAudio;
    IBaseFilter* m_pSplitter;
    CLSID m_splitterClsid;
    LONG m_pair[2];
    LONG m_value20;
    int m_mode;
    CDSLibCnManager m_pins;
};
