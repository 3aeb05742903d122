/*
 * Records a stream's audio into files and looks after those files from creation to their final
 * place. Write() keeps the latest bytes in a lead-in window and passes audio on to WriteAudio()
 * while the owner's state bytes ask for it. NewFile() picks a unique name and opens a stream,
 * WriteBytes() fills it, and FinishFile() closes, trims, deletes or moves the result and reports
 * it. The recording flags live in the owner and are shared with it, while times given in seconds
 * take effect through SizeForBitrate(), which turns them into byte amounts.
 */
#include "HttpBaseFilesSaver.h"
#include "HttpFilesSaver.h"
#include "Mp3FrameHeader.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// ---- file layer ---------------------------------------------------------------------

HANDLE CHttpSaverFileLayer::CreateNew(const std::string& path, DWORD* error)
{
    // CREATE_NEW refuses an existing file, so nothing is overwritten, and NewFile() relies on that
    // error to try another name. Others may read the file while it is being written.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error)
        *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return h;
}

bool CHttpSaverFileLayer::Write(HANDLE file, const void* bytes, DWORD count)
{
    DWORD written = 0;
    // A short write counts as a failure, even when WriteFile() itself succeeds.
    return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

bool CHttpSaverFileLayer::Truncate(HANDLE file, uint64_t size)
{
    LARGE_INTEGER pos;
    pos.QuadPart = LONGLONG(size);
    return SetFilePointerEx(file, pos, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

void CHttpSaverFileLayer::Close(HANDLE file)
{
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

bool CHttpSaverFileLayer::FreeSpace(const std::string& folder, uint64_t* bytes)
{
    std::string f = folder;
    if (f.empty())
        return false;
    // GetDiskFreeSpaceExA needs the trailing backslash for a network share, and "C:" without it
    // would not mean the root.
    if (f.back() != '\\')
        f += '\\';
    ULARGE_INTEGER avail;
    if (!GetDiskFreeSpaceExA(f.c_str(), &avail, nullptr, nullptr))
        return false;
    *bytes = avail.QuadPart;
    return true;
}

CHttpSaverFileLayer& CHttpSaverFileLayer::Default()
{
    static CHttpSaverFileLayer layer;
    return layer;
}

// ---- path helpers -------------------------------------------------------------------

namespace HttpSaverPath {

namespace {
std::string UpperCopy(const std::string& s)
{
    std::string r = s;
    if (!r.empty())
        CharUpperBuffA(r.data(), DWORD(r.size()));
    return r;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
} // namespace

// Gives an absolute path with backslashes and none at the end, so that paths can be compared as
// text. If the full path cannot be had or does not fit the buffer, the path keeps its form apart
// from slashes. A drive root loses its backslash too: "C:\" becomes "C:".
std::string Normalise(const std::string& path)
{
    if (path.empty())
        return path;
    std::string p = path;
    std::replace(p.begin(), p.end(), '/', '\\');
    char full[1024];
    const DWORD n = GetFullPathNameA(p.c_str(), sizeof(full), full, nullptr);
    if (n > 0 && n < sizeof(full))
        p.assign(full, n);
    while (p.size() > 1 && p.back() == '\\')
        p.pop_back();
    return p;
}

bool SameFolder(const std::string& a, const std::string& b)
{
    return UpperCopy(Normalise(a)) == UpperCopy(Normalise(b));
}

bool StrictlyBelow(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const std::string p = UpperCopy(Normalise(path));
    const std::string f = UpperCopy(Normalise(folder));
    // The backslash test stops a mere name prefix from matching: "C:\Music\Rock" is below
    // "C:\Music", but "C:\Music2\Rock" is not, since its character at index 8 is '2'. The folder
    // itself does not count as below.
    return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\';
}

// Climbs from the parent of path until a folder exists. With only C:\Music present,
// C:\Music\New\a.mp3 gives C:\Music. The result is empty when no level exists.
std::string ExistingFolderOf(const std::string& path)
{
    std::string folder = ParentOf(Normalise(path));
    while (!folder.empty())
    {
        // The added backslash makes "C:" mean the root of the drive, not its current folder.
        const DWORD a = GetFileAttributesA((folder + "\\").c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            return folder;
        const std::string up = ParentOf(folder);
        if (up == folder)
            break;
        folder = up;
    }
    return std::string();
}

// Lets through the conversions listed in kKnown, also with the '#' flag, and doubles the percent
// sign of others. "%Y-%Q" becomes "%Y-%%Q", which strftime prints as the year followed by "-%Q".
// An unknown conversion passed on could trigger the C runtime's invalid parameter handling.
std::string SafeTimeFormat(const std::string& format)
{
    static const char kKnown[] = "aAbBcdHIjmMpSUwWxXyYzZ%";
    std::string r;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%')
        {
            r += format[i];
            continue;
        }
        size_t j = i + 1;
        const bool alt = j < format.size() && format[j] == '#';
        if (alt)
            ++j;
        // The test for a null character is needed because strchr also finds the terminator of
        // kKnown.
        if (j < format.size() && format[j] && std::strchr(kKnown, format[j]))
        {
            r += format.substr(i, j - i + 1);
            i = j;
        }
        else
            r += "%%";   // an unknown conversion stays as text
    }
    return r;
}

} // namespace HttpSaverPath

using namespace HttpSaverPath;

// ---- saver ---------------------------------------------------------------------------

CHttpBaseFilesSaver::CHttpBaseFilesSaver(CHttpFilesSaver* owner, const char* extension)
    : m_owner(owner), m_files(&CHttpSaverFileLayer::Default()), m_naming(extension)
{
    GetLocalTime(&m_created);
}

CHttpBaseFilesSaver::~CHttpBaseFilesSaver() = default;

bool CHttpBaseFilesSaver::State(int index) const
{
    return m_owner->StateByte(index) != 0;
}

void CHttpBaseFilesSaver::SetState(int index, bool on)
{
    m_owner->SetStateByte(index, on);
}

void CHttpBaseFilesSaver::SendPath(int code, const std::string& path, uint64_t size)
{
    m_owner->NotifySaverFile(code, path, size);
}

void CHttpBaseFilesSaver::RequestReaderStop()
{
    m_owner->RequestReaderStop();
}

void CHttpBaseFilesSaver::SetClock(std::function<uint64_t()> clock)
{
    m_clock = std::move(clock);
}

// An injected clock must count in milliseconds like GetTickCount64(), because IsSplitTime()
// compares it with seconds times 1000.
uint64_t CHttpBaseFilesSaver::Now() const
{
    return m_clock ? m_clock() : GetTickCount64();
}

// ---- settings ------------------------------------------------------------------------

HRESULT CHttpBaseFilesSaver::SetDefFileName(const char* name)
{
    m_defaultName = name ? name : "unknown";
    if (m_defaultName.size() > 255)
        m_defaultName.resize(255);
    m_naming.SetDefaultName(m_defaultName.c_str());
    return S_OK;
}

HRESULT CHttpBaseFilesSaver::SetTimeStampFormat(const char* format)
{
    m_timeStampFormat = format ? format : "";
    return S_OK;
}

// The value is in seconds for mode 1; for mode 2 it is a size that SizeForBitrate() turns into
// seconds. Negative values become 0, which makes IsSplitTime() report a split on every call while
// the mode is not 0.
HRESULT CHttpBaseFilesSaver::SetTrackSplitting(LONG mode, LONG value)
{
    m_splitMode = mode;
    m_splitValue = value > 0 ? uint64_t(value) : 0;
    return S_OK;
}

HRESULT CHttpBaseFilesSaver::AddFilterListEntry(LONG field, const char* text, LONG mode)
{
    m_naming.AddFilterEntry(int(field), text, int(mode));
    return S_OK;
}

HRESULT CHttpBaseFilesSaver::ClearFilterList(LONG field)
{
    m_naming.ClearFilterList(int(field));
    return S_OK;
}

HRESULT CHttpBaseFilesSaver::AddIgnoreListEntry(const char* text, LONG position)
{
    m_naming.SetIgnore(text, position);
    return S_OK;
}

HRESULT CHttpBaseFilesSaver::SetPathForSaving(const char* folder, const char* nameTemplate)
{
    m_naming.SetFolderAndTemplate(folder, nameTemplate);
    return S_OK;
}

HRESULT CHttpBaseFilesSaver::SetSaveTempCopies(BOOL on)
{
    SetState(HTTPRADIO_STATE_TEMP_COPIES, on != FALSE);
    m_skipCounter = 0;
    m_skipArmed = false;
    return S_OK;
}

// Switching off forgets the pending moves, so a file already being written in the second folder
// stays there when it is finished. The folder name itself is kept, and DeleteWithEmptyFolders()
// goes on using it.
HRESULT CHttpBaseFilesSaver::SetSecondFolder(const char* folder, BOOL enable)
{
    m_secondFolderOn = enable != FALSE;
    if (m_secondFolderOn)
        m_secondFolder = folder ? folder : "";
    else
        m_pendingMoves.clear();
    return S_OK;
}

HRESULT CHttpBaseFilesSaver::SetStreamTitlePattern(const char* pattern)
{
    m_naming.SetTitlePattern(pattern);
    return S_OK;
}

// The sign selects the meaning: a positive lead-in keeps audio from before the start and a
// negative one skips audio after it; a positive run-on adds audio at the end and a negative one
// cuts it. The byte amounts stay as they are until SizeForBitrate() runs.
HRESULT CHttpBaseFilesSaver::SetPreceedingSucceedingTime(LONG leadIn, LONG runOn)
{
    m_leadInSeconds = leadIn;
    m_runOnSeconds = runOn;
    m_splitClock = Now();
    return S_OK;
}

// Hands settings and byte amounts to a replacement saver; the lead-in buffer is moved, not copied.
// The current paths and m_pendingMoves are not carried over, so the moves of files opened by the
// old saver remain known to that one alone.
void CHttpBaseFilesSaver::TakeOver(CHttpBaseFilesSaver& old)
{
    m_files = old.m_files;
    m_clock = old.m_clock;
    m_defaultName = old.m_defaultName;
    m_splitMode = old.m_splitMode;
    m_splitValue = old.m_splitValue;
    m_leadInSeconds = old.m_leadInSeconds;
    m_leadIn = std::move(old.m_leadIn);
    old.m_leadIn.clear();
    m_runOnSeconds = old.m_runOnSeconds;
    m_runOnBytes = old.m_runOnBytes;
    m_skipBytes = old.m_skipBytes;
    m_cutBytes = old.m_cutBytes;
    m_timeStampFormat = old.m_timeStampFormat;
    m_secondFolderOn = old.m_secondFolderOn;
    m_secondFolder = old.m_secondFolder;
    m_naming.TakeOver(old.m_naming);
    m_splitClock = old.m_splitClock;
    m_justSwitchedOn = old.m_justSwitchedOn;   // recording switched on before the stream came
    m_pcmByteRate = old.m_pcmByteRate;
    m_pcmByteCount = old.m_pcmByteCount;
}

// Turns the configured seconds into bytes. The old amounts are cleared before the range check, so
// a rejected bitrate leaves no lead-in, run-on, skip or cut behind. Call it after the time and
// split settings, since it reads them.
HRESULT CHttpBaseFilesSaver::SizeForBitrate(int kbps)
{
    m_leadIn.clear();
    m_leadIn.shrink_to_fit();
    m_runOnBytes = m_skipBytes = m_cutBytes = 0;
    m_leadInFilled = false;
    m_leadInFillCount = 0;
    if (kbps < 4 || kbps > 512)
        return E_INVALIDARG;

    // One kbit/s is 125 bytes per second, so 128 kbit/s gives 16000, and a run-on of -3 seconds
    // then gives m_cutBytes = 48000.
    uint64_t bytesPerSecond = uint64_t(double(kbps) * 125.0);
    // The PCM rate is rounded down to whole kbit/s first: 176400 bytes per second become 1411
    // kbit/s and then 176375 bytes.
    if (!IsOgg() && m_owner->ForcedSaverType() == 3)
        bytesPerSecond = uint64_t(m_pcmByteRate) * 8 / 1000 * 125;

    uint64_t leadIn = 0;
    // Widening to 64 bits before negating keeps the smallest LONG from overflowing.
    if (m_runOnSeconds < 0)
        m_cutBytes = uint64_t(-int64_t(m_runOnSeconds)) * bytesPerSecond;
    if (m_leadInSeconds > 0)
        leadIn = uint64_t(m_leadInSeconds) * bytesPerSecond;
    if (m_leadInSeconds < 0)
        m_skipBytes = uint64_t(-int64_t(m_leadInSeconds)) * bytesPerSecond;
    if (m_runOnSeconds > 0)
        m_runOnBytes = uint64_t(m_runOnSeconds) * bytesPerSecond;
    // Ogg streams and files split by time or size use none of these amounts; with m_cutBytes at 0,
    // CutTail() leaves their files alone.
    if (IsOgg() || m_splitMode == 1 || m_splitMode == 2)
        leadIn = m_runOnBytes = m_skipBytes = m_cutBytes = 0;

    if (leadIn)
    {
        if (leadIn > kMaxLeadIn)
            return E_OUTOFMEMORY;
        try
        {
            m_leadIn.assign(size_t(leadIn), 0);
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
    }
    // Turns a size in units of 1000 bytes into seconds: 5000 at 128 kbit/s gives 5000 * 8 / 128 =
    // 312. The mode changes to 1 as well, so a later call does not convert the value again. The
    // minimum of 1 keeps a tiny size from splitting on every check.
    if (m_splitMode == 2)
    {
        m_splitMode = 1;
        m_splitValue = std::max<uint64_t>(m_splitValue * 8 / uint64_t(kbps), 1);
    }
    return S_OK;
}

// A positive answer also restarts the interval, so ask once per decision: a second call straight
// after it would normally say no.
bool CHttpBaseFilesSaver::IsSplitTime()
{
    if (m_splitMode == 0)
        return false;
    const uint64_t now = Now();
    // A clock that has gone back restarts the interval; the unsigned subtraction below would
    // otherwise wrap to a huge elapsed time.
    if (now < m_splitClock)
        m_splitClock = now;
    if (now - m_splitClock < m_splitValue * 1000)
        return false;
    m_splitClock = now;
    return true;
}

void CHttpBaseFilesSaver::InitForBitrate(int)
{
}

// ---- writing -------------------------------------------------------------------------

HRESULT CHttpBaseFilesSaver::WriteAudio(const uint8_t*, size_t, bool)
{
    // As an HRESULT, -1 has the failure bit set, so FAILED() is true for this default.
    return -1;
}

// The window is updated whether or not recording is on, so earlier audio is at hand when it
// starts. By the time WriteAudio() runs, the window already ends with the chunk being passed to
// it.
HRESULT CHttpBaseFilesSaver::Write(const uint8_t* bytes, size_t count, const uint8_t*, size_t, bool splitNow)
{
    if (count == 0 || !bytes)
        return S_FALSE;
    const size_t size = m_leadIn.size();
    if (size)
    {
        uint8_t* buffer = m_leadIn.data();
        // A small chunk slides the window: with a size of 10 and a count of 4, bytes 4 to 9 move
        // to the front and the new bytes fill the last 4 places. The ranges can overlap, hence
        // memmove. A chunk as large as the window replaces it with its own last bytes.
        if (count < size)
        {
            std::memmove(buffer, buffer + count, size - count);
            std::memcpy(buffer + size - count, bytes, count);
        }
        else
            std::memcpy(buffer, bytes + count - size, size);
    }
    if (!m_leadInFilled)
    {
        m_leadInFillCount += count;
        // The count must exceed the size: with a window of 16000 and chunks of 4000, the fifth
        // chunk is the first to pass. Without a window, the first chunk passes at once.
        if (m_leadInFillCount > size)
            m_leadInFilled = true;
    }
    if (m_leadInFilled && (State(HTTPRADIO_STATE_RECORDING) || State(HTTPRADIO_STATE_TEMP_COPIES)) &&
        !State(HTTPRADIO_STATE_STOPPING))
        return WriteAudio(bytes, count, splitNow);
    return S_OK;
}

HttpSaverStreamPtr CHttpBaseFilesSaver::OpenStream(const std::string& path, DWORD* error)
{
    const HANDLE h = m_files->CreateNew(path, error);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    auto s = std::make_unique<CHttpSaverStream>();
    s->file = h;
    return s;
}

// stream->size counts complete blocks that were written, which is the length a failed write is cut
// back to. After a failure the stream refuses further bytes, so nothing is appended behind the
// gap.
bool CHttpBaseFilesSaver::WriteBytes(CHttpSaverStream* stream, const uint8_t* bytes, size_t count)
{
    if (!stream || !bytes || count == 0 || stream->failed)
        return false;
    size_t done = 0;
    while (done < count)
    {
        // The layer takes a DWORD count, so larger buffers go out in blocks of at most 1 GiB.
        const DWORD n = DWORD(std::min<size_t>(count - done, 1u << 30));
        if (!m_files->Write(stream->file, bytes + done, n))
        {
            // Keep the file a clean prefix of what was meant to go into it.
            m_files->Truncate(stream->file, stream->size);
            stream->failed = true;
            return false;
        }
        done += n;
        stream->size += n;
    }
    return true;
}

// Emptying the holder makes a second close return false, and FinishFile() and DiscardFile() use
// that to handle a file once.
bool CHttpBaseFilesSaver::CloseStream(HttpSaverStreamPtr& holder)
{
    if (!holder)
        return false;
    m_files->Close(holder->file);
    holder.reset();
    return true;
}

std::string CHttpBaseFilesSaver::TimeStamp() const
{
    if (m_timeStampFormat.empty())
        return std::string();
    const std::string format = SafeTimeFormat(m_timeStampFormat);
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (!local)
        return std::string();
    char buffer[128];
    // strftime returns 0 when the text does not fit the buffer, and the stamp is then empty.
    const size_t n = std::strftime(buffer, sizeof(buffer), format.c_str(), local);
    return std::string(buffer, n);
}

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A file that cannot be queried gives 0, the same as an empty one, and FinishFile() treats both
// alike.
uint64_t FileSizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, s.data(), int(prefix.size()), prefix.data(),
                          int(prefix.size())) == CSTR_EQUAL;
}

} // namespace

// Returns null after a failure, with *opened left empty and one error notice sent. On success
// *opened is the path being written, which lies in the second folder when that is in use.
HttpSaverStreamPtr CHttpBaseFilesSaver::NewFile(const std::string& path, std::string* opened)
{
    if (opened)
        opened->clear();
    if ((m_splitMode == 1 || m_splitMode == 2) && State(HTTPRADIO_STATE_TEMP_COPIES))
        m_splitClock = Now();

    // Time stamp first, then clean and fit the whole name, so that the uniqueness check
    // sees the name that is created.
    std::string p = CHttpFileNaming::InsertTimeStamp(path, TimeStamp());
    p = m_naming.CleanNewFilePath(p);
    {
        std::string base = m_naming.BaseFolder();
        while (!base.empty() && base.back() == '\\')
            base.pop_back();
        base += '\\';
        const std::string& ext = m_naming.Extension();
        if (base.size() > 1 && p.size() > base.size() + ext.size() && StartsWithNoCase(p, base) &&
            p.compare(p.size() - ext.size(), ext.size(), ext) == 0)
        {
            const size_t reserve = ext.size() + CHttpFileNaming::kUniqueReserve;
            const size_t used = base.size() + reserve;
            // The name gets what MAX_PATH leaves after the base folder, the extension and the
            // unique reserve. For "C:\Music\" and ".mp3" that is 259 - 9 - 4 = 246, less the
            // reserve. The fallback of 1 avoids an unsigned wrap with a very long base folder.
            const size_t room = used < MAX_PATH - 1 ? MAX_PATH - 1 - used : 1;
            const std::string rel = p.substr(base.size(), p.size() - base.size() - ext.size());
            p = base + CHttpFileNaming::SanitizeRelativeName(rel, room, reserve) + ext;
        }
    }

    // Every attempt starts again from p, so numbers added to make a name unique do not pile up. It
    // goes round again when the name was taken between MakeUnique() and the creation; other
    // failures end the loop.
    for (int attempt = 0; attempt < 3 && p.size() >= 3; ++attempt)
    {
        std::string finalPath = p;
        if (FAILED(CHttpFileNaming::MakeUnique(finalPath, kUniqueTries, "(%d)")))
            break;
        std::string working = finalPath;
        if (m_secondFolderOn && !m_secondFolder.empty())
        {
            const size_t slash = finalPath.rfind('\\');
            if (slash == std::string::npos || slash == 0)
                break;
            std::string folder = m_secondFolder;
            while (!folder.empty() && folder.back() == '\\')
                folder.pop_back();
            working = folder + "\\" + finalPath.substr(slash + 1);
            if (FAILED(CHttpFileNaming::MakeUnique(working, kUniqueTries, "(%d)")))
                break;
        }
        // Free space of the volume the file goes to (also a share or a mounted folder).
        uint64_t free = 0;
        // The target folders may not exist yet, so the nearest existing one is measured. Doing
        // this before CreateFolders() leaves no new empty folders on a full disk.
        if (!m_files->FreeSpace(ExistingFolderOf(working), &free) || free <= kMinFreeSpace)
            break;
        CHttpFileNaming::CreateFolders(FolderOf(working));
        DWORD error = 0;
        HttpSaverStreamPtr stream = OpenStream(working, &error);
        if (stream)
        {
            // FinishFile() finds this entry by its working path and moves the file to the final
            // one.
            if (working != finalPath)
                m_pendingMoves.push_back({finalPath, working});
            HttpRadioStationInfo& info = m_owner->Info();
            EnterCriticalSection(&m_owner->RecordLock());
            CHttpInfo::CopyText(info.szFilePath, sizeof(info.szFilePath), working.c_str());
            info.nFileSize = 0;
            LeaveCriticalSection(&m_owner->RecordLock());
            // The notice is sent after the record lock is released. It is left out when
            // TitleSwitch() has already reported the change.
            if (!m_fileSwitched)
                m_owner->Notify(HTTPRADIO_NEW_FILE);
            if (opened)
                *opened = working;
            return stream;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;   // otherwise someone took the name meanwhile: look for the next free one
    }
    m_owner->Notify(WM_DSLIB_ERROR_NO_FILE);
    return nullptr;
}

namespace {

// For a file of whole MP3 frames that end at `end`: the frame boundary nearest to `target`
// (the file is cut there, so that it ends with a whole frame); `target` itself when the bytes
// around it are no run of frames.
uint64_t NearestMp3FrameEnd(HANDLE file, uint64_t target, uint64_t end)
{
    // Going back by the longest frame lets the window include a boundary before the target. The
    // subtraction is guarded because both values are unsigned.
    const uint64_t from = target > kMp3MaxFrameLength ? target - kMp3MaxFrameLength : 0;
    if (end <= from || end - from > (64u << 20))
        return target;
    std::vector<uint8_t> window(size_t(end - from));
    LARGE_INTEGER pos;
    pos.QuadPart = LONGLONG(from);
    DWORD read = 0;
    if (!SetFilePointerEx(file, pos, nullptr, FILE_BEGIN) ||
        !ReadFile(file, window.data(), DWORD(window.size()), &read, nullptr) || read != window.size())
        return target;
    size_t at = Mp3AlignedStart(window.data(), window.size());
    if (at == window.size())
        return target;
    uint64_t best = from + at;
    // With boundaries at 1000, 1417 and 1834 and a target of 1500, the distances are 500, 83 and
    // 334, so 1417 wins. Distances only grow past the target, so the first boundary beyond it ends
    // the search.
    while (at < window.size())
    {
        const uint8_t* p = window.data() + at;
        at += size_t(Mp3FrameLength((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]));
        const uint64_t boundary = from + at;
        const uint64_t distance = boundary > target ? boundary - target : target - boundary;
        const uint64_t bestDistance = best > target ? best - target : target - best;
        if (distance < bestDistance)
            best = boundary;
        if (boundary > target)
            break;
    }
    return best;
}

} // namespace

// Returns true when the file was shortened. If nothing was cut but the length could be read, *size
// still holds that length.
bool CHttpBaseFilesSaver::CutTail(const std::string& path, uint64_t* size)
{
    if (path.empty())
        return false;
    // Share mode 0 makes this fail while another handle is open, so the saver's own stream must be
    // closed first.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool result = false;
    LARGE_INTEGER length;
    if (GetFileSizeEx(h, &length))
    {
        const uint64_t len = uint64_t(length.QuadPart);
        *size = len;
        LARGE_INTEGER pos;
        pos.QuadPart = LONGLONG(len) - 128;
        uint8_t tail[128];
        DWORD read = 0;
        if (m_cutBytes != 0 && m_cutBytes + 138 < len && SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) &&
            ReadFile(h, tail, sizeof(tail), &read, nullptr) && read == sizeof(tail))
        {
            // An ID3v1 tag at the end survives the cut; the cut takes audio bytes only.
            const LONG forced = m_owner->ForcedSaverType();
            const bool keepTag = !IsOgg() && (forced == 0 || forced == 1) && std::memcmp(tail, "TAG", 3) == 0;
            // With a length of 1000000, a cut of 48000 and a tag, the audio ends at 1000000 - 128
            // - 48000 = 951872 before it is moved to a frame boundary.
            uint64_t audioEnd = len - (keepTag ? sizeof(tail) : 0) - m_cutBytes;
            if (!IsOgg())
                audioEnd = NearestMp3FrameEnd(h, audioEnd, len - (keepTag ? sizeof(tail) : 0));
            pos.QuadPart = LONGLONG(audioEnd);
            if (SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) && SetEndOfFile(h))
            {
                uint64_t newLength = audioEnd;
                DWORD written = 0;
                // The tag was read before the file was shortened, and the file pointer still
                // stands at the new end, so it lands right behind the audio.
                if (keepTag && WriteFile(h, tail, sizeof(tail), &written, nullptr) && written == sizeof(tail))
                    newLength += sizeof(tail);
                *size = newLength;
                result = true;
            }
        }
    }
    CloseHandle(h);
    return result;
}

void CHttpBaseFilesSaver::DeleteWithEmptyFolders(const std::string& path)
{
    DeleteFileA(path.c_str());
    // Only folders strictly below the base folder or the second folder are removed.
    std::string folder = FolderOf(Normalise(path));
    const std::string base = m_naming.BaseFolder();
    const std::string second = m_secondFolder;
    while (!folder.empty() && (StrictlyBelow(folder, base) || StrictlyBelow(folder, second)))
    {
        if (!RemoveDirectoryA(folder.c_str()))
            break;   // not empty
        folder = FolderOf(folder);
    }
}

// The order matters: CutTail() needs the file closed, the size after the cut decides about
// deletion, and a move comes last so that the final folder receives the finished file.
bool CHttpBaseFilesSaver::FinishFile(HttpSaverStreamPtr& holder, const std::string& path, bool cut)
{
    if (!CloseStream(holder))
        return false;
    uint64_t size = FileSizeOf(path);
    if (cut)
    {
        uint64_t cutSize = 0;
        if (CutTail(path, &cutSize))
            size = cutSize;
    }
    bool deleted = false;
    if (State(HTTPRADIO_STATE_TEMP_COPIES) || size == 0)
    {
        // An empty file is deleted in every case. A temporary copy with content survives if
        // recording is on and no skipped title was seen while it was open.
        if (!(State(HTTPRADIO_STATE_RECORDING) && !m_skippedTitleSeen && size > 0))
        {
            DeleteWithEmptyFolders(path);
            deleted = true;
        }
    }
    m_skippedTitleSeen = false;

    std::string reported = path;
    auto move = std::find_if(m_pendingMoves.begin(), m_pendingMoves.end(),
                             [&](const PendingMove& m) { return m.workingPath == path; });
    if (move != m_pendingMoves.end())
    {
        std::string finalPath = move->finalPath;
        m_pendingMoves.erase(move);
        // The final name is checked again because it may have been taken since NewFile() chose it.
        if (!deleted && SUCCEEDED(CHttpFileNaming::MakeUnique(finalPath, kUniqueTries, "(%d)")))
        {
            CHttpFileNaming::CreateFolders(FolderOf(finalPath));
            // MOVEFILE_COPY_ALLOWED is needed when the second folder is on another volume. Such a
            // move can succeed and still leave the source behind, hence the extra delete.
            if (MoveFileExA(path.c_str(), finalPath.c_str(), MOVEFILE_COPY_ALLOWED))
            {
                if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
                    DeleteFileA(path.c_str());
                reported = finalPath;
            }
            // A failed move leaves the file in the second folder; it is reported there.
        }
    }
    SendPath(HTTPRADIO_FILE_CLOSED, reported, deleted ? 0 : FileSizeOf(reported));
    return true;
}

// Unlike FinishFile(), this deletes the file whatever its size or the recording state, and drops
// its pending move.
void CHttpBaseFilesSaver::DiscardFile(HttpSaverStreamPtr& holder, const std::string& path)
{
    if (!CloseStream(holder))
        return;
    DeleteWithEmptyFolders(path);
    m_pendingMoves.remove_if([&](const PendingMove& m) { return m.workingPath == path; });
    SendPath(HTTPRADIO_FILE_CLOSED, path, 0);
}

// Ends the file without cutting its tail, so the part written before the failure is kept or
// deleted by the usual rules of FinishFile().
bool CHttpBaseFilesSaver::EndFailedFile(HttpSaverStreamPtr& holder, std::string& path)
{
    return FinishFile(holder, path, false);
}

// ---- recording switch and title switch ------------------------------------------------

HRESULT CHttpBaseFilesSaver::SetRecording(BOOL on, BOOL newFile)
{
    if (!m_owner->NotificationsOpen() && !on)
        return S_OK;
    SetState(HTTPRADIO_STATE_RECORDING, on != FALSE);
    SetState(HTTPRADIO_STATE_NEW_FILE, newFile != FALSE);
    m_recordPending = false;
    SetState(HTTPRADIO_STATE_TO_FILE, false);
    m_justSwitchedOn = false;
    const bool temp = State(HTTPRADIO_STATE_TEMP_COPIES);
    if (!temp)
    {
        m_skipCounter = 0;
        m_skipArmed = false;
        m_skippedPath.clear();
    }
    if (on)
    {
        if (newFile)
        {
            m_skippedPath.clear();
            m_fileSwitched = false;
            SendPath(HTTPRADIO_NEW_FILE, m_currentPath, 0);
        }
        // With temporary copies on, a file may already be running, and NewFile() starts the split
        // clock for it instead.
        if (!temp)
        {
            m_splitClock = Now();
            m_justSwitchedOn = true;
        }
        m_owner->Notify(HTTPRADIO_RECORD_ON);
        return S_OK;
    }
    const bool outputActive = m_owner->Info().bOutputActive != 0;
    if (!temp && !outputActive)
    {
        // Here the files are closed before the RECORD_OFF notice; in the branches further down the
        // notice comes first.
        CloseFiles();
        m_currentPath.clear();
        m_openPath.clear();
        m_splitClock = 0;
        m_owner->Notify(HTTPRADIO_RECORD_OFF);
        RequestReaderStop();
        return S_FALSE;
    }
    m_splitClock = 0;
    m_owner->Notify(HTTPRADIO_RECORD_OFF);
    if (!temp)
    {
        CloseFiles();
        m_currentPath.clear();
        m_openPath.clear();
    }
    else if (!outputActive)
    {
        CloseFiles();
        m_currentPath.clear();
        m_openPath.clear();
        RequestReaderStop();
        return S_FALSE;
    }
    return S_OK;
}

// An empty path means the new title is not to be saved: the change is reported under the skipped
// name and writing to file is switched off. Otherwise writing is switched on, and a skipped name
// given along with the path matters only for temporary copies without the new-file state.
void CHttpBaseFilesSaver::TitleSwitch(const std::string& path, const std::string& skipped)
{
    // A skipped title still on record means the open file spans it; FinishFile() then deletes that
    // temporary copy even while recording.
    if (!m_skippedPath.empty())
        m_skippedTitleSeen = true;
    if (path.empty())
    {
        m_skippedPath = skipped;
        SendPath(HTTPRADIO_FILE_CHANGED, skipped, m_owner->Info().nFileSize);
        // Keeps NewFile() from sending a new-file notice on top of the change just reported.
        m_fileSwitched = true;
        SetState(HTTPRADIO_STATE_TO_FILE, false);
        return;
    }
    m_fileSwitched = false;
    if (!State(HTTPRADIO_STATE_TEMP_COPIES) || State(HTTPRADIO_STATE_NEW_FILE))
        m_skippedPath.clear();
    else if (!skipped.empty())
    {
        m_fileSwitched = true;
        m_skippedPath = skipped;
        SendPath(HTTPRADIO_FILE_CHANGED, skipped, m_owner->Info().nFileSize);
    }
    SetState(HTTPRADIO_STATE_TO_FILE, true);
}
