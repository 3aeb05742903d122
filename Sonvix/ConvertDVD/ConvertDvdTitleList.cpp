// The page's title list: one group per title with the split, stream, naming and tag choices
// and a box per chapter; its notifications and the selection for the preview.
#include "ConvertDvdForm2.h"

#include <ctime>

#include "ConvertDvdCommon.h"
#include "ConvertDvdResource.h"
#include "KWFAppUtil.h"

namespace {

// Positions of a title group's sub-items.
enum { kSubNaming = 0, kSubSplit = 1, kSubStream = 2, kSubTags = 3, kSubChapters = 4 };
constexpr DWORD kDurationFlags = 3;
// The same four ids in the same order as the run's table in ConvertDvdRun.cpp. A title's naming
// choice travels as its text, and the run hands the job builder these four texts beside it, so the
// two tables must change together.
constexpr UINT kNamingIds[4] = {IDS_DVD_NAMING_1, IDS_DVD_NAMING_2, IDS_DVD_NAMING_3, IDS_DVD_NAMING_4};
// The position is the tag's index throughout: BuildTitleList treats 0 (title) and 3 (year)
// specially, and ReadTitles fills DvdRunTitle::tags in this order.
constexpr UINT kTagNameIds[5] = {IDS_DVD_TAG_TITLE, IDS_DVD_TAG_ARTIST, IDS_DVD_TAG_ALBUM, IDS_DVD_TAG_YEAR,
                                 IDS_DVD_TAG_COMMENT};

// Hours, minutes and seconds with their tenths (to the nearest tenth; the milliseconds'
// first digit then): chapters of a few seconds differ in them.
CString DurationText(LONGLONG span)
{
    // Spans count 100 ns units, so a tenth of a second is 1000000 and half a tenth 500000. A span
    // of 12600000 (1.26 s) becomes 13100000, and the integer division cuts that to 13000000, shown
    // as 1.3 s. Zero and negative spans are not rounded either.
    if (span > 0 && span < DvdTitleEntry::kInvalidTime - 500000)   // the invalid mark stays as it is
        span = (span + 500000) / 1000000 * 1000000;
    CString text;
    FormatTimeSpan(text, span, kDurationFlags | 0x10, LOCALE_USER_DEFAULT);
    // Drops the last two of the three millisecond digits, which the rounding has made zero, and
    // leaves the tenths.
    if (text.GetLength() > 2)
        text = text.Left(text.GetLength() - 2);
    return text;
}

// A missing item reads as an empty text, so callers can pass the result of GetSubItem on without a
// check.
CString ValueOf(CBCGProp* prop)
{
    return prop != nullptr ? prop->FormatProperty() : CString();
}

// The id is part of the visible text, and DvdParseStreamId later reads it back from there. The
// format in IDS_DVD_STREAM_VALUE and that parser must therefore agree.
CString StreamValue(const CString& text, int id)
{
    CString value;
    value.Format(LoadText(IDS_DVD_STREAM_VALUE), (LPCSTR)text, id);
    return value;
}

} // namespace

// Proposed as the title tag and as the name of chapters that have none of their own.
CString CConvertDvdForm2::BaseName() const
{
    return m_strDiscName.IsEmpty() ? LoadText(IDS_DVD_DEFAULT_NAME) : m_strDiscName;
}

// Rebuilds the whole list from the first entry of m_list; with no entry the list on screen stays
// untouched. Sub-items are later found by position alone, so they must be added in the order of
// the kSub... values: naming, split, stream, tags, chapters.
void CConvertDvdForm2::BuildTitleList()
{
    const CConvertInfo* info = m_list.GetHead();
    if (info == nullptr)
        return;
    m_titleList.RemoveAll();
    // These are indices into the list just emptied. At -1 a preview timer still pending loads
    // nothing, and no stream item passes for that of the loaded title.
    m_nSelTitle = m_nSelChapter = m_nLoadedTitle = -1;

    const CString base = BaseName();
    CString namingTexts[4];
    for (int i = 0; i < 4; ++i)
        namingTexts[i] = LoadText(kNamingIds[i]);
    // A stored naming choice outside 0 to 3 gives an empty value instead of a read past the array.
    const CString naming = m_nNaming >= 0 && m_nNaming < 4 ? namingTexts[m_nNaming] : CString();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    CString year;
    // tm_year counts from 1900, so 124 gives "2024".
    year.Format("%d", local.tm_year + 1900);
    const CString splitProgram = LoadText(IDS_DVD_SPLIT_PROGRAM), splitChapter = LoadText(IDS_DVD_SPLIT_CHAPTER);

    CCheckBoxGroupCustom* longest = nullptr;
    LONGLONG longestLength = 0;
    for (size_t t = 0; t < info->m_titles.size(); ++t) {
        const DvdTitleEntry& title = info->m_titles[t];
        CString name;
        // Numbers shown to the user start at 1, while the data kept in the items starts at 0.
        name.Format(LoadText(IDS_DVD_TITLE_NAME), static_cast<int>(t) + 1,
                    title.unreadable ? (LPCSTR)LoadText(IDS_DVD_TITLE_UNREADABLE)
                                     : (LPCSTR)DurationText(title.stop - title.start));
        auto* group = new CCheckBoxGroupCustom(this, name, false);
        if (title.unreadable)
            group->Enable(FALSE);   // shown in its place, never converted
        // The plain index leaves the upper 16 bits zero, so OnValueChanged takes the group for
        // neither a split nor a stream item.
        group->SetData(t);
        group->SetTimes(title.start, title.stop);
        group->AllowEdit(TRUE);

        auto* namingProp = new CBCGProp(LoadText(IDS_DVD_FILE_NAME), COleVariant(static_cast<LPCSTR>(naming)));
        for (const CString& text : namingTexts)
            namingProp->AddOption(text);
        namingProp->AllowEdit(FALSE);
        group->AddSubItem(namingProp);

        // The data holds the kind of item in the upper 16 bits and the title's index in the lower:
        // 1 is the split, 2 the stream. The split of the title with index 3 carries 0x10003, which
        // OnValueChanged takes apart into kind 1 and title 3.
        auto* split = new CBCGProp(LoadText(IDS_DVD_SPLIT), COleVariant(static_cast<LPCSTR>(splitChapter)), nullptr,
                                   0x10000 + t);
        split->AddOption(splitProgram);
        split->AddOption(splitChapter);
        split->AllowEdit(FALSE);
        group->AddSubItem(split);

        const CString first = StreamValue(title.streamTexts[0], title.streamIds.empty() ? 0 : title.streamIds[0]);
        auto* stream = new CBCGProp(LoadText(IDS_DVD_LANGUAGE), COleVariant(static_cast<LPCSTR>(first)), nullptr,
                                    0x20000 + t);
        // The options are made by the same function as the initial value, so the first option
        // equals it. FALSE keeps an option whose text repeats an earlier one.
        for (INT_PTR s = 0; s < title.streamTexts.GetSize(); ++s)
            stream->AddOption(StreamValue(title.streamTexts[s],
                                          static_cast<size_t>(s) < title.streamIds.size() ? title.streamIds[s] : 0),
                              FALSE);
        stream->AllowEdit(FALSE);
        group->AddSubItem(stream);

        auto* tags = new CBCGProp(LoadText(IDS_DVD_TAG_GROUP));
        for (int i = 0; i < 5; ++i) {
            CBCGProp* tag = nullptr;
            // The year goes through an edit mask that takes four digits only; the other tags are
            // free text limited to m_nTagsMaxLength.
            if (i == 3)
                tag = new CBCGProp(LoadText(kTagNameIds[i]), COleVariant(static_cast<LPCSTR>(year)), nullptr, 0, "DDDD",
                                   "____");
            else
                tag = new CEditPropCustom(m_nTagsMaxLength, LoadText(kTagNameIds[i]),
                                          COleVariant(i == 0 ? static_cast<LPCSTR>(base) : ""));
            // Fits the initial split by chapter. OnValueChanged opens the title tag when the user
            // switches to one file per program.
            if (i == 0) {
                tag->Enable(FALSE);
                tag->AllowEdit(FALSE);
            }
            tags->AddSubItem(tag);
        }
        tags->Expand(FALSE);
        group->AddSubItem(tags);

        auto* chapters = new CBCGProp(LoadText(IDS_DVD_CHAPTER_GROUP));
        chapters->Enable(TRUE);
        for (size_t c = 0; c < title.chapters.size(); ++c) {
            const DvdChapterEntry& entry = title.chapters[c];
            CString chapterName;
            chapterName.Format(" %02d.  (%s)", static_cast<int>(c) + 1, (LPCSTR)DurationText(entry.stop - entry.start));
            // The item's value is the chapter's name, which ReadTitles reads back, and its data is
            // the index from 0.
            auto* chapter = new CCheckBoxPropCustom(this, chapterName, entry.name.IsEmpty() ? base : entry.name, false, c);
            chapter->SetTimes(entry.start, entry.stop);
            chapters->AddSubItem(chapter);
        }
        group->AddSubItem(chapters);
        group->Expand(FALSE);
        // Neither redraws nor lays out the list for each title; AdjustLayout does it once after
        // the loop.
        m_titleList.AddProperty(group, FALSE, FALSE);

        const LONGLONG length = title.stop - title.start;
        // Only a greater length replaces the choice, so the first of several equally long titles
        // wins. The first title is taken whatever its length.
        if (longest == nullptr || length > longestLength) {
            longest = group;
            longestLength = length;
        }
    }
    m_titleList.AdjustLayout();
    // The longest title starts out chosen with all its chapters. Both levels are set here to keep
    // the rule of OnChapterClicked that a title with a checked chapter is checked itself.
    if (longest != nullptr) {
        longest->Expand(TRUE);
        CBCGProp* chapters = longest->GetSubItem(kSubChapters);
        for (int c = 0; chapters != nullptr && c < chapters->GetSubItemsCount(); ++c)
            if (auto* chapter = dynamic_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c)))
                chapter->SetChecked(true);
        longest->SetChecked(true);
        longest->Redraw();
    }
    m_titleList.Invalidate();
}

// Takes the notifications of the list's items, with the item in lParam, and the two selection
// commands, which carry none. An item of an unexpected class becomes null in the cast, and the
// click handlers ignore null.
LRESULT CConvertDvdForm2::OnDvdPropNotify(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
    case kDvdPropValueChanged:
        OnValueChanged(reinterpret_cast<CBCGProp*>(lParam));
        break;
    case kDvdPropChapterClicked:
        OnChapterClicked(dynamic_cast<CCheckBoxPropCustom*>(reinterpret_cast<CBCGProp*>(lParam)));
        break;
    case kDvdPropTitleClicked:
        OnTitleClicked(dynamic_cast<CCheckBoxGroupCustom*>(reinterpret_cast<CBCGProp*>(lParam)));
        break;
    case ID_DVD_SELECT_ALL:
    case ID_DVD_DESELECT_ALL:
        CheckAllTitles(wParam == ID_DVD_SELECT_ALL);
        break;
    default:
        break;
    }
    return 0;
}

// Sent as a notification, so the command takes the same path as the items' own messages and is
// done when SendMessage returns.
void CConvertDvdForm2::OnSelectAll()
{
    SendMessage(WM_DVDPROP_NOTIFY, ID_DVD_SELECT_ALL, 0);
}

void CConvertDvdForm2::OnDeselectAll()
{
    SendMessage(WM_DVDPROP_NOTIFY, ID_DVD_DESELECT_ALL, 0);
}

// Tells the items apart by the kind in their data, not by their caption. Naming, tags and chapter
// names need no action here, since ReadTitles fetches them when a run starts.
void CConvertDvdForm2::OnValueChanged(CBCGProp* prop)
{
    if (prop == nullptr)
        return;
    const DWORD_PTR data = prop->GetData();
    const int t = static_cast<int>(data & 0xFFFF);
    const int kind = static_cast<int>((data >> 16) & 0xFFFF);
    const CString value = ValueOf(prop);
    // Only the title loaded in the player switches its stream at once. For another title the new
    // value stays in its item and is read at the next click on the title or a chapter.
    if (kind == 2 && t == m_nLoadedTitle) {
        m_nSelStreamId = DvdParseStreamId(value);
        m_player.SelectAudioStreamById(m_nSelStreamId);
        return;
    }
    // Only the split item switches the title's items (a chapter whose name reads like a
    // split value is no split).
    const CString splitProgram = LoadText(IDS_DVD_SPLIT_PROGRAM), splitChapter = LoadText(IDS_DVD_SPLIT_CHAPTER);
    if (kind != 1 || (value != splitProgram && value != splitChapter) || t >= m_titleList.GetPropertyCount())
        return;
    // Split by chapter opens the chapter items and locks the title tag; split by program does the
    // reverse. The check marks are not touched, so switching there and back keeps the chosen
    // chapters.
    const bool perChapter = value == splitChapter;
    CBCGProp* group = m_titleList.GetProperty(t);
    CBCGProp* tags = group != nullptr ? group->GetSubItem(kSubTags) : nullptr;
    if (CBCGProp* titleTag = tags != nullptr ? tags->GetSubItem(0) : nullptr) {
        titleTag->Enable(!perChapter);
        titleTag->AllowEdit(!perChapter);
    }
    group->Redraw();
    if (CBCGProp* chapters = group->GetSubItem(kSubChapters)) {
        chapters->Enable(perChapter);
        chapters->AllowEdit(perChapter);
        for (int c = 0; c < chapters->GetSubItemsCount(); ++c) {
            chapters->GetSubItem(c)->Enable(perChapter);
            chapters->GetSubItem(c)->AllowEdit(perChapter);
        }
    }
    m_titleList.Invalidate();
}

// The title's box follows its chapters: it stays checked while at least one is, and clearing the
// last one clears it too. The parent of a chapter is the chapter group, and the parent of that is
// the title.
void CConvertDvdForm2::OnChapterClicked(CCheckBoxPropCustom* chapter)
{
    if (chapter == nullptr || chapter->GetParent() == nullptr)
        return;
    auto* group = dynamic_cast<CCheckBoxGroupCustom*>(chapter->GetParent()->GetParent());
    if (group == nullptr)
        return;
    bool any = false;
    CBCGProp* chapters = chapter->GetParent();
    for (int c = 0; c < chapters->GetSubItemsCount(); ++c)
        if (auto* item = dynamic_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c)))
            any = any || item->IsChecked();
    group->SetChecked(any);
    group->Redraw();
    m_nSelTitle = static_cast<int>(group->GetData());
    m_nSelChapter = static_cast<int>(chapter->GetData());
    m_nSelStreamId = DvdParseStreamId(ValueOf(group->GetSubItem(kSubStream)));
    // Setting a running timer again restarts it, so of several clicks within 100 ms only the last
    // one loads the preview.
    SetTimer(TIMER_PREVIEW, 100, nullptr);
}

// Passes the title's mark down to its chapters, the opposite direction of OnChapterClicked. With
// one file per program the chapters are locked and keep their marks.
void CConvertDvdForm2::OnTitleClicked(CCheckBoxGroupCustom* title)
{
    if (title == nullptr)
        return;
    if (ValueOf(title->GetSubItem(kSubSplit)) != LoadText(IDS_DVD_SPLIT_PROGRAM)) {
        if (CBCGProp* chapters = title->GetSubItem(kSubChapters))
            for (int c = 0; c < chapters->GetSubItemsCount(); ++c)
                if (auto* item = dynamic_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))) {
                    item->SetChecked(title->IsChecked());
                    item->Redraw();
                }
    }
    // No single chapter: the preview gets the title as a whole.
    m_nSelChapter = -1;
    m_nSelTitle = static_cast<int>(title->GetData());
    m_nSelStreamId = DvdParseStreamId(ValueOf(title->GetSubItem(kSubStream)));
    SetTimer(TIMER_PREVIEW, 100, nullptr);
}

// Also marks titles that cannot be read, which does no harm to a run because ReadTitles passes
// over disabled groups. The preview selection stays as it was.
void CConvertDvdForm2::CheckAllTitles(bool checked)
{
    const CString splitChapter = LoadText(IDS_DVD_SPLIT_CHAPTER);
    for (int t = 0; t < m_titleList.GetPropertyCount(); ++t) {
        auto* group = dynamic_cast<CCheckBoxGroupCustom*>(m_titleList.GetProperty(t));
        if (group == nullptr)
            continue;
        group->SetChecked(checked);
        group->Redraw();
        if (ValueOf(group->GetSubItem(kSubSplit)) != splitChapter)
            continue;
        if (CBCGProp* chapters = group->GetSubItem(kSubChapters))
            for (int c = 0; c < chapters->GetSubItemsCount(); ++c)
                if (auto* item = dynamic_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))) {
                    item->SetChecked(checked);
                    item->Redraw();
                }
    }
    m_titleList.Invalidate();
}

void CConvertDvdForm2::PreviewTick()
{
    // A window timer repeats until it is killed; without this the preview would load again every
    // 100 ms.
    KillTimer(TIMER_PREVIEW);
    if (!m_bDvdMode || m_list.GetHead() == nullptr || m_nSelTitle < 0)
        return;
    // From here on OnValueChanged sends stream changes of this title to the player.
    m_nLoadedTitle = m_nSelTitle;
    // The kind first: the title's caption, shown at once, speaks of tracks for an audio CD.
    const CConvertInfo* info = m_list.GetHead();
    m_player.SetSourceKind(info->m_sourceKind);
    m_player.SelectDvdTitle(m_nSelChapter, info->m_strPath, m_nSelTitle);
    m_player.SelectAudioStreamById(m_nSelStreamId);
}

// Collects the user's choices from the list itself, not from m_list. Unchecked titles and chapters
// are returned too, with their flag, and the choices go out as the texts shown, which the job
// builder gets to compare in DvdRunSettings.
std::vector<DvdRunTitle> CConvertDvdForm2::ReadTitles()
{
    std::vector<DvdRunTitle> titles;
    for (int t = 0; t < m_titleList.GetPropertyCount(); ++t) {
        auto* group = dynamic_cast<CCheckBoxGroupCustom*>(m_titleList.GetProperty(t));
        if (group == nullptr || !group->IsEnabled())
            continue;   // a title that cannot be read gives no job
        DvdRunTitle title;
        // The index comes from the item, since skipped titles shift the positions: if the second
        // of three titles is unreadable, the result has two entries with the indices 0 and 2.
        title.index = static_cast<int>(group->GetData());
        title.checked = group->IsChecked();
        title.split = ValueOf(group->GetSubItem(kSubSplit));
        title.stream = ValueOf(group->GetSubItem(kSubStream));
        title.naming = ValueOf(group->GetSubItem(kSubNaming));
        if (CBCGProp* tags = group->GetSubItem(kSubTags))
            for (int i = 0; i < 5; ++i)
                title.tags[i] = ValueOf(tags->GetSubItem(i));
        group->GetTimes(&title.start, &title.stop);
        if (CBCGProp* chapters = group->GetSubItem(kSubChapters))
            for (int c = 0; c < chapters->GetSubItemsCount(); ++c)
                if (auto* item = dynamic_cast<CCheckBoxPropCustom*>(chapters->GetSubItem(c))) {
                    DvdRunChapter chapter;
                    chapter.number = static_cast<int>(item->GetData());
                    // The name as it stands in the list, with the user's edits.
                    chapter.name = item->FormatProperty();
                    chapter.checked = item->IsChecked();
                    item->GetTimes(&chapter.start, &chapter.stop);
                    title.chapters.push_back(chapter);
                }
        titles.push_back(title);
    }
    return titles;
}
