// Archives, memory files, dates and internet error texts of the MFC-compatible layer: the
// cases the Python comparisons (check_afx_data.py) do not cover.
#include <afx.h>
#include <afxdate.h>
#include <afxinet.h>
#include <gtest/gtest.h>
#include <psapi.h>

#include <string>
#include <wininet.h>

namespace {

// Returns the highest commit charge the process has reached so far. The value never falls, so the
// difference of two calls shows only growth beyond the earlier peak, even if the memory was freed
// in between.
SIZE_T peakCommit()
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PeakPagefileUsage;
}

// GetTempPathA ends its result with a backslash, so the name is appended directly.
CString tempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return CString(dir) + name;
}

// The cause of the archive exception loading the bytes throws (none when it loads).
template <class F>
int loadCause(const std::string& bytes, F load)
{
    // The memory file works on the caller's bytes, so the string must outlive it. The cast drops
    // const only because the constructor takes a writable pointer; a loading archive just reads.
    CMemFile mem(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), UINT(bytes.size()));
    CArchive ar(&mem, CArchive::load);
    try {
        load(ar);
    } catch (CArchiveException* e) {
        // The cause is copied out before Delete, which may free the exception.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return CArchiveException::none;
}

}  // namespace

// Feeds the archive inputs that stop too early or announce more than they hold. Each must end with
// endOfFile, and the announced length must not lead to a large allocation first.
TEST(AfxArchive, ShortInputEndsWithTheEndOfFileException)
{
    // Taken before any load, so the comparison at the end covers all cases.
    const SIZE_T before = peakCommit();
    struct Case {
        const char* name;
        // Explicit lengths keep the embedded zero bytes. Literals such as "\x05" "abc" are split
        // because a, b and c are hex digits and would otherwise join the escape. In the 32-bit
        // case the little-endian bytes F0 FF FF 7F announce 2147483632 characters, but only three
        // follow.
        std::string bytes;
    } cases[] = {
        {"truncated DWORD", std::string("\x01\x02\x03", 3)},
        {"truncated double", std::string(7, '\0')},
        {"byte length past the end", std::string("\x05" "abc", 4)},
        {"16-bit length past the end", std::string("\xFF\x00\x01" "abc", 6)},
        {"32-bit length of almost 2 GB", std::string("\xFF\xFF\xFF\xF0\xFF\xFF\x7F" "abc", 10)},
        {"64-bit length", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x01\x00\x00\x00", 15)},
        {"wide string past the end", std::string("\xFF\xFE\xFF\x10" "a\0", 6)},
        {"length prefix cut", std::string("\xFF\xFF", 2)},
    };
    for (const Case& c : cases) {
        int cause = loadCause(c.bytes, [&](CArchive& ar) {
            // The case name selects the load: names starting with 't' read a number and the others
            // a string. Renaming a case can therefore change what it tests.
            if (c.name[0] == 't') {
                if (std::string(c.name).find("double") != std::string::npos) {
                    double d;
                    ar >> d;
                } else {
                    DWORD dw;
                    ar >> dw;
                }
            } else {
                CString s;
                ar >> s;
            }
        });
        EXPECT_EQ(cause, CArchiveException::endOfFile) << c.name;
    }
    // Nothing near the announced sizes was allocated.
    EXPECT_LT(peakCommit() - before, SIZE_T(64) << 20);
}

TEST(AfxArchive, FileArchiveRoundTripWithSmallBufferAndRead)
{
    CString path = tempPath("afx_archive_test.bin");
    std::string big(10000, 'x');
    {
        CFile f(path, CFile::modeCreate | CFile::modeWrite);
        // A 128-byte buffer makes the 10000-byte block far larger than the buffer, on storing here
        // and on loading below.
        CArchive ar(&f, CArchive::store, 128);
        EXPECT_TRUE(ar.IsStoring());
        EXPECT_FALSE(ar.IsLoading());
        EXPECT_EQ(ar.GetFile(), &f);
        ar << WORD(7) << CString("ä");
        ar.Write(big.data(), UINT(big.size()));
        ar << 2.5f;
        // Without the flush, the last bytes would still be in the archive's buffer and the file
        // length would be too small.
        ar.Flush();
        // Two bytes for the WORD, one length byte plus one character for the string, the raw block
        // without a prefix, and four for the float: 10008.
        EXPECT_EQ(f.GetLength(), 2u + 2u + big.size() + 4u);
        ar.Close();
        // Close also detaches the archive from its file.
        EXPECT_EQ(ar.GetFile(), nullptr);
    }
    {
        CFile f(path, CFile::modeRead);
        CArchive ar(&f, CArchive::load, 128);
        EXPECT_TRUE(ar.IsLoading());
        WORD w = 0;
        CString s;
        ar >> w >> s;
        EXPECT_EQ(w, 7);
        EXPECT_STREQ(s, "ä");
        // Write stored no length for the block, so the reader has to know the size beforehand.
        std::string back(big.size(), '\0');
        EXPECT_EQ(ar.Read(back.data(), UINT(back.size())), back.size());
        EXPECT_EQ(back, big);
        float fl = 0;
        ar >> fl;
        EXPECT_EQ(fl, 2.5f);
        char rest[8];
        EXPECT_EQ(ar.Read(rest, sizeof rest), 0u);  // Read gives what there is, no exception
        ar.Abort();
    }
    // A wide string (marker 0xFF 0xFFFE) reads in the system code page.
    std::string wide("\xFF\xFE\xFF\x02\xE4\x00\x42\x00", 8);
    // The length byte 02 counts characters, not bytes: E4 00 and 42 00 are the two UTF-16 units of
    // "äB".
    CString ws;
    EXPECT_EQ(loadCause(wide, [&](CArchive& ar) { ar >> ws; }), CArchiveException::none);
    EXPECT_STREQ(ws, "äB");
    CFile::Remove(path);
}

TEST(AfxArchive, ExceptionCarriesCauseAndFileName)
{
    try {
        // An arbitrary cause shows that the number is passed on unchanged.
        AfxThrowArchiveException(42, "C:\\Stationen.dat");
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, 42);
        EXPECT_STREQ(e->m_strFileName, "C:\\Stationen.dat");
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
        char text[200];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_NE(std::string(text).find("Stationen.dat"), std::string::npos) << text;
        e->Delete();
    }
    // Writing to a loading archive and reading from a storing one are refused.
    CMemFile mem;
    CArchive store(&mem, CArchive::store);
    // Starts at 0, so the check below also fails when no exception comes.
    int cause = 0;
    try {
        BYTE b;
        store >> b;
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::writeOnly);
    // Abort ends the archive without flushing to mem.
    store.Abort();
}

TEST(AfxMemFile, GrowsSeeksAndDetaches)
{
    CMemFile mem(16);
    mem.Write("hello", 5);
    // Seeking past the end leaves a gap of five bytes after "hello". The write at 10 makes the
    // length 11, and the gap must read as zeros.
    mem.Seek(10, CFile::begin);
    mem.Write("!", 1);
    EXPECT_EQ(mem.GetLength(), 11u);
    mem.SeekToBegin();
    char buf[16] = {};
    EXPECT_EQ(mem.Read(buf, sizeof buf), 11u);
    EXPECT_EQ(std::string(buf, 11), std::string("hello\0\0\0\0\0!", 11));
    // Shortening pulls the position back from 11 to the new end.
    mem.SetLength(3);
    EXPECT_EQ(mem.GetPosition(), 3u);
    // Ownership of the block passes to the test, which frees it, and the memory file is left
    // empty.
    BYTE* p = mem.Detach();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 3), "hel");
    free(p);
    EXPECT_EQ(mem.GetLength(), 0u);

    // A fixed block cannot grow.
    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile f(fixed, sizeof fixed);
    EXPECT_EQ(f.GetLength(), 4u);
    bool threw = false;
    try {
        // The position is now 4, the size of the block, so a single further byte would need
        // growth.
        f.SeekToEnd();
        f.Write("x", 1);
    } catch (CMemoryException* e) {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
}

// Each row breaks one rule: a day the month lacks, month 13, hour 24, minute 60, or a year just
// outside 100 to 9999. The parts must be refused, not carried over into the next month or day.
TEST(AfxDate, InvalidPartsLeaveTheValueInvalid)
{
    struct {
        int y, mo, d, h, mi, s;
    } bad[] = {{2025, 2, 31, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {2025, 13, 1, 0, 0, 0}, {2025, 4, 31, 0, 0, 0},
               {2025, 1, 1, 24, 0, 0},  {2025, 1, 1, 0, 60, 0},  {99, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}};
    for (auto& b : bad) {
        COleDateTime d(b.y, b.mo, b.d, b.h, b.mi, b.s);
        EXPECT_EQ(d.GetStatus(), COleDateTime::invalid) << b.y << "-" << b.mo << "-" << b.d;
        // With an invalid status the getters give the error constant instead of a date part.
        EXPECT_EQ(d.GetYear(), AFX_OLE_DATETIME_ERROR);
    }
    COleDateTime leap(2024, 2, 29, 0, 0, 0);
    EXPECT_EQ(leap.GetStatus(), COleDateTime::valid);
    // SetDateTime returns the resulting status, and 1 is the value of invalid.
    EXPECT_EQ(leap.SetDateTime(2025, 2, 31, 0, 0, 0), 1);
}

TEST(AfxDate, UserLocaleFormatAndParseRoundTrip)
{
    // The project's prefixes run in the German locale.
    COleDateTime d(2025, 12, 14, 11, 30, 0);
    // With no format string the user locale decides the layout, so these texts hold only under
    // German settings.
    EXPECT_STREQ(d.Format(), "14.12.2025 11:30:00");
    EXPECT_STREQ(d.Format(VAR_DATEVALUEONLY), "14.12.2025");
    // With an explicit format the day and month names come out in English, even in the German
    // locale.
    EXPECT_STREQ(d.Format("%d.%m.%Y %H:%M:%S %A %#d. %B"), "14.12.2025 11:30:00 Sunday 14. December");
    COleDateTime back;
    EXPECT_TRUE(back.ParseDateTime("14.12.2025 11:30:00"));
    EXPECT_EQ(back.GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(back == d);
    EXPECT_EQ(back.GetSecond(), 0);
    // A failed parse also overwrites the earlier valid state, and formatting then gives an empty
    // string.
    EXPECT_FALSE(back.ParseDateTime("kein Datum"));
    EXPECT_EQ(back.GetStatus(), COleDateTime::invalid);
    EXPECT_STREQ(back.Format(), "");

    SYSTEMTIME st{};
    EXPECT_TRUE(d.GetAsSystemTime(st));
    EXPECT_EQ(st.wDayOfWeek, 0);  // Sunday
    EXPECT_TRUE(COleDateTime(st) == d);
}

TEST(AfxDate, SpanPartsTotalsAndFormat)
{
    // One day, 1:30:15 is 86400 + 3600 + 1800 + 15 = 91815 seconds. GetHours gives the part left
    // after whole days, 1, while GetTotalHours counts the day too, 25.
    COleDateTimeSpan span(1, 1, 30, 15);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 1);
    EXPECT_EQ(span.GetMinutes(), 30);
    EXPECT_EQ(span.GetSeconds(), 15);
    EXPECT_EQ(span.GetTotalDays(), 1);
    EXPECT_EQ(span.GetTotalHours(), 25);
    EXPECT_EQ(span.GetTotalMinutes(), 1530);
    EXPECT_EQ(span.GetTotalSeconds(), 91815);
    EXPECT_STREQ(span.Format("%D Tag %H:%M:%S %%"), "1 Tag 01:30:15 %");

    COleDateTime a(2025, 12, 31, 23, 0, 0);
    COleDateTime b = a + span;
    // The sum carries past midnight and the year's end: 23:00 plus 1:30:15 is 00:30:15 a day
    // later, and the whole day adds one more.
    EXPECT_STREQ(b.Format("%Y-%m-%d %H:%M:%S"), "2026-01-02 00:30:15");
    EXPECT_EQ((b - a).GetTotalSeconds(), 91815);
    EXPECT_TRUE(b - span == a);
    EXPECT_TRUE(a < b);
    // Before 30 December 1899 the fraction still counts forward from midnight.
    COleDateTime early(1899, 12, 29, 6, 0, 0);
    // The whole part, -1, is the day before the epoch, and .25 is six hours after its midnight.
    EXPECT_DOUBLE_EQ(early.m_dt, -1.25);
    // Noon that day is -1.5, the smaller number but the later time, so comparing the raw values
    // would give the wrong order.
    EXPECT_TRUE(early < COleDateTime(1899, 12, 29, 12, 0, 0));
}

TEST(AfxTime, CurrentTimeMatchesTheSystemClock)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    CTime now = CTime::GetCurrentTime();
    // Only year and month are compared, as finer parts can change between the two clock reads.
    EXPECT_EQ(now.GetYear(), st.wYear);
    EXPECT_EQ(now.GetMonth(), st.wMonth);
    EXPECT_EQ(COleDateTime::GetCurrentTime().GetYear(), st.wYear);
    CTime t(2025, 12, 14, 11, 30, 15);
    EXPECT_STREQ(t.Format("%d.%m.%Y %H:%M:%S"), "14.12.2025 11:30:15");
    // Weekdays count from 1 for Sunday here, while SYSTEMTIME counts from 0.
    EXPECT_EQ(t.GetDayOfWeek(), 1);
    CTimeSpan s = CTime(2025, 12, 15, 12, 0, 0) - t;
    // From 11:30:15 to 12:00:00 the next day is one day and 29:45.
    EXPECT_EQ(s.GetDays(), 1);
    EXPECT_STREQ(s.Format("%D %H:%M:%S"), "1 00:29:45");
}

// An internet failure's text (WinINet's own table, else the system's, else ours) comes on one
// line: no line end or other control character, no blank at its end.
TEST(AfxInternet, ErrorTextsComeOnOneLine)
{
    for (DWORD code : {DWORD(ERROR_INTERNET_TIMEOUT), DWORD(ERROR_INTERNET_NAME_NOT_RESOLVED),
                       DWORD(ERROR_INTERNET_CANNOT_CONNECT), DWORD(ERROR_ACCESS_DENIED), DWORD(12999)}) {
        SCOPED_TRACE(code);
        CInternetException e(code);
        char text[300] = "";
        ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
        const std::string said = text;
        // Has to stop the test on an empty text, because back() below needs at least one
        // character.
        ASSERT_FALSE(said.empty());
        // The cast matters for letters such as ä, which are negative where char is signed and
        // would fail the comparison.
        for (char c : said)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "\"" << said << "\"";
        EXPECT_NE(said.back(), ' ') << "\"" << said << "\"";
    }
}
