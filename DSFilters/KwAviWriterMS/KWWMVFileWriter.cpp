/*
 * Writes the streams through the Windows Media Format writer and its file sink. Open builds the
 * writer from a profile and sets up its inputs, then Reset creates the input records and begins
 * writing; the write methods need both. Each sample is copied into a writer buffer and stamped
 * from a running time kept per input. Close shuts the sink and waits for its status callback. A
 * volume switch, or the first rearranged MPEG-4 frame in mode 3, closes the file and reopens it in
 * the middle of a run, with Open itself beginning to write.
 */
#include "KWWMVFileWriter.h"
#include "Avi2Streams.h"
#include "Avi2Helpers.h"

#include <amvideo.h>
#include <uuids.h>

#include <cstring>

using avi2::AutoLock;
using avi2::SafeRelease;
#define TRACED(hr) avi2::Traced((hr), "KWWMVFileWriter.cpp", __LINE__)

namespace {

const WM_MEDIA_TYPE* AsWm(const AM_MEDIA_TYPE& mt)
{
    // The cast relies on both structures having the same fields in the same order; the assertion
    // catches only a difference in size.
    static_assert(sizeof(WM_MEDIA_TYPE) == sizeof(AM_MEDIA_TYPE), "the two media type records are one layout");
    return reinterpret_cast<const WM_MEDIA_TYPE*>(&mt);
}

// Gives an input the connection's media type.
HRESULT SetInputType(IWMWriter* writer, DWORD k, IWMInputMediaProps* props, const AM_MEDIA_TYPE& mt)
{
    // A shallow copy: its format pointer still refers to the stream's block, so the copy must not
    // be freed.
    WM_MEDIA_TYPE copy = *AsWm(mt);
    copy.pUnk = nullptr;
    HRESULT hr = props->SetMediaType(&copy);
    return SUCCEEDED(hr) ? writer->SetInputProps(k, props) : hr;
}

} // namespace

CKWWMVFileWriter::CKWWMVFileWriter(IKwAvi2WriterHost* host, int mode) : CBaseFileWriter(host), m_mode(mode) {}

CKWWMVFileWriter::~CKWWMVFileWriter()
{
    Close(FALSE);
    ReleaseObjects();
}

// ---- IWMStatusCallback ------------------------------------------------------------------------

STDMETHODIMP CKWWMVFileWriter::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IWMStatusCallback) {
        *ppv = static_cast<IWMStatusCallback*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CKWWMVFileWriter::AddRef() { return ULONG(InterlockedIncrement(&m_callbackRefs)); }

STDMETHODIMP_(ULONG) CKWWMVFileWriter::Release()
{
    // The count does not control the lifetime: the object is not deleted here, and a count that
    // falls below 1 is raised again. Its owner must keep it alive while the sink can call back.
    LONG n = InterlockedDecrement(&m_callbackRefs);
    if (n < 1)
        n = InterlockedIncrement(&m_callbackRefs);
    return ULONG(n);
}

STDMETHODIMP CKWWMVFileWriter::OnStatus(WMT_STATUS status, HRESULT, WMT_ATTR_DATATYPE, BYTE*, void*)
{
    // Takes no lock, because Close waits for this status while holding the writer lock and would
    // otherwise block the callback until its wait ran out.
    InterlockedExchange(&m_lastStatus, LONG(status));
    return S_OK;
}

// ---- opening and closing ----------------------------------------------------------------------

void CKWWMVFileWriter::ReleaseObjects()
{
    SafeRelease(m_sink2);
    SafeRelease(m_sink);
    SafeRelease(m_advanced);
    SafeRelease(m_writer);
}

void CKWWMVFileWriter::FreeBuffers()
{
    m_codecData.Allocate(0);   // frees the block
    m_rearrange = kwmp4::RearrangeState();
    m_rearranged.clear();
}

HRESULT CKWWMVFileWriter::Open(BOOL reopen)
{
    AutoLock l(m_writerLock);
    HRESULT hr = OpenLocked(reopen);
    // After a failure m_writer is null, which Close, Reset and WriteSample take as "no file open".
    if (FAILED(hr))
        ReleaseObjects();
    return hr;
}

HRESULT CKWWMVFileWriter::OpenLocked(BOOL reopen)
{
    // This only drops the objects; a file still being written is completed by Close, which
    // CheckVolume and WriteVideo call first.
    ReleaseObjects();
    // A reopen keeps the codec data and the rearranging state, since the new profile and the
    // following frames need them.
    if (!reopen) {
        m_firstFrame = true;
        FreeBuffers();
    }
    // Resets the records in place. The vector keeps the length Reset gave it, so indexes stay
    // valid across a volume switch.
    for (InputRecord& r : m_inputs)
        r = InputRecord();
    if (!m_host || m_host->GetStreamCount() == 0)
        return E_FAIL;
    CKwAvi2BaseStream* video = m_host->GetStream(0);
    if (!video)
        return E_POINTER;
    if (video->GetKind() != kAvi2Video || m_baseName.empty() || m_mode < 2 || m_mode > 4)
        return E_INVALIDARG;
    if (!reopen) {
        m_curName = m_baseName;
        m_curNameW = m_baseNameW;
    }

    IWMProfile* profile = nullptr;
    HRESULT hr = m_generator.GetProfile(&profile, &m_codecData);
    if (FAILED(hr))
        return TRACED(hr);
    const WmfFunctions* f = nullptr;
    IWMWriterAdvanced* advanced = nullptr;
    // The chain stops at the first failure. The local advanced interface and the profile are
    // released below in either case, while Open releases the member objects.
    if (SUCCEEDED(hr = WmfGetFunctions(&f)) && SUCCEEDED(hr = f->CreateWriter(nullptr, &m_writer)) &&
        SUCCEEDED(hr = m_writer->QueryInterface(IID_IWMWriterAdvanced, reinterpret_cast<void**>(&advanced))) &&
        SUCCEEDED(hr = f->CreateWriterFileSink(&m_sink)) && SUCCEEDED(hr = m_sink->Open(m_curNameW.c_str())) &&
        SUCCEEDED(hr = advanced->AddSink(m_sink)))
        hr = m_writer->SetProfile(profile);
    SafeRelease(advanced);
    profile->Release();
    if (FAILED(hr))
        return TRACED(hr);
    // The inputs come from the profile, so they can be set up only after SetProfile.
    if (FAILED(hr = SetupInputs()))
        return TRACED(hr);
    if (FAILED(hr = m_writer->QueryInterface(IID_IWMWriterAdvanced3, reinterpret_cast<void**>(&m_advanced))) ||
        FAILED(hr = m_sink->QueryInterface(IID_IWMWriterFileSink2, reinterpret_cast<void**>(&m_sink2))))
        return TRACED(hr);
    // Header entries must be added before BeginWriting.
    if (FAILED(hr = AddPassThroughCodecInfo()))
        return TRACED(hr);
    ++m_openCount;
    // Within a run Reset is not called again, as it would clear the counters, so a reopen begins
    // writing here.
    if (reopen) {
        DWORD n = 0;
        if (FAILED(hr = m_writer->GetInputCount(&n)) || FAILED(hr = m_writer->BeginWriting()))
            return TRACED(hr);
    }
    return S_OK;
}

HRESULT CKWWMVFileWriter::SetupInputs()
{
    DWORD inputs = 0;
    HRESULT hr = m_writer->GetInputCount(&inputs);
    if (FAILED(hr))
        return hr;
    CKwAvi2BaseStream* video = m_host->GetStream(0);
    CKwAvi2BaseStream* audio = m_host->FindStreamByKind(kAvi2Audio, 0);
    bool audioDone = false, videoDone = false;
    for (DWORD k = 0; k < inputs; ++k) {
        IWMInputMediaProps* props = nullptr;
        if (FAILED(hr = m_writer->GetInputProps(k, &props)))
            return hr;
        GUID major = GUID_NULL;
        DWORD cb = 0;
        hr = props->GetType(&major);
        if (SUCCEEDED(hr))
            hr = props->GetMediaType(nullptr, &cb);   // the input's current type is read (its size)
        // Only the first audio and the first video input are configured; any others keep what the
        // profile gave them.
        if (SUCCEEDED(hr) && major == WMMEDIATYPE_Audio && !audioDone) {
            audioDone = true;
            // Mode 4 gives the input the connection's own type. In the other modes the input keeps
            // the profile's type unless the format tag is 0x45.
            if (audio && m_mode == 4) {
                hr = SetInputType(m_writer, k, props, audio->GetMediaType());
            } else if (audio && audio->GetFormatSize() >= sizeof(WAVEFORMATEX) &&
                       reinterpret_cast<const WAVEFORMATEX*>(audio->GetFormat())->wFormatTag == 0x45) {
                // Null properties tell the writer that the samples arrive already compressed and
                // must not be encoded.
                hr = m_writer->SetInputProps(k, nullptr);
            }
        } else if (SUCCEEDED(hr) && major == WMMEDIATYPE_Video && !videoDone) {
            videoDone = true;
            // Mode 3 delivers compressed video; modes 2 and 4 describe their input by the
            // connection's type.
            hr = m_mode == 3 ? m_writer->SetInputProps(k, nullptr) : SetInputType(m_writer, k, props, video->GetMediaType());
        }
        props->Release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CKWWMVFileWriter::AddPassThroughCodecInfo()
{
    IWMHeaderInfo3* info = nullptr;
    HRESULT hr = m_writer->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info));
    if (FAILED(hr))
        return hr;
    WmfStreamConfig c;
    // Only configurations of kind 0 get an entry here. The codec is identified by the 2-byte
    // format tag for audio and by the first 4 bytes of the subtype GUID, its FourCC, for video.
    for (int i = 0; SUCCEEDED(hr) && m_generator.GetStreamConfig(i, &c); ++i) {
        WCHAR name[81] = {}, desc[81] = {};
        if (c.audio.size && c.audio.kind == 0) {
            memcpy(name, c.audio.name, sizeof c.audio.name);
            memcpy(desc, c.audio.description, sizeof c.audio.description);
            WORD tag = c.audio.format ? c.audio.format->wFormatTag : WORD(c.audio.formatTag);
            hr = info->AddCodecInfo(name, desc, WMT_CODECINFO_AUDIO, 2, reinterpret_cast<BYTE*>(&tag));
        } else if (c.video.size && c.video.kind == 0) {
            memcpy(name, c.video.name, sizeof c.video.name);
            memcpy(desc, c.video.description, sizeof c.video.description);
            DWORD fourcc = c.video.subtype.Data1;
            hr = info->AddCodecInfo(name, desc, WMT_CODECINFO_VIDEO, 4, reinterpret_cast<BYTE*>(&fourcc));
        }
    }
    info->Release();
    return hr;
}

HRESULT CKWWMVFileWriter::Reset()
{
    AutoLock l(m_writerLock);
    if (!m_writer)
        return E_POINTER;
    DWORD n = 0;
    HRESULT hr = m_writer->GetInputCount(&n);
    if (FAILED(hr))
        return TRACED(hr);
    try {
        // One record per writer input. The write methods check their index against this length, so
        // they refuse everything until Reset has run.
        m_inputs.assign(n, InputRecord());
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr = m_writer->BeginWriting()))
        return TRACED(hr);
    AutoLock c(m_countersLock);
    m_position = 0;
    m_bytesWritten = 0;
    m_framesWritten = 0;
    m_volumeCounter = 0;
    m_volumeBytes = 0;
    return S_OK;
}

// The parameter is ignored: the counters stay as they are, and Reset clears them.
HRESULT CKWWMVFileWriter::Close(BOOL)
{
    AutoLock l(m_writerLock);
    if (!m_writer)
        return S_FALSE;
    // Clears the status before the callback is registered, so a WMT_CLOSED left from the previous
    // file cannot end the wait early.
    InterlockedExchange(&m_lastStatus, -1);
    IWMRegisterCallback* reg = nullptr;
    if (m_sink && SUCCEEDED(m_sink->QueryInterface(IID_IWMRegisterCallback, reinterpret_cast<void**>(&reg))))
        reg->Advise(this, nullptr);
    HRESULT hr = m_sink2 ? m_sink2->Close() : E_POINTER;
    if (SUCCEEDED(hr)) {
        // Waits at most m_polls times m_pollMs milliseconds. Running out of time is only traced
        // and does not make Close fail.
        for (int i = 0; i < m_polls && m_lastStatus != WMT_CLOSED; ++i)
            Sleep(m_pollMs);
        if (m_lastStatus != WMT_CLOSED)
            KwAviTrace("the file sink did not report the file closed");
        m_writer->EndWriting();
        if (m_advanced)
            m_advanced->RemoveSink(m_sink);
    } else {
        TRACED(hr);
    }
    // The callback is withdrawn before the sink is released, on the failure path too.
    if (reg) {
        reg->Unadvise(this, nullptr);
        reg->Release();
    }
    ReleaseObjects();
    // A file that could not be completed is no success.
    return FAILED(hr) ? hr : S_OK;
}

// ---- writing ----------------------------------------------------------------------------------

void CKWWMVFileWriter::ReadFileSize()
{
    QWORD size = 0;
    if (m_sink2 && SUCCEEDED(m_sink2->GetFileSize(&size))) {
        AutoLock c(m_countersLock);
        // Both values take the size the sink reports for the current file, so they start again
        // with each volume. If the query fails, the old values remain.
        m_volumeBytes = m_bytesWritten = LONGLONG(size);
    }
}

bool CKWWMVFileWriter::IsMpeg4Video()
{
    CKwAvi2BaseStream* video = m_host ? m_host->GetStream(0) : nullptr;
    if (!video)
        return false;
    // Either the subtype or the bitmap header's compression code is enough; the header is read
    // only if the format block is large enough.
    if (kwmp4::IsMpeg4Part2(video->GetMediaType().subtype.Data1))
        return true;
    return video->GetFormatSize() >= sizeof(BITMAPINFOHEADER) &&
           kwmp4::IsMpeg4Part2(reinterpret_cast<const BITMAPINFOHEADER*>(video->GetFormat())->biCompression);
}

HRESULT CKWWMVFileWriter::CheckVolume(DWORD frameFlags)
{
    LONGLONG limit, bytes;
    {
        AutoLock c(m_countersLock);
        limit = m_maxVolumeSize;
        bytes = m_volumeBytes;
    }
    // Unlike the AVI writer this adds no margin to the limit, as the size comes from the sink
    // itself. Only a key frame may start a volume.
    if (limit < kMinVolumeSize || !(frameFlags & kAvi2KeyFrame) || bytes < limit)
        return S_OK;
    // Close and Open take the writer lock again; a critical section lets its owning thread do
    // that.
    HRESULT hr = Close(TRUE);
    if (SUCCEEDED(hr))
        hr = MakeNextVolumeName(m_mode == 4 ? ".wmv" : ".asf");
    if (SUCCEEDED(hr))
        hr = Open(TRUE);
    if (FAILED(hr))
        return TRACED(hr);
    AutoLock c(m_countersLock);
    ++m_volumeCounter;
    m_volumeBytes = 0;
    return S_OK;
}

HRESULT CKWWMVFileWriter::WriteSample(int index, const BYTE* data, DWORD size, DWORD frameFlags, LONGLONG duration)
{
    if (!m_writer)
        return E_POINTER;
    INSSBuffer* buffer = nullptr;
    HRESULT hr = m_writer->AllocateSample(size, &buffer);
    if (FAILED(hr))
        return TRACED(hr);
    BYTE* p = nullptr;
    if (SUCCEEDED(hr = buffer->GetBuffer(&p))) {
        memcpy(p, data, size);
        hr = buffer->SetLength(size);
    }
    // The callers have checked the index against m_inputs.
    InputRecord& r = m_inputs[size_t(index)];
    DWORD flags = frameFlags == kAvi2KeyFrame ? WM_SF_CLEANPOINT : 0;
    if (r.discontinuity)
        flags |= WM_SF_DISCONTINUITY;
    if (SUCCEEDED(hr)) {
        // The time advances before the write and stays advanced if the write fails, so a lost
        // sample leaves a gap instead of shifting later ones. At a duration of 400000, successive
        // video frames are 40 ms apart.
        r.discontinuity = false;
        r.time += duration;
        hr = m_writer->WriteSample(DWORD(index), QWORD(r.time), flags, buffer);
    }
    // Gives up only this method's reference; the writer holds its own for as long as it needs the
    // sample.
    buffer->Release();
    if (SUCCEEDED(hr))
        ++r.count;
    return TRACED(hr);
}

HRESULT CKWWMVFileWriter::WriteVideo(IAvi2OutputStream* stream, int index)
{
    if (!stream)
        return E_POINTER;
    AutoLock l(m_writerLock);
    if (index < 0 || size_t(index) >= m_inputs.size())
        return E_INVALIDARG;
    IDataFrame* f = stream->GetFrame(0);
    if (!f)
        return E_POINTER;
    ReadFileSize();
    // From here on a failure drops the frame.
    struct Drop {
        IAvi2OutputStream* s;
        // Runs on every return below, so the frame's data stays valid until WriteSample has copied
        // it, and the release still happens under the writer lock.
        ~Drop() { s->ReleaseFrame(); }
    } drop{stream};
    if (f->GetSize() == 0)
        return S_FALSE;
    const BYTE* data = f->GetData();
    DWORD size = f->GetSize();
    const DWORD flags = f->GetFlags();
    HRESULT hr;
    if (m_mode == 3 && IsMpeg4Video()) {
        switch (kwmp4::Rearrange(data, size, (flags & kAvi2KeyFrame) != 0, m_rearrange, m_rearranged)) {
        case kwmp4::Result::Ok: break;
        case kwmp4::Result::InvalidArg: return TRACED(E_INVALIDARG);
        case kwmp4::Result::Pointer: return TRACED(E_POINTER);
        default: return TRACED(E_FAIL);
        }
        // Points into m_rearranged, which must not change before WriteSample. The reopen in
        // CheckVolume respects this, because only Open(FALSE) frees the buffers.
        data = m_rearranged.data();
        size = DWORD(m_rearranged.size());
        if (m_firstFrame) {
            // The profile must carry the codec data: the file is made again with it.
            const std::vector<uint8_t>& cd = m_rearrange.codecData;
            if (!cd.empty() && SUCCEEDED(m_codecData.Allocate(UINT32(cd.size())))) {
                memcpy(m_codecData.GetData(), cd.data(), cd.size());
                m_codecData.SetUsedSize(UINT32(cd.size()));
            }
            // The current name is unchanged, so this writes the same file anew. m_firstFrame is
            // cleared only after success, so a failed attempt is repeated with the next frame.
            if (FAILED(hr = Close(TRUE)) || FAILED(hr = Open(TRUE)))
                return TRACED(hr);
            AutoLock c(m_countersLock);
            // Without this, CheckVolume below would still see the size of the file just replaced.
            m_volumeBytes = 0;
            m_firstFrame = false;
        }
    }
    if (FAILED(hr = CheckVolume(flags)))
        return hr;
    const LONGLONG duration = m_host->GetFrameRateSettings().frameDuration;
    if (FAILED(hr = WriteSample(index, data, size, flags, duration)))
        return hr;
    ReadFileSize();
    AutoLock c(m_countersLock);
    m_position += duration;
    ++m_framesWritten;
    return S_OK;
}

HRESULT CKWWMVFileWriter::WriteAudio(IAvi2OutputStream* stream, int index)
{
    if (!stream)
        return E_POINTER;
    AutoLock l(m_writerLock);
    if (index < 0 || size_t(index) >= m_inputs.size())
        return E_INVALIDARG;
    IDataFrame* f = stream->GetFrame(m_host ? m_host->GetFrameRateSettings().frameDuration : 400000);
    if (!f)
        return E_POINTER;
    struct Drop {
        IAvi2OutputStream* s;
        ~Drop() { s->ReleaseFrame(); }
    } drop{stream};
    if (f->GetSize() == 0)
        return S_FALSE;
    const DWORD rate = f->GetBytesPerSecond();
    // The duration follows from the block's real size, not from the requested frame duration: 7680
    // bytes at 192000 bytes per second give 400000 units, or 40 ms. A rate of 0 leaves the input's
    // time where it is.
    const LONGLONG duration = rate ? LONGLONG(f->GetSize()) * 10000000 / rate : 0;
    return WriteSample(index, f->GetData(), f->GetSize(), f->GetFlags(), duration);
}
