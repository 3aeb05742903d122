// Wave data as the clipboard hands it over: a whole RIFF/WAVE file in one block of memory.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VavPcmConvert.h"

namespace vav {

// Reads wave data (16- or 8-bit PCM) of `size` bytes: its layout and samples. Anything else
// or a broken structure gives a failure; a data chunk longer than the block is cut to it.
HRESULT ParseWave(const unsigned char* p, size_t size, PcmLayout* layout, std::vector<int16_t>& out);

}  // namespace vav
