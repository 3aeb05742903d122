/*
 * Settings calls shape the current file writer, AddStream builds one queue object per input, and
 * StartWriting opens the file and starts a thread that takes units from the queues in turn and
 * passes them to the writer. SetOutputMode comes first, since file name, overwrite mode, volume
 * size and profile all live in the writer it creates. The video stream has to be added before the
 * audio streams, because the thread refuses to run without video at position 0. StopWriting joins
 * the thread, closes the file and drops the writer, while StopAndClear joins the thread and
 * deletes the streams. When the thread ends, the filter is told of completion or of an error.
 */
#include "KwAvi2WriterController.h"
#include "Avi2Helpers.h"
#include "KWWMVFileWriter.h"
#include "KwAviWriterMSFilter.h"
#include "KwAviWriterMSInterfaces.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <new>

using avi2::AutoLock;
// A macro rather than a function, so that __LINE__ is the line of the return that failed.
#define TRACED(hr) avi2::Traced((hr), "KwAvi2WriterController.cpp", __LINE__)

namespace {

// Insisting on FORMAT_VideoInfo is what lets AddStream read the format block as a VIDEOINFOHEADER;
// video with another format type is refused there with E_FAIL.
bool IsVideoType(const AM_MEDIA_TYPE* mt)
{
    return mt->majortype == MEDIATYPE_Video && mt->formattype == FORMAT_VideoInfo;
}

// MPEG-1 audio may also arrive as a byte stream, but then only with a WAVEFORMATEX block. For
// MEDIATYPE_Audio the format type is not tested here.
bool IsAudioType(const AM_MEDIA_TYPE* mt)
{
    return mt->majortype == MEDIATYPE_Audio ||
           (mt->majortype == MEDIATYPE_Stream && mt->subtype == MEDIASUBTYPE_MPEG1Audio &&
            mt->formattype == FORMAT_WaveFormatEx);
}

} // namespace

CKwAvi2WriterController::CKwAvi2WriterController(CKwAviWriterMSFilter* filter) : m_filter(filter)
{
    InitializeCriticalSection(&m_settingsLock);
    InitializeCriticalSection(&m_streamLock);
}

CKwAvi2WriterController::~CKwAvi2WriterController()
{
    if (m_writer) {
        // The thread calls the writer without a lock, so it has to be joined before the file is
        // closed. The streams are deleted only afterwards, because a writer can still reach them
        // through the host interface.
        m_stop = true;
        WaitForExit();
        m_writer->Close(FALSE);
        DeleteWriter();
    }
    // A thread may still run without a writer only in theory; never delete what it reads.
    m_stop = true;
    WaitForExit();
    for (CKwAvi2BaseStream* s : m_streams)
        delete s;
    m_streams.clear();
    DeleteCriticalSection(&m_streamLock);
    DeleteCriticalSection(&m_settingsLock);
}

// Call this only while no writer thread runs, as WriteOne uses m_writer without a lock. Without a
// writer it does nothing.
void CKwAvi2WriterController::DeleteWriter()
{
    delete m_writer;   // its destructor closes the file
    m_writer = nullptr;
}

// ---- settings -----------------------------------------------------------------------------

HRESULT CKwAvi2WriterController::SetOutputMode(int mode)
{
    AutoLock l(m_settingsLock);
    if (IsRunning())
        return E_ACCESSDENIED;
    // Even setting the same mode again replaces the writer, and the settings held in the old one
    // go with it. The mode is none until the new writer exists, so a failed call leaves neither
    // writer nor mode.
    DeleteWriter();
    m_outputMode = kAviWriterModeNone;
    if (mode == kAviWriterModeAvi) {
        m_writer = new (std::nothrow) CKWAvi2FileWriter(this);
        if (!m_writer)
            return TRACED(E_OUTOFMEMORY);
    } else if (mode >= kAviWriterModeAsf && mode <= kAviWriterModeWmv) {
        m_writer = new (std::nothrow) CKWWMVFileWriter(this, mode);
        if (!m_writer)
            return TRACED(E_OUTOFMEMORY);
    } else {
        return TRACED(E_INVALIDARG);
    }
    m_outputMode = mode;
    return S_OK;
}

int CKwAvi2WriterController::GetOutputMode()
{
    AutoLock l(m_settingsLock);
    return m_outputMode;
}

HRESULT CKwAvi2WriterController::SetFileName(LPCWSTR name)
{
    AutoLock l(m_settingsLock);
    if (!m_writer || !name)
        return E_POINTER;
    if (IsRunning())
        return E_ACCESSDENIED;
    return m_writer->SetFileName(name);
}

std::wstring CKwAvi2WriterController::GetFileName()
{
    AutoLock l(m_settingsLock);
    return m_writer ? m_writer->GetFileName() : std::wstring();
}

HRESULT CKwAvi2WriterController::SetMode(int mode)
{
    AutoLock l(m_settingsLock);
    if (!m_writer)
        return E_POINTER;
    if (IsRunning())
        return E_ACCESSDENIED;
    return m_writer->SetMode(mode);
}

HRESULT CKwAvi2WriterController::GetMode(int* mode)
{
    AutoLock l(m_settingsLock);
    if (!m_writer)
        return E_POINTER;
    return m_writer->GetMode(mode);
}

HRESULT CKwAvi2WriterController::SetMaxVolumeSize(LONGLONG bytes)
{
    AutoLock l(m_settingsLock);
    if (!m_writer)
        return E_POINTER;
    if (IsRunning())
        return E_ACCESSDENIED;
    return m_writer->SetMaxVolumeSize(bytes);
}

bool CKwAvi2WriterController::GetMaxVolumeSize(LONGLONG* bytes)
{
    AutoLock l(m_settingsLock);
    // Without a writer the caller's variable is left untouched; the three getters below do the
    // same.
    if (!m_writer)
        return false;
    *bytes = m_writer->GetMaxVolumeSize();
    return true;
}

bool CKwAvi2WriterController::GetBytesWritten(LONGLONG* bytes)
{
    AutoLock l(m_settingsLock);
    if (!m_writer)
        return false;
    *bytes = m_writer->GetBytesWritten();
    return true;
}

bool CKwAvi2WriterController::GetFramesWritten(LONGLONG* frames)
{
    AutoLock l(m_settingsLock);
    if (!m_writer)
        return false;
    *frames = m_writer->GetFramesWritten();
    return true;
}

bool CKwAvi2WriterController::GetPosition(LONGLONG* position)
{
    AutoLock l(m_settingsLock);
    if (!m_writer)
        return false;
    *position = m_writer->GetPosition();
    return true;
}

// ---- frame rate ---------------------------------------------------------------------------

void CKwAvi2WriterController::FrameRateFromSource(LONGLONG t)
{
    AutoLock l(m_settingsLock);
    // A rate set through the interface wins over whatever the source reports.
    if (m_rate.user)
        return;
    // t is in 100-ns units: 400000 gives 10000000 / 400000 = 25 fps. The test on t also keeps zero
    // and negative durations out of the division. At the upper limit 82645 (about 120.9995 fps) is
    // still accepted and 82644 (about 121.0009) is not.
    const double fps = t > 100 ? 10000000.0 / double(t) : 0.0;
    if (t > 100 && fps > kMinFrameRate && fps < kMaxFrameRate) {
        m_rate.frameRate = fps;
        m_rate.frameDuration = t;
        m_rate.valid = true;
        m_rate.fallback = false;
    } else {
        // An unusable duration also discards a rate taken from an earlier source and returns to
        // the 25 fps default with valid false.
        m_rate = Avi2FrameRateSettings{};
    }
}

HRESULT CKwAvi2WriterController::SetFrameRate(double fps)
{
    AutoLock l(m_settingsLock);
    if (IsRunning())
        return E_ACCESSDENIED;
    // The rate can only be set once a video stream stands first in the array, so AddStream has to
    // come before this call.
    CKwAvi2BaseStream* first = m_streams.empty() ? nullptr : m_streams.front();
    if (!first || first->GetKind() != kAvi2Video)
        return E_FAIL;
    if (fps > kMinFrameRate && fps < kMaxFrameRate) {
        m_rate.frameRate = fps;
        // The fraction is cut off: 30 fps gives 333333, not 333333.33.
        m_rate.frameDuration = LONGLONG(10000000.0 / fps);
        m_rate.valid = true;
        m_rate.user = true;
        m_rate.fallback = false;
        return S_OK;
    }
    // A rate out of range is the way to withdraw the user's rate: the user flag is cleared, so the
    // next source may set the rate again. S_FALSE is a success code, so callers using SUCCEEDED do
    // not see the difference.
    m_rate = Avi2FrameRateSettings{};
    return S_FALSE;
}

double CKwAvi2WriterController::GetFrameRate()
{
    AutoLock l(m_settingsLock);
    return m_rate.frameRate;
}

Avi2FrameRateSettings CKwAvi2WriterController::GetFrameRateSettings()
{
    AutoLock l(m_settingsLock);
    return m_rate;
}

// ---- streams ------------------------------------------------------------------------------

HRESULT CKwAvi2WriterController::AddStream(const AM_MEDIA_TYPE* mt, int inputIndex, LONGLONG duration, LONGLONG stop)
{
    if (!mt)
        return E_POINTER;
    // This and GetFrameRate take the settings lock, so both run before the stream lock is taken. A
    // missing or short format block counts as duration 0, which selects the default rate.
    if (IsVideoType(mt))
        FrameRateFromSource(mt->cbFormat >= sizeof(VIDEOINFOHEADER) && mt->pbFormat
                                ? reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame
                                : 0);
    const double fps = GetFrameRate();
    AutoLock l(m_streamLock);
    if (IsRunning())
        return E_ACCESSDENIED;
    HRESULT hr = S_OK;
    CKwAvi2BaseStream* s = nullptr;
    if (IsVideoType(mt))
        s = new (std::nothrow) CKwAvi2VideoStream(mt, inputIndex, duration, stop, fps, &hr);
    else if (IsAudioType(mt))
        s = new (std::nothrow) CKwAvi2AudioStream(mt, inputIndex, duration, stop, &hr);
    else
        return E_FAIL;
    if (!s)
        return TRACED(E_OUTOFMEMORY);
    // The constructor reports its own failure through hr, so a non-null object may still be
    // unusable.
    if (FAILED(hr)) {
        delete s;
        return TRACED(hr);
    }
    try {
        // The array owns the stream only once push_back has succeeded; if growing it throws, the
        // stream is deleted here.
        m_streams.push_back(s);
    } catch (...) {
        delete s;
        return TRACED(E_OUTOFMEMORY);
    }
    return S_OK;
}

CKwAvi2BaseStream* CKwAvi2WriterController::FindStream(int kind, int inputIndex)
{
    // The lock covers the search only. The returned pointer is valid until StopAndClear or the
    // destructor deletes the stream.
    AutoLock l(m_streamLock);
    for (CKwAvi2BaseStream* s : m_streams)
        if (s && s->GetKind() == kind && s->GetInputIndex() == inputIndex)
            return s;
    return nullptr;
}

// The writer thread and the file writers read the array while it cannot change.
int CKwAvi2WriterController::GetStreamCount() { return int(m_streams.size()); }

CKwAvi2BaseStream* CKwAvi2WriterController::GetStream(int i)
{
    return i >= 0 && size_t(i) < m_streams.size() ? m_streams[size_t(i)] : nullptr;
}

CKwAvi2BaseStream* CKwAvi2WriterController::FindStreamByKind(int kind, int n)
{
    // n is counted down only for streams of the wanted kind, since && stops before it for others.
    // With video, audio, audio and n = 1 for audio, the first audio stream lowers n to 0 and the
    // second is returned.
    for (CKwAvi2BaseStream* s : m_streams)
        if (s && s->GetKind() == kind && n-- == 0)
            return s;
    return nullptr;
}

HRESULT CKwAvi2WriterController::StopAndClear()
{
    if (IsRunning())
        m_stop = true;
    // Producers blocked on a full queue return, so the thread's last writes and the pins'
    // deliveries can finish.
    {
        AutoLock l(m_streamLock);
        for (CKwAvi2BaseStream* s : m_streams)
            s->Stop();
    }
    WaitForExit();
    // The lock was released for the join and is taken again, so that FindStream cannot walk the
    // array while it is emptied. The file writer is left as it is.
    AutoLock l(m_streamLock);
    for (CKwAvi2BaseStream* s : m_streams)
        delete s;
    m_streams.clear();
    return S_OK;
}

HRESULT CKwAvi2WriterController::StartWriting(BOOL reopen)
{
    AutoLock ls(m_settingsLock);
    AutoLock l(m_streamLock);
    if (!m_writer)
        return E_POINTER;
    // A reopening goes to the writer alone: no thread is started, and the stop flag and the audio
    // streams' frame duration stay as they are.
    if (reopen)
        return m_writer->Open(TRUE);
    if (IsRunning())
        return E_ACCESSDENIED;
    HRESULT hr = m_writer->Open(FALSE);
    if (FAILED(hr))
        return TRACED(hr);
    // Done at the start and not in AddStream, because the rate may still change after an audio
    // stream was added. Without a valid rate the audio streams are not given a duration here.
    if (m_rate.valid)
        for (CKwAvi2BaseStream* s : m_streams)
            if (s->GetKind() == kAvi2Audio)
                static_cast<CKwAvi2AudioStream*>(s)->SetFrameDuration(m_rate.frameDuration);
    // An earlier stop leaves the flag set, and the thread would end after its first pass.
    m_stop = false;
    if (!Create())
        return TRACED(E_FAIL);
    m_threadStarted = true;
    return hr;
}

void CKwAvi2WriterController::ReleaseProducers()
{
    AutoLock l(m_streamLock);
    for (CKwAvi2BaseStream* s : m_streams)
        s->ReleaseProducers();
}

HRESULT CKwAvi2WriterController::StopWriting()
{
    {
        AutoLock l(m_settingsLock);
        if (!m_writer)
            return S_FALSE;
        m_stop = true;
    }
    // The settings lock is free during the join. Producers are released first so that none stays
    // blocked on a full queue once the thread stops taking from it.
    ReleaseProducers();
    WaitForExit();
    AutoLock l(m_settingsLock);
    // Tested again because another call may have removed the writer while the lock was free.
    if (!m_writer)
        return S_FALSE;
    HRESULT hr = m_writer->Close(FALSE);
    DeleteWriter();   // none until the output mode is set again
    return hr;
}

// ---- Windows Media profile calls ----------------------------------------------------------

HRESULT CKwAvi2WriterController::ProfileState()
{
    // No writer and a mode up to AVI gives VFW_E_WRONG_STATE. An AVI writer gives E_POINTER, and
    // so does a Windows Media mode whose writer StopWriting has dropped, since the mode number
    // outlives the writer.
    if (!m_writer && m_outputMode <= kAviWriterModeAvi)
        return VFW_E_WRONG_STATE;
    // Only the Windows Media writer keeps a profile.
    return WmGenerator() ? S_OK : E_POINTER;
}

// The setters below compare only the first DWORD with these constants before casting the caller's
// pointer, so the constants must match the structures exactly.
static_assert(sizeof(WmfVideoStreamConfig) == kWmfVideoStreamConfigSize &&
                  sizeof(WmfAudioStreamConfig) == kWmfAudioStreamConfigSize,
              "the records the interface takes");

CWmfProfileGenerator* CKwAvi2WriterController::WmGenerator()
{
    if (!m_writer || m_outputMode < kAviWriterModeAsf || m_outputMode > kAviWriterModeWmv)
        return nullptr;
    // The cast relies on SetOutputMode, which creates a CKWWMVFileWriter for exactly this range of
    // modes and changes mode and writer together.
    return &static_cast<CKWWMVFileWriter*>(m_writer)->Generator();
}

HRESULT CKwAvi2WriterController::ResetProfile()
{
    AutoLock l(m_settingsLock);
    HRESULT hr = ProfileState();
    return FAILED(hr) ? hr : TRACED(WmGenerator()->ResetProfile(CWmfProfileGenerator::kDefaultVersion));
}

HRESULT CKwAvi2WriterController::GetStreamConfigCount(int* count)
{
    AutoLock l(m_settingsLock);
    if (!count)
        return E_POINTER;
    HRESULT hr = ProfileState();
    if (SUCCEEDED(hr))
        *count = WmGenerator()->GetStreamCount();
    return hr;
}

HRESULT CKwAvi2WriterController::SetVideoStreamConfig(const void* config)
{
    AutoLock l(m_settingsLock);
    if (!config)
        return E_POINTER;
    // The leading size also tells the two records apart: an audio record passed here carries 384
    // instead of 408 and is refused.
    if (*static_cast<const DWORD*>(config) != kWmfVideoStreamConfigSize)
        return E_INVALIDARG;
    HRESULT hr = ProfileState();
    return FAILED(hr) ? hr : WmGenerator()->AddVideoStream(static_cast<const WmfVideoStreamConfig*>(config));
}

HRESULT CKwAvi2WriterController::SetAudioStreamConfig(const void* config)
{
    AutoLock l(m_settingsLock);
    if (!config)
        return E_POINTER;
    if (*static_cast<const DWORD*>(config) != kWmfAudioStreamConfigSize)
        return E_INVALIDARG;
    HRESULT hr = ProfileState();
    return FAILED(hr) ? hr : WmGenerator()->AddAudioStream(static_cast<const WmfAudioStreamConfig*>(config));
}

HRESULT CKwAvi2WriterController::ProfileReserved1()
{
    AutoLock l(m_settingsLock);
    HRESULT hr = ProfileState();
    // A wrong state is reported in preference to E_NOTIMPL.
    return FAILED(hr) ? hr : E_NOTIMPL;
}

HRESULT CKwAvi2WriterController::ProfileReserved2(void* arg)
{
    AutoLock l(m_settingsLock);
    if (!arg)
        return E_POINTER;
    HRESULT hr = ProfileState();
    return FAILED(hr) ? hr : E_NOTIMPL;
}

// ---- the writer thread --------------------------------------------------------------------

HRESULT CKwAvi2WriterController::WriteOne(CKwAvi2BaseStream* stream, int index)
{
    // Called with the stream's lock held; index is the stream's position in the whole array, not
    // among streams of its kind.
    if (!m_writer)
        return E_POINTER;
    switch (stream->GetKind()) {
    case kAvi2Video:
        return m_writer->WriteVideo(stream, index);
    case kAvi2Audio:
        return m_writer->WriteAudio(stream, index);
    default:
        return E_FAIL;
    }
}

bool CKwAvi2WriterController::AnotherStreamIsFull(size_t waiting)
{
    // The waiting stream is left out. The caller has already unlocked it, which keeps the thread
    // to one stream lock at a time.
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (i != waiting && m_streams[i] && m_streams[i]->IsFull())
            return true;
    return false;
}

// Each pass visits the streams in array order and writes at most one unit of each, waiting at an
// empty stream so that the interleave holds. The result is an HRESULT carried in a DWORD, which
// OnThreadExit evaluates.
DWORD CKwAvi2WriterController::ThreadProc()
{
    if (!m_writer)
        return DWORD(E_ACCESSDENIED);
    m_stop = false;
    if (m_streams.empty())
        return DWORD(E_FAIL);
    if (!m_streams.front())
        return DWORD(E_POINTER);
    // The loop below uses finished[0] as the end of the video, so the first stream has to be
    // video.
    if (m_streams.front()->GetKind() != kAvi2Video)
        return DWORD(E_INVALIDARG);
    HRESULT hr = m_writer->Reset();
    if (FAILED(hr))
        return DWORD(TRACED(hr));

    std::vector<bool> finished(m_streams.size(), false);
    // Passes for which an audio stream has nothing due: its last block spanned that many
    // more frame durations (a block alignment larger than one frame's bytes). Skipped only
    // while the video goes on, so the audio stays level with the video.
    std::vector<LONG> notDue(m_streams.size(), 0);
    for (;;) {
        bool wrote = false;
        for (size_t i = 0; i < m_streams.size(); ++i) {
            CKwAvi2BaseStream* s = m_streams[i];
            if (!s) {
                Sleep(5);
                finished[i] = true;
                continue;
            }
            // A block that spanned 3 frame durations sets this to 2: the stream sits out two
            // passes and is written again in the third.
            if (notDue[i] > 0) {
                --notDue[i];
                if (!finished[0])
                    continue;
            }
            for (;;) {
                // The lock is held from the count to the end of the write, so the unit that was
                // counted is still there when it is written.
                s->Lock();
                const LONG n = s->GetCount();
                // A negative count marks the stream as ended, whereas 0 only means that nothing is
                // queued yet.
                if (n < 0) {
                    s->Unlock();
                    finished[i] = true;
                    break;
                }
                if (n > 0) {
                    hr = WriteOne(s, int(i));
                    if (SUCCEEDED(hr) && s->GetKind() == kAvi2Audio)
                        notDue[i] = static_cast<CKwAvi2AudioStream*>(s)->GetLastBlockFrames() - 1;
                    s->Unlock();
                    if (FAILED(hr))
                        return DWORD(TRACED(hr));
                    // A stream that had ended but delivers again counts as running again, so the
                    // thread does not leave while it still has data.
                    finished[i] = false;
                    wrote = true;
                    break;
                }
                s->Unlock();
                // Nothing of this stream yet. Waiting for it is no use while another stream
                // can take no more input: its upstream (often the very thread that would
                // deliver this stream's data or its end) waits for the writer. That stream
                // is written first; the interleave waits again after it.
                if (AnotherStreamIsFull(i))
                    break;
                // Sleeps with the stream unlocked, so that its producer can deliver.
                Sleep(10);
                // The stop flag is looked at only here and at the end of a pass, so the other
                // streams may each have one more unit written after a stop.
                if (m_stop)
                    break;
            }
        }
        // A pass that wrote something goes straight on; an idle one waits a little.
        if (!wrote)
            Sleep(10);
        bool all = true;
        for (bool f : finished)
            all = all && f;
        // A requested stop returns S_OK like a normal end, without draining the queues, and
        // OnThreadExit therefore signals end of stream for it too.
        if (all || m_stop)
            return S_OK;
    }
}

DWORD CKwAvi2WriterController::OnThreadExit(DWORD result)
{
    // The consumer is gone: no producer may keep waiting for room.
    for (CKwAvi2BaseStream* s : m_streams)
        if (s)
            s->ReleaseProducers();
    // A thread that could not go on ends the run with an error: the file lacks data, so
    // that is no completion.
    if (m_filter) {
        // Casting back restores the sign: E_FAIL travels as 0x80004005 and is negative again as an
        // HRESULT, which is what FAILED tests.
        if (FAILED(HRESULT(result)))
            m_filter->SignalError(HRESULT(result));
        else
            m_filter->SignalEndOfStream();
    }
    return result;
}
