// Benchmark (run on demand, not a test): a 12-megapixel JPEG decoded and turned by 90 degrees,
// and a Round text effect rendered at High quality. Prints the times in milliseconds.
// Each step runs a few times (the argument, default 3); the best wall-clock and processor times
// are printed with sums of the pixels, so two builds can be compared for equal pictures.
//   plakdor_bench.exe [runs]
#include "Dib.h"
#include "JpegImage.h"
#include "PictureObject.h"
#include "TextEffectObject.h"
#include "Warps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

struct Part : CLabelPart {
    CWnd view;
    Part()
    {
        view.CreateEx(0, AfxRegisterWndClass(0), "bench", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr);
    }
    CWnd* GetPartView() override { return &view; }
};

std::vector<unsigned char> MakeJpeg(int w, int h)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) {
            row[3 * x] = (unsigned char)(x * 255 / w);
            row[3 * x + 1] = (unsigned char)(c.next_scanline * 255 / JDIMENSION(h));
            row[3 * x + 2] = (unsigned char)((x ^ c.next_scanline) & 0xFF);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<unsigned char> data(out, out + size);
    free(out);
    jpeg_destroy_compress(&c);
    return data;
}

// Wall-clock and this thread's processor time of a step; the best of a few runs is reported
// (the processor time says more than the wall clock on a loaded machine).
struct Times {
    double wall = 1e300, cpu = 1e300;
    double first = -1;  // wall clock of the first run
};

class Stopwatch {
public:
    Stopwatch()
    {
        QueryPerformanceFrequency(&m_freq);
        QueryPerformanceCounter(&m_wall);
        m_cpu = ThreadCpu();
    }
    void Into(Times& t) const
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        const double ms = double(now.QuadPart - m_wall.QuadPart) * 1000.0 / double(m_freq.QuadPart);
        if (t.first < 0)
            t.first = ms;
        t.wall = std::min(t.wall, ms);
        t.cpu = std::min(t.cpu, double(ThreadCpu() - m_cpu) / 10000.0);
    }

private:
    static ULONGLONG ThreadCpu()
    {
        FILETIME c, e, k, u;
        GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
        return (ULONGLONG(k.dwHighDateTime) << 32 | k.dwLowDateTime) + (ULONGLONG(u.dwHighDateTime) << 32 | u.dwLowDateTime);
    }
    LARGE_INTEGER m_freq, m_wall;
    ULONGLONG m_cpu;
};

// FNV-1a over the pixels: equal pictures before and after a change give equal sums.
unsigned long long Sum(const void* p, size_t n)
{
    unsigned long long h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    return h;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto jpeg = MakeJpeg(4000, 3000);
    Times decode, turn;
    unsigned long long jpegSum = 0, turnSum = 0;
    for (int r = 0; r < runs; ++r) {
        Stopwatch w0;
        CJpegImage img;
        if (!img.LoadMemory(jpeg.data(), jpeg.size())) {
            std::printf("decode failed\n");
            return 1;
        }
        w0.Into(decode);
        Stopwatch w1;
        std::unique_ptr<CDib> turned(RotateDib(img.Header(), img.Bits(), 1.5707999467849731, RGB(255, 255, 255), 1.0));
        w1.Into(turn);
        jpegSum = Sum(img.Bits(), img.Header()->biSizeImage);
        turnSum = turned ? Sum(turned->Bits(), turned->ImageSize()) : 0;
    }
    std::printf("12 MP JPEG (best of %d): decode %.0f ms (cpu %.0f), turn 90 %.0f ms (cpu %.0f), together %.0f ms, "
                "first run %.0f ms (target < 400)\n", runs, decode.wall, decode.cpu, turn.wall, turn.cpu,
                decode.wall + turn.wall, decode.first + turn.first);
    std::printf("  pixel sums: decoded %016llx, turned %016llx\n", jpegSum, turnSum);

    // A picture object on the same JPEG: a new crop after the first rendering (the turned image
    // is kept), against a new brightness (turned again, as every adjustment was before).
    {
        char dir[MAX_PATH] = {}, path[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, dir);
        GetTempFileNameA(dir, "pkb", 0, path);
        if (FILE* f = std::fopen(path, "wb")) {
            std::fwrite(jpeg.data(), 1, jpeg.size(), f);
            std::fclose(f);
        }
        CPictureObject pic;
        pic.props.text = path;
        pic.props.pictureKind = 0;
        pic.rect.SetRect(0, 0, 2000, 1500);
        pic.Reload();
        pic.Render();
        Times crop, bright;
        unsigned long long cropSum = 0;
        for (int r = 0; r < runs; ++r) {
            CObjectProps p = pic.props;
            p.adjust.cropLeft = 10 + r;
            pic.SetProps(p);
            Stopwatch w0;
            pic.Render();
            w0.Into(crop);
            p.adjust.brightness = r % 2 ? 1.0 : 1.5;
            pic.SetProps(p);
            Stopwatch w1;
            pic.Render();
            w1.Into(bright);
        }
        CObjectProps p = pic.props;
        p.adjust.brightness = 1.0;
        p.adjust.cropLeft = 30;
        pic.SetProps(p);
        pic.Render();
        cropSum = pic.Rendered() ? Sum(pic.Rendered()->Bits(), pic.Rendered()->ImageSize()) : 0;
        DeleteFileA(path);
        std::printf("Picture object, 12 MP JPEG (best of %d): new crop %.0f ms (cpu %.0f), new brightness %.0f ms "
                    "(cpu %.0f); pixel sum %016llx\n", runs, crop.wall, crop.cpu, bright.wall, bright.cpu, cropSum);
    }

    Part part;
    CTextEffectObject t;
    t.props.text = "Round text at high quality";
    t.props.effectQuality = 0;
    t.props.ringInner = 0.8;
    t.props.ringOuter = 0.97;
    t.props.charFormat.dwMask = CFM_SIZE | CFM_FACE;
    t.rect.SetRect(200, 200, 2400, 2400);
    t.AttachPart(&part);
    HDC dc = CreateCompatibleDC(nullptr);
    CDC cdc;
    cdc.Attach(dc);
    Times render;
    for (int r = 0; r < runs; ++r) {
        t.Refresh();
        Stopwatch w;
        t.Render(&cdc);
        w.Into(render);
    }
    cdc.Detach();
    DeleteDC(dc);
    const CDib* out = t.Rendered();
    std::printf("Round text at High (best of %d): render %.0f ms (cpu %.0f), first render %.0f ms (target < 150)\n", runs,
                render.wall, render.cpu, render.first);
    std::printf("  pixel sum %016llx\n", out ? Sum(out->Bits(), out->ImageSize()) : 0ull);

    // The circle warp alone, on a band of the size the text effect draws (the rest of the
    // render is the rich text drawing the band).
    WarpImage band;
    band.Create(2500, 250, 32);
    for (size_t i = 0; i < band.bits.size(); ++i)
        band.bits[i] = (unsigned char)(i * 7);
    const double q = CTextEffectObject::ScaleOf(0) * 400;
    Times warp;
    WarpImage bent;
    for (int r = 0; r < runs; ++r) {
        Stopwatch w;
        bent = BendTextAlongCircle(band, 0, 0, 2500, 250, 0, 0, 1200, 1200, q * 0.8, q * 0.97, -1.57, 0xFFFFFF);
        w.Into(warp);
    }
    std::printf("  of which the circle warp: %.0f ms (cpu %.0f), pixel sum %016llx\n", warp.wall, warp.cpu,
                Sum(bent.bits.data(), bent.bits.size()));
    return 0;
}
