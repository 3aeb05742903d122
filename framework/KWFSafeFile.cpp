// A CFile whose operations never throw, and unpacking of gzip files.
#include "KWFSafeFile.h"
#include "KWFFileTool.h"
#include "KWFGunzip.h"

CKWFSafeFile::~CKWFSafeFile()
{
    // CFile's destructor closes the handle; it must not throw out of here either.
    try {
        // Closing here leaves CFile's destructor no open handle to act on.
        if (m_hFile != hFileNull)
            CFile::Abort();
    } catch (CException* e) {
        e->Delete();
    }
    KeepException(nullptr);
}

// Takes ownership of the exception and frees the one kept before; null just clears. A successful
// operation does not clear it, so after a series of calls it still tells that one of them failed.
void CKWFSafeFile::KeepException(CException* e)
{
    if (m_pLastException)
        m_pLastException->Delete();
    m_pLastException = e;
}

BOOL CKWFSafeFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    try {
        // CFile::Open reports an ordinary failure by FALSE and pError rather than by throwing, so
        // GetLastException can stay null after a failed open.
        return CFile::Open(lpszFileName, nOpenFlags, pError);
    } catch (CException* e) {
        KeepException(e);
        return FALSE;
    }
}

UINT CKWFSafeFile::Read(void* lpBuf, UINT nCount)
{
    try {
        return CFile::Read(lpBuf, nCount);
    } catch (CException* e) {
        KeepException(e);
        // End of file gives 0 as well; GetLastException tells the two apart.
        return 0;
    }
}

void CKWFSafeFile::Write(const void* lpBuf, UINT nCount)
{
    try {
        CFile::Write(lpBuf, nCount);
    } catch (CException* e) {
        KeepException(e);
    }
}

ULONGLONG CKWFSafeFile::Seek(LONGLONG lOff, UINT nFrom)
{
    try {
        return CFile::Seek(lOff, nFrom);
    } catch (CException* e) {
        KeepException(e);
        // All bits set marks failure, since 0 is a valid position.
        return (ULONGLONG)-1;
    }
}

ULONGLONG CKWFSafeFile::GetPosition()
{
    try {
        return CFile::GetPosition();
    } catch (CException* e) {
        KeepException(e);
        return 0;
    }
}

void CKWFSafeFile::Abort()
{
    try {
        CFile::Abort();
    } catch (CException* e) {
        KeepException(e);
    }
}

void CKWFSafeFile::Flush()
{
    try {
        CFile::Flush();
    } catch (CException* e) {
        KeepException(e);
    }
}

void CKWFSafeFile::Close()
{
    try {
        CFile::Close();
    } catch (CException* e) {
        KeepException(e);
    }
}

int GunzipFile(LPCSTR gzipPath, LPCSTR outputPath, ULONGLONG maxOutputBytes)
{
    if (!gzipPath || !*gzipPath || !outputPath || !*outputPath)
        return KWF_GUNZIP_OPEN_FAILED;

    // Unpack beside the target under a reserved name; the target is replaced only
    // after the whole stream was read, so no partial output is ever left behind.
    CString folder = GetPathPart(outputPath, 3);
    if (folder.IsEmpty())
        folder = ".\\";
    else if (folder.Right(1) != "\\" && folder.Right(1) != "/")
        folder += "\\";
    CString partPath = CKWFFileTool::GetTempFileName("part", folder, "~gz");
    if (partPath.IsEmpty())
        return KWF_GUNZIP_OPEN_FAILED;

    CKWFSafeFile out;
    if (!out.Open(partPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        DeleteFileA(partPath);
        return KWF_GUNZIP_OPEN_FAILED;
    }
    gzFile in = gzopen(gzipPath, "rb");
    if (!in) {
        out.Close();
        DeleteFileA(partPath);
        return KWF_GUNZIP_OPEN_FAILED;
    }
    // The callback returns false once a write has failed, which KeepException has recorded, as
    // Write itself returns nothing.
    const bool read = KWFGunzipStream(in, maxOutputBytes, [&](const char* data, unsigned size) {
        out.Write(data, size);
        return out.GetLastException() == nullptr;
    });
    int result = read ? KWF_GUNZIP_OK : KWF_GUNZIP_DATA_ERROR;
    // The file is closed before its exception is checked, so that an error in closing also counts,
    // and before the move, which could fail on a file still open.
    out.Close();
    if (out.GetLastException())
        result = KWF_GUNZIP_DATA_ERROR;

    // Both names lie in one folder, so the move is a rename on one volume and needs no
    // MOVEFILE_COPY_ALLOWED. If it fails, the part file is deleted below.
    if (result == KWF_GUNZIP_OK && !MoveFileExA(partPath, outputPath, MOVEFILE_REPLACE_EXISTING))
        result = KWF_GUNZIP_OPEN_FAILED;
    if (result != KWF_GUNZIP_OK)
        DeleteFileA(partPath);
    return result;
}
