// Shared bits of the internet radio's station code: trace categories, the hourglass while
// a list is read or written, the posted event message.
#pragma once

#include <afxwin.h>

#include "KWFTrace.h"

// Trace categories: the radio's lines and the station list's life-cycle lines.
enum : DWORD {
    RADIO_TRACE = 32,
    STATIONLIST_TRACE = 8,
};

#define RADIO_TRACEHR(hr) TraceHResult(g_Trace, KWF_TRACE_ERRORS, __FILE__, __LINE__, (hr))

// A station's notification to its form: wParam the station's copy of HttpRadioStationInfo
// (the form frees it with delete[] as BYTE*), lParam the station's id (RadioStation::GetId).
constexpr UINT WM_RADIO_EVENT = 0x408;

// The hourglass for the life of the object; the cursor shown before comes back.
class CRadioWaitCursor {
public:
    CRadioWaitCursor() : m_previous(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CRadioWaitCursor() { ::SetCursor(m_previous); }
    CRadioWaitCursor(const CRadioWaitCursor&) = delete;
    CRadioWaitCursor& operator=(const CRadioWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};
