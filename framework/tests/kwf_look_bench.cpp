// Benchmark: composes a 1280 x 800 skinned background (gradient and three pictures) in a
// real resizeable dialog and repaints it from the cache; prints both times in ms.
#include <cstdio>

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

int main()
{
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    CKWFVisualManager* vm = CKWFVisualManager::GetKWFInstance();
    vm->SetDialogBackground(0xFEFCFC, 0xEEF3F4, 1);
    vm->m_dialogBackground.AddPngImage(IDP_BAND, 12);
    vm->m_dialogBackground.AddPngImage(IDP_MARK, 19);
    vm->m_dialogBackground.AddPngImage(IDP_MARK, 3, 0, 0, false);
    CBenchDlg dlg;
    dlg.m_bBandShift = FALSE;
    if (!dlg.Create(IDD_LOOK))
        return 1;
    dlg.SetWindowPos(nullptr, 0, 0, 1300, 860, SWP_NOZORDER);
    CRect rc;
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
    std::printf("background %dx%d: compose and draw %.2f ms, repaint from cache %.2f ms (mean of %d)\n", rc.Width(),
                rc.Height(), compose / rounds, repaint / rounds, rounds);
    mem.SelectObject(old);
    dlg.DestroyWindow();
    return 0;
}
