/*
 * Repacks a planar 4:2:0 picture into interleaved pixels. Convert picks the path: YUY2 only
 * interleaves the samples, top row first, while RGB goes through ToRgb and lookup tables built on
 * first use. Both paths use each chroma row for two luma rows. Nothing is allocated, so dst must
 * hold height rows of dstStride bytes.
 */
#include "PictureConvert.h"

namespace {

// ITU-R BT.601, studio range, 16.16 fixed point.
inline uint8_t Clip(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

struct RgbTables {
    int y[256], rv[256], gu[256], gv[256], bu[256];
    RgbTables()
    {
        for (int i = 0; i < 256; ++i) {
            y[i] = (i - 16) * 76309;          // 1.164
            rv[i] = (i - 128) * 104597;       // 1.596
            gu[i] = (i - 128) * -25675;       // 0.391
            gv[i] = (i - 128) * -53279;       // 0.813
            bu[i] = (i - 128) * 132201;       // 2.018
        }
    }
};
const RgbTables& Tables()
{
    static const RgbTables t;
    return t;
}

void ToRgb(const PlanarPicture& s, uint8_t* dst, int dstStride, int bpp)
{
    const RgbTables& t = Tables();
    for (int row = 0; row < s.height; ++row) {
        const uint8_t* py = s.y + row * s.yStride;
        const uint8_t* pu = s.u + (row >> 1) * s.cStride;
        const uint8_t* pv = s.v + (row >> 1) * s.cStride;
        // The flip happens here, so dstStride stays positive: of 480 rows, row 0 lands at 479 *
        // dstStride.
        uint8_t* d = dst + (s.height - 1 - row) * dstStride;
        for (int x = 0; x < s.width; ++x) {
            int u = pu[x >> 1], v = pv[x >> 1];
            // 32768 is one half in 16.16, so the shift rounds. Luma 235 with neutral chroma (128)
            // gives 219 * 76309 + 32768, which shifts down to 255.
            int yy = t.y[py[x]] + 32768;
            d[0] = Clip((yy + t.bu[u]) >> 16);
            d[1] = Clip((yy + t.gu[u] + t.gv[v]) >> 16);
            d[2] = Clip((yy + t.rv[v]) >> 16);
            if (bpp == 4)
                d[3] = 0;
            d += bpp;
        }
    }
}

}  // namespace

int picture::BytesPerPixel(Format f)
{
    return f == Yuy2 ? 2 : f == Rgb32 ? 4 : 3;
}

void picture::Convert(const PlanarPicture& s, Format f, uint8_t* dst, int dstStride)
{
    if (f == Yuy2) {
        for (int row = 0; row < s.height; ++row) {
            const uint8_t* py = s.y + row * s.yStride;
            const uint8_t* pu = s.u + (row >> 1) * s.cStride;
            const uint8_t* pv = s.v + (row >> 1) * s.cStride;
            uint8_t* d = dst + row * dstStride;
            // Two pixels share one Cb and one Cr; the condition keeps py[x + 1] inside the row.
            for (int x = 0; x + 1 < s.width; x += 2) {
                d[0] = py[x];
                d[1] = pu[x >> 1];
                d[2] = py[x + 1];
                d[3] = pv[x >> 1];
                d += 4;
            }
        }
        return;
    }
    ToRgb(s, dst, dstStride, f == Rgb32 ? 4 : 3);
}
