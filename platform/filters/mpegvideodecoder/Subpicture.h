// DVD sub-pictures: packets assembled from their pieces, control sequences and the
// run-length coded bitmap decoded, and the shown picture blended into planar 4:2:0 frames.
// Every read is bounded by the packet: a broken packet is dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SubpictureImage {
    int64_t start = 0, stop = -1;        // 100 ns; stop < 0: until the next sub-picture
    int x = 0, y = 0, width = 0, height = 0;
    uint8_t color[4] = {0, 0, 0, 0};     // palette indices of the four pixel values
    uint8_t alpha[4] = {0, 0, 0, 0};     // 0 (clear) to 15 (opaque)
    std::vector<uint8_t> pixels;         // width * height values 0..3
};

class SubpictureDecoder {
public:
    // Palette entries as the DVD source gives them: 0, Y, Cr, Cb.
    void SetPalette(const uint8_t palette[16][4]);
    bool HasPalette() const { return m_hasPalette; }
    // Drops the packet in assembly and the shown images.
    void Reset();
    // One piece of a packet; time (100 ns) when the piece carries one.
    void AddPiece(const uint8_t* data, size_t cb, bool hasTime, int64_t time);
    // Blends the image shown at time t into the frame (luma and 2x2-subsampled chroma).
    // False when none is shown.
    bool Blend(int64_t t, uint8_t* y, int yStride, uint8_t* u, uint8_t* v, int cStride, int width, int height) const;
    // Drops images that ended before t.
    void Expire(int64_t t);
    size_t Images() const { return m_images.size(); }

    // Parses one whole packet (tests and the fuzz target call it directly).
    static bool Parse(const uint8_t* p, size_t cb, int64_t pts, SubpictureImage* out);

private:
    uint8_t m_palette[16][3] = {};   // Y, Cb, Cr
    bool m_hasPalette = false;
    std::vector<uint8_t> m_packet;
    size_t m_expected = 0;
    bool m_haveTime = false;
    int64_t m_time = 0;
    std::vector<SubpictureImage> m_images;
};
