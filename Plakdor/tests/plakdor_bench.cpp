// Benchmark (run on demand, not a test): a 12-megapixel JPEG decoded and turned by 90 degrees,
// and a Round text effect rendered at High quality. Prints the times in milliseconds.
//   plakdor_bench.exe
#include "Dib.h"
#include "JpegImage.h"
#include "TextEffectObject.h"

#include <cstdio>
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

double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) { return double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart); }

} // namespace

int main()
{
    LARGE_INTEGER f, t0, t1, t2;
    QueryPerformanceFrequency(&f);
    const auto jpeg = MakeJpeg(4000, 3000);
    QueryPerformanceCounter(&t0);
    CJpegImage img;
    if (!img.LoadMemory(jpeg.data(), jpeg.size())) {
        std::printf("decode failed\n");
        return 1;
    }
    QueryPerformanceCounter(&t1);
    CDib* turned = RotateDib(img.Header(), img.Bits(), 1.5707999467849731, RGB(255, 255, 255), 1.0);
    QueryPerformanceCounter(&t2);
    std::printf("12 MP JPEG: decode %.0f ms, turn 90 %.0f ms, together %.0f ms (target < 400)\n", Ms(t0, t1, f),
                Ms(t1, t2, f), Ms(t0, t2, f));
    delete turned;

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
    QueryPerformanceCounter(&t0);
    t.Render(&cdc);
    QueryPerformanceCounter(&t1);
    cdc.Detach();
    DeleteDC(dc);
    std::printf("Round text at High: render %.0f ms (target < 150)\n", Ms(t0, t1, f));
    return 0;
}
