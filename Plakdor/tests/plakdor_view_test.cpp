// The label view on a real window: the grey backdrop and the white label square at four
// model units per pixel, a rectangle made with the tool from a click at pixel (50, 50), the
// positioning dialog (220) showing the object's rect in 0.1 mm, the serial print dialog (221),
// sheets of every template element choice.
#include <gtest/gtest.h>

#include "DocSheetSource.h"
#include "LabelPrint.h"
#include "LabelTemplate.h"
#include "PlakdorDoc.h"
#include "PlakdorView.h"
#include "RichTextObject.h"
#include "plakdor_print_util.h"
#include "plakdor_test_util.h"
#include "plakdor_view_fixture.h"
#include "resource.h"
#include "uidriver.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using plakdor_test::g_messages;
plakdor_test::CTestApp theApp("plakdor_view_tests");

std::string ItemText(HWND dlg, int id)
{
    char buf[128] = {};
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

struct ViewFixture : plakdor_test::LabelViewFixture {
    void Mouse(UINT msg, WPARAM keys, int x, int y) { view->SendMessage(msg, keys, MAKELPARAM(x, y)); }
};

}  // namespace

TEST_F(ViewFixture, BackdropSquareAndRectangleTool)
{
    uid::Image img;
    const uid::Rgb grey = uid::MakeRgb(0x64, 0x64, 0x64), white = uid::MakeRgb(255, 255, 255);
    ASSERT_TRUE(uid::WaitUntil([&] {
        img = uid::CaptureWindow(view->m_hWnd);
        return img.width > 640 && img.At(10, 10) == grey && img.At(300, 300) == white;
    }, uid::kHangGuardMs)) << "the view shows no backdrop and square";
    img.SavePng(uid::ArtifactPath("plakdor_view.png"));
    RECT all{0, 0, img.width, img.height};
    RECT ink = img.InkBounds(grey, 0, &all);
    EXPECT_EQ(ink.left, 25);
    EXPECT_EQ(ink.top, 25);
    EXPECT_EQ(ink.right, 625);
    EXPECT_EQ(ink.bottom, 625);
    EXPECT_EQ(img.At(24, 300), grey);
    EXPECT_EQ(img.At(27, 27), white);
    EXPECT_EQ(view->ToModel(CPoint(25, 25)), CPoint(100, 100));

    // The rectangle tool (the toolbox is the application's: its apply path is called here).
    CObjectProps props = doc->ActivePart()->props;
    props.tool = 0;
    doc->GetController(view)->ApplyProps(props);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, 100, 150);
    Mouse(WM_LBUTTONUP, 0, 100, 150);
    ASSERT_EQ(doc->ActivePart()->ZOrder().size(), 1u);
    CLabelObject* rect = doc->ActivePart()->ZOrder().back();
    EXPECT_EQ(rect->TypeId(), kTypeRect);
    EXPECT_EQ(rect->rect.TopLeft(), CPoint(200, 200));
    EXPECT_EQ(rect->rect.BottomRight(), CPoint(400, 600));
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ViewFixture, PositionAndSerialPrintDialogs)
{
    CObjectProps props = doc->ActivePart()->props;
    props.tool = 0;
    doc->GetController(view)->ApplyProps(props);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 30, 30);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, 60, 60);
    Mouse(WM_LBUTTONUP, 0, 60, 60);
    CLabelObject* o = doc->ActivePart()->SelectedObject();
    ASSERT_NE(o, nullptr);
    o->SetRect(CRect(100, 100, 300, 500));

    std::string fields, failure;
    std::thread answer([&] {
        HWND dlg = uid::WaitForWindow({.className = "#32770", .text = "Positioning"}, uid::kHangGuardMs);
        if (!dlg) {
            failure = "no positioning dialog";
            return;
        }
        fields = ItemText(dlg, IDC_POS_LEFT) + "/" + ItemText(dlg, IDC_POS_TOP) + "/" + ItemText(dlg, IDC_POS_WIDTH) + "/" +
                 ItemText(dlg, IDC_POS_HEIGHT);
        // Preview a new place, then Cancel: the rect of the opening comes back.
        SetDlgItemTextA(dlg, IDC_POS_LEFT, "50");
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_POS_PREVIEW, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDC_POS_PREVIEW));
        Sleep(200);
        uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("plakdor_positioning.png"));
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    CRect previewed;
    view->SendMessage(WM_COMMAND, ID_OBJECT_POSITION);
    answer.join();
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(fields, "0/0/100/200");
    EXPECT_EQ(o->rect, CRect(100, 100, 300, 500));

    std::string copies;
    std::thread serial([&] {
        HWND dlg = uid::WaitForWindow({.className = "#32770", .text = "Serial print"}, uid::kHangGuardMs);
        if (!dlg) {
            failure = "no serial print dialog";
            return;
        }
        copies = ItemText(dlg, IDC_SP_COPIES);
        Sleep(200);
        uid::CaptureWindow(dlg, false).SavePng(uid::ArtifactPath("plakdor_serial_print.png"));
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    view->SetSerialCopies(5);
    view->SendMessage(WM_COMMAND, ID_SERIAL_PRINT);
    serial.join();
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(copies, "1");
    EXPECT_EQ(view->SerialCopies(), 1);
}

// Serial print of 3 copies (dialog 221 and the print dialog answered): a job of three pages
// whose serial number counts 1000, 1001, 1002; the fixture script renders and compares them.
TEST_F(ViewFixture, SerialPrintOfThreeCopies)
{
    ASSERT_TRUE(UseLabelPrinter()) << "the label test printer is not installed (scripts/printer)";
    theApp.UpdatePrinterSelection(TRUE);
    CObjectProps props = doc->ActivePart()->props;
    props.tool = 7;
    props.serialSource = 1;
    props.serialStart = 1000;
    doc->GetController(view)->ApplyProps(props);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, 400, 200);
    Mouse(WM_LBUTTONUP, 0, 400, 200);
    CLabelObject* serial = doc->ActivePart()->SelectedObject();
    ASSERT_NE(serial, nullptr);
    ASSERT_EQ(serial->TypeId(), kTypeSerial);
    CRect r = serial->rect;
    r.NormalizeRect();

    std::string failure;
    std::thread answer([&] {
        HWND dlg = uid::WaitForWindow({.className = "#32770", .text = "Serial print"}, uid::kHangGuardMs);
        if (!dlg) {
            failure = "no serial print dialog";
            return;
        }
        SetDlgItemTextA(dlg, IDC_SP_COPIES, "3");
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        HWND print = nullptr;
        uid::WaitUntil([&] {
            for (HWND h : uid::FindWindows({.className = "#32770"}))
                if (h != dlg && IsWindowVisible(h))
                    print = h;
            return print != nullptr;
        }, uid::kHangGuardMs);
        if (!print) {
            failure = "no print dialog";
            return;
        }
        Sleep(300);
        PostMessageA(print, WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, ID_SERIAL_PRINT);
    answer.join();
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(view->SerialCopies(), 3);
    ASSERT_TRUE(CollectJob("plakdor_serial")) << "the printer wrote no file";
    // Where the serial number lies on the sheet, in 0.1 mm (the default template: the part's
    // corner at the sheet's corner).
    std::ofstream(UnixToWindows(Artifacts() + "/plakdor_serial.rect"), std::ios::trunc)
        << (r.left - 100) / 2 << " " << (r.top - 100) / 2 << " " << (r.right - 100) / 2 << " " << (r.bottom - 100) / 2 << "\n";

    // The same label with plain text: a new document whose rich text object lies on the
    // serial number's rect and shows "1000", "1001", "1002" in the number's face and size
    // (the tool's Arial, 36 pt); one job per value. The pages must equal the serial pages.
    const CRect serialRect = serial->rect;
    const CObjectProps serialProps = serial->props;
    DropFrame();
    MakeFrame();
    CRichTextObject* plain = CRichTextObject::CreateIn(doc->ActivePart(), serialRect);
    ASSERT_NE(plain, nullptr);
    plain->Part().props = serialProps;
    plain->Part().SetRect(serialRect);
    doc->ActivePart()->AppendObject(&plain->Part());
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_FACE | CFM_SIZE;
    cf.yHeight = 720;
    lstrcpynA(cf.szFaceName, "Arial", LF_FACESIZE);
    view->SetSerialCopies(1);
    for (int value = 1000; value < 1003; ++value) {
        plain->SetPlainText(std::to_string(value).c_str(), cf, PFA_LEFT);
        view->Redraw();
        DeleteFileA(UnixToWindows(PortFile()).c_str());
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        ASSERT_TRUE(CollectJob("plakdor_plain_" + std::to_string(value))) << "the printer wrote no file for " << value;
    }
}

// A sheet from the real parts: the front cover filled black at (0, 0), nothing on B, the CD
// (a blue rectangle over the whole part) at (0, 130 mm) by the template in the install
// folder's "labels.cde"; printed directly. The fixture script checks the raster as for the
// band printer's own sheet: square 0-120 mm, CD centred at (60, 190) mm, white hole, no seams.
TEST_F(ViewFixture, PrintsTheTemplateWithTheRealParts)
{
    ASSERT_TRUE(UseLabelPrinter()) << "the label test printer is not installed (scripts/printer)";
    theApp.UpdatePrinterSelection(TRUE);
    const char key[] = "Software\\Morvent\\Sonvix";
    std::string folder = UnixToWindows(Artifacts() + "/plakdor_view_install/");
    CreateDirectoryA(folder.c_str(), nullptr);
    CLabelTemplate t;
    t.name = "Front und CD";
    t.aType = kElementCoverFront;
    t.cType = kElementCD;
    t.cTop = 1300;
    std::vector<uint8_t> bytes = EncodeLabelTemplates({t});
    plakdor_test::WriteFileBytes(folder + "labels.cde", std::vector<BYTE>(bytes.begin(), bytes.end()));
    char saved[512] = {};
    DWORD savedSize = sizeof saved - 1;
    bool had = RegGetValueA(HKEY_LOCAL_MACHINE, key, "InstallDir", RRF_RT_REG_SZ, nullptr, saved, &savedSize) == ERROR_SUCCESS;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, "InstallDir", 0, REG_SZ, (const BYTE*)folder.c_str(), DWORD(folder.size() + 1));

    // A view made now reads the template.
    DropFrame();
    MakeFrame();
    if (had)
        RegSetValueExA(k, "InstallDir", 0, REG_SZ, (const BYTE*)saved, DWORD(strlen(saved) + 1));
    else
        RegDeleteValueA(k, "InstallDir");
    RegCloseKey(k);
    ASSERT_EQ(view->Template().cType, kElementCD);

    auto fill = [&](int part, COLORREF colour) {
        doc->SetActivePart(part);
        CObjectProps props = doc->ActivePart()->props;
        props.tool = 0;
        props.fillStyle = 0;
        props.fillColour = colour;
        props.lineColour = colour;
        doc->GetController(view)->ApplyProps(props);
        Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 25, 25);
        Mouse(WM_MOUSEMOVE, MK_LBUTTON, 625, 625);
        Mouse(WM_LBUTTONUP, 0, 625, 625);
    };
    fill(0, RGB(0, 0, 0));
    fill(2, RGB(0, 0, 255));
    doc->SetActivePart(1);
    DeleteFileA(UnixToWindows(PortFile()).c_str());
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(doc->ActiveIndex(), 1) << "the part the user had active stays active";
    ASSERT_TRUE(CollectJob("plakdor_view_a4")) << "the printer wrote no file";
    EXPECT_TRUE(g_messages.empty());
}

// Every pair of element choices for A and B (A at the sheet's corner, B 130 mm to the right),
// each part a rectangle of its own colour over its whole area, "Current side" the part the
// user works on (the inside, with its rectangle selected) or the one an element before it
// made current: each element shows its part in every band of the sheet, top to bottom (a
// part switched by B must not take A's place in the bands after the first). Afterwards the
// user's part is active with its selection. Sheets drawn into a screen-sized bitmap, whole
// bands at a time (as the preview draws them).
TEST_F(ViewFixture, EveryElementChoicePrintsItsPartWhole)
{
    const COLORREF colours[4] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 200, 0)};
    for (int part = 0; part < 4; ++part) {
        doc->SetActivePart(part);
        CObjectProps props = doc->ActivePart()->props;
        props.tool = 0;
        props.fillStyle = 0;
        props.fillColour = props.lineColour = colours[part];
        CEditController* c = doc->GetController(view);
        c->ApplyProps(props);
        c->MouseDown(MK_LBUTTON, 200, 200);
        c->MouseMove(MK_LBUTTON, 2400, 2400);
        c->MouseUp(0, 2400, 2400);
    }
    doc->SetActivePart(1);
    doc->GetController(view)->MouseDown(MK_LBUTTON, 1300, 1300);
    doc->GetController(view)->MouseUp(0, 1300, 1300);
    ASSERT_NE(doc->ActivePart()->SelectedObject(), nullptr);

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    const int w = GetDeviceCaps(mem, HORZRES), h = GetDeviceCaps(mem, VERTRES);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    ASSERT_GE(w * 254 / std::max(1, GetDeviceCaps(mem, LOGPIXELSX)), 2900) << "the sheet holds two parts side by side";
    const char* names[6] = {"Nothing", "Current side", "Cover front", "Cover inside", "CD", "Cover back"};
    int failures = 0;
    for (int a = kElementNothing; a <= kElementCoverBack; ++a) {
        for (int b = kElementNothing; b <= kElementCoverBack; ++b) {
            SCOPED_TRACE(std::string("A ") + names[a] + ", B " + names[b]);
            CLabelTemplate t;
            t.aType = a;
            t.bType = b;
            t.bLeft = 1300;
            PatBlt(mem, 0, 0, w, h, WHITENESS);
            CDC cdc;
            cdc.Attach(mem);
            CDocSheetSource source(doc);
            const SheetResult printed = PrintLabelSheet(&cdc, t, source, false);
            cdc.Detach();
            ASSERT_EQ(printed, SheetResult::kPrinted);
            // Points of each element in 0.1 mm from its corner: 30 mm in, at 20, 60 and 100 mm
            // down (inside every part's rectangle, beside the CD's hole), on the sheet's
            // MM_LOMETRIC mapping the printer side was left in.
            const struct {
                int type;
                int left;
            } elements[2] = {{a, 0}, {b, 1300}};
            // "Current side": the part an element before it in the band made current, else the
            // user's part.
            int current = 1;
            for (const auto& e : elements) {
                if (e.type >= kElementCoverFront)
                    current = e.type - kElementCoverFront;
                const COLORREF want = e.type == kElementNothing   ? RGB(255, 255, 255)
                                      : e.type == kElementCurrent ? colours[current]
                                                                  : colours[e.type - kElementCoverFront];
                for (int down : {200, 600, 1000}) {
                    const COLORREF got = GetPixel(mem, e.left + 300, -down);  // logical: 0.1 mm
                    const bool matches = std::abs(GetRValue(got) - GetRValue(want)) < 40 &&
                                      std::abs(GetGValue(got) - GetGValue(want)) < 40 &&
                                      std::abs(GetBValue(got) - GetBValue(want)) < 40;
                    EXPECT_TRUE(matches) << (e.left ? "B" : "A") << " at " << down / 10 << " mm: 0x" << std::hex << got
                                      << ", expected 0x" << want;
                    failures += !matches;
                }
            }
            EXPECT_EQ(doc->ActiveIndex(), 1);
            EXPECT_NE(doc->ActivePart()->SelectedObject(), nullptr) << "the user's selection stays";
            if (failures && failures < 3) {
                uid::Image img = uid::CaptureDC(mem, RECT{0, 0, w, h});
                img.SavePng(uid::ArtifactPath("plakdor_template_table_failure.png"));
            }
        }
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}
