/*
 * Queues bytes in one growing block: added at the back, taken from the front. Append allocates
 * just what the new total needs, RemoveFront moves the rest down, and Assign empties and refills
 * under one hold of the lock. Pointer, capacity and used count belong together and change under
 * m_lock.
 */
#include "HttpLockedBuffer.h"

#include <climits>

#include <cstring>
#include <new>

CHttpLockedBuffer::CHttpLockedBuffer(long capacity)
{
    InitializeCriticalSection(&m_lock);
    if (capacity > 0)
    {
        // A failed allocation leaves capacity 0, and the first Append tries again.
        m_data = new (std::nothrow) uint8_t[capacity];
        if (m_data)
            m_capacity = capacity;
    }
}

CHttpLockedBuffer::~CHttpLockedBuffer()
{
    delete[] m_data;
    DeleteCriticalSection(&m_lock);
}

HRESULT CHttpLockedBuffer::Append(const void* bytes, long count)
{
    if (!bytes)
        return E_POINTER;
    if (count < 0)
        return E_INVALIDARG;
    if (count == 0)
        return S_FALSE;
    EnterCriticalSection(&m_lock);
    HRESULT hr = S_OK;
    // With capacity 100 and 80 used, 20 bytes still fit, while 30 allocate exactly 110.
    if (count > m_capacity - m_used)
    {
        // Counted in 64 bits: the sum of two longs may not fit one.
        const int64_t need = int64_t(m_used) + int64_t(count);
        uint8_t* grown = need <= int64_t(LONG_MAX) ? new (std::nothrow) uint8_t[size_t(need)] : nullptr;
        if (!grown)
        {
            // Without memory the bytes held so far go too; the buffer is left empty but usable.
            delete[] m_data;
            m_data = nullptr;
            m_capacity = 0;
            m_used = 0;
            hr = E_OUTOFMEMORY;
        }
        else
        {
            if (m_used)
                std::memcpy(grown, m_data, m_used);
            delete[] m_data;
            m_data = grown;
            m_capacity = need;
        }
    }
    if (hr == S_OK)
    {
        std::memcpy(m_data + m_used, bytes, count);
        m_used += count;
    }
    LeaveCriticalSection(&m_lock);
    return hr;
}

HRESULT CHttpLockedBuffer::RemoveFront(long count)
{
    EnterCriticalSection(&m_lock);
    HRESULT hr = S_OK;
    if (m_used == 0 || count == m_used)
    {
        m_used = 0;   // removing everything leaves the buffer empty
        hr = S_FALSE;
    }
    else if (count < 0 || count > m_used)
        hr = E_INVALIDARG;
    else
    {
        // The ranges overlap when more stays than goes, hence memmove: removing 10 of 50 moves 40
        // bytes down.
        std::memmove(m_data, m_data + count, m_used - count);
        m_used -= count;
    }
    LeaveCriticalSection(&m_lock);
    return hr;
}

void CHttpLockedBuffer::Clear()
{
    EnterCriticalSection(&m_lock);
    m_used = 0;
    LeaveCriticalSection(&m_lock);
}

long CHttpLockedBuffer::Size() const
{
    EnterCriticalSection(&m_lock);
    long n = m_used;
    LeaveCriticalSection(&m_lock);
    return n;
}

long CHttpLockedBuffer::Capacity() const
{
    EnterCriticalSection(&m_lock);
    long n = m_capacity;
    LeaveCriticalSection(&m_lock);
    return n;
}

HRESULT CHttpLockedBuffer::Assign(const void* bytes, long count)
{
    EnterCriticalSection(&m_lock);
    m_used = 0;
    // Append enters m_lock again, which a critical section allows its owning thread, so no other
    // locked call comes in between.
    HRESULT hr = count > 0 ? Append(bytes, count) : S_OK;
    LeaveCriticalSection(&m_lock);
    return hr;
}
