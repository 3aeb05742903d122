// Shared basics of the DVD navigation and VOB access code: result codes, sizes,
// big-endian field access with bounds. Free of Windows headers so the same code
// builds for the filter module and natively (tests, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// The result type and codes without the rest of the system headers.
#ifndef _HRESULT_DEFINED
#define _HRESULT_DEFINED
typedef long HRESULT;
#endif
#include <winerror.h>
#ifndef E_PENDING
#define E_PENDING ((HRESULT)0x8000000AL)
#endif
#else
typedef int32_t HRESULT;
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_PENDING ((HRESULT)0x8000000AL)
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

// A title whose navigation data cannot be read, or whose video object files do not hold its
// cells (HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)).
#define DP_E_TITLE_UNREADABLE ((HRESULT)0x80070570L)

#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000UL
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000UL
#endif

namespace dvdnav {

constexpr int64_t kSectorSize = 2048;
// A navigation file larger than this is not a navigation file.
constexpr int64_t kMaxIfoSize = 0x4000000;  // 64 MiB
constexpr int kMaxPath = 260;

// A read-only view of bytes that answers out-of-range reads with "no".
class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    size_t size() const { return m_size; }
    const uint8_t* data() const { return m_data; }
    bool Has(size_t offset, size_t count) const {
        return offset <= m_size && count <= m_size - offset;
    }
    // Sub-view from offset to the end (empty when offset lies beyond).
    ByteView From(size_t offset) const {
        if (offset >= m_size) return ByteView();
        return ByteView(m_data + offset, m_size - offset);
    }
    ByteView Sub(size_t offset, size_t count) const {
        if (!Has(offset, count)) return ByteView();
        return ByteView(m_data + offset, count);
    }
    bool U8(size_t off, uint8_t& v) const {
        if (!Has(off, 1)) return false;
        v = m_data[off];
        return true;
    }
    bool U16(size_t off, uint16_t& v) const {
        if (!Has(off, 2)) return false;
        v = uint16_t((m_data[off] << 8) | m_data[off + 1]);
        return true;
    }
    bool U32(size_t off, uint32_t& v) const {
        if (!Has(off, 4)) return false;
        v = (uint32_t(m_data[off]) << 24) | (uint32_t(m_data[off + 1]) << 16) |
            (uint32_t(m_data[off + 2]) << 8) | uint32_t(m_data[off + 3]);
        return true;
    }
    // Unchecked accessors for offsets already covered by Has().
    uint8_t At(size_t off) const { return m_data[off]; }
    uint16_t Be16(size_t off) const { return uint16_t((m_data[off] << 8) | m_data[off + 1]); }
    uint32_t Be32(size_t off) const {
        return (uint32_t(m_data[off]) << 24) | (uint32_t(m_data[off + 1]) << 16) |
               (uint32_t(m_data[off + 2]) << 8) | uint32_t(m_data[off + 3]);
    }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace dvdnav
