// Optavo.dll: disc library with virtual drives.
//
// The drives come from an INI file (see Optavo.ini.example): address, inquiry texts,
// capabilities, speed tables, buffer-underrun protection, device name, the medium and an
// output folder. "Burning" writes image files into the drive's output folder: data discs
// as disc.iso (byte-equal to the tree's image), audio discs as disc.bin + disc.cue (the
// tracks' WAV and MP3 files turned into CD audio), image files as a copy, an ".xmd" image
// with its CUE sheet as the disc it holds. Every exported call is written to a call log (also
// to the file named by "CallLog" in the INI file), and any call can be made to fail with an
// injected error record (both for tests).
#define OPTAVO_BUILD
#include "OptavoApi.h"

#include "AudioSource.h"
#include "DiscSheet.h"
#include "IsoImage.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using optavo::FileTree;
using optavo::TreeError;
using optavo::TreeItem;

namespace {

// ---- virtual drives ---------------------------------------------------------------------
struct Medium {
    // When this is false, LoadConfigLocked also sets the type to 0, whatever the INI file says.
    // Most calls that need the disc then end in NoMedium.
    bool present = false;
    DWORD type = 0;
    DWORD status = 0;  // 0 empty, 1 appendable, 2 complete
    bool erasable = false;
    // Written sets this equal to usedBlocks after a burn, and Erase sets both to 0. Only values
    // from the INI file can make the two differ.
    DWORD nextWritable = 0;
    DWORD usedBlocks = 0;
    // The limit CheckWritable holds usedBlocks to. Erase leaves it as it is.
    DWORD capacityBlocks = 0;
};

// Everything about a drive that a reload of the INI file replaces. It is kept apart from Drive
// because a mutex cannot be assigned: Optavo_Test_LoadConfig copies this base in one assignment
// and leaves the lock alone. A new field that should follow the INI file belongs here.
struct DriveData {
    // A drive's identity across reloads: LoadConfigLocked compares these bytes to decide whether a
    // section describes a drive it already has.
    OptavoDeviceAddress address{};
    std::string vendor, product, revision, deviceName, outputFolder;
    // Held as 0 or 1, whatever nonzero number the INI file uses. IsWriter takes entries 5 to 9 as
    // the ones that make the drive a writer.
    BYTE caps[10]{};
    // Also 0 or 1. Entries 2 and 3 count for IsWriter.
    BYTE capsEx[4]{};
    // The return value of the GetMediaCapabilitiesEx call, not an error code.
    BYTE capsExResult = 1;
    BYTE writeModes[4]{};
    bool underrunSupported = false, underrunEnabled = false;
    DWORD cacheSize = 0;
    DWORD writeDelayPerMiB = 0;                  // this drive's own write delay (the INI's "WriteDelay")
    std::vector<DWORD> readSpeeds, writeSpeeds;  // ascending
    // Both start at the fastest entry of their table and change through SetSpeeds, which picks
    // values from the tables with PickSpeed.
    DWORD curRead = 0, curWrite = 0;
    Medium medium;
    // Full paths, each listed once. Erase deletes these files, so a file that is missing from the
    // list outlives the erased disc.
    std::vector<std::string> discFiles;  // image files of what was written
    // Audio tracks written track at once into the session still open: the CUE sheet so far,
    // the bytes of disc.bin and the number of tracks.
    std::string trackSheet;
    // The append position for the next track. BurnAudio cuts disc.bin back to this length before
    // it writes on, so bytes behind it do not count as part of the disc.
    uint64_t trackBytes = 0;
    unsigned trackCount = 0;
};
struct Drive : DriveData {
    std::recursive_mutex lock;  // medium, speeds, files (event handlers may call back in)
};

// What an OPTAVO_HANDLE stands for. The kind tag lets Lookup refuse a tree handle where a drive
// handle is needed, and the other way round, before it casts. Handles live in g_handles as shared
// pointers, so a call that is still running keeps its object when another thread closes the
// handle.
struct Handle {
    enum Kind { kDrive, kTree } kind;
    explicit Handle(Kind k) : kind(k) {}
    virtual ~Handle() = default;
    // May be null; Emit then does nothing.
    OptavoCallback cb = nullptr;
    void* context = nullptr;
    // Atomic because Optavo_CdvdBurnerGrabber_Abort sets it without the drive's lock while a burn
    // reads it. Tree calls use the flag inside FileTree instead.
    std::atomic<bool> abort{false};
    // Runs the handler on the calling thread, with whatever locks the caller holds. The pointers
    // mostly lead to local variables, so a handler has to copy the values before it returns.
    void Emit(DWORD ev, void* a, void* b)
    {
        if (cb)
            cb(ev, context, a, b);
    }
};
// Several handles may share one Drive. The shared pointer keeps the drive alive for an open handle
// even when a reload drops it from g_drives.
struct DriveHandle : Handle {
    DriveHandle() : Handle(kDrive) {}
    std::shared_ptr<Drive> drive;
};
struct TreeHandle : Handle {
    TreeHandle() : Handle(kTree) {}
    FileTree tree;
    std::recursive_mutex lock;  // one call at a time (Abort excepted); event handlers may call back in
};

// Clears a handle's abort request when the call that it was meant for ends.
struct AbortReset {
    // Cleared in the destructor so that every return path of the call resets it. It is not cleared
    // at construction: a request that arrives before the first check in the loop still counts.
    std::atomic<bool>& flag;
    ~AbortReset() { flag = false; }
};

// One failure set up by Optavo_Test_InjectError, stored in g_injections under the exported
// function's name.
struct Injection {
    DWORD en, se;
    std::string text;
    // Tells whether the test gave a CDB record. Without one, Injected leaves the caller's record
    // as ClearErr left it.
    bool hasCdb;
    CDB_FAILURE_INFORMATION cdb;
    // Number of calls still to fail. A negative count is not counted down and stays until it is
    // removed; 0 is not stored.
    LONG count;
};

// Guards the configuration flag, the drive list, the handles, the injections, the log text and the
// log file's name. It is not recursive, so EnsureConfig, Log, Lookup and Injected must be called
// without it. Event handlers take it while a drive or tree lock is held, so taking a drive or tree
// lock while holding this one could deadlock.
std::mutex g_lock;
bool g_configLoaded = false;
std::vector<std::shared_ptr<Drive>> g_drives;
// The key is the object's own address, which is also the handle the caller gets. Calls search this
// map and do not follow the caller's pointer, so an unknown value is simply not found.
std::map<void*, std::shared_ptr<Handle>> g_handles;
std::map<std::string, Injection> g_injections;
std::string g_log;
// The delays are atomic so that the copying loops can read them without g_lock and a test can
// change them during a burn.
std::atomic<DWORD> g_readDelay{0};
std::atomic<DWORD> g_enumDelay{0};
std::atomic<DWORD> g_writeDelayPerMiB{0};

// Write progress goes out in 2048-byte blocks (the unit progress displays count in); a write
// delay per MiB (the drive's own, else the library's) slows the data as a real drive would,
// reckoned on the bytes written so far so that small chunks add up to the same delay.
void WriteProgress(DriveHandle& dh, uint64_t totalBytes, uint64_t doneBytes, uint64_t chunk)
{
    // The drive's own delay wins over the library's when it is not 0.
    DWORD ms = dh.drive->writeDelayPerMiB;
    if (!ms)
        ms = g_writeDelayPerMiB.load();
    // Sleeps for the difference between two rounded totals, so rounding losses do not pile up.
    // With 100 ms per MiB and 64 KiB chunks the sleeps are 6, 6, 6 and 7 ms, since the totals are
    // 6, 12, 18 and 25; after 16 chunks exactly 100 ms have passed. The products are 64-bit
    // because doneBytes is.
    if (ms)
        Sleep(static_cast<DWORD>(ms * doneBytes / (1 << 20) - ms * (doneBytes - chunk) / (1 << 20)));
    // Rounded up, so a started block counts as a whole one and the last report reaches the total:
    // 5000 bytes are 3 blocks.
    uint64_t a = (totalBytes + 2047) / 2048, b = (doneBytes + 2047) / 2048;
    dh.Emit(OPTAVO_EVENT_WRITE_PROGRESS64, &a, &b);
}
HMODULE g_module = nullptr;
constexpr size_t kCopyChunk = 1 << 16;  // bytes per read and write when copying data to a disc
// Bytes per read and write when copying an image file to a disc: fewer calls than kCopyChunk,
// and still small enough to stay in the processor's cache between the read and the write
// (chunks of 2 MiB and more measured up to ten times slower here).
constexpr size_t kImageChunk = 256 << 10;

std::string g_callLogFile;  // also written to this file when set (the INI's "CallLog")

void EnsureConfig();

// Must be called without g_lock, which it takes itself. The configuration is loaded first so that
// even the first call already finds the CallLog file name. The calls log before they check their
// arguments, so calls that are refused show up too.
void Log(const char* fn, const char* fmt = nullptr, ...)
{
    EnsureConfig();
    char buf[1200];
    // n is where the arguments go on behind the name. Arguments too long for the buffer are cut by
    // vsnprintf; the closing bracket and line end are added afterwards, so a cut entry is still
    // one complete line.
    int n = snprintf(buf, sizeof buf, "%s(", fn);
    if (fmt) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf + n, sizeof buf - n, fmt, ap);
        va_end(ap);
    }
    // Held over the file write as well, which keeps the lines of the file in the same order as
    // those in g_log.
    std::lock_guard<std::mutex> g(g_lock);
    g_log += buf;
    g_log += ")\n";
    if (!g_callLogFile.empty()) {
        // FILE_APPEND_DATA without other write access makes each write go to the end of the file.
        // Opening and closing the file for every line, with sharing allowed, lets another program
        // read the log during a run. If the file cannot be opened, the call goes on without it.
        HANDLE f = CreateFileA(g_callLogFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            std::string line = std::string(buf) + ")\r\n";
            DWORD done = 0;
            WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
            CloseHandle(f);
        }
    }
}

// ---- error records ----------------------------------------------------------------------
struct Err {
    // The caller's output arguments for an error, bundled so that helpers can fill them. Each
    // pointer may be null, and an etSize of 0 means that no text is written.
    char* et;
    DWORD etSize;
    DWORD* se;
    CDB_FAILURE_INFORMATION* cdb;
};

// Returns en so that a failure can be reported and returned in one statement. The text is cut to
// etSize including its terminator. The CDB record is not touched here; CdbFail and Injected fill
// it.
DWORD SetErr(const Err& e, DWORD en, DWORD se, const char* fmt, ...)
{
    if (e.se)
        *e.se = se;
    if (e.et && e.etSize) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(e.et, e.etSize, fmt, ap);
        va_end(ap);
    }
    return en;
}

// Runs at the start of a call, so that a call that succeeds does not leave the error of an earlier
// one in the caller's variables.
void ClearErr(const Err& e)
{
    if (e.et && e.etSize)
        e.et[0] = 0;
    if (e.se)
        *e.se = 0;
    if (e.cdb)
        memset(e.cdb, 0, sizeof *e.cdb);
}

// The text goes through "%s" because it may hold a percent sign, for example from a file name,
// which would otherwise be read as a format.
DWORD TreeFail(const Err& e, const TreeError& te) { return SetErr(e, te.en, te.se, "%s", te.text.c_str()); }

// A failure the test asked for, or 0.
DWORD Injected(const char* fn, const Err& e)
{
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_injections.find(fn);
    if (it == g_injections.end())
        return 0;
    // Copied before the entry may be erased, since the text and the CDB record are still needed
    // below.
    Injection inj = it->second;
    // The count drops with each failing call and the entry goes when it reaches 0. With a count of
    // 2 the first call leaves 1, the second removes the entry but still fails, and the third goes
    // through. Negative counts skip this.
    if (inj.count > 0 && --it->second.count == 0)
        g_injections.erase(it);
    SetErr(e, inj.en, inj.se, "%s", inj.text.c_str());
    if (e.cdb && inj.hasCdb)
        *e.cdb = inj.cdb;
    return inj.en;
}

// For exported calls that have no error arguments: only the return value carries the failure.
DWORD Injected(const char* fn) { return Injected(fn, Err{nullptr, 0, nullptr, nullptr}); }

// ---- configuration ----------------------------------------------------------------------
std::string IniString(const char* file, const char* sec, const char* key, const char* def)
{
    // A missing key or section yields def; a longer value is cut to the buffer.
    char buf[1024];
    GetPrivateProfileStringA(sec, key, def, buf, sizeof buf, file);
    return buf;
}

// Reads numbers in any separation by skipping whatever is not a number. "1, 0x10;7" gives 1, 16
// and 7. An empty value gives an empty list, so callers that index the result resize it first.
std::vector<DWORD> IniList(const char* file, const char* sec, const char* key, const char* def)
{
    std::string s = IniString(file, sec, key, def);
    std::vector<DWORD> v;
    const char* p = s.c_str();
    while (*p) {
        char* end;
        // Base 0 takes the notation from the prefix: 0x is hexadecimal and a leading 0 is octal,
        // so "010" is 8.
        unsigned long x = strtoul(p, &end, 0);
        if (end == p) {
            // Steps over one character that starts no number. Without this step the loop would
            // stay at the same place.
            ++p;
            continue;
        }
        v.push_back(static_cast<DWORD>(x));
        p = end;
    }
    return v;
}

// The capacity in blocks for an INI section without "CapacityBlocks". Type 0 stands for no medium
// and has no room; a type not listed here gets the default case's figure.
DWORD DefaultCapacity(DWORD type)
{
    switch (type) {
    case OPTAVO_MEDIUM_CDROM:
    case OPTAVO_MEDIUM_CDR:
    case OPTAVO_MEDIUM_CDRW: return 359847;
    case OPTAVO_MEDIUM_DVDPR_DL:
    case OPTAVO_MEDIUM_DVDR_DL: return 4173824;
    case 0: return 0;
    default: return 2295104;
    }
}

// Drives whose address was listed before keep their object, so that open handles see the
// new state (a disc swapped in the drive); their new data is returned to be applied under
// the drive's own lock once g_lock is released.
std::vector<std::pair<std::shared_ptr<Drive>, std::shared_ptr<Drive>>> LoadConfigLocked(const char* path)
{
    // The caller holds g_lock. The file is the given path, else the one named by OPTAVO_CONFIG,
    // else Optavo.ini in the folder of this library. Each pair returned holds the drive that stays
    // in use and a fresh object with its new data; the drive shows its old state until the caller
    // has copied that data over.
    std::vector<std::pair<std::shared_ptr<Drive>, std::shared_ptr<Drive>>> kept;
    std::vector<std::shared_ptr<Drive>> old;
    // Empties g_drives. Drives that no section claims again are released with this vector, unless
    // an open handle still holds them.
    old.swap(g_drives);
    // Set before the file is looked for, so that a missing file is not searched for again on every
    // call.
    g_configLoaded = true;
    std::string file;
    if (path && *path) {
        file = path;
    } else {
        char env[MAX_PATH];
        DWORD n = GetEnvironmentVariableA("OPTAVO_CONFIG", env, sizeof env);
        // A return value of 0 means the variable is not set or empty, and one that reaches the
        // buffer size means the value did not fit. Both fall back to the library's folder.
        if (n > 0 && n < sizeof env) {
            file = env;
        } else {
            char mod[MAX_PATH];
            // g_module is this library, not the program that loaded it, so the INI file is looked
            // for beside the library.
            GetModuleFileNameA(g_module, mod, sizeof mod);
            file = mod;
            size_t cut = file.find_last_of("\\/");
            file = (cut == std::string::npos ? std::string() : file.substr(0, cut + 1)) + "Optavo.ini";
        }
    }
    const char* f = file.c_str();
    // Without a file there are no drives, since the list was emptied above. The call log file and
    // the write delay keep their earlier values.
    if (GetFileAttributesA(f) == INVALID_FILE_ATTRIBUTES)
        return kept;
    UINT count = GetPrivateProfileIntA("Optavo", "Drives", 0, f);
    // For runs of a whole program: the call log as a file, and writing slowed down.
    g_callLogFile = IniString(f, "Optavo", "CallLog", "");
    // Replaces a delay set by Optavo_Test_SetWriteDelay, also with 0 when the key is missing.
    g_writeDelayPerMiB = GetPrivateProfileIntA("Optavo", "WriteDelay", 0, f);
    char tmp[MAX_PATH];
    // The path returned ends in a backslash, which is why defOut is put together without one.
    GetTempPathA(sizeof tmp, tmp);
    for (UINT i = 0; i < count && i < 64; ++i) {
        char sec[32];
        snprintf(sec, sizeof sec, "Drive%u", i);
        auto d = std::make_shared<Drive>();
        std::vector<DWORD> addr = IniList(f, sec, "Address", "");
        // Fills missing entries with 0 and drops surplus ones, so the indexes below exist for any
        // input. The other lists of fixed length are treated the same way.
        addr.resize(4, 0);
        d->address = {static_cast<BYTE>(addr[0]), static_cast<BYTE>(addr[1]), static_cast<BYTE>(addr[2]),
                      static_cast<BYTE>(addr[3])};
        d->vendor = IniString(f, sec, "Vendor", "OPTAVO");
        d->product = IniString(f, sec, "Product", "VIRTUAL DRIVE");
        d->revision = IniString(f, sec, "Revision", "1.00");
        d->deviceName = IniString(f, sec, "DeviceName", "");
        char defOut[MAX_PATH + 32];
        snprintf(defOut, sizeof defOut, "%sOptavoDrive%u", tmp, i);
        d->outputFolder = IniString(f, sec, "OutputFolder", defOut);
        std::vector<DWORD> caps = IniList(f, sec, "Capabilities", "1,1,1,1,1,1,1,1,1,1");
        caps.resize(10, 0);
        for (int k = 0; k < 10; ++k)
            d->caps[k] = caps[k] ? 1 : 0;
        std::vector<DWORD> ex = IniList(f, sec, "CapabilitiesEx", "1,1,1,1");
        ex.resize(4, 0);
        for (int k = 0; k < 4; ++k)
            d->capsEx[k] = ex[k] ? 1 : 0;
        d->capsExResult = GetPrivateProfileIntA(sec, "CapabilitiesExResult", 1, f) ? 1 : 0;
        std::vector<DWORD> wm = IniList(f, sec, "WriteModes", "1,1,1,1");
        wm.resize(4, 0);
        for (int k = 0; k < 4; ++k)
            d->writeModes[k] = wm[k] ? 1 : 0;
        d->underrunSupported = GetPrivateProfileIntA(sec, "UnderrunSupported", 1, f) != 0;
        d->underrunEnabled = GetPrivateProfileIntA(sec, "UnderrunEnabled", 1, f) != 0;
        d->cacheSize = GetPrivateProfileIntA(sec, "CacheSize", 2 * 1024 * 1024, f);
        d->writeDelayPerMiB = GetPrivateProfileIntA(sec, "WriteDelay", 0, f);
        d->readSpeeds = IniList(f, sec, "ReadSpeeds", "1764,3528,7056");
        d->writeSpeeds = IniList(f, sec, "WriteSpeeds", "706,1411,2822");
        // PickSpeed and every use of back() as the maximum rely on ascending tables.
        // "7056,1764,7056" becomes 1764, 7056.
        for (auto* v : {&d->readSpeeds, &d->writeSpeeds}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        // An empty table means speed 0, and back() must not be called on it.
        d->curRead = d->readSpeeds.empty() ? 0 : d->readSpeeds.back();
        d->curWrite = d->writeSpeeds.empty() ? 0 : d->writeSpeeds.back();
        Medium& m = d->medium;
        m.present = GetPrivateProfileIntA(sec, "MediumPresent", 1, f) != 0;
        m.type = m.present ? GetPrivateProfileIntA(sec, "MediumType", OPTAVO_MEDIUM_DVDPRW, f) : 0;
        m.status = GetPrivateProfileIntA(sec, "MediumStatus", 0, f);
        m.erasable = GetPrivateProfileIntA(sec, "Erasable", 1, f) != 0;
        m.nextWritable = GetPrivateProfileIntA(sec, "NextWritable", 0, f);
        // Defaults to nextWritable, so a section that gives only that key describes a disc filled
        // up to that block.
        m.usedBlocks = GetPrivateProfileIntA(sec, "UsedBlocks", m.nextWritable, f);
        m.capacityBlocks = GetPrivateProfileIntA(sec, "CapacityBlocks", DefaultCapacity(m.type), f);
        auto same = std::find_if(old.begin(), old.end(), [&](const std::shared_ptr<Drive>& o) {
            return memcmp(&o->address, &d->address, sizeof d->address) == 0;
        });
        // The known object goes back into the list in the new order, and its new data is only
        // paired with it, because copying it needs the drive's lock. Taking it out of `old` stops
        // a second section with the same address from claiming the same object.
        if (same != old.end()) {
            kept.emplace_back(*same, d);
            g_drives.push_back(*same);
            old.erase(same);
        } else {
            g_drives.push_back(d);
        }
    }
    return kept;
}

// Loads the default configuration once, on first use. The returned pairs can be ignored: before
// the first load g_drives is empty, so no drive can have been kept.
void EnsureConfig()
{
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_configLoaded)
        LoadConfigLocked(nullptr);
}

// Returns the first drive in list order with this address, or null. EnsureConfig comes before the
// lock because it takes g_lock itself.
std::shared_ptr<Drive> FindDrive(BYTE a, BYTE b, BYTE c, BYTE d)
{
    EnsureConfig();
    std::lock_guard<std::mutex> g(g_lock);
    for (auto& dr : g_drives)
        if (dr->address.port == a && dr->address.path == b && dr->address.target == c && dr->address.lun == d)
            return dr;
    return nullptr;
}

// Turns a caller's handle into its object, or null for an unknown, closed or wrong kind of handle.
// The shared pointer returned must be kept for the length of the call, since it is what keeps the
// object alive if another thread closes the handle.
template <class T>
std::shared_ptr<T> Lookup(OPTAVO_HANDLE h)
{
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_handles.find(h);
    if (it == g_handles.end())
        return nullptr;
    // The kind is compared first because static_pointer_cast does not check the type at run time.
    if (it->second->kind != (std::is_same_v<T, DriveHandle> ? Handle::kDrive : Handle::kTree))
        return nullptr;
    return std::static_pointer_cast<T>(it->second);
}

OPTAVO_HANDLE Register(std::shared_ptr<Handle> h)
{
    std::lock_guard<std::mutex> g(g_lock);
    // Read before the move below, which leaves h empty.
    void* key = h.get();
    g_handles[key] = std::move(h);
    return key;
}

DWORD BadHandle(const Err& e) { return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "invalid handle"); }

// A drive counts as a writer as soon as one of caps[5] to caps[9], capsEx[2] or capsEx[3] is set.
// For a read-only drive the INI file therefore has to clear entries in both "Capabilities" and
// "CapabilitiesEx", whose defaults are all 1.
bool IsWriter(const Drive& d)
{
    for (int k = 5; k < 10; ++k)
        if (d.caps[k])
            return true;
    return d.capsEx[2] || d.capsEx[3];
}

// Sense data of a failed command (fixed format).
DWORD CdbFail(const Err& e, BYTE op, BYTE key, BYTE asc, BYTE ascq, const char* text)
{
    // Fills the record as if the drive had rejected the command. Of the command itself only the
    // operation code is set; its other bytes stay 0.
    if (e.cdb) {
        CDB_FAILURE_INFORMATION& c = *e.cdb;
        memset(&c, 0, sizeof c);
        c.bValid = 1;
        c.bCdbLength = 10;
        c.Cdb[0] = op;
        c.bSenseLength = 18;
        // 0x70 marks a current error in fixed format. The sense key is in byte 2 and the
        // additional code and its qualifier are in bytes 12 and 13.
        c.Sense[0] = 0x70;
        c.Sense[2] = key;
        // The number of bytes that follow byte 7: 8 + 10 gives the 18 set as bSenseLength, so the
        // two must change together.
        c.Sense[7] = 10;
        c.Sense[12] = asc;
        c.Sense[13] = ascq;
        c.bTargetStatus = 2;  // check condition
    }
    return SetErr(e, OPTAVO_EN_SCSI_CDB_FAILED, 0, "%s", text);
}

// Key 2 with code 0x3A is how a drive reports a missing medium. Callers pass the operation code of
// the command that the exported call stands for.
DWORD NoMedium(const Err& e, BYTE op) { return CdbFail(e, op, 2, 0x3A, 0, "medium not present"); }

// Picks the fastest table entry that is not above the request, the slowest if all are above it,
// and the fastest for 0xFFFF or more. With 706, 1411 and 2822, a request of 2000 gives 1411, 500
// gives 706 and 0xFFFF gives 2822. The table must be ascending, since the last match wins.
DWORD PickSpeed(const std::vector<DWORD>& table, DWORD req)
{
    if (table.empty())
        return 0;
    if (req >= 0xFFFF)
        return table.back();
    DWORD best = table.front();
    for (DWORD s : table)
        if (s <= req)
            best = s;
    return best;
}

// ---- writing image files into the drive's folder -----------------------------------------
bool MakeFolder(const std::string& path)
{
    // Creates the folder and any missing parents. Returns true also when it was there already, and
    // false when a file has that name.
    if (path.empty())
        return false;
    DWORD a = GetFileAttributesA(path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES)
        return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size_t cut = path.find_last_of("\\/");
    // A separator at index 2 or less is that of a drive root such as "C:\", which cannot be
    // created. The result of the parent call is not needed: if the parent is missing,
    // CreateDirectoryA below fails.
    if (cut != std::string::npos && cut > 2)
        MakeFolder(path.substr(0, cut));
    // The folder may have been made by someone else since the check above, which counts as
    // success.
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// An output file that stays only if Commit is reached. The order is Open or OpenAppend, Write,
// Commit; on any other way out the destructor calls Discard. This lets the burning functions
// return from the middle of a copy without cleaning up by hand.
class OutFile {
public:
    ~OutFile() { Discard(); }
    // CREATE_ALWAYS empties an existing file at once, so a write that is discarded later leaves no
    // file of that name, not the earlier one.
    bool Open(const std::string& path)
    {
        path_ = path;
        keep_ = 0;
        h_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
        return h_ != INVALID_HANDLE_VALUE;
    }
    // Writes on behind the first `keep` bytes of the file; a discarded write leaves those.
    bool OpenAppend(const std::string& path, uint64_t keep)
    {
        // Opens without emptying the file, then cuts it to `keep` bytes. Truncate leaves the file
        // pointer at that spot, so the next Write goes on right behind the kept part.
        path_ = path;
        keep_ = keep;
        h_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
        return h_ != INVALID_HANDLE_VALUE && Truncate();
    }
    bool Write(const void* p, DWORD n)
    {
        DWORD done = 0;
        if (!WriteFile(h_, p, n, &done, nullptr))
            return false;
        // A short write still counts as success for WriteFile. The error code is set by hand
        // because callers report GetLastError().
        if (done != n) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        return true;
    }
    bool Commit()
    {
        // Closing invalidates h_ and path_ is cleared below, so the later Discard in the
        // destructor finds nothing to do. A file whose handle does not close cleanly is deleted.
        bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        if (!ok)
            DeleteFileA(path_.c_str());
        path_.clear();
        return ok;
    }
    void Discard()
    {
        // A file opened with OpenAppend is cut back to its earlier length, any other is deleted.
        // The handle is closed first because the file was opened without delete sharing, so
        // DeleteFileA would fail on it. A second call does nothing.
        if (h_ != INVALID_HANDLE_VALUE) {
            if (keep_)
                Truncate();
            CloseHandle(h_);
        }
        h_ = INVALID_HANDLE_VALUE;
        if (!path_.empty() && !keep_)
            DeleteFileA(path_.c_str());
        path_.clear();
    }

private:
    bool Truncate()
    {
        // Sets the file's end to keep_ and leaves the file pointer there.
        LARGE_INTEGER li;
        li.QuadPart = static_cast<LONGLONG>(keep_);
        return SetFilePointerEx(h_, li, nullptr, FILE_BEGIN) && SetEndOfFile(h_);
    }

    HANDLE h_ = INVALID_HANDLE_VALUE;
    std::string path_;
    // Bytes that belong to an earlier write. 0 means the whole file is this write's own and may be
    // deleted.
    uint64_t keep_ = 0;
};

// Checks that the drive can write the medium and that `blocks` fit.
DWORD CheckWritable(Drive& d, const Err& e, uint64_t blocks)
{
    // Called with the drive's lock held, before an output file is opened, so a refused burn leaves
    // the existing files alone. The first failing check decides the error: drive, medium, medium
    // type, closed disc, space, folder.
    if (!IsWriter(d))
        return SetErr(e, OPTAVO_EN_SCSI_DEVICE_INVALID_TYPE, 0, "the drive cannot write");
    if (!d.medium.present)
        return NoMedium(e, 0x2A);
    if (d.medium.type == OPTAVO_MEDIUM_CDROM || d.medium.type == OPTAVO_MEDIUM_DVDROM)
        return CdbFail(e, 0x2A, 5, 0x30, 5, "medium cannot be written");
    // Status 1 passes, which is what allows further tracks in an open session.
    if (d.medium.status >= 2)
        return SetErr(e, OPTAVO_EN_INVALID_STATE, 0, "the disc is closed");
    // The sum is 64-bit because blocks is, so it does not wrap. A burn that fills the disc exactly
    // is allowed.
    if (d.medium.usedBlocks + blocks > d.medium.capacityBlocks)
        return SetErr(e, OPTAVO_EN_FILE_TOO_BIG, 0, "not enough space on the disc");
    // Done last, so no folder is created for a burn that is refused anyway.
    if (!MakeFolder(d.outputFolder))
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot create '%s'", d.outputFolder.c_str());
    return 0;
}

// A write that went through: its files belong to the disc. Track at once leaves the session
// open (appendable) until it is closed; the other modes close the disc.
void Written(Drive& d, uint64_t blocks, const std::vector<std::string>& files, bool trackAtOnce = false)
{
    // Each further track of an open session names disc.bin and disc.cue again; the search keeps
    // them from being listed twice.
    for (const auto& f : files)
        if (std::find(d.discFiles.begin(), d.discFiles.end(), f) == d.discFiles.end())
            d.discFiles.push_back(f);
    // CheckWritable has held the count to capacityBlocks, a DWORD, so the cast loses nothing.
    d.medium.usedBlocks += static_cast<DWORD>(blocks);
    d.medium.nextWritable = d.medium.usedBlocks;
    d.medium.status = trackAtOnce ? 1 : 2;
    // The disc is closed, so the data kept for appending a track no longer applies.
    if (!trackAtOnce) {
        d.trackSheet.clear();
        d.trackBytes = 0;
        d.trackCount = 0;
    }
}

// Shared body of the three burns from a tree. fn is the name used for the log and for injected
// errors, and it also decides below whether the disc stays open. The locks are taken tree first,
// then drive; any other code that needs both must keep this order.
DWORD BurnTree(const char* fn, OPTAVO_HANDLE h, const Err& e, OPTAVO_HANDLE tree, DWORD v1, DWORD testMode, DWORD v3,
               DWORD v4, DWORD v5)
{
    Log(fn, "%p, %p, %lu, %lu, %lu, %lu, %lu", h, tree, v1, testMode, v3, v4, v5);
    ClearErr(e);
    if (DWORD en = Injected(fn, e))
        return en;
    auto dh = Lookup<DriveHandle>(h);
    auto th = Lookup<TreeHandle>(tree);
    if (!dh || !th)
        return BadHandle(e);
    AbortReset reset{dh->abort};
    std::lock_guard<std::recursive_mutex> tg(th->lock);
    Drive& d = *dh->drive;
    std::lock_guard<std::recursive_mutex> dg(d.lock);
    FileTree& t = th->tree;
    TreeError te;
    // A tree without a layout gets one with default settings: start block 0, Joliet on and
    // "Optavo" as application. A layout built earlier by the caller is used as it is.
    if (!t.laidOut() && !t.BuildLayout(0, 0, true, "Optavo", "", te))
        return TreeFail(e, te);
    // The image is read from the front: BeginRead comes before the first Read, and the size is
    // taken after both steps.
    if (!t.BeginRead(te))
        return TreeFail(e, te);
    const uint64_t total = t.ImageSize();
    if (DWORD en = CheckWritable(d, e, total / 2048))
        return en;
    OutFile out;
    std::string path = d.outputFolder + "\\disc.iso";
    // A test run opens no file but does all the rest: it reads the whole image, reports progress
    // and can fail or be aborted.
    if (!testMode && !out.Open(path))
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot create '%s'", path.c_str());
    // Chunks of 64 KiB: writes of 1 MiB each measured several times slower here.
    std::vector<char> buf(kCopyChunk);
    uint64_t done = 0;
    while (done < total) {
        // Slept once per chunk, not per MiB, to imitate a slow source.
        if (DWORD ms = g_readDelay.load())
            Sleep(ms);
        // Leaving here, as on the failures below, lets the destructor of `out` delete the partly
        // written disc.iso; the medium's state is unchanged.
        if (dh->abort)
            return SetErr(e, OPTAVO_EN_USER_EXCEPTION, 0, "aborted by the user");
        // The last chunk takes what is left: an image of 102400 bytes goes out as 65536 and 36864.
        DWORD n = static_cast<DWORD>(std::min<uint64_t>(buf.size(), total - done));
        if (!t.Read(buf.data(), n, te))
            return TreeFail(e, te);
        if (!testMode && !out.Write(buf.data(), n))
            return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", path.c_str());
        done += n;
        WriteProgress(*dh, total, done, n);
    }
    // Ends before Written, so the medium stays as it was, and no event for a finished write is
    // sent.
    if (testMode)
        return 0;
    // Sent before Commit, so a handler runs while disc.iso is still open and the medium still has
    // its old state.
    dh->Emit(OPTAVO_EVENT_WRITE_DONE, nullptr, nullptr);
    if (!out.Commit())
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", path.c_str());
    // Only this function's name leaves the disc appendable; the other two burns close it.
    Written(d, total / 2048, {path}, strcmp(fn, "Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree") == 0);
    return 0;
}

// Copies an image file onto the disc: as disc.<its extension>, or under `name`; an audio
// disc's CUE sheet (`sheet`, naming `name`) is written as disc.cue after the sectors.
DWORD CopyImage(const char* fn, OPTAVO_HANDLE h, const Err& e, const char* src, bool trackAtOnce,
                const char* name = nullptr, const std::string* sheet = nullptr)
{
    // The callers have already logged the call under fn, so only clearing and injection are done
    // here.
    ClearErr(e);
    if (DWORD en = Injected(fn, e))
        return en;
    auto dh = Lookup<DriveHandle>(h);
    if (!dh)
        return BadHandle(e);
    if (!src || !*src)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "image path missing");
    Drive& d = *dh->drive;
    std::lock_guard<std::recursive_mutex> dg(d.lock);
    HANDLE in =
        CreateFileA(src, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return SetErr(e, OPTAVO_EN_NOT_FOUND, GetLastError(), "cannot open '%s'", src);
    LARGE_INTEGER size{};
    GetFileSizeEx(in, &size);
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    // An image with a sheet holds CD audio sectors of 2352 bytes, any other counts in blocks of
    // 2048. The size is rounded up: 5000 bytes take 3 blocks of either kind.
    const DWORD sector = sheet ? 2352 : 2048;
    // From here on errors are kept in `en` and not returned at once, because `in` is a plain
    // handle that has to be closed first.
    DWORD en = CheckWritable(d, e, (total + sector - 1) / sector);
    // Finds the extension to keep. A dot that belongs to a folder name is followed by a separator
    // and does not count: "C:\a.b\image" becomes disc.img and "C:\a.b\image.nrg" becomes disc.nrg.
    const char* dot = strrchr(src, '.');
    std::string path =
        d.outputFolder + "\\" + (name ? name : std::string("disc") + (dot && !strpbrk(dot, "\\/") ? dot : ".img"));
    const std::string cuePath = d.outputFolder + "\\disc.cue";
    // Both clean up after themselves: a return before Commit removes what they have written.
    OutFile out, cue;
    if (!en && !out.Open(path))
        en = SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot create '%s'", path.c_str());
    AbortReset reset{dh->abort};
    std::vector<char> buf(kImageChunk);
    uint64_t done = 0;
    while (!en && done < total) {
        if (dh->abort) {
            en = SetErr(e, OPTAVO_EN_USER_EXCEPTION, 0, "aborted by the user");
            break;
        }
        DWORD n = static_cast<DWORD>(std::min<uint64_t>(buf.size(), total - done)), got = 0;
        // Getting fewer bytes than asked for means the file has become shorter since its size was
        // taken, and counts as a failed read.
        if (!ReadFile(in, buf.data(), n, &got, nullptr) || got != n) {
            en = SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot read '%s'", src);
        } else if (!out.Write(buf.data(), n)) {
            en = SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", path.c_str());
        } else {
            done += n;
            WriteProgress(*dh, total, done, n);
        }
    }
    CloseHandle(in);
    if (en)
        return en;
    dh->Emit(OPTAVO_EVENT_WRITE_DONE, nullptr, nullptr);
    if (sheet && (!cue.Open(cuePath) || !cue.Write(sheet->data(), static_cast<DWORD>(sheet->size()))))
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", cuePath.c_str());
    // Once `out` is committed its destructor no longer removes the file, so a sheet that fails
    // afterwards needs both files deleted by hand. A disc must not keep one without the other.
    if (!out.Commit() || (sheet && !cue.Commit())) {
        DeleteFileA(path.c_str());
        if (sheet)
            DeleteFileA(cuePath.c_str());
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", path.c_str());
    }
    if (sheet)
        Written(d, (total + sector - 1) / sector, {path, cuePath}, trackAtOnce);
    else
        Written(d, (total + sector - 1) / sector, {path}, trackAtOnce);
    return 0;
}

// An ".xmd" image goes onto the disc as the drive holds it: with an audio CUE sheet beside it
// (".xmf") as disc.bin + disc.cue, otherwise as the data disc disc.iso.
DWORD BurnXmd(OPTAVO_HANDLE h, const Err& e, const char* src)
{
    const char* fn = "Optavo_CdvdBurnerGrabber_BurnXmdImage";
    // Leaves a missing path to CopyImage, which reports it after clearing the error record and
    // after an injected failure has had its turn.
    if (!src || !*src)
        return CopyImage(fn, h, e, src, false);
    // The sheet's path is made in lower case so that ".XMD" is found too; Windows finds the file
    // in either case. "D:\Img\Disc.XMD" leads to "d:\img\disc.xmf", and a path without the
    // extension gets ".xmf" added.
    std::string sheetPath = src;
    // The cast to unsigned char is needed because tolower is undefined for the negative values
    // that letters outside ASCII can have as char.
    for (char& c : sheetPath)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    size_t ext = sheetPath.rfind(".xmd");
    if (ext != std::string::npos)
        sheetPath.replace(ext, 4, ".xmf");
    else
        sheetPath += ".xmf";
    std::string sheet;
    // Only the Unreadable result stops the burn. For the others the text in `sheet` decides which
    // kind of disc is written.
    if (optavo::ReadImageSheet(sheetPath, &sheet) == optavo::SheetRead::Unreadable)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "cannot read the sheet '%s'", sheetPath.c_str());
    // The text of the sheet tells the kinds apart: an audio track line holds the word AUDIO after
    // a blank. Without one the image is copied as a data disc.
    if (sheet.find(" AUDIO") == std::string::npos)
        return CopyImage(fn, h, e, src, false, "disc.iso");
    // The sheet's file is the disc's own disc.bin.
    if (!optavo::RenameSheetFile(&sheet, "disc.bin"))
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "the sheet '%s' names no file", sheetPath.c_str());
    return CopyImage(fn, h, e, src, false, "disc.bin", &sheet);
}

struct AudioTrack {
    std::string path;
    // In CD frames of 1/75 second; one frame is one sector of 2352 bytes.
    DWORD pregapFrames;
};

// Writes a sector count as minutes, seconds and frames for the CUE sheet, with 75 frames a second
// and 4500 a minute. 10000 frames are 02:13:25.
void Msf(char* out, size_t n, uint64_t frames)
{
    snprintf(out, n, "%02u:%02u:%02u", static_cast<unsigned>(frames / 4500), static_cast<unsigned>(frames / 75 % 60),
             static_cast<unsigned>(frames % 75));
}

DWORD AudioFail(const Err& e, const optavo::AudioError& ae) { return SetErr(e, ae.en, ae.se, "%s", ae.text.c_str()); }

// Writes audio tracks into disc.bin (CD audio in 2352-byte sectors, every track starting on a
// sector, its pregap as silence before it) and the CUE sheet disc.cue. Track at once adds one
// track to the open session, 2 seconds after the track before it.
DWORD BurnAudio(OPTAVO_HANDLE h, const Err& e, std::vector<AudioTrack> tracks, bool trackAtOnce)
{
    // Works in two passes: first all sources are opened and measured, then they are written. A
    // file that cannot be used is thus found before disc.bin is touched. The caller has already
    // cleared the error record and tried injected errors.
    auto dh = Lookup<DriveHandle>(h);
    if (!dh)
        return BadHandle(e);
    if (tracks.empty())
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "no tracks");
    Drive& d = *dh->drive;
    std::lock_guard<std::recursive_mutex> dg(d.lock);
    // Appending needs both an earlier audio track in the open session and a medium that is still
    // appendable. Otherwise disc.bin and the sheet are started anew.
    const bool append = trackAtOnce && d.trackCount > 0 && d.medium.status == 1;
    // 150 frames at 75 a second are the 2 seconds between tracks; this replaces the pregap passed
    // in.
    if (append)
        tracks.front().pregapFrames = 150;
    std::vector<std::unique_ptr<optavo::CdAudioSource>> srcs;
    uint64_t total = 0;
    for (const auto& t : tracks) {
        optavo::AudioError ae;
        auto src = optavo::OpenCdAudio(t.path.c_str(), ae);
        if (!src)
            return AudioFail(e, ae);
        // Pregap plus audio, the audio rounded up to whole sectors: 5000 bytes take 3 sectors, or
        // 7056 bytes. The writing loop pads with the same formula, and the two must agree or the
        // space check and the progress total would be wrong. The total is a multiple of 2352, so
        // the divisions below leave no remainder.
        total += static_cast<uint64_t>(t.pregapFrames) * 2352 + (src->Size() + 2351) / 2352 * 2352;
        srcs.push_back(std::move(src));
    }
    // Checked before disc.bin is opened, so a session that is full keeps its tracks as they are.
    if (append && d.trackCount + tracks.size() > OPTAVO_MAX_TRACKS)
        return SetErr(e, OPTAVO_EN_RANGE, 0, "an audio disc holds at most %d tracks", OPTAVO_MAX_TRACKS);
    if (DWORD en = CheckWritable(d, e, total / 2352))
        return en;
    OutFile bin, cue;
    std::string binPath = d.outputFolder + "\\disc.bin", cuePath = d.outputFolder + "\\disc.cue";
    // When appending, a burn that fails later is cut back to trackBytes and the earlier tracks
    // stay readable.
    if (!(append ? bin.OpenAppend(binPath, d.trackBytes) : bin.Open(binPath)))
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot create '%s'", binPath.c_str());
    // Works on a copy. The drive's own sheet is replaced only after both files are committed, so a
    // failed track leaves no entry.
    std::string sheet = append ? d.trackSheet : "FILE \"disc.bin\" BINARY\r\n";
    const unsigned firstNumber = append ? d.trackCount + 1 : 1;
    // 64 whole sectors, so full chunks end on a sector boundary.
    std::vector<char> buf(2352 * 64);
    // Position in disc.bin, earlier tracks included, because the times in the sheet count from the
    // start of the file. Progress subtracts `start`, since `total` covers only this call.
    uint64_t done = append ? d.trackBytes : 0;
    const uint64_t start = done;
    AbortReset reset{dh->abort};
    auto writeFail = [&] {
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", binPath.c_str());
    };
    for (size_t i = 0; i < tracks.size(); ++i) {
        char line[128], msf[16];
        snprintf(line, sizeof line, "  TRACK %02u AUDIO\r\n", static_cast<unsigned>(firstNumber + i));
        sheet += line;
        // INDEX 00 marks where the silence starts and INDEX 01 where the sound starts. A track
        // appended behind 1000 sectors gets INDEX 00 at 00:13:25 and, 150 frames later, INDEX 01
        // at 00:15:25. Without a pregap there is only INDEX 01.
        if (tracks[i].pregapFrames) {
            Msf(msf, sizeof msf, done / 2352);
            sheet += std::string("    INDEX 00 ") + msf + "\r\n";
            // The buffer may still hold the sound of the track before.
            memset(buf.data(), 0, buf.size());
            for (uint64_t left = static_cast<uint64_t>(tracks[i].pregapFrames) * 2352; left;) {
                DWORD n = static_cast<DWORD>(std::min<uint64_t>(left, buf.size()));
                if (!bin.Write(buf.data(), n))
                    return writeFail();
                left -= n;
                done += n;
            }
        }
        Msf(msf, sizeof msf, done / 2352);
        sheet += std::string("    INDEX 01 ") + msf + "\r\n";
        // The track's audio, then zeros to the end of its last sector.
        const uint64_t padded = (srcs[i]->Size() + 2351) / 2352 * 2352;
        for (uint64_t left = padded; left;) {
            if (dh->abort)
                return SetErr(e, OPTAVO_EN_USER_EXCEPTION, 0, "aborted by the user");
            const DWORD want = static_cast<DWORD>(std::min<uint64_t>(left, buf.size()));
            DWORD got = 0;
            optavo::AudioError ae;
            // A read may give less than asked for, which happens at the end of the audio; `got`
            // tells how much is real.
            if (!srcs[i]->Read(buf.data(), want, &got, ae))
                return AudioFail(e, ae);
            // Turns the rest into silence. Without it, bytes from the previous chunk would be
            // heard at the end of the track.
            memset(buf.data() + got, 0, want - got);
            if (!bin.Write(buf.data(), want))
                return writeFail();
            left -= want;
            done += want;
            // The silence of the pregap sends no report of its own; it shows up in the first
            // report of the track's audio.
            WriteProgress(*dh, total, done - start, want);
        }
    }
    dh->Emit(OPTAVO_EVENT_WRITE_DONE, nullptr, nullptr);
    // The sheet is (re)written once the tracks are there.
    if (!cue.Open(cuePath) || !cue.Write(sheet.data(), static_cast<DWORD>(sheet.size())))
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", cuePath.c_str());
    // A committed file is no longer removed by its destructor, so a failure of either one deletes
    // both by hand.
    if (!bin.Commit() || !cue.Commit()) {
        DeleteFileA(binPath.c_str());
        DeleteFileA(cuePath.c_str());
        return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, GetLastError(), "cannot write '%s'", binPath.c_str());
    }
    Written(d, total / 2352, {binPath, cuePath}, trackAtOnce);
    // Kept for the next track of the session. This comes after the commits, so the values describe
    // files that are really there.
    if (trackAtOnce) {
        d.trackSheet = sheet;
        d.trackBytes = done;
        // The count after this call: a fourth track has firstNumber 4, and 4 - 1 + 1 gives 4.
        d.trackCount = firstNumber - 1 + static_cast<unsigned>(tracks.size());
    }
    return 0;
}

// No C++ exception leaves the library: allocation failures become EN 4.
#define OPTAVO_GUARD_BEGIN try {
// Closes the try block that OPTAVO_GUARD_BEGIN opens, so the two belong in the same function. The
// caller learns of an exception through the return value; the error record is not filled in here.
#define OPTAVO_GUARD_END                                                         \
    }                                                                            \
    catch (const std::bad_alloc&) { return OPTAVO_EN_MEMORY_ALLOCATION_FAILED; } \
    catch (...) { return OPTAVO_EN_FAILURE; }

// Common start of the drive calls. It expects parameters named h, et, etSize, se and cdb, and
// declares e, dh, d and dlock_ for the body. The call is logged first, so refused and injected
// failures are on record, and an injected error comes before the handle check. The drive's lock is
// held until the function returns; dh is declared before it and so outlives it, which keeps the
// mutex alive until it is released.
#define DRIVE_CALL(fn, ...)           \
    Err e{et, etSize, se, cdb};       \
    Log(fn, __VA_ARGS__);             \
    ClearErr(e);                      \
    if (DWORD en_ = Injected(fn, e))  \
        return en_;                   \
    auto dh = Lookup<DriveHandle>(h); \
    if (!dh)                          \
        return BadHandle(e);          \
    Drive& d = *dh->drive;            \
    std::lock_guard<std::recursive_mutex> dlock_(d.lock)

// The counterpart for tree calls, which have no CDB record. It adds t, the tree itself, and te,
// where the tree's methods leave their errors for TreeFail. The tree's lock is held to the end of
// the function.
#define TREE_CALL(fn, ...)                                  \
    Err e{et, etSize, se, nullptr};                         \
    Log(fn, __VA_ARGS__);                                   \
    ClearErr(e);                                            \
    if (DWORD en_ = Injected(fn, e))                        \
        return en_;                                         \
    auto th = Lookup<TreeHandle>(h);                        \
    if (!th)                                                \
        return BadHandle(e);                                \
    std::lock_guard<std::recursive_mutex> tlock_(th->lock); \
    FileTree& t = th->tree;                                 \
    TreeError te

}  // namespace

// Keeps the module handle, from which LoadConfigLocked finds the folder of the INI file. The file
// itself is read later, on the first call that needs the configuration.
extern "C" BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = inst;
        DisableThreadLibraryCalls(inst);
    }
    return TRUE;
}

// ---- general ------------------------------------------------------------------------------
OPTAVO_API DWORD OPTAVO_CALL Optavo_CloseHandle(OPTAVO_HANDLE* handle)
{
    Log("Optavo_CloseHandle", "%p", handle ? *handle : nullptr);
    if (!handle || !*handle)
        return OPTAVO_EN_INVALID_INPUT_PARAMETER;
    // Takes over the map's reference, so that the object is not destroyed while g_lock is held. If
    // another thread is still inside a call with this handle, the object lives on until that call
    // returns.
    std::shared_ptr<Handle> gone;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_handles.find(*handle);
        if (it == g_handles.end())
            return OPTAVO_EN_INVALID_INPUT_PARAMETER;
        gone = std::move(it->second);
        g_handles.erase(it);
    }
    *handle = nullptr;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_EnumerateDevices(DWORD mode, DWORD flags, OptavoCallback cb, void* context)
{
    OPTAVO_GUARD_BEGIN
    Log("Optavo_EnumerateDevices", "%lu, %lu", mode, flags);
    if (DWORD en = Injected("Optavo_EnumerateDevices"))
        return en;
    EnsureConfig();
    std::vector<std::shared_ptr<Drive>> drives;
    {
        // Works on a copy of the list, so that g_lock is free during the callbacks. A handler that
        // opens the device would otherwise wait for a lock its own thread holds.
        std::lock_guard<std::mutex> g(g_lock);
        drives = g_drives;
    }
    if (DWORD ms = g_enumDelay.load())
        Sleep(ms);  // no lock held: other calls go on meanwhile
    for (auto& d : drives) {
        OptavoDeviceRecord rec{};
        rec.kind = 5;
        rec.address = d->address;
        snprintf(rec.deviceName, sizeof rec.deviceName, "%s", d->deviceName.c_str());
        // rec lives only for this turn of the loop; the handler has to copy what it wants to keep.
        if (cb)
            cb(OPTAVO_EVENT_DEVICE_FOUND, context, &rec, nullptr);
    }
    return 0;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_GetDeviceNameOfAddress(BYTE a, BYTE b, BYTE c, BYTE dd, char* name257)
{
    Log("Optavo_GetDeviceNameOfAddress", "%u, %u, %u, %u", a, b, c, dd);
    if (DWORD en = Injected("Optavo_GetDeviceNameOfAddress"))
        return en;
    if (!name257)
        return OPTAVO_EN_INVALID_INPUT_PARAMETER;
    auto d = FindDrive(a, b, c, dd);
    if (!d)
        return OPTAVO_EN_NOT_FOUND;
    // The caller's buffer must hold 257 bytes; a longer name is cut.
    snprintf(name257, 257, "%s", d->deviceName.c_str());
    return 0;
}

// Reports how many bytes of CD audio the file gives, using the same source that BurnAudio reads,
// not the size of the file on disk. The padding to a full sector is not included.
OPTAVO_API DWORD OPTAVO_CALL Optavo_GetWAVSize(const char* path, char* et, DWORD etSize, DWORD* se, DWORD* size)
{
    OPTAVO_GUARD_BEGIN
    Err e{et, etSize, se, nullptr};
    Log("Optavo_GetWAVSize", "%s", path ? path : "(null)");
    ClearErr(e);
    if (DWORD en = Injected("Optavo_GetWAVSize", e))
        return en;
    if (!path || !size)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "missing argument");
    optavo::AudioError ae;
    auto src = optavo::OpenCdAudio(path, ae);
    if (!src)
        return AudioFail(e, ae);
    // The result is a DWORD, so a larger size is refused and not cut.
    if (src->Size() > 0xFFFFFFFFull)
        return SetErr(e, OPTAVO_EN_FILE_TOO_BIG, 0, "'%s' is too long for an audio CD", path);
    *size = static_cast<DWORD>(src->Size());
    return 0;
    OPTAVO_GUARD_END
}

// ---- drives -------------------------------------------------------------------------------
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Open(OPTAVO_HANDLE* handle, char* et, DWORD etSize, DWORD* se,
                                                           CDB_FAILURE_INFORMATION* cdb, OptavoCallback cb,
                                                           void* context, BYTE a, BYTE b, BYTE c, BYTE dd, DWORD mode)
{
    // Each call makes a new handle with its own callback and abort flag, but handles to the same
    // address share one drive, its medium and its speeds. `mode` is only logged.
    OPTAVO_GUARD_BEGIN
    Err e{et, etSize, se, cdb};
    Log("Optavo_CdvdBurnerGrabber_Open", "%u, %u, %u, %u, %lu", a, b, c, dd, mode);
    ClearErr(e);
    if (DWORD en = Injected("Optavo_CdvdBurnerGrabber_Open", e))
        return en;
    if (!handle)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "handle pointer missing");
    auto d = FindDrive(a, b, c, dd);
    if (!d)
        return SetErr(e, OPTAVO_EN_NOT_FOUND, 0, "no device at %u:%u:%u:%u", a, b, c, dd);
    auto h = std::make_shared<DriveHandle>();
    h->drive = d;
    h->cb = cb;
    h->context = context;
    *handle = Register(h);
    return 0;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Inquiry(OPTAVO_HANDLE h, char* vendor, char* product,
                                                              char* revision, DWORD* cacheSize)
{
    // Each output may be null. The text buffers are taken to hold 1024 bytes, though only 8, 16
    // and 4 characters and a terminator are written.
    Log("Optavo_CdvdBurnerGrabber_Inquiry", "%p", h);
    if (DWORD en = Injected("Optavo_CdvdBurnerGrabber_Inquiry"))
        return en;
    auto dh = Lookup<DriveHandle>(h);
    if (!dh)
        return OPTAVO_EN_INVALID_INPUT_PARAMETER;
    const Drive& d = *dh->drive;
    // Blank padded as the drive reports them.
    if (vendor)
        snprintf(vendor, 1024, "%-8.8s", d.vendor.c_str());
    if (product)
        snprintf(product, 1024, "%-16.16s", d.product.c_str());
    if (revision)
        snprintf(revision, 1024, "%-4.4s", d.revision.c_str());
    if (cacheSize)
        *cacheSize = d.cacheSize;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetMediaCapabilities(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                           DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                           BYTE* caps10)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_GetMediaCapabilities", "%p", h);
    if (!caps10)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "missing argument");
    // The caller's array must have room for 10 bytes.
    memcpy(caps10, d.caps, 10);
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetMediaCapabilitiesEx(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                             DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                             BYTE* caps4)
{
    // Does not use DRIVE_CALL, because this function returns a truth value: an error code returned
    // by the macro would look like success. Every failure gives 0, and an injected one can be told
    // from the error record.
    Err e{et, etSize, se, cdb};
    Log("Optavo_CdvdBurnerGrabber_GetMediaCapabilitiesEx", "%p", h);
    ClearErr(e);
    if (Injected("Optavo_CdvdBurnerGrabber_GetMediaCapabilitiesEx", e))
        return 0;
    auto dh = Lookup<DriveHandle>(h);
    if (!dh || !caps4)
        return 0;
    memcpy(caps4, dh->drive->capsEx, 4);
    // TRUE when the drive reports the extended capability page.
    return dh->drive->capsExResult;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_TestUnitReady(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                    CDB_FAILURE_INFORMATION* cdb)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_TestUnitReady", "%p", h);
    // A drive counts as ready as soon as a medium is present, whatever the medium's state.
    return d.medium.present ? 0 : NoMedium(e, 0x00);
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetBufferUnderrunProtection(OPTAVO_HANDLE h, char* et,
                                                                                  DWORD etSize, DWORD* se,
                                                                                  CDB_FAILURE_INFORMATION* cdb,
                                                                                  BYTE* enabled, BYTE* supported)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_GetBufferUnderrunProtection", "%p", h);
    if (!enabled || !supported)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "missing argument");
    *enabled = d.underrunEnabled;
    *supported = d.underrunSupported;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SetBufferUnderrunProtection(OPTAVO_HANDLE h, char* et,
                                                                                  DWORD etSize, DWORD* se,
                                                                                  CDB_FAILURE_INFORMATION* cdb, BYTE on)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_SetBufferUnderrunProtection", "%p, %u", h, on);
    // Applies to switching the protection off as well: a drive without the feature refuses any
    // change.
    if (!d.underrunSupported)
        return SetErr(e, OPTAVO_EN_ACCESS_TO_FEATURE_DENIED, 0, "buffer-underrun protection not supported");
    d.underrunEnabled = on != 0;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SetSpeeds(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                CDB_FAILURE_INFORMATION* cdb, DWORD readKBs,
                                                                DWORD writeKBs)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_SetSpeeds", "%p, %lu, %lu", h, readKBs, writeKBs);
    // The request is fitted to the tables, so GetSpeeds may return other values than were asked
    // for. With the default tables a write speed of 1500 becomes 1411.
    d.curRead = PickSpeed(d.readSpeeds, readKBs);
    d.curWrite = PickSpeed(d.writeSpeeds, writeKBs);
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetSpeeds(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                CDB_FAILURE_INFORMATION* cdb, DWORD* curRead,
                                                                DWORD* maxRead, DWORD* curWrite, DWORD* maxWrite)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_GetSpeeds", "%p", h);
    // All four outputs are required; nothing is written if one is null.
    if (!curRead || !maxRead || !curWrite || !maxWrite)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "missing argument");
    *curRead = d.curRead;
    *maxRead = d.readSpeeds.empty() ? 0 : d.readSpeeds.back();
    *curWrite = d.curWrite;
    *maxWrite = d.writeSpeeds.empty() ? 0 : d.writeSpeeds.back();
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_OptimumPowerCalibration(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                              DWORD* se, CDB_FAILURE_INFORMATION* cdb)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_OptimumPowerCalibration", "%p", h);
    // Only checks that a calibration would be possible: a writer with a medium in it. No state
    // changes.
    if (!IsWriter(d))
        return SetErr(e, OPTAVO_EN_SCSI_DEVICE_INVALID_TYPE, 0, "the drive cannot write");
    return d.medium.present ? 0 : NoMedium(e, 0x54);
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList(OPTAVO_HANDLE h, char* et,
                                                                                 DWORD etSize, DWORD* se,
                                                                                 CDB_FAILURE_INFORMATION* cdb,
                                                                                 const AudioTrackList* list, DWORD v1,
                                                                                 DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    OPTAVO_GUARD_BEGIN
    Err e{et, etSize, se, cdb};
    // Lists the pregaps for the log, such as "150/0/75". The loop has its own limit because count
    // is checked only further down, after the call is logged.
    std::string pregaps;
    for (DWORD i = 0; list && i < list->count && i < OPTAVO_MAX_TRACKS; ++i)
        pregaps += (i ? "/" : "") + std::to_string(list->tracks[i].pregapFrames);
    Log("Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList", "%p, %lu, %lu, %lu, %lu, %lu, %lu, %lu, pregaps %s", h,
        list ? list->count : 0, list ? list->session.reserved0 : 0, v1, v2, v3, v4, v5, pregaps.c_str());
    ClearErr(e);
    if (DWORD en = Injected("Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList", e))
        return en;
    // Has to come before the loop that trusts count. An empty list passes and is refused by
    // BurnAudio.
    if (!list || list->count > OPTAVO_MAX_TRACKS)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "invalid track list");
    std::vector<AudioTrack> tracks;
    for (DWORD i = 0; i < list->count; ++i) {
        // One byte longer than the field and filled with zeros, so the path is terminated even
        // when it uses all 260 bytes.
        char p[261] = {};
        memcpy(p, list->tracks[i].path, 260);
        tracks.push_back({p, list->tracks[i].pregapFrames});
    }
    // With trackAtOnce false, disc.bin and disc.cue are written from the start and the disc is
    // closed.
    return BurnAudio(h, e, tracks, false);
    OPTAVO_GUARD_END
}

// Shared body of the two burns from a CUE file list, which differ only in the name used for the
// log and for injected errors. Every entry becomes an audio track without a pregap, so the sheet
// has only INDEX 01 lines. v1 to v6 are only logged.
static DWORD BurnCue(const char* fn, OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                     const CueFileListRecord* list, DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5, DWORD v6)
{
    Err e{et, etSize, se, cdb};
    Log(fn, "%p, %lu, %lu, %lu, %lu, %lu, %lu, %lu", h, list ? list->count : 0, v1, v2, v3, v4, v5, v6);
    ClearErr(e);
    if (DWORD en = Injected(fn, e))
        return en;
    // CUE_FILE_LIST_MAX bounds the loop over the entries. As with track lists, an empty list is
    // left to BurnAudio.
    if (!list || list->count > CUE_FILE_LIST_MAX)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "invalid file list");
    std::vector<AudioTrack> tracks;
    for (DWORD i = 0; i < list->count; ++i) {
        char p[261] = {};
        memcpy(p, list->entries[i].path, 260);
        tracks.push_back({p, 0});
    }
    return BurnAudio(h, e, tracks, false);
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOncePQfromCUE(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                          DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                          const CueFileListRecord* list, DWORD v1,
                                                                          DWORD v2, DWORD v3, DWORD v4, DWORD v5,
                                                                          DWORD v6)
{
    OPTAVO_GUARD_BEGIN
    return BurnCue("Optavo_CdvdBurnerGrabber_DiscAtOncePQfromCUE", h, et, etSize, se, cdb, list, v1, v2, v3, v4, v5,
                   v6);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWfromCUE(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                             DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                             const CueFileListRecord* list, DWORD v1,
                                                                             DWORD v2, DWORD v3, DWORD v4, DWORD v5,
                                                                             DWORD v6)
{
    OPTAVO_GUARD_BEGIN
    return BurnCue("Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWfromCUE", h, et, etSize, se, cdb, list, v1, v2, v3, v4, v5,
                   v6);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_BurnXmdImage(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                   CDB_FAILURE_INFORMATION* cdb, const char* path,
                                                                   DWORD v3, DWORD v4, DWORD v5, DWORD v1, DWORD v2)
{
    // Logged here because neither BurnXmd nor CopyImage writes to the call log.
    OPTAVO_GUARD_BEGIN
    Log("Optavo_CdvdBurnerGrabber_BurnXmdImage", "%p, %s, %lu, %lu, %lu, %lu, %lu", h, path ? path : "(null)", v3, v4,
        v5, v1, v2);
    return BurnXmd(h, Err{et, etSize, se, cdb}, path);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_BurnImageFile(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                    CDB_FAILURE_INFORMATION* cdb, const char* path,
                                                                    DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    OPTAVO_GUARD_BEGIN
    Log("Optavo_CdvdBurnerGrabber_BurnImageFile", "%p, %s, %lu, %lu, %lu, %lu, %lu", h, path ? path : "(null)", v1, v2,
        v3, v4, v5);
    // A WAV or MP3 file is written as an audio track of the open session, anything else as
    // it is.
    const char* dot = path ? strrchr(path, '.') : nullptr;
    // The comparison ignores case. BurnAudio, unlike CopyImage, does not clear the record or look
    // for injected errors, so both are done here first.
    if (dot && (!_stricmp(dot, ".wav") || !_stricmp(dot, ".mp3"))) {
        Err e{et, etSize, se, cdb};
        ClearErr(e);
        if (DWORD en = Injected("Optavo_CdvdBurnerGrabber_BurnImageFile", e))
            return en;
        // trackAtOnce is true, so calls one after another add tracks to the same disc.bin until
        // the session is closed.
        return BurnAudio(h, e, {{path, 0}}, true);
    }
    // Leaves the disc appendable, which is the difference from
    // Optavo_CdvdBurnerGrabber_WriteImage.
    return CopyImage("Optavo_CdvdBurnerGrabber_BurnImageFile", h, Err{et, etSize, se, cdb}, path, true);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_WriteImage(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                 CDB_FAILURE_INFORMATION* cdb, const char* path,
                                                                 DWORD v1, DWORD v2, DWORD v3, DWORD v4, DWORD v5)
{
    OPTAVO_GUARD_BEGIN
    Log("Optavo_CdvdBurnerGrabber_WriteImage", "%p, %s, %lu, %lu, %lu, %lu, %lu", h, path ? path : "(null)", v1, v2, v3,
        v4, v5);
    // Closes the disc after the copy, so a second image is refused until the disc is erased.
    return CopyImage("Optavo_CdvdBurnerGrabber_WriteImage", h, Err{et, etSize, se, cdb}, path, false);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                              DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                              const char* cuePath, DWORD v1, DWORD v2,
                                                                              DWORD v3)
{
    OPTAVO_GUARD_BEGIN
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE", "%p, %s, %lu, %lu, %lu", h,
               cuePath ? cuePath : "(null)", v1, v2, v3);
    // The disc gets the CUE sheet and the track files it names, under their own names.
    if (!cuePath || !*cuePath)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "CUE path missing");
    FILE* f = fopen(cuePath, "rb");
    if (!f)
        return SetErr(e, OPTAVO_EN_NOT_FOUND, GetLastError(), "cannot open '%s'", cuePath);
    // Keeps the trailing separator so that CueFiles can put a name behind it. A sheet given
    // without a folder yields an empty string, which means the current folder.
    std::string folder = cuePath;
    size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    // The sheet comes first in the list, so it is measured, copied and recorded like the files it
    // names.
    std::vector<std::string> files{cuePath};
    optavo::CueFiles(f, folder, &files);
    fclose(f);
    uint64_t total = 0;
    for (const auto& file : files) {
        WIN32_FILE_ATTRIBUTE_DATA fa{};
        // All files are looked up before anything is copied, so a missing track file leaves the
        // output folder alone.
        if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &fa))
            return SetErr(e, OPTAVO_EN_NOT_FOUND, GetLastError(), "cannot find '%s'", file.c_str());
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        total += (static_cast<uint64_t>(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
    }
    if (DWORD en = CheckWritable(d, e, (total + 2351) / 2352))
        return en;
    std::vector<std::string> written;
    for (const auto& file : files) {
        size_t c = file.find_last_of("\\/");
        // Only the last part of the name is used, so the files end up side by side in the output
        // folder even if they came from different folders.
        std::string target = d.outputFolder + "\\" + (c == std::string::npos ? file : file.substr(c + 1));
        if (!CopyFileA(file.c_str(), target.c_str(), FALSE)) {
            // Saved at once, because DeleteFileA in the loop below can change the last error.
            DWORD err = GetLastError();
            // Takes back the files already copied, so a failed burn does not leave half a disc.
            for (const auto& w : written)
                DeleteFileA(w.c_str());
            return SetErr(e, OPTAVO_EN_SYSTEM_CALL_FAILED, err, "cannot write '%s'", target.c_str());
        }
        written.push_back(target);
    }
    Written(d, (total + 2351) / 2352, written);
    return 0;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                          DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                          OPTAVO_HANDLE tree, DWORD v1, DWORD v2,
                                                                          DWORD v3, DWORD v4, DWORD v5)
{
    // v2 is BurnTree's testMode: a nonzero value reads the whole image and reports progress but
    // writes nothing. The same holds for the two disc-at-once calls below.
    OPTAVO_GUARD_BEGIN
    return BurnTree("Optavo_CdvdBurnerGrabber_TrackAtOnceFromTree", h, Err{et, etSize, se, cdb}, tree, v1, v2, v3, v4,
                    v5);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOncePQFromTree(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                           DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                           OPTAVO_HANDLE tree, DWORD v1, DWORD v2,
                                                                           DWORD v3, DWORD v4, DWORD v5)
{
    // Unlike track at once, this closes the disc when the image is written.
    OPTAVO_GUARD_BEGIN
    return BurnTree("Optavo_CdvdBurnerGrabber_DiscAtOncePQFromTree", h, Err{et, etSize, se, cdb}, tree, v1, v2, v3, v4,
                    v5);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                              DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                              OPTAVO_HANDLE tree, DWORD v1, DWORD v2,
                                                                              DWORD v3, DWORD v4, DWORD v5)
{
    OPTAVO_GUARD_BEGIN
    return BurnTree("Optavo_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree", h, Err{et, etSize, se, cdb}, tree, v1, v2, v3,
                    v4, v5);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_CloseSession(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                   CDB_FAILURE_INFORMATION* cdb)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_CloseSession", "%p", h);
    if (!d.medium.present)
        return NoMedium(e, 0x5B);
    // Only an appendable disc changes; an empty one stays empty and can still be written.
    if (d.medium.status == 1)
        d.medium.status = 2;
    // Forgets the open session, so BurnAudio cannot append to it any more.
    d.trackSheet.clear();
    d.trackBytes = 0;
    d.trackCount = 0;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Eject(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                            CDB_FAILURE_INFORMATION* cdb)
{
    // Runs only the common steps of DRIVE_CALL. The medium stays present, so later calls find the
    // drive as before.
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_Eject", "%p", h);
    (void)d;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Erase(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                            CDB_FAILURE_INFORMATION* cdb, DWORD mode)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_Erase", "%p, %lu", h, mode);
    if (!IsWriter(d))
        return SetErr(e, OPTAVO_EN_SCSI_DEVICE_INVALID_TYPE, 0, "the drive cannot write");
    if (!d.medium.present)
        return NoMedium(e, 0xA1);
    if (!d.medium.erasable)
        return CdbFail(e, 0xA1, 5, 0x30, 5, "medium cannot be erased");
    AbortReset reset{dh->abort};
    const DWORD steps = mode == 0 ? 20 : 4;  // 0: full erase, otherwise quick
    // The steps only drive the progress events. The files are deleted after the loop, so an erase
    // that is aborted leaves the disc as it was.
    for (DWORD i = 1; i <= steps; ++i) {
        if (dh->abort)
            return SetErr(e, OPTAVO_EN_USER_EXCEPTION, 0, "aborted by the user");
        // Fresh copies for each event: the handler gets writable pointers, and a change through
        // them must not affect the loop.
        DWORD total = steps, done = i;
        dh->Emit(OPTAVO_EVENT_PROGRESS32, &total, &done);
    }
    // Deletes what this disc's burns recorded through Written, not everything in the output
    // folder.
    for (const auto& f : d.discFiles)
        DeleteFileA(f.c_str());
    d.discFiles.clear();
    d.trackSheet.clear();
    d.trackBytes = 0;
    d.trackCount = 0;
    d.medium.status = 0;
    // Also clears blocks that the INI file declared as used. The capacity stays, so the whole disc
    // is free again.
    d.medium.usedBlocks = d.medium.nextWritable = 0;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_ReadTrackInformation(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                           DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                           DWORD track, OptavoTrackInformation* info)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_ReadTrackInformation", "%p, %lu", h, track);
    if (!info)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "missing argument");
    if (!d.medium.present)
        return NoMedium(e, 0x52);
    memset(info, 0, sizeof *info);
    info->length = sizeof *info - 1;
    // Track 255 asks for the space still to be written: it is reported as track 1, starting at
    // nextWritable with size 0. Any other number is echoed and describes everything written as one
    // track from block 0.
    info->trackNumber = static_cast<BYTE>(track == 255 ? 1 : track);
    info->sessionNumber = 1;
    info->trackStart = track == 255 ? d.medium.nextWritable : 0;
    info->trackSize = track == 255 ? 0 : d.medium.usedBlocks;
    info->nextWritable = d.medium.nextWritable;
    info->writtenBlocks = d.medium.usedBlocks;
    // The INI file may declare more used blocks than the capacity. The check gives 0 in that case;
    // a plain subtraction of 1200 from 1000 would wrap to 4294967096.
    info->freeBlocks =
        d.medium.capacityBlocks > d.medium.usedBlocks ? d.medium.capacityBlocks - d.medium.usedBlocks : 0;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_ReadDiscInformation(OPTAVO_HANDLE h, char* et, DWORD etSize,
                                                                          DWORD* se, CDB_FAILURE_INFORMATION* cdb,
                                                                          OptavoDiscInformation* info)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_ReadDiscInformation", "%p", h);
    if (!info)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "missing argument");
    if (!d.medium.present)
        return NoMedium(e, 0x51);
    memset(info, 0, sizeof *info);
    info->length = sizeof *info - 1;
    info->discStatus = static_cast<BYTE>(d.medium.status);
    info->lastSessionStatus = d.medium.status == 0 ? 0 : 3;
    info->erasable = d.medium.erasable;
    // The disc shows at most one session and one track, also when several audio tracks were
    // written one by one.
    info->sessionCount = d.medium.status ? 1 : 0;
    info->trackCount = d.medium.status ? 1 : 0;
    info->usedBlocks = d.medium.usedBlocks;
    info->freeBlocks =
        d.medium.capacityBlocks > d.medium.usedBlocks ? d.medium.capacityBlocks - d.medium.usedBlocks : 0;
    info->mediumType = d.medium.type;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetWriteModes(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                                    CDB_FAILURE_INFORMATION* cdb, BYTE* modes4)
{
    DRIVE_CALL("Optavo_CdvdBurnerGrabber_GetWriteModes", "%p", h);
    if (!modes4)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "missing argument");
    // A drive that cannot write reports no modes, whatever "WriteModes" in the INI file says.
    if (IsWriter(d))
        memcpy(modes4, d.writeModes, 4);
    else
        memset(modes4, 0, 4);
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_GetMediumType(OPTAVO_HANDLE h)
{
    // Has no error output: a bad handle and an empty drive both give 0. It waits for the drive's
    // lock, so from another thread it returns only after a running burn.
    Log("Optavo_CdvdBurnerGrabber_GetMediumType", "%p", h);
    auto dh = Lookup<DriveHandle>(h);
    if (!dh)
        return 0;
    std::lock_guard<std::recursive_mutex> g(dh->drive->lock);
    return dh->drive->medium.present ? dh->drive->medium.type : 0;
}

// Called from another thread while a call of this handle runs: only sets a flag.
OPTAVO_API DWORD OPTAVO_CALL Optavo_CdvdBurnerGrabber_Abort(OPTAVO_HANDLE h)
{
    Log("Optavo_CdvdBurnerGrabber_Abort", "%p", h);
    if (DWORD en = Injected("Optavo_CdvdBurnerGrabber_Abort"))
        return en;
    // The drive's lock is not taken, or the request would wait for the very call it should stop.
    // The flag belongs to this handle, so a burn started through another handle to the same drive
    // goes on.
    auto dh = Lookup<DriveHandle>(h);
    if (!dh)
        return OPTAVO_EN_INVALID_INPUT_PARAMETER;
    dh->abort = true;
    return 0;
}

// ---- file trees ---------------------------------------------------------------------------
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_Create(OPTAVO_HANDLE* handle, char* et, DWORD etSize, DWORD* se,
                                                    OptavoCallback cb, void* context, DWORD v1, DWORD v2, DWORD v3,
                                                    DWORD v4)
{
    OPTAVO_GUARD_BEGIN
    Err e{et, etSize, se, nullptr};
    // Logs the value that the caller left in *se, so it has to come before ClearErr, which sets it
    // to 0.
    Log("Optavo_FileTree_Create", "%lu, %lu, %lu, %lu, %lu", se ? *se : 0, v1, v2, v3, v4);
    ClearErr(e);
    if (DWORD en = Injected("Optavo_FileTree_Create", e))
        return en;
    if (!handle)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "handle pointer missing");
    auto t = std::make_shared<TreeHandle>();
    t->cb = cb;
    t->context = context;
    *handle = Register(t);
    return 0;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_AddItem(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                     const char* source, const char* target, DWORD kind,
                                                     DWORD* parentItem)
{
    OPTAVO_GUARD_BEGIN
    TREE_CALL("Optavo_FileTree_AddItem", "%p, %s, %s, %lu, %lu", h, source ? source : "(null)",
              target ? target : "(null)", kind, parentItem ? *parentItem : 0);
    // parentItem works in both directions. A null pointer or a value of 0 means the root; on
    // success it receives the new item's handle, so the caller must set it again before adding a
    // sibling.
    TreeItem* parent = parentItem && *parentItem ? t.Find(*parentItem) : t.Root();
    if (!parent)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "unknown parent item");
    TreeItem* added = nullptr;
    // The request is kept in the tree, where Optavo_FileTree_Abort sets it, not in the handle's
    // own flag.
    AbortReset reset{t.abort};
    // The counts arrive by value, so the handler gets pointers to this call's copies.
    auto progress = [&](DWORD items, DWORD folders) { th->Emit(OPTAVO_EVENT_TREE, &items, &folders); };
    if (!t.AddItem(source, target, kind, parent, &added, te, progress))
        return TreeFail(e, te);
    if (parentItem && added)
        *parentItem = added->handle;
    return 0;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetDirectoryDepth(OPTAVO_HANDLE h)
{
    Log("Optavo_FileTree_GetDirectoryDepth", "%p", h);
    auto th = Lookup<TreeHandle>(h);
    if (!th)
        return 0;
    std::lock_guard<std::recursive_mutex> g(th->lock);
    return th->tree.Depth();
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_BuildImageLayout(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                              DWORD startBlock, DWORD maxDepth, DWORD joliet,
                                                              DWORD options, const char* applicationId,
                                                              const char* volumeId)
{
    OPTAVO_GUARD_BEGIN
    TREE_CALL("Optavo_FileTree_BuildImageLayout", "%p, %lu, %lu, %lu, %lu, %s, %s", h, startBlock, maxDepth, joliet,
              options, applicationId ? applicationId : "(null)", volumeId ? volumeId : "(null)");
    // `options` is only logged. The other settings go to the tree, and BurnTree later uses this
    // layout and not its defaults.
    if (!t.BuildLayout(startBlock, maxDepth, joliet != 0, applicationId, volumeId, te))
        return TreeFail(e, te);
    return 0;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetImageSize(OPTAVO_HANDLE h, DWORD* high)
{
    Log("Optavo_FileTree_GetImageSize", "%p", h);
    // Set before the handle is checked, so *high is defined on every return.
    if (high)
        *high = 0;
    auto th = Lookup<TreeHandle>(h);
    if (!th)
        return 0;
    std::lock_guard<std::recursive_mutex> g(th->lock);
    // A tree without a layout has size 0, the same result as for a bad handle. The 64-bit size is
    // returned in two halves: 5368709120 bytes give 1 in *high and 1073741824 as the return value.
    uint64_t size = th->tree.laidOut() ? th->tree.ImageSize() : 0;
    if (high)
        *high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_BeginImageRead(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se)
{
    TREE_CALL("Optavo_FileTree_BeginImageRead", "%p", h);
    // Drops an abort request left from before, so that a new pass over the image does not end at
    // once.
    t.abort = false;
    if (!t.BeginRead(te))
        return TreeFail(e, te);
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_ReadImageBlocks(OPTAVO_HANDLE h, char* et, DWORD etSize, DWORD* se,
                                                             DWORD count, void* buffer)
{
    OPTAVO_GUARD_BEGIN
    TREE_CALL("Optavo_FileTree_ReadImageBlocks", "%p, %lu", h, count);
    // A null buffer is accepted when nothing is asked for.
    if (!buffer && count)
        return SetErr(e, OPTAVO_EN_INVALID_INPUT_PARAMETER, 0, "buffer missing");
    if (DWORD ms = g_readDelay.load())
        Sleep(ms);
    AbortReset reset{t.abort};
    // count goes to FileTree::Read as it is, the argument for which BurnTree passes a number of
    // bytes.
    return t.Read(buffer, count, te) ? 0 : TreeFail(e, te);
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetRootItem(OPTAVO_HANDLE h)
{
    Log("Optavo_FileTree_GetRootItem", "%p", h);
    auto th = Lookup<TreeHandle>(h);
    if (!th)
        return 0;
    std::lock_guard<std::recursive_mutex> g(th->lock);
    // Item handles are what the navigation calls take and return; 0 stands for no item or a bad
    // handle.
    return th->tree.Root()->handle;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetFirstChild(OPTAVO_HANDLE h, DWORD item)
{
    Log("Optavo_FileTree_GetFirstChild", "%p, %lu", h, item);
    auto th = Lookup<TreeHandle>(h);
    if (!th)
        return 0;
    std::lock_guard<std::recursive_mutex> g(th->lock);
    TreeItem* it = th->tree.Find(item);
    // With GetNextChild this forms the walk through a folder: start here, then pass each result
    // back in until 0 comes.
    return it && !it->children.empty() ? it->children.front()->handle : 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetNextChild(OPTAVO_HANDLE h, DWORD parent, DWORD item)
{
    Log("Optavo_FileTree_GetNextChild", "%p, %lu, %lu", h, parent, item);
    auto th = Lookup<TreeHandle>(h);
    if (!th)
        return 0;
    std::lock_guard<std::recursive_mutex> g(th->lock);
    TreeItem* p = th->tree.Find(parent);
    if (!p)
        return 0;
    // Written as i + 1 < size because size - 1 would wrap for an empty folder. It also leaves out
    // the last child, which has no successor, so that case falls through to 0.
    for (size_t i = 0; i + 1 < p->children.size(); ++i)
        if (p->children[i]->handle == item)
            return p->children[i + 1]->handle;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_GetItemNames(OPTAVO_HANDLE h, DWORD item, char* source260, char* target260,
                                                          char* isoName260)
{
    // Each output may be null; the others must hold 260 bytes, and longer names are cut.
    Log("Optavo_FileTree_GetItemNames", "%p, %lu", h, item);
    auto th = Lookup<TreeHandle>(h);
    if (!th)
        return OPTAVO_EN_INVALID_INPUT_PARAMETER;
    std::lock_guard<std::recursive_mutex> g(th->lock);
    TreeItem* it = th->tree.Find(item);
    if (!it)
        return OPTAVO_EN_NOT_FOUND;
    if (source260)
        snprintf(source260, 260, "%s", it->source.c_str());
    if (target260)
        snprintf(target260, 260, "%s", it->name.c_str());
    if (isoName260)
        snprintf(isoName260, 260, "%s", it->isoName.c_str());
    return 0;
}

// Called from another thread while a call of this tree runs: only sets a flag.
OPTAVO_API DWORD OPTAVO_CALL Optavo_FileTree_Abort(OPTAVO_HANDLE h)
{
    Log("Optavo_FileTree_Abort", "%p", h);
    auto th = Lookup<TreeHandle>(h);
    if (!th)
        return OPTAVO_EN_INVALID_INPUT_PARAMETER;
    // Set without the tree's lock, which the call to be stopped is holding.
    th->tree.abort = true;
    return 0;
}

// ---- test support -------------------------------------------------------------------------
OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_LoadConfig(const char* path)
{
    OPTAVO_GUARD_BEGIN
    std::vector<std::pair<std::shared_ptr<Drive>, std::shared_ptr<Drive>>> kept;
    DWORD count;
    {
        // Covers the new list and its count, but not the copying below. A running burn holds its
        // drive's lock and needs g_lock for calls made from its event handlers, so waiting for
        // that drive with g_lock held could deadlock.
        std::lock_guard<std::mutex> g(g_lock);
        kept = LoadConfigLocked(path);
        count = static_cast<DWORD>(g_drives.size());
    }
    for (auto& [drive, data] : kept) {
        // Waits until a burn on this drive has ended, so its medium does not change in the middle
        // of a write.
        std::lock_guard<std::recursive_mutex> dg(drive->lock);
        // Copies the data part only; the drive's mutex, locked at this moment, stays. Open handles
        // see the new medium and speeds from here on.
        static_cast<DriveData&>(*drive) = static_cast<const DriveData&>(*data);
    }
    return count;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_InjectError(const char* function, DWORD en, DWORD se, const char* text,
                                                     const CDB_FAILURE_INFORMATION* cdb, LONG count)
{
    OPTAVO_GUARD_BEGIN
    std::lock_guard<std::mutex> g(g_lock);
    // A null name removes all injections, and a count of 0 removes the one for that function.
    if (!function) {
        g_injections.clear();
        return 0;
    }
    if (count == 0) {
        g_injections.erase(function);
        return 0;
    }
    Injection inj{en, se, text ? text : "", cdb != nullptr, {}, count};
    if (cdb)
        inj.cdb = *cdb;
    // Replaces an injection already set for the function, including what was left of its count.
    g_injections[function] = inj;
    return 0;
    OPTAVO_GUARD_END
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_GetCallLog(char* buffer, DWORD size, BOOL clear)
{
    std::lock_guard<std::mutex> g(g_lock);
    // The full length without the terminator, even when the text is cut to fit. A caller can ask
    // with a null buffer first and then pass one of length + 1 bytes.
    DWORD len = static_cast<DWORD>(g_log.size());
    if (buffer && size)
        snprintf(buffer, size, "%s", g_log.c_str());
    // Clears the text in memory even if the buffer was too small for it; the CallLog file is left
    // alone.
    if (clear)
        g_log.clear();
    return len;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_SetReadDelay(DWORD ms)
{
    // Takes effect per 64 KiB chunk in BurnTree and per call in ReadImageBlocks. Image copies and
    // audio burns do not use it.
    g_readDelay = ms;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_SetWriteDelay(DWORD msPerMiB)
{
    // Applies to drives without a "WriteDelay" of their own, and only until an INI file is loaded
    // again, which sets this value too.
    g_writeDelayPerMiB = msPerMiB;
    return 0;
}

OPTAVO_API DWORD OPTAVO_CALL Optavo_Test_SetEnumDelay(DWORD ms)
{
    // Slept once per enumeration, before the first device is reported.
    g_enumDelay = ms;
    return 0;
}
