// COleDateTime and COleDateTimeSpan.
#include "afxdate.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
// Both limits are in automation days counted from 30 December 1899, and the fraction 86399/86400
// in the upper one is the last whole second of its day.
const double kMinDate = -657434.0;                  // 1 January 100
const double kMaxDate = 2958465.0 + 86399.0 / 86400.0;  // 31 December 9999 23:59:59

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is taken to start in March, so January and February belong to the year before and
    // the leap day falls at its very end.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives (-1 - 399) / 400 = -1, which keeps yoe within 0
    // to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // The factor 153 / 5 spreads the 30 and 31 day months: March gives 0 days, April (153 + 2) / 5
    // = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 moves the origin from 1 March of year 0. 1 January
    // 1970 becomes March-based year 1969: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365. For doe 135080 that is (135080 - 92 + 3 - 0)
    // / 365 = 369. The last term keeps the final day of the 400 years from spilling into a year
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that daysFromCivil took them out of.
    y = int(yy + (m <= 2));
}

// Comes to -25569, so a civil day number minus kEpoch is an automation day number.
const long long kEpoch = daysFromCivil(1899, 12, 30);

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be within 1 to 12, as it indexes the table directly.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// An automation date counts whole days from the epoch, but before it the fraction
// still runs forward from midnight (-1.25 is 29 Dec 1899 06:00). The linear value
// counts plainly, so it can be compared and added.
double linearFromDate(double dt)
{
    if (dt >= 0)
        return dt;
    // For -1.25 the whole part is -1 and the fraction is added forwards: -1 + 0.25 = -0.75, a
    // quarter of the way through 29 December.
    double whole = std::trunc(dt);
    return whole + std::fabs(dt - whole);
}

double dateFromLinear(double lin)
{
    if (lin >= 0)
        return lin;
    // Undoes linearFromDate: -0.75 has floor -1 and time 0.25, giving -1.25 again.
    double day = std::floor(lin);
    double t = lin - day;
    return day - t;
}

// dayOfWeek runs from 1 for Sunday to 7, and dayOfYear starts at 1.
struct Parts {
    int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

bool partsFromDate(double dt, Parts& p)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    // The extra day at each end is settled by the year test below.
    if (!(dt >= kMinDate - 1 && dt <= kMaxDate + 1))
        return false;
    // Rounds to a whole second before splitting, so a time just short of midnight moves on to the
    // next day as 00:00:00 and no field can show 60.
    long long secs = std::llround(linearFromDate(dt) * 86400.0);
    // Divides rounding down, so the time of day stays positive. For -1.25 secs is -64800, days is
    // -1 and sod is 21600, which is 06:00.
    long long days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    long long sod = secs - days * 86400;
    long long civil = days + kEpoch;
    civilFromDays(civil, p.year, p.month, p.day);
    if (p.year < 100 || p.year > 9999)
        return false;
    p.hour = int(sod / 3600);
    p.minute = int(sod / 60 % 60);
    p.second = int(sod % 60);
    // 1 January 1970 was a Thursday (5 counting Sunday as 1).
    p.dayOfWeek = int(((civil % 7 + 7) % 7 + 4) % 7) + 1;
    p.dayOfYear = int(civil - daysFromCivil(p.year, 1, 1)) + 1;
    return true;
}

long long roundedSeconds(double days) { return std::llround(days * 86400.0); }

// Takes ownership of the BSTR and frees it once the text is copied; a null one gives an empty
// string.
CString fromBstr(BSTR b)
{
    CString s(b ? static_cast<LPCWSTR>(b) : L"");
    SysFreeString(b);
    return s;
}

// Indexed from 0 with Sunday first, so dayOfWeek and month are used minus one. Format cuts the
// short names from the first three letters.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
}  // namespace

// ---- COleDateTimeSpan ------------------------------------------------------------------
void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
{
    // Parts are not range-checked and simply add up: 0 days and 36 hours give 1.5. Working in
    // double keeps large hour counts from overflowing int.
    m_span = double(lDays) + ((double(nHours) * 60 + nMins) * 60 + nSecs) / 86400.0;
    m_status = valid;
}

// Despite the double result, the totals are whole units cut towards zero: 1.5 days is 129600
// seconds, so 1 day or 36 hours.
double COleDateTimeSpan::GetTotalDays() const { return double(roundedSeconds(m_span) / 86400); }
double COleDateTimeSpan::GetTotalHours() const { return double(roundedSeconds(m_span) / 3600); }
double COleDateTimeSpan::GetTotalMinutes() const { return double(roundedSeconds(m_span) / 60); }
double COleDateTimeSpan::GetTotalSeconds() const { return double(roundedSeconds(m_span)); }
LONG COleDateTimeSpan::GetDays() const { return LONG(roundedSeconds(m_span) / 86400); }
// What is left after whole days: 36 % 24 = 12 for 1.5 days. A negative span gives negative parts,
// here -1 day and -12 hours.
LONG COleDateTimeSpan::GetHours() const { return LONG(roundedSeconds(m_span) / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return LONG(roundedSeconds(m_span) / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return LONG(roundedSeconds(m_span) % 60); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& s) const
{
    COleDateTimeSpan r(m_span + s.m_span);
    // If either operand is not valid, null takes precedence over invalid.
    if (m_status != valid || s.m_status != valid)
        r.m_status = m_status == null || s.m_status == null ? null : invalid;
    return r;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

CString COleDateTimeSpan::Format(LPCSTR pFormat) const
{
    CString out;
    if (m_status != valid || !pFormat)
        return out;
    char buf[32];
    for (LPCSTR p = pFormat; *p; ++p) {
        // A percent sign at the very end has no code after it and is copied as it is.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'D': std::snprintf(buf, sizeof buf, "%ld", GetDays()); out += buf; break;
        case 'H': std::snprintf(buf, sizeof buf, "%02ld", GetHours()); out += buf; break;
        case 'M': std::snprintf(buf, sizeof buf, "%02ld", GetMinutes()); out += buf; break;
        case 'S': std::snprintf(buf, sizeof buf, "%02ld", GetSeconds()); out += buf; break;
        case '%': out += '%'; break;
        // An unknown code is written out unchanged, with its percent sign.
        default: out += '%'; out += *p; break;
        }
    }
    return out;
}

CString COleDateTimeSpan::Format(UINT nID) const
{
    CString fmt;
    return fmt.LoadString(nID) ? Format(fmt) : CString();
}

// ---- COleDateTime ----------------------------------------------------------------------
COleDateTime PASCAL COleDateTime::GetCurrentTime()
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return COleDateTime(st);
}

COleDateTime::COleDateTime(WORD wDosDate, WORD wDosTime) : m_dt(0), m_status(valid)
{
    if (!DosDateTimeToVariantTime(wDosDate, wDosTime, &m_dt))
        m_status = invalid;
}

COleDateTime& COleDateTime::operator=(__time64_t timeSrc)
{
    struct tm t {};
    if (_localtime64_s(&t, &timeSrc) != 0) {
        m_dt = 0;
        m_status = invalid;
        return *this;
    }
    // struct tm counts years from 1900 and months from 0, so both are shifted.
    SetDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return *this;
}

COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st)
{
    // Milliseconds are dropped and wDayOfWeek is ignored. Fields out of range leave the object
    // invalid.
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return *this;
}

COleDateTime& COleDateTime::operator=(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME st;
    // A FILETIME is in UTC, so it is moved to local time before it is split into fields.
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) {
        m_dt = 0;
        m_status = invalid;
        return *this;
    }
    return *this = st;
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // The month is tested before daysInMonth is called, because it indexes that table. The result
    // is 0 for success and 1 for failure, the reverse of a BOOL.
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > daysInMonth(nYear, nMonth) ||
        nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    double lin = double(daysFromCivil(nYear, unsigned(nMonth), unsigned(nDay)) - kEpoch) +
                 (nHour * 3600.0 + nMin * 60.0 + nSec) / 86400.0;
    // For 29 December 1899 06:00 lin is -1 + 0.25 = -0.75, and the stored value becomes -1.25.
    m_dt = dateFromLinear(lin);
    m_status = valid;
    return 0;
}

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    Parts p;
    if (m_status != valid || !partsFromDate(m_dt, p))
        return FALSE;
    st = SYSTEMTIME{};
    st.wYear = WORD(p.year);
    st.wMonth = WORD(p.month);
    st.wDay = WORD(p.day);
    // SYSTEMTIME counts Sunday as 0, while Parts counts it as 1.
    st.wDayOfWeek = WORD(p.dayOfWeek - 1);
    st.wHour = WORD(p.hour);
    st.wMinute = WORD(p.minute);
    st.wSecond = WORD(p.second);
    return TRUE;
}

BOOL COleDateTime::GetAsUDATE(UDATE& udate) const
{
    // Cleared first, so a caller gets zeros on failure, whereas GetAsSystemTime leaves its
    // argument alone.
    udate = UDATE{};
    if (!GetAsSystemTime(udate.st))
        return FALSE;
    Parts p;
    // Cannot fail here, since GetAsSystemTime has just decoded the same m_dt; it is repeated only
    // for the day of the year.
    partsFromDate(m_dt, p);
    udate.wDayOfYear = USHORT(p.dayOfYear);
    return TRUE;
}

// Each accessor decodes the whole date again, so code that needs several fields does better with
// GetAsSystemTime.
#define AFX_DATE_PART(name, field)                                                    \
    int COleDateTime::name() const                                                    \
    {                                                                                 \
        Parts p;                                                                      \
        return m_status == valid && partsFromDate(m_dt, p) ? p.field : AFX_OLE_DATETIME_ERROR; \
    }
AFX_DATE_PART(GetYear, year)
AFX_DATE_PART(GetMonth, month)
AFX_DATE_PART(GetDay, day)
AFX_DATE_PART(GetHour, hour)
AFX_DATE_PART(GetMinute, minute)
AFX_DATE_PART(GetSecond, second)
AFX_DATE_PART(GetDayOfWeek, dayOfWeek)
AFX_DATE_PART(GetDayOfYear, dayOfYear)
#undef AFX_DATE_PART

bool COleDateTime::operator==(const COleDateTime& d) const
{
    if (m_status != d.m_status)
        return false;
    // Two null or two invalid dates are equal whatever m_dt holds.
    if (m_status != valid)
        return true;
    return roundedSeconds(linearFromDate(m_dt)) == roundedSeconds(linearFromDate(d.m_dt));
}

bool COleDateTime::operator<(const COleDateTime& d) const
{
    // Stored values run backwards within a day before the epoch: 18:00 is -1.75 and 06:00 is
    // -1.25. The linear values -0.25 and -0.75 sort correctly.
    return roundedSeconds(linearFromDate(m_dt)) < roundedSeconds(linearFromDate(d.m_dt));
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& s) const
{
    COleDateTime r;
    if (m_status != valid || s.m_status != COleDateTimeSpan::valid) {
        r.m_status = m_status == null || s.m_status == COleDateTimeSpan::null ? null : invalid;
        return r;
    }
    // Whole seconds, so that repeated sums do not drift.
    double lin = double(roundedSeconds(linearFromDate(m_dt)) + roundedSeconds(s.m_span)) / 86400.0;
    // Adding raw values would go wrong before the epoch. 29 December 1899 18:00 is stored as
    // -1.75, linear -0.25; half a day more gives 0.25, which is 30 December 06:00, while -1.75 +
    // 0.5 would read as 06:00 on the 29th.
    r.m_dt = dateFromLinear(lin);
    if (lin < kMinDate || lin > kMaxDate) {
        r.m_dt = 0;
        r.m_status = invalid;
    }
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& d) const
{
    COleDateTimeSpan r;
    if (m_status != valid || d.m_status != valid) {
        r.m_status = m_status == null || d.m_status == null ? COleDateTimeSpan::null : COleDateTimeSpan::invalid;
        return r;
    }
    // The subtraction is done in whole seconds on the linear scale, so the span is right even if
    // the two dates lie on either side of the epoch.
    r.m_span = double(roundedSeconds(linearFromDate(m_dt)) - roundedSeconds(linearFromDate(d.m_dt))) / 86400.0;
    return r;
}

CString COleDateTime::Format(DWORD dwFlags, LCID lcid) const
{
    if (m_status != valid)
        return CString();
    BSTR b = nullptr;
    if (FAILED(VarBstrFromDate(m_dt, lcid, dwFlags, &b)))
        return CString();
    return fromBstr(b);
}

CString COleDateTime::Format(LPCSTR lpszFormat) const
{
    Parts p;
    CString out;
    // partsFromDate comes last because it fills p, which is read only once all the tests have
    // passed.
    if (m_status != valid || !lpszFormat || !partsFromDate(m_dt, p))
        return out;
    char buf[64];
    auto num = [&](int v, int width, bool trim) {
        // Trimming reduces the width to 1, so 7 prints as "7" instead of "07" and longer numbers
        // stay whole.
        std::snprintf(buf, sizeof buf, "%0*d", trim ? 1 : width, v);
        out += buf;
    };
    // Midnight and noon both show as 12, and 13 becomes 1.
    int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    int wday = p.dayOfWeek - 1;
    // Days before the first Sunday are week 0: if 1 January is a Sunday, (0 + 7 - 0) / 7 = 1; if
    // it is a Monday, (0 + 7 - 1) / 7 = 0. The next line does the same with Monday as day 0.
    int weekSun = (p.dayOfYear - 1 + 7 - wday) / 7;
    int weekMon = (p.dayOfYear - 1 + 7 - (wday + 6) % 7) / 7;
    for (LPCSTR c = lpszFormat; *c; ++c) {
        if (*c != '%' || !c[1]) {
            out += *c;
            continue;
        }
        ++c;
        bool trim = false;
        // The flag counts only if a code follows it; a text ending in "%#" reaches the default
        // case and is copied as it is.
        if (*c == '#' && c[1]) {
            trim = true;
            ++c;
        }
        switch (*c) {
        case 'a': out.Append(kDayNames[wday], 3); break;
        case 'A': out += kDayNames[wday]; break;
        case 'b': out.Append(kMonthNames[p.month - 1], 3); break;
        case 'B': out += kMonthNames[p.month - 1]; break;
        case 'c':
            // For the c and x codes the flag selects the long form with names instead of removing
            // zeros.
            if (trim) {
                std::snprintf(buf, sizeof buf, "%s, %s %d, %d, ", kDayNames[wday], kMonthNames[p.month - 1], p.day,
                              p.year);
                out += buf;
                num(p.hour, 2, false); out += ':'; num(p.minute, 2, false); out += ':'; num(p.second, 2, false);
            } else {
                num(p.month, 2, false); out += '/'; num(p.day, 2, false); out += '/'; num(p.year % 100, 2, false);
                out += ' ';
                num(p.hour, 2, false); out += ':'; num(p.minute, 2, false); out += ':'; num(p.second, 2, false);
            }
            break;
        case 'd': num(p.day, 2, trim); break;
        case 'H': num(p.hour, 2, trim); break;
        case 'I': num(hour12, 2, trim); break;
        case 'j': num(p.dayOfYear, 3, trim); break;
        case 'm': num(p.month, 2, trim); break;
        case 'M': num(p.minute, 2, trim); break;
        case 'p': out += p.hour < 12 ? "AM" : "PM"; break;
        case 'S': num(p.second, 2, trim); break;
        case 'U': num(weekSun, 2, trim); break;
        case 'W': num(weekMon, 2, trim); break;
        case 'w': num(wday, 1, trim); break;
        case 'x':
            if (trim) {
                std::snprintf(buf, sizeof buf, "%s, %s %d, %d", kDayNames[wday], kMonthNames[p.month - 1], p.day, p.year);
                out += buf;
            } else {
                num(p.month, 2, false); out += '/'; num(p.day, 2, false); out += '/'; num(p.year % 100, 2, false);
            }
            break;
        case 'X': num(p.hour, 2, false); out += ':'; num(p.minute, 2, false); out += ':'; num(p.second, 2, false); break;
        case 'y': num(p.year % 100, 2, trim); break;
        case 'Y': num(p.year, 4, trim); break;
        // No time zone is stored, so both codes are consumed and produce nothing.
        case 'z':
        case 'Z': break;
        case '%': out += '%'; break;
        // The flag has already been skipped, so an unknown "%#q" comes out as "%q".
        default: out += '%'; out += *c; break;
        }
    }
    return out;
}

CString COleDateTime::Format(UINT nFormatID) const
{
    CString fmt;
    return fmt.LoadString(nFormatID) ? Format(LPCSTR(fmt)) : CString();
}

bool COleDateTime::ParseDateTime(LPCSTR lpszDate, DWORD dwFlags, LCID lcid)
{
    // A null string is parsed as an empty one. The text is widened because VarDateFromStr takes
    // wide characters.
    std::wstring w = CString(lpszDate ? lpszDate : "").ToWide();
    DATE d = 0;
    HRESULT hr = VarDateFromStr(const_cast<OLECHAR*>(w.c_str()), lcid, dwFlags, &d);
    if (FAILED(hr) || d < kMinDate || d > kMaxDate + 1) {
        // A failed parse does not keep the old value: the object becomes invalid with m_dt at 0,
        // as after a failed SetDateTime.
        m_dt = 0;
        m_status = invalid;
        return false;
    }
    m_dt = d;
    m_status = valid;
    return true;
}
