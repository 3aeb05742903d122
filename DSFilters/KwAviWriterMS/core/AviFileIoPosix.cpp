// POSIX file layer of the AVI writer core (native builds: benchmarks, sanitizer runs).
#include "AviFileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBufferSize = 1 << 20;

class AviFileIoPosix final : public AviFileIo {
public:
    ~AviFileIoPosix() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool create(const char* name) override
    {
        m_fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (m_fd < 0) {
            m_err = uint32_t(errno);
            return false;
        }
        m_buf.resize(kBufferSize);
        m_used = 0;
        m_pos = 0;
        return true;
    }

    bool isOpen() const override { return m_fd >= 0; }

    bool seek(uint64_t pos) override
    {
        if (!flush())
            return false;
        if (lseek(m_fd, off_t(pos), SEEK_SET) < 0)
            return fail();
        m_pos = pos;
        return true;
    }

    bool write(const void* data, size_t size) override
    {
        const char* p = static_cast<const char*>(data);
        if (m_used + size <= m_buf.size()) {
            memcpy(m_buf.data() + m_used, p, size);
            m_used += size;
            m_pos += size;
            return true;
        }
        if (!flush())
            return false;
        if (size < m_buf.size()) {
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

    bool setEnd(uint64_t pos) override
    {
        if (!flush())
            return false;
        if (ftruncate(m_fd, off_t(pos)) != 0)
            return fail();
        return true;
    }

    bool close() override
    {
        if (m_fd < 0)
            return true;
        bool ok = flush();
        if (::close(m_fd) != 0)
            ok = fail();
        m_fd = -1;
        return ok;
    }

    uint64_t position() const override { return m_pos; }
    uint32_t lastError() const override { return m_err; }

private:
    bool fail()
    {
        m_err = uint32_t(errno);
        return false;
    }

    bool flush()
    {
        if (m_used == 0)
            return true;
        size_t n = m_used;
        m_used = 0;
        return rawWrite(m_buf.data(), n);
    }

    bool rawWrite(const char* p, size_t size)
    {
        while (size) {
            ssize_t done = ::write(m_fd, p, size);
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                return fail();
            }
            if (done == 0) {
                m_err = ENOSPC;
                return false;
            }
            p += done;
            size -= size_t(done);
        }
        return true;
    }

    int m_fd = -1;
    std::vector<char> m_buf;
    size_t m_used = 0;
    uint64_t m_pos = 0;
    uint32_t m_err = 0;
};

} // namespace

std::unique_ptr<AviFileIo> CreateAviFileIo() { return std::make_unique<AviFileIoPosix>(); }

void AviSystemErrorText(uint32_t err, char* buf, size_t size)
{
    if (!size)
        return;
    size_t cap = size > 129 ? 129 : size;
    snprintf(buf, cap, "%s", strerror(int(err)));
}
