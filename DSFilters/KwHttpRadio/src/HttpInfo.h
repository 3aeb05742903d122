// Base of the radio filter's reader chain: the station-information record with its
// lock, the callback registration and the notification sender.
#pragma once

#include "KwHttpRadio2.h"

class CHttpInfo : public IKWHttpRadio2
{
public:
    CHttpInfo();
    virtual ~CHttpInfo();
    CHttpInfo(const CHttpInfo&) = delete;
    CHttpInfo& operator=(const CHttpInfo&) = delete;

    // IKWHttpRadio2 methods served here.
    HRESULT STDMETHODCALLTYPE GetState(HttpRadioState* state) override;
    HRESULT STDMETHODCALLTYPE SetCallback(HttpRadioInfoBlock* buffer, HWND window, void* userData,
                                          HttpRadioNotifyCallback callback) override;
    HRESULT STDMETHODCALLTYPE GetSessionGuid(GUID* guid) override;

    // The record together with the lock in front of it.
    virtual HttpRadioInfoBlock* RecordBlock();
    // Sends a notification; the callback's result (0 without one), or 1 when withheld.
    virtual LONG Notify(int code);
    // Sends a notification that reports the given file (path and size are set in the
    // record under the notification lock, so a concurrent report cannot mix them up).
    LONG NotifyFile(int code, const char* path, uint32_t size);
    // The in-band metadata buffer of the reader (HTTPRADIO_TEXT_SIZE bytes).
    virtual char* MetadataBuffer();

    HttpRadioStationInfo& Info() { return m_block.info; }
    CRITICAL_SECTION& RecordLock() { return m_block.lock; }

    // Notifications reach the owner only while the reader thread runs.
    void OpenNotifications();
    void CloseNotifications();
    bool NotificationsOpen() const { return m_open; }

    uint8_t StateByte(int index) const { return m_block.info.state[index]; }
    void SetStateByte(int index, bool on) { m_block.info.state[index] = on ? 1 : 0; }

    // Writes a text into a record area, cut to the area's size less one byte.
    static void CopyText(char* area, size_t areaSize, const char* text);

private:
    LONG SendLocked(int code);   // the notification lock is held

    HttpRadioInfoBlock m_block;
    char m_metadata[HTTPRADIO_TEXT_SIZE];
    CRITICAL_SECTION m_notifyLock;
    CRITICAL_SECTION m_stateLock;
    volatile bool m_open = false;

    HttpRadioInfoBlock* m_buffer = nullptr;
    HWND m_window = nullptr;
    void* m_userData = nullptr;
    HttpRadioNotifyCallback m_callback = nullptr;
};
