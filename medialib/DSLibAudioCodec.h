// Audio codec selector: lists the audio compressors an encoding graph can use (three encoder
// filter modules of the filters manager's table, then the system's ACM audio compressors),
// adds the chosen one to the graph and gives its output pin to an audio format selector.
#pragma once

#include "DSLibAudioCodecInfo.h"
#include "DSLibAudioFormatSelector.h"
#include "DSLibBaseObject.h"
#include "DSLibEncoderRecords.h"
#include "DSLibGraph.h"

#include <vector>

// {83DE8DB3-8846-46AE-9BA1-A2629533DE10}
inline constexpr IID IID_IDSLibAudioCodecSelector =
    {0x83de8db3, 0x8846, 0x46ae, {0x9b, 0xa1, 0xa2, 0x62, 0x95, 0x33, 0xde, 0x10}};

struct IDSLibAudioCodecSelector : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumerateCodecs() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCodecCount(int* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCodecInfo(int index, AudioCodecInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD, DWORD, DWORD) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD, DWORD, DWORD) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelectedCodec(int* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectCodec(int index) = 0;
};

// Entry kinds of the codec list.
enum { DSLIB_CODEC_ACM = 0, DSLIB_CODEC_FILTER = 3 };

class CDSLibAudioCodec : public CDSLibBaseObject, public IDSLibAudioCodecSelector {
public:
    // phr: the format selector's construction result (E_FAIL without a graph).
    CDSLibAudioCodec(HRESULT* phr, CDSLibGraph* graph, DSLibLog* log);
    ~CDSLibAudioCodec() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Selection -1; the codec filter leaves the graph; the format selector is emptied.
    HRESULT RemoveFilters();
    HRESULT CreateCodecFilter(int index, IBaseFilter** ppFilter);
    CDSLibAudioFormatSelector* GetFormatSelector() const { return m_pFormats; }

    // S_FALSE when the system's compressors cannot be listed (the built-in rows are).
    STDMETHODIMP EnumerateCodecs() override;
    STDMETHODIMP GetCodecCount(int* count) override;
    STDMETHODIMP GetCodecInfo(int index, AudioCodecInfo* info) override;
    STDMETHODIMP Reserved1(DWORD, DWORD, DWORD) override { return E_FAIL; }
    STDMETHODIMP Reserved2(DWORD, DWORD, DWORD) override { return E_FAIL; }
    STDMETHODIMP GetSelectedCodec(int* index) override;
    // -1 (or any negative index) takes the codec out of the graph.
    STDMETHODIMP SelectCodec(int index) override;

private:
    void RemoveCodecFilter();

    CDSLibGraph* m_pGraph;
    DSLibLog* m_pLog;
    std::vector<AudioCodecInfo> m_codecs;
    volatile LONG m_selected;
    CRITICAL_SECTION m_lock;
    IBaseFilter* m_pFilter;
    CDSLibAudioFormatSelector* m_pFormats;
    CodecList m_builtIn;
};
