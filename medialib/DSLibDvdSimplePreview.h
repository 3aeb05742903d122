// Preview of a DVD title or an audio CD in the player window: the media detector decides what
// the path holds, the DVD front end or the audio CD source builds the chain on the preview's
// own graph, and its first video and audio pins go to the preview's renderers. Title, chapter
// and stream selection and the source's information are forwarded; transport is simple.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibGraph.h"
#include "DSLibRenderers.h"
#include "DSLibSourceInterfaces.h"

#include <DvdPlusInterfaces.h>

class CDSLibBaseFileSource;
class CDLibDVDPlusSource;
class CDSLibAudioCDSource;

class CDSLibDVDSimplePreview : public CDSLibBaseObject,
                               public IDSLibBaseVideoRenderer,
                               public IDSLibBaseAudioRenderer,
                               public IDSLibSourceMediaInfo,
                               public IDvdPlusControls2 {
public:
    CDSLibDVDSimplePreview(IUnknown* outer, HRESULT* phr);
    ~CDSLibDVDSimplePreview() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // A null path closes.
    virtual HRESULT Open(LPCWSTR path);
    virtual HRESULT Run();
    virtual HRESULT Pause();
    virtual HRESULT Stop();
    virtual HRESULT SetPosition(REFERENCE_TIME position);
    virtual HRESULT GetPositions(REFERENCE_TIME* current, REFERENCE_TIME* duration);

    // IDvdPlusControls2
    STDMETHODIMP GetCurrentTitle(int* title) override;
    STDMETHODIMP SelectTitle(int title) override;
    STDMETHODIMP SelectChapter(int title, int chapter) override;
    STDMETHODIMP Reserved1(DWORD a, DWORD b, DWORD c, DWORD d) override;
    STDMETHODIMP Reserved2(DWORD a, DWORD b) override;
    STDMETHODIMP Reserved3(DWORD a, DWORD b) override;
    STDMETHODIMP Reserved4(DWORD a, DWORD b) override;
    STDMETHODIMP Reserved5(DWORD a, DWORD b) override;
    STDMETHODIMP GetSelectionSize(LONGLONG* size) override;
    STDMETHODIMP GetSelectionDuration(REFERENCE_TIME* duration) override;
    STDMETHODIMP ApplySelection() override;

    // IDSLibSourceMediaInfo
    STDMETHODIMP GetSourceInfo(MediaSourceInfo* info) override;
    STDMETHODIMP GetAudioStreamCount(int* count) override;
    STDMETHODIMP GetVideoStreamCount(int* count) override;
    STDMETHODIMP GetAudioStreamInfo(int index, MediaAudioStreamInfo* info) override;
    STDMETHODIMP GetVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;
    STDMETHODIMP GetSourceAudioStreamInfo(int index, MediaAudioStreamInfo* info) override;
    STDMETHODIMP GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;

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

    CDSLibGraph* GetGraph() const { return m_pGraph; }
    bool IsReady() const { return m_bReady; }

private:
    // ISourceStreamSelector as a part of its own (its count and info names are those of
    // IDSLibSourceMediaInfo with other meanings).
    class SelectorPart : public ISourceStreamSelector {
    public:
        explicit SelectorPart(CDSLibDVDSimplePreview* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }
        STDMETHODIMP GetAudioStreamCount(int* count) override;
        STDMETHODIMP GetAudioStreamInfo(int index, BYTE* selected, DvdAudioStreamInfo* info) override;
        STDMETHODIMP SelectAudioStream(int index, int unused) override;
        STDMETHODIMP SelectAudioStreamById(int streamId, int unused) override;
        STDMETHODIMP GetSubpictureCount(int* count) override;
        STDMETHODIMP GetSubpictureInfo(int index, BYTE* selected, DvdSubpictureInfo* info) override;
        STDMETHODIMP SelectSubpicture(int index, int unused) override;
        STDMETHODIMP SelectSubpictureById(int streamId, int unused) override;

    private:
        // The current source's selector (one reference) or null; the owner's lock is held.
        ISourceStreamSelector* Source();
        CDSLibDVDSimplePreview* m_owner;
    };

    void Close();
    HRESULT ApplySelectionLocked();
    HRESULT ConnectRenderers(CDSLibBaseFileSource* source, bool audioFirst);
    IDSLibSourceMediaInfo* SourceInfo();   // one reference or null

    CDSLibGraph* m_pGraph;
    CRITICAL_SECTION m_lock;
    CDSLibBaseVideoRenderer* m_pVideo;
    CDSLibBaseAudioRenderer* m_pAudio;
    GUID m_kind;
    WCHAR m_szPath[MAX_PATH];
    CDLibDVDPlusSource* m_pDvd;
    CDSLibAudioCDSource* m_pCd;
    CDSLibBaseFileSource* m_pCurrent;
    bool m_bReady;
    SelectorPart m_selector;
};
