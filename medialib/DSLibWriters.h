// Writers of the encoding jobs and their progress thread. The wave writer keeps the output
// file name and turns the job's output path into a ".wav" name; it adds no filter of its own.
#pragma once

#include "DSLibAudioCodec.h"
#include "DSLibBaseObject.h"
#include "DSLibGraph.h"

#include <wxutil.h>   // CAMThread of the filter base classes

class CDSLibBaseEncoder;

class CDSLibBaseWriter : public CDSLibBaseObject {
public:
    // phr: E_FAIL without a graph.
    CDSLibBaseWriter(LPCSTR name, HRESULT* phr, IUnknown* outer, CDSLibGraph* graph, CDSLibBaseEncoder* encoder,
                     DSLibLog* log);
    ~CDSLibBaseWriter() override;

    virtual HRESULT IsReady(void* value);
    virtual HRESULT Hook1() { return S_FALSE; }
    virtual HRESULT Reserved1() { return E_NOTIMPL; }
    // Keeps the path (at most 259 characters) and the mode; S_FALSE.
    virtual HRESULT SetFileName(LPWSTR path, int mode);
    virtual HRESULT GetFileName(LPWSTR* path, int value);
    virtual LONGLONG GetFirstCounter() { return 0; }
    virtual LONGLONG GetSecondCounter() { return 0; }
    virtual HRESULT GetCounterPair(LONGLONG* a, LONGLONG* b);
    virtual LONGLONG GetReservedCounter() { return 0; }
    virtual HRESULT Finalize() { return E_NOTIMPL; }
    virtual HRESULT Reserved2(DWORD) { return E_NOTIMPL; }
    virtual HRESULT Reserved3(DWORD) { return E_NOTIMPL; }
    virtual HRESULT Reserved4();
    virtual HRESULT Reserved5();
    virtual HRESULT Reserved6(DWORD, DWORD);
    virtual LONG GetLimit();
    virtual HRESULT Reserved7() { return E_NOTIMPL; }
    virtual HRESULT Reserved8() { return E_NOTIMPL; }
    virtual HRESULT Reserved9() { return E_NOTIMPL; }
    virtual HRESULT Reserved10() { return E_NOTIMPL; }
    virtual HRESULT Reserved11() { return E_NOTIMPL; }

    LPCWSTR GetKeptFileName() const { return m_szFileName; }
    int GetMode() const { return m_mode; }

protected:
    LONG m_value1;
    CDSLibGraph* m_pGraph;
    CDSLibBaseEncoder* m_pEncoder;
    DSLibLog* m_pLog;
    LONG m_value2;
    bool m_bReady;
    bool m_bFlag;
    WCHAR m_szFileName[MAX_PATH];
    int m_mode;
    CRITICAL_SECTION m_lock;
    CRITICAL_SECTION m_stateLock;
    CDSLibFilterList m_filters;
    IFileSinkFilter2* m_pFileSink;
    LONG m_value3;
    LONG m_limit;
};

class CDSLibWaveWriter : public CDSLibBaseWriter {
public:
    CDSLibWaveWriter(CDSLibGraph* graph, CDSLibBaseEncoder* encoder, IUnknown* outer, DSLibLog* log, HRESULT* phr);
    ~CDSLibWaveWriter() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT IsReady(void* value) override;
    // Keeps the path as given, then turns the caller's buffer (MAX_PATH characters) into the
    // ".wav" name.
    HRESULT SetFileName(LPWSTR path, int mode) override;

    CDSLibAudioCodec* GetCodecSelector() const { return m_pCodecSelector; }

private:
    CDSLibAudioCodec* m_pCodecSelector;
    IUnknown* m_pExtra;
};

// The jobs' progress thread: the encoder's statistics, reported at its progress interval.
class CDSLibMpeg12EncoderProgress : public CAMThread {
public:
    explicit CDSLibMpeg12EncoderProgress(CDSLibBaseEncoder* encoder);
    ~CDSLibMpeg12EncoderProgress() override;

    // E_FAIL without a progress callback or window (no thread is made).
    HRESULT Start();
    HRESULT Stop();

protected:
    DWORD ThreadProc() override;

private:
    CDSLibBaseEncoder* m_pEncoder;
    volatile bool m_bStop;
};
