// Time values: arithmetic, local-time conversion and text formatting.
#include "KWFTimeUtil.h"

#include <afx.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Times and spans here count units of 100 ns, as FILETIME does.
constexpr LONGLONG kUnitsPerSecond = 10000000;
constexpr LONGLONG kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr LONGLONG kUnitsPerDay = 86400 * kUnitsPerSecond;

// One process-wide copy of the system's zone; read again while it has no standard name.
TIME_ZONE_INFORMATION g_timeZone;

// If the query fails the copy is all zero, which acts as UTC without daylight time; its name stays
// empty, so the next call asks the system again.
const TIME_ZONE_INFORMATION& CachedTimeZone()
{
    if (g_timeZone.StandardName[0] == 0) {
        TIME_ZONE_INFORMATION tz;
        if (GetTimeZoneInformation(&tz) == TIME_ZONE_ID_INVALID)
            memset(&tz, 0, sizeof tz);
        g_timeZone = tz;
    }
    return g_timeZone;
}

// Appends text to a sized buffer, cutting it when full; the buffer stays terminated.
void Append(char* buffer, size_t size, const char* text)
{
    // The buffer must already be terminated. With size 8 and "12:30" in it there is room for 2
    // more characters, so appending ":45" leaves "12:30:4".
    size_t len = strlen(buffer);
    if (len + 1 >= size)
        return;
    size_t room = size - len - 1;
    size_t n = strlen(text);
    if (n > room)
        n = room;
    memcpy(buffer + len, text, n);
    buffer[len + n] = 0;
}

void CopyText(char* buffer, size_t size, const char* text)
{
    if (size == 0)
        return;
    buffer[0] = 0;
    Append(buffer, size, text);
}

} // namespace

LONGLONG GetNowOrZero(bool now)
{
    if (!now)
        return 0;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return FileTimeToTime(ft);
}

// Adding 0.5 before the cast, which cuts off the fraction, rounds a non-negative value to the
// nearest unit.
LONGLONG SecondsToTime100ns(double seconds)
{
    return (LONGLONG)(seconds * (double)kUnitsPerSecond + 0.5);
}

LONGLONG TimeSpanFromParts(int days, int hours, int minutes, int seconds, int milliseconds)
{
    // The cast on days makes the whole chain 64-bit. Parts need not be in their usual range: 1
    // hour and -30 minutes give 30 minutes.
    LONGLONG t = ((((LONGLONG)days * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
    return t * 10000;
}

void ScaleTime(LONGLONG& time, double factor)
{
    // The product is formed as a double, which holds whole numbers exactly only up to 2^53, about
    // 28 years in these units; larger values can lose their last digits.
    time = (LONGLONG)((double)time * factor + 0.5);
}

void TruncateToMultiple(LONGLONG& time, LONGLONG step)
{
    if (step == 0)
        return;
    if (step == -1) { // INT64_MIN / -1 overflows; every value is a multiple of 1
        return;
    }
    // Division cuts towards zero: with step 5, 17 becomes 15 and -17 becomes -15.
    time = (time / step) * step;
}

// Times outside t0 to t1 are not clamped but continue the straight line. From 10 to 20 over times
// 0 to 100, time 25 gives 12.5 and time 200 gives 30.
double InterpolateAtTime(double a, double b, LONGLONG t0, LONGLONG t1, LONGLONG t)
{
    if (t1 == t0)
        return a;
    return a + (double)(t - t0) * (b - a) / (double)(t1 - t0);
}

bool ToSystemTime(const FILETIME& ft, SYSTEMTIME& st)
{
    return FileTimeToSystemTime(&ft, &st) != FALSE;
}

bool ToFileTime(const SYSTEMTIME& st, FILETIME& ft)
{
    if (SystemTimeToFileTime(&st, &ft))
        return true;
    // Cleared so that a caller who ignores the result does not read an old value.
    ft.dwLowDateTime = ft.dwHighDateTime = 0;
    return false;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // Century years are leap years only when divisible by 400: 2000 has a 29 February, 1900 has
    // none.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

void GetCurrentTimeZone(TIME_ZONE_INFORMATION& tz)
{
    tz = CachedTimeZone();
}

bool SystemTimeToLocal(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME& utc, SYSTEMTIME& local)
{
    // The NT family converts with the zone's rules itself.
    TIME_ZONE_INFORMATION zone = tz ? *tz : CachedTimeZone();
    return SystemTimeToTzSpecificLocalTime(&zone, &utc, &local) != FALSE;
}

bool FileTimeToLocalSystemTime(const FILETIME& ft, SYSTEMTIME& st, const TIME_ZONE_INFORMATION* tz)
{
    SYSTEMTIME utc;
    if (ToSystemTime(ft, utc) && SystemTimeToLocal(tz, utc, st))
        return true;
    memset(&st, 0, sizeof st);
    return false;
}

// Turns a recurring zone rule (month, weekday, which occurrence, hour) into a date in the given
// year. The result is still the zone's wall-clock time, which UtcToLocalEmulated shifts to UTC; an
// invalid month gives 0.
LONGLONG ResolveTransitionDate(const SYSTEMTIME& transition, int year)
{
    int month = transition.wMonth;
    int days = DaysInMonth(year, month);
    if (days == 0)
        return 0;
    SYSTEMTIME st = {};
    st.wYear = (WORD)year;
    st.wMonth = (WORD)month;
    st.wDay = 1;
    st.wHour = transition.wHour;
    FILETIME ft;
    if (!ToFileTime(st, ft))
        return 0;
    // Weekday of day 1: 1601-01-01 was a Monday.
    LONGLONG t = FileTimeToTime(ft);
    // Day number 0 is that Monday, so adding 1 makes Sunday 0, matching wDayOfWeek. The division
    // also drops the transition hour that t carries.
    int weekday = (int)(((t / kUnitsPerDay) + 1) % 7);
    int day = 1 + (transition.wDayOfWeek - weekday + 7) % 7;
    int week = transition.wDay < 1 ? 1 : transition.wDay;
    // An occurrence of 5 means the last one, so the loop steps back into the month. For the last
    // Sunday of October 2024 the first is the 6th, four weeks on is 34, and one step back gives
    // 27.
    day += (week - 1) * 7;
    while (day > days)
        day -= 7;
    return t + (LONGLONG)(day - 1) * kUnitsPerDay;
}

// Applies the zone's bias and daylight rule by its own arithmetic and returns whether daylight
// time is in force at utc. Each output pointer may be null; the two transition times are in UTC,
// or 0 if the zone has no usable daylight rule.
bool UtcToLocalEmulated(const TIME_ZONE_INFORMATION* tz, LONGLONG utc, LONGLONG* local,
                        LONGLONG* daylightStart, LONGLONG* daylightEnd)
{
    const TIME_ZONE_INFORMATION& zone = tz ? *tz : CachedTimeZone();
    LONGLONG bias = (LONGLONG)zone.Bias * kUnitsPerMinute;
    LONGLONG daylightBias = (LONGLONG)zone.DaylightBias * kUnitsPerMinute;
    LONGLONG start = 0, end = 0;
    bool haveDaylight = false;
    // Month 0 marks a zone without daylight time. Year 0 marks a yearly rule, otherwise the date
    // is absolute; a mixture of the two kinds is treated as no daylight time.
    if (zone.StandardDate.wMonth != 0 && zone.DaylightDate.wMonth != 0) {
        if (zone.StandardDate.wYear == 0) {
            if (zone.DaylightDate.wYear == 0) {
                SYSTEMTIME st;
                int year = ToSystemTime(TimeToFileTime(utc), st) ? st.wYear : 1601;
                int standardYear = zone.StandardDate.wMonth < zone.DaylightDate.wMonth ? year + 1 : year;
                start = ResolveTransitionDate(zone.DaylightDate, year);
                end = ResolveTransitionDate(zone.StandardDate, standardYear);
                haveDaylight = true;
            }
        } else if (zone.DaylightDate.wYear != 0) {
            FILETIME a, b;
            if (ToFileTime(zone.DaylightDate, a) && ToFileTime(zone.StandardDate, b)) {
                start = FileTimeToTime(a);
                end = FileTimeToTime(b);
                haveDaylight = true;
            }
        }
    }
    bool daylight = false;
    if (haveDaylight) {
        // The start is given in standard time and the end in daylight time, hence the different
        // shifts. With Bias 300 and DaylightBias -60, a start at 02:00 is 07:00 UTC and an end at
        // 02:00 is 06:00 UTC.
        start += bias;
        end += bias + daylightBias;
        daylight = start <= utc && utc < end;
    }
    if (daylightStart)
        *daylightStart = haveDaylight ? start : 0;
    if (daylightEnd)
        *daylightEnd = haveDaylight ? end : 0;
    if (local)
        *local = utc - bias - (daylight ? daylightBias : 0);
    return daylight;
}

// Returns a valid string in every case: the buffer, or a static empty one if there is no buffer.
// Time 0 prints as empty text. KWF_DT_LOCAL says that ft is already local, so no zone is applied.
const char* PrintDateTime(const FILETIME& ft, char* buffer, size_t size, DWORD flags, LCID locale,
                          const TIME_ZONE_INFORMATION* tz)
{
    static char empty[1] = "";
    if (!buffer || size == 0)
        return empty;
    buffer[0] = 0;
    if (FileTimeToTime(ft) == 0)
        return buffer;

    SYSTEMTIME st;
    bool ok = (flags & KWF_DT_LOCAL) ? ToSystemTime(ft, st) : FileTimeToLocalSystemTime(ft, st, tz);
    if (!ok) {
        CopyText(buffer, size, "??:??:??");
        return buffer;
    }

    if (flags & KWF_DT_DATE) {
        char format[81];
        if (!GetLocaleInfoA(locale, LOCALE_SSHORTDATE, format, sizeof format))
            strcpy(format, "yyyy-MM-dd");
        if (!(flags & KWF_DT_LONGYEAR)) {
            // Drops two of the four letters, so "dd.MM.yyyy" becomes "dd.MM.yy"; memmove because
            // source and target overlap.
            if (char* y = strstr(format, "yyyy"))
                memmove(y, y + 2, strlen(y + 2) + 1);
        }
        // This call also fails when the buffer is too small; the fixed year-month-day form is then
        // cut to fit.
        if (!GetDateFormatA(locale, 0, &st, format, buffer, (int)(size > 0x7FFFFFFF ? 0x7FFFFFFF : size))) {
            char text[32];
            snprintf(text, sizeof text, "%4.4d-%2.2d-%2.2d", st.wYear, st.wMonth, st.wDay);
            CopyText(buffer, size, text);
        }
        if (flags & KWF_DT_TIME)
            Append(buffer, size, (flags & KWF_DT_DASH) ? " - " : " ");
    }

    if (flags & KWF_DT_TIME) {
        char format[64];
        // The limit of 30 leaves room in format for the placeholder inserted below.
        if (!GetLocaleInfoA(locale, LOCALE_STIMEFORMAT, format, 30))
            strcpy(format, "HH:mm:ss");
        if (!(flags & KWF_DT_SECONDS)) {
            if (char* s = strchr(format, 's')) {
                // The separator before the seconds goes with them: "h:mm:ss tt" becomes "h:mm tt".
                char* from = s > format ? s - 1 : s;
                char* to = s;
                while (*to == 's')
                    ++to;
                memmove(from, to, strlen(to) + 1);
            }
        } else if (flags & KWF_DT_MILLISECONDS) {
            // GetTimeFormatA prints no milliseconds, so a quoted placeholder goes behind the
            // seconds: "h:mm:ss tt" becomes "h:mm:ss'.xxx' tt". The digits replace it once the
            // text is formatted.
            if (char* s = strrchr(format, 's')) {
                char rest[64];
                strcpy(rest, s + 1);
                strcpy(s + 1, "'.xxx'");
                strcat(format, rest);
            }
        }
        size_t len = strlen(buffer);
        if (len + 1 < size) {
            size_t room = size - len;
            if (!GetTimeFormatA(locale, 0, &st, format, buffer + len, (int)(room > 0x7FFFFFFF ? 0x7FFFFFFF : room))) {
                buffer[len] = 0;
                char text[32];
                snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", st.wHour, st.wMinute, st.wSecond);
                Append(buffer, size, text);
            }
        }
    }

    if (flags & KWF_DT_MILLISECONDS) {
        if (char* p = strstr(buffer, ".xxx")) {
            char decimal[8];
            if (!GetLocaleInfoA(locale, LOCALE_SDECIMAL, decimal, sizeof decimal) || !decimal[0])
                strcpy(decimal, ".");
            char ms[8];
            snprintf(ms, sizeof ms, "%03d", st.wMilliseconds >= 1000 ? 0 : (int)st.wMilliseconds);
            // The decimal sign and three digits exactly fill the four placeholder characters, so
            // what follows stays in place: 45 ms with a comma gives ",045".
            p[0] = decimal[0];
            memcpy(p + 1, ms, 3);
        }
    }
    return buffer;
}

// An invalid span prints as empty text. Fractions are cut, not rounded. One day, 2 hours and 3
// minutes with the day and hour-minute flags gives "1d 02:03".
const char* PrintTimeSpan(LONGLONG span, char* buffer, size_t size, DWORD flags, LCID locale)
{
    static char empty[1] = "";
    if (!buffer || size == 0)
        return empty;
    buffer[0] = 0;
    if (IsTimeInvalid(span))
        return buffer;

    ULONGLONG magnitude = (ULONGLONG)span;
    if (span < 0) {
        Append(buffer, size, "-");
        magnitude = 0 - magnitude; // well defined for INT64_MIN too
    }
    ULONGLONG s = magnitude / (ULONGLONG)kUnitsPerSecond;
    ULONGLONG days = s / 86400;
    unsigned hours = (unsigned)((s / 3600) % 24);
    unsigned minutes = (unsigned)((s / 60) % 60);
    unsigned seconds = (unsigned)(s % 60);
    unsigned milliseconds = (unsigned)((magnitude / 10000) % 1000);

    char text[96];
    if ((flags & KWF_TS_DAYS) && days > 0) {
        snprintf(text, sizeof text, (flags & KWF_TS_HOURSMINUTES) ? "%" PRIu64 "d " : "%" PRIu64 "d",
                 (uint64_t)days);
        Append(buffer, size, text);
    }
    char separator[8];
    if (!GetLocaleInfoA(locale, LOCALE_STIME, separator, 5) || !separator[0])
        strcpy(separator, ":");

    const DWORD all = KWF_TS_SECONDS | KWF_TS_HOURSMINUTES | KWF_TS_MILLISECONDS;
    text[0] = 0;
    // Milliseconds appear only together with seconds and hours and minutes; seconds without hours
    // and minutes add nothing.
    if ((flags & all) == all) {
        char decimal[8];
        if (!GetLocaleInfoA(locale, LOCALE_SDECIMAL, decimal, sizeof decimal) || !decimal[0])
            strcpy(decimal, ".");
        snprintf(text, sizeof text, "%02u%s%02u%s%02u%c%3.3u", hours, separator, minutes, separator,
                 seconds, decimal[0], milliseconds);
    } else if ((flags & (KWF_TS_SECONDS | KWF_TS_HOURSMINUTES)) == (KWF_TS_SECONDS | KWF_TS_HOURSMINUTES)) {
        snprintf(text, sizeof text, "%02u%s%02u%s%02u", hours, separator, minutes, separator, seconds);
    } else if (flags & KWF_TS_HOURSMINUTES) {
        snprintf(text, sizeof text, "%02u%s%02u", hours, separator, minutes);
    }
    Append(buffer, size, text);

    // A small buffer can end right after the day part: with size 4, "1d 02:03" is cut to "1d " and
    // the blank is removed here.
    size_t len = strlen(buffer);
    if (len > 0 && buffer[len - 1] == ' ')
        buffer[len - 1] = 0;
    return buffer;
}

void FormatDateTime(CString& out, const FILETIME& ft, DWORD flags, LCID locale, const TIME_ZONE_INFORMATION* tz)
{
    char buffer[300];
    out = PrintDateTime(ft, buffer, sizeof buffer, flags, locale, tz);
}
