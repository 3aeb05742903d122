// The DVD audio encoder's segment and job records.
#include "DSLibDvdAudioJob.h"

#include <cstring>

// Keeps the records that describe one output file and its source parts. Both constructors run
// Reset, so it sets the defaults of a new record as well. A job holds its segments by value next
// to a running total of their lengths, so list and total must change together. Nothing here locks.
void DvdAudioSegment::Reset()
{
    m_sourcePath.clear();
    m_sourceKind = GUID_NULL;
    m_enabled = true;
    m_excluded = false;
    m_title = -1;
    m_reserved = -1;
    m_chapters.clear();
    m_values.clear();
    m_streamIndex = -1;
    m_streamId = 0;
    m_start = -1;
    m_stop = -1;
    m_codec.Reset();
}

int DvdAudioSegment::GetChapter(int index) const
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(m_chapters.size()))
        return -1;
    return m_chapters[static_cast<size_t>(index)];
}

void DvdAudioJob::Reset()
{
    m_outputPath.clear();
    m_outputFormat = GUID_NULL;
    m_codec.Reset();
    m_tags.Clear();
    m_bitrate = m_channels = m_sampleRate = -1;
    m_qualityFlag = 0;
    m_quality = 1000;
    m_totalDuration = -1;
    m_bytesWritten = 0;
}

HRESULT DvdAudioJob::SetOutputPath(LPCSTR path)
{
    // On null the earlier path stays.
    if (path == nullptr)
        return E_POINTER;
    m_outputPath = path;
    return S_OK;
}

void DvdAudioJob::SetAudioFormat(int bitrate, int channels, int sampleRate)
{
    m_bitrate = bitrate;
    m_channels = channels;
    m_sampleRate = sampleRate;
}

void DvdAudioJob::GetAudioFormat(int* bitrate, int* channels, int* sampleRate) const
{
    if (bitrate)
        *bitrate = m_bitrate;
    if (channels)
        *channels = m_channels;
    if (sampleRate)
        *sampleRate = m_sampleRate;
}

void DvdAudioJob::AddSegment(DvdAudioSegment segment)
{
    // Unset times (-1 and -1) give length 0.
    const LONGLONG length = segment.m_stop - segment.m_start;
    m_segments.push_back(std::move(segment));
    // -1 marks an empty total and must not be summed: lengths 300 and 200 give 300, then 500, not
    // 499.
    if (m_totalDuration < 0)
        m_totalDuration = length;
    else
        m_totalDuration += length;
}

void DvdAudioJob::ClearSegments()
{
    m_segments.clear();
    m_totalDuration = -1;
}

// The pointer goes into the vector, so a later AddSegment or ClearSegments can leave it dangling.
DvdAudioSegment* DvdAudioJob::GetSegment(int index)
{
    if (index < 0 || index >= static_cast<int>(m_segments.size()))
        return nullptr;
    return &m_segments[static_cast<size_t>(index)];
}

const DvdAudioSegment* DvdAudioJob::GetSegment(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_segments.size()))
        return nullptr;
    return &m_segments[static_cast<size_t>(index)];
}

void DvdAudioJob::SetQuality(int quality)
{
    // 50 becomes 100, 1500 becomes 1000.
    m_quality = quality < 100 ? 100 : quality > 1000 ? 1000 : quality;
}
