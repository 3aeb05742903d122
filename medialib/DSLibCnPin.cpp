/*
 * Collects the media types that output pins offer, picks one per pin and keeps the pins in a list
 * searched by kind and index. Attach stores a pin with its own reference and has SetPin read the
 * types, derive the kind from the first one and select a preferred type for video. The manager
 * holds copies of such entries, each owning its media types and its pin reference. The formats and
 * the manager each have a lock of their own, and the manager's lookups take the manager's lock
 * first, then the entry's.
 */
#include "DSLibCnPin.h"
#include "DSLibGraph.h"
#include "DSLibLock.h"

#include <new>

using dslib::Lock;

namespace {

// Puts the four-character code into the first field of the common subtype GUID. For 'YUY2' the
// bytes 59 55 59 32 make Data1 0x32595559.
GUID FourccSubtype(DWORD fourcc)
{
    GUID g = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    g.Data1 = fourcc;
    return g;
}

} // namespace

// Makes an independent copy with its own format block and its own reference on pUnk. It uses the
// COM task allocator, like the types a pin's enumerator hands out, so both sorts can stand in one
// list and be freed the same way.
AM_MEDIA_TYPE* DSLibCreateMediaTypeCopy(const AM_MEDIA_TYPE& source)
{
    auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (copy == nullptr)
        return nullptr;
    *copy = source;
    // Cleared so that a source with a length but no block, or the reverse, gives a copy with
    // neither.
    copy->pbFormat = nullptr;
    copy->cbFormat = 0;
    if (source.cbFormat != 0 && source.pbFormat != nullptr) {
        copy->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source.cbFormat));
        if (copy->pbFormat == nullptr) {
            // The reference on pUnk has not been taken yet, so freeing the structure is all there
            // is to undo.
            CoTaskMemFree(copy);
            return nullptr;
        }
        memcpy(copy->pbFormat, source.pbFormat, source.cbFormat);
        copy->cbFormat = source.cbFormat;
    }
    if (copy->pUnk != nullptr)
        copy->pUnk->AddRef();
    return copy;
}

// ---- CDSLibConnectionFormats ---------------------------------------------------------------

CDSLibConnectionFormats::CDSLibConnectionFormats() : m_selected(0), m_kind(DSLIB_PINKIND_UNKNOWN)
{
    InitializeCriticalSection(&m_lock);
}

// Delegating to the default constructor sets up this object's lock first. It also makes the object
// count as constructed, so its destructor runs if copying throws.
CDSLibConnectionFormats::CDSLibConnectionFormats(const CDSLibConnectionFormats& other) : CDSLibConnectionFormats()
{
    Lock theirs(const_cast<CRITICAL_SECTION*>(&other.m_lock));
    CopyFrom(other);
}

CDSLibConnectionFormats& CDSLibConnectionFormats::operator=(const CDSLibConnectionFormats& other)
{
    // Without this test, EmptyTypes would delete the very types that are to be copied.
    if (this == &other)
        return *this;
    Lock mine(&m_lock);
    Lock theirs(const_cast<CRITICAL_SECTION*>(&other.m_lock));
    EmptyTypes();
    CopyFrom(other);
    return *this;
}

CDSLibConnectionFormats::~CDSLibConnectionFormats()
{
    EmptyTypes();
    DeleteCriticalSection(&m_lock);
}

// Expects an empty type list here and the other object's lock held by the caller.
void CDSLibConnectionFormats::CopyFrom(const CDSLibConnectionFormats& other)
{
    for (const AM_MEDIA_TYPE* mt : other.m_types) {
        AM_MEDIA_TYPE* copy = DSLibCreateMediaTypeCopy(*mt);
        if (copy != nullptr)
            m_types.push_back(copy);
    }
    // A type that could not be copied is left out, which shifts the indexes. If one of three fails
    // while index 2 is selected, the copy has two types and falls back to index 0.
    m_selected = m_types.size() == other.m_types.size() ? other.m_selected : 0;
    m_kind = other.m_kind;
}

void CDSLibConnectionFormats::EmptyTypes()
{
    for (AM_MEDIA_TYPE* mt : m_types)
        DSLibDeleteMediaType(mt);
    m_types.clear();
}

int CDSLibConnectionFormats::KindOfMediaType(const AM_MEDIA_TYPE& mt)
{
    // Must come before the video test: this subtype is checked under the video major type and
    // would otherwise count as video.
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Video) && IsEqualGUID(mt.subtype, MEDIASUBTYPE_DVD_SUBPICTURE))
        return DSLIB_PINKIND_SUBPICTURE;
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Interleaved) || IsEqualGUID(mt.majortype, MEDIATYPE_Video) ||
        IsEqualGUID(mt.majortype, MEDIATYPE_AnalogVideo))
        return DSLIB_PINKIND_VIDEO;
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Audio) || IsEqualGUID(mt.majortype, MEDIATYPE_AnalogAudio))
        return DSLIB_PINKIND_AUDIO;
    if (IsEqualGUID(mt.majortype, MEDIATYPE_Text))
        return DSLIB_PINKIND_TEXT;
    return DSLIB_PINKIND_UNKNOWN;
}

// Preference outranks the pin's own order. If a pin offers RGB24 first and YV12 second, both with
// FORMAT_VideoInfo, YUY2 finds nothing and YV12 then selects index 1. Without a match, index 0
// stays selected.
void CDSLibConnectionFormats::SelectPreferred()
{
    m_selected = 0;
    if (m_kind != DSLIB_PINKIND_VIDEO || m_types.size() <= 1)
        return;
    if (m_preferred.empty()) {
        m_preferred.push_back({FourccSubtype(MAKEFOURCC('Y', 'U', 'Y', '2')), FORMAT_VideoInfo, "YUY2"});
        m_preferred.push_back({FourccSubtype(MAKEFOURCC('Y', 'V', '1', '2')), FORMAT_VideoInfo, "YV12"});
        m_preferred.push_back({MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, "RGB24"});
    }
    for (const DSLibPreferredFormat& preferred : m_preferred) {
        for (size_t i = 0; i < m_types.size(); ++i) {
            if (IsEqualGUID(m_types[i]->subtype, preferred.subtype) &&
                IsEqualGUID(m_types[i]->formattype, preferred.formattype)) {
                m_selected = static_cast<int>(i);
                return;
            }
        }
    }
}

// Everything is reset first, so an input pin or a failure leaves no types and an unknown kind. The
// types from the enumerator are kept without copying and belong to this object from then on.
HRESULT CDSLibConnectionFormats::SetPin(IPin* pin)
{
    Lock lock(&m_lock);
    EmptyTypes();
    m_kind = DSLIB_PINKIND_UNKNOWN;
    m_selected = 0;
    if (pin == nullptr)
        return E_POINTER;
    PIN_DIRECTION direction;
    HRESULT hr = pin->QueryDirection(&direction);
    if (FAILED(hr))
        return hr;
    if (direction == PINDIR_INPUT)
        return S_FALSE;
    IEnumMediaTypes* types = nullptr;
    hr = pin->EnumMediaTypes(&types);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* mt = nullptr;
    while (types->Next(1, &mt, nullptr) == S_OK) {
        if (mt == nullptr)
            continue;
        m_types.push_back(mt);
        mt = nullptr;
    }
    types->Release();
    if (m_types.empty())
        return E_FAIL;
    // The first type alone decides the kind for the whole pin.
    m_kind = KindOfMediaType(*m_types[0]);
    SelectPreferred();
    return S_OK;
}

// The pointer stays the property of this object and is good only until the types are emptied by
// SetPin, Reset, an assignment or the destructor.
const AM_MEDIA_TYPE* CDSLibConnectionFormats::GetSelectedType()
{
    Lock lock(&m_lock);
    if (m_types.empty())
        return nullptr;
    // A negative index becomes a huge value in the cast, so it falls back to the first type just
    // like one past the end.
    return m_types[static_cast<size_t>(m_selected) < m_types.size() ? m_selected : 0];
}

int CDSLibConnectionFormats::GetKind()
{
    Lock lock(&m_lock);
    return m_kind;
}

int CDSLibConnectionFormats::GetSelectedIndex()
{
    Lock lock(&m_lock);
    return m_selected;
}

int CDSLibConnectionFormats::GetTypeCount()
{
    Lock lock(&m_lock);
    return static_cast<int>(m_types.size());
}

// ---- CDSLibCnPin -----------------------------------------------------------------------------

CDSLibCnPin::CDSLibCnPin() : m_pPin(nullptr), m_bEnabled(true), m_value(-1) {}

CDSLibCnPin::CDSLibCnPin(const CDSLibCnPin& other)
    : CDSLibConnectionFormats(other), m_pPin(other.m_pPin), m_bEnabled(other.m_bEnabled), m_value(other.m_value)
{
    if (m_pPin != nullptr)
        m_pPin->AddRef();
}

CDSLibCnPin& CDSLibCnPin::operator=(const CDSLibCnPin& other)
{
    if (this == &other)
        return *this;
    CDSLibConnectionFormats::operator=(other);
    // The new reference is taken before the old one is dropped, so the pin survives when both
    // entries hold the same one.
    if (other.m_pPin != nullptr)
        other.m_pPin->AddRef();
    if (m_pPin != nullptr)
        m_pPin->Release();
    m_pPin = other.m_pPin;
    m_bEnabled = other.m_bEnabled;
    m_value = other.m_value;
    return *this;
}

CDSLibCnPin::~CDSLibCnPin()
{
    Reset();
}

HRESULT CDSLibCnPin::SetPin(IPin* pin)
{
    return CDSLibConnectionFormats::SetPin(pin);
}

// Succeeds for any pin that is not null, even when SetPin finds no types; the entry then holds the
// pin with an unknown kind. Attaching always enables the entry.
HRESULT CDSLibCnPin::Attach(IPin* pin, LONG value)
{
    if (pin == nullptr)
        return E_POINTER;
    pin->AddRef();
    if (m_pPin != nullptr)
        m_pPin->Release();
    m_pPin = pin;
    m_bEnabled = true;
    m_value = value;
    SetPin(pin);
    return S_OK;
}

void CDSLibCnPin::Reset()
{
    Lock lock(&m_lock);
    if (m_pPin != nullptr) {
        m_pPin->Release();
        m_pPin = nullptr;
    }
    m_kind = DSLIB_PINKIND_UNKNOWN;
    EmptyTypes();
    m_selected = 0;
}

HRESULT CDSLibCnPin::SetEnabled(bool enabled)
{
    if (m_pPin == nullptr)
        return S_FALSE;
    m_bEnabled = enabled;
    return S_OK;
}

// ---- CDSLibCnManager -------------------------------------------------------------------------

CDSLibCnManager::CDSLibCnManager()
{
    InitializeCriticalSection(&m_lock);
}

CDSLibCnManager::~CDSLibCnManager()
{
    Clear();
    DeleteCriticalSection(&m_lock);
}

// The index counts only pins of the given kind. With video, audio, video in the list, video index
// 1 is the third entry. The caller holds the lock and uses the result under it, since the pointer
// leads into the list.
CDSLibCnPin* CDSLibCnManager::Find(int kind, int index)
{
    if (kind < DSLIB_PINKIND_VIDEO || kind > DSLIB_PINKIND_SUBPICTURE || index < 0)
        return nullptr;
    int seen = 0;
    for (CDSLibCnPin& pin : m_pins) {
        if (pin.GetKind() != kind)
            continue;
        if (seen++ == index)
            return &pin;
    }
    return nullptr;
}

IPin* CDSLibCnManager::GetPin(int kind, int index)
{
    Lock lock(&m_lock);
    CDSLibCnPin* pin = Find(kind, index);
    return pin != nullptr ? pin->GetPin() : nullptr;
}

// The type belongs to the list entry, so the pointer must not be used after Clear.
const AM_MEDIA_TYPE* CDSLibCnManager::GetMediaType(int kind, int index)
{
    Lock lock(&m_lock);
    CDSLibCnPin* pin = Find(kind, index);
    return pin != nullptr ? pin->GetSelectedType() : nullptr;
}

bool CDSLibCnManager::IsEnabled(int kind, int index)
{
    Lock lock(&m_lock);
    CDSLibCnPin* pin = Find(kind, index);
    return pin != nullptr && pin->IsEnabled();
}

int CDSLibCnManager::GetCount(int kind)
{
    Lock lock(&m_lock);
    // Counts every entry, including those of unknown kind.
    if (kind == -1)
        return static_cast<int>(m_pins.size());
    if (kind < DSLIB_PINKIND_VIDEO || kind > DSLIB_PINKIND_SUBPICTURE)
        return 0;
    int count = 0;
    for (CDSLibCnPin& pin : m_pins)
        count += pin.GetKind() == kind ? 1 : 0;
    return count;
}

HRESULT CDSLibCnManager::Reserved(DWORD, DWORD)
{
    Lock lock(&m_lock);
    return S_OK;
}

HRESULT CDSLibCnManager::AddPin(CDSLibCnPin entry)
{
    Lock lock(&m_lock);
    try {
        // Stores a further copy with its own types and pin reference; the parameter gives up its
        // own on return.
        m_pins.push_back(entry);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CDSLibCnManager::Clear()
{
    Lock lock(&m_lock);
    m_pins.clear();
}

// An empty list or a kind out of range gives S_FALSE; an index beyond the last pin of the kind
// changes nothing and gives S_OK.
HRESULT CDSLibCnManager::SetEnabled(int kind, bool enabled, int index)
{
    Lock lock(&m_lock);
    if (m_pins.empty() || kind < DSLIB_PINKIND_VIDEO || kind > DSLIB_PINKIND_SUBPICTURE)
        return S_FALSE;
    CDSLibCnPin* pin = Find(kind, index);
    return pin != nullptr ? pin->SetEnabled(enabled) : S_OK;
}
