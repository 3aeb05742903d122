// Helpers of the update and page tests: a test application with its own registry keys
// (HKCU profile and HKLM program key), and a watcher that answers the message boxes of
// this process.
#pragma once

#include <afxwin.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KWFRegistry.h"
#include "uidriver.h"

namespace pagestest {

// Profile: HKCU\Software\SonvixTest\<name>; program key: HKLM\SOFTWARE\SonvixTest\<name>.
class TestApp : public CWinApp {
public:
    explicit TestApp(LPCSTR name) : CWinApp(name), m_name(name)
    {
        Clean();
        SetRegistryKey("SonvixTest");
        CKWFRegistry::SetBasePath("SonvixTest", name);
    }
    ~TestApp() override { Clean(); }
    void Clean()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\SonvixTest\\" + m_name).c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\SonvixTest\\" + m_name).c_str());
    }
    std::string MachineKey() const { return "SOFTWARE\\SonvixTest\\" + m_name; }
    std::string ProfileKey() const { return "Software\\SonvixTest\\" + m_name; }

private:
    std::string m_name;
};

// Answers every dialog of this process except those whose caption is `skipCaption`, in
// order, with the next id of `answers` (the last one repeats), each within the bound of
// the previous. What they showed is kept. A dialog still open when the watcher stops
// (the test's time is up) is cancelled, so a modal loop never outlives the test. The bound
// is a hang guard: a dialog can come many seconds late on a machine loaded several times
// over, and the test stops the watcher once its call returned.
class MessageBoxWatcher {
public:
    // `shot`: a picture of the first dialog with the skipped caption is saved there.
    MessageBoxWatcher(std::vector<int> answers, std::string skipCaption, std::string shot = "",
                      DWORD boundMs = uid::kHangGuardMs)
        : m_answers(std::move(answers)), m_skip(std::move(skipCaption)), m_shot(std::move(shot)),
          m_thread([this, boundMs] { Run(boundMs); })
    {
    }
    ~MessageBoxWatcher() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<uid::DialogEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }

private:
    // The caption without asking the window's thread (that may be busy downloading).
    static std::string CaptionNoWait(HWND w)
    {
        wchar_t wide[256] = {};
        const int n = ::InternalGetWindowText(w, wide, 256);
        char text[512] = {};
        ::WideCharToMultiByte(1252, 0, wide, n, text, sizeof text - 1, nullptr, nullptr);
        return text;
    }
    void Run(DWORD boundMs)
    {
        std::vector<HWND> done;
        DWORD start = GetTickCount();
        while (!m_stop && GetTickCount() - start < boundMs) {
            for (HWND w : uid::FindWindows({.className = "#32770"})) {
                if (std::find(done.begin(), done.end(), w) != done.end())
                    continue;
                if (CaptionNoWait(w) == m_skip) {
                    if (!m_shot.empty()) {
                        Sleep(100);
                        uid::CaptureWindow(w, false).SavePng(m_shot);
                        m_shot.clear();
                    }
                    continue;
                }
                Sleep(50);
                uid::DialogEvent e = uid::ReadDialog(w);
                const int id = m_answers.empty() ? IDOK
                                                 : m_answers[std::min(done.size(), m_answers.size() - 1)];
                PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                done.push_back(w);
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_events.push_back(e);
                }
                start = GetTickCount();
            }
            Sleep(30);
        }
        if (!m_stop)  // time is up: end whatever is still open
            for (HWND w : uid::FindWindows({.className = "#32770"}))
                PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    std::vector<int> m_answers;
    std::string m_skip;
    std::string m_shot;
    std::vector<uid::DialogEvent> m_events;
    std::mutex m_lock;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

inline std::string LoadText(UINT id)
{
    CString s;
    s.LoadString(id);
    return static_cast<LPCSTR>(s);
}

} // namespace pagestest
