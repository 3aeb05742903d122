// The editor's document: interleaved 16-bit PCM of one layout, held in memory up to a bound
// and in a temporary file beyond it, with the undo and redo history of its edits.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "VavPcmConvert.h"

namespace vav {

// A growable run of samples: heap memory while it stays below the memory bound, a mapped
// temporary file (deleted when closed) once it grows beyond.
class SampleStore {
public:
    SampleStore() = default;
    ~SampleStore();
    SampleStore(const SampleStore&) = delete;
    SampleStore& operator=(const SampleStore&) = delete;
    SampleStore(SampleStore&& o) noexcept { Take(o); }
    SampleStore& operator=(SampleStore&& o) noexcept;

    int16_t* Data() { return m_data; }
    const int16_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool InFile() const { return m_file != INVALID_HANDLE_VALUE; }

    // New samples past the old size are left undefined.
    HRESULT Resize(size_t samples);
    HRESULT Assign(const int16_t* src, size_t n);
    HRESULT Append(const int16_t* src, size_t n);
    // Replaces [pos, pos + oldCount) by n samples of src.
    HRESULT Replace(size_t pos, size_t oldCount, const int16_t* src, size_t n);
    void Clear();

    // Bytes kept in memory before a store moves to a temporary file.
    static size_t MemoryBound();

private:
    HRESULT Reserve(size_t samples);
    HRESULT MapFile(size_t samples);
    void Take(SampleStore& o);
    void Release();

    int16_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_map = nullptr;
    size_t m_fileBytes = 0;
};

// One edit as it can be swapped back: the document's range [pos, pos + length) and the
// samples that stood there before (or after, once undone).
struct EditRecord {
    size_t pos = 0;
    size_t length = 0;
    SampleStore other;
};

class EditDocument {
public:
    PcmLayout Layout() const { return m_layout; }
    int Channels() const { return m_layout.channels; }
    size_t Frames() const { return m_layout.channels ? m_samples.Size() / size_t(m_layout.channels) : 0; }
    const int16_t* Data() const { return m_samples.Data(); }
    int16_t* Data() { return m_samples.Data(); }
    size_t Samples() const { return m_samples.Size(); }
    bool InFile() const { return m_samples.InFile(); }

    // A new empty document or one with the given samples (history cleared).
    void Reset(PcmLayout layout);
    void Adopt(PcmLayout layout, SampleStore&& samples);

    // Edits with history. Frame positions; the range is clipped to the document.
    HRESULT ReplaceFrames(size_t frame, size_t count, const int16_t* src, size_t frames);
    // Keeps a copy of [frame, frame + count) for undo before the caller changes it in place.
    HRESULT BeginInPlace(size_t frame, size_t count);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    HRESULT Undo() { return Step(m_undo, m_redo); }
    HRESULT Redo() { return Step(m_redo, m_undo); }
    // The range the last undo or redo touched, in frames.
    size_t LastFrame() const { return m_lastFrame; }
    size_t LastFrames() const { return m_lastFrames; }

private:
    HRESULT Swap(EditRecord& r);
    // Undoes or redoes the last record of `from`, which moves to `to`.
    HRESULT Step(std::vector<EditRecord>& from, std::vector<EditRecord>& to);
    void Push(EditRecord&& r);

    PcmLayout m_layout{44100, 2};
    SampleStore m_samples;
    std::vector<EditRecord> m_undo, m_redo;
    size_t m_lastFrame = 0, m_lastFrames = 0;
};

}  // namespace vav
