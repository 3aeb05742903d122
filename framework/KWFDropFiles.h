// The file list block of a file drag (the shell's CF_HDROP layout: a 20-byte header whose
// first field is the offset of the list, whose last field says whether the names are
// UTF-16, then the names each with its terminator and one more terminator) and the
// framework's extra-data block (a 32-bit byte count, then the bytes). Pure logic: both
// come from whatever program started the drag, so reading is bounded by the block size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KWF {

constexpr size_t kDropFilesHeaderSize = 20;

// The names of a file list block. False when the header is unusable (block shorter than
// the header, list offset outside the block); a name that runs to the end of the block
// without its terminator is not taken. Single-byte names go to `narrow`, UTF-16 names
// (the header's wide flag) to `wide`; *isWide tells which.
bool ParseDropFiles(const unsigned char* data, size_t size, std::vector<std::string>& narrow,
                    std::vector<std::u16string>& wide, bool& isWide);

// A single-byte file list block for the paths: header (list offset 20, point 0,0, not
// wide), every path with its terminator, one more zero.
std::vector<unsigned char> BuildDropFiles(const std::vector<std::string>& paths);

// The extra-data block: false when it is shorter than its count field or the count goes
// past its end (count > size - 4); else the bytes and their count.
bool ParseExtraData(const unsigned char* data, size_t size, const unsigned char*& bytes, uint32_t& count);

}  // namespace KWF
