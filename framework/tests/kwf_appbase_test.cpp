// Application base utilities and the message-box table, against the real registry.
#include "KWFApp.h"
#include "KWFAppUtil.h"
#include "KWFMessageBoxTable.h"
#include "KWFProfileDateTime.h"
#include "KWFTimeUtil.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the framework's helper functions and the table of remembered message-box answers by
// calling them directly and comparing the results with literal tables. Tests that touch the
// profile use a fixture that deletes one key under HKEY_CURRENT_USER before and after each of
// them, so no value leaks from test to test. They write through the application object and read
// back through the plain registry API, which checks the stored form apart from the code that
// stored it. The other tests need no profile and create their threads, files and windows
// themselves.
const char kAppKey[] = "Software\\SonvixTest\\KwfAppBaseTest";

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("KwfAppBaseTest") {}
};
// CWinApp's constructor registers the object as the one AfxGetApp returns, so it has to exist
// before a test runs.
TestApp theApp;

struct ProfileFixture : ::testing::Test {
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey);
        // theApp outlives the single tests and MFC asserts that the registry key is not set yet,
        // so this happens once. MFC builds the profile path as Software, this key, then the
        // application name, which is exactly kAppKey.
        if (theApp.m_pszRegistryKey == nullptr)
            theApp.SetRegistryKey("SonvixTest");
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey); }

    // Reads past the profile functions. For REG_SZ the reported size counts the terminating zero,
    // so strlen gives the length there; other types keep their raw size.
    static bool ReadString(LPCSTR section, LPCSTR entry, std::string& out, DWORD& type)
    {
        char data[256] = {};
        DWORD size = sizeof data;
        std::string key = std::string(kAppKey) + "\\" + section;
        if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), entry, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS)
            return false;
        out.assign(data, type == REG_SZ ? strlen(data) : size);
        return true;
    }
    // The type filter makes a value of another type fail just like a missing one, so false means
    // that no DWORD is stored under that name.
    static bool ReadDword(LPCSTR section, LPCSTR entry, DWORD& value)
    {
        DWORD size = sizeof value;
        std::string key = std::string(kAppKey) + "\\" + section;
        return RegGetValueA(HKEY_CURRENT_USER, key.c_str(), entry, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
               ERROR_SUCCESS;
    }
};

// Passing the locale explicitly lets one table check both the German decimal comma and the English
// point.
const LCID kGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
const LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

}  // namespace

TEST(KwfAppBase, FormatTimeSpanTable)
{
    // Spans count units of 100 ns. The value t is 3723 s, that is 3600 + 120 + 3 or 1:02:03, plus
    // 4560000 units, which are 456 ms.
    const LONGLONG second = 10000000;
    const LONGLONG t = 3723 * second + 4560000;  // 1:02:03.456
    struct Case {
        LONGLONG span;
        // The rows show the flags as bits: 3 gives hours, minutes and seconds, adding 4 puts the
        // days in front (7), and adding 16 appends the milliseconds (19).
        DWORD flags;
        LCID locale;
        const char* expected;
    } cases[] = {
        {KWF_TIME_INVALID, 3, kGerman, ""},
        {t, 3, kGerman, "01:02:03"},
        {t, 19, kGerman, "01:02:03,456"},
        {t, 19, kEnglish, "01:02:03.456"},
        {-t, 3, kGerman, "-01:02:03"},
        {26 * 3600 * second, 3, kGerman, "02:00:00"},  // hours count modulo 24
        {26 * 3600 * second, 7, kGerman, "1d 02:00:00"},
        {2 * 3600 * second, 7, kGerman, "02:00:00"},   // no days: nothing in front
        {0, 3, kGerman, "00:00:00"},
    };
    for (const Case& c : cases) {
        // Starts with text so that the invalid span proves the output is emptied and not just left
        // alone.
        CString out = "stale";
        FormatTimeSpan(out, c.span, c.flags, c.locale);
        EXPECT_STREQ((LPCSTR)out, c.expected) << "span " << c.span << " flags " << c.flags;
    }
    // The largest spans fit the text buffer.
    CString big;
    // INT64_MIN has no positive counterpart in 64 bits, so a plain negation would overflow. Its
    // size is about 10675199 days, the longest day count a span can yield; 0x17 asks for days and
    // milliseconds together.
    FormatTimeSpan(big, INT64_MIN, 0x17, kGerman);
    EXPECT_EQ(big.Left(1), CString("-"));
    EXPECT_LT(big.GetLength(), 100);
}

TEST_F(ProfileFixture, ProfileDateTimeRoundTripAndFallbacks)
{
    COleDateTime when(2026, 12, 14, 18, 30, 15);
    COleDateTime fallback(2001, 2, 3, 4, 5, 6);
    ASSERT_TRUE(WriteProfileDateTime("Scheduler", "Start", when));

    std::string stored;
    DWORD type = 0;
    ASSERT_TRUE(ReadString("Scheduler", "Start", stored, type));
    EXPECT_EQ(type, (DWORD)REG_SZ);
    // Only the year and the minutes are looked for, which leaves the order and separators of the
    // stored text open.
    EXPECT_NE(stored.find("2026"), std::string::npos) << stored;
    EXPECT_NE(stored.find("30"), std::string::npos) << stored;

    COleDateTime back = GetProfileDateTime("Scheduler", "Start", fallback);
    EXPECT_EQ(back.GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(back == when) << (LPCSTR)back.Format("%Y-%m-%d %H:%M:%S");

    // Missing, empty and unreadable values give the default.
    EXPECT_TRUE(GetProfileDateTime("Scheduler", "Missing", fallback) == fallback);
    theApp.WriteProfileString("Scheduler", "Empty", "");
    EXPECT_TRUE(GetProfileDateTime("Scheduler", "Empty", fallback) == fallback);
    // The three kinds of junk are plain words, a date-like text with impossible numbers, and
    // control characters.
    for (const char* junk : {"kein Datum", "99.99.2026 99:99", "\x01\x02"}) {
        theApp.WriteProfileString("Scheduler", "Junk", junk);
        EXPECT_TRUE(GetProfileDateTime("Scheduler", "Junk", fallback) == fallback) << junk;
    }
}

TEST(KwfAppBase, ThreadNamedOnce)
{
    static const char kName[] = "KwfWorker";
    bool first = false, second = false;
    std::wstring description;
    std::thread worker([&] {
        // The second call has to report false and leave the first name in place, which the
        // description read below confirms.
        first = SetThreadName(kName);
        second = SetThreadName("Other");
        using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
        // Looked up at run time because older Windows versions lack this function. The step
        // through a plain function pointer avoids the compiler's warning about casting between
        // unlike function types.
        auto get = reinterpret_cast<GetDescription>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
        PWSTR text = nullptr;
        if (get && SUCCEEDED(get(GetCurrentThread(), &text)) && text) {
            description = text;
            // The system allocates the description, and the caller has to release it with
            // LocalFree.
            LocalFree(text);
        }
    });
    worker.join();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(description, L"KwfWorker");
}

TEST(KwfAppBase, FileTestsAndSystem)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    std::string folder = std::string(temp) + "kwf_appbase_dir";
    std::string file = folder + "\\f.txt";
    CreateDirectoryA(folder.c_str(), nullptr);
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    struct Case {
        const char* path;
        bool exists, isFile;
    } cases[] = {
        {folder.c_str(), true, false},
        {file.c_str(), true, true},
        {(folder + "\\missing.txt").c_str(), false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    // The string built inside the initializer is gone once that declaration ends, so the row is
    // pointed at one that lives through the loop.
    std::string missing = folder + "\\missing.txt";
    cases[2].path = missing.c_str();
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.exists) << (c.path ? c.path : "(null)");
        EXPECT_EQ(IsExistingFile(c.path), c.isFile) << (c.path ? c.path : "(null)");
    }
    // The file goes first, since RemoveDirectory fails on a folder that is not empty.
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());

    EXPECT_EQ(GetPlatformId(), (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_STREQ((LPCSTR)GetGlobalNamePrefix(), "Global\\");
    // GetVersionEx needs the structure size filled in beforehand, otherwise it fails.
    OSVERSIONINFOA v = {sizeof v};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&v);
#pragma GCC diagnostic pop
    EXPECT_EQ(IsWindowsXP(), v.dwMajorVersion == 5 && v.dwMinorVersion == 1);
    EXPECT_FALSE(IsRemoteSession());
}

TEST_F(ProfileFixture, MessageBoxTableRemembersAnswers)
{
    // Run 1 left "No" for 2458 in the profile; 2460 has nothing remembered yet.
    theApp.WriteProfileInt("MessageBoxes", "2458", IDNO);
    CKwfMessageBoxTable table;
    EXPECT_TRUE(table.Register(2458, 0x22000030, 0, &theApp));
    // Had this call replaced the entry, its forced answer IDYES would show up in the checks of
    // 2458 below.
    EXPECT_FALSE(table.Register(2458, MB_OK, IDYES, &theApp));  // second registration ignored
    EXPECT_TRUE(table.Register(2459, 0x22000030, IDOK, &theApp));
    EXPECT_TRUE(table.Register(2460, MB_YESNO, 0, &theApp));    // not kept across runs
    EXPECT_EQ(table.Count(), 3u);
    ASSERT_NE(table.Find(2458), nullptr);
    EXPECT_EQ(table.Find(2458)->flags, 0x22000030u);
    EXPECT_EQ(table.Find(2458)->forced, 0);

    EXPECT_EQ(table.AutoAnswer(2458), IDNO);
    // 2459 has the forced answer IDOK, yet gets 0: a forced answer counts only once something is
    // remembered.
    EXPECT_EQ(table.AutoAnswer(2459), 0);   // nothing remembered: the box is shown
    EXPECT_EQ(table.AutoAnswer(9999), 0);   // not registered

    // The user ticked the box: the answer is remembered; a forced answer replaces it.
    table.Find(2459)->remembered = IDCANCEL;
    // AutoAnswer also writes the forced answer back into the entry, so Persist stores IDOK and not
    // the IDCANCEL set above.
    EXPECT_EQ(table.AutoAnswer(2459), IDOK);
    EXPECT_EQ(table.Find(2459)->remembered, IDOK);
    table.Find(2460)->remembered = IDYES;
    EXPECT_EQ(table.AutoAnswer(2460), IDYES);

    table.Persist(&theApp);
    DWORD value = 0;
    ASSERT_TRUE(ReadDword("MessageBoxes", "2458", value));
    EXPECT_EQ(value, (DWORD)IDNO);
    ASSERT_TRUE(ReadDword("MessageBoxes", "2459", value));
    EXPECT_EQ(value, (DWORD)IDOK);
    // 2460 answered by itself within this run, but its flags lack the bits that 2458 and 2459
    // carry, so nothing reaches the profile.
    EXPECT_FALSE(ReadDword("MessageBoxes", "2460", value));

    // A new run reads what the last one kept.
    CKwfMessageBoxTable next;
    // Registered without a forced answer, so IDOK can only come from the profile.
    next.Register(2459, 0x22000030, 0, &theApp);
    EXPECT_EQ(next.AutoAnswer(2459), IDOK);
}

TEST(KwfAppBase, MessageBoxButtonRules)
{
    // Answers are listed in button order, each "to all" button right after its plain one. The
    // types 7 and 15 name no button set and give a count of 0.
    struct SetCase {
        UINT flags;
        std::vector<int> answers;
    } sets[] = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNO, {IDYES, IDNO}},
        {MB_YESNO | 0x0C000000, {IDYES, KWF_IDYESTOALL, IDNO, KWF_IDNOTOALL}},
        {MB_YESNOCANCEL | KWF_MB_YESTOALL, {IDYES, KWF_IDYESTOALL, IDNO, IDCANCEL}},
        {MB_YESNOCANCEL | KWF_MB_NOTOALL, {IDYES, IDNO, KWF_IDNOTOALL, IDCANCEL}},
        {MB_OKCANCEL | 0x0C000000, {IDOK, IDCANCEL}},  // the "to all" buttons belong to Yes/No only
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
        {7, {}},
        {15, {}},
    };
    for (const SetCase& c : sets) {
        int answers[6] = {};
        int n = KwfGetButtonSet(c.flags, answers);
        EXPECT_EQ(std::vector<int>(answers, answers + n), c.answers) << std::hex << c.flags;
    }

    // The index is the default-button field of the flags, 0x100 per step, and falls back to 0 when
    // there is no such button: 0x500 gives 5 with six buttons but 0 with five.
    struct DefCase {
        UINT flags;
        int count, index;
    } defs[] = {
        {MB_DEFBUTTON1, 4, 0}, {MB_DEFBUTTON2, 4, 1}, {MB_DEFBUTTON2, 1, 0}, {MB_DEFBUTTON3, 3, 2},
        {MB_DEFBUTTON4, 3, 0}, {0x400, 6, 4},         {0x500, 6, 5},         {0x500, 5, 0},
    };
    for (const DefCase& c : defs)
        EXPECT_EQ(KwfGetDefaultButton(c.flags, c.count), c.index) << std::hex << c.flags << " " << c.count;

    // With both bits set, the "ask again" kind wins.
    EXPECT_EQ(KwfGetCheckBoxKind(KWF_MB_ASKAGAIN | KWF_MB_TELLAGAIN), 2);
    EXPECT_EQ(KwfGetCheckBoxKind(KWF_MB_TELLAGAIN), 1);
    EXPECT_EQ(KwfGetCheckBoxKind(MB_YESNO), 0);

    // An icon already in the flags stays; otherwise the button set picks one, and
    // MB_CANCELTRYCONTINUE gets none.
    struct IconCase {
        UINT flags, icon;
    } icons[] = {
        {MB_OK, MB_ICONINFORMATION},        {MB_OKCANCEL, MB_ICONEXCLAMATION},
        {MB_ABORTRETRYIGNORE, MB_ICONHAND}, {MB_RETRYCANCEL, MB_ICONHAND},
        {MB_YESNO, MB_ICONINFORMATION},     {MB_YESNOCANCEL, MB_ICONINFORMATION},
        {MB_CANCELTRYCONTINUE, 0},          {MB_YESNO | MB_ICONQUESTION, MB_ICONQUESTION},
    };
    for (const IconCase& c : icons)
        EXPECT_EQ(KwfAddDefaultIcon(c.flags) & MB_ICONMASK, c.icon) << std::hex << c.flags;

    EXPECT_STREQ((LPCSTR)KwfGetAnswerName(0), "[Always Ask]");
    EXPECT_STREQ((LPCSTR)KwfGetAnswerName(KWF_IDNOTOALL), "No to All");
    EXPECT_STREQ((LPCSTR)KwfGetAnswerName(IDTRYAGAIN), "Try Again");
    EXPECT_STREQ((LPCSTR)KwfGetButtonText(KWF_IDYESTOALL, true), "&Yes to All");
    // An unknown id yields an empty text.
    EXPECT_STREQ((LPCSTR)KwfGetButtonText(99, true), "");
}

TEST(KwfAppBase, PathPartsAndMessagesToDescendantsOfAClass)
{
    // The folder keeps its trailing backslash, so folder and name joined give the path again.
    // Without a backslash the whole text is the name.
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\Programme\\Sonvix\\Sonvix2.exe", "C:\\Programme\\Sonvix\\", "Sonvix2.exe"},
        {"D:\\Radio\\Closer Look.pls", "D:\\Radio\\", "Closer Look.pls"},
        {"liste.m3u", "", "liste.m3u"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(GetFolderOfPath(c.path)), c.folder) << c.path;
        EXPECT_EQ(std::string(GetFileNameOfPath(c.path)), c.name) << c.path;
    }

    // Depth first through all descendants; only windows of the class get the message.
    struct CCounting : public CEdit {
        int seen = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_USER + 7)
                seen++;
            return CEdit::WindowProc(message, wParam, lParam);
        }
    };
    CWnd top, middle;
    CCounting direct, nested;
    CStatic other;
    ASSERT_TRUE(top.CreateEx(0, AfxRegisterWndClass(0), "Oben", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    ASSERT_TRUE(middle.Create(AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 100, 100), &top, 1));
    ASSERT_TRUE(direct.Create(WS_CHILD, CRect(0, 0, 50, 20), &top, 2));
    ASSERT_TRUE(nested.Create(WS_CHILD, CRect(0, 0, 50, 20), &middle, 3));
    ASSERT_TRUE(other.Create("", WS_CHILD, CRect(0, 30, 50, 50), &middle, 4));
    // Here direct is a child of top and nested a grandchild through middle, which is itself no
    // CEdit. A count of exactly 1 also rules out double delivery.
    SendMessageToDescendantsOfClass(top.m_hWnd, RUNTIME_CLASS(CEdit), WM_USER + 7, 0, 0);
    EXPECT_EQ(direct.seen, 1);
    EXPECT_EQ(nested.seen, 1) << "grandchildren are reached";
    // Takes the child windows with it, so none of the CWnd objects still owns a window when its
    // destructor runs.
    top.DestroyWindow();
}
