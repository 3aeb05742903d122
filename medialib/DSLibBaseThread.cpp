/*
 * Runs an object's work on a thread of its own, with COM set up to match the starter. Start
 * creates the thread suspended, stores its handle and resumes it; RunThread then goes through
 * Prepare, Run and Finish. m_hThread and m_bRunning together tell the state: a handle with the
 * flag down is a finished run, which IsRunning or Join waits for and closes before another Start.
 */
#include "DSLibBaseThread.h"
#include "DSLibTrace.h"

#include <KWFTaskManager.h>

#include <process.h>
#include <cstring>

namespace {

void NameCurrentThread(LPCSTR name)
{
    if (name == nullptr || *name == '\0')
        return;
    typedef HRESULT(WINAPI * SetDescriptionFn)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // Looked up at run time because older Windows versions lack the function; there the thread
    // stays unnamed.
    auto fn = kernel ? reinterpret_cast<SetDescriptionFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription"))) : nullptr;
    if (fn == nullptr)
        return;
    // Room for 80 characters and the null; a longer name fails to convert and is not set.
    WCHAR wide[81];
    if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 81) > 0)
        fn(GetCurrentThread(), wide);
}

} // namespace

// Only a thread that joined the multithreaded apartment itself, or a neutral one on top of it,
// counts as multithreaded. An implicit member, or a thread without COM, gives apartment threading.
int GetCallerComMode()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return COINIT_APARTMENTTHREADED;
    if (type == APTTYPE_MTA && qualifier != APTTYPEQUALIFIER_IMPLICIT_MTA)
        return COINIT_MULTITHREADED;
    if (type == APTTYPE_NA && qualifier == APTTYPEQUALIFIER_NA_ON_MTA)
        return COINIT_MULTITHREADED;
    return COINIT_APARTMENTTHREADED;
}

CDSLibBaseThread::CDSLibBaseThread()
{
    m_hEvent1 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hEvent2 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    InitializeCriticalSection(&m_lock);
    m_hEvent3 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CDSLibBaseThread::~CDSLibBaseThread()
{
    // The thread uses this object's members, so it must have ended before the events and the lock
    // go.
    Join();
    if (m_hEvent1)
        CloseHandle(m_hEvent1);
    if (m_hEvent2)
        CloseHandle(m_hEvent2);
    if (m_hEvent3)
        CloseHandle(m_hEvent3);
    DeleteCriticalSection(&m_lock);
}

HRESULT CDSLibBaseThread::Finish(HRESULT) { return 1; }
HRESULT CDSLibBaseThread::Prepare() { return 1; }

HRESULT CDSLibBaseThread::Resume()
{
    HANDLE h = m_hThread.load();
    if (h == nullptr)
        return E_FAIL;
    return ResumeThread(h) == (DWORD)-1 ? E_FAIL : S_OK;
}

HRESULT CDSLibBaseThread::Hook1(DWORD) { return 0; }
HRESULT CDSLibBaseThread::Hook2(DWORD) { return 0; }
HRESULT CDSLibBaseThread::Hook3(DWORD) { return 0; }
HRESULT CDSLibBaseThread::Hook4(DWORD, DWORD) { return 0; }

HRESULT CDSLibBaseThread::SetNotify(void* pNotify, DWORD_PTR value)
{
    if (pNotify == nullptr)
        return E_POINTER;
    m_pNotify = pNotify;
    m_notifyValue = value;
    return S_OK;
}

HRESULT CDSLibBaseThread::WaitForThread(DWORD milliseconds)
{
    HANDLE h = m_hThread.load();
    if (m_waitMark != -1 && m_waitMark != 0 && h != nullptr)
        WaitForSingleObject(h, milliseconds);
    return S_FALSE;
}

int CDSLibBaseThread::Start()
{
    EnterCriticalSection(&m_lock);
    // Also closes the handle of a finished run, which makes a restart possible. Returning 0 covers
    // both a running thread and a failed start.
    if (IsRunning()) {
        LeaveCriticalSection(&m_lock);
        return 0;
    }
    // The starting thread's mode is read, not set up: COM stays as the caller has it.
    if (m_comMode == -1)
        m_comMode = GetCallerComMode();

    // Raised before the thread exists: set later, it could overwrite the clearing done by a thread
    // that ends quickly and leave the object running for good.
    m_bRunning = true;
    unsigned id = 0;
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadRoutine, this, CREATE_SUSPENDED, &id));
    if (h == nullptr) {
        m_bRunning = false;
        DSLIB_TRACEHR(HRESULT_FROM_WIN32(GetLastError()));
        LeaveCriticalSection(&m_lock);
        return 0;
    }
    m_dwThreadId = id;
    // Must be stored before Resume, which takes the handle from this member.
    m_hThread = h;
    if (FAILED(Resume())) {
        DSLIB_TRACEHR(E_FAIL);
        TerminateThread(h, 0);
        m_hThread = nullptr;
        CloseHandle(h);
        m_bRunning = false;
        LeaveCriticalSection(&m_lock);
        return 0;
    }
    LeaveCriticalSection(&m_lock);
    return 1;
}

int CDSLibBaseThread::IsRunning()
{
    if (m_hThread.load() == nullptr)
        return 0;
    if (m_bRunning)
        return 1;
    // The exchange hands the handle to one caller only, so IsRunning and Join cannot both close
    // it. The flag is already down, so the wait covers just the thread's last steps.
    HANDLE h = m_hThread.exchange(nullptr);
    if (h != nullptr) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    return 0;
}

void CDSLibBaseThread::Join()
{
    HANDLE h = m_hThread.exchange(nullptr);
    if (h == nullptr)
        return;
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}

void CDSLibBaseThread::SetName(LPCSTR name)
{
    // The new thread reads the name as it begins, so a change during a run is refused.
    if (name == nullptr || IsRunning())
        return;
    strncpy(m_szName, name, sizeof(m_szName) - 1);
    m_szName[sizeof(m_szName) - 1] = '\0';
}

int CDSLibBaseThread::SetComMode(int mode)
{
    if (IsRunning())
        return 1;
    m_comMode = mode;
    return 0;
}

unsigned __stdcall CDSLibBaseThread::ThreadRoutine(void* arg)
{
    return static_cast<CDSLibBaseThread*>(arg)->RunThread();
}

unsigned CDSLibBaseThread::RunThread()
{
    unsigned exitCode;
    {
        // The inner block ends the COM scope before the flag is cleared, so a restart cannot
        // overlap with this run's COM clean-up.
        CComInitScope com;
        if (m_comMode != -1)
            com.InitWithFallback(m_comMode);
        NameCurrentThread(m_szName);
        HRESULT hr = Prepare();
        // A negative result skips both Run and Finish and becomes the exit code; the default
        // Prepare returns 1 and so lets the run go on.
        if (hr < 0) {
            exitCode = (unsigned)hr;
        } else {
            exitCode = (unsigned)Finish(Run());
        }
    }
    // Cleared last: once the flag is down, the owner may start the object again.
    m_bRunning = false;
    return exitCode;
}
