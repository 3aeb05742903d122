// A counter raised for as long as a scope lasts (or until Leave). The pages count their own
// writes into their controls this way: the change handlers pass over what comes while the
// count is above zero, whichever way the writing code returns.
#pragma once

class CKWFScopedCount {
public:
    explicit CKWFScopedCount(int& count) : m_pCount(&count) { ++count; }
    ~CKWFScopedCount() { Leave(); }
    CKWFScopedCount(const CKWFScopedCount&) = delete;
    CKWFScopedCount& operator=(const CKWFScopedCount&) = delete;

    // Lowers the count before the scope ends; later calls do nothing.
    void Leave()
    {
        if (m_pCount != nullptr) {
            --*m_pCount;
            m_pCount = nullptr;
        }
    }

private:
    int* m_pCount;
};
