// Sub-picture packets from a disc: assembled from pieces, parsed, and blended into a frame.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Subpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SubpictureImage img;
    SubpictureDecoder::Parse(data, size, 0, &img);
    // The same bytes as pieces of at most 61 bytes, then blended at a few times.
    SubpictureDecoder dec;
    uint8_t palette[16][4];
    for (int i = 0; i < 16; ++i)
        palette[i][0] = 0, palette[i][1] = uint8_t(16 * i), palette[i][2] = 128, palette[i][3] = 128;
    dec.SetPalette(palette);
    for (size_t pos = 0; pos < size; pos += 61)
        dec.AddPiece(data + pos, size - pos < 61 ? size - pos : 61, pos == 0, 0);
    const int w = 720, h = 576;
    static std::vector<uint8_t> y(w * h), u(w * h / 4), v(w * h / 4);
    for (int64_t t : {int64_t(0), int64_t(10000000), int64_t(1) << 40})
        dec.Blend(t, y.data(), w, u.data(), v.data(), w / 2, w, h);
    return 0;
}
