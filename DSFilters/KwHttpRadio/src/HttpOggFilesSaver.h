// The Ogg saver: writes the whole pages cut by the Ogg decoder, names files from the Vorbis
// comments and starts each file with the stream's header pages, so that every file plays.
#pragma once

#include "HttpBaseFilesSaver.h"

#include <vector>

class CHttpOggFilesSaver : public CHttpBaseFilesSaver
{
public:
    explicit CHttpOggFilesSaver(CHttpFilesSaver* owner);
    ~CHttpOggFilesSaver() override;

    HRESULT WriteAudio(const uint8_t* bytes, size_t count, bool splitNow) override;
    HRESULT Write(const uint8_t* pages, size_t count, const uint8_t* headerPages, size_t headerLength,
                  bool splitNow) override;
    void CloseFiles() override;
    void FinishFiles() override;
    void InitForBitrate(int kbps) override;
    bool IsOgg() const override { return true; }

    // Offset in the page run at which the pages of a new logical stream (serial) begin:
    // after the first end-of-stream page, else at the first page of that serial.
    static size_t LinkBoundary(const uint8_t* pages, size_t count, uint32_t newSerial);
    // Serial number of the first page, or false.
    static bool FirstSerial(const uint8_t* pages, size_t count, uint32_t* serial);

private:
    void WriteOgg(const uint8_t* pages, size_t count, const uint8_t* headerPages, size_t headerLength);
    bool WriteHeaderPages(const uint8_t* headerPages, size_t headerLength);
    // Writes whole pages to the current file, numbered on from the file's own pages; the
    // last page is held back so that the file's end can be marked.
    bool WritePages(const uint8_t* pages, size_t count);
    bool FlushHeldPage(bool last);
    // Ends the current file: its last page is marked as the end of its stream.
    void EndFile(bool cut);
    void Renumber(std::vector<uint8_t>& page);

    bool m_splitPending = false;
    bool m_haveSerial = false;
    uint32_t m_fileSerial = 0;   // serial of the header pages last written to the file
    bool m_haveSequence = false;
    uint32_t m_sequenceSerial = 0;
    uint32_t m_nextSequence = 0;
    std::vector<uint8_t> m_heldPage;
};
