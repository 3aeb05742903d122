// Decoder choice: picks the decoder of an audio or video output pin by its media subtype,
// created through the filters manager, and falls back to asking the graph through the test
// renderer; probe rendering builds a file's source chain from a scratch graph's choice of
// source and splitter.
#pragma once

#include "DSLibCnPin.h"
#include "DSLibGraph.h"

// Membership of the uncompressed video and PCM subtypes.
bool IsUncompressedSubtype(REFGUID subtype);
// S_OK for a member of the MPEG-4 video FOURCC list, else S_FALSE.
HRESULT IsMpeg4VideoFourcc(DWORD fourcc);
// S_OK for a member of the DivX-family FOURCC list, else S_FALSE.
HRESULT IsDivxFourcc(DWORD fourcc);
// The bitmap compression of a video type when it is an MPEG-4 FOURCC: S_OK (fourcc written
// when given), S_FALSE for another code, E_FAIL for a format block that is not a video
// info header, E_POINTER for a null type.
HRESULT GetMpeg4Fourcc(const AM_MEDIA_TYPE* pmt, DWORD* fourcc);

// S_OK with a decoder (in no graph); S_FALSE with null when the pin needs none.
HRESULT ChooseAudioDecoder(IBaseFilter** ppDecoder, IGraphBuilder* graph, IPin* pin);
HRESULT ChooseVideoDecoder(IBaseFilter** ppDecoder, IGraphBuilder* graph, IPin* pin);
// Prepares the AC-3 decoder module's output; S_FALSE without its settings interface.
HRESULT ConfigureAc3Decoder(IBaseFilter* filter, int mode);

// Builds the file's source chain in the target graph with decoders of the library's choice
// and registers the pins that deliver uncompressed video and audio. Filters added to the
// target graph also go into the filter list when one is given.
HRESULT RenderFileThroughProbe(LPCWSTR path, IGraphBuilder* target, CDSLibCnManager* pins, CDSLibFilterList* filters);
