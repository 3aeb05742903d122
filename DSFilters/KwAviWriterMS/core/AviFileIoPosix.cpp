// POSIX file layer of the AVI writer core (native builds: benchmarks, sanitizer runs).
#include "AviWriteBehind.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The base class may hold bytes the descriptor has not received yet, so each method that moves,
// cuts or closes the file flushes first.
class AviFileIoPosix final : public AviWriteBehindIo {
public:
    // Releases the descriptor only. Bytes still in the buffer are not written here, so close() has
    // to come first to keep them and to learn of a failure.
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
        startBuffer();
        return true;
    }

    bool isOpen() const override { return m_fd >= 0; }

    bool seek(uint64_t pos) override
    {
        // Buffered bytes belong to the old position; moving first would write them at the new one.
        if (!flush())
            return false;
        if (lseek(m_fd, off_t(pos), SEEK_SET) < 0)
            return fail();
        setPosition(pos);
        return true;
    }

    bool setEnd(uint64_t pos) override
    {
        if (!flush())
            return false;
        // ftruncate leaves the descriptor's offset alone, so position() stays right without a
        // correction.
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
        // Cleared even after a failed close, so the destructor cannot close a descriptor number
        // the system may have given out again.
        m_fd = -1;
        return ok;
    }

    uint32_t lastError() const override { return m_err; }

private:
    bool fail()
    {
        m_err = uint32_t(errno);
        return false;
    }

    bool failNotOpen() override
    {
        m_err = EBADF;
        return false;
    }

    bool rawWrite(const char* p, size_t size) override
    {
        // write may take fewer bytes than asked, so the loop continues with the rest. An
        // interrupted call is repeated, and a result of zero counts as a full disk, which keeps
        // the loop from spinning forever.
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
