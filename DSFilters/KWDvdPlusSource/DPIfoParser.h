// The navigation files of a DVD-Video folder: the video manager (VIDEO_TS.IFO), the
// title set files (VTS_nn_0.IFO) with their program chains, cells, chapters, angles,
// palettes and stream attributes.
#pragma once

#include "DPCommon.h"
#include "DPVobsReader.h"
#include "DvdStreamInfo.h"

#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace dvdnav {

const char* LanguageName(uint16_t code);  // "Neutral" for codes not in the table
int LanguageRowCount();

// ---- log ---------------------------------------------------------------------------

class CDPLog {
public:
    virtual ~CDPLog() = default;
    virtual HRESULT SetFile(const char* path);
    virtual HRESULT AddFormatted(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    virtual void AddWide(const wchar_t* line);
    virtual void Add(const char* line);
    virtual void AddError(HRESULT hr);
    virtual int Count();
    virtual std::string Line(int index);
    virtual int SaveAll(const char* path);
    virtual void Clear();

private:
    std::vector<std::string> m_lines;
    std::recursive_mutex m_lock;
    bool m_fileMode = false;
    std::string m_file;
};

// ---- records -----------------------------------------------------------------------

struct DPTime {
    int64_t time100ns = 0;
    uint32_t decoded = 0;   // hours, minutes, seconds, frames, hours in the low byte
    uint8_t frameRateCode = 8;
};
DPTime DecodeDvdTime(const uint8_t bytes[4]);

struct DPVideoAttributes {
    int codingMode = 0;  // 1 MPEG-1, 2 MPEG-2
    int tvSystem = 0;    // 0 525/60, 1 625/50
    int aspectX = 1, aspectY = 1;
    int width = 0, height = 0;
};

struct DPAudioStream {
    int applicationMode = 0;
    int multichannelExtension = 0;
    int codingMode = 0;
    int quantization = 0;
    int channels = 0;
    int sampleRate = 0;
    uint16_t languageCode = 0;  // first letter in the low byte
    int streamId = 0;
    std::string description;
};

struct DPSubpictureName {
    std::wstring name;
    int streamId = 0xBD;
    int subStreamId = 0;
};

struct DPCell {
    uint32_t firstSector = 0;
    uint32_t lastSector = 0;
    uint16_t vobId = 0;
    uint8_t cellId = 0;
    int programIndex = -1;  // 0-based chapter, -1 before the first program
    bool selected = false;
    bool seamlessPlayback = false, interleaved = false, stcDiscontinuity = false, seamlessAngle = false;
    uint8_t cellFlags = 0;  // the first byte of the cell's playback entry
    double seconds = 0;
    int64_t duration = 0;
    int64_t startTime = 0, endTime = 0;
    uint8_t stillTime = 0;
    uint8_t commandNumber = 0;
    uint8_t blockMode = 0;  // 0 none, 1 first, 2 inner, 3 last
    bool angleBlock = false;
    uint8_t chainAngles = 1;
    uint8_t angle = 1;
};

struct DPAudioControl {
    uint8_t streamNumber = 0;
    bool available = false;
};

struct DPSubpictureControl {
    uint8_t index = 0;
    bool available = false;
    uint8_t wide = 0, letterbox = 0, panScan = 0, standard = 0;
};

struct DPProgramChain {
    uint8_t angles = 1;
    uint8_t currentAngle = 1;
    int64_t playbackTime = 0;
    uint32_t playbackDecoded = 0;
    uint8_t frameRateCode = 8;
    uint16_t programCount = 0;
    std::vector<uint8_t> programMap;  // entry cell per program, from 1
    uint8_t palette[16][4] = {};      // 0, Y, Cr, Cb
    std::vector<DPCell> cells;
    std::vector<DPAudioControl> audioControl;
    std::vector<DPSubpictureControl> subpictureControl;
    uint8_t searchBytes[2] = {0, 0};
    uint16_t parentalMask = 0;
    uint8_t titleNumber = 0;
    // A title of a title set whose navigation file cannot be read: it keeps its place (and
    // the later titles their numbers) but has nothing to play.
    bool unreadable = false;
};

struct DPTitleTableEntry {
    uint8_t playbackType = 0;
    uint8_t angles = 0;
    uint16_t chapters = 0;
    uint16_t parentalMask = 0;
    uint8_t titleSet = 0;
    uint8_t titleInSet = 0;
    uint32_t titleSetStartSector = 0;
};

struct DPTextEntry {
    uint8_t kind = 0;
    std::string text;
};
struct DPTextSubItem {
    std::string name;
    std::vector<DPTextEntry> texts;
};
struct DPTextItem {
    std::string name;
    std::vector<DPTextEntry> texts;
    std::vector<DPTextSubItem> subItems;
};
struct DPTextLanguageUnit {
    uint16_t languageCode = 0;
    std::string discText;
    std::vector<DPTextItem> items;
    std::vector<DPTextEntry> texts;
};

// Parses one text data block into units (at most one); exposed for tests and fuzzing.
HRESULT ParseTextData(ByteView block, std::vector<DPTextLanguageUnit>& units);

// ---- video manager -----------------------------------------------------------------

class CDPIfoVideoManager {
public:
    struct Header {
        char identifier[13] = {};
        uint32_t lastSectorOfSet = 0, lastSectorOfFile = 0;
        uint16_t version = 0;
        uint8_t category[2] = {};
        uint16_t volumes = 0, volumeNumber = 0;
        uint8_t side = 0;
        uint16_t titleSets = 0;
        char providerId[33] = {};
        uint8_t bytes60[8] = {};
        uint32_t headerEnd = 0;
        uint32_t firstPlay = 0;
        uint32_t menuVobs = 0, titleTable = 0, menuPgcs = 0, parental = 0, titleSetAttributes = 0,
                 textData = 0, menuCells = 0, menuVobuMap = 0;
        uint16_t menuVideoAttributes = 0;
        uint8_t byte103 = 0;
    };

    // Reads VIDEO_TS.IFO beside the given path: S_FALSE when there is none.
    HRESULT Read(const std::string& anyPathInFolder);
    // Parses a management file's bytes (exposed for fuzzing).
    HRESULT Parse(ByteView file);
    void Clear();

    std::string path;
    std::string folder;
    std::string block;
    Header header;
    std::vector<DPTitleTableEntry> titleTable;
    std::vector<DPTextLanguageUnit> textUnits;
};

// ---- title set ---------------------------------------------------------------------

class CDPTitleSet {
public:
    HRESULT ReadFile();              // reads navPath
    HRESULT Parse(ByteView file);    // the bytes of a title set file (exposed for fuzzing)

    uint32_t sectorPointers[10] = {};
    DPVideoAttributes video;
    std::vector<DPAudioStream> audio;
    std::vector<DvdSubpictureInfo> subpictures;
    std::vector<DPSubpictureName> subpictureNames;
    std::vector<DPProgramChain> chains;
    std::string navPath;
    std::vector<std::string> vobPaths;
    int number = 0;
    // The navigation file could not be read: the set holds one unreadable chain for each
    // title the disc's title table gives it.
    void MarkUnreadable(size_t titles);

private:
    HRESULT ParseAudio(ByteView file);
    HRESULT ParseSubpictures(ByteView file);
    HRESULT ParseChainTable(ByteView table);
};

// Parses one program chain; the chain is complete and checked when S_OK comes back.
HRESULT ParseProgramChain(ByteView pgc, DPProgramChain& chain);

// ---- parser ------------------------------------------------------------------------

class CDPIfoParser {
public:
    CDPIfoParser();
    virtual ~CDPIfoParser();
    CDPIfoParser(const CDPIfoParser&) = delete;
    CDPIfoParser& operator=(const CDPIfoParser&) = delete;

    virtual HRESULT FindTitleSets();
    virtual bool HasManagementFile();
    virtual HRESULT CheckPointers(const void* a, const void* b) { return a && b ? S_OK : E_POINTER; }
    virtual HRESULT BuildCellList();
    virtual HRESULT GetSelectionSize(int64_t* size);
    virtual HRESULT GetSelectionDuration(int64_t* duration);
    virtual HRESULT OpenNavigation(const char* path);
    virtual void ClearTitleSets();
    virtual HRESULT ReadSelectionBytes(int64_t position, int32_t length, void* buffer, int32_t* bytesRead);

    CDPLog& Log() { return m_log; }
    const std::string& Folder() const { return m_folder; }

protected:
    // Title numbering over all title sets; E_FAIL for a title beyond the count.
    int TitleCountLocked();
    HRESULT MapTitle(int title, int& setIndex, int& chainIndex);
    CDPTitleSet* TitleSetOfTitle(int title, DPProgramChain** chain);
    void ClearSelection();

    std::string m_folder;
    std::list<CDPTitleSet> m_titleSets;
    CDPLog m_log;
    std::recursive_mutex m_parserLock;
    bool m_parsed = false;
    CDPVobsReader* m_vobs;
    CDPIfoVideoManager m_vmg;
    bool m_hasVmg = false;
    int m_titleCount = 0;

    // Selection.
    int64_t m_titleSize = -1, m_titleDuration = -1;
    int64_t m_chapterSize = -1, m_chapterDuration = -1;
    int m_title = -1;
    int m_setIndex = -1;
    int m_chainIndex = -1;
    int m_chapter = -1;
    CDPTitleSet* m_selSet = nullptr;
    DPProgramChain* m_selChain = nullptr;
};

}  // namespace dvdnav
