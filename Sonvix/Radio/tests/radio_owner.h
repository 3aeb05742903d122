// A test stand-in for the radio form: a window that collects the stations' WM_RADIO_EVENT
// posts (and frees each record copy), a music folder and a "PathNaming" pattern.
#pragma once

#include "DSLibHttpRadio2.h"
#include "RadioCommon.h"
#include "RadioStation.h"
#include "StationNaming.h"

#include <map>
#include <vector>

namespace radiotest {

class TestOwner : public IRadioStationOwner {
public:
    struct Event {
        UINT station;  // the station's id, as the event names it
        int code;
        int bitrate;
    };

    explicit TestOwner(const std::string& folder, int pathNaming = 1) : m_naming(pathNaming), m_folder(folder)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "RadioTestOwner";
        RegisterClassA(&wc);
        m_wnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
        SetWindowLongPtrA(m_wnd, GWLP_USERDATA, LONG_PTR(this));
    }
    virtual ~TestOwner()
    {
        // Copies still queued are freed by the window; later posts fail and the station
        // frees its copy itself.
        Pump();
        DestroyWindow(m_wnd);
    }

    HWND GetRadioWindow() override { return m_wnd; }
    CString GetMusicFolder() override { return m_folder.c_str(); }
    CString GetSavingPattern() override { return radio::SavingPattern(m_naming).c_str(); }
    HRESULT PassFilterRules(CDSLibHttpRadio2*) override
    {
        ++m_ruleHandOvers;
        return S_OK;
    }
    RadioStation* GetCurrentStation() override { return m_current; }
    void SetCurrentStation(RadioStation* station) override { m_current = station; }
    void AddRecordingStation(RadioStation* station) override { m_recording.push_back(station); }

    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Pumps until the station posted the code (true) or the time is up.
    bool WaitForCode(RadioStation* station, int code, DWORD ms)
    {
        for (DWORD start = GetTickCount();; Sleep(10)) {
            Pump();
            if (HasCode(station, code))
                return true;
            if (GetTickCount() - start > ms)
                return false;
        }
    }
    bool HasCode(RadioStation* station, int code) const
    {
        for (const Event& e : m_events)
            if (e.station == station->GetId() && e.code == code)
                return true;
        return false;
    }
    std::vector<int> Codes(RadioStation* station) const
    {
        std::vector<int> codes;
        for (const Event& e : m_events)
            if (e.station == station->GetId())
                codes.push_back(e.code);
        return codes;
    }

    std::vector<Event> m_events;
    std::vector<RadioStation*> m_recording;
    RadioStation* m_current = nullptr;
    int m_ruleHandOvers = 0;
    int m_naming;

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_RADIO_EVENT) {
            auto* self = reinterpret_cast<TestOwner*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
            auto* info = reinterpret_cast<HttpRadioStationInfo*>(wp);
            if (self != nullptr)
                self->m_events.push_back({UINT(lp), info->nNotifyCode, info->nBitrate});
            delete[] reinterpret_cast<BYTE*>(wp);
            return 0;
        }
        return DefWindowProcA(wnd, msg, wp, lp);
    }

    HWND m_wnd = nullptr;
    std::string m_folder;
};

}  // namespace radiotest
