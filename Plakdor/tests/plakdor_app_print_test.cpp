// The label editor's serial print through the program: the print dialog, the preview's pages
// and its Print button, the jobs on the label test printer.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "plakdor_app_program.h"
#include "plakdor_print_util.h"
#include "test_printer.h"
#include "uidriver.h"

namespace {

using namespace plakdor_app;

// Waits for the print dialog the program opens, answers it with OK and collects the job the
// label printer wrote as <artifacts>/<job>.ps; the job's page count ("%%Page:" comments), -1
// when no dialog or no job came.
int PrintThroughDialog(const Program& p, const std::string& job)
{
    HWND print = nullptr;
    if (!uid::WaitUntil([&] { return (print = p.DialogTitled("")) != nullptr; }, uid::kHangGuardMs))
        return -1;
    uid::PumpFor(300);  // the dialog fills its printer list first
    ::PostMessageA(print, WM_COMMAND, IDOK, 0);
    if (!test_printer::CollectJob(test_printer::kLabel, job))
        return -1;
    const std::string file = test_printer::UnixToWindows(test_printer::Artifacts() + "/" + job + ".ps");
    HANDLE f = ::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return -1;
    std::string text;
    char buf[65536];
    DWORD got = 0;
    while (::ReadFile(f, buf, sizeof buf, &got, nullptr) && got)
        text.append(buf, got);
    ::CloseHandle(f);
    int pages = 0;
    for (size_t at = text.find("\n%%Page:"); at != std::string::npos; at = text.find("\n%%Page:", at + 1))
        ++pages;
    return pages;
}

// The page area of a preview capture (below the button row) as its own image, for comparing
// pages without the buttons' states.
uid::Image PageArea(const uid::Image& img, int top)
{
    uid::Image out;
    if (img.Empty() || top >= img.height)
        return out;
    out.width = img.width;
    out.height = img.height - top;
    out.pixels.assign(img.pixels.begin() + ptrdiff_t(top) * img.width, img.pixels.end());
    return out;
}

// The preview's page in a page-area image: the white sheet with its black frame and a
// shadow 3 pixels down and right, on the backdrop. Empty when the page is not drawn (yet).
RECT PreviewPage(const uid::Image& area)
{
    RECT none{};
    if (area.Empty() || area.width < 20 || area.height < 20)
        return none;
    const uid::Rgb backdrop = area.At(2, 2);
    RECT all{0, 0, area.width, area.height};
    const RECT box = area.InkBounds(backdrop, 8, &all);  // the sheet and its shadow
    if (IsRectEmpty(&box) || box.right - box.left < 40)
        return none;
    const RECT page{box.left, box.top, box.right - 3, box.bottom - 3};
    const uid::Rgb black = uid::MakeRgb(0, 0, 0);
    const bool framed = uid::Near(area.At(page.left, page.top), black, 40) &&
                        uid::Near(area.At(page.right - 1, page.bottom - 1), black, 40) &&
                        uid::Near(area.At(box.right - 1, box.bottom - 1), black, 40) &&
                        uid::Near(area.At(box.right - 1, box.top + 1), backdrop, 8);
    return framed ? page : none;
}

// The preview's button `id` once it is made and laid out (the close button comes last).
bool PlacedButton(HWND preview, int id)
{
    HWND b = ::GetDlgItem(preview, id);
    return b && ChildRect(preview, b).right - ChildRect(preview, b).left > 10;
}

// A serial number and a filled rectangle on the label, printed with 3 copies through "Serial
// print": the job has 3 pages. The preview then shows the same 3 pages: page 1's sheet is
// left as <artifacts>/plakdor_app_preview_page1.ppm (check_plakdor_app_preview.py compares it
// with the printed page 1), Next turns to pages with other numbers (the page image changes),
// on page 3 Next is off (the page count), Previous goes back to page 2's image; its Print
// button closes the preview and prints the 3 pages again through the print dialog.
TEST(PlakdorApp, SerialPrintPreviewTurnsAndPrintsThreePages)
{
    ASSERT_TRUE(test_printer::Use(test_printer::kLabel)) << "the label test printer is not installed";
    const std::string pagePpm = UnixToWindows(Artifacts() + "/plakdor_app_preview_page1.ppm");
    ::DeleteFileA(pagePpm.c_str());  // the checker must not see an earlier run's page
    Program p;
    ASSERT_TRUE(p.StartForDrawing());
    HWND view = p.view, toolbox = p.toolbox;
    // The serial number tool asks for its settings first (modal in the program: posted); a
    // large size, so the number's digits tell the pages apart in the preview.
    ::PostMessageA(toolbox, WM_COMMAND, MAKEWPARAM(kToolSerial, BN_CLICKED), (LPARAM)::GetDlgItem(toolbox, kToolSerial));
    HWND settings = nullptr;
    ASSERT_TRUE(
        uid::WaitUntil([&] { return (settings = p.DialogTitled("Serial number")) != nullptr; }, uid::kHangGuardMs))
        << "no \"Serial number\" dialog";
    constexpr int kSerialSize = 61452;
    ::SetDlgItemTextA(settings, kSerialSize, "120");
    ::PostMessageA(settings, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(
        uid::WaitUntil([&] { return !::IsWindow(settings) || !::IsWindowVisible(settings); }, uid::kHangGuardMs));
    // Each object is drawn to its end (the selection's black handle square at the corner the
    // drag ended on) before the next tool is sent or the print posted: those overtake input.
    auto drawnTo = [&](POINT corner) {
        return uid::WaitUntil(
            [&] {
                const uid::Image img = uid::CaptureWindow(view);
                const RECT handle{corner.x - 4, corner.y - 4, corner.x + 4, corner.y + 4};
                return !img.Empty() && img.Count(uid::MakeRgb(0, 0, 0), 60, &handle) == 64;
            },
            uid::kHangGuardMs);
    };
    ASSERT_TRUE(uid::Activate(p.main));
    ASSERT_TRUE(uid::Drag(view, {60, 60}, {400, 200}));
    ASSERT_TRUE(drawnTo({400, 200})) << "the serial number";
    // A filled rectangle beside it: an object that is the same on every page.
    ASSERT_TRUE(DrawWithTool(toolbox, kToolRectangle, view, {120, 260}, {340, 420}));
    ASSERT_TRUE(drawnTo({340, 420})) << "the rectangle";
    ::ShowWindow(toolbox, SW_HIDE);  // off the preview's page

    // Serial print with 3 copies: the print dialog follows, the job has 3 pages.
    ::PostMessageA(p.main, WM_COMMAND, 32870, 0);
    HWND serial = nullptr;
    ASSERT_TRUE(uid::WaitUntil([&] { return (serial = p.DialogTitled("Serial print")) != nullptr; }, uid::kHangGuardMs))
        << "no \"Serial print\" dialog";
    ::SetDlgItemTextA(serial, 1111, "3");
    ::PostMessageA(serial, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindow(serial) || !::IsWindowVisible(serial); }, uid::kHangGuardMs));
    EXPECT_EQ(PrintThroughDialog(p, "plakdor_app_serial"), 3);

    // The preview of the same print (the copies stay 3) takes the view's place.
    ::PostMessageA(p.main, WM_COMMAND, 57609, 0);
    HWND preview = nullptr;
    ASSERT_TRUE(uid::WaitUntil(
        [&] {
            preview = ::GetDlgItem(p.main, 0xE900);
            return preview && preview != view && ::IsWindowVisible(preview) && PlacedButton(preview, 0xE300);
        },
        uid::kHangGuardMs))
        << "no preview with its buttons";
    HWND next = ::GetDlgItem(preview, 0xE302), prev = ::GetDlgItem(preview, 0xE303), print = ::GetDlgItem(preview, 0xE304);
    ASSERT_TRUE(next && prev && print);
    EXPECT_EQ(uid::WindowText(next), "&Next Page");
    EXPECT_EQ(uid::WindowText(prev), "Pre&vious Page");
    EXPECT_EQ(uid::WindowText(print), "&Print...");
    const int top = ChildRect(preview, next).bottom + 4;
    // A page once it is painted and stays the same over two captures.
    auto settled = [&](uid::Image& page, const std::function<bool(const uid::Image&)>& wanted) {
        uid::Image last;
        return uid::WaitUntil(
            [&] {
                page = PageArea(uid::CaptureWindow(preview), top);
                const bool same = !page.Empty() && page.pixels == last.pixels;
                last = page;
                return same && wanted(page);
            },
            uid::kHangGuardMs);
    };
    ASSERT_TRUE(uid::WaitUntil([&] { return !::IsWindowEnabled(prev) && ::IsWindowEnabled(next); }, uid::kHangGuardMs))
        << "page 1: Previous off, Next on";
    ASSERT_TRUE(uid::Activate(p.main));
    uid::Image page1, page2, page3, back;
    // Page 1 once its sheet is drawn with ink on it; left for the checker, which compares it
    // with page 1 of the printed job.
    RECT sheet{};
    auto inked = [&](const uid::Image& i) {
        sheet = PreviewPage(i);
        RECT inner = sheet;
        ::InflateRect(&inner, -1, -1);
        const RECT ink = i.InkBounds(uid::MakeRgb(255, 255, 255), 60, &inner);
        return !::IsRectEmpty(&sheet) && !::IsRectEmpty(&ink);
    };
    ASSERT_TRUE(settled(page1, inked)) << "page 1's sheet with ink on it";
    uid::Image shot = uid::CaptureWindow(p.main, false);
    shot.SavePng(uid::ArtifactPath("plakdor_serial_preview.png"));
    ::InflateRect(&sheet, -1, -1);  // the sheet inside its frame
    WritePpm(page1, sheet, pagePpm);

    RECT r{};
    ::GetClientRect(next, &r);
    ASSERT_TRUE(uid::Click(next, {r.right / 2, r.bottom / 2}));
    EXPECT_TRUE(uid::WaitUntil([&] { return ::IsWindowEnabled(prev) != FALSE; }, uid::kHangGuardMs))
        << "page 2: Previous on";
    EXPECT_TRUE(settled(page2, [&](const uid::Image& i) { return i.pixels != page1.pixels; })) << "page 2 looks like page 1";
    ASSERT_TRUE(uid::Click(next, {r.right / 2, r.bottom / 2}));
    EXPECT_TRUE(uid::WaitUntil([&] { return !::IsWindowEnabled(next); }, uid::kHangGuardMs))
        << "page 3 is the last: Next off";
    EXPECT_TRUE(settled(page3, [&](const uid::Image& i) { return i.pixels != page2.pixels && i.pixels != page1.pixels; }))
        << "page 3 looks like an earlier page";
    uid::CaptureWindow(p.main, false).SavePng(uid::ArtifactPath("plakdor_serial_preview_3.png"));
    ::GetClientRect(prev, &r);
    ASSERT_TRUE(uid::Click(prev, {r.right / 2, r.bottom / 2}));
    EXPECT_TRUE(uid::WaitUntil([&] { return ::IsWindowEnabled(next) != FALSE; }, uid::kHangGuardMs))
        << "back on page 2: Next on";
    const bool again = settled(back, [&](const uid::Image& i) { return i.pixels == page2.pixels; });
    if (!again) {
        page1.SavePng(uid::ArtifactPath("plakdor_serial_preview_page1.png"));
        page2.SavePng(uid::ArtifactPath("plakdor_serial_preview_page2.png"));
        back.SavePng(uid::ArtifactPath("plakdor_serial_preview_back.png"));
    }
    EXPECT_TRUE(again) << "Previous shows page 2 again";

    // Print: the preview goes, the view is back, the print dialog prints the 3 pages.
    ::GetClientRect(print, &r);
    ASSERT_TRUE(uid::Click(print, {r.right / 2, r.bottom / 2}));
    EXPECT_EQ(PrintThroughDialog(p, "plakdor_app_serial_preview"), 3);
    EXPECT_TRUE(uid::WaitUntil([&] { return ::GetDlgItem(p.main, 0xE900) == view && ::IsWindowVisible(view); },
                               uid::kHangGuardMs))
        << "the view is back";
    EXPECT_EQ(p.Stop(), 0u);
}

}  // namespace
