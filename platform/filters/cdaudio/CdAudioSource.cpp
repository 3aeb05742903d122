// The CD audio source filter.
#include "CdAudioSource.h"
#include "CdTrace.h"
#include "KwCdAudioSource.h"

#include <cstring>
#include <new>
#include <vector>

// ---- pin -------------------------------------------------------------------------------------

CCdAudioPin::CCdAudioPin(CCdAudioSource* filter, CCritSec* lock, HRESULT* phr)
    : CAsyncOutputPin(NAME("CD audio output"), filter, lock, phr, L"Output"), m_pSource(filter)
{
}

// A peer may propose the stream major type without saying what it holds: a GUID_NULL subtype is
// accepted as well as WAVE.
HRESULT CCdAudioPin::CheckMediaType(const CMediaType* pmt)
{
    if (pmt == nullptr)
        return E_POINTER;
    if (IsEqualGUID(*pmt->Type(), MEDIATYPE_Stream) &&
        (IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_WAVE) || IsEqualGUID(*pmt->Subtype(), GUID_NULL)))
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CCdAudioPin::GetMediaType(int position, CMediaType* pmt)
{
    if (position < 0)
        return E_INVALIDARG;
    // One type is offered, at position 0; the success code VFW_S_NO_MORE_ITEMS ends the
    // enumeration.
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    pmt->SetSubtype(&MEDIASUBTYPE_WAVE);
    pmt->SetTemporalCompression(FALSE);
    pmt->SetSampleSize(1);
    return S_OK;
}

HRESULT CCdAudioPin::CheckConnect(IPin* pin)
{
    // The base check runs first, so a peer it refuses leaves the active range as it was.
    HRESULT hr = CAsyncOutputPin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    // Every new connection serves the latest selection: a caller may choose a track and only
    // reconnect the pin.
    CAutoLock lock(&m_pSource->m_csFilter);
    if (!m_pSource->m_disc)
        return CD_TRACEHR(VFW_E_NO_ACCEPTABLE_TYPES);
    m_pSource->ApplyPending();
    return S_OK;
}

HRESULT CCdAudioPin::ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* pRead)
{
    return m_pSource->ReadStream(position, length, buffer, pRead);
}

HRESULT CCdAudioPin::GetLength(LONGLONG* pTotal)
{
    // StreamLength reports a missing disc as -1; 0 is no valid length either, as even an empty
    // range has its header.
    LONGLONG total = m_pSource->StreamLength();
    if (total < 0)
        return VFW_E_NOT_CONNECTED;
    *pTotal = total;
    return S_OK;
}

// ---- filter ----------------------------------------------------------------------------------

CUnknown* WINAPI CCdAudioSource::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    // With nothrow a failed allocation gives null, reported through phr. The constructor hands phr
    // on to the pin, so a failure there reaches the same caller.
    CCdAudioSource* filter = new (std::nothrow) CCdAudioSource(outer, phr);
    if (filter == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

CCdAudioSource::CCdAudioSource(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("CD audio source"), outer, &m_csFilter, CLSID_KwCdAudioSource), m_pin(this, &m_csFilter, phr)
{
}

CCdAudioSource::~CCdAudioSource() = default;

STDMETHODIMP CCdAudioSource::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // Several bases derive from IUnknown, so the cast picks which vtable the caller gets;
    // GetInterface adds the reference the caller must release.
    if (IsEqualIID(riid, IID_IFileSourceFilter))
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IDvdPlusInfo2))
        return GetInterface(static_cast<IDvdPlusInfo2*>(this), ppv);
    if (IsEqualIID(riid, IID_IDvdPlusControls2))
        return GetInterface(static_cast<IDvdPlusControls2*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CCdAudioSource::GetPinCount() { return 1; }
CBasePin* CCdAudioSource::GetPin(int n) { return n == 0 ? &m_pin : nullptr; }

STDMETHODIMP CCdAudioSource::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    CheckPointer(fileName, E_POINTER);
    CAutoLock lock(&m_csFilter);
    // A connected parser works from the header and length it has already read, so the disc can't
    // be replaced until the pin is disconnected.
    if (m_pin.IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    const std::wstring path = fileName;

    // The stub: exactly 44 bytes.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return CD_TRACEHR(HRESULT_FROM_WIN32(GetLastError()));
    // One byte more than a stub holds: a longer file gives got == 45 and can be told from one of
    // exactly 44 bytes.
    uint8_t bytes[cdda::kStubBytes + 1];
    DWORD got = 0;
    BOOL ok = ReadFile(h, bytes, sizeof(bytes), &got, NULL);
    CloseHandle(h);
    cdda::CdaStub stub;
    if (!ok || !cdda::ParseCdaStub(bytes, got, &stub))
        return CD_TRACEHR(VFW_E_INVALID_FILE_FORMAT);

    // The new disc stays in this local until the checks have passed, so a failed Load keeps the
    // previous disc, path and selection.
    std::unique_ptr<CCdDisc> disc;
    HRESULT hr = OpenDiscOfStub(path, &disc);
    if (FAILED(hr))
        return CD_TRACEHR(hr);

    // The stub must describe a track of this disc.
    const cdda::Toc& toc = disc->Toc();
    int index = -1;
    // Track numbers are not positions: on a disc that begins with track 1, track 3 sits at index
    // 2. The index stays -1 if the number is absent.
    for (size_t i = 0; i < toc.tracks.size(); ++i)
        if (toc.tracks[i].number == stub.track)
            index = static_cast<int>(i);
    // Comparing the start sector too rejects a stub from another disc that merely has a track of
    // the same number. The index test must come first, since the others use it as a subscript.
    if (index < 0 || !toc.tracks[index].audio || toc.tracks[index].start != stub.start)
        return CD_TRACEHR(VFW_E_INVALID_FILE_FORMAT);

    {
        // ReadStream holds this lock for its whole run, so no read can pair the new disc with the
        // old range or still be using the disc that is replaced.
        CAutoLock streamLock(&m_csStream);
        m_disc = std::move(disc);
        m_active = cdda::TrackRange(m_disc->Toc(), static_cast<size_t>(index));
    }
    m_path = path;
    // Without this the next connection would apply a range chosen for the previous disc.
    m_pending = m_active;
    m_pendingChapter = index;
    return S_OK;
}

STDMETHODIMP CCdAudioSource::GetCurFile(LPOLESTR* pFileName, AM_MEDIA_TYPE* pmt)
{
    CheckPointer(pFileName, E_POINTER);
    CAutoLock lock(&m_csFilter);
    *pFileName = nullptr;
    if (m_path.empty())
        return E_FAIL;
    // The size is in bytes and includes the terminator: a path of 10 characters needs 11 * 2 = 22.
    // The caller frees the block with CoTaskMemFree.
    size_t bytes = (m_path.size() + 1) * sizeof(WCHAR);
    *pFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (*pFileName == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*pFileName, m_path.c_str(), bytes);
    if (pmt != nullptr) {
        std::memset(pmt, 0, sizeof(*pmt));
        pmt->majortype = MEDIATYPE_Stream;
        pmt->subtype = MEDIASUBTYPE_WAVE;
        pmt->lSampleSize = 1;
    }
    return S_OK;
}

// ---- information ---------------------------------------------------------------------------

#define DISC_OR_FAIL()           \
    CAutoLock lock(&m_csFilter); \
    if (!m_disc)                 \
    return E_POINTER

STDMETHODIMP CCdAudioSource::IsDvdOpen(BOOL* pOpen)
{
    // DISC_OR_FAIL is not used here because a missing disc is a normal answer, FALSE with S_OK.
    CheckPointer(pOpen, E_POINTER);
    CAutoLock lock(&m_csFilter);
    *pOpen = m_disc ? TRUE : FALSE;
    return S_OK;
}

STDMETHODIMP CCdAudioSource::GetTitleCount(int* pCount)
{
    CheckPointer(pCount, E_POINTER);
    // The macro declares its lock in this scope, so the filter lock is held until the method
    // returns. Without a disc the method ends here with E_POINTER.
    DISC_OR_FAIL();
    *pCount = 1;
    return S_OK;
}

STDMETHODIMP CCdAudioSource::GetTitleInfo(int title, int* pPlaybackTime, LONGLONG* pDuration, int* pFrameRateCode)
{
    DISC_OR_FAIL();
    if (title != 0)
        return E_INVALIDARG;
    if (pPlaybackTime == nullptr && pDuration == nullptr && pFrameRateCode == nullptr)
        return S_FALSE;
    const uint32_t sectors = cdda::DiscRange(m_disc->Toc()).length;
    // For 200000 sectors: 2666 whole seconds and 50 sectors over, which is 0 h 44 min 26 s, packed
    // as 0x321A2C00. The top byte is at most 74, so the int stays positive.
    if (pPlaybackTime != nullptr) {
        // Hours, minutes, seconds and the remaining 1/75 s, a byte each from the lowest.
        const uint32_t seconds = sectors / cdda::kSectorsPerSecond;
        *pPlaybackTime = static_cast<int>((seconds / 3600) | ((seconds / 60 % 60) << 8) | ((seconds % 60) << 16) |
                                          ((sectors % cdda::kSectorsPerSecond) << 24));
    }
    if (pDuration != nullptr)
        *pDuration = cdda::SectorsToTime(sectors);
    if (pFrameRateCode != nullptr)
        *pFrameRateCode = 8;   // audio has no frame rate
    return S_OK;
}

STDMETHODIMP CCdAudioSource::GetAudioStreamCount(int title, int* pCount)
{
    CheckPointer(pCount, E_POINTER);
    DISC_OR_FAIL();
    if (title != 0)
        return E_INVALIDARG;
    *pCount = 1;
    return S_OK;
}

STDMETHODIMP CCdAudioSource::GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* pInfo)
{
    CheckPointer(pInfo, E_POINTER);
    DISC_OR_FAIL();
    // Cleared before the arguments are checked, so a wrong title or stream leaves a zeroed
    // structure, dwSize included.
    std::memset(pInfo, 0, sizeof(*pInfo));
    if (title != 0 || stream != 0)
        return E_INVALIDARG;
    pInfo->dwSize = sizeof(DvdAudioStreamInfo);
    std::snprintf(pInfo->szDescription, sizeof(pInfo->szDescription), "LPCM 2ch 44100 Hz");
    pInfo->dwCodingMode = 4;   // linear PCM
    pInfo->dwChannels = 2;
    return S_OK;
}

// Data tracks are counted too, so a chapter below this count can still be refused by
// SelectChapter.
STDMETHODIMP CCdAudioSource::GetChapterCount(int title, int* pCount)
{
    CheckPointer(pCount, E_POINTER);
    DISC_OR_FAIL();
    if (title != 0)
        return E_INVALIDARG;
    *pCount = static_cast<int>(m_disc->Toc().tracks.size());
    return S_OK;
}

STDMETHODIMP CCdAudioSource::GetChapterDuration(int title, int chapter, DWORD, REFERENCE_TIME* pDuration)
{
    DISC_OR_FAIL();
    const cdda::Toc& toc = m_disc->Toc();
    if (title != 0 || chapter < 0 || chapter >= static_cast<int>(toc.tracks.size()))
        return E_INVALIDARG;
    if (pDuration != nullptr)
        *pDuration = cdda::SectorsToTime(toc.tracks[chapter].length);
    return S_OK;
}

// ---- selection -----------------------------------------------------------------------------

STDMETHODIMP CCdAudioSource::GetCurrentTitle(int* pTitle)
{
    CheckPointer(pTitle, E_POINTER);
    DISC_OR_FAIL();
    *pTitle = 0;
    return S_OK;
}

// Changes only the pending range. The pin goes on serving the active one until ApplySelection or
// the next connection, while the selection size and duration getters report the new choice at
// once.
STDMETHODIMP CCdAudioSource::SelectTitle(int title)
{
    DISC_OR_FAIL();
    if (title != 0)
        return E_INVALIDARG;
    m_pending = cdda::DiscRange(m_disc->Toc());
    m_pendingChapter = -1;
    return S_OK;
}

STDMETHODIMP CCdAudioSource::SelectChapter(int title, int chapter)
{
    DISC_OR_FAIL();
    const cdda::Toc& toc = m_disc->Toc();
    // The bounds are tested before the subscript; a data track is refused because its sectors are
    // not audio samples.
    if (title != 0 || chapter < 0 || chapter >= static_cast<int>(toc.tracks.size()) || !toc.tracks[chapter].audio)
        return E_INVALIDARG;
    m_pending = cdda::TrackRange(toc, static_cast<size_t>(chapter));
    m_pendingChapter = chapter;
    return S_OK;
}

// Counts the audio bytes of the pending range without the WAVE header. Ten seconds are 750 sectors
// of 2352 bytes, so 1764000 here, while StreamLength gives 1764044 once the range is applied.
STDMETHODIMP CCdAudioSource::GetSelectionSize(LONGLONG* pSize)
{
    CheckPointer(pSize, E_POINTER);
    DISC_OR_FAIL();
    *pSize = static_cast<LONGLONG>(m_pending.length) * cdda::kSectorBytes;
    return S_OK;
}

STDMETHODIMP CCdAudioSource::GetSelectionDuration(REFERENCE_TIME* pDuration)
{
    CheckPointer(pDuration, E_POINTER);
    DISC_OR_FAIL();
    *pDuration = cdda::SectorsToTime(m_pending.length);
    return S_OK;
}

STDMETHODIMP CCdAudioSource::ApplySelection()
{
    DISC_OR_FAIL();
    // In a paused or running graph the parser may be partway through the active range, so the
    // range changes only when stopped.
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    // Must be worked out before ApplyPending, which makes both ranges equal. An unchanged range
    // spares a connected pin the reconnection.
    const bool changed = m_pending.start != m_active.start || m_pending.length != m_active.length;
    ApplyPending();
    // A connected parser has read the old stream's header: the graph connects the pin again so
    // it reads the new one (a parser may make new output pins then, for its caller to connect).
    if (changed && m_pin.IsConnected())
        return CD_TRACEHR(ReconnectPin(&m_pin, nullptr));
    return S_OK;
}

// Waits for a read in progress to finish; the next read then sees start and length from the same
// selection, not a mix.
void CCdAudioSource::ApplyPending()
{
    CAutoLock streamLock(&m_csStream);
    m_active = m_pending;
}

// ---- reading ---------------------------------------------------------------------------------

LONGLONG CCdAudioSource::StreamLength()
{
    CAutoLock lock(&m_csStream);
    if (!m_disc)
        return -1;
    return static_cast<LONGLONG>(cdda::kWaveHeaderBytes) + static_cast<LONGLONG>(m_active.length) * cdda::kSectorBytes;
}

// Fills the buffer from two sources, the generated header and then the sectors of the active
// range, for a request that may start and end at any byte. S_OK means the full length was
// delivered, S_FALSE fewer bytes because the stream ended.
HRESULT CCdAudioSource::ReadStream(LONGLONG position, LONG length, BYTE* buffer, LONG* pRead)
{
    *pRead = 0;
    CAutoLock lock(&m_csStream);
    if (!m_disc)
        return VFW_E_NOT_CONNECTED;
    const LONGLONG dataBytes = static_cast<LONGLONG>(m_active.length) * cdda::kSectorBytes;
    const LONGLONG total = static_cast<LONGLONG>(cdda::kWaveHeaderBytes) + dataBytes;
    if (position < 0 || length < 0)
        return E_INVALIDARG;
    // Cutting the request at the total makes a read across the end a short one. With a position
    // past the end, both copy steps are skipped and a nonzero length gives 0 bytes and S_FALSE.
    LONGLONG end = position + length;
    if (end > total)
        end = total;
    LONGLONG pos = position;
    BYTE* out = buffer;
    // The header is built anew for each read that touches it, so it matches the active range's
    // size. A read from 40 to 50 takes its last 4 bytes here and 6 from the first sector.
    if (pos < static_cast<LONGLONG>(cdda::kWaveHeaderBytes) && pos < end) {
        uint8_t header[cdda::kWaveHeaderBytes];
        cdda::WriteWaveHeader(static_cast<uint64_t>(dataBytes), header);
        const LONGLONG n = (end < static_cast<LONGLONG>(cdda::kWaveHeaderBytes) ? end : cdda::kWaveHeaderBytes) - pos;
        std::memcpy(out, header + pos, static_cast<size_t>(n));
        pos += n;
        out += n;
    }
    // Whole sectors, a bounded run at a time.
    constexpr uint32_t kRun = 40;
    std::vector<BYTE> run;
    while (pos < end) {
        // With 2352-byte sectors, a read of 1000 bytes at position 3000 has offset 2956: sector 1
        // of the range, skip 604. Rounding 604 + 1000 up gives a count of 1, and n is 2352 - 604 =
        // 1748, cut to the 1000 wanted.
        const LONGLONG offset = pos - static_cast<LONGLONG>(cdda::kWaveHeaderBytes);
        const uint32_t sector = static_cast<uint32_t>(offset / cdda::kSectorBytes);
        const uint32_t skip = static_cast<uint32_t>(offset % cdda::kSectorBytes);
        const LONGLONG want = end - pos;
        uint32_t count = static_cast<uint32_t>((skip + want + cdda::kSectorBytes - 1) / cdda::kSectorBytes);
        if (count > kRun)
            count = kRun;
        // Sized for a full run on the first pass, so later passes reuse it and a read of header
        // bytes alone allocates nothing.
        if (run.size() < static_cast<size_t>(count) * cdda::kSectorBytes)
            run.resize(static_cast<size_t>(kRun) * cdda::kSectorBytes);
        // Sector numbers so far count from the start of the range; adding m_active.start makes
        // them disc positions. A failure reports 0 bytes read, even if earlier runs were already
        // copied.
        HRESULT hr = m_disc->ReadSectors(m_active.start + sector, count, run.data());
        if (FAILED(hr))
            return hr;
        LONGLONG n = static_cast<LONGLONG>(count) * cdda::kSectorBytes - skip;
        if (n > want)
            n = want;
        std::memcpy(out, run.data() + skip, static_cast<size_t>(n));
        pos += n;
        out += n;
    }
    *pRead = static_cast<LONG>(pos - position);
    return pos - position == length ? S_OK : S_FALSE;
}
