// Device record and drive probe.
#include "OptavoDevice.h"

#include <winioctl.h>
#include <ntddscsi.h>

#include <algorithm>
#include <vector>

#include "OptavoWrap.h"

// ---- DeviceInfo ---------------------------------------------------------------------------
DeviceInfo::DeviceInfo(Optavo::ActiveOperation* cancel) : m_Address{0xFF, 0xFF, 0xFF, 0xFF}, m_pCancel(cancel)
{
    Clear();
}

DeviceInfo::DeviceInfo(const OptavoDeviceAddress& address, Optavo::ActiveOperation* cancel)
    : m_Address(address), m_pCancel(cancel)
{
    Clear();
}

DeviceInfo::DeviceInfo(const DeviceInfo& other) : m_Address(other.m_Address), m_pCancel(nullptr) { *this = other; }

DeviceInfo& DeviceInfo::operator=(const DeviceInfo& other)
{
    if (this == &other)
        return *this;
    m_Address = other.m_Address;
    m_strVendor = other.m_strVendor;
    m_strProduct = other.m_strProduct;
    m_strDisplayName = other.m_strDisplayName;
    m_strRevision = other.m_strRevision;
    m_strDrive = other.m_strDrive;
    memcpy(m_Caps, other.m_Caps, sizeof m_Caps);
    m_dwCurrentReadSpeed = other.m_dwCurrentReadSpeed;
    m_dwMaxReadSpeed = other.m_dwMaxReadSpeed;
    m_dwCurrentWriteSpeed = other.m_dwCurrentWriteSpeed;
    m_dwMaxWriteSpeed = other.m_dwMaxWriteSpeed;
    // CDWordArray has no assignment, so the contents go over with Copy. The cancel record below is
    // shared between the copies; the record does not own it.
    m_ReadSpeeds.Copy(other.m_ReadSpeeds);
    m_WriteSpeeds.Copy(other.m_WriteSpeeds);
    m_pCancel = other.m_pCancel;
    return *this;
}

void DeviceInfo::Clear()
{
    m_strVendor.Empty();
    m_strProduct.Empty();
    m_strDisplayName.Empty();
    m_strRevision.Empty();
    m_strDrive.Empty();
    memset(m_Caps, 0, sizeof m_Caps);
    m_dwCurrentReadSpeed = m_dwMaxReadSpeed = m_dwCurrentWriteSpeed = m_dwMaxWriteSpeed = 0;
    m_ReadSpeeds.RemoveAll();
    m_WriteSpeeds.RemoveAll();
}

bool DeviceInfo::IsValid() const
{
    // Four parts of 0xFF mark a record without an address, as the first constructor leaves it. An
    // address with only some parts at 0xFF is valid.
    return !(m_Address.port == 0xFF && m_Address.path == 0xFF && m_Address.target == 0xFF && m_Address.lun == 0xFF);
}

bool DeviceInfo::HasAddress(const OptavoDeviceAddress& a) const
{
    return m_Address.port == a.port && m_Address.path == a.path && m_Address.target == a.target &&
           m_Address.lun == a.lun;
}

bool DeviceInfo::CanWrite() const
{
    for (int i = 8; i <= 13; ++i)
        if (m_Caps[i])
            return true;
    return false;
}

bool DeviceInfo::HasDvdCapability() const
{
    for (int i : {2, 3, 4, 5, 6, 10, 11, 12, 13})
        if (m_Caps[i])
            return true;
    return false;
}

bool DeviceInfo::IsCdOrDvdDrive() const
{
    return m_Caps[0] || m_Caps[1] || m_Caps[8] || m_Caps[9] || HasDvdCapability();
}

// ---- CSCSITransport -----------------------------------------------------------------------
CSCSITransport::CSCSITransport()
{
    m_hModule = LoadLibraryA("WNASPI32");
    // Without the module, or without the export, the entry point stays null. Users must test the
    // pointer before a call, as FindLetter9x does.
    auto get = [this](const char* name) { return m_hModule ? GetProcAddress(m_hModule, name) : nullptr; };
    m_pfnGetASPI32SupportInfo = reinterpret_cast<PFN_GetASPI32SupportInfo>(get("GetASPI32SupportInfo"));
    m_pfnSendASPI32Command = reinterpret_cast<PFN_SendASPI32Command>(get("SendASPI32Command"));
    m_pfnGetASPI32Buffer = reinterpret_cast<PFN_GetASPI32Buffer>(get("GetASPI32Buffer"));
    m_pfnFreeASPI32Buffer = reinterpret_cast<PFN_FreeASPI32Buffer>(get("FreeASPI32Buffer"));
    m_pfnTranslateASPI32Address = reinterpret_cast<PFN_TranslateASPI32Address>(get("TranslateASPI32Address"));
    // ASPI wants this call once before the first command is sent, so it belongs to the loading.
    if (m_pfnGetASPI32SupportInfo)
        m_pfnGetASPI32SupportInfo();
    m_hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CSCSITransport::~CSCSITransport()
{
    if (m_hModule)
        FreeLibrary(m_hModule);
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

namespace Optavo {

// ---- the system calls of the drive-letter search ------------------------------------------
bool ProbeSystem::IsNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

UINT ProbeSystem::DriveType(LPCSTR root) { return GetDriveTypeA(root); }

HANDLE ProbeSystem::OpenDevice(LPCSTR path, DWORD access, DWORD share)
{
    return CreateFileA(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool ProbeSystem::GetScsiAddress(HANDLE device, BYTE* port, BYTE* path, BYTE* target, BYTE* lun)
{
    SCSI_ADDRESS sa{};
    // Callers of this control code fill in the structure's length before the call.
    sa.Length = sizeof sa;
    DWORD got = 0;
    if (!DeviceIoControl(device, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &sa, sizeof sa, &got, nullptr))
        return false;
    *port = sa.PortNumber;
    *path = sa.PathId;
    *target = sa.TargetId;
    *lun = sa.Lun;
    return true;
}

void ProbeSystem::CloseDevice(HANDLE device) { CloseHandle(device); }

bool ProbeSystem::ReadMountedDevice(LPCSTR name, BYTE* data, DWORD size)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\MountedDevices", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The size goes in as the buffer's capacity. A longer value makes the query fail and then
    // counts as missing. The length that comes back is not passed on, so callers must clear the
    // buffer first to tell data from leftovers.
    DWORD len = size;
    bool ok = RegQueryValueExA(key, name, nullptr, nullptr, data, &len) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

namespace {
ProbeSystem g_realSystem;
// Holds a usable pointer at all times: SetProbeSystem turns null into g_realSystem, so ProbeDrive
// can dereference it without a test.
std::atomic<ProbeSystem*> g_probeSystem{&g_realSystem};

#pragma pack(push, 1)
// The ASPI layer reads and writes this block by byte offset, hence the packing and the two checks
// below it. A changed or reordered field would put the drive number in the wrong place.
struct SRB_GetDiskInfo {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    BYTE SRB_DriveFlags;
    BYTE SRB_Int13HDriveInfo;
    BYTE SRB_Heads;
    BYTE SRB_Sectors;
    BYTE SRB_Rsvd1[10];
};
#pragma pack(pop)
static_assert(sizeof(SRB_GetDiskInfo) == 24);
static_assert(offsetof(SRB_GetDiskInfo, SRB_Int13HDriveInfo) == 11);

bool Cancelled(const DeviceInfo& r) { return r.m_pCancel && r.m_pCancel->IsCancelled(); }

void SortUnique(CDWordArray& a)
{
    // Sorting has to come first because std::unique drops only neighbouring duplicates: 7040,
    // 2816, 7040 becomes 2816, 7040.
    std::vector<DWORD> v(a.GetData(), a.GetData() + a.GetSize());
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    a.RemoveAll();
    for (DWORD x : v)
        a.Add(x);
}

// The letter search of the NT family.
void FindLetterNt(ProbeSystem& sys, BurnerGrabber& grabber, DeviceInfo& rec, bool& cancelled)
{
    // Two ways lead to the drive text. If the library can name the device, that name decides and
    // the search ends at the first CD-ROM drive that opens, even when no letter comes out of it.
    // Only without a name is the SCSI address of each letter's drive compared with the record's.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (Cancelled(rec)) {
            cancelled = true;
            return;
        }
        char root[8];
        snprintf(root, sizeof root, "%c:\\", letter);
        if (sys.DriveType(root) != DRIVE_CDROM)
            continue;
        char dev[16];
        snprintf(dev, sizeof dev, "\\\\.\\%c:", letter);
        HANDLE h = sys.OpenDevice(dev, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        // When read-write access is refused, read access alone is tried before the letter is given
        // up.
        if (h == INVALID_HANDLE_VALUE)
            h = sys.OpenDevice(dev, GENERIC_READ, FILE_SHARE_READ);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        CString name;
        if (grabber.GetDeviceName(rec.m_Address, name)) {
            rec.m_strDrive = name;
            // A name ending in a colon holds the letter just before it: "\\.\D:" gives "D". A lone
            // ":" gives an empty text, which sends ProbeDrive to its own fallback. Names without
            // the colon are looked up in the mounted devices and stay as they are when no letter
            // matches.
            if (name.GetLength() > 0 && name[name.GetLength() - 1] == ':') {
                rec.m_strDrive = name.GetLength() > 1 ? CString(name[name.GetLength() - 2]) : CString();
            } else {
                CString key = name;
                if (key.GetLength() > 1 && key[1] == '\\')
                    key.SetAt(1, '?');
                BYTE value[260] = {};
                if (sys.ReadMountedDevice(key, value, sizeof value)) {
                    for (char l = 'A'; l <= 'Z'; ++l) {
                        char dos[32];
                        snprintf(dos, sizeof dos, "\\DosDevices\\%c:", l);
                        BYTE other[260] = {};
                        if (sys.ReadMountedDevice(dos, other, sizeof other) &&
                            memcmp(value, other, sizeof value) == 0) {
                            rec.m_strDrive = CString(l);
                            break;
                        }
                    }
                }
            }
            sys.CloseDevice(h);
            return;
        }
        BYTE port, path, target, lun;
        if (sys.GetScsiAddress(h, &port, &path, &target, &lun) && port == rec.m_Address.port &&
            target == rec.m_Address.target && lun == rec.m_Address.lun) {
            rec.m_strDrive = CString(letter);
            sys.CloseDevice(h);
            return;
        }
        sys.CloseDevice(h);
    }
}

// The letter search of Windows 9x through the ASPI layer.
void FindLetter9x(DeviceInfo& rec)
{
    rec.m_strDrive.Empty();
    CSCSITransport aspi;
    if (!aspi.m_pfnSendASPI32Command)
        return;
    SRB_GetDiskInfo srb{};
    srb.SRB_Cmd = 6;  // SC_GET_DISK_INFO
    srb.SRB_HaId = rec.m_Address.port;
    srb.SRB_Target = rec.m_Address.target;
    // Status 1 means the request completed. The drive number counts from A, so 3 gives 'D'. A 0 is
    // taken as no letter; the text then stays empty and ProbeDrive uses the device name instead.
    if (aspi.m_pfnSendASPI32Command(&srb) != 0 && srb.SRB_Status == 1 && srb.SRB_Int13HDriveInfo > 0)
        rec.m_strDrive = CString(static_cast<char>('A' + srb.SRB_Int13HDriveInfo));
}

}  // namespace

ProbeSystem* SetProbeSystem(ProbeSystem* system)
{
    // The real system is reported as null, so the result can be handed straight back to
    // SetProbeSystem to restore the earlier state.
    ProbeSystem* prev = g_probeSystem.exchange(system ? system : &g_realSystem);
    return prev == &g_realSystem ? nullptr : prev;
}

HRESULT ProbeDrive(DeviceInfo& rec, bool findDriveLetter, bool capabilities, bool underrunProtection, bool speeds,
                   bool speedLists)
{
    // Cancellation is polled between the drive commands. After E_FAIL the record may be partly
    // filled: what earlier steps wrote stays in it.
    if (Cancelled(rec))
        return E_FAIL;
    // Read once, so that a whole probe uses the same system even if another one is installed
    // meanwhile.
    ProbeSystem& sys = *g_probeSystem.load();
    const bool nt = sys.IsNtFamily();

    BurnerGrabber grabber(nullptr, rec.m_pCancel);
    if (!grabber.Open(rec.m_Address, 4, false))
        return E_FAIL;

    if (findDriveLetter) {
        bool cancelled = false;
        if (nt)
            FindLetterNt(sys, grabber, rec, cancelled);
        else
            FindLetter9x(rec);
        if (cancelled)
            return E_FAIL;
        if (rec.m_strDrive.IsEmpty()) {
            CString name;
            grabber.GetDeviceName(rec.m_Address, name);
            if (name.GetLength() > 1 && name[1] == '?')
                name.SetAt(1, '\\');
            // A name that ends in a colon names the drive letter, as in the letter search.
            if (name.GetLength() > 1 && name[name.GetLength() - 1] == ':')
                name = name.Mid(name.GetLength() - 2, 1);
            rec.m_strDrive = name;
        }
    }

    if (Cancelled(rec))
        return E_FAIL;
    grabber.Inquiry(rec.m_strVendor, rec.m_strProduct, rec.m_strRevision, nullptr);
    // Inquiry texts are padded with spaces to a fixed width. They are trimmed before the display
    // name is put together, which also needs the drive text found above.
    rec.m_strVendor.Trim(" ");
    rec.m_strProduct.Trim(" ");
    rec.m_strRevision.Trim(" ");
    rec.m_strDisplayName.Format("(%s:) %s %s", rec.m_strDrive.GetString(), rec.m_strVendor.GetString(),
                                rec.m_strProduct.GetString());

    if (capabilities) {
        if (Cancelled(rec))
            return E_FAIL;
        bool c[10] = {};
        if (grabber.GetMediaCapabilities(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9])) {
            // The ten flags do not lie in one run in m_Caps: c[0] to c[4] go to 0 to 4, c[5] to
            // c[9] go to 7 to 11. The gap at 5 and 6 and the places 12 and 13 belong to the second
            // query. CanWrite and HasDvdCapability depend on these positions.
            for (int i = 0; i < 5; ++i)
                rec.m_Caps[i] = c[i];
            for (int i = 5; i < 10; ++i)
                rec.m_Caps[i + 2] = c[i];
        }
        if (Cancelled(rec))
            return E_FAIL;
        bool x[4] = {};
        if (grabber.GetMediaCapabilitiesEx(&x[0], &x[1], &x[2], &x[3])) {
            rec.m_Caps[5] = x[0];
            rec.m_Caps[6] = x[1];
            rec.m_Caps[12] = x[2];
            rec.m_Caps[13] = x[3];
        }
    }

    if (underrunProtection) {
        bool enabled = false, supported = false;
        if (grabber.GetBufferUnderrunProtection(&enabled, &supported)) {
            rec.m_Caps[14] = enabled;
            rec.m_Caps[15] = supported;
        }
        if (Cancelled(rec))
            return E_FAIL;
    }

    if (speeds) {
        // A failure here ends the probe, unlike the capability queries above, whose failure leaves
        // the flags as they were.
        if (!grabber.GetSpeeds(&rec.m_dwCurrentReadSpeed, &rec.m_dwMaxReadSpeed, &rec.m_dwCurrentWriteSpeed,
                               &rec.m_dwMaxWriteSpeed))
            return E_FAIL;
        if (Cancelled(rec))
            return E_FAIL;
    }

    // Cleared even when no lists are asked for, so a repeated probe cannot keep old speeds.
    rec.m_ReadSpeeds.RemoveAll();
    rec.m_WriteSpeeds.RemoveAll();
    if (!speedLists)
        return S_OK;

    // The lists are found by asking for ever lower speeds and noting what the drive reports,
    // reading and writing side by side. If the first request brings a read speed of 8448, that is
    // noted and 7920 is asked for next; a report of 7040 is noted too and leads to a request for
    // 6512.
    DWORD reqRead = 0xFFFF, reqWrite = 0xFFFF, lastRead = 0xFFFF, lastWrite = 0xFFFF, curRead = 0xFFFF,
          curWrite = 0xFFFF, maxRead = 0, maxWrite = 0;
    int unchanged = 0;
    for (;;) {
        if (Cancelled(rec))
            return E_FAIL;
        grabber.SetSpeeds(reqRead, reqWrite);
        grabber.GetSpeeds(&curRead, &maxRead, &curWrite, &maxWrite);
        // A report above the last one counts as the last one. The noted speeds can therefore only
        // fall, and the loop must come to an end.
        if (curRead > lastRead)
            curRead = lastRead;
        if (curWrite > lastWrite)
            curWrite = lastWrite;
        // With no change on either side both requests drop by another 176, as the next lower speed
        // may lie further down. The third such answer in a row ends the search; a new speed on
        // either side starts the count again.
        if (curRead == lastRead && curWrite == lastWrite) {
            ++unchanged;
            reqRead -= 176;
            reqWrite -= 176;
            if (unchanged >= 3)
                break;
            continue;
        }
        unchanged = 0;
        if (curRead != lastRead) {
            rec.m_ReadSpeeds.Add(curRead);
            lastRead = curRead;
            // Steps are coarser at high speeds: 2816 leads to 2288, but 2112 leads to 1936.
            reqRead = curRead > 2112 ? curRead - 528 : curRead - 176;
        }
        if (curWrite != lastWrite) {
            rec.m_WriteSpeeds.Add(curWrite);
            lastWrite = curWrite;
            reqWrite = curWrite > 2112 ? curWrite - 528 : curWrite - 176;
        }
    }
    // The loop collected the speeds from high to low; the record promises them ascending.
    SortUnique(rec.m_ReadSpeeds);
    SortUnique(rec.m_WriteSpeeds);
    // The search left the drive at a low setting, so the highest speed is requested again.
    grabber.SetSpeeds(0xFFFF, 0xFFFF);
    if (Cancelled(rec))
        return E_FAIL;
    return S_OK;
}

}  // namespace Optavo
