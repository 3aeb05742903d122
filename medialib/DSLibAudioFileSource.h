// Audio file source: opens an audio file by its kind, builds reader -> parser or splitter ->
// decoder in the owner's graph so that one decoded PCM pin comes out, and describes the
// file's audio stream and its content texts.
#pragma once

#include "DSLibBaseFileSource.h"

// {D2855FA9-61A7-4DB0-B979-71F297C17A04}: the byte stream of an Ogg file.
inline constexpr GUID MEDIASUBTYPE_DSLibOggStream =
    {0xd2855fa9, 0x61a7, 0x4db0, {0xb9, 0x79, 0x71, 0xf2, 0x97, 0xc1, 0x7a, 0x04}};
// {6BDDFA7E-9F22-46A9-AB5E-884EFF294D9F}: format block of a Vorbis stream.
inline constexpr GUID FORMAT_DSLibVorbis =
    {0x6bddfa7e, 0x9f22, 0x46a9, {0xab, 0x5e, 0x88, 0x4e, 0xff, 0x29, 0x4d, 0x9f}};
// {6B6D0801-9ADA-11D0-A520-00A0D10129C0}: the ASF byte stream as older systems name it.
inline constexpr GUID MEDIASUBTYPE_DSLibAsfStream =
    {0x6b6d0801, 0x9ada, 0x11d0, {0xa5, 0x20, 0x00, 0xa0, 0xd1, 0x01, 0x29, 0xc0}};
// Wave format tag of an Ogg Vorbis stream ("Og").
enum { WAVE_FORMAT_DSLIB_OGG_VORBIS = 0x674F };

class CDSLibAudioFileSource : public CDSLibBaseFileSource {
public:
    explicit CDSLibAudioFileSource(CDSLibGraph* graph);
    ~CDSLibAudioFileSource() override;

    HRESULT Open(LPCWSTR path) override;
    HRESULT Reserved4() override { return S_OK; }

    // Index 0 only (E_FAIL otherwise): the source's own description of its stream.
    STDMETHODIMP GetAudioStreamInfo(int index, MediaAudioStreamInfo* info) override;

    // The chain's decoded output pin, still unconnected, with a reference for the caller;
    // null when the last Open built no chain.
    IPin* GetDecodedPin();

protected:
    // The content interface's text, else the file's own attribute text (maybe empty).
    HRESULT GetContent(int item, BSTR* text) override;

private:
    HRESULT BuildWaveChain();
    HRESULT BuildMpegChain();
    // The reader with the path -> the parser: the parser and its first output pin.
    HRESULT OpenThroughParser(REFCLSID parserClsid, LPCWSTR readerName, LPCWSTR parserName, IBaseFilter** ppParser,
                              IPin** ppParserOut);
    // The parser's output as it is for PCM (taken over), else through the decoder named.
    HRESULT UseOrDecode(IBaseFilter* parser, IPin*& parserOut, REFCLSID decoderClsid, LPCWSTR decoderName);
    HRESULT BuildAsfChain();
    HRESULT FillStream();
    HRESULT FillStreamFromDetector();
    HRESULT AddListed(IBaseFilter** ppFilter, REFCLSID clsid, LPCWSTR name);
    // The title and author of the file's own tags (ID3 or Vorbis comments) as its texts, and
    // the stream its first header describes as the stream information.
    void ReadOwnTags(bool ogg);
    void KeepContentInterface(IBaseFilter* filter);

    IPin* m_pOutputPin;
    MediaAudioStreamInfo m_stream;
};

// Reads a wave format or Vorbis format block into an audio stream record; false (record
// untouched) for a type without a complete block.
bool FillAudioStreamFromType(const AM_MEDIA_TYPE* mt, MediaAudioStreamInfo* info);
