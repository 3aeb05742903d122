// CMemFile: a file in a block of memory.
#include "afx.h"

#include <cstdlib>
#include <cstring>

// Implements the CFile operations on a block of memory that is either allocated here or supplied
// through Attach. Position, file size and buffer size are kept apart: Write and SetLength enlarge
// the buffer through GrowFile when needed, and Read stops at the file size. m_bAutoDelete records
// whether the block is freed by this object or belongs to the caller.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr),
      m_bAutoDelete(TRUE)
{
}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_nGrowBytes(0), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr), m_bAutoDelete(TRUE)
{
    // The initialisers must come first, since Attach frees any block it finds.
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer)
        Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_nBufferSize = nBufferSize;
    // A fixed block is a file of its whole size; a growing one starts empty.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_lpBuffer = lpBuffer;
    m_bAutoDelete = FALSE;
}

// The block now belongs to the caller, who must release it in the way that matches Alloc.
BYTE* CMemFile::Detach()
{
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    return p;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes) { return static_cast<BYTE*>(std::malloc(nBytes)); }
BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes) { return static_cast<BYTE*>(std::realloc(lpMem, nBytes)); }
void CMemFile::Free(BYTE* lpMem) { std::free(lpMem); }

void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    // A step of 0 marks a fixed block.
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    SIZE_T newSize = m_nBufferSize;
    // Grows in whole steps: from 0 with a step of 1024, a need of 1500 gives 2048.
    while (newSize < dwNewLen)
        newSize += m_nGrowBytes;
    BYTE* p = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    if (!p)
        AfxThrowMemoryException();
    // Only a block allocated from nothing becomes ours. An attached one stays the caller's, though
    // Realloc may have moved it.
    if (!m_lpBuffer)
        m_bAutoDelete = TRUE;
    m_lpBuffer = p;
    m_nBufferSize = newSize;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? LONGLONG(m_nPosition) : LONGLONG(m_nFileSize);
    LONGLONG pos = base + lOff;
    if (nFrom > end || pos < 0)
        AfxThrowFileException(CFileException::badSeek);
    // A position past the end is allowed; the file grows only when something is written there.
    m_nPosition = SIZE_T(pos);
    return ULONGLONG(m_nPosition);
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    if (dwNewLen > m_nBufferSize)
        GrowFile(SIZE_T(dwNewLen));
    // Shrinking keeps the buffer but pulls the position back to the new end.
    if (dwNewLen < m_nPosition)
        m_nPosition = SIZE_T(dwNewLen);
    m_nFileSize = SIZE_T(dwNewLen);
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    // Also keeps the unsigned subtraction below from wrapping when the position is past the end.
    if (m_nPosition >= m_nFileSize || nCount == 0)
        return 0;
    SIZE_T n = m_nFileSize - m_nPosition;
    if (n > nCount)
        n = nCount;
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return UINT(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    SIZE_T end = m_nPosition + nCount;
    // Must come before any address is formed, since growing can move the buffer.
    if (end > m_nBufferSize)
        GrowFile(end);
    // Writing past the end after a seek leaves the gap zeroed.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    // With size 4 and position 10, writing 2 bytes zeroes 4 to 9, fills 10 and 11 and makes the
    // size 12.
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}
