// Benchmark: composes a 1280 x 800 skinned background (gradient and three pictures) in a
// real resizeable dialog and repaints it from the cache; prints both times in ms.
#include <cstdio>
#include <cstring>

#include "KWFResizeableDialog.h"
#include "KWFVisualManager.h"
#include "kwf_look_res.h"

namespace {
class CBenchDlg : public CKWFResizeableDialog {
public:
    CBenchDlg() : CKWFResizeableDialog(IDD_LOOK, nullptr, TRUE) {}
};

double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) { return double(b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart; }
}  // namespace

int main(int argc, char** argv)
{
    // Argument "fill": the gradient alone (to see what the pictures cost).
    bool fillOnly = argc > 1 && strcmp(argv[1], "fill") == 0;
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    vm->SetDialogBackground(0xFEFCFC, 0xEEF3F4, 1);
    if (!fillOnly) {
    vm->m_dialogBackground.AddPngImage(IDP_BAND, 12);             // header band, full width
    vm->m_dialogBackground.AddPngImage(IDP_ICON16, 1, -8, 8, false);  // top right
    vm->m_dialogBackground.AddPngImage(IDP_MARK, 3, 0, 0, false);  // bottom right
    }
    CBenchDlg dlg;
    dlg.m_bBandShift = FALSE;
    if (!dlg.Create(IDD_LOOK))
        return 1;
    // A client area of 1280 x 800.
    CRect rc, rcWnd;
    dlg.GetWindowRect(&rcWnd);
    dlg.GetClientRect(&rc);
    dlg.SetWindowPos(nullptr, 0, 0, 1280 + rcWnd.Width() - rc.Width(), 800 + rcWnd.Height() - rc.Height(), SWP_NOZORDER);
    dlg.GetClientRect(&rc);
    CClientDC screen(&dlg);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, rc.Width(), rc.Height());
    CBitmap* old = mem.SelectObject(&bmp);
    LARGE_INTEGER f, t0, t1, t2;
    QueryPerformanceFrequency(&f);
    const int rounds = 10;
    double compose = 0, repaint = 0;
    // The first compose of a window also allocates its pixel memory.
    dlg.m_backgroundMgr.FreeCache();
    QueryPerformanceCounter(&t0);
    dlg.m_backgroundMgr.Paint(&mem);
    QueryPerformanceCounter(&t1);
    double first = Ms(t0, t1, f);
    for (int i = 0; i < rounds; i++) {
        dlg.m_backgroundMgr.FreeCache();
        QueryPerformanceCounter(&t0);
        dlg.m_backgroundMgr.Paint(&mem);
        QueryPerformanceCounter(&t1);
        dlg.m_backgroundMgr.Paint(&mem);
        QueryPerformanceCounter(&t2);
        compose += Ms(t0, t1, f);
        repaint += Ms(t1, t2, f);
    }
    std::printf("background %dx%d: first compose and draw %.2f ms; compose and draw %.2f ms, repaint from cache "
                "%.2f ms (mean of %d)\n",
                rc.Width(), rc.Height(), first, compose / rounds, repaint / rounds, rounds);
    mem.SelectObject(old);
    dlg.DestroyWindow();
    return 0;
}
