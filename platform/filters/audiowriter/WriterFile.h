// Output file of the audio writer: written under a temporary name beside the target and
// moved over it when committed, so an existing file is replaced only by a finished one.
// Writes go through a buffer; the logical size counts buffered bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CWriterFile {
public:
    CWriterFile() = default;
    CWriterFile(const CWriterFile&) = delete;
    CWriterFile& operator=(const CWriterFile&) = delete;
    ~CWriterFile() { Abandon(); }

    HRESULT Open(const std::wstring& path);
    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    HRESULT Write(const void* data, size_t bytes);
    // Overwrites bytes already written (a header field); the write position stays at the end.
    HRESULT WriteAt(uint64_t offset, const void* data, size_t bytes);
    // Marks the end of a whole unit (a media sample): after a failed write the file can be cut
    // back to the last mark that reached the disk (Truncate).
    void MarkUnitEnd();
    // After a failed write: drops what did not reach the disk and cuts the file after the last
    // whole unit on disk. The logical size becomes that length.
    HRESULT TruncateToWritten();
    uint64_t Size() const { return m_size; }
    const std::wstring& Path() const { return m_path; }
    // Writes what is buffered; after a failure the rest stays buffered.
    HRESULT Flush();
    // Flushes, closes and moves the file to its name.
    HRESULT Commit();
    // Closes and deletes the temporary file.
    void Abandon();

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::wstring m_path, m_temp;
    std::vector<uint8_t> m_buffer;
    uint64_t m_size = 0;
    uint64_t m_flushed = 0;            // bytes that reached the disk
    std::vector<uint64_t> m_unitEnds;  // unit ends not yet known to be on disk, and the last that is
};
