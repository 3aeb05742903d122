// Source of a DVD-Video title: loads the DVD source filter on its owner's graph, lists its
// video, audio and sub-picture pins, decodes the video and the chosen audio stream, and offers
// the decoders' outputs. Title and chapter selection go to the filter; a new selection rebuilds
// the chain; the audio stream and the shown sub-picture can be switched.
#pragma once

#include "DSLibBaseFileSource.h"

#include <DvdPlusInterfaces.h>

// {78138C83-EF46-4A40-A8F5-5D280D0F3E80}
inline constexpr IID IID_IOldEncoderDVDControl =
    {0x78138c83, 0xef46, 0x4a40, {0xa8, 0xf5, 0x5d, 0x28, 0x0d, 0x0f, 0x3e, 0x80}};

struct IOldEncoderDVDControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SelectTitle(int title) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectChapter(int chapter) = 0;
    virtual HRESULT STDMETHODCALLTYPE ApplySelection() = 0;
};

class CDLibDVDPlusSource : public CDSLibBaseFileSource {
public:
    CDLibDVDPlusSource(CDSLibGraph* graph, HRESULT* phr);
    ~CDLibDVDPlusSource() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Opened once: a second call is refused with E_ACCESSDENIED.
    HRESULT Open(LPCWSTR path) override;
    HRESULT Rebuild() override;
    HRESULT GetCurrentTitle(int* title) override;
    HRESULT SelectTitle(int title) override;
    HRESULT SelectChapter(int title, int chapter) override;
    HRESULT Reserved1(DWORD a, DWORD b, DWORD c, DWORD d) override;
    HRESULT Reserved2(DWORD a, DWORD b) override;
    HRESULT Reserved3(DWORD a, DWORD b) override;
    HRESULT Reserved4(DWORD a, DWORD b) override;
    HRESULT Reserved5(DWORD a, DWORD b) override;
    HRESULT GetSelectionSize(LONGLONG* size) override;
    HRESULT GetSelectionDuration(REFERENCE_TIME* duration) override;
    HRESULT ApplySelection() override;
    using CDSLibBaseFileSource::Reserved1;
    using CDSLibBaseFileSource::Reserved2;
    using CDSLibBaseFileSource::Reserved3;
    using CDSLibBaseFileSource::Reserved4;
    using CDSLibBaseFileSource::Reserved5;

    // Another video decoder than the MPEG video decoder of the filter table (sub-pictures are
    // then left alone).
    void SetVideoDecoderClsid(REFCLSID clsid) { m_videoDecoderClsid = clsid; }
    IBaseFilter* GetAudioDecoder() const { return m_pAudioDecoder; }

protected:
    HRESULT SelectorGetAudioStreamCount(int* count) override;
    HRESULT SelectorGetAudioStreamInfo(int index, BYTE* selected, DvdAudioStreamInfo* info) override;
    HRESULT SelectorSelectAudioStream(int index, int unused) override;
    HRESULT SelectorSelectAudioStreamById(int streamId, int unused) override;
    HRESULT SelectorGetSubpictureCount(int* count) override;
    HRESULT SelectorGetSubpictureInfo(int index, BYTE* selected, DvdSubpictureInfo* info) override;
    HRESULT SelectorSelectSubpicture(int index, int unused) override;
    HRESULT SelectorSelectSubpictureById(int streamId, int unused) override;

private:
    class OldControlPart : public IOldEncoderDVDControl {
    public:
        explicit OldControlPart(CDLibDVDPlusSource* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }
        STDMETHODIMP SelectTitle(int title) override;
        STDMETHODIMP SelectChapter(int chapter) override;
        STDMETHODIMP ApplySelection() override;

    private:
        CDLibDVDPlusSource* m_owner;
    };

    HRESULT Build(LPCWSTR navigationPath);
    // The decoders' outputs as the connection pins: video, then audio when there is one.
    HRESULT OfferDecoderOutputs(IPin* videoOut, IPin* audioOut);
    // Lists the source's pins (video, audio, sub-pictures) and returns the video and first audio pin.
    HRESULT ListPins(IPin** ppVideo, IPin** ppAudio);
    HRESULT FindVideoPin(IPin** ppVideo);
    // A new decoder for the audio pin, listed, added and connected.
    HRESULT ChooseAndConnectAudio(IPin* audio, bool configure);
    HRESULT ReconnectAudioDecoder(IPin* audio, bool configure);
    HRESULT StopGraph();
    HRESULT SwitchAudioStream();
    HRESULT SwitchSubpicture(int index);
    IDvdPlusControls2* Controls();

    IBaseFilter* m_pDvdSource;
    IBaseFilter* m_pVideoDecoder;
    IBaseFilter* m_pAudioDecoder;
    CLSID m_videoDecoderClsid;
    OldControlPart m_oldControl;
};
