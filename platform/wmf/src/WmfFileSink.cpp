// The stand-in's file sink: writes the ASF file of the samples the writer hands it. The
// file is written under a temporary name beside the target and renamed over it when it is
// complete; status callbacks learn of the close (WMT_CLOSED).
#include "WmfStandIn.h"

#include <nserror.h>
#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace kwwmf {
namespace {

// Buffered appends through one handle; overwrites go to the buffer or to the file.
class FileOutput final : public kwasf::Output {
public:
    // 4 MiB, enough for 256 packets of the default size between two writes.
    static constexpr size_t kBuffer = 4 << 20;
    ~FileOutput() override { Close(); }
    bool Create(const std::wstring& name)
    {
        if (!m_buf)
            m_buf.reset(new (std::nothrow) BYTE[kBuffer]);
        if (!m_buf)
            return SetLastError(ERROR_OUTOFMEMORY), false;
        // No sharing while the file is incomplete; CREATE_ALWAYS replaces a leftover temporary
        // file.
        m_h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        m_written = 0;
        m_fill = 0;
        return m_h != INVALID_HANDLE_VALUE;
    }
    bool Append(const void* data, size_t size) override
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        // Older bytes must leave the buffer first to keep the file in order. For blocks of kBuffer
        // or more the buffer is therefore empty here, and they can go straight to the file.
        if (m_fill + size > kBuffer && !Drain())
            return false;
        if (size >= kBuffer)
            return Raw(p, size);
        memcpy(m_buf.get() + m_fill, p, size);
        m_fill += size;
        return true;
    }
    // Hands out the free tail of the buffer without advancing m_fill; Commit does that. An append
    // or drain in between would reuse the same room.
    uint8_t* Reserve(size_t size) override
    {
        if (size > kBuffer || (m_fill + size > kBuffer && !Drain()))
            return nullptr;
        return m_buf.get() + m_fill;
    }
    bool Commit(size_t size) override
    {
        if (m_fill + size > kBuffer)
            return false;
        m_fill += size;
        return true;
    }
    bool WriteAt(uint64_t offset, const void* data, size_t size) override
    {
        // The buffer holds the file range from m_written to m_written + m_fill. A range wholly
        // inside is patched in memory, so a short file may get its header fixed before anything
        // reaches the disk; anything else is drained first and patched in the file.
        if (offset >= m_written && offset + size <= m_written + m_fill) {
            memcpy(m_buf.get() + (offset - m_written), data, size);
            return true;
        }
        if (!Drain())
            return false;
        LARGE_INTEGER at, end;
        at.QuadPart = LONGLONG(offset);
        end.QuadPart = LONGLONG(m_written);
        DWORD n = 0;
        // The file pointer has to return to the end, because Raw writes at the current position.
        return SetFilePointerEx(m_h, at, nullptr, FILE_BEGIN) && WriteFile(m_h, data, DWORD(size), &n, nullptr) &&
               n == size && SetFilePointerEx(m_h, end, nullptr, FILE_BEGIN);
    }
    bool Drain()
    {
        if (!m_fill)
            return true;
        bool ok = Raw(m_buf.get(), m_fill);
        // The buffer counts as empty even after a failed write, so Close does not try the same
        // bytes again.
        m_fill = 0;
        return ok;
    }
    // Reports a failed drain as well as a failed CloseHandle, since buffered data can fail this
    // late. Without an open handle it succeeds and does nothing.
    bool Close()
    {
        bool ok = true;
        if (m_h != INVALID_HANDLE_VALUE) {
            ok = Drain();
            ok = CloseHandle(m_h) && ok;
            m_h = INVALID_HANDLE_VALUE;
        }
        return ok;
    }
    bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    bool Raw(const BYTE* p, size_t size)
    {
        while (size) {
            DWORD n = 0;
            // WriteFile takes a DWORD length, so larger blocks go out in pieces of at most 1 GiB.
            const DWORD chunk = DWORD(std::min<size_t>(size, 1u << 30));
            if (!WriteFile(m_h, p, chunk, &n, nullptr) || n != chunk)
                return false;
            p += n;
            size -= n;
            m_written += n;
        }
        return true;
    }
    HANDLE m_h = INVALID_HANDLE_VALUE;
    uint64_t m_written = 0;
    std::unique_ptr<BYTE[]> m_buf;
    size_t m_fill = 0;
};

// Falls back to E_FAIL when no error code is set, for example when the muxer refuses its
// arguments, so a failure is not reported as success.
HRESULT LastError()
{
    DWORD e = GetLastError();
    return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
}

// COM object that drives one file at a time: Open creates the temporary file, BeginFile writes the
// header, WriteMediaObject adds samples, and EndFile or Close completes it. m_lock guards the
// file, the muxer and the callback list; it is released before callbacks are notified.
class CFileSink final : public IWMWriterFileSink2, public IWMRegisterCallback, public IKwAsfSink {
public:
    CFileSink() { InitializeCriticalSection(&m_lock); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is answered with the same base pointer each time, which COM requires for
        // comparing object identity.
        if (riid == IID_IUnknown || riid == IID_IWMWriterSink || riid == IID_IWMWriterFileSink ||
            riid == IID_IWMWriterFileSink2)
            *ppv = static_cast<IWMWriterFileSink2*>(this);
        else if (riid == IID_IWMRegisterCallback)
            *ppv = static_cast<IWMRegisterCallback*>(this);
        else if (riid == IID_IKwAsfSink)
            *ppv = static_cast<IKwAsfSink*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    KWWMF_REFCOUNT;

    // IWMWriterSink: the stand-in's writer hands samples over directly (IKwAsfSink).
    STDMETHODIMP OnHeader(INSSBuffer*) override { return E_NOTIMPL; }
    STDMETHODIMP IsRealTime(WINBOOL* p) override { return p ? (*p = FALSE, S_OK) : E_POINTER; }
    STDMETHODIMP AllocateDataUnit(DWORD size, INSSBuffer** pp) override { return CreateBuffer(size, pp); }
    STDMETHODIMP OnDataUnit(INSSBuffer*) override { return E_NOTIMPL; }
    STDMETHODIMP OnEndWriting() override { return EndFile(); }

    // IWMWriterFileSink
    STDMETHODIMP Open(LPCWSTR name) override
    {
        if (!name)
            return E_POINTER;
        const size_t n = wcsnlen(name, MAX_PATH);
        // The 5 covers the four characters of the temporary suffix and the terminator: the longest
        // accepted name has 254 characters, giving 258 for the temporary one. wcsnlen stops at
        // MAX_PATH, so longer names are refused too.
        if (n == 0 || n + 5 >= MAX_PATH)
            return E_INVALIDARG;
        Guard g(this);
        if (m_out.IsOpen())
            return NS_E_INVALID_REQUEST;
        m_name.assign(name, n);
        // In the same directory, so the final rename stays on one volume.
        m_temp = m_name + L".~wm";
        if (!m_out.Create(m_temp))
            return LastError();
        m_begun = false;
        m_closed = false;
        // A new muxer clears the counters, key frames and failure state of the previous file.
        m_mux = kwasf::Muxer();
        return S_OK;
    }
    // IWMWriterFileSink2
    STDMETHODIMP Start(QWORD) override { return S_OK; }
    STDMETHODIMP Stop(QWORD) override { return S_OK; }
    STDMETHODIMP IsStopped(BOOL* p) override { return p ? (*p = FALSE, S_OK) : E_POINTER; }
    STDMETHODIMP GetFileDuration(QWORD* p) override
    {
        Guard g(this);
        return p ? (*p = m_mux.Duration(), S_OK) : E_POINTER;
    }
    STDMETHODIMP GetFileSize(QWORD* p) override
    {
        Guard g(this);
        // Counts committed packets only; the one still being filled is not included.
        return p ? (*p = m_mux.BytesWritten(), S_OK) : E_POINTER;
    }
    STDMETHODIMP Close() override
    {
        HRESULT hr;
        {
            Guard g(this);
            // A repeated Close succeeds once a file has been closed, and then sends no second
            // notification.
            if (!m_out.IsOpen())
                return m_closed ? S_OK : NS_E_INVALID_REQUEST;
            hr = Finish();
        }
        Notify(WMT_CLOSED, hr);
        return hr;
    }
    STDMETHODIMP IsClosed(BOOL* p) override
    {
        Guard g(this);
        return p ? (*p = !m_out.IsOpen(), S_OK) : E_POINTER;
    }

    // IWMRegisterCallback
    STDMETHODIMP Advise(IWMStatusCallback* cb, void* ctx) override
    {
        if (!cb)
            return E_POINTER;
        Guard g(this);
        cb->AddRef();
        m_callbacks.push_back({cb, ctx});
        return S_OK;
    }
    STDMETHODIMP Unadvise(IWMStatusCallback* cb, void* ctx) override
    {
        IWMStatusCallback* found = nullptr;
        {
            Guard g(this);
            // Callback and context must both match, and one call removes one registration.
            for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it)
                if (it->cb == cb && it->ctx == ctx) {
                    found = it->cb;
                    m_callbacks.erase(it);
                    break;
                }
        }
        if (!found)
            return E_INVALIDARG;
        // Released outside the lock, as this may run the callback's own destructor.
        found->Release();
        return S_OK;
    }

    // IKwAsfSink
    STDMETHODIMP BeginFile(const std::vector<kwasf::StreamDesc>* streams, const std::vector<kwasf::CodecEntry>* codecs,
                           DWORD preroll) override
    {
        Guard g(this);
        // One header per opened file: a second BeginFile is refused until the next Open.
        if (!m_out.IsOpen() || m_begun)
            return NS_E_INVALID_REQUEST;
        GUID id;
        CoCreateGuid(&id);
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        // FILETIME counts 100-ns units since 1601, the same clock ASF uses for its creation date.
        const uint64_t t = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        if (!m_mux.Begin(&m_out, *streams, *codecs, preroll, reinterpret_cast<const uint8_t*>(&id), t))
            return LastError();
        m_begun = true;
        return S_OK;
    }
    STDMETHODIMP WriteMediaObject(WORD stream, QWORD time, BOOL key, const BYTE* data, DWORD size) override
    {
        Guard g(this);
        if (!m_out.IsOpen() || !m_begun)
            return NS_E_INVALID_REQUEST;
        return m_mux.AddSample(stream, time, key != FALSE, data, size) ? S_OK : LastError();
    }
    STDMETHODIMP EndFile() override
    {
        HRESULT hr;
        {
            Guard g(this);
            // The writer may end a file the application has already closed; that is no error, and
            // the callbacks have been told.
            if (!m_out.IsOpen())
                return S_OK;   // closed through Close already
            hr = Finish();
        }
        Notify(WMT_CLOSED, hr);
        return hr;
    }

private:
    struct Guard {
        explicit Guard(CFileSink* s) : m(s) { EnterCriticalSection(&m->m_lock); }
        ~Guard() { LeaveCriticalSection(&m->m_lock); }
        CFileSink* m;
    };
    struct Callback {
        IWMStatusCallback* cb;
        void* ctx;
    };
    // Completes a file left open, but without notifying: the object is going away and callbacks
    // could call back into it.
    ~CFileSink()
    {
        {
            Guard g(this);
            if (m_out.IsOpen())
                Finish();
        }
        for (Callback& c : m_callbacks)
            c.cb->Release();
        DeleteCriticalSection(&m_lock);
    }
    // Under the lock: completes the file and puts it in place.
    HRESULT Finish()
    {
        // Without BeginFile there is no header to fix up, so the muxer is skipped. The steps below
        // keep the first error.
        bool ok = !m_begun || m_mux.Finish();
        HRESULT hr = ok ? S_OK : LastError();
        // The close comes before the rename because it writes the remaining buffer, and the file
        // was opened without sharing.
        if (!m_out.Close() && SUCCEEDED(hr))
            hr = LastError();
        m_closed = true;
        // The target is replaced only after every step so far succeeded; on failure an existing
        // target stays and the temporary file is deleted.
        if (SUCCEEDED(hr) && !MoveFileExW(m_temp.c_str(), m_name.c_str(), MOVEFILE_REPLACE_EXISTING))
            hr = LastError();
        if (FAILED(hr))
            DeleteFileW(m_temp.c_str());
        return hr;
    }
    // Outside the lock: the callbacks may call back into the sink.
    void Notify(WMT_STATUS status, HRESULT hr)
    {
        // Works on a copy whose entries hold their own reference, so a callback may call Unadvise
        // on itself or others during the loop without freeing an object still to be called.
        std::vector<Callback> cbs;
        {
            Guard g(this);
            cbs = m_callbacks;
            for (Callback& c : cbs)
                c.cb->AddRef();
        }
        for (Callback& c : cbs) {
            c.cb->OnStatus(status, hr, WMT_TYPE_DWORD, nullptr, c.ctx);
            c.cb->Release();
        }
    }

    CRITICAL_SECTION m_lock;
    std::wstring m_name, m_temp;
    FileOutput m_out;
    kwasf::Muxer m_mux;
    bool m_begun = false;
    bool m_closed = false;
    std::vector<Callback> m_callbacks;
};

} // namespace

// Returns E_OUTOFMEMORY with *pp null when the allocation fails; nothrow turns that case into a
// null pointer instead of an exception.
HRESULT CreateFileSink(IWMWriterFileSink** pp)
{
    if (!pp)
        return E_POINTER;
    *pp = new (std::nothrow) CFileSink;
    return *pp ? S_OK : E_OUTOFMEMORY;
}

} // namespace kwwmf
