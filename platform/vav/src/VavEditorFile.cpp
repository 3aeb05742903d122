// The editor control's files and clipboard: opening through the decoder (or as headerless
// PCM), saving by the name's extension through the encoder (or as headerless PCM), and wave
// data on the system clipboard.
#include <algorithm>
#include <cstring>

#include "VavClipWave.h"
#include "VavComponents.h"
#include "VavDecoder.h"
#include "VavEditor.h"
#include "VavEncoder.h"
#include "VavTargetFormat.h"

namespace vav {

namespace {

// Headerless PCM is read as this layout.
constexpr PcmLayout kRawLayout{44100, 2};
// The largest wave data the clipboard hands over or takes.
constexpr size_t kMaxClipBytes = size_t(0xFFFFFFFF) - 64;

// Takes the length from the BSTR, not from a terminating zero. A null BSTR becomes an empty path,
// which Open and Save refuse.
std::wstring PathOf(BSTR path) { return path ? std::wstring(path, SysStringLen(path)) : std::wstring(); }

// Open and Save both decide on headerless PCM here, by name alone; the content is not looked at.
bool IsRaw(const std::wstring& path)
{
    const std::wstring e = LowerExtension(path);
    return e == L".raw" || e == L".pcm";
}

// Stores little-endian whatever the alignment of p: 4036 (0x0FC4) becomes C4 0F 00 00.
void Put32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
// The top byte is widened to unsigned before its shift, as a value of 0x80 or more would not fit a
// signed int after it.
uint32_t Get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// A canonical 44-byte wave header of 16-bit PCM.
void WaveHeader(unsigned char* h, PcmLayout l, uint32_t dataBytes)
{
    // The caller provides room for 44 bytes. The sample data follows the header directly, so
    // dataBytes must be the exact byte count of the samples and at most 0xFFFFFFFF - 36.
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data. 1000 stereo
    // frames are 4000 data bytes, which gives 4036 here and 4000 in the data chunk.
    Put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    h[20] = 1, h[21] = 0;
    h[22] = uint8_t(l.channels), h[23] = 0;
    Put32(h + 24, uint32_t(l.rate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    Put32(h + 28, uint32_t(l.rate) * uint32_t(l.channels) * 2);
    // Bytes per frame, 4 for stereo. Only the low byte is stored, so the header holds for up to
    // 127 channels.
    h[32] = uint8_t(l.channels * 2), h[33] = 0;
    h[34] = 16, h[35] = 0;
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, dataBytes);
}

// What a file's first bytes say of it, for an open that gave no sound.
enum class FileKind {
    Unreadable,  // it cannot be read at all
    Unknown,     // of no kind the decoder reads (or of a codec it lacks)
    Known,       // of a kind it reads: damaged
};

// False also for a file that cannot be opened or is shorter than 12 bytes, so a true answer means
// the RIFF/WAVE signature was really read.
bool IsWaveFile(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    unsigned char head[12];
    DWORD got = 0;
    const bool wave = ReadFile(f, head, sizeof head, &got, nullptr) && got == sizeof head &&
                      !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4);
    CloseHandle(f);
    return wave;
}

// Judges by at most the first 4096 bytes and decodes nothing. Open asks it only when the decoder's
// result does not itself name a reason.
FileKind KindOfFile(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return FileKind::Unreadable;
    unsigned char head[4096];
    DWORD got = 0;
    const BOOL read = ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    if (!read) return FileKind::Unreadable;
    const size_t n = got;
    if (n >= 12 && !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4)) {
        // A wave file of a coding the decoder has no codec for is not damaged.
        for (size_t at = 12; at + 10 <= n;) {
            const uint32_t len = Get32(head + at + 4);
            if (!std::memcmp(head + at, "fmt ", 4)) {
                const uint16_t tag = Get16(head + at + 8);
                // Plain PCM, float, A-law, mu-law and the extensible tag count as readable. For
                // the extensible one the actual coding inside is not examined.
                const bool read = tag == 1 || tag == 3 || tag == 6 || tag == 7 || tag == 0xFFFE;
                return read ? FileKind::Known : FileKind::Unknown;
            }
            // A length beyond the bytes at hand leads outside the buffer anyway; stopping here
            // also keeps the addition below from overflowing.
            if (len > n) break;
            // Chunks are padded to an even length: one of 5 bytes at offset 12 puts the next at 12
            // + 8 + 5 + 1 = 26.
            at += 8 + size_t(len) + (len & 1);
        }
        // The signature is right but no format chunk turned up in the bytes read: treated as
        // damaged, not as a foreign kind.
        return FileKind::Known;
    }
    if (n >= 4 && !std::memcmp(head, "OggS", 4)) return FileKind::Known;
    if (n >= 3 && !std::memcmp(head, "ID3", 3)) return FileKind::Known;
    // An MPEG audio frame header: eleven set sync bits and a layer field that is not zero. FF FB
    // passes (FB & 06 = 02); FF F1, as AAC streams begin, does not (F1 & 06 = 0).
    if (n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0) return FileKind::Known;
    return FileKind::Unknown;
}

}  // namespace

// ---- open and save --------------------------------------------------------------------------------

HRESULT EditorControl::ReadRawPcm(const std::wstring& path, SampleStore& out)
{
    // Other programs may read the file meanwhile but not open it for writing.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    LARGE_INTEGER size = {};
    GetFileSizeEx(f, &size);
    const size_t frameBytes = size_t(kRawLayout.channels) * 2;
    // A trailing partial frame is dropped: with 4 bytes a frame, 1003 bytes give 1000, which is
    // 500 samples. An empty file gives 0, so the loop, and its division by want, is not entered.
    const uint64_t want = uint64_t(size.QuadPart) / frameBytes * frameBytes;
    HRESULT hr = out.Resize(size_t(want / 2));
    uint64_t done = 0;
    while (SUCCEEDED(hr) && done < want) {
        // Pieces of at most 4 MB keep the count within a DWORD and let progress be reported
        // between them.
        const DWORD chunk = DWORD(std::min<uint64_t>(want - done, 4 << 20));
        DWORD got = 0;
        if (!ReadFile(f, reinterpret_cast<char*>(out.Data()) + done, chunk, &got, nullptr)) {
            hr = VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
        } else if (got == 0) {
            // The store was sized for the whole file, so it is cut to the whole frames that
            // arrived; the rest would be undefined samples. 1002 bytes read leave 500 samples.
            hr = out.Resize(size_t(done / frameBytes * frameBytes / 2));  // the file got shorter
            break;
        }
        done += got;
        Progress(int(done * 100 / want));
    }
    CloseHandle(f);
    return hr;
}

HRESULT EditorControl::WriteRawPcm(const std::wstring& path)
{
    // Written beside the target under a temporary name, which is renamed once complete.
    const size_t sep = path.find_last_of(L"\\/");
    const std::wstring dir = sep == std::wstring::npos ? L"." : path.substr(0, sep);
    wchar_t temp[MAX_PATH];
    // This call also creates the file, so every failure from here on has to delete it. It lies in
    // the target's directory because the final move is a rename, which does not work across
    // volumes.
    if (!GetTempFileNameW(dir.c_str(), L"kwe", 0, temp)) return VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    HANDLE f = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        // The error code is taken before DeleteFileW can overwrite it.
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        DeleteFileW(temp);
        return VAV_TRACE_HR(hr);
    }
    const uint64_t total = uint64_t(m_doc.Samples()) * 2;
    const char* data = reinterpret_cast<const char*>(m_doc.Data());
    HRESULT hr = S_OK;
    for (uint64_t done = 0; done < total;) {
        const DWORD chunk = DWORD(std::min<uint64_t>(total - done, 4 << 20));
        DWORD wrote = 0;
        if (!WriteFile(f, data + done, chunk, &wrote, nullptr) || wrote != chunk) {
            // A short write may leave no error code, and a code of 0 would turn into S_OK; a full
            // disk is reported instead.
            hr = VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_DISK_FULL));
            break;
        }
        done += chunk;
        Progress(int(done * 100 / total));
    }
    // The close comes first in the condition so that it runs after a failed write too. It must
    // precede the move: the file is open without sharing and could not be renamed.
    if (!CloseHandle(f) && SUCCEEDED(hr)) hr = VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    // An existing target is replaced only here, so a failure before this leaves it as it was.
    if (SUCCEEDED(hr) && !MoveFileExW(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING))
        hr = VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError()));
    if (FAILED(hr)) DeleteFileW(temp);
    return hr;
}

HRESULT EditorControl::Encode(const std::wstring& path, const TargetFormat& target)
{
    AudioEncoder enc;
    HRESULT hr = enc.Open(path, target);
    // A missing encoder gets its own error code; for other failures Operation fills in the general
    // one if none was set.
    if (hr == VAV_E_NO_ENCODER) return Fail(VAV_ED_ERR_NO_CODEC, hr);
    if (SUCCEEDED(hr)) hr = enc.SetInputLayout(m_doc.Layout());
    // One second of sound per write: 88200 samples for 44100 Hz stereo, always whole frames.
    const size_t block = size_t(m_doc.Layout().rate) * size_t(m_doc.Channels());
    const size_t total = m_doc.Samples();
    for (size_t at = 0; SUCCEEDED(hr) && at < total; at += block) {
        hr = enc.Write(m_doc.Data() + at, std::min(block, total - at));
        // Stops at 99, as closing the encoder is still to come; Operation reports 100 after
        // success. The 64-bit product keeps long documents from overflowing.
        Progress(int(uint64_t(std::min(at + block, total)) * 99 / total));
    }
    // The encoder is closed after a failed write as well. The earlier failure is the one returned,
    // and a failure of the close alone still fails the save.
    const HRESULT closed = enc.IsOpen() ? enc.Close() : S_OK;
    return FAILED(hr) ? hr : closed;
}

HRESULT EditorControl::Open(BSTR path)
{
    const std::wstring p = PathOf(path);
    if (p.empty()) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_INVALIDARG));
    // Playback works on m_doc through a pointer, so it has to end before the document is replaced.
    EndSound();
    // An open that gives no sound says why: the file cannot be read, is of no kind the
    // decoder reads, or is of one it reads and damaged. The decoder's own reason comes first;
    // without one the file's first bytes tell.
    auto noSound = [&](HRESULT hr) {
        if (hr == VAV_E_NOT_AUDIO || hr == VAV_E_NO_SOUND) return Fail(VAV_ED_ERR_DAMAGED, hr);
        if (hr == VAV_E_NO_DECODER) return Fail(VAV_ED_ERR_NO_CODEC, hr);
        switch (KindOfFile(p)) {
        case FileKind::Unreadable: return Fail(VAV_ED_ERR_FAILED, hr);
        case FileKind::Unknown: return Fail(VAV_ED_ERR_NO_CODEC, hr);
        default: return Fail(VAV_ED_ERR_DAMAGED, hr);
        }
    };
    return Operation([&] {
        // Everything is gathered in a local store and handed to m_doc only at the end, so a failed
        // read does not replace the current document.
        SampleStore samples;
        PcmLayout layout = kRawLayout;
        HRESULT hr = S_OK;
        if (IsRaw(p)) {
            hr = ReadRawPcm(p, samples);
        } else {
            AudioDecoder dec;
            hr = dec.Open(p);
            if (FAILED(hr)) return noSound(hr);
            layout = dec.OutputLayout();
            const int64_t frames = dec.OutputFrames();
            // Sizing for the whole file at once shows a lack of room before any decoding is done.
            // The size then returns to 0, since Append adds at the end. An unknown length (-1)
            // skips this and the progress reports.
            if (frames > 0) hr = samples.Resize(size_t(frames) * size_t(layout.channels));
            if (SUCCEEDED(hr)) hr = samples.Resize(0);
            if (FAILED(hr)) return hr;
            std::vector<int16_t> block;
            const size_t blockSamples = size_t(layout.rate) * size_t(layout.channels);
            while (SUCCEEDED(hr)) {
                // Read appends to the block, so it is emptied each time; a block still empty after
                // a successful read marks the end of the file.
                block.clear();
                hr = dec.Read(blockSamples, block);
                if (FAILED(hr) || block.empty()) break;
                hr = samples.Append(block.data(), block.size());
                if (frames > 0) Progress(int(uint64_t(samples.Size() / size_t(layout.channels)) * 99 / uint64_t(frames)));
            }
            // Running out of memory says nothing about the file, so it must not reach noSound,
            // which would call the file damaged or unknown.
            if (hr == E_OUTOFMEMORY) return Fail(VAV_ED_ERR_FAILED, hr);
            if (FAILED(hr)) return noSound(hr);
            // No sound from a file that is more than an empty wave file: nothing was decoded
            // (the file's first bytes tell why).
            if (samples.Size() == 0 && !(frames == 0 && IsWaveFile(p)))
                return noSound(VAV_TRACE_HR(E_FAIL));
        }
        if (FAILED(hr)) return hr;
        m_doc.Adopt(layout, std::move(samples));
        m_hasDoc = true;
        // The old positions refer to the replaced document and could lie past the end of the new
        // one.
        m_cursor = m_selFirst = m_selEnd = m_anchor = 0;
        m_viewFirst = m_viewFrames = 0;
        return S_OK;
    });
}

HRESULT EditorControl::Save(BSTR path)
{
    const std::wstring p = PathOf(path);
    if (!m_hasDoc || p.empty()) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_INVALIDARG));
    // Comes before the samples are read, so that a recording in progress is inserted and saved
    // too.
    EndSound();
    return Operation([&] {
        if (IsRaw(p)) return WriteRawPcm(p);
        const TargetKind kind = KindFromExtension(p);
        if (kind != TargetKind::Pcm && kind != TargetKind::Mp3 && kind != TargetKind::Ogg)
            return Fail(VAV_ED_ERR_NO_CODEC, VAV_TRACE_HR(VAV_E_NO_ENCODER));
        TargetFormat t = DefaultTarget(kind);
        t.layout = m_doc.Layout();
        if (kind == TargetKind::Pcm) {
            // The chosen output format applies to wave files only; while it is unset (0, 0) the
            // document's own layout is used. Compressed kinds keep that layout and take the bit
            // rate.
            if (m_outPcm.Valid()) t.layout = m_outPcm;
        } else {
            t.bitrate = int(OutputBitrate());
        }
        // Checked before the encoder opens the path, so an unsupported combination is told as a
        // format error and the target is not touched.
        if (!AudioEncoder::Accepts(t)) return Fail(VAV_ED_ERR_FORMAT, VAV_TRACE_HR(E_INVALIDARG));
        return Encode(p, t);
    });
}

// ---- clipboard ----------------------------------------------------------------------------------

HRESULT EditorControl::Copy()
{
    // S_FALSE tells Cut that nothing was copied, so it deletes nothing.
    if (!m_hasDoc || m_selEnd <= m_selFirst) return S_FALSE;
    const size_t ch = size_t(m_doc.Channels());
    const size_t bytes = (m_selEnd - m_selFirst) * ch * 2;
    // The bound leaves room for the header: both the RIFF size (bytes + 36) and the block size
    // (bytes + 44) still fit 32 bits.
    if (bytes > kMaxClipBytes) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_OUTOFMEMORY));
    // The clipboard takes only movable memory.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 44 + bytes);
    if (!mem) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_OUTOFMEMORY));
    auto* p = static_cast<unsigned char*>(GlobalLock(mem));
    WaveHeader(p, m_doc.Layout(), uint32_t(bytes));
    std::memcpy(p + 44, m_doc.Data() + m_selFirst * ch, bytes);
    GlobalUnlock(mem);
    // A real window is needed: with none, EmptyClipboard would leave the clipboard without an
    // owner and SetClipboardData would fail. Without a window of its own the control uses its
    // notification window.
    if (!OpenClipboard(m_hwnd ? m_hwnd : m_notify)) {
        GlobalFree(mem);
        return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError())));
    }
    EmptyClipboard();
    // On success the system owns the block, and it must not be freed or written here any more; on
    // failure it is still ours to free.
    const bool ok = SetClipboardData(CF_WAVE, mem) != nullptr;
    CloseClipboard();
    if (!ok) {
        GlobalFree(mem);
        return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(E_FAIL));
    }
    return S_OK;
}

HRESULT EditorControl::Cut()
{
    HRESULT hr = Copy();
    // Tests for S_OK and not with FAILED, as S_FALSE (no selection) must end the cut too. Samples
    // are removed only once they are on the clipboard.
    if (hr != S_OK) return hr;
    EndSound();
    const size_t first = m_selFirst;
    // No replacement frames means a plain deletion, which goes into the undo history.
    hr = m_doc.ReplaceFrames(first, m_selEnd - m_selFirst, nullptr, 0);
    if (FAILED(hr)) return Fail(VAV_ED_ERR_FAILED, hr);
    SelectAfterEdit(first, 0);
    Invalidate();
    return S_OK;
}

HRESULT EditorControl::Paste()
{
    if (!m_hasDoc) return S_FALSE;
    if (!IsClipboardFormatAvailable(CF_WAVE)) return S_FALSE;
    if (!OpenClipboard(m_hwnd ? m_hwnd : m_notify)) return Fail(VAV_ED_ERR_FAILED, VAV_TRACE_HR(HRESULT_FROM_WIN32(GetLastError())));
    PcmLayout layout;
    std::vector<int16_t> wave;
    // Stays a failure if the clipboard gives no handle or the lock fails, and so ends as a format
    // error below.
    HRESULT hr = E_FAIL;
    if (HANDLE h = ::GetClipboardData(CF_WAVE)) {
        if (const void* p = GlobalLock(h)) {
            // The samples are copied into wave, so the clipboard can be closed before the
            // conversion and the edit.
            hr = ParseWave(static_cast<const unsigned char*>(p), std::min<size_t>(GlobalSize(h), kMaxClipBytes), &layout, wave);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    if (FAILED(hr)) return Fail(VAV_ED_ERR_FORMAT, hr);
    if (!(layout == m_doc.Layout())) {
        PcmConverter conv;
        if (!conv.Configure(layout, m_doc.Layout())) return Fail(VAV_ED_ERR_FORMAT, VAV_TRACE_HR(E_FAIL));
        std::vector<int16_t> converted;
        conv.Process(wave.data(), wave.size(), converted);
        // Brings out what the converter still holds back after the last input; without it the end
        // of the pasted sound could be missing.
        conv.Flush(converted);
        wave.swap(converted);
    }
    EndSound();
    const size_t frames = wave.size() / size_t(m_doc.Channels());
    // Read after EndSound, which may have inserted a recording into the document.
    const size_t at = m_cursor;
    // Replaces 0 frames, so this is a pure insertion at the cursor; selected frames stay in the
    // document.
    hr = m_doc.ReplaceFrames(at, 0, wave.data(), frames);
    if (FAILED(hr)) return Fail(VAV_ED_ERR_FAILED, hr);
    SelectAfterEdit(at, frames);
    Invalidate();
    return S_OK;
}

}  // namespace vav
