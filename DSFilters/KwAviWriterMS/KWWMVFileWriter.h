// The Windows Media file writer of output modes 2 (video encoded by the run time), 3
// (video passed through, MPEG-4 headers rearranged) and 4 (video and audio encoded, ".wmv"
// volumes): a run-time writer with a file sink, the profile from the profile generator,
// one sample per video frame or audio block.
#pragma once
#include "BaseFileWriter.h"
#include "DSFSimpleBuffer.h"
#include "WmfApi.h"
#include "WmfProfileGenerator.h"
#include "core/Mpeg4Rearrange.h"

#include <vector>

class IDataFrame;

class CKWWMVFileWriter : public CBaseFileWriter, public IWMStatusCallback {
public:
    CKWWMVFileWriter(IKwAvi2WriterHost* host, int mode);
    ~CKWWMVFileWriter() override;

    // IWMStatusCallback (the object is never deleted through its reference count)
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP OnStatus(WMT_STATUS status, HRESULT hr, WMT_ATTR_DATATYPE type, BYTE* value, void* context) override;

    HRESULT Open(BOOL reopen) override;
    HRESULT Close(BOOL keepCounters) override;
    HRESULT WriteVideo(IAvi2OutputStream* stream, int index) override;
    HRESULT WriteAudio(IAvi2OutputStream* stream, int index) override;
    HRESULT Reset() override;

    CWmfProfileGenerator& Generator() { return m_generator; }
    int GetOutputMode() const { return m_mode; }
    // How often the file was opened (first opening, reopenings and volumes) since construction.
    int GetOpenCount() const { return m_openCount; }
    // Close's wait for WMT_CLOSED: every intervalMs, at most polls times (200 ms, 500).
    void SetClosePolling(DWORD intervalMs, int polls) { m_pollMs = intervalMs; m_polls = polls; }

private:
    struct InputRecord {
        LONGLONG time = 0;
        LONGLONG count = 0;
        bool discontinuity = true;
    };
    void ReleaseObjects();
    void FreeBuffers();
    HRESULT OpenLocked(BOOL reopen);
    HRESULT SetupInputs();
    HRESULT AddPassThroughCodecInfo();
    HRESULT CheckVolume(DWORD frameFlags);
    HRESULT WriteSample(int index, const BYTE* data, DWORD size, DWORD frameFlags, LONGLONG duration);
    void ReadFileSize();
    bool IsMpeg4Video();

    LONG m_callbackRefs = 1;
    const int m_mode;
    IWMWriter* m_writer = nullptr;
    IWMWriterAdvanced3* m_advanced = nullptr;
    IWMWriterFileSink* m_sink = nullptr;
    IWMWriterFileSink2* m_sink2 = nullptr;
    CDSFSimpleBuffer m_codecData;   // handed to the profile generator
    bool m_firstFrame = true;
    CWmfProfileGenerator m_generator;
    volatile LONG m_lastStatus = -1;
    std::vector<InputRecord> m_inputs;
    kwmp4::RearrangeState m_rearrange;   // saved sequence header and codec data
    std::vector<uint8_t> m_rearranged;   // the output frame
    int m_openCount = 0;
    DWORD m_pollMs = 200;
    int m_polls = 500;
};
