/*
 * Keeps the station record and reports its changes to the owner through a window message, a
 * callback or both. Notify and NotifyFile take the notification lock and go through SendLocked,
 * which stamps the code into the record before passing it on. Nothing is sent while notifications
 * are closed. The block's own lock is taken inside the notification lock, and that order must be
 * kept.
 */
#include "HttpInfo.h"

#include <cstring>

CHttpInfo::CHttpInfo()
{
    InitializeCriticalSection(&m_block.lock);
    InitializeCriticalSection(&m_notifyLock);
    InitializeCriticalSection(&m_stateLock);
    std::memset(m_metadata, 0, sizeof(m_metadata));

    HttpRadioStationInfo& info = m_block.info;
    // Clears only the record, not the whole block, which also holds the critical section
    // initialised above.
    std::memset(&info, 0, sizeof(info));
    info.nSampleRate = -1;
    info.nReserved1 = -1;
    info.nReserved2 = -1;
    info.nReserved3 = 0;
    info.nTagsState = 0;
    info.nNotifyCode = -1;
    if (FAILED(CoCreateGuid(&info.guidSession)))
        std::memset(&info.guidSession, 0, sizeof(info.guidSession));
}

CHttpInfo::~CHttpInfo()
{
    DeleteCriticalSection(&m_stateLock);
    DeleteCriticalSection(&m_notifyLock);
    DeleteCriticalSection(&m_block.lock);
}

HRESULT STDMETHODCALLTYPE CHttpInfo::GetState(HttpRadioState* state)
{
    if (!state)
        return E_POINTER;
    EnterCriticalSection(&m_stateLock);
    // The to-file entry is skipped, so the caller's array keeps what it held there.
    for (int i = 0; i < 8; ++i)
        if (i != HTTPRADIO_STATE_TO_FILE)
            state->state[i] = m_block.info.state[i];
    LeaveCriticalSection(&m_stateLock);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInfo::SetCallback(HttpRadioInfoBlock* buffer, HWND window, void* userData,
                                                 HttpRadioNotifyCallback callback)
{
    // The four values change together, never halfway through a notification on another thread.
    // Messages already posted still point to the old buffer.
    EnterCriticalSection(&m_notifyLock);
    m_buffer = buffer;
    m_window = window;
    m_userData = userData;
    m_callback = callback;
    LeaveCriticalSection(&m_notifyLock);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHttpInfo::GetSessionGuid(GUID* guid)
{
    if (!guid)
        return E_POINTER;
    *guid = m_block.info.guidSession;
    return S_OK;
}

HttpRadioInfoBlock* CHttpInfo::RecordBlock()
{
    return &m_block;
}

char* CHttpInfo::MetadataBuffer()
{
    return m_metadata;
}

void CHttpInfo::OpenNotifications()
{
    EnterCriticalSection(&m_notifyLock);
    m_open = true;
    LeaveCriticalSection(&m_notifyLock);
}

void CHttpInfo::CloseNotifications()
{
    // Waits for a notification running on another thread; once this returns, none goes out until
    // they are opened again.
    EnterCriticalSection(&m_notifyLock);
    m_open = false;
    LeaveCriticalSection(&m_notifyLock);
}

LONG CHttpInfo::Notify(int code)
{
    EnterCriticalSection(&m_notifyLock);
    const LONG result = SendLocked(code);
    LeaveCriticalSection(&m_notifyLock);
    return result;
}

LONG CHttpInfo::NotifyFile(int code, const char* path, uint32_t size)
{
    // Held until the send is over, so another NotifyFile cannot replace path and size before the
    // owner has seen them.
    EnterCriticalSection(&m_notifyLock);
    EnterCriticalSection(&m_block.lock);
    CopyText(m_block.info.szFilePath, sizeof(m_block.info.szFilePath), path);
    m_block.info.nFileSize = size;
    LeaveCriticalSection(&m_block.lock);
    const LONG result = SendLocked(code);
    LeaveCriticalSection(&m_notifyLock);
    return result;
}

LONG CHttpInfo::SendLocked(int code)
{
    // The result is 1 when nothing was sent, 0 when sent without a callback, else the callback's
    // own value.
    LONG result = 1;
    const HttpRadioStationInfo& info = m_block.info;
    bool send = m_open;
    if (send && code == HTTPRADIO_TITLE_CHANGED)
        send = info.state[HTTPRADIO_STATE_RUNNING] && !info.state[HTTPRADIO_STATE_STOPPING];
    if (send)
    {
        m_block.info.nNotifyCode = code;
        // The message carries only a pointer, so after two quick notifications the window may read
        // the second record twice; the code in WPARAM still belongs to its message.
        if (m_buffer && m_window)
        {
            EnterCriticalSection(&m_buffer->lock);
            std::memcpy(&m_buffer->info, &m_block.info, sizeof(HttpRadioStationInfo));
            LeaveCriticalSection(&m_buffer->lock);
            PostMessageA(m_window, WM_HTTPRADIO_NOTIFY, static_cast<WPARAM>(code),
                         reinterpret_cast<LPARAM>(m_buffer));
        }
        // Runs on the notifying thread and gets the live record, not a copy.
        result = m_callback ? m_callback(&m_block.info, m_userData) : 0;
    }
    return result;
}

void CHttpInfo::CopyText(char* area, size_t areaSize, const char* text)
{
    if (!area || areaSize == 0)
        return;
    // One byte is kept for the terminator: an area of 10 takes 9 characters and cuts the rest.
    // Null text gives an empty string.
    size_t n = text ? strnlen(text, areaSize - 1) : 0;
    if (n)
        std::memcpy(area, text, n);
    area[n] = '\0';
}
