// The AC-3 decoder module's class and its settings interface, as the media library calls
// them. Slots without arguments are reserved and answer E_NOTIMPL.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {B61B7564-9A23-4BDB-8ACB-F1A8A6BAA49F}
static const CLSID CLSID_KwAc3Decoder = {0xb61b7564, 0x9a23, 0x4bdb, {0x8a, 0xcb, 0xf1, 0xa8, 0xa6, 0xba, 0xa4, 0x9f}};

// {E4539501-C609-46EA-AD2A-0E9700245683}
static const IID IID_IDSLibAc3DecoderSettings = {0xe4539501, 0xc609, 0x46ea, {0xad, 0x2a, 0x0e, 0x97, 0x00, 0x24, 0x56, 0x83}};

// The decoder keeps and reports every value set here. Its output is full-scale 16-bit PCM
// without dynamic-range compression, so none of them changes a sample.
struct IDSLibAc3DecoderSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Slot3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot13() = 0;
    // Output channel count and speaker mask of the current (or default) output.
    virtual HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LONG* channels, LONG* speakerMask) = 0;  // 14
    virtual HRESULT STDMETHODCALLTYPE SetOutputLevel(double level) = 0;                         // 15
    virtual HRESULT STDMETHODCALLTYPE GetOutputLevel(double* level) = 0;                        // 16
    virtual HRESULT STDMETHODCALLTYPE Slot17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Slot20() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOption21(LONG value) = 0;                              // 21
    virtual HRESULT STDMETHODCALLTYPE GetOption21(LONG* value) = 0;                             // 22
    virtual HRESULT STDMETHODCALLTYPE SetOption23(LONG value) = 0;                              // 23
    virtual HRESULT STDMETHODCALLTYPE GetOption23(LONG* value) = 0;                             // 24
    // The two values of SetOutputState, then the output's bits per sample.
    virtual HRESULT STDMETHODCALLTYPE GetOutputState(LONG* value1, LONG* value2, LONG* bits) = 0;  // 25
    virtual HRESULT STDMETHODCALLTYPE SetOutputState(LONG value1, LONG value2) = 0;             // 26
};
