// The thin file layer under the AVI writer core: one output file written sequentially
// with a write-behind buffer, plus setting the end of the file without moving the write
// position. One implementation per platform (Win32, POSIX).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class AviFileIo {
public:
    virtual ~AviFileIo() = default;
    // Creates the file anew (an existing file is truncated), write access, others may read.
    virtual bool create(const char* name) = 0;
    virtual bool isOpen() const = 0;
    // Positioned at pos for the next write.
    virtual bool seek(uint64_t pos) = 0;
    // Writes all bytes at the current position; false on a failed or short write.
    virtual bool write(const void* data, size_t size) = 0;
    // Sets the file's end at pos; the write position is kept.
    virtual bool setEnd(uint64_t pos) = 0;
    // Flushes buffered data and closes; false when that failed.
    virtual bool close() = 0;
    virtual uint64_t position() const = 0;
    // System error code of the last failure.
    virtual uint32_t lastError() const = 0;
};

std::unique_ptr<AviFileIo> CreateAviFileIo();

// The system's message text for an error code (at most size - 1 characters, no line
// break at the end).
void AviSystemErrorText(uint32_t err, char* buf, size_t size);
