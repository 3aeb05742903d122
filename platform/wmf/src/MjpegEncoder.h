// Motion JPEG pictures (baseline JPEG, no chroma subsampling) from RGB24, RGB32 or YUY2
// frames as a DirectShow connection carries them (RGB bottom-up for a positive height).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kwwmf {

enum class RawVideo { None, Rgb24, Rgb32, Yuy2 };

struct RawVideoFormat {
    RawVideo kind = RawVideo::None;
    int width = 0;
    int height = 0;       // as in the bitmap header: positive RGB is bottom-up
    size_t stride() const;
    size_t frameBytes() const;
};

// False when the frame is too small for the format or the library fails.
bool EncodeJpeg(const RawVideoFormat& fmt, const uint8_t* frame, size_t size, int quality, std::vector<uint8_t>& out);

} // namespace kwwmf
