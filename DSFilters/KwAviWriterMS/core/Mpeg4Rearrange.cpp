/*
 * Scans frames for start codes and assembles the output from the byte ranges between them. Two
 * headers are learned from key frames and kept in the caller's RearrangeState, each until the
 * state is replaced, so a state belongs to a single stream. A frame without a picture start code
 * fails and leaves the output empty, though a header found in it stays saved.
 */
#include "Mpeg4Rearrange.h"

namespace kwmp4 {
namespace {

constexpr uint8_t kVisualObjectSequence = 0xB0;
constexpr uint8_t kVideoObject = 0x00;
constexpr uint8_t kUserData = 0xB2;
constexpr uint8_t kVop = 0xB6;
constexpr size_t kNone = size_t(-1);

// The first start code 00 00 01 <code> at or after from (either of two codes), or kNone.
size_t Find(const uint8_t* p, size_t size, size_t from, uint8_t code, int code2 = -1)
{
    // Adding to i instead of subtracting from size avoids wrapping below zero on short input. The
    // default code2 of -1 matches no byte, since bytes are 0 to 255.
    for (size_t i = from; i + 4 <= size; ++i)
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && (p[i + 3] == code || int(p[i + 3]) == code2))
            return i;
    return kNone;
}

constexpr uint32_t Fcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

} // namespace

bool IsMpeg4Part2(uint32_t fourcc)
{
    static const uint32_t kCodes[] = {Fcc('M', 'P', '4', 'S'), Fcc('M', '4', 'S', '2'), Fcc('X', 'V', 'I', 'D'),
                                      Fcc('D', 'I', 'V', 'X'), Fcc('D', 'X', '5', '0'), Fcc('F', 'M', 'P', '4'),
                                      Fcc('m', 'p', '4', 'v')};
    for (uint32_t c : kCodes)
        if (c == fourcc)
            return true;
    return false;
}

Result Rearrange(const uint8_t* frame, size_t size, bool key, RearrangeState& state, std::vector<uint8_t>& out)
{
    if (!frame)
        return Result::Pointer;
    if (size < 4)
        return Result::InvalidArg;
    out.clear();
    if (key && state.sequenceHeader.empty()) {
        const size_t start = Find(frame, size, 0, kVisualObjectSequence);
        // Searching four bytes further on skips the start code just found. Its end is required:
        // without one the header's length is unknown.
        const size_t end = start == kNone ? kNone : Find(frame, size, start + 4, kUserData, kVop);
        if (end == kNone)
            return Result::Fail;
        state.sequenceHeader.assign(frame + start, frame + end);
    }
    const size_t vop = Find(frame, size, 0, kVop);
    if (vop == kNone)
        return Result::Fail;
    // The saved header replaces everything before the picture, user data included. With the header
    // at 0, user data at 40 and the picture at 60 in a 1000-byte frame, the output is 40 + 940 =
    // 980 bytes.
    if (key)
        out = state.sequenceHeader;
    out.insert(out.end(), frame + vop, frame + size);
    // Searches the assembled output, so the saved header counts even if this frame lacks its own.
    // A miss is no failure; the next key frame tries again.
    if (key && state.codecData.empty()) {
        const size_t vo = Find(out.data(), out.size(), 0, kVideoObject);
        const size_t end = vo == kNone ? kNone : Find(out.data(), out.size(), vo + 4, kUserData, kVop);
        if (end != kNone)
            state.codecData.assign(out.begin() + long(vo), out.begin() + long(end));
    }
    return Result::Ok;
}

} // namespace kwmp4
