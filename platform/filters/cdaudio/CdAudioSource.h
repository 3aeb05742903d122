// The CD audio source filter and its pull pin.
#pragma once
#include <streams.h>
#include <asyncpin.h>

#include <memory>
#include <string>

#include "CdDisc.h"
#include "DvdPlusInterfaces.h"

// Serves a CD track, or the disc as a whole, as a stream of WAVE bytes that a downstream parser
// pulls. Load reads a small stub file naming a track, opens its disc and makes that track both the
// pending and the active range. The Select methods change only the pending range; ApplySelection
// or a new pin connection copies it to the active one. The pin holds no audio itself: it passes
// reads and length queries to the filter, which builds the header in memory and fetches sectors
// from the disc.
class CCdAudioSource;

// The WAVE stream of the applied selection: a 44-byte header, then its sectors.
class CCdAudioPin : public CAsyncOutputPin {
public:
    CCdAudioPin(CCdAudioSource* filter, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    HRESULT CheckConnect(IPin* pin) override;

protected:
    HRESULT ReadAt(LONGLONG position, LONG length, BYTE* buffer, LONG* pRead) override;
    HRESULT GetLength(LONGLONG* pTotal) override;

private:
    // A plain pointer without a reference: the pin is a member of this filter and can't outlive
    // it.
    CCdAudioSource* m_pSource;
};

// The disc is title 0, and chapters are zero-based positions in its table of contents: chapter 2
// is the third entry, whatever its track number. Video, subpicture, angle and text queries answer
// E_NOTIMPL.
class CCdAudioSource : public CBaseFilter, public IFileSourceFilter, public IDvdPlusInfo2, public IDvdPlusControls2 {
    // Lets the pin use the filter lock, ApplyPending and the private read methods.
    friend class CCdAudioPin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CCdAudioSource() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // IFileSourceFilter
    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* pFileName, AM_MEDIA_TYPE* pmt) override;

    // IDvdPlusInfo2
    STDMETHODIMP Reserved1(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved2(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved0() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved3(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP IsDvdOpen(BOOL* pOpen) override;
    STDMETHODIMP GetTitleCount(int* pCount) override;
    STDMETHODIMP GetTitleInfo(int title, int* pPlaybackTime, LONGLONG* pDuration, int* pFrameRateCode) override;
    STDMETHODIMP GetVideoInfo(int, DvdVideoStreamInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAudioStreamCount(int title, int* pCount) override;
    STDMETHODIMP GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* pInfo) override;
    STDMETHODIMP GetSubpictureCount(int, int*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSubpictureInfo(int, int, DvdSubpictureInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP GetChapterCount(int title, int* pCount) override;
    STDMETHODIMP GetChapterDuration(int title, int chapter, DWORD unused, REFERENCE_TIME* pDuration) override;
    STDMETHODIMP GetTextItem(int, int, DWORD*, char*, int, int*, char*, int, int*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTitleAngleCount(int, int*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTextLanguageCount(int*) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4(DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved6(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }

    // IDvdPlusControls2
    STDMETHODIMP GetCurrentTitle(int* pTitle) override;
    STDMETHODIMP SelectTitle(int title) override;
    STDMETHODIMP SelectChapter(int title, int chapter) override;
    STDMETHODIMP Reserved1(DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved2(DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved3(DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4(DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5(DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetSelectionSize(LONGLONG* pSize) override;
    STDMETHODIMP GetSelectionDuration(REFERENCE_TIME* pDuration) override;
    STDMETHODIMP ApplySelection() override;

private:
    CCdAudioSource(LPUNKNOWN outer, HRESULT* phr);

    // Makes the chosen selection the one the pin serves (the filter lock held).
    void ApplyPending();
    // Reading (the stream lock only).
    HRESULT ReadStream(LONGLONG position, LONG length, BYTE* buffer, LONG* pRead);
    LONGLONG StreamLength();

    // Lock order: the filter lock, then the stream lock; reads take only the stream lock.
    CCritSec m_csFilter;
    // Held through a whole ReadStream call, disc access included, so taking it may mean waiting
    // for the drive.
    CCritSec m_csStream;
    // Must stay below m_csFilter: members are built in this order, and the pin's constructor is
    // given that lock's address.
    CCdAudioPin m_pin;

    // Under the filter lock.
    std::wstring m_path;
    cdda::Range m_pending;          // what the last Select... chose
    int m_pendingChapter = -1;      // -1: the whole disc

    // Under the stream lock.
    std::shared_ptr<CCdDisc> m_disc;
    // Like m_disc, changed only with both locks held, so either one is enough for reading:
    // ApplySelection compares it under the filter lock, ReadStream uses it under the stream lock.
    cdda::Range m_active;           // what the pin serves
};
