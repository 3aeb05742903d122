// Audio file writer: see KwAudioWriter.h.
#include "KwAudioWriter.h"

#include "KwAudioTrace.h"

#include "KwWaveTypes.h"
#include <mmreg.h>

#include <cstring>
#include <new>

namespace {


// Gives the wave format inside the media type when it is PCM the writer can store, else null. The
// pointer belongs to pmt. CheckMediaType uses it as the test for WAV output and WavFormatBlock
// uses it to read the accepted type.
const WAVEFORMATEX* PcmFormat(const AM_MEDIA_TYPE* pmt)
{
    // 16 bytes is the size of a PCMWAVEFORMAT, which ends before cbSize.
    if (!IsEqualGUID(pmt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(pmt->formattype, FORMAT_WaveFormatEx)
        || pmt->pbFormat == nullptr || pmt->cbFormat < 16)
        return nullptr;
    const WAVEFORMATEX* wf = reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat);
    bool pcm = wf->wFormatTag == WAVE_FORMAT_PCM && IsEqualGUID(pmt->subtype, MEDIASUBTYPE_PCM);
    // For an extensible block the sub-format decides, not the media subtype.
    if (wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE && pmt->cbFormat >= sizeof(WAVEFORMATEXTENSIBLE))
        pcm = IsEqualGUID(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wf)->SubFormat, kKwSubtypePcm);
    // Samples must fill their containers exactly: 24-bit stereo needs a block of 2 * 24 / 8 = 6
    // bytes, so the same format with 8-byte blocks is refused.
    if (!pcm || wf->nChannels == 0 || wf->nSamplesPerSec == 0 || wf->wBitsPerSample == 0 || wf->wBitsPerSample > 32
        || wf->wBitsPerSample % 8 != 0 || wf->nBlockAlign != wf->nChannels * wf->wBitsPerSample / 8)
        return nullptr;
    return wf;
}

// The fmt chunk of a WAV file for the connected PCM type: the plain 16-byte form for one or
// two channels of 8 or 16 bits, the extensible form (with a speaker mask) otherwise.
std::vector<uint8_t> WavFormatBlock(const AM_MEDIA_TYPE* pmt)
{
    // Not null here: the pin accepted this type under the WAV format id, and SetOutputFormat
    // refuses another id while the pin is connected.
    const WAVEFORMATEX* wf = PcmFormat(pmt);
    WAVEFORMATEXTENSIBLE x = {};
    if (wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // PcmFormat has checked that an extensible block has its full size.
        memcpy(&x, wf, sizeof x);
    } else if (wf->nChannels <= 2 && wf->wBitsPerSample <= 16) {
        PCMWAVEFORMAT p = {};
        p.wf.wFormatTag = WAVE_FORMAT_PCM;
        p.wf.nChannels = wf->nChannels;
        p.wf.nSamplesPerSec = wf->nSamplesPerSec;
        p.wf.nBlockAlign = wf->nBlockAlign;
        // The byte rate is computed, not copied from the source: 44100 * 4 = 176400.
        p.wf.nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
        p.wBitsPerSample = wf->wBitsPerSample;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
        return std::vector<uint8_t>(b, b + sizeof p);
    } else {
        // Reached by plain PCM with more than two channels or more than 16 bits, such as 24-bit
        // stereo.
        x.Format = *wf;
        x.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        // The bytes of WAVEFORMATEXTENSIBLE that follow the 18 of WAVEFORMATEX.
        x.Format.cbSize = 22;
        x.Samples.wValidBitsPerSample = wf->wBitsPerSample;
        x.dwChannelMask = kwaudio::DefaultChannelMask(wf->nChannels);
        x.SubFormat = kKwSubtypePcm;
    }
    x.Format.nAvgBytesPerSec = x.Format.nSamplesPerSec * x.Format.nBlockAlign;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&x);
    return std::vector<uint8_t>(b, b + sizeof x);
}

} // namespace

// ---- input pin ---------------------------------------------------------------------------

CKwAudioWriterPin::CKwAudioWriterPin(CKwAudioWriter* writer, CCritSec* lock, HRESULT* phr)
    : CRenderedInputPin(NAME("Audio writer input"), writer, lock, phr, L"In"), m_writer(writer)
{
}

// What is accepted depends on the format id, so SetOutputFormat has to come before the pin is
// connected. The id is copied under the filter lock and compared after the lock is given up.
HRESULT CKwAudioWriterPin::CheckMediaType(const CMediaType* pmt)
{
    CheckPointer(pmt, E_POINTER);
    GUID format;
    {
        CAutoLock lock(&m_writer->m_csFilter);
        format = m_writer->m_format;
    }
    if (IsEqualGUID(format, OutputFormatWav))
        return PcmFormat(pmt) != nullptr ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    if (IsEqualGUID(format, OutputFormatMp3))
        return IsEqualGUID(pmt->majortype, MEDIATYPE_Audio) && IsEqualGUID(pmt->subtype, kKwSubtypeMp3) ? S_OK
                                                                                                    : VFW_E_TYPE_NOT_ACCEPTED;
    if (IsEqualGUID(format, OutputFormatOgg))
        return IsEqualGUID(pmt->majortype, MEDIATYPE_Stream) && IsEqualGUID(pmt->subtype, MEDIASUBTYPE_KwOggStream)
                   ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    return VFW_E_TYPE_NOT_ACCEPTED;   // Windows Media Audio: no encoder here
}

// Runs when the filter leaves the stopped state. The file is opened before the base class goes
// active, so a bad path fails the start of the graph and not the first sample. On later runs
// OpenFile finds the file open and returns at once.
HRESULT CKwAudioWriterPin::Active()
{
    HRESULT hr;
    {
        CAutoLock lock(&m_writer->m_csReceive);
        hr = m_writer->OpenFile();
    }
    if (FAILED(hr))
        return hr;
    return CRenderedInputPin::Active();
}

// Holds the receive lock for the whole sample, so the file can't be closed halfway through a
// write.
STDMETHODIMP CKwAudioWriterPin::Receive(IMediaSample* sample)
{
    CAutoLock lock(&m_writer->m_csReceive);
    HRESULT hr = CRenderedInputPin::Receive(sample);
    // S_FALSE from the base class (a flush) is passed on as it is, and the sample isn't written.
    if (hr != S_OK)
        return hr;
    hr = m_writer->WriteSample(sample);
    if (FAILED(hr)) {
        // Tells the application through the graph's event queue, as the return value only reaches
        // the filter upstream.
        m_writer->NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }
    return S_OK;
}

STDMETHODIMP CKwAudioWriterPin::EndOfStream()
{
    // Waits for a sample still being written, so completion is not signalled before its data has
    // been handed to the file.
    CAutoLock lock(&m_writer->m_csReceive);
    return CRenderedInputPin::EndOfStream();
}

// ---- filter ------------------------------------------------------------------------------

CUnknown* WINAPI CKwAudioWriter::CreateInstance(LPUNKNOWN outer, HRESULT* phr)
{
    CKwAudioWriter* writer = new (std::nothrow) CKwAudioWriter(outer, phr);
    if (writer == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return writer;
}

// The base class and the pin only keep the address of m_csFilter. It is declared before m_pin, so
// it is constructed before the pin and destroyed after it.
CKwAudioWriter::CKwAudioWriter(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter(NAME("KW Audio Writer"), outer, &m_csFilter, CLSID_KwAudioWriter), m_pin(this, &m_csFilter, phr)
{
}

// A file that was never finalized is finished and moved to its name here, but the encoder upstream
// is not notified.
CKwAudioWriter::~CKwAudioWriter()
{
    CAutoLock lock(&m_csFilter);
    CAutoLock lock2(&m_csReceive);
    CloseFile(nullptr);
}

STDMETHODIMP CKwAudioWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    CheckPointer(ppv, E_POINTER);
    // Each interface base has its own vtable, so the cast picks the pointer that matches the
    // requested id.
    if (IsEqualIID(riid, IID_IFileSinkFilter2) || IsEqualIID(riid, IID_IFileSinkFilter))
        return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    if (IsEqualIID(riid, IID_IKwAudioWriter))
        return GetInterface(static_cast<IKwAudioWriter*>(this), ppv);
    if (IsEqualIID(riid, IID_IKwAudioTags))
        return GetInterface(static_cast<IKwAudioTags*>(this), ppv);
    if (IsEqualIID(riid, IID_IKwAudioAppend))
        return GetInterface(static_cast<IKwAudioAppend*>(this), ppv);
    if (IsEqualIID(riid, IID_IKwAudioFormat))
        return GetInterface(static_cast<IKwAudioFormat*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMFilterMiscFlags))
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Closes the file of the old name, if one is open, and keeps the new name for the next OpenFile.
// The name must have 1 to 32767 characters.
STDMETHODIMP CKwAudioWriter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*)
{
    CheckPointer(name, E_POINTER);
    size_t len = wcsnlen(name, 32768);
    if (len == 0 || len >= 32768)
        return E_INVALIDARG;
    std::wstring closed;
    {
        CAutoLock lock(&m_csFilter);
        // Setting the same name again leaves an open file as it is, so the next run still adds to
        // it.
        if (m_fileName == name)
            return S_OK;
        if (m_file.IsOpen() && m_State != State_Stopped)
            return VFW_E_NOT_STOPPED;
        {
            CAutoLock lock2(&m_csReceive);
            CloseFile(&closed);   // a new name ends the file of the old one
        }
        m_fileName.assign(name, len);
    }
    // closed is filled only when CloseFile finished a file. The notification comes after both
    // locks are released, as NotifyClosed requires.
    if (!closed.empty())
        NotifyClosed(closed);
    return S_OK;
}

// The caller frees the name with CoTaskMemFree. With no name set the result is S_OK and a null
// pointer.
STDMETHODIMP CKwAudioWriter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* pmt)
{
    CheckPointer(name, E_POINTER);
    CAutoLock lock(&m_csFilter);
    *name = nullptr;
    if (pmt != nullptr) {
        ZeroMemory(pmt, sizeof *pmt);
        pmt->majortype = MEDIATYPE_NULL;
        pmt->subtype = MEDIASUBTYPE_NULL;
    }
    if (m_fileName.empty())
        return S_OK;
    // One more character for the terminator, which the copy includes.
    size_t bytes = (m_fileName.size() + 1) * sizeof(WCHAR);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (*name == nullptr)
        return E_OUTOFMEMORY;
    memcpy(*name, m_fileName.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP CKwAudioWriter::SetMode(DWORD flags)
{
    if (flags & ~DWORD(AM_FILE_OVERWRITE))
        return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    m_mode = flags;
    return S_OK;
}

STDMETHODIMP CKwAudioWriter::GetMode(DWORD* flags)
{
    CheckPointer(flags, E_POINTER);
    CAutoLock lock(&m_csFilter);
    *flags = m_mode;
    return S_OK;
}

STDMETHODIMP CKwAudioWriter::SetOutputFormat(REFGUID format)
{
    if (!IsEqualGUID(format, OutputFormatWav) && !IsEqualGUID(format, OutputFormatOgg)
        && !IsEqualGUID(format, OutputFormatWma) && !IsEqualGUID(format, OutputFormatMp3))
        return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    // The connected type was checked against the current id, and OpenFile and CloseFile choose the
    // file layout by it. Setting the same id again is allowed.
    if (m_pin.IsConnected() && !IsEqualGUID(format, m_format))
        return VFW_E_WRONG_STATE;
    m_format = format;
    return S_OK;
}

STDMETHODIMP CKwAudioWriter::GetBytesWritten(LONGLONG* bytes)
{
    // Takes no lock: m_bytes is atomic, so a caller can poll progress while a sample is being
    // written.
    CheckPointer(bytes, E_POINTER);
    *bytes = m_bytes.load();
    return S_OK;
}

STDMETHODIMP CKwAudioWriter::SetTag(const char* key, const char* value)
{
    if (key == nullptr || value == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_csFilter);
    // An MP3 file gets its ID3v2 tag in OpenFile and its ID3v1 tag in CloseFile, so a tag set
    // between the two only reaches the second.
    m_tags.Set(key, value);
    return S_OK;
}

STDMETHODIMP CKwAudioWriter::SetAppend(BOOL append)
{
    // The file stays open across runs either way; the switch is kept for the caller's view.
    CAutoLock lock(&m_csFilter);
    m_append = append != FALSE;
    return S_OK;
}

// Creates the file on the first run and writes what comes before the audio data. An open file is
// left untouched, which is how several runs end up in one file.
HRESULT CKwAudioWriter::OpenFile()
{
    if (m_file.IsOpen())
        return S_OK;
    if (m_fileName.empty())
        return KWAUDIO_HR(E_FAIL);   // no file name
    if (!m_pin.IsConnected())
        return VFW_E_NOT_CONNECTED;
    // An error belongs to one file; a new file starts without it.
    m_writeError = S_OK;
    HRESULT hr = m_file.Open(m_fileName);
    if (FAILED(hr))
        return hr;
    const AM_MEDIA_TYPE* mt = &m_pin.CurrentMediaType();
    if (IsEqualGUID(m_format, OutputFormatWav)) {
        // Kept for CloseFile, which builds the header again and may run when the pin is no longer
        // connected.
        m_wavFormat = WavFormatBlock(mt);
        // Length 0 holds the place. CloseFile overwrites this header at offset 0, so both must
        // have the same length.
        std::vector<uint8_t> header = kwaudio::BuildWavHeader(m_wavFormat, 0);
        hr = m_file.Write(header.data(), header.size());
    } else if (IsEqualGUID(m_format, OutputFormatMp3)) {
        std::vector<uint8_t> tag = kwaudio::BuildId3v2(m_tags);
        if (!tag.empty())
            hr = m_file.Write(tag.data(), tag.size());
    }
    if (FAILED(hr)) {
        m_file.Abandon();
        return KWAUDIO_HR(hr);
    }
    // The header or tag counts as a unit of its own, so a file cut back after a failure can end
    // right behind it.
    m_file.MarkUnitEnd();
    m_dataStart = m_file.Size();
    m_bytes = LONGLONG(m_file.Size());
    return S_OK;
}

// Adds one sample to the file as it came. The byte count goes up only after a successful write.
HRESULT CKwAudioWriter::WriteSample(IMediaSample* sample)
{
    if (!m_file.IsOpen())
        return VFW_E_WRONG_STATE;
    // After a failed write later samples are refused, since they would follow a gap in the data.
    if (FAILED(m_writeError))
        return m_writeError;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return KWAUDIO_HR(hr);
    long len = sample->GetActualDataLength();
    if (len <= 0)
        return S_OK;
    hr = m_file.Write(data, size_t(len));
    if (FAILED(hr)) {
        m_writeError = hr;
        return KWAUDIO_HR(hr);
    }
    m_file.MarkUnitEnd();
    m_bytes = LONGLONG(m_file.Size());
    return S_OK;
}

// Finishes the open file and moves it to its name. S_FALSE means no file was open, S_OK that it is
// complete, and a failure either that it was dropped or, with m_keepOnFailure, that a shortened
// one was kept. closedPath is set only with S_OK.
HRESULT CKwAudioWriter::CloseFile(std::wstring* closedPath)
{
    if (!m_file.IsOpen())
        return S_FALSE;
    // After a failed write the file is either dropped or, when the caller keeps it, cut back
    // to what reached the disk and finished like any other. A caller that keeps it has what is
    // still buffered written first: should that not fit, it is a failed write as well.
    if (SUCCEEDED(m_writeError) && m_keepOnFailure)
        m_writeError = m_file.Flush();
    const HRESULT failure = m_writeError;
    // The cut must come before Size() is read. With data from offset 100, unit ends at 100, 300
    // and 500 and 420 bytes on disk, the file is cut to 300 and kept; with 150 on disk it is cut
    // to 100, holds no audio and is dropped.
    const bool keep = FAILED(failure) && m_keepOnFailure && SUCCEEDED(m_file.TruncateToWritten()) &&
                      m_file.Size() > m_dataStart;
    HRESULT hr = FAILED(failure) && !keep ? failure : S_OK;
    if (SUCCEEDED(hr) && IsEqualGUID(m_format, OutputFormatWav)) {
        uint64_t data = m_file.Size() - m_dataStart;
        // RIFF chunks are padded to an even length, but the header states the length without the
        // pad: 7 data bytes are followed by one zero and the header says 7.
        if ((data & 1) && !keep) {
            uint8_t pad = 0;
            hr = m_file.Write(&pad, 1);
        }
        std::vector<uint8_t> header = kwaudio::BuildWavHeader(m_wavFormat, data);
        if (SUCCEEDED(hr))
            hr = m_file.WriteAt(0, header.data(), header.size());
    } else if (SUCCEEDED(hr) && !keep && IsEqualGUID(m_format, OutputFormatMp3) && !m_tags.Empty()) {
        // ID3v1 belongs at the very end of the file, so it can only be written now.
        std::vector<uint8_t> tag = kwaudio::BuildId3v1(m_tags);
        hr = m_file.Write(tag.data(), tag.size());
    }
    if (FAILED(hr)) {
        m_file.Abandon();
        return KWAUDIO_HR(hr);
    }
    uint64_t size = m_file.Size();
    std::wstring path = m_file.Path();
    hr = m_file.Commit();
    if (FAILED(hr))
        return KWAUDIO_HR(hr);
    m_bytes = LONGLONG(size);
    if (keep)
        return failure;   // complete, but shorter than what was delivered
    if (closedPath != nullptr)
        *closedPath = path;
    return S_OK;
}

// Takes both locks because CloseFile reads the flag under them. The flag is looked at only on
// closing, so it can still be set after a write has failed.
STDMETHODIMP CKwAudioWriter::SetKeepOnFailure(BOOL keep)
{
    CAutoLock lock(&m_csFilter);
    CAutoLock lock2(&m_csReceive);
    m_keepOnFailure = keep != FALSE;
    return S_OK;
}

STDMETHODIMP CKwAudioWriter::Finalize()
{
    std::wstring closed;
    HRESULT hr;
    {
        CAutoLock lock(&m_csFilter);
        if (m_State != State_Stopped)
            return VFW_E_NOT_STOPPED;
        CAutoLock lock2(&m_csReceive);
        hr = CloseFile(&closed);
    }
    // S_FALSE (nothing was open) and failures, a kept short file among them, notify nobody.
    if (hr == S_OK)
        NotifyClosed(closed);
    return hr;
}

void CKwAudioWriter::NotifyClosed(const std::wstring& path)
{
    // The encoder upstream may have to touch the finished file (an Info tag).
    IPin* peer = nullptr;
    {
        CAutoLock lock(&m_csFilter);
        // ConnectedTo adds a reference to the peer, and QueryPinInfo adds one to its filter; each
        // is released below.
        m_pin.ConnectedTo(&peer);
    }
    if (peer == nullptr)
        return;
    PIN_INFO info = {};
    if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter != nullptr) {
        IKwAudioFileClosed* notify = nullptr;
        if (SUCCEEDED(info.pFilter->QueryInterface(IID_IKwAudioFileClosed, reinterpret_cast<void**>(&notify)))) {
            // The outcome is only traced and doesn't change what Finalize returns. A filter
            // without this interface is skipped.
            KWAUDIO_HR(notify->FileClosed(path.c_str()));
            notify->Release();
        }
        info.pFilter->Release();
    }
    peer->Release();
}
