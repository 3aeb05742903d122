// Source of a media file with video: builds the chain from the file to decoded video and
// audio by a recipe for the container, and lets DirectShow render the file when no recipe
// applies or the recipe fails. The decoders' output pins become the connection pins.
#pragma once

#include "DSLibBaseFileSource.h"

class CDSLibUniFileSource : public CDSLibBaseFileSource {
public:
    explicit CDSLibUniFileSource(CDSLibGraph* graph);
    ~CDSLibUniFileSource() override;

    // S_OK also when nothing with video could be built: IsLoaded tells.
    HRESULT Open(LPCWSTR path) override;

private:
    HRESULT AddNamed(REFCLSID clsid, LPCWSTR name, IBaseFilter** ppFilter);
    HRESULT OpenReader(LPCWSTR path, IPin** ppOut);
    HRESULT BuildAviChain(LPCWSTR path);
    HRESULT BuildAviAudio(IPin* audioPin, IPin** ppOut);
    HRESULT AppendOutput(IPin* pin);
    void RemoveFilters();
};
