// The DVD source filter and its reader.
#include "KwDvdPlusSource.h"

#include <limits>

#include <cwchar>

// =====================================================================================
// Reader
// =====================================================================================
HRESULT CKwDvdPlusSourceReader::GetTotalSize(LONGLONG* pSize)
{
    if (!pSize)
        return E_POINTER;
    int64_t size = 0;
    HRESULT hr = GetSelectionSize(&size);
    if (FAILED(hr))
        return hr;
    // The last size asked for is kept in the member as well; on failure neither it nor the
    // caller's value changes.
    m_llTotal = size;
    *pSize = size;
    return S_OK;
}

// Takes any value without a range check. A position at or past the end shows up at the next
// ReadCount, which gives S_FALSE and 0 bytes.
HRESULT CKwDvdPlusSourceReader::SetPosition(LONGLONG pos)
{
    m_llPosition = pos;
    return S_OK;
}

// Drops the count and turns S_FALSE into S_OK, so a caller that must notice a short read or the
// end of the selection has to use ReadCount.
HRESULT CKwDvdPlusSourceReader::Read(BYTE* pBuffer, LONG cb)
{
    LONG got = 0;
    HRESULT hr = ReadCount(pBuffer, cb, &got);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CKwDvdPlusSourceReader::GetPosition(LONGLONG* pPos)
{
    if (!pPos)
        return E_POINTER;
    *pPos = m_llPosition;
    return S_OK;
}

// The thread hooks hand the work back to the filter that owns this reader. A success code other
// than S_OK from Prepare is flattened here, while ThreadStep passes its result on unchanged.
HRESULT CKwDvdPlusSourceReader::OnStartThread()
{
    HRESULT hr = m_pFilter ? m_pFilter->Prepare() : E_POINTER;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CKwDvdPlusSourceReader::ThreadStep() { return m_pFilter ? m_pFilter->ProcessNextBlock() : E_POINTER; }

// An unknown duration is no error: the caller gets S_OK and -1.
HRESULT CKwDvdPlusSourceReader::GetDuration(LONGLONG* pDuration)
{
    if (!pDuration)
        return E_POINTER;
    int64_t d = -1;
    if (FAILED(GetSelectionDuration(&d)))
        d = -1;
    *pDuration = d;
    return S_OK;
}

// Reads at the current position and moves it by what was delivered. With a total of 10000 and the
// position at 9000, a request for 4096 that yields 1000 bytes returns S_FALSE and leaves the
// position at 10000; the next call returns S_FALSE with 0 bytes.
HRESULT CKwDvdPlusSourceReader::ReadCount(BYTE* pBuffer, LONG cb, LONG* pRead)
{
    if (!pBuffer || !pRead)
        return E_POINTER;
    *pRead = 0;
    LONGLONG total = 0;
    // Asked anew on each read, so the end test follows the current selection and not an earlier
    // one.
    HRESULT hr = GetTotalSize(&total);
    if (FAILED(hr))
        return hr;
    // Tested before the end of the selection, so an empty request at the end is still S_OK.
    if (cb <= 0)
        return S_OK;
    if (m_llPosition >= total)
        return S_FALSE;
    int32_t got = 0;
    hr = ReadSelectionBytes(m_llPosition, cb, pBuffer, &got);
    if (FAILED(hr))
        return hr;
    if (got < 0)
        got = 0;
    m_llPosition += got;
    *pRead = got;
    return got == cb ? S_OK : S_FALSE;
}

// =====================================================================================
// Filter
// =====================================================================================
CUnknown* WINAPI CKwDvdPlusSourceFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    // Failures inside the constructor come back through phr with a non-null object; only a failed
    // allocation returns null.
    CKwDvdPlusSourceFilter* p = new (std::nothrow) CKwDvdPlusSourceFilter(pUnk, phr);
    if (!p && phr)
        *phr = E_OUTOFMEMORY;
    return p;
}

CKwDvdPlusSourceFilter::CKwDvdPlusSourceFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseSourceFilter(NAME("KW DVDPlus Source"), pUnk, CLSID_KwDvdPlusSource, phr)
{
    // The reader keeps a pointer back to this filter for its thread hooks. If the allocation fails
    // the filter exists without a reader, which is why the interface methods test m_pReader.
    m_pReader = new (std::nothrow) CKwDvdPlusSourceReader(this);
    if (!m_pReader) {
        if (phr)
            *phr = E_FAIL;
        return;
    }
    // Two pointers to one object: the base class works through m_pInput, this class through
    // m_pReader, and only m_pReader is deleted.
    m_pInput = m_pReader;
}

// The order matters. The thread calls back into this filter, so it stops first; the parser goes
// while its input still exists; m_pInput is cleared before the reader is deleted, so that the base
// destructor, which runs afterwards, finds no dangling pointer.
CKwDvdPlusSourceFilter::~CKwDvdPlusSourceFilter()
{
    if (m_pInput)
        m_pInput->StopThread();
    DestroyParser();
    m_pInput = nullptr;
    delete m_pReader;
    m_pReader = nullptr;
}

STDMETHODIMP CKwDvdPlusSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // The casts pick the right base subobject, since each interface has its own vtable pointer
    // within the filter.
    if (IsEqualIID(riid, IID_IFileSourceFilter))
        return GetInterface(static_cast<IFileSourceFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IDvdPlusInfo2))
        return GetInterface(static_cast<IDvdPlusInfo2*>(this), ppv);
    if (IsEqualIID(riid, IID_IDvdPlusControls2))
        return GetInterface(static_cast<IDvdPlusControls2*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMFilterMiscFlags))
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseSourceFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Each parser is given the same scan memory, which belongs to the filter and so outlives the
// parsers it creates. Returns null when memory runs out.
CBaseParser* CKwDvdPlusSourceFilter::CreateParser()
{
    CMPEG2Parser* parser = new (std::nothrow) CMPEG2Parser(&m_ParserNotify, 1.0);
    if (parser)
        parser->UseScanMemory(&m_scanMemory);
    return parser;
}

// Builds the number list that identifies a selection: four values for the whole, then four for
// each cell, so three cells give 16 numbers. Two selections with equal lists count as the same
// one. The key is left untouched on failure.
HRESULT CKwDvdPlusSourceFilter::SelectionKey(const std::vector<dvdnav::DPCell>& cells, std::vector<int64_t>& key)
{
    int title = -1;
    int64_t size = 0;
    HRESULT hr = m_pReader->GetCurrentTitle(&title);
    if (SUCCEEDED(hr))
        hr = m_pReader->GetSelectionSize(&size);
    if (FAILED(hr))
        return hr;
    key = {title, m_pReader->SelectedChapter(), m_pReader->SelectedTitleSetNumber(), size};
    for (const dvdnav::DPCell& c : cells) {
        key.push_back(c.selected);
        key.push_back(c.angle);
        key.push_back(c.firstSector);
        key.push_back(c.lastSector);
    }
    return S_OK;
}

// Needs the parser, so it comes after a successful Build. The palette array is local to this call:
// a pin has to take what it needs from it within SetPalette.
HRESULT CKwDvdPlusSourceFilter::HandOverPalette()
{
    if (!m_pParser)
        return E_FAIL;
    BYTE palette[16][4];
    HRESULT hr = m_pReader->GetSelectedPalette(palette);
    if (FAILED(hr))
        return E_POINTER;
    CAutoLock l(&m_csPins);
    for (CBaseSourcePin* p : m_Pins)
        p->SetPalette(palette);
    return S_OK;
}

// Replaces the output pins with those of the reader's current selection. The caller must have run
// BuildCellList and stored m_llSelectionDuration first. The pins go before the later checks, so a
// failure from there on leaves the filter without its former pins.
HRESULT CKwDvdPlusSourceFilter::RebuildPins()
{
    std::vector<dvdnav::DPCell> cells;
    HRESULT hr = m_pReader->GetSelectedSubpictureNames(m_Names);
    if (FAILED(hr))
        return E_POINTER;
    // Points at the member and not at a local list, so it stays valid after this method returns.
    m_pNames = m_Names.empty() ? nullptr : &m_Names;
    hr = m_pReader->GetSelectedCells(cells);
    if (FAILED(hr))
        return E_POINTER;
    std::vector<int64_t> key;
    if (FAILED(SelectionKey(cells, key)))
        key.clear();   // no identity: scanned anew
    // Set before Build, so that a parser working with the scan memory finds this selection's key
    // already in place.
    m_scanMemory.Expect(key);
    RemoveAllPins();

    CKwAngelsManager angles;
    // Passes on the whole cell list in its order, without filtering by selected or angle; the
    // entry carries the angle data along.
    for (const dvdnav::DPCell& c : cells) {
        KwAngleEntry e;
        e.vobId = c.vobId;
        e.cellId = c.cellId;
        e.blockMode = c.blockMode;
        e.angleBlock = c.angleBlock;
        e.seamlessPlayback = c.seamlessPlayback;
        e.seamlessAngle = c.seamlessAngle;
        e.interleaved = c.interleaved;
        e.stcDiscontinuity = c.stcDiscontinuity;
        e.startTime = c.startTime;
        e.angle = c.angle;
        angles.Add(e);
    }
    // 800000 units of 100 ns are 80 ms; anything shorter, including a negative duration, is
    // refused.
    if (m_llSelectionDuration < 800000)
        return E_INVALIDARG;
    // The selection's streams end with its cells: the packets of its last 80 ms, and those
    // an audio stream holds beyond the playing time, are the title's own audio.
    angles.m_endLimit = std::numeric_limits<int64_t>::max();
    {
        // The filter lock covers Build alone. It is released before HandOverPalette takes the pin
        // lock, so the two are not nested here.
        CAutoLock l(&m_csFilter);
        hr = Build(&angles);
    }
    if (FAILED(hr))
        return hr;
    return HandOverPalette();
}

// Opens a disc by the path of one of its files and builds the pins for the first title that works.
// Allowed only while the filter is stopped.
STDMETHODIMP CKwDvdPlusSourceFilter::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*)
{
    CAutoLock lock(&m_csInterface);
    if (!pszFileName)
        return E_POINTER;
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    // Only an existing folder is refused here; a path that does not exist goes on to the reader's
    // Open.
    DWORD attr = GetFileAttributesW(pszFileName);
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY))
        return E_INVALIDARG;
    // Both paths are cleared before anything can fail further down, so after a failed load
    // GetCurFile reports no file.
    m_wszPath[0] = 0;
    m_szPath[0] = 0;
    // The selection key contains no path, so results from an earlier disc with the same layout
    // could otherwise match.
    m_scanMemory.Forget();
    if (!m_pReader)
        return E_POINTER;
    // The reader takes a narrow path, so the conversion uses the code page that the narrow Windows
    // file functions currently expect.
    UINT cp = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    if (WideCharToMultiByte(cp, 0, pszFileName, -1, m_szPath, sizeof(m_szPath), NULL, NULL) == 0) {
        m_szPath[0] = 0;
        return E_FAIL;
    }
    HRESULT hr = m_pReader->Open(m_szPath);
    if (FAILED(hr)) {
        m_szPath[0] = 0;
        return hr;
    }
    // One attempt at the title now selected. The duration is stored before RebuildPins because
    // that method checks it.
    auto build = [this]() {
        int64_t size = 0, duration = 0;
        HRESULT built = m_pReader->GetSelectionSize(&size);
        if (SUCCEEDED(built))
            built = m_pReader->GetSelectionDuration(&duration);
        if (SUCCEEDED(built)) {
            m_llSelectionSize = size;
            m_llSelectionDuration = duration;
            built = m_pReader->BuildCellList();
        }
        if (SUCCEEDED(built))
            built = RebuildPins();
        return built;
    };
    hr = build();
    if (FAILED(hr)) {
        // The title chosen first cannot be read (its video object file cut short, its title
        // set damaged): the disc opens at the first title that can, so that the others are
        // offered; the damaged one fails when it is chosen.
        int titles = 0;
        if (FAILED(m_pReader->GetTitleCount(&titles)))
            titles = 0;
        // Titles count from 0, and the one that just failed is tried again if it comes up. If
        // title 0 fails and title 1 builds, hr becomes a success and title 2 is not touched.
        for (int t = 0; t < titles && FAILED(hr); ++t) {
            if (SUCCEEDED(m_pReader->SelectTitle(t))) {
                // Kept apart from hr, so that when no title works the caller gets the error of the
                // first attempt.
                const HRESULT next = build();
                if (SUCCEEDED(next))
                    hr = next;
            }
        }
    }
    if (FAILED(hr)) {
        m_szPath[0] = 0;
        return hr;
    }
    // wcsncpy writes no terminator when the path has 259 characters or more, so the last element
    // is set by hand. The path is stored last, once the pins exist.
    wcsncpy(m_wszPath, pszFileName, 259);
    m_wszPath[259] = 0;
    return S_OK;
}

// With no file loaded this still succeeds and gives NULL. Otherwise the caller owns the string and
// frees it with CoTaskMemFree.
STDMETHODIMP CKwDvdPlusSourceFilter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE*)
{
    CAutoLock lock(&m_csInterface);
    if (!ppszFileName)
        return E_POINTER;
    *ppszFileName = NULL;
    if (m_wszPath[0]) {
        // Includes the terminator: 10 characters take 22 bytes with the 2-byte WCHAR of Windows.
        size_t n = (wcslen(m_wszPath) + 1) * sizeof(WCHAR);
        *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(n));
        if (!*ppszFileName)
            return E_OUTOFMEMORY;
        memcpy(*ppszFileName, m_wszPath, n);
    }
    return S_OK;
}

// ---- IDvdPlusInfo2 ------------------------------------------------------------------------
#define DVD_READER_OR_FAIL()              \
    CAutoLock lock(&m_csInterface);       \
    if (!m_pReader)                       \
        return E_POINTER

// Takes the interface lock and then the reader lock before refusing, so the call waits for work in
// progress. Code that needs both locks has to keep this order.
HRESULT CKwDvdPlusSourceFilter::ReservedCall()
{
    DVD_READER_OR_FAIL();
    std::lock_guard<std::recursive_mutex> g(m_pReader->ReaderLock());
    return E_NOTIMPL;
}

// These entries must stay where they are: COM clients call by position in the vtable, so removing
// one would shift the methods behind it.
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved1(DWORD, DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved2(DWORD, DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved0() { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved3(DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved4(DWORD, DWORD, DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved5(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved6(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) { return ReservedCall(); }

STDMETHODIMP CKwDvdPlusSourceFilter::IsDvdOpen(BOOL* pOpen)
{
    DVD_READER_OR_FAIL();
    int open = 0;
    HRESULT hr = m_pReader->IsDvdOpen(pOpen ? &open : nullptr);
    if (SUCCEEDED(hr))
        *pOpen = open;
    return hr;
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetTitleCount(int* pCount)
{
    // The plain queries follow this pattern: lock, check the reader, forward. The lock is the one
    // Load and ApplySelection hold, so a query cannot run in the middle of either. Title and
    // stream numbers are not checked here.
    DVD_READER_OR_FAIL();
    return m_pReader->GetTitleCount(pCount);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetTitleInfo(int title, int* pPlaybackTime, LONGLONG* pDuration,
                                                  int* pFrameRateCode)
{
    DVD_READER_OR_FAIL();
    int64_t d = 0;
    HRESULT hr = m_pReader->GetTitleInfo(title, pPlaybackTime, pDuration ? &d : nullptr, pFrameRateCode);
    // Only S_OK fills in the duration; another success code leaves the caller's value alone.
    if (hr == S_OK && pDuration)
        *pDuration = d;
    return hr;
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetVideoInfo(int title, DvdVideoStreamInfo* pInfo)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetVideoInfo(title, pInfo);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetAudioStreamCount(int title, int* pCount)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetAudioStreamCount(title, pCount);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* pInfo)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetAudioStreamInfo(title, stream, pInfo);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetSubpictureCount(int title, int* pCount)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetSubpictureCount(title, pCount);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* pInfo)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetSubpictureInfo(title, stream, pInfo);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetChapterCount(int title, int* pCount)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetChapterCount(title, pCount);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetChapterDuration(int title, int chapter, DWORD, REFERENCE_TIME* pDuration)
{
    DVD_READER_OR_FAIL();
    int64_t d = 0;
    HRESULT hr = m_pReader->GetChapterDuration(title, chapter, pDuration ? &d : nullptr);
    // Here any success code delivers the duration, unlike in GetTitleInfo. The unnamed DWORD
    // argument is ignored.
    if (SUCCEEDED(hr) && pDuration)
        *pDuration = d;
    return hr;
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetTextItem(int item, int subItem, DWORD* pLanguage, char* pItemText,
                                                 int itemTextSize, int* pItemTextLength, char* pSubItemText,
                                                 int subItemTextSize, int* pSubItemTextLength)
{
    DVD_READER_OR_FAIL();
    // DWORD and uint32_t are different types on Windows, so their pointers do not convert; the
    // value passes through a local.
    uint32_t lang = 0;
    HRESULT hr = m_pReader->GetTextItem(item, subItem, pLanguage ? &lang : nullptr, pItemText, itemTextSize,
                                        pItemTextLength, pSubItemText, subItemTextSize, pSubItemTextLength);
    if (SUCCEEDED(hr) && pLanguage)
        *pLanguage = lang;
    return hr;
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetTitleAngleCount(int index, int* pAngles)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetTitleAngleCount(index, pAngles);
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetTextLanguageCount(int* pCount)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetTextLanguageCount(pCount);
}

// ---- IDvdPlusControls2 --------------------------------------------------------------------
STDMETHODIMP CKwDvdPlusSourceFilter::GetCurrentTitle(int* pTitle)
{
    DVD_READER_OR_FAIL();
    return m_pReader->GetCurrentTitle(pTitle);
}
STDMETHODIMP CKwDvdPlusSourceFilter::SelectTitle(int title)
{
    DVD_READER_OR_FAIL();
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    // Moves the reader's selection only. The pins still belong to the former one until
    // ApplySelection is called.
    return m_pReader->SelectTitle(title);
}
STDMETHODIMP CKwDvdPlusSourceFilter::SelectChapter(int title, int chapter)
{
    DVD_READER_OR_FAIL();
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    return m_pReader->SelectChapter(title, chapter);
}
// These share names with the IDvdPlusInfo2 entries but differ in the number of arguments, so each
// overrides its own slot: Reserved1 takes three DWORDs there and four here.
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved1(DWORD, DWORD, DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved2(DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved3(DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved4(DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::Reserved5(DWORD, DWORD) { return ReservedCall(); }
STDMETHODIMP CKwDvdPlusSourceFilter::GetSelectionSize(LONGLONG* pSize)
{
    DVD_READER_OR_FAIL();
    if (!pSize)
        return E_POINTER;
    int64_t v = 0;
    // Asks the reader and not m_llSelectionSize, which holds the value from the last Load or
    // ApplySelection.
    HRESULT hr = m_pReader->GetSelectionSize(&v);
    if (SUCCEEDED(hr))
        *pSize = v;
    return hr;
}
STDMETHODIMP CKwDvdPlusSourceFilter::GetSelectionDuration(REFERENCE_TIME* pDuration)
{
    DVD_READER_OR_FAIL();
    if (!pDuration)
        return E_POINTER;
    int64_t v = 0;
    HRESULT hr = m_pReader->GetSelectionDuration(&v);
    if (SUCCEEDED(hr))
        *pDuration = v;
    return hr;
}
// Second half of a title or chapter change: rebuilds the cell list and the pins for what
// SelectTitle or SelectChapter chose. The filter must be stopped, since its pins are replaced.
STDMETHODIMP CKwDvdPlusSourceFilter::ApplySelection()
{
    CAutoLock lock(&m_csInterface);
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    if (!m_pReader)
        return E_POINTER;
    // Done before the pins are removed, so a selection whose cell list cannot be built leaves the
    // present pins in place.
    HRESULT hr = m_pReader->BuildCellList();
    if (FAILED(hr))
        return hr;
    RemoveAllPins();
    // The end of the new selection: its own size and duration.
    int64_t size = 0, duration = 0;
    // Size and duration are stored as a pair, only when both are known, and before RebuildPins
    // reads the duration.
    if (SUCCEEDED(m_pReader->GetSelectionSize(&size)) && SUCCEEDED(m_pReader->GetSelectionDuration(&duration))) {
        m_llSelectionSize = size;
        m_llSelectionDuration = duration;
    }
    return RebuildPins();
}
