// Answers the next message boxes of this process (any dialog but `except`) with OK as they
// come; what they showed is kept. A box is looked for up to the hang guard after the one
// before (Wine may take many seconds to show one on a loaded machine).
#pragma once

#include "uidriver.h"

#include <thread>
#include <vector>

namespace radiotest {

class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(HWND except, size_t count = 1)
        : m_thread([this, except, count] {
              std::vector<HWND> done;
              for (DWORD start = GetTickCount(); done.size() < count && GetTickCount() - start < uid::kHangGuardMs;
                   Sleep(50)) {
                  for (HWND w : uid::FindWindows({.className = "#32770"})) {
                      if (w == except || std::find(done.begin(), done.end(), w) != done.end())
                          continue;
                      Sleep(100);
                      m_events.push_back(uid::ReadDialog(w));
                      PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                      done.push_back(w);
                      start = GetTickCount();
                      break;
                  }
              }
          })
    {
    }
    ~MessageBoxWatcher()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<uid::DialogEvent> Result()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_events;
    }

private:
    std::vector<uid::DialogEvent> m_events;
    std::thread m_thread;
};

}  // namespace radiotest
