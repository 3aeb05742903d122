// Helpers of the writer's unit tests: a scratch folder and reading files back.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

std::string TestDir();                         // a fresh folder for this test program, with '\' at the end
std::vector<uint8_t> ReadAll(const std::string& path);
bool FileExistsA(const std::string& path);

inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= b.size())
        memcpy(&v, b.data() + at, 4);
    return v;
}

// Positions of every occurrence of a four-character code in the first `limit` bytes.
std::vector<size_t> FindFourCC(const std::vector<uint8_t>& b, const char* fcc, size_t limit = SIZE_MAX);
