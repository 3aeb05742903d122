// Label templates: the template file against hostile bytes, the "Label setup" dialog driven
// by messages (new template, element B on the CD, OK; erase), the stored active index and the
// file it leaves (the fixture script compares that with the independent codec), and a
// damaged file that must survive.
#include <gtest/gtest.h>

#include "LabelSetup.h"
#include "LabelTemplate.h"
#include "plakdor_test_util.h"
#include "resource.h"
#include "uidriver.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace plakdor_test;

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Plakdor") {}
    BOOL InitInstance() override { return TRUE; }
    void UseRegistry() { SetRegistryKey("Morvent\\Sonvix2"); }
};
CTestApp theApp;

const char kInstallKey[] = "Software\\Morvent\\Sonvix";
const char kProfileKey[] = "Software\\Morvent\\Sonvix2\\Plakdor";

bool RegGetString(HKEY root, const char* key, const char* name, std::string& out)
{
    char buf[512] = {};
    DWORD size = sizeof buf - 1, type = 0;
    if (RegGetValueA(root, key, name, RRF_RT_REG_SZ, &type, buf, &size) != ERROR_SUCCESS)
        return false;
    out = buf;
    return true;
}

struct Templates : testing::Test {
    std::string fixtures, install, path, savedInstall;
    bool hadInstall = false;

    void SetUp() override
    {
        theApp.UseRegistry();
        fixtures = FixtureDir();
        if (fixtures.empty())
            GTEST_SKIP() << "run by plakdor_labels_fixtures.py";
        install = fixtures + "\\install\\";
        CreateDirectoryA(install.c_str(), nullptr);
        path = install + "labels.cde";
        DeleteFileA(path.c_str());
        hadInstall = RegGetString(HKEY_LOCAL_MACHINE, kInstallKey, "InstallDir", savedInstall);
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, "InstallDir", 0, REG_SZ, (const BYTE*)install.c_str(), DWORD(install.size() + 1));
        RegCloseKey(k);
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kProfileKey, "ActiveLabelType");
    }
    void TearDown() override
    {
        if (fixtures.empty())
            return;
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_WRITE | KEY_WOW64_64KEY, &k) == ERROR_SUCCESS) {
            if (hadInstall)
                RegSetValueExA(k, "InstallDir", 0, REG_SZ, (const BYTE*)savedInstall.c_str(), DWORD(savedInstall.size() + 1));
            else
                RegDeleteValueA(k, "InstallDir");
            RegCloseKey(k);
        }
    }
    void SetActive(DWORD v)
    {
        HKEY k = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kProfileKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        RegSetValueExA(k, "ActiveLabelType", 0, REG_DWORD, (const BYTE*)&v, sizeof v);
        RegCloseKey(k);
    }
    bool GetActive(DWORD& v)
    {
        DWORD size = sizeof v;
        return RegGetValueA(HKEY_CURRENT_USER, kProfileKey, "ActiveLabelType", RRF_RT_REG_DWORD, nullptr, &v, &size) ==
               ERROR_SUCCESS;
    }
};

// A worker that answers dialogs of the test thread's modal loops; every wait is bounded and
// a failure closes what is open so the modal loop ends.
struct Answerer {
    std::thread worker;
    std::string failure;
    template <class Fn>
    void Run(Fn fn)
    {
        worker = std::thread([this, fn] {
            fn(*this);
        });
    }
    HWND Wait(const char* caption)
    {
        HWND h = uid::WaitForWindow({.className = "#32770", .text = caption}, uid::kHangGuardMs);
        if (!h && failure.empty())
            failure = std::string("no window \"") + caption + "\"";
        return h;
    }
    bool WaitGone(HWND h)
    {
        for (DWORD i = 0; i < uid::kHangGuardMs / 25 && IsWindow(h) && IsWindowVisible(h); ++i)
            Sleep(25);
        return !IsWindow(h) || !IsWindowVisible(h);
    }
    void Join()
    {
        if (worker.joinable())
            worker.join();
    }
};

std::string ComboText(HWND combo)
{
    LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
        return "<none>";
    char buf[128] = {};
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(sel), LPARAM(buf));
    return buf;
}

std::string ItemText(HWND dlg, int id)
{
    char buf[128] = {};
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

}  // namespace

// Every cut of a sane file, huge and negative counts, wide and overlong strings, NaN and
// infinities: refused, nothing half-read. Bytes after the last record are left alone.
TEST(TemplateFile, HostileBytesAreRefused)
{
    std::vector<CLabelTemplate> list(2);
    list[0].name = "Bogen A";
    list[0].bType = kElementCD;
    list[0].bLeft = 1200;
    list[1].name = std::string(300, 'x');  // three-byte length
    list[1].cTop = -7.5;
    const std::vector<uint8_t> good = EncodeLabelTemplates(list);
    ASSERT_EQ(good.size(), 4u + (1 + 7 + 100) + (3 + 300 + 100));
    std::vector<CLabelTemplate> out;
    ASSERT_TRUE(DecodeLabelTemplates(good.data(), good.size(), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "Bogen A");
    EXPECT_EQ(out[0].bType, kElementCD);
    EXPECT_EQ(out[1].name.size(), 300u);
    EXPECT_EQ(out[1].cTop, -7.5);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(DecodeLabelTemplates(good.data(), n, out)) << "cut at " << n;

    auto with = [&](size_t off, const void* bytes, size_t len) {
        std::vector<uint8_t> b = good;
        memcpy(b.data() + off, bytes, len);
        return b;
    };
    const int32_t huge = 0x7FFFFFFF, negative = -1;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const uint8_t wide[3] = {0xFF, 0xFE, 0xFF};
    const uint8_t overlong[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    const std::vector<std::vector<uint8_t>> bad = {
        with(0, &huge, 4), with(0, &negative, 4), with(4 + 1 + 7, &nan, 8), with(4 + 1 + 7 + 16, &inf, 8),
        with(4, wide, 3), with(4 + 108, overlong, 7),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        out.assign(1, CLabelTemplate{});
        EXPECT_FALSE(DecodeLabelTemplates(bad[i].data(), bad[i].size(), out)) << "case " << i;
        EXPECT_TRUE(out.empty()) << "case " << i;
    }
    std::vector<uint8_t> tail = good;
    tail.push_back(0x55);
    EXPECT_TRUE(DecodeLabelTemplates(tail.data(), tail.size(), out));

    // Element walk: "Nothing" is skipped, A included; positions not finite print at 0.
    CLabelTemplate t;
    t.aType = kElementNothing;
    t.bType = kElementCD;
    t.bLeft = std::numeric_limits<double>::infinity();
    t.cType = kElementCoverFront;
    t.cLeft = 12.9;
    t.cTop = 1e300;
    t.StartElements();
    int x = -1, y = -1;
    ASSERT_EQ(t.ElementType(), kElementCD);
    t.ElementPosition(x, y);
    EXPECT_EQ(x, 0);
    ASSERT_TRUE(t.NextElement());
    EXPECT_EQ(t.ElementType(), kElementCoverFront);
    t.ElementPosition(x, y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 100000);
    EXPECT_FALSE(t.NextElement());
}

// The stored active index counts only when it names a template (a negative one does not).
TEST_F(Templates, ActiveIndexOutsideTheListGivesDefaults)
{
    std::vector<CLabelTemplate> list(2);
    list[0].name = "eins";
    list[1].name = "zwei";
    list[1].aType = kElementCD;
    list[1].aLeft = 300;
    ASSERT_TRUE(WriteTemplateFile(path.c_str(), list));
    const struct {
        DWORD stored;
        int aType;
        double aLeft;
    } cases[] = {{1, kElementCD, 300}, {0xFFFFFFFF, kElementCurrent, 0}, {2, kElementCurrent, 0}, {0x80000000, kElementCurrent, 0}};
    for (const auto& c : cases) {
        SetActive(c.stored);
        CLabelSetupDlg setup;
        CLabelTemplate t = setup.CurrentTemplate();
        EXPECT_EQ(t.aType, c.aType) << c.stored;
        EXPECT_EQ(t.aLeft, c.aLeft) << c.stored;
        EXPECT_EQ(setup.Templates().size(), 2u);
    }
}

// Without the suite's install folder the templates are kept in the user's application data
// (its folder made when missing), unless a file beside the program holds them and the user
// has none yet. A file that cannot be written is reported with its place, once.
TEST_F(Templates, WithoutTheInstallFolderTheUsersCopyKeepsThem)
{
    ASSERT_EQ(RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kInstallKey, "InstallDir"), ERROR_SUCCESS);
    const std::string user = UserTemplatePath().GetString();
    ASSERT_FALSE(user.empty());
    const std::vector<BYTE> usersBefore = ReadFileBytes(user);
    DeleteFileA(user.c_str());
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string beside = exe;
    beside = beside.substr(0, beside.find_last_of('\\') + 1) + "labels.cde";
    std::vector<CLabelTemplate> list(1);
    list[0].name = "beside the program";
    ASSERT_TRUE(WriteTemplateFile(beside.c_str(), list));
    {
        CLabelSetupDlg setup;
        EXPECT_STRCASEEQ(setup.FilePath().GetString(), beside.c_str());
        EXPECT_EQ(setup.Templates().size(), 1u);
    }
    DeleteFileA(beside.c_str());
    {
        CLabelSetupDlg setup;
        EXPECT_STRCASEEQ(setup.FilePath().GetString(), user.c_str());
        EXPECT_EQ(setup.FileState(), TemplateFileState::kMissing);
    }
    EXPECT_EQ(ReadFileBytes(user), (std::vector<BYTE>{0, 0, 0, 0})) << "written when the setup went";

    static std::vector<std::string> told;
    told.clear();
    AfxSetMessageBoxHook([](LPCSTR text, UINT, UINT) {
        told.push_back(text ? text : "");
        return IDOK;
    });
    const std::string nowhere = fixtures + "\\no\\such\\folder\\";
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_WRITE | KEY_WOW64_64KEY, &k), ERROR_SUCCESS);
    RegSetValueExA(k, "InstallDir", 0, REG_SZ, (const BYTE*)nowhere.c_str(), DWORD(nowhere.size() + 1));
    RegCloseKey(k);
    {
        CLabelSetupDlg setup;
        EXPECT_FALSE(setup.WriteFile(true));
    }
    AfxSetMessageBoxHook(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(nowhere + "labels.cde"), std::string::npos) << told[0];
    if (usersBefore.empty())
        DeleteFileA(user.c_str());
    else
        WriteFileBytes(user, usersBefore);
}

// A file that cannot be read is not replaced by an empty list when the program ends; a
// missing one is written (count 0); no temporary file stays behind.
TEST_F(Templates, DamagedFileSurvives)
{
    std::vector<CLabelTemplate> list(1);
    list[0].name = "heil";
    std::vector<uint8_t> bytes = EncodeLabelTemplates(list);
    bytes.resize(bytes.size() - 3);
    WriteFileBytes(path, std::vector<BYTE>(bytes.begin(), bytes.end()));
    {
        CLabelSetupDlg setup;
        EXPECT_EQ(setup.FileState(), TemplateFileState::kUnreadable);
        EXPECT_TRUE(setup.Templates().empty());
    }
    std::vector<BYTE> after = ReadFileBytes(path);
    EXPECT_EQ(after, std::vector<BYTE>(bytes.begin(), bytes.end()));
    DeleteFileA(path.c_str());
    {
        CLabelSetupDlg setup;
        EXPECT_EQ(setup.FileState(), TemplateFileState::kMissing);
    }
    EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(GetFileAttributesA((path + ".new").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The dialog as a user meets it: with the codec's seed file (one template "Alt") a new
// template is made (the name stops at 30 characters), element B becomes "CD" at 1200/100,
// OK. The index lands in the profile, the file (left for the codec as written.cde) holds
// both, a new setup object has the template active; erasing both leaves the defaults.
TEST_F(Templates, SetupDialogNewTemplateOnTheCd)
{
    std::vector<BYTE> seed = ReadFileBytes(fixtures + "\\seed.cde");
    ASSERT_FALSE(seed.empty()) << "no seed file";
    WriteFileBytes(path, seed);
    std::string typedName;
    {
        CLabelSetupDlg setup;
        ASSERT_EQ(setup.FileState(), TemplateFileState::kRead);
        ASSERT_EQ(setup.Templates().size(), 1u);
        Answerer a;
        a.Run([&](Answerer& a) {
            HWND dlg = a.Wait("Label setup");
            if (!dlg)
                return;
            uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("plakdor_label_setup_open.png"));
            PostMessageA(GetDlgItem(dlg, IDC_LS_NEW), BM_CLICK, 0, 0);
            HWND name = a.Wait("New template");
            if (name) {
                HWND edit = GetDlgItem(name, IDC_TN_NAME);
                for (char c : std::string("Etikettenbogen mit CD und Rand!"))  // 31 characters
                    SendMessageA(edit, WM_CHAR, WPARAM((unsigned char)c), 0);
                typedName = ItemText(name, IDC_TN_NAME);
                uid::CaptureWindow(name, false).SavePng(uid::ArtifactPath("plakdor_template_name.png"));
                PostMessageA(name, WM_COMMAND, IDOK, 0);
                a.WaitGone(name);
            }
            SendMessageA(GetDlgItem(dlg, IDC_LS_B_TYPE), CB_SETCURSEL, kElementCD, 0);
            SetDlgItemTextA(dlg, IDC_LS_B_LEFT, "1200");
            SetDlgItemTextA(dlg, IDC_LS_B_TOP, "100");
            Sleep(200);
            uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("plakdor_label_setup.png"));
            PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        });
        INT_PTR r = setup.DoModal();
        a.Join();
        ASSERT_TRUE(a.failure.empty()) << a.failure;
        ASSERT_EQ(r, IDOK);
        EXPECT_EQ(typedName, "Etikettenbogen mit CD und Rand");
        DWORD active = 99;
        ASSERT_TRUE(GetActive(active));
        EXPECT_EQ(active, 1u);
        CLabelTemplate t = setup.CurrentTemplate();
        EXPECT_EQ(t.name, typedName);
        EXPECT_EQ(t.bType, kElementCD);
        EXPECT_EQ(t.bLeft, 1200);
        EXPECT_EQ(t.bTop, 100);
    }
    // Written when the setup object went: left for the codec.
    std::vector<BYTE> written = ReadFileBytes(path);
    WriteFileBytes(fixtures + "\\written.cde", written);

    CLabelSetupDlg again;
    EXPECT_EQ(again.ActiveIndex(), 1);
    CLabelTemplate t = again.CurrentTemplate();
    EXPECT_EQ(t.name, typedName);
    EXPECT_EQ(t.bType, kElementCD);
    EXPECT_EQ(t.bLeft, 1200);

    // Erase both: the fields show the defaults.
    std::string aType, aLeft, bType, templ;
    Answerer a;
    a.Run([&](Answerer& a) {
        HWND dlg = a.Wait("Label setup");
        if (!dlg)
            return;
        for (int i = 0; i < 2 && a.failure.empty(); ++i) {
            PostMessageA(GetDlgItem(dlg, IDC_LS_ERASE), BM_CLICK, 0, 0);
            HWND q = uid::WaitForWindow({.className = "#32770", .text = "Plakdor"}, uid::kHangGuardMs);
            if (!q) {
                a.failure = "no question";
                break;
            }
            PostMessageA(q, WM_COMMAND, IDYES, 0);
            a.WaitGone(q);
        }
        // The fields are read once the second erase has taken its template out of the list
        // (the dialog shows the defaults in the same step).
        if (a.failure.empty())
            uid::WaitUntil([&] { return SendMessageA(GetDlgItem(dlg, IDC_LS_TEMPLATE), CB_GETCOUNT, 0, 0) == 0; },
                           uid::kHangGuardMs);
        aType = ComboText(GetDlgItem(dlg, IDC_LS_A_TYPE));
        bType = ComboText(GetDlgItem(dlg, IDC_LS_B_TYPE));
        aLeft = ItemText(dlg, IDC_LS_A_LEFT);
        templ = std::to_string(SendMessageA(GetDlgItem(dlg, IDC_LS_TEMPLATE), CB_GETCOUNT, 0, 0));
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    INT_PTR r = again.DoModal();
    a.Join();
    ASSERT_TRUE(a.failure.empty()) << a.failure;
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(aType, "Current side");
    EXPECT_EQ(bType, "Nothing");
    EXPECT_EQ(aLeft, "0");
    EXPECT_EQ(templ, "0");
    EXPECT_TRUE(again.Templates().empty());
}
