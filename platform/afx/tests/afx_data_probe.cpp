// A small program the data scripts drive: archives, dates, file search and internet
// files of the MFC-compatible layer against Python's references.
//
//   archive <folder> <reference.bin>  writes the value table through CFile (file.bin) and
//                                     CMemFile (mem.bin); reads the reference and stores
//                                     what it read again (again.bin)
//   dates <in.txt> <out.txt>          one line of results per line of date parts
//   find <folder>                     the tree below the folder, one path a line
//   url <url> <out.bin>               status and body of the URL (binary transfer)
#include <afx.h>
#include <afxdate.h>
#include <afxinet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a string of exactly n bytes, the same one for the same n, so archive() can rebuild it to
// check what it loaded. The letters start at 'b' because index 0 is taken: n = 3 gives "äbc", and
// n = 0 gives an empty string.
CString tableString(int n)
{
    // "ä" then the alphabet over and over (code page 1252).
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i == 0 ? '\xE4' : char('a' + i % 26);
    return CString(s);
}

// The lengths sit on both sides of each change in the archive's length prefix: 254 is the last
// that fits in one byte, 255 needs the 16-bit form, 65533 is the last of that form, and from 65534
// on the 32-bit form is used.
const int kStringLengths[] = {0, 254, 255, 65533, 65534, 70000};

// The order and the casts define the byte layout, since the archive stores no type tags. The
// numbers take 1+2+4+4+4+8+4+8 = 35 bytes before the first string. The load in archive() must
// extract the same types in the same order.
void storeTable(CArchive& ar)
{
    ar << BYTE(0xAB) << WORD(0xBEEF) << int(-1) << LONG(-123456789) << DWORD(0xDEADBEEF)
       << LONGLONG(-1234567890123456789LL) << 0.1f << 3.141592653589793;
    for (int n : kStringLengths)
        ar << tableString(n);
}

struct Table {
    BYTE by;
    WORD w;
    int i;
    LONG l;
    DWORD dw;
    LONGLONG ll;
    float f;
    double d;
    CString s[sizeof kStringLengths / sizeof kStringLengths[0]];
};

// Stores the table twice, through a disk file and through memory, then loads the reference and
// stores the loaded values again. Archive and file errors are left to main().
int archive(const char* folder, const char* reference)
{
    CString dir(folder);
    {
        CFile f(dir + "\\file.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 512);
        storeTable(ar);
        // The archive still holds buffered bytes, so it is closed before its file.
        ar.Close();
        f.Close();
    }
    {
        CMemFile mem;
        {
            // The inner scope ends the archive, which flushes its buffer into mem before the
            // length is taken.
            CArchive ar(&mem, CArchive::store);
            storeTable(ar);
        }
        // Read before Detach, after which the memory file no longer has the block.
        ULONGLONG len = mem.GetLength();
        BYTE* p = mem.Detach();
        CFile f(dir + "\\mem.bin", CFile::modeCreate | CFile::modeWrite);
        f.Write(p, UINT(len));
        // Detach handed the block to the caller, so it is released here.
        free(p);
    }
    Table t;
    {
        CFile f(reference, CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        ar >> t.by >> t.w >> t.i >> t.l >> t.dw >> t.ll >> t.f >> t.d;
        for (CString& s : t.s)
            ar >> s;
        BYTE extra;
        // Read returns a short count at the end instead of throwing, so anything but 0 means the
        // reference is longer than the table.
        if (ar.Read(&extra, 1) != 0)
            std::printf("trailing bytes after the table\n");
    }
    // Nine digits for the float and seventeen for the double are enough to restore the exact
    // binary values.
    std::printf("%u %u %d %ld %lu %lld %.9g %.17g\n", t.by, t.w, t.i, t.l, (unsigned long)t.dw, t.ll, t.f, t.d);
    for (int k = 0; k < int(sizeof kStringLengths / sizeof kStringLengths[0]); ++k)
        std::printf("string %d %s\n", t.s[k].GetLength(), t.s[k] == tableString(kStringLengths[k]) ? "equal" : "differs");
    CFile f(dir + "\\again.bin", CFile::modeCreate | CFile::modeWrite);
    // Declared after f, so it is destroyed first and flushes while the file is still open.
    CArchive ar(&f, CArchive::store);
    ar << t.by << t.w << t.i << t.l << t.dw << t.ll << t.f << t.d;
    for (CString& s : t.s)
        ar << s;
    return 0;
}

// Input line: y m d h mi s | y2 m2 d2 h2 mi2 s2 | span days h m s
// Output line: status1 dt1 parts1 dow doy | status2 | sum status and parts | difference in
// seconds | day order
CString parts(const COleDateTime& d)
{
    if (d.GetStatus() != COleDateTime::valid)
        return "invalid";
    return d.Format("%Y-%m-%d %H:%M:%S");
}

// Handles one record of sixteen integers at a time and returns 2 when either file cannot be
// opened.
int dates(const char* in, const char* out)
{
    FILE* fi = std::fopen(in, "r");
    FILE* fo = std::fopen(out, "w");
    if (!fi || !fo)
        return 2;
    int v[16];
    // %d skips any white space, line ends included, so records are told apart by count alone. The
    // loop stops at the first one that does not yield sixteen numbers.
    while (std::fscanf(fi, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                       &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]) == 16) {
        COleDateTime a(v[0], v[1], v[2], v[3], v[4], v[5]);
        COleDateTime b(v[6], v[7], v[8], v[9], v[10], v[11]);
        COleDateTimeSpan span(v[12], v[13], v[14], v[15]);
        if (a.GetStatus() != COleDateTime::valid) {
            // One line is written even for an invalid first date, which keeps output and input
            // lines in step.
            std::fprintf(fo, "invalid\n");
            continue;
        }
        COleDateTime sum = a + span;
        COleDateTime diffCheck = b;
        long long diff = (long long)(a - b).GetTotalSeconds();
        // Both dates are rebuilt at midnight so that order compares days only: 01:00 and 23:00 of
        // one day give 0.
        COleDateTime dayA(a.GetYear(), a.GetMonth(), a.GetDay(), 0, 0, 0);
        COleDateTime dayB(b.GetYear(), b.GetMonth(), b.GetDay(), 0, 0, 0);
        int order = dayA < dayB ? -1 : dayA == dayB ? 0 : 1;
        // The fields are the raw day number, first date, weekday, day of year, second date, sum,
        // difference in seconds, day order and full order.
        std::fprintf(fo, "%.10f|%s|%d|%d|%s|%s|%lld|%d|%d\n", double(a.m_dt), (LPCSTR)parts(a), a.GetDayOfWeek(),
                     a.GetDayOfYear(), (LPCSTR)parts(diffCheck), (LPCSTR)parts(sum), diff, order,
                     (a < b ? -1 : a == b ? 0 : 1));
    }
    std::fclose(fi);
    std::fclose(fo);
    return 0;
}

// Lists a folder depth first. root is the path on disk, rel the printed path with forward slashes,
// and dots adds up over the whole recursion.
void walk(const CString& root, const CString& rel, int& dots)
{
    CFileFind finder;
    BOOL more = finder.FindFile(root + "\\*.*");
    while (more) {
        // Loads the current entry and tells whether another follows, so the entry must still be
        // handled when more turns false.
        more = finder.FindNextFile();
        // Without this skip the "." entry would make the walk descend into the same folder again
        // and again.
        if (finder.IsDots()) {
            ++dots;
            continue;
        }
        // The top level has no prefix; below it, rel "a" and file "b.txt" give "a/b.txt".
        CString name = rel.IsEmpty() ? finder.GetFileName() : rel + "/" + finder.GetFileName();
        if (finder.GetFilePath() != root + "\\" + finder.GetFileName())
            std::printf("bad path %s\n", (LPCSTR)finder.GetFilePath());
        if (finder.IsDirectory()) {
            std::printf("%s/\n", (LPCSTR)name);
            walk(finder.GetFilePath(), name, dots);
        } else {
            std::printf("%s %llu\n", (LPCSTR)name, finder.GetLength());
        }
    }
}

int find(const char* folder)
{
    int dots = 0;
    walk(CString(folder), CString(), dots);
    std::printf("dots %d\n", dots);
    CFileFind none;
    // Prints 0 when FindFile reports that nothing matches the pattern.
    std::printf("missing %d\n", none.FindFile(CString(folder) + "\\no-such-*.xyz") ? 1 : 0);
    return 0;
}

int url(const char* address, const char* outPath)
{
    try {
        CInternetSession session("SonvixTest");
        CStdioFile* f = session.OpenURL(address, 1, INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_RELOAD);
        DWORD status = 0;
        // The cast gives null for a file that is not an HTTP one, and status then stays 0.
        if (CHttpFile* http = DYNAMIC_DOWNCAST(CHttpFile, f))
            http->QueryInfoStatusCode(status);
        std::vector<char> body;
        char buf[4000];
        UINT n;
        // Only the n bytes just read are appended, as a read may fill less than the buffer.
        while ((n = f->Read(buf, sizeof buf)) > 0)
            body.insert(body.end(), buf, buf + n);
        f->Close();
        delete f;
        session.Close();
        CFile out(outPath, CFile::modeCreate | CFile::modeWrite);
        // An empty body skips the write, but the output file has already been created.
        if (!body.empty())
            out.Write(body.data(), UINT(body.size()));
        std::printf("status %lu bytes %zu\n", (unsigned long)status, body.size());
    } catch (CInternetException* e) {
        char text[300];
        // An internet failure counts as a result: it is printed and the function still returns 0.
        e->GetErrorMessage(text, sizeof text);
        std::printf("error %lu %s\n", (unsigned long)e->m_dwError, text);
        e->Delete();
    }
    return 0;
}

}  // namespace

// Picks the command by name and argument count. The exit code is the command's own, 3 for an MFC
// exception that reaches this point, or 2 for wrong usage.
int main(int argc, char** argv)
{
    try {
        if (argc == 4 && !std::strcmp(argv[1], "archive"))
            return archive(argv[2], argv[3]);
        if (argc == 4 && !std::strcmp(argv[1], "dates"))
            return dates(argv[2], argv[3]);
        if (argc == 3 && !std::strcmp(argv[1], "find"))
            return find(argv[2]);
        if (argc == 4 && !std::strcmp(argv[1], "url"))
            return url(argv[2], argv[3]);
    } catch (CException* e) {
        char text[300] = {};
        e->GetErrorMessage(text, sizeof text);
        // The class name and text are printed before Delete, which may free the object.
        std::printf("exception %s: %s\n", e->GetRuntimeClass()->m_lpszClassName, text);
        e->Delete();
        return 3;
    }
    std::fprintf(stderr, "usage: afx_data_probe archive|dates|find|url ...\n");
    return 2;
}
