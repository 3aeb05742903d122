// One file of a DVD-Video folder: read at 64-bit positions, write, open and seek.
// The system calls live in DPFileIO.cpp only; this header stays free of Windows headers.
#pragma once

#include "DPCommon.h"

#include <mutex>
#include <string>

namespace dvdnav {

class CAsyncReader32 {
public:
    virtual HRESULT ReadAt(int64_t position, int32_t length, void* buffer, int32_t* bytesRead) = 0;
    virtual HRESULT Read(int32_t length, void* buffer, int32_t* bytesRead) = 0;
    virtual HRESULT Length(int64_t* total, int64_t* available) = 0;
    virtual HRESULT LockRange() = 0;
    virtual HRESULT UnlockRange() = 0;
    virtual HRESULT Cancel() = 0;
    virtual ~CAsyncReader32() = default;
};

class CBaseFileIO32Writer {
public:
    // Bytes written, -1 when closed or the write fails, E_POINTER for no buffer.
    virtual int32_t Write(const void* buffer, int32_t length) = 0;
    virtual ~CBaseFileIO32Writer() = default;
};

class CBaseFileIO32Controls {
public:
    virtual HRESULT Open(const char* name, uint32_t access) = 0;
    virtual void Close() = 0;
    virtual int64_t Seek64(int64_t position) = 0;  // new position or E_FAIL
    virtual int32_t Seek32(int32_t position) = 0;
    virtual int32_t Size32() = 0;                   // -1 when closed
    virtual int64_t SizeInSectors() = 0;
    virtual int64_t Size64() = 0;                   // -1 when closed or unknown
    virtual const char* Name() = 0;
    virtual uint32_t AccessMode() = 0;
    virtual ~CBaseFileIO32Controls() = default;
};

class CDPFileIO32 : public CAsyncReader32, public CBaseFileIO32Writer, public CBaseFileIO32Controls {
public:
    CDPFileIO32() = default;
    ~CDPFileIO32() override;
    CDPFileIO32(const CDPFileIO32&) = delete;
    CDPFileIO32& operator=(const CDPFileIO32&) = delete;

    HRESULT ReadAt(int64_t position, int32_t length, void* buffer, int32_t* bytesRead) override;
    HRESULT Read(int32_t length, void* buffer, int32_t* bytesRead) override;
    HRESULT Length(int64_t* total, int64_t* available) override;
    HRESULT LockRange() override { return S_FALSE; }
    HRESULT UnlockRange() override { return S_FALSE; }
    HRESULT Cancel() override { return S_OK; }

    int32_t Write(const void* buffer, int32_t length) override;

    HRESULT Open(const char* name, uint32_t access) override;
    void Close() override;
    int64_t Seek64(int64_t position) override;
    int32_t Seek32(int32_t position) override;
    int32_t Size32() override;
    int64_t SizeInSectors() override;
    int64_t Size64() override;
    const char* Name() override { return m_name.c_str(); }
    uint32_t AccessMode() override { return m_access; }

    // Sequential read for whole-file readers: bytes read, -1 when closed or on failure,
    // E_POINTER for no buffer.
    int32_t ReadSequential(void* buffer, int32_t length);

    bool IsOpen() const { return m_handle != kInvalid; }

private:
    static constexpr intptr_t kInvalid = -1;
    HRESULT ReadLocked(int32_t length, void* buffer, int32_t* bytesRead);

    intptr_t m_handle = kInvalid;
    uint32_t m_access = 0;
    std::string m_name;
    int64_t m_position = 0;
    int64_t m_size = 0;  // 0 = not yet known
    std::recursive_mutex m_lock;
};

// Reads a whole navigation file of at most maxSize bytes. S_OK with the bytes;
// E_FAIL when the file cannot be opened, is empty or too large, or a read fails.
HRESULT ReadWholeFile(const std::string& path, int64_t maxSize, std::string& bytes);

// Turns a result code into text for the log (the system's text where there is one).
std::string ResultText(HRESULT hr);

}  // namespace dvdnav
