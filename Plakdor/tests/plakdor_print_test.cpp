// Printing sheets of labels through the prefix's label test printer (Wine's PostScript
// driver, our PPD, the port a file): a template with the front cover at (0, 0), nothing on B
// and the CD at (0, 130 mm); the default template (the current part at the corner); and the
// print preview of the same sheet, whose page is captured from the screen. The fixture script
// renders the jobs with ghostscript and checks the rasters and the preview against them.
#include "afxwin.h"

#include <winspool.h>

#include <gtest/gtest.h>

#include "LabelPrint.h"
#include "plakdor_test_util.h"
#include "plakdor_print_util.h"
#include "uidriver.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

CWinApp theApp("plakdor_print_tests");

// Parts drawn as the label parts draw for paper: 0 the front cover filled black over its
// square, 1 a red square (500, 500)-(900, 900), 2 the CD: blue inside the outer circle,
// white hole, 3 nothing.
class CTestSheet : public ILabelSheetSource {
public:
    int start = 1;
    int active = 1;
    int printing = 0;
    void BeginElements() override { active = start; }
    void ActivateElement(int type) override
    {
        if (type >= kElementCoverFront)
            active = type - kElementCoverFront;
    }
    void SetActivePrinting(int flag) override { printing = flag; }
    void EndPrinting() override { printing = 0; }
    void DrawActive(CDC* pDC) override
    {
        HDC dc = pDC->m_hDC;
        if (active == 0) {
            RECT r{100, 100, 2500, 2500};
            FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        } else if (active == 1) {
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            RECT r{500, 500, 900, 900};
            FillRect(dc, &r, red);
            DeleteObject(red);
        } else if (active == 2) {
            POINT outer[2] = {{140, 140}, {2460, 2460}};
            LPtoDP(dc, outer, 2);
            HRGN clip = CreateEllipticRgn(outer[0].x, outer[0].y, outer[1].x, outer[1].y);
            int saved = SaveDC(dc);
            SelectClipRgn(dc, clip);
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            RECT r{100, 100, 2500, 2500};
            FillRect(dc, &r, blue);
            DeleteObject(blue);
            RestoreDC(dc, saved);
            DeleteObject(clip);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
            Ellipse(dc, 1100, 1100, 1500, 1500);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
        }
    }
};

CLabelTemplate FrontAndCd()
{
    CLabelTemplate t;
    t.name = "Front und CD";
    t.aType = kElementCoverFront;
    t.bType = kElementNothing;
    t.bLeft = 900;  // not printed
    t.cType = kElementCD;
    t.cLeft = 0;
    t.cTop = 1300;
    return t;
}

bool PrintJob(const CLabelTemplate& t, const char* name, CTestSheet& sheet)
{
    DeleteFileA(UnixToWindows(PortFile()).c_str());
    HDC dc = CreateDCA(nullptr, kPrinter, nullptr, nullptr);
    if (!dc)
        return false;
    DOCINFOA di{sizeof di, name, nullptr, nullptr, 0};
    bool ok = StartDocA(dc, &di) > 0 && StartPage(dc) > 0;
    if (ok) {
        CDC cdc;
        cdc.Attach(dc);
        cdc.m_bPrinting = TRUE;
        ok = PrintLabelSheet(&cdc, t, sheet) == SheetResult::kPrinted;
        cdc.Detach();
        ok = EndPage(dc) > 0 && ok;
        ok = EndDoc(dc) > 0 && ok;
    }
    DeleteDC(dc);
    return ok && CollectJob(name);
}

struct LabelPrinting : testing::Test {
    void SetUp() override
    {
        ASSERT_FALSE(Env("SV_BINARY_DIR").empty());
        ASSERT_TRUE(UseLabelPrinter()) << "the label test printer is not installed (scripts/printer)";
        theApp.UpdatePrinterSelection(TRUE);
    }
};

// A view printing the front-and-CD sheet (for the preview).
class CSheetView : public CView {
    DECLARE_DYNCREATE(CSheetView)
public:
    CTestSheet sheet;
    void OnDraw(CDC* pDC) override
    {
        if (pDC->IsPrinting())
            PrintLabelSheet(pDC, FrontAndCd(), sheet, !(pDC->m_hAttribDC && pDC->m_hAttribDC != pDC->m_hDC));
    }
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override
    {
        pInfo->SetMaxPage(1);
        return DoPreparePrinting(pInfo);
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        if (pInfo->m_bPreview)
            pDC->SetMapMode(MM_LOMETRIC);
        CView::OnPrint(pDC, pInfo);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSheetView, CView)
BEGIN_MESSAGE_MAP(CSheetView, CView)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

}  // namespace

TEST_F(LabelPrinting, FrontCoverAndCdOnA4)
{
    CTestSheet sheet;
    ASSERT_TRUE(PrintJob(FrontAndCd(), "plakdor_sheet_a4", sheet));
    EXPECT_EQ(sheet.printing, 0) << "print mode is turned off";
    EXPECT_EQ(sheet.active, 2) << "the part of the last element stays active";
}

TEST_F(LabelPrinting, DefaultTemplatePrintsTheCurrentPartAtTheCorner)
{
    CTestSheet sheet;
    sheet.active = 1;
    ASSERT_TRUE(PrintJob(CLabelTemplate{}, "plakdor_sheet_default", sheet));
    EXPECT_EQ(sheet.active, 1);
}

// The preview draws the sheet at screen scale with the printer as attribute DC; its page is
// left as a picture (and its size) for the comparison with the printed raster.
TEST_F(LabelPrinting, PreviewShowsTheSheet)
{
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CSheetView);
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Vorschau", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 900), nullptr, nullptr, 0, &ctx));
    frame->InitialUpdateFrame(nullptr, TRUE);
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    CPreviewView* pv = frame->GetPreview();
    ASSERT_NE(pv, nullptr);
    CRect page = pv->GetPageRect();
    ASSERT_GT(page.Width(), 100);
    RECT inner = page;
    InflateRect(&inner, -1, -1);
    uid::Image img;
    bool inked = uid::WaitUntil([&] {
        img = uid::CaptureWindow(pv->m_hWnd);
        RECT ink = img.InkBounds(uid::MakeRgb(255, 255, 255), 60, &inner);
        return !IsRectEmpty(&ink);
    }, uid::kHangGuardMs);
    img.SavePng(uid::ArtifactPath("plakdor_preview_sheet.png"));
    ASSERT_TRUE(inked) << "the preview page shows nothing";
    WritePpm(img, inner, UnixToWindows(Artifacts() + "/plakdor_preview_sheet.ppm"));
    frame->DestroyWindow();
}

// The proportions the printed number must have: "1000" in Arial (as the system resolves the
// face) drawn by a plain text output at 36 pt for 300 dpi; its ink box's width to height is
// left for the checker, which compares the printed rich text "1000" with it.
TEST(PrintedTextReference, InkProportionsOfTheNumberInArial)
{
    ASSERT_FALSE(Env("SV_BINARY_DIR").empty());
    const int w = 900, h = 300;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    HFONT font = CreateFontA(-150, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TextOutA(dc, 20, 20, "1000", 4);
    GdiFlush();
    const auto* px = static_cast<const DWORD*>(bits);
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[y * w + x] & 0xffffff) != 0xffffff) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
    ASSERT_GT(r, l) << "no ink from the text output";
    ASSERT_LT(r, w - 1) << "the number ran past the bitmap";
    const double ratio = double(r - l + 1) / double(b - t + 1);
    std::printf("Arial \"1000\" at 150 px: ink %d x %d, %.3f : 1\n", r - l + 1, b - t + 1, ratio);
    std::ofstream(UnixToWindows(Artifacts() + "/plakdor_arial_1000.ratio"), std::ios::trunc) << ratio << "\n";
}
