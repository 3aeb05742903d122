// The video object files of a title set as one byte range, and the selected cells
// of a title as one dense stream over that range.
#pragma once

#include "DPFileIO.h"

#include <memory>
#include <mutex>
#include <vector>

namespace dvdnav {

// The joined range as an interface; positions and sizes are in bytes, except for TotalSectors.
class IDPMiltiFileReader {
public:
    virtual HRESULT Open() = 0;
    virtual HRESULT CloseForReading() = 0;
    virtual HRESULT AddFile(const char* path) = 0;
    virtual void Clear() = 0;
    virtual int64_t TotalSize() = 0;
    virtual int64_t TotalSectors() = 0;
    virtual HRESULT Read(int64_t position, void* buffer, int32_t length, int32_t* bytesRead) = 0;
    virtual ~IDPMiltiFileReader() = default;
};

class CDPMultiFileReader : public IDPMiltiFileReader {
public:
    // The file handle is held by unique_ptr, so records can be moved into the vector but not
    // copied.
    struct FileRecord {
        std::unique_ptr<CDPFileIO32> file;
        int64_t size = 0;
        int64_t start = 0;
        int64_t end = 0;  // exclusive
    };

    CDPMultiFileReader() = default;
    ~CDPMultiFileReader() override { Clear(); }

    HRESULT Open() override;
    HRESULT CloseForReading() override;
    HRESULT AddFile(const char* path) override;
    void Clear() override;
    int64_t TotalSize() override;
    // Rounds down: a trailing part of a sector is not counted.
    int64_t TotalSectors() override { return TotalSize() / kSectorSize; }
    HRESULT Read(int64_t position, void* buffer, int32_t length, int32_t* bytesRead) override;

private:
    std::recursive_mutex m_lock;
    std::vector<FileRecord> m_files;
    int64_t m_total = 0;
    // Checked by Read only; files can be added and sizes asked for while it is false.
    bool m_open = false;
};

// One cell in three coordinates: disc sectors, joined bytes and dense bytes. When a range exists,
// endByte - startByte equals denseEnd - denseStart.
struct DPCellRange {
    int64_t firstSector = 0;
    int64_t endSector = 0;  // last sector + 1
    int64_t startByte = 0;  // in the joined range
    int64_t endByte = 0;
    int64_t denseStart = 0;  // in the dense stream
    int64_t denseEnd = 0;
    uint16_t vobId = 0;
    int64_t startTime = 0;  // 100 ns
    int64_t endTime = 0;
    int64_t duration = 0;
    // False for a cell that AddCell stored without byte positions; such cells take no space in the
    // dense stream.
    bool HasRange() const { return endByte > startByte; }
};

class CDPVobsReader {
public:
    CDPVobsReader();
    virtual ~CDPVobsReader() = default;

    virtual HRESULT Open();
    virtual HRESULT CloseForReading();
    virtual HRESULT AddFile(const char* path);
    virtual void Reset();
    virtual int64_t TotalFileSize();
    virtual int64_t TotalFileSectors();
    virtual HRESULT ReadJoined(int64_t position, void* buffer, int32_t length, int32_t* bytesRead);

    HRESULT AddCell(int64_t firstSector, int64_t endSector, uint16_t vobId, int64_t startTime,
                    int64_t endTime, int64_t duration);
    HRESULT Check();
    HRESULT ReadSelection(int64_t position, int32_t length, void* buffer, int32_t* bytesRead);

    int64_t DenseTotal();
    // Returns a copy, so the caller can walk it without the lock and does not see later changes.
    std::vector<DPCellRange> Cells();

private:
    bool CellStartsWithItsNavPack(const DPCellRange& cell);

    // Recursive because Check calls Reset while it holds the lock.
    std::recursive_mutex m_lock;
    // Length of the dense stream, not of the files; the next cell with a range starts here.
    int64_t m_total = 0;
    std::vector<DPCellRange> m_cells;
    // Allocated without throwing, so it can be null; the methods that need it test for that.
    std::unique_ptr<CDPMultiFileReader> m_files;
};

}  // namespace dvdnav
