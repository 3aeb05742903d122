// CString.
#include "afx.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Implements an ANSI string over a single std::string, with int positions and -1 for "not found"
// at its interface. Null pointers are mostly taken as empty text, and out-of-range positions are
// clamped or give an empty or unchanged result instead of an exception. Formatting funnels into
// FormatV, and string table loading into one LoadString that converts from UTF-16. Direct buffer
// access works in pairs: GetBuffer may pad the string, and ReleaseBuffer must follow to set its
// real length. The closing functions fill numbered inserts in a template.
CString::CString(LPCSTR psz)
{
    // IS_INTRESOURCE holds when only the low 16 bits are used, so MAKEINTRESOURCE(100) loads
    // string 100. The test comes first because the plain assignment would read the ID as an
    // address.
    if (psz && IS_INTRESOURCE(psz))
        LoadString(UINT(reinterpret_cast<ULONG_PTR>(psz)));
    else if (psz)
        m_s = psz;
}

CString::CString(LPCWSTR pwsz)
{
    if (!pwsz || !*pwsz)
        return;
    // A length of -1 makes the count include the terminator: "abc" gives 4 in a single-byte code
    // page, and the final resize cuts it to 3.
    int n = WideCharToMultiByte(CP_ACP, 0, pwsz, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        m_s.resize(size_t(n));
        WideCharToMultiByte(CP_ACP, 0, pwsz, -1, m_s.data(), n, nullptr, nullptr);
        m_s.resize(size_t(n) - 1);
    }
}

std::wstring CString::ToWide() const
{
    std::wstring w;
    if (m_s.empty())
        return w;
    int n = MultiByteToWideChar(CP_ACP, 0, m_s.data(), int(m_s.size()), nullptr, 0);
    w.resize(size_t(n));
    MultiByteToWideChar(CP_ACP, 0, m_s.data(), int(m_s.size()), w.data(), n);
    return w;
}

// ---- comparison ----------------------------------------------------------------------
int CString::Compare(LPCSTR psz) const
{
    return std::strcmp(m_s.c_str(), psz ? psz : "");
}

int CString::CompareNoCase(LPCSTR psz) const
{
    return lstrcmpiA(m_s.c_str(), psz ? psz : "") ;
}

int CString::Collate(LPCSTR psz) const
{
    // Orders by the user's locale, while Compare goes by byte value. The two can disagree, so
    // sorting and searching must use the same one.
    return lstrcmpA(m_s.c_str(), psz ? psz : "");
}

int CString::CollateNoCase(LPCSTR psz) const
{
    return lstrcmpiA(m_s.c_str(), psz ? psz : "");
}

// ---- extraction ----------------------------------------------------------------------
CString CString::Mid(int nFirst) const
{
    // A start past the end gives a negative count, which the other overload turns into an empty
    // string.
    return Mid(nFirst, GetLength() - std::max(nFirst, 0));
}

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    int len = GetLength();
    if (nFirst >= len)
        return CString();
    // Compared by subtraction because nFirst + nCount could overflow when nCount is near INT_MAX.
    // Mid(3, 10) on "Hello" is cut to 2 characters and gives "lo".
    if (nCount > len - nFirst)
        nCount = len - nFirst;
    return CString(m_s.substr(size_t(nFirst), size_t(nCount)));
}

CString CString::Left(int nCount) const
{
    if (nCount <= 0)
        return CString();
    return CString(m_s.substr(0, size_t(nCount)));
}

CString CString::Right(int nCount) const
{
    int len = GetLength();
    if (nCount <= 0)
        return CString();
    // Keeps the subtraction below from going negative, which would make substr throw.
    if (nCount >= len)
        return *this;
    return CString(m_s.substr(size_t(len - nCount)));
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const
{
    size_t n = std::strspn(m_s.c_str(), pszCharSet ? pszCharSet : "");
    return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(LPCSTR pszCharSet) const
{
    size_t n = std::strcspn(m_s.c_str(), pszCharSet ? pszCharSet : "");
    return CString(m_s.substr(0, n));
}

CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const
{
    if (iStart < 0 || iStart >= GetLength() || !pszTokens) {
        // Without delimiters the rest of the string is one token. Setting iStart past the end
        // makes the next call finish with -1.
        if (!pszTokens && iStart >= 0 && iStart < GetLength()) {
            CString r = Mid(iStart);
            iStart = GetLength() + 1;
            return r;
        }
        iStart = -1;
        return CString();
    }
    const char* base = m_s.c_str();
    const char* p = base + iStart;
    p += std::strspn(p, pszTokens);
    if (!*p) {
        iStart = -1;
        return CString();
    }
    // For ",a,,b" split at commas from 0, "a" is found at 1 and iStart becomes 3; the next call
    // finds "b" at 4 and sets 6, and the third returns empty with -1. Runs of delimiters yield no
    // empty tokens.
    size_t n = std::strcspn(p, pszTokens);
    CString r(p, int(n));
    iStart = int(p - base) + int(n) + 1;
    return r;
}

// ---- editing -------------------------------------------------------------------------
CString& CString::MakeUpper()
{
    if (!m_s.empty())
        CharUpperBuffA(m_s.data(), DWORD(m_s.size()));
    return *this;
}

CString& CString::MakeLower()
{
    if (!m_s.empty())
        CharLowerBuffA(m_s.data(), DWORD(m_s.size()));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

static bool isBlank(char c)
{
    // A fixed set, unlike isspace, which depends on the locale and is undefined for negative char
    // values other than EOF.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && isBlank(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_s.size();
    while (n && isBlank(m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets)
{
    if (pszTargets && *pszTargets) {
        size_t i = m_s.find_first_not_of(pszTargets);
        m_s.erase(0, i == std::string::npos ? m_s.size() : i);
    }
    return *this;
}

CString& CString::TrimRight(LPCSTR pszTargets)
{
    if (pszTargets && *pszTargets) {
        // The last character to keep: "xxabxx" trimmed of x gives 3, so 4 characters stay. npos
        // means that every character is a target, and the string becomes empty.
        size_t i = m_s.find_last_not_of(pszTargets);
        m_s.resize(i == std::string::npos ? 0 : i + 1);
    }
    return *this;
}

CString& CString::TrimLeft(char chTarget)
{
    size_t i = m_s.find_first_not_of(chTarget);
    m_s.erase(0, i == std::string::npos ? m_s.size() : i);
    return *this;
}

CString& CString::TrimRight(char chTarget)
{
    size_t i = m_s.find_last_not_of(chTarget);
    m_s.resize(i == std::string::npos ? 0 : i + 1);
    return *this;
}

// Trimming the right end first leaves fewer characters to shift when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

int CString::Replace(char chOld, char chNew)
{
    int n = 0;
    if (chOld == chNew)
        return 0;
    for (char& c : m_s)
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(LPCSTR pszOld, LPCSTR pszNew)
{
    // An empty search text would match without advancing, and the loop below would not end.
    if (!pszOld || !*pszOld)
        return 0;
    const size_t oldLen = std::strlen(pszOld);
    const std::string repl(pszNew ? pszNew : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    // Copies into out and resumes after each hit in the source, so replacement text is not
    // searched again: "a" to "aa" in "aaa" gives six letters and a count of 3. m_s stays untouched
    // until the swap.
    for (;;) {
        size_t hit = m_s.find(pszOld, pos, oldLen);
        if (hit == std::string::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out += repl;
        pos = hit + oldLen;
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::string::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return int(before - m_s.size());
}

int CString::Insert(int nIndex, char ch)
{
    // Out-of-range positions are pulled in: -3 inserts at the front, and 99 in a short string
    // appends.
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_s.insert(size_t(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz)
{
    nIndex = std::clamp(nIndex, 0, GetLength());
    if (psz)
        m_s.insert(size_t(nIndex), psz);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    if (nCount > 0 && nIndex < GetLength())
        m_s.erase(size_t(nIndex), size_t(nCount));
    return GetLength();
}

void CString::Truncate(int nNewLength)
{
    if (nNewLength >= 0 && nNewLength < GetLength())
        m_s.resize(size_t(nNewLength));
}

// ---- searching -----------------------------------------------------------------------
int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    size_t i = m_s.find(ch, size_t(nStart));
    return i == std::string::npos ? -1 : int(i);
}

int CString::Find(LPCSTR pszSub, int nStart) const
{
    // Unlike the character search, a start equal to the length is allowed, so an empty pszSub is
    // found there.
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    size_t i = m_s.find(pszSub, size_t(nStart));
    return i == std::string::npos ? -1 : int(i);
}

int CString::ReverseFind(char ch) const
{
    size_t i = m_s.rfind(ch);
    return i == std::string::npos ? -1 : int(i);
}

int CString::FindOneOf(LPCSTR pszCharSet) const
{
    if (!pszCharSet)
        return -1;
    size_t i = m_s.find_first_of(pszCharSet);
    return i == std::string::npos ? -1 : int(i);
}

// ---- formatting ----------------------------------------------------------------------
void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    // Built apart from m_s because the arguments may point at this string's own text, as when a
    // string is formatted into itself.
    std::string out;
    if (pszFormat) {
        va_list copy;
        // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
        // formatting. A failed measurement gives -1 and leaves the result empty.
        va_copy(copy, args);
        int n = _vscprintf(pszFormat, copy);
        va_end(copy);
        if (n > 0) {
            out.resize(size_t(n) + 1);
            _vsnprintf(out.data(), out.size(), pszFormat, args);
            out.resize(size_t(n));
        }
    }
    m_s.swap(out);
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::Format(UINT nFormatID, ...)
{
    CString format;
    // If the resource cannot be loaded, the format is empty and so is the result.
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args)
{
    CString tail;
    tail.FormatV(pszFormat, args);
    m_s += tail.m_s;
}

void CString::AppendFormat(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatMessage(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    LPSTR buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // buffer, hence the cast of &buffer. The text is copied before LocalFree releases it.
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, pszFormat, 0, 0,
                               reinterpret_cast<LPSTR>(&buffer), 0, &args);
    va_end(args);
    m_s.assign(buffer && n ? buffer : "");
    if (buffer)
        LocalFree(buffer);
}

// ---- resources -----------------------------------------------------------------------
BOOL CString::LoadString(HINSTANCE hInstance, UINT nID)
{
    // The UTF-16 table entry, read in place (any length), then converted.
    LPCWSTR text = nullptr;
    // With a size of 0 the call stores a pointer to the resource itself. That text need not end in
    // a null, so n must bound both conversions. A missing or empty entry clears the string and
    // returns FALSE.
    int n = LoadStringW(hInstance, nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text) {
        Empty();
        return FALSE;
    }
    int len = WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
    m_s.resize(size_t(len));
    WideCharToMultiByte(CP_ACP, 0, text, n, m_s.data(), len, nullptr, nullptr);
    return TRUE;
}

BOOL CString::LoadString(UINT nID)
{
    return LoadString(AfxGetResourceHandle(), nID);
}

// ---- buffer access -------------------------------------------------------------------
LPSTR CString::GetBuffer(int nMinBufLength)
{
    // Grows the string with nulls, so GetLength counts the padding until ReleaseBuffer is called.
    // After GetBuffer(260) and writing "hello", ReleaseBuffer(-1) measures 5 and cuts the string
    // to that.
    if (nMinBufLength > GetLength())
        m_s.resize(size_t(nMinBufLength), '\0');
    return m_s.data();
}

LPSTR CString::GetBufferSetLength(int nNewLength)
{
    m_s.resize(nNewLength > 0 ? size_t(nNewLength) : 0, '\0');
    return m_s.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = int(std::strlen(m_s.c_str()));
    // Clamped so that a length beyond the buffer cannot lengthen the string.
    if (size_t(nNewLength) > m_s.size())
        nNewLength = int(m_s.size());
    m_s.resize(size_t(nNewLength));
}

// ---- "%1" inserts --------------------------------------------------------------------
void AFXAPI AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString)
{
    std::string out;
    for (const char* p = lpszFormat ? lpszFormat : ""; *p; ++p) {
        // Takes exactly one digit: "%1 of %2" with "3" and "7" gives "3 of 7", while "%12" is the
        // first insert followed by a 2. Any other percent sign is copied as it stands.
        if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
            int i = p[1] - '1';
            // A placeholder with no matching or a null argument vanishes from the output.
            if (i < nString && rglpsz[i])
                out += rglpsz[i];
            ++p;
        } else {
            out += *p;
        }
    }
    // Assigned only at the end, so the template or an insert may point into rString.
    rString = CString(out);
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1)
{
    CString format;
    format.LoadString(nIDS);
    // The address of the single parameter serves as an array of one, matching the count of 1.
    AfxFormatStrings(rString, format, &lpsz1, 1);
}

void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2)
{
    CString format;
    format.LoadString(nIDS);
    LPCSTR args[2] = {lpsz1, lpsz2};
    AfxFormatStrings(rString, format, args, 2);
}
