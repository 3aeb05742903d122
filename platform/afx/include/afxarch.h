// Archives of the MFC-compatible layer: CArchive (binary load/store through a CFile with
// its own buffer), CArchiveException and CMemFile. Included by afx.h.
//
// Numbers are stored little-endian in their natural width (int and LONG as 32 bits).
// A CString is stored as its length followed by its characters: one byte below 255,
// else 0xFF and 16 bits below 0xFFFE, else 0xFF 0xFFFF and 32 bits. Loading reads what
// the archive can still supply only: a length beyond the rest of the file ends the load
// with CArchiveException::endOfFile before anything is allocated.
#pragma once

#include "afx.h"

class CDocument;

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
        bufferFull
    };
    explicit CArchiveException(int cause = CArchiveException::none, LPCSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_strFileName(lpszArchiveName) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr);

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // nBufSize is the size of the archive's own buffer (at least 128 bytes are used);
    // lpBuf, when given, is used as that buffer instead of an allocated one.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
    CFile* GetFile() const { return m_pFile; }

    // Up to nMax bytes; fewer only at the end of the file.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Storing: the buffer goes to the file. Loading: the file is set back to the
    // archive's position (when it can seek) and the buffer is emptied.
    void Flush();
    // Flushes (storing) and detaches the file; the file itself stays open.
    void Close();
    // Detaches the file without flushing; never throws.
    void Abort();

    // Text lines ("\r\n" ends a line when written; "\n" or "\r\n" when read).
    void WriteString(LPCSTR lpsz);
    BOOL ReadString(CString& rString);
    LPSTR ReadString(LPSTR lpsz, UINT nMax);
    // Element counts of collections: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();

    // How many more bytes the archive can supply when loading, or -1 when the file
    // cannot tell (a stream).
    LONGLONG GetRemaining() const;

    CArchive& operator<<(BYTE by) { return WriteRaw(by); }
    CArchive& operator<<(char ch) { return WriteRaw(ch); }
    CArchive& operator<<(bool b) { return WriteRaw(BYTE(b ? 1 : 0)); }
    CArchive& operator<<(WORD w) { return WriteRaw(w); }
    CArchive& operator<<(short w) { return WriteRaw(w); }
    CArchive& operator<<(int i) { return WriteRaw(LONG(i)); }
    CArchive& operator<<(unsigned u) { return WriteRaw(DWORD(u)); }
    CArchive& operator<<(LONG l) { return WriteRaw(l); }
    CArchive& operator<<(DWORD dw) { return WriteRaw(dw); }
    CArchive& operator<<(LONGLONG n) { return WriteRaw(n); }
    CArchive& operator<<(ULONGLONG n) { return WriteRaw(n); }
    CArchive& operator<<(float f) { return WriteRaw(f); }
    CArchive& operator<<(double d) { return WriteRaw(d); }
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(LPCSTR psz) { return *this << CString(psz); }

    CArchive& operator>>(BYTE& by) { return ReadRaw(by); }
    CArchive& operator>>(char& ch) { return ReadRaw(ch); }
    CArchive& operator>>(bool& b) { BYTE v; ReadRaw(v); b = v != 0; return *this; }
    CArchive& operator>>(WORD& w) { return ReadRaw(w); }
    CArchive& operator>>(short& w) { return ReadRaw(w); }
    CArchive& operator>>(int& i) { LONG v; ReadRaw(v); i = int(v); return *this; }
    CArchive& operator>>(unsigned& u) { DWORD v; ReadRaw(v); u = unsigned(v); return *this; }
    CArchive& operator>>(LONG& l) { return ReadRaw(l); }
    CArchive& operator>>(DWORD& dw) { return ReadRaw(dw); }
    CArchive& operator>>(LONGLONG& n) { return ReadRaw(n); }
    CArchive& operator>>(ULONGLONG& n) { return ReadRaw(n); }
    CArchive& operator>>(float& f) { return ReadRaw(f); }
    CArchive& operator>>(double& d) { return ReadRaw(d); }
    CArchive& operator>>(CString& s);

    CDocument* m_pDocument = nullptr;
    BOOL m_bForceFlat = TRUE;

protected:
    template <class T> CArchive& WriteRaw(const T& v) { Write(&v, sizeof v); return *this; }
    template <class T> CArchive& ReadRaw(T& v) { ReadExact(&v, sizeof v); return *this; }
    // Exactly nBytes or CArchiveException::endOfFile.
    void ReadExact(void* lpBuf, UINT nBytes);
    void FillBuffer(UINT nBytesNeeded);
    [[noreturn]] void ThrowEnd() const;
    CString ArchiveName() const;

    UINT m_nMode;
    CFile* m_pFile;
    BYTE* m_lpBufStart;
    BYTE* m_lpBufCur;
    BYTE* m_lpBufMax;
    UINT m_nBufSize;
    BOOL m_bUserBuf;
    BOOL m_bEndOfFile = FALSE;   // the file gave less than asked for
};

// A file in memory. The block grows by nGrowBytes (malloc/realloc); a block handed to
// the constructor or Attach with nGrowBytes 0 has a fixed size and writing past it
// throws CMemoryException. Detach hands the block to the caller (free() it).
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    BYTE* Detach();

    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void LockRange(ULONGLONG, ULONGLONG) override { AfxThrowNotSupportedException(); }
    void UnlockRange(ULONGLONG, ULONGLONG) override { AfxThrowNotSupportedException(); }
    void Abort() override { Close(); }
    void Flush() override {}
    void Close() override;
    CFile* Duplicate() const override { AfxThrowNotSupportedException(); }

protected:
    virtual BYTE* Alloc(SIZE_T nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
    virtual void Free(BYTE* lpMem);
    virtual void GrowFile(SIZE_T dwNewLen);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition;
    SIZE_T m_nBufferSize;
    SIZE_T m_nFileSize;
    BYTE* m_lpBuffer;
    BOOL m_bAutoDelete;
};
