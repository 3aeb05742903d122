/*
 * Holds the stations in memory as entries and moves them between list files and the rest of the
 * radio. Loading turns each file row into an entry through AddStation; saving copies the entries
 * back into the same CPlsFile object, which also keeps the favourite names, and writes it. The
 * list owns its entries and their run-time stations, so an entry pointer handed out is valid only
 * until RemoveEntry or the end of the list. Favourite membership is a bit mask whose positions
 * follow the order of the favourite names, so names and bits have to change together.
 */
#include "StationList.h"

#include "KWFFileTool.h"
#include "KWFRegistry.h"
#include "KWFSafeFile.h"
#include "RadioCommon.h"
#include "RadioStation.h"

#include <algorithm>
#include <string>

namespace {

// Keeps the window responsive during long loops: dispatches the waiting messages, at most
// every 20 ms (each look at the queue costs a trip to the window server).
class CRowPump {
public:
    void Pump()
    {
        DWORD now = ::GetTickCount();
        // Unsigned subtraction keeps the interval right when the tick count wraps: from 0xFFFFFFF6
        // to 10 it gives 20.
        if (now - m_last >= 20) {
            PumpWaitingMessages(nullptr, DWORD(-1));
            m_last = now;
        }
    }

private:
    // Counts from construction, so a loop that ends within 20 ms does not pump at all.
    DWORD m_last = ::GetTickCount();
};

bool StartsWithNoCase(LPCSTR text, LPCSTR prefix)
{
    return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

bool EndsWithNoCase(const CString& text, LPCSTR suffix)
{
    int n = int(strlen(suffix));
    // The length test comes first, so the pointer cannot start before the text when the suffix is
    // longer.
    return text.GetLength() >= n && _stricmp((LPCSTR)text + text.GetLength() - n, suffix) == 0;
}

// Temporary files of one import, deleted when it ends.
struct TempFiles {
    std::vector<CString> paths;
    // An empty result means no temporary file could be made; it is not recorded, and the caller
    // has to check for it.
    CString Make(LPCSTR extension)
    {
        CString path = CKWFFileTool::GetTempFileName(extension);
        if (!path.IsEmpty())
            paths.push_back(path);
        return path;
    }
    // A file that is already gone makes DeleteFileA fail, which does not matter here, so Import
    // can return early at any point without cleaning up.
    ~TempFiles()
    {
        for (const CString& p : paths)
            ::DeleteFileA(p);
    }
};

}  // namespace

// Walks the old positions with `from` and counts the ones that stay with `to`. With bits 1011 and
// removed 0010 (binary), position 1 is skipped, position 3 lands on 2, and the result is 101.
DWORD CompactFavoriteBits(DWORD bits, DWORD removed)
{
    DWORD result = 0;
    int to = 0;
    for (int from = 0; from < 31; ++from) {
        if (removed & (1u << from))
            continue;
        if (bits & (1u << from))
            result |= 1u << to;
        ++to;
    }
    // The loop stops at position 30, so the top bit is carried over here without moving.
    return result | (bits & ~removed & 0x80000000u);
}

CStationList::CStationList(LPCSTR path) : m_strPath(path != nullptr ? path : "")
{
    const HRESULT hr = m_file.Load(m_strPath);
    if (FAILED(hr)) {
        m_loadState = LoadState::Unreadable;
    } else if (!m_file.IsComplete()) {
        // The copy decides whether saving stays possible: with it the state is Damaged and Save
        // may replace the file, without it Save refuses.
        m_strKeptCopy = m_file.KeepCopyOfRead();
        m_loadState = m_strKeptCopy.IsEmpty() ? LoadState::Unreadable : LoadState::Damaged;
        TraceMessage(g_Trace, STATIONLIST_TRACE, "Station list '%s' read in part; kept as '%s'\n", (LPCSTR)m_strPath,
                     (LPCSTR)m_strKeptCopy);
    }
    // Runs in every load state, so whatever rows were read are listed.
    AddRows(m_file, 0, false, false, nullptr);
}

CStationList::~CStationList()
{
    TraceMessage(g_Trace, STATIONLIST_TRACE, "Destructing StationList...\n");
    DWORD start = ::GetTickCount();
    // Saving reads the entries, so it has to come before they are deleted.
    Save();
    TraceMessage(g_Trace, STATIONLIST_TRACE, "Textfile saving time= %ld sec.\n", long((::GetTickCount() - start) / 1000));
    for (StationEntry* entry : m_entries) {
        // The station goes before its entry because its destructor still writes to that entry.
        delete entry->pStation;  // clears entry->pStation
        delete entry;
    }
    m_entries.clear();
    TraceMessage(g_Trace, STATIONLIST_TRACE, "StationList destructed.\n");
}

// Adds one entry per row of a list file. Rows of the own list are added as they are;
// imported rows go through the duplicate check and take the given favourites.
void CStationList::AddRows(const CPlsFile& file, DWORD favorites, bool imported, bool updateExisting, int* added)
{
    CRowPump pump;
    for (const pls::Row& row : file.GetData().rows) {
        auto num = [&row](int field) { return pls::ToInt(row[size_t(field)]); };
        auto text = [&row](int field) { return row[size_t(field)].c_str(); };
        // The bits of an imported row count the favourites of the file it came from, so they are
        // replaced by the caller's mask.
        DWORD rowFavorites = imported ? favorites : DWORD(pls::ToMask(row[pls::FIELD_FAVORITES]));
        StationEntry* entry = AddStation(
            text(pls::FIELD_FILE), text(pls::FIELD_TYPE), text(pls::FIELD_TITLE), num(pls::FIELD_SPLITSIZE),
            num(pls::FIELD_SPLITMODE), text(pls::FIELD_BITRATE), text(pls::FIELD_GENRE), rowFavorites,
            num(pls::FIELD_RATING), text(pls::FIELD_TITLEFORMAT), text(pls::FIELD_BLACKLIST), num(pls::FIELD_OFFSET),
            num(pls::FIELD_OVERLAP), imported, updateExisting);
        // Null means the URL was listed already, so `added` counts new entries only.
        if (entry != nullptr && added != nullptr)
            ++*added;
        pump.Pump();
    }
    // AddStation marks the list modified for each row, but rows just read from the own file are no
    // change to save.
    if (!imported)
        m_bModified = false;
}

HRESULT CStationList::Save()
{
    if (m_loadState == LoadState::Unreadable) {
        TraceMessage(g_Trace, STATIONLIST_TRACE, "Station list '%s' not saved: its file could not be read\n",
                     (LPCSTR)m_strPath);
        return E_ACCESSDENIED;
    }
    CRadioWaitCursor wait;
    CRowPump pump;
    // Row i takes entry i, so the file follows the order of the list, and the row count follows
    // entries added or removed since loading.
    m_file.ResizeRows(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const StationEntry& e = *m_entries[size_t(i)];
        if (!e.strUrl.IsEmpty()) {
            CString n;
            m_file.SetField(i, pls::FIELD_FILE, e.strUrl);
            m_file.SetField(i, pls::FIELD_TITLE, e.strTitle);
            n.Format("%d", e.nSplitSize);
            m_file.SetField(i, pls::FIELD_SPLITSIZE, n);
            n.Format("%d", e.nSplitMode);
            m_file.SetField(i, pls::FIELD_SPLITMODE, n);
            m_file.SetField(i, pls::FIELD_TYPE, e.strType);
            m_file.SetField(i, pls::FIELD_BITRATE, e.strBitrate);
            m_file.SetField(i, pls::FIELD_GENRE, e.strGenre);
            m_file.SetField(i, pls::FIELD_TITLEFORMAT, e.strTitleFormat);
            n.Format("%d", e.nOffset);
            m_file.SetField(i, pls::FIELD_OFFSET, n);
            n.Format("%d", e.nOverlap);
            m_file.SetField(i, pls::FIELD_OVERLAP, n);
            n.Format("%d", e.nRating);
            m_file.SetField(i, pls::FIELD_RATING, n);
            // Written unsigned: a mask with only bit 31 set becomes 2147483648, not a negative
            // number.
            n.Format("%lu", (unsigned long)e.dwFavorites);
            m_file.SetField(i, pls::FIELD_FAVORITES, n);
            m_file.SetField(i, pls::FIELD_BLACKLIST, e.strBlackList);
        } else {
            // An entry without URL leaves an empty row (dropped when the file is read).
            for (int f = 0; f < pls::FIELD_COUNT; ++f)
                m_file.SetField(i, f, "");
        }
        pump.Pump();
    }
    m_file.SetPath(m_strPath);
    HRESULT hr = m_file.Write();
    if (SUCCEEDED(hr))
        m_bModified = false;
    return hr;
}

// Null texts are stored as empty ones. With or without a new entry, m_pLast ends up at the entry
// for this URL, which is how a caller reaches it after a null return.
StationEntry* CStationList::AddStation(LPCSTR url, LPCSTR type, LPCSTR title, int splitSize, int splitMode,
                                       LPCSTR bitrate, LPCSTR genre, DWORD favorites, int rating, LPCSTR titleFormat,
                                       LPCSTR blackList, int offset, int overlap, bool checkDuplicate,
                                       bool updateExisting)
{
    auto text = [](LPCSTR s) { return CString(s != nullptr ? s : ""); };
    if (checkDuplicate) {
        if (StationEntry* existing = FindEntry(url)) {
            m_bModified = true;
            m_pLast = existing;
            // Bits are only added, so the entry keeps the favourites it had. Title, type, genre
            // and split size stay as they are even with updateExisting.
            existing->dwFavorites |= favorites;
            if (updateExisting) {
                existing->strBitrate = text(bitrate);
                existing->strTitleFormat = text(titleFormat);
                existing->strBlackList = text(blackList);
                existing->nSplitMode = splitMode;
                existing->nOffset = offset;
                existing->nOverlap = overlap;
                existing->nRating = rating;
            }
            return nullptr;
        }
    }
    auto* entry = new StationEntry;
    entry->strUrl = text(url);
    entry->strType = text(type);
    entry->strTitle = text(title);
    entry->nSplitSize = splitSize;
    entry->nSplitMode = splitMode;
    entry->strBitrate = text(bitrate);
    entry->strGenre = text(genre);
    entry->dwFavorites = favorites;
    entry->nRating = rating;
    entry->strTitleFormat = text(titleFormat);
    entry->strBlackList = text(blackList);
    entry->nOffset = offset;
    entry->nOverlap = overlap;
    m_entries.push_back(entry);
    m_bModified = true;
    m_pLast = entry;
    return entry;
}

// The pointer is looked up before it is used, so an entry that is not in this list is left alone.
// Clearing m_pLast keeps GetLastEntry from returning the deleted entry.
int CStationList::RemoveEntry(StationEntry* entry)
{
    auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end())
        return 0;
    m_entries.erase(it);
    if (m_pLast == entry)
        m_pLast = nullptr;
    delete entry->pStation;
    delete entry;
    m_bModified = true;
    return 1;
}

StationEntry* CStationList::GetEntry(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[size_t(index)] : nullptr;
}

// Compares with case and returns the first match in list order; a null URL looks for an entry with
// an empty one.
StationEntry* CStationList::FindEntry(LPCSTR url) const
{
    if (url == nullptr)
        url = "";
    for (StationEntry* e : m_entries)
        if (strcmp(e->strUrl, url) == 0)
            return e;
    return nullptr;
}

int CStationList::AnyInFavorites(DWORD mask) const
{
    for (const StationEntry* e : m_entries)
        if (e->dwFavorites & mask)
            return 1;
    return 0;
}

// Bits and names get the same mask. If only one side changed, bit i would no longer stand for
// favourite i + 1.
void CStationList::RemoveFavorites(DWORD mask)
{
    for (StationEntry* e : m_entries)
        e->dwFavorites = CompactFavoriteBits(e->dwFavorites, mask);
    m_bModified = true;
    m_file.RemoveFavoriteNames(mask);
}

int CStationList::AddFavorite(LPCSTR name)
{
    m_bModified = true;
    return m_file.AddFavoriteName(name);
}

HRESULT CStationList::SetFavoriteName(int number, LPCSTR name)
{
    HRESULT hr = m_file.SetFavoriteName(number, name);
    if (SUCCEEDED(hr))
        m_bModified = true;
    return hr;
}

int CStationList::Import(LPCSTR path, DWORD favorites)
{
    if (path == nullptr || *path == '\0')
        return 0;
    CWinApp* app = AfxGetApp();
    bool update = app != nullptr && app->GetProfileInt("Settings", "UpdateAttributes", 0) != 0;
    CString source = path;
    CString local = source;
    TempFiles temps;
    if (StartsWithNoCase(path, "http") || StartsWithNoCase(path, "ftp")) {
        CString extension = source.GetLength() >= 3 ? source.Right(3) : source;
        CString gz = temps.Make("gz");
        if (gz.IsEmpty())
            return 0;
        // The plain address is tried only when this download fails. Once the packed file has
        // arrived, a failure to unpack it ends the import with 0.
        if (CKWFFileTool::DownloadUrlToFile(source + ".gz", gz, KWF_DOWNLOAD_DEFAULT_LIMIT, true)) {
            local = temps.Make(extension);
            if (local.IsEmpty() || GunzipFile(gz, local) != KWF_GUNZIP_OK)
                return 0;
        } else {
            local = temps.Make(extension);
            if (local.IsEmpty() || !CKWFFileTool::DownloadUrlToFile(source, local, KWF_DOWNLOAD_DEFAULT_LIMIT, true))
                return 0;
        }
        ::DeleteFileA(gz);
    }
    int added = 0;
    // The ending of the given path or address picks the reader, not that of the temporary file. An
    // address ending in "list.php?id=5" therefore adds nothing.
    if (EndsWithNoCase(source, ".pls")) {
        CPlsFile file(local);
        AddRows(file, favorites, true, update, &added);
    } else if (EndsWithNoCase(source, ".m3u")) {
        added = ImportM3u(local);
    }
    PumpWaitingMessages(nullptr, DWORD(-1));
    return added;
}

int CStationList::ImportM3u(LPCSTR localPath)
{
    HANDLE file = ::CreateFileA(localPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    LARGE_INTEGER size = {};
    std::string text;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart <= PLS_MAX_FILE_SIZE;
    if (ok) {
        text.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as read, while a short read counts as a failure, so half a list is
        // not imported.
        ok = text.empty() || (::ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr) && got == text.size());
    }
    ::CloseHandle(file);
    if (!ok)
        return 0;
    int added = 0;
    // The list yields URLs only, so the other fields get defaults: split per title and 10 seconds
    // of overlap. A URL that occurs twice is added and counted once because of the duplicate
    // check.
    for (const std::string& url : pls::ExtractM3uUrls(text.data(), text.size()))
        if (AddStation(url.c_str(), "", "", 0, SPLIT_TITLE, "", "", 0, 0, pls::kDefaultTitleFormat, "", 0, 10, true,
                       false) != nullptr)
            ++added;
    return added;
}
