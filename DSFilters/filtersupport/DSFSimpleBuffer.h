// CDSFSimpleBuffer: one heap block with its capacity and a used-size field that the
// buffer's users keep.
#pragma once
#include <windows.h>

class CDSFSimpleBuffer {
public:
    CDSFSimpleBuffer() : m_pData(NULL), m_cbCapacity(0), m_cbUsed(0) {}
    virtual ~CDSFSimpleBuffer();
    CDSFSimpleBuffer(const CDSFSimpleBuffer&) = delete;
    CDSFSimpleBuffer& operator=(const CDSFSimpleBuffer&) = delete;

    // Room for size bytes: a large enough block is kept with its contents; otherwise a new
    // block of exactly size bytes. S_FALSE for 0 bytes without a block, E_OUTOFMEMORY.
    HRESULT Reserve(UINT32 size);
    // Always a new block of exactly size bytes (none for 0, S_FALSE).
    HRESULT Allocate(UINT32 size);

    BYTE* GetData() const { return m_pData; }
    UINT32 GetCapacity() const { return m_cbCapacity; }
    UINT32 GetUsedSize() const { return m_cbUsed; }
    void SetUsedSize(UINT32 cb) { m_cbUsed = cb; }

    BYTE* m_pData;
    UINT32 m_cbCapacity;
    UINT32 m_cbUsed;

private:
    void Release();
    HRESULT NewBlock(UINT32 size);
};
