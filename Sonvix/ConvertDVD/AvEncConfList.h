// A list of encoder configuration records (AvEncConfig, 180 bytes each) that archives can
// hold. The program registers the class for creation by name from an archive.
//
// Archive: 32-bit tag 40816, 32-bit record count, then per record 32-bit tag 40816, 32-bit
// byte count (180) and the record's bytes.
#pragma once

#include <afx.h>

#include <DSLibAvEncConfig.h>

#include <vector>

class CAvEncConfList : public CObject {
    DECLARE_SERIAL(CAvEncConfList)
public:
    enum { kTag = 40816, kLoadFailure = 42 };

    CAvEncConfList() = default;
    ~CAvEncConfList() override { Clear(); }
    CAvEncConfList(const CAvEncConfList&) = delete;
    CAvEncConfList& operator=(const CAvEncConfList&) = delete;

    // Loading throws CArchiveException (cause 42, no file name) at a record whose byte count
    // is not 180, before any of its bytes are read; the records before it stay.
    void Serialize(CArchive& ar) override;

    // Takes the record (deleted with the list).
    void Add(AvEncConfig* record) { m_records.push_back(record); }
    void Clear();
    size_t GetCount() const { return m_records.size(); }
    const AvEncConfig* GetAt(size_t index) const { return index < m_records.size() ? m_records[index] : nullptr; }

private:
    std::vector<AvEncConfig*> m_records;
};
