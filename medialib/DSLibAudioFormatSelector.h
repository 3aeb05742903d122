// Audio format selector: lists the audio formats an encoder's output pin offers, lets the
// caller pick one and connects the pin to its peer again with the picked format. Also hands
// out the pin's stream configuration. The audio codec selector owns one and gives it the
// output pin of the codec it added to the graph.
#pragma once

#include "DSLibBaseObject.h"
#include "DSLibGraph.h"

#include <vector>

// {F9580538-A331-4AFE-98DB-1C383B0DB2BF}
inline constexpr IID IID_IDSLibAudioFormatSelector =
    {0xf9580538, 0xa331, 0x4afe, {0x98, 0xdb, 0x1c, 0x38, 0x3b, 0x0d, 0xb2, 0xbf}};
// The selected codec's output pin as IAMStreamConfig.
// {C2BEC4B8-18CA-4D47-BFC0-F0D13EA6FD1D}
inline constexpr IID IID_IDSLibAudioStreamConfig =
    {0xc2bec4b8, 0x18ca, 0x4d47, {0xbf, 0xc0, 0xf0, 0xd1, 0x3e, 0xa6, 0xfd, 0x1d}};

struct IDSLibAudioFormatSelector : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumerateFormats() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormatCount(int* count) = 0;
    // Writes the 18 bytes of the fixed part of the format.
    virtual HRESULT STDMETHODCALLTYPE GetFormat(int index, WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectFormat(int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelectedFormat(int* index) = 0;
};

static_assert(sizeof(WAVEFORMATEX) == 18, "the fixed part of a wave format");

class CDSLibAudioFormatSelector : public CDSLibBaseObject, public IDSLibAudioFormatSelector {
public:
    // phr: E_FAIL without a graph.
    CDSLibAudioFormatSelector(HRESULT* phr, CDSLibGraph* graph, DSLibLog* log);
    ~CDSLibAudioFormatSelector() override;

    DSLIB_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // An output pin is kept (its filter keeps it alive) with format 0 selected; for an input
    // pin the output pin connected to it is taken (one reference). Null empties the selector
    // and answers E_POINTER.
    HRESULT SetPin(IPin* pin);
    IPin* GetPin() const { return m_pPin; }

    // S_FALSE once the offered types ran out.
    STDMETHODIMP EnumerateFormats() override;
    STDMETHODIMP GetFormatCount(int* count) override;
    STDMETHODIMP GetFormat(int index, WAVEFORMATEX* format) override;
    // Connects pin and peer again with the offered type equal to the entry; S_FALSE.
    STDMETHODIMP SelectFormat(int index) override;
    STDMETHODIMP GetSelectedFormat(int* index) override;

private:
    HRESULT Reconnect(const AM_MEDIA_TYPE* type);
    void DropPin();

    CDSLibGraph* m_pGraph;
    DSLibLog* m_pLog;
    IPin* m_pPin;
    bool m_bPinOwned;
    std::vector<WAVEFORMATEX> m_formats;
    int m_selected;
    CRITICAL_SECTION m_lock;
};
