// Records shared by the encoding jobs and their owners: the list entry of source, writer and
// codec kinds, and the completion and progress records a job fills for its owner.
#pragma once

#include "DSLibSystem.h"

#include <afx.h>

#include <cstddef>
#include <vector>

// One kind of source, writer or codec. Crosses into the program's lists: exact layout.
struct CodecListEntry {
    LONG id;              // -1 when unset
    GUID clsid;           // zero when unset
    char name[80];
    LONG value;           // 0 when unset

    CodecListEntry() { Clear(); }
    CodecListEntry(LONG entryId, REFGUID entryClsid, LPCSTR entryName, LONG entryValue);
    void Clear();
};
static_assert(sizeof(CodecListEntry) == 104, "CodecListEntry layout");
static_assert(offsetof(CodecListEntry, clsid) == 4, "CodecListEntry layout");
static_assert(offsetof(CodecListEntry, name) == 20, "CodecListEntry layout");
static_assert(offsetof(CodecListEntry, value) == 100, "CodecListEntry layout");

// A growable list of entries (copied in and out).
class CodecList {
public:
    HRESULT Append(const CodecListEntry& entry);
    // E_POINTER for a null record, E_FAIL for an index outside the list.
    HRESULT Get(int index, CodecListEntry* entry) const;
    // The index of the first entry with the id; E_FAIL for a negative id, an empty list or
    // no such entry.
    HRESULT Find(LONG id, int* index) const;
    int Count() const { return (int)m_entries.size(); }
    void Clear() { m_entries.clear(); }

private:
    std::vector<CodecListEntry> m_entries;
};

// The completion record of a job: its address goes with the completion message and callback.
// It holds a lock, so it takes the natural layout of the platform.
class EncoderResult {
public:
    EncoderResult();
    ~EncoderResult();
    EncoderResult(const EncoderResult&) = delete;
    EncoderResult& operator=(const EncoderResult&) = delete;

    void SetCode(LONG code);
    void SetElapsed(LONGLONG seconds);
    LONG GetCode();
    LONGLONG GetElapsed();

private:
    CRITICAL_SECTION m_lock;
    LONG m_code;          // -1 until the job ends, then the last completion event code
    LONGLONG m_elapsed;   // seconds, -1 until the job ends
};

// The progress record of a job, written under its lock by the job's progress thread.
class EncoderStatistics {
public:
    EncoderStatistics();
    ~EncoderStatistics();
    EncoderStatistics(const EncoderStatistics&) = delete;
    EncoderStatistics& operator=(const EncoderStatistics&) = delete;

    void SetTimeFormat(REFGUID format);
    void SetCounters(LONGLONG a, LONGLONG b);
    void SetCounterC(LONGLONG c);
    void SetCounterD(LONGLONG d);
    void SetElapsed(LONGLONG seconds);
    void SetFileName(LPCSTR name);

    GUID GetTimeFormat();
    void GetCounters(LONGLONG* a, LONGLONG* b, LONGLONG* c, LONGLONG* d);
    LONGLONG GetElapsed();
    CString GetFileName();

private:
    CRITICAL_SECTION m_lock;
    GUID m_timeFormat;
    LONGLONG m_counterA;
    LONGLONG m_counterB;
    LONGLONG m_counterC;
    LONGLONG m_reserved;
    LONGLONG m_counterD;
    LONGLONG m_elapsed;
    DWORD m_reserved2;
    CString m_fileName;
    CString m_second;     // never filled
};
