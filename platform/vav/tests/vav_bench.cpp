// Time of one frame of each visualisation control (data in, picture drawn) at the
// window's size and at full screen. Run on demand: vav_bench.exe [frames]
#include "vav_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace vavtest;

// Draws into an off-screen bitmap, so no window or screen size limits the picture. The result is
// the mean over all frames, so frames must be at least 1; main sees to that.
static double FrameMs(IUnknown* p, int dataSlot, const std::vector<short>& s, int w, int h, int frames)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    // The negative height makes the rows run top-down; 32 is the bits per pixel.
    bi.bmiHeader = {sizeof bi.bmiHeader, w, -h, 1, 32};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    IViewObject* vo = nullptr;
    p->QueryInterface(IID_IViewObject, (void**)&vo);
    RECTL rc = {0, 0, w, h};
    // One array serves every frame and is made before the clock starts, so its conversion is not
    // in the time.
    SAFEARRAY* psa = ToArray(s);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        VavCallSlot(p, dataSlot, psa);
        vo->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &rc, nullptr, nullptr, 0);
        // GDI may batch its calls; flushing inside the loop makes each frame's time include the
        // drawing it caused.
        GdiFlush();
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
    SafeArrayDestroy(psa);
    vo->Release();
    // A bitmap cannot be deleted while a device context holds it, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return ms;
}

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which becomes 1 frame here.
    const int frames = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    if (FAILED(RegisterServer()) || FAILED(OleInitialize(nullptr))) return 1;
    const auto block = Sine(1000, 44100, 4096, 2), exBlock = Sine(1000, 44100, 1024, 2);
    // The preset field is whatever value presetSlot takes: a preset number for the first four, the
    // band count 300 for the equaliser.
    struct Case { const char* name; const CLSID* clsid; int presetSlot; long preset; int dataSlot; } cases[] = {
        {"display FFT fire", &CLSID_VavDisplay, VAV_DISP_PRESET, 2, VAV_DISP_SETDATA},
        {"display outline", &CLSID_VavDisplay, VAV_DISP_PRESET, 0, VAV_DISP_SETDATA},
        {"visualisation FFT glass", &CLSID_VavVisualization, VAV_VIS_PRESET, 4, VAV_VIS_SETDATA},
        {"visualisation analog", &CLSID_VavVisualization, VAV_VIS_PRESET, 0, VAV_VIS_SETDATA},
        {"equaliser 300 bands", &CLSID_VavVisualizationEx, VAV_EX_BANDS, 300, VAV_EX_SETDATA},
    };
    for (const Case& c : cases) {
        IUnknown* p = nullptr;
        if (FAILED(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&p))) return 1;
        VavCallSlot(p, c.presetSlot, c.preset);
        const auto& s = *c.clsid == CLSID_VavVisualizationEx ? exBlock : block;
        // Both sizes are measured on the same control, so any state it keeps carries over between
        // the two runs.
        std::printf("%-26s 205x154: %7.3f ms   1920x1080: %7.3f ms\n", c.name, FrameMs(p, c.dataSlot, s, 205, 154, frames),
                    FrameMs(p, c.dataSlot, s, 1920, 1080, frames));
        p->Release();
    }
    OleUninitialize();
    return 0;
}
