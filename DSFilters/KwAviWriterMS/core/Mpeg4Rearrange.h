// Rearranges the headers of MPEG-4 part 2 frames for a Windows Media stream passed through:
// every key frame starts with the saved visual-object-sequence header (from its start code
// up to the first user-data or picture start code of the first key frame); other frames
// start at their picture (VOP) start code; the codec data is the video object and object
// layer headers (from the video-object start code up to the first user-data or picture
// start code). Free of Windows headers; frames are outside input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kwmp4 {

enum class Result { Ok, InvalidArg, Pointer, Fail };

struct RearrangeState {
    std::vector<uint8_t> sequenceHeader;   // kept for every later key frame
    std::vector<uint8_t> codecData;
};

// out receives the frame to write.
Result Rearrange(const uint8_t* frame, size_t size, bool key, RearrangeState& state, std::vector<uint8_t>& out);

// The FOURCCs of MPEG-4 part 2 video (the only streams that are rearranged).
bool IsMpeg4Part2(uint32_t fourcc);

} // namespace kwmp4
