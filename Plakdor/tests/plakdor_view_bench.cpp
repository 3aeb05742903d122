// Benchmark of the label view (run on demand under Wine, not a test): redrawing a part with
// 50 objects, and printing one A4 sheet through the label test printer (time and the extra
// memory the process needed while printing).
#include <afxwin.h>

#include <psapi.h>

#include "DocSheetSource.h"
#include "PlakdorDoc.h"
#include "PlakdorView.h"
#include "plakdor_print_util.h"

#include <chrono>
#include <cstdio>

namespace {
// Drives the real document, view and edit controller without a message loop: main builds a frame
// around the view, draws the objects through simulated mouse input, then times two phases with a
// steady clock. The print phase runs only when the printer can be selected, and the exit code is 1
// if the frame or the printer is unavailable. The same document feeds both phases, so what the
// first draws is also what the sheet source reads.
class CBenchApp : public CWinApp {
public:
    CBenchApp() : CWinApp("plakdor_view_bench") {}
};
CBenchApp theApp;

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}
}  // namespace

int main()
{
    auto* doc = new CPlakdorDoc;
    // Keeps the document alive when its last view goes, because main deletes it itself after
    // destroying the frame.
    doc->m_bAutoDelete = FALSE;
    CCreateContext ctx;
    ctx.m_pNewViewClass = RUNTIME_CLASS(CPlakdorView);
    ctx.m_pCurrentDoc = doc;
    auto* frame = new CFrameWnd;
    if (!frame->Create(nullptr, "Bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 760, 760), nullptr, nullptr, 0, &ctx))
        return 1;
    frame->InitialUpdateFrame(doc, TRUE);
    auto* view = static_cast<CPlakdorView*>(frame->GetActiveView());
    doc->OnNewDocument();
    CEditController* ctl = doc->GetController(view);
    for (int i = 0; i < 50; ++i) {
        CObjectProps p = doc->ActivePart()->props;
        p.tool = i % 2;  // rectangles and ellipses
        p.fillColour = RGB(i * 5, 255 - i * 5, 128);
        ctl->ApplyProps(p);
        // Ten columns by five rows in model units; object 13 starts at x = 150 + 3 * 220 = 810, y
        // = 150 + 1 * 440 = 590. Each is 200 x 400, so neighbours don't overlap.
        int x = 150 + (i % 10) * 220, y = 150 + (i / 10) * 440;
        ctl->MouseDown(MK_LBUTTON, x, y);
        ctl->MouseMove(MK_LBUTTON, x + 200, y + 400);
        ctl->MouseUp(0, x + 200, y + 400);
    }
    doc->ActivePart()->DropSelection();
    const int rounds = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        view->Redraw();
        // Paints any pending invalid area before returning, so painting falls inside the timed
        // loop.
        view->UpdateWindow();
    }
    auto t1 = std::chrono::steady_clock::now();
    printf("redraw of 50 objects: %.1f ms (target < 50 ms)\n", Ms(t0, t1) / rounds);

    if (!UseLabelPrinter()) {
        printf("no label test printer: run scripts/printer/test-printers.sh <sv_test_printer.exe>\n");
        return 1;
    }
    DeleteFileA(UnixToWindows(PortFile()).c_str());
    HDC dc = CreateDCA(nullptr, kPrinter, nullptr, nullptr);
    DOCINFOA di{sizeof di, "bench", nullptr, nullptr, 0};
    PROCESS_MEMORY_COUNTERS_EX before{}, after{};
    GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&before, sizeof before);
    auto t2 = std::chrono::steady_clock::now();
    StartDocA(dc, &di);
    StartPage(dc);
    CDC cdc;
    cdc.Attach(dc);
    cdc.m_bPrinting = TRUE;
    CLabelTemplate t;
    t.aType = kElementCoverFront;
    CDocSheetSource sheet(doc);
    SheetGeometry g = SheetGeometryOf(&cdc);
    PrintLabelSheet(&cdc, t, sheet);
    // Releases the handle before cdc goes out of scope, as its destructor would otherwise delete
    // the DC that EndPage, EndDoc and DeleteDC still use.
    cdc.Detach();
    EndPage(dc);
    EndDoc(dc);
    auto t3 = std::chrono::steady_clock::now();
    GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&after, sizeof after);
    DeleteDC(dc);
    // Rows of 24-bit pixels are padded to four bytes: a width of 2101 gives 6303, rounded up to
    // 6304.
    double band = double(((g.width * 3 + 3) & ~3) * g.rows) / 1048576.0;
    double extra = (double(after.PeakPagefileUsage) - double(before.PagefileUsage)) / 1048576.0;
    printf("A4 sheet (%d x %d x 0.1 mm, band %.2f MB): %.0f ms (target < 5000 ms), extra memory %.1f MB (target <= %.1f MB)\n",
           g.width, g.height, band, Ms(t2, t3), extra, band + 10);
    frame->DestroyWindow();
    delete doc;
    return 0;
}
