// Trace engine: printf-style diagnostic lines in categories, written to a rotating set of
// trace files shared by all running instances and to the debugger sink (trace viewer
// window and debugger output). Configured from the profile section "Trace".
#pragma once

#include <afx.h>

// Categories used by the framework and the application.
enum : DWORD {
    KWF_TRACE_GENERAL = 1,
    KWF_TRACE_REGISTRY = 0x80000000,
    KWF_TRACE_ERRORS = 0xFFFFFFFF,
};

// TraceMode bits.
enum : int {
    KWF_TRACEMODE_ON = 1,
    KWF_TRACEMODE_FILE = 2,
    KWF_TRACEMODE_DEBUGGER = 4,
};

class CKWFTrace {
public:
    CKWFTrace();
    ~CKWFTrace();
    CKWFTrace(const CKWFTrace&) = delete;
    CKWFTrace& operator=(const CKWFTrace&) = delete;

    // fileCount 0, fileName null and sizeKB 0 select the built-in values.
    void Init(int mode, unsigned fileCount, DWORD categoryMask, LPCSTR fileName, int sizeKB);
    // Reads section "Trace" into g_Trace (missing values are written back with defaults).
    static HRESULT ReadSettings();

    static HRESULT SetTraceFlag(DWORD flag);
    static HRESULT SetTraceMode(int mode);
    static HRESULT SetTraceFileName(LPCSTR fileName);
    static HRESULT SetTraceFileSize(int sizeKB);
    static HRESULT SetTraceFileCount(unsigned count);
    static HRESULT SetTraceFileOfflineFilter(DWORD filter);

    // One trace text; without an argument list the format is written unchanged.
    void Write(LPCSTR format, va_list args);
    void Write(LPCSTR text);
    bool Open(int keepOpen);
    void Close();

    // Rotation name for counter value i ("trace.<n>.txt").
    CString GetRotationName(LONG i) const;

    // Fields, in this order.
    int m_initialised = 0;
    int TraceMode = 0;
    DWORD TraceFlag = 0;
    DWORD m_lastCategory = 0;
    CString m_fileName;
    CString m_initialFileName;
    int m_fileSizeKB = 0;
    unsigned m_fileCount = 0;
    LONG m_ownRotationCounter = 0;
    volatile LONG* m_rotationCounter = nullptr;
    int m_keepOpen = 0;
    int m_timeStamp = 1;
    int m_dateStamp = 1;
    int m_fileOpen = 0;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    CString m_linePrefix;

private:
    void ResumeRotation();
    void WriteToFile(const std::string& text);
};

extern CKWFTrace g_Trace;
// Blanks after the prefix of each line; callers raise and lower it around nested work.
extern int g_nTraceIndent;

bool IsTraceEnabled(const CKWFTrace& trace, DWORD category);
void TraceMessage(CKWFTrace& trace, DWORD category, LPCSTR format, ...) __attribute__((format(ms_printf, 3, 4)));
// Writes "<file>(<line>) : error 0x<code>: <system text>" for a failure code; returns the code.
HRESULT TraceHResult(CKWFTrace& trace, DWORD category, LPCSTR sourceFile, int line, HRESULT code);
// The system's text for a code, on one line without line ends or control characters
// ("<unknown>" when the system has none).
LPSTR FormatSystemMessage(DWORD code, LPSTR buffer, DWORD size);
// Puts a text from the system on one line in place: line ends, control characters and runs of
// blanks become one blank between words and go at both ends.
LPSTR CleanSystemText(LPSTR text);

// The debugger sink: a CFile whose Write sends the text to the trace viewer window
// ("Trace-TraceWindow") and to the debugger output in pieces of at most 1000 characters.
class CFileTrace : public CFile {
public:
    void Write(const void* lpBuf, UINT nCount) override;
};

// Make the framework dump context write through the one CFileTrace object / detach it.
void InstallTraceSink();
void RemoveTraceSink();
