/*
 * Turns one raw video frame into a JPEG picture with libjpeg. EncodeJpeg checks the format and
 * size, allocates a row buffer and calls Compress, which feeds the library one scanline at a time.
 * Library errors come back by longjmp through ErrorJump and end as a false result.
 */
#include "MjpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>

namespace kwwmf {

size_t RawVideoFormat::stride() const
{
    const size_t w = size_t(width);
    switch (kind) {
    // RGB24 rows are padded to a multiple of four bytes: width 5 gives 15 and is rounded up to 16.
    case RawVideo::Rgb24: return (w * 3 + 3) & ~size_t(3);
    case RawVideo::Rgb32: return w * 4;
    case RawVideo::Yuy2: return (w * 2 + 3) & ~size_t(3);
    default: return 0;
    }
}

size_t RawVideoFormat::frameBytes() const { return stride() * size_t(height < 0 ? -height : height); }

namespace {

// mgr must stay the first member: OnError gets a pointer to it and casts it back to the whole
// struct.
struct ErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// Replaces the library's default handler, which would end the process. It must not return, as the
// library does not expect to continue.
void OnError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}

// The library's work, with no object needing destruction between setjmp and longjmp.
bool Compress(const RawVideoFormat& fmt, const uint8_t* frame, int quality, std::vector<uint8_t>& row,
              unsigned char** outBuf, unsigned long* outSize)
{
    jpeg_compress_struct c;
    ErrorJump err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.output_message = NoMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, outBuf, outSize);
    const int h = fmt.height < 0 ? -fmt.height : fmt.height;
    c.image_width = JDIMENSION(fmt.width);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    // RGB bitmaps store blue first, hence the BGR orders; the fourth byte of RGB32 is ignored.
    c.in_color_space = fmt.kind == RawVideo::Rgb24 ? JCS_EXT_BGR : fmt.kind == RawVideo::Rgb32 ? JCS_EXT_BGRX : JCS_YCbCr;
    if (fmt.kind == RawVideo::Rgb32)
        c.input_components = 4;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    // Must follow jpeg_set_defaults, which would otherwise leave the chroma at half resolution.
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    const size_t stride = fmt.stride();
    const bool bottomUp = fmt.kind != RawVideo::Yuy2 && fmt.height > 0;
    while (c.next_scanline < c.image_height) {
        // JPEG wants the top row first: for a bottom-up frame of height 480, scanline 0 reads row
        // 479.
        const size_t y = bottomUp ? size_t(h - 1 - int(c.next_scanline)) : size_t(c.next_scanline);
        const uint8_t* src = frame + y * stride;
        JSAMPROW p;
        if (fmt.kind == RawVideo::Yuy2) {
            // Y0 U Y1 V -> Y U V per pixel
            for (int x = 0; x < fmt.width; ++x) {
                // Two pixels share four bytes: x = 3 uses the group at byte 4 and takes Y from its
                // byte 2, with the same U and V as x = 2.
                const uint8_t* q = src + size_t(x / 2) * 4;
                row[size_t(x) * 3] = q[(x & 1) ? 2 : 0];
                row[size_t(x) * 3 + 1] = q[1];
                row[size_t(x) * 3 + 2] = q[3];
            }
            p = row.data();
        } else {
            p = const_cast<JSAMPROW>(src);
        }
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

} // namespace

bool EncodeJpeg(const RawVideoFormat& fmt, const uint8_t* frame, size_t size, int quality, std::vector<uint8_t>& out)
{
    // The limits keep the size arithmetic in range: 16384 x 16384 x 4 is 2^30 bytes. YUY2 stores
    // pixels in pairs, so an odd width is refused.
    if (fmt.kind == RawVideo::None || fmt.width <= 0 || fmt.height == 0 || fmt.width > 16384 ||
        fmt.height > 16384 || fmt.height < -16384 || (fmt.kind == RawVideo::Yuy2 && fmt.width % 2))
        return false;
    if (!frame || size < fmt.frameBytes())
        return false;
    std::vector<uint8_t> row(size_t(fmt.width) * 3);
    unsigned char* buf = nullptr;
    unsigned long n = 0;
    bool ok = Compress(fmt, frame, quality < 1 ? 1 : quality > 100 ? 100 : quality, row, &buf, &n);
    if (ok)
        out.assign(buf, buf + n);
    // The library allocated the picture with malloc, so it is released with free once out has its
    // copy.
    free(buf);
    return ok;
}

} // namespace kwwmf
