// Wave format subtypes the audio writing filters compare against (defined here so that no
// module needs the kernel-streaming import libraries).
#pragma once

#include <windows.h>

// {00000001-0000-0010-8000-00AA00389B71}: PCM, as media subtype and as extensible sub-format
inline constexpr GUID kKwSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// {00000055-0000-0010-8000-00AA00389B71}: MP3 (wave format tag 0x55)
inline constexpr GUID kKwSubtypeMp3 = {0x00000055, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
