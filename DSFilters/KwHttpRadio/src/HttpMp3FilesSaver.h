// The MP3 file saver: a file per title (or per split), a lead-in before and a run-on after
// each title change, a skip at the start of a file, and an ID3v1 tag at the end.
#pragma once

#include "HttpBaseFilesSaver.h"
#include "Mp3FrameHeader.h"

#include <cstdint>
#include <string>
#include <vector>

// Builds the 128-byte ID3v1 block.
struct CHttpId3v1Builder
{
    char title[31] = {};
    char artist[31] = {};
    char album[31] = {};
    char comment[31] = {};
    int32_t year = 0;
    int32_t track = 0;
    float version = 1.0f;
    int32_t genre = 255;     // none

    static void SetText(char (&field)[31], const std::string& text);
    void Build(uint8_t tag[128]) const;
};

// The part of a stream address that may go into a file's tag: host and path, without
// scheme, user information, port, query or fragment.
std::string HttpUrlHostAndPath(const std::string& url);

class CHttpMp3FilesSaver : public CHttpBaseFilesSaver
{
public:
    explicit CHttpMp3FilesSaver(CHttpFilesSaver* owner);
    ~CHttpMp3FilesSaver() override;

    // Passes whole MP3 frames on (see CMp3FrameAligner), so that every file begins with a
    // frame header and ends with a whole frame.
    HRESULT Write(const uint8_t* bytes, size_t count, const uint8_t* headerPages, size_t headerLength,
                  bool splitNow) override;
    HRESULT WriteAudio(const uint8_t* bytes, size_t count, bool splitNow) override;
    void CloseFiles() override;
    void FinishFiles() override;

private:
    void StartTrailing();
    void FeedTrailing(const uint8_t* bytes, size_t count);
    void FinishRunOn();
    void WriteTag(CHttpSaverStream* stream, const uint8_t* tag);

    HttpSaverStreamPtr m_runOnStream;
    uint8_t m_runOnTag[128] = {};       // built for the file about to end
    uint8_t m_runOnStreamTag[128] = {}; // the tag of the file now in its run-on
    uint8_t m_currentTag[128] = {};
    CHttpId3v1Builder m_builder;
    std::string m_runOnPath;
    uint64_t m_runOnRemaining = 0;
    CMp3FrameAligner m_aligner;
    std::vector<uint8_t> m_frames;   // the whole frames of the chunk being written
    bool m_splitPending = false;     // a split that came with a chunk that completed no frame
};
