// JPEG decoding through libjpeg. The decoding itself runs in a function that holds no
// object with a destructor, so the error exit's longjmp skips nothing that must be undone.
#include "JpegDecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <jpeglib.h>
}

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    longjmp(err->jump, 1);
}

void QuietOutput(j_common_ptr) {}

// Bounds for pictures from outside.
constexpr JDIMENSION kMaxSide = 65500;
constexpr unsigned long long kMaxImageBytes = 512ull << 20;

// Where the plain decoding function puts the picture: the bits are asked for once the size is
// known (straight into the caller's buffer, rows written where the DIB keeps them), the colour
// table is malloc'd and freed by the caller.
struct Decoded {
    int width, height, bpp, colors;
    uint8_t* table;  // colors x 4 bytes
    // Gives a zeroed block of the size or nullptr; called outside libjpeg, never longjmp'd over.
    uint8_t* (*allocBits)(void* context, size_t size);
    void* context;
};

// Returns 0 on success, else an error text in err->text. No C++ objects with destructors
// live here (setjmp/longjmp).
int DecodePlain(FILE* file, const uint8_t* mem, size_t memSize, Decoded* out, ErrorManager* err)
{
    jpeg_decompress_struct cinfo;
    out->table = nullptr;
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.output_message = QuietOutput;
    err->text[0] = '\0';
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(out->table);
        out->table = nullptr;
        return 1;
    }
    jpeg_create_decompress(&cinfo);  // passes the structure's own size
    if (file)
        jpeg_stdio_src(&cinfo, file);
    else
        jpeg_mem_src(&cinfo, mem, static_cast<unsigned long>(memSize));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide) {
        std::strcpy(err->text, "picture too large");
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    // Colour pictures come out in the DIB's blue-green-red order (same values as red-green-blue).
    if (cinfo.out_color_space == JCS_RGB)
        cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    {
        const int comps = cinfo.output_components;
        const int depth = comps * 8;
        const int bpp = depth < 2 ? 1 : depth < 5 ? 4 : depth < 9 ? 8 : 24;
        const int colors = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
        const JDIMENSION w = cinfo.output_width, h = cinfo.output_height;
        const size_t stride = ((size_t(bpp) * w + 31) / 32) * 4;
        if (stride * h > kMaxImageBytes) {
            std::strcpy(err->text, "picture too large");
            jpeg_destroy_decompress(&cinfo);
            return 1;
        }
        out->width = int(w);
        out->height = int(h);
        out->bpp = bpp;
        out->colors = colors;
        out->table = static_cast<uint8_t*>(std::calloc(1, 4 * size_t(colors) + 4));
        uint8_t* const bits = out->table ? out->allocBits(out->context, stride * h) : nullptr;
        if (!out->table || !bits) {
            std::strcpy(err->text, "out of memory");
            std::free(out->table);
            out->table = nullptr;
            jpeg_destroy_decompress(&cinfo);
            return 1;
        }
        uint8_t* table = out->table;  // blue, green, red, 0
        if (colors && cinfo.out_color_space == JCS_GRAYSCALE && !cinfo.quantize_colors) {
            for (int i = 0; i < colors; ++i)
                table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i * (255 / (colors - 1)));
        } else if (colors && cinfo.quantize_colors && cinfo.colormap) {
            for (int i = 0; i < cinfo.actual_number_of_colors && i < colors; ++i) {
                table[4 * i + 2] = cinfo.colormap[0][i];
                table[4 * i + 1] = cinfo.out_color_components > 1 ? cinfo.colormap[1][i] : cinfo.colormap[0][i];
                table[4 * i] = cinfo.out_color_components > 2 ? cinfo.colormap[2][i] : cinfo.colormap[0][i];
            }
        }
        // Blue-green-red and grey rows fit the DIB's rows as they are: libjpeg writes them in
        // place, several at a time. Other layouts go through one row and are converted.
        const bool direct = !cinfo.quantize_colors && size_t(w) * comps <= stride &&
                            (cinfo.out_color_space == JCS_EXT_BGR || cinfo.out_color_space == JCS_GRAYSCALE);
        JSAMPARRAY row = direct ? nullptr
                                : (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                             w * comps, 1);
        constexpr JDIMENSION kRows = 16;
        JSAMPROW rows[kRows];
        while (cinfo.output_scanline < h) {
            const JDIMENSION y = cinfo.output_scanline;
            if (direct) {
                const JDIMENSION n = std::min<JDIMENSION>(kRows, h - y);
                for (JDIMENSION i = 0; i < n; ++i)
                    rows[i] = bits + stride * (h - 1 - (y + i));
                jpeg_read_scanlines(&cinfo, rows, n);
                continue;
            }
            jpeg_read_scanlines(&cinfo, row, 1);
            uint8_t* dst = bits + stride * (h - 1 - y);
            const JSAMPLE* src = row[0];
            if (comps == 4 && !cinfo.quantize_colors) {
                for (JDIMENSION x = 0; x < w; ++x) {
                    const unsigned c = src[4 * x], m = src[4 * x + 1], yy = src[4 * x + 2], k = src[4 * x + 3];
                    dst[3 * x] = uint8_t(yy * k / 255);
                    dst[3 * x + 1] = uint8_t(m * k / 255);
                    dst[3 * x + 2] = uint8_t(c * k / 255);
                }
            } else if (comps == 3 && !cinfo.quantize_colors && cinfo.out_color_space != JCS_EXT_BGR) {
                for (JDIMENSION x = 0; x < w; ++x) {  // red-green-blue to blue-green-red
                    dst[3 * x] = src[3 * x + 2];
                    dst[3 * x + 1] = src[3 * x + 1];
                    dst[3 * x + 2] = src[3 * x];
                }
            } else {
                std::memcpy(dst, src, std::min<size_t>(stride, size_t(w) * comps));
            }
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

} // namespace


namespace {
uint8_t* AllocVector(void* context, size_t size)
{
    try {
        auto* v = static_cast<std::vector<uint8_t>*>(context);
        v->assign(size ? size : 1, 0);
        return v->data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Decoded Into(DecodedJpeg& out)
{
    Decoded d{};
    d.allocBits = AllocVector;
    d.context = &out.bits;
    return d;
}

bool Finish(int rc, Decoded& d, ErrorManager& err, DecodedJpeg& out)
{
    if (rc) {
        out.bits.clear();
        out.message = err.text;
        return false;
    }
    out.width = d.width;
    out.height = d.height;
    out.bpp = d.bpp;
    out.colors = d.colors;
    out.table.assign(d.table, d.table + 4 * size_t(d.colors));
    std::free(d.table);
    out.message.clear();
    return true;
}
} // namespace

bool DecodeJpegFile(const char* path, DecodedJpeg& out)
{
    out = DecodedJpeg();
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        out.message = "cannot open the file";
        return false;
    }
    ErrorManager err;
    Decoded d = Into(out);
    const int rc = DecodePlain(f, nullptr, 0, &d, &err);
    std::fclose(f);
    return Finish(rc, d, err, out);
}

bool DecodeJpegMemory(const uint8_t* data, size_t size, DecodedJpeg& out)
{
    out = DecodedJpeg();
    if (!data || !size) {
        out.message = "no data";
        return false;
    }
    ErrorManager err;
    Decoded d = Into(out);
    return Finish(DecodePlain(nullptr, data, size, &d, &err), d, err, out);
}
