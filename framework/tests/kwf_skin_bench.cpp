// Benchmark: a nine-grid skinned button of 200 x 40 in a real dialog. Prints the mean time
// of a resize (new nine-grid composition) with its repaint, and of a repaint from the cache.
#include <cstdio>

#include "KWFResizeableDialog.h"
#include "KWFSkinButton.h"
#include "KWFVisualManager.h"
#include "kwf_buttons_res.h"

namespace {
// Reuses a dialog template of the button tests and turns its plain button into a skinned one, so
// that the measurements go through a real parent window.
class CBenchDlg : public CKWFResizeableDialog {
public:
    CBenchDlg() : CKWFResizeableDialog(IDD_PATHS, nullptr, FALSE) {}
    CKWFSkinButton button;
    BOOL OnInitDialog() override
    {
        CKWFResizeableDialog::OnInitDialog();
        // The control exists once the dialog gets WM_INITDIALOG, so it can be subclassed here and
        // not in the constructor.
        button.SubclassDlgItem(IDC_PLAIN, this);
        return TRUE;
    }
};

// Ticks become milliseconds through the counter frequency: 20000 ticks at 10000000 per second are
// 2 ms.
double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) { return double(b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart; }

// Handles what is waiting and returns as soon as the queue is empty, so that leftover painting
// does not fall into a measurement.
void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}
}  // namespace

int main()
{
    // Has to come before the skin is loaded, because the picture id is asked from the manager's
    // instance.
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    CBenchDlg dlg;
    if (!dlg.Create(IDD_PATHS))
        return 1;
    dlg.SetWindowPos(nullptr, 20, 20, 420, 320, SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOWNORMAL);
    dlg.button.LoadImages(0, CKWFVisualManager::GetKWFInstance()->GetPushButtonSkinPngId(), CKWFSkinButton::PLACE_NINEGRID);
    dlg.button.SetWindowText("Übernehmen");
    dlg.button.SetWindowPos(nullptr, 10, 10, 200, 40, SWP_NOZORDER);
    Pump();
    LARGE_INTEGER f, t0, t1;
    ::QueryPerformanceFrequency(&f);
    const int rounds = 200;
    // Resize (200 and 201 wide in turn) with its repaint.
    ::QueryPerformanceCounter(&t0);
    for (int i = 0; i < rounds; i++) {
        // Windows of an unchanged size get no new composition, so the width alternates between 200
        // and 201 to force one in each round.
        dlg.button.SetWindowPos(nullptr, 0, 0, 200 + (i & 1), 40, SWP_NOMOVE | SWP_NOZORDER);
        // RDW_UPDATENOW paints before the call returns, so the painting falls inside the measured
        // time and not into a later message.
        dlg.button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    ::QueryPerformanceCounter(&t1);
    const double resize = Ms(t0, t1, f) / rounds;
    // The last round left a width of 201. Going back to 200 and painting once fills the cache
    // before the next measurement begins.
    dlg.button.SetWindowPos(nullptr, 0, 0, 200, 40, SWP_NOMOVE | SWP_NOZORDER);
    dlg.button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Repaint of the unchanged button (from the cached picture).
    ::QueryPerformanceCounter(&t0);
    for (int i = 0; i < rounds; i++)
        dlg.button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ::QueryPerformanceCounter(&t1);
    const double cached = Ms(t0, t1, f) / rounds;
    // The same without the window system: drawing into a memory context.
    CClientDC screen(&dlg);
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap bmp;
    // Made compatible with the screen, since a new memory context holds only a monochrome pixel,
    // and 201 wide to take the larger of the two sizes.
    bmp.CreateCompatibleBitmap(&screen, 201, 40);
    CBitmap* old = mem.SelectObject(&bmp);
    // Filled by hand as the system does it for WM_DRAWITEM, so that DrawItem can be called
    // directly. The item state stays zero, which stands for the normal look.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = IDC_PLAIN;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = dlg.button.m_hWnd;
    dis.hDC = mem.m_hDC;
    // Collects the share of SetWindowPos separately, inside the time that covers resize and
    // drawing together.
    double resizeAlone = 0;
    ::QueryPerformanceCounter(&t0);
    for (int i = 0; i < rounds; i++) {
        LARGE_INTEGER a, b;
        ::QueryPerformanceCounter(&a);
        // SWP_NOREDRAW keeps the screen out of it: the only drawing in this loop is the DrawItem
        // call.
        dlg.button.SetWindowPos(nullptr, 0, 0, 200 + (i & 1), 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
        ::QueryPerformanceCounter(&b);
        resizeAlone += Ms(a, b, f);
        dis.rcItem = {0, 0, 200 + (i & 1), 40};
        dlg.button.DrawItem(&dis);
    }
    ::QueryPerformanceCounter(&t1);
    const double resizeDraw = Ms(t0, t1, f) / rounds;
    resizeAlone /= rounds;
    dlg.button.SetWindowPos(nullptr, 0, 0, 200, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    dis.rcItem = {0, 0, 200, 40};
    // One unmeasured drawing at the final size, so that the loop below finds the composed picture
    // in the cache.
    dlg.button.DrawItem(&dis);
    ::QueryPerformanceCounter(&t0);
    for (int i = 0; i < rounds; i++)
        dlg.button.DrawItem(&dis);
    ::QueryPerformanceCounter(&t1);
    const double cachedDraw = Ms(t0, t1, f) / rounds;
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back before
    // bmp and mem are destroyed.
    mem.SelectObject(old);
    std::printf("nine-grid button 200x40 on the screen: resize + repaint %.3f ms, cached repaint %.3f ms\n", resize,
                cached);
    std::printf("nine-grid button 200x40 drawn alone: resize + draw %.3f ms (of which the resize %.3f ms; target < 3), "
                "cached draw %.3f ms (target < 0.5)\n",
                resizeDraw, resizeAlone, cachedDraw);
    dlg.DestroyWindow();
    return 0;
}
