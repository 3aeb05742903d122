// The CD audio tests' shared fixture.
#include "CdFixture.h"

#include <OptavoApi.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

// Sets up the CD audio tests: a disc burned at run time, drive letters mapped onto its folder, a
// renderer that records, and helpers to search and run filter graphs. TheDisc has BurnDisc make
// the disc on the first call, and later calls share that result, so tests must treat it as
// read-only. Its folder can be mapped to a letter with MapCdDrive or MapDiskDrive and released
// with UnmapDrive. In a graph, the sink's pin gathers samples on the streaming thread under a data
// lock, RunToEnd drives the graph to completion, and Snapshot copies out what arrived.
CFactoryTemplate g_Templates[1] = {};
// The DirectShow base classes expect both globals from the program that links them. The count of 0
// says there is no class to create; the array has one element only because C++ allows no empty
// array.
int g_cTemplates = 0;

namespace cdtest {

// {D51BD5A1-7548-11CF-A520-0080C77EF58A}
const CLSID CLSID_WaveParserFilter = {0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

// Keeps the trailing separator, so a file name can be appended directly. Without any separator
// find_last_of gives npos, npos + 1 wraps to 0, and the result is empty.
std::string BinDir()
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

std::wstring Wide(const std::string& s)
{
    std::wstring w;
    // The step through unsigned char stops bytes from 0x80 up being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9. No code page is applied, so only ASCII text is certain to keep its
    // meaning.
    for (char c : s)
        w += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

// Replaces an existing file. A short write counts as failure, and the handle is closed before the
// result is judged.
bool WriteFileBytes(const std::wstring& path, const void* data, size_t size)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    BOOL ok = WriteFile(h, data, static_cast<DWORD>(size), &put, NULL);
    CloseHandle(h);
    return ok && put == size;
}

// Reads the whole file with one call into a buffer sized beforehand; fewer bytes than that size
// count as failure.
static bool ReadFileBytes(const std::wstring& path, std::vector<BYTE>* out)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    BOOL ok = ReadFile(h, out->data(), static_cast<DWORD>(out->size()), &got, NULL);
    CloseHandle(h);
    return ok && got == out->size();
}

// The samples of a WAV file (its "data" chunk).
static bool WavSamples(const std::vector<BYTE>& file, std::vector<BYTE>* pcm)
{
    // The first chunk follows the 12 bytes of "RIFF", the file size and "WAVE". With a 16-byte
    // "fmt " chunk next, the walk goes from 12 to 12 + 8 + 16 = 36, and the samples begin at 44.
    size_t pos = 12;
    while (pos + 8 <= file.size()) {
        uint32_t len;
        std::memcpy(&len, &file[pos + 4], 4);
        if (std::memcmp(&file[pos], "data", 4) == 0) {
            // A data chunk that claims more bytes than the file holds is refused, not shortened.
            if (pos + 8 + len > file.size())
                return false;
            pcm->assign(file.begin() + static_cast<ptrdiff_t>(pos + 8), file.begin() + static_cast<ptrdiff_t>(pos + 8 + len));
            return true;
        }
        // RIFF chunks start at even offsets: an odd length is followed by one pad byte that the
        // length does not count.
        pos += 8 + len + (len & 1);
    }
    return false;
}

// Builds the 44-byte stub by hand, without cdda::WriteCdaStub, so the stubs do not depend on the
// code under test. Start and length are in sectors and are stored twice, as plain numbers and as
// minute, second and frame.
std::vector<BYTE> StubBytes(int track, uint32_t start, uint32_t length)
{
    auto put32 = [](BYTE* p, uint32_t v) { std::memcpy(p, &v, 4); };
    // 75 sectors make a second and 4500 a minute; frames go in the lowest byte, then seconds, then
    // minutes. 113 sectors are 1 second and 38 frames, giving 0x000126.
    auto msf = [](uint32_t sectors) { return (sectors % 75) | ((sectors / 75 % 60) << 8) | ((sectors / 4500) << 16); };
    std::vector<BYTE> b(44, 0);
    std::memcpy(&b[0], "RIFF", 4);
    // Both sizes count only what follows them: 44 - 8 = 36 for the file, and 44 - 20 = 24 for the
    // "fmt " chunk.
    put32(&b[4], 36);
    std::memcpy(&b[8], "CDDAfmt ", 8);
    put32(&b[16], 24);
    b[20] = 1;
    b[22] = static_cast<BYTE>(track);
    put32(&b[24], 0x1234ABCD);
    put32(&b[28], start);
    put32(&b[32], length);
    // Only the minute form of the start includes the 150 sectors (2 seconds) before sector 0:
    // start 300 becomes 450, or 00:06:00. The length gets no such offset.
    put32(&b[36], msf(start + 150));
    put32(&b[40], msf(length));
    return b;
}

// Returns an empty string on success, otherwise what failed. The disc must come in empty, since
// its whole image is built by appending; after a failure it may be partly filled.
std::string BurnDisc(const std::string wavs[3], const int pregapFrames[3], Disc* d)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    char name[64];
    // Process id and tick count keep the folders of different test runs apart.
    std::snprintf(name, sizeof(name), "svcd-%lu-%lu\\", GetCurrentProcessId(), GetTickCount());
    const std::string root = std::string(tmp) + name;
    // Only root is created here. The library gets the disc folder's path through the ini, and the
    // folder must exist by the time disc.cue is read from it.
    const std::string folder = root + "disc\\";
    CreateDirectoryA(root.c_str(), NULL);
    const std::string ini = root + "Optavo.ini";
    char previous[MAX_PATH] = "";
    const DWORD had = GetEnvironmentVariableA("OPTAVO_CONFIG", previous, sizeof previous);
    // The call returns 0 for a variable that is not set, and the needed size when the buffer is
    // too small. In both cases the buffer holds no usable value, and the setting is remembered as
    // empty.
    const std::string previousConfig = had > 0 && had < sizeof previous ? previous : "";
    const std::string iniText = "[Optavo]\r\nDrives=1\r\n[Drive0]\r\nAddress=1,0,2,0\r\nMediumType=2\r\nMediumStatus=0\r\n"
                                "CapacityBlocks=360000\r\nOutputFolder=" + folder.substr(0, folder.size() - 1) + "\r\n";
    if (!WriteFileBytes(Wide(ini), iniText.data(), iniText.size()))
        return "cannot write " + ini;
    // Must come before LoadLibraryA: when the library was not yet in the process, this variable is
    // the only way the ini path reaches it.
    SetEnvironmentVariableA("OPTAVO_CONFIG", ini.c_str());

    // A program that already uses the disc library (a page of the program under test) has read
    // its drives: the burner is loaded into it for this disc, and its own drives come back after.
    const std::string libPath = BinDir() + "Optavo.dll";
    // Has to be asked before loading, because afterwards the module would be found in any case.
    const bool inUse = GetModuleHandleA(libPath.c_str()) != NULL;
    HMODULE lib = LoadLibraryA(libPath.c_str());
    if (lib == NULL)
        return "Optavo.dll not loaded";
    auto load = reinterpret_cast<decltype(&Optavo_Test_LoadConfig)>(GetProcAddress(lib, "Optavo_Test_LoadConfig"));
    // Puts the earlier configuration back on every return below, failures included. It does
    // nothing while load is null, so when the library was not in use before, the variable goes on
    // naming this disc's ini.
    struct Restore {
        decltype(&Optavo_Test_LoadConfig) load;
        std::string previous;
        ~Restore()
        {
            if (!load)
                return;
            // An empty previous value removes the variable instead of setting it to nothing. This
            // precedes load(nullptr), so a reload that consults the variable finds the old value.
            SetEnvironmentVariableA("OPTAVO_CONFIG", previous.empty() ? nullptr : previous.c_str());
            load(nullptr);
        }
    } restore{nullptr, previousConfig};
    if (inUse) {
        if (!load)
            return "Optavo.dll lacks its functions";
        restore.load = load;
        load(ini.c_str());
    }
    auto open = reinterpret_cast<decltype(&Optavo_CdvdBurnerGrabber_Open)>(GetProcAddress(lib, "Optavo_CdvdBurnerGrabber_Open"));
    auto burn = reinterpret_cast<decltype(&Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList)>(
        GetProcAddress(lib, "Optavo_CdvdBurnerGrabber_SessionAtOnceFromTrackList"));
    auto close = reinterpret_cast<decltype(&Optavo_CloseHandle)>(GetProcAddress(lib, "Optavo_CloseHandle"));
    if (!open || !burn || !close)
        return "Optavo.dll lacks its functions";
    char et[512] = {};
    DWORD se = 0;
    CDB_FAILURE_INFORMATION cdb = {};
    OPTAVO_HANDLE h = nullptr;
    // The values 1, 0, 2, 0 repeat the Address line of the ini text; change both together.
    DWORD en = open(&h, et, sizeof(et), &se, &cdb, nullptr, nullptr, 1, 0, 2, 0, 0);
    if (en != 0)
        return std::string("open: ") + et;
    static AudioTrackList list;   // large: not on the stack
    // The static list still holds the values of an earlier call, so it is cleared each time.
    std::memset(&list, 0, sizeof(list));
    list.count = 3;
    for (int i = 0; i < 3; ++i) {
        list.tracks[i].flags[0] = 1;
        list.tracks[i].pregapFrames = pregapFrames[i];
        std::snprintf(list.tracks[i].path, sizeof(list.tracks[i].path), "%s", wavs[i].c_str());
    }
    en = burn(h, et, sizeof(et), &se, &cdb, &list, 0, 0, 0, 0, 0);
    // Closed before the result is checked, so a failed burn gives its handle back too; the error
    // text stays in et.
    close(&h);
    if (en != 0)
        return std::string("burn: ") + et;

    // The tracks as they lie on the disc, and where.
    uint32_t at = 0;
    for (int i = 0; i < 3; ++i) {
        std::vector<BYTE> file;
        if (!ReadFileBytes(Wide(wavs[i]), &file) || !WavSamples(file, &d->track[i]))
            return std::string("cannot read ") + wavs[i];
        // Rounds up to whole sectors of 2352 bytes, and the resize fills the rest with silence.
        // 5000 bytes give (5000 + 2351) / 2352 = 3 sectors, or 7056 bytes, of which 2056 are
        // zeros.
        d->length[i] = static_cast<uint32_t>((d->track[i].size() + 2351) / 2352);
        d->track[i].resize(static_cast<size_t>(d->length[i]) * 2352, 0);
        // The pregap is silence in the whole image but belongs to no track: start is the sector
        // after it. Lengths of 150, 113 and 225 with 150 sectors before track 2 give starts 0, 300
        // and 413, and 638 sectors in all.
        if (pregapFrames[i] > 0) {
            d->whole.resize(d->whole.size() + static_cast<size_t>(pregapFrames[i]) * 2352, 0);
            at += static_cast<uint32_t>(pregapFrames[i]);
        }
        d->start[i] = at;
        at += d->length[i];
        d->whole.insert(d->whole.end(), d->track[i].begin(), d->track[i].end());
    }
    std::vector<BYTE> cue;
    if (!ReadFileBytes(Wide(folder + "disc.cue"), &cue))
        return "no disc.cue";
    d->cueText.assign(cue.begin(), cue.end());
    for (int i = 0; i < 3; ++i) {
        char stub[32];
        std::snprintf(stub, sizeof(stub), "Track%02d.cda", i + 1);
        // Stubs are numbered from 1 and lie beside disc.cue, with the positions worked out above.
        std::vector<BYTE> b = StubBytes(i + 1, d->start[i], d->length[i]);
        if (!WriteFileBytes(Wide(folder + stub), b.data(), b.size()))
            return "cannot write the stubs";
    }
    // Set last, so the folder is filled in only after every step has succeeded.
    d->folder = Wide(folder);
    return std::string();
}

// Burns once per process, even with several threads calling. A failure is kept and reported to
// each later caller without another try, and the disc is returned regardless, so check the error
// text before using it.
const Disc& TheDisc(std::string* error)
{
    static Disc disc;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string wavs[3] = {BinDir() + "cd_tone440.wav", BinDir() + "cd_silence.wav",
                                     BinDir() + "cd_tone880.wav"};
        const int pregaps[3] = {0, 150, 0};   // 2 s before track 2
        failure = BurnDisc(wavs, pregaps, &disc);
    });
    if (error)
        *error = failure;
    return disc;
}

// ---- the mapped drive ------------------------------------------------------------------------

namespace {

// Wine's mount manager request that defines a drive letter (the configuration tool's way).
struct UnixDrive {
    // The layout must match Wine's byte for byte. The members fall on their natural alignment: 16
    // bytes, then 8, then four 2-byte fields, 32 in all. size counts the whole request, including
    // the path behind the struct.
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDev;
    WCHAR letter;
    USHORT mountPoint;   // offset of the Unix path
    USHORT device;
    USHORT label;
};
const DWORD kDefineUnixDrive = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
const ULONG kTypeCdrom = 5;

// Defines a letter, or removes it when the path is empty, as UnmapDrive does.
bool DefineDrive(wchar_t letter, const std::string& unixPath, ULONG type)
{
    // The zero fill ends the path with its NUL and leaves the unused offsets at 0. For "/tmp/cd"
    // the buffer is 32 + 7 + 1 = 40 bytes, with the path at offset 32.
    std::vector<BYTE> buf(sizeof(UnixDrive) + unixPath.size() + 1, 0);
    UnixDrive* d = reinterpret_cast<UnixDrive*>(buf.data());
    d->size = static_cast<ULONG>(buf.size());
    d->type = type;
    d->letter = static_cast<WCHAR>(towlower(letter));
    if (!unixPath.empty()) {
        d->mountPoint = sizeof(UnixDrive);
        std::memcpy(buf.data() + sizeof(UnixDrive), unixPath.c_str(), unixPath.size());
    } else {
        // With no path the request is the bare struct, and mountPoint stays 0.
        d->size = sizeof(UnixDrive);
    }
    HANDLE h = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD got = 0;
    BOOL ok = DeviceIoControl(h, kDefineUnixDrive, buf.data(), d->size, NULL, 0, &got, NULL);
    CloseHandle(h);
    return ok != FALSE;
}

// MapDiskDrive defines its drives with this type, and the search for one to reuse expects
// GetDriveTypeW to report them as DRIVE_FIXED.
const ULONG kTypeDiskVolume = 2;

// The Unix path Wine gives a Windows path, without a trailing slash ("" when it has none).
std::string UnixPathOf(const std::wstring& path, std::string* error)
{
    typedef char*(CDECL * UnixName)(LPCWSTR);
    // Only Wine's kernel32 exports this function, so it is looked up at run time, and its absence
    // tells that the program runs on Windows itself.
    auto unixName = reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    if (unixName == nullptr) {
        *error = "not running under Wine";
        return std::string();
    }
    char* p = unixName(path.c_str());
    if (p == nullptr) {
        *error = "no Unix path for the folder";
        return std::string();
    }
    std::string unixPath = p;
    // The string comes from the process heap and is the caller's to free, once copied.
    HeapFree(GetProcessHeap(), 0, p);
    // Lets a folder given with a trailing separator compare equal to the root of a drive mapped
    // onto it. The root "/" itself is kept.
    while (unixPath.size() > 1 && unixPath.back() == '/')
        unixPath.pop_back();
    return unixPath;
}

// Drives D: to O: are the tests' own (they hold the drive lock); P: on belong to others.
wchar_t MapDrive(const std::wstring& folder, ULONG type, bool reuse, std::string* error)
{
    const std::string unixPath = UnixPathOf(folder, error);
    if (unixPath.empty())
        return 0;
    // Bit 0 stands for A:, so D: is bit 3.
    const DWORD used = GetLogicalDrives();
    if (reuse) {
        for (wchar_t letter = L'D'; letter <= L'O'; ++letter) {
            std::string ignored;
            // Matches only a fixed drive whose root leads to the same Unix folder. A letter
            // without a Unix path simply does not match, so its error text is dropped.
            if ((used & (1u << (letter - L'A'))) && GetDriveTypeW((std::wstring(1, letter) + L":\\").c_str()) == DRIVE_FIXED &&
                UnixPathOf(std::wstring(1, letter) + L":\\", &ignored) == unixPath)
                return letter;
        }
    }
    for (wchar_t letter = L'D'; letter <= L'O'; ++letter) {
        if (used & (1u << (letter - L'A')))
            continue;
        // The first free letter is the only one tried: a refusal ends the search.
        if (!DefineDrive(letter, unixPath, type)) {
            *error = "the mount manager refused the drive";
            return 0;
        }
        return letter;
    }
    *error = "no free drive letter";
    return 0;
}

} // namespace

// Takes a new letter on each call, even for a folder already mapped. Returns 0 on failure and then
// writes the reason, so error must not be null.
wchar_t MapCdDrive(const std::wstring& folder, std::string* error)
{
    return MapDrive(folder, kTypeCdrom, false, error);
}

// May return a letter that an earlier call mapped. No count of users is kept, so UnmapDrive takes
// the letter away from all of them.
wchar_t MapDiskDrive(const std::wstring& folder, std::string* error)
{
    return MapDrive(folder, kTypeDiskVolume, true, error);
}

void UnmapDrive(wchar_t letter)
{
    // 0 is what the mapping functions return on failure, so their result can be passed on
    // unchecked.
    if (letter != 0)
        DefineDrive(letter, std::string(), 0);
}

// ---- capture sink ----------------------------------------------------------------------------

class CCaptureSink : public CBaseFilter, public IAMFilterMiscFlags {
    class CInput : public CRenderedInputPin {
    public:
        CInput(CCaptureSink* f, HRESULT* phr)
            : CRenderedInputPin(NAME("capture"), f, &f->m_lock, phr, L"In"), m_pSink(f)
        {
        }
        // Video is limited to the two layouts whose black value Receive knows; accepting another
        // one means extending the test there as well. Video must also come with a VIDEOINFOHEADER
        // format, other streams as PCM.
        HRESULT CheckMediaType(const CMediaType* pmt) override
        {
            if (!IsEqualGUID(*pmt->Type(), m_pSink->m_major))
                return VFW_E_TYPE_NOT_ACCEPTED;
            if (IsEqualGUID(m_pSink->m_major, MEDIATYPE_Video))
                return IsEqualGUID(*pmt->FormatType(), FORMAT_VideoInfo) &&
                               (IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_YUY2) ||
                                IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_RGB32))
                           ? S_OK
                           : VFW_E_TYPE_NOT_ACCEPTED;
            return IsEqualGUID(*pmt->Subtype(), MEDIASUBTYPE_PCM) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        }
        STDMETHODIMP Receive(IMediaSample* s) override
        {
            // The base class refuses samples while stopped or flushing; anything but S_OK is
            // passed back and nothing is recorded.
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr != S_OK)
                return hr;
            CAutoLock lock(&m_pSink->m_data);
            BYTE* p = nullptr;
            s->GetPointer(&p);
            const long n = s->GetActualDataLength();
            Captured& c = m_pSink->m_captured;
            // A sample without times leaves -1 here. One entry is added per sample in any case, so
            // starts, stops and black share their indices.
            REFERENCE_TIME a = -1, b = -1;
            s->GetTime(&a, &b);
            c.starts.push_back(a);
            c.stops.push_back(b);
            if (IsEqualGUID(m_pSink->m_major, MEDIATYPE_Video)) {
                bool black = true;
                const bool yuy2 = IsEqualGUID(*m_mt.Subtype(), MEDIASUBTYPE_YUY2);
                for (long i = 0; i < n && black; ++i)
                    black = yuy2 ? (i % 2 == 0 ? p[i] <= 16 : p[i] == 128) : p[i] == 0;
                c.black.push_back(black);
            } else {
                c.bytes.insert(c.bytes.end(), p, p + n);
            }
            return S_OK;
        }
        STDMETHODIMP EndOfStream() override
        {
            {
                // The data lock is released before the base class runs, since that may notify the
                // graph. Counting, rather than setting a flag, lets a test notice a repeated end
                // of stream.
                CAutoLock lock(&m_pSink->m_data);
                m_pSink->m_captured.endOfStream++;
            }
            return CRenderedInputPin::EndOfStream();
        }
        HRESULT CompleteConnect(IPin* pin) override
        {
            CAutoLock lock(&m_pSink->m_data);
            // Keeps the agreed type with the captured data, so a snapshot carries it.
            m_pSink->m_captured.type = m_mt;
            return CRenderedInputPin::CompleteConnect(pin);
        }

    private:
        CCaptureSink* m_pSink;
    };

public:
    CCaptureSink(const GUID& major, HRESULT* phr)
        : CBaseFilter(NAME("capture sink"), NULL, &m_lock, GUID_NULL), m_major(major), m_pin(this, phr)
    {
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        // The graph counts renderers by this flag: their end of stream completes the graph.
        if (IsEqualIID(riid, IID_IAMFilterMiscFlags))
            return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    STDMETHODIMP Pause() override
    {
        {
            CAutoLock lock(&m_data);
            // Leaving the stopped state starts a new run, so the old data is dropped before the
            // base class activates the pin. The type is kept because it was recorded at
            // connection, which does not happen again. Pausing a running graph clears nothing, and
            // after a stop the data stays readable.
            if (m_State == State_Stopped) {
                CMediaType keep = m_captured.type;
                m_captured = Captured();
                m_captured.type = keep;
            }
        }
        return CBaseFilter::Pause();
    }
    // Returns a copy, so the caller can examine it while samples still arrive.
    Captured Get()
    {
        CAutoLock lock(&m_data);
        return m_captured;
    }

private:
    // Filter state lock, shared with the pin. It stands before m_pin because the pin's constructor
    // takes it.
    CCritSec m_lock;
    // Guards m_captured alone, between the streaming thread and the tests.
    CCritSec m_data;
    GUID m_major;
    CInput m_pin;
    Captured m_captured;
};

HRESULT CreateCaptureSink(const GUID& major, IBaseFilter** ppFilter, CCaptureSink** ppSink)
{
    HRESULT hr = S_OK;
    CCaptureSink* sink = new CCaptureSink(major, &hr);
    // A new filter starts with a count of 0; this is the one reference the caller gets through
    // ppFilter. ppSink points to the same object without a reference, so it is valid only while
    // the filter is held. Both are set even when the result is a failure.
    sink->NonDelegatingAddRef();
    *ppFilter = static_cast<IBaseFilter*>(sink);
    *ppSink = sink;
    return hr;
}

Captured Snapshot(CCaptureSink* sink) { return sink->Get(); }

// ---- graph helpers ---------------------------------------------------------------------------

HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION dir, int n, IPin** ppPin)
{
    *ppPin = nullptr;
    Ptr<IEnumPins> e;
    HRESULT hr = filter->EnumPins(&e);
    if (FAILED(hr))
        return hr;
    IPin* p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d;
        p->QueryDirection(&d);
        // n drops only for pins of the wanted direction, since && skips the decrement for others.
        // The match keeps the reference from Next and hands it to the caller; the rest are
        // released.
        if (d == dir && n-- == 0) {
            *ppPin = p;
            return S_OK;
        }
        p->Release();
    }
    return VFW_E_NOT_FOUND;
}

HRESULT FindOutputOfType(IBaseFilter* filter, const GUID& major, IPin** ppPin)
{
    *ppPin = nullptr;
    // Needs no pin count: FindPin fails after the last output pin, and that ends the loop.
    for (int i = 0;; ++i) {
        Ptr<IPin> pin;
        if (FAILED(FindPin(filter, PINDIR_OUTPUT, i, &pin)))
            return VFW_E_NOT_FOUND;
        Ptr<IEnumMediaTypes> types;
        if (FAILED(pin->EnumMediaTypes(&types)))
            continue;
        AM_MEDIA_TYPE* mt = nullptr;
        bool match = false;
        // Only the first type a pin offers decides; later ones are not examined.
        if (types->Next(1, &mt, nullptr) == S_OK) {
            match = IsEqualGUID(mt->majortype, major);
            DeleteMediaType(mt);
        }
        if (match) {
            *ppPin = pin.Get();
            (*ppPin)->AddRef();
            return S_OK;
        }
    }
}

HRESULT RunToEnd(IGraphBuilder* graph, DWORD timeoutMs)
{
    Ptr<IMediaFilter> mf;
    HRESULT hr = graph->QueryInterface(IID_IMediaFilter, mf.PPV());
    // Without a clock renderers do not wait for presentation times, so the graph runs as fast as
    // the data flows.
    if (SUCCEEDED(hr))
        hr = mf->SetSyncSource(NULL);
    Ptr<IMediaControl> control;
    Ptr<IMediaEvent> events;
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaControl, control.PPV());
    if (SUCCEEDED(hr))
        hr = graph->QueryInterface(IID_IMediaEvent, events.PPV());
    if (FAILED(hr))
        return hr;
    // Events of an earlier run are not this run's completion.
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)
        events->FreeEventParams(code, p1, p2);
    hr = control->Run();
    if (SUCCEEDED(hr)) {
        // Waits for the graph's completion (or its abort), at most timeoutMs.
        const DWORD begin = GetTickCount();
        // The answer when the time runs out before an event ends the loop.
        hr = E_ABORT;
        for (;;) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // is 32 ms.
            const DWORD spent = GetTickCount() - begin;
            if (spent >= timeoutMs)
                break;
            if (events->GetEvent(&code, &p1, &p2, static_cast<long>(timeoutMs - spent)) != S_OK)
                continue;
            events->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE) {
                hr = S_OK;
                break;
            }
            if (code == EC_ERRORABORT || code == EC_USERABORT) {
                // An error abort carries its HRESULT in the first parameter, a plain number that
                // outlives FreeEventParams. If that holds no failure code, E_FAIL stands in, so an
                // abort never looks like success.
                hr = FAILED(static_cast<HRESULT>(p1)) ? static_cast<HRESULT>(p1) : E_FAIL;
                break;
            }
        }
    }
    // Stops the graph after a failed start or a timeout too, and keeps the earlier result.
    control->Stop();
    return hr;
}

} // namespace cdtest
