/*
 * Clears an encoder configuration record and loads it from raw bytes, where the size decides
 * acceptance and the leading version number only picks the error code.
 */
#include "DSLibAvEncConfig.h"

#include <cstring>

void AvEncConfig::Reset()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    version = CurrentVersion;
}

AvEncResult AvEncConfig::FromBytes(const void* source, AvEncConfig* record, size_t size)
{
    if (record == nullptr)
        return E_POINTER;
    record->Reset();
    if (source == nullptr)
        return E_POINTER;
    if (size == sizeof(AvEncConfig)) {
        std::memcpy(static_cast<void*>(record), source, sizeof(AvEncConfig));
        return S_OK;
    }
    if (size < sizeof(int32_t))
        return E_INVALIDARG;
    int32_t stored = 0;
    std::memcpy(&stored, source, sizeof stored);
    // 200 bytes that begin with version 2 give E_INVALIDARG; 200 that begin with version 1 give
    // E_FAIL.
    return stored > CurrentVersion ? E_INVALIDARG : E_FAIL;
}
