// Output file of the audio writer: see WriterFile.h.
#include "WriterFile.h"

#include "KwAudioTrace.h"

#include <algorithm>

#include <cstring>

namespace {
// The buffer never grows beyond this; a full one is flushed by Write.
constexpr size_t kBufferBytes = 1 << 20;
}

HRESULT CWriterFile::Open(const std::wstring& path)
{
    // Drops a file still open from before, with its temporary file.
    Abandon();
    if (path.empty())
        return E_INVALIDARG;
    // A target that exists must be one the finished file can replace: not a folder, not
    // read-only, not held by another program. Found now, not after the whole run.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
            return KWAUDIO_HR(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        // Opens without changing anything; it fails if another program has the file open and
        // doesn't share writing.
        HANDLE existing = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing == INVALID_HANDLE_VALUE)
            return KWAUDIO_HR(HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED));
        CloseHandle(existing);
    }
    m_path = path;
    m_temp = path + L".kwpart";
    // A temporary file left from an earlier run is overwritten.
    m_file = CreateFileW(m_temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        return KWAUDIO_HR(HRESULT_FROM_WIN32(GetLastError()));
    }
    m_buffer.clear();
    m_buffer.reserve(kBufferBytes);
    m_size = 0;
    m_flushed = 0;
    m_unitEnds.clear();
    return S_OK;
}

HRESULT CWriterFile::Flush()
{
    size_t done = 0;
    while (done < m_buffer.size()) {
        // WriteFile takes a 32-bit count.
        DWORD chunk = DWORD(std::min<size_t>(m_buffer.size() - done, 1u << 30));
        DWORD written = 0;
        const BOOL ok = WriteFile(m_file, m_buffer.data() + done, chunk, &written, nullptr);
        done += written;
        m_flushed += written;
        // A write that reports success but moves no bytes counts as a failure, or the loop would
        // not end.
        if (!ok || written == 0) {
            const DWORD error = GetLastError();
            // Bytes already on disk leave the buffer, so a later Flush goes on where this one
            // stopped.
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(done));
            return HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
        }
    }
    m_buffer.clear();
    // Only the last unit end on disk is still needed.
    auto onDisk = std::upper_bound(m_unitEnds.begin(), m_unitEnds.end(), m_flushed);
    // With ends 100, 300, 500 and 420 bytes on disk, upper_bound points to 500; 100 is erased, 300
    // stays as the cut point and 500 is still pending.
    if (onDisk != m_unitEnds.begin())
        m_unitEnds.erase(m_unitEnds.begin(), onDisk - 1);
    return S_OK;
}

void CWriterFile::MarkUnitEnd()
{
    // Keeps the list strictly ascending, which the binary searches need, and ignores a unit that
    // added nothing.
    if (IsOpen() && (m_unitEnds.empty() || m_unitEnds.back() < m_size))
        m_unitEnds.push_back(m_size);
}

HRESULT CWriterFile::TruncateToWritten()
{
    if (!IsOpen())
        return E_UNEXPECTED;
    // Stays 0 when no unit end has reached the disk; the file is then emptied.
    uint64_t end = 0;
    auto onDisk = std::upper_bound(m_unitEnds.begin(), m_unitEnds.end(), m_flushed);
    if (onDisk != m_unitEnds.begin())
        end = *(onDisk - 1);
    m_buffer.clear();
    m_unitEnds.clear();
    LARGE_INTEGER pos;
    pos.QuadPart = LONGLONG(end);
    // SetEndOfFile cuts at the file pointer, which also leaves the pointer where the next write
    // belongs.
    if (!SetFilePointerEx(m_file, pos, nullptr, FILE_BEGIN) || !SetEndOfFile(m_file))
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    m_size = end;
    m_flushed = end;
    if (end > 0)
        m_unitEnds.push_back(end);
    return S_OK;
}

// Copies into the buffer and flushes each time it is full. With 1048000 bytes buffered, 2000 more
// are split: 576 fill the buffer, and 1424 stay in it after the flush. After a failure the size
// also counts bytes that are not on disk.
HRESULT CWriterFile::Write(const void* data, size_t bytes)
{
    if (!IsOpen())
        return E_UNEXPECTED;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        size_t n = std::min(bytes, kBufferBytes - m_buffer.size());
        m_buffer.insert(m_buffer.end(), p, p + n);
        p += n;
        bytes -= n;
        m_size += n;
        if (m_buffer.size() == kBufferBytes) {
            HRESULT hr = Flush();
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

HRESULT CWriterFile::WriteAt(uint64_t offset, const void* data, size_t bytes)
{
    if (!IsOpen())
        return E_UNEXPECTED;
    if (offset + bytes > m_size)
        return E_INVALIDARG;
    // The range may still be in the buffer, so it goes to disk first.
    HRESULT hr = Flush();
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER pos;
    pos.QuadPart = LONGLONG(offset);
    DWORD written = 0;
    if (!SetFilePointerEx(m_file, pos, nullptr, FILE_BEGIN)
        || !WriteFile(m_file, data, DWORD(bytes), &written, nullptr) || written != bytes)
        hr = HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    pos.QuadPart = 0;
    // Done after a failed write too, as Flush writes at the current file pointer.
    SetFilePointerEx(m_file, pos, nullptr, FILE_END);
    return hr;
}

// Ends the use of the file whatever happens: on failure the temporary file is deleted and an
// existing target stays as it was.
HRESULT CWriterFile::Commit()
{
    if (!IsOpen())
        return S_FALSE;
    HRESULT hr = Flush();
    // The handle must be closed before the move, since it was opened without delete sharing. A
    // close error doesn't replace an earlier flush error.
    if (!CloseHandle(m_file) && SUCCEEDED(hr))
        hr = HRESULT_FROM_WIN32(GetLastError());
    m_file = INVALID_HANDLE_VALUE;
    if (SUCCEEDED(hr) && !MoveFileExW(m_temp.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        hr = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(hr)) {
        KWAUDIO_HR(hr);
        DeleteFileW(m_temp.c_str());
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return hr;
}

// Does nothing without an open file, so Open and the destructor can call it in any state. The
// target is not touched.
void CWriterFile::Abandon()
{
    if (!IsOpen())
        return;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DeleteFileW(m_temp.c_str());
    m_buffer.clear();
    m_size = 0;
    m_flushed = 0;
    m_unitEnds.clear();
}
