/*
 * Manages output names, the volume size limit and the progress counters for the file writers, and
 * writes one video stream with its audio streams into AVI files. Open describes the streams to a
 * new AVIOutputFile, the write methods take frames from a stream and append them, and FinishFile
 * completes the file. On a video key frame past the limit, CheckVolume closes the file and goes on
 * in a newly named one. Names and the open file change under m_writerLock, counters under
 * m_countersLock; where both are held, the writer lock is taken first.
 */
#include "BaseFileWriter.h"
#include "Avi2Streams.h"
#include "Avi2Helpers.h"
#include "core/AVIOutputFile.h"

#include <cstdio>
#include <cstring>
#include <new>

using avi2::AutoLock;

namespace {

std::wstring Widen(const std::string& s, UINT cp)
{
    if (s.empty())
        return {};
    // With a length of -1 the count includes the terminator, so "ab" gives 3; the resize at the
    // end takes it off again.
    int n = MultiByteToWideChar(cp, 0, s.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(cp, 0, s.c_str(), -1, w.data(), n);
    w.resize(size_t(n - 1));
    return w;
}

} // namespace

// ---- base -------------------------------------------------------------------------------

CBaseFileWriter::CBaseFileWriter(IKwAvi2WriterHost* host) : m_host(host)
{
    InitializeCriticalSection(&m_countersLock);
    InitializeCriticalSection(&m_writerLock);
}

CBaseFileWriter::~CBaseFileWriter()
{
    DeleteCriticalSection(&m_writerLock);
    DeleteCriticalSection(&m_countersLock);
}

std::wstring CBaseFileWriter::GetFileName()
{
    AutoLock l(m_writerLock);
    return m_curNameW.empty() ? m_baseNameW : m_curNameW;
}

bool CBaseFileWriter::FileExists(const char* name)
{
    // The open asks for write access and no sharing, so a file that is read-only or open elsewhere
    // counts as absent here; ProbeName's create probe then fails on it.
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// CREATE_ALWAYS empties a file that is already there and leaves it on disk. Only a CREATE_NEW
// probe is deleted, because then the file is certainly the probe's own.
bool CBaseFileWriter::ProbeCreate(const char* name, DWORD creation)
{
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    if (creation == CREATE_NEW)
        DeleteFileA(name);
    return true;
}

// Mode 0 refuses an existing file; mode 1 lets the probe truncate it. After success an empty file
// of this name exists.
HRESULT CBaseFileWriter::ProbeName(const char* name)
{
    if (m_overwriteMode == 0 && FileExists(name))
        return E_INVALIDARG;
    return ProbeCreate(name, CREATE_ALWAYS) ? S_OK : E_INVALIDARG;
}

HRESULT CBaseFileWriter::SetFileName(LPCWSTR name)
{
    AutoLock l(m_writerLock);
    if (!name)
        return E_POINTER;
    char narrow[kMaxName];
    // The narrow name must be in the code page that CreateFileA uses in this process. A name that
    // does not fit in kMaxName bytes with its terminator makes the conversion return 0.
    const UINT cp = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    if (!WideCharToMultiByte(cp, 0, name, -1, narrow, int(sizeof narrow), nullptr, nullptr))
        return E_FAIL;
    HRESULT hr = ProbeName(narrow);
    if (FAILED(hr))
        return hr;
    // The names are stored only after the probe succeeded, so a refused name leaves the previous
    // one in force.
    m_baseName = m_curName = narrow;
    m_baseNameW = m_curNameW = name;
    return S_OK;
}

HRESULT CBaseFileWriter::SetMode(int mode)
{
    AutoLock l(m_writerLock);
    // The mode is fixed once a name is set, since the name was probed under it. S_FALSE passes
    // SUCCEEDED, so callers must compare with S_OK to see a refusal.
    if (!m_baseName.empty() || (mode != 0 && mode != 1))
        return S_FALSE;
    m_overwriteMode = mode;
    return S_OK;
}

HRESULT CBaseFileWriter::GetMode(int* mode)
{
    if (!mode)
        return E_POINTER;
    AutoLock l(m_writerLock);
    *mode = m_overwriteMode;
    return S_OK;
}

HRESULT CBaseFileWriter::SetMaxVolumeSize(LONGLONG bytes)
{
    // A smaller value leaves the old limit in place. The initial limit of 0 is below the minimum
    // too, which CheckVolume takes as no splitting.
    if (bytes < kMinVolumeSize)
        return S_FALSE;
    AutoLock l(m_countersLock);
    m_maxVolumeSize = bytes;
    return S_OK;
}

LONGLONG CBaseFileWriter::GetMaxVolumeSize()
{
    AutoLock l(m_countersLock);
    return m_maxVolumeSize;
}

LONGLONG CBaseFileWriter::GetFramesWritten()
{
    AutoLock l(m_countersLock);
    return m_framesWritten;
}

LONGLONG CBaseFileWriter::GetBytesWritten()
{
    AutoLock l(m_countersLock);
    return m_bytesWritten;
}

LONGLONG CBaseFileWriter::GetPosition()
{
    AutoLock l(m_countersLock);
    return m_position;
}

int CBaseFileWriter::GetVolumeCount()
{
    AutoLock l(m_countersLock);
    return m_volumeCounter;
}

HRESULT CBaseFileWriter::MakeNextVolumeName(const char* ext)
{
    AutoLock l(m_writerLock);
    if (m_baseName.empty())
        return E_FAIL;
    if (m_baseName.size() < 4)
        return E_INVALIDARG;
    // The last four characters are taken to be a dot and a three-letter extension: "clip.avi" with
    // counter 0 and ext ".avi" becomes "clip_vol[0000].avi". The stem comes from the base name, so
    // suffixes do not pile up from volume to volume.
    const std::string stem = m_baseName.substr(0, m_baseName.size() - 4);
    const int volume = GetVolumeCount();
    char name[kMaxName];
    int n = snprintf(name, sizeof name, "%s_vol[%04d]%s", stem.c_str(), volume, ext);
    if (n < 0 || size_t(n) >= sizeof name) {
        KwAviTrace("volume name of \"%s\" would be too long", m_baseName.c_str());
        return E_INVALIDARG;
    }
    HRESULT hr = ProbeName(name);
    if (FAILED(hr))
        return hr;
    m_curName = name;
    m_curNameW = Widen(m_curName, CP_THREAD_ACP);
    return S_OK;
}

// ---- AVI writer -------------------------------------------------------------------------

CKWAvi2FileWriter::CKWAvi2FileWriter(IKwAvi2WriterHost* host)
    : CBaseFileWriter(host), m_riffLimit(AVIOutputFile::kRiffLimit)
{
}

// Closing has to happen here, while the locks still exist; the base destructor deletes them. With
// a file open this still calls the host, which must therefore outlive the writer.
CKWAvi2FileWriter::~CKWAvi2FileWriter() { Close(FALSE); }

// Also clears the volume counter and volume bytes, which Close leaves alone.
HRESULT CKWAvi2FileWriter::Reset()
{
    AutoLock l(m_countersLock);
    m_position = 0;
    m_bytesWritten = 0;
    m_framesWritten = 0;
    m_volumeCounter = 0;
    m_volumeBytes = 0;
    return S_OK;
}

HRESULT CKWAvi2FileWriter::Open(BOOL reopen)
{
    AutoLock l(m_writerLock);
    // The file of the last run is completed as Close completes it; a file that cannot be
    // completed is this call's failure.
    HRESULT hr = FinishFile();
    if (FAILED(hr))
        return hr;
    if (!m_host || m_host->GetStreamCount() == 0)
        return E_FAIL;
    CKwAvi2BaseStream* video = m_host->GetStream(0);
    if (!video)
        return E_POINTER;
    if (video->GetKind() != kAvi2Video || m_baseName.empty())
        return E_INVALIDARG;
    // On a reopen the current name is the one MakeNextVolumeName has just made, and it must
    // survive.
    if (!reopen) {
        m_curName = m_baseName;
        m_curNameW = m_baseNameW;
    }

    int nAudio = 0;
    while (m_host->FindStreamByKind(kAvi2Audio, nAudio))
        ++nAudio;

    // The file is built in a local pointer and moved to m_file only when complete, so each failure
    // below destroys it and leaves the writer without an open file.
    std::unique_ptr<AVIOutputFile> file(new (std::nothrow) AVIOutputFile);
    if (!file || !file->initOutputStreams(nAudio))
        return E_OUTOFMEMORY;
    file->setRiffLimit(m_riffLimit);

    if (video->GetFormatSize() < sizeof(BITMAPINFOHEADER))
        return E_FAIL;
    BITMAPINFOHEADER bih;
    memcpy(&bih, video->GetFormat(), sizeof bih);
    AVIVideoOutputStream* vout = file->videoOut;
    vout->streamInfo = video->GetStreamHeader();
    // A negative height marks a top-down bitmap, so its magnitude counts: 640 x -480 at 24 bits
    // gives 921600 bytes. The result is capped at the DWORD maximum.
    LONGLONG frameBytes = LONGLONG(bih.biWidth) * LONGLONG(bih.biHeight < 0 ? -LONGLONG(bih.biHeight) : bih.biHeight) *
                          bih.biBitCount / 8;
    if (frameBytes < 0)
        frameBytes = -frameBytes;
    vout->streamInfo.dwSuggestedBufferSize = frameBytes > 0xFFFFFFFFLL ? 0xFFFFFFFFu : DWORD(frameBytes);
    // '00dc' marks compressed frames and '00db' uncompressed ones, for which biCompression is 0.
    vout->chunkId = bih.biCompression != 0 ? KwAvi::kFcc00dc : KwAvi::kFcc00db;

    try {
        vout->setFormat(video->GetFormat(), video->GetFormatSize());
        for (int i = 0; i < nAudio; ++i) {
            CKwAvi2BaseStream* a = m_host->FindStreamByKind(kAvi2Audio, i);
            if (!a || !a->GetFormat())
                return E_FAIL;
            file->audioOut[size_t(i)]->streamInfo = a->GetStreamHeader();
            file->audioOut[size_t(i)]->setFormat(a->GetFormat(), a->GetFormatSize());
        }
        const std::string& name = reopen ? m_curName : m_baseName;
        if (!file->_init(name.c_str(), bih.biWidth, bih.biHeight, nAudio, true))
            return E_FAIL;
    } catch (const MyError& e) {
        KwAviTrace("opening \"%s\" failed: %s", m_curName.c_str(), e.gets());
        return E_FAIL;
    } catch (...) {
        KwAviTrace("opening \"%s\" failed", m_curName.c_str());
        return E_FAIL;
    }
    m_file = std::move(file);
    return S_OK;
}

// Completes and closes the open file (S_FALSE without one): the frame rate of the headers
// when the default rate was in use, the 'DIVX' handler, the indexes.
HRESULT CKWAvi2FileWriter::FinishFile()
{
    if (!m_file)
        return S_FALSE;
    if (m_host) {
        const Avi2FrameRateSettings fr = m_host->GetFrameRateSettings();
        // The rate is read when the file is completed, so it replaces what Open copied into the
        // headers. The defaults of 25.0 and 400000 give scale 1000, rate 25000 and 40000
        // microseconds per frame.
        if (fr.fallback) {
            m_file->videoOut->streamInfo.dwScale = 1000;
            m_file->videoOut->streamInfo.dwRate = DWORD(fr.frameRate * 1000.0);
            m_file->mainHeader().dwMicroSecPerFrame = DWORD(fr.frameDuration / 10);
        }
    }
    m_file->videoOut->streamInfo.fccHandler = KwAvi::kFccDIVX;
    HRESULT hr;
    try {
        hr = m_file->finalize() ? S_OK : E_FAIL;
    } catch (const MyError& e) {
        KwAviTrace("completing the AVI file failed: %s", e.gets());
        hr = E_FAIL;
    } catch (...) {
        KwAviTrace("completing the AVI file failed");
        hr = E_FAIL;
    }
    // The file object goes even after a failure, so a second call returns S_FALSE instead of
    // finalizing again.
    m_file.reset();
    return hr;
}

HRESULT CKWAvi2FileWriter::Close(BOOL keepCounters)
{
    AutoLock l(m_writerLock);
    const HRESULT hr = FinishFile();
    if (!keepCounters) {
        AutoLock c(m_countersLock);
        m_position = 0;
        m_bytesWritten = 0;
        m_framesWritten = 0;
    }
    return hr;
}

HRESULT CKWAvi2FileWriter::CheckVolume(DWORD frameFlags)
{
    LONGLONG maxSize, volumeBytes;
    {
        // The values are copied and the lock released before Close, which takes the writer lock;
        // holding the counters lock there would reverse the lock order and could deadlock.
        AutoLock c(m_countersLock);
        maxSize = m_maxVolumeSize;
        volumeBytes = m_volumeBytes;
    }
    // A new volume must begin with a key frame to be decodable by itself, so a file can grow past
    // the limit until one comes. With the smallest limit, 1048575, the switch waits for 1058815
    // bytes.
    if (maxSize < kMinVolumeSize || !(frameFlags & kAvi2KeyFrame) || volumeBytes < maxSize + 10240)
        return S_OK;
    HRESULT hr = Close(TRUE);
    if (FAILED(hr))
        return hr;
    hr = MakeNextVolumeName(".avi");
    if (FAILED(hr))
        return hr;
    hr = Open(TRUE);
    if (FAILED(hr))
        return hr;
    // The counter moves only after the new file is open, so the first split uses number 0 and a
    // failed one does not use up a number.
    AutoLock c(m_countersLock);
    ++m_volumeCounter;
    m_volumeBytes = 0;
    return S_OK;
}

HRESULT CKWAvi2FileWriter::WriteVideo(IAvi2OutputStream* stream, int)
{
    if (!stream)
        return E_POINTER;
    IDataFrame* f = stream->GetFrame(0);
    if (!f || !m_file || !m_file->videoOut)
        return E_POINTER;
    const DWORD flags = f->GetFlags();
    HRESULT hr = CheckVolume(flags);
    if (FAILED(hr))
        return hr;
    // CheckVolume may have replaced m_file, so nothing taken from it earlier may be used from here
    // on.
    if (!m_file)
        return E_POINTER;
    const DWORD size = f->GetSize();
    try {
        m_file->videoOut->write(flags ? kAvi2KeyFrame : 0, f->GetData(), size);
    } catch (const MyError& e) {
        KwAviTrace("writing a video frame failed: %s", e.gets());
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    // Released only after a successful write; the failure paths above return with the frame still
    // unreleased. The size was saved earlier because f must not be used after this.
    stream->ReleaseFrame();
    LONGLONG duration = m_host ? m_host->GetFrameRateSettings().frameDuration : 0;
    AutoLock c(m_countersLock);
    // The 8 bytes are the chunk's FourCC and length fields: a 1000-byte frame adds 1008.
    m_volumeBytes += LONGLONG(size) + 8;
    m_bytesWritten += LONGLONG(size) + 8;
    m_position += duration;
    ++m_framesWritten;
    return S_OK;
}

HRESULT CKWAvi2FileWriter::WriteAudio(IAvi2OutputStream* stream, int index)
{
    if (!stream)
        return E_POINTER;
    // Audio indexes start at 1, as stream 0 is the video: index 1 writes to audioOut[0].
    if (!m_file || index < 1 || size_t(index) > m_file->audioOut.size())
        return E_POINTER;
    LONGLONG duration = m_host ? m_host->GetFrameRateSettings().frameDuration : 400000;
    IDataFrame* f = stream->GetFrame(duration);
    if (!f)
        return E_POINTER;
    const DWORD size = f->GetSize();
    try {
        m_file->audioOut[size_t(index - 1)]->write(f->GetFlags(), f->GetData(), size, index);
    } catch (const MyError& e) {
        KwAviTrace("writing an audio block failed: %s", e.gets());
        return E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
    stream->ReleaseFrame();
    // Audio adds to the sizes but not to the position, which counts video frame durations, and it
    // does not start a new volume itself.
    AutoLock c(m_countersLock);
    m_volumeBytes += LONGLONG(size) + 8;
    m_bytesWritten += LONGLONG(size) + 8;
    return S_OK;
}
