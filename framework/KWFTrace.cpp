// Trace engine.
#include "KWFTrace.h"

#include <afxwin.h>
#include "KWFRegistry.h"
#include "KWFSharedMem.h"
#include "KWFWindowPlacement.h"

#include <cstring>
#include <mutex>
#include <string>

// Turns a formatted message into stamped, prefixed lines and passes them to a trace file, to the
// debugger sink or to both. A message first passes IsTraceEnabled; the va_list Write formats it,
// and the text Write takes a named mutex, builds the lines and hands them to afxDump and
// WriteToFile. Open moves an oversized file to a numbered name before more text goes in.
// ReadSettings fills g_Trace and the process-wide settings; until it has run, g_Trace has no
// rotation counter and Open falls back to the object's own. InstallTraceSink must have run for
// afxDump to reach CFileTrace.
CKWFTrace g_Trace;
int g_nTraceIndent = 0;

namespace {
// Process-wide settings, as read from the profile or set by the setters.
DWORD s_traceFlag = 0;
int s_traceMode = 5;
int s_fileSizeKB = 2048;
unsigned s_fileCount = 2;
char s_fileName[MAX_PATH] = "c:\\trace.txt";
DWORD s_offlineFilter = 0;

HANDLE s_mutex = nullptr;
CFileTrace* s_sink = nullptr;
bool s_sinkInstalled = false;

const DWORD kCopyDataId = 0x16F9D3F;
const UINT kViewerTimeoutMs = 500;

CString programFileName()
{
    CString path = GetProcessImagePath();
    return path.Mid(path.ReverseFind('\\') + 1);
}

// "Global\" (NT 5 and later) + lower-cased program file name + start item text + suffix.
// This program does not use start items for tracing, so that text is empty here.
CString kernelObjectName(LPCSTR suffix)
{
    OSVERSIONINFOA vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&vi);
#pragma GCC diagnostic pop
    CString name = (vi.dwPlatformId == VER_PLATFORM_WIN32_NT && vi.dwMajorVersion >= 5) ? "Global\\" : "";
    CString file = programFileName();
    // Names of kernel objects are case-sensitive, so without this, instances started as "App.exe"
    // and "APP.EXE" would use two different mutexes.
    file.MakeLower();
    return name + file + suffix;
}

// The file handle and its open state are shared by the threads of this process: Open,
// Close and the write keep to this lock even when the trace mutex timed out (a write then
// goes ahead without the other processes' agreement, never with two threads on one handle).
std::recursive_mutex& fileLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Set while this thread writes without the trace mutex (its wait timed out): another
// process may then hold the file for a moment, and opening it is tried again briefly.
thread_local bool t_writingUnlocked = false;

// Opens the trace file; without the trace mutex a sharing violation (another process
// writing its line just now) is waited out for up to 200 ms so the line is not lost.
HANDLE openTraceFile(LPCSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    // Attempts 0 to 39 each sleep 5 ms after a sharing violation, which makes up the 200 ms;
    // attempt 40 returns whatever it got.
    for (int attempt = 0;; ++attempt) {
        HANDLE h = CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE || !t_writingUnlocked || attempt >= 40 ||
            GetLastError() != ERROR_SHARING_VIOLATION)
            return h;
        Sleep(5);
    }
}

HANDLE traceMutex()
{
    static std::once_flag once;
    // call_once lets threads that trace for the first time together share one handle. If creation
    // fails, the null handle is kept and Write goes on without the mutex.
    std::call_once(once, [] { s_mutex = CreateMutexA(nullptr, FALSE, kernelObjectName(" MUTEX_KWFTRACE")); });
    return s_mutex;
}

// Default trace file: the application's folder in the local application data, "Trace".
CString defaultTraceFileName()
{
    CString folder = GetSpecialFolderByKind(3, false, "Trace");
    return folder.IsEmpty() ? CString(s_fileName) : folder + "trace.txt";
}

// Debugger output in pieces of at most 1000 characters.
void outputPieces(const char* text)
{
    if (!text) {
        OutputDebugStringA("########## EMPTY STRING ##########\n");
        return;
    }
    const char* p = text;
    while (std::strlen(p) > 1000) {
        while (*p == '\r')
            ++p;
        size_t n = 0;
        while (n < 1000 && p[n] && p[n] != '\r' && p[n] != '\n')
            ++n;
        // Here p stands on a line feed or on the terminator. The line feed is skipped, so blank
        // lines vanish from the split part; the terminator must not be passed.
        if (n == 0) {
            if (*p)
                ++p;
            continue;
        }
        std::string piece(p, n);
        piece += '\n';
        OutputDebugStringA(piece.c_str());
        p += n;
        if (*p == '\n')
            ++p;
    }
    OutputDebugStringA(p);
}
}  // namespace

// ---- CKWFTrace -----------------------------------------------------------------------
CKWFTrace::CKWFTrace()
{
    Init(5, 0, 0xFFFFFFFF, nullptr, 0);
}

CKWFTrace::~CKWFTrace()
{
    Close();
}

void CKWFTrace::Init(int mode, unsigned fileCount, DWORD categoryMask, LPCSTR fileName, int sizeKB)
{
    TraceMode = mode;
    TraceFlag = categoryMask;
    m_fileCount = fileCount ? fileCount : s_fileCount;
    if (m_fileCount < 2)
        m_fileCount = 2;
    m_fileSizeKB = sizeKB ? sizeKB : s_fileSizeKB;
    m_fileName = fileName ? fileName : s_fileName;
    m_initialFileName = m_fileName;
    m_keepOpen = 0;
    // g_Trace gets its counter later, in ReadSettings, which asks the shared memory for one; other
    // objects count for themselves. ResumeRotation searches by m_fileName and m_fileCount, so both
    // must be set before it runs.
    if (this != &g_Trace) {
        m_rotationCounter = &m_ownRotationCounter;
        ResumeRotation();
    }
    CString title = programFileName();
    int dot = title.ReverseFind('.');
    if (dot >= 0)
        title = title.Left(dot);
    while (title.GetLength() < 7)
        title += ' ';
    m_linePrefix = title + ": ";
    m_initialised = 1;
}

CString CKWFTrace::GetRotationName(LONG i) const
{
    if (i == 0)
        i = 1;
    unsigned count = m_fileCount < 2 ? 2 : m_fileCount;
    // Maps the growing counter onto 1 to count - 1; the current file is the remaining one of the
    // set. With a count of 10, counter values 9, 10 and 11 give 9, 1 and 2. A count of at least 2
    // keeps the divisor from being 0.
    unsigned long n = ((unsigned long)(i - 1) % (count - 1)) + 1;
    // A file name whose parts do not fit has no rotation name (nothing is moved).
    char drive[_MAX_DRIVE], dir[_MAX_DIR], base[_MAX_FNAME], ext[_MAX_EXT];
    if (_splitpath_s(m_fileName, drive, sizeof drive, dir, sizeof dir, base, sizeof base, ext, sizeof ext) != 0)
        return CString();
    CString name;
    name.Format("%s%s%s.%lu%s", drive, dir, base, n, ext);
    return name;
}

// Finds the numbered file written last and sets the counter one past it, so rotation goes on where
// it stopped. If number 3 is the newest, the counter becomes 4; with no numbered files it becomes
// 1.
void CKWFTrace::ResumeRotation()
{
    if (!m_rotationCounter)
        return;
    SYSTEMTIME st1990 = {1990, 1, 0, 1, 0, 0, 0, 0};
    FILETIME local1990, limit;
    SystemTimeToFileTime(&st1990, &local1990);
    LocalFileTimeToFileTime(&local1990, &limit);
    FILETIME newest = limit;
    LONG best = 0;
    for (unsigned n = 1; n < m_fileCount; ++n) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA(GetRotationName(LONG(n)), GetFileExInfoStandard, &data) &&
            CompareFileTime(&data.ftLastWriteTime, &newest) > 0) {
            newest = data.ftLastWriteTime;
            best = LONG(n);
        }
    }
    InterlockedExchange(m_rotationCounter, best + 1);
}

// A value that cannot be read is replaced by a default, which is also written back. These defaults
// are not the built-in ones: 1024 KB and 10 files here, against 2048 KB and 2 files before the
// first call.
HRESULT CKWFTrace::ReadSettings()
{
    DWORD value = 0;
    if (FAILED(CKWFRegistry::GetUserEntry("Trace", "TraceFlag", &value))) {
        value = 0;
        CKWFRegistry::SetUserEntry("Trace", "TraceFlag", value);
    }
    s_traceFlag = value;
    if (FAILED(CKWFRegistry::GetUserEntry("Trace", "TraceMode", &value))) {
        value = 5;
        CKWFRegistry::SetUserEntry("Trace", "TraceMode", value);
    }
    s_traceMode = int(value);
    CString name;
    if (FAILED(CKWFRegistry::GetUserEntry("Trace", "TraceFileName", &name))) {
        name = defaultTraceFileName();
        CKWFRegistry::SetUserEntry("Trace", "TraceFileName", name);
    }
    lstrcpynA(s_fileName, name, MAX_PATH);
    if (FAILED(CKWFRegistry::GetUserEntry("Trace", "TraceFileSize", &value))) {
        value = 1024;
        CKWFRegistry::SetUserEntry("Trace", "TraceFileSize", value);
    }
    s_fileSizeKB = int(value);
    if (FAILED(CKWFRegistry::GetUserEntry("Trace", "TraceFileCount", &value))) {
        value = 10;
        CKWFRegistry::SetUserEntry("Trace", "TraceFileCount", value);
    }
    s_fileCount = value < 2 ? 2 : value;
    if (FAILED(CKWFRegistry::GetUserEntry("Trace", "TraceFileOfflineFilter", &value))) {
        value = 0;
        CKWFRegistry::SetUserEntry("Trace", "TraceFileOfflineFilter", value);
    }
    s_offlineFilter = value;

    g_Trace.TraceFlag = s_traceFlag;
    g_Trace.TraceMode = s_traceMode;
    g_Trace.m_fileName = s_fileName;
    g_Trace.m_initialFileName = s_fileName;
    g_Trace.m_fileSizeKB = s_fileSizeKB;
    g_Trace.m_fileCount = s_fileCount;
    if (!g_Trace.m_rotationCounter)
        g_Trace.m_rotationCounter = g_GlobalSharedMem.GetRotationCounter();
    if (!g_Trace.m_rotationCounter)
        g_Trace.m_rotationCounter = &g_Trace.m_ownRotationCounter;
    // ResumeRotation stores at least 1, so 0 means that the counter has not been set yet. A
    // counter already running is left alone.
    if (*g_Trace.m_rotationCounter == 0)
        g_Trace.ResumeRotation();
    return S_OK;
}

HRESULT CKWFTrace::SetTraceFlag(DWORD flag)
{
    // The value in memory changes before the profile is written, so when this returns a failure
    // the new flag still applies in this process. The mode, size and count setters work the same
    // way.
    s_traceFlag = g_Trace.TraceFlag = flag;
    return CKWFRegistry::SetUserEntry("Trace", "TraceFlag", flag);
}

HRESULT CKWFTrace::SetTraceMode(int mode)
{
    s_traceMode = g_Trace.TraceMode = mode;
    return CKWFRegistry::SetUserEntry("Trace", "TraceMode", DWORD(mode));
}

HRESULT CKWFTrace::SetTraceFileName(LPCSTR fileName)
{
    if (!fileName)
        return E_FAIL;
    lstrcpynA(s_fileName, fileName, MAX_PATH);
    g_Trace.m_fileName = s_fileName;
    return CKWFRegistry::SetUserEntry("Trace", "TraceFileName", s_fileName);
}

HRESULT CKWFTrace::SetTraceFileSize(int sizeKB)
{
    s_fileSizeKB = g_Trace.m_fileSizeKB = sizeKB;
    return CKWFRegistry::SetUserEntry("Trace", "TraceFileSize", DWORD(sizeKB));
}

HRESULT CKWFTrace::SetTraceFileCount(unsigned count)
{
    if (count < 2)
        count = 2;
    s_fileCount = g_Trace.m_fileCount = count;
    return CKWFRegistry::SetUserEntry("Trace", "TraceFileCount", DWORD(count));
}

HRESULT CKWFTrace::SetTraceFileOfflineFilter(DWORD filter)
{
    s_offlineFilter = filter;
    return CKWFRegistry::SetUserEntry("Trace", "TraceFileOfflineFilter", filter);
}

// Opens the file, rotating it first if it is over the limit. False can also mean that it was
// already open, and keepOpen is then ignored. A file kept open is not checked for size again until
// it has been closed.
bool CKWFTrace::Open(int keepOpen)
{
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    if (m_fileOpen)
        return false;
    m_keepOpen = keepOpen;
    const DWORD access = GENERIC_WRITE;
    const DWORD share = FILE_SHARE_READ;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    HANDLE h = INVALID_HANDLE_VALUE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(m_fileName, GetFileExInfoStandard, &data)) {
        ULONGLONG size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // The size is tested before writing, so the last text may carry a file past the limit.
        // With 1024 KB, a file of more than 1048576 bytes is moved.
        if (size > ULONGLONG(m_fileSizeKB) * 1024) {
            volatile LONG* counter = m_rotationCounter ? m_rotationCounter : &m_ownRotationCounter;
            // The name is taken before the increment: counter 4 moves the file to number 4 and
            // leaves 5 for the next rotation. Other processes may use the same counter, hence the
            // interlocked call.
            CString next = GetRotationName(*counter);
            InterlockedIncrement(counter);
            if (!next.IsEmpty()) {
                // MoveFileA does not replace an existing file, so the previous holder of this
                // number has to go first.
                DeleteFileA(next);
                MoveFileA(m_fileName, next);
                h = openTraceFile(m_fileName, access, share, CREATE_ALWAYS, flags);
            } else {
                h = openTraceFile(m_fileName, access, share, OPEN_ALWAYS, flags);
            }
        } else {
            h = openTraceFile(m_fileName, access, share, OPEN_ALWAYS, flags);
        }
    } else {
        h = openTraceFile(m_fileName, access, share, CREATE_NEW, flags);
        // Another process can create the file after the attribute query above. CREATE_NEW then
        // fails, and the file is opened with its contents kept.
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            h = openTraceFile(m_fileName, access, share, OPEN_ALWAYS, flags);
    }
    if (h == INVALID_HANDLE_VALUE)
        return false;
    m_file = h;
    m_fileOpen = 1;
    return true;
}

void CKWFTrace::Close()
{
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    if (m_fileOpen) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        m_fileOpen = 0;
    }
}

void CKWFTrace::WriteToFile(const std::string& text)
{
    // Open and Close take this lock again on the same thread, which is why it is recursive. If the
    // file cannot be opened, the text is dropped.
    std::lock_guard<std::recursive_mutex> lock(fileLock());
    if (!m_fileOpen && !Open(0))
        return;
    // A newly opened file starts at position 0, where writing would overwrite its oldest lines.
    SetFilePointer(m_file, 0, nullptr, FILE_END);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\nb" becomes "a\r\nb", while a line feed that already follows a carriage return stays
        // as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    for (size_t pos = 0; pos < out.size();) {
        DWORD chunk = DWORD(std::min<size_t>(out.size() - pos, 4094));
        DWORD written = 0;
        if (!WriteFile(m_file, out.data() + pos, chunk, &written, nullptr) || written == 0)
            break;
        pos += written;
    }
    if (!m_keepOpen)
        Close();
}

void CKWFTrace::Write(LPCSTR text)
{
    const bool toDebugger = (TraceMode & KWF_TRACEMODE_DEBUGGER) != 0;
    const bool toFile = (TraceMode & KWF_TRACEMODE_FILE) != 0;
    if (!toDebugger && !toFile)
        return;

    HANDLE mutex = traceMutex();
    bool locked = false;
    if (mutex) {
        DWORD w = WaitForSingleObject(mutex, 1000);
        // WAIT_ABANDONED also gives ownership, after an owner ended without releasing the mutex.
        // It has to count as locked, or the release below would be skipped.
        locked = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    }

    // Stamp and text, held in 4096 bytes.
    SYSTEMTIME st;
    GetLocalTime(&st);
    char stamp[64] = "";
    if (m_timeStamp && m_dateStamp)
        std::snprintf(stamp, sizeof stamp, "%4.4u-%2.2u-%2.2u %2.2u:%2.2u:%2.2u.%3.3u ", st.wYear, st.wMonth, st.wDay,
                      st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    else if (m_timeStamp)
        std::snprintf(stamp, sizeof stamp, "%2.2u:%2.2u:%2.2u.%3.3u ", st.wHour, st.wMinute, st.wSecond,
                      st.wMilliseconds);
    else if (m_dateStamp)
        std::snprintf(stamp, sizeof stamp, "%4.4u-%2.2u-%2.2u ", st.wYear, st.wMonth, st.wDay);
    std::string stamped(stamp);
    stamped += text ? text : "";
    // The stamp counts towards the limit: date and time take 24 characters, which leaves 4071 for
    // the text. The cut can also take the line feed at its end.
    if (stamped.size() > 4095)
        stamped.resize(4095);

    // Every line gets the prefix and the indentation.
    std::string indent(g_nTraceIndent > 0 ? size_t(g_nTraceIndent) : 0, ' ');
    std::string lines;
    lines.reserve(stamped.size() + 64);
    // The stamp was put before the text, so it appears on the first line alone. "a\nb\n" gives two
    // lines, as the last line feed brings pos to the end.
    for (size_t pos = 0; pos < stamped.size();) {
        size_t lf = stamped.find('\n', pos);
        lines += m_linePrefix.str();
        lines += indent;
        if (lf == std::string::npos) {
            lines.append(stamped, pos, std::string::npos);
            break;
        }
        lines.append(stamped, pos, lf - pos + 1);
        pos = lf + 1;
    }

    if (toDebugger)
        afxDump << lines.c_str();
    if (toFile) {
        t_writingUnlocked = !locked;
        WriteToFile(lines);
        t_writingUnlocked = false;
    }

    if (locked)
        ReleaseMutex(mutex);
}

void CKWFTrace::Write(LPCSTR format, va_list args)
{
    if (!args) {
        Write(format);
        return;
    }
    char buffer[4096];
    _vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    // _vsnprintf writes no terminating zero when the text fills the buffer, so a longer message is
    // cut to 4095 characters here.
    buffer[sizeof buffer - 1] = 0;
    Write(static_cast<LPCSTR>(buffer));
}

// ---- free functions ------------------------------------------------------------------
bool IsTraceEnabled(const CKWFTrace& trace, DWORD category)
{
    // KWF_TRACE_ERRORS has every bit set and so passes with any non-zero TraceFlag. A TraceFlag of
    // 0, the default in ReadSettings, stops every category.
    return (trace.TraceMode & KWF_TRACEMODE_ON) && (trace.TraceFlag & category) && trace.m_initialised;
}

void TraceMessage(CKWFTrace& trace, DWORD category, LPCSTR format, ...)
{
    if (!IsTraceEnabled(trace, category))
        return;
    trace.m_lastCategory = category;
    va_list args;
    va_start(args, format);
    trace.Write(format, args);
    va_end(args);
}

LPSTR CleanSystemText(LPSTR text)
{
    if (!text)
        return text;
    // The system's texts end in a line break and some break their lines inside: each run of
    // control characters or blanks becomes one blank between words and goes at both ends.
    const auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    // Works in place because out cannot get ahead of in: a blank is written only after input was
    // skipped. "Access\r\n denied.\r\n" becomes "Access denied.", since a gap is written when
    // another word follows.
    char* out = text;
    bool gap = false;
    for (const char* in = text; *in; ++in) {
        const unsigned char c = static_cast<unsigned char>(*in);
        if (isControl(c) || c == ' ') {
            gap = out != text;
            continue;
        }
        if (gap)
            *out++ = ' ';
        gap = false;
        *out++ = *in;
    }
    *out = 0;
    return text;
}

LPSTR FormatSystemMessage(DWORD code, LPSTR buffer, DWORD size)
{
    if (!buffer || !size)
        return buffer;
    // No arguments are passed, so placeholders such as %1 must be left in the text. The call also
    // fails when the buffer is too short for the message.
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, size, nullptr)) {
        // "<unknown>" needs 10 bytes with its zero; a smaller buffer gets an empty text instead of
        // a cut one.
        if (size >= 10)
            lstrcpynA(buffer, "<unknown>", int(size));
        else
            buffer[0] = 0;
    }
    buffer[size - 1] = 0;
    return CleanSystemText(buffer);
}

HRESULT TraceHResult(CKWFTrace& trace, DWORD category, LPCSTR sourceFile, int line, HRESULT code)
{
    if (code >= 0 || !IsTraceEnabled(trace, category))
        return code;
    char message[128];
    // Without the system text's own line break: the trace line brings one.
    FormatSystemMessage(DWORD(code), message, sizeof message);
    char text[452];
    std::snprintf(text, sizeof text, "%s(%d) : error 0x%x: %s\n", sourceFile ? sourceFile : "", line,
                  unsigned(code), message);
    trace.m_lastCategory = category;
    trace.Write(static_cast<LPCSTR>(text));
    return code;
}

// ---- debugger sink -------------------------------------------------------------------
void CFileTrace::Write(const void* lpBuf, UINT nCount)
{
    // The text must end with a zero: the viewer is given nCount bytes, but outputPieces goes by
    // the terminator.
    const char* text = static_cast<const char*>(lpBuf);
    if (text) {
        if (HWND viewer = FindWindowA("Trace-TraceWindow", nullptr)) {
            COPYDATASTRUCT cds{};
            cds.dwData = kCopyDataId;
            cds.cbData = nCount;
            cds.lpData = const_cast<char*>(text);
            // A hung viewer must not stall every tracer behind the trace lock.
            DWORD_PTR result = 0;
            CWnd* mainWnd = AfxGetMainWnd();
            WPARAM sender = reinterpret_cast<WPARAM>(mainWnd ? mainWnd->GetSafeHwnd() : nullptr);
            // WM_COPYDATA has to be sent, not posted, because the receiver may use the data only
            // while the call lasts.
            SendMessageTimeoutA(viewer, WM_COPYDATA, sender, reinterpret_cast<LPARAM>(&cds),
                                SMTO_ABORTIFHUNG | SMTO_NORMAL, kViewerTimeoutMs, &result);
        }
    }
    outputPieces(text);
}

void InstallTraceSink()
{
    if (s_sinkInstalled)
        return;
    if (!s_sink)
        s_sink = new CFileTrace;
    afxDump.m_pFile = s_sink;
    s_sinkInstalled = true;
}

void RemoveTraceSink()
{
    if (!s_sinkInstalled)
        return;
    // afxDump must let go of the object before it is deleted, or later dumps would go through a
    // dangling pointer.
    afxDump.m_pFile = nullptr;
    delete s_sink;
    s_sink = nullptr;
    s_sinkInstalled = false;
}
