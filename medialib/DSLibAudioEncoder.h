// The audio file encoding job: the audio file source ("File source", kind 0) and the wave
// writer ("MS Wave file format", kind 6). The conversion form also uses it to describe a file.
#pragma once

#include "DSLibAudioFileSource.h"
#include "DSLibBaseEncoder.h"

class CDSLibAudioEncoder : public CDSLibBaseEncoder {
public:
    // Null records select the encoder's own; phr: the writer's creation result.
    CDSLibAudioEncoder(HRESULT* phr, EncoderStatistics* statistics, EncoderResult* result);
    ~CDSLibAudioEncoder() override;

    // The preview's audio renderer, else what the source or the writer answer; E_NOTIMPL.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT SetSourceType(int kind) override;
    HRESULT SetWriterType(int kind) override;
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT Reserved20() override { return E_NOTIMPL; }
    // The duration falls back to the source file's when the graph cannot tell it.
    HRESULT GetPositions(REFERENCE_TIME* current, REFERENCE_TIME* duration) override;
    HRESULT PreviewRun() override;
    HRESULT PreviewStop() override;
    HRESULT PreviewPause() override;
    HRESULT SetSourceFile(LPCWSTR path, int reserved = 0) override;
};
