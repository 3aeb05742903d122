// The editor's document: see VavEditDoc.h.
#include "VavEditDoc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "VavTrace.h"

namespace vav {

namespace {

// Undo steps kept, and the samples they may hold together (beyond that the oldest steps go,
// the newest always stays); the oldest goes first.
constexpr size_t kMaxUndo = 64;
constexpr size_t kMaxUndoSamples = size_t(512) << 20;

// A new temporary file, removed by the system when its last handle closes.
HANDLE CreateTempFile()
{
    // GetTempFileNameA with 0 creates the file to reserve a unique name, so CREATE_ALWAYS reopens
    // that one. Share mode 0 keeps other openers out. GetTempPathA returns the needed size when
    // the buffer is too small, hence the test against MAX_PATH.
    char dir[MAX_PATH], name[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    if (n == 0 || n >= MAX_PATH || !GetTempFileNameA(dir, "kwe", 0, name)) return INVALID_HANDLE_VALUE;
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

}  // namespace

SampleStore::~SampleStore() { Release(); }

SampleStore& SampleStore::operator=(SampleStore&& o) noexcept
{
    if (this != &o) {
        Release();
        Take(o);
    }
    return *this;
}

// Expects this store to own nothing: the old pointers are overwritten, not freed, so the move
// assignment calls Release first. The source ends up empty and its destructor has nothing to free.
void SampleStore::Take(SampleStore& o)
{
    m_data = std::exchange(o.m_data, nullptr);
    m_size = std::exchange(o.m_size, 0);
    m_capacity = std::exchange(o.m_capacity, 0);
    m_file = std::exchange(o.m_file, INVALID_HANDLE_VALUE);
    m_map = std::exchange(o.m_map, nullptr);
    m_fileBytes = std::exchange(o.m_fileBytes, 0);
}

void SampleStore::Release()
{
    // The view goes before its mapping and the file last, since closing the file handle deletes
    // the file. A heap block came from realloc and goes back through free.
    if (InFile()) {
        if (m_data) UnmapViewOfFile(m_data);
        if (m_map) CloseHandle(m_map);
        CloseHandle(m_file);
    } else {
        std::free(m_data);
    }
    m_data = nullptr;
    m_size = m_capacity = m_fileBytes = 0;
    m_file = INVALID_HANDLE_VALUE;
    m_map = nullptr;
}

void SampleStore::Clear() { Release(); }

size_t SampleStore::MemoryBound()
{
    // The test programs set a small bound to reach the file with small documents.
    char v[32];
    const DWORD n = GetEnvironmentVariableA("KWVAV_EDIT_MEMORY_KB", v, sizeof v);
    if (n > 0 && n < sizeof v) {
        const long kb = std::strtol(v, nullptr, 10);
        if (kb > 0) return size_t(kb) * 1024;
    }
    return size_t(128) << 20;
}

// The file is grown with written zeros (not a sparse end), so a full disk shows here as a
// failed write and never later as a fault in the mapped view.
HRESULT SampleStore::MapFile(size_t samples)
{
    const size_t bytes = samples * sizeof(int16_t);
    if (!InFile()) {
        m_file = CreateTempFile();
        if (m_file == INVALID_HANDLE_VALUE) return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        m_fileBytes = 0;
    }
    // A mapping keeps the size it was created with, so growth needs a new one, possibly at another
    // address: pointers taken from Data() before are dead afterwards. SetEndOfFile below also
    // fails while the file is mapped.
    if (m_data) UnmapViewOfFile(m_data);
    if (m_map) CloseHandle(m_map);
    m_data = nullptr;
    m_map = nullptr;
    if (bytes > m_fileBytes) {
        LARGE_INTEGER at;
        at.QuadPart = LONGLONG(m_fileBytes);
        if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN)) return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        std::vector<char> zeros(size_t(1) << 20);
        size_t left = bytes - m_fileBytes;
        while (left) {
            const DWORD chunk = DWORD(std::min(left, zeros.size()));
            DWORD wrote = 0;
            if (!WriteFile(m_file, zeros.data(), chunk, &wrote, nullptr) || wrote != chunk) {
                // The error is kept first because the calls below may change it. m_capacity is
                // still the old value, so the nested call needs no growth, cannot come back here
                // and just maps the file again.
                const DWORD err = GetLastError();
                at.QuadPart = LONGLONG(m_fileBytes);
                SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN);
                SetEndOfFile(m_file);
                MapFile(m_capacity);  // the old view back
                return VAV_TRACE_HR(err ? HRESULT_FROM_WIN32(err) : HRESULT_FROM_WIN32(ERROR_DISK_FULL));
            }
            left -= chunk;
        }
        m_fileBytes = bytes;
    }
    // Windows cannot map an empty file. This is the case when the first move out of memory fails
    // to write and the nested call asks for 0 samples.
    if (m_fileBytes == 0) return S_OK;
    m_map = CreateFileMappingA(m_file, nullptr, PAGE_READWRITE, DWORD(uint64_t(m_fileBytes) >> 32),
                               DWORD(m_fileBytes & 0xFFFFFFFF), nullptr);
    if (!m_map) return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    m_data = static_cast<int16_t*>(MapViewOfFile(m_map, FILE_MAP_WRITE, 0, 0, m_fileBytes));
    if (!m_data) return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    m_capacity = m_fileBytes / sizeof(int16_t);
    return S_OK;
}

HRESULT SampleStore::Reserve(size_t samples)
{
    if (samples <= m_capacity) return S_OK;
    // Caps the request so that neither the growth by half nor the byte counts below can wrap.
    if (samples > (SIZE_MAX / 4) / sizeof(int16_t)) return VAV_TRACE_HR(E_OUTOFMEMORY);
    size_t cap = std::max(samples, m_capacity + m_capacity / 2);
    if (InFile()) return MapFile(cap);
    // The grown capacity is tested, not the request: with the default bound, a full store of
    // 50,000,000 samples that needs one more gets a capacity of 75,000,000, or 150,000,000 bytes,
    // and moves to a file although the samples alone would still fit.
    if (cap * sizeof(int16_t) <= MemoryBound()) {
        void* p = std::realloc(m_data, cap * sizeof(int16_t));
        if (!p) return VAV_TRACE_HR(E_OUTOFMEMORY);
        m_data = static_cast<int16_t*>(p);
        m_capacity = cap;
        return S_OK;
    }
    // Moves to a file: the samples so far are copied over.
    int16_t* mem = m_data;
    const size_t have = m_size;
    // Hides the heap block from MapFile, which would otherwise pass it to UnmapViewOfFile;
    // capacity 0 makes the recovery there map nothing.
    m_data = nullptr;
    m_capacity = 0;
    const HRESULT hr = MapFile(cap);
    if (FAILED(hr)) {
        if (InFile()) {
            if (m_map) CloseHandle(m_map);
            CloseHandle(m_file);
        }
        m_file = INVALID_HANDLE_VALUE;
        m_map = nullptr;
        m_fileBytes = 0;
        // The heap block was not touched, so the store is as before. The capacity noted may be
        // less than the block's real one, which costs no more than an earlier realloc.
        m_data = mem;
        m_capacity = have;
        return hr;
    }
    if (have) std::memcpy(m_data, mem, have * sizeof(int16_t));
    std::free(mem);
    return S_OK;
}

HRESULT SampleStore::Resize(size_t samples)
{
    const HRESULT hr = Reserve(samples);
    if (FAILED(hr)) return hr;
    m_size = samples;
    return S_OK;
}

HRESULT SampleStore::Assign(const int16_t* src, size_t n)
{
    m_size = 0;
    return Append(src, n);
}

HRESULT SampleStore::Append(const int16_t* src, size_t n)
{
    const size_t at = m_size;
    // Growing may move or unmap the buffer, so src must not point into this store.
    const HRESULT hr = Resize(m_size + n);
    if (FAILED(hr)) return hr;
    if (n) std::memcpy(m_data + at, src, n * sizeof(int16_t));
    return S_OK;
}

HRESULT SampleStore::Replace(size_t pos, size_t oldCount, const int16_t* src, size_t n)
{
    if (pos > m_size || oldCount > m_size - pos) return VAV_TRACE_HR(E_INVALIDARG);
    const size_t tail = m_size - pos - oldCount;
    // Grows first, because the tail may land past the old end. With size 10, pos 2, oldCount 3 and
    // n 5, the size becomes 12, the 5 tail samples move from 5 to 7 and the new ones fill 2 to 6.
    // When shrinking, the size is cut last.
    if (n > oldCount) {
        const HRESULT hr = Resize(m_size + (n - oldCount));
        if (FAILED(hr)) return hr;
    }
    if (tail && n != oldCount) std::memmove(m_data + pos + n, m_data + pos + oldCount, tail * sizeof(int16_t));
    if (n) std::memcpy(m_data + pos, src, n * sizeof(int16_t));
    m_size = pos + n + tail;
    return S_OK;
}

// ---- document -------------------------------------------------------------------------------

void EditDocument::Reset(PcmLayout layout)
{
    m_layout = layout;
    m_samples.Clear();
    m_undo.clear();
    m_redo.clear();
}

void EditDocument::Adopt(PcmLayout layout, SampleStore&& samples)
{
    Reset(layout);
    m_samples = std::move(samples);
}

void EditDocument::Push(EditRecord&& r)
{
    // Redo records hold positions that fit the document as it was before this edit, so they are
    // dropped.
    m_redo.clear();
    m_undo.push_back(std::move(r));
    size_t held = 0;
    for (const EditRecord& e : m_undo) held += e.other.Size();
    while (m_undo.size() > 1 && (m_undo.size() > kMaxUndo || held > kMaxUndoSamples)) {
        held -= m_undo.front().other.Size();
        m_undo.erase(m_undo.begin());
    }
}

HRESULT EditDocument::ReplaceFrames(size_t frame, size_t count, const int16_t* src, size_t frames)
{
    const size_t ch = size_t(m_layout.channels), total = Frames();
    frame = std::min(frame, total);
    count = std::min(count, total - frame);
    EditRecord r;
    r.pos = frame * ch;
    r.length = frames * ch;
    // Saves the old samples before Replace overwrites them, and pushes the record only on success,
    // so a failed edit leaves the history alone. In stereo, replacing 50 frames at frame 100 by 20
    // gives pos 200, length 40 and 100 samples in other.
    HRESULT hr = r.other.Assign(Data() + r.pos, count * ch);
    if (SUCCEEDED(hr)) hr = m_samples.Replace(r.pos, count * ch, src, frames * ch);
    if (FAILED(hr)) return hr;
    Push(std::move(r));
    return S_OK;
}

HRESULT EditDocument::BeginInPlace(size_t frame, size_t count)
{
    const size_t ch = size_t(m_layout.channels), total = Frames();
    frame = std::min(frame, total);
    count = std::min(count, total - frame);
    EditRecord r;
    r.pos = frame * ch;
    r.length = count * ch;
    // The record covers a range whose length stays the same, so the caller must keep the frame
    // count; undoing it is then a plain exchange in Swap.
    const HRESULT hr = r.other.Assign(Data() + r.pos, r.length);
    if (FAILED(hr)) return hr;
    Push(std::move(r));
    return S_OK;
}

// Puts the record's samples in place and keeps the ones they replace: undo and redo are the
// same exchange.
HRESULT EditDocument::Swap(EditRecord& r)
{
    if (r.pos > m_samples.Size() || r.length > m_samples.Size() - r.pos) return VAV_TRACE_HR(E_UNEXPECTED);
    if (r.length == r.other.Size()) {
        std::swap_ranges(Data() + r.pos, Data() + r.pos + r.length, r.other.Data());
    } else {
        SampleStore now;
        // Copies the current samples out first, so the record is still unchanged if a step fails.
        // A record with length 40 and 100 samples in other comes out with length 100 and 40
        // samples, and the next swap turns it back.
        HRESULT hr = now.Assign(Data() + r.pos, r.length);
        if (SUCCEEDED(hr)) hr = m_samples.Replace(r.pos, r.length, r.other.Data(), r.other.Size());
        if (FAILED(hr)) return hr;
        r.length = r.other.Size();
        r.other = std::move(now);
    }
    const size_t ch = size_t(m_layout.channels);
    m_lastFrame = r.pos / ch;
    m_lastFrames = r.length / ch;
    return S_OK;
}

HRESULT EditDocument::Step(std::vector<EditRecord>& from, std::vector<EditRecord>& to)
{
    if (from.empty()) return S_FALSE;
    // The record changes lists only after the swap succeeded; otherwise it stays the next step of
    // the same list.
    HRESULT hr = Swap(from.back());
    if (FAILED(hr)) return hr;
    to.push_back(std::move(from.back()));
    from.pop_back();
    return S_OK;
}

}  // namespace vav
