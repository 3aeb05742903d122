// Shared pieces of the look tests: a resizeable test dialog that counts its background
// fills, the framework's visual manager as the kit's manager, and pixel helpers.
#pragma once

#include <functional>

#include "KWFGdiPlus.h"
#include "KWFResizeableDialog.h"
#include "KWFVisualManager.h"
#include "kwf_look_res.h"
#include "uidriver.h"

namespace look {

class CLookDlg : public CKWFResizeableDialog {
public:
    explicit CLookDlg(UINT id = IDD_LOOK, BYTE grip = TRUE) : CKWFResizeableDialog(id, nullptr, grip) {}
    int fills = 0;
    std::function<void(CLookDlg&)> beforeLayout;
    BOOL OnInitDialog() override {
        if (beforeLayout)
            beforeLayout(*this);
        return CKWFResizeableDialog::OnInitDialog();
    }
    bool OnFillBackground(Gdiplus::Graphics* g, const RECT& rc) override {
        fills++;
        return CResizeableWnd::OnFillBackground(g, rc);
    }
};

// A fresh framework visual manager as the kit's current one.
inline CKWFVisualManager* FreshManager()
{
    CBCGVisualManager::SetDefaultManager(RUNTIME_CLASS(CKWFVisualManager));
    return CKWFVisualManager::GetKWFInstance();
}

// The main program's dialog background: a vertical gradient 0xFEFCFC -> 0xEEF3F4.
const COLORREF kTop = 0xFEFCFC, kBottom = 0xEEF3F4;

// Creates, places and shows a modeless dialog and waits until it has painted.
inline bool Show(CLookDlg& dlg, UINT id, int cx = 0, int cy = 0)
{
    if (!dlg.Create(id))
        return false;
    // Topmost: windows of tests that do not take the screen lock cannot cover it.
    dlg.SetWindowPos(&CWnd::wndTopMost, 40, 40, cx, cy, (cx ? 0 : SWP_NOSIZE));
    dlg.ShowWindow(SW_SHOWNORMAL);
    dlg.UpdateWindow();
    uid::PumpFor(150);
    return true;
}

inline uid::Rgb Rgb(COLORREF c) { return uid::FromColorRef(c); }

// A memory DC with a 32-bit bitmap, filled with a colour.
struct MemDC {
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    int w, h;
    MemDC(int width, int height, COLORREF fill) : w(width), h(height) {
        CClientDC screen(nullptr);
        dc.CreateCompatibleDC(&screen);
        bmp.CreateCompatibleBitmap(&screen, w, h);
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    ~MemDC() { dc.SelectObject(old); }
    uid::Rgb At(int x, int y) { return uid::FromColorRef(dc.GetPixel(x, y)); }
    uid::Image Image() { return uid::CaptureDC(dc.m_hDC, RECT{0, 0, w, h}); }
};

}  // namespace look
