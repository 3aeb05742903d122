// CTime and CTimeSpan.
#include "afx.h"

#include <cstdio>
#include <ctime>

namespace {
// The result must fit in 511 characters plus the terminator. When it does not, strftime returns 0
// and the caller gets an empty string.
CString formatTm(const struct tm& t, LPCSTR pFormat)
{
    if (!pFormat || !*pFormat)
        return CString();
    char buf[512];
    size_t n = std::strftime(buf, sizeof buf, pFormat, &t);
    return CString(buf, int(n));
}
}  // namespace

CString CTimeSpan::Format(LPCSTR pFormat) const
{
    CString out;
    char buf[32];
    for (LPCSTR p = pFormat ? pFormat : ""; *p; ++p) {
        // A percent sign at the very end has no directive after it and is copied as it is.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'D': std::snprintf(buf, sizeof buf, "%lld", (long long)GetDays()); out += buf; break;
        case 'H': std::snprintf(buf, sizeof buf, "%02ld", GetHours()); out += buf; break;
        case 'M': std::snprintf(buf, sizeof buf, "%02ld", GetMinutes()); out += buf; break;
        case 'S': std::snprintf(buf, sizeof buf, "%02ld", GetSeconds()); out += buf; break;
        case '%': out += '%'; break;
        // An unknown directive is kept with its percent sign, so "%x" comes out as "%x".
        default: out += '%'; out += *p; break;
        }
    }
    return out;
}

CTime PASCAL CTime::GetCurrentTime() { return CTime(_time64(nullptr)); }

BOOL PASCAL CTime::IsValidFILETIME(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME st;
    // The year is tested after conversion to local time, so a moment close to New Year can fall on
    // either side of the limit.
    return FileTimeToLocalFileTime(&ft, &local) && FileTimeToSystemTime(&local, &st) && st.wYear >= 1970 &&
           st.wYear <= 3000;
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    // Checks only fixed ranges. A day beyond the end of a shorter month gets through, and
    // _mktime64 carries it over: 31 April becomes 1 May.
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 || nHour > 23 ||
        nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59)
        AfxThrowInvalidArgException();
    struct tm t {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    m_time = _mktime64(&t);
    // _mktime64 reports a time it cannot represent as -1, which is how years before 1970 that
    // passed the range check are refused.
    if (m_time == -1)
        AfxThrowInvalidArgException();
}

// Unpacks the DOS bit fields: 7 bits of years since 1980, 4 of month, 5 of day; then 5 of hour, 6
// of minute and 5 of two-second units. Date 0x5A21 with time 0x6C2F gives 1 January 2025,
// 13:33:30. A zero date has month 0 and throws.
CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
    : CTime((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0xF, wDosDate & 0x1F, wDosTime >> 11, (wDosTime >> 5) & 0x3F,
            (wDosTime & 0x1F) * 2, nDST)
{
}

// Reads the fields as local time; the milliseconds are dropped.
CTime::CTime(const SYSTEMTIME& st, int nDST) : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)
{
}

// Converts to local time first because the constructor that receives the result expects local
// fields.
static SYSTEMTIME localSystemTime(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME st{};
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st))
        AfxThrowInvalidArgException();
    return st;
}

CTime::CTime(const FILETIME& ft, int nDST) : CTime(localSystemTime(ft), nDST) {}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    if (!ptm || _localtime64_s(ptm, &m_time) != 0)
        return nullptr;
    return ptm;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    if (!ptm || _gmtime64_s(ptm, &m_time) != 0)
        return nullptr;
    return ptm;
}

// Leaves st untouched on failure. The milliseconds come out as 0.
BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!GetLocalTm(&t))
        return FALSE;
    st = SYSTEMTIME{};
    st.wYear = WORD(t.tm_year + 1900);
    st.wMonth = WORD(t.tm_mon + 1);
    st.wDay = WORD(t.tm_mday);
    // Both structures count from Sunday as 0, so nothing is added here, while GetDayOfWeek returns
    // 1 for Sunday.
    st.wDayOfWeek = WORD(t.tm_wday);
    st.wHour = WORD(t.tm_hour);
    st.wMinute = WORD(t.tm_min);
    st.wSecond = WORD(t.tm_sec);
    return TRUE;
}

// Each generated getter converts the time anew and returns -1 if the conversion fails.
#define AFX_TIME_PART(name, expr)                                                     \
    int CTime::name() const                                                           \
    {                                                                                 \
        struct tm t;                                                                  \
        return GetLocalTm(&t) ? (expr) : -1;                                          \
    }
AFX_TIME_PART(GetYear, t.tm_year + 1900)
AFX_TIME_PART(GetMonth, t.tm_mon + 1)
AFX_TIME_PART(GetDay, t.tm_mday)
AFX_TIME_PART(GetHour, t.tm_hour)
AFX_TIME_PART(GetMinute, t.tm_min)
AFX_TIME_PART(GetSecond, t.tm_sec)
AFX_TIME_PART(GetDayOfWeek, t.tm_wday + 1)
#undef AFX_TIME_PART

CString CTime::Format(LPCSTR pFormat) const
{
    struct tm t;
    return GetLocalTm(&t) ? formatTm(t, pFormat) : CString();
}

CString CTime::FormatGmt(LPCSTR pFormat) const
{
    struct tm t;
    return GetGmtTm(&t) ? formatTm(t, pFormat) : CString();
}

// A string resource that cannot be loaded gives an empty result.
CString CTime::Format(UINT nFormatID) const
{
    CString fmt;
    return fmt.LoadString(nFormatID) ? Format(LPCSTR(fmt)) : CString();
}

CString CTime::FormatGmt(UINT nFormatID) const
{
    CString fmt;
    return fmt.LoadString(nFormatID) ? FormatGmt(LPCSTR(fmt)) : CString();
}
