// Source of audio CD tracks: the CD audio source filter, the wave parser and the visualisation
// filter on the owner's graph; the visualisation's picture is the video pin and its audio the
// audio pin. Track choice goes to the CD filter's DVD-style controls (the disc is title 0, its
// tracks are chapters).
#pragma once

#include "DSLibBaseFileSource.h"

#include <DvdPlusInterfaces.h>

class CDSLibAudioCDSource : public CDSLibBaseFileSource {
public:
    // unused: kept, never read.
    CDSLibAudioCDSource(int unused, CDSLibGraph* graph);
    ~CDSLibAudioCDSource() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT Open(LPCWSTR path) override;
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

    // The visualisation's picture: 25 frames per second when its type gives no rate.
    STDMETHODIMP GetVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;
    STDMETHODIMP GetSourceVideoStreamInfo(int index, MediaVideoStreamInfo* info) override;

private:
    HRESULT BuildChain(LPCWSTR path);

    int m_unused;
    IBaseFilter* m_pCdSource;
    IBaseFilter* m_pParser;
    IBaseFilter* m_pVisualisation;
};
