/*
 * Answers questions about an opened DVD and keeps the current choice of title and chapter on top
 * of the navigation parser. Open parses the disc, then selects the longest title, so the filter
 * starts with a usable selection. Title numbers run over all title sets, and TitleSetOfTitle
 * resolves each to its set and program chain. Information queries run under m_readerLock, while
 * the selection fields are changed under m_parserLock. Where both locks are needed, the reader
 * lock is taken first. Cell choice is stored as flags in the chain itself, which the parser's cell
 * list and byte reads work from.
 */
#include "DPDvdReader.h"

#include <cstdio>
#include <cstring>

namespace dvdnav {

using Guard = std::lock_guard<std::recursive_mutex>;

CDPDvdReader::CDPDvdReader() = default;

CDPDvdReader::~CDPDvdReader() {
    Guard g(m_readerLock);
    // Close locks m_readerLock again, which works because the mutex is recursive. The guard ends
    // with this body, before the mutex member is destroyed.
    Close();
}

bool CDPDvdReader::IsOpened() {
    Guard g(m_readerLock);
    return m_opened;
}

void CDPDvdReader::Close() {
    Guard g(m_readerLock);
    m_opened = false;
    ClearTitleSets();
}

// The null check comes before Close, so a null path leaves a DVD that is already open untouched. A
// path that fails to parse leaves the reader closed, since m_opened is set after OpenNavigation
// succeeds.
HRESULT CDPDvdReader::Open(const char* path) {
    Guard g(m_readerLock);
    if (!path) return E_POINTER;
    m_log.AddFormatted("Try to open DVD, source path is:[%s]", path);
    Close();
    HRESULT hr = OpenNavigation(path);
    if (FAILED(hr)) {
        m_log.Add("Error by  DVD open.");
        return hr;
    }
    m_log.Add("Open  DVD OK.");
    m_opened = true;

    // The longest title: the first one of the greatest duration.
    int best = 0;
    // Starting below zero lets a title with a duration of 0 win when nothing longer exists. The
    // strict comparison keeps the earlier title on a tie: durations 10, 50, 50 select title 1.
    int64_t bestDuration = -1;
    int count = TitleCountLocked();
    for (int t = 0; t < count; ++t) {
        DPProgramChain* chain = nullptr;
        if (!TitleSetOfTitle(t, &chain) || !chain) continue;
        if (chain->playbackTime > bestDuration) {
            bestDuration = chain->playbackTime;
            best = t;
        }
    }
    hr = SelectTitle(best);
    // Other success codes are folded into S_OK, so callers see either S_OK or a failure.
    return FAILED(hr) ? hr : S_OK;
}

// Adds up the cells of one program, or of the whole chain when program is negative. Sector ranges
// include both ends: a cell from 100 to 109 counts 10 sectors, which gives 20480 bytes.
void CDPDvdReader::SizeAndDuration(const DPProgramChain& chain, int program, int64_t& size, int64_t& duration) {
    int64_t sectors = 0;
    duration = 0;
    for (const auto& cell : chain.cells) {
        if (program >= 0 && cell.programIndex != program) continue;
        // Angles are alternative versions of the same scene, so counting them all would inflate
        // both totals. In a chain with a single angle the cell's angle field is not consulted.
        if (chain.angles > 1 && cell.angle != 1) continue;
        // Widening to 64 bits before the subtraction keeps the sector arithmetic from overflowing.
        sectors += int64_t(cell.lastSector) - cell.firstSector + 1;
        duration += cell.duration;
    }
    size = sectors * kSectorSize;
}

// A title that MapTitle rejects returns early and leaves the previous selection in place. Once
// mapped, the old selection is cleared before the new set and chain are looked up, so a failed
// lookup ends with nothing selected.
HRESULT CDPDvdReader::SelectTitle(int title) {
    Guard g(m_parserLock);
    int s = 0, c = 0;
    HRESULT hr = MapTitle(title, s, c);
    if (FAILED(hr)) return hr;
    ClearSelection();
    DPProgramChain* chain = nullptr;
    CDPTitleSet* set = TitleSetOfTitle(title, &chain);
    if (!set || !chain) {
        ClearSelection();
        return E_FAIL;
    }
    m_title = title;
    m_setIndex = s;
    m_chainIndex = c;
    m_selSet = set;
    m_selChain = chain;
    int64_t unused = 0;
    // The summed cell duration is dropped here. The title's duration is the chain's own playback
    // time, the same value Open compares.
    SizeAndDuration(*chain, -1, m_titleSize, unused);
    m_titleDuration = chain->playbackTime;
    for (auto& cell : chain->cells) cell.selected = cell.angle == 1;
    return S_OK;
}

// Works on the title already chosen by SelectTitle; a different title number is refused rather
// than switched to. Chapters count from 0 and match the cells' programIndex, so selecting chapter
// 2 flags the angle 1 cells with programIndex 2 and clears the flag on the rest.
HRESULT CDPDvdReader::SelectChapter(int title, int chapter) {
    Guard g(m_parserLock);
    if (!m_selChain || title != m_title || chapter < 0 || chapter >= m_selChain->programCount)
        return E_INVALIDARG;
    m_chapter = chapter;
    SizeAndDuration(*m_selChain, chapter, m_chapterSize, m_chapterDuration);
    for (auto& cell : m_selChain->cells) cell.selected = cell.programIndex == chapter && cell.angle == 1;
    return S_OK;
}

HRESULT CDPDvdReader::GetCurrentTitle(int* title) {
    Guard g(m_parserLock);
    if (!title) return E_POINTER;
    // A negative m_title means that no title has been selected yet.
    if (m_title < 0) return E_PENDING;
    *title = m_title;
    return S_OK;
}

int CDPDvdReader::SelectedChapter() {
    Guard g(m_parserLock);
    return m_chapter;
}

HRESULT CDPDvdReader::BuildCellList() {
    Guard g(m_readerLock);
    if (!m_opened) return E_ACCESSDENIED;
    // The qualified call runs the parser's version; an unqualified one would dispatch back to this
    // override and recurse without end.
    return CDPIfoParser::BuildCellList();
}

HRESULT CDPDvdReader::ReadSelectionBytes(int64_t position, int32_t length, void* buffer, int32_t* bytesRead) {
    Guard g(m_readerLock);
    if (!m_opened) return E_ACCESSDENIED;
    return CDPIfoParser::ReadSelectionBytes(position, length, buffer, bytesRead);
}

// ---- queries -----------------------------------------------------------------------

HRESULT CDPDvdReader::IsDvdOpen(int* open) {
    Guard g(m_readerLock);
    if (!open) return E_POINTER;
    *open = HasManagementFile() ? 1 : 0;
    return S_OK;
}

HRESULT CDPDvdReader::GetTitleCount(int* count) {
    Guard g(m_readerLock);
    if (!count) return E_POINTER;
    *count = TitleCountLocked();
    return S_OK;
}

// Each output may be null. With all three null the call still checks the title and answers
// S_FALSE, and an unreadable title is reported before anything is written.
HRESULT CDPDvdReader::GetTitleInfo(int title, int* playbackTime, int64_t* duration, int* frameRateCode) {
    Guard g(m_readerLock);
    DPProgramChain* chain = nullptr;
    if (!TitleSetOfTitle(title, &chain) || !chain) return E_INVALIDARG;
    if (chain->unreadable) return DP_E_TITLE_UNREADABLE;
    if (!playbackTime && !duration && !frameRateCode) return S_FALSE;
    if (playbackTime) *playbackTime = static_cast<int>(chain->playbackDecoded);
    if (duration) *duration = chain->playbackTime;
    if (frameRateCode) *frameRateCode = chain->frameRateCode;
    return S_OK;
}

HRESULT CDPDvdReader::GetVideoInfo(int title, DvdVideoStreamInfo* info) {
    Guard g(m_readerLock);
    if (!info) return E_POINTER;
    // Video attributes belong to the title set, so all titles of one set report the same values.
    // An unknown title leaves the caller's structure unchanged.
    CDPTitleSet* set = TitleSetOfTitle(title, nullptr);
    if (!set) return E_INVALIDARG;
    std::memset(info, 0, sizeof(*info));
    info->dwSize = sizeof(DvdVideoStreamInfo);
    info->dwCodingMode = static_cast<uint32_t>(set->video.codingMode);
    info->dwWidth = static_cast<uint32_t>(set->video.width);
    info->dwHeight = static_cast<uint32_t>(set->video.height);
    info->dwAspectX = static_cast<uint32_t>(set->video.aspectX);
    info->dwAspectY = static_cast<uint32_t>(set->video.aspectY);
    info->dFrameRate = set->video.tvSystem == 1 ? 25.0 : 30.0;
    return S_OK;
}

HRESULT CDPDvdReader::GetAudioStreamCount(int title, int* count) {
    Guard g(m_readerLock);
    if (!count) return E_POINTER;
    DPProgramChain* chain = nullptr;
    CDPTitleSet* set = TitleSetOfTitle(title, &chain);
    if (!set || !chain) return E_INVALIDARG;
    // A stream counts when both the title set describes it and the chain has a control entry for
    // it, so the smaller list decides: 3 streams with 2 control entries give 2.
    size_t n = set->audio.size();
    if (chain->audioControl.size() < n) n = chain->audioControl.size();
    *count = static_cast<int>(n);
    return S_OK;
}

HRESULT CDPDvdReader::GetAudioStreamInfo(int title, int stream, DvdAudioStreamInfo* info) {
    Guard g(m_readerLock);
    if (!info) return E_POINTER;
    // Cleared before the title and stream are checked, so a refused request hands back zeros
    // instead of old contents.
    std::memset(info, 0, sizeof(*info));
    CDPTitleSet* set = TitleSetOfTitle(title, nullptr);
    // The index is checked against the title set's list, not against the smaller number
    // GetAudioStreamCount may return.
    if (!set || stream < 0 || stream >= static_cast<int>(set->audio.size())) return E_INVALIDARG;
    const DPAudioStream& a = set->audio[stream];
    info->dwSize = sizeof(DvdAudioStreamInfo);
    info->dwStreamId = static_cast<uint32_t>(a.streamId);
    // snprintf cuts a description that is too long and still terminates it within the fixed field.
    std::snprintf(info->szDescription, sizeof(info->szDescription), "%s", a.description.c_str());
    info->wLanguageCode = a.languageCode;
    std::snprintf(info->szLanguage, sizeof(info->szLanguage), "%s", LanguageName(a.languageCode));
    info->dwCodingMode = static_cast<uint32_t>(a.codingMode);
    info->dwChannels = static_cast<uint32_t>(a.channels);
    return S_OK;
}

HRESULT CDPDvdReader::GetSubpictureCount(int title, int* count) {
    Guard g(m_readerLock);
    if (!count) return E_POINTER;
    DPProgramChain* chain = nullptr;
    CDPTitleSet* set = TitleSetOfTitle(title, &chain);
    if (!set || !chain) return E_INVALIDARG;
    size_t n = set->subpictures.size();
    if (chain->subpictureControl.size() < n) n = chain->subpictureControl.size();
    *count = static_cast<int>(n);
    return S_OK;
}

HRESULT CDPDvdReader::GetSubpictureInfo(int title, int stream, DvdSubpictureInfo* info) {
    Guard g(m_readerLock);
    if (!info) return E_POINTER;
    CDPTitleSet* set = TitleSetOfTitle(title, nullptr);
    if (!set || stream < 0 || stream >= static_cast<int>(set->subpictures.size())) return E_INVALIDARG;
    *info = set->subpictures[stream];
    return S_OK;
}

HRESULT CDPDvdReader::GetChapterCount(int title, int* count) {
    Guard g(m_readerLock);
    if (!count) return E_POINTER;
    DPProgramChain* chain = nullptr;
    if (!TitleSetOfTitle(title, &chain) || !chain) return E_INVALIDARG;
    *count = chain->programCount;
    return S_OK;
}

HRESULT CDPDvdReader::GetChapterDuration(int title, int chapter, int64_t* duration) {
    Guard g(m_readerLock);
    DPProgramChain* chain = nullptr;
    if (!TitleSetOfTitle(title, &chain) || !chain) return E_INVALIDARG;
    // A bad chapter gives E_FAIL, a bad title E_INVALIDARG. With a null duration the call merely
    // checks that the chapter exists.
    if (chapter < 0 || chapter >= chain->programCount) return E_FAIL;
    if (duration) {
        int64_t size = 0;
        SizeAndDuration(*chain, chapter, size, *duration);
    }
    return S_OK;
}

HRESULT CDPDvdReader::GetTextItem(int item, int subItem, uint32_t* language, char* itemText, int itemTextSize,
                                  int* itemTextLength, char* subItemText, int subItemTextSize,
                                  int* subItemTextLength) {
    Guard g(m_readerLock);
    // Text is served when the disc has exactly one language unit; none or several give E_NOTIMPL,
    // as there is no parameter to choose between them.
    if (m_vmg.textUnits.size() != 1) return E_NOTIMPL;
    const DPTextLanguageUnit& unit = m_vmg.textUnits.front();
    if (item < 0 || item >= static_cast<int>(unit.items.size())) return E_INVALIDARG;
    const DPTextItem& it = unit.items[item];
    if (subItem < 0 || subItem >= static_cast<int>(it.subItems.size())) return E_INVALIDARG;
    const DPTextSubItem& sub = it.subItems[subItem];
    if (language) *language = unit.languageCode;
    // Disc text is data, never a format.
    if (!it.texts.empty() && itemText && itemTextSize > 0) {
        std::snprintf(itemText, static_cast<size_t>(itemTextSize), "%s", it.texts.front().text.c_str());
        // The length is measured after truncation: "Title" in a 4-byte buffer becomes "Tit" with
        // length 3. When the disc has no text for the item, buffer and length stay as the caller
        // left them and the result is still S_OK.
        if (itemTextLength) *itemTextLength = static_cast<int>(std::strlen(itemText));
    }
    if (!sub.texts.empty() && subItemText && subItemTextSize > 0) {
        std::snprintf(subItemText, static_cast<size_t>(subItemTextSize), "%s", sub.texts.front().text.c_str());
        if (subItemTextLength) *subItemTextLength = static_cast<int>(std::strlen(subItemText));
    }
    return S_OK;
}

HRESULT CDPDvdReader::GetTitleAngleCount(int index, int* angles) {
    Guard g(m_readerLock);
    if (!HasManagementFile()) return E_NOTIMPL;
    if (!angles) return E_POINTER;
    // This index goes straight into the management file's title table instead of through
    // TitleSetOfTitle.
    if (index < 0 || index >= static_cast<int>(m_vmg.titleTable.size())) return E_INVALIDARG;
    *angles = m_vmg.titleTable[index].angles;
    return S_OK;
}

HRESULT CDPDvdReader::GetTextLanguageCount(int* count) {
    Guard g(m_readerLock);
    if (!count) return E_INVALIDARG;
    if (!HasManagementFile()) return E_NOTIMPL;
    *count = static_cast<int>(m_vmg.textUnits.size());
    return S_OK;
}

// ---- selection for the filter ------------------------------------------------------

HRESULT CDPDvdReader::GetSelectedCells(std::vector<DPCell>& cells) {
    Guard g(m_readerLock);
    // Reader lock first, then parser lock, the order Open follows when it calls SelectTitle.
    // Reversing it could deadlock the two.
    Guard p(m_parserLock);
    if (!m_selChain) return E_POINTER;
    // Copies the chain's whole cell list, unselected cells included, so the caller must look at
    // the selected flags. The copy stays valid after another title is chosen.
    cells = m_selChain->cells;
    return S_OK;
}

HRESULT CDPDvdReader::GetSelectedPalette(uint8_t palette[16][4]) {
    Guard g(m_readerLock);
    Guard p(m_parserLock);
    if (!m_selChain) return E_POINTER;
    // The size comes from the member because the palette parameter is really a pointer, whose
    // sizeof would be that of a pointer.
    std::memcpy(palette, m_selChain->palette, sizeof(m_selChain->palette));
    return S_OK;
}

HRESULT CDPDvdReader::GetSelectedSubpictureNames(std::vector<DPSubpictureName>& names) {
    Guard g(m_readerLock);
    Guard p(m_parserLock);
    if (!m_selSet) return E_POINTER;
    names = m_selSet->subpictureNames;
    return S_OK;
}

int CDPDvdReader::SelectedTitleSetNumber() {
    Guard p(m_parserLock);
    // 0 stands for no selection.
    return m_selSet ? m_selSet->number : 0;
}

}  // namespace dvdnav
