// Source of a media file with video: builds the chain from the file to decoded video and
// audio by a recipe for the container, and lets DirectShow render the file when no recipe
// applies or the recipe fails. The decoders' output pins become the connection pins.
#pragma once

#include "DSLibBaseFileSource.h"
#include "DSLibUniRecipe.h"

class CDSLibUniFileSource : public CDSLibBaseFileSource {
public:
    explicit CDSLibUniFileSource(CDSLibGraph* graph);
    ~CDSLibUniFileSource() override;

    // S_OK also when nothing with video could be built: IsLoaded tells.
    HRESULT Open(LPCWSTR path) override;

protected:
    // The AVI recipe's video decoder for a (not DV) video pin whose first type is given:
    // the candidates in order, then a direct connection, with "AVI VideoDec" as the fall-back.
    HRESULT ConnectAviVideoDecoder(IPin* video, const AM_MEDIA_TYPE& first, IBaseFilter** ppDecoder);

private:
    HRESULT AddNamed(REFCLSID clsid, LPCWSTR name, IBaseFilter** ppFilter);
    HRESULT OpenReader(LPCWSTR path, IPin** ppOut);
    HRESULT BuildAviChain(LPCWSTR path);
    HRESULT BuildAviAudio(IPin* audioPin, IPin** ppOut);
    HRESULT AppendOutput(IPin* pin);
    HRESULT AppendSource(IPin* pin);
    // Adds a filter made elsewhere under name and lists it.
    HRESULT AddListed(IBaseFilter* filter, LPCWSTR name);
    // Connects out intelligently to the filter's first input; its first output comes back.
    HRESULT ConnectThrough(IPin* out, IBaseFilter* filter, IPin** ppOut);
    // The decoder choice's audio decoder as "Audio Decoder"; E_FAIL when it chose none.
    HRESULT AddChosenAudioDecoder(IPin* audioPin, IPin** ppOut);
    HRESULT AddVideoDecoder(UniVideoDecoder kind, IBaseFilter** ppDecoder);
    HRESULT BuildMpegChain(LPCWSTR path, bool mpeg2);
    HRESULT BuildAsfChain(LPCWSTR path);
    HRESULT BuildMp4Chain(LPCWSTR path);
    void RemoveFilters();
};
