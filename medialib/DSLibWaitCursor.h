// Shows a system cursor (the wait cursor in the library's uses) while the object lives and
// brings the previous cursor back when it ends.
#pragma once

#include <windows.h>

class CDSLibWaitCursor {
public:
    explicit CDSLibWaitCursor(LPCSTR cursorName = IDC_WAIT) : m_previous(GetCursor())
    {
        if (m_previous != nullptr && cursorName != nullptr)
            SetCursor(LoadCursorA(nullptr, cursorName));
    }
    ~CDSLibWaitCursor()
    {
        if (m_previous != nullptr)
            SetCursor(m_previous);
    }
    CDSLibWaitCursor(const CDSLibWaitCursor&) = delete;
    CDSLibWaitCursor& operator=(const CDSLibWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};
