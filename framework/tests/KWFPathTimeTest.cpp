// Path operations, time arithmetic and time texts (run in the German locale).
#include "KWFPathUtil.h"
#include "KWFTimeUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Checks time spans, date texts, time-zone arithmetic and path functions, mostly through tables of
// inputs and expected results. Span and Date turn the buffer-based print functions into strings,
// Utc builds a time from calendar parts, and LocaleDate writes the expected date in the system's
// own pattern. Times are counts of 100 ns, so one second is 10000000. Expected texts rely on the
// German locale and Central European time unless this English locale is passed. The folder chain
// test works on disk below TempFolder and removes what it made.
const LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

LONGLONG Seconds(double s) { return SecondsToTime100ns(s); }

std::string Span(LONGLONG span, DWORD flags, LCID locale = LOCALE_USER_DEFAULT)
{
    char buffer[64];
    // The returned text is copied into the string before the local buffer goes out of scope.
    return PrintTimeSpan(span, buffer, sizeof buffer, flags, locale);
}

// Months count from 1, and no zone shift is applied. A date that cannot be converted is reported
// as a test failure, but the caller goes on.
FILETIME Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)y;
    st.wMonth = (WORD)mo;
    st.wDay = (WORD)d;
    st.wHour = (WORD)h;
    st.wMinute = (WORD)mi;
    st.wSecond = (WORD)s;
    st.wMilliseconds = (WORD)ms;
    FILETIME ft;
    EXPECT_TRUE(ToFileTime(st, ft));
    return ft;
}

// A date written with the locale's short date pattern (d, dd, M, MM, yy, yyyy), so the
// table holds whether the system writes 15.7.2024 or 15.07.2024.
std::string LocaleDate(int y, int m, int d, bool longYear)
{
    char pattern[81] = "dd.MM.yyyy";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, pattern, sizeof pattern);
    std::string out, p = pattern;
    for (size_t i = 0; i < p.size();) {
        size_t n = 1;
        // Takes a run of equal letters as one field, so dd.MM.yyyy splits into dd, a dot, MM, a
        // dot and yyyy. The run length decides on leading zeros.
        while (i + n < p.size() && p[i + n] == p[i])
            ++n;
        char buf[16];
        if (p[i] == 'd')
            snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", d);
        else if (p[i] == 'M')
            snprintf(buf, sizeof buf, n >= 2 ? "%02d" : "%d", m);
        else if (p[i] == 'y')
            snprintf(buf, sizeof buf, (n >= 4 && longYear) ? "%04d" : "%02d", (n >= 4 && longYear) ? y : y % 100);
        else
            snprintf(buf, sizeof buf, "%s", p.substr(i, n).c_str());
        out += buf;
        i += n;
    }
    return out;
}

std::string Date(const FILETIME& ft, DWORD flags, LCID locale = LOCALE_USER_DEFAULT)
{
    char buffer[128];
    return PrintDateTime(ft, buffer, sizeof buffer, flags, locale);
}

// Only composes a name without a closing backslash; the folder is not made here. The process id
// separates runs at the same time.
std::string TempFolder(const char* name)
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string path = std::string(base) + name + std::to_string(GetCurrentProcessId());
    return path;
}

} // namespace

TEST(KwfTimeSpan, TextsInTheGermanLocale)
{
    // 90061.5 seconds are one day, one hour, one minute and 1.5 seconds. The rows show the flag
    // bits: 1 adds seconds, 2 hours and minutes, 4 days, 0x10 milliseconds. Units left out are
    // cut, not rounded, so 3599 seconds show as 00:59. The last row ends in .4775808 seconds and
    // is cut to 477 too. A negative span carries one sign in front.
    struct Case {
        LONGLONG span;
        DWORD flags;
        const char* text;
    } cases[] = {
        {Seconds(90061.5), 0x17, "1d 01:01:01,500"},
        {Seconds(90061.5), 0x03, "01:01:01"}, // days dropped, hours wrap
        {TimeSpanFromParts(0, 0, 0, -1, -500), 0x13, "-00:00:01,500"},
        {Seconds(2 * 86400), 0x04, "2d"},
        {Seconds(2 * 86400), 0x06, "2d 00:00"},
        {Seconds(3599), 0x02, "00:59"},
        {Seconds(59), 0x01, ""}, // seconds alone show nothing
        {0, 0x13, "00:00:00,000"},
        {KWF_TIME_INVALID, 0x17, ""},
        // The most negative span: its magnitude does not fit a signed value.
        {INT64_MIN, 0x17, "-10675199d 02:48:05,477"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Span(c.span, c.flags), c.text) << "flags 0x" << std::hex << c.flags;
    // The decimal sign comes from the locale argument.
    EXPECT_EQ(Span(Seconds(90061.5), 0x17, kEnglish), "1d 01:01:01.500");
}

TEST(KwfTimeSpan, BufferSizeIsHonoured)
{
    char buffer[16];
    memset(buffer, 'X', sizeof buffer);
    // Size 6 holds the five characters of "1d 01" and the terminator, so index 6 must keep its X.
    PrintTimeSpan(Seconds(90061.5), buffer, 6, 0x17);
    EXPECT_STREQ(buffer, "1d 01");
    EXPECT_EQ(buffer[6], 'X');
    EXPECT_STREQ(PrintTimeSpan(1, nullptr, 10, 0x13), "");
    // The call with a null buffer must not have touched the earlier text.
    EXPECT_EQ(buffer[0], '1');
}

TEST(KwfDateTime, TextsInTheGermanLocale)
{
    FILETIME summer = Utc(2024, 7, 15, 10, 20, 30, 123); // 12:20:30 CEST
    FILETIME winter = Utc(2024, 1, 5, 23, 30, 0);        // 00:30 on the 6th, CET
    const std::string day = LocaleDate(2024, 7, 15, true);
    // Rows that differ in one bit show its effect: 0x20 turns the two-digit year into the long
    // one, 0x200 puts a dash between date and time, 0x100 skips the conversion to local time, and
    // 8 adds the date.
    struct Case {
        const FILETIME* time;
        DWORD flags;
        std::string text;
    } cases[] = {
        {&summer, 0x2B, day + " 12:20:30"},
        {&summer, 0x0B, LocaleDate(2024, 7, 15, false) + " 12:20:30"},
        {&summer, 0x22B, day + " - 12:20:30"},
        {&summer, 0x13, "12:20:30,123"},
        {&summer, 0x02, "12:20"},
        {&summer, 0x03, "12:20:30"},
        {&summer, 0x28, day},
        {&winter, 0x2A, LocaleDate(2024, 1, 6, true) + " 00:30"},
        {&winter, 0x12A, LocaleDate(2024, 1, 5, true) + " 23:30"}, // already local: not converted
    };
    for (const Case& c : cases)
        EXPECT_EQ(Date(*c.time, c.flags), c.text) << "flags 0x" << std::hex << c.flags;

    FILETIME zero = {0, 0};
    EXPECT_EQ(Date(zero, 0x2B), "");
    // The first 8 characters are the time up to the seconds, "12:20:30"; what remains shows the
    // English decimal point and the PM mark.
    EXPECT_EQ(Date(summer, 0x13, kEnglish).substr(8), ".123 PM");

    CString text;
    FormatDateTime(text, summer, 0x2B);
    EXPECT_EQ(std::string(text), day + " 12:20:30");

    char small[8];
    memset(small, 'X', sizeof small);
    // Size 5 leaves room for four characters and the terminator, so index 5 stays untouched.
    PrintDateTime(summer, small, 5, 0x2B);
    EXPECT_EQ(strlen(small), 4u);
    EXPECT_EQ(small[5], 'X');
}

TEST(KwfTime, Arithmetic)
{
    EXPECT_EQ(SecondsToTime100ns(1.0), 10000000);
    // 1234567.8 units are rounded to the nearest, not cut.
    EXPECT_EQ(SecondsToTime100ns(0.12345678), 1234568);
    EXPECT_EQ(TimeSpanFromParts(1, 1, 1, 1, 500), Seconds(90061.5));
    EXPECT_EQ(TimeSpanFromParts(-1, 0, 0, 0, 0), -864000000000LL);

    // Truncation goes towards zero, so -15 becomes -10 and not -20, and the sign of the step does
    // not matter. Step 0 leaves the value alone. INT64_MIN with step -1 needs care because that
    // division overflows in C++.
    struct Trunc {
        LONGLONG time, step, result;
    } truncs[] = {
        {-15, 10, -10}, {15, 10, 10}, {25, -10, 20}, {7, 0, 7}, {INT64_MIN, -1, INT64_MIN},
    };
    for (const Trunc& t : truncs) {
        LONGLONG v = t.time;
        TruncateToMultiple(v, t.step);
        EXPECT_EQ(v, t.result) << t.time << " step " << t.step;
    }

    LONGLONG scaled = 10;
    // 10 * 0.25 is 2.5, which rounds up to 3.
    ScaleTime(scaled, 0.25);
    EXPECT_EQ(scaled, 3);
    // The two values come first, then their times, then the time asked for: 0 + 10 * 50 / 100 = 5.
    EXPECT_DOUBLE_EQ(InterpolateAtTime(0, 10, 0, 100, 50), 5.0);
    EXPECT_DOUBLE_EQ(InterpolateAtTime(4, 10, 7, 7, 9), 4.0); // no span: the start value

    EXPECT_TRUE(IsTimeInvalid(INT64_MAX));
    EXPECT_FALSE(IsTimeValid(INT64_MAX));
    EXPECT_FALSE(IsTimeSet(0));
    // Times compare as signed numbers, so 1 lies after -1.
    EXPECT_TRUE(TimeIsAfter(1, -1));
    EXPECT_TRUE(TimeIsAtOrBefore(-1, -1));
    EXPECT_EQ(GetNowOrZero(false), 0);
    EXPECT_GT(GetNowOrZero(true), FileTimeToTime(Utc(2020, 1, 1, 0, 0, 0)));
}

TEST(KwfTime, CalendarAndConversions)
{
    // 1900 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one. A
    // month outside 1..12 gives 0.
    struct Month {
        int year, month, days;
    } months[] = {
        {1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {2023, 4, 30}, {2023, 12, 31}, {2023, 13, 0}, {2023, 0, 0},
    };
    for (const Month& m : months)
        EXPECT_EQ(DaysInMonth(m.year, m.month), m.days) << m.year << "-" << m.month;

    SYSTEMTIME bad = {};
    bad.wYear = 2024;
    bad.wMonth = 13;
    bad.wDay = 1;
    // Starts nonzero so that the check below proves the failed conversion cleared it.
    FILETIME ft = {1, 1};
    EXPECT_FALSE(ToFileTime(bad, ft));
    EXPECT_EQ(FileTimeToTime(ft), 0);

    // Transition rules: last Sunday of March at 2:00, first Sunday of November.
    SYSTEMTIME rule = {};
    rule.wMonth = 3;
    rule.wDayOfWeek = 0;
    // In a Windows transition rule with year 0, wDay counts the weekday's occurrence in the month,
    // and 5 means the last one.
    rule.wDay = 5;
    rule.wHour = 2;
    // The result is the rule's own clock reading, here 2:00, with no shift to UTC.
    EXPECT_EQ(ResolveTransitionDate(rule, 2024), FileTimeToTime(Utc(2024, 3, 31, 2, 0, 0)));
    EXPECT_EQ(ResolveTransitionDate(rule, 2025), FileTimeToTime(Utc(2025, 3, 30, 2, 0, 0)));
    rule.wMonth = 11;
    rule.wDay = 1;
    EXPECT_EQ(ResolveTransitionDate(rule, 2024), FileTimeToTime(Utc(2024, 11, 3, 2, 0, 0)));
}

TEST(KwfTime, EmulatedConversionOfASouthernZone)
{
    // Daylight time from the first Sunday of October to the first Sunday of April
    // (standard month before the daylight month: the end lies in the next year).
    TIME_ZONE_INFORMATION tz = {};
    // Windows defines UTC as local time plus bias, so -600 puts local time 10 hours ahead, and the
    // daylight bias of -60 makes it 11.
    tz.Bias = -600;
    tz.DaylightBias = -60;
    tz.StandardName[0] = L'S';
    tz.StandardDate.wMonth = 4;
    tz.StandardDate.wDay = 1;
    tz.StandardDate.wHour = 3;
    tz.DaylightDate.wMonth = 10;
    tz.DaylightDate.wDay = 1;
    tz.DaylightDate.wHour = 2;
    LONGLONG local = 0, start = 0, end = 0;
    EXPECT_TRUE(UtcToLocalEmulated(&tz, FileTimeToTime(Utc(2024, 12, 1, 0, 0, 0)), &local, &start, &end));
    EXPECT_EQ(local, FileTimeToTime(Utc(2024, 12, 1, 11, 0, 0)));
    // The first Sunday is 6 October, 2:00 on standard time; 10 hours back gives 16:00 UTC on the
    // 5th.
    EXPECT_EQ(start, FileTimeToTime(Utc(2024, 10, 5, 16, 0, 0)));
    // Daylight time still holds when it ends, so 3:00 on 6 April 2025 goes back 11 hours, also to
    // 16:00 UTC the day before.
    EXPECT_EQ(end, FileTimeToTime(Utc(2025, 4, 5, 16, 0, 0)));
    // July lies outside the daylight period: the result is false, but local time is still set. The
    // start and end pointers may be left out.
    EXPECT_FALSE(UtcToLocalEmulated(&tz, FileTimeToTime(Utc(2024, 7, 1, 0, 0, 0)), &local));
    EXPECT_EQ(local, FileTimeToTime(Utc(2024, 7, 1, 10, 0, 0)));

    // No transitions: no daylight time.
    TIME_ZONE_INFORMATION flat = {};
    // A positive bias lies behind UTC: 12:00 less 300 minutes is 7:00. The transition months stay
    // 0, which means there are none.
    flat.Bias = 300;
    EXPECT_FALSE(UtcToLocalEmulated(&flat, FileTimeToTime(Utc(2024, 7, 1, 12, 0, 0)), &local));
    EXPECT_EQ(local, FileTimeToTime(Utc(2024, 7, 1, 7, 0, 0)));
}

TEST(KwfPath, StringOperations)
{
    // op picks the function in the switch below, and ok is the result expected from it. A path
    // that already has an extension refuses a second one and stays as it was, while renaming
    // replaces it.
    struct Case {
        const char* path;
        int op;
        const char* arg;
        const char* result;
        bool ok;
    } cases[] = {
        {"C:\\a", 0, nullptr, "C:\\a\\", true},
        {"C:\\a\\", 0, nullptr, "C:\\a\\", true},
        {"C:\\a\\b", 1, ".txt", "C:\\a\\b.txt", true},
        {"C:\\a\\b.mp3", 1, ".txt", "C:\\a\\b.mp3", false},
        {"C:\\a", 2, "b", "C:\\a\\b", true},
        {"C:\\a\\", 2, "b", "C:\\a\\b", true},
        {"C:\\a\\b.mp3", 3, nullptr, "C:\\a\\b", true},
        {"C:\\a\\b.mp3", 4, nullptr, "C:\\a", true},
        {"C:\\a\\b.mp3", 5, ".ogg", "C:\\a\\b.ogg", true},
        {"C:\\a\\b\\c", 6, nullptr, "C:\\", true},
        {"C:\\x\\song.mp3", 7, "D:\\music", "D:\\music\\song.mp3", true},
    };
    for (const Case& c : cases) {
        CString p = c.path;
        // Operation 3 yields no result to check, so its row relies on this starting value.
        bool ok = true;
        switch (c.op) {
        case 0: ok = PathAddBackslashStr(p); break;
        case 1: ok = PathAddExtensionStr(p, c.arg); break;
        case 2: ok = PathAppendStr(p, c.arg); break;
        case 3: PathRemoveExtensionStr(p); break;
        case 4: ok = PathRemoveFileSpecStr(p); break;
        case 5: ok = PathRenameExtensionStr(p, c.arg); break;
        case 6: ok = PathStripToRootStr(p); break;
        case 7: ok = MovePathToFolder(p, c.arg); break;
        }
        EXPECT_STREQ(p, c.result) << c.path << " op " << c.op;
        EXPECT_EQ(ok, c.ok) << c.path << " op " << c.op;
    }

    // Paths beyond MAX_PATH are refused and left alone.
    CString longPath = CString("C:\\") + CString('x', 300);
    // 303 characters, beyond the 260 of MAX_PATH.
    CString before = longPath;
    EXPECT_FALSE(PathAddBackslashStr(longPath));
    EXPECT_FALSE(PathAppendStr(longPath, "y"));
    EXPECT_FALSE(PathRemoveFileSpecStr(longPath));
    EXPECT_FALSE(MovePathToFolder(longPath, "D:\\"));
    EXPECT_STREQ(longPath, before);
    CString shortPath = "C:\\a\\b.mp3";
    // Here the source is short and the target folder is too long; the path must still keep its old
    // value.
    EXPECT_FALSE(MovePathToFolder(shortPath, (CString("D:\\") + CString('f', 270))));
    EXPECT_STREQ(shortPath, "C:\\a\\b.mp3");
}

TEST(KwfPath, FolderChainsAndTests)
{
    std::string base = TempFolder("kwfpath");
    std::string deep = base + "\\a\\b\\c";
    // One call makes the base folder and the three below it, none of which needs to exist.
    EXPECT_TRUE(CreateDirectoryTree(deep.c_str()));
    EXPECT_TRUE(FolderExistsByFind(deep.c_str()));
    // FindFirstFile fails on a name that ends in a backslash, so this form has to be handled
    // apart.
    EXPECT_TRUE(FolderExistsByFind((deep + "\\").c_str()));
    EXPECT_TRUE(PathExistsByFind((deep + "\\").c_str()));
    EXPECT_TRUE(CreateDirectoryTree(deep.c_str())) << "an existing folder is fine";

    // A parent that is a file cannot be made into a folder.
    std::string file = base + "\\file.txt";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // file.txt is a file, so nothing can be made below it and the whole call fails.
    EXPECT_FALSE(CreateDirectoryTree((file + "\\sub\\x").c_str()));
    EXPECT_TRUE(PathExistsByFind(file.c_str()));
    EXPECT_FALSE(PathExistsByFind((base + "\\missing").c_str()));
    EXPECT_FALSE(PathExistsByFind("file.txt")) << "no backslash";
    // A drive root is no entry in any folder, so a search cannot find it and it needs its own
    // answer.
    EXPECT_TRUE(FolderExistsByFind("C:\\"));

    // RemoveDirectoryA takes only empty folders, so the file goes first and then the chain from
    // the innermost folder outwards.
    DeleteFileA(file.c_str());
    RemoveDirectoryA(deep.c_str());
    RemoveDirectoryA((base + "\\a\\b").c_str());
    RemoveDirectoryA((base + "\\a").c_str());
    RemoveDirectoryA(base.c_str());
}
