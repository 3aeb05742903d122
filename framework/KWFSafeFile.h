// A CFile whose operations never throw, and unpacking of gzip files.
#pragma once

#include <afx.h>

class CKWFSafeFile : public CFile {
public:
    CKWFSafeFile() = default;
    ~CKWFSafeFile() override;
    CKWFSafeFile(const CKWFSafeFile&) = delete;
    CKWFSafeFile& operator=(const CKWFSafeFile&) = delete;

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    using CFile::GetPosition;
    virtual ULONGLONG GetPosition();
    void Abort() override;
    void Flush() override;
    void Close() override;

    // The exception caught last (owned by this object), or null.
    CException* GetLastException() const { return m_pLastException; }

private:
    void KeepException(CException* e);

    CException* m_pLastException = nullptr;
};

// Results of GunzipFile.
enum : int {
    KWF_GUNZIP_OK = 0,
    KWF_GUNZIP_OPEN_FAILED = 512,
    KWF_GUNZIP_DATA_ERROR = 2048,
};

// Largest output GunzipFile writes unless the caller names another limit.
constexpr ULONGLONG KWF_GUNZIP_DEFAULT_LIMIT = 64ull * 1024 * 1024;

// Unpacks a gzip file (or copies a file that is not gzip data) into outputPath.
// The output appears only when the whole input was unpacked within the size limit;
// on failure a file already at outputPath stays as it was.
int GunzipFile(LPCSTR gzipPath, LPCSTR outputPath, ULONGLONG maxOutputBytes = KWF_GUNZIP_DEFAULT_LIMIT);
