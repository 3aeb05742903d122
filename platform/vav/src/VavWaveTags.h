// The names of the wave format tags that the components' own readers deliver, as the
// program's forms show a format (the same names the media library gives these tags).
#pragma once

namespace vav {

inline const char* WaveTagName(int tag)
{
    switch (tag) {
    case 0x0001:
        return "PCM";
    case 0x0003:
        return "IEEE_FLOAT";
    case 0x0006:
        return "ALAW";
    case 0x0007:
        return "MULAW";
    case 0x0050:
        return "MPEG";
    case 0x0055:
        return "MPEGLAYER3";
    default:
        return "UNKNOWN";
    }
}

}  // namespace vav
