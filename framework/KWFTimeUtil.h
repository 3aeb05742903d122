// Time values of the framework: signed 64-bit counts of 100-nanosecond units.
// Absolute times are FILETIME values (UTC since 1601); spans and media positions
// use the same unit. 0 means "not set", INT64_MAX means "not valid".
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

class CString;

// Flags of PrintDateTime and FormatDateTime.
enum : DWORD {
    KWF_DT_SECONDS      = 0x01,
    KWF_DT_TIME         = 0x02,
    KWF_DT_DATE         = 0x08,
    KWF_DT_MILLISECONDS = 0x10,
    KWF_DT_LONGYEAR     = 0x20,
    KWF_DT_LOCAL        = 0x100,
    KWF_DT_DASH         = 0x200,
};

// Flags of PrintTimeSpan.
enum : DWORD {
    KWF_TS_SECONDS      = 0x01,
    KWF_TS_HOURSMINUTES = 0x02,
    KWF_TS_DAYS         = 0x04,
    KWF_TS_MILLISECONDS = 0x10,
};

constexpr LONGLONG KWF_TIME_INVALID = INT64_MAX;

LONGLONG GetNowOrZero(bool now);
LONGLONG SecondsToTime100ns(double seconds);
LONGLONG TimeSpanFromParts(int days, int hours, int minutes, int seconds, int milliseconds);
void ScaleTime(LONGLONG& time, double factor);
// A step of 0 leaves the time unchanged.
void TruncateToMultiple(LONGLONG& time, LONGLONG step);
// t1 == t0 gives a.
double InterpolateAtTime(double a, double b, LONGLONG t0, LONGLONG t1, LONGLONG t);

inline bool TimeEquals(LONGLONG a, LONGLONG b) { return a == b; }
inline bool TimeDiffers(LONGLONG a, LONGLONG b) { return a != b; }
inline bool TimeIsAfter(LONGLONG a, LONGLONG b) { return a > b; }
inline bool TimeIsBefore(LONGLONG a, LONGLONG b) { return a < b; }
inline bool TimeIsAtOrAfter(LONGLONG a, LONGLONG b) { return a >= b; }
inline bool TimeIsAtOrBefore(LONGLONG a, LONGLONG b) { return a <= b; }
inline bool IsTimeValid(LONGLONG t) { return t != KWF_TIME_INVALID; }
inline bool IsTimeInvalid(LONGLONG t) { return t == KWF_TIME_INVALID; }
inline bool IsTimeSet(LONGLONG t) { return t != 0; }

inline LONGLONG FileTimeToTime(const FILETIME& ft)
{
    return (LONGLONG)(((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
}
inline FILETIME TimeToFileTime(LONGLONG t)
{
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)((ULONGLONG)t & 0xFFFFFFFFu);
    ft.dwHighDateTime = (DWORD)((ULONGLONG)t >> 32);
    return ft;
}

bool ToSystemTime(const FILETIME& ft, SYSTEMTIME& st);
bool ToFileTime(const SYSTEMTIME& st, FILETIME& ft);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

void GetCurrentTimeZone(TIME_ZONE_INFORMATION& tz);
bool SystemTimeToLocal(const TIME_ZONE_INFORMATION* tz, const SYSTEMTIME& utc, SYSTEMTIME& local);
bool FileTimeToLocalSystemTime(const FILETIME& ft, SYSTEMTIME& st, const TIME_ZONE_INFORMATION* tz = nullptr);

// The transition of a zone record (month, weekday, week 1..5, hour) in the given year,
// as an absolute time of the zone's local clock.
LONGLONG ResolveTransitionDate(const SYSTEMTIME& transition, int year);
// Local time from the zone record's rules without the system's conversion. Returns
// whether daylight time is in force; the out values are optional.
bool UtcToLocalEmulated(const TIME_ZONE_INFORMATION* tz, LONGLONG utc, LONGLONG* local,
                        LONGLONG* daylightStart = nullptr, LONGLONG* daylightEnd = nullptr);

const char* PrintDateTime(const FILETIME& ft, char* buffer, size_t size, DWORD flags,
                          LCID locale = LOCALE_USER_DEFAULT, const TIME_ZONE_INFORMATION* tz = nullptr);
void FormatDateTime(CString& out, const FILETIME& ft, DWORD flags,
                    LCID locale = LOCALE_USER_DEFAULT, const TIME_ZONE_INFORMATION* tz = nullptr);
const char* PrintTimeSpan(LONGLONG span, char* buffer, size_t size, DWORD flags,
                          LCID locale = LOCALE_USER_DEFAULT);
