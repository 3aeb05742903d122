// The fuzz input as a file, for the targets whose parsers read files: written to `name` in the
// run's temporary folder (TMPDIR, which scripts/fuzz.sh gives each target), its path returned;
// empty when it cannot be written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace svfuzz {

inline std::string InputFile(const uint8_t* data, size_t size, const char* name)
{
    const char* tmp = getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    const bool written = fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0 || !written)
        return std::string();
    return path;
}

}  // namespace svfuzz
