// The conversion run's jobs (see DvdJobBuilder.h).
#include "DvdJobBuilder.h"

#include <DSLibGuids.h>

#include <cctype>
#include <cstring>

#include "ConvertDvdCommon.h"
#include "KWFApp.h"
#include "KWFAppUtil.h"
#include "KWFFileTool.h"

namespace {

// Turns the checked titles or chapters of a run into audio jobs, each with tags, format, one
// source segment and an output path. BuildDvdJobs walks the titles and, for each file wanted,
// builds a name from the tags, makes it unique within the run, checks stream and length, and lets
// JobMaker reserve a path and append the job. CDvdRunNames is the state shared by all jobs: it
// remembers names and paths until Clear, also across several calls. Items that get no file for
// want of a stream, length or free path go to the optional skipped list.
const char kTagKeys[5][8] = {"title", "artist", "album", "year", "comment"};

bool IsHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Blanks, "-" and "\" off both ends.
CString TrimEnds(CString name)
{
    name.Trim(" -\\");
    return name;
}

// Splits at backslashes and joins the elements that may stand in a path below a folder:
// no empty, "." or ".." element; a folder's name without trailing dots and blanks (the
// system drops them, and a name of dots alone would be the folder above).
CString SafeElements(const CString& name)
{
    CStringArray parts;
    int start = 0;
    // Runs one step past the last character so that the final element is added too; the length
    // test comes first, so that position is not read as a character.
    for (int i = 0; i <= name.GetLength(); ++i) {
        if (i == name.GetLength() || name[i] == '\\') {
            parts.Add(name.Mid(start, i - start));
            start = i + 1;
        }
    }
    CString out;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        CString element = parts[i];
        if (element == "." || element == "..")
            continue;
        // Only folders are trimmed, as the last element still gets an extension: "A..\.\01-Song."
        // becomes "A\01-Song.".
        if (i + 1 < parts.GetSize())
            element.TrimRight(". ");
        if (element.IsEmpty())
            continue;
        if (!out.IsEmpty())
            out += '\\';
        out += element;
    }
    return out;
}

CString StripTrailingBackslashes(CString path)
{
    // Lets the caller add its own separator: "D:\" becomes "D:" and then "D:\name", not
    // "D:\\name".
    path.TrimRight('\\');
    return path;
}

// The path with "(n)" before its extension.
CString Numbered(const CString& path, int n)
{
    const int slash = path.ReverseFind('\\');
    const int dot = path.ReverseFind('.');
    CString number;
    number.Format("(%d)", n);
    // A dot before the last backslash belongs to a folder: "C:\a.b\song" becomes "C:\a.b\song(1)",
    // while "C:\a\song.x" becomes "C:\a\song(1).x".
    if (dot > slash)
        return path.Left(dot) + number + path.Mid(dot);
    return path + number;
}

} // namespace

// Reads the hexadecimal number in the last pair of brackets, with or without "0x": "(0x80)" gives
// 8, then 8 * 16 + 0 = 128. Returns 0 when there is no such number, which WantsStream takes as no
// stream.
int DvdParseStreamId(LPCSTR value)
{
    if (value == nullptr)
        return 0;
    const CString text = value;
    const int open = text.ReverseFind('(');
    const int close = text.ReverseFind(')');
    if (open < 0 || close < 0 || close <= open + 1)
        return 0;
    CString inner = text.Mid(open + 1, close - open - 1);
    inner.Trim();
    inner.MakeUpper();
    if (inner.Left(2) == "0X")
        inner = inner.Mid(2);
    int id = 0;
    // Stops at the first character that is not a hex digit. The text is upper case by now, so the
    // digit arithmetic needs only 'A' to 'F'.
    for (int i = 0; i < inner.GetLength() && IsHexDigit(inner[i]); ++i) {
        const char c = inner[i];
        id = id * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
        // Checked after every digit, so the product above cannot overflow an int.
        if (id > 0xFFFFFF)
            return 0;   // no stream id is that long
    }
    return id;
}

CString DvdCleanNameElement(LPCSTR text)
{
    CString out = text;
    for (int i = 0; i < out.GetLength(); ++i) {
        // As a signed char, a letter above 0x7F would be negative and be taken for a control
        // character below.
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // Replacing the backslash keeps a tag from adding folder levels. Dots pass through here;
        // SafeElements deals with "." and "..".
        if (c < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr)
            out.SetAt(i, '_');
    }
    return out;
}

// Picks the pattern by comparing the naming text with the four given ones; a text that matches
// none gives an empty name. Number 7 is written "07", number 120 stays "120".
CString DvdOutputName(const CString& naming, const CString namingTexts[4], LPCSTR title, LPCSTR artist, LPCSTR album,
                      int number)
{
    const CString t = DvdCleanNameElement(title), a = DvdCleanNameElement(artist), b = DvdCleanNameElement(album);
    CString name;
    if (naming == namingTexts[0])
        name.Format("%s\\%s\\%02d-%s", (LPCSTR)a, (LPCSTR)b, number, (LPCSTR)t);
    else if (naming == namingTexts[1])
        name.Format("%s\\%s-%02d-%s", (LPCSTR)a, (LPCSTR)b, number, (LPCSTR)t);
    else if (naming == namingTexts[2])
        name.Format("%s-%s\\%02d-%s", (LPCSTR)a, (LPCSTR)b, number, (LPCSTR)t);
    else if (naming == namingTexts[3])
        name.Format("%s\\%02d-%s-%s", (LPCSTR)b, number, (LPCSTR)t, (LPCSTR)a);
    // The first trim removes separators left by empty tags: without artist and album, "\\01-Song"
    // becomes "01-Song". The second is needed when SafeElements drops an element: "..\-01-Song"
    // becomes "-01-Song" and then "01-Song".
    return TrimEnds(SafeElements(TrimEnds(name)));
}

void CDvdRunNames::Clear()
{
    m_names.RemoveAll();
    m_paths.RemoveAll();
}

CString CDvdRunNames::MakeUnique(const CString& name)
{
    // Ignores case, as Windows file names do.
    auto used = [this](const CString& candidate) {
        for (INT_PTR i = 0; i < m_names.GetSize(); ++i)
            if (m_names[i].CompareNoCase(candidate) == 0)
                return true;
        return false;
    };
    CString unique = name;
    // Numbers from the original name each time, so a third "Song" becomes "Song(3)" and not
    // "Song(2)(3)".
    for (int n = 2; used(unique); ++n)
        unique.Format("%s(%d)", (LPCSTR)name, n);
    // An empty name is not remembered, so it comes back empty each time instead of as "(2)".
    if (!unique.IsEmpty())
        m_names.Add(unique);
    return unique;
}

// Finds a path that neither exists on disk nor was given to an earlier job, and remembers it. The
// caller's path changes only on success.
bool CDvdRunNames::ReservePath(CString& path)
{
    auto taken = [this](const CString& candidate) {
        // The disk is asked again for each numbered candidate, since those do not come from
        // MakeUniqueFileName.
        if (FileExists(candidate))
            return true;
        for (INT_PTR i = 0; i < m_paths.GetSize(); ++i)
            if (m_paths[i].CompareNoCase(candidate) == 0)
                return true;
        return false;
    };
    CString candidate = path;
    if (FAILED(CKWFFileTool::MakeUniqueFileName(candidate, 1000, "(%d)")))
        return false;
    // A name the disc had free may be one an earlier job of this run takes.
    for (int n = 1; taken(candidate); ++n) {
        if (n > 1000)
            return false;
        // Built from the path as passed in, not from the last candidate, so the numbers do not
        // pile up.
        candidate = Numbered(path, n);
    }
    m_paths.Add(candidate);
    path = candidate;
    return true;
}

namespace {

// Bundles what every job of one BuildDvdJobs call needs. The members are references, so the const
// methods still add to the caller's names and jobs; skipped may be null.
struct JobMaker {
    const DvdRunSettings& settings;
    CDvdRunNames& names;
    std::vector<DvdAudioJob>& jobs;
    std::vector<DvdSkippedItem>* skipped;

    void Skip(const CString& name, LONGLONG length, DvdSkippedItem::Reason reason) const
    {
        if (skipped)
            skipped->push_back(DvdSkippedItem{name, length, reason});
    }

    // The title comes separately so that a chapter's job carries the chapter's name, while the
    // other four tags are those of the whole title.
    void SetTags(DvdAudioJob& job, const CString tags[5], LPCSTR title) const
    {
        job.m_tags.Clear();
        for (int i = 0; i < 5; ++i)
            job.m_tags.SetTag(kTagKeys[i], i == 0 ? title : static_cast<LPCSTR>(tags[i]));
    }

    // A missing stream id rules out a file only for a DVD; other sources pass with id 0.
    bool WantsStream(int streamId) const
    {
        return streamId > 0 || !IsEqualGUID(settings.sourceKind, DSLIB_SOURCEKIND_DVD);
    }

    // Checks what the title or chapter needs for a file; a reason it has none is recorded.
    bool Usable(const CString& name, int streamId, LONGLONG length) const
    {
        // Tested before the length, so an item failing both is recorded as NoStream.
        if (!WantsStream(streamId)) {
            Skip(name, length, DvdSkippedItem::NoStream);
            return false;
        }
        if (length < kDvdMinimumLength) {
            Skip(name, length, DvdSkippedItem::TooShort);
            return false;
        }
        return true;
    }

    // Expects a job that was reset and has its tags set. The job is copied into the list, so the
    // caller can use the same object again.
    void Add(DvdAudioJob& job, const CString& name, const DvdAudioSegment& segment) const
    {
        const DvdOutputFormat& f = settings.format;
        job.SetAudioFormat(f.bitrate, f.channels, f.sampleRate);
        if (f.variable) {
            job.m_qualityFlag = 1;
            job.SetQuality(f.quality);
        } else {
            job.m_qualityFlag = 0;
        }
        job.m_outputFormat = f.outputKind;
        CString path = StripTrailingBackslashes(settings.destination) + "\\" + name + DvdExtensionOf(f.outputKind);
        // Must come before the folder and the output path are set, because it may change the file
        // name.
        if (!names.ReservePath(path)) {
            CONVERTDVD_TRACEHR(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
            Skip(name, segment.m_stop - segment.m_start, DvdSkippedItem::NoFreeName);
            return;   // every free name is taken: never overwrite a file
        }
        CKWFFileTool::CreateDirectoryPath(GetFolderOfPath(path));
        job.SetOutputPath(path);
        job.AddSegment(segment);
        jobs.push_back(job);
    }

    // Describes the part of the source to read; a negative chapter means the whole title and adds
    // no chapter.
    DvdAudioSegment Segment(const DvdRunTitle& title, int streamId, LONGLONG start, LONGLONG stop, int chapter) const
    {
        DvdAudioSegment s;
        s.SetSourcePath(settings.sourcePath);
        s.m_sourceKind = settings.sourceKind;
        s.m_title = title.index;
        // Without an id the segment keeps its own default stream.
        if (streamId > 0)
            s.m_streamId = streamId;
        s.m_start = start;
        s.m_stop = stop;
        if (chapter >= 0)
            s.AddChapter(chapter);
        return s;
    }
};

} // namespace

// Jobs come out in the order of titles and chapters. A title whose split text equals neither
// setting yields no job and no skipped entry.
std::vector<DvdAudioJob> BuildDvdJobs(const std::vector<DvdRunTitle>& titles, const DvdRunSettings& settings,
                                      CDvdRunNames& names, std::vector<DvdSkippedItem>* skipped)
{
    std::vector<DvdAudioJob> jobs;
    const JobMaker maker{settings, names, jobs, skipped};
    DvdAudioJob job;
    for (const DvdRunTitle& title : titles) {
        if (title.split == settings.splitProgram) {
            // One job object serves all rounds, so the previous segment must go before the next is
            // added.
            job.Reset();
            job.ClearSegments();
            maker.SetTags(job, title.tags, title.tags[0]);
            CString name = DvdOutputName(title.naming, settings.namingTexts, title.tags[0], title.tags[1],
                                         title.tags[2], 1);
            if (!title.checked)
                continue;
            // Unchecked titles have left by now and use up no name. Skipped ones do: if the first
            // of two "Song" titles is too short, the second is still "Song(2)".
            name = names.MakeUnique(name);
            const int streamId = DvdParseStreamId(title.stream);
            if (!maker.Usable(name, streamId, title.stop - title.start))
                continue;
            maker.Add(job, name, maker.Segment(title, streamId, title.start, title.stop, -1));
        } else if (title.split == settings.splitChapter) {
            for (size_t c = 0; c < title.chapters.size(); ++c) {
                const DvdRunChapter& chapter = title.chapters[c];
                job.Reset();
                job.ClearSegments();
                // The number is the chapter's position in the list, not a count of files: with
                // only the first and third checked, the files are numbered 01 and 03.
                CString name = DvdOutputName(title.naming, settings.namingTexts, chapter.name, title.tags[1],
                                             title.tags[2], static_cast<int>(c) + 1);
                maker.SetTags(job, title.tags, chapter.name);
                if (!chapter.checked)
                    continue;
                name = names.MakeUnique(name);
                const int streamId = DvdParseStreamId(title.stream);
                if (!maker.Usable(name, streamId, chapter.stop - chapter.start))
                    continue;
                // The stream is the title's, while the times and the number are the chapter's own.
                maker.Add(job, name, maker.Segment(title, streamId, chapter.start, chapter.stop, chapter.number));
            }
        }
    }
    return jobs;
}
