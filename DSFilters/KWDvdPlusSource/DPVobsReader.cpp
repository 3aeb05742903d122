/*
 * Joins several files into one byte range and, over that range, serves chosen sector ranges back
 * to back as one gapless stream. CDPMultiFileReader gives each added file the next stretch of the
 * range; CDPVobsReader owns one such reader and keeps a cell list that maps dense positions to
 * joined ones. Files and cells are added first, Open has to come before Check because Check reads
 * the files, and ReadSelection then serves the stream. Each class guards its state with its own
 * mutex, the outer one taken first. Reset, or a failed Check, empties both layers and closes
 * reading.
 */
#include "DPVobsReader.h"

#include <algorithm>
#include <new>

namespace dvdnav {

// ---- CDPMultiFileReader ------------------------------------------------------------

HRESULT CDPMultiFileReader::Open() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_open = true;
    return S_OK;
}

HRESULT CDPMultiFileReader::CloseForReading() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_open = false;
    return S_OK;
}

// The new file begins where the previous one ended: files of 1000 and 500 bytes take [0, 1000) and
// [1000, 1500), so the order of calls fixes the joined positions. A file that cannot be opened or
// sized leaves the range as it was.
HRESULT CDPMultiFileReader::AddFile(const char* path) {
    if (!path) return E_POINTER;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    FileRecord rec;
    rec.file.reset(new (std::nothrow) CDPFileIO32);
    if (!rec.file) return E_OUTOFMEMORY;
    if (FAILED(rec.file->Open(path, GENERIC_READ))) return E_FAIL;
    rec.size = rec.file->Size64();
    if (rec.size < 0) return E_FAIL;
    rec.start = m_total;
    rec.end = rec.start + rec.size;
    try {
        m_files.push_back(std::move(rec));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // The total moves only once the record is stored, so a failed push_back changes nothing.
    m_total = m_files.back().end;
    return S_OK;
}

void CDPMultiFileReader::Clear() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_files.clear();
    m_total = 0;
    m_open = false;
}

int64_t CDPMultiFileReader::TotalSize() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_total;
}

// The request may cross file borders but has to fit: one that runs past the last file ends in
// E_FAIL with a count of 0, though earlier bytes are already in the buffer. With files of 1000 and
// 500 bytes, position 900 and length 300 takes 100 bytes from the first and 200 from the second.
HRESULT CDPMultiFileReader::Read(int64_t position, void* buffer, int32_t length, int32_t* bytesRead) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_open) return E_FAIL;
    if (!buffer || !bytesRead) return E_POINTER;
    *bytesRead = 0;
    if (position < 0 || position >= m_total || length < 0) return E_INVALIDARG;

    size_t i = 0;
    while (i < m_files.size() && !(position >= m_files[i].start && position < m_files[i].end)) ++i;
    if (i == m_files.size()) return E_FAIL;

    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t offset = position - m_files[i].start;
    int32_t remaining = length;
    int32_t done = 0;
    for (; i < m_files.size(); ++i, offset = 0) {
        FileRecord& rec = m_files[i];
        int64_t rest = rec.size - offset;
        // This file holds the rest of the request. A short read is reported through the count
        // here, since nothing is placed after it.
        if (rest >= remaining) {
            int32_t got = 0;
            HRESULT hr = rec.file->ReadAt(offset, remaining, out + done, &got);
            *bytesRead = FAILED(hr) ? 0 : done + got;
            return hr;
        }
        int32_t want = static_cast<int32_t>(rest);
        int32_t got = 0;
        HRESULT hr = rec.file->ReadAt(offset, want, out + done, &got);
        if (FAILED(hr)) return hr;
        if (got != want) {
            // The file is shorter than when it was added: what follows would be read
            // from the wrong place.
            return E_FAIL;
        }
        done += got;
        remaining -= got;
    }
    return E_FAIL;
}

// ---- CDPVobsReader -----------------------------------------------------------------

CDPVobsReader::CDPVobsReader() : m_files(new (std::nothrow) CDPMultiFileReader) {}

HRESULT CDPVobsReader::Open() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_files ? m_files->Open() : E_FAIL;
}

HRESULT CDPVobsReader::CloseForReading() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_files ? m_files->CloseForReading() : E_FAIL;
}

HRESULT CDPVobsReader::AddFile(const char* path) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_files ? m_files->AddFile(path) : E_FAIL;
}

void CDPVobsReader::Reset() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_cells.clear();
    m_total = 0;
    if (m_files) m_files->Clear();
}

int64_t CDPVobsReader::TotalFileSize() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_files ? m_files->TotalSize() : 0;
}

int64_t CDPVobsReader::TotalFileSectors() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_files ? m_files->TotalSectors() : 0;
}

HRESULT CDPVobsReader::ReadJoined(int64_t position, void* buffer, int32_t length, int32_t* bytesRead) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_files ? m_files->Read(position, buffer, length, bytesRead) : E_FAIL;
}

int64_t CDPVobsReader::DenseTotal() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_total;
}

std::vector<DPCellRange> CDPVobsReader::Cells() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_cells;
}

// With 2048-byte sectors, a first cell from sector 100 to end sector 110 covers joined bytes
// 204800 to 225280 and dense bytes 0 to 20480; the next cell starts at dense 20480. A cell without
// a positive duration or a forward range is still stored, but its byte fields stay 0 and the
// stream skips it.
HRESULT CDPVobsReader::AddCell(int64_t firstSector, int64_t endSector, uint16_t vobId, int64_t startTime,
                               int64_t endTime, int64_t duration) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_cells.empty()) m_total = 0;
    DPCellRange c;
    c.firstSector = firstSector;
    c.endSector = endSector;
    c.vobId = vobId;
    c.startTime = startTime;
    c.endTime = endTime;
    c.duration = duration;
    // Sector numbers come from the disc as 32-bit values; a range that runs backwards
    // is no range.
    if (duration > 0 && firstSector >= 0 && endSector > firstSector) {
        c.startByte = firstSector * kSectorSize;
        c.endByte = endSector * kSectorSize;
        c.denseStart = m_total;
        m_total += c.endByte - c.startByte;
        c.denseEnd = m_total;
    }
    try {
        m_cells.push_back(c);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Every cell begins with the navigation pack of its first unit, which names its own
// sector number. A file that lost bytes (a truncated middle file) moves everything
// after it, and that shows here instead of as wrong bytes later.
bool CDPVobsReader::CellStartsWithItsNavPack(const DPCellRange& cell) {
    uint8_t s[kSectorSize];
    int32_t got = 0;
    if (m_files->Read(cell.startByte, s, static_cast<int32_t>(kSectorSize), &got) != S_OK ||
        got != kSectorSize)
        return false;
    ByteView v(s, sizeof(s));
    // 0x1BA opens an MPEG program stream pack and 0x1BF is private stream 2. A navigation pack
    // holds two such packets, told apart by the byte after the packet length: 0, then 1.
    bool pack = v.Be32(0) == 0x000001BA && v.Be32(0x26) == 0x000001BF && v.At(0x2C) == 0x00 &&
                v.Be32(0x400) == 0x000001BF && v.At(0x406) == 0x01;
    return pack && v.Be32(0x40B) == static_cast<uint32_t>(cell.firstSector);
}

// Accepts the selection as a whole or drops it: on failure Reset also removes the files, so they
// must be added again before another attempt.
HRESULT CDPVobsReader::Check() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // With 2048-byte sectors, 31 sectors (63488 bytes) are refused and 32 (65536 bytes) pass.
    bool ok = m_files && m_total > 0xFFFF;
    if (ok) {
        int64_t joined = m_files->TotalSize();
        int64_t lastEnd = 0;
        // The furthest cell end is tested besides the total, because a short cell can lie beyond
        // the files while the dense total is still small.
        for (const auto& c : m_cells)
            if (c.HasRange()) lastEnd = std::max(lastEnd, c.endByte);
        ok = joined >= m_total && joined >= lastEnd;
    }
    for (size_t i = 0; ok && i < m_cells.size(); ++i)
        if (m_cells[i].HasRange()) ok = CellStartsWithItsNavPack(m_cells[i]);
    if (!ok) {
        Reset();
        return E_FAIL;
    }
    return S_OK;
}

// Unlike a joined read, a request that runs past the end of the selection is cut short: it returns
// S_FALSE with the bytes that were there. A failed read leaves the count at 0.
HRESULT CDPVobsReader::ReadSelection(int64_t position, int32_t length, void* buffer, int32_t* bytesRead) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!buffer || !bytesRead || !m_files) return E_POINTER;
    *bytesRead = 0;
    if (position < 0 || position >= m_total || length < 0) return E_INVALIDARG;
    if (length == 0) return S_FALSE;

    size_t i = 0;
    while (i < m_cells.size() &&
           !(m_cells[i].HasRange() && position >= m_cells[i].denseStart && position < m_cells[i].denseEnd))
        ++i;
    if (i == m_cells.size()) return E_FAIL;

    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t remaining = length;
    int32_t done = 0;
    // A cell with startByte 204800 and denseStart 20480 serves dense position 21000 from joined
    // byte 205320. Later cells are read from their own startByte.
    int64_t from = m_cells[i].startByte + (position - m_cells[i].denseStart);
    for (bool first = true; i < m_cells.size(); ++i, first = false) {
        const DPCellRange& c = m_cells[i];
        if (!c.HasRange()) continue;
        if (!first) from = c.startByte;
        int64_t rest = c.endByte - from;
        int32_t got = 0;
        if (rest >= remaining) {
            HRESULT hr = m_files->Read(from, out + done, remaining, &got);
            if (FAILED(hr)) return hr;
            *bytesRead = done + got;
            return hr;
        }
        int32_t want = static_cast<int32_t>(rest);
        HRESULT hr = m_files->Read(from, out + done, want, &got);
        if (FAILED(hr)) return hr;
        done += got;
        remaining -= got;
        if (got != want) {
            // The files end early: hand out what is contiguous.
            *bytesRead = done;
            return S_FALSE;
        }
    }
    *bytesRead = done;
    return S_FALSE;
}

}  // namespace dvdnav
