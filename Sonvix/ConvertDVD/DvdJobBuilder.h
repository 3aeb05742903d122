// The conversion run's jobs: what the title list holds (checked titles and chapters, split,
// stream, naming and tags) turned into one encoder job per output file, named by the chosen
// scheme below the destination folder.
#pragma once

#include <afxwin.h>
#include <afxcoll.h>

#include <DSLibDvdAudioJob.h>

#include <vector>

#include "DvdOutputFormat.h"

// What the run reads from one chapter item.
struct DvdRunChapter {
    int number = 0;        // the chapter's index (its item's data)
    CString name;          // the chapter item's value
    bool checked = false;
    LONGLONG start = 0;
    LONGLONG stop = 0;
};

// What the run reads from one title group.
struct DvdRunTitle {
    int index = 0;         // the title (the group's data)
    bool checked = false;
    CString split;         // "Nach Programm" or "Nach Kapitel"
    CString stream;        // the "Sprache" value
    CString naming;        // the "Dateiname" value
    CString tags[5];       // title, artist, album, year, comment
    LONGLONG start = 0;
    LONGLONG stop = 0;
    std::vector<DvdRunChapter> chapters;
};

// What the run takes from the page.
struct DvdRunSettings {
    CString destination;            // the folder the files go below
    CString sourcePath;             // every segment's source path
    GUID sourceKind = GUID_NULL;    // the analysed source's kind
    DvdOutputFormat format;
    CString namingTexts[4];         // the four schemes' texts, in order
    CString splitProgram;           // "Nach Programm"
    CString splitChapter;           // "Nach Kapitel"
};

// A chapter or title shorter than this (100-ns units, 15 s) gives no file.
constexpr LONGLONG kDvdMinimumLength = 150000000;

// The id in a stream value such as "de (ac3 6) (0x80)": hexadecimal digits between the last
// "(" and the last ")", after blanks and a leading "0x"; 0 when there are none.
int DvdParseStreamId(LPCSTR value);

// One element of a name as a file or folder name: characters a file name cannot hold
// (among them "\" and "/") become "_".
CString DvdCleanNameElement(LPCSTR text);

// The name by the scheme (one of the naming texts; another gives an empty name), made safe:
// the tags' own text never adds a folder, "." and ".." and empty elements are dropped, and
// blanks, "-" and "\" are trimmed from both ends. The scheme's backslashes make subfolders.
CString DvdOutputName(const CString& naming, const CString namingTexts[4], LPCSTR title, LPCSTR artist, LPCSTR album,
                      int number);

// The names given out in one run (compared as the file system compares them).
class CDvdRunNames {
public:
    void Clear();
    // A name used before becomes name(2), name(3), ... until it is new; a non-empty name is
    // then remembered.
    CString MakeUnique(const CString& name);
    // Paths the run writes: an output path that exists on disk or is already the run's
    // becomes path(1), path(2), ... before the extension (up to 1000); false when all are taken.
    bool ReservePath(CString& path);

    CStringArray m_names;
    CStringArray m_paths;
};

// A checked title or chapter that gives no file, and why.
struct DvdSkippedItem {
    enum Reason { TooShort, NoStream, NoFreeName };
    CString name;       // the file name it would have had
    LONGLONG length;    // 100-ns units
    Reason reason;
};

// The jobs of a run, in the title list's order; folders are created as the jobs are made.
// Checked titles and chapters that give no file are added to `skipped` when it is given.
std::vector<DvdAudioJob> BuildDvdJobs(const std::vector<DvdRunTitle>& titles, const DvdRunSettings& settings,
                                      CDvdRunNames& names, std::vector<DvdSkippedItem>* skipped = nullptr);
