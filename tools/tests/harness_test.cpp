// The test harness itself: code page, locale and a window station under Wine.
#include <windows.h>
#include <gtest/gtest.h>
#include <cstring>

TEST(Harness, RunsInGermanCodePage1252)
{
    EXPECT_EQ(GetACP(), 1252u);
    // Narrow literals are compiled to code page 1252: "ä" is one byte, 0xE4.
    const char* umlaut = "ä";
    ASSERT_EQ(std::strlen(umlaut), 1u);
    EXPECT_EQ(static_cast<unsigned char>(umlaut[0]), 0xE4);
    EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), LANG_GERMAN);
}

TEST(Harness, CanCreateAWindow)
{
    HWND wnd = CreateWindowExA(0, "STATIC", "Test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(DestroyWindow(wnd));
}
