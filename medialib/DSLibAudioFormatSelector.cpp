/*
 * Turns the media types a pin offers into a list of fixed wave formats and connects the pin again
 * with the one picked by index. SetPin comes first and empties the list, EnumerateFormats fills
 * it, and GetFormat and SelectFormat take indexes into it. The list holds only the 18 fixed bytes,
 * so SelectFormat asks the pin again for the full media type before Reconnect uses it.
 */
#include "DSLibAudioFormatSelector.h"
#include "DSLibTrace.h"
#include "DSLibLock.h"

#include <cstring>

using dslib::Lock;

namespace {

// The fixed part of an offered audio wave format, or false for any other type. A format block
// shorter than the fixed part (a plain PCM record of 16 bytes) is read as far as it goes and
// the rest is zero.
bool FixedWaveFormat(const AM_MEDIA_TYPE* type, WAVEFORMATEX* out)
{
    if (type == nullptr || !IsEqualGUID(type->majortype, MEDIATYPE_Audio)
        || !IsEqualGUID(type->formattype, FORMAT_WaveFormatEx) || type->pbFormat == nullptr || type->cbFormat == 0)
        return false;
    // SelectFormat compares all 18 bytes, so the tail must be defined: a 16-byte block gives
    // cbSize 0 both in the list and when read again, and the two match. A 40-byte block is cut to
    // its first 18 bytes.
    memset(out, 0, sizeof *out);
    memcpy(out, type->pbFormat, type->cbFormat < sizeof *out ? type->cbFormat : sizeof *out);
    return true;
}

} // namespace

// The graph pointer is stored without taking a reference, so the graph object has to outlive the
// selector.
CDSLibAudioFormatSelector::CDSLibAudioFormatSelector(HRESULT* phr, CDSLibGraph* graph, DSLibLog* log)
    : CDSLibBaseObject(nullptr, nullptr), m_pGraph(graph), m_pLog(log), m_pPin(nullptr), m_bPinOwned(false),
      m_selected(-1)
{
    InitializeCriticalSection(&m_lock);
    if (phr != nullptr)
        *phr = graph != nullptr ? S_OK : E_FAIL;
}

CDSLibAudioFormatSelector::~CDSLibAudioFormatSelector()
{
    DropPin();
    DeleteCriticalSection(&m_lock);
}

// Releases only a pin that SetPin got from ConnectedTo; an output pin handed in directly carries
// no reference of this object. SetPin calls it with the lock held.
void CDSLibAudioFormatSelector::DropPin()
{
    if (m_bPinOwned && m_pPin != nullptr)
        m_pPin->Release();
    m_pPin = nullptr;
    m_bPinOwned = false;
}

STDMETHODIMP CDSLibAudioFormatSelector::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_lock);
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IDSLibAudioFormatSelector)) {
        *ppv = static_cast<IDSLibAudioFormatSelector*>(this);
        AddRef();
        return S_OK;
    }
    // The answer is the pin's own IAMStreamConfig, so its reference counts on the pin and not on
    // this selector.
    if (IsEqualIID(riid, IID_IDSLibAudioStreamConfig)) {
        if (m_pPin == nullptr)
            return E_POINTER;
        HRESULT hr = m_pPin->QueryInterface(IID_IAMStreamConfig, ppv);
        return FAILED(hr) ? DSLIB_TRACEHR(hr) : hr;
    }
    return E_NOTIMPL;
}

HRESULT CDSLibAudioFormatSelector::SetPin(IPin* pin)
{
    Lock lock(&m_lock);
    m_selected = -1;
    DropPin();
    m_pPin = pin;
    m_formats.clear();
    if (pin == nullptr)
        return E_POINTER;
    PIN_DIRECTION direction = PINDIR_INPUT;
    HRESULT hr = pin->QueryDirection(&direction);
    if (FAILED(hr)) {
        m_pPin = nullptr;
        return DSLIB_TRACEHR(hr);
    }
    if (direction == PINDIR_OUTPUT) {
        m_selected = 0;
        return S_OK;
    }
    m_bPinOwned = true;
    m_pPin = nullptr;
    // ConnectedTo hands back the peer with a reference, hence the owned flag. On failure both
    // fields are reset so that DropPin has nothing to release.
    hr = pin->ConnectedTo(&m_pPin);
    if (FAILED(hr) || m_pPin == nullptr) {
        m_pPin = nullptr;
        m_bPinOwned = false;
        return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
    }
    return S_OK;
}

STDMETHODIMP CDSLibAudioFormatSelector::EnumerateFormats()
{
    Lock lock(&m_lock);
    if (m_pPin == nullptr)
        return E_INVALIDARG;
    m_formats.clear();
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = m_pPin->EnumMediaTypes(&types);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    for (;;) {
        AM_MEDIA_TYPE* type = nullptr;
        hr = types->Next(1, &type, nullptr);
        if (hr != S_OK)
            break;
        WAVEFORMATEX format;
        // Other types are skipped, so list indexes can differ from the pin's: with a video type
        // first and two PCM types after it, entry 0 is the pin's second type.
        if (FixedWaveFormat(type, &format))
            m_formats.push_back(format);
        DSLibDeleteMediaType(type);
    }
    types->Release();
    // This is the last result of Next: S_FALSE at the normal end, or a failure code, in which case
    // the formats read so far stay listed.
    return hr;
}

STDMETHODIMP CDSLibAudioFormatSelector::GetFormatCount(int* count)
{
    Lock lock(&m_lock);
    if (m_pPin == nullptr)
        return E_INVALIDARG;
    if (count == nullptr)
        return E_POINTER;
    *count = (int)m_formats.size();
    return S_OK;
}

STDMETHODIMP CDSLibAudioFormatSelector::GetFormat(int index, WAVEFORMATEX* format)
{
    // Under the lock as well: the list may be rebuilt by another caller meanwhile.
    Lock lock(&m_lock);
    if (format == nullptr || m_pPin == nullptr)
        return E_POINTER;
    if (index < 0 || index >= (int)m_formats.size())
        return E_FAIL;
    memcpy(format, &m_formats[(size_t)index], sizeof *format);
    return S_OK;
}

STDMETHODIMP CDSLibAudioFormatSelector::SelectFormat(int index)
{
    Lock lock(&m_lock);
    if (m_pPin == nullptr)
        return E_INVALIDARG;
    if (index < 0 || index >= (int)m_formats.size())
        return E_FAIL;
    IEnumMediaTypes* types = nullptr;
    HRESULT hr = m_pPin->EnumMediaTypes(&types);
    if (FAILED(hr))
        return DSLIB_TRACEHR(hr);
    const WAVEFORMATEX& wanted = m_formats[(size_t)index];
    AM_MEDIA_TYPE* found = nullptr;
    for (;;) {
        AM_MEDIA_TYPE* type = nullptr;
        if (types->Next(1, &type, nullptr) != S_OK)
            break;
        WAVEFORMATEX format;
        // Matching goes by content because positions differ; of two types with the same 18 bytes
        // the first one is taken.
        if (FixedWaveFormat(type, &format) && memcmp(&format, &wanted, sizeof format) == 0) {
            found = type;
            break;
        }
        DSLibDeleteMediaType(type);
    }
    types->Release();
    if (found == nullptr)
        return E_FAIL;   // the pin no longer offers it
    hr = Reconnect(found);
    DSLibDeleteMediaType(found);
    // A format that could not be applied is not reported as selected.
    if (SUCCEEDED(hr))
        m_selected = index;
    return hr;
}

STDMETHODIMP CDSLibAudioFormatSelector::GetSelectedFormat(int* index)
{
    Lock lock(&m_lock);
    if (index == nullptr)
        return E_POINTER;
    *index = m_selected;
    return S_OK;
}

// Disconnects pin and peer and connects them again with the found type; when the peer
// refuses that type directly, pin and peer negotiate. S_FALSE once connected again.
HRESULT CDSLibAudioFormatSelector::Reconnect(const AM_MEDIA_TYPE* type)
{
    if (type == nullptr || m_pPin == nullptr || m_pGraph == nullptr || m_pGraph->GetGraph() == nullptr)
        return E_POINTER;
    IGraphBuilder* graph = m_pGraph->GetGraph();
    IPin* peer = nullptr;
    HRESULT hr = m_pPin->ConnectedTo(&peer);
    if (FAILED(hr) || peer == nullptr)
        return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
    // The graph breaks one side of a connection per call, so both pins need one. The reference on
    // the peer keeps it valid meanwhile. If either call fails, the old link is tried again and the
    // error of the disconnect is returned.
    hr = graph->Disconnect(m_pPin);
    if (FAILED(hr)) {
        graph->Connect(m_pPin, peer);
        peer->Release();
        return DSLIB_TRACEHR(hr);
    }
    hr = graph->Disconnect(peer);
    if (FAILED(hr)) {
        graph->Connect(m_pPin, peer);
        peer->Release();
        return DSLIB_TRACEHR(hr);
    }
    // ConnectDirect puts no filter in between, while the Connect used as fallback may insert
    // converters to make the link work.
    hr = graph->ConnectDirect(m_pPin, peer, type);
    if (FAILED(hr))
        hr = graph->Connect(m_pPin, peer);
    peer->Release();
    return FAILED(hr) ? DSLIB_TRACEHR(hr) : S_FALSE;
}
