// What the fuzz targets of the audio components' file readers share: the input as a file, a
// reader opened on it and read to its end, and the trace hook the readers report failures to.
#pragma once

#include "VavDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vavfuzz {

using OpenReader = HRESULT (*)(const std::wstring& path, std::unique_ptr<vav::SourceReader>* reader);

// Writes the input to `fileName` in the run's temporary folder, opens it with `open` and reads
// it to its end. A file the reader takes must have a layout the editor can hold and give whole
// frames, no more than asked for; with `framesBound` no more in all than it announced. A
// breach stops the run.
int ReadWhole(const uint8_t* data, size_t size, const char* fileName, OpenReader open, bool framesBound);

}  // namespace vavfuzz
