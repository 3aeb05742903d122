/*
 * Runs the job that turns an audio file into a wave file on the base encoder's graph. The
 * constructor makes the preview, the source and the writer; SetSourceFile then opens the input,
 * and SetWriterType passes a stored output path to the writer. Start and Stop add the progress
 * object to the base class's run, and Stop also finalizes the writer. Interface requests go to the
 * preview, the source or the writer.
 */
#include "DSLibAudioEncoder.h"
#include "DSLibEncoderPreview.h"
#include "DSLibRenderers.h"
#include "DSLibTrace.h"

#include <new>

CDSLibAudioEncoder::CDSLibAudioEncoder(HRESULT* phr, EncoderStatistics* statistics, EncoderResult* result)
    : CDSLibBaseEncoder(nullptr, nullptr, statistics, result, 0)
{
    m_sourceKinds.Append(CodecListEntry(0, GUID_NULL, "File source", 0));
    m_writerKinds.Append(CodecListEntry(6, GUID_NULL, "MS Wave file format", 0));
    // The preview on the encoder's graph, direct mode (its construction result is not
    // looked at: an object that was made serves what it can).
    HRESULT hrPreview = S_OK;
    m_pPreview = new (std::nothrow) CDSLibEncoderPreview(&hrPreview, m_pGraph, this, 0);
    // Only the writer's result reaches phr. A source that could not be made shows later, as E_FAIL
    // from SetSourceFile and E_POINTER from Start.
    SetSourceType(0);
    HRESULT hr = SetWriterType(6);
    if (phr != nullptr)
        *phr = hr;
}

CDSLibAudioEncoder::~CDSLibAudioEncoder()
{
    // Done here, while the writer still exists to be finalized and before the base class is
    // destroyed.
    Stop();
    EndWorker();
}

STDMETHODIMP CDSLibAudioEncoder::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    Lock lock(&m_encoderLock);
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IDSLibBaseAudioRenderer))
        return m_pPreview != nullptr ? m_pPreview->NonDelegatingQueryInterface(riid, ppv) : E_POINTER;
    // The source is asked before the writer, so an interface that both offer comes from the
    // source.
    if (m_pSource != nullptr && SUCCEEDED(m_pSource->QueryInterface(riid, ppv)))
        return S_OK;
    if (m_pWriter != nullptr && SUCCEEDED(m_pWriter->NonDelegatingQueryInterface(riid, ppv)))
        return S_OK;
    *ppv = nullptr;
    return E_NOTIMPL;
}

HRESULT CDSLibAudioEncoder::SetSourceType(int kind)
{
    Lock lock(&m_encoderLock);
    // An unknown kind keeps the source object but marks the kind as unset, which makes
    // SetSourceFile refuse.
    if (kind != 0) {
        m_sourceKind = -1;
        return E_FAIL;
    }
    // The new source has no file open: SetSourceFile has to be called again after this.
    delete m_pSource;
    m_pSource = new (std::nothrow) CDSLibAudioFileSource(m_pGraph);
    m_sourceKind = m_pSource != nullptr ? 0 : -1;
    return m_pSource != nullptr ? S_OK : E_FAIL;
}

HRESULT CDSLibAudioEncoder::SetWriterType(int kind)
{
    Lock lock(&m_encoderLock);
    // The same kind again keeps the writer and only passes the path on. A path under two
    // characters counts as not set.
    if (kind == m_writerKind && m_pWriter != nullptr) {
        HRESULT hr = S_OK;
        if (wcslen(m_szOutputPath) >= 2)
            hr = m_pWriter->SetFileName(m_szOutputPath, m_outputMode);
        return SUCCEEDED(hr) ? S_OK : hr;
    }
    if (FAILED(m_writerKinds.Find(kind, nullptr)))
        return E_FAIL;
    if (kind != 6) {
        m_writerKind = -1;
        return E_FAIL;
    }
    delete m_pWriter;
    HRESULT hr = E_OUTOFMEMORY;
    m_pWriter = new (std::nothrow) CDSLibWaveWriter(m_pGraph, this, nullptr, &m_pGraph->GetLog(), &hr);
    if (m_pWriter == nullptr || FAILED(hr)) {
        delete m_pWriter;
        m_pWriter = nullptr;
        m_writerKind = -1;
        return E_FAIL;
    }
    m_writerKind = 6;
    if (wcslen(m_szOutputPath) >= 2)
        m_pWriter->SetFileName(m_szOutputPath, m_outputMode);
    return S_OK;
}

HRESULT CDSLibAudioEncoder::Start()
{
    if (m_pSource == nullptr)
        return E_POINTER;
    // The base class's Stop is called by name, because this class's own would also finalize the
    // writer.
    if (!m_pSource->GetReservedFlag()) {
        CDSLibBaseEncoder::Stop();
        m_pProgress->Stop();
    }
    HRESULT hr = CDSLibBaseEncoder::Start();
    // S_FALSE means that the encoder started but its progress object did not.
    if (SUCCEEDED(hr) && FAILED(m_pProgress->Start()))
        hr = S_FALSE;
    return hr;
}

HRESULT CDSLibAudioEncoder::Stop()
{
    CDSLibBaseEncoder::Stop();
    if (m_pWriter != nullptr)
        m_pWriter->Finalize();
    return m_pProgress->Stop();
}

HRESULT CDSLibAudioEncoder::GetPositions(REFERENCE_TIME* current, REFERENCE_TIME* duration)
{
    IMediaSeeking* seeking = m_pGraph->GetSeeking();
    HRESULT hr = S_OK;
    if (current != nullptr)
        hr = seeking != nullptr ? seeking->GetCurrentPosition(current) : E_POINTER;
    if (duration != nullptr) {
        hr = seeking != nullptr ? seeking->GetDuration(duration) : E_POINTER;
        // The source gives seconds and the caller expects units of 100 ns: 12.5 seconds become
        // 125000000.
        if (FAILED(hr) && m_pSource != nullptr) {
            MediaAudioStreamInfo info = {};
            hr = m_pSource->GetAudioStreamInfo(0, &info);
            if (SUCCEEDED(hr))
                *duration = (REFERENCE_TIME)(info.durationSeconds * 10000000.0);
        }
    }
    return hr;
}

HRESULT CDSLibAudioEncoder::PreviewRun()
{
    if (m_pPreview == nullptr)
        return E_POINTER;
    HRESULT hr = CDSLibBaseEncoder::Start();
    if (SUCCEEDED(hr) && FAILED(m_pProgress->Start()))
        hr = S_FALSE;
    return hr;
}

HRESULT CDSLibAudioEncoder::PreviewStop()
{
    if (m_pPreview == nullptr)
        return E_POINTER;
    // Unlike Stop, this leaves the writer unfinalized.
    CDSLibBaseEncoder::Stop();
    return m_pProgress->Stop();
}

HRESULT CDSLibAudioEncoder::PreviewPause() { return m_pPreview == nullptr ? E_POINTER : E_NOTIMPL; }

HRESULT CDSLibAudioEncoder::SetSourceFile(LPCWSTR path, int)
{
    Lock lock(&m_encoderLock);
    if (m_sourceKind == -1)
        return E_FAIL;
    if (m_pSource == nullptr)
        return E_POINTER;
    HRESULT hr = m_pSource->Open(path);
    // Other success codes of the source are flattened to S_OK.
    return SUCCEEDED(hr) ? S_OK : hr;
}
