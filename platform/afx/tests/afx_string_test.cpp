// CString: extraction, search, editing, formatting, buffers and resources.
#include <afx.h>
#include <gtest/gtest.h>

#include <string>

TEST(AfxString, ExtractionAndSearchClampLikeTheDocumentedApi)
{
    const CString s("Hallo Welt.txt");
    EXPECT_STREQ(s.Mid(6), "Welt.txt");
    EXPECT_STREQ(s.Mid(6, 4), "Welt");
    // A negative start is raised to 0 while the count stays 5, so the result is the first five
    // characters.
    EXPECT_STREQ(s.Mid(-3, 5), "Hallo");
    EXPECT_STREQ(s.Mid(20), "");
    EXPECT_STREQ(s.Mid(10, 100), ".txt");
    EXPECT_STREQ(s.Left(5), "Hallo");
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_STREQ(s.Left(99), "Hallo Welt.txt");
    EXPECT_STREQ(s.Right(3), "txt");
    EXPECT_STREQ(s.Right(99), "Hallo Welt.txt");
    EXPECT_EQ(s.Find('l'), 2);
    EXPECT_EQ(s.Find('l', 4), 8);
    EXPECT_EQ(s.Find("Welt"), 6);
    EXPECT_EQ(s.Find("Welt", 7), -1);
    // A start beyond the end finds nothing and is not an error.
    EXPECT_EQ(s.Find('x', 100), -1);
    EXPECT_EQ(s.ReverseFind('l'), 8);
    EXPECT_EQ(s.ReverseFind('#'), -1);
    // The earliest position of any character in the set counts, not the set's order: W at 6 comes
    // before the dot at 10.
    EXPECT_EQ(s.FindOneOf(".W"), 6);
    EXPECT_STREQ(s.SpanExcluding(" "), "Hallo");
    EXPECT_STREQ(CString("abc123").SpanIncluding("cba"), "abc");

    // Tokenize keeps its place in pos and skips runs of delimiters, so the leading and the doubled
    // semicolon give no empty tokens. When nothing is left, it returns an empty string and sets
    // pos to -1.
    int pos = 0;
    CString list(";a;;bc;");
    EXPECT_STREQ(list.Tokenize(";", pos), "a");
    EXPECT_STREQ(list.Tokenize(";", pos), "bc");
    EXPECT_STREQ(list.Tokenize(";", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(AfxString, EditingInTheGermanCodePage)
{
    CString s("  \tÄrger über Öl \r\n");
    s.Trim();
    EXPECT_STREQ(s, "Ärger über Öl");
    CString upper(s), lower(s);
    EXPECT_STREQ(upper.MakeUpper(), "ÄRGER ÜBER ÖL");
    EXPECT_STREQ(lower.MakeLower(), "ärger über öl");
    EXPECT_EQ(s.CompareNoCase("ärger ÜBER öl"), 0);
    EXPECT_LT(s.Compare("Ärger über Öl!"), 0);
    EXPECT_TRUE(s == "Ärger über Öl");
    EXPECT_TRUE(CString("a") < CString("b"));

    CString r("a.b.c");
    EXPECT_EQ(r.Replace('.', '/'), 2);
    EXPECT_STREQ(r, "a/b/c");
    CString t("xxaxxbxx");
    // The search goes on behind each replacement, so the x just written is not combined with what
    // follows: three matches, from eight characters to five.
    EXPECT_EQ(t.Replace("xx", "x"), 3);
    EXPECT_STREQ(t, "xaxbx");
    EXPECT_EQ(t.Replace("x", ""), 3);
    EXPECT_STREQ(t, "ab");
    EXPECT_EQ(t.Replace("", "y"), 0);  // an empty pattern changes nothing

    CString e("--==Wort==--");
    EXPECT_STREQ(CString(e).TrimLeft("-="), "Wort==--");
    EXPECT_STREQ(CString(e).TrimRight('-'), "--==Wort==");
    EXPECT_STREQ(CString(e).Trim("-="), "Wort");
    EXPECT_STREQ(CString("----").Trim('-'), "");
    CString d("abcdef");
    // Step by step: deleting two characters from index 1 leaves adef, X goes in front, and index
    // 99 is cut back to the end, so Z is appended.
    d.Delete(1, 2);
    d.Insert(0, "X");
    d.Insert(99, 'Z');
    EXPECT_STREQ(d, "XadefZ");
    EXPECT_EQ(d.Remove('d'), 1);
    EXPECT_STREQ(d + '!' + CString("?") + "#", "XaefZ!?#");
}

TEST(AfxString, FormatHandlesLongTextsAndAppends)
{
    CString s;
    // The width of 5 pads 3.14 with one blank, which is why two blanks follow the comma in the
    // result.
    s.Format("%s=%d, %5.2f, 0x%08lX", "Wert", -42, 3.14159, 0xBEEFul);
    EXPECT_STREQ(s, "Wert=-42,  3.14, 0x0000BEEF");
    std::string big(10000, 'q');
    s.Format("[%s]", big.c_str());
    EXPECT_EQ(s.GetLength(), 10002);
    EXPECT_EQ(s[10001], ']');
    s.Format("%d", 1);
    s.AppendFormat("-%s", "zwei");
    EXPECT_STREQ(s, "1-zwei");
    // The argument may be the string itself.
    s.Format("%s%s", (LPCSTR)s, (LPCSTR)s);
    EXPECT_STREQ(s, "1-zwei1-zwei");
}

TEST(AfxString, GetBufferAndReleaseBuffer)
{
    CString s("alt");
    // Asks for room for MAX_PATH characters and keeps the present text. After writing through p,
    // ReleaseBuffer must run before other methods are used, because it sets the length anew from
    // the terminating zero.
    char* p = s.GetBuffer(MAX_PATH);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "alt");
    GetWindowsDirectoryA(p, MAX_PATH);
    s.ReleaseBuffer();
    EXPECT_GT(s.GetLength(), 3);
    EXPECT_EQ(s.GetLength(), int(strlen(s)));

    p = s.GetBuffer(10);
    memcpy(p, "abcdefghij", 10);
    // memcpy wrote ten characters and no zero, so the length is given here, and 4 cuts the text
    // after the d.
    s.ReleaseBuffer(4);
    EXPECT_STREQ(s, "abcd");
    EXPECT_EQ(s.GetLength(), 4);

    // A shorter request keeps the text; ReleaseBuffer(-1) stops at the first zero.
    p = s.GetBuffer(0);
    p[2] = 0;
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "ab");
}

TEST(AfxString, LoadStringConvertsTheResourceTextToCodePage1252)
{
    CString s;
    ASSERT_TRUE(s.LoadString(101));
    EXPECT_STREQ(s, "Datei „%1“ öffnen");
    // Index 6 follows the five letters of Datei and a blank. One byte here shows that the text is
    // in the code page and not in UTF-8.
    EXPECT_EQ(static_cast<unsigned char>(s[6]), 0x84);  // „ in code page 1252
    CString f;
    AfxFormatString1(f, 101, "a.wav");
    EXPECT_STREQ(f, "Datei „a.wav“ öffnen");
    // Given a number in place of a format text, Format loads that string resource and uses it as
    // the format.
    f.Format(102, 17);
    EXPECT_STREQ(f, "Größe: 17 KB");
    EXPECT_STREQ(CString(MAKEINTRESOURCEA(102)), "Größe: %d KB");
    // A failed load also empties the string, so the text from the earlier load must not remain.
    EXPECT_FALSE(s.LoadString(999));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(AfxString, WideConversionRoundTrips)
{
    // The euro sign is a single byte in code page 1252 but U+20AC in the wide text, so both
    // directions need a real conversion, not a widening of bytes.
    CString s(L"Grüße €");
    EXPECT_STREQ(s, "Grüße €");
    EXPECT_EQ(s.ToWide(), std::wstring(L"Grüße €"));
}
