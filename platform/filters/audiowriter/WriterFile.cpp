// Output file of the audio writer: see WriterFile.h.
#include "WriterFile.h"

#include "KwAudioTrace.h"

#include <algorithm>

#include <cstring>

namespace {
constexpr size_t kBufferBytes = 1 << 20;
}

HRESULT CWriterFile::Open(const std::wstring& path)
{
    Abandon();
    if (path.empty())
        return E_INVALIDARG;
    m_path = path;
    m_temp = path + L".kwpart";
    m_file = CreateFileW(m_temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        return KWAUDIO_HR(HRESULT_FROM_WIN32(GetLastError()));
    }
    m_buffer.clear();
    m_buffer.reserve(kBufferBytes);
    m_size = 0;
    return S_OK;
}

HRESULT CWriterFile::Flush()
{
    size_t done = 0;
    while (done < m_buffer.size()) {
        DWORD chunk = DWORD(std::min<size_t>(m_buffer.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(m_file, m_buffer.data() + done, chunk, &written, nullptr) || written == 0)
            return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
        done += written;
    }
    m_buffer.clear();
    return S_OK;
}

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
    SetFilePointerEx(m_file, pos, nullptr, FILE_END);
    return hr;
}

HRESULT CWriterFile::Commit()
{
    if (!IsOpen())
        return S_FALSE;
    HRESULT hr = Flush();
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

void CWriterFile::Abandon()
{
    if (!IsOpen())
        return;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DeleteFileW(m_temp.c_str());
    m_buffer.clear();
    m_size = 0;
}
