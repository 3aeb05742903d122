// Encoder configuration list (see AvEncConfList.h).
#include "AvEncConfList.h"

#include <memory>

// Writes and reads the list's owned encoder records through an MFC archive: a tag and a count,
// then each record as tag, size and raw bytes. Loading replaces the old records.
IMPLEMENT_SERIAL(CAvEncConfList, CObject, 1)

void CAvEncConfList::Clear()
{
    for (AvEncConfig* record : m_records)
        delete record;
    m_records.clear();
}

void CAvEncConfList::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << DWORD(kTag) << DWORD(m_records.size());
        for (const AvEncConfig* record : m_records) {
            ar << DWORD(kTag) << DWORD(AvEncConfig::Size);
            ar.Write(record, AvEncConfig::Size);
        }
        return;
    }
    DWORD tag = 0, count = 0;
    ar >> tag >> count;
    // Done after the header is read, so an archive that ends inside it leaves the old list as it
    // was.
    Clear();
    for (DWORD i = 0; i < count; ++i) {
        // Owns the record until the list takes it, so a throw in the checks below frees it.
        std::unique_ptr<AvEncConfig> record(new AvEncConfig);
        DWORD recordTag = 0, size = 0;
        ar >> recordTag >> size;
        // Only a whole record is read: a count of another size would run past it.
        if (size != AvEncConfig::Size)
            AfxThrowArchiveException(kLoadFailure, "");
        BYTE bytes[AvEncConfig::Size];
        if (ar.Read(bytes, AvEncConfig::Size) != AvEncConfig::Size)
            AfxThrowArchiveException(CArchiveException::endOfFile, "");
        if (FAILED(AvEncConfig::FromBytes(bytes, record.get(), sizeof bytes)))
            AfxThrowArchiveException(kLoadFailure, "");
        m_records.push_back(record.release());
    }
}
