// CArchive and CArchiveException.
#include "afx.h"
#include "readline.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

// Buffers binary data between its callers and a CFile, in one direction per archive. When loading,
// m_lpBufCur moves through the data up to m_lpBufMax and FillBuffer fetches more; when storing, it
// moves through free room up to that same pointer and Flush writes the filled part out. Strings
// and counts add length prefixes on top, and string data that ends early raises an archive
// exception. The archive does not own the file, which must outlive its use. Call Close before
// destruction if write errors matter, because the destructor swallows them.
IMPLEMENT_DYNAMIC(CArchiveException, CException)

BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    // Indexed by the cause code, so the order must match the cause values, with bufferFull last.
    // Codes outside that range use the text of genericException.
    static const char* const texts[] = {
        "Kein Fehler beim Archiv „%1“.",
        "Unbekannter Fehler beim Archiv „%1“.",
        "In das Archiv „%1“ kann nicht geschrieben werden, es wird gelesen.",
        "Unerwartetes Dateiende beim Lesen von „%1“.",
        "Aus dem Archiv „%1“ kann nicht gelesen werden, es wird geschrieben.",
        "„%1“ hat ein ungültiges Format.",
        "„%1“ enthält ein unerwartetes Objekt.",
        "„%1“ enthält ein Objekt mit ungültigem Schema.",
        "Der Puffer des Archivs „%1“ ist voll.",
    };
    int cause = m_cause >= 0 && m_cause <= bufferFull ? m_cause : genericException;
    CString text;
    LPCSTR name = m_strFileName.IsEmpty() ? "unbekannt" : (LPCSTR)m_strFileName;
    AfxFormatStrings(text, texts[cause], &name, 1);
    // Without a buffer the result is FALSE, though the help context has already been set to 0.
    if (!lpszError || !nMaxError)
        return FALSE;
    lstrcpynA(lpszError, text, int(nMaxError));
    return TRUE;
}

void AFXAPI AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}

// ---- CArchive ------------------------------------------------------------------------
namespace {
const UINT kMinBuffer = 128;
const UINT kChunk = 64 * 1024;  // strings from a stream of unknown length grow by this
}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_nMode(nMode), m_pFile(pFile), m_nBufSize(std::max<UINT>(kMinBuffer, nBufSize > 0 ? UINT(nBufSize) : 0)),
      m_bUserBuf(lpBuf != nullptr)
{
    if (!m_pFile)
        AfxThrowInvalidArgException();
    m_lpBufStart = m_bUserBuf ? static_cast<BYTE*>(lpBuf) : new BYTE[m_nBufSize];
    // The minimum of 128 bytes holds for the archive's own buffer only. A caller's buffer of 50
    // bytes must stay at 50, or writes would run past its end.
    if (m_bUserBuf && nBufSize > 0)
        m_nBufSize = UINT(nBufSize);
    m_lpBufCur = m_lpBufStart;
    // Storing: the free room ends at m_lpBufMax. Loading: the data ends there.
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CArchive::~CArchive()
{
    // An exception must not leave a destructor, so errors from Close are dropped here. After Close
    // or Abort m_pFile is null and nothing more is written.
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
    if (!m_bUserBuf)
        delete[] m_lpBufStart;
}

CString CArchive::ArchiveName() const
{
    if (!m_pFile)
        return CString();
    try {
        return m_pFile->GetFilePath();
    } catch (CException* e) {
        e->Delete();
        return CString();
    }
}

void CArchive::ThrowEnd() const
{
    AfxThrowArchiveException(CArchiveException::endOfFile, ArchiveName());
}

// Counts the unread buffer plus the rest of the file, or gives -1 where no size is known, as for a
// pipe. With 100 bytes unread, a length of 1000 and the file position at 400, the result is 700.
LONGLONG CArchive::GetRemaining() const
{
    if (!m_pFile || !IsLoading())
        return -1;
    LONGLONG buffered = m_lpBufMax - m_lpBufCur;
    bool sized = m_pFile->IsKindOf(RUNTIME_CLASS(CMemFile));
    if (!sized && m_pFile->m_hFile != CFile::hFileNull && m_pFile->m_hFile)
        sized = GetFileType(m_pFile->m_hFile) == FILE_TYPE_DISK;
    if (!sized)
        return -1;
    try {
        ULONGLONG len = m_pFile->GetLength(), pos = m_pFile->GetPosition();
        return buffered + (len > pos ? LONGLONG(len - pos) : 0);
    } catch (CException* e) {
        e->Delete();
        return -1;
    }
}

void CArchive::FillBuffer(UINT nBytesNeeded)
{
    // Keeps what is still buffered, then reads up to the buffer's size.
    UINT kept = UINT(m_lpBufMax - m_lpBufCur);
    if (kept && m_lpBufCur != m_lpBufStart)
        std::memmove(m_lpBufStart, m_lpBufCur, kept);
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + kept;
    // Repeats because one read may deliver less than asked. It asks for all the free room, so a
    // small request usually fills the buffer; a read of 0 bytes marks the end and stops the loop.
    while (UINT(m_lpBufMax - m_lpBufStart) < std::min(nBytesNeeded, m_nBufSize) && !m_bEndOfFile) {
        UINT room = m_nBufSize - UINT(m_lpBufMax - m_lpBufStart);
        UINT got = m_pFile->Read(m_lpBufMax, room);
        if (got == 0)
            m_bEndOfFile = TRUE;
        m_lpBufMax += got;
    }
}

// May return less than nMax, but only at the end of the file; ReadExact turns that into an
// exception.
UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException);
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, ArchiveName());
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax) {
        UINT avail = UINT(m_lpBufMax - m_lpBufCur);
        if (avail) {
            UINT n = std::min(avail, nMax - done);
            std::memcpy(out + done, m_lpBufCur, n);
            m_lpBufCur += n;
            done += n;
            continue;
        }
        if (m_bEndOfFile)
            break;
        UINT want = nMax - done;
        if (want >= m_nBufSize) {
            // Large blocks go straight from the file.
            UINT got = m_pFile->Read(out + done, want);
            if (got == 0)
                m_bEndOfFile = TRUE;
            done += got;
        } else {
            FillBuffer(want);
        }
    }
    return done;
}

void CArchive::ReadExact(void* lpBuf, UINT nBytes)
{
    if (Read(lpBuf, nBytes) != nBytes)
        ThrowEnd();
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException);
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, ArchiveName());
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    while (nMax) {
        UINT room = UINT(m_lpBufMax - m_lpBufCur);
        if (room == 0) {
            Flush();
            continue;
        }
        // Going past the buffer is allowed only when it is empty, or the bytes would change order.
        // With 50 of 128 bytes used, a write of 300 first fills 78 and flushes, then sends the
        // other 222 directly.
        if (m_lpBufCur == m_lpBufStart && nMax >= m_nBufSize) {
            m_pFile->Write(in, nMax);
            return;
        }
        UINT n = std::min(room, nMax);
        std::memcpy(m_lpBufCur, in, n);
        m_lpBufCur += n;
        in += n;
        nMax -= n;
    }
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring()) {
        if (m_lpBufCur != m_lpBufStart)
            m_pFile->Write(m_lpBufStart, UINT(m_lpBufCur - m_lpBufStart));
        m_pFile->Flush();
        m_lpBufCur = m_lpBufStart;
        return;
    }
    // The file stands ahead of the reader by the bytes still unread, so it is moved back by that
    // many where its size is known.
    LONGLONG unread = m_lpBufMax - m_lpBufCur;
    if (unread && GetRemaining() >= 0)
        m_pFile->Seek(-unread, CFile::current);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
    m_bEndOfFile = FALSE;
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    if (IsStoring() && m_lpBufCur != m_lpBufStart) {
        // Written out before the file is let go, so a failure still reaches the caller.
        UINT n = UINT(m_lpBufCur - m_lpBufStart);
        // The buffer and m_pFile are cleared before the write. If it throws, the destructor finds
        // no file and does not try the same data again.
        m_lpBufCur = m_lpBufStart;
        CFile* f = m_pFile;
        m_pFile = nullptr;
        f->Write(m_lpBufStart, n);
        f->Flush();
        return;
    }
    if (IsStoring())
        m_pFile->Flush();
    m_pFile = nullptr;
}

// Drops the buffered data and the file without writing, so the destructor has nothing left to
// flush.
void CArchive::Abort()
{
    m_pFile = nullptr;
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

// ---- strings, counts and lines ----------------------------------------------------------
CArchive& CArchive::operator<<(const CString& s)
{
    // A length of 254 takes one byte; 255 takes 0xFF and a WORD. 0xFFFE as a WORD is kept free as
    // the mark for UTF-16 strings, so a length of 65534 already moves on to the DWORD form.
    ULONGLONG len = ULONGLONG(s.GetLength());
    if (len < 0xFF) {
        *this << BYTE(len);
    } else if (len < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(len);
    } else if (len < 0xFFFFFFFF) {
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(len);
    } else {
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(0xFFFFFFFF) << len;
    }
    Write(s.GetString(), UINT(len));
    return *this;
}

CArchive& CArchive::operator>>(CString& s)
{
    // Length prefix; 0xFF 0xFFFE marks a string of UTF-16 characters (then the length
    // counts characters and follows again).
    bool wide = false;
    ULONGLONG len = 0;
    // A second round happens only after the UTF-16 mark, to read the real length that follows it.
    for (int round = 0; round < 2; ++round) {
        BYTE b;
        *this >> b;
        len = b;
        if (b == 0xFF) {
            WORD w;
            *this >> w;
            len = w;
            if (w == 0xFFFE && !wide) {
                wide = true;
                continue;
            }
            if (w == 0xFFFF) {
                DWORD dw;
                *this >> dw;
                len = dw;
                if (dw == 0xFFFFFFFF)
                    *this >> len;
            }
        }
        break;
    }
    ULONGLONG bytes = wide ? len * 2 : len;
    // Keeps the length and its double within an int, as the conversions below need. A huge length
    // may have wrapped in the doubling above, but it is refused here before bytes is used.
    if (len > ULONGLONG(INT_MAX) / 2)
        ThrowEnd();
    LONGLONG remaining = GetRemaining();
    // A damaged length is refused before any memory is taken, if the rest of the file is known.
    if (remaining >= 0 && bytes > ULONGLONG(remaining))
        ThrowEnd();
    std::vector<BYTE> data;
    // The block is taken in chunks, so a stream that ends early costs no more memory
    // than it delivered.
    while (data.size() < bytes) {
        size_t n = size_t(std::min<ULONGLONG>(bytes - data.size(), remaining >= 0 ? bytes : kChunk));
        size_t at = data.size();
        data.resize(at + n);
        ReadExact(data.data() + at, UINT(n));
    }
    if (!wide) {
        s = CString(reinterpret_cast<LPCSTR>(data.data()), int(len));
        return *this;
    }
    std::wstring w(reinterpret_cast<const wchar_t*>(data.data()), size_t(len));
    // The first call only measures the text in the ANSI code page; the second converts it.
    int n = WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string a(size_t(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, w.data(), int(w.size()), a.data(), n, nullptr, nullptr);
    s = CString(a);
    return *this;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // 0xFFFF announces a longer form, so 65534 is stored as a WORD, while 65535 becomes the mark
    // and a DWORD. ReadCount goes through the same steps.
    if (dwCount < 0xFFFF) {
        *this << WORD(dwCount);
    } else {
        *this << WORD(0xFFFF);
        if (dwCount < 0xFFFFFFFF) {
            *this << DWORD(dwCount);
        } else {
            *this << DWORD(0xFFFFFFFF) << ULONGLONG(dwCount);
        }
    }
}

DWORD_PTR CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD dw;
    *this >> dw;
    if (dw != 0xFFFFFFFF)
        return dw;
    ULONGLONG n;
    *this >> n;
    return DWORD_PTR(n);
}

// Writes the characters alone, with no length, terminator or line end; null writes nothing.
void CArchive::WriteString(LPCSTR lpsz)
{
    if (lpsz)
        Write(lpsz, UINT(std::strlen(lpsz)));
}

LPSTR CArchive::ReadString(LPSTR lpsz, UINT nMax)
{
    return ReadLineInto(*this, lpsz, nMax);
}

BOOL CArchive::ReadString(CString& rString)
{
    rString.Empty();
    std::string line;
    char c;
    bool any = false;
    // The line end is not returned, and a carriage return before it is removed as well. An empty
    // line gives TRUE with an empty string; FALSE means there was nothing left to read.
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = CString(line);
    return any;
}
