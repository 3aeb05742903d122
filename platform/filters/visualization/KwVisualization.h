// Audio visualisation filter: passes 16-bit PCM audio on unchanged (same type, samples and
// times) and draws a level picture of it, 25 frames a second at 320x240 (YUY2 or RGB32),
// stamped from the audio times. Seeking goes upstream.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {3537A3F3-9B94-4125-9FF0-5461B0115996}
inline constexpr CLSID CLSID_KwVisualization =
    {0x3537a3f3, 0x9b94, 0x4125, {0x9f, 0xf0, 0x54, 0x61, 0xb0, 0x11, 0x59, 0x96}};
