// Access to an audio CD: a real drive through its IOCTLs, or the disc library's virtual disc
// (a CUE sheet and its image of raw sectors) in the track stubs' folder.
#pragma once
#include <windows.h>
#include <memory>
#include <string>

#include "CdToc.h"

class CCdDisc {
public:
    virtual ~CCdDisc() = default;
    const cdda::Toc& Toc() const { return m_toc; }
    // Reads `count` whole sectors from `first` into `buffer` (count * 2352 bytes).
    virtual HRESULT ReadSectors(uint32_t first, uint32_t count, BYTE* buffer) = 0;
    // What the disc is read from, for diagnostics ("drive" or "image").
    virtual const char* Kind() const = 0;

protected:
    cdda::Toc m_toc;
};

// Finds the disc of a track stub: the drive when the stub lies in the root of a CD drive
// whose table of contents can be read, else the virtual disc in the stub's folder.
HRESULT OpenDiscOfStub(const std::wstring& stubPath, std::unique_ptr<CCdDisc>* disc);
