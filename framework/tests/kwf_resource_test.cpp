// The framework's resources as a program that links the framework sees them: every
// string with its exact German text, the hand cursor with its hot spot, and every picture
// decoded by GDI+ to exactly the pixels an independent decoder (ImageMagick) reads. Run by
// kwf_pictures_check.sh, which makes the reference pixels.
#include "KWFGdiPlus.h"
#include "KWFResource.h"
#include "kwf_pictures_test_res.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The texts are compared unformatted, placeholders such as %s included, because callers rely on
// their number and order.
TEST(FrameworkResources, EveryStringHasItsGermanText)
{
    const struct {
        UINT id;
        const char* text;
    } strings[] = {
        {IDS_KWF_KB_SHORT, "KB"},
        {IDS_KWF_WRITE_IMAGE, "Schreibe Image %s."},
        {IDS_KWF_NO_FILE_SELECTED, "Keine Datei ausgewählt!"},
        {IDS_KWF_WRONG_FILE_TYPE, "Falscher Dateityp!"},
        {IDS_KWF_CANNOT_OPEN, "'%s' kann nicht geöffnet werden!"},
        {IDS_KWF_IMAGE_FAILED, "Fehler bei Imageerzeugung!"},
        {IDS_KWF_SYSTEM_MESSAGE, "Meldung vom Betriebssystem: "},
        {IDS_KWF_KB, "KB"},
        {IDS_KWF_MB, "MB"},
        {IDS_KWF_GB, "GB"},
        {IDS_KWF_TASK_START, "Starte %s: %s"},
        {IDS_KWF_TASK_DONE, "%s fertiggestellt!"},
        {IDS_KWF_TASK_DONE_ERRORS, "%s fertiggestellt mit Fehlern! Bitte das Log für Details einsehen."},
        {IDS_KWF_TASK_FAILED, "%s fehlgeschlagen!"},
        {IDS_KWF_OPERATION, "Operation"},
        {IDS_KWF_TASK_CANCELLED, "%s abgebrochen!"},
        {IDS_KWF_MY_VIDEOS, "Eigene Videos"},
        {IDS_KWF_MY_PICTURES, "Eigene Bilder"},
        {IDS_KWF_COMMON_VIDEOS, "Eigene Videos"},
        {IDS_KWF_COMMON_PICTURES, "Eigene Bilder"},
        {IDS_KWF_COMMON_MUSIC, "Eigene Musik"},
        {IDS_KWF_MY_MUSIC, "Eigene Musik"},
        {IDP_KWF_PUSHBUTTON, "NT=3,5,15,12 HT=3,5,15,12 PT=3,5,15,12 NF=3,3,14,14 HF=3,3,14,14 PF=3,3,14,14"},
    };
    for (auto& s : strings) {
        // Starts empty, so a missing string shows up as a difference from "" together with its id.
        char text[256] = "";
        // A null module name means the running program itself: the strings must have been linked
        // into it.
        LoadStringA(GetModuleHandleA(nullptr), s.id, text, sizeof text);
        EXPECT_STREQ(text, s.text) << "string " << s.id;
    }
}

TEST(FrameworkResources, HandCursorHasItsHotSpotAndMask)
{
    HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_KWF_HAND));
    ASSERT_NE(hand, nullptr);
    // GetIconInfo creates new bitmaps that belong to the caller, hence the two deletions at the
    // end. The cursor itself comes from LoadCursorA, is shared and must not be destroyed.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hand, &info));
    // False marks a cursor; for an icon Windows ignores the hot spot fields and uses the centre.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 11u);
    EXPECT_EQ(info.yHotspot, 1u);
    BITMAP mask{};
    ASSERT_TRUE(GetObjectA(info.hbmMask, sizeof mask, &mask));
    EXPECT_EQ(mask.bmWidth, 32);
    EXPECT_EQ(mask.bmHeight, info.hbmColor ? 32 : 64);  // monochrome: AND and XOR halves
    DeleteObject(info.hbmMask);
    // A monochrome cursor has no colour bitmap, so the handle may be null.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
}

// The reference pixels (RGBA, 8 bits each, top row first) that ImageMagick wrote.
std::string Reference(const std::string& name)
{
    char dir[MAX_PATH] = "";
    // An unset variable and an unreadable file both give an empty string, which the caller's size
    // check turns into a failure.
    if (!GetEnvironmentVariableA("SV_PICTURE_REF", dir, sizeof dir))
        return std::string();
    std::string path = std::string(dir) + "/" + name + ".rgba";
    // A path from a Unix shell needs the drive under which Wine shows the root directory:
    // "/tmp/ref/a.png.rgba" becomes "Z:\tmp\ref\a.png.rgba" after the slashes are turned.
    if (path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string data;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return data;
    char buf[65536];
    DWORD n;
    // Reading zero bytes means the end of the file. The length is passed to append because pixel
    // data contains zero bytes.
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n)
        data.append(buf, n);
    CloseHandle(f);
    return data;
}

// Brings a bitmap into the byte order of the reference files. If the pixels cannot be locked the
// result is empty, which the caller notices by its size.
std::string DecodedRgba(Gdiplus::Bitmap& bitmap)
{
    const INT w = INT(bitmap.GetWidth()), h = INT(bitmap.GetHeight());
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData data{};
    std::string rgba;
    // GDI+ converts to this format while locking, so pictures with a palette, without alpha or
    // with a colour key all arrive in one layout.
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return rgba;
    for (INT y = 0; y < h; ++y) {
        // The stride may contain padding and is negative for a bitmap stored bottom-up, so the row
        // offset has to be computed signed.
        const auto* row = reinterpret_cast<const Gdiplus::ARGB*>(static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
        for (INT x = 0; x < w; ++x) {
            const Gdiplus::ARGB p = row[x];
            // An ARGB value of 0x80102030 yields the bytes 10 20 30 80: red, green, blue, then
            // alpha.
            rgba += char(p >> 16 & 255), rgba += char(p >> 8 & 255), rgba += char(p & 255), rgba += char(p >> 24);
        }
    }
    bitmap.UnlockBits(&data);
    return rgba;
}

// Compares size first, then the pixels, and names the first position that differs.
TEST(FrameworkResources, PicturesDecodeToTheIndependentDecodersPixels)
{
    char dir[MAX_PATH] = "";
    // Without the reference directory there is nothing to compare with, so the test is skipped
    // instead of failing.
    if (!GetEnvironmentVariableA("SV_PICTURE_REF", dir, sizeof dir))
        GTEST_SKIP() << "SV_PICTURE_REF is not set: the test kwf_resources runs this through kwf_pictures_check.sh";
    const struct {
        UINT id;
        LPCSTR type;
        const char* file;
        UINT width, height;
    } pictures[] = {
        {IDP_KWF_PUSHBUTTON, "PNG", "kwf_pushbutton.png", 63, 21},
        {IDB_KWF_TASKS_COLLAPSE, RT_BITMAP, "kwf_collapse.bmp", 64, 16},
        {IDP_TEST_ALPHA, "PNG", "test_alpha.png", 20, 12},
        {IDP_TEST_KEY, "PNG", "test_key.png", 8, 8},
        {IDB_TEST_RGB, RT_BITMAP, "test_rgb.bmp", 13, 7},
    };
    for (auto& p : pictures) {
        SCOPED_TRACE(p.file);
        Gdiplus::ResBitmap bitmap(GetModuleHandleA(nullptr), p.id, p.type);
        ASSERT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
        ASSERT_EQ(bitmap.GetWidth(), p.width);
        ASSERT_EQ(bitmap.GetHeight(), p.height);
        const std::string expected = Reference(p.file);
        // Four bytes per pixel, for example 63 x 21 x 4 = 5292 for the push button. Equal lengths
        // are also what keeps the search loop below within both strings.
        ASSERT_EQ(expected.size(), size_t(p.width) * p.height * 4) << "no reference pixels";
        const std::string decoded = DecodedRgba(bitmap);
        ASSERT_EQ(decoded.size(), expected.size());
        size_t first = 0;
        // Searching by hand gives a usable message: a first difference at byte 10 is reported as
        // pixel 2. Equal data runs through to the end, so first equals the size.
        while (first < decoded.size() && decoded[first] == expected[first])
            ++first;
        EXPECT_EQ(first, decoded.size()) << "first differing byte " << first << " (pixel " << first / 4 << ")";
    }
}

}  // namespace
