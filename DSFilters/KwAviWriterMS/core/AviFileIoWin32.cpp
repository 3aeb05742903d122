// Win32 file layer of the AVI writer core.
#include "AviWriteBehind.h"

#include <windows.h>

#include <cstring>

namespace {

// Keeps the file pointer equal to position() whenever the buffer is empty; setEnd relies on that
// to find its way back.
class AviFileIoWin32 final : public AviWriteBehindIo {
public:
    // Closes the handle without a flush, so buffered bytes reach the file only if close() ran
    // before.
    ~AviFileIoWin32() override
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }

    bool create(const char* name) override
    {
        m_h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        // CreateFileA reports failure with INVALID_HANDLE_VALUE, not null, and isOpen() tests for
        // the same value.
        if (m_h == INVALID_HANDLE_VALUE) {
            m_err = GetLastError();
            return false;
        }
        startBuffer();
        return true;
    }

    bool isOpen() const override { return m_h != INVALID_HANDLE_VALUE; }

    bool seek(uint64_t pos) override
    {
        // The buffer has to go out while the file pointer still stands where those bytes belong.
        if (!flush())
            return false;
        LARGE_INTEGER li;
        li.QuadPart = LONGLONG(pos);
        if (!SetFilePointerEx(m_h, li, nullptr, FILE_BEGIN)) {
            m_err = GetLastError();
            return false;
        }
        setPosition(pos);
        return true;
    }

    bool setEnd(uint64_t pos) override
    {
        if (!flush())
            return false;
        FILE_END_OF_FILE_INFO info;
        info.EndOfFile.QuadPart = LONGLONG(pos);
        // This call sets the end without touching the file pointer, so on success there is nothing
        // to restore.
        if (SetFileInformationByHandle(m_h, FileEndOfFileInfo, &info, sizeof info))
            return true;
        // Fallback: move, cut, move back.
        LARGE_INTEGER li, back;
        li.QuadPart = LONGLONG(pos);
        // The flush above emptied the buffer, so position() is the real file pointer here and can
        // serve as the way back.
        back.QuadPart = LONGLONG(position());
        if (!SetFilePointerEx(m_h, li, nullptr, FILE_BEGIN) || !SetEndOfFile(m_h)) {
            // The error is read before the pointer is moved back, because that second call could
            // replace the code.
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
        // A failed flush is remembered but does not stop the close, so the handle is released
        // either way. If both fail, the close error is the one kept.
        bool ok = flush();
        if (!CloseHandle(m_h)) {
            m_err = GetLastError();
            ok = false;
        }
        m_h = INVALID_HANDLE_VALUE;
        return ok;
    }

    uint32_t lastError() const override { return m_err; }

private:
    bool fail(DWORD err)
    {
        m_err = err;
        return false;
    }

    bool failNotOpen() override { return fail(ERROR_INVALID_HANDLE); }

    bool rawWrite(const char* p, size_t size) override
    {
        while (size) {
            // WriteFile takes a 32-bit count, so larger sizes go out in parts of at most 1 GiB:
            // 2.5 GiB becomes 1, 1 and 0.5 GiB.
            DWORD part = size > 0x40000000 ? 0x40000000 : DWORD(size);
            DWORD done = 0;
            if (!WriteFile(m_h, p, part, &done, nullptr))
                return fail(GetLastError());
            // A write can succeed with fewer bytes than asked; that is reported as a full disk,
            // since no error code comes with it.
            if (done != part)
                return fail(ERROR_HANDLE_DISK_FULL);
            p += done;
            size -= done;
        }
        return true;
    }

    HANDLE m_h = INVALID_HANDLE_VALUE;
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
    // No arguments are passed, so inserts such as %1 in the system's text must stay unexpanded.
    // The returned length leaves out the terminator, and 0 means failure, a buffer that is too
    // small included.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
                             LANG_USER_DEFAULT, buf, cap, nullptr);
    if (n == 0 || n >= cap) {
        // Too long or unknown: a bounded fallback text.
        _snprintf(buf, cap - 1, "error %lu", static_cast<unsigned long>(err));
        // _snprintf writes no terminator when it fills its limit, so it is set here. With a size
        // of 1 the limit is 0 and the result is an empty string.
        buf[cap - 1] = 0;
        return;
    }
    // System messages usually end in a line break. Testing n first keeps the index from going
    // below zero when nothing else is left.
    while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r'))
        buf[--n] = 0;
}
