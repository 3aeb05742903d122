/*
 * Holds a single heap block whose sizing calls both go through NewBlock. That helper overwrites
 * the pointer, so Release must come first; a failed allocation therefore leaves the buffer empty
 * and usable.
 */
#include "DSFSimpleBuffer.h"
#include <new>

CDSFSimpleBuffer::~CDSFSimpleBuffer() { Release(); }

void CDSFSimpleBuffer::Release()
{
    delete[] m_pData;
    m_pData = NULL;
    m_cbCapacity = 0;
    m_cbUsed = 0;
}

HRESULT CDSFSimpleBuffer::NewBlock(UINT32 size)
{
    if (size == 0)
        return S_FALSE;
    m_pData = new (std::nothrow) BYTE[size];
    if (m_pData == NULL)
        return E_OUTOFMEMORY;
    m_cbCapacity = size;
    return S_OK;
}

HRESULT CDSFSimpleBuffer::Reserve(UINT32 size)
{
    if (m_pData != NULL && m_cbCapacity >= size) {
        m_cbUsed = 0;
        return S_OK;
    }
    Release();
    return NewBlock(size);
}

HRESULT CDSFSimpleBuffer::Allocate(UINT32 size)
{
    Release();
    return NewBlock(size);
}
