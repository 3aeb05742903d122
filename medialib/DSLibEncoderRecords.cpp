/*
 * Holds the values that encoding jobs and their owners pass between threads, and a growable list
 * of kinds looked up by id or position. Each result or statistics object carries its own critical
 * section, and its setters and getters take it for the length of one call. Values written by
 * separate calls can therefore be seen half updated as a group, while those written by one call
 * are seen together.
 */
#include "DSLibEncoderRecords.h"
#include "DSLibLock.h"

#include <cstring>
#include <new>

using dslib::Lock;

namespace {

} // namespace

// ---- CodecListEntry, CodecList -------------------------------------------------------------

CodecListEntry::CodecListEntry(LONG entryId, REFGUID entryClsid, LPCSTR entryName, LONG entryValue)
{
    // Zeroing first gives a null name an empty string; a long name is cut to 79 characters and a
    // terminator.
    Clear();
    id = entryId;
    clsid = entryClsid;
    if (entryName != nullptr)
        lstrcpynA(name, entryName, sizeof name);
    value = entryValue;
}

void CodecListEntry::Clear()
{
    memset(this, 0, sizeof(*this));
    id = -1;
}

HRESULT CodecList::Append(const CodecListEntry& entry)
{
    // The exception is turned into a result code here; a failed push_back leaves the list as it
    // was.
    try {
        m_entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CodecList::Get(int index, CodecListEntry* entry) const
{
    if (entry == nullptr)
        return E_POINTER;
    if (index < 0 || index >= Count())
        return E_FAIL;
    *entry = m_entries[(size_t)index];
    return S_OK;
}

HRESULT CodecList::Find(LONG id, int* index) const
{
    // Unset entries carry the id -1, so refusing negative ids keeps them from being found.
    if (id < 0 || m_entries.empty())
        return E_FAIL;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id) {
            if (index != nullptr)
                *index = (int)i;
            return S_OK;
        }
    return E_FAIL;
}

// ---- EncoderResult -------------------------------------------------------------------------

EncoderResult::EncoderResult() : m_code(-1), m_elapsed(-1) { InitializeCriticalSection(&m_lock); }
EncoderResult::~EncoderResult() { DeleteCriticalSection(&m_lock); }

void EncoderResult::SetCode(LONG code)
{
    Lock lock(&m_lock);
    m_code = code;
}

void EncoderResult::SetElapsed(LONGLONG seconds)
{
    // A 64-bit store may take two writes on a 32-bit platform; the lock keeps a reader from seeing
    // half of one.
    Lock lock(&m_lock);
    m_elapsed = seconds;
}

LONG EncoderResult::GetCode()
{
    Lock lock(&m_lock);
    return m_code;
}

LONGLONG EncoderResult::GetElapsed()
{
    Lock lock(&m_lock);
    return m_elapsed;
}

// ---- EncoderStatistics ---------------------------------------------------------------------

EncoderStatistics::EncoderStatistics()
    : m_timeFormat(GUID_NULL), m_counterA(0), m_counterB(0), m_counterC(0), m_reserved(0), m_counterD(0), m_elapsed(0),
      m_reserved2(0)
{
    InitializeCriticalSection(&m_lock);
}

EncoderStatistics::~EncoderStatistics() { DeleteCriticalSection(&m_lock); }

void EncoderStatistics::SetTimeFormat(REFGUID format)
{
    Lock lock(&m_lock);
    m_timeFormat = format;
}

void EncoderStatistics::SetCounters(LONGLONG a, LONGLONG b)
{
    // Both counters change under one lock, so GetCounters cannot pair a new a with an old b.
    Lock lock(&m_lock);
    m_counterA = a;
    m_counterB = b;
}

void EncoderStatistics::SetCounterC(LONGLONG c)
{
    Lock lock(&m_lock);
    m_counterC = c;
}

void EncoderStatistics::SetCounterD(LONGLONG d)
{
    Lock lock(&m_lock);
    m_counterD = d;
}

void EncoderStatistics::SetElapsed(LONGLONG seconds)
{
    Lock lock(&m_lock);
    m_elapsed = seconds;
}

void EncoderStatistics::SetFileName(LPCSTR name)
{
    Lock lock(&m_lock);
    m_fileName = name != nullptr ? name : "";
}

GUID EncoderStatistics::GetTimeFormat()
{
    Lock lock(&m_lock);
    return m_timeFormat;
}

void EncoderStatistics::GetCounters(LONGLONG* a, LONGLONG* b, LONGLONG* c, LONGLONG* d)
{
    Lock lock(&m_lock);
    if (a != nullptr)
        *a = m_counterA;
    if (b != nullptr)
        *b = m_counterB;
    if (c != nullptr)
        *c = m_counterC;
    if (d != nullptr)
        *d = m_counterD;
}

LONGLONG EncoderStatistics::GetElapsed()
{
    Lock lock(&m_lock);
    return m_elapsed;
}

CString EncoderStatistics::GetFileName()
{
    // The returned copy is built before the lock is released.
    Lock lock(&m_lock);
    return m_fileName;
}
