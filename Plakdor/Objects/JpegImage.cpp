// JPEG decoding through libjpeg. The decoding itself runs in a function that holds no
// object with a destructor, so the error exit's longjmp skips nothing that must be undone.
#include "JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace {

// Turns a JPEG, from a file or from memory, into the header, colour table and bottom-up rows of a
// DIB. Load and LoadMemory empty the object, call DecodePlain, then copy its malloc'd blocks into
// the vectors and free them. libjpeg reports a fatal error through ErrorExit, which jumps back
// into DecodePlain, where both blocks are released. The message text travels in the ErrorManager,
// which belongs to the caller and so outlives the decoding. pub has to stay the first member,
// since ErrorExit casts libjpeg's pointer to it back to the whole structure.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    // libjpeg requires that error_exit does not return to it. The text is formatted before the
    // jump, while the message parameters in cinfo are still there.
    longjmp(err->jump, 1);
}

// Replaces the library's default output, which writes warnings to stderr; decoding goes on after a
// warning.
void QuietOutput(j_common_ptr) {}

// Bounds for pictures from outside.
constexpr JDIMENSION kMaxSide = 65500;
// The side limit alone is not enough: 65500 x 65500 at 24 bits would need over 12 GB.
constexpr unsigned long long kMaxImageBytes = 512ull << 20;

// What the plain decoding function hands back: malloc'd blocks, freed by the caller.
struct Decoded {
    BYTE* header;  // BITMAPINFOHEADER + colour table
    size_t headerSize;
    BYTE* bits;
    size_t bitsSize;
};

// Returns 0 on success, else an error text in err->text. No C++ objects with destructors
// live here (setjmp/longjmp).
int DecodePlain(FILE* file, const BYTE* mem, size_t memSize, Decoded* out, ErrorManager* err)
{
    jpeg_decompress_struct cinfo;
    JSAMPARRAY row = nullptr;
    // Null before setjmp, so that the error branch can free both pointers however early the
    // failure comes.
    out->header = nullptr;
    out->bits = nullptr;
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = ErrorExit;
    err->pub.output_message = QuietOutput;
    err->text[0] = '\0';
    // Any libjpeg error below lands here with a nonzero value. The blocks are reached through out
    // and not through locals, because a local changed after setjmp has no dependable value after
    // the jump.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(out->header);
        std::free(out->bits);
        out->header = nullptr;
        out->bits = nullptr;
        return 1;
    }
    jpeg_create_decompress(&cinfo);  // passes the structure's own size
    if (file)
        jpeg_stdio_src(&cinfo, file);
    else
        jpeg_mem_src(&cinfo, mem, static_cast<unsigned long>(memSize));
    jpeg_read_header(&cinfo, TRUE);
    // Tested on the header alone, before jpeg_start_decompress allocates its working buffers.
    if (cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide) {
        std::strcpy(err->text, "picture too large");
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_start_decompress(&cinfo);
    {
        const int comps = cinfo.output_components;
        const int depth = comps * 8;
        // One component gives depth 8 and a 256-entry table; three give 24; four give 32, which
        // also ends as 24 bits because the ink values are turned into colours below.
        const int bpp = depth < 2 ? 1 : depth < 5 ? 4 : depth < 9 ? 8 : 24;
        const int colors = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
        const JDIMENSION w = cinfo.output_width, h = cinfo.output_height;
        // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
        // = 4 units, so 16 bytes.
        const size_t stride = ((size_t(bpp) * w + 31) / 32) * 4;
        if (stride * h > kMaxImageBytes) {
            std::strcpy(err->text, "picture too large");
            jpeg_destroy_decompress(&cinfo);
            return 1;
        }
        out->headerSize = sizeof(BITMAPINFOHEADER) + 4 * size_t(colors);
        out->header = static_cast<BYTE*>(std::calloc(1, out->headerSize));
        out->bitsSize = stride * h;
        // calloc leaves the row padding and unfilled table entries at zero. At least one byte is
        // asked for, as a null result is taken for lack of memory.
        out->bits = static_cast<BYTE*>(std::calloc(1, out->bitsSize ? out->bitsSize : 1));
        if (!out->header || !out->bits) {
            std::strcpy(err->text, "out of memory");
            std::free(out->header);
            std::free(out->bits);
            jpeg_destroy_decompress(&cinfo);
            return 1;
        }
        auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(out->header);
        bih->biSize = sizeof(BITMAPINFOHEADER);
        bih->biWidth = LONG(w);
        bih->biHeight = LONG(h);
        bih->biPlanes = 1;
        bih->biBitCount = WORD(bpp);
        bih->biCompression = BI_RGB;
        bih->biSizeImage = DWORD(out->bitsSize);
        bih->biClrUsed = bih->biClrImportant = DWORD(colors);
        auto* table = reinterpret_cast<RGBQUAD*>(out->header + sizeof(BITMAPINFOHEADER));
        if (colors && cinfo.out_color_space == JCS_GRAYSCALE && !cinfo.quantize_colors) {
            // With 256 colours the step is 255 / 255 = 1, so entry i is simply grey level i.
            for (int i = 0; i < colors; ++i)
                table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = BYTE(i * (255 / (colors - 1)));
        } else if (colors && cinfo.quantize_colors && cinfo.colormap) {
            for (int i = 0; i < cinfo.actual_number_of_colors && i < colors; ++i) {
                table[i].rgbRed = cinfo.colormap[0][i];
                table[i].rgbGreen = cinfo.out_color_components > 1 ? cinfo.colormap[1][i] : cinfo.colormap[0][i];
                table[i].rgbBlue = cinfo.out_color_components > 2 ? cinfo.colormap[2][i] : cinfo.colormap[0][i];
            }
        }
        // The row comes from libjpeg's image pool and goes with the decompressor, so no exit path
        // frees it separately.
        row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, w * comps, 1);
        while (cinfo.output_scanline < h) {
            const JDIMENSION y = cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, row, 1);
            BYTE* dst = out->bits + stride * (h - 1 - y);
            const JSAMPLE* src = row[0];
            if (comps == 4 && !cinfo.quantize_colors) {
                for (JDIMENSION x = 0; x < w; ++x) {
                    // The samples are taken as inverted inks, 255 meaning none. Each is scaled by
                    // k: c = 200 with k = 128 gives red 25600 / 255 = 100.
                    const unsigned c = src[4 * x], m = src[4 * x + 1], yy = src[4 * x + 2], k = src[4 * x + 3];
                    dst[3 * x] = BYTE(yy * k / 255);
                    dst[3 * x + 1] = BYTE(m * k / 255);
                    dst[3 * x + 2] = BYTE(c * k / 255);
                }
            } else if (comps == 3 && !cinfo.quantize_colors) {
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

// On failure the vectors stay empty, so Header() and Bits() return null and the sizes are 0.
BOOL CJpegImage::Load(LPCSTR path)
{
    m_header.clear();
    m_bits.clear();
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        m_message = "cannot open the file";
        return FALSE;
    }
    ErrorManager err;
    Decoded d;
    const int rc = DecodePlain(f, nullptr, 0, &d, &err);
    // Closed before the result is looked at, which covers both outcomes; libjpeg leaves the stream
    // open.
    std::fclose(f);
    if (rc) {
        m_message = err.text;
        return FALSE;
    }
    m_header.assign(d.header, d.header + d.headerSize);
    m_bits.assign(d.bits, d.bits + d.bitsSize);
    std::free(d.header);
    std::free(d.bits);
    m_message.Empty();
    return TRUE;
}

// The data is read in place and must stay valid during the call. Afterwards the object holds its
// own copy of the picture.
BOOL CJpegImage::LoadMemory(const BYTE* data, size_t size)
{
    m_header.clear();
    m_bits.clear();
    if (!data || !size) {
        m_message = "no data";
        return FALSE;
    }
    ErrorManager err;
    Decoded d;
    if (DecodePlain(nullptr, data, size, &d, &err)) {
        m_message = err.text;
        return FALSE;
    }
    m_header.assign(d.header, d.header + d.headerSize);
    m_bits.assign(d.bits, d.bits + d.bitsSize);
    std::free(d.header);
    std::free(d.bits);
    m_message.Empty();
    return TRUE;
}
