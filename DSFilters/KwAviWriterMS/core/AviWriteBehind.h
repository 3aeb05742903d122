// The write-behind buffer of the AVI writer's file layers, shared by the platform
// implementations: small writes (chunk headers, index entries, sound) gather in a 1 MiB
// buffer; a write that does not fit flushes it first. A large write (a video frame) is not
// copied: what the buffer holds goes out first, then the write goes to the file straight
// from the caller's memory. The platform part supplies the raw write at the file's position.
#pragma once
#include "AviFileIo.h"

#include <cstring>
#include <vector>

class AviWriteBehindIo : public AviFileIo {
public:
    static constexpr size_t kBufferSize = 1 << 20;
    // From this size on a write goes to the file directly (copying it would cost more than
    // the extra system call).
    static constexpr size_t kDirectSize = 64 << 10;

    bool write(const void* data, size_t size) override
    {
        if (!isOpen())
            return failNotOpen();
        const char* p = static_cast<const char*>(data);
        if (size < kDirectSize && m_used + size <= m_buf.size()) {
            memcpy(m_buf.data() + m_used, p, size);
            m_used += size;
            m_pos += size;
            return true;
        }
        if (!flush())
            return false;
        if (size < kDirectSize) {
            memcpy(m_buf.data(), p, size);
            m_used = size;
            m_pos += size;
            return true;
        }
        if (!rawWrite(p, size))
            return false;
        m_pos += size;
        return true;
    }

    uint64_t position() const override { return m_pos; }

protected:
    // Writes all bytes at the file's position; false (with the error kept) otherwise.
    virtual bool rawWrite(const char* p, size_t size) = 0;
    // Records the error of a write on a file that is not open.
    virtual bool failNotOpen() = 0;

    // A new file: empty buffer, position 0.
    void startBuffer()
    {
        m_buf.resize(kBufferSize);
        m_used = 0;
        m_pos = 0;
    }
    // Writes out what the buffer holds.
    bool flush()
    {
        if (m_used == 0)
            return true;
        size_t n = m_used;
        m_used = 0;
        return rawWrite(m_buf.data(), n);
    }
    // After a seek of the file (the buffer is flushed first).
    void setPosition(uint64_t pos) { m_pos = pos; }

private:
    std::vector<char> m_buf;
    size_t m_used = 0;
    uint64_t m_pos = 0;
};
