// Analysis of a DVD or an audio CD into plain records (see ConvertInfoList.h).
#include "ConvertInfoList.h"

#include <DSLibGuids.h>
#include <DSLibMediaDetector.h>

#include <memory>
#include <string>

#include "ConvertDvdCommon.h"
#include "ConvertDvdResource.h"

// Reads a DVD or an audio CD through a media detector and turns its answers into records of
// titles, chapters and audio streams. Analyze empties the list, opens the path, checks the kind of
// source, fills one CConvertInfo in two passes over the titles, and appends it only at the very
// end. The list holds raw pointers that it owns, and RemoveAll deletes them. The archive code
// writes no titles, so loading an archive does not bring them back.
IMPLEMENT_SERIAL(CConvertInfo, CObject, 1)
IMPLEMENT_SERIAL(CConvertInfoList, CObject, 1)

namespace {

constexpr DWORD kInfoTag = 40706;
constexpr DWORD kListTag = 31202;
constexpr int kTextSize = 512;

// Releases an interface when it goes.
template <class I>
struct Held {
    // Null until a query fills it, so after a failed query the destructor has nothing to release.
    I* p = nullptr;
    ~Held()
    {
        if (p != nullptr)
            p->Release();
    }
    // Meant for one fill per object: a second query through it would overwrite the pointer and
    // lose the first reference.
    void** PPV() { return reinterpret_cast<void**>(&p); }
};

// Copies text of a fixed-size record field: at most `size` bytes, ending at the first zero.
CString FieldText(const char* field, size_t size)
{
    size_t n = 0;
    // The bound is tested first, so a field filled to its last byte, with no zero in it, is not
    // read past its end.
    while (n < size && field[n] != '\0')
        ++n;
    return CString(field, static_cast<int>(n));
}

} // namespace

// Both branches must keep the same order and widths: DWORD tag, DWORD flag, string, BYTE flag. The
// titles and the source kind are not part of the archive.
void CConvertInfo::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kInfoTag << DWORD(m_bAnalysed ? 1 : 0) << m_strPath << BYTE(m_bMarked ? 1 : 0);
    } else {
        DWORD tag = 0, analysed = 0;
        BYTE marked = 0;
        ar >> tag >> analysed >> m_strPath >> marked;
        m_bAnalysed = analysed != 0;
        m_bMarked = marked != 0;
    }
}

void CConvertInfoList::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kListTag;
    } else {
        DWORD tag = 0;
        // Read to move the archive past the tag that the storing branch writes.
        ar >> tag;
    }
}

void CConvertInfoList::RemoveAll()
{
    // Each pointer leaves the list before its object is deleted, so the list does not hold a
    // dangling one.
    while (!m_list.IsEmpty())
        delete m_list.RemoveHead();
}

CString CConvertInfoList::StreamText(const DvdAudioStreamInfo& info)
{
    CString language = FieldText(info.szLanguage, sizeof info.szLanguage);
    // Only the part before the first blank is kept, so a field "en xx" gives "en".
    const int blank = language.Find(' ');
    if (blank >= 0)
        language = language.Left(blank);
    CString coding;
    switch (info.dwCodingMode) {
    case 0: coding = "ac3"; break;
    case 2: coding = "mpeg1"; break;
    case 3: coding = "mpeg2"; break;
    case 4: coding = "pcm"; break;
    case 6: coding = "dts"; break;
    // Any other mode leaves the coding empty, and the text then shows only the channel count, if
    // there is one.
    default: break;
    }
    CString channels;
    // The cast turns a count with the top bit set into a negative number, which is left out just
    // like zero.
    if (static_cast<int>(info.dwChannels) > 0)
        channels.Format("%1d", static_cast<int>(info.dwChannels));
    CString text = language;
    // Mode 0 with 6 channels gives "en (ac3 6)", an unlisted mode with 2 channels "en (2)", and
    // neither part leaves plain "en" without brackets.
    if (!coding.IsEmpty() || !channels.IsEmpty())
        text += " (" + coding + (!coding.IsEmpty() && !channels.IsEmpty() ? " " : "") + channels + ")";
    return text;
}

// What the DVD source answers for a title whose navigation data cannot be read.
constexpr HRESULT kTitleUnreadable = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);

HRESULT CConvertInfoList::Analyze(LPCSTR path)
{
    RemoveAll();

    HRESULT hr = S_OK;
    std::unique_ptr<CDSLibPlayerMediaDetector> detector(new CDSLibPlayerMediaDetector(nullptr, &hr));
    if (FAILED(hr))
        return CONVERTDVD_TRACEHR(hr);
    // Declared after the detector, as is the DVD interface below, so that on every return both are
    // released before the detector itself is deleted.
    Held<IPlayerMediaAnalyzer> analyzer;
    hr = detector->NonDelegatingQueryInterface(IID_IPlayerMediaAnalyzer, analyzer.PPV());
    if (FAILED(hr))
        return CONVERTDVD_TRACEHR(hr);

    const std::wstring widePath = CString(path).ToWide();
    hr = analyzer.p->AnalyzeW(widePath.c_str(), 0);
    if (FAILED(hr)) {
        convertdvd::ShowBox(nullptr, IDS_DVD_UNSUPPORTED_FORMAT, MB_OK);
        return CONVERTDVD_TRACEHR(hr);
    }
    GUID kind = GUID_NULL;
    hr = analyzer.p->GetSourceKind(&kind);
    if (FAILED(hr))
        return CONVERTDVD_TRACEHR(hr);
    // The analyzer may open other kinds of source too; they are turned away here with the same
    // message as a failed open.
    if (!IsEqualGUID(kind, DSLIB_SOURCEKIND_DVD) && !IsEqualGUID(kind, DSLIB_SOURCEKIND_AUDIOCD)) {
        convertdvd::ShowBox(nullptr, IDS_DVD_UNSUPPORTED_FORMAT, MB_OK);
        return CONVERTDVD_TRACEHR(E_FAIL);
    }

    std::unique_ptr<CConvertInfo> info(new CConvertInfo(path, true));
    Held<IPlayerDVDInfo> dvd;
    hr = detector->NonDelegatingQueryInterface(IID_IPlayerDVDInfo, dvd.PPV());
    if (FAILED(hr))
        return CONVERTDVD_TRACEHR(hr);
    BOOL open = FALSE;
    dvd.p->IsDvdOpen(&open);
    int titles = 0;
    hr = dvd.p->GetTitleCount(&titles);
    if (FAILED(hr))
        return CONVERTDVD_TRACEHR(hr);
    // A negative count would become a huge size in the cast below.
    if (titles < 0)
        titles = 0;
    info->m_titles.resize(static_cast<size_t>(titles));

    for (int t = 0; t < titles; ++t) {
        DvdTitleEntry& title = info->m_titles[static_cast<size_t>(t)];
        LONGLONG duration = 0;
        hr = dvd.p->GetTitleInfo(t, nullptr, &duration, nullptr);
        // Only this one code is tolerated; any other failure ends the analysis, and the
        // half-filled record is freed by its unique_ptr.
        if (hr == kTitleUnreadable) {
            // A damaged title keeps its number among the others and is shown as such.
            title.unreadable = true;
            title.duration = title.stop = title.start = 0;
            continue;
        }
        if (FAILED(hr))
            return CONVERTDVD_TRACEHR(hr);
        title.duration = duration;
        title.stop = duration;
        title.start = 0;
        int chapters = 0;
        // A failed chapter count does not end the analysis; the title simply has no chapters.
        if (FAILED(dvd.p->GetChapterCount(t, &chapters)) || chapters < 0)
            chapters = 0;
        title.chapters.resize(static_cast<size_t>(chapters));
        for (int c = 0; c < chapters; ++c) {
            DvdChapterEntry& chapter = title.chapters[static_cast<size_t>(c)];
            REFERENCE_TIME length = 0;
            if (SUCCEEDED(dvd.p->GetChapterDuration(t, c, 0, &length)))
                chapter.stop = length;
            chapter.start = 0;
            char itemText[kTextSize] = "";
            char subItemText[kTextSize] = "";
            int itemLength = 0, subItemLength = 0;
            DWORD language = 0;
            if (SUCCEEDED(dvd.p->GetTextItem(t, c, &language, itemText, kTextSize, &itemLength, subItemText, kTextSize,
                                             &subItemLength))) {
                // Ends both texts inside their buffers even if the source filled them completely.
                itemText[kTextSize - 1] = '\0';
                subItemText[kTextSize - 1] = '\0';
                // The sub-item text wins over the item text; with both empty the name stays empty.
                if (subItemText[0] != '\0')
                    chapter.name = subItemText;
                else if (itemText[0] != '\0')
                    chapter.name = itemText;
            }
        }
    }

    // This pass also covers the unreadable titles, so they too get at least the "---" text.
    for (int t = 0; t < titles; ++t) {
        DvdTitleEntry& title = info->m_titles[static_cast<size_t>(t)];
        int streams = 0;
        if (FAILED(dvd.p->GetAudioStreamCount(t, &streams)) || streams < 0)
            streams = 0;
        title.audioStreams.resize(static_cast<size_t>(streams));
        for (int s = 0; s < streams; ++s) {
            DvdAudioStreamInfo& stream = title.audioStreams[static_cast<size_t>(s)];
            stream = DvdAudioStreamInfo{};
            // Set after the reset above, which would otherwise overwrite it.
            stream.dwSize = sizeof stream;
            if (FAILED(dvd.p->GetAudioStreamInfo(t, s, &stream)))
                continue;
            const int id = static_cast<int>(stream.dwStreamId);
            // A skipped stream stays in audioStreams, so the indexes differ: with ids 0x80, 0x89,
            // 0x81, text 1 belongs to audioStreams[2].
            if (!IsListedStreamId(id))
                continue;
            title.streamTexts.Add(StreamText(stream));
            title.streamIds.push_back(id);
        }
        // The placeholder has no partner in streamIds, which is empty in this case; check its size
        // before indexing it by a text's position.
        if (title.streamTexts.IsEmpty())
            title.streamTexts.Add("---");
    }

    info->m_sourceKind = kind;
    // Ownership passes from the unique_ptr to the list.
    m_list.AddTail(info.release());
    return S_OK;
}
