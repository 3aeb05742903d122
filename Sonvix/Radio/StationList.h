// The internet radio's station list: the stations of "Station.pls" in file order, the
// favourite names, and the import of ".pls" and ".m3u" lists from files and servers.
#pragma once

#include <afxwin.h>

#include <vector>

#include "PlsFile.h"

class RadioStation;

struct StationEntry {
    CString strStatus;       // first column of the station list
    CString strUrl;          // File: the list's key
    CString strTitle;        // Title
    CString strType;         // Type ("mp3" for "audio/mpeg")
    CString strBitrate;      // Bitrate (kbit/s as text)
    CString strGenre;        // Genre
    CString strTitleFormat;  // TitleFormat: stream-title pattern
    CString strBlackList;    // BlackList: ignore text for per-title recording
    int nOffset = 0;         // Offset, seconds
    int nOverlap = 10;       // Overlap, seconds
    DWORD dwFavorites = 0;   // bit i: member of favourite i + 1
    int nRating = 0;         // Rating
    int nSplitSize = 0;      // SplitSize: seconds or kilobytes
    int nSplitMode = 3;      // SplitMode: 0 none, 1 by time, 2 by size, 3 per title
    DWORD dwFlag = 0;
    RadioStation* pStation = nullptr;  // run-time station while played or recorded
};

// Split modes.
enum : int {
    SPLIT_NONE = 0,
    SPLIT_TIME = 1,
    SPLIT_SIZE = 2,
    SPLIT_TITLE = 3,
};

class CStationList {
public:
    // How the list file was read.
    enum class LoadState {
        Clean,       // read completely, or missing
        Damaged,     // read in part: the file's bytes were kept in a copy beside it
        Unreadable,  // locked or unreadable, or read in part without a copy: never written over
    };

    // Loads the list file at path (a missing file gives an empty list). A file that could
    // not be read completely is kept: a copy of its bytes beside it, else the list is never
    // saved over it (see LoadState).
    explicit CStationList(LPCSTR path);
    // Saves the list, then deletes every entry with its run-time station.
    ~CStationList();
    CStationList(const CStationList&) = delete;
    CStationList& operator=(const CStationList&) = delete;

    // Writes every entry to the list file; S_OK or E_FAIL (the list then stays modified).
    // A list whose file could not be read is not written (E_ACCESSDENIED).
    HRESULT Save();
    LoadState GetLoadState() const { return m_loadState; }
    // Where the bytes of a damaged file were kept (LoadState::Damaged).
    CString GetKeptCopy() const { return m_strKeptCopy; }

    // With checkDuplicate an entry of the same URL is not added again: it takes the
    // favourite bits and, with updateExisting, the bitrate, title format, black-list text,
    // split mode, offset, overlap and rating; null is returned. Otherwise the new entry.
    StationEntry* AddStation(LPCSTR url, LPCSTR type, LPCSTR title, int splitSize, int splitMode, LPCSTR bitrate,
                             LPCSTR genre, DWORD favorites, int rating, LPCSTR titleFormat, LPCSTR blackList,
                             int offset, int overlap, bool checkDuplicate, bool updateExisting);
    // 1 when the entry was in the list (it is deleted with its run-time station), else 0.
    int RemoveEntry(StationEntry* entry);
    StationEntry* GetEntry(int index) const;
    StationEntry* FindEntry(LPCSTR url) const;
    int GetCount() const { return int(m_entries.size()); }
    // The entry last added, or found by an add of a URL already listed.
    StationEntry* GetLastEntry() const { return m_pLast; }

    // 1 when some entry's favourite bits meet the mask.
    int AnyInFavorites(DWORD mask) const;
    // Removes the favourites of the mask: their names go, and every entry's bits follow
    // the names that stay (bit 31, the search mark, stays where it is).
    void RemoveFavorites(DWORD mask);
    // Appends a favourite; the new number of favourites.
    int AddFavorite(LPCSTR name);
    int GetFavoriteCount() const { return m_file.GetFavoriteCount(); }
    CString GetFavoriteName(int number) const { return m_file.GetFavoriteName(number); }
    HRESULT SetFavoriteName(int number, LPCSTR name);

    // Adds the stations of a ".pls" or ".m3u" list (a path or an http/ftp address, which
    // is tried with ".gz" first); the number of stations added.
    int Import(LPCSTR path, DWORD favorites);

    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified = true) { m_bModified = modified; }
    CString GetPath() const { return m_strPath; }

private:
    void AddRows(const CPlsFile& file, DWORD favorites, bool setFavorites, bool updateExisting, int* added);
    int ImportM3u(LPCSTR localPath);

    CString m_strPath;
    LoadState m_loadState = LoadState::Clean;
    CString m_strKeptCopy;
    bool m_bModified = false;
    CPlsFile m_file;
    std::vector<StationEntry*> m_entries;
    StationEntry* m_pLast = nullptr;
};

// Favourite bits after the favourites of `removed` went: the bits above each removed
// position move down; bit 31 stays where it is unless it is removed itself.
DWORD CompactFavoriteBits(DWORD bits, DWORD removed);
