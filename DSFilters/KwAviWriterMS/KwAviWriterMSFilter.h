// The writer filter: a DirectShow sink whose input pins feed the writer controller, which
// interleaves what arrives into AVI files (split into volumes on request).
#pragma once
#include <streams.h>

#include "KwAvi2WriterController.h"
#include "KwAviWriterMSInterfaces.h"

// Declared only, as the class holds these by pointer; the pin's header declares the filter in the
// same way, so neither header includes the other.
class CKwAviWriterMSInputPin;
class CKwMultiPinPosPassThru;

// One COM object with many faces: every interface in this list has its branch in
// NonDelegatingQueryInterface, and the calls behind them end in the one controller or in a fixed
// answer. The public helpers near the end are not COM methods; they serve the pins and the
// pass-through object inside the module.
class CKwAviWriterMSFilter : public CBaseFilter,
                             public IFileSinkFilter2,
                             public IAMFilterMiscFlags,
                             public IConfigAviMux,
                             public IConfigInterleaving,
                             public IAviWriterMSConfig,
                             public IAviWriterMSAsfConfig,
                             public IAviWriterMSControl,
                             public IDSAviWriterExPassThru,
                             public IDSAviWriterEx,
                             public IDSAviWriterExControls,
                             public IDSAviWriterExPassThru_2 {
public:
    // Sizes the m_pins array, so valid indices run from 0 to 63.
    static constexpr int kMaxPins = 64;

    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CKwAviWriterMSFilter(LPUNKNOWN pUnk, HRESULT* phr);
    ~CKwAviWriterMSFilter() override;

    // Supplies the one QueryInterface, AddRef and Release that all the bases share and sends them
    // to the owning object, which is what lets the filter be aggregated.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // CBaseFilter
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IFileSinkFilter2
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP SetMode(DWORD dwFlags) override;
    STDMETHODIMP GetMode(DWORD* pdwFlags) override;

    // IAMFilterMiscFlags
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    // IConfigAviMux and IConfigInterleaving: not supported.
    STDMETHODIMP SetMasterStream(LONG) override { return E_NOTIMPL; }
    // As with the other getters of these two interfaces, the output stays untouched, so a caller
    // must check the result before reading it.
    STDMETHODIMP GetMasterStream(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputCompatibilityIndex(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputCompatibilityIndex(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Mode(InterleavingMode) override { return E_NOTIMPL; }
    STDMETHODIMP get_Mode(InterleavingMode*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Interleaving(const REFERENCE_TIME*, const REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP get_Interleaving(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }

    // IAviWriterMSConfig
    STDMETHODIMP GetOutputMode(int* pMode) override;
    STDMETHODIMP SetOutputMode(int mode) override;

    // IAviWriterMSAsfConfig
    STDMETHODIMP ResetProfile() override;
    STDMETHODIMP GetStreamConfigCount(int* pCount) override;
    STDMETHODIMP SetVideoStreamConfig(const void* pConfig) override;
    STDMETHODIMP SetAudioStreamConfig(const void* pConfig) override;
    STDMETHODIMP Reserved1() override;
    STDMETHODIMP Reserved2(void* pArg) override;

    // IAviWriterMSControl
    STDMETHODIMP ControlReserved() override { return S_OK; }

    // IDSAviWriterExPassThru
    STDMETHODIMP GetBytesWritten(LONGLONG* pBytes) override;
    STDMETHODIMP PassThruReserved(DWORD_PTR) override { return S_FALSE; }

    // IDSAviWriterEx
    STDMETHODIMP SetMaxVolumeSize(LONGLONG bytes) override;
    STDMETHODIMP GetMaxVolumeSize(LONGLONG* pBytes) override;
    // The reserved methods keep the vtable slots that callers rely on: IUnknown takes slots 0 to
    // 2, SetMaxVolumeSize is 3 and StopWriting is 18. The order that counts is the one in the
    // interface declaration, not here. S_FALSE lets a SUCCEEDED test pass although nothing was
    // done.
    STDMETHODIMP Reserved5(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP Reserved6(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP SetFrameRate(double fps) override;
    STDMETHODIMP GetFrameRate(double* pFps) override;
    STDMETHODIMP Reserved9(DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP Reserved10(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    // The 148 bytes of arguments come by value. In a 32-bit build the called method removes them
    // from the stack, so a struct of another size would upset the caller's stack.
    STDMETHODIMP Reserved11(DSAviWriterExSlot11Args) override { return S_FALSE; }
    STDMETHODIMP Reserved12(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP Reserved13(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP Reserved14(DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP Reserved15(DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP Reserved16(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP Reserved17(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP StopWriting() override;

    // IDSAviWriterExControls
    STDMETHODIMP ControlsReserved1(DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP ControlsReserved2(DWORD_PTR) override { return S_FALSE; }
    STDMETHODIMP ControlsReserved3(DWORD_PTR) override { return S_FALSE; }

    // IDSAviWriterExPassThru_2
    STDMETHODIMP GetFramesWritten(LONGLONG* pFrames, DWORD_PTR) override;

    // For the pins and the pass-through object.
    CCritSec* FilterLock() { return &m_lock; }
    // The reference is good for the filter's lifetime. The pins are deleted in the destructor's
    // body, before this member is destroyed, so they can use it until their end.
    CKwAvi2WriterController& Controller() { return m_controller; }
    CKwAviWriterMSInputPin* InputPin(int n);
    // Appends a pin when fewer than 64 exist and the last one is connected.
    HRESULT AddPin();
    // Rebuilds every stream from the connected pins.
    HRESULT RebuildStreams();
    // End of stream of the whole filter, sent through the first pin's renderer handling.
    void SignalEndOfStream();
    // The writer thread could not go on: the graph gets EC_ERRORABORT with the cause.
    void SignalError(HRESULT hr);

private:
    // Also given to the base filter and to each pin as their lock, so state changes, connections
    // and settings exclude one another. A pin's Inactive takes its receive lock while this one is
    // held; code holding a receive lock must therefore not wait for this one.
    CCritSec m_lock;
    // Owned by the filter: pins pass their reference counting on to it, so they are deleted
    // explicitly. A pin's slot equals its Index(), and a pin that disconnects keeps its slot.
    CKwAviWriterMSInputPin* m_pins[kMaxPins] = {};
    // Only grows until destruction. Entries below it are set, and after a successful construction
    // it is at least 1, which AddPin needs when it looks at m_pins[m_pinCount - 1].
    int m_pinCount = 0;
    CKwAvi2WriterController m_controller;
    // Null until IMediaSeeking or IMediaPosition is first asked for.
    CKwMultiPinPosPassThru* m_passThru = nullptr;
};
