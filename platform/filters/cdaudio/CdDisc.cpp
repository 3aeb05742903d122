// The two ways to a disc's sectors. Both end in the same table of contents (CdToc).
#include "CdDisc.h"
#include "CdTrace.h"

#include <vfwmsgs.h>
#include <winioctl.h>
#include <ntddcdrm.h>
#include <mutex>
#include <vector>

namespace {

// Opens the disc that a track stub belongs to and reads raw 2352-byte sectors from it.
// OpenDiscOfStub picks the source from the stub's folder; the chosen Open gets a handle, has the
// cdda parsers build the table of contents and hands out a disc object only once that table is
// accepted. While opening, CHandle owns each handle, so an early return closes it; Release then
// passes it to the disc, whose destructor closes it. After that, ReadSectors works on this one
// handle under the disc's own mutex.
class CHandle {
public:
    explicit CHandle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~CHandle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    // Not copyable: two owners would close the same handle twice.
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    HANDLE Get() const { return m_h; }
    HANDLE Release()
    {
        HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE m_h;
};

HRESULT LastError()
{
    DWORD e = GetLastError();
    // HRESULT_FROM_WIN32(0) is S_OK, so a failure that left no error code becomes E_FAIL;
    // otherwise the caller would take it for success.
    return e == 0 ? E_FAIL : HRESULT_FROM_WIN32(e);
}

// A drive read with IOCTL_CDROM_READ_TOC and IOCTL_CDROM_RAW_READ (CD-DA sectors).
class CDriveDisc : public CCdDisc {
public:
    static HRESULT Open(wchar_t letter, std::unique_ptr<CCdDisc>* disc)
    {
        wchar_t device[] = L"\\\\.\\X:";
        device[4] = letter;
        CHandle h(CreateFileW(device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL));
        if (h.Get() == INVALID_HANDLE_VALUE)
            return LastError();
        CDROM_TOC toc = {};
        DWORD got = 0;
        if (!DeviceIoControl(h.Get(), IOCTL_CDROM_READ_TOC, NULL, 0, &toc, sizeof(toc), &got, NULL))
            return LastError();
        std::unique_ptr<CDriveDisc> d(new (std::nothrow) CDriveDisc(h.Release()));
        if (!d)
            return E_OUTOFMEMORY;
        // Passes the byte count the drive returned, not sizeof(toc), so the zeroed rest of the
        // structure is not taken for entries. When the table is refused, the handle is closed by
        // the destructor of d, which owns it by now.
        if (!cdda::ParseRawToc(reinterpret_cast<const uint8_t*>(&toc), got, &d->m_toc))
            return VFW_E_INVALID_FILE_FORMAT;
        *disc = std::move(d);
        return S_OK;
    }
    ~CDriveDisc() override { CloseHandle(m_h); }

    HRESULT ReadSectors(uint32_t first, uint32_t count, BYTE* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Drives take a few sectors per request; 20 suits every one.
        while (count > 0) {
            // A run of 50 sectors goes out as 20, 20 and 10; a count of 0 sends no request and
            // succeeds.
            const uint32_t n = count < 20 ? count : 20;
            RAW_READ_INFO info = {};
            info.DiskOffset.QuadPart = static_cast<LONGLONG>(first) * 2048;   // the request counts in 2048-byte units
            info.SectorCount = n;
            info.TrackMode = CDDA;
            DWORD got = 0;
            if (!DeviceIoControl(m_h, IOCTL_CDROM_RAW_READ, &info, sizeof(info), buffer, n * cdda::kSectorBytes, &got,
                                 NULL))
                return CD_TRACEHR(LastError());
            if (got != n * cdda::kSectorBytes)
                return CD_TRACEHR(HRESULT_FROM_WIN32(ERROR_READ_FAULT));
            first += n;
            count -= n;
            buffer += n * cdda::kSectorBytes;
        }
        return S_OK;
    }
    const char* Kind() const override { return "drive"; }

private:
    explicit CDriveDisc(HANDLE h) : m_h(h) {}
    HANDLE m_h;
    std::mutex m_lock;
};

// The disc library's virtual disc: "disc.cue" and the image file it names, beside the stubs.
class CImageDisc : public CCdDisc {
public:
    static HRESULT Open(const std::wstring& folder, std::unique_ptr<CCdDisc>* disc)
    {
        CHandle cue(CreateFileW((folder + L"disc.cue").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL));
        if (cue.Get() == INVALID_HANDLE_VALUE)
            return LastError();
        LARGE_INTEGER size = {};
        if (!GetFileSizeEx(cue.Get(), &size))
            return LastError();
        // Checked before the buffer is allocated and the size narrowed to a DWORD; an empty sheet
        // is refused too.
        if (size.QuadPart <= 0 || size.QuadPart > static_cast<LONGLONG>(cdda::kMaxCueBytes))
            return VFW_E_INVALID_FILE_FORMAT;
        std::vector<char> text(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(cue.Get(), text.data(), static_cast<DWORD>(text.size()), &got, NULL) || got != text.size())
            return LastError();

        // The sheet names its image; only a plain name in the same folder is opened.
        std::string binName, why;
        // The sheet is read twice: ParseCueSheet needs the image's size to end the last track, so
        // the name must be found and the image opened first.
        if (!cdda::CueImageName(text.data(), text.size(), &binName))
            return VFW_E_INVALID_FILE_FORMAT;
        // CueImageName accepts at most 200 bytes, which leaves room for the terminator that the
        // length of -1 converts along with the name.
        wchar_t wideName[256] = {};
        if (MultiByteToWideChar(CP_ACP, 0, binName.c_str(), -1, wideName, 256) == 0)
            return VFW_E_INVALID_FILE_FORMAT;
        const std::wstring binPath = folder + wideName;
        CHandle bin(CreateFileW(binPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL));
        if (bin.Get() == INVALID_HANDLE_VALUE)
            return LastError();
        LARGE_INTEGER binSize = {};
        if (!GetFileSizeEx(bin.Get(), &binSize))
            return LastError();
        std::unique_ptr<CImageDisc> d(new (std::nothrow) CImageDisc(bin.Release()));
        if (!d)
            return E_OUTOFMEMORY;
        std::string named;
        // The size passed in belongs to binName, so the table holds only if this pass finds the
        // same name.
        if (!cdda::ParseCueSheet(text.data(), text.size(), static_cast<uint64_t>(binSize.QuadPart), &d->m_toc, &named,
                                 &why) ||
            named != binName) {
            OutputDebugStringA(("disc.cue: " + why + "\n").c_str());
            return VFW_E_INVALID_FILE_FORMAT;
        }
        *disc = std::move(d);
        return S_OK;
    }
    ~CImageDisc() override { CloseHandle(m_h); }

    HRESULT ReadSectors(uint32_t first, uint32_t count, BYTE* buffer) override
    {
        // The file position belongs to the handle, so the seek and the read stay under one lock;
        // another reader between them would move it.
        std::lock_guard<std::mutex> lock(m_lock);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(first) * cdda::kSectorBytes;
        if (!SetFilePointerEx(m_h, at, NULL, FILE_BEGIN))
            return CD_TRACEHR(LastError());
        const DWORD want = count * cdda::kSectorBytes;
        DWORD got = 0;
        if (!ReadFile(m_h, buffer, want, &got, NULL))
            return CD_TRACEHR(LastError());
        // ReadFile succeeds with fewer bytes at the end of a file, so a short read has to be
        // turned into an error here.
        if (got != want)
            return CD_TRACEHR(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF));
        return S_OK;
    }
    const char* Kind() const override { return "image"; }

private:
    explicit CImageDisc(HANDLE h) : m_h(h) {}
    HANDLE m_h;
    std::mutex m_lock;
};

} // namespace

HRESULT OpenDiscOfStub(const std::wstring& stubPath, std::unique_ptr<CCdDisc>* disc)
{
    if (disc == nullptr)
        return E_POINTER;
    size_t slash = stubPath.find_last_of(L"\\/");
    // Keeps the slash so that file names can be appended directly. A path without one gives an
    // empty folder, and disc.cue is then looked up in the current directory.
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : stubPath.substr(0, slash + 1);
    // A stub in the root of a CD drive: the drive itself, when it answers.
    if (folder.size() == 3 && folder[1] == L':' && iswalpha(folder[0])) {
        // A drive that cannot be opened or whose table is refused falls through to the image, and
        // the caller then sees the image's result.
        if (GetDriveTypeW(folder.c_str()) == DRIVE_CDROM && SUCCEEDED(CDriveDisc::Open(folder[0], disc)))
            return S_OK;
    }
    HRESULT hr = CImageDisc::Open(folder, disc);
    return CD_TRACEHR(hr);
}
