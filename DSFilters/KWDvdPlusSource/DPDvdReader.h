// The DVD as the source filter sees it: opened from a navigation file's path, titles
// numbered over all title sets, the chosen title and chapter, and the chosen cells
// read as one contiguous byte stream.
#pragma once

#include "DPIfoParser.h"

namespace dvdnav {

class CDPDvdReader : public CDPIfoParser {
public:
    CDPDvdReader();
    ~CDPDvdReader() override;

    HRESULT Open(const char* path);
    void Close();
    bool IsOpened();
    std::recursive_mutex& ReaderLock() { return m_readerLock; }

    HRESULT BuildCellList() override;
    HRESULT ReadSelectionBytes(int64_t position, int32_t length, void* buffer, int32_t* bytesRead) override;

    // Selection (the selection interface).
    HRESULT SelectTitle(int title);
    HRESULT SelectChapter(int title, int chapter);
    HRESULT GetCurrentTitle(int* title);
    int SelectedChapter();

    // Queries (the information interface); argument checks and results as the
    // interface documents them.
    HRESULT IsDvdOpen(int* open);
    HRESULT GetTitleCount(int* count);
    HRESULT GetTitleInfo(int title, int* playbackTime, int64_t* duration, int* frameRateCode);
    HRESULT GetVideoInfo(int title, DvdVideoStreamInfo* info);
    HRESULT GetAudioStreamCount(int title, int* count);
    HRESULT GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* info);
    HRESULT GetSubpictureCount(int title, int* count);
    HRESULT GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* info);
    HRESULT GetChapterCount(int title, int* count);
    HRESULT GetChapterDuration(int title, int chapter, int64_t* duration);
    HRESULT GetTextItem(int item, int subItem, uint32_t* language, char* itemText, int itemTextSize,
                        int* itemTextLength, char* subItemText, int subItemTextSize, int* subItemTextLength);
    HRESULT GetTitleAngleCount(int index, int* angles);
    HRESULT GetTextLanguageCount(int* count);

    // What the filter builds its pins and angle table from (copies of the selection).
    HRESULT GetSelectedCells(std::vector<DPCell>& cells);
    HRESULT GetSelectedPalette(uint8_t palette[16][4]);
    HRESULT GetSelectedSubpictureNames(std::vector<DPSubpictureName>& names);
    int SelectedTitleSetNumber();

    // Titles of the open DVD as (title set, program chain) records, for listings.
    const std::list<CDPTitleSet>& TitleSets() const { return m_titleSets; }
    const CDPIfoVideoManager& VideoManager() const { return m_vmg; }
    CDPVobsReader* VobsReader() { return m_vobs; }

private:
    static void SizeAndDuration(const DPProgramChain& chain, int program, int64_t& size, int64_t& duration);

    std::recursive_mutex m_readerLock;
    bool m_opened = false;
};

}  // namespace dvdnav
