// What the analysis of a DVD or an audio CD found, as plain records: the titles with their
// durations, each title's chapters with durations and names, and its audio streams with a
// display text and a stream id. The page's title list and the conversion run work only from
// these records; the list is filled anew by every analysis.
#pragma once

#include <afxwin.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include <DvdStreamInfo.h>

#include <vector>

// An array of strings that can be copied.
class CStringArrayEx : public CStringArray {
public:
    CStringArrayEx() = default;
    CStringArrayEx(const CStringArrayEx& other) : CStringArray() { Copy(other); }
    CStringArrayEx& operator=(const CStringArrayEx& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
};

// One chapter (an audio CD's track): its length and the name the disc's text data gives it.
struct DvdChapterEntry {
    LONGLONG start = 0;   // always 0
    LONGLONG stop = 0;    // the chapter's duration, 100-ns units
    CString name;
};

// One title.
struct DvdTitleEntry {
    // The invalid-time mark the duration starts with.
    static constexpr LONGLONG kInvalidTime = (LONGLONG(0x7FFFFFFF) << 32) | 0xFFFFFFFF;

    std::vector<DvdAudioStreamInfo> audioStreams;   // all the source reports
    CStringArrayEx streamTexts;                     // one per listed stream, or just "---"
    std::vector<int> streamIds;                     // parallel to the texts
    LONGLONG start = 0;
    LONGLONG stop = 0;                              // the title's duration
    LONGLONG duration = kInvalidTime;
    std::vector<DvdChapterEntry> chapters;
    bool unreadable = false;                        // its navigation data cannot be read
};

// One analysed source.
class CConvertInfo : public CObject {
    DECLARE_SERIAL(CConvertInfo)
public:
    CConvertInfo() = default;
    explicit CConvertInfo(LPCSTR path, bool analysed = false) : m_strPath(path), m_bAnalysed(analysed) {}

    void Serialize(CArchive& ar) override;

    CString m_strPath;            // as the user gave it (drive root or folder)
    bool m_bMarked = false;       // archived only
    bool m_bAnalysed = false;
    std::vector<DvdTitleEntry> m_titles;
    GUID m_sourceKind = GUID_NULL;   // the DVD source's or the audio CD source's class
};

class CConvertInfoList : public CObject {
    DECLARE_SERIAL(CConvertInfoList)
public:
    CConvertInfoList() : m_list(10) {}
    ~CConvertInfoList() override { RemoveAll(); }
    CConvertInfoList(const CConvertInfoList&) = delete;
    CConvertInfoList& operator=(const CConvertInfoList&) = delete;

    void Serialize(CArchive& ar) override;

    // Replaces the content with the analysis of the path; 0 on success. An unsupported
    // medium (also a DVD-VR disc) shows "Nicht unterstütztes Datenformat." and fails; every
    // failure leaves the list empty.
    HRESULT Analyze(LPCSTR path);

    INT_PTR GetCount() const { return m_list.GetCount(); }
    BOOL IsEmpty() const { return m_list.IsEmpty(); }
    CConvertInfo* GetHead() const { return m_list.IsEmpty() ? nullptr : m_list.GetHead(); }
    // Deletes every element.
    void RemoveAll();

    // The display text of one audio stream ("en (ac3 6)").
    static CString StreamText(const DvdAudioStreamInfo& info);
    // Stream ids that are not listed (0x89 to 0x8F).
    static bool IsListedStreamId(int id) { return id < 0x89 || id > 0x8F; }

private:
    CTypedPtrList<CObList, CConvertInfo*> m_list;
};
