// CWinApp's profile in the registry: HKCU\Software\<key>\<profile>\<section>.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {
class ProfileApp : public CWinApp {
public:
    ProfileApp() : CWinApp("AfxProfileTest") {}
};

// Made up of Software, the name given to SetRegistryKey and the profile name from ProfileApp's
// constructor. If one of them changes, this must follow, or the cleanup deletes the wrong key.
const char* kAppKey = "Software\\SonvixTest\\AfxProfileTest";

class AfxProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an interrupted earlier run may have left, since TearDown would not have run
        // then. Otherwise old values could stand in for missing ones.
        RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey);
        app.SetRegistryKey("SonvixTest");
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kAppKey); }
    // The test framework builds a new fixture for each test, so each gets an application object of
    // its own.
    ProfileApp app;
};
}  // namespace

TEST_F(AfxProfile, ValuesRoundTripAtTheDocumentedRegistryPlace)
{
    EXPECT_STREQ(app.m_pszProfileName, "AfxProfileTest");
    EXPECT_EQ(AfxGetApp(), &app);
    ASSERT_TRUE(app.WriteProfileInt("Fenster", "Breite", -5));
    ASSERT_TRUE(app.WriteProfileString("Fenster", "Titel", "Größe"));
    // Zeros at the start and inside show that the length comes from the size and not from a
    // terminator.
    BYTE blob[5] = {0, 1, 0xFF, 0, 7};
    ASSERT_TRUE(app.WriteProfileBinary("Fenster", "Blob", blob, sizeof blob));

    // The value comes back unsigned, so the cast restores the -5.
    EXPECT_EQ(int(app.GetProfileInt("Fenster", "Breite", 3)), -5);
    EXPECT_STREQ(app.GetProfileString("Fenster", "Titel"), "Größe");
    LPBYTE data = nullptr;
    UINT n = 0;
    ASSERT_TRUE(app.GetProfileBinary("Fenster", "Blob", &data, &n));
    ASSERT_EQ(n, sizeof blob);
    EXPECT_EQ(memcmp(data, blob, n), 0);
    // GetProfileBinary allocates the block with new[], and the caller must delete it.
    delete[] data;

    // Read from outside the class: the raw registry values.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\SonvixTest\\AfxProfileTest\\Fenster", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "Breite", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    // -5 as an unsigned 32-bit value: 2^32 - 5 = 0xFFFFFFFB.
    EXPECT_EQ(value, 0xFFFFFFFBu);
    char text[32] = {};
    // The size is read and overwritten by each query. It holds 4 from the DWORD and must be set to
    // the buffer's size again.
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, "Titel", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // Five characters of one byte each in the code page, plus the zero.
    EXPECT_EQ(size, 6u);  // with its terminating zero
    RegCloseKey(key);
}

TEST_F(AfxProfile, DefaultsForMissingOrMistypedValuesAndDeletion)
{
    EXPECT_EQ(app.GetProfileInt("S", "fehlt", 42), 42u);
    EXPECT_STREQ(app.GetProfileString("S", "fehlt", "vorgabe"), "vorgabe");
    EXPECT_STREQ(app.GetProfileString("S", "fehlt"), "");
    app.WriteProfileString("S", "Zahl", "17");
    EXPECT_EQ(app.GetProfileInt("S", "Zahl", 9), 9u) << "a string is not read as a number";
    app.WriteProfileInt("S", "Int", 1);
    EXPECT_STREQ(app.GetProfileString("S", "Int", "d"), "d");
    // Both outputs start with values that are not empty, so the checks below prove that a failed
    // read clears them.
    LPBYTE data = reinterpret_cast<LPBYTE>(1);
    UINT n = 1;
    EXPECT_FALSE(app.GetProfileBinary("S", "Int", &data, &n));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(n, 0u);

    // A string stored without its terminator is read without overrunning.
    HKEY key = app.GetSectionKey("S");
    ASSERT_NE(key, nullptr);
    // Stores just the first three bytes, abc, with no zero after them.
    RegSetValueExA(key, "Roh", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 3);
    RegCloseKey(key);
    EXPECT_STREQ(app.GetProfileString("S", "Roh"), "abc");

    EXPECT_TRUE(app.WriteProfileString("S", "Zahl", nullptr));
    EXPECT_STREQ(app.GetProfileString("S", "Zahl", "weg"), "weg");
    // A null value removes one entry, a null entry name removes the whole section, whose key must
    // then no longer open.
    EXPECT_TRUE(app.WriteProfileString("S", nullptr, nullptr));
    HKEY gone;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\SonvixTest\\AfxProfileTest\\S", 0, KEY_READ, &gone),
              ERROR_SUCCESS);
}
