// The DVD source filter: opens a DVD-Video folder, selects a title and chapter and
// delivers the selection's elementary streams, one output pin each.
#pragma once

#include "BaseSource.h"
#include "DPDvdReader.h"
#include "MPEG2Parser.h"

// Exposes a DVD folder to a DirectShow graph as a source filter with selectable titles and
// chapters. The filter class is the COM face: a path comes in through Load, disc facts go out
// through the IDvdPlusInfo2 methods, and the selection is changed through the IDvdPlusControls2
// methods. The reader class is both the disc reader and the framework's input stream, so one
// object knows the disc layout and serves bytes by position to the parser. Path, reader, selection
// size and duration, and the remembered scan live in the filter and so last from one call to the
// next.
class CKwDvdPlusSourceFilter;

// The DVD reader joined with the input stream of the source-filter framework.
class CKwDvdPlusSourceReader : public dvdnav::CDPDvdReader, public CBaseInputStream {
public:
    explicit CKwDvdPlusSourceReader(CBaseSourceFilter* pFilter) : CBaseInputStream(pFilter) {}
    // The thread has to stop here, while this class's overrides still exist. Once this body ends,
    // a virtual call made from the thread would no longer reach ThreadStep or the read methods of
    // this class.
    ~CKwDvdPlusSourceReader() override { StopThread(); }

    HRESULT GetTotalSize(LONGLONG* pSize) override;
    HRESULT SetPosition(LONGLONG pos) override;
    HRESULT Read(BYTE* pBuffer, LONG cb) override;
    HRESULT GetPosition(LONGLONG* pPos) override;
    HRESULT OnStartThread() override;
    HRESULT ThreadStep() override;
    HRESULT GetDuration(LONGLONG* pDuration) override;
    // Reports through pRead how many bytes arrived, so a caller can work with a short read.
    // CMPEG2Parser::Scan depends on this count to limit how much of its buffer it examines.
    HRESULT ReadCount(BYTE* pBuffer, LONG cb, LONG* pRead) override;
};

class CKwDvdPlusSourceFilter : public CBaseSourceFilter,
                               public IFileSourceFilter,
                               public IAMFilterMiscFlags,
                               public IDvdPlusInfo2,
                               public IDvdPlusControls2 {
public:
    // Entry point for the class factory: g_Templates stores this function's address, so its
    // signature must keep matching what CFactoryTemplate expects.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CKwDvdPlusSourceFilter(LPUNKNOWN pUnk, HRESULT* phr);
    ~CKwDvdPlusSourceFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    CBaseParser* CreateParser() override;

    // IFileSourceFilter
    STDMETHODIMP Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    // IAMFilterMiscFlags
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

    // IDvdPlusInfo2
    STDMETHODIMP Reserved1(DWORD, DWORD, DWORD) override;
    STDMETHODIMP Reserved2(DWORD, DWORD, DWORD) override;
    STDMETHODIMP Reserved0() override;
    STDMETHODIMP Reserved3(DWORD) override;
    STDMETHODIMP IsDvdOpen(BOOL* pOpen) override;
    STDMETHODIMP GetTitleCount(int* pCount) override;
    STDMETHODIMP GetTitleInfo(int title, int* pPlaybackTime, LONGLONG* pDuration, int* pFrameRateCode) override;
    STDMETHODIMP GetVideoInfo(int title, DvdVideoStreamInfo* pInfo) override;
    STDMETHODIMP GetAudioStreamCount(int title, int* pCount) override;
    STDMETHODIMP GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* pInfo) override;
    STDMETHODIMP GetSubpictureCount(int title, int* pCount) override;
    STDMETHODIMP GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* pInfo) override;
    STDMETHODIMP GetChapterCount(int title, int* pCount) override;
    STDMETHODIMP GetChapterDuration(int title, int chapter, DWORD unused, REFERENCE_TIME* pDuration) override;
    STDMETHODIMP GetTextItem(int item, int subItem, DWORD* pLanguage, char* pItemText, int itemTextSize,
                             int* pItemTextLength, char* pSubItemText, int subItemTextSize,
                             int* pSubItemTextLength) override;
    STDMETHODIMP GetTitleAngleCount(int index, int* pAngles) override;
    STDMETHODIMP GetTextLanguageCount(int* pCount) override;
    STDMETHODIMP Reserved4(DWORD, DWORD, DWORD, DWORD) override;
    STDMETHODIMP Reserved5(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override;
    STDMETHODIMP Reserved6(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override;

    // IDvdPlusControls2
    STDMETHODIMP GetCurrentTitle(int* pTitle) override;
    STDMETHODIMP SelectTitle(int title) override;
    STDMETHODIMP SelectChapter(int title, int chapter) override;
    // Several Reserved names occur in both interfaces and differ just in their parameter lists.
    // Reserved1 with four DWORDs belongs here, while the one with three belongs to IDvdPlusInfo2;
    // changing a parameter count would override the wrong method or none.
    STDMETHODIMP Reserved1(DWORD, DWORD, DWORD, DWORD) override;
    STDMETHODIMP Reserved2(DWORD, DWORD) override;
    STDMETHODIMP Reserved3(DWORD, DWORD) override;
    STDMETHODIMP Reserved4(DWORD, DWORD) override;
    STDMETHODIMP Reserved5(DWORD, DWORD) override;
    STDMETHODIMP GetSelectionSize(LONGLONG* pSize) override;
    STDMETHODIMP GetSelectionDuration(REFERENCE_TIME* pDuration) override;
    STDMETHODIMP ApplySelection() override;

private:
    HRESULT RebuildPins();
    // What the selection is, for the scan memory: title, chapter, size and its cells.
    HRESULT SelectionKey(const std::vector<dvdnav::DPCell>& cells, std::vector<int64_t>& key);
    HRESULT HandOverPalette();
    HRESULT ReservedCall();

    // Wide and narrow buffers for the path, each holding 259 characters plus the terminator.
    WCHAR m_wszPath[260] = {};
    char m_szPath[260] = {};
    LONGLONG m_llSelectionSize = 0;
    // Counted in 100 ns units, as REFERENCE_TIME is throughout DirectShow: one second is
    // 10,000,000.
    REFERENCE_TIME m_llSelectionDuration = 0;
    CCritSec m_csInterface;
    CKwDvdPlusSourceReader* m_pReader = nullptr;
    // The last scan of a selection, reused while the same selection of the same disc is built.
    KwScanMemory m_scanMemory;
};
