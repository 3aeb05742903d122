// Audio file writer: a sink filter with one input pin that writes a WAV file from PCM, an
// MP3 file from MP3 frames (ID3v2.3 tag first, ID3v1 tag last) or an Ogg file from Ogg
// pages, chosen by the output format id. The file opens with the first run and stays open
// across Stop and Run until Finalize, the filter's release or a new file name, so several
// runs (the segments of one job) make one file.
#pragma once

#include <streams.h>

#include "AudioTagText.h"
#include "KwAudioFilters.h"
#include "WriterFile.h"

#include <atomic>
#include <string>
#include <vector>

class CKwAudioWriter;

class CKwAudioWriterPin : public CRenderedInputPin {
public:
    CKwAudioWriterPin(CKwAudioWriter* writer, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    HRESULT Active() override;
    const CMediaType& CurrentMediaType() const { return m_mt; }

private:
    CKwAudioWriter* m_writer;
};

class CKwAudioWriter : public CBaseFilter, public IFileSinkFilter2, public IKwAudioWriter, public IKwAudioTags,
                       public IKwAudioAppend, public IKwAudioFormat, public IAMFilterMiscFlags {
    friend class CKwAudioWriterPin;

public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    CKwAudioWriter(LPUNKNOWN outer, HRESULT* phr);
    ~CKwAudioWriter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    // IFileSinkFilter2
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP SetMode(DWORD flags) override;
    STDMETHODIMP GetMode(DWORD* flags) override;
    // IKwAudioWriter
    STDMETHODIMP SetOutputFormat(REFGUID format) override;
    STDMETHODIMP GetBytesWritten(LONGLONG* bytes) override;
    STDMETHODIMP Finalize() override;
    STDMETHODIMP SetKeepOnFailure(BOOL keep) override;
    // IKwAudioTags
    STDMETHODIMP SetTag(const char* key, const char* value) override;
    // IKwAudioAppend
    STDMETHODIMP SetAppend(BOOL append) override;
    // IKwAudioFormat: the writer codes nothing itself (no Windows Media Audio here).
    STDMETHODIMP SetFormat(int*, int*, int*, int*, const int*) override { return E_NOTIMPL; }
    // IAMFilterMiscFlags
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

private:
    HRESULT OpenFile();                       // under m_csReceive
    HRESULT WriteSample(IMediaSample* sample);
    HRESULT CloseFile(std::wstring* closedPath);   // under m_csFilter and m_csReceive
    void NotifyClosed(const std::wstring& path);    // without locks

    CCritSec m_csFilter;     // filter state, file name, format id, tags (taken first)
    CCritSec m_csReceive;    // the file and the streaming state
    CKwAudioWriterPin m_pin;
    std::wstring m_fileName;
    DWORD m_mode = AM_FILE_OVERWRITE;
    GUID m_format = OutputFormatWav;
    kwaudio::TagList m_tags;
    bool m_append = false;
    CWriterFile m_file;
    std::vector<uint8_t> m_wavFormat;         // format block of the WAV file being written
    uint64_t m_dataStart = 0;                 // offset of the WAV data or of the first MP3 frame
    std::atomic<LONGLONG> m_bytes{0};
    HRESULT m_writeError = S_OK;              // first write failure of the open file
    bool m_keepOnFailure = false;             // after a write failure the file keeps what is on disk
};
