// CFile and CStdioFile: reading, writing, seeking and the exceptions they throw.
#include <afx.h>
#include <gtest/gtest.h>

#include <string>

namespace {
// Only builds the path; creating and removing the file is up to each test.
CString tempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    CString p(dir);
    p += name;
    return p;
}

// Reads the file through the Win32 API, so the result does not depend on the CFile code under
// test. Any failure to open gives "<missing>". Write sharing is not allowed, so a caller must
// close its writing handle first.
std::string readAll(const CString& path)
{
    std::string data;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buf[4096];
    DWORD n;
    // At the end of the file ReadFile succeeds with n = 0, so both results are tested.
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        data.append(buf, n);
    CloseHandle(h);
    return data;
}
}  // namespace

TEST(AfxFile, WriteSeekReadAndTruncate)
{
    CString path = tempPath("afx_file_test.bin");
    {
        CFile f(path, CFile::modeCreate | CFile::modeReadWrite);
        f.Write("0123456789", 10);
        EXPECT_EQ(f.GetLength(), 10u);
        // Four bytes before the end of ten is offset 6, and the read of eight below gets only the
        // remaining four.
        EXPECT_EQ(f.Seek(-4, CFile::end), 6u);
        char buf[8] = {};
        EXPECT_EQ(f.Read(buf, 8), 4u);
        EXPECT_STREQ(buf, "6789");
        EXPECT_EQ(f.Read(buf, 8), 0u);
        // Cuts the file to "012" although the position is beyond that.
        f.SetLength(3);
        EXPECT_STREQ(f.GetFileName(), "afx_file_test.bin");
        EXPECT_STREQ(f.GetFileTitle(), "afx_file_test");
        f.Close();
        EXPECT_EQ(f.m_hFile, CFile::hFileNull);
    }
    EXPECT_EQ(readAll(path), "012");
    {
        // modeNoTruncate keeps the content.
        CFile f(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        // Opening puts the position at 0, so without this the "x" would overwrite the first byte.
        f.SeekToEnd();
        f.Write("x", 1);
    }
    EXPECT_EQ(readAll(path), "012x");
    CFile::Remove(path);
    EXPECT_EQ(readAll(path), "<missing>");
}

TEST(AfxFile, FailuresReportCauseAndOsError)
{
    CString missing = tempPath("afx_no_such_dir\\x.txt");
    CFile f;
    CFileException e;
    // With an exception object passed in, Open returns FALSE and fills it instead of throwing.
    EXPECT_FALSE(f.Open(missing, CFile::modeRead, &e));
    // The folder itself does not exist, which is a different cause from a file not found in an
    // existing folder, as in the Remove case below.
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_EQ(e.m_lOsError, LONG(ERROR_PATH_NOT_FOUND));
    EXPECT_STREQ(e.m_strFileName, missing);
    char text[300];
    EXPECT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text).find("x.txt"), std::string::npos);

    try {
        CFile::Remove(tempPath("afx_not_there.txt"));
        FAIL() << "no exception";
    } catch (CFileException* ex) {
        EXPECT_EQ(ex->m_cause, CFileException::fileNotFound);
        ex->Delete();
    }

    // A file opened for writing only cannot be read.
    CString path = tempPath("afx_wo.bin");
    CFile w(path, CFile::modeCreate | CFile::modeWrite);
    char c;
    EXPECT_THROW(w.Read(&c, 1), CFileException*);
    // Closed first, since Windows does not delete a file that is held open without delete sharing.
    w.Close();
    CFile::Remove(path);
}

TEST(AfxFile, StdioTextModeTranslatesLineEnds)
{
    CString path = tempPath("afx_stdio.txt");
    {
        CStdioFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("erste Zeile\nzweite Zeile\n");
        std::string longLine(1000, 'L');
        f.WriteString(longLine.c_str());
    }
    // Text mode writes each \n as \r\n, so the two lines take 13 + 14 = 27 bytes.
    EXPECT_EQ(readAll(path).substr(0, 27), "erste Zeile\r\nzweite Zeile\r\n");
    CStdioFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::typeText));
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // The CString overload drops the line end, while the buffer overload used below keeps it.
    EXPECT_STREQ(line, "erste Zeile");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_STREQ(line, "zweite Zeile");
    ASSERT_TRUE(f.ReadString(line));  // last line without line end, longer than the chunk size
    EXPECT_EQ(line.GetLength(), 1000);
    // FALSE means that nothing was left to read; the unterminated last line before it still
    // counted as a line.
    EXPECT_FALSE(f.ReadString(line));
    f.Close();

    // The same object is opened again after Close, now in binary mode, so the \r stays visible.
    ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::typeBinary));
    char buf[16] = {};
    // The 13 characters and the terminating zero fit into the 16 bytes, so the line comes in one
    // piece.
    ASSERT_TRUE(f.ReadString(buf, sizeof buf));
    EXPECT_STREQ(buf, "erste Zeile\r\n");
    f.Close();
    CFile::Remove(path);
}
