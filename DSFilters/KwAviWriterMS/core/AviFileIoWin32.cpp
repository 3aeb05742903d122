// Win32 file layer of the AVI writer core.
#include "AviFileIo.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kBufferSize = 1 << 20;

class AviFileIoWin32 final : public AviFileIo {
public:
    ~AviFileIoWin32() override
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }

    bool create(const char* name) override
    {
        m_h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (m_h == INVALID_HANDLE_VALUE) {
            m_err = GetLastError();
            return false;
        }
        m_buf.resize(kBufferSize);
        m_used = 0;
        m_pos = 0;
        return true;
    }

    bool isOpen() const override { return m_h != INVALID_HANDLE_VALUE; }

    bool seek(uint64_t pos) override
    {
        if (!flush())
            return false;
        LARGE_INTEGER li;
        li.QuadPart = LONGLONG(pos);
        if (!SetFilePointerEx(m_h, li, nullptr, FILE_BEGIN)) {
            m_err = GetLastError();
            return false;
        }
        m_pos = pos;
        return true;
    }

    bool write(const void* data, size_t size) override
    {
        if (m_h == INVALID_HANDLE_VALUE)
            return fail(ERROR_INVALID_HANDLE);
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
        FILE_END_OF_FILE_INFO info;
        info.EndOfFile.QuadPart = LONGLONG(pos);
        if (SetFileInformationByHandle(m_h, FileEndOfFileInfo, &info, sizeof info))
            return true;
        // Fallback: move, cut, move back.
        LARGE_INTEGER li, back;
        li.QuadPart = LONGLONG(pos);
        back.QuadPart = LONGLONG(m_pos);
        if (!SetFilePointerEx(m_h, li, nullptr, FILE_BEGIN) || !SetEndOfFile(m_h)) {
            m_err = GetLastError();
            SetFilePointerEx(m_h, back, nullptr, FILE_BEGIN);
            return false;
        }
        if (!SetFilePointerEx(m_h, back, nullptr, FILE_BEGIN)) {
            m_err = GetLastError();
            return false;
        }
        return true;
    }

    bool close() override
    {
        if (m_h == INVALID_HANDLE_VALUE)
            return true;
        bool ok = flush();
        if (!CloseHandle(m_h)) {
            m_err = GetLastError();
            ok = false;
        }
        m_h = INVALID_HANDLE_VALUE;
        return ok;
    }

    uint64_t position() const override { return m_pos; }
    uint32_t lastError() const override { return m_err; }

private:
    bool fail(DWORD err)
    {
        m_err = err;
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
            DWORD part = size > 0x40000000 ? 0x40000000 : DWORD(size);
            DWORD done = 0;
            if (!WriteFile(m_h, p, part, &done, nullptr))
                return fail(GetLastError());
            if (done != part)
                return fail(ERROR_HANDLE_DISK_FULL);
            p += done;
            size -= done;
        }
        return true;
    }

    HANDLE m_h = INVALID_HANDLE_VALUE;
    std::vector<char> m_buf;
    size_t m_used = 0;
    uint64_t m_pos = 0;
    DWORD m_err = 0;
};

} // namespace

std::unique_ptr<AviFileIo> CreateAviFileIo() { return std::make_unique<AviFileIoWin32>(); }

void AviSystemErrorText(uint32_t err, char* buf, size_t size)
{
    if (!size)
        return;
    buf[0] = 0;
    DWORD cap = size > 129 ? 129 : DWORD(size);
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
                             LANG_USER_DEFAULT, buf, cap, nullptr);
    if (n == 0 || n >= cap) {
        // Too long or unknown: a bounded fallback text.
        _snprintf(buf, cap - 1, "error %lu", static_cast<unsigned long>(err));
        buf[cap - 1] = 0;
        return;
    }
    while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r'))
        buf[--n] = 0;
}
