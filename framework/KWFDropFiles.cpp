// File list and extra-data blocks of file drags (see the header).
#include "KWFDropFiles.h"

#include <cstring>

namespace KWF {

namespace {
// Puts the value together from single bytes, low byte first, so p needs no alignment: 14 00 00 00
// (hex) reads as 20.
uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void WriteU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (unsigned char)(v >> (8 * i));
}
}  // namespace

bool ParseDropFiles(const unsigned char* data, size_t size, std::vector<std::string>& narrow,
                    std::vector<std::u16string>& wide, bool& isWide)
{
    narrow.clear();
    wide.clear();
    isWide = false;
    if (!data || size < kDropFilesHeaderSize)
        return false;
    const uint32_t offset = ReadU32(data);
    isWide = ReadU32(data + 16) != 0;
    if (offset < kDropFilesHeaderSize || offset >= size)
        return false;
    size_t pos = offset;
    if (isWide) {
        for (;;) {
            std::u16string name;
            bool terminated = false;
            // A code unit needs both its bytes inside the block, so an odd last byte is left
            // unread.
            while (pos + 1 < size) {
                char16_t c = char16_t(data[pos] | data[pos + 1] << 8);
                pos += 2;
                if (c == 0) {
                    terminated = true;
                    break;
                }
                name.push_back(c);
            }
            if (!terminated || name.empty())
                break;  // the list's end (or a block cut short)
            wide.push_back(std::move(name));
        }
    } else {
        for (;;) {
            // At least one byte is left here: offset is below size on entry, and the loop ends
            // once pos reaches size.
            const void* end = std::memchr(data + pos, 0, size - pos);
            if (!end)
                break;  // no terminator before the block's end
            size_t len = size_t(static_cast<const unsigned char*>(end) - (data + pos));
            if (len == 0)
                break;
            narrow.emplace_back(reinterpret_cast<const char*>(data + pos), len);
            pos += len + 1;
            if (pos >= size)
                break;
        }
    }
    return true;
}

std::vector<unsigned char> BuildDropFiles(const std::vector<std::string>& paths)
{
    // The extra 1 is the zero that closes the list: one path of 4 characters needs 20 + 1 + 5 = 26
    // bytes.
    size_t total = kDropFilesHeaderSize + 1;
    for (const std::string& p : paths)
        total += p.size() + 1;
    // The zero fill already supplies the point, the wide flag and the terminators, so only the
    // offset and the characters are written below.
    std::vector<unsigned char> block(total, 0);
    WriteU32(block.data(), uint32_t(kDropFilesHeaderSize));
    size_t pos = kDropFilesHeaderSize;
    for (const std::string& p : paths) {
        std::memcpy(block.data() + pos, p.data(), p.size());
        pos += p.size() + 1;
    }
    return block;
}

bool ParseExtraData(const unsigned char* data, size_t size, const unsigned char*& bytes, uint32_t& count)
{
    bytes = nullptr;
    count = 0;
    if (!data || size < 4)
        return false;
    const uint32_t n = ReadU32(data);
    // Compared with size - 4, which cannot wrap after the check above; n + 4 could wrap where
    // size_t has 32 bits.
    if (n > size - 4)
        return false;
    // Points into the caller's block, so it is valid no longer than that block.
    bytes = data + 4;
    count = n;
    return true;
}

}  // namespace KWF
