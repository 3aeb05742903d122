// The DVD audio encoder's records: one source part of an output file (DvdAudioSegment), one
// output file (DvdAudioJob), and the progress and error reports handed to the callbacks.
#pragma once

#include "DSLibAudioCodecInfo.h"
#include "DSLibMediaComment.h"

#include <cstddef>
#include <string>
#include <vector>

// One source part of an output file: a DVD title (or some of its chapters) or audio CD tracks.
class DvdAudioSegment {
public:
    DvdAudioSegment() { Reset(); }
    DvdAudioSegment(const DvdAudioSegment& other) = default;            // segments go by value
    DvdAudioSegment& operator=(const DvdAudioSegment& other) = default;
    void Copy(const DvdAudioSegment& other) { *this = other; }

    // Empties path and both lists; enabled, not excluded; title, reserved value, stream
    // index and both times -1; stream id 0; source kind and codec description cleared.
    void Reset();
    // A null path empties it.
    void SetSourcePath(LPCSTR path) { m_sourcePath = path ? path : ""; }
    LPCSTR GetSourcePath() const { return m_sourcePath.c_str(); }
    void AddChapter(int chapter) { m_chapters.push_back(chapter); }
    // The chapter number at an index, -1 outside the list.
    int GetChapter(int index) const;
    int GetChapterCount() const { return static_cast<int>(m_chapters.size()); }

    std::string m_sourcePath;   // DVD: folder or navigation file; audio CD: the track file
    GUID m_sourceKind;          // DSLIB_SOURCEKIND_DVD or DSLIB_SOURCEKIND_AUDIOCD
    bool m_enabled;
    bool m_excluded;
    int m_title;                // DVD title, from 0
    int m_reserved;             // reported in error records only
    std::vector<int> m_chapters;
    std::vector<int> m_values;  // not used by the encoder
    int m_streamIndex;          // index among the source's audio pins; -1: choose by stream id
    int m_streamId;             // the DVD audio stream id of the source's pins; 0: none
    LONGLONG m_start;           // 100-ns units
    LONGLONG m_stop;
    AudioCodecInfo m_codec;
};

// One output file with its segments and tags.
class DvdAudioJob {
public:
    DvdAudioJob() { Reset(); }
    DvdAudioJob(const DvdAudioJob& other) = default;
    DvdAudioJob& operator=(const DvdAudioJob& other) = default;
    ~DvdAudioJob() = default;
    void Copy(const DvdAudioJob& other) { *this = other; }

    // Path, format, codec description and tags cleared; format values -1, quality flag 0,
    // quality 1000, total -1, bytes written 0. The segments stay.
    void Reset();
    HRESULT SetOutputPath(LPCSTR path);
    LPCSTR GetOutputPath() const { return m_outputPath.c_str(); }
    void SetAudioFormat(int bitrate, int channels, int sampleRate);
    void GetAudioFormat(int* bitrate, int* channels, int* sampleRate) const;
    // Appends a copy; the total grows by the segment's stop - start (or starts there).
    void AddSegment(DvdAudioSegment segment);
    void ClearSegments();
    DvdAudioSegment* GetSegment(int index);
    const DvdAudioSegment* GetSegment(int index) const;
    int GetSegmentCount() const { return static_cast<int>(m_segments.size()); }
    // Clamped to 100..1000.
    void SetQuality(int quality);

    std::string m_outputPath;
    GUID m_outputFormat;        // OutputFormatWav, ...Ogg, ...Wma or ...Mp3
    AudioCodecInfo m_codec;
    int m_bitrate;              // kbit/s
    int m_channels;
    int m_sampleRate;           // Hz
    int m_qualityFlag;          // 1 or 3: the encoder's quality mode
    int m_quality;              // 100..1000; not passed on
    LONGLONG m_totalDuration;   // 100-ns units; -1 without segments
    std::vector<DvdAudioSegment> m_segments;
    CDSLibMediaComment m_tags;
    LONGLONG m_bytesWritten;    // the writer's count, in the encoder's own copy
};

// Progress report, by value to the progress callback (exact layout).
#pragma pack(push, 8)
struct DvdAudioProgress {
    LONG nProgress;             // per mille of the total duration of all jobs
    LONG nReserved1;
    LONG nSegmentProgress;      // per mille of the current segment
    LONG nJob;
    LONG nSegment;
    LONG nJobCount;
    LONGLONG llJobBytes;        // the writer's count for the current job
    LONGLONG llTotalBytes;      // all jobs up to and including the current one
    char szOutputPath[260];
    char szSourcePath[260];
    BYTE reserved2[24];
    LONG nBitrate;              // kbit/s, as the encoder accepted them
    LONG nChannels;
    LONG nSampleRate;
    BYTE reserved3[12];
};

// Error report, by value to the error callback (exact layout).
struct DvdAudioError {
    HRESULT hr;                 // always a failure
    char szErrorText[160];
    char szMessage[80];
    char szOutputPath[260];
    char szSourcePath[260];
    LONG nJob;
    LONG nSegment;
    LONG bExcluded;
    LONG bDvd;
    LONG nTitle;
    LONG nReserved;
    BYTE reserved[8];
};
#pragma pack(pop)

static_assert(sizeof(DvdAudioProgress) == 608, "DvdAudioProgress layout");
static_assert(offsetof(DvdAudioProgress, llJobBytes) == 24, "DvdAudioProgress layout");
static_assert(offsetof(DvdAudioProgress, llTotalBytes) == 32, "DvdAudioProgress layout");
static_assert(offsetof(DvdAudioProgress, szSourcePath) == 300, "DvdAudioProgress layout");
static_assert(offsetof(DvdAudioProgress, nBitrate) == 584, "DvdAudioProgress layout");
static_assert(sizeof(DvdAudioError) == 796, "DvdAudioError layout");
static_assert(offsetof(DvdAudioError, szOutputPath) == 244, "DvdAudioError layout");
static_assert(offsetof(DvdAudioError, nJob) == 764, "DvdAudioError layout");
static_assert(offsetof(DvdAudioError, nReserved) == 784, "DvdAudioError layout");
