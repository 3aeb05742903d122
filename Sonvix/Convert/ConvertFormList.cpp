// The conversion page's file list (see ConvertForm.h): adding files with their stream
// information, showing, removing and moving entries, dropping files, dragging rows out,
// keys and the context menu.
#include "ConvertForm.h"

#include <BCGPopupMenu.h>
#include <BCGWorkspace.h>
#include <shlwapi.h>

#include <algorithm>

#include "ConvertRates.h"
#include "ConvertResource.h"
#include "DSLibAudioEncoder.h"
#include "DSLibFileTags.h"
#include "DSLibWaveFormatTagTable.h"
#include "KWFAppUtil.h"
#include "KWFBrowseForFilesDlg.h"
#include "KWFChooserUtil.h"
#include "KWFTimeUtil.h"
#include "SonvixResource.h"
#include "VAVHelper.h"

namespace {

// Builds the entries in m_items and mirrors them in the list control, where row i shows
// m_items[i]. AddFile gathers a file's data through ReadFileInfo: a trial opening, the media
// library, then the file's own tags. It does not touch the control, so the add and drop handlers
// take in a whole batch and call FillList once. Removing and moving also change m_items first and
// rebuild the rows from it. A drag runs from OnListBeginDrag over the mouse moves to EndDrag,
// which removes the selected rows if the button was released outside the list.
CString Text(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// The last 128 bytes of the file; false when it cannot be read or is shorter.
bool ReadTail(LPCSTR path, BYTE (&tail)[128])
{
    // The sharing flags let a file be read that another program has open for writing, as long as
    // that program allows readers.
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {}, at = {};
    DWORD read = 0;
    at.QuadPart = -128;
    // The size is tested before the seek, as a shorter file has no position 128 bytes before its
    // end. In a file of 1000 bytes the read starts at 872. A read that returns fewer bytes counts
    // as failure.
    const bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart >= 128 &&
                    ::SetFilePointerEx(file, at, nullptr, FILE_END) && ::ReadFile(file, tail, 128, &read, nullptr) &&
                    read == 128;
    ::CloseHandle(file);
    return ok;
}

// Turns a null string into an empty one. The BSTR stays the caller's to free.
CString Narrow(BSTR text)
{
    return text ? CString(text) : CString();
}

// What the format object (the reader a run decodes the file with) finds in the file.
struct SourceProbe {
    // Starts as a failure, so a probe that ends before the file is opened needs no further
    // marking.
    HRESULT result = E_FAIL;   // S_OK: it opened the file
    long rate = 0;
    long channels = 0;
    long seconds = 0;          // whole seconds, rounded up; 0 when not known
    CString name;              // its format name, before the layout
};

// Opens the file with a format object of its own and closes it again, so m_input, which decodes
// during a run, is not touched when files are added meanwhile. Errors come back in the result;
// nothing here relies on exceptions.
SourceProbe ProbeSource(LPCSTR path)
{
    SourceProbe probe;
    IUnknown* object = nullptr;
    if (FAILED(VAVHelper::CreateObject(CLSID_VavFormat, IID_IVavFormat, CLSCTX_INPROC_SERVER,
                                       reinterpret_cast<void**>(&object))))
        return probe;
    const VAVBstr wide{CString(path)};
    HRESULT hr = VavCallSlot(object, VAV_FMT_OPEN_SOURCE, wide.text, 0L, 1L);
    // Preset to failed, so that a state call which writes nothing is not taken for success.
    long state = VAV_FMT_FAILED;
    VavCallSlot(object, VAV_FMT_STATE, &state);
    // Both are needed: the open call can succeed while the state says that the file cannot be
    // decoded.
    if (SUCCEEDED(hr) && state == VAV_FMT_READY) {
        VavCallSlot(object, VAV_FMT_RATE, &probe.rate);
        VavCallSlot(object, VAV_FMT_CHANNELS, &probe.channels);
        VavCallSlot(object, VAV_FMT_LENGTH, &probe.seconds);
        BSTR name = nullptr;
        if (SUCCEEDED(VavCallSlot(object, VAV_FMT_NAME, &name)) && name) {
            probe.name = CString(name);
            // Cuts the name at its first comma: "ABC, stereo" would become "ABC". A name without a
            // comma, or with one at the very start, stays whole.
            const int comma = probe.name.Find(',');
            if (comma > 0)
                probe.name = probe.name.Left(comma);
        }
        ::SysFreeString(name);
        // A file that opens but reports no rate or no channels counts as failed, so ReadFileInfo
        // shows no values for it.
        probe.result = probe.rate > 0 && probe.channels > 0 ? S_OK : E_FAIL;
    } else {
        // The open call's own error comes first. A missing decoder gets a code of its own because
        // ReadFileInfo still asks the library about such a file; other states become E_FAIL.
        probe.result = FAILED(hr) ? hr : state == VAV_FMT_NO_CODEC ? VAV_E_NO_DECODER : E_FAIL;
    }
    // Reached after success and failure alike, so the file is closed and the object released on
    // both paths.
    VavCallSlot(object, VAV_FMT_CLOSE);
    object->Release();
    return probe;
}

// Converts by way of UTF-16, since Windows has no direct conversion. Characters that the ANSI code
// page lacks are replaced.
CString Utf8ToAnsi(const std::string& text)
{
    if (text.empty())
        return CString();
    // The first call only measures. As the length is passed, no terminator is counted: the two
    // bytes of "é" give 1. Where nothing can be converted, the result is an empty string.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return CString(wide.c_str());
}

// The tags the file itself holds (ID3 version 1 and 2, Vorbis comments), texts in UTF-8.
dslibtags::TagTexts ReadOwnTags(LPCSTR path, const BYTE (&tail)[128], bool hasTail)
{
    dslibtags::TagTexts tags;
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return tags;
    // Only the start of the file is read. A failed read counts as zero bytes, and the buffer is
    // cut to what arrived, so the parsers below do not see the zero filling as file content.
    std::vector<uint8_t> head(dslibtags::kHeadBytes);
    DWORD got = 0;
    if (!::ReadFile(file, head.data(), DWORD(head.size()), &got, nullptr))
        got = 0;
    ::CloseHandle(file);
    head.resize(got);
    // Vorbis comments settle the matter; the ID3 tags are looked at only when there are none.
    if (dslibtags::ReadVorbisComments(head.data(), head.size(), &tags))
        return tags;
    if (hasTail)
        dslibtags::ReadId3v1(tail, sizeof tail, &tags);
    // A version 2 tag's fields win over version 1's.
    dslibtags::TagTexts v2;
    if (dslibtags::ReadId3v2(head.data(), head.size(), &v2)) {
        // Filled fields replace version 1's, and empty ones leave them alone: with title "A" and
        // author "B" in version 1 and only the title "C" in version 2, the result is "C" by "B".
        for (auto [from, to] : {std::pair{&v2.title, &tags.title}, {&v2.author, &tags.author}, {&v2.album, &tags.album}})
            if (!from->empty())
                *to = *from;
    }
    return tags;
}

} // namespace

// Needs m_infoEncoder to exist and audio->size to be set; ReadFileInfo sees to both. The result
// speaks for the stream information only: author and title may be filled in even when it is false.
bool CConvertForm::ReadLibraryInfo(ConvertItem& item, MediaAudioStreamInfo* audio)
{
    // One element less than the buffer holds is offered for writing, so the last one keeps its
    // zero.
    WCHAR wide[MAX_PATH * 2] = {};
    ::MultiByteToWideChar(CP_ACP, 0, item.path, -1, wide, MAX_PATH * 2 - 1);
    m_infoEncoder->SetSourceFile(wide);
    bool listed = false;
    IDSLibSourceMediaInfo* info = nullptr;
    if (SUCCEEDED(
            m_infoEncoder->NonDelegatingQueryInterface(IID_IDSLibSourceMediaInfo, reinterpret_cast<void**>(&info)))) {
        // A stream without a format tag or a sample rate counts as not listed, and ReadFileInfo
        // then builds the values from its probe.
        listed = SUCCEEDED(info->GetAudioStreamInfo(0, audio)) && audio->formatTag != 0 && audio->samplesPerSec > 0;
        // The query gave out a counted reference, which is returned as soon as the values are
        // copied.
        info->Release();
    }
    IAMMediaContent* content = nullptr;
    if (SUCCEEDED(
            m_infoEncoder->NonDelegatingQueryInterface(IID_IAMMediaContent, reinterpret_cast<void**>(&content)))) {
        BSTR text = nullptr;
        if (SUCCEEDED(content->get_AuthorName(&text)) && text)
            item.author = Narrow(text);
        ::SysFreeString(text);
        // The pointer has just been freed. Without the reset, a failing get_Title that leaves it
        // unchanged would cause a second free of the same string.
        text = nullptr;
        if (SUCCEEDED(content->get_Title(&text)) && text)
            item.title = Narrow(text);
        ::SysFreeString(text);
        content->Release();
    }
    return listed;
}

// Lower-cases both sides, so "Song.MP3" is looked up as ".mp3".
bool CConvertForm::AcceptsDroppedFile(LPCSTR path)
{
    if (!path)
        return false;
    CString ext = ::PathFindExtensionA(path);
    // A name that ends in a dot has "." as its extension, which the substring search below would
    // find in a list of extensions.
    if (ext.IsEmpty() || ext == ".")
        return false;
    ext.MakeLower();
    CString list = Text(IDS_CONV_EXTENSIONS);
    list.MakeLower();
    return list.Find(ext) >= 0;
}

// Fills an entry from three sources in order of trust: the probe decides whether the file has
// usable audio, the library adds the format tag, the bitrate and an exact duration, and the file's
// own tags fill the texts still empty. When neither of the first two gives stream values, those
// columns stay empty, but the entry is kept.
void CConvertForm::ReadFileInfo(ConvertItem& item)
{
    item.hasTail = ReadTail(item.path, item.tail);
    // The values shown are those the reader that converts the file confirms: a file it finds
    // no audio in (random bytes, a damaged header) shows none, whatever its first bytes seemed
    // to say, and the library is not asked about it at all (its graphs would take their time
    // over the damage for nothing); layout and length come from what the reader reads (a
    // cut-off file has the length it holds). A file it has no decoder for keeps what the
    // library read of it.
    const SourceProbe probe = ProbeSource(item.path);
    MediaAudioStreamInfo audio = {};
    audio.size = sizeof audio;
    bool listed = false;
    if (SUCCEEDED(probe.result) || probe.result == VAV_E_NO_DECODER) {
        if (!m_infoEncoder) {
            HRESULT hr = E_FAIL;
            try {
                m_infoEncoder = new CDSLibAudioEncoder(&hr, &m_statistics, &m_result);
            } catch (bad_hresult* e) {
                // The exception is thrown as a pointer, so the handler has to delete it. Without
                // an encoder, listed stays false and the probe's values are used.
                delete e;
                m_infoEncoder = nullptr;
            }
        }
        if (m_infoEncoder)
            listed = ReadLibraryInfo(item, &audio);
    }
    if (SUCCEEDED(probe.result)) {
        if (!listed) {
            // A query that did not count as listed may still have written some fields; they are
            // cleared before the probe's values go in.
            audio = {};
            audio.formatTag = 0;
            // The stream's bitrate from its size over its length.
            WIN32_FILE_ATTRIBUTE_DATA a = {};
            // For example, 4,800,000 bytes over 200 seconds give 24,000 bytes per second, shown as
            // 192 kBits/s. When the length is not known the division is skipped and the rate stays
            // 0.
            if (probe.seconds > 0 && ::GetFileAttributesExA(item.path, GetFileExInfoStandard, &a))
                audio.avgBytesPerSec =
                    DWORD(((ULONGLONG(a.nFileSizeHigh) << 32) | a.nFileSizeLow) / ULONGLONG(probe.seconds));
            item.format = probe.name;
            listed = true;
        }
        // The reader's channels and rate replace the library's. Its length is rounded up, so a
        // library duration counts as agreeing when it lies at most one second below: with 201 from
        // the reader, 200.4 stays, while 150 or 230 gives way to 201. If the reader knows no
        // length, the library's stays.
        audio.channels = WORD(probe.channels);
        audio.samplesPerSec = DWORD(probe.rate);
        // The library's duration where it agrees with the reader's (it is exact), else the reader's.
        if (probe.seconds > 0 && (audio.durationSeconds <= 0 || audio.durationSeconds > probe.seconds ||
                                  audio.durationSeconds < probe.seconds - 1))
            audio.durationSeconds = probe.seconds;
    }
    if (listed) {
        // A tag the table has no name for gives way to the name of the reader that converts
        // the file.
        const bool named = LookupWaveFormatTag(audio.formatTag).tag == audio.formatTag;
        // A tag counts as named only if the table entry found carries that very tag. Tag 0 matches
        // neither branch, so the reader's name set above for a file the library did not list is
        // kept.
        if (audio.formatTag != 0 && !named && SUCCEEDED(probe.result))
            item.format = probe.name;
        else if (audio.formatTag != 0)
            item.format = WaveFormatTagTable::GetName(audio.formatTag);
        FormatTimeSpan(item.length, SecondsToTime100ns(audio.durationSeconds), 3);
        item.channels.Format("%d", audio.channels);
        // Only one or two channels get a word beside the number: "2" is followed by the word for
        // stereo, while "6" stands alone.
        if (audio.channels == 1 || audio.channels == 2)
            item.channels += " (" + Text(audio.channels == 1 ? IDS_MONO : IDS_STEREO) + ")";
        item.sampleRate = convertrates::RateText(int(audio.samplesPerSec));
        // Widened to 64 bits before multiplying, as eight times a large byte rate would not fit
        // into 32 bits.
        item.bitrate.Format("%d kBits/s", int(ULONGLONG(audio.avgBytesPerSec) * 8 / 1000));
    }
    // Tags the library did not give (it reads no Vorbis comments without its Ogg module), and
    // the album, which it does not give at all.
    const dslibtags::TagTexts own = ReadOwnTags(item.path, item.tail, item.hasTail);
    // The library's texts have priority; the file's own are used only for fields it left empty.
    if (item.author.IsEmpty())
        item.author = Utf8ToAnsi(own.author);
    if (item.title.IsEmpty())
        item.title = Utf8ToAnsi(own.title);
    item.album = Utf8ToAnsi(own.album);
}

void CConvertForm::AddFile(LPCSTR path)
{
    ConvertItem item;
    item.path = path;
    // Each entry gets a new number, so the same path added twice makes two entries that can be
    // told apart, and a number is not given out again after its entry is removed.
    item.id = m_nextId++;
    ReadFileInfo(item);
    m_items.push_back(item);
    // ReadFileInfo creates the encoder when it needs one. It is dropped after each file, so the
    // next one does not meet the state left by this one.
    delete m_infoEncoder;
    m_infoEncoder = nullptr;
}

// Rebuilds all rows from m_items, which puts row numbers and vector indexes back in step.
// Selection and focus go with the old rows, so callers that need them set them again afterwards.
// Without a list window only the rows are skipped: the entries stay in m_items.
void CConvertForm::FillList()
{
    if (!m_list.m_hWnd)
        return;
    // Drawing is off during the rebuild so that the single steps do not show. Nothing was painted
    // meanwhile, hence the Invalidate after it is switched on again.
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const ConvertItem& e = m_items[i];
        const int row = m_list.InsertItem(int(i), "");
        if (row < 0)
            continue;
        // The picture follows from the stored status alone: a text means failed, no text means
        // waiting.
        m_list.SetItemImage(0, row, e.status.IsEmpty() ? IMAGE_WAITING : IMAGE_FAILED);
        m_list.SetItemText(0, row, e.status);
        m_list.SetItemText(1, row, e.path);
        m_list.SetCompactPath(1, row, TRUE);
        const CString* texts[] = {&e.format, &e.author, &e.title, &e.length, &e.channels, &e.sampleRate, &e.bitrate};
        // The texts stand in column order from column 2 on, so the bitrate, the last at index 6,
        // lands in column 8.
        for (int c = 0; c < 7; ++c)
            m_list.SetItemText(c + 2, row, *texts[c]);
    }
    FitStatusColumn();
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

// Finds the entry by its id because a run works on copies, and rows may have been moved or removed
// since it started. An entry that is gone is passed over. The text is also kept in m_items, so it
// survives the next FillList.
void CConvertForm::SetRowStatus(uint64_t id, const CString& text)
{
    for (ConvertItem& item : m_items)
        if (item.id == id)
            item.status = text;
    const int row = RowOfItem(id);
    if (row >= 0 && m_list.m_hWnd) {
        m_list.SetItemText(0, row, text);
        FitStatusColumn();
    }
}

void CConvertForm::FitStatusColumn()
{
    // The picture alone, or as wide as the longest reason beside it.
    if (!m_list.m_hWnd)
        return;
    int width = kStatusColumnWidth;
    // Looks at all entries, so the column also shrinks again once the longest reason is gone. A
    // text of 100 pixels and a 16 pixel icon give 148.
    for (const ConvertItem& item : m_items)
        if (!item.status.IsEmpty())
            width = std::max(width, StringWidth(m_list, item.status) + ::GetSystemMetrics(SM_CXSMICON) + 32);
    // An equal width is not set again, which saves a needless repaint.
    if (m_list.GetColumnWidth(0) != width)
        m_list.SetColumnWidth(0, width);
}

// Returns the row numbers in ascending order, or none when the list has no window.
std::vector<int> CConvertForm::SelectedRows() const
{
    std::vector<int> rows;
    if (!m_list.m_hWnd)
        return rows;
    // The search starts after the row given, so -1 includes row 0 and each hit is the start for
    // the next.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

// The vector index serves as the row number, which holds as long as each change to the order is
// followed by FillList. Returns -1 for an entry that has been removed.
int CConvertForm::RowOfItem(uint64_t id) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return int(i);
    return -1;
}

// Marks first and erases afterwards, because erasing one entry at a time would shift the row
// numbers still to come. With rows 1 and 2 of A, B, C, D selected, B and C are marked and A, D
// remain. A run in progress has its own copies and is not affected.
void CConvertForm::RemoveSelected()
{
    for (int row : SelectedRows())
        if (row < int(m_items.size()))
            m_items[size_t(row)].deleteMark = 1;
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(), [](const ConvertItem& e) { return e.deleteMark != 0; }),
                  m_items.end());
    FillList();
    // The rebuild has dropped the focus; the first row gets it, unless the list is now empty.
    if (!m_items.empty()) {
        m_list.SelectItem(0, FALSE);
        m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    }
}

// Moves one entry, the one at the selection mark, by swapping it with its neighbour.
void CConvertForm::MoveSelected(int delta)
{
    const int mark = m_list.GetSelectionMark();
    const int count = int(m_items.size());
    // Covers a missing mark and both ends: of three entries, row 0 cannot go to -1, nor row 2 to
    // 3.
    if (count < 2 || mark < 0 || mark >= count || mark + delta < 0 || mark + delta >= count)
        return;
    std::swap(m_items[size_t(mark)], m_items[size_t(mark + delta)]);
    FillList();
    m_list.SelectItem(mark + delta, TRUE);
    // The rebuild has lost the mark. Putting it on the new row lets a second press move the same
    // entry on.
    m_list.SetSelectionMark(mark + delta);
    m_list.SetItemState(mark + delta, LVIS_FOCUSED, LVIS_FOCUSED);
}

void CConvertForm::OnAddFiles()
{
    CKwfBrowseForFilesDlg dlg(Text(IDS_CONV_EXTENSIONS), this, 0, IDD_CONVERT_FORM);
    // Cancelling leaves the list as it was, with its selection.
    if (dlg.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    for (INT_PTR i = 0; i < dlg.m_results.GetSize(); ++i)
        AddFile(dlg.m_results[i]);
    FillList();
}

void CConvertForm::OnRemoveFiles() { RemoveSelected(); }
void CConvertForm::OnMoveUp() { MoveSelected(-1); }
void CConvertForm::OnMoveDown() { MoveSelected(1); }

LRESULT CConvertForm::OnFilesDropped(WPARAM wParam, LPARAM)
{
    auto* target = reinterpret_cast<CKWFFileDropTarget*>(wParam);
    // The message carries a pointer to the sender. Only the page's own drop target is accepted,
    // and the pointer is compared before its file list is read.
    if (!target || target != m_dropTarget)
        return 0;
    CWaitCursor wait;
    for (INT_PTR i = 0; i < target->m_files.GetSize(); ++i)
        AddFile(target->m_files[i]);
    FillList();
    return 0;
}

void CConvertForm::OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* key = reinterpret_cast<NMLVKEYDOWN*>(pNMHDR);
    if (key->wVKey == VK_DELETE)
        RemoveSelected();
    else if (key->wVKey == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000) && ::GetFocus() == m_list.m_hWnd)
        SelectAllListItems(m_list);
}

void CConvertForm::OnListRightClick(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_FILE_LIST_MENU));
    if (!menu)
        return;
    // The submenu belongs to the loaded menu and goes with it in DestroyMenu, so it is not
    // destroyed separately.
    HMENU popup = ::GetSubMenu(menu, 0);
    const size_t selected = SelectedRows().size();
    ::EnableMenuItem(popup, ID_FILES_REMOVE, MF_BYCOMMAND | (selected == 0 ? MF_GRAYED : MF_ENABLED));
    // Moving works on a single entry, so both commands need exactly one selected row, whereas
    // removing accepts one or more.
    for (UINT id : {UINT(ID_FILES_UP), UINT(ID_FILES_DOWN)})
        ::EnableMenuItem(popup, id, MF_BYCOMMAND | (selected == 1 ? MF_ENABLED : MF_GRAYED));
    CPoint point;
    ::GetCursorPos(&point);
    // Either way the page receives the chosen command, and its message map leads to the same
    // handlers as the toolbar. Without a menu manager the plain Windows menu is shown.
    if (g_pContextMenuManager) {
        CBCGPopupMenu::SetForceShadow(TRUE);
        g_pContextMenuManager->ShowPopupMenu(popup, point.x, point.y, this, TRUE);
    } else {
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
    }
    ::DestroyMenu(menu);
}

// ---- dragging rows out of the list ----------------------------------------------------------

void CConvertForm::OnListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    // The picture doubles as the sign of a running drag, so a second start is ignored until
    // EndDrag has cleared it.
    if (m_dragImage)
        return;
    const auto* pnm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    CPoint topLeft(0, 0);
    m_dragImage = CreateListDragImage(&m_list, &topLeft);
    if (!m_dragImage)
        return;
    const int first = m_list.GetNextItem(-1, LVNI_SELECTED);
    CRect rowRect;
    CPoint offset(0, 0);
    // The hot spot is where the mouse took hold, measured from the first selected row: a press at
    // (50, 70) on a row starting at (0, 54) gives (50, 16). If no row is found, it stays at the
    // picture's corner.
    if (first >= 0 && m_list.GetItemRect(first, &rowRect, LVIR_BOUNDS))
        offset = CPoint(pnm->ptAction.x - rowRect.left, pnm->ptAction.y - rowRect.top);
    m_dragging = true;
    // With the capture, the page also gets the mouse moves and the release that happen outside its
    // window.
    SetCapture();
    m_dragImage->BeginDrag(0, offset);
    CPoint screen = pnm->ptAction;
    // The notification gives the point relative to the list, but DragEnter without a window
    // expects screen coordinates.
    m_list.ClientToScreen(&screen);
    CImageList::DragEnter(nullptr, screen);
}

void CConvertForm::OnMouseMove(UINT nFlags, CPoint point)
{
    // Without a drag picture this is an ordinary mouse move for the base class.
    if (!m_dragImage) {
        CVixFormView::OnMouseMove(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CImageList::DragMove(screen);
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is set on each
    // move: the list's own over the list, the remove cursor elsewhere.
    if (listRect.PtInRect(screen))
        ::SetCursor(reinterpret_cast<HCURSOR>(::GetClassLongPtrA(m_list.m_hWnd, GCLP_HCURSOR)));
    else if (m_removeCursor)
        ::SetCursor(m_removeCursor);
}

void CConvertForm::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_dragImage) {
        CVixFormView::OnLButtonUp(nFlags, point);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    // The test uses the list's whole window, header and scroll bars included; a release there ends
    // the drag and keeps the rows.
    EndDrag(!listRect.PtInRect(screen));
}

void CConvertForm::OnCaptureChanged(CWnd* pWnd)
{
    // Another window has taken the capture, so the release would no longer arrive here. The drag
    // is given up and the rows stay.
    if (m_dragImage && pWnd != this)
        EndDrag(false);
    CVixFormView::OnCaptureChanged(pWnd);
}

// The one place where a drag ends, whether by release, loss of the capture or destruction of the
// page. Without a drag it does nothing, so OnDestroy can call it unconditionally.
void CConvertForm::EndDrag(bool removeRows)
{
    if (!m_dragImage || !m_dragging)
        return;
    // That nested call comes while m_dragImage is still set; the cleared flag makes it return at
    // the top instead of ending the drag a second time.
    m_dragging = false;   // ReleaseCapture below comes back through OnCaptureChanged
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    // After a loss of the capture it already belongs to another window and must not be released.
    if (GetCapture() == this)
        ::ReleaseCapture();
    delete m_dragImage;
    m_dragImage = nullptr;
    // Comes last, when picture and capture are gone, since it rebuilds the list.
    if (removeRows)
        RemoveSelected();
}
